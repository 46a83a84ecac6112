// Fuzz target: call blocks of the host entry point as a plug-in could fill
// them. Bytes 0-1 choose the selector among the operations that need no
// open database, no running method and no scheduler (a table of them below;
// the sign from byte 1), byte 2 says what the block's two address fields
// hold (bit 0: `pointer` is a buffer of the plug-in, bit 1: a handle made
// from the input instead, bit 2: `dataHandle` is a second buffer), and the
// rest is copied over the block's bytes. The plug-in's own buffers are 512
// bytes; lengths a plug-in states for its own buffers are held to them, as
// a plug-in that gives a buffer states its size truly. The record and set
// operations run on a small structure of one table (alpha, long integer,
// text): a record image handed back (27) and tokens printed back (185)
// are a handle holding the rest of the input. The structure calls that
// read a subtable's field list with table 0 (10, 12, 131, 353) get the true
// list or any other address. Nothing may crash, and no buffer is written
// past its end.
#include "fuzz/FuzzSupport.h"

#include "plugins/PluginHostEntry.h"

#include "db/TableState.h"
#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/StructureWriter.h"

#include "framework/core/HostParamBlock.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int16_t kSelectors[] = { 0, 21, 39, 45, 47, 61, 64, 119, 132, 153, 169, 178, 180, 186, 202, 207, 208, 209,
    210, 211, 212, 242, 256, 257, 317, 320, 335, 336, 347, 384, 424, 434, 449, 509, 566, 602, 603, 604, 605, 608,
    // The record and set operations (index 40 on).
    26, 27, 28, 29, 74, 75, 76,
    // Resources of a file that is not open (index 47 on).
    310, 311, 318, 319, 321, 324, 326, 348, 392,
    // Tokens printed back as text (index 56), reference records (57, 58).
    185, 585, 586,
    // The structure calls that take a subtable's field list with table 0
    // (index 59 on).
    10, 12, 131, 353 };
constexpr size_t kFirstFieldListCall = 59;
constexpr size_t kBufferSize = 512;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

class ResourceSource : public VStructureSource {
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

// One table: Name (alpha), Number (long integer), Notes (text), and a
// subtable Streets (Street alpha, Houses long integer).
const VStructure* FuzzStructure()
{
    // Kept to the very end: the tables' states, destroyed at exit, still
    // reach their definitions (a subtable's among them).
    static VStructure* sStructure = nullptr;
    if (sStructure != nullptr)
        return sStructure;
    StructureDescription description;
    TableDescription table;
    table.name = "Cities";
    const std::pair<const char*, uint8_t> fields[] = { { "Name", kFieldAlpha }, { "Number", kFieldLongInteger },
        { "Notes", kFieldText } };
    for (const auto& [name, type] : fields) {
        FieldDescription field;
        field.name = name;
        field.type = type;
        table.fields.push_back(field);
    }
    FieldDescription streets;
    streets.name = "Streets";
    streets.type = kFieldSubtable;
    for (const auto& [name, type] : { std::pair<const char*, uint8_t>{ "Street", kFieldAlpha }, { "Houses", kFieldLongInteger } }) {
        FieldDescription field;
        field.name = name;
        field.type = type;
        streets.subtableFields.push_back(field);
    }
    table.fields.push_back(streets);
    description.tables.push_back(table);
    std::vector<StructureResource> resources;
    std::string error;
    if (BuildStructureResources(description, false, &resources, &error) != 0)
        std::abort();
    ResourceSource source;
    for (const StructureResource& r : resources)
        source.resources[{ r.type, r.id }] = r.data;
    std::unique_ptr<VStructure> loaded;
    if (VStructure::Load(source, &loaded) != 0)
        std::abort();
    sStructure = loaded.release();
    return sStructure;
}

bool GuardIntact(const uint8_t* buffer)
{
    for (size_t i = kBufferSize; i < kBufferSize + kGuard; ++i)
        if (buffer[i] != kGuardByte)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    FuzzInitFramework();
    static const bool sStructureSet = [] {
        SetDatabaseStructure(FuzzStructure());
        return true;
    }();
    (void)sStructureSet;
    const int16_t absolute = kSelectors[data[0] % (sizeof kSelectors / sizeof kSelectors[0])];
    const int16_t selector = (data[1] & 1) != 0 ? int16_t(-absolute) : absolute;
    const uint8_t flags = data[2];
    const uint8_t* rest = data + 3;
    const size_t restSize = size - 3;

    HostParamBlock block{};
    std::memcpy(&block, rest, std::min(restSize, sizeof block));
    static uint8_t first[kBufferSize + kGuard];
    static uint8_t second[kBufferSize + kGuard];
    std::memset(first, 0, kBufferSize);
    std::memset(second, 0, kBufferSize);
    std::memset(first + kBufferSize, kGuardByte, kGuard);
    std::memset(second + kBufferSize, kGuardByte, kGuard);
    if (restSize > sizeof block)
        std::memcpy(first, rest + sizeof block, std::min(restSize - sizeof block, kBufferSize));
    // Zero-terminated texts of the plug-in end inside its buffer.
    first[kBufferSize - 1] = 0;
    Handle made = nullptr;
    block.pointer = nullptr;
    block.dataHandle = nullptr;
    // The text conversion (424) takes the addresses of the plug-in's own
    // buffers, never handles: the host cannot know a buffer's size, which
    // a Pascal string's length byte or its terminating zero bounds.
    if ((flags & 2) != 0 && absolute != 424) {
        // A record image or tokens are as long as the input gives; other
        // handles take the size in the flags' high bits.
        const bool whole = absolute == 27 || absolute == 185;
        const size_t rest = restSize > sizeof block ? restSize - sizeof block : 0;
        const size_t length = whole ? std::min(rest, kBufferSize) : size_t(flags >> 3);
        made = TbNewHandle(int32_t(length));
        if (made != nullptr && length != 0)
            std::memcpy(*made, first, length);
        block.pointer = made;
    } else if ((flags & 1) != 0) {
        block.pointer = first;
    }
    if ((flags & 4) != 0)
        block.dataHandle = reinterpret_cast<Handle>(second);
    // The structure calls may get the subtable's true field list (bit 3,
    // with neither buffer nor handle): any other address is the plug-in's
    // buffer, a handle or null, which they must refuse.
    const size_t index = data[0] % (sizeof kSelectors / sizeof kSelectors[0]);
    if (index >= kFirstFieldListCall && (flags & 3) == 0 && (flags & 8) != 0)
        block.pointer = FuzzStructure()->TableDef(1)->Subtable(4);
    // The sizes a plug-in states for its own buffers and handles.
    if (absolute == 424 && block.param2 == 0 && (block.param1 == 3 || block.param1 == 5))
        block.param4 = std::clamp<int32_t>(block.param4, 0, int32_t(kBufferSize));
    if (absolute == 434 && (block.param1 == 1 || block.param1 == 3))
        block.param2 = std::clamp<int32_t>(block.param2, -8, 4096);

    CallPluginEntry(selector, &block);

    if (!GuardIntact(first) || !GuardIntact(second))
        std::abort();
    // What the call made, and the handle made here, are released.
    // A field list handed back is the structure's own, never released.
    Handle out = index >= kFirstFieldListCall ? nullptr : static_cast<Handle>(block.pointer);
    if (out != nullptr && out != made && TbIsLiveHandle(out))
        TbDisposeHandle(out);
    if (made != nullptr && TbIsLiveHandle(made))
        TbDisposeHandle(made);
    if (absolute == 185 && block.dataHandle != nullptr && TbIsLiveHandle(block.dataHandle))
        TbDisposeHandle(block.dataHandle);
    return 0;
}
