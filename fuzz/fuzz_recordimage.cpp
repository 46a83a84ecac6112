// Fuzz target: record images as the server sends them. The input is one
// image (or a list of them); a copy is flipped as if it came in the other
// byte order (the flip must stay inside the bytes), and the original is read
// with and without a table definition. A record that reads must show every
// field, pack into exactly the size computed for it and read back again.
#include "fuzz/FuzzSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "structure/StructureWriter.h"

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

class ResourceSource : public VStructureSource {
public:
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        auto it = resources.find({type, id});
        if (it == resources.end())
            return -192;
        *data = it->second;
        return 0;
    }
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> resources;
};

FieldDescription MakeField(const char* name, uint8_t type)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    return field;
}

// A table with a field of every type and a subtable.
VStructure* Definitions()
{
    static std::unique_ptr<VStructure> sStructure;
    if (sStructure != nullptr)
        return sStructure.get();
    StructureDescription d;
    TableDescription t;
    t.name = "T";
    const uint8_t types[] = {kFieldAlpha, kFieldReal, kFieldText, kFieldPicture, kFieldDate, kFieldBoolean,
        kFieldInteger, kFieldLongInteger, kFieldTime, kFieldInteger64, kFieldBlob};
    for (uint8_t type : types)
        t.fields.push_back(MakeField("F", type));
    FieldDescription sub = MakeField("S", kFieldSubtable);
    sub.subtableFields = {MakeField("A", kFieldAlpha), MakeField("L", kFieldLongInteger)};
    t.fields.push_back(sub);
    d.tables.push_back(t);
    std::vector<StructureResource> resources;
    std::string error;
    if (BuildStructureResources(d, false, &resources, &error) != 0)
        std::abort();
    ResourceSource source;
    for (const StructureResource& r : resources)
        source.resources[{r.type, r.id}] = r.data;
    if (VStructure::Load(source, &sStructure) != 0)
        std::abort();
    return sStructure.get();
}

void Exercise(const VTableDef* definition, RecordBuffer* record)
{
    for (int16_t field = 0; field <= record->fieldCount + 1; ++field) {
        FieldValue value;
        GetRecordFieldValue(definition, record, field, &value);
        GetRecordFieldValue(nullptr, record, field, &value);
    }
    int32_t size = ComputePackedRecordSize(definition, record, -2);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    int32_t position = 0;
    int16_t err = PackRecord(definition, record, -1, image.data(), size, &position);
    if (err == kErrImageDoesNotFit && position == 0)
        return;   // a data block over 32767 bytes: refused before writing
    if (err != 0 || position != size)
        std::abort();
    int32_t readPosition = 0;
    RecordBuffer* back = nullptr;
    if (ReadRecordImage(definition, image.data(), size, &readPosition, false, &back) != 0 || back == nullptr
        || readPosition != size)
        std::abort();
    ReleaseRecordBuffer(definition, back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    std::vector<uint8_t> flipped(data, data + size);
    (void)SwapByTemplate(flipped.data(), int32_t(flipped.size()), false);   // only a crash or a leak counts

    const VTableDef* definitions[] = {nullptr, Definitions()->TableDef(1)};
    for (const VTableDef* definition : definitions) {
        int32_t position = 0;
        for (int images = 0; images < 4 && position < int32_t(size); ++images) {
            RecordBuffer* record = nullptr;
            if (ReadRecordImage(definition, data, int32_t(size), &position, true, &record) != 0 || record == nullptr)
                break;
            Exercise(definition, record);
            ReleaseRecordBuffer(definition, record);
        }
    }
    return 0;
}
