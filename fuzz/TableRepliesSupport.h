// The structure of the table-state replies' fuzz target and its seeds:
// table 1 (alpha, long integer related automatically to table 2's first
// field, text, a subtable) and table 2 (long integer, alpha). The input of
// the target is one byte (bit 0: the server's byte order is the other
// one) and then the replies the client takes in turn: u8 kind (1 a reply,
// else none with an error), u16 length in host order and the bytes; bytes
// read from the connection after a reply come from the same list.
#pragma once

#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tablereplies {

class Source : public VStructureSource {
public:
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        auto it = resources.find({ type, id });
        if (it == resources.end())
            return -192;
        *data = it->second;
        return 0;
    }
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> resources;
};

inline FieldDescription Field(const char* name, uint8_t type)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    return field;
}

// Null when the structure cannot be built.
inline std::unique_ptr<VStructure> BuildStructure()
{
    StructureDescription description;
    TableDescription first;
    first.name = "A";
    first.fields.push_back(Field("Name", kFieldAlpha));
    FieldDescription link = Field("Link", kFieldLongInteger);
    link.relatedTable = "B";
    link.relatedField = "Number";
    link.autoManyToOne = true;
    link.autoOneToMany = true;
    first.fields.push_back(link);
    first.fields.push_back(Field("Notes", kFieldText));
    FieldDescription sub = Field("Lines", kFieldSubtable);
    sub.subtableFields = { Field("Item", kFieldAlpha) };
    first.fields.push_back(sub);
    TableDescription second;
    second.name = "B";
    second.fields.push_back(Field("Number", kFieldLongInteger));
    second.fields.push_back(Field("Title", kFieldAlpha));
    description.tables = { first, second };
    std::vector<StructureResource> resources;
    std::string error;
    if (BuildStructureResources(description, false, &resources, &error) != 0)
        return nullptr;
    Source source;
    for (const StructureResource& r : resources)
        source.resources[{ r.type, r.id }] = r.data;
    std::unique_ptr<VStructure> structure;
    if (VStructure::Load(source, &structure) != 0)
        return nullptr;
    return structure;
}

// One reply of the input.
inline std::string Reply(const std::string& bytes)
{
    const uint16_t length = uint16_t(bytes.size());
    std::string out(1, '\1');
    out.append(reinterpret_cast<const char*>(&length), 2);
    return out + bytes;
}

inline std::string NoReply()
{
    return std::string(3, '\0');
}

} // namespace tablereplies
