// Fuzz target: the records text that kqstructure --records stores with a
// structure (read as outside input). Every fault is refused with
// "line N: reason"; each record taken is an image that reads back with its
// table's definition, whole, holding the number of fields of the table.
#include "fuzz/FuzzSupport.h"

#include "tools/kqstructure/SampleRecords.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A structure with a field of every type the text may or may not fill.
const char* const kDescription =
    "table People\n"
    "    field Name alpha length 20 indexed unique\n"
    "    field Age integer\n"
    "    field Count longint\n"
    "    field Score real\n"
    "    field Born date\n"
    "    field At time\n"
    "    field Member boolean\n"
    "    field Big int64\n"
    "    field Notes text\n"
    "    subtable Pets\n"
    "        field Kind alpha\n"
    "    end\n"
    "end\n"
    "table Towns\n"
    "    field Number longint\n"
    "    field Name alpha\n"
    "end\n";

const VStructure& Structure()
{
    static std::unique_ptr<VStructure> structure = [] {
        FuzzInitFramework();
        StructureDescription description;
        std::string error;
        Require(ParseStructureText(kDescription, &description, &error) == 0);
        std::vector<StructureResource> resources;
        Require(BuildStructureResources(description, false, &resources, &error) == 0);
        BuiltStructureSource source(std::move(resources));
        std::unique_ptr<VStructure> loaded;
        Require(VStructure::Load(source, &loaded) == 0);
        return loaded;
    }();
    return *structure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const VStructure& structure = Structure();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t taken = 0;
    const RecordImageSink sink = [&structure, &taken](int16_t table, const std::vector<uint8_t>& image) {
        const VTableDef* definition = structure.TableDef(table);
        Require(definition != nullptr);
        int32_t position = 0;
        RecordBuffer* record = nullptr;
        Require(ReadRecordImage(definition, image.data(), int32_t(image.size()), &position, false, &record) == 0);
        Require(record != nullptr && position == int32_t(image.size()));
        ReleaseRecordBuffer(definition, record);
        ++taken;
        return int16_t(0);
    };
    size_t stored = 0;
    std::string error;
    if (ReadRecordsText(text, structure, sink, &stored, &error) != 0)
        Require(error.rfind("line ", 0) == 0);
    Require(stored == taken);
    return 0;
}
