// Array values on their own, over the language's array code.
#include "app/dialogs/DialogArrayValues.h"

#include "app/dialogs/DialogArrays.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/ArrayCommands.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The longest text a text cell holds (its length is 16 bits).
constexpr int32_t kTextMax = 32767;

// Gives dialog code typed access to one-dimensional arrays held in ValueCells, without going
// through the language's commands. Writers wrap the value in a temporary cell and pass it to
// Append or StoreAt, which check with Takes that the array accepts it before the language's array
// code stores it. Readers fetch a shallow Element and convert it, giving zero, false or empty text
// when the type or index does not fit. Searches go through Find. The array belongs to the caller
// throughout; temporary text cells own their handle and are cleared after use, while picture cells
// only borrow theirs.
bool IsNumberArray(uint8_t type)
{
    return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
}

bool IsTextArray(uint8_t type)
{
    return type == kCellTextArray || type == kCellStringArray;
}

bool IsArrayOfOneDimension(uint8_t type)
{
    // Depends on the one-dimensional array codes forming one unbroken range from real to boolean;
    // a new code placed between them would be accepted here.
    return type >= kCellRealArray && type <= kCellBooleanArray;
}

// Whether an array of the type takes a value of the cell's type.
bool Takes(uint8_t arrayType, uint8_t valueType)
{
    // The three number types are interchangeable here, as are the three text types; the others
    // need their own array. Times and blobs are not listed, so AppendValueToArray has to rewrap
    // them as numbers and pictures. An array type outside the one-dimensional ones matches nothing
    // and is refused.
    switch (valueType) {
    case kCellLongint:
    case kCellReal:
    case kCellInteger:
        return IsNumberArray(arrayType);
    case kCellDate: return arrayType == kCellDateArray;
    case kCellBoolean: return arrayType == kCellBooleanArray;
    case kCellPicture: return arrayType == kCellPictureArray;
    case kCellPointer: return arrayType == kCellPointerArray;
    case kCellString:
    case kCellText:
    case kCellFixedString:
        return IsTextArray(arrayType);
    default: return false;
    }
}

ValueCell NumberCell(uint8_t type, double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    // Each type is written at its own width. A type other than real or integer is written as a
    // 32-bit value, so callers pass only the three number types.
    if (type == kCellReal)
        SetCellReal(&cell, kCellValueOffset, value);
    else if (type == kCellInteger)
        SetCellWord(&cell, kCellValueOffset, int16_t(value));
    else
        SetCellLong(&cell, kCellValueOffset, int32_t(value));
    return cell;
}

int32_t Truncated(double value)
{
    // Drops the fraction toward zero and limits the result before the cast, because converting an
    // out-of-range double to an integer is undefined. So -2.9 gives -2 and 3e9 gives 2147483647,
    // but infinity and NaN give 0.
    return std::isfinite(value) ? int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

// A text cell owning a copy of the bytes (at most a text's longest);
// false when memory is short.
bool TextCell(const char* bytes, size_t size, ValueCell* cell)
{
    // Longer texts are cut without an error, as the length must fit the cell's signed 16-bit word.
    const auto length = int32_t(std::min<size_t>(size, kTextMax));
    Handle text = TbNewHandle(length);
    // On failure the caller's cell has not been touched, so it must not be cleared or read. After
    // success the caller has to release it with ClearValue.
    if (text == nullptr)
        return false;
    if (length > 0)
        std::memcpy(*text, bytes, size_t(length));
    ResetCell(cell);
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(cell, kCellTextHandleOffset, text);
    return true;
}

// The value stored into element n (0 to the count: element 0 is the
// array's own, unlisted one); the value stays the caller's.
bool StoreAt(ValueCell* cell, int32_t n, const ValueCell* value)
{
    if (cell == nullptr || value == nullptr || !Takes(CellType(cell), CellType(value)))
        return false;
    const int32_t last = GetArrayValueSize(cell);
    // Storing never enlarges the array: with three elements, n may be 0 to 3, and 4 is refused. A
    // negative size refuses every index.
    if (n < 0 || n > last)
        return false;
    return StoreArrayElement(cell, n, value);
}

// The value appended; the array as it was when it cannot be.
bool Append(ValueCell* cell, const ValueCell* value)
{
    if (cell == nullptr || value == nullptr || !Takes(CellType(cell), CellType(value)))
        return false;
    const int32_t last = GetArrayValueSize(cell);
    // The array is first made one element longer and then filled. The test for INT32_MAX comes
    // before last + 1 is computed, which would overflow.
    if (last < 0 || last == INT32_MAX
        || !DeclareArrayVariable(cell, kCellUndefined, last + 1, /*silent=*/true, 0, /*force=*/false))
        return false;
    if (StoreArrayElement(cell, last + 1, value))
        return true;
    // Refused: the array takes its old size back.
    (void)DeclareArrayVariable(cell, kCellUndefined, last, /*silent=*/true, 0, /*force=*/false); // shrinking keeps it
    return false;
}

// Element n as a shallow cell; undefined outside.
ValueCell Element(const ValueCell* cell, int32_t n)
{
    ValueCell out;
    ResetCell(&out);
    SetCellType(&out, kCellUndefined);
    // Checked before the fetch, so readers can pass any index and recognise a bad one by the
    // undefined type.
    if (cell == nullptr || !IsArrayOfOneDimension(CellType(cell)) || n < 0 || n > GetArrayValueSize(cell))
        return out;
    // Without a copy, any handle in the result still belongs to the array. The result must not be
    // cleared, and it is good only until the array changes.
    GetArrayElementValue(cell, n, -1, /*copy=*/false, &out);
    return out;
}

std::string ElementText(const ValueCell& element)
{
    // The three text types keep their characters differently: in the cell after a length byte, in
    // the cell at another offset, or in a handle with a separate length. The returned string is a
    // copy, so it outlives the shallow element.
    switch (CellType(&element)) {
    case kCellString:
        return std::string(reinterpret_cast<const char*>(element.bytes + kCellValueOffset + 1),
            element.bytes[kCellValueOffset]);
    case kCellFixedString: {
        const uint8_t* pascal = element.bytes + kCellFixedStringOffset;
        // The length byte is limited to the room left in the cell, so a damaged length cannot lead
        // to reading past its end.
        const size_t length = std::min<size_t>(pascal[0], sizeof element.bytes - kCellFixedStringOffset - 1);
        return std::string(reinterpret_cast<const char*>(pascal + 1), length);
    }
    case kCellText: {
        Handle text = CellHandle(&element, kCellTextHandleOffset);
        const int32_t length = std::max<int32_t>(CellWord(&element, kCellTextLengthOffset), 0);
        if (text == nullptr || *text == nullptr)
            return std::string();
        // The shorter of the recorded length and the handle's real size is used; a negative
        // recorded length has already become 0.
        return std::string(*text, size_t(std::min(length, TbGetHandleSize(text))));
    }
    default: return std::string();
    }
}

int32_t Find(const ValueCell* cell, const ValueCell& value, int32_t start)
{
    if (cell == nullptr || !Takes(CellType(cell), CellType(&value)))
        return -1;
    // A start below 1 becomes 1, so the unlisted element 0 is never searched.
    return FindInArray(cell, &value, std::max(start, int32_t(1)));
}

} // namespace

// --- empty arrays ---

bool InitArrayValue(ValueCell* cell, uint8_t kind, int32_t elementSize)
{
    // The cell is overwritten without its old value being released; a cell that may hold something
    // has to go through ClearValue first, as the two reset functions do.
    ResetCell(cell);
    SetCellType(cell, kCellUndefined);
    if (!IsArrayOfOneDimension(kind))
        return false;
    // The element size of a string array includes one byte beyond the characters: 21 gives strings
    // of 20, 0 or 1 still gives 1, and 300 stops at 255. Other kinds ignore it.
    const int32_t length = kind == kCellStringArray ? std::clamp(elementSize - 1, int32_t(1), int32_t(255)) : 0;
    if (DeclareArrayVariable(cell, kind, 0, /*silent=*/true, length, /*force=*/true))
        return true;
    // A failed declaration may have left the cell half set, so it is made undefined again and the
    // caller sees a plain empty cell.
    ResetCell(cell);
    SetCellType(cell, kCellUndefined);
    return false;
}

bool InitRealArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellRealArray, 0); }
bool InitIntegerArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellIntegerArray, 0); }
bool InitLongintArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellLongintArray, 0); }
bool InitDateArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellDateArray, 0); }
bool InitTextArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellTextArray, 0); }
bool InitPictureArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellPictureArray, 0); }
bool InitPointerArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellPointerArray, 0); }
bool InitBooleanArrayValue(ValueCell* cell) { return InitArrayValue(cell, kCellBooleanArray, 0); }
bool InitStringArrayValue(ValueCell* cell, int32_t elementSize)
{
    return InitArrayValue(cell, kCellStringArray, elementSize);
}

void ResetToTextArray(ValueCell* cell)
{
    // An existing text or string array keeps its type, so a string array stays one with its own
    // string length; only other values are replaced.
    if (IsTextArray(CellType(cell))) {
        (void)DeleteArrayElements(cell, 1, GetArrayValueSize(cell)); // emptied in place
        return;
    }
    ClearValue(cell);
    (void)InitTextArrayValue(cell); // memory short: the cell stays undefined
}

void ResetToNumberArray(ValueCell* cell)
{
    // A real or integer array likewise keeps its type; only a value that is not a number array
    // becomes a longint array.
    if (IsNumberArray(CellType(cell))) {
        (void)DeleteArrayElements(cell, 1, GetArrayValueSize(cell)); // emptied in place
        return;
    }
    ClearValue(cell);
    (void)InitLongintArrayValue(cell); // memory short: the cell stays undefined
}

// --- appending ---

bool AppendTextArrayElement(ValueCell* cell, const std::string& text)
{
    ValueCell value;
    if (!TextCell(text.data(), text.size(), &value))
        return false;
    const bool appended = Append(cell, &value);
    // Cleared whether or not the append worked, since the array does not take over the temporary's
    // handle.
    ClearValue(&value);
    return appended;
}

bool AppendTextHandleElement(ValueCell* cell, Handle text)
{
    if (text == nullptr || *text == nullptr)
        return AppendTextArrayElement(cell, std::string());
    // The text goes through a string first, so the caller's handle is only read, and it is cut at
    // 32767 bytes like any other text.
    return AppendTextArrayElement(cell, std::string(*text, size_t(std::max(TbGetHandleSize(text), int32_t(0)))));
}

bool AppendIntegerArrayElement(ValueCell* cell, int16_t value)
{
    // Handles only the integer array itself and leaves the rest to AppendNumberArrayElement. That
    // one calls back here only for an integer array, so the two cannot call each other endlessly;
    // the boolean pair works the same way.
    if (cell != nullptr && CellType(cell) == kCellIntegerArray) {
        const ValueCell number = NumberCell(kCellInteger, value);
        return Append(cell, &number);
    }
    return AppendNumberArrayElement(cell, value);
}

bool AppendNumberArrayElement(ValueCell* cell, int32_t value)
{
    if (cell == nullptr)
        return false;
    // The cell is built in the array's own number type. A boolean array takes a number as true
    // when it is not 0, so 5 is stored as true.
    switch (CellType(cell)) {
    case kCellRealArray: {
        const ValueCell number = NumberCell(kCellReal, value);
        return Append(cell, &number);
    }
    case kCellIntegerArray: return AppendIntegerArrayElement(cell, int16_t(value));
    case kCellLongintArray: {
        const ValueCell number = NumberCell(kCellLongint, value);
        return Append(cell, &number);
    }
    case kCellBooleanArray: return AppendBooleanArrayElement(cell, value != 0);
    default: return false;
    }
}

bool AppendRealArrayElement(ValueCell* cell, double value)
{
    if (cell != nullptr && CellType(cell) == kCellRealArray) {
        const ValueCell number = NumberCell(kCellReal, value);
        return Append(cell, &number);
    }
    // Arrays other than real ones get the truncated value: 2.9 goes into a longint array as 2, and
    // 0.5 into a boolean array as false.
    return AppendNumberArrayElement(cell, Truncated(value));
}

bool AppendDateArrayElement(ValueCell* cell, const int16_t date[3])
{
    ValueCell value;
    ResetCell(&value);
    SetCellType(&value, kCellDate);
    // The three words are copied as they are, with no check that they form a valid date.
    std::memcpy(value.bytes + kCellDateOffset, date, 3 * sizeof(int16_t));
    return Append(cell, &value);
}

bool AppendPictureArrayElement(ValueCell* cell, Handle picture)
{
    ValueCell value;
    ResetCell(&value);
    SetCellType(&value, kCellPicture);
    // A null picture becomes an empty picture cell of size 0, so it still adds an element.
    SetCellLong(&value, kCellDataSizeOffset, picture != nullptr ? TbGetHandleSize(picture) : 0);
    SetCellHandle(&value, kCellDataHandleOffset, picture);
    return Append(cell, &value);   // the element takes a copy; the picture stays the caller's
}

bool AppendPointerArrayElement(ValueCell* cell, const ValueCell* pointer)
{
    // A null pointer argument adds an empty pointer element, whereas a cell of another type is
    // refused.
    if (pointer != nullptr)
        return CellType(pointer) == kCellPointer && Append(cell, pointer);
    ValueCell none;
    ResetCell(&none);
    SetCellType(&none, kCellPointer);
    return Append(cell, &none);
}

bool AppendBooleanArrayElement(ValueCell* cell, bool value)
{
    if (cell != nullptr && CellType(cell) == kCellBooleanArray) {
        ValueCell flag;
        ResetCell(&flag);
        SetCellType(&flag, kCellBoolean);
        flag.bytes[kCellValueOffset] = value ? 1 : 0;
        return Append(cell, &flag);
    }
    // Number arrays receive 1 or 0; text, date and other arrays end up refused.
    return AppendNumberArrayElement(cell, value ? 1 : 0);
}

bool AppendValueToArray(ValueCell* array, const ValueCell* value)
{
    if (array == nullptr || value == nullptr)
        return false;
    // Picks the append function by the value's type, and that function then adapts the value to
    // the array where it can. Text is not converted to numbers or back: "12" appended to a longint
    // array returns false. Arrays and undefined values are refused.
    switch (CellType(value)) {
    case kCellString:
    case kCellText:
    case kCellFixedString:
        return AppendTextArrayElement(array, ElementText(*value));
    case kCellReal: return AppendRealArrayElement(array, CellReal(value, kCellValueOffset));
    case kCellInteger: return AppendIntegerArrayElement(array, CellWord(value, kCellValueOffset));
    case kCellLongint:
    case kCellTime:
        // A time is read as its 32-bit number, so it lands in number arrays as a plain count.
        return AppendNumberArrayElement(array, CellLong(value, kCellValueOffset));
    case kCellBoolean: return AppendBooleanArrayElement(array, value->bytes[kCellValueOffset] != 0);
    case kCellDate: {
        int16_t date[3];
        std::memcpy(date, value->bytes + kCellDateOffset, sizeof date);
        return AppendDateArrayElement(array, date);
    }
    case kCellPicture:
    case kCellBlob:
        // A blob is passed on by its handle as if it were a picture, so it can only go into a
        // picture array.
        return AppendPictureArrayElement(array, CellHandle(value, kCellDataHandleOffset));
    case kCellPointer: return AppendPointerArrayElement(array, value);
    default: return false;
    }
}

// --- changing ---

bool SetTextArrayElement(ValueCell* cell, int32_t n, const std::string& text)
{
    ValueCell value;
    if (!TextCell(text.data(), text.size(), &value))
        return false;
    const bool stored = StoreAt(cell, n, &value);
    ClearValue(&value);
    return stored;
}

bool SetTextHandleElement(ValueCell* cell, int32_t n, Handle text)
{
    if (text == nullptr || *text == nullptr)
        return SetTextArrayElement(cell, n, std::string());
    return SetTextArrayElement(cell, n, std::string(*text, size_t(std::max(TbGetHandleSize(text), int32_t(0)))));
}

bool SetNumberArrayElement(ValueCell* cell, int32_t n, int32_t value)
{
    // Unlike appending, setting by number does not accept a boolean array.
    if (cell == nullptr || !IsNumberArray(CellType(cell)))
        return false;
    const ValueCell number = NumberCell(CellType(cell) == kCellRealArray ? kCellReal
            : CellType(cell) == kCellIntegerArray                      ? kCellInteger
                                                                       : kCellLongint,
        value);
    return StoreAt(cell, n, &number);
}

bool SetPictureArrayElement(ValueCell* cell, int32_t n, Handle picture)
{
    ValueCell value;
    ResetCell(&value);
    SetCellType(&value, kCellPicture);
    SetCellLong(&value, kCellDataSizeOffset, picture != nullptr ? TbGetHandleSize(picture) : 0);
    SetCellHandle(&value, kCellDataHandleOffset, picture);
    return StoreAt(cell, n, &value);   // the element takes a copy, its old picture released
}

// --- reading ---

std::string GetTextArrayElement(const ValueCell* cell, int32_t n, int32_t max)
{
    if (cell == nullptr || !IsTextArray(CellType(cell)) || max <= 0)
        return std::string();
    // An index outside the array gives an undefined element and so empty text; index 0 reads the
    // array's own element. The cut to max is made in bytes.
    return ElementText(Element(cell, n)).substr(0, size_t(max));
}

std::string GetStringArrayElement(const ValueCell* cell, int32_t n, int32_t max)
{
    if (cell == nullptr || CellType(cell) != kCellStringArray)
        return std::string();
    return GetTextArrayElement(cell, n, max);
}

bool GetTextElementHandle(const ValueCell* cell, int32_t n, Handle text)
{
    if (text == nullptr)
        return false;
    // Emptied first, so the handle does not keep its old text if the element is empty or the next
    // resize fails.
    TbSetHandleSize(text, 0);
    const std::string element = GetTextArrayElement(cell, n, kTextMax);
    TbSetHandleSize(text, int32_t(element.size()));
    // The size is read back to learn whether the resize worked; copying without this test could
    // write past a handle that stayed small.
    if (TbGetHandleSize(text) != int32_t(element.size()))
        return false;
    if (!element.empty())
        std::memcpy(*text, element.data(), element.size());
    return true;
}

int16_t GetIntegerElement(const ValueCell* cell, int32_t n)
{
    // Stricter than GetNumberArrayElement: real and longint arrays give 0 here and are not
    // converted.
    if (cell == nullptr || CellType(cell) != kCellIntegerArray)
        return 0;
    const ValueCell element = Element(cell, n);
    return CellType(&element) == kCellInteger ? CellWord(&element, kCellValueOffset) : int16_t(0);
}

int32_t GetNumberArrayElement(const ValueCell* cell, int32_t n)
{
    if (cell == nullptr || !IsNumberArray(CellType(cell)))
        return 0;
    const ValueCell element = Element(cell, n);
    // A real element loses its fraction and is limited to 32 bits, so 2.7 reads as 2. A result of
    // 0 can also mean an index outside the array.
    return CellType(&element) == kCellUndefined ? 0 : Truncated(CellNumberValue(&element));
}

double GetRealArrayElement(const ValueCell* cell, int32_t n)
{
    if (cell == nullptr || !IsNumberArray(CellType(cell)))
        return 0;
    const ValueCell element = Element(cell, n);
    return CellType(&element) == kCellUndefined ? 0 : CellNumberValue(&element);
}

void GetDateArrayElement(const ValueCell* cell, int32_t n, int16_t date[3])
{
    // Zeroed before any test, so the caller gets 0, 0, 0 in every case where no date is found.
    std::memset(date, 0, 3 * sizeof(int16_t));
    if (cell == nullptr || CellType(cell) != kCellDateArray)
        return;
    const ValueCell element = Element(cell, n);
    if (CellType(&element) == kCellDate)
        std::memcpy(date, element.bytes + kCellDateOffset, 3 * sizeof(int16_t));
}

bool GetBooleanArrayElement(const ValueCell* cell, int32_t n)
{
    if (cell == nullptr || CellType(cell) != kCellBooleanArray)
        return false;
    const ValueCell element = Element(cell, n);
    return CellType(&element) == kCellBoolean && element.bytes[kCellValueOffset] != 0;
}

// --- searching ---

int32_t FindRealInArray(const ValueCell* cell, double value, int32_t start)
{
    return Find(cell, NumberCell(kCellReal, value), start);
}

int32_t FindLongInArray(const ValueCell* cell, int32_t value, int32_t start)
{
    return Find(cell, NumberCell(kCellLongint, value), start);
}

int32_t FindIntegerInArray(const ValueCell* cell, int16_t value, int32_t start)
{
    // The value is widened to a longint cell, which Takes allows for all three number arrays, so
    // integer arrays are not the only ones that can be searched.
    return Find(cell, NumberCell(kCellLongint, value), start);
}

int32_t FindTextInArray(const ValueCell* cell, const std::string& text, int32_t start)
{
    ValueCell value;
    // The search needs a temporary text cell; when memory is too short for it the answer is -1.
    if (!TextCell(text.data(), text.size(), &value))
        return -1;
    const int32_t found = Find(cell, value, start);
    ClearValue(&value);
    return found;
}

// --- deleting ---

bool DeleteArrayElements(ValueCell* cell, int32_t from, int32_t count)
{
    if (cell == nullptr || !IsArrayOfOneDimension(CellType(cell)))
        return false;
    const int32_t last = GetArrayValueSize(cell);
    // Nothing to delete counts as success, which covers emptying an array that is already empty.
    if (from > last || count < 1)
        return true;
    // The start is raised to 1 before the count is limited, because the limit is worked out from
    // it. With 10 elements, from 8 and count 5 removes 8 to 10; from -2 and count 4 removes 1 to
    // 4, as the count is not reduced for the skipped positions.
    from = std::max(from, int32_t(1));
    count = std::min(count, last - from + 1);
    // The language call answers 0 for success, which becomes true here.
    return InsertDeleteArrayElements(cell, count, /*insert=*/false, from) == 0;
}
