// Value cells: release, copies, conversions and text forms.
#include "language/runtime/ValueCells.h"
#include "language/runtime/CellReset.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

// Releases, copies, converts and measures tagged value cells, whose type byte decides how the
// payload is read and which handles the cell owns. CopyValue copies fields only, so handles end up
// shared, while DuplicateValue clones the storage behind them and AssignWithConversion builds on
// it and on the Pascal string conversions. RuntimeClearValue is the matching release;
// RegisterValueCellServices installs it in the shared cell hooks. Counts stored in a cell are
// checked against the real size of its block before element handles or nested cells are visited.
// The setters and CopyValue overwrite without releasing, so a cell that owns handles has to be
// cleared first.
static_assert(uint8_t(ValueType::String) == kCellString && uint8_t(ValueType::Undefined) == kCellUndefined
    && uint8_t(ValueType::FixedString) == kCellFixedString && uint8_t(ValueType::Long64) == kCellLong64
    && uint8_t(ValueType::Blob) == kCellBlob && uint8_t(ValueType::TimeArray) == kCellTimeArray);

namespace {

constexpr int32_t kHandleSize = int32_t(sizeof(Handle));
// Type bytes without a name in the layout header.
constexpr uint8_t kLastCellType = 32;
// Bytes of an array header after the type and argument-kind bytes.
constexpr int32_t kArrayHeaderEnd = kCellArrayCurrentOffset + 2;

// Gives 0 for a null handle and for one whose block is gone, so bounds worked out from it come to
// no elements and the block is not touched.
int32_t HeldSize(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

// Copies bytewise because a slot need not be aligned: in a text array the first handle starts at
// offset 2. The block is dereferenced anew on each call, so callers keep offsets across
// allocations instead of pointers.
Handle HandleAt(Handle block, int32_t offset)
{
    Handle h;
    std::memcpy(&h, *block + offset, sizeof h);
    return h;
}

void SetHandleAt(Handle block, int32_t offset, Handle h)
{
    std::memcpy(*block + offset, &h, sizeof h);
}

void DisposeIfAny(Handle h)
{
    if (h != nullptr)
        TbDisposeHandle(h);
}

// Where the element handles of an array of handles lie: first offset and
// stride; false for arrays that hold no handles.
bool ElementHandles(uint8_t type, int32_t* first, int32_t* stride)
{
    switch (type) {
    case kCellTextArray:
        *first = 2;
        *stride = kCellTextElementSize;
        return true;
    case kCellPictureArray:
    case kCellBlobArray:
        *first = 0;
        *stride = kHandleSize;
        return true;
    // Pointer arrays end up here too: their elements are targets of kPointerTargetSize bytes
    // stored in the block itself, so a flat clone of the block copies them completely.
    default:
        return false;
    }
}

// The number of elements (0 .. n) whose slot lies inside the block.
int32_t HeldElements(Handle block, int32_t last, int32_t first, int32_t stride)
{
    if (last < 0)
        return 0;
    int32_t size = HeldSize(block);
    // Widened before adding 1, because a last of 2147483647 would overflow 32 bits.
    int64_t count = int64_t(last) + 1;
    // Only the handle of the final slot has to fit, not its whole stride. The size test comes
    // first because a negative difference divided by the stride could still round to 0 and yield
    // one slot.
    int64_t room = size >= first + kHandleSize ? (size - first - kHandleSize) / stride + 1 : 0;
    return int32_t(count < room ? count : room);
}

// An element of an array of arrays as a full cell, and back.
void LoadElement(Handle block, int32_t index, ValueCell* cell)
{
    ResetCellFields(cell);
    std::memcpy(cell->bytes, *block + index * kArrayElementCellSize, kArrayElementCellSize);
}

// Hands the cell's handles over to the row: the cell must not be cleared afterwards, and whatever
// the row held before is not released.
void StoreElement(Handle block, int32_t index, const ValueCell* cell)
{
    std::memcpy(*block + index * kArrayElementCellSize, cell->bytes, kArrayElementCellSize);
}

// Like HeldElements, but for whole rows: the division drops a partial row at the end, so
// LoadElement can read each counted row in full.
int32_t HeldCells(Handle block, int32_t last)
{
    if (last < 0)
        return 0;
    int64_t room = HeldSize(block) / kArrayElementCellSize;
    return int32_t(int64_t(last) + 1 < room ? int64_t(last) + 1 : room);
}

// Leaves an array of element 0 alone with no block and no current element. The block is forgotten,
// not disposed, so it must have been released or handed on already.
void ClearArrayHeader(ValueCell* cell)
{
    SetCellLong(cell, kCellArrayLastOffset, 0);
    SetCellHandle(cell, kCellArrayBlockOffset, nullptr);
    SetCellWord(cell, kCellArrayCurrentOffset, 0);
}

// Blanks the payload without releasing anything; handles in it would be lost, so callers clear the
// cell first or know that it owns none.
void SetUndefined(ValueCell* cell)
{
    std::memset(cell->bytes + kCellPayloadOffset, 0, kValueCellSize - kCellPayloadOffset);
    SetCellType(cell, kCellUndefined);
}

// A row of an array of arrays is exactly as long as the fixed fields, so LoadElement and
// StoreElement carry all of them. If the sizes drifted apart, handles or counts could be cut off
// on the way.
static_assert(kCellFixedFieldsSize == kArrayElementCellSize);

// SetUndefined as far as every kind's fixed fields reach (see CellReset.h).
void SetUndefinedFields(ValueCell* cell)
{
    std::memset(cell->bytes + kCellPayloadOffset, 0, kCellFixedFieldsSize - kCellPayloadOffset);
    SetCellType(cell, kCellUndefined);
}

// The handle slots of a handle block that lie inside it.
template <typename Visit>
void ForEachHandleBlockSlot(Handle block, Visit visit)
{
    int32_t size = HeldSize(block);
    for (int32_t at = kHandleBlockExtraOffset; at < kHandleBlockExtraOffset + 2 * kHandleSize; at += kHandleSize)
        if (at + kHandleSize <= size)
            visit(at);
    // A block too short for the count word has no list to walk, though extra slots that fit were
    // already visited.
    if (size < kHandleBlockCountOffset + 2)
        return;
    int16_t n;
    std::memcpy(&n, *block + kHandleBlockCountOffset, sizeof n);
    for (int32_t i = 0; i < n; ++i) {
        int32_t at = kHandleBlockListOffset + i * kHandleSize;
        if (at + kHandleSize > size)
            break;
        visit(at);
    }
}

// Releases what the cell owns from the inside out: element handles, then the block, then the
// fields that named it. The cell ends as Undefined, so clearing it a second time finds nothing
// left to release.
void RuntimeClearValue(ValueCell* cell, void*)
{
    uint8_t type = CellType(cell);
    // A true result means the cell's own handle has been dealt with, so the type is switched to
    // Undefined to keep the code below from treating the payload as an array or handle block.
    if (ReleaseScalarCellHandle(cell))
        type = kCellUndefined;
    switch (type) {
    case kCellHandleBlock: {
        Handle block = CellHandle(cell, kCellPointerHandleOffset);
        // The slots have to be read before the block is disposed, since they are the only record
        // of the inner handles.
        if (block != nullptr && *block != nullptr)
            ForEachHandleBlockSlot(block, [&](int32_t at) { DisposeIfAny(HandleAt(block, at)); });
        DisposeIfAny(block);
        SetCellHandle(cell, kCellPointerHandleOffset, nullptr);
        break;
    }
    default:
        if (IsArrayCellType(type)) {
            Handle block = CellHandle(cell, kCellArrayBlockOffset);
            int32_t last = CellLong(cell, kCellArrayLastOffset);
            int32_t first = 0;
            int32_t stride = 0;
            if (type == kCellArrayOfArrays) {
                ValueCell element;
                for (int32_t i = 0, n = HeldCells(block, last); i < n; ++i) {
                    LoadElement(block, i, &element);
                    // Rows may hold arrays themselves, hence the recursion. Only the local copy
                    // becomes Undefined; the row keeps stale handles, which does no harm because
                    // the block is disposed right after the loop.
                    RuntimeClearValue(&element, nullptr);
                }
            } else if (ElementHandles(type, &first, &stride)) {
                for (int32_t i = 0, n = HeldElements(block, last, first, stride); i < n; ++i)
                    DisposeIfAny(HandleAt(block, first + i * stride));
            }
            DisposeIfAny(block);
            ClearArrayHeader(cell);
        }
        break;
    }
    SetCellType(cell, kCellUndefined);
}

uint8_t StringLength(const ValueCell* cell, int32_t at)
{
    return cell->bytes[at];
}

// A Pascal string into a cell field, cut to limit characters.
void PutString(ValueCell* cell, int32_t at, const unsigned char* string, int32_t limit)
{
    int32_t length = string[0] < limit ? string[0] : limit;
    cell->bytes[at] = uint8_t(length);
    std::memmove(cell->bytes + at + 1, string + 1, size_t(length));
}

// The capacity of a FixedString cell, kept within what the cell holds.
int32_t FixedCapacity(const ValueCell* cell)
{
    int32_t capacity = CellWord(cell, kCellFixedCapacityOffset);
    return capacity < 0 ? 0 : (capacity > 255 ? 255 : capacity);
}

// The characters of a text cell: at most its length and its handle's size.
int32_t TextLength(const ValueCell* cell)
{
    int32_t length = CellWord(cell, kCellTextLengthOffset);
    int32_t held = HeldSize(CellHandle(cell, kCellTextHandleOffset));
    return length < 0 ? 0 : (length < held ? length : held);
}

// Copies the contents of source into *destination, creating or resizing
// it; a null source disposes it. False when memory is short.
bool CopyHandleContents(Handle source, Handle* destination)
{
    if (source == nullptr || *source == nullptr) {
        DisposeIfAny(*destination);
        *destination = nullptr;
        return true;
    }
    int32_t size = TbGetHandleSize(source);
    if (*destination == nullptr) {
        *destination = NewHandleKeepErr(size);
        if (*destination == nullptr)
            return false;
    } else if (SetHandleSizeKeepErr(*destination, size) != kTbNoErr) {
        return false;
    }
    // Both handles are dereferenced only here, because creating or resizing the destination can
    // move blocks and an earlier pointer would be stale.
    std::memmove(**destination, *source, size_t(size));
    return true;
}

// A fresh copy of a handle; null stays null. False when memory is short.
bool CloneOrNull(Handle source, Handle* out)
{
    *out = nullptr;
    if (source == nullptr || *source == nullptr)
        return true;
    CloneHandle(source, out);
    return *out != nullptr;
}

// Clones the block flat first, which brings along everything besides the handles, such as the
// bytes before each handle in a text array, and then replaces each handle by a clone of its own.
// The destination gets the block only once all clones exist.
bool DuplicateHandleArray(const ValueCell* source, ValueCell* destination, int32_t first, int32_t stride)
{
    Handle from = CellHandle(source, kCellArrayBlockOffset);
    Handle block = nullptr;
    if (!CloneOrNull(from, &block))
        return false;
    if (block == nullptr)
        return true;
    // Measured on the clone, which has the size of the original, so the same offsets fit both
    // blocks.
    int32_t n = HeldElements(block, CellLong(source, kCellArrayLastOffset), first, stride);
    // The flat clone still names the source's element handles. They are wiped before any
    // allocation, so that the new block never owns storage of the source.
    for (int32_t i = 0; i < n; ++i)
        SetHandleAt(block, first + i * stride, nullptr);
    for (int32_t i = 0; i < n; ++i) {
        Handle copy = nullptr;
        if (!CloneOrNull(HandleAt(from, first + i * stride), &copy)) {
            // Slots from i onwards are still null, so only the clones made so far are given back.
            for (int32_t j = 0; j < i; ++j)
                DisposeIfAny(HandleAt(block, first + j * stride));
            TbDisposeHandle(block);
            return false;
        }
        SetHandleAt(block, first + i * stride, copy);
    }
    SetCellHandle(destination, kCellArrayBlockOffset, block);
    return true;
}

// Copies row by row through DuplicateValue, since each row is a cell with storage of its own.
// Nothing reaches the destination's block field until all rows are copied, so a failure leaves
// only the local block to undo.
bool DuplicateArrayOfArrays(const ValueCell* source, ValueCell* destination)
{
    Handle from = CellHandle(source, kCellArrayBlockOffset);
    if (from == nullptr || *from == nullptr)
        return true;
    Handle block = NewHandleKeepErr(TbGetHandleSize(from));
    if (block == nullptr)
        return false;
    // Bytes beyond the rows counted by HeldCells are not copied below, so they have to start as
    // zeros instead of leftovers.
    std::memset(*block, 0, size_t(TbGetHandleSize(block)));
    int32_t n = HeldCells(from, CellLong(source, kCellArrayLastOffset));
    ValueCell element;
    ValueCell copy;
    for (int32_t i = 0; i < n; ++i) {
        LoadElement(from, i, &element);
        ResetCell(&copy);
        DuplicateValue(&element, &copy);
        // DuplicateValue returns nothing and reports a failure by leaving its destination
        // Undefined. That is a failure only when the source row was not Undefined itself.
        if (CellType(&copy) == kCellUndefined && CellType(&element) != kCellUndefined) {
            for (int32_t j = 0; j < i; ++j) {
                // Rows before i were handed to the block and are released through a loaded copy;
                // row i was not stored, and DuplicateValue has already left it empty.
                LoadElement(block, j, &copy);
                ClearValue(&copy);
            }
            TbDisposeHandle(block);
            return false;
        }
        StoreElement(block, i, &copy);
    }
    SetCellHandle(destination, kCellArrayBlockOffset, block);
    return true;
}

// The flat clone brings over the count and other plain bytes, and then each inner handle is cloned
// into the slot at the same offset.
bool DuplicateHandleBlock(const ValueCell* source, ValueCell* destination)
{
    Handle from = CellHandle(source, kCellPointerHandleOffset);
    Handle block = nullptr;
    if (!CloneOrNull(from, &block))
        return false;
    if (block == nullptr)
        return true;
    ForEachHandleBlockSlot(block, [&](int32_t at) { SetHandleAt(block, at, nullptr); });
    bool failed = false;
    // The walk cannot be stopped from inside, so after the first failure the remaining slots are
    // set to null. The cleanup then finds only clones made here or nulls, and never a handle of
    // the source.
    ForEachHandleBlockSlot(block, [&](int32_t at) {
        Handle copy = nullptr;
        if (!failed && !CloneOrNull(HandleAt(from, at), &copy))
            failed = true;
        SetHandleAt(block, at, copy);
    });
    if (failed) {
        ForEachHandleBlockSlot(block, [&](int32_t at) { DisposeIfAny(HandleAt(block, at)); });
        TbDisposeHandle(block);
        return false;
    }
    SetCellHandle(destination, kCellPointerHandleOffset, block);
    return true;
}

// The deep copy of everything but scalars; false on a memory failure.
bool DuplicateStorage(const ValueCell* source, ValueCell* destination, uint8_t type)
{
    switch (type) {
    case kCellText: {
        Handle copy = nullptr;
        if (!CloneOrNull(CellHandle(source, kCellTextHandleOffset), &copy))
            return false;
        SetCellWord(destination, kCellTextLengthOffset, CellWord(source, kCellTextLengthOffset));
        SetCellHandle(destination, kCellTextHandleOffset, copy);
        return true;
    }
    case kCellPicture:
    case kCellBlob: {
        Handle copy = nullptr;
        if (!CloneOrNull(CellHandle(source, kCellDataHandleOffset), &copy))
            return false;
        SetCellLong(destination, kCellDataSizeOffset, CellLong(source, kCellDataSizeOffset));
        SetCellHandle(destination, kCellDataHandleOffset, copy);
        return true;
    }
    case kCellPointer: {
        Handle copy = nullptr;
        if (!CloneOrNull(CellHandle(source, kCellPointerHandleOffset), &copy))
            return false;
        SetCellHandle(destination, kCellPointerHandleOffset, copy);
        return true;
    }
    case kCellHandleBlock:
        return DuplicateHandleBlock(source, destination);
    default:
        break;
    }
    if (!IsArrayCellType(type))
        return true;
    // Set before the block is cloned, because a source without a block still passes on its count
    // and current element. Readers then find no elements, as HeldSize gives 0 for the null block.
    SetCellLong(destination, kCellArrayLastOffset, CellLong(source, kCellArrayLastOffset));
    SetCellWord(destination, kCellArrayCurrentOffset, CellWord(source, kCellArrayCurrentOffset));
    int32_t first = 0;
    int32_t stride = 0;
    if (type == kCellArrayOfArrays)
        return DuplicateArrayOfArrays(source, destination);
    if (ElementHandles(type, &first, &stride))
        return DuplicateHandleArray(source, destination, first, stride);
    // The remaining arrays keep their elements as plain bytes in the block, so one clone of the
    // block is a full copy.
    Handle copy = nullptr;
    if (!CloneOrNull(CellHandle(source, kCellArrayBlockOffset), &copy))
        return false;
    SetCellHandle(destination, kCellArrayBlockOffset, copy);
    return true;
}

// Leaves out Booleans and 64-bit integers, which SourceAsLong would accept when lenient; the
// Boolean conversion handles both of these before it asks here.
bool IsNumberForAssignment(uint8_t type)
{
    return type == kCellReal || type == kCellInteger || type == kCellLongint || type == kCellTime;
}

// A number source as a 32-bit integer (reals rounded); Booleans count only
// when lenient, 64-bit integers give 0.
bool SourceAsLong(const ValueCell* source, bool lenient, int32_t* value)
{
    switch (CellType(source)) {
    case kCellReal:
        *value = RealToLong(CellReal(source, kCellValueOffset));
        return true;
    case kCellInteger:
        *value = CellWord(source, kCellValueOffset);
        return true;
    case kCellLongint:
    case kCellTime:
        *value = CellLong(source, kCellValueOffset);
        return true;
    case kCellLong64:
        *value = 0;
        return true;
    // The value is filled in even when the result is false, so callers must go by the return
    // value.
    case kCellBoolean:
        *value = source->bytes[kCellValueOffset] != 0 ? 1 : 0;
        return lenient;
    default:
        return false;
    }
}

} // namespace

// Starts from the hooks already in place and changes one entry, so that services registered by
// others stay installed.
void RegisterValueCellServices()
{
    ValueCellHooks hooks = CurrentValueCellHooks();
    hooks.clearValue = RuntimeClearValue;
    SetValueCellHooks(hooks);
}

// A result of 0 means that the element has no whole-byte stride known here, as for Boolean arrays
// and types that are no arrays; callers must not divide by it or step with it unchecked.
int32_t ArrayElementStride(uint8_t type, int32_t stringElementSize)
{
    switch (type) {
    case kCellArrayOfArrays:
        return kArrayElementCellSize;
    case kCellRealArray:
    case kCellLong64Array:
        return 8;
    case kCellIntegerArray:
        return 2;
    case kCellLongintArray:
    case kCellTimeArray:
        return 4;
    case kCellDateArray:
        return 6;
    case kCellTextArray:
        return kCellTextElementSize;
    case kCellPictureArray:
    case kCellBlobArray:
        return kHandleSize;
    case kCellPointerArray:
        return kPointerTargetSize;
    case kCellStringArray:
        return stringElementSize;
    default:
        return 0;
    }
}

// A string array keeps its element size in the first two bytes of its block, as
// InitArrayValueOfKind writes it. A block shorter than the header or a stored size below 1 gives
// 0.
int32_t ArrayElementSize(const ValueCell* cell)
{
    if (CellType(cell) != kCellStringArray)
        return ArrayElementStride(CellType(cell), 0);
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    if (HeldSize(block) < kCellStringArrayHeader)
        return 0;
    int16_t size;
    std::memcpy(&size, *block, sizeof size);
    return size > 0 ? size : 0;
}

// --- copies ---

void CopyValue(const ValueCell* source, ValueCell* destination)
{
    if (source == destination)
        return;
    uint8_t type = CellType(source);
    SetCellType(destination, type);
    switch (type) {
    case kCellString:
        PutString(destination, kCellPayloadOffset, source->bytes + kCellPayloadOffset, 255);
        break;
    case kCellFixedString:
        SetCellWord(destination, kCellFixedCapacityOffset, CellWord(source, kCellFixedCapacityOffset));
        PutString(destination, kCellFixedStringOffset, source->bytes + kCellFixedStringOffset, 255);
        break;
    case kCellReal:
    case kCellLong64:
        std::memcpy(destination->bytes + kCellValueOffset, source->bytes + kCellValueOffset, 8);
        break;
    case kCellDate:
        std::memcpy(destination->bytes + kCellDateOffset, source->bytes + kCellDateOffset, 6);
        break;
    case kCellBoolean:
        destination->bytes[kCellValueOffset] = source->bytes[kCellValueOffset];
        break;
    case kCellInteger:
        SetCellWord(destination, kCellValueOffset, CellWord(source, kCellValueOffset));
        break;
    case kCellLongint:
    case kCellTime:
        SetCellLong(destination, kCellValueOffset, CellLong(source, kCellValueOffset));
        break;
    case kCellPointer:
        SetCellHandle(destination, kCellPointerHandleOffset, CellHandle(source, kCellPointerHandleOffset));
        break;
    case kCellText:
        SetCellWord(destination, kCellTextLengthOffset, CellWord(source, kCellTextLengthOffset));
        SetCellHandle(destination, kCellTextHandleOffset, CellHandle(source, kCellTextHandleOffset));
        break;
    case kCellPicture:
    case kCellBlob:
        SetCellLong(destination, kCellDataSizeOffset, CellLong(source, kCellDataSizeOffset));
        SetCellHandle(destination, kCellDataHandleOffset, CellHandle(source, kCellDataHandleOffset));
        break;
    // Only the type is passed on; the destination's payload keeps its old bytes.
    case kCellUndefined:
        break;
    default:
        // Arrays, handle blocks and the opaque kinds: the fixed header.
        std::memcpy(destination->bytes + kCellPayloadOffset, source->bytes + kCellPayloadOffset,
            kArrayHeaderEnd - kCellPayloadOffset);
        break;
    }
}

// The destination must be a valid cell, because its old value is released first. When memory is
// short it ends as Undefined, which callers such as DuplicateArrayOfArrays compare with the source
// type to notice the failure.
void DuplicateValue(const ValueCell* source, ValueCell* destination)
{
    if (source == destination)
        return;
    ClearValue(destination);
    uint8_t type = CellType(source);
    if (type == kCellUndefined) {
        // In compiled code an Undefined cell can carry the array kind it is to become, which
        // InitArrayValueOfKind reads from the start of the payload, so these bytes have to survive
        // the copy.
        if (CompiledCodeActive())
            std::memcpy(destination->bytes + kCellPayloadOffset, source->bytes + kCellPayloadOffset, 4);
        return;
    }
    switch (type) {
    case kCellString:
    case kCellFixedString:
    case kCellReal:
    case kCellLong64:
    case kCellDate:
    case kCellBoolean:
    case kCellInteger:
    case kCellLongint:
    case kCellTime:
    case kCellSubtable:
    case kCellOpaque:
        // CopyValue writes every field these kinds read.
        SetUndefinedFields(destination);
        CopyValue(source, destination);
        return;
    default:
        break;
    }
    // Starts from a zeroed payload so that fields DuplicateStorage leaves alone, such as the block
    // handle of an array without a block, read as null and not as leftovers.
    SetUndefined(destination);
    if (!DuplicateStorage(source, destination, type)) {
        SetUndefined(destination);
        return;
    }
    // The type goes in last: until the storage is complete the cell stays Undefined, and
    // half-built fields are not taken for owned handles.
    SetCellType(destination, type);
    if (type > kLastCellType || (type >= 27 && type <= 29))
        std::memcpy(destination->bytes + kCellPayloadOffset, source->bytes + kCellPayloadOffset,
            kArrayHeaderEnd - kCellPayloadOffset);
}

// --- conversions ---

bool AssignWithConversion(const ValueCell* source, ValueCell* destination, bool lenient)
{
    if (source == destination)
        return true;
    uint8_t from = CellType(source);
    uint8_t to = CellType(destination);
    unsigned char string[256];
    switch (to) {
    case kCellString:
        if (from == kCellString)
            PutString(destination, kCellPayloadOffset, source->bytes + kCellPayloadOffset, kMaxAssignedString);
        else if (from == kCellFixedString)
            PutString(destination, kCellPayloadOffset, source->bytes + kCellFixedStringOffset, kMaxAssignedString);
        else if (from == kCellText && ValueToPString(source, string))
            PutString(destination, kCellPayloadOffset, string, kMaxAssignedTextToString);
        else
            return false;
        return true;
    case kCellFixedString:
        if (from != kCellString && from != kCellText && from != kCellFixedString)
            return false;
        (void)ValueToPString(source, string);   // one of its three types
        PutString(destination, kCellFixedStringOffset, string, FixedCapacity(destination));
        return true;
    case kCellText:
        if (from == kCellString || from == kCellFixedString) {
            (void)ValueToPString(source, string);   // one of its types
            // PStringToTextValue overwrites the text handle without disposing it, so the old one
            // has to go first. The source characters are already in the local buffer by then.
            ClearValue(destination);
            PStringToTextValue(string, destination);
            return true;
        }
        if (from != kCellText)
            return false;
        DuplicateValue(source, destination);
        return true;
    case kCellReal: {
        if (from == kCellReal) {
            SetCellReal(destination, kCellValueOffset, CellReal(source, kCellValueOffset));
            return true;
        }
        int32_t value = 0;
        if (!SourceAsLong(source, lenient, &value))
            return false;
        SetCellReal(destination, kCellValueOffset, double(value));
        return true;
    }
    case kCellInteger:
    case kCellLongint:
    case kCellTime: {
        int32_t value = 0;
        if (!SourceAsLong(source, lenient, &value))
            return false;
        // An integer keeps the low 16 bits of the number, so 70000 is stored as 4464 (70000 -
        // 65536).
        if (to == kCellInteger)
            SetCellWord(destination, kCellValueOffset, int16_t(value));
        else
            SetCellLong(destination, kCellValueOffset, value);
        return true;
    }
    case kCellLong64: {
        if (from == kCellLong64) {
            std::memcpy(destination->bytes + kCellValueOffset, source->bytes + kCellValueOffset, 8);
            return true;
        }
        int32_t ignored = 0;
        if (!SourceAsLong(source, lenient, &ignored))
            return false;
        std::memset(destination->bytes + kCellValueOffset, 0, 8);
        return true;
    }
    case kCellBoolean: {
        if (from == kCellBoolean) {
            destination->bytes[kCellValueOffset] = source->bytes[kCellValueOffset];
            return true;
        }
        if (!lenient)
            return false;
        bool on = false;
        // Read directly as two 32-bit halves, because SourceAsLong gives 0 for every 64-bit
        // integer and would make each of them False.
        if (from == kCellLong64) {
            on = CellLong(source, kCellValueOffset) != 0 || CellLong(source, kCellValueOffset + 4) != 0;
        } else {
            int32_t value = 0;
            if (!IsNumberForAssignment(from) || !SourceAsLong(source, lenient, &value))
                return false;
            on = value != 0;
        }
        destination->bytes[kCellValueOffset] = on ? 1 : 0;
        return true;
    }
    default:
        // Everything else needs equal types. True here says that the types matched, not that
        // memory sufficed: DuplicateValue may have left the destination Undefined.
        if (from != to)
            return false;
        DuplicateValue(source, destination);
        return true;
    }
}

// Rewrites the destination without clearing it, reusing its handles where it has any. False means
// that this kind cannot be replaced in place and nothing was changed.
bool CopyValueInPlace(const ValueCell* source, ValueCell* destination)
{
    uint8_t type = CellType(source);
    if (type != CellType(destination) || type > kLastCellType)
        return false;
    // Copying a cell onto itself succeeds even for the kinds that the switch below refuses.
    if (source == destination)
        return true;
    switch (type) {
    case kCellUndefined:
        return true;
    case kCellString:
        PutString(destination, kCellPayloadOffset, source->bytes + kCellPayloadOffset, kMaxAssignedString);
        return true;
    case kCellReal:
    case kCellLong64:
    case kCellDate:
    case kCellBoolean:
    case kCellLongint:
    case kCellTime:
        CopyValue(source, destination);
        return true;
    case kCellFixedString:
        // Differing capacities are refused because the capacity belongs to the destination and is
        // not copied here.
        if (CellWord(source, kCellFixedCapacityOffset) != CellWord(destination, kCellFixedCapacityOffset))
            return false;
        PutString(destination, kCellFixedStringOffset, source->bytes + kCellFixedStringOffset,
            FixedCapacity(destination));
        return true;
    case kCellText: {
        Handle h = CellHandle(destination, kCellTextHandleOffset);
        bool copied = CopyHandleContents(CellHandle(source, kCellTextHandleOffset), &h);
        // Stored back on both outcomes: the handle may have been created, or disposed and set to
        // null. The length follows only after a successful copy, so that after a failed resize the
        // old length still goes with the old characters.
        SetCellHandle(destination, kCellTextHandleOffset, h);
        if (copied)
            SetCellWord(destination, kCellTextLengthOffset, CellWord(source, kCellTextLengthOffset));
        return true;
    }
    case kCellPicture:
    case kCellBlob: {
        Handle h = CellHandle(destination, kCellDataHandleOffset);
        bool copied = CopyHandleContents(CellHandle(source, kCellDataHandleOffset), &h);
        SetCellHandle(destination, kCellDataHandleOffset, h);
        if (copied)
            SetCellLong(destination, kCellDataSizeOffset, CellLong(source, kCellDataSizeOffset));
        return true;
    }
    case kCellPointer: {
        Handle h = CellHandle(destination, kCellPointerHandleOffset);
        (void)CopyHandleContents(CellHandle(source, kCellPointerHandleOffset), &h);   // kept on failure
        SetCellHandle(destination, kCellPointerHandleOffset, h);
        return true;
    }
    case kCellHandleBlock:
    case kCellSubtable:
    case kCellInteger:
    case kCellOpaque:
    case kCellLong64Array:
    case kCellBlobArray:
        return false;
    default:
        // Arrays pass only when both cells already share one block. The elements are then the same
        // anyway, and just the count and the current element need to be brought over.
        if (!IsArrayCellType(type)
            || CellHandle(source, kCellArrayBlockOffset) != CellHandle(destination, kCellArrayBlockOffset))
            return false;
        SetCellLong(destination, kCellArrayLastOffset, CellLong(source, kCellArrayLastOffset));
        SetCellWord(destination, kCellArrayCurrentOffset, CellWord(source, kCellArrayCurrentOffset));
        return true;
    }
}

// --- text forms ---

void PStringToTextValue(const unsigned char* string, ValueCell* cell)
{
    if (CellType(cell) == kCellFixedString) {
        PutString(cell, kCellFixedStringOffset, string, FixedCapacity(cell));
        return;
    }
    SetCellType(cell, kCellText);
    Handle text = NewHandleKeepErr(string[0]);
    if (text != nullptr)
        std::memcpy(*text, string + 1, string[0]);
    SetCellWord(cell, kCellTextLengthOffset, text != nullptr ? string[0] : 0);
    SetCellHandle(cell, kCellTextHandleOffset, text);
}

// out needs room for 256 bytes, the length byte and up to 255 characters; longer texts are cut.
// For other types it holds an empty string and the result is false, which lets ValueToName ignore
// the result.
bool ValueToPString(const ValueCell* cell, unsigned char* out)
{
    out[0] = 0;
    switch (CellType(cell)) {
    case kCellText: {
        int32_t length = TextLength(cell);
        if (length > 255)
            length = 255;
        out[0] = uint8_t(length);
        // With length 0 the text handle may be null, so it is dereferenced only when TextLength
        // found characters in it.
        if (length > 0)
            std::memcpy(out + 1, *CellHandle(cell, kCellTextHandleOffset), size_t(length));
        return true;
    }
    case kCellString:
        std::memcpy(out, cell->bytes + kCellPayloadOffset, size_t(StringLength(cell, kCellPayloadOffset)) + 1);
        return true;
    case kCellFixedString:
        std::memcpy(out, cell->bytes + kCellFixedStringOffset,
            size_t(StringLength(cell, kCellFixedStringOffset)) + 1);
        return true;
    default:
        return false;
    }
}

void ValueToName(const ValueCell* cell, unsigned char* out)
{
    unsigned char text[256];
    (void)ValueToPString(cell, text);   // any other type gives the empty name
    const uint8_t length = std::min<uint8_t>(text[0], kMaxValueName);
    out[0] = length;
    std::memcpy(out + 1, text + 1, length);
}

// An empty value and a failed allocation both come back without a handle, so the caller cannot
// tell them apart by the result.
OwnedHandle ValueToTextHandle(const ValueCell* cell)
{
    const void* characters = nullptr;
    int32_t length = 0;
    if (CellType(cell) == kCellFixedString) {
        length = StringLength(cell, kCellFixedStringOffset);
        characters = cell->bytes + kCellFixedStringOffset + 1;
    } else if (CellType(cell) == kCellText) {
        length = TextLength(cell);
        if (length > 0)
            characters = *CellHandle(cell, kCellTextHandleOffset);
    }
    if (length <= 0)
        return OwnedHandle();
    OwnedHandle text(NewHandleKeepErr(length));
    if (text)
        std::memcpy(*text.Get(), characters, size_t(length));
    return text;
}

// --- arrays, sizes and comparison ---

bool InitArrayValueOfKind(ValueCell* cell)
{
    uint8_t pending = cell->bytes[kCellPayloadOffset];
    if (!CompiledCodeActive() || CellType(cell) != kCellUndefined || pending < kCellArrayOfArrays
        || pending > kCellBooleanArray)
        return false;
    // Eight bytes hold element 0 of the kinds without a case of their own; the widest of these,
    // reals and 64-bit integers, take exactly 8.
    int32_t size = 8;
    int16_t elementSize = 0;
    switch (pending) {
    case kCellArrayOfArrays:
        size = kArrayElementCellSize;
        break;
    case kCellTextArray:
        size = kCellTextElementSize;
        break;
    case kCellPictureArray:
        size = kHandleSize;
        break;
    case kCellPointerArray:
        size = kPointerTargetSize;
        break;
    case kCellStringArray:
        elementSize = CellWord(cell, 4);
        if (elementSize < 1)
            return false;
        // Room for the header and element 0: an element size of 21 gives 21 +
        // kCellStringArrayHeader bytes, with 21 stored in the first word for ArrayElementSize to
        // read.
        size = elementSize + kCellStringArrayHeader;
        break;
    default:
        break;
    }
    Handle block = NewHandleKeepErr(size);
    if (block == nullptr)
        return false;
    std::memset(*block, 0, size_t(size));
    // Element 0 is a whole cell whose type byte comes first, and it has to say Undefined
    // explicitly rather than rely on the zero fill.
    if (pending == kCellArrayOfArrays)
        (*block)[0] = char(kCellUndefined);
    if (pending == kCellStringArray)
        std::memcpy(*block, &elementSize, sizeof elementSize);
    // Wipes the noted kind and element size, which is why both were read into locals earlier. It
    // also sets the last index and the current element to 0.
    SetUndefined(cell);
    SetCellType(cell, pending);
    SetCellHandle(cell, kCellArrayBlockOffset, block);
    return true;
}

// Counts the bytes of the cell's own fields plus the record header; contents behind handles are
// not included. A type without a case here counts as the bare header.
int32_t ValueStoredSize(const ValueCell* cell)
{
    int32_t payload = 0;
    uint8_t type = CellType(cell);
    switch (type) {
    case kCellString:
        payload = StringLength(cell, kCellPayloadOffset) + 1;
        break;
    case kCellFixedString:
        // Three bytes besides the characters: two for the capacity word and one for the length.
        // Five characters thus make 8, against 6 for the same text in a String cell.
        payload = StringLength(cell, kCellFixedStringOffset) + 3;
        break;
    case kCellReal:
    case kCellLong64:
        payload = 8;
        break;
    case kCellPicture:
    case kCellBlob:
        payload = kCellDataHandleOffset - kCellPayloadOffset + kHandleSize;
        break;
    case kCellText:
        payload = kCellTextHandleOffset - kCellPayloadOffset + kHandleSize;
        break;
    case kCellDate:
        payload = 6;
        break;
    case kCellHandleBlock:
    case kCellPointer:
        payload = kHandleSize;
        break;
    case kCellLongint:
    case kCellTime:
    case kCellOpaque:
        payload = 4;
        break;
    case kCellBoolean:
    case kCellInteger:
        payload = 2;
        break;
    default:
        if (IsArrayCellType(type))
            payload = kArrayHeaderEnd - kCellPayloadOffset;
        break;
    }
    return kVariableRecordHeader + payload;
}

// Types without a case, 64-bit integers among them, give 0, so a 0 does not prove that the cell
// holds a number.
double CellNumberValue(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellReal: return CellReal(cell, kCellValueOffset);
    case kCellInteger: return CellWord(cell, kCellValueOffset);
    case kCellLongint:
    case kCellTime:
        return CellLong(cell, kCellValueOffset);
    case kCellBoolean: return cell->bytes[kCellValueOffset] != 0 ? 1 : 0;
    default: return 0;
    }
}

// False is given only for equal values of the kinds compared here, so true means different or not
// compared. Values of different types differ even when their numbers agree, as a longint 1 and a
// real 1.0 do.
bool ValuesDiffer(const ValueCell* a, const ValueCell* b)
{
    uint8_t type = CellType(a);
    if (type != CellType(b))
        return true;
    switch (type) {
    case kCellReal:
        return CellReal(a, kCellValueOffset) != CellReal(b, kCellValueOffset);
    case kCellDate:
        return std::memcmp(a->bytes + kCellDateOffset, b->bytes + kCellDateOffset, 6) != 0;
    case kCellBoolean:
        return a->bytes[kCellValueOffset] != b->bytes[kCellValueOffset];
    case kCellLongint:
    case kCellTime:
        return CellLong(a, kCellValueOffset) != CellLong(b, kCellValueOffset);
    case kCellLong64:
        return std::memcmp(a->bytes + kCellValueOffset, b->bytes + kCellValueOffset, 8) != 0;
    case kCellString:
        // The length byte is compared along with the characters, so taking the length from one
        // side is enough: "cat" against "cats" already differs at 3 and 4.
        return std::memcmp(a->bytes + kCellPayloadOffset, b->bytes + kCellPayloadOffset,
                   size_t(StringLength(a, kCellPayloadOffset)) + 1)
            != 0;
    case kCellFixedString:
        // Starts at the length byte, so two cells with the same characters but different
        // capacities count as equal.
        return std::memcmp(a->bytes + kCellFixedStringOffset, b->bytes + kCellFixedStringOffset,
                   size_t(StringLength(a, kCellFixedStringOffset)) + 1)
            != 0;
    default:
        // Texts, integers, pictures, arrays and even two Undefined cells end here and are reported
        // as different without a look at their contents.
        return true;
    }
}
