// Fuzz target: the structure resources (directory, table names, table and
// subtable definitions, form lists) as the server sends them. The input is a
// list of resources: a kind byte (0 directory, 1 names, 2 definition, 3 form
// list), a 16-bit id, a 16-bit length and the bytes. A structure that loads
// is walked table by table and field by field, and each table reference
// must stream and resolve back to its definition.
#include "fuzz/FuzzSupport.h"

#include "structure/StructureWalkers.h"

#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/VHandleStream.h"
#include "platform/toolbox/OwnedHandle.h"

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

const uint32_t kKinds[] = {kStructureDirectoryType, kTableNameListType, kTableDefinitionType, kFormListType};

class InputSource : public VStructureSource {
public:
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        auto it = resources.find({type, id});
        if (it == resources.end())
            return kErrStructureMissing;
        *data = it->second;
        return 0;
    }
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> resources;
};

void Walk(const VStructure& structure, VTableDef* definition, int depth)
{
    if (depth > 6)
        std::abort();
    unsigned char name[256];
    for (int16_t field = 0; field <= definition->CountFields() + 1; ++field) {
        GetFieldName(definition, field, name, 31, false);
        (void)definition->FieldType(field);   // only a crash or a leak counts
        (void)definition->RelationPathAt(field, 4);   // only a crash or a leak counts
        if (VTableDef* subtable = definition->Subtable(field)) {
            if (FindOwnerTableDef(&structure, subtable) == nullptr)
                std::abort();
            Walk(structure, subtable, depth + 1);
        }
    }
    (void)CountRelationFields(definition);   // only a crash or a leak counts
    if (const VFormList* forms = definition->Forms())
        for (int16_t position = 0; position <= forms->CountForms() + 1; ++position) {
            unsigned char formName[32];
            forms->FormName(position, formName);
            (void)forms->IsNotOffered(position);   // only a crash or a leak counts
            (void)forms->FormMenuBar(position);   // only a crash or a leak counts
            // The help context of the entry's form, when it has one.
            (void)FindFormHelpContext(definition, forms->FormId(position));   // only a crash or a leak counts
        }

    Handle h = nullptr;
    VHandleStream stream(&h);
    OwnedHandle owner(h);
    if (stream.OpenWriting() != 0)
        return;
    WriteTableRefToStream(stream, &structure, definition, 1);
    if (stream.CloseWriting(true) != 0 || stream.OpenReading() != 0)
        return;
    VTableDef* back = nullptr;
    int16_t table = 0, field = 0;
    if (ReadTableRefFromStream(stream, &structure, &back, &table, &field) != 0 || back != definition)
        std::abort();
    (void)stream.CloseReading();   // only a crash or a leak counts
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    FuzzReader in(data, size);
    InputSource source;
    while (in.Remaining() >= 5) {
        uint32_t type = kKinds[in.U8() % 4];
        int16_t id = int16_t(in.U16());
        size_t length = in.U16(), got = 0;
        const uint8_t* bytes = in.Bytes(length, &got);
        source.resources[{type, id}].assign(bytes, bytes + got);
    }
    std::unique_ptr<VStructure> structure;
    if (VStructure::Load(source, &structure) != 0)
        return 0;
    for (int16_t table = 1; table <= structure->CountTables(); ++table) {
        VTableDef* definition = structure->TableDef(table);
        if (definition == nullptr || definition->TableNumber() != table)
            std::abort();
        Walk(*structure, definition, 0);
        std::vector<int16_t> visited;
        (void)FindRelationToTable(structure.get(), definition, 1, false, &visited);   // only a crash or a leak counts
    }
    return 0;
}
