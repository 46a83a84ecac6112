// A structure for the dialogs' tests, built from table and field names and
// held in memory: a leading '-' makes a table or field invisible, a leading
// '#' makes a field an integer (every other field is alphanumeric).
#pragma once

#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include <string>
#include <utility>
#include <vector>

namespace dialogs_test_support {

using TableNames = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline StructureDescription DescribeTables(const TableNames& tables)
{
    StructureDescription description;
    for (const auto& [table, fields] : tables) {
        TableDescription t;
        t.invisible = table[0] == '-';
        t.name = t.invisible ? table.substr(1) : table;
        for (const std::string& name : fields) {
            FieldDescription f;
            f.invisible = name[0] == '-';
            f.type = name[0] == '#' ? kFieldInteger : kFieldAlpha;
            f.name = name[0] == '-' || name[0] == '#' ? name.substr(1) : name;
            t.fields.push_back(f);
        }
        description.tables.push_back(t);
    }
    return description;
}

// A structure's resources held in memory.
class MemoryStructureSource final : public VStructureSource {
public:
    explicit MemoryStructureSource(const std::vector<StructureResource>& resources) : fResources(resources) {}
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        for (const StructureResource& r : fResources) {
            if (r.type == type && r.id == id) {
                *data = r.data;
                return 0;
            }
        }
        return -192;   // no such resource
    }

private:
    std::vector<StructureResource> fResources;
};

} // namespace dialogs_test_support
