/*
 * Reads and writes the language's variables by name for a grid, translating between typed cells
 * and grid values, whose kinds are bare numbers: 1 Boolean, 2 integer, 3 long integer, 5 real, 6
 * time, 7 date, 8 text, 10 picture. Reads go through ReadVariable; writes store a cell under the
 * name again, except Boolean and long integer elements, which are changed inside the array's
 * block. Other methods turn values into editable text and back, check entries, and search stored
 * choice lists. They share the process's variables and the last language error rather than fields
 * of their own.
 */
#include "forms/runtime/GridVariableBinding.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormObject.h"
#include "structure/FormLoader.h"

#include "db/EntryValidation.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/core/TextCompare.h"
#include "framework/core/VStr.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <functional>
#include <memory>

// The buffer needs at least 32 bytes: a length byte and 31 characters. A longer name is cut, so
// two names that agree in their first 31 characters reach the same variable.
void GridVariablePName(const GridVariableName& variable, unsigned char* out)
{
    VStr<31> name;
    name.FromUniChars(reinterpret_cast<const UniChar*>(variable.name.data()), 0,
        int32_t(std::min<size_t>(variable.name.size(), 31)));
    name.ToPString(out, 32, kCharSetMacRoman);
}

// False covers four cases alike: an unbound name, a scope beyond interprocess, a variable that
// does not exist and one that is undefined. Callers that create variables therefore test the
// binding and the scope themselves first, so that false can then only mean there is no value yet.
bool FormGridVariables::ReadVariable(const GridVariableName& variable, ValueCell* cell, int32_t* counter)
{
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return GetVariableByName(nullptr, variable.scope, name, cell, nullptr, nullptr, counter)
        && CellType(cell) != kCellUndefined;
}

// A variable that is no array still answers true, with its kind and stamp but the count and
// current element left at their defaults. The stamp is the variable's change counter, so a caller
// can compare two stamps instead of the elements.
bool FormGridVariables::GetArrayInfo(const GridVariableName& variable, GridArrayInfo* info)
{
    *info = GridArrayInfo();
    ValueCell cell;
    int32_t counter = -1;
    if (!ReadVariable(variable, &cell, &counter))
        return false;
    info->kind = CellType(&cell);
    info->stamp = counter;
    // The count is the last index, not the number of stored elements: element 0 exists besides 1
    // to count, and GetElement accepts it. A negative last index is reported as 0.
    if (IsGridArrayKind(info->kind)) {
        info->count = std::max(0, ArrayLastIndex(&cell));
        info->current = CellWord(&cell, kCellArrayCurrentOffset);
    }
    return true;
}

namespace {

std::u16string FromMac(const unsigned char* text)
{
    // VStr numbers its characters from 1, hence the loop from 1 up to and including the length.
    // The Pascal string's length byte limits the result to 255 characters.
    VStr<255> value;
    value.FromMacPString(text);
    std::u16string out;
    for (int32_t i = 1; i <= value.GetLength(); ++i)
        out.push_back(char16_t(value.GetUniChar(i)));
    return out;
}

// The value of a scalar cell.
void ScalarValue(const ValueCell* cell, GridCellValue* value)
{
    // A cell type without a case leaves the value untouched. GetElement relies on this: it resets
    // the value first and takes a kind still at 0 as nothing read.
    switch (CellType(cell)) {
    case kCellReal:
        value->kind = 5;
        value->number = CellReal(cell, kCellValueOffset);
        break;
    case kCellInteger:
        value->kind = 2;
        value->number = CellWord(cell, kCellValueOffset);
        break;
    case kCellLongint:
        value->kind = 3;
        value->number = CellLong(cell, kCellValueOffset);
        break;
    case kCellTime:
        value->kind = 6;
        value->number = CellLong(cell, kCellValueOffset);
        break;
    case kCellBoolean:
        value->kind = 1;
        value->boolean = cell->bytes[kCellValueOffset] != 0;
        break;
    case kCellDate:
        value->kind = 7;
        // A date is three 16-bit words in a row: day at the offset, month 2 bytes on, year 4 bytes
        // on. ScalarCell writes the same order.
        value->day = CellWord(cell, kCellDateOffset);
        value->month = CellWord(cell, kCellDateOffset + 2);
        value->year = CellWord(cell, kCellDateOffset + 4);
        break;
    default:
        break;
    }
}

// A grid value as a scalar cell of the language (a text made for it);
// false for a kind that has none.
bool ScalarCell(const GridCellValue& value, ValueCell* cell)
{
    // The inverse of ScalarValue, with text added. Only the cell's type and value bytes are set
    // here, so callers reset the cell first; they also clear it afterwards, because kind 8 makes a
    // text value that has to be released.
    switch (value.kind) {
    case 1:
        SetCellType(cell, kCellBoolean);
        cell->bytes[kCellValueOffset] = value.boolean ? 1 : 0;
        return true;
    case 2:
        SetCellType(cell, kCellInteger);
        SetCellWord(cell, kCellValueOffset, int16_t(value.number));
        return true;
    case 3:
        SetCellType(cell, kCellLongint);
        SetCellLong(cell, kCellValueOffset, int32_t(value.number));
        return true;
    case 5:
        SetCellType(cell, kCellReal);
        SetCellReal(cell, kCellValueOffset, value.number);
        return true;
    case 6:
        SetCellType(cell, kCellTime);
        SetCellLong(cell, kCellValueOffset, int32_t(value.number));
        return true;
    case 7:
        SetCellType(cell, kCellDate);
        SetCellWord(cell, kCellDateOffset, value.day);
        SetCellWord(cell, kCellDateOffset + 2, value.month);
        SetCellWord(cell, kCellDateOffset + 4, value.year);
        return true;
    case 8: {
        // Mac Roman, at most 255 characters (a cell's text edit is cut
        // there).
        VStr<255> text;
        text.FromUniChars(reinterpret_cast<const UniChar*>(value.text.data()), 0,
            int32_t(std::min<size_t>(value.text.size(), 255)));
        unsigned char pascal[256] = {};
        text.ToPString(pascal, sizeof pascal, kCharSetMacRoman);
        PStringToTextValue(pascal, cell);
        return true;
    }
    default:
        return false;
    }
}

// Where the bytes of element index of a long integer array lie, or null
// when the block does not hold them.
uint8_t* LongElement(const ValueCell* cell, int32_t index)
{
    // The block holds 4 bytes an element, counted from element 0. Index 2 starts at byte 8 and
    // needs a block of at least 12 bytes. The pointer goes into a relocatable block, so it is to
    // be used at once, before a call that could move memory.
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    if (block == nullptr || *block == nullptr || index < 0)
        return nullptr;
    if (int64_t(index + 1) * 4 > TbGetHandleSize(block))
        return nullptr;
    return reinterpret_cast<uint8_t*>(*block) + int64_t(index) * 4;
}

} // namespace

// Reads one element, or the variable itself when the index is kGridWholeVariable. The value is
// reset first, so after a failure it holds no leftovers of an earlier read. An array asked for as
// a whole gives false, since ScalarValue has no case for it.
bool FormGridVariables::GetElement(const GridVariableName& variable, int32_t index, GridCellValue* value)
{
    *value = GridCellValue();
    ValueCell cell;
    int32_t counter = 0;
    if (!ReadVariable(variable, &cell, &counter))
        return false;
    const uint8_t type = CellType(&cell);
    if (index == kGridWholeVariable) {
        ScalarValue(&cell, value);
        return value->kind != 0;
    }
    if (!IsGridArrayKind(type) || index < 0 || index > ArrayLastIndex(&cell))
        return false;
    // Text and string elements come as Pascal text through a 256-byte buffer, so at most 255
    // characters of an element reach the grid.
    if (type == kCellTextArray || type == kCellStringArray) {
        unsigned char text[256] = {};
        ValueToText(&cell, index, text, sizeof text, 0);
        value->kind = 8;
        value->text = FromMac(text);
        return true;
    }
    // Only the kind is reported for a picture; the picture itself is not carried in the value.
    if (type == kCellPictureArray) {
        value->kind = 10;
        return true;
    }
    ValueCell element;
    GetArrayElementValue(&cell, index, -1, /*copy=*/false, &element);
    ScalarValue(&element, value);
    // The kind follows the array's type here, whatever scalar type the element's cell was given,
    // so the elements of a long integer array are reported as kind 3.
    if (type == kCellLongintArray)
        value->kind = 3;
    return value->kind != 0;
}

// Takes one of four ways: the whole variable replaced by a number, a bit set in a Boolean array,
// four bytes copied into a long integer array, or the language's own element store for everything
// else. Only the first and the last store the variable by name afterwards.
bool FormGridVariables::SetElement(const GridVariableName& variable, int32_t index, const GridCellValue& value)
{
    ValueCell cell;
    int32_t counter = 0;
    if (index == kGridWholeVariable) {
        // A header's sort state, stored as the variable's type holds it: a
        // real, an integer or a long integer; an undefined variable
        // becomes a long integer, one of any other type stays as it is.
        if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
            return false;
        // This default also serves a variable that does not exist yet, as ReadVariable then fails
        // and the type stays a long integer. A sort state of 2 thus creates a long integer 2,
        // while a variable already holding a real gets 2.0.
        uint8_t type = kCellLongint;
        if (ReadVariable(variable, &cell, &counter)) {
            type = CellType(&cell);
            if (type == kCellUndefined)
                type = kCellLongint;
            else if (type != kCellReal && type != kCellInteger && type != kCellLongint)
                return true;
        }
        ValueCell number;
        ResetCell(&number);
        SetCellType(&number, type);
        if (type == kCellReal)
            SetCellReal(&number, kCellValueOffset, value.number);
        else if (type == kCellInteger)
            SetCellWord(&number, kCellValueOffset, int16_t(value.number));
        else
            SetCellLong(&number, kCellValueOffset, int32_t(value.number));
        unsigned char name[256] = {};
        GridVariablePName(variable, name);
        return SetVariableByName(nullptr, variable.scope, name, &number);
    }
    if (!ReadVariable(variable, &cell, &counter) || index < 0 || index > ArrayLastIndex(&cell))
        return false;
    const uint8_t type = CellType(&cell);
    Handle block = CellHandle(&cell, kCellArrayBlockOffset);
    if (type == kCellBooleanArray) {
        // Boolean elements are packed eight to a byte, lowest bit first. Index 10 lies in byte 1
        // (10 / 8) under the mask 4 (1 << 2), so the block must have at least 2 bytes.
        if (block == nullptr || *block == nullptr || index / 8 >= TbGetHandleSize(block))
            return false;
        auto* bytes = reinterpret_cast<uint8_t*>(*block);
        const uint8_t bit = uint8_t(1u << (index % 8));
        bytes[index / 8] = value.boolean ? uint8_t(bytes[index / 8] | bit) : uint8_t(bytes[index / 8] & ~bit);
        return true;
    }
    // Text is kept out of this shortcut because its number field does not hold what was typed; it
    // goes to the element store below to be converted. Other kinds give their number with the
    // fraction cut off: 3.7 is stored as 3.
    if (type == kCellLongintArray && value.kind != 8) {
        uint8_t* at = LongElement(&cell, index);
        if (at == nullptr)
            return false;
        const int32_t n = int32_t(value.number);
        std::memcpy(at, &n, 4);
        return true;
    }
    // Every other element through the language's element store, which
    // converts the value to the array's type; a value it cannot convert
    // (a number for a picture element) leaves the element as it was.
    ValueCell scalar;
    ResetCell(&scalar);
    if (!ScalarCell(value, &scalar))
        return false;
    ProcessVariables* state = CurrentProcessVariables();
    if (state == nullptr) {
        ClearValue(&scalar);
        return false;
    }
    // ArrayElementAssign is not passed an index; the element is named through the process's
    // current index. Both fields are put back right after the call, whether or not it stored, so
    // that a method in progress finds its own position unchanged.
    const int32_t savedIndex = state->currentIndex;
    const int32_t savedElement = state->currentElement;
    state->currentIndex = index;
    state->currentElement = -1;
    const int16_t savedError = LastLanguageError;
    const bool stored = ArrayElementAssign(&cell, &scalar);
    state->currentIndex = savedIndex;
    state->currentElement = savedElement;
    if (!stored)
        LastLanguageError = savedError;   // a refused value is the editor's to report
    // Cleared before the result is looked at, so that a text made by ScalarCell is released after
    // a refusal as well.
    ClearValue(&scalar);
    if (!stored)
        return false;
    // The variable's change counter moves on: the grid sees its change.
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return SetVariableByName(nullptr, variable.scope, name, &cell);
}

// Changes which element is current, not the elements. Index 0 is accepted. The limit of 32767
// comes from the cell, which keeps the current element in a signed 16-bit word.
bool FormGridVariables::SetCurrentElement(const GridVariableName& variable, int32_t index)
{
    ValueCell cell;
    int32_t counter = 0;
    if (!ReadVariable(variable, &cell, &counter) || !IsGridArrayKind(CellType(&cell)) || index < 0
        || index > ArrayLastIndex(&cell) || index > 32767)
        return false;
    // Nothing is stored when the element is current already, so repeating the same selection does
    // not count as a change of the variable.
    if (CellWord(&cell, kCellArrayCurrentOffset) == index)
        return true;
    SetCellWord(&cell, kCellArrayCurrentOffset, int16_t(index));
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return SetVariableByName(nullptr, variable.scope, name, &cell, /*marker: kept*/ -1, &counter);
}

// Makes an array without elements, and only where no value exists: a variable that is defined,
// even with another type, is left alone and the answer is false. ResizeArray is the call that
// replaces such a value.
bool FormGridVariables::CreateArray(const GridVariableName& variable, uint8_t kind)
{
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess || !IsGridArrayKind(kind))
        return false;
    ValueCell cell;
    int32_t counter = 0;
    if (ReadVariable(variable, &cell, &counter))
        return false;   // defined already
    ValueCell made;
    ResetCell(&made);
    SetCellType(&made, kCellUndefined);
    if (!DeclareArrayVariable(&made, kind, 0, /*silent=*/true, 80, /*force=*/true))
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return SetVariableByName(nullptr, variable.scope, name, &made);
}

bool FormGridVariables::ResizeArray(const GridVariableName& variable, uint8_t kind, int32_t count)
{
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess || !IsGridArrayKind(kind) || count < 0)
        return false;
    ValueCell cell;
    int32_t counter = 0;
    // A variable without a value starts from an undefined cell, so DeclareArrayVariable builds a
    // new array of the count. Otherwise it works on the cell just read, which is how the existing
    // elements are kept.
    if (!ReadVariable(variable, &cell, &counter)) {
        ResetCell(&cell);
        SetCellType(&cell, kCellUndefined);
    }
    // An array of the kind keeps its elements (new ones empty); anything
    // else the variable held is released and replaced by a new array.
    if (!DeclareArrayVariable(&cell, kind, count, /*silent=*/true, 80, /*force=*/false))
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return SetVariableByName(nullptr, variable.scope, name, &cell);
}

// Replaces whatever the variable held by a new text array and leaves no element current. The size
// limit matches the largest index SetCurrentElement accepts.
bool FormGridVariables::FillTextArray(const GridVariableName& variable, const std::vector<std::u16string>& texts)
{
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess || texts.size() > 32767)
        return false;
    ValueCell made;
    ResetCell(&made);
    SetCellType(&made, kCellUndefined);
    if (!DeclareArrayVariable(&made, kCellTextArray, int32_t(texts.size()), /*silent=*/true, 80, /*force=*/true))
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    // The array has to be stored before it is filled, because SetElement finds it again by name.
    // If an element then fails, the variable keeps the new array with the texts set so far; the
    // former value does not come back.
    if (!SetVariableByName(nullptr, variable.scope, name, &made))
        return false;
    // Texts count from 0 and elements from 1: texts[0] goes to element 1, and element 0 stays as
    // it was declared.
    for (size_t i = 0; i < texts.size(); ++i) {
        GridCellValue value;
        value.kind = 8;
        value.text = texts[i];
        if (!SetElement(variable, int32_t(i + 1), value))
            return false;
    }
    return SetCurrentElement(variable, 0);
}

namespace {

// A stored list's nesting is bounded when it is read; this only guards the
// walk.
constexpr int32_t kMaxListTextDepth = 64;

// Adds an item, then its sub-list, then the next item. A list of A, with A1 and A2 below it, and B
// gives A, A1, A2, B. Only nesting uses recursion, so a long flat list does not deepen the stack;
// sub-lists deeper than the limit are skipped.
void AppendItemTexts(const hier::HListItem* item, std::vector<std::u16string>* texts, int32_t depth)
{
    if (depth > kMaxListTextDepth)
        return;
    for (; item != nullptr; item = item->next) {
        texts->push_back(FromMac(item->text));
        AppendItemTexts(hier::HListChildren(item), texts, depth + 1);
    }
}

// The first item (in list order, sub-lists after their item) that matches.
const hier::HListItem* FindItem(const hier::HListItem* item,
    const std::function<bool(const hier::HListItem&)>& matches, int32_t depth)
{
    if (depth > kMaxListTextDepth)
        return nullptr;
    for (; item != nullptr; item = item->next) {
        if (matches(*item))
            return item;
        if (const hier::HListItem* found = FindItem(hier::HListChildren(item), matches, depth + 1))
            return found;
    }
    return nullptr;
}

// The reference and text of the first item of a stored choice list that
// matches; false for -1, a list that cannot be loaded, or no match.
bool FindStoredListItem(int16_t list, const std::function<bool(const hier::HListItem&)>& matches,
    int32_t* reference, std::u16string* text)
{
    // Here -1 stands for no list, so nothing is loaded.
    if (list == -1)
        return false;
    auto record = std::make_unique<hier::HListRecord>();
    hier::HListInit(record.get(), 0, 255);
    bool found = false;
    if (LoadChoiceListIntoHList(list, record.get(), /*takeEditable=*/false) == 0)
        if (const hier::HListItem* item = FindItem(record->firstItem, matches, 0)) {
            *reference = item->reference;
            *text = FromMac(item->text);
            found = true;
        }
    hier::HListDispose(record.get());
    return found;
}

} // namespace

// The value's kind picks the check, and each check gets the same two lists. The three number kinds
// share one check, and text is converted to Mac Roman before it is compared.
bool FormGridVariables::AcceptListEntry(int16_t requiredList, int16_t excludedList, const GridCellValue& value)
{
    EntryConstraints constraints;
    constraints.requiredList = requiredList;
    constraints.excludedList = excludedList;
    switch (value.kind) {
    case 2:
    case 3:
    case 5:
        return CheckNumberEntry(value.number, constraints);
    case 6:
        return CheckTimeEntry(int32_t(value.number), constraints);
    case 7: {
        VDateRecord date = {};
        date.day = value.day;
        date.month = value.month;
        date.year = value.year;
        return CheckDateEntry(date, constraints);
    }
    case 8:
        return CheckTextEntry(MacTextOfTextEditUnits(value.text), constraints);
    default:
        return true;   // Booleans and pictures are no list's values
    }
}

// Gives the text an editor starts with. Text passes through unchanged, without the 255-character
// cut ScalarCell makes; other kinds go through a cell and the language's conversion. The output is
// not touched when the answer is false, as for a picture.
bool FormGridVariables::EditText(const GridCellValue& value, uint8_t dateFormat, std::u16string* text)
{
    if (value.kind == 8) {
        *text = value.text;
        return true;
    }
    if (value.kind == 7 && value.day == 0 && value.month == 0 && value.year == 0) {
        text->clear();   // the empty date is typed into as nothing
        return true;
    }
    ValueCell cell;
    ResetCell(&cell);
    if (!ScalarCell(value, &cell))
        return false;
    std::string mac;
    // A date is typed into as a field's is in the column's date format.
    const unsigned char format[3] = {uint8_t(dateFormat != 0 ? 1 : 0), dateFormat, 0};
    // The first byte of the format counts the characters after it: date format 4 gives 1, 4, 0,
    // and format 0 gives a count of 0.
    const bool converted = ValueToEditText(cell, GetDateEditFormat(nullptr, format), &mac);
    ClearValue(&cell);
    if (!converted)
        return false;
    *text = TextEditUnitsOfMacText(mac);
    return true;
}

// Turns typed text into a value of the column's kind, the way back from EditText. The three
// answers differ for the caller: not read means the kind cannot be typed, refused means the text
// or a list check failed, and only taken changes the value.
int32_t FormGridVariables::ReadEntry(const std::u16string& text, int32_t kind, int16_t requiredList,
    int16_t excludedList, GridCellValue* value)
{
    EntryValue entry;
    switch (kind) {
    case 2: entry.type = kEntryInteger; break;
    case 3: entry.type = kEntryLongint; break;
    case 5: entry.type = kEntryReal; break;
    case 6: entry.type = kEntryTime; break;
    case 7: entry.type = kEntryDate; break;
    case 8:
        // The length of 255 agrees with the cut ScalarCell makes when the text is later stored in
        // an element.
        entry.type = kEntryFixedString;
        entry.fieldLength = 255;
        break;
    default:
        return kGridEntryNotRead;   // Booleans and pictures are not typed
    }
    EntryConstraints constraints;
    constraints.requiredList = requiredList;
    constraints.excludedList = excludedList;
    // The conversion shows why a text is refused.
    if (!ValidateEntryText(MacTextOfTextEditUnits(text), &entry, /*quiet=*/false, constraints))
        return kGridEntryRefused;
    *value = GridCellValue();
    value->kind = kind;
    switch (kind) {
    case 2: value->number = entry.integer; break;
    case 3: value->number = entry.longint; break;
    case 5: value->number = entry.real; break;
    // A validated time is delivered in the long integer field, so kinds 3 and 6 read the same
    // member.
    case 6: value->number = entry.longint; break;
    case 7:
        value->day = entry.date.day;
        value->month = entry.date.month;
        value->year = entry.date.year;
        break;
    default:
        value->text = TextEditUnitsOfMacText(entry.text);
        break;
    }
    return kGridEntryTaken;
}

// The texts are emptied first, so a failed load does not leave those of an earlier list. True with
// no texts means the list was loaded but has no items.
bool FormGridVariables::LoadListTexts(int16_t list, std::vector<std::u16string>* texts)
{
    texts->clear();
    if (list == -1)
        return false;
    auto record = std::make_unique<hier::HListRecord>();
    hier::HListInit(record.get(), 0, 255);
    const bool loaded = LoadChoiceListIntoHList(list, record.get(), /*takeEditable=*/false) == 0;
    if (loaded)
        AppendItemTexts(record->firstItem, texts, 0);
    hier::HListDispose(record.get());
    return loaded;
}

// When several items carry the same reference, the first in list order gives the text. The
// reference found is the one asked for, so it is dropped.
bool FormGridVariables::FindListItemText(int16_t list, int32_t reference, std::u16string* text)
{
    text->clear();
    int32_t found = 0;
    return FindStoredListItem(
        list, [reference](const hier::HListItem& item) { return item.reference == reference; }, &found, text);
}

// The comparison is made on Mac Roman Pascal strings, whose length byte ends at 255; a longer text
// cannot equal an item's and is turned away before the copy. Of items with equal texts, the first
// gives its reference.
bool FormGridVariables::FindListItemReference(int16_t list, const std::u16string& text, int32_t* reference)
{
    const std::string mac = MacTextOfTextEditUnits(text);
    if (mac.size() > 255)
        return false;
    unsigned char wanted[256] = {};
    wanted[0] = uint8_t(mac.size());
    std::memcpy(wanted + 1, mac.data(), mac.size());
    std::u16string found;
    return FindStoredListItem(
        list, [&wanted](const hier::HListItem& item) { return CompareNameOrRef(item.text, wanted) == 0; },
        reference, &found);
}

std::u16string FormGridVariables::ResolveText(const std::u16string& text)
{
    // Only a text that begins with a colon is taken as a reference to resolve; others, the empty
    // one included, come back without a conversion to Mac Roman and back.
    if (text.empty() || text[0] != u':')
        return text;
    const std::string mac = MacTextOfTextEditUnits(text);
    if (mac.size() > 255)
        return text;
    unsigned char title[256] = {};
    title[0] = uint8_t(mac.size());
    std::memcpy(title + 1, mac.data(), mac.size());
    // Resolved in place: the 256-byte buffer holds the reference before the call and the result
    // after it, which is why a reference over 255 bytes is returned as it was.
    ResolveStringRef(title);
    return FromMac(title);
}

bool FormGridVariables::ErrorPending()
{
    // A value refused in SetElement does not show up here, because that method puts the former
    // error number back.
    return LastLanguageError != 0;
}
