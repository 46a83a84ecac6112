// Array variables of the program's dialogs: the lists, pop-up menus and tab
// controls of a dialog show text arrays of its variables. The readers below
// turn outside bytes (a 'STR#' or 'TXT#' resource, a text to split) into the
// elements of such an array; every count and length is checked against the
// bytes present. The dialog operations read the variable by name, build a
// new array and store it, releasing the variable's previous value.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DialogRecord;
class VTableDef;
struct ValueCell;

constexpr uint32_t kTextListType = 0x54585423;   // 'TXT#'
constexpr uint32_t kStringListType = 0x53545223; // 'STR#'
constexpr uint32_t kMenuType = 0x4D454E55;       // 'MENU'

// Modes of SplitTextForArray.
constexpr int16_t kSplitLines = 0;
constexpr int16_t kSplitFirstColumn = 1;
constexpr int16_t kSplitColumns = 2;
constexpr int16_t kSplitFirstLineFields = 3;

// The items of a 'STR#' resource (a 16-bit count in host order, then
// Pascal strings), from item 1 to the first empty one.
std::vector<std::string> ReadStringListItems(const uint8_t* data, size_t size);
// The entries of a 'TXT#' resource: a 16-bit count in host order, then that
// many zero-terminated texts; the reading stops at the count or at the end
// of the bytes, whichever comes first (a last text without its zero ends
// with the bytes).
std::vector<std::string> ReadTextListEntries(const uint8_t* data, size_t size);
// A text split into elements: 0 its lines, 1 the first column of each line,
// 2 its columns (each element one column of every line, each part followed
// by a tab), 3 the fields of its first line; other modes give none. Lines
// end at a carriage return; bytes below 32 or above 127 between elements
// are skipped, so empty lines vanish. An element holds at most 255 bytes.
std::vector<std::string> SplitTextForArray(const char* text, size_t size, int16_t mode);

// The element count of an array cell (kinds 13 to 22 and the other array
// kinds); -1 for a cell that holds no array.
int32_t GetArrayValueSize(const ValueCell* cell);
// A new text array of the elements (1 to n); false when memory is short
// (the cell then undefined).
bool MakeTextArrayCell(const std::vector<std::string>& elements, ValueCell* cell);
// The texts of elements 1 to n of a text or string array; none for other
// cells.
std::vector<std::string> TextArrayElements(const ValueCell* cell);

// --- by variable name ---

// The variable's value, a shallow copy that stays the variable's; false
// when the dialog has no such variable.
bool GetDialogVariable(DialogRecord* record, const std::string& name, ValueCell* cell);
// The variable takes the cell (and what it owns); its old value is
// released. A store that is refused releases the cell instead.
void SetDialogVariable(DialogRecord* record, const std::string& name, ValueCell* cell);

// The variable becomes an empty text array.
void ClearDialogTextArray(DialogRecord* record, const std::string& name);
// Element n of a text array variable becomes the text (element 0 the
// array's own, unlisted one); n below 0 or beyond the count appends. A variable that is no text array is left unchanged.
void SetDialogArrayElementText(DialogRecord* record, const std::string& name, int32_t n, const std::string& text);
// The same with the text in a handle (at most 32767 characters; null: an
// empty text); the caller keeps the handle.
void SetDialogArrayElementTextHandle(DialogRecord* record, const std::string& name, int32_t n, Handle text);
// The variable's array sorted in place, ascending (order 0 or above) or
// descending (below 0), as the language sorts arrays; false when the
// variable holds no array of one dimension.
bool SortDialogArray(DialogRecord* record, const std::string& name, int32_t order);
// The elements of the variable's text array (none when it holds none).
std::vector<std::string> DialogTextArray(DialogRecord* record, const std::string& name);
// Its selected element (0 when none), and the selection set.
int16_t DialogArraySelection(DialogRecord* record, const std::string& name);
void SetDialogArraySelection(DialogRecord* record, const std::string& name, int16_t element);
// The text array of the items of 'STR#' id (missing: an empty array).
void FillDialogArrayFromStringList(DialogRecord* record, const std::string& name, int16_t id);
// The text array of the entries of 'TXT#' id (missing: unchanged).
void FillDialogArrayFromTextList(DialogRecord* record, const std::string& name, int16_t id);
// The text array of the item texts of 'MENU' id (missing: unchanged).
void FillDialogArrayFromMenu(DialogRecord* record, const std::string& name, int16_t id);
// One of the three above by the resource type given.
void FillDialogArrayFromResource(DialogRecord* record, const std::string& name, uint32_t type, int16_t id);
// The text array of the text split by the mode.
void FillDialogArrayFromText(DialogRecord* record, const std::string& name, const std::string& text, int16_t mode);
// The text array of the given elements.
void FillDialogArray(DialogRecord* record, const std::string& name, const std::vector<std::string>& elements);

// --- arrays of every kind, by variable name ---
// Element numbers count from 1 (element 0, the array's own, is never
// listed); a setter given element 0 changes it, one given a number below 0
// or beyond the count appends. A variable that holds no array of a kind that takes
// the value is left unchanged (nothing is raised against the method that
// runs).

// The variable becomes an empty array of the kind (real 14, long integer
// 16, date 17, text 18, picture 19, boolean 22); its old value is released.
// Other kinds change nothing.
void ClearDialogArray(DialogRecord* record, const std::string& name, uint8_t kind);
// The same by name of the kind.
void ClearDialogLongintArray(DialogRecord* record, const std::string& name);
void ClearDialogRealArray(DialogRecord* record, const std::string& name);
void ClearDialogPictureArray(DialogRecord* record, const std::string& name);
void ClearDialogDateArray(DialogRecord* record, const std::string& name);
void ClearDialogBooleanArray(DialogRecord* record, const std::string& name);
// The same for a string array whose elements hold up to length characters
// (1 to 255).
void InitDialogStringArray(DialogRecord* record, const std::string& name, int32_t length);
// Element n becomes the value: numbers in real, integer and long-integer
// arrays, a date (its six bytes as a date cell holds them) in date arrays,
// a Boolean in Boolean arrays, a copy of the picture (null: none) in
// picture arrays.
void SetDialogArrayElementNumber(DialogRecord* record, const std::string& name, int32_t n, int32_t value);
void SetDialogArrayElementReal(DialogRecord* record, const std::string& name, int32_t n, double value);
void SetDialogArrayElementDate(DialogRecord* record, const std::string& name, int32_t n, const uint8_t date[6]);
void SetDialogArrayElementBoolean(DialogRecord* record, const std::string& name, int32_t n, bool value);
void SetDialogArrayElementPicture(DialogRecord* record, const std::string& name, int32_t n, Handle picture);
// Appends to a picture array a copy of each 'PICT' resource of the ids
// (a missing one gives an empty element).
void FillDialogPictureArray(DialogRecord* record, const std::string& name, const std::vector<int16_t>& ids);
// Element n read back: 0, false, an empty text or a zero date outside the
// array or for another kind. A long from a real is truncated toward zero.
int32_t GetDialogArrayElementNumber(DialogRecord* record, const std::string& name, int32_t n);
double GetDialogArrayElementReal(DialogRecord* record, const std::string& name, int32_t n);
bool GetDialogArrayElementBoolean(DialogRecord* record, const std::string& name, int32_t n);
void GetDialogArrayElementDate(DialogRecord* record, const std::string& name, int32_t n, uint8_t date[6]);
std::string GetDialogArrayElementText(DialogRecord* record, const std::string& name, int32_t n);
// The first element from max(start, 1) that equals the value, -1 when
// none: numbers in numeric arrays, texts in text and string arrays.
int32_t FindDialogArrayNumber(DialogRecord* record, const std::string& name, int32_t value, int32_t start);
int32_t FindDialogArrayReal(DialogRecord* record, const std::string& name, double value, int32_t start);
int32_t FindDialogArrayText(DialogRecord* record, const std::string& name, const std::string& text, int32_t start);
// Removes count elements from element from on (held to the array; below
// 1 from becomes 1); the later ones move down.
void DeleteDialogArrayElements(DialogRecord* record, const std::string& name, int32_t from, int32_t count);
// The element count, -1 when the variable holds no array.
int32_t DialogArraySize(DialogRecord* record, const std::string& name);
// The text array of the names of the structure's tables by number, and of
// the fields of a table by number (none for a table that is not there),
// leaving out the fields whose type code plus one is a character of
// excluded; invisible ones are listed too. The custom view, when the first
// title list describes the tables (the table), lists them in its order
// under its titles, invisible tables left out. The definitions are brought
// up to date with the server's first.
void FillDialogArrayWithTableNames(DialogRecord* record, const std::string& name, bool customView = false);
void FillDialogArrayWithFieldNames(DialogRecord* record, const std::string& name, int16_t table,
    const std::string& excluded, bool customView = false);

// --- hierarchical lists of the structure held in a variable ---
// The variable holds (as a long integer) the reference of a new list of the
// structure's tables a user may see (hidden tables and tables without a
// visible field left out), the one numbered so or all of them for 0 or
// less, each with its visible fields as a sub-list, both levels by name;
// with customView the titles and field order of the first title list. A table's item
// has kind 0 and the table's number as data; a field's item the field's
// number as kind and its table's number as data (0 under a subtable). A
// list the variable held before is disposed of first. The lists are the
// language's, so that the dialog's list objects show them.
void FillDialogVariableWithTableList(DialogRecord* record, const std::string& name, int16_t table, bool customView);
// Disposes of the list the variable holds, with its sub-lists; the
// variable then holds 0. Nothing when it holds no list.
void DisposeDialogVariableList(DialogRecord* record, const std::string& name);
// The selected item of the variable's list (a language list of any
// items): its reference, kind and text (at most 80 characters); false (0,
// 0, empty) when the variable holds no list or no item is selected.
struct DialogListItem {
    int32_t reference = 0;
    int16_t kind = 0;
    std::string text;
};
bool GetDialogListSelection(DialogRecord* record, const std::string& name, DialogListItem* item);
// A list that allows several selected items: their number, and true;
// otherwise 1 when an item is selected (else 0), and false.
bool CountDialogListSelection(DialogRecord* record, const std::string& name, int32_t* count);
// Every selected item of a list that allows several, in the items' order
// (none for other lists); the count.
int32_t GetDialogListSelections(DialogRecord* record, const std::string& name, std::vector<DialogListItem>* items);
// Selects the item at the visible position (1 to the rows; others change
// nothing) of the variable's list; false when nothing was selected.
bool SetDialogListSelection(DialogRecord* record, const std::string& name, int32_t position);
// The visible rows of the variable's list, and the visible position of
// its selected item (0 when none); 0 when the variable holds no list.
int32_t DialogListVisibleCount(DialogRecord* record, const std::string& name);
int32_t DialogListSelectedPosition(DialogRecord* record, const std::string& name);
// Focuses the list object showing the variable and starts the in-place
// edit of its selected item; false when it cannot be edited.
bool EditDialogListItem(DialogRecord* record, const std::string& name);
// Ends the in-place edit of the variable's list (its text kept).
void EndDialogListEdit(DialogRecord* record, const std::string& name);
// The table and field of the selected item of the variable's list: a
// field (its table, its number), a table (its number, field 0). A subtable
// field answers table -1, its number, and in *fieldList (when given) the
// subtable's field list: its definition, which the open structure owns
// (the structure calls of plug-ins take it back with table 0); any other
// item leaves null there. False (both 0) when the variable holds no list
// or nothing is selected.
bool DialogListSelection(DialogRecord* record, const std::string& name, int16_t* table, int16_t* field,
    const VTableDef** fieldList = nullptr);
