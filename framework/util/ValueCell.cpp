// Value cell fields and the default release of what a cell owns.
#include "framework/util/ValueCell.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Value-initialised, so each routine starts null and the null tests below select the built-in
// behaviour until SetValueCellHooks is called.
ValueCellHooks sHooks{};

void DisposeIfAny(Handle h)
{
    if (h != nullptr)
        TbDisposeHandle(h);
}

// Disposes the handles stored at each stride bytes from first in the block,
// for the elements 0 .. last that lie inside the block.
void DisposeElementHandles(Handle block, int32_t last, int32_t first, int32_t stride)
{
    // A negative last means the array has no elements, not even element 0.
    if (block == nullptr || *block == nullptr || last < 0)
        return;
    int64_t size = TbGetHandleSize(block);
    // The index is 64-bit so that neither the count up to the largest last nor the product with
    // the stride can overflow.
    for (int64_t i = 0; i <= last; ++i) {
        // With 8-byte handles a text array has first 2 and stride 10, so the handle of element 3
        // is at 2 + 3 * 10 = 32.
        int64_t at = first + i * stride;
        // The block's real size bounds the walk, so a last that is larger than the block allows
        // does not read past its end.
        if (at + int64_t(sizeof(Handle)) > size)
            break;
        Handle element;
        // Copied bytewise because packed elements can put the handle at an unaligned address.
        std::memcpy(&element, *block + at, sizeof element);
        DisposeIfAny(element);
    }
}

void DefaultClearValue(ValueCell* cell)
{
    // The type is taken once here; the switch below works on this copy, not on the cell.
    uint8_t type = CellType(cell);
    // A scalar cell is finished at this point. Its type byte is still the old one, so the copy
    // becomes undefined, which matches no case and no array type, and control goes straight to the
    // final SetCellType.
    if (ReleaseScalarCellHandle(cell))
        type = kCellUndefined;
    switch (type) {
    case kCellHandleBlock:
        DisposeIfAny(CellHandle(cell, kCellPointerHandleOffset));
        SetCellHandle(cell, kCellPointerHandleOffset, nullptr);
        break;
    default:
        if (IsArrayCellType(type)) {
            Handle block = CellHandle(cell, kCellArrayBlockOffset);
            int32_t last = CellLong(cell, kCellArrayLastOffset);
            // A text element begins with its 2-byte length, so its handle is at 2; picture and
            // BLOB elements are bare handles, one after another from 0.
            if (type == kCellTextArray)
                DisposeElementHandles(block, last, 2, kCellTextElementSize);
            else if (type == kCellPictureArray || type == kCellBlobArray)
                DisposeElementHandles(block, last, 0, int32_t(sizeof(Handle)));
            // The block goes last because the element handles are read out of it.
            DisposeIfAny(block);
            SetCellHandle(cell, kCellArrayBlockOffset, nullptr);
            SetCellLong(cell, kCellArrayLastOffset, 0);
            SetCellWord(cell, kCellArrayCurrentOffset, 0);
        }
        break;
    }
    SetCellType(cell, kCellUndefined);
}

} // namespace

// The stored handle is set to null after its release, so a second call on the same cell disposes
// nothing. Callers that want the cell undefined must set the type themselves.
bool ReleaseScalarCellHandle(ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellText:
        DisposeIfAny(CellHandle(cell, kCellTextHandleOffset));
        SetCellHandle(cell, kCellTextHandleOffset, nullptr);
        SetCellWord(cell, kCellTextLengthOffset, 0);
        return true;
    case kCellPicture:
    case kCellBlob:
        // Pictures and BLOBs share one payload layout, a 32-bit size and then the handle.
        DisposeIfAny(CellHandle(cell, kCellDataHandleOffset));
        SetCellHandle(cell, kCellDataHandleOffset, nullptr);
        SetCellLong(cell, kCellDataSizeOffset, 0);
        return true;
    case kCellPointer:
        DisposeIfAny(CellHandle(cell, kCellPointerHandleOffset));
        SetCellHandle(cell, kCellPointerHandleOffset, nullptr);
        return true;
    default:
        return false;
    }
}

// --- field access ---

uint8_t CellType(const ValueCell* cell)
{
    return cell->bytes[kCellTypeOffset];
}

void SetCellType(ValueCell* cell, uint8_t type)
{
    cell->bytes[kCellTypeOffset] = type;
}

int16_t CellWord(const ValueCell* cell, int32_t offset)
{
    // The accessors copy through a local because the payload is packed: a 32-bit number at offset
    // 2 or a handle at 6 is not aligned for a direct load. They check no bounds, so offset plus
    // the value's size must stay within the 260 bytes.
    int16_t value;
    std::memcpy(&value, cell->bytes + offset, sizeof value);
    return value;
}

void SetCellWord(ValueCell* cell, int32_t offset, int16_t value)
{
    std::memcpy(cell->bytes + offset, &value, sizeof value);
}

int32_t CellLong(const ValueCell* cell, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, cell->bytes + offset, sizeof value);
    return value;
}

void SetCellLong(ValueCell* cell, int32_t offset, int32_t value)
{
    std::memcpy(cell->bytes + offset, &value, sizeof value);
}

double CellReal(const ValueCell* cell, int32_t offset)
{
    double value;
    std::memcpy(&value, cell->bytes + offset, sizeof value);
    return value;
}

void SetCellReal(ValueCell* cell, int32_t offset, double value)
{
    std::memcpy(cell->bytes + offset, &value, sizeof value);
}

Handle CellHandle(const ValueCell* cell, int32_t offset)
{
    Handle value;
    std::memcpy(&value, cell->bytes + offset, sizeof value);
    return value;
}

void SetCellHandle(ValueCell* cell, int32_t offset, Handle value)
{
    std::memcpy(cell->bytes + offset, &value, sizeof value);
}

void ResetCell(ValueCell* cell)
{
    // Zero is the type byte of a string cell, so the fill alone would leave an empty string; the
    // type has to be set after it.
    std::memset(cell->bytes, 0, sizeof cell->bytes);
    SetCellType(cell, kCellUndefined);
}

bool IsArrayCellType(uint8_t type)
{
    // Types 13 to 22 are contiguous; 26, 31 and 32 were given numbers outside that range and are
    // tested singly. Type 23, a pointer, is no array.
    return (type >= kCellArrayOfArrays && type <= kCellBooleanArray) || type == kCellLong64Array
        || type == kCellBlobArray || type == kCellTimeArray;
}

// --- services of the runtime ---

bool (*gCompiledCodeActiveRoutine)(void* context) = nullptr;
void* gCompiledCodeActiveContext = nullptr;

void SetValueCellHooks(const ValueCellHooks& hooks)
{
    // The table is copied, and the two globals repeat the part that the inline CompiledCodeActive
    // reads. All three must change together, or that question would go to a stale routine or
    // context.
    sHooks = hooks;
    gCompiledCodeActiveRoutine = hooks.compiledCodeActive;
    gCompiledCodeActiveContext = hooks.context;
}

namespace {
// The lambda reads sHooks when it runs, so it reports the hooks set at that moment; a context
// without a routine is not passed on.
const HookTableRegistration kValueCellHooksRegistration("ValueCellHooks",
    [] { return AnyHookSet(sHooks.clearValue, sHooks.compiledCodeActive, sHooks.relativizeDescriptor); });
} // namespace

const ValueCellHooks& CurrentValueCellHooks()
{
    return sHooks;
}

void ClearOwningValue(ValueCell* cell)
{
    if (cell == nullptr)
        return;
    // The bound must come before the shift: type 32, the time array, would shift a 32-bit value by
    // its full width, which is undefined. Type 9, a longint, has its bit in the mask, so only its
    // type byte changes and the old payload bytes stay.
    if (cell->bytes[kCellTypeOffset] < 32 && (kCellsOwningNothing & (1u << cell->bytes[kCellTypeOffset])) != 0) {
        cell->bytes[kCellTypeOffset] = kCellUndefined;
        return;
    }
    // A registered routine replaces the default release entirely, including the step that sets the
    // type to undefined.
    if (sHooks.clearValue != nullptr)
        sHooks.clearValue(cell, sHooks.context);
    else
        DefaultClearValue(cell);
}

void RelativizeVariableDescriptor(uint8_t* descriptor)
{
    // The question about compiled code comes last, so it is not asked when there is nothing to
    // convert or no routine to do it.
    if (descriptor != nullptr && sHooks.relativizeDescriptor != nullptr && CompiledCodeActive())
        sHooks.relativizeDescriptor(descriptor, sHooks.context);
}
