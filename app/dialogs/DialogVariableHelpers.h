// Dialog variables filled and read the way several dialogs repeat: the
// font-size list, a number typed among other characters, a text looked
// for in an array and a text stored in its current element.
#pragma once

#include <cstdint>
#include <string>

struct DialogRecord;

// The array variable offers the font sizes (kFontSizeList) as texts, and
// the given size's element is the current one (none when the size is not
// in the list).
void FillFontSizeList(DialogRecord* record, const std::string& name, int16_t size);
// The digits of the variable's text as an unsigned 16-bit number, every
// other character skipped ("1,024 pt" gives 1024).
uint16_t GetDialogNumberFromText(DialogRecord* record, const std::string& name);
// The element of the text or string array equal to the text, from the
// first on; 0 when none is (or the variable holds no such array).
int32_t IndexOfTextInArrayVar(DialogRecord* record, const std::string& name, const std::string& text);
// The variable flag telling the form that a variable changed since it
// last looked.
constexpr uint16_t kVariableChangeMark = 0x4000;
// Stores the text into the current element of the text or string array,
// its change mark cleared; false (nothing stored) without a current
// element.
bool StoreTextInVariable(DialogRecord* record, const std::string& name, const std::string& text);
