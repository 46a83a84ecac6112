// Array variables of the program's dialogs: the lists, pop-up menus and tab
// controls of a dialog show text arrays of its variables. The readers below
// turn outside bytes (a 'STR#' or 'TXT#' resource, a text to split) into the
// elements of such an array; every count and length is checked against the
// bytes present. The dialog operations read the variable by name, build a
// new array and store it, releasing the variable's previous value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DialogRecord;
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

// The variable becomes an empty text array.
void ClearDialogTextArray(DialogRecord* record, const std::string& name);
// Element n of a text array variable becomes the text; n below 1 or beyond
// the count appends. A variable that is no text array is left unchanged.
void SetDialogArrayElementText(DialogRecord* record, const std::string& name, int32_t n, const std::string& text);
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
