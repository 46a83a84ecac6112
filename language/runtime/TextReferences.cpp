// References inside texts (rules in the header).
//
// ExpandTextReferences, in passes:
// 1. limit := 5 x the references of the text as given; pass := 0.
// 2. The first "<" that has a matching ">" is taken; its span is deleted
//    and, unless it was empty, its value is inserted where the "<" stood.
//    Only one reference is expanded per pass, and the scan starts again
//    from the text's start (an inserted value may close an earlier "<").
// 3. With no reference found the text is done; past the limit, every
//    remaining "<" ... ">" span is deleted.
#include "language/runtime/TextReferences.h"

#include "language/runtime/ValueCells.h"

#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "framework/core/ValueTextForms.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScript.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls go through sDelegate without a null check, so the pointer must hold an object at all
// times; this one stands in whenever no other delegate is set.
NullTextReferenceDelegate sNullDelegate;
TextReferenceDelegate* sDelegate = &sNullDelegate;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("TextReferenceDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// The list whose items 2 and 3 are the brackets of a written table name.
constexpr int16_t kPunctuationList = 104;
constexpr int16_t kOpenTableItem = 2;
constexpr int16_t kCloseTableItem = 3;
constexpr unsigned char kLozenge = 0xD7;

// --- the text in a block ---

int32_t TextSize(Handle text)
{
    // A null handle and a handle with an empty master pointer both count as size 0, so the scans
    // and early returns built on this need no test of their own.
    return text != nullptr && *text != nullptr ? TbGetHandleSize(text) : 0;
}

// The byte class of text[at] of a block of size bytes.
bool IsSecondByte(const unsigned char* text, int32_t at)
{
    // The offset is narrowed to 16 bits for the call, so the bound is tested first. Past offset
    // 32767 no byte is reported as a second byte, and each one is read as a character of its own.
    return DoubleByteScriptFlag != 0 && at <= 32767 && CharByteClass(text, int16_t(at)) == kTbSecondByte;
}

// The first reference from the start: its "<" and ">" offsets; false when
// no "<" has a matching ">". A "<" is matched by the ">" that brings the
// depth counted from it back to 0, which is the ">" that takes it off a
// stack of the "<" still open; the first "<" with a match is the lowest
// one taken off, final once the stack runs empty. One pass.
bool FindReference(const unsigned char* text, int32_t size, int32_t* open, int32_t* close)
{
    // Nesting is honoured, so the outer pair wins: in "<<>total>" the ">" at 2 closes the "<" at
    // 1, then the ">" at 8 closes the "<" at 0 and the pair 0..8 is answered. In "<a<b>" the first
    // "<" stays open and the pair is 2..4. A ">" with nothing open is skipped.
    std::vector<int32_t> opened;
    int32_t bestOpen = -1;
    int32_t bestClose = -1;
    for (int32_t i = 0; i < size; ++i) {
        if (IsSecondByte(text, i))
            continue;
        if (text[i] == '<') {
            opened.push_back(i);
        } else if (text[i] == '>' && !opened.empty()) {
            int32_t start = opened.back();
            opened.pop_back();
            // Inner pairs close before outer ones, so a later match may start further left and
            // replace the one held. A match further right does not: in "<a<b><c>" the pair at 2 is
            // kept over the pair at 5.
            if (bestOpen < 0 || start < bestOpen) {
                bestOpen = start;
                bestClose = i;
            }
            // With nothing left open, any further "<" would lie to the right of the match held, so
            // scanning on could not change the answer.
            if (opened.empty())
                break;
        }
    }
    if (bestOpen < 0)
        return false;
    *open = bestOpen;
    *close = bestClose;
    return true;
}

// The next "<" ... ">" pair from from on (a "<" followed later by a ">").
bool NextPair(const unsigned char* text, int32_t size, int32_t from, int32_t* open, int32_t* close)
{
    // Unlike FindReference this ignores nesting: the first "<" is kept and later ones are passed
    // over until a ">" comes. "<a<b>c>" gives the pair 0..4 here, but 0..6 in FindReference.
    int32_t start = -1;
    for (int32_t i = from; i < size; ++i) {
        if (IsSecondByte(text, i))
            continue;
        if (start < 0 && text[i] == '<')
            start = i;
        else if (start >= 0 && text[i] == '>') {
            *open = start;
            *close = i;
            return true;
        }
    }
    return false;
}

void DeleteBytes(Handle text, int32_t offset, int32_t count)
{
    // The span must lie inside the text; nothing is checked here. The tail is moved down before
    // the block shrinks, because shrinking first would cut off bytes that still have to be moved.
    int32_t size = TextSize(text);
    std::memmove(*text + offset, *text + offset + count, size_t(size - offset - count));
    (void)SetHandleSizeKeepErr(text, size - count);   // shrinking does not fail
}

bool InsertAt(Handle text, int32_t offset, const void* source, int32_t count)
{
    // A refusal leaves the text as it was, since all tests and the resize come before the first
    // byte is moved. The source must not point into the same block: the resize may relocate it and
    // the shift overwrites it.
    int32_t size = TextSize(text);
    if (text == nullptr || count < 0 || offset < 0 || offset > size)
        return false;
    if (count == 0)
        return true;
    // The sum is taken in 64 bits so that it cannot overflow. Going over the cap is reported like
    // a lack of memory, through LastToolboxError.
    if (int64_t(size) + count > kMaxExpandedText) {
        LastToolboxError = kTbMemFullErr;
        return false;
    }
    if (SetHandleSizeKeepErr(text, size + count) != 0)
        return false;
    // The master pointer is read again here because growing the block may have moved it. The
    // regions overlap, hence memmove: the tail goes up by count bytes and leaves the gap that the
    // copy below fills.
    std::memmove(*text + offset + count, *text + offset, size_t(size - offset));
    std::memcpy(*text + offset, source, size_t(count));
    return true;
}

// --- names ---

bool DatabaseOpen()
{
    return sDelegate->DatabaseOpen();
}

void Bracket(int16_t item, unsigned char fallback, unsigned char* out)
{
    // Only the first character of the list item is used; an empty item gives the fallback.
    unsigned char text[256];
    GetListString(text, kPunctuationList, item);
    *out = text[0] > 0 ? text[1] : fallback;
}

// n when the name is the decimal text of n (converting back gives the
// same text), else 0.
int32_t NameAsNumber(const unsigned char* name)
{
    if (name[0] == 0)
        return 0;
    // The way back through text rejects other spellings of a number: "12" gives 12, but "012"
    // comes back as "12" and gives 0. The comparison includes the length byte, so texts of
    // different length differ at once. The name "0" also answers 0, the same as no number.
    int32_t n = PStrToLong(name);
    unsigned char back[256];
    PStrFromLong(back, n);
    return std::memcmp(back, name, size_t(name[0]) + 1) == 0 ? n : 0;
}

int16_t FindTable(const unsigned char* name)
{
    // Names go before numbers: a table that is itself named "3" is found ahead of table number 3.
    // Among equal names the lowest number wins.
    int16_t count = sDelegate->TableCount();
    for (int16_t table = 1; table <= count; ++table) {
        // Cleared for each table, so a delegate call that writes nothing cannot leave the previous
        // table's name to be compared.
        unsigned char candidate[256] = {0};
        sDelegate->TableName(table, candidate);
        if (CompareNameOrRef(candidate, name) == 0)
            return table;
    }
    int32_t n = NameAsNumber(name);
    // The range is tested on the 32-bit value before narrowing, so a large number cannot wrap
    // round to a valid table.
    return n >= 1 && n <= count ? int16_t(n) : 0;
}

int16_t FindField(int16_t table, const unsigned char* name)
{
    // Without a table there is no field, and ReferenceValue then goes on to read the designation
    // as a variable's name.
    if (table <= 0)
        return 0;
    int16_t count = sDelegate->FieldCount(table);
    for (int16_t field = 1; field <= count; ++field) {
        unsigned char candidate[256] = {0};
        sDelegate->FieldName(table, field, candidate);
        if (CompareNameOrRef(candidate, name) == 0)
            return field;
    }
    int32_t n = NameAsNumber(name);
    return n >= 1 && n <= count ? int16_t(n) : 0;
}

void SubString(const unsigned char* text, int32_t first, int32_t count, unsigned char* out)
{
    // Positions count from 1, because text[0] is the length byte. A negative count gives an empty
    // string, but the upper end is the caller's duty: first + count must not run past the text,
    // and out must be a different buffer.
    if (count < 0)
        count = 0;
    out[0] = uint8_t(count);
    std::memcpy(out + 1, text + first, size_t(count));
}

// --- values as text ---

using Bytes = std::string;

Bytes FromPString(const unsigned char* text)
{
    // The length is passed explicitly, so a zero byte inside the text does not end it.
    return Bytes(reinterpret_cast<const char*>(text + 1), text[0]);
}

Bytes NumberText(double value, const unsigned char* format)
{
    unsigned char text[256];
    RealToText(value, text, 0);
    if (format[0] > 0)
        ApplyNumberFormat(text, format);
    return FromPString(text);
}

Bytes LongText(int32_t value, const unsigned char* format)
{
    // A format is applied by way of a real number, which loses nothing because a double holds each
    // 32-bit integer exactly.
    if (format[0] > 0)
        return NumberText(double(value), format);
    unsigned char text[256];
    PStrFromLong(text, value);
    return FromPString(text);
}

Bytes AlphaText(const unsigned char* string, const unsigned char* format)
{
    // ApplyTextFormat works in place, so it is given a copy and the caller's string stays as it
    // is.
    unsigned char text[256];
    std::memcpy(text, string, size_t(string[0]) + 1);
    if (format[0] > 0)
        (void)ApplyTextFormat(text, format);   // whether placeholders were removed does not matter here
    return FromPString(text);
}

Bytes WholeText(const ValueCell* cell)
{
    // The length recorded in the cell is not relied on alone: the smaller of it and the block's
    // real size is used. A recorded 300 over a block of 120 bytes gives 120; zero or less gives an
    // empty text.
    int32_t length = CellWord(cell, kCellTextLengthOffset);
    Handle h = CellHandle(cell, kCellTextHandleOffset);
    int32_t held = TextSize(h);
    if (length > held)
        length = held;
    return length > 0 ? Bytes(*h, size_t(length)) : Bytes();
}

Bytes DateText(const ValueCell* cell, const unsigned char* format)
{
    // Three consecutive words hold day, month and year, in the order VDateRecord takes them.
    VDateRecord date{CellWord(cell, kCellDateOffset), CellWord(cell, kCellDateOffset + 2),
        CellWord(cell, kCellDateOffset + 4)};
    unsigned char text[256];
    // For dates the format is a number written as text: "<Due;3>" asks for format 3, and no format
    // means 0. TimeText does the same.
    FormatDate(date, text, int16_t(format[0] > 0 ? PStrToLong(format) : 0));
    return FromPString(text);
}

Bytes TimeText(const ValueCell* cell, const unsigned char* format)
{
    unsigned char text[256];
    FormatTime(CellLong(cell, kCellValueOffset), text, int16_t(format[0] > 0 ? PStrToLong(format) : 0));
    return FromPString(text);
}

// The text of a field's value, by its type.
Bytes FieldValueText(const ValueCell* value, const unsigned char* format)
{
    unsigned char string[256];
    switch (CellType(value)) {
    case kCellString:
    case kCellFixedString:
        // Only string kinds reach here; any other gives the empty string.
        (void)ValueToPString(value, string);
        return AlphaText(string, format);
    case kCellReal:
        return NumberText(CellReal(value, kCellValueOffset), format);
    case kCellText:
        // The format is ignored for a text field, so the whole text comes back, even beyond the
        // 255 bytes of a Pascal string.
        return WholeText(value);
    case kCellDate:
        return DateText(value, format);
    case kCellInteger:
        return LongText(CellWord(value, kCellValueOffset), format);
    case kCellLongint:
        return LongText(CellLong(value, kCellValueOffset), format);
    case kCellTime:
        return TimeText(value, format);
    default:
        return Bytes();
    }
}

// The text of a variable's value, by its type.
Bytes VariableValueText(const ValueCell* value, const unsigned char* format)
{
    unsigned char string[256];
    switch (CellType(value)) {
    case kCellReal:
        return NumberText(CellReal(value, kCellValueOffset), format);
    case kCellText:
        // A text variable keeps its full length only without a format. With one it goes through a
        // Pascal string, because AlphaText works on those, and is cut to kMaxReferenceName first.
        if (format[0] == 0)
            return WholeText(value);
        // Only string kinds reach here; any other gives the empty string.
        (void)ValueToPString(value, string);
        if (string[0] > kMaxReferenceName)
            string[0] = kMaxReferenceName;
        return AlphaText(string, format);
    case kCellFixedString:
        // Only string kinds reach here; any other gives the empty string.
        (void)ValueToPString(value, string);
        return AlphaText(string, format);
    case kCellDate:
        return DateText(value, format);
    case kCellLongint:
        return LongText(CellLong(value, kCellValueOffset), format);
    case kCellTime:
        return TimeText(value, format);
    // Cells of type kCellString and kCellInteger, which FieldValueText converts, end here for
    // variables and give an empty text.
    default:
        return Bytes();
    }
}

Bytes VariableReferenceText(const unsigned char* name, const unsigned char* format)
{
    unsigned char variable[256];
    std::memcpy(variable, name, size_t(name[0]) + 1);
    // This must come before the kind is chosen, since that test looks at the first two bytes of
    // the name this step leaves.
    if (variable[0] > 0 && variable[1] == kLozenge)
        NormalizeInterprocessPrefix(variable);
    // Kind 2 is a name that begins with "<>", such as "<>total"; "total" is kind 1. It is settled
    // before the name is cut to its maximum length.
    uint8_t kind = variable[0] >= 2 && variable[1] == '<' && variable[2] == '>' ? 2 : 1;
    if (variable[0] > kMaxReferenceVariableName)
        variable[0] = kMaxReferenceVariableName;
    ValueCell value;
    ResetCell(&value);
    // A variable that cannot be read gives an empty text, so its reference simply disappears.
    // ClearValue runs only after a read that answered true.
    if (!sDelegate->ReadVariable(variable, kind, &value))
        return Bytes();
    // The characters are copied out before the cell is cleared, because a text value is read
    // through the handle the cell holds.
    Bytes text = VariableValueText(&value, format);
    ClearValue(&value);
    return text;
}

// The value of one reference's text (without its brackets).
Bytes ReferenceValue(const unsigned char* reference, void* tablePath, void* recordContext)
{
    // The first semicolon parts name from format and later ones belong to the format:
    // "Price;##0;x" gives the name "Price" and the format "##0;x". Without a semicolon the format
    // is empty.
    int32_t semicolon = 0;
    for (int32_t i = 1; i <= reference[0] && semicolon == 0; ++i)
        if (reference[i] == ';')
            semicolon = i;
    unsigned char name[256];
    unsigned char format[256];
    SubString(reference, 1, semicolon > 0 ? semicolon - 1 : reference[0], name);
    SubString(reference, semicolon + 1, semicolon > 0 ? reference[0] - semicolon : 0, format);
    if (name[0] > kMaxReferenceName)
        name[0] = kMaxReferenceName;
    // With no database open the name goes straight to the variables; "?" and table brackets are
    // then not interpreted but stay part of it.
    if (!DatabaseOpen())
        return VariableReferenceText(name, format);

    bool displayName = false;
    // A "?" asks for the display name instead of the value. What follows it is the designation and
    // what precedes it is dropped: "?[Clients]Name" leaves "[Clients]Name".
    int32_t question = PStrFindChar('?', name);
    unsigned char designation[256];
    if (question > 0) {
        displayName = true;
        SubString(name, question + 1, name[0] - question, designation);
    } else {
        std::memcpy(designation, name, size_t(name[0]) + 1);
    }
    unsigned char open;
    unsigned char close;
    Bracket(kOpenTableItem, '[', &open);
    Bracket(kCloseTableItem, ']', &close);
    // The table of the path is the default; a table written in brackets replaces it below.
    int16_t table = sDelegate->TableOfPath(tablePath);
    unsigned char fieldName[256];
    std::memcpy(fieldName, designation, size_t(designation[0]) + 1);
    if (designation[0] > 0 && designation[1] == open) {
        int32_t closing = PStrFindChar(close, designation);
        // For "[Clients]Name" the closing bracket is at 9, so the table name is the 7 bytes from 2
        // and the field name the 4 bytes from 10. Without a closing bracket the whole designation
        // stays the field name.
        if (closing > 1) {
            unsigned char tableName[256];
            SubString(designation, 2, closing - 2, tableName);
            int16_t named = FindTable(tableName);
            // A table name that is not found keeps the path's table, and the field is then looked
            // up there.
            if (named != 0)
                table = named;
            SubString(designation, closing + 1, designation[0] - closing, fieldName);
        }
    }
    int16_t field = FindField(table, fieldName);
    unsigned char text[256] = {0};
    // A field goes before its table: the table's display name is used only when no field matched.
    // With neither, text is still empty and so is the answer. The format plays no part here.
    if (displayName) {
        if (field != 0)
            sDelegate->FieldDisplayName(table, field, text);
        else if (table > 0)
            sDelegate->TableDisplayName(table, text);
        return FromPString(text);
    }
    // The variable is looked up by the whole designation, including a bracketed table name, not by
    // the field part alone.
    if (field == 0)
        return VariableReferenceText(designation, format);
    // A field was found, but without a record there is no value to read, so the reference becomes
    // empty and is not tried as a variable.
    if (recordContext == nullptr)
        return Bytes();
    ValueCell value;
    ResetCell(&value);
    if (!sDelegate->ReadField(table, field, recordContext, &value))
        return Bytes();
    Bytes result = FieldValueText(&value, format);
    ClearValue(&value);
    return result;
}

} // namespace

void SetTextReferenceDelegate(TextReferenceDelegate& delegate)
{
    // Only the address is kept, so the delegate must outlive its use here or be taken out with
    // ResetTextReferenceDelegate.
    sDelegate = &delegate;
}

void ResetTextReferenceDelegate()
{
    sDelegate = &sNullDelegate;
}

int32_t CountTextReferences(Handle text)
{
    int32_t size = TextSize(text);
    int32_t count = 0;
    int32_t open;
    int32_t close;
    // Pairs are counted without nesting, and each search starts after the last ">": "<a<b>c>"
    // counts as one.
    for (int32_t from = 0; from < size && NextPair(reinterpret_cast<const unsigned char*>(*text), size, from, &open, &close);
         from = close + 1)
        ++count;
    return count;
}

void RemoveTextReferences(Handle text)
{
    if (TextSize(text) == 0)
        return;
    int32_t open;
    int32_t close;
    int32_t from = 0;
    // Both the master pointer and the size are read anew on each round, since each deletion
    // shrinks the block.
    while (NextPair(reinterpret_cast<const unsigned char*>(*text), TextSize(text), from, &open, &close)) {
        DeleteBytes(text, open, close - open + 1);
        // After the deletion the unread tail begins at open, and no "<" stands before it, so the
        // scan can go on from there without returning to the start.
        from = open;
    }
}

bool TextHasReference(const unsigned char* characters, int32_t count)
{
    int32_t open;
    int32_t close;
    return characters != nullptr && count > 0 && NextPair(characters, count, 0, &open, &close);
}

void ExpandTextReferences(Handle text, void* tablePath, void* recordContext)
{
    if (TextSize(text) == 0)
        return;
    // Counted once, before anything is inserted, so references brought in by values do not raise
    // the limit. This is what ends a variable whose text refers to itself. With two references the
    // limit is 10: passes 0 to 10 expand, and pass 11 removes what is left.
    int64_t limit = int64_t(kReferencePassesPerReference) * CountTextReferences(text);
    for (int64_t pass = 0;; ++pass) {
        int32_t open;
        int32_t close;
        // This comes before the limit test, so a text that is finished just at the limit is
        // returned untouched.
        if (!FindReference(reinterpret_cast<const unsigned char*>(*text), TextSize(text), &open, &close))
            return;
        if (pass > limit) {
            RemoveTextReferences(text);
            return;
        }
        int32_t length = close - open - 1;
        unsigned char reference[256];
        // An overlong reference is cut for the lookup, yet its whole span is deleted below. The
        // bytes are copied out first because the deletion overwrites them.
        reference[0] = uint8_t(length < kMaxReferenceText ? length : kMaxReferenceText);
        std::memcpy(reference + 1, *text + open + 1, reference[0]);
        DeleteBytes(text, open, close - open + 1);
        if (reference[0] == 0)
            continue;
        // The value may itself hold references; it is inserted as it is and the next pass finds
        // them.
        Bytes value = ReferenceValue(reference, tablePath, recordContext);
        (void)InsertAt(text, open, value.data(), int32_t(value.size()));   // a failure leaves the reference removed
    }
}

void ExpandPStringReferences(unsigned char* string, int16_t maximumLength, void* tablePath, void* recordContext,
    uint8_t resolveListReference)
{
    // This may rewrite the string and its length, so it runs before the block is sized from
    // string[0].
    if (resolveListReference != 0 && string[0] > 0 && string[1] == ':')
        sDelegate->ResolveStringRef(string);
    // The expansion works in a block because the text may grow beyond 255 bytes on the way. If the
    // block cannot be had, the string stays unexpanded.
    OwnedHandle text(NewHandleKeepErr(string[0]));
    if (!text)
        return;
    std::memcpy(*text.Get(), string + 1, string[0]);
    ExpandTextReferences(text.Get(), tablePath, recordContext);
    int32_t length = TextSize(text.Get());
    if (length > 255)
        length = 255;
    // A negative maximum sets no limit other than 255. An expanded text of 300 bytes is cut to
    // 255, and with a maximum of 80 then to 80.
    if (maximumLength >= 0 && length > maximumLength)
        length = maximumLength;
    string[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(string + 1, *text.Get(), size_t(length));
}

namespace {

// Where the first "#" of a default value's text stands that a letter can
// follow (0: none).
int32_t PlaceholderPosition(const unsigned char* string)
{
    // The loop stops before the last character, so string[result + 1] is always inside the string:
    // "A#D" gives 2, "AB#" gives 0.
    for (int32_t i = 1; i < string[0]; ++i)
        if (string[i] == '#')
            return i;
    return 0;
}

} // namespace

uint8_t ExpandDefaultValue(unsigned char* string, int16_t table, void* tableDefinition)
{
    const int32_t hash = PlaceholderPosition(string);
    if (hash == 0)
        return kPlaceholderOther;
    const unsigned char letter = string[hash + 1];
    // A "#" followed by something other than a letter, as in "#1", is ordinary text and stays.
    if (!std::isalpha(letter))
        return kPlaceholderOther;
    switch (letter) {
    case 'D':
    case 'd':
    case 'H':
    case 'h':
    case 'N':
    case 'n': return FillDefaultPlaceholder(string, table, tableDefinition);
    default: break;
    }
    // Another letter: the pair goes.
    std::memmove(string + hash, string + hash + 2, size_t(string[0] - hash - 1));
    // In "A#xB" the "#" is at 2, so one byte moves down and the length goes from 4 to 2, leaving
    // "AB".
    string[0] = uint8_t(string[0] - 2);
    return kPlaceholderOther;
}

uint8_t FillDefaultPlaceholder(unsigned char* string, int16_t table, void* tableDefinition)
{
    const int32_t hash = PlaceholderPosition(string);
    if (hash == 0)
        return kPlaceholderOther;
    unsigned char value[256] = {0};
    uint8_t kind;
    switch (string[hash + 1]) {
    case 'D':
    case 'd': {
        VLocalDateTime now = GetLocalDateTimeNow();
        FormatDate(VDateRecord{now.day, now.month, now.year}, value, kPlaceholderDateFormat);
        kind = kPlaceholderDate;
        break;
    }
    case 'H':
    case 'h': {
        VLocalDateTime now = GetLocalDateTimeNow();
        // The time is passed as seconds since midnight: 13:05:09 is 46800 + 300 + 9 = 47109.
        FormatTime(int32_t(now.hour) * 3600 + now.minute * 60 + now.second, value, kPlaceholderTimeFormat);
        kind = kPlaceholderTime;
        break;
    }
    case 'N':
    case 'n': {
        int32_t number = 0;
        bool known = sDelegate->SequenceNumber(table, tableDefinition, &number);
        // The placeholder shows the number after the one reported, so 41 gives "42". The addition
        // is unsigned because a signed one would be undefined at the largest value.
        PStrFromLong(value, known ? int32_t(uint32_t(number) + 1u) : kSequenceUnavailable);
        kind = kPlaceholderOther;
        break;
    }
    default:
        // Called directly with another letter, this leaves the string unchanged, whereas
        // ExpandDefaultValue removes the pair.
        return kPlaceholderOther;
    }
    unsigned char head[256];
    unsigned char tail[256];
    // Both ends are copied out before the join writes over the string. For "No. #N!" the "#" is at
    // 5: the head is "No. ", the tail is "!", and the value 42 gives "No. 42!". Only the first
    // placeholder is filled.
    SubString(string, 1, hash - 1, head);
    SubString(string, hash + 2, string[0] - hash - 1, tail);
    PStrJoin3(string, head, value, tail);
    return kind;
}

bool InsertBytes(int16_t count, const void* source, Handle text, int16_t offset)
{
    // A null source is refused even for a count of 0; InsertAt refuses a negative count and an
    // offset outside the text.
    return source != nullptr && InsertAt(text, offset, source, count);
}

bool InsertPString(int16_t offset, Handle text, const unsigned char* string)
{
    // The offset comes first here but last in InsertBytes. The length byte is not inserted, only
    // the characters after it.
    return string != nullptr && InsertAt(text, offset, string + 1, string[0]);
}
