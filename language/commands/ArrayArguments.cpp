// Array variables filled by commands (rules in the header).
#include "language/commands/ArrayArguments.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VariableSets.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cmath>
#include <cstring>

namespace {

// Block sizes are computed in 64 bits and compared with this before they are narrowed to int32_t,
// so a huge element count is refused instead of wrapping to a small or negative size.
constexpr int32_t kMaxBlockSize = 0x7FFFFFFF;

// A null handle and a handle whose block is gone both count as 0 bytes, so the bounds checks built
// on this refuse every element of such a block.
int32_t HeldSize(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

Handle ArrayBlock(const ValueCell* cell)
{
    return CellHandle(cell, kCellArrayBlockOffset);
}

// This is the highest element number, not a count: elements run from 0 to it. The field is read
// whatever the cell's type, so callers check the type first.
int32_t ArrayLast(const ValueCell* cell)
{
    return CellLong(cell, kCellArrayLastOffset);
}

bool IsStringArray(uint8_t type)
{
    return type == kCellTextArray || type == kCellStringArray;
}

bool IsNumericArray(uint8_t type)
{
    return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
}

// Where element i lies in the block and its size; false outside the block.
bool ElementPlace(const ValueCell* cell, int32_t i, int32_t* offset, int32_t* size)
{
    uint8_t type = CellType(cell);
    int32_t header = type == kCellStringArray ? kCellStringArrayHeader : 0;
    int32_t elementSize = ArrayElementSize(cell);
    if (i < 0 || elementSize <= 0)
        return false;
    // The sum is 64-bit so that a large i cannot overflow. In a RealArray (8 bytes, no header)
    // element 3 starts at 24 and needs 32 bytes held. Only the block is checked here, which is why
    // the element readers and writers also compare i with ArrayLast.
    int64_t at = header + int64_t(i) * elementSize;
    if (at + elementSize > HeldSize(ArrayBlock(cell)))
        return false;
    *offset = int32_t(at);
    *size = elementSize;
    return true;
}

// A text element is a 16-bit length followed at byte 2 by the handle of its characters. The handle
// is copied bytewise because it need not be aligned there.
Handle TextElementHandle(Handle block, int32_t offset)
{
    Handle h;
    std::memcpy(&h, *block + offset + 2, sizeof h);
    return h;
}

// Overwrites the slot without releasing the handle it held: the caller must have disposed of that
// one or know that it is null.
void SetTextElement(Handle block, int32_t offset, Handle h, int16_t length)
{
    std::memcpy(*block + offset, &length, sizeof length);
    std::memcpy(*block + offset + 2, &h, sizeof h);
}

// The first error wins, as later ones are usually its consequences, and 0 is ignored. The error
// stays in the process state until StoreArray or EmptyArray reports it.
void NoteMemoryError(int16_t error)
{
    if (error != 0 && CurrentCommandProcess()->arrayMemoryError == 0)
        CurrentCommandProcess()->arrayMemoryError = error;
}

// The block size for elements 0 to last; -1 when it cannot be held.
int32_t BlockSizeFor(int32_t header, int32_t elementSize, int32_t last)
{
    // The extra 1 is for element 0: last 9 with 8-byte elements and no header gives 80 bytes.
    int64_t size = header + (int64_t(last) + 1) * elementSize;
    return size > kMaxBlockSize ? -1 : int32_t(size);
}

// Releases the text blocks of elements from first on, as far as the block
// holds them.
void ReleaseTextElements(const ValueCell* cell, int32_t first)
{
    Handle block = ArrayBlock(cell);
    for (int32_t i = first; i <= ArrayLast(cell); ++i) {
        int32_t offset;
        int32_t size;
        if (!ElementPlace(cell, i, &offset, &size))
            break;
        Handle h = TextElementHandle(block, offset);
        if (h != nullptr)
            TbDisposeHandle(h);
        // The slot is emptied at once because the block may live on: if the resize that follows
        // fails, the array keeps its old size and must not hold a disposed handle.
        SetTextElement(block, offset, nullptr, 0);
    }
}

// Resizes an array's block in place to elements 0 to last and clears
// every element (clearElements) or only the new ones. False with the
// memory error noted when it cannot.
bool ResizeArray(ValueCell* cell, int32_t last, bool clearElements)
{
    uint8_t type = CellType(cell);
    int32_t header = type == kCellStringArray ? kCellStringArrayHeader : 0;
    int32_t elementSize = ArrayElementSize(cell);
    int32_t size = BlockSizeFor(header, elementSize, last);
    Handle block = ArrayBlock(cell);
    if (size < 0 || block == nullptr || elementSize <= 0) {
        NoteMemoryError(kTbMemFullErr);
        return false;
    }
    // Texts are released before the block shrinks, since their handles lie in the bytes about to
    // be cut off and could not be found afterwards.
    if (type == kCellTextArray) {
        if (clearElements)
            ReleaseTextElements(cell, 0);
        else if (last < ArrayLast(cell)) {
            // The copy shares the array's block and still carries the old last number, so cutting
            // from 9 to 4 releases the texts of elements 5 to 9.
            ValueCell beyond = *cell;
            SetCellLong(&beyond, kCellArrayLastOffset, ArrayLast(cell));
            ReleaseTextElements(&beyond, last + 1);
        }
    }
    int32_t held = HeldSize(block);
    // The handle stays the same while its bytes may move. The cell therefore needs no new block,
    // but a pointer taken from *block before this call must not be used after it.
    OSErr error = SetHandleSizeKeepErr(block, size);
    if (error != 0) {
        NoteMemoryError(error);
        return false;
    }
    // With clearElements only the header survives, which keeps a string array's element size.
    // Otherwise growing from 80 to 88 bytes keeps 80 and clears 8, and shrinking to 40 clears
    // nothing.
    int32_t keep = clearElements ? header : (held < size ? held : size);
    if (keep < size)
        std::memset(*block + keep, 0, size_t(size - keep));
    // The number changes only once the block has its new size, so after a failed resize the two
    // still agree.
    SetCellLong(cell, kCellArrayLastOffset, last);
    SetCellWord(cell, kCellArrayCurrentOffset, 0);
    return true;
}

// A new array of the type with elements 0 to last, all cleared; false
// with the memory error noted when it cannot be made.
bool MakeArray(ValueCell* cell, uint8_t type, int32_t last)
{
    ResetCell(cell);
    // Only RealArray and TextArray have an element size here, so type must be one of these two,
    // the replacements that PrepareArray and EmptyArray are given.
    int32_t elementSize = type == kCellRealArray ? 8 : (type == kCellTextArray ? kCellTextElementSize : 0);
    int32_t size = BlockSizeFor(0, elementSize, last);
    Handle block = size < 0 ? nullptr : NewHandleKeepErr(size);
    if (block == nullptr) {
        // When the size itself was refused, no allocation was tried and LastToolboxError says
        // nothing about it. The fallback also guarantees a nonzero code, because NoteMemoryError
        // would drop a 0 and the failure would go unreported.
        NoteMemoryError(size < 0 ? kTbMemFullErr : (LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr));
        return false;
    }
    std::memset(*block, 0, size_t(size));
    SetCellType(cell, type);
    SetCellLong(cell, kCellArrayLastOffset, last);
    SetCellHandle(cell, kCellArrayBlockOffset, block);
    SetCellWord(cell, kCellArrayCurrentOffset, 0);
    return true;
}

// Moves the value read into VariableValueCell into cell: shared with the
// variable for a whole variable or a row, an element's own copy
// otherwise.
void TakeReadValue(ValueCell* cell)
{
    ValueCell* read = VariableValueCell();
    std::memcpy(cell->bytes, read->bytes, sizeof cell->bytes);
    ResetCell(read);
    const CommandProcessState* state = CurrentCommandProcess();
    // This flag later decides how the cell is dropped: ResetCell forgets storage that belongs to
    // the variable, ClearValue releases a copy. A wrong 1 would leak the copy, a wrong 0 would
    // free a block the variable still uses.
    CurrentCommandProcess()->arraySharesVariable
        = state->currentArrayIndex == -1 || IsArrayCellType(CellType(cell)) ? 1 : 0;
}

// Reads variable argument n into cell for a count: answers the value's
// type, or 0xFF after an error. An element copy that is no array is
// released at once.
uint8_t ReadForCount(const CommandFrame* frame, int16_t n, ValueCell* cell)
{
    const uint8_t* argument = ArgRecord(frame, n);
    if (argument == nullptr || !ReadVariableArgument(argument))
        return 0xFF;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return 0xFF;
    }
    TakeReadValue(cell);
    // The type is taken before the release below, which may change the cell.
    uint8_t type = CellType(cell);
    if (CurrentCommandProcess()->arraySharesVariable == 0 && !IsArrayCellType(type))
        ClearValue(cell);
    return type;
}

// The start of a preparation: the variable's value read, the memory error
// cleared. False after an error.
bool BeginPreparation(const CommandFrame* frame, int16_t n)
{
    // Both fields are cleared before the first exit, so that a store after a failed preparation
    // does not act on what an earlier array left behind.
    CurrentCommandProcess()->arrayMemoryError = 0;
    CurrentCommandProcess()->arraySharesVariable = 0;
    if (LastLanguageError != 0)
        return false;
    const uint8_t* argument = ArgRecord(frame, n);
    if (argument == nullptr || !ReadVariableArgument(argument))
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    return true;
}

// In compiled code a variable that is not yet the array it must become
// carries the array kind it is declared with; false (error 61) otherwise.
bool CompiledPendingArray(bool (*acceptable)(uint8_t))
{
    if (!CompiledCodeActive())
        return true;
    ValueCell* value = VariableValueCell();
    if (acceptable(CellType(value)))
        return true;
    // A pending kind is turned into a real array inside VariableValueCell, so PrepareArray, which
    // runs next, finds an ordinary array there.
    if (InitArrayValueOfKind(value))
        return true;
    RaiseCommandError(kErrArgCannotBecomeArray);
    ReleaseVariableValue(/*written=*/false);
    return false;
}

// Prepares cell from the value in VariableValueCell: the value itself
// resized when keep accepts its type, else a new array of type
// replacement (the old value stays in VariableValueCell until the store).
bool PrepareArray(ValueCell* cell, int32_t last, bool (*keep)(uint8_t), uint8_t replacement)
{
    // A negative last gives an array with element 0 alone, the same as an empty one.
    if (last < 0)
        last = 0;
    if (keep(CellType(VariableValueCell()))) {
        TakeReadValue(cell);
        return ResizeArray(cell, last, /*clearElements=*/true);
    }
    // The sharing flag is still 0 from BeginPreparation, so a new array that cannot be stored is
    // released rather than forgotten.
    return MakeArray(cell, replacement, last);
}

// Relies on the memory error and sharing flag left by the preparation. The process has one of
// each, so a prepared array must be stored before another array is read or prepared: the second
// preparation would clear both, and the first array would be dropped the wrong way or its error
// lost.
void StoreArray(const CommandFrame* frame, int16_t n, ValueCell* cell)
{
    CommandProcessState* state = CurrentCommandProcess();
    const uint8_t* argument = ArgRecord(frame, n);
    int16_t memoryError = state->arrayMemoryError;
    bool shared = state->arraySharesVariable != 0;
    state->arrayMemoryError = 0;
    state->arraySharesVariable = 0;
    if (memoryError != 0 || argument == nullptr || !IsReferenceArg(argument)) {
        if (shared)
            ResetCell(cell);
        else
            ClearValue(cell);
        ReleaseVariableValue(/*written=*/false);
        if (memoryError != 0)
            ReportRuntimeError(kErrArgArrayMemory, memoryError);
        else
            RaiseCommandError(kErrArgNotAVariable);
        return;
    }
    // The variable's own kind and index, as the argument gives them.
    state->currentVariableKind = argument[kArgVariableKindOffset];
    std::memcpy(&state->currentArrayIndex, argument + kArgVariableIndexOffset, sizeof state->currentArrayIndex);
    state->currentElementIndex = -1;
    AssignVariableArgument(argument, cell);
}

// Emptying: the value cut to element 0 when keep accepts it, else
// replaced by an empty array of type replacement; written back.
void EmptyArray(const uint8_t* argument, bool (*keep)(uint8_t), bool (*pending)(uint8_t), uint8_t replacement)
{
    if (argument == nullptr || LastLanguageError != 0 || !ReadVariableArgument(argument))
        return;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return;
    }
    CurrentCommandProcess()->arrayMemoryError = 0;
    ValueCell* scratch = ScratchCell();
    ValueCell* value = VariableValueCell();
    bool made;
    if (keep(CellType(value))) {
        TakeReadValue(scratch);
        // Elements beyond 0 go, texts included, while element 0 keeps its value because
        // clearElements is false.
        made = ResizeArray(scratch, 0, /*clearElements=*/false);
    } else if (CompiledCodeActive()) {
        if (CellType(value) != kCellUndefined || !pending(value->bytes[kCellPayloadOffset])) {
            ReleaseVariableValue(/*written=*/false);
            return;
        }
        made = InitArrayValueOfKind(value);
        if (made)
            TakeReadValue(scratch);
    } else {
        made = MakeArray(scratch, replacement, 0);
    }
    if (!made) {
        CommandProcessState* state = CurrentCommandProcess();
        if (state->arraySharesVariable != 0)
            ResetCell(scratch);
        else
            ClearValue(scratch);
        ReleaseVariableValue(/*written=*/false);
        // A failed InitArrayValueOfKind notes no error in this function, so a general memory error
        // stands in for it.
        int16_t error = state->arrayMemoryError != 0 ? state->arrayMemoryError : kTbMemFullErr;
        state->arrayMemoryError = 0;
        ReportRuntimeError(kErrArgArrayMemory, error);
        return;
    }
    CurrentCommandProcess()->arraySharesVariable = 0;
    AssignVariableArgument(argument, scratch);
}

bool IsTextArrayKind(uint8_t type)
{
    return type == kCellTextArray || type == kCellStringArray;
}

} // namespace

// --- string arrays ---

int32_t GetStringArrayArgCount(const CommandFrame* frame, int16_t n)
{
    // An empty array answers 0, which differs from the -1 of a value that is no string array. The
    // array stays in ScratchCell for GetScratchArrayString until something else uses that cell.
    ValueCell* scratch = ScratchCell();
    ResetCell(scratch);
    uint8_t type = ReadForCount(frame, n, scratch);
    return IsStringArray(type) ? ArrayLast(scratch) : -1;
}

// The result is a Pascal string, its length in the first byte, so out needs room for 256 bytes.
void GetScratchArrayString(int32_t i, unsigned char* out)
{
    out[0] = 0;
    const ValueCell* scratch = ScratchCell();
    uint8_t type = CellType(scratch);
    int32_t offset;
    int32_t size;
    if (!IsStringArray(type) || i > ArrayLast(scratch) || !ElementPlace(scratch, i, &offset, &size))
        return;
    Handle block = ArrayBlock(scratch);
    if (type == kCellStringArray) {
        // The element's first byte is its length. It is cut to the element, so that a stored
        // length of 30 in an element of 22 bytes reads 21 characters and not the neighbour's
        // bytes.
        int32_t length = uint8_t((*block)[offset]);
        if (length > size - 1)
            length = size - 1;
        out[0] = uint8_t(length);
        std::memcpy(out + 1, *block + offset + 1, size_t(length));
        return;
    }
    Handle text = TextElementHandle(block, offset);
    int16_t length;
    std::memcpy(&length, *block + offset, sizeof length);
    // The length is limited three times: to 0 from below, to the bytes the handle holds, and to
    // 255. A text of 300 characters gives 255; a null handle gives 0, so it is never dereferenced.
    int32_t kept = length < 0 ? 0 : length;
    if (kept > HeldSize(text))
        kept = HeldSize(text);
    if (kept > 255)
        kept = 255;
    out[0] = uint8_t(kept);
    if (kept > 0)
        std::memcpy(out + 1, *text, size_t(kept));
}

void PrepareStringArrayArg(const CommandFrame* frame, int16_t n, int32_t last)
{
    // With the cell reset first, the element setters find no string array after a failed read and
    // do nothing.
    ResetCell(ScratchCell());
    if (!BeginPreparation(frame, n))
        return;
    if (!CompiledPendingArray(IsTextArrayKind))
        return;
    // A TextArray is deliberately not accepted here: it is rebuilt as a new array, so its old
    // texts stay in VariableValueCell until the store.
    auto keepStringArray = [](uint8_t type) { return type == kCellStringArray; };
    (void)PrepareArray(ScratchCell(), last, keepStringArray, kCellTextArray);   // a failure is kept for the store
}

void SetScratchArrayString(int32_t i, const unsigned char* string)
{
    ValueCell* scratch = ScratchCell();
    uint8_t type = CellType(scratch);
    int32_t offset;
    int32_t size;
    if (!IsStringArray(type) || i > ArrayLast(scratch) || !ElementPlace(scratch, i, &offset, &size))
        return;
    Handle block = ArrayBlock(scratch);
    if (type == kCellStringArray) {
        int32_t length = string[0] < size - 1 ? string[0] : size - 1;
        (*block)[offset] = char(length);
        std::memcpy(*block + offset + 1, string + 1, size_t(length));
        return;
    }
    if (string[0] == 0)
        return;
    // The new block is made before the old one is released, so the element keeps its text when
    // memory is short.
    Handle text = NewHandleKeepErr(string[0]);
    if (text == nullptr) {
        NoteMemoryError(LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr);
        return;
    }
    std::memcpy(*text, string + 1, string[0]);
    // The slot is looked up through *block again, since the allocation above may have moved the
    // array's bytes.
    Handle old = TextElementHandle(block, offset);
    if (old != nullptr)
        TbDisposeHandle(old);
    SetTextElement(block, offset, text, string[0]);
}

void AppendScratchArrayString(const unsigned char* string)
{
    ValueCell* scratch = ScratchCell();
    uint8_t type = CellType(scratch);
    if (!IsStringArray(type))
        return;
    // The first string appended to an empty array becomes element 1. Each call resizes the block,
    // so preparing the full size and setting elements is cheaper when the count is known.
    int32_t last = ArrayLast(scratch) + 1;
    if (!ResizeArray(scratch, last, /*clearElements=*/false))
        return;
    // SetScratchArrayString would skip an empty string and leave a null handle, so the empty block
    // is put in here.
    if (type == kCellTextArray && string[0] == 0) {
        int32_t offset;
        int32_t size;
        Handle empty = NewHandleKeepErr(0);
        if (empty == nullptr) {
            NoteMemoryError(LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr);
            return;
        }
        if (ElementPlace(scratch, last, &offset, &size))
            SetTextElement(ArrayBlock(scratch), offset, empty, 0);
        else
            TbDisposeHandle(empty);
        return;
    }
    SetScratchArrayString(last, string);
}

void StoreScratchArrayToVarArg(const CommandFrame* frame, int16_t n)
{
    StoreArray(frame, n, ScratchCell());
}

// --- numeric arrays ---

int32_t GetNumericArrayArgCount(const CommandFrame* frame, int16_t n, ValueCell* cell)
{
    ValueCell local;
    ValueCell* target = cell != nullptr ? cell : &local;
    ResetCell(target);
    uint8_t type = ReadForCount(frame, n, target);
    int32_t count = IsNumericArray(type) ? ArrayLast(target) : -1;
    // Without a caller's cell nobody else could release the copy. The count was taken above,
    // before its block goes.
    if (cell == nullptr && CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(&local);
    return count;
}

bool PrepareNumericArrayArg(const CommandFrame* frame, int16_t n, int32_t last, ValueCell* cell)
{
    ResetCell(cell);
    if (!BeginPreparation(frame, n) || !CompiledPendingArray(IsNumericArray))
        return true;
    bool made = PrepareArray(cell, last, IsNumericArray, kCellRealArray);
    // The answer is true for failure. A language error raised along the way counts even when the
    // array was made.
    return !made || LastLanguageError != 0;
}

int32_t GetNumericArrayElement(const ValueCell* cell, int32_t i)
{
    int32_t offset;
    int32_t size;
    uint8_t type = CellType(cell);
    if (!IsNumericArray(type) || i > ArrayLast(cell) || !ElementPlace(cell, i, &offset, &size))
        return 0;
    const char* at = *ArrayBlock(cell) + offset;
    switch (type) {
    case kCellRealArray: {
        double value;
        std::memcpy(&value, at, sizeof value);
        // Converting a real outside the longint range is undefined in C++, so such values and NaN
        // answer INT32_MIN. The limits allow for truncation: 2147483647.9 still gives 2147483647
        // and -2147483648.7 gives -2147483648.
        if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
            return INT32_MIN;
        return int32_t(std::trunc(value));
    }
    case kCellIntegerArray: {
        int16_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    default: {
        int32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

void SetNumericArrayElement(ValueCell* cell, int32_t i, int32_t value)
{
    int32_t offset;
    int32_t size;
    uint8_t type = CellType(cell);
    if (!IsNumericArray(type) || i > ArrayLast(cell) || !ElementPlace(cell, i, &offset, &size))
        return;
    char* at = *ArrayBlock(cell) + offset;
    if (type == kCellLongintArray) {
        std::memcpy(at, &value, sizeof value);
    } else if (type == kCellIntegerArray) {
        // Values wrap rather than saturate: 70000 is stored as 4464 and 40000 as -25536.
        int16_t low = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
        std::memcpy(at, &low, sizeof low);
    } else {
        // Every 32-bit integer is exact as a double, so GetNumericArrayElement reads the same
        // value back.
        double real = value;
        std::memcpy(at, &real, sizeof real);
    }
}

void StoreArrayToVarArg(const CommandFrame* frame, int16_t n, ValueCell* cell)
{
    StoreArray(frame, n, cell);
}

// --- emptying ---

void EmptyTextArrayArg(const uint8_t* argument)
{
    // Both string types are cut in place here, unlike in PrepareStringArrayArg, which replaces a
    // TextArray.
    EmptyArray(argument, IsStringArray, IsTextArrayKind, kCellTextArray);
}

void EmptyNumericArrayArg(const uint8_t* argument)
{
    EmptyArray(argument, IsNumericArray, IsNumericArray, kCellRealArray);
}

// Call this before any other array is read or prepared, because the sharing flag describes only
// the latest read.
void ReleaseReadArray(ValueCell* cell)
{
    if (CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(cell);
    else
        ResetCell(cell);
}

bool StoreArrayElement(ValueCell* array, int32_t i, const ValueCell* value)
{
    // ArrayElementAssign finds its target through the process's current index and element, not
    // through a parameter. Both are put back whether or not the value was stored, so the caller's
    // own current element is undisturbed.
    ProcessVariables* state = CurrentProcessVariables();
    const int32_t savedIndex = state->currentIndex;
    const int32_t savedElement = state->currentElement;
    state->currentIndex = i;
    state->currentElement = -1;
    const bool stored = ArrayElementAssign(array, value);
    state->currentIndex = savedIndex;
    state->currentElement = savedElement;
    return stored;
}
