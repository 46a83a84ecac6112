// Array values: element layout, declaring and resizing, element reads and
// stores, and the search.
#include "language/runtime/ArrayValues.h"

#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/Dates.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Stores and reads the elements of array variables, whose cell holds a type, a last index and a
// handle to one packed block. ElementAt turns an index into an address inside that block, and the
// store, read, search and release code goes through it. Stores enter at ArrayElementAssign and
// reads at GetArrayElementValue, and both step through a row when the array holds arrays.
// Declaring either builds a new block or resizes the old one, and must release dropped elements
// before shrinking and set the last index before emptying new ones. Index 0 is a real element, so
// an array with last index n has n + 1 elements.
constexpr int32_t kHandleSize = int32_t(sizeof(Handle));
// One length byte plus at most 255 characters, the most a length byte can express.
constexpr int32_t kMaxStringElement = 256;

// Null and emptied handles count as 0 bytes, so callers can clamp a stored length against this
// without testing the handle first.
int32_t HeldSize(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

// Goes through memcpy because a handle slot need not be aligned: in a text element it starts two
// bytes in, after the length word.
Handle HandleAt(const char* at)
{
    Handle h;
    std::memcpy(&h, at, sizeof h);
    return h;
}

void PutHandle(char* at, Handle h)
{
    std::memcpy(at, &h, sizeof h);
}

// Bytes per element of an array type as its block holds it (0 for the
// bit array and for types that are no array); e for a string array.
int32_t Stride(uint8_t type, int32_t e)
{
    return ArrayElementStride(type, e);
}

int32_t FirstElementOffset(uint8_t type)
{
    return type == kCellStringArray ? kCellStringArrayHeader : 0;
}

// Works in 64 bits so that a huge last index gives a large size the caller can reject instead of
// wrapping. Bits are rounded up to whole 16-bit words: last 15 is 16 bits and takes 2 bytes, last
// 16 is 17 bits and takes 4. Other types add the string array's header, if there is one, to count
// times stride.
int64_t BlockSize(uint8_t type, int32_t last, int32_t e)
{
    const int64_t count = int64_t(last) + 1;
    if (type == kCellBooleanArray)
        return ((count + 15) / 16) * 2;
    return FirstElementOffset(type) + count * Stride(type, e);
}

// The element size a string array's block holds.
int32_t StringElementSize(const ValueCell* array)
{
    return ArrayElementSize(array);
}

// Where element i lies in the array's block, or null when i is outside 0..n
// or outside the block.
char* ElementAt(const ValueCell* array, int32_t i)
{
    // Checks both the cell's last index and the block's real size, so a block shorter than the
    // cell claims gives null rather than an address past its end. The result is a raw address into
    // the block and holds only while the block stays where it is.
    const uint8_t type = CellType(array);
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (!IsArrayCellType(type) || block == nullptr || *block == nullptr || i < 0
        || i > CellLong(array, kCellArrayLastOffset))
        return nullptr;
    const int32_t size = TbGetHandleSize(block);
    // Eight elements share a byte, so the address alone does not name an element; callers also
    // need i % 8. Element 13 is bit 5 of byte 1.
    if (type == kCellBooleanArray)
        return i / 8 < size ? *block + i / 8 : nullptr;
    const int32_t stride = Stride(type, type == kCellStringArray ? StringElementSize(array) : 0);
    if (stride <= 0)
        return nullptr;
    const int64_t end = FirstElementOffset(type) + (int64_t(i) + 1) * stride;
    return end <= size ? *block + FirstElementOffset(type) + int64_t(i) * stride : nullptr;
}

// The loaded cell shares its handles with the slot it came from; nothing is duplicated. Code that
// clears or changes the loaded cell must therefore write a cell back with StoreCellElement, or the
// slot keeps a released handle. The reset comes first because the slot supplies only
// kArrayElementCellSize bytes.
void LoadCellElement(const char* at, ValueCell* cell)
{
    ResetCell(cell);
    std::memcpy(cell->bytes, at, kArrayElementCellSize);
}

void StoreCellElement(char* at, const ValueCell* cell)
{
    std::memcpy(at, cell->bytes, kArrayElementCellSize);
}

void SetLongCell(ValueCell* cell, uint8_t type, int32_t value)
{
    SetCellType(cell, type);
    SetCellLong(cell, kCellValueOffset, value);
}

// A copy of the bytes of a handle, or null for a null or empty one; false
// when memory is short.
bool CopyBytes(Handle source, Handle* out)
{
    *out = nullptr;
    if (source == nullptr || *source == nullptr)
        return true;
    CloneHandle(source, out);
    return *out != nullptr;
}

// Times count as numbers here; dates and Booleans do not. StoreScalar still refuses a time for an
// integer array.
bool IsNumberCell(uint8_t type)
{
    return type == kCellReal || type == kCellInteger || type == kCellLongint || type == kCellTime
        || type == kCellLong64;
}

// The characters of a Text, String or FixedString value.
bool TextOfValue(const ValueCell* value, unsigned char* string, Handle* text, int32_t* length)
{
    *text = nullptr;
    *length = 0;
    // A text is returned as the value's own handle, which the caller must not dispose. The other
    // two string types are written to the caller's 256-byte buffer and leave text null, so callers
    // choose the source by checking for kCellText.
    switch (CellType(value)) {
    case kCellText:
        *text = CellHandle(value, kCellTextHandleOffset);
        *length = CellWord(value, kCellTextLengthOffset);
        // The stored length is not relied on alone: a negative one becomes 0, and one larger than
        // the handle is cut to the handle's size, so a later copy stays inside the block.
        if (*length < 0 || *text == nullptr || *length > HeldSize(*text))
            *length = *text != nullptr && *length > 0 ? HeldSize(*text) : 0;
        return true;
    case kCellString:
    case kCellFixedString:
        (void)ValueToPString(value, string);   // one of its types
        *length = string[0];
        return true;
    default:
        return false;
    }
}

// Declared ahead because the two store functions call each other: a store into a row goes to
// StoreScalar, which comes back here when that row itself holds arrays.
bool StoreScalar(ValueCell* array, int32_t i, const ValueCell* value);

// Stores into element i of an array of arrays, or into element j of the row found there. Index i
// must already be checked, since the address is used without a null test; both callers do so and
// raise the range error themselves.
bool StoreIntoArrayOfArrays(ValueCell* array, int32_t i, int32_t j, const ValueCell* value)
{
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    // The block stays locked for the whole function because the address of the element is kept
    // across calls that copy and release values.
    HandleLockGuard lock(block);
    char* at = ElementAt(array, i);
    ValueCell element;
    LoadCellElement(at, &element);
    const bool elementIsRow = IsArrayCellType(CellType(&element));
    if (IsArrayCellType(CellType(value))) {
        // With no second index the array value takes the place of the whole element. The old
        // content is cleared first, and the slot is then overwritten with the new cell, so it does
        // not go on naming released handles.
        if (j == kNoIndex) {
            ClearValue(&element);
            ResetCell(&element);
            CopyValue(value, &element);
            StoreCellElement(at, &element);
            return true;
        }
        if (!elementIsRow) {
            RaiseErrorAtCurrentFrame(kErrNotAnArray);
            return false;
        }
        // The row was loaded into a local cell, so it is written back after the store whether or
        // not the store succeeded.
        const bool done = StoreScalar(&element, j, value);
        StoreCellElement(at, &element);
        return done;
    }
    if (elementIsRow && j != kNoIndex) {
        const bool done = StoreScalar(&element, j, value);
        StoreCellElement(at, &element);
        return done;
    }
    // A plain value may replace an entire row only when ElementNameCompatibility is on. An element
    // that is not a row takes the value here even if j was given; j is then ignored.
    if (elementIsRow && !ElementNameCompatibility) {
        RaiseErrorAtCurrentFrame(kErrNotAnArray);
        return false;
    }
    // A string does not fit a short element cell: it is kept as a text.
    ValueCell copy;
    ResetCell(&copy);
    const uint8_t type = CellType(value);
    if (type == kCellString || type == kCellFixedString) {
        unsigned char string[256];
        (void)ValueToPString(value, string);   // one of its types
        PStringToTextValue(string, &copy);
    } else {
        DuplicateValue(value, &copy);
    }
    // An undefined copy of a defined value means the copy did not come about. The test runs before
    // the old element is cleared, so a refused store leaves that element as it was.
    if (CellType(&copy) == kCellUndefined && type != kCellUndefined) {
        RaiseErrorAtCurrentFrame(kErrValueNotAccepted);
        return false;
    }
    ClearValue(&element);
    StoreCellElement(at, &copy);
    return true;
}

// Stores a handle value (text, picture, BLOB) into a slot, releasing the
// old handle once the copy exists.
bool ReplaceSlotHandle(char* slot, Handle source)
{
    // The copy is made before the old handle is disposed for two reasons: a failed allocation
    // leaves the slot intact, and the source may be the slot's own handle, as when an element read
    // without copying is assigned back to itself.
    Handle copy = nullptr;
    if (!CopyBytes(source, &copy))
        return false;
    Handle old = HandleAt(slot);
    if (old != nullptr)
        TbDisposeHandle(old);
    PutHandle(slot, copy);
    return true;
}

// Stores a scalar into element i of a typed array (or of a row).
bool StoreScalar(ValueCell* array, int32_t i, const ValueCell* value)
{
    // Each case either stores and returns true, or breaks out to the shared error at the end when
    // the value's type does not suit the array. A refused value leaves the element unchanged.
    const uint8_t type = CellType(array);
    char* at = ElementAt(array, i);
    if (at == nullptr) {
        RaiseErrorAtCurrentFrame(kErrIndexOutOfRange);
        return false;
    }
    if (type == kCellArrayOfArrays)
        return StoreIntoArrayOfArrays(array, i, kNoIndex, value);
    const uint8_t from = CellType(value);
    const bool numeric = IsNumberCell(from);
    // Computed before the value's type is checked, so it means something only where numeric is
    // true; the cases below test that first.
    const int32_t asLong = from == kCellReal ? RealToLong(CellReal(value, kCellValueOffset))
        : from == kCellInteger              ? CellWord(value, kCellValueOffset)
        : from == kCellLong64               ? 0
                                            : CellLong(value, kCellValueOffset);
    switch (type) {
    case kCellRealArray: {
        if (!numeric)
            break;
        const double real = from == kCellReal ? CellReal(value, kCellValueOffset) : double(asLong);
        std::memcpy(at, &real, sizeof real);
        return true;
    }
    case kCellIntegerArray: {
        if (!numeric || from == kCellTime)
            break;
        // Keeps the low 16 bits without a range error: 70000 is stored as 4464.
        const int16_t word = int16_t(asLong);
        std::memcpy(at, &word, sizeof word);
        return true;
    }
    case kCellLongintArray:
    case kCellTimeArray:
        if (!numeric)
            break;
        std::memcpy(at, &asLong, sizeof asLong);
        return true;
    case kCellLong64Array:
        if (!numeric)
            break;
        if (from == kCellLong64)
            std::memcpy(at, value->bytes + kCellValueOffset, 8);
        else
            std::memset(at, 0, 8);
        return true;
    case kCellDateArray:
        if (from != kCellDate)
            break;
        std::memcpy(at, value->bytes + kCellDateOffset, 6);
        return true;
    case kCellBooleanArray: {
        if (from != kCellBoolean)
            break;
        // Only this element's bit is changed, because the other seven in the byte belong to
        // neighbours. For element 13 the mask is 32, applied to byte 1.
        const uint8_t bit = uint8_t(1u << (i % 8));
        if (value->bytes[kCellValueOffset] != 0)
            *at = char(uint8_t(*at) | bit);
        else
            *at = char(uint8_t(*at) & ~bit);
        return true;
    }
    case kCellTextArray: {
        unsigned char string[256];
        Handle text = nullptr;
        int32_t length = 0;
        if (!TextOfValue(value, string, &text, &length))
            break;
        Handle copy = nullptr;
        // An empty text is stored as length 0 with a null handle, so no block is allocated for it.
        // Code that reads text elements must accept a null handle.
        if (length > 0) {
            copy = NewHandleKeepErr(length);
            if (copy == nullptr) {
                ReportRuntimeError(kArrayMemoryMessage, LastToolboxError);
                return false;
            }
            std::memcpy(*copy, from == kCellText ? *text : reinterpret_cast<char*>(string + 1), size_t(length));
        }
        // A text element is a 16-bit length followed by the handle at offset 2. The old handle is
        // released only now that the copy exists, which keeps the element intact when memory runs
        // out and allows the source to be that same handle.
        Handle old = HandleAt(at + 2);
        if (old != nullptr)
            TbDisposeHandle(old);
        const int16_t stored = int16_t(length > 32767 ? 32767 : length);
        std::memcpy(at, &stored, sizeof stored);
        PutHandle(at + 2, copy);
        return true;
    }
    case kCellStringArray: {
        unsigned char string[256];
        Handle text = nullptr;
        int32_t length = 0;
        if (!TextOfValue(value, string, &text, &length))
            break;
        const int32_t e = StringElementSize(array);
        // One byte of the element is the length, so a 12-byte element takes 11 characters and
        // longer strings are cut without an error.
        const int32_t room = e - 1 < 255 ? e - 1 : 255;
        const int32_t kept = length < room ? length : room;
        at[0] = char(kept);
        std::memcpy(at + 1, from == kCellText ? *text : reinterpret_cast<char*>(string + 1), size_t(kept));
        return true;
    }
    case kCellPictureArray:
    case kCellBlobArray: {
        if (from != (type == kCellPictureArray ? kCellPicture : kCellBlob))
            break;
        // A value with no data is stored as a null handle, which also releases what the slot held
        // before.
        Handle source = CellLong(value, kCellDataSizeOffset) > 0 ? CellHandle(value, kCellDataHandleOffset) : nullptr;
        if (!ReplaceSlotHandle(at, source)) {
            ReportRuntimeError(kArrayMemoryMessage, LastToolboxError);
            return false;
        }
        return true;
    }
    case kCellPointerArray: {
        if (from != kCellPointer)
            break;
        Handle target = CellHandle(value, kCellPointerHandleOffset);
        // The slot is zeroed first, so a missing target leaves an all-zero element and a target
        // shorter than kPointerTargetSize leaves zeros after its bytes instead of remains of the
        // old pointer.
        std::memset(at, 0, kPointerTargetSize);
        if (target != nullptr && *target != nullptr)
            std::memcpy(at, *target, size_t(HeldSize(target) < kPointerTargetSize ? HeldSize(target)
                                                                                   : kPointerTargetSize));
        return true;
    }
    default:
        break;
    }
    RaiseErrorAtCurrentFrame(kErrValueNotAccepted);
    return false;
}

// Reads element i of a typed array (not an array of arrays).
void ReadScalar(const ValueCell* array, const char* at, int32_t i, bool copy, ValueCell* out)
{
    // The copy flag decides who owns the result. Without it, text, picture and BLOB results carry
    // the slot's own handle, which the receiver must not dispose and which is valid only until the
    // element changes. With it, they get a fresh handle. The address must come from ElementAt for
    // the same index.
    const uint8_t type = CellType(array);
    if (type == kCellStringArray && !copy) {
        const int32_t e = StringElementSize(array);
        // A length byte that does not fit the element is cut to e - 1, so the copy cannot run into
        // the next element. With e = 12, a length byte of 40 reads as 11.
        const uint8_t length = uint8_t(at[0]) < e ? uint8_t(at[0]) : uint8_t(e - 1);
        ResetCell(out);
        SetCellType(out, kCellFixedString);
        SetCellWord(out, kCellFixedCapacityOffset, int16_t(e));
        out->bytes[kCellFixedStringOffset] = length;
        std::memcpy(out->bytes + kCellFixedStringOffset + 1, at + 1, length);
        return;
    }
    ResetCell(out);
    switch (type) {
    case kCellRealArray: {
        double real;
        std::memcpy(&real, at, sizeof real);
        SetCellType(out, kCellReal);
        SetCellReal(out, kCellValueOffset, real);
        return;
    }
    case kCellIntegerArray: {
        int16_t word;
        std::memcpy(&word, at, sizeof word);
        // Integer elements are handed out as longints with their sign kept, so readers never get a
        // kCellInteger cell from an array.
        SetLongCell(out, kCellLongint, word);
        return;
    }
    case kCellLongintArray:
    case kCellTimeArray: {
        int32_t value;
        std::memcpy(&value, at, sizeof value);
        SetLongCell(out, type == kCellTimeArray ? kCellTime : kCellLongint, value);
        return;
    }
    case kCellLong64Array:
        SetCellType(out, kCellLong64);
        std::memcpy(out->bytes + kCellValueOffset, at, 8);
        return;
    case kCellDateArray:
        SetCellType(out, kCellDate);
        std::memcpy(out->bytes + kCellDateOffset, at, 6);
        return;
    case kCellBooleanArray:
        SetCellType(out, kCellBoolean);
        out->bytes[kCellValueOffset] = (uint8_t(*at) >> (i % 8)) & 1;
        return;
    case kCellTextArray: {
        int16_t length;
        std::memcpy(&length, at, sizeof length);
        Handle text = HandleAt(at + 2);
        // The order matters: a null handle sets the length to 0 before the size test, and a length
        // beyond the handle's size is then cut to that size.
        if (length < 0 || text == nullptr)
            length = 0;
        if (length > HeldSize(text))
            length = int16_t(HeldSize(text));
        if (!copy) {
            SetCellType(out, kCellText);
            SetCellWord(out, kCellTextLengthOffset, length);
            SetCellHandle(out, kCellTextHandleOffset, text);
            return;
        }
        Handle fresh = NewHandleKeepErr(length);
        if (fresh != nullptr && length > 0)
            std::memcpy(*fresh, *text, size_t(length));
        SetCellType(out, kCellText);
        // If the allocation fails the result is still a text, with length 0 and a null handle. No
        // error is raised here, so the caller sees an empty text.
        SetCellWord(out, kCellTextLengthOffset, fresh != nullptr ? length : 0);
        SetCellHandle(out, kCellTextHandleOffset, fresh);
        return;
    }
    case kCellStringArray: {
        const int32_t e = StringElementSize(array);
        unsigned char string[256];
        string[0] = uint8_t(at[0]) < e ? uint8_t(at[0]) : uint8_t(e - 1);
        std::memcpy(string + 1, at + 1, string[0]);
        PStringToTextValue(string, out);
        return;
    }
    case kCellPictureArray:
    case kCellBlobArray: {
        Handle data = HandleAt(at);
        Handle result = data;
        // When the copy fails the result becomes null, and the size written below is then 0, so
        // the cell never claims data it does not have.
        if (copy && !CopyBytes(data, &result))
            result = nullptr;
        SetCellType(out, type == kCellPictureArray ? kCellPicture : kCellBlob);
        SetCellLong(out, kCellDataSizeOffset, HeldSize(result));
        SetCellHandle(out, kCellDataHandleOffset, result);
        return;
    }
    case kCellPointerArray: {
        SetCellType(out, kCellPointer);
        if (!copy)
            return;
        Handle target = NewHandleKeepErr(kPointerTargetSize);
        if (target != nullptr)
            std::memcpy(*target, at, kPointerTargetSize);
        SetCellHandle(out, kCellPointerHandleOffset, target);
        return;
    }
    default:
        return;
    }
}

// The scalar type an array's elements compare as in a search.
bool SearchCell(uint8_t arrayType, ValueCell* cell)
{
    // Gives the key cell a type, which FindInArray then has the searched value converted to.
    // Pictures, BLOBs, arrays of arrays and cells that are no array return false, and the search
    // ends with -1.
    ResetCell(cell);
    switch (arrayType) {
    case kCellRealArray:
        SetCellType(cell, kCellReal);
        return true;
    case kCellIntegerArray:
    case kCellLongintArray:
        SetCellType(cell, kCellLongint);
        return true;
    case kCellTimeArray:
        SetCellType(cell, kCellTime);
        return true;
    case kCellLong64Array:
        SetCellType(cell, kCellLong64);
        return true;
    case kCellDateArray:
        SetCellType(cell, kCellDate);
        return true;
    case kCellTextArray:
        SetCellType(cell, kCellText);
        return true;
    case kCellPointerArray:
        SetCellType(cell, kCellPointer);
        return true;
    case kCellStringArray:
        SetCellType(cell, kCellFixedString);
        // The key gets the full 255 characters of room, whatever the element size of the array
        // being searched.
        SetCellWord(cell, kCellFixedCapacityOffset, 255);
        return true;
    case kCellBooleanArray:
        SetCellType(cell, kCellBoolean);
        return true;
    default:
        return false;
    }
}

// Lengths of zero or less count as empty: two empty texts are equal, and an empty one never equals
// one with characters. This is settled before CompareText, so callers may pass null pointers for
// empty texts.
bool TextsEqual(const char* a, int32_t lengthA, const unsigned char* b, int32_t lengthB)
{
    if (lengthA <= 0 || lengthB <= 0)
        return lengthA <= 0 && lengthB <= 0;
    return CompareText(a, b, lengthA, lengthB, /*ordered=*/true) == kTextEqual;
}

// The key must already have the type SearchCell chose for this array, since its value is read at
// that type's offsets without a check.
bool ElementMatches(const ValueCell* array, const char* at, int32_t i, const ValueCell* key)
{
    switch (CellType(array)) {
    case kCellRealArray: {
        double real;
        std::memcpy(&real, at, sizeof real);
        return RealsEqual(real, CellReal(key, kCellValueOffset));
    }
    case kCellIntegerArray: {
        int16_t word;
        std::memcpy(&word, at, sizeof word);
        // The element is widened rather than the key narrowed, so a key of 70000 matches nothing
        // instead of being taken for 4464.
        return word == CellLong(key, kCellValueOffset);
    }
    case kCellLongintArray:
    case kCellTimeArray: {
        int32_t value;
        std::memcpy(&value, at, sizeof value);
        return value == CellLong(key, kCellValueOffset);
    }
    case kCellLong64Array:
        return std::memcmp(at, key->bytes + kCellValueOffset, 8) == 0;
    case kCellDateArray: {
        // Both records start zeroed because only six bytes of each are filled from the element and
        // the key; any remaining bytes are then the same on both sides.
        VDateRecord a{};
        VDateRecord b{};
        std::memcpy(&a, at, 6);
        std::memcpy(&b, key->bytes + kCellDateOffset, 6);
        return DatesEqual(a, b);
    }
    case kCellBooleanArray:
        return (((uint8_t(*at) >> (i % 8)) & 1) != 0) == (key->bytes[kCellValueOffset] != 0);
    case kCellTextArray: {
        int16_t length;
        std::memcpy(&length, at, sizeof length);
        Handle text = HandleAt(at + 2);
        // Clamped to what the handle holds. A negative stored length stays negative here and is
        // treated as empty by TextsEqual.
        const int32_t held = text != nullptr ? (length < HeldSize(text) ? length : HeldSize(text)) : 0;
        Handle keyText = CellHandle(key, kCellTextHandleOffset);
        int32_t keyLength = CellWord(key, kCellTextLengthOffset);
        if (keyText == nullptr || keyLength > HeldSize(keyText))
            keyLength = keyText != nullptr ? HeldSize(keyText) : 0;
        return TextsEqual(held > 0 ? *text : nullptr, held,
            keyLength > 0 ? reinterpret_cast<const unsigned char*>(*keyText) : nullptr, keyLength);
    }
    case kCellStringArray: {
        const int32_t e = StringElementSize(array);
        const int32_t length = uint8_t(at[0]) < e ? uint8_t(at[0]) : e - 1;
        const unsigned char* string = key->bytes + kCellFixedStringOffset;
        return TextsEqual(at + 1, length, string + 1, string[0]);
    }
    case kCellPointerArray: {
        Handle target = CellHandle(key, kCellPointerHandleOffset);
        // A key without a complete target compares as all zeros, the same bytes that an emptied
        // pointer element holds, so a nil pointer finds unset elements.
        uint8_t nil[kPointerTargetSize] = {};
        const uint8_t* keyBytes = nil;
        if (target != nullptr && *target != nullptr && HeldSize(target) >= kPointerTargetSize)
            keyBytes = reinterpret_cast<const uint8_t*>(*target);
        return PointerTargetsEqual(reinterpret_cast<const uint8_t*>(at), keyBytes);
    }
    default:
        return false;
    }
}

// Releases what elements from..to of an array own.
void ReleaseElements(ValueCell* array, int32_t from, int32_t to)
{
    // Must run while the cell still has its old last index and the block its old size, or
    // ElementAt no longer reaches the elements to release. Each slot is nulled or reset
    // afterwards, so clearing the array later does not release the same handle twice. Types that
    // own nothing leave at the first element.
    const uint8_t type = CellType(array);
    for (int32_t i = from; i <= to; ++i) {
        char* at = ElementAt(array, i);
        if (at == nullptr)
            break;
        switch (type) {
        case kCellTextArray:
            if (Handle h = HandleAt(at + 2))
                TbDisposeHandle(h);
            PutHandle(at + 2, nullptr);
            break;
        case kCellPictureArray:
        case kCellBlobArray:
            if (Handle h = HandleAt(at))
                TbDisposeHandle(h);
            PutHandle(at, nullptr);
            break;
        case kCellArrayOfArrays: {
            ValueCell element;
            LoadCellElement(at, &element);
            ClearValue(&element);
            ResetCell(&element);
            StoreCellElement(at, &element);
            break;
        }
        default:
            return;
        }
    }
}

// Sets elements from..to to their empty value (blocks already sized).
void EmptyElements(ValueCell* array, int32_t from, int32_t to)
{
    // The cell's last index must already cover the range, because ElementAt refuses anything
    // beyond it. Old contents are overwritten without being released, so this is for new elements
    // or ones ReleaseElements has dealt with.
    const uint8_t type = CellType(array);
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (type == kCellBooleanArray) {
        // Bits are cleared one at a time because the first byte of the range may also hold
        // elements that stay. Growing from last 9 to 12 clears bits 2 to 4 of byte 1 and keeps
        // bits 0 and 1.
        for (int32_t i = from; i <= to && i / 8 < HeldSize(block); ++i)
            (*block)[i / 8] = char(uint8_t((*block)[i / 8]) & ~(1u << (i % 8)));
        return;
    }
    for (int32_t i = from; i <= to; ++i) {
        char* at = ElementAt(array, i);
        if (at == nullptr)
            return;
        const int32_t stride = Stride(type, type == kCellStringArray ? StringElementSize(array) : 0);
        std::memset(at, 0, size_t(stride));
        // Zero bytes alone do not mark the element as undefined, so the type byte is set
        // explicitly; later loads and clears go by it.
        if (type == kCellArrayOfArrays)
            at[kCellTypeOffset] = char(kCellUndefined);
    }
}

// The array type a declaration asks for; 0 when none.
uint8_t RequestedArrayType(uint8_t t, int32_t stringLength, uint8_t current)
{
    switch (t) {
    case 0:
    case 21:
    case 24:
        // A positive string length asks for a fixed-size string array, except that a variable that
        // is already a text array stays one. The codes in the next case give a text array whatever
        // the length.
        return stringLength > 0 && current != kCellTextArray ? kCellStringArray : kCellTextArray;
    case 2:
    case 18:
        return kCellTextArray;
    case 1:
    case 14:
        return kCellRealArray;
    case 3:
    case 10:
    case 19:
    case 30:
    case 31:
        return kCellPictureArray;
    case 4:
    case 17:
        return kCellDateArray;
    case 6:
    case 22:
        return kCellBooleanArray;
    case 8:
    case 15:
        return kCellIntegerArray;
    case 9:
    case 11:
    case 16:
        return kCellLongintArray;
    case 20:
    case 23:
        return kCellPointerArray;
    case 25:
    case 26:
        return kCellLong64Array;
    case 32:
        return kCellTimeArray;
    default:
        return 0;
    }
}

// Returns false every time so that callers can end with it directly. If no toolbox error was
// recorded, the report uses the memory-full code in its place.
bool DeclareFailed(bool silent)
{
    if (!silent)
        ReportRuntimeError(kArrayMemoryMessage, LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr);
    return false;
}

} // namespace

void RaiseErrorAtCurrentFrame(int16_t code)
{
    // Without a running method there is no statement to attach the error to, so the call does
    // nothing and the caller's false or empty result is the only sign.
    if (CurrentMethodFrame == nullptr)
        return;
    // The error word it leaves is read by the statement that raised it.
    (void)ShowRuntimeErrorAlert(code, 0, CurrentMethodFrame->currentStatement, -1, nullptr, 0);
}

int32_t ArrayElementSize(uint8_t arrayType, const ValueCell* lengthCell)
{
    // Types not listed, among them time, 64-bit, BLOB and arrays of arrays, give 0. A Boolean
    // counts as 1 byte here although the block packs its elements as bits.
    switch (arrayType) {
    case kCellRealArray:
        return 8;
    case kCellIntegerArray:
        return 2;
    case kCellLongintArray:
        return 4;
    case kCellPictureArray:
        return kHandleSize;
    case kCellDateArray:
        return 6;
    case kCellTextArray:
        return kCellTextElementSize;
    case kCellPointerArray:
        return kPointerTargetSize;
    case kCellBooleanArray:
        return 1;
    case kCellStringArray: {
        // The cell holds a length in characters, and the result adds the length byte and rounds up
        // to an even size: 10 and 11 both give 12, and 255 gives 256. A missing cell or a length
        // of zero or less gives 2.
        int32_t length = lengthCell != nullptr ? CellLong(lengthCell, kCellValueOffset) : 0;
        if (length <= 0)
            return 2;
        if (length > 255)
            length = 255;
        return ((length + 2) / 2) * 2;
    }
    default:
        return 0;
    }
}

namespace {

// Limits the two functions below to picture and BLOB arrays, whose elements are a bare handle. For
// other types the slot's bytes mean something else, so the result is null.
char* HandleElementAt(const ValueCell* array, int32_t index)
{
    const uint8_t type = CellType(array);
    return type == kCellPictureArray || type == kCellBlobArray ? ElementAt(array, index) : nullptr;
}

} // namespace

bool ArrayElementHandle(const ValueCell* array, int32_t index, Handle* out)
{
    // The handle still belongs to the array. True with a null handle means the element exists but
    // is empty; false means there is no such element.
    const char* at = HandleElementAt(array, index);
    *out = at != nullptr ? HandleAt(at) : nullptr;
    return at != nullptr;
}

bool ReplaceArrayElementHandle(const ValueCell* array, int32_t index, Handle handle)
{
    char* at = HandleElementAt(array, index);
    if (at == nullptr)
        return false;
    // The new handle is put in as it is, so on success the array owns it; on false it remains the
    // caller's. Passing the handle the slot already has must not dispose it, hence the second
    // test.
    Handle old = HandleAt(at);
    if (old != nullptr && old != handle)
        TbDisposeHandle(old);
    PutHandle(at, handle);
    return true;
}

int32_t ArrayLastIndex(const ValueCell* array)
{
    // This is the highest valid index, not a count: an array with only element 0 gives 0, and a
    // cell that is no array gives -1.
    return IsArrayCellType(CellType(array)) ? CellLong(array, kCellArrayLastOffset) : -1;
}

// --- declaring ---

bool DeclareArrayVariable(ValueCell* cell, uint8_t elementType, int32_t last, bool silent, int32_t stringLength,
    bool force)
{
    // Runs in three stages: settle the array type and string element size, refuse changes compiled
    // code does not allow, then either replace the block or resize it in place. Failures return
    // false; with silent set, nothing is reported.
    if (last < 0)
        last = 0;
    // Room for the length byte, rounded up to an even size and capped: a string length of 10 gives
    // 12 and 255 gives 256. Values below 2 are raised further down.
    int32_t e = ((stringLength + 2) / 2) * 2;
    if (e > kMaxStringElement)
        e = kMaxStringElement;
    const uint8_t current = CellType(cell);
    const bool compiled = CompiledCodeActive();
    uint8_t type = 0;
    if (compiled && current == kCellUndefined) {
        // In compiled mode an undefined cell carries its intended array kind in its payload, and
        // that overrides the elementType argument. For a string array the element size comes from
        // the cell as well.
        type = cell->bytes[kCellPayloadOffset];
        if (type < kCellArrayOfArrays || type > kCellBooleanArray) {
            // No pending array kind: there is nothing sound to declare.
            if (!silent)
                RaiseErrorAtCurrentFrame(kErrArrayChangeInCompiledMode);
            return false;
        }
        if (type == kCellStringArray)
            e = CellWord(cell, 4);
        if (type == kCellStringArray && (e < 2 || e > kMaxStringElement)) {
            if (!silent)
                RaiseErrorAtCurrentFrame(kErrArrayChangeInCompiledMode);
            return false;
        }
    } else {
        // An undefined elementType means keeping the variable's present type.
        const uint8_t t = elementType == kCellUndefined ? current : elementType;
        if (current == kCellStringArray && (t == 0 || t == 2 || t == 21)) {
            type = kCellStringArray;
            // An existing string array keeps its element size when resized; only a forced
            // declaration with a positive length changes it.
            if (!force || stringLength <= 0)
                e = StringElementSize(cell);
        } else {
            type = RequestedArrayType(t, stringLength, current);
        }
        if (type == 0)
            return false;
    }
    const int32_t currentE = current == kCellStringArray ? StringElementSize(cell) : 0;
    if (type == kCellStringArray && e < 2)
        e = 2;
    // In compiled mode a variable that already has a type cannot become another kind of array, and
    // a string array cannot change its element size. Undefined and opaque cells are exempt.
    if (compiled && current != kCellUndefined && current != kCellOpaque
        && (current != type || (type == kCellStringArray && currentE != e))) {
        if (!silent)
            RaiseErrorAtCurrentFrame(kErrArrayChangeInCompiledMode);
        return false;
    }
    const int64_t size = BlockSize(type, last, e);
    if (size > int64_t(INT32_MAX)) {
        LastToolboxError = kTbMemFullErr;
        return DeclareFailed(silent);
    }
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    // A forced declaration, a new type, a new string size or a missing block starts afresh, and
    // the old elements are lost. Otherwise the block is resized and elements up to the smaller
    // last index survive.
    if (force || current != type || (type == kCellStringArray && currentE != e) || block == nullptr) {
        // Allocated before the old value is cleared, so running out of memory leaves the variable
        // as it was.
        Handle fresh = NewHandleKeepErr(int32_t(size));
        if (fresh == nullptr)
            return DeclareFailed(silent);
        std::memset(*fresh, 0, size_t(size));
        if (type == kCellStringArray) {
            const int16_t stored = int16_t(e);
            // A string array's block begins with its element size; StringElementSize needs it for
            // later reads and stores.
            std::memcpy(*fresh, &stored, sizeof stored);
        }
        ClearValue(cell);
        ResetCell(cell);
        SetCellType(cell, type);
        SetCellLong(cell, kCellArrayLastOffset, last);
        SetCellHandle(cell, kCellArrayBlockOffset, fresh);
        SetCellWord(cell, kCellArrayCurrentOffset, 0);
        if (type == kCellArrayOfArrays)
            EmptyElements(cell, 0, last);
        return true;
    }
    const int32_t oldLast = CellLong(cell, kCellArrayLastOffset);
    // Handles in the dropped elements have to be released while the block still contains them;
    // after the resize they could no longer be reached.
    if (last < oldLast)
        ReleaseElements(cell, last + 1, oldLast);
    if (SetHandleSizeKeepErr(block, int32_t(size)) != kTbNoErr) {
        // The dropped elements are already released at this point, so the last index is lowered
        // even though the resize failed. The larger block is harmless to ElementAt, which needs
        // only enough bytes.
        if (last < oldLast)
            SetCellLong(cell, kCellArrayLastOffset, last);
        return DeclareFailed(silent);
    }
    // Set before the new elements are emptied, since ElementAt checks against this index.
    SetCellLong(cell, kCellArrayLastOffset, last);
    if (last > oldLast)
        EmptyElements(cell, oldLast + 1, last);
    // The array's current element returns to 0 when it has been cut off: a current element of 7
    // with a new last index of 5 becomes 0, while 5 would stay.
    if (last < CellWord(cell, kCellArrayCurrentOffset))
        SetCellWord(cell, kCellArrayCurrentOffset, 0);
    return true;
}

bool DeclareTwoDimensionalArray(ValueCell* cell, uint8_t elementType, int32_t rows, int32_t columns, bool silent,
    int32_t stringLength)
{
    if (rows < 0)
        rows = 0;
    if (RequestedArrayType(elementType, stringLength, kCellUndefined) == 0)
        return false;
    // The whole table is built in a local cell, and the variable is replaced only once each row
    // exists. If a row fails, the table is cleared and the variable keeps its old value.
    ValueCell table;
    ResetCell(&table);
    Handle block = NewHandleKeepErr(int32_t(int64_t(rows + 1) * kArrayElementCellSize));
    if (block == nullptr)
        return DeclareFailed(silent);
    SetCellType(&table, kCellArrayOfArrays);
    SetCellLong(&table, kCellArrayLastOffset, rows);
    SetCellHandle(&table, kCellArrayBlockOffset, block);
    // Marks the rows as undefined before the first one is declared, so clearing a half-built table
    // meets only finished rows and undefined cells.
    EmptyElements(&table, 0, rows);
    // Row 0 and column 0 are included: 3 rows and 4 columns make four rows of five elements each.
    // Rows are declared silently so that a failure is reported once, by DeclareFailed.
    for (int32_t row = 0; row <= rows; ++row) {
        ValueCell line;
        ResetCell(&line);
        if (!DeclareArrayVariable(&line, elementType, columns, /*silent=*/true, stringLength, /*force=*/true)) {
            ClearValue(&table);
            return DeclareFailed(silent);
        }
        StoreCellElement(ElementAt(&table, row), &line);
    }
    ClearValue(cell);
    // The bytes are moved, not duplicated, so the variable now owns the block and the rows. The
    // local table must not be cleared after this.
    std::memcpy(cell, &table, sizeof table);
    return true;
}

// --- elements ---

bool ArrayElementAssign(ValueCell* array, const ValueCell* value)
{
    // The indexes are not parameters: currentIndex and currentElement must be set in the process
    // variables before the call.
    ProcessVariables* state = CurrentProcessVariables();
    const int32_t i = state->currentIndex;
    const int32_t j = state->currentElement;
    // A BLOB is indexed like a byte array, but its size is a count, so the last valid index is
    // size - 1. The value's low byte is stored: 300 becomes 44.
    if (CellType(array) == kCellBlob) {
        Handle data = CellHandle(array, kCellDataHandleOffset);
        if (i < 0 || i >= CellLong(array, kCellDataSizeOffset) || i >= HeldSize(data)) {
            RaiseErrorAtCurrentFrame(kErrIndexOutOfRange);
            return false;
        }
        (*data)[i] = char(uint8_t(ValueToLong(value)));
        return true;
    }
    // This check is what lets StoreIntoArrayOfArrays use the element's address without testing it.
    if (ElementAt(array, i) == nullptr) {
        RaiseErrorAtCurrentFrame(kErrIndexOutOfRange);
        return false;
    }
    if (CellType(array) == kCellArrayOfArrays)
        return StoreIntoArrayOfArrays(array, i, j, value);
    return StoreScalar(array, i, value);
}

void GetArrayElementValue(const ValueCell* array, int32_t index, int32_t element, bool copy, ValueCell* out)
{
    const uint8_t type = CellType(array);
    if (type == kCellBlob) {
        Handle data = CellHandle(array, kCellDataHandleOffset);
        if (index < 0 || index >= CellLong(array, kCellDataSizeOffset) || index >= HeldSize(data)) {
            // Out of range in a BLOB leaves the result cell untouched, and the error is raised
            // only if that cell was undefined. Arrays differ: they reset the result and then raise
            // the error.
            if (CellType(out) == kCellUndefined)
                RaiseErrorAtCurrentFrame(kErrIndexOutOfRange);
            return;
        }
        ResetCell(out);
        SetLongCell(out, kCellLongint, uint8_t((*data)[index]));
        return;
    }
    const char* at = ElementAt(array, index);
    if (at == nullptr) {
        // A value that is neither an array nor a BLOB gives a reset result without an error; only
        // a bad index into a real array raises one.
        ResetCell(out);
        if (IsArrayCellType(type))
            RaiseErrorAtCurrentFrame(kErrIndexOutOfRange);
        return;
    }
    if (type != kCellArrayOfArrays) {
        ReadScalar(array, at, index, copy, out);
        return;
    }
    ValueCell cell;
    LoadCellElement(at, &cell);
    ResetCell(out);
    // Without a second index the row itself is the result. With one, the same function runs on the
    // row, and passing kNoIndex there keeps the row's own element from being indexed further.
    if (IsArrayCellType(CellType(&cell))) {
        if (element == kNoIndex)
            CopyValue(&cell, out);
        else
            GetArrayElementValue(&cell, element, kNoIndex, copy, out);
        return;
    }
    if (copy)
        DuplicateValue(&cell, out);
    else
        CopyValue(&cell, out);
}

int32_t FindInArray(const ValueCell* array, const ValueCell* value, int32_t start, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    ValueCell key;
    // A value that cannot be converted to the element type is simply not found: the result is -1,
    // count stays 0 and no error is raised here. The key is cleared on this path too, since it may
    // have been partly filled.
    if (!SearchCell(CellType(array), &key) || !AssignWithConversion(value, &key, /*lenient=*/false)) {
        ClearValue(&key);
        return -1;
    }
    int32_t found = -1;
    const int32_t last = CellLong(array, kCellArrayLastOffset);
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    // Keeps the block in place while each element's address is in use during the comparison.
    HandleLockGuard lock(block);
    // A negative start begins at element 0, and a start beyond the last index finds nothing.
    for (int32_t i = start < 0 ? 0 : start; i <= last; ++i) {
        const char* at = ElementAt(array, i);
        if (at == nullptr)
            break;
        if (!ElementMatches(array, at, i, &key))
            continue;
        found = i;
        // Without a count the scan stops at the first match. With one it runs to the end, and the
        // result is then the last match: matches at 2 and 5 give 2 without a count, but 5 and a
        // count of 2 with one.
        if (count == nullptr)
            break;
        ++*count;
    }
    ClearValue(&key);
    return found;
}
