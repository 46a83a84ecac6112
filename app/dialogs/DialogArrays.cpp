// Array variables of the program's dialogs.
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogArrayValues.h"
#include "forms/runtime/HierListView.h"
#include "language/commands/ArrayCommands.h"

#include "app/dialogs/DialogLayer.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/ArrayCommands.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/HierFieldLists.h"
#include "language/runtime/VisibleFieldLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"

#include "db/StructureSync.h"
#include "db/TableTitles.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/FieldTypes.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Reads and changes dialog variables that hold arrays or hierarchical lists, found by name in the
// record's variables. A read gives a shallow copy of the cell, whose handles still belong to the
// variable. Two paths lead back: a newly built value goes through StoreReleasingOld, which
// releases what was there, while a cell changed in place is set directly, because releasing the
// old copy would free storage both share. Fills from resources, menus, text or the open structure
// gather strings first and then build one text array. A list variable holds just a reference
// number, and the list must be laid out before its row positions are used.
constexpr size_t kElementCapacity = 255;
constexpr char kReturn = '\r';
constexpr char kTab = '\t';

// Bytes that end or separate elements: below 32, or above 127 (a signed
// byte below 32).
bool IsControlByte(char c)
{
    return int8_t(c) < 32;
}

// Writes a length byte and at most 31 characters, so out must have room for 32 bytes. Names that
// agree in their first 31 characters lead to the same variable.
void ToPascalName(const std::string& name, unsigned char* out)
{
    const size_t n = std::min<size_t>(name.size(), 31);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, name.data(), n);
}

// The variable's value (a shallow copy); false when it has none.
bool ReadVariable(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    // The handles in the copy stay the variable's own: a caller must not release the cell, and
    // after an operation that resizes the array it has to set the cell back, or the variable keeps
    // an outdated one.
    if (record == nullptr || record->variables == nullptr || name.empty())
        return false;
    unsigned char variable[32];
    ToPascalName(name, variable);
    return record->variables->GetValue(variable, cell);
}

// Stores the cell as the variable's value and releases what the variable
// held before; a refused store releases the new value instead.
void StoreReleasingOld(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    // The cell is given up on every path: stored, or released here when there is no variable to
    // take it. Callers must not use or release its contents afterwards.
    if (record == nullptr || record->variables == nullptr || name.empty()) {
        ClearValue(cell);
        return;
    }
    unsigned char variable[32];
    ToPascalName(name, variable);
    ValueCell old;
    // The old value is read before the store, since SetValue replaces it, and released only once
    // the store has succeeded. The new cell must not share handles with the old one, or the
    // variable would be left with freed storage.
    const bool hadOld = record->variables->GetValue(variable, &old);
    if (!record->variables->SetValue(variable, cell)) {
        ClearValue(cell);
        return;
    }
    if (hadOld)
        ClearValue(&old);
}

// Null stands both for an empty text and for a failed allocation; a caller tells them apart by
// looking at the text, as MakeTextArrayCell does. The caller owns the new handle.
Handle TextHandle(const std::string& text)
{
    if (text.empty())
        return nullptr;
    Handle h = TbNewHandle(int32_t(text.size()));
    if (h != nullptr)
        std::memcpy(*h, text.data(), text.size());
    return h;
}

// An element is a 16-bit length followed at byte 2 by the text's handle; both are copied out with
// memcpy because the handle need not be aligned there. The shorter of the stored length and the
// handle's real size counts: length 10 over a 6-byte handle gives 6 characters.
std::string ElementText(const uint8_t* element)
{
    int16_t length;
    std::memcpy(&length, element, sizeof length);
    Handle text;
    std::memcpy(&text, element + 2, sizeof text);
    if (length <= 0 || text == nullptr || *text == nullptr)
        return {};
    const int32_t held = std::min<int32_t>(length, TbGetHandleSize(text));
    return std::string(*text, size_t(std::max(held, 0)));
}

} // namespace

// --- readers ---

std::vector<std::string> ReadStringListItems(const uint8_t* data, size_t size)
{
    // The data is a 16-bit count in host byte order, then strings that each start with a length
    // byte. For a count of 2 and a first string "abc", the length 3 stands at offset 2, the text
    // at 3 to 5, and the next length at 6.
    std::vector<std::string> items;
    if (data == nullptr || size < 2)
        return items;
    int16_t count;
    std::memcpy(&count, data, sizeof count);
    size_t at = 2;
    for (int16_t i = 0; i < count && at < size; ++i) {
        const size_t length = data[at];
        // An empty string ends the list, as does one whose length runs past the data; the items
        // read so far are kept. The count is therefore an upper limit, not a promise.
        if (length == 0 || at + 1 + length > size)
            break;
        items.emplace_back(reinterpret_cast<const char*>(data + at + 1), length);
        at += 1 + length;
    }
    return items;
}

std::vector<std::string> ReadTextListEntries(const uint8_t* data, size_t size)
{
    // The data is a 16-bit count, then texts that each end with a zero byte. Unlike in
    // ReadStringListItems, an empty entry is kept and does not end the list.
    std::vector<std::string> entries;
    if (data == nullptr || size < 2)
        return entries;
    int16_t count;
    std::memcpy(&count, data, sizeof count);
    size_t at = 2;
    for (int16_t i = 0; i < count && at < size; ++i) {
        const void* zero = std::memchr(data + at, 0, size - at);
        // A last entry without its zero byte runs to the end of the data. The position then
        // becomes size + 1, which the loop condition treats as finished.
        const size_t end = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
        entries.emplace_back(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
    }
    return entries;
}

std::vector<std::string> SplitTextForArray(const char* text, size_t size, int16_t mode)
{
    // Cuts the text by mode in a single pass, with the position shared by the two helpers below.
    // An unknown mode or a null text gives no elements. An empty text gives none either, except by
    // columns, where one empty element comes back.
    std::vector<std::string> elements;
    if (text == nullptr)
        return elements;
    size_t at = 0;
    const auto skipControl = [&]() {
        while (at < size && IsControlByte(text[at]))
            ++at;
    };
    // Moves past the rest of the line and then past the return with the control bytes after it, so
    // a run of returns counts as one line end.
    const auto skipLine = [&]() {
        while (at < size && text[at] != kReturn)
            ++at;
        skipControl();
    };
    switch (mode) {
    // The first element starts at the first byte: control bytes are
    // skipped only after an element.
    case kSplitLines:
        while (at < size) {
            std::string element;
            // A line longer than 255 bytes is not cut off: the loop stops at the capacity and the
            // rest starts the next element, so 300 bytes before a return give elements of 255 and
            // 45. Blank lines between others give no elements, since skipControl takes all their
            // returns at once.
            while (at < size && text[at] != kReturn && element.size() < kElementCapacity)
                element += text[at++];
            elements.push_back(element);
            skipControl();
        }
        break;
    case kSplitFirstColumn:
        while (at < size) {
            std::string element;
            while (at < size && text[at] != kTab && element.size() < kElementCapacity)
                element += text[at++];
            elements.push_back(element);
            skipLine();
        }
        break;
    case kSplitColumns: {
        // The first line alone fixes the number of columns: its tabs plus one. Fields beyond that
        // number in later lines are passed over by skipLine.
        size_t columns = 1;
        for (size_t i = 0; i < size && text[i] != kReturn; ++i)
            columns += text[i] == kTab ? 1 : 0;
        elements.assign(columns, std::string());
        // Turns rows into columns: each element gathers one column, with a tab after each value.
        // "a", tab, "b", return, "c", tab, "d" gives two elements, the first "a", tab, "c", tab
        // and the second "b", tab, "d", tab.
        while (at < size) {
            for (size_t column = 0; column < columns; ++column) {
                std::string& element = elements[column];
                while (at < size && !IsControlByte(text[at])) {
                    // A full element takes no more characters, but the position still moves on, so
                    // the fields after it stay in their own columns.
                    if (element.size() < kElementCapacity)
                        element += text[at];
                    ++at;
                }
                if (element.size() < kElementCapacity)
                    element += kTab;
                if (at < size && text[at] == kTab)
                    ++at;
                else
                    break;
            }
            skipLine();
        }
        break;
    }
    case kSplitFirstLineFields:
        // Stops at the first return. Two tabs in a row give an empty element between them, while a
        // tab at the very end of the text adds none: "a", tab, tab, "b" gives three elements, "a"
        // and a tab alone give one.
        while (at < size && text[at] != kReturn) {
            std::string element;
            while (at < size && text[at] != kTab && text[at] != kReturn && element.size() < kElementCapacity)
                element += text[at++];
            elements.push_back(element);
            // The rest of a field longer than an element becomes the next.
            if (at < size && text[at] == kTab)
                ++at;
        }
        break;
    default:
        break;
    }
    return elements;
}

// --- cells ---

int32_t GetArrayValueSize(const ValueCell* cell)
{
    // -1 means "no array", so callers can tell it from an empty array's 0. A negative stored count
    // is read as 0.
    if (cell == nullptr || !IsArrayCellType(CellType(cell)))
        return -1;
    return std::max(CellLong(cell, kCellArrayLastOffset), int32_t(0));
}

bool MakeTextArrayCell(const std::vector<std::string>& elements, ValueCell* cell)
{
    // The cell becomes an array only at the end, so after a failed allocation it stays reset and
    // holds nothing to release. What it held before is not released here; that is left to the
    // caller.
    ResetCell(cell);
    // At most 32000 elements are taken, and the rest are dropped. The block gets one slot more
    // than that for element 0, and being cleared it starts with every length 0 and every handle
    // null, which ElementText reads as empty.
    const size_t count = std::min<size_t>(elements.size(), 32000);
    Handle block = TbNewHandleClear(int32_t((count + 1) * size_t(kCellTextElementSize)));
    if (block == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        // The cut to 32000 characters keeps the length within the 16 bits an element has for it.
        const std::string text = elements[i].substr(0, 32000);
        Handle h = TextHandle(text);
        if (h == nullptr && !text.empty())
            continue;   // short of memory: the element stays empty
        const int16_t length = h != nullptr ? int16_t(text.size()) : 0;
        // The block is dereferenced again for each element, after its text handle was allocated:
        // an allocation may move the block, and a pointer kept from before would then be stale.
        // The i + 1 leaves slot 0 free, so elements[0] becomes element 1.
        uint8_t* element = reinterpret_cast<uint8_t*>(*block) + (i + 1) * size_t(kCellTextElementSize);
        std::memcpy(element, &length, sizeof length);
        std::memcpy(element + 2, &h, sizeof h);
    }
    SetCellType(cell, kCellTextArray);
    SetCellLong(cell, kCellArrayLastOffset, int32_t(count));
    SetCellHandle(cell, kCellArrayBlockOffset, block);
    SetCellWord(cell, kCellArrayCurrentOffset, 0);
    return true;
}

std::vector<std::string> TextArrayElements(const ValueCell* cell)
{
    // Copies the texts out, leaving element 0 aside, so the result does not depend on the cell
    // afterwards. It reads two layouts: a text array's slots hold a length and a handle, a string
    // array's hold the characters themselves.
    std::vector<std::string> elements;
    if (cell == nullptr)
        return elements;
    const uint8_t type = CellType(cell);
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    if ((type != kCellTextArray && type != kCellStringArray) || block == nullptr || *block == nullptr)
        return elements;
    const int32_t last = CellLong(cell, kCellArrayLastOffset);
    const int32_t size = TbGetHandleSize(block);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*block);
    if (type == kCellTextArray) {
        // Checks each slot against the block's real size, so a count larger than the block ends
        // the list early instead of reading past it.
        for (int32_t i = 1; i <= last && (i + 1) * kCellTextElementSize <= size; ++i)
            elements.push_back(ElementText(bytes + i * kCellTextElementSize));
        return elements;
    }
    if (size < kCellStringArrayHeader)
        return elements;
    // A string array's block starts with its slot size, which includes the length byte; a size of
    // zero or less cannot be walked and gives no elements.
    int16_t slot;
    std::memcpy(&slot, bytes, sizeof slot);
    if (slot <= 0)
        return elements;
    for (int32_t i = 1; i <= last; ++i) {
        // Slot 0 follows the header directly. With a slot size of 81, element 2 starts 162 bytes
        // after the header and holds at most 80 characters, whatever its length byte says.
        const int32_t at = kCellStringArrayHeader + i * slot;
        if (at + slot > size)
            break;
        const size_t length = std::min<size_t>(bytes[at], size_t(slot - 1));
        elements.emplace_back(reinterpret_cast<const char*>(bytes + at + 1), length);
    }
    return elements;
}

// --- arrays of every kind ---

namespace {

bool IsNumberArray(uint8_t type)
{
    return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
}

bool IsTextArray(uint8_t type)
{
    return type == kCellTextArray || type == kCellStringArray;
}

// Whether an array of the type takes a value of the cell's type.
bool Takes(uint8_t arrayType, uint8_t valueType)
{
    // The test is strict, with no conversion between families: a number goes into a real, integer
    // or long-integer array but not into a Boolean one, and a string cell into both kinds of text
    // array. Any kind not named here is refused, so StoreElement then changes nothing.
    switch (valueType) {
    case kCellLongint:
    case kCellReal:
        return IsNumberArray(arrayType);
    case kCellDate: return arrayType == kCellDateArray;
    case kCellBoolean: return arrayType == kCellBooleanArray;
    case kCellPicture: return arrayType == kCellPictureArray;
    case kCellString: return IsTextArray(arrayType);
    default: return false;
    }
}

// Element n of the variable's array becomes the value (appended when n is
// below 1 or beyond the count), the variable keeping its selection.
void StoreElement(DialogRecord* record, const std::string& name, int32_t n, const ValueCell& value)
{
    // Works on the shallow copy and refuses a mismatched value before anything is resized. The
    // value stays the caller's: this function does not release it.
    ValueCell cell;
    if (!ReadVariable(record, name, &cell) || !Takes(CellType(&cell), CellType(&value)))
        return;
    const int32_t last = GetArrayValueSize(&cell);
    // Element 0 is written in place; a negative n or one past the end goes to a new last element.
    // With 3 elements, both -1 and 9 store into element 4.
    if (n < 0 || n > last) {
        // Grows the array by one through the language's own declaration, silently. If that fails,
        // the variable is not set again and the value is not stored.
        if (!DeclareArrayVariable(&cell, kCellUndefined, last + 1, /*silent=*/true, 0, /*force=*/false))
            return;
        n = last + 1;
        unsigned char variable[32];
        ToPascalName(name, variable);
        // The block may have moved: the variable takes the resized array.
        (void)record->variables->SetValue(variable, &cell);
    }
    (void)StoreArrayElement(&cell, n, &value); // type and index checked above
}

ValueCell LongCell(int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

ValueCell RealCell(double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    return cell;
}

// Holds the text inside the cell behind a length byte, so it is cut to 255 characters and there is
// nothing to release afterwards.
ValueCell StringCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellString);
    const size_t n = std::min<size_t>(text.size(), kElementCapacity);
    cell.bytes[kCellValueOffset] = uint8_t(n);
    std::memcpy(cell.bytes + kCellValueOffset + 1, text.data(), n);
    return cell;
}

} // namespace

// --- by variable name ---

void FillDialogArray(DialogRecord* record, const std::string& name, const std::vector<std::string>& elements)
{
    // Builds the whole array before touching the variable, so when memory is short the old
    // contents stay. On success they are released, whatever kind they were, and the selection
    // starts at 0.
    ValueCell cell;
    if (MakeTextArrayCell(elements, &cell))
        StoreReleasingOld(record, name, &cell);
}

void ClearDialogTextArray(DialogRecord* record, const std::string& name)
{
    FillDialogArray(record, name, {});
}

// Copies the characters, up to 32767 of them, and leaves the handle to the caller. A null or
// unloaded handle stores an empty text rather than doing nothing.
void SetDialogArrayElementTextHandle(DialogRecord* record, const std::string& name, int32_t n, Handle text)
{
    constexpr int32_t kTextMax = 32767;
    if (text == nullptr || *text == nullptr) {
        SetDialogArrayElementText(record, name, n, std::string());
        return;
    }
    const int32_t size = std::clamp(TbGetHandleSize(text), int32_t(0), kTextMax);
    SetDialogArrayElementText(record, name, n, std::string(*text, size_t(size)));
}

// Sorts the array's own block through the shallow copy. Only the sign of order counts: -5 sorts as
// -1, while 0 and 7 both sort as 1.
bool SortDialogArray(DialogRecord* record, const std::string& name, int32_t order)
{
    ValueCell cell;
    // The range test relies on the array kinds having consecutive numbers from real to Boolean; a
    // variable of another type answers false.
    if (!ReadVariable(record, name, &cell) || CellType(&cell) < kCellRealArray || CellType(&cell) > kCellBooleanArray)
        return false;
    SortedArray sorted;
    sorted.cell = &cell;
    sorted.direction = order < 0 ? int8_t(-1) : int8_t(1);
    if (SortMultipleArrays(&sorted, 1) != 0)
        return false;
    unsigned char variable[32];
    ToPascalName(name, variable);
    // The elements moved in their block; the variable keeps the cell.
    (void)record->variables->SetValue(variable, &cell);
    return true;
}

std::vector<std::string> DialogTextArray(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    return ReadVariable(record, name, &cell) ? TextArrayElements(&cell) : std::vector<std::string>();
}

void SetDialogArrayElementText(DialogRecord* record, const std::string& name, int32_t n, const std::string& text)
{
    ValueCell cell;
    if (!ReadVariable(record, name, &cell))
        return;
    // A string array goes through StoreElement with a string cell. A text array cannot take that
    // way without losing everything past 255 characters, so it is changed with the array functions
    // below.
    if (CellType(&cell) == kCellStringArray) {
        StoreElement(record, name, n, StringCell(text));   // cut to the element size
        return;
    }
    if (CellType(&cell) != kCellTextArray)
        return;
    // A text may be longer than a string cell holds: it goes in as a text.
    const int32_t last = GetArrayValueSize(&cell);
    // The same index rule as in StoreElement: 0 to the count changes that element, anything else
    // appends.
    const bool stored = n < 0 || n > last ? AppendTextArrayElement(&cell, text) : SetTextArrayElement(&cell, n, text);
    if (!stored)
        return;
    unsigned char variable[32];
    ToPascalName(name, variable);
    // The block may have moved: the variable takes the changed array.
    (void)record->variables->SetValue(variable, &cell);
}

// The answer 0 means no element selected, and also comes back when the variable is missing or
// holds no array.
int16_t DialogArraySelection(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    if (!ReadVariable(record, name, &cell) || !IsArrayCellType(CellType(&cell)))
        return 0;
    return CellWord(&cell, kCellArrayCurrentOffset);
}

void SetDialogArraySelection(DialogRecord* record, const std::string& name, int16_t element)
{
    ValueCell cell;
    if (!ReadVariable(record, name, &cell) || !IsArrayCellType(CellType(&cell)))
        return;
    // An element outside the array clears the selection instead of being held to the nearest one:
    // with 3 elements, 5 selects 0, not 3.
    if (element < 0 || element > GetArrayValueSize(&cell))
        element = 0;
    SetCellWord(&cell, kCellArrayCurrentOffset, element);
    unsigned char variable[32];
    ToPascalName(name, variable);
    // The same storage, the selection changed: nothing to release.
    (void)record->variables->SetValue(variable, &cell);
}

void FillDialogArrayFromStringList(DialogRecord* record, const std::string& name, int16_t id)
{
    std::vector<std::string> items;
    // A resource can be known while its data is not in memory, which shows as a handle to null; it
    // is then loaded before reading.
    Handle list = TbGetResource(kStringListType, id);
    if (list != nullptr && *list == nullptr)
        TbLoadResource(list);
    if (list != nullptr && *list != nullptr)
        items = ReadStringListItems(reinterpret_cast<const uint8_t*>(*list), size_t(TbGetHandleSize(list)));
    // A missing string list still stores an empty array. The text list and menu fills below differ
    // here: without their resource they return early and the variable keeps its contents.
    FillDialogArray(record, name, items);
}

void FillDialogArrayFromTextList(DialogRecord* record, const std::string& name, int16_t id)
{
    Handle list = TbGetResource(kTextListType, id);
    if (list != nullptr && *list == nullptr)
        TbLoadResource(list);
    if (list == nullptr || *list == nullptr)
        return;
    FillDialogArray(
        record, name, ReadTextListEntries(reinterpret_cast<const uint8_t*>(*list), size_t(TbGetHandleSize(list))));
}

void FillDialogArrayFromMenu(DialogRecord* record, const std::string& name, int16_t id)
{
    // A menu already in use is read as it is. Otherwise it is loaded from its resource for this
    // call, and loaded records that it has to be disposed of again.
    MenuHandle menu = TbGetMenuHandle(id);
    const bool loaded = menu == nullptr;
    if (loaded)
        menu = TbGetMenu(id);
    if (menu == nullptr)
        return;
    std::vector<std::string> items;
    const int16_t count = TbCountMenuItems(menu);
    for (int16_t i = 1; i <= count; ++i) {
        unsigned char text[256] = {};
        TbGetMenuItemText(menu, i, text);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    // Only a menu loaded here is disposed of; one that was there before belongs to others. The
    // item texts were copied into strings, so they outlive it.
    if (loaded)
        TbDisposeMenu(menu);
    FillDialogArray(record, name, items);
}

void FillDialogArrayFromResource(DialogRecord* record, const std::string& name, uint32_t type, int16_t id)
{
    // A resource type other than these three leaves the variable unchanged.
    if (type == kStringListType)
        FillDialogArrayFromStringList(record, name, id);
    else if (type == kTextListType)
        FillDialogArrayFromTextList(record, name, id);
    else if (type == kMenuType)
        FillDialogArrayFromMenu(record, name, id);
}

void FillDialogArrayFromText(DialogRecord* record, const std::string& name, const std::string& text, int16_t mode)
{
    // The stored array replaces the old one even when the split yields nothing, so an unknown mode
    // empties the variable.
    FillDialogArray(record, name, SplitTextForArray(text.data(), text.size(), mode));
}


void ClearDialogArray(DialogRecord* record, const std::string& name, uint8_t kind)
{
    // Other kinds are refused without touching the variable. A string array is among them because
    // it needs an element size, which InitDialogStringArray supplies; the 0 passed below goes
    // unused by the kinds let through.
    if (kind != kCellRealArray && kind != kCellLongintArray && kind != kCellDateArray && kind != kCellTextArray
        && kind != kCellPictureArray && kind != kCellBooleanArray)
        return;
    ValueCell cell;
    // The variable takes the new kind whatever it held before. If the empty array cannot be made,
    // the old value stays.
    if (InitArrayValue(&cell, kind, 0))
        StoreReleasingOld(record, name, &cell);
}

void ClearDialogLongintArray(DialogRecord* record, const std::string& name)
{
    ClearDialogArray(record, name, kCellLongintArray);
}

void ClearDialogRealArray(DialogRecord* record, const std::string& name)
{
    ClearDialogArray(record, name, kCellRealArray);
}

void ClearDialogPictureArray(DialogRecord* record, const std::string& name)
{
    ClearDialogArray(record, name, kCellPictureArray);
}

void ClearDialogDateArray(DialogRecord* record, const std::string& name)
{
    ClearDialogArray(record, name, kCellDateArray);
}

void ClearDialogBooleanArray(DialogRecord* record, const std::string& name)
{
    ClearDialogArray(record, name, kCellBooleanArray);
}

void InitDialogStringArray(DialogRecord* record, const std::string& name, int32_t length)
{
    // Taken as the characters an element holds, as every caller counts
    // them (the host's string arrays hold 80): the element size is one
    // more, for the length byte.
    ValueCell cell;
    // The clamp keeps the element size in the 2 to 256 that a string array allows: a length of 0
    // gives 2 and a length of 300 gives 256. Whatever the variable held is replaced.
    if (InitStringArrayValue(&cell, std::clamp(length, int32_t(1), int32_t(255)) + 1))
        StoreReleasingOld(record, name, &cell);
}

// Goes by StoreElement's rules: the variable must already hold a real, integer or long-integer
// array, and a negative n appends.
void SetDialogArrayElementNumber(DialogRecord* record, const std::string& name, int32_t n, int32_t value)
{
    StoreElement(record, name, n, LongCell(value));
}

void SetDialogArrayElementReal(DialogRecord* record, const std::string& name, int32_t n, double value)
{
    StoreElement(record, name, n, RealCell(value));
}

void SetDialogArrayElementDate(DialogRecord* record, const std::string& name, int32_t n, const uint8_t date[6])
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellDate);
    // The six bytes go in unchanged, with no check that they form a real date.
    std::memcpy(cell.bytes + kCellDateOffset, date, 6);
    StoreElement(record, name, n, cell);
}

void SetDialogArrayElementBoolean(DialogRecord* record, const std::string& name, int32_t n, bool value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellBoolean);
    cell.bytes[kCellValueOffset] = value ? 1 : 0;
    StoreElement(record, name, n, cell);
}

void SetDialogArrayElementPicture(DialogRecord* record, const std::string& name, int32_t n, Handle picture)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellPicture);
    // The cell only borrows the caller's picture, so it must not be released here. A null picture
    // becomes a size of 0 with a null handle.
    SetCellLong(&cell, kCellDataSizeOffset, picture != nullptr ? TbGetHandleSize(picture) : 0);
    SetCellHandle(&cell, kCellDataHandleOffset, picture);
    StoreElement(record, name, n, cell);   // the element takes a copy
}

void FillDialogPictureArray(DialogRecord* record, const std::string& name, const std::vector<int16_t>& ids)
{
    constexpr uint32_t kPictureType = 0x50494354;   // 'PICT'
    // Adds to what the array already holds, so a caller wanting just these pictures empties it
    // first. The variable must already be a picture array, or each store is refused.
    for (const int16_t id : ids) {
        Handle picture = TbGetResource(kPictureType, id);
        // A picture that is not found is passed on as null rather than skipped, so that the
        // elements keep step with the ids. The resource may be released right after, since the
        // element has its own copy.
        SetDialogArrayElementPicture(record, name, -1, picture);   // the element takes a copy
        if (picture != nullptr)
            TbReleaseResource(picture);
    }
}

int32_t GetDialogArrayElementNumber(DialogRecord* record, const std::string& name, int32_t n)
{
    // Reads through a double, which holds any 32-bit integer exactly, so nothing is lost on the
    // way.
    const double value = GetDialogArrayElementReal(record, name, n);
    // The value is cut toward zero and held to the 32-bit range before the cast, which would be
    // undefined for larger values: 3.9 gives 3, -3.9 gives -3, and 1e12 gives 2147483647. Infinity
    // and not-a-number give 0.
    return std::isfinite(value) ? int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

double GetDialogArrayElementReal(DialogRecord* record, const std::string& name, int32_t n)
{
    ValueCell cell;
    return ReadVariable(record, name, &cell) ? GetRealArrayElement(&cell, n) : 0;
}

bool GetDialogArrayElementBoolean(DialogRecord* record, const std::string& name, int32_t n)
{
    ValueCell cell;
    return ReadVariable(record, name, &cell) && GetBooleanArrayElement(&cell, n);
}

void GetDialogArrayElementDate(DialogRecord* record, const std::string& name, int32_t n, uint8_t date[6])
{
    ValueCell cell;
    // The parts start at zero, so a missing variable gives a zero date and the caller's six bytes
    // are filled in every case. They are three 16-bit numbers in host byte order.
    int16_t parts[3] = {0, 0, 0};
    if (ReadVariable(record, name, &cell))
        GetDateArrayElement(&cell, n, parts);
    std::memcpy(date, parts, 6);
}

std::string GetDialogArrayElementText(DialogRecord* record, const std::string& name, int32_t n)
{
    ValueCell cell;
    constexpr int32_t kTextMax = 32767;
    return ReadVariable(record, name, &cell) ? GetTextArrayElement(&cell, n, kTextMax) : std::string();
}

int32_t FindDialogArrayNumber(DialogRecord* record, const std::string& name, int32_t value, int32_t start)
{
    ValueCell cell;
    // -1 stands for a value that is not found as well as for a missing variable; a caller that
    // must tell them apart can ask DialogArraySize.
    return ReadVariable(record, name, &cell) ? FindLongInArray(&cell, value, start) : -1;
}

int32_t FindDialogArrayReal(DialogRecord* record, const std::string& name, double value, int32_t start)
{
    ValueCell cell;
    return ReadVariable(record, name, &cell) ? FindRealInArray(&cell, value, start) : -1;
}

int32_t FindDialogArrayText(DialogRecord* record, const std::string& name, const std::string& text, int32_t start)
{
    ValueCell cell;
    return ReadVariable(record, name, &cell) ? FindTextInArray(&cell, text, start) : -1;
}

void DeleteDialogArrayElements(DialogRecord* record, const std::string& name, int32_t from, int32_t count)
{
    ValueCell cell;
    // A false answer means there is no array to delete from, and the variable is then not set
    // again.
    if (!ReadVariable(record, name, &cell) || !DeleteArrayElements(&cell, from, count))
        return;
    unsigned char variable[32];
    ToPascalName(name, variable);
    // The block may have moved: the variable takes the shrunk array.
    (void)record->variables->SetValue(variable, &cell);
}

int32_t DialogArraySize(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    // Gives 0 for an empty array but -1 for a missing variable or one that holds no array.
    return ReadVariable(record, name, &cell) ? GetArrayValueSize(&cell) : -1;
}

namespace {

// The title list that holds the display names and their order.
constexpr int16_t kDescribedList = 0;
constexpr size_t kStructureNameMax = 31;

std::string NameText(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), std::min<size_t>(pascal[0], kStructureNameMax));
}

bool IsTableInvisible(const VStructure* structure, int16_t table)
{
    const TableDirectoryEntry* entry = structure->DirectoryEntry(table);
    // A table without a directory entry counts as visible.
    return entry != nullptr && entry->invisible;
}

} // namespace

void FillDialogArrayWithTableNames(DialogRecord* record, const std::string& name, bool described)
{
    // The definitions are brought up to date before the structure is read, so that the names are
    // not taken from an older state.
    SyncStructureDefinitions();
    std::vector<std::string> names;
    const VStructure* structure = OpenStructure();
    // Without an open structure this is 0, so the first branch can use the structure without
    // testing it. When described names are asked for but the title list is empty, the tables are
    // listed by number instead.
    const int32_t ordered = described && structure != nullptr ? CountTitleEntries(kDescribedList) : 0;
    if (ordered > 0) {
        // In the descriptors' order, under their names; an invisible table
        // is left out (no process here is the design environment's, to
        // which they would show).
        for (int32_t i = 1; i <= ordered; ++i) {
            const TitleEntry* entry = TitleEntryAt(kDescribedList, i);
            const VTableDef* definition = EntryDefinition(entry);
            const int16_t table = definition != nullptr ? definition->TableNumber() : int16_t(0);
            if (!structure->IsValidTable(table) || IsTableInvisible(structure, table))
                continue;
            unsigned char text[256] = {};
            GetTableDisplayName(definition, text, kDescribedList);
            names.push_back(NameText(text));
        }
    } else if (structure != nullptr) {
        // Every table by number, invisible ones too, under its own name.
        for (int16_t table = 1; table <= structure->CountTables(); ++table) {
            if (structure->TableDef(table) == nullptr)
                continue;
            unsigned char text[256] = {};
            structure->TableName(table, text);
            names.push_back(NameText(text));
        }
    }
    // Also reached without a structure, in which case the variable gets an empty array.
    FillDialogArray(record, name, names);
}

void FillDialogArrayWithFieldNames(DialogRecord* record, const std::string& name, int16_t table,
    const std::string& excluded, bool described)
{
    std::vector<std::string> names;
    const VStructure* structure = OpenStructure();
    // An invalid table or a missing structure leaves no definition; neither loop then runs and the
    // variable gets an empty array.
    const VTableDef* definition = structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table)
                                                                                        : nullptr;
    // Both orders below add fields through this, so validity and exclusion are tested in one
    // place. A field number from a title list that the table does not have is dropped.
    const auto add = [&](int16_t field, bool titled) {
        if (definition == nullptr || !definition->IsValidField(field))
            return;
        // Each character of excluded names a field type by its number plus one: type 0 is left out
        // by the byte 1, type 5 by the byte 6.
        const char code = char(definition->FieldType(field) + 1);
        if (excluded.find(code) != std::string::npos)
            return;
        unsigned char text[256] = {};
        if (titled)
            GetFieldTitle(definition, field, text, kDescribedList);
        else
            definition->FieldName(field, text);
        names.push_back(NameText(text));
    };
    const TitleEntry* entry = described && definition != nullptr ? FindTableEntry(definition, kDescribedList) : nullptr;
    // -1 means there is no descriptor and the fields go by number. A descriptor with 0 titles is a
    // different case: it takes the first branch and gives an empty array.
    const int16_t count = entry != nullptr ? EntryFieldTitleCount(entry) : int16_t(-1);
    if (count >= 0) {
        // In the descriptor's order, under its titles. The title lists keep
        // no flag that sends a described table back to field-number order:
        // a descriptor with titles always gives its own order.
        for (int16_t i = 0; i < count; ++i) {
            unsigned char title[256] = {};
            int16_t field = 0;
            if (EntryFieldTitleAt(entry, i, title, &field))
                add(field, true);
        }
    } else if (definition != nullptr) {
        // Every field by number, invisible ones too, under its own name.
        for (int16_t field = 1; field <= definition->CountFields(); ++field)
            add(field, false);
    }
    FillDialogArray(record, name, names);
}

// --- hierarchical lists of the structure ---

namespace {

constexpr int16_t kTableListTextLength = 31;

// The live list a variable's long integer (or real) refers to; null when
// it refers to none.
hier::HListRecord* VariableList(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    if (!ReadVariable(record, name, &cell))
        return nullptr;
    // Both number kinds are accepted because a variable may hold the reference as a real. The real
    // is tested for being finite and within range before the cast, and its fraction is dropped.
    if (CellType(&cell) == kCellLongint)
        return hier::HListFromRef(CellLong(&cell, kCellValueOffset));
    if (CellType(&cell) == kCellReal) {
        const double value = CellReal(&cell, kCellValueOffset);
        if (std::isfinite(value) && std::fabs(value) <= double(INT32_MAX))
            return hier::HListFromRef(int32_t(value));
    }
    return nullptr;
}

// The variable's list with its rows laid out (null: the variable holds no list).
hier::HListRecord* LaidOutVariableList(DialogRecord* record, const std::string& name)
{
    // Used where rows are counted or addressed by position, since visibleCount and selected are
    // meaningful only once pending changes to the list have been laid out.
    hier::HListRecord* list = VariableList(record, name);
    if (list != nullptr)
        (void)hier::HListUpdateIfDirty(list); // whether it had to be laid out again is not asked
    return list;
}

void StoreListReference(DialogRecord* record, const std::string& name, hier::HListRef reference)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    // Just the number is stored: releasing such a cell does not free the list it refers to. A list
    // therefore has to be freed before its reference is overwritten.
    SetCellLong(&cell, kCellValueOffset, reference);
    StoreReleasingOld(record, name, &cell);
}

// Frees a language list and the sub-lists of its items (a language list
// keeps its sub-lists when it goes).
void FreeListTree(hier::HListRecord* list)
{
    // The sub-lists are collected before the list is freed, because the links to them are in its
    // items, which cannot be read afterwards. Each is then freed the same way, to any depth.
    std::vector<hier::HListRecord*> subLists;
    for (hier::HListItem* item = list->firstItem; item != nullptr; item = item->next)
        if (hier::HListRecord* sub = hier::HListFromRef(item->subList))
            subLists.push_back(sub);
    hier::HListFreeLanguageList(list);
    for (hier::HListRecord* sub : subLists)
        FreeListTree(sub);
}

} // namespace

void FillDialogVariableWithTableList(DialogRecord* record, const std::string& name, int16_t table, bool customView)
{
    // Checked before anything is built, since without a variable there would be no place to keep
    // the new list's reference.
    if (record == nullptr || record->variables == nullptr || name.empty())
        return;
    // The old list goes first: storing the new reference over it would leave it with nothing that
    // refers to it. If the new list then cannot be made, a variable that held a list is left at 0.
    DisposeDialogVariableList(record, name);
    const VStructure* structure = OpenStructure();
    hier::HListRecord* list = hier::HListNewLanguageList(kTableListTextLength);
    if (list == nullptr)
        return;
    hier::FieldListOptions options;
    options.customOrder = customView;
    // The tables a user may see: hidden tables and tables without a visible
    // field stay out, as in the table names the dialogs list.
    for (const TableFieldList& visible : BuildTableFieldLists(customView)) {
        const int16_t number = visible.table;
        // A table of 0 or below lists all visible tables; a positive one lists that table alone.
        if (table > 0 && number != table)
            continue;
        unsigned char text[32] = {};
        if (customView)
            GetTableDisplayName(structure->TableDef(number), text, 0);
        else
            structure->TableName(number, text);
        text[0] = std::min<uint8_t>(text[0], kTableListTextLength);
        hier::HListItem* item = hier::HListAppendItem(list, text, 0, 0, number, 0, 0, 0, &list->firstItem,
            &list->lastItem);
        hier::HListRecord* fields = item != nullptr ? hier::HListNewLanguageList(kTableListTextLength) : nullptr;
        if (fields == nullptr)
            break;   // memory short: the tables listed so far stay
        hier::BuildFieldList(structure->TableDef(number), fields, options);
        // The fields are sorted by name before they are attached, the tables once after the loop.
        hier::HListSort(fields, /*ascending=*/true);
        // Once attached, the sub-list is reached through its item. If attaching fails nothing
        // would refer to it, so it is freed here.
        if (!hier::HListAttachSubList(list, item, fields))
            hier::HListFreeLanguageList(fields);
    }
    hier::HListSort(list, /*ascending=*/true);
    StoreListReference(record, name, list->reference);
    // A variable that cannot hold the reference does not keep the list.
    if (VariableList(record, name) != list)
        FreeListTree(list);
}

void DisposeDialogVariableList(DialogRecord* record, const std::string& name)
{
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return;
    // The reference is set to 0 after the list is freed, so the variable does not go on naming a
    // list that is gone. A variable that refers to no list is left as it is, whatever number it
    // holds.
    FreeListTree(list);
    StoreListReference(record, name, 0);
}

bool DialogListSelection(DialogRecord* record, const std::string& name, int16_t* table, int16_t* field,
    const VTableDef** fieldList)
{
    *table = 0;
    *field = 0;
    if (fieldList != nullptr)
        *fieldList = nullptr;
    // The outputs are cleared above, so on false they hold 0 and null. Only fieldList may be null;
    // table and field are written without a test.
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return false;
    (void)hier::HListUpdateIfDirty(list); // only the selection is read after it
    const hier::HListItem* item = hier::HListGetSelectedItem(list);
    if (item == nullptr)
        return false;
    // An item of kind 0 is a table, with its number in data. Otherwise kind is the field number
    // and data the table it belongs to: kind 5 with data 3 gives field 5 of table 3, and data 0
    // gives table -1.
    if (item->kind == 0) {
        *table = int16_t(item->data);
        return true;
    }
    *field = item->kind;
    *table = item->data == 0 ? int16_t(-1) : int16_t(item->data);
    const VStructure* structure = OpenStructure();
    // The range is tested on the full value before it is narrowed to 16 bits; otherwise a large
    // number could wrap round to a valid table.
    const VTableDef* definition = structure != nullptr && item->data > 0 && item->data <= INT16_MAX
            && structure->IsValidTable(int16_t(item->data))
        ? structure->TableDef(int16_t(item->data))
        : nullptr;
    // A subtable field is reported with table -1 and its own definition in fieldList. With kind 5
    // and data 3, the table changes from 3 to -1 while the field stays 5.
    if (definition != nullptr && definition->FieldType(item->kind) == kFieldSubtable) {
        *table = -1;
        if (fieldList != nullptr)
            *fieldList = definition->Subtable(item->kind);
    }
    return true;
}

namespace {

constexpr size_t kListItemTextMax = 80;

// Copies the item's data, so the result stays usable after the list changes or is freed. The text
// is cut to 80 characters.
DialogListItem ListItemOf(const hier::HListItem& item)
{
    DialogListItem out;
    out.reference = item.reference;
    out.kind = item.kind;
    out.text.assign(reinterpret_cast<const char*>(item.text + 1), std::min<size_t>(item.text[0], kListItemTextMax));
    return out;
}

} // namespace

bool GetDialogListSelection(DialogRecord* record, const std::string& name, DialogListItem* item)
{
    *item = DialogListItem{};
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return false;
    (void)hier::HListUpdateIfDirty(list); // only the selection is read after it
    // The selection is a row number counted from 1 among the visible rows. Outside that range
    // nothing is selected, and the caller's item keeps the empty value set above.
    if (list->selected < 1 || list->selected > list->visibleCount)
        return false;
    const hier::HListItem* selected = hier::HListGetItemAt(list, list->selected);
    if (selected == nullptr)
        return false;
    *item = ListItemOf(*selected);
    return true;
}

bool CountDialogListSelection(DialogRecord* record, const std::string& name, int32_t* count)
{
    *count = 0;
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return false;
    (void)hier::HListUpdateIfDirty(list); // only the rows are read after it
    // The return value tells whether the list allows several selections, not whether the call
    // worked. A single-selection list with a selected row gives a count of 1 and still answers
    // false.
    if (list->multiSelectionAllowed != 0) {
        // Goes through the visible rows only, so a marked item inside a collapsed part is not
        // counted.
        for (int32_t row = 1; row <= list->visibleCount; ++row)
            if (const hier::HListItem* item = hier::HListGetItemAt(list, row); item != nullptr && item->marked != 0)
                ++*count;
        return true;
    }
    *count = list->selected >= 1 && list->selected <= list->visibleCount ? 1 : 0;
    return false;
}

int32_t GetDialogListSelections(DialogRecord* record, const std::string& name, std::vector<DialogListItem>* items)
{
    items->clear();
    hier::HListRecord* list = VariableList(record, name);
    // A list that allows one selection gives nothing here, even with a row selected;
    // GetDialogListSelection reads that one. The items come in row order.
    if (list == nullptr || list->multiSelectionAllowed == 0)
        return 0;
    (void)hier::HListUpdateIfDirty(list); // only the rows are read after it
    for (int32_t row = 1; row <= list->visibleCount; ++row)
        if (const hier::HListItem* item = hier::HListGetItemAt(list, row); item != nullptr && item->marked != 0)
            items->push_back(ListItemOf(*item));
    return int32_t(items->size());
}

bool SetDialogListSelection(DialogRecord* record, const std::string& name, int32_t position)
{
    hier::HListRecord* list = LaidOutVariableList(record, name);
    if (list == nullptr)
        return false;
    // Positions count visible rows from 1. One outside the range changes nothing and redraws
    // nothing, while inside it the dialog is redrawn even if the selection is refused.
    if (position < 1 || position > list->visibleCount)
        return false;
    const bool selected
        = hier::HListSelectItem(list, hier::HListGetItemAt(list, position), 0, hier::HListNoScrollAnchor());
    RedrawDialog(record);
    return selected;
}

int32_t DialogListVisibleCount(DialogRecord* record, const std::string& name)
{
    const hier::HListRecord* list = LaidOutVariableList(record, name);
    // 0 means no visible rows or no list at all; the two cannot be told apart here.
    return list != nullptr ? list->visibleCount : 0;
}

int32_t DialogListSelectedPosition(DialogRecord* record, const std::string& name)
{
    const hier::HListRecord* list = LaidOutVariableList(record, name);
    return list != nullptr ? list->selected : 0;
}

bool EditDialogListItem(DialogRecord* record, const std::string& name)
{
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return false;
    (void)FocusDialogObject(record, name); // a list object takes no typing: the keys go to it
    DialogContextSave save;
    // The list is edited inside the dialog's context, and what was current before is kept in save.
    // Each enter needs its leave on the same save, so a return added between them would leave the
    // wrong context in place.
    EnterDialogContext(record, &save);
    const bool editing = hier::HListEditSelectedItem(list);
    LeaveDialogContext(record, &save);
    // Redrawn after the context is left, and also when no editing began.
    RedrawDialog(record);
    return editing;
}

void EndDialogListEdit(DialogRecord* record, const std::string& name)
{
    hier::HListRecord* list = VariableList(record, name);
    if (list == nullptr)
        return;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    // Ends the edit in the same enter and leave pair as EditDialogListItem; the redraw then shows
    // the item as it now stands.
    hier::HListEndItemEdit(list);
    LeaveDialogContext(record, &save);
    RedrawDialog(record);
}

bool GetDialogVariable(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    // The cell is a shallow copy: its handles remain the variable's, so the caller may read them
    // but must not release them.
    return ReadVariable(record, name, cell);
}

void SetDialogVariable(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    // The cell's contents pass to the variable, or are released if it cannot take them. A cell
    // obtained from GetDialogVariable must not be handed back this way, because its shared handles
    // would be released as the old value.
    StoreReleasingOld(record, name, cell);
}
