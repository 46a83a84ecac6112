// Dialog variables filled and read the way several dialogs repeat: the
// font-size list and a number typed among other characters. A text found
// in an array variable is FindDialogArrayText (DialogArrays.h).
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
