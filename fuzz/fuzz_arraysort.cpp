// Fuzz target: the array descriptors a plug-in puts after its call block to
// sort arrays together (518; 553 runs the same inside a dialog's
// variables). The process's variables hold three arrays made from the
// input (long integers, reals, texts; each of its own count) and one real
// that is no array; byte 0 gives the number of descriptors (0 to 8), then
// each descriptor's 50 bytes come from the input, except that byte 1 of
// each picks its name among the variables' (or leaves the input's) and,
// for the index-array kind, whether its handle is one of the host's, an
// address that is no handle, or none. Nothing may crash, read past the
// descriptors, change an array's count, or leave storage behind once the
// variables are released.
#include "fuzz/FuzzSupport.h"

#include "plugins/HostLanguageCalls.h"

#include "app/dialogs/DialogArrays.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HostParamBlock.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxDescriptors = 8;
constexpr int32_t kMaxElements = 24;
constexpr uint8_t kProcessKind = 1;
const char* const kNames[] = { "aLongs", "aReals", "aTexts", "vPlain" };

// The block with room for its descriptors right after it.
struct Call {
    HostParamBlock block;
    unsigned char lines[kMaxDescriptors * kHostBlockEntrySize];
};

void Store(const char* name, ValueCell* cell)
{
    unsigned char pascal[32];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    if (!SetVarRefValue(kProcessKind, pascal, cell, 0))
        ClearValue(cell);
}

// An array of n + 1 elements of the size, filled from the input.
void MakeNumberArray(const char* name, uint8_t type, int32_t elementSize, FuzzReader& reader)
{
    const int32_t last = int32_t(reader.U8() % kMaxElements);
    Handle block = TbNewHandleClear(elementSize * (last + 1));
    if (block == nullptr)
        return;
    size_t got = 0;
    const uint8_t* bytes = reader.Bytes(size_t(elementSize * (last + 1)), &got);
    if (got > 0)
        std::memcpy(*block, bytes, got);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellArrayLastOffset, last);
    SetCellHandle(&cell, kCellArrayBlockOffset, block);
    Store(name, &cell);
}

int32_t CountOf(const char* name)
{
    unsigned char pascal[32];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell cell;
    ResetCell(&cell);
    if (!GetVarRefValue(kProcessKind, pascal, &cell, 0) || !IsArrayCellType(CellType(&cell)))
        return -1;
    return ArrayLastIndex(&cell);
}

void RunOnce(const uint8_t* data, size_t size)
{
    FuzzReader reader(data, size);
    MakeNumberArray(kNames[0], kCellLongintArray, 4, reader);
    MakeNumberArray(kNames[1], kCellRealArray, 8, reader);
    std::vector<std::string> texts(reader.U8() % kMaxElements);
    for (std::string& text : texts) {
        size_t got = 0;
        const uint8_t* bytes = reader.Bytes(reader.U8() % 8, &got);
        text.assign(reinterpret_cast<const char*>(bytes), got);
    }
    ValueCell cell;
    if (MakeTextArrayCell(texts, &cell))
        Store(kNames[2], &cell);
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, 1.5);
    Store(kNames[3], &cell);
    const int32_t counts[3] = { CountOf(kNames[0]), CountOf(kNames[1]), CountOf(kNames[2]) };

    Call call;
    std::memset(&call, 0, sizeof call);
    call.block.count = int16_t(reader.U8() % (kMaxDescriptors + 1));
    Handle index = TbNewHandle(0);
    int32_t notAHandle = 0;
    for (int32_t i = 0; i < call.block.count; ++i) {
        unsigned char* entry = call.lines + i * kHostBlockEntrySize;
        size_t got = 0;
        const uint8_t* bytes = reader.Bytes(kHostBlockEntrySize, &got);
        std::memcpy(entry, bytes, got);
        const uint8_t choice = entry[1];
        int16_t kind = 0;
        std::memcpy(&kind, entry + 2, 2);
        if (kind == -1) {
            void* address = (choice & 3) == 0 ? static_cast<void*>(index)
                : (choice & 3) == 1           ? static_cast<void*>(&notAHandle)
                                              : nullptr;
            std::memcpy(entry + 8, &address, sizeof address);
        } else if ((choice & 4) != 0) {
            const char* name = kNames[(choice >> 3) % 4];
            entry[8] = uint8_t(std::strlen(name));
            std::memcpy(entry + 9, name, entry[8]);
        }
    }
    HostSortArraysCall(call.block);
    // The arrays keep their counts whatever the sort did.
    for (int32_t i = 0; i < 3; ++i)
        if (CountOf(kNames[i]) != counts[i])
            std::abort();
    TbDisposeHandle(index);
    ReleaseProcessVariables(CurrentProcessVariables());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sReady = [] {
        FuzzInitFramework();
        LanguageRuntimeStartup();
        return true;
    }();
    (void)sReady;
    if (size > 4096)
        return 0;
    // The first run fills what the runtime keeps for good; the second must
    // leave the heap as it found it.
    RunOnce(data, size);
    const size_t heap = TbHeapUsed();
    RunOnce(data, size);
    if (TbHeapUsed() != heap)
        std::abort();
    return 0;
}
