// Value cells as text: the text of a value or element, a text stored back,
// pointers, byte counts and percentages.
//
// Handle blocks (type 3) hold handles of their own, so their bytes are
// neither shown nor written one by one: only their size is shown. Pictures
// and BLOBs keep their true size in the cell, large ones included.
#include "language/runtime/ValueCellText.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/PictureValues.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Names come only through these hooks. FieldName and PointerToText test each one for null before
// calling it, so until SetValueCellTextHooks has run, a pointer's text keeps its signs but lacks
// the names.
ValueCellTextHooks sHooks{};

constexpr int16_t kDateTextFormat = 4;
constexpr int16_t kTimeTextFormat = 1;
// Longest text TextToValue puts in a kCellString cell, 81 bytes with the length byte, and the
// length shown after that cell's type name.
constexpr int32_t kMaxStringCellText = 80;
// Items of list 104.
constexpr int16_t kOpenTableItem = 2;
constexpr int16_t kCloseTableItem = 3;
constexpr int16_t kQuoteItem = 5;
constexpr int16_t kSubtableStepItem = 6;
constexpr int16_t kOpenParenthesisItem = 7;
constexpr int16_t kCloseParenthesisItem = 8;
constexpr int16_t kOpenIndexItem = 9;
constexpr int16_t kCloseIndexItem = 10;
constexpr int16_t kLocalLeadItem = 12;
constexpr int16_t kInterprocessLeadItem = 39;
// Offsets of a field target after the field number.
constexpr int32_t kTargetTableOffset = kTargetFieldOffset + 2;
// A word counting the subtable steps. The path that follows holds one field number per step, two
// bytes each.
constexpr int32_t kTargetDepthOffset = kTargetFieldOffset + 4;
constexpr int32_t kTargetPathOffset = kTargetFieldOffset + 6;
constexpr unsigned char kNonBreakingSpace = 0xCA;
// The escape is the Pascal length byte. It ends before the N because N is not a hexadecimal digit.
constexpr unsigned char kNilText[] = "\x03Nil";

// --- small readers ---

int32_t HeldSize(Handle h)
{
    // A null handle and a handle without a block both count as 0 bytes, so callers can test the
    // size before they dereference.
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

// Copies the bytes instead of casting the pointer, because the values in cells, slots and pointer
// records need not be aligned. Long and HandleIn do the same.
int16_t Word(const void* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t Long(const void* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Gives the stored handle itself, not a copy of its block. The slot it was read from still refers
// to the same block.
Handle HandleIn(const void* at)
{
    Handle h;
    std::memcpy(&h, at, sizeof h);
    return h;
}

// A Pascal string of the characters, cut to 255.
void CharactersToPString(const char* characters, int32_t length, unsigned char* out)
{
    // A negative length must become 0 here, since the cast to size_t would turn it into a huge
    // count. With length 0 the characters are not read, so callers may pass null for an empty
    // block.
    length = length < 0 ? 0 : (length > kPStrMaxLength ? kPStrMaxLength : length);
    out[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(out + 1, characters, size_t(length));
}

void Item(int16_t list, int16_t item, unsigned char* out)
{
    GetListString(out, list, item);
}

// The space put around operators: a non-breaking space, a plain one in a
// double-byte script.
unsigned char OperatorMargin()
{
    return DoubleByteScriptFlag != 0 ? ' ' : kNonBreakingSpace;
}

// The language's word for true, compared byte for byte.
bool NameEqualsListItem(const unsigned char* text)
{
    unsigned char word[256];
    GetBooleanText(true, word);
    // The lengths are compared first, so memcmp reads only characters both strings have. A text
    // that differs in any byte, such as the same word in another case, is stored as false.
    return word[0] == text[0] && std::memcmp(word + 1, text + 1, word[0]) == 0;
}

// Takes 32 bits: an integer array's element arrives sign-extended, a byte of a picture or BLOB as
// 0 to 255.
void NumberText(int32_t value, bool hexadecimal, unsigned char* out)
{
    if (hexadecimal)
        LongToHexPStr(value, out, /*pad=*/true);
    else
        LongToPStr(value, out);
}

void DateText(const void* at, unsigned char* out)
{
    VDateRecord date;
    std::memcpy(&date, at, sizeof date);
    FormatDate(date, out, kDateTextFormat);
}

void StoreDate(const unsigned char* text, void* at)
{
    // Starts from a zeroed record, so no stray stack bytes reach the cell if the text is not read
    // as a date.
    VDateRecord date{};
    TextToDate(text, &date);
    std::memcpy(at, &date, sizeof date);
}

// --- type names ---

struct TypeName {
    uint8_t type;
    const char* name;
    // Whether the declared length follows the name in parentheses, 80 for a kCellString cell.
    bool withLength;
};

// The names shown before a value under kValueTextWithTypeName.
constexpr TypeName kTypeNames[] = {
    {kCellString, "Alpha", true},
    {kCellFixedString, "Alpha", true},
    {kCellReal, "Real", false},
    {28, "Real", false},
    {kCellText, "Text", false},
    {kCellHandleBlock, "Picture", false},
    {kCellPicture, "Picture", false},
    {kCellDate, "Date", false},
    {kCellBoolean, "Boolean", false},
    {kCellSubtable, "Subtable", false},
    {kCellInteger, "Integer", false},
    {kCellLongint, "Longint", false},
    {kCellTime, "Time", false},
    {kCellRealArray, "Real array", false},
    {29, "Real array", false},
    {kCellIntegerArray, "Integer array", false},
    {kCellLongintArray, "Longint array", false},
    {kCellLong64Array, "Longint array", false},
    {kCellDateArray, "Date array", false},
    {kCellTextArray, "Text array", false},
    {kCellPictureArray, "Picture array", false},
    {kCellBlobArray, "Picture array", false},
    {kCellPointerArray, "Pointer array", false},
    {kCellStringArray, "String array", true},
    {kCellBooleanArray, "Boolean array", false},
    {kCellPointer, "Pointer", false},
    {kCellLong64, "Integer 64 bits", false},
    {kCellBlob, "BLOB", false},
};

// The declared length of a string cell or a string array's elements.
int32_t DeclaredLength(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellString:
        return kMaxStringCellText;
    case kCellFixedString:
        return CellWord(cell, kCellFixedCapacityOffset);
    case kCellStringArray:
        // An element's slot includes its length byte: slots of 21 bytes declare strings of 20
        // characters.
        return ArrayElementSize(cell) - 1;
    default:
        return 0;
    }
}

void TypeNameText(const ValueCell* cell, unsigned char* out)
{
    // A type without an entry, such as kCellUndefined or kCellTimeArray, leaves the name empty.
    // ValueToText then shows the separator and the value alone.
    out[0] = 0;
    for (const TypeName& entry : kTypeNames) {
        if (entry.type != CellType(cell))
            continue;
        CharactersToPString(entry.name, int32_t(std::strlen(entry.name)), out);
        if (entry.withLength) {
            unsigned char open[256];
            unsigned char close[256];
            unsigned char length[32];
            Item(kLanguageSymbolsList, kOpenParenthesisItem, open);
            Item(kLanguageSymbolsList, kCloseParenthesisItem, close);
            LongToPStr(DeclaredLength(cell), length);
            PStrConcat(out, kMaxTypeNameText + 1, out, open, length, close);
        }
        PStrTruncate(out, kMaxTypeNameText);
        return;
    }
}

// --- the bytes of pictures and BLOBs ---

// The data block of a picture or BLOB and the bytes of it the cell counts.
struct DataBytes {
    Handle data = nullptr;
    int32_t shown = 0;   // the size shown
    int32_t held = 0;    // the bytes that may be read or written
};

// Separates the size to show from the bytes that may be touched, because the size in the cell can
// differ from the size of the block. Callers check an index against held, not shown.
DataBytes DataOf(const ValueCell* cell)
{
    DataBytes bytes;
    // Data stays null and held stays 0 here, so the index checks in the callers reject every
    // element of a handle block.
    if (CellType(cell) == kCellHandleBlock) {
        bytes.shown = HeldSize(CellHandle(cell, kCellPointerHandleOffset));
        return bytes;   // its bytes are handles: not for showing or editing
    }
    bytes.data = CellHandle(cell, kCellDataHandleOffset);
    const int32_t block = HeldSize(bytes.data);
    const int32_t size = CellLong(cell, kCellDataSizeOffset);
    // A negative size in the cell means the whole block. Otherwise a size of 100 over a block of
    // 60 bytes shows 100 but lets only 60 be read or written, and a size of 40 over the same block
    // gives 40 for both.
    bytes.shown = size < 0 ? block : size;
    bytes.held = size < 0 ? block : (size < block ? size : block);
    return bytes;
}

// --- array elements ---

// Bytes per element in the array's block; 0 for the bit array.
int32_t Stride(const ValueCell* array)
{
    return CellType(array) == kCellBooleanArray ? 0 : ArrayElementSize(array);
}

// String arrays keep a header in front of element 0; the other types start at the first byte of
// the block.
int32_t FirstElementOffset(uint8_t type)
{
    return type == kCellStringArray ? kCellStringArrayHeader : 0;
}

// Where element i of the array lies in its block (for the bit array, its
// byte), or null when i is outside 0 .. n or outside the block.
char* ElementAt(const ValueCell* array, int32_t i)
{
    // The result points into a relocatable block, so it holds only while that block stays where it
    // is. Read it again after anything that may move memory, or lock the block first.
    const uint8_t type = CellType(array);
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    const int32_t size = HeldSize(block);
    // Element 0 is a real element, so an array whose last element is n has n + 1 slots.
    if (!IsArrayCellType(type) || size == 0 || i < 0 || i > CellLong(array, kCellArrayLastOffset))
        return nullptr;
    // Eight elements share a byte: element 11 lies in byte 1, and the caller picks bit 11 & 7 = 3.
    // This case comes before the stride test because the bit array's stride is 0.
    if (type == kCellBooleanArray)
        return i / 8 < size ? *block + i / 8 : nullptr;
    const int32_t stride = Stride(array);
    if (stride <= 0)
        return nullptr;
    // Computed in 64 bits so that a large index times the stride cannot overflow. The end of the
    // slot is checked, not its start, so an element cut off by the end of the block counts as
    // absent.
    const int64_t end = FirstElementOffset(type) + (int64_t(i) + 1) * stride;
    return end <= size ? *block + FirstElementOffset(type) + int64_t(i) * stride : nullptr;
}

// The name of a field of a table or subtable definition; empty for a
// number outside its fields.
void FieldName(Handle definition, int16_t field, unsigned char* name)
{
    // Cleared first because PointerToText reuses one buffer for each piece; otherwise a field that
    // cannot be named would repeat the previous name.
    name[0] = 0;
    if (definition != nullptr && field >= 1 && field <= StructureFieldCount(definition) && sHooks.fieldName != nullptr)
        sHooks.fieldName(definition, field, name, sHooks.context);
}

// Copies the record to the stack before making its text. PointerToText calls list lookups and
// hooks, and a pointer into a relocatable block might not survive them.
void PointerRecordText(const void* at, int32_t bytes, unsigned char* out, int16_t size)
{
    PointerRecord target;
    std::memcpy(target.bytes, at, size_t(bytes < kPointerRecordSize ? bytes : kPointerRecordSize));
    PointerToText(target, out, size);
}

// The text of element i (its slot at `at`) of an array.
void ElementText(const ValueCell* array, const char* at, int32_t i, uint16_t flags, unsigned char* out)
{
    out[0] = 0;
    const bool hexadecimal = (flags & kValueTextHexadecimal) != 0;
    switch (CellType(array)) {
    case kCellRealArray: {
        double real;
        std::memcpy(&real, at, sizeof real);
        RealToText(real, out, 0);
        return;
    }
    case kCellIntegerArray:
        NumberText(Word(at), hexadecimal, out);
        return;
    case kCellLongintArray:
        NumberText(Long(at), hexadecimal, out);
        return;
    case kCellTimeArray:
        FormatTime(Long(at), out, kTimeTextFormat);
        return;
    case kCellDateArray:
        DateText(at, out);
        return;
    case kCellTextArray: {
        // A text array's slot is a 2-byte length followed by the handle of the characters.
        Handle text = HandleIn(at + 2);
        const int32_t held = HeldSize(text);
        // The smaller of the stored length and the block's size is used, so a length of 50 over a
        // block of 20 bytes shows 20 characters.
        const int32_t length = Word(at);
        CharactersToPString(held > 0 ? *text : nullptr, length < held ? length : held, out);
        return;
    }
    case kCellStringArray: {
        const int32_t capacity = ArrayElementSize(array) - 1;
        // Read as unsigned, since a length above 127 would come out negative where char is signed.
        const int32_t length = uint8_t(at[0]);
        CharactersToPString(at + 1, length < capacity ? length : capacity, out);
        return;
    }
    case kCellPictureArray:
    case kCellBlobArray:
        // Shows the size of the element's block as it stands. Unlike DataOf, there is no separate
        // size to prefer, since the slot is read as a handle alone.
        FormatByteSize(HeldSize(HandleIn(at)), out, kPStrBufferSize);
        return;
    case kCellPointerArray:
        PointerRecordText(at, kPointerRecordSize, out, kPStrBufferSize);
        return;
    case kCellBooleanArray:
        // Bits count from the lowest: element 9 is bit 1 of byte 1.
        Item(kCellWordsList, ((uint8_t(*at) >> (i & 7)) & 1) != 0 ? kCellWordTrue : kCellWordFalse, out);
        return;
    default:   // 64-bit integers have no text here
        return;
    }
}

// The element argument selects the form: the number of the current element, the element count for
// the whole array, or the text of one element.
void ArrayText(const ValueCell* array, int32_t element, uint16_t flags, unsigned char* out)
{
    out[0] = 0;
    const int32_t last = CellLong(array, kCellArrayLastOffset);
    const int16_t current = CellWord(array, kCellArrayCurrentOffset);
    if (element == kCurrentElementText) {
        LongToPStr(current, out);
        return;
    }
    if (element == kWholeValueText) {
        unsigned char count[32];
        unsigned char words[256];
        LongToPStr(last, count);
        Item(kCodeNamesList, kElementCountItem, words);
        PStrConcat(out, kPStrBufferSize, count, words);
        if ((flags & kValueTextCurrentElement) == 0)
            return;
        unsigned char whole[256];
        unsigned char number[32];
        unsigned char open[256];
        unsigned char close[256];
        // The count text is set aside first because the line built next begins with the current
        // element's number and is written over it.
        PStrCopy(out, whole, kPStrBufferSize);
        LongToPStr(current, number);
        Item(kLanguageSymbolsList, kOpenParenthesisItem, open);
        Item(kLanguageSymbolsList, kCloseParenthesisItem, close);
        // With current element 2 and last element 5, this gives 2, the margin, and then 5 with the
        // list's words in parentheses.
        PStrConcat(out, kPStrBufferSize, number, OperatorMargin(), open, whole, close);
        return;
    }
    // An index outside the array leaves the text empty rather than reporting an error.
    const char* at = ElementAt(array, element);
    if (at != nullptr)
        ElementText(array, at, element, flags, out);
}

// Whether the quote marks of kValueTextQuoted go around the text.
bool IsQuotedText(const ValueCell* cell, int32_t element)
{
    const uint8_t type = CellType(cell);
    // kCellString is absent because ValueToText gives it no text to quote.
    if (type == kCellText || type == kCellFixedString)
        return true;
    // The element must exist. Otherwise an index outside the array would show a pair of quote
    // marks, as if the element held an empty string.
    return (type == kCellTextArray || type == kCellStringArray) && element >= 0
        && ElementAt(cell, element) != nullptr;
}

// --- storing ---

// Makes or resizes the text block to the characters; false when memory is
// short (block and length unchanged).
bool StoreTextBlock(const unsigned char* text, Handle* block, int16_t* length)
{
    // Works on a local handle and writes the two results only at the end, so a failure leaves the
    // caller's values as they were.
    Handle h = *block;
    if (h == nullptr || *h == nullptr) {
        // The block holds exactly the characters, without a length byte. An empty text therefore
        // gets a block of size 0, not a null handle.
        h = NewHandleKeepErr(text[0]);
        if (h == nullptr)
            return false;
    } else if (SetHandleSizeKeepErr(h, text[0]) != 0) {
        return false;
    }
    if (text[0] > 0)
        std::memcpy(*h, text + 1, text[0]);
    *block = h;
    *length = text[0];
    return true;
}

int16_t StoreElement(const unsigned char* text, ValueCell* array, int32_t i)
{
    char* at = ElementAt(array, i);
    // A missing element is not an error: 0 is returned and nothing is stored. Among the element
    // types handled here, only texts can fail, when memory is short.
    if (at == nullptr)
        return 0;
    switch (CellType(array)) {
    case kCellRealArray: {
        double real = 0.0;
        (void)TextToReal(text, &real, false);   // unreadable text reads as 0
        std::memcpy(at, &real, sizeof real);
        return 0;
    }
    case kCellIntegerArray: {
        // Keeps the low 16 bits, so the text 70000 is stored as 4464.
        const auto word = int16_t(TextToLongHexAware(text));
        std::memcpy(at, &word, sizeof word);
        return 0;
    }
    case kCellLongintArray: {
        const int32_t value = TextToLongHexAware(text);
        std::memcpy(at, &value, sizeof value);
        return 0;
    }
    case kCellTimeArray: {
        int32_t seconds = 0;
        TextToTime(text, &seconds);
        std::memcpy(at, &seconds, sizeof seconds);
        return 0;
    }
    case kCellDateArray:
        StoreDate(text, at);
        return 0;
    case kCellTextArray: {
        // The handle and the length go through locals because the handle sits at byte 2 of the
        // slot, where it may be unaligned. The slot is written only once the block has been made
        // or resized.
        Handle block = HandleIn(at + 2);
        int16_t length = Word(at);
        if (!StoreTextBlock(text, &block, &length))
            return kTbMemFullErr;
        at = ElementAt(array, i);   // the array's block does not move, but read it again
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + 2, &block, sizeof block);
        return 0;
    }
    case kCellStringArray: {
        // A longer text is cut to the slot less its length byte. For a shorter one, the bytes
        // after the new text keep their old content, and the length byte hides them.
        const int32_t capacity = ArrayElementSize(array) - 1;
        const int32_t length = text[0] < capacity ? text[0] : capacity;
        at[0] = char(length);
        std::memcpy(at + 1, text + 1, size_t(length));
        return 0;
    }
    case kCellBooleanArray: {
        // Changes one bit and keeps the other seven elements of the byte. For element 10 the mask
        // is 4, applied to byte 1.
        const auto mask = uint8_t(1u << (i & 7));
        *at = char(NameEqualsListItem(text) ? (uint8_t(*at) | mask) : (uint8_t(*at) & ~mask));
        return 0;
    }
    case kCellLong64Array:
        std::memset(at, 0, 8);
        return 0;
    default:   // pictures, BLOBs and pointers are not typed in
        return 0;
    }
}

int16_t StoreIntoArray(const unsigned char* text, ValueCell* array, int32_t element)
{
    if (element == kCurrentElementText) {
        // The current element is a 16-bit word in the cell itself, so the array's block is not
        // touched.
        SetCellWord(array, kCellArrayCurrentOffset, int16_t(TextToLongHexAware(text)));
        return 0;
    }
    return StoreElement(text, array, element);
}

int16_t StoreIntoRow(const unsigned char* text, ValueCell* array, int32_t row, int32_t element)
{
    // The rows' block stays put while a row's own blocks are made or resized.
    HandleLockGuard lock(CellHandle(array, kCellArrayBlockOffset));
    // Taken after the lock, so the pointer still holds for the copy back at the end.
    char* at = ElementAt(array, row);
    if (at == nullptr)
        return 0;
    // A row's slot stores only the first kArrayElementCellSize bytes of a cell. The row is worked
    // on as a full cell, reset first so that the remaining bytes are defined.
    ValueCell cell;
    ResetCell(&cell);
    std::memcpy(cell.bytes, at, kArrayElementCellSize);
    if (CellType(&cell) == kCellArrayOfArrays)
        return 0;   // rows are one level deep
    // The row is now an ordinary cell, so the inner element takes the place of the element. The
    // last argument has no effect, because rows that are arrays of arrays were turned away above.
    const int16_t error = TextToValue(text, &cell, element, kWholeValueText);
    // The copy back is needed even for a simple value, since the store changed only the local
    // cell. After a failure it writes back the same bytes, because a failed text store leaves its
    // cell unchanged.
    std::memcpy(at, cell.bytes, kArrayElementCellSize);
    return error;
}

} // namespace

// Replaces the whole set of hooks. The context is kept as given, so it must stay valid for as long
// as the hooks can be called.
void SetValueCellTextHooks(const ValueCellTextHooks& hooks)
{
    sHooks = hooks;
}

// --- value to text ---

void ValueToText(const ValueCell* cell, int32_t element, unsigned char* out, int16_t size, uint16_t flags)
{
    if (out == nullptr || size <= 0)
        return;
    // Emptied before the cell is looked at, so a null cell gives an empty string and not leftover
    // bytes.
    out[0] = 0;
    if (cell == nullptr)
        return;
    const bool hexadecimal = (flags & kValueTextHexadecimal) != 0;
    unsigned char text[256 + 8] = {};   // RealToText keeps the value after the characters
    const uint8_t type = CellType(cell);
    switch (type) {
    case kCellReal:
        RealToText(CellReal(cell, kCellValueOffset), text, 0);
        break;
    case kCellText: {
        Handle block = CellHandle(cell, kCellTextHandleOffset);
        const int32_t held = HeldSize(block);
        // The length can disagree with the block; the smaller one counts, and a negative length
        // gives an empty text.
        const int32_t length = CellWord(cell, kCellTextLengthOffset);
        CharactersToPString(held > 0 ? *block : nullptr, length < held ? length : held, text);
        break;
    }
    case kCellHandleBlock:
    case kCellPicture:
    case kCellBlob: {
        // The whole value shows as a size, a single element as the number of its byte. An index at
        // or beyond the readable bytes shows nothing.
        const DataBytes bytes = DataOf(cell);
        if (element == kWholeValueText)
            FormatByteSize(bytes.shown, text, kPStrBufferSize);
        else if (element >= 0 && element < bytes.held)
            NumberText(uint8_t((*bytes.data)[element]), hexadecimal, text);
        break;
    }
    case kCellDate:
        DateText(cell->bytes + kCellDateOffset, text);
        break;
    case kCellUndefined:
        Item(kCellWordsList, kCellWordUndefined, text);
        break;
    case kCellBoolean:
        Item(kCellWordsList, cell->bytes[kCellValueOffset] != 0 ? kCellWordTrue : kCellWordFalse, text);
        break;
    case kCellLongint:
        NumberText(CellLong(cell, kCellValueOffset), hexadecimal, text);
        break;
    case kCellTime:
        FormatTime(CellLong(cell, kCellValueOffset), text, kTimeTextFormat);
        break;
    case kCellPointer: {
        Handle target = CellHandle(cell, kCellPointerHandleOffset);
        const int32_t held = HeldSize(target);
        // A pointer cell with no record block reads as Nil. PointerToText gives the same text for
        // a record that has neither a kind nor a table.
        if (held == 0)
            PStrCopy(kNilText, text, kPStrBufferSize);
        else
            PointerRecordText(*target, held, text, kPStrBufferSize);
        break;
    }
    case kCellFixedString: {
        // The length byte is cut to the capacity: capacity 10 with length 14 shows 10 characters.
        // A negative capacity sets no limit here, whereas TextToValue stores nothing under one.
        const int32_t capacity = CellWord(cell, kCellFixedCapacityOffset);
        const int32_t length = cell->bytes[kCellFixedStringOffset];
        CharactersToPString(reinterpret_cast<const char*>(cell->bytes + kCellFixedStringOffset + 1),
            capacity >= 0 && capacity < length ? capacity : length, text);
        break;
    }
    default:
        if (type != kCellArrayOfArrays && IsArrayCellType(type))
            ArrayText(cell, element, flags, text);
        break;   // String, Subtable, Integer, Opaque, arrays of arrays, 64-bit integers: nothing
    }

    // Quotes go on before the type name, so they enclose the value only.
    if ((flags & kValueTextQuoted) != 0 && IsQuotedText(cell, element)) {
        unsigned char quote[256];
        Item(kLanguageSymbolsList, kQuoteItem, quote);
        unsigned char inner[256];
        PStrCopy(text, inner, kPStrBufferSize);
        PStrConcat(text, kPStrBufferSize, quote, inner, quote);
    }
    if ((flags & kValueTextWithTypeName) != 0) {
        unsigned char name[256];
        unsigned char separator[256];
        unsigned char value[256];
        TypeNameText(cell, name);
        Item(kCodeNamesList, kTypeNameSeparatorItem, separator);
        PStrCopy(text, value, kPStrBufferSize);
        PStrConcat(text, kPStrBufferSize, name, separator, value);
    }
    // Everything above is built in a full-size buffer and cut to the caller's size only here, so a
    // short buffer loses the end of the text, closing quote included.
    PStrCopy(text, out, size);
}

// --- text to value ---

int16_t TextToValue(const unsigned char* text, ValueCell* cell, int32_t element, int32_t innerElement)
{
    // Missing arguments count as nothing to do, not as an error.
    if (text == nullptr || cell == nullptr)
        return 0;
    const uint8_t type = CellType(cell);
    // Must come before the general array test, which accepts arrays of arrays too: ElementAt
    // relies on that to find the row. Here element selects the row and innerElement the element
    // within it.
    if (type == kCellArrayOfArrays)
        return StoreIntoRow(text, cell, element, innerElement);
    if (IsArrayCellType(type))
        return StoreIntoArray(text, cell, element);
    switch (type) {
    case kCellString: {
        const int32_t length = text[0] < kMaxStringCellText ? text[0] : kMaxStringCellText;
        cell->bytes[kCellPayloadOffset] = uint8_t(length);
        std::memcpy(cell->bytes + kCellPayloadOffset + 1, text + 1, size_t(length));
        return 0;
    }
    case kCellReal: {
        double real = 0.0;
        (void)TextToReal(text, &real, false);   // unreadable text reads as 0
        SetCellReal(cell, kCellValueOffset, real);
        return 0;
    }
    case kCellText: {
        // The cell's own block is resized where there is one, and the cell is updated only on
        // success, so a shortage of memory leaves the old text.
        Handle block = CellHandle(cell, kCellTextHandleOffset);
        int16_t length = CellWord(cell, kCellTextLengthOffset);
        if (!StoreTextBlock(text, &block, &length))
            return kTbMemFullErr;
        SetCellHandle(cell, kCellTextHandleOffset, block);
        SetCellWord(cell, kCellTextLengthOffset, length);
        return 0;
    }
    case kCellPicture:
    case kCellBlob: {
        const DataBytes bytes = DataOf(cell);
        const int32_t value = TextToLongHexAware(text);
        // Changes one byte in place and does not resize the block. The text 300 or an index past
        // the end leaves the data as it was, still with result 0.
        if (element >= 0 && element < bytes.held && value >= 0 && value <= 255)
            (*bytes.data)[element] = char(value);
        return 0;
    }
    case kCellDate:
        StoreDate(text, cell->bytes + kCellDateOffset);
        return 0;
    case kCellBoolean:
        cell->bytes[kCellValueOffset] = NameEqualsListItem(text) ? 1 : 0;
        return 0;
    case kCellLongint:
        SetCellLong(cell, kCellValueOffset, TextToLongHexAware(text));
        return 0;
    case kCellTime: {
        int32_t seconds = 0;
        TextToTime(text, &seconds);
        SetCellLong(cell, kCellValueOffset, seconds);
        return 0;
    }
    case kCellFixedString: {
        const int32_t capacity = CellWord(cell, kCellFixedCapacityOffset);
        // The limit is at most 255, the most a length byte can count, and a negative capacity
        // allows no characters.
        const int32_t limit = capacity < 0 ? 0 : (capacity > kPStrMaxLength ? kPStrMaxLength : capacity);
        const int32_t length = text[0] < limit ? text[0] : limit;
        cell->bytes[kCellFixedStringOffset] = uint8_t(length);
        std::memcpy(cell->bytes + kCellFixedStringOffset + 1, text + 1, size_t(length));
        return 0;
    }
    // Types that cannot be typed in stay unchanged and also return 0, so the result does not tell
    // a caller whether anything was stored.
    default:
        return 0;
    }
}

// --- pointers ---

void PointerToText(const PointerRecord& target, unsigned char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    const uint8_t* record = target.bytes;
    const int16_t table = Word(record + kTargetTableOffset);
    // Both must be 0 for Nil, because a variable target may have a zero table word and is told
    // apart by its kind byte alone.
    if (record[kTargetKindOffset] == 0 && table == 0) {
        PStrCopy(kNilText, out, size);
        return;
    }
    unsigned char text[256];
    unsigned char piece[256];
    Item(kLanguageOperatorsList, kPointerSignItem, text);
    // A nonzero kind means a variable, possibly with an element index; zero means a table, a field
    // and a path of subtable steps.
    if (record[kTargetKindOffset] != 0) {
        const uint8_t kind = record[kTargetVariableKindOffset];
        // Only interprocess and local names get a lead sign; for another kind the name follows the
        // pointer sign directly.
        if (kind == kInterprocessVariableKind || kind == kLocalVariableKind) {
            Item(kLanguageSymbolsList, kind == kLocalVariableKind ? kLocalLeadItem : kInterprocessLeadItem, piece);
            PStrConcat(text, kPStrBufferSize, text, piece);
        }
        // The name is a 32-byte Pascal string: never read past it.
        const uint8_t* name = record + kTargetNameOffset;
        // One byte of the 32 is the length, which leaves 31 characters. A length byte of 32 or
        // more reads as 31.
        CharactersToPString(reinterpret_cast<const char*>(name + 1), name[0] < 32 ? name[0] : 31, piece);
        PStrConcat(text, kPStrBufferSize, text, piece);
        const int32_t index = Long(record + kTargetIndexOffset);
        if (index != kNoIndex) {
            unsigned char open[256];
            unsigned char close[256];
            unsigned char number[32];
            Item(kLanguageSymbolsList, kOpenIndexItem, open);
            Item(kLanguageSymbolsList, kCloseIndexItem, close);
            LongToPStr(index, number);
            PStrConcat(text, kPStrBufferSize, text, open, number, close);
        }
        PStrCopy(text, out, size);
        return;
    }
    unsigned char open[256];
    unsigned char close[256];
    Item(kLanguageSymbolsList, kOpenTableItem, open);
    Item(kLanguageSymbolsList, kCloseTableItem, close);
    piece[0] = 0;
    // Without a table number or a hook, the piece stays empty and the table signs enclose nothing.
    if (table != 0 && sHooks.tableName != nullptr)
        sHooks.tableName(table, piece, sHooks.context);
    PStrConcat(text, kPStrBufferSize, text, open, piece, close);
    Handle definition = StructureTableDefinition(table);
    int16_t field = Word(record + kTargetFieldOffset);
    FieldName(definition, field, piece);
    PStrConcat(text, kPStrBufferSize, text, piece);
    const int16_t depth = Word(record + kTargetDepthOffset);
    // The depth comes from the record, so it is limited to kMaxTargetPath to keep the loop from
    // reading beyond the path.
    const int32_t steps = depth < 0 ? 0 : (depth > kMaxTargetPath ? kMaxTargetPath : depth);
    unsigned char step[256];
    Item(kLanguageSymbolsList, kSubtableStepItem, step);
    // Once a definition cannot be found it stays null for the remaining steps. Those steps still
    // add their separator, but with an empty name.
    for (int32_t k = 0; k < steps; ++k) {
        // Each step names a field of the subtable the previous field holds.
        definition = definition != nullptr ? StructureSubtableDefinition(definition, field) : nullptr;
        // Replaced only after the lookup above, which needs the parent's field number. Step k
        // reads the word at 2 * k bytes into the path.
        field = Word(record + kTargetPathOffset + 2 * k);
        FieldName(definition, field, piece);
        PStrConcat(text, kPStrBufferSize, text, step, piece);
    }
    PStrCopy(text, out, size);
}

// --- numbers ---

int32_t TextToLongHexAware(const unsigned char* text)
{
    if (text == nullptr)
        return 0;
    // Recognised only at the very start: 0x1F drops its first two characters and gives 31, while a
    // text with a sign or a space before the 0 goes to the decimal reader.
    if (text[0] > 1 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X')) {
        unsigned char digits[256];
        PStrCopySub(digits, kPStrBufferSize, text, 3, kPStrMaxLength);
        return HexPStrToLong(digits);
    }
    return PStrToLong(text);
}

void FormatByteSize(int32_t count, unsigned char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    const bool large = count >= kByteSizeKilo;
    unsigned char text[256 + 8] = {};   // RealToText keeps the value after the characters
    unsigned char format[256];
    // Integer division drops the remainder: 1000000 bytes are passed on as 976.
    RealToText(double(large ? count / 1024 : count), text, 0);
    Item(kCodeNamesList, large ? kLargeByteSizeFormatItem : kSmallByteSizeFormatItem, format);
    ApplyNumberFormat(text, format);
    PStrCopy(text, out, size);
}

// Cuts towards zero instead of rounding: 2 of 3 gives 66, and -1 of 3 gives -33. A whole of 0
// gives 0. The text is optional; the number is returned either way.
int32_t FormatPercent(double part, double whole, unsigned char* out)
{
    int32_t percent = 0;
    if (whole != 0.0) {
        const double value = std::trunc(part * 100.0 / whole);
        // The limits are tested before the cast, since converting a double outside the range of
        // int32_t is undefined.
        if (value >= 2147483647.0)
            percent = INT32_MAX;
        else if (value <= -2147483648.0)
            percent = INT32_MIN;
        else if (value == value)   // NaN gives 0
            percent = int32_t(value);
    }
    if (out != nullptr)
        LongToPStr(percent, out);
    return percent;
}

// --- variables and pictures ---

Handle FindVariableRecord(const unsigned char* name, bool interprocess)
{
    // The record still belongs to its set, so the caller must not dispose of it. Null covers a
    // missing name, a missing set and an unknown variable alike.
    if (name == nullptr)
        return nullptr;
    VKQVariables* set = nullptr;
    if (interprocess) {
        set = InterprocessVariables();
    } else {
        ProcessVariables* variables = CurrentProcessVariables();
        set = variables != nullptr ? variables->processSet : nullptr;
    }
    return set != nullptr ? set->FindVariable(name) : nullptr;
}

int16_t PictureToValueCell(Handle picture, ValueCell* out)
{
    // Returns before the picture is touched, so the caller still holds it. Past this point the
    // picture belongs to this function, which passes it to the cell or disposes of it.
    if (out == nullptr)
        return kTbParamErr;
    ResetCell(out);
    SetCellType(out, kCellPicture);
    // No picture is a valid value: a picture cell without data, and no error.
    if (picture == nullptr)
        return 0;
    // Measured before the trailer is appended, as the trailer goes right after the picture's own
    // bytes. The cell's size below then counts both parts.
    const int32_t size = HeldSize(picture);
    const PictureTrailer trailer{0, 0, kPictureModeOr};
    const OSErr error = AppendPictureTrailer(picture, size, trailer);
    if (error != 0) {
        // The cell has not received the handle yet, so disposing of the picture leaves no dangling
        // reference in it.
        TbDisposeHandle(picture);
        return error;
    }
    SetCellLong(out, kCellDataSizeOffset, size + kPictureTrailerSize);
    SetCellHandle(out, kCellDataHandleOffset, picture);
    return 0;
}
