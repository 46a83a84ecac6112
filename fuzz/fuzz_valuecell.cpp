// Fuzz target: value cells read from outside (the communication channel's
// value stream, variables documents, plug-in results). The first byte picks
// the byte order; the rest is a run of typed values as BufferPutTypedValue
// writes them. Each cell read is copied, duplicated, converted into cells of
// every simple type, turned into text and combined with the cell before it
// by every operator; everything made is released again (the leak checker
// watches).
#include "fuzz/FuzzSupport.h"

#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"

#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

constexpr int kMaxCells = 16;
const uint8_t kSimpleTypes[] = {kCellString, kCellReal, kCellText, kCellDate, kCellBoolean, kCellInteger,
    kCellLongint, kCellTime, kCellFixedString, kCellLong64};

void Exercise(const ValueCell& cell, const ValueCell& previous)
{
    ValueCell shallow;
    ResetCell(&shallow);
    CopyValue(&cell, &shallow);   // shares: never cleared
    ValueCell deep;
    ResetCell(&deep);
    DuplicateValue(&cell, &deep);
    (void)ValuesDiffer(&cell, &deep);   // only a crash or a leak counts
    (void)ValueStoredSize(&cell);   // only a crash or a leak counts
    (void)ArrayElementSize(&cell);   // only a crash or a leak counts
    unsigned char text[256];
    (void)ValueToPString(&cell, text);   // only a crash or a leak counts
    ValueToName(&cell, text);
    OwnedHandle characters = ValueToTextHandle(&cell);
    for (uint8_t type : kSimpleTypes) {
        for (bool lenient : {false, true}) {
            ValueCell target;
            ResetCell(&target);
            SetCellType(&target, type);
            if (type == kCellFixedString)
                SetCellWord(&target, kCellFixedCapacityOffset, 12);
            (void)AssignWithConversion(&cell, &target, lenient);   // only a crash or a leak counts
            ClearValue(&target);
        }
    }
    ValueCell inPlace;
    ResetCell(&inPlace);
    DuplicateValue(&cell, &inPlace);
    (void)CopyValueInPlace(&deep, &inPlace);   // only a crash or a leak counts
    ClearValue(&inPlace);
    for (uint8_t op = 0; op <= kOpTestBit; ++op) {
        ValueCell left;
        ValueCell right;
        ResetCell(&left);
        ResetCell(&right);
        DuplicateValue(&previous, &left);
        DuplicateValue(&cell, &right);
        ValueCell result;
        (void)OperateValues(&left, &right, op, &result, op % 2 == 0);   // any answer
        ClearValue(&result);
        ClearValue(&left);
        ClearValue(&right);
    }
    ClearValue(&deep);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    RegisterValueCellServices();
    if (size < 1 || size > 1 << 20)
        return 0;
    OwnedHandle bytes(TbNewHandle(int32_t(size - 1)));
    if (!bytes)
        return 0;
    if (size > 1)
        std::memcpy(*bytes.Get(), data + 1, size - 1);
    ByteBuffer buffer;
    BufferInitOnHandle(&buffer, (data[0] & 1) != 0, bytes.Get());
    ValueCell previous;
    ResetCell(&previous);
    for (int i = 0; i < kMaxCells; ++i) {
        ValueCell cell;
        ResetCell(&cell);
        if (BufferReadTypedValue(&buffer, &cell) != 0) {
            ClearValue(&cell);
            break;
        }
        Exercise(cell, previous);
        ClearValue(&previous);
        previous = cell;
    }
    ClearValue(&previous);
    return 0;
}
