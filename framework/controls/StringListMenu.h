// A plain pop-up menu of strings, chosen from at once: the list pop-up that
// callers without menu objects of their own show (a chooser's list of
// names, a field's recent entries). One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Shows a pop-up menu at the global point with one item per string (Mac
// text, items numbered from 1 in the strings' order; an empty string shows
// as a blank item and a lone "-" as its text, not as a line), tracked at
// once by the menu engine; answers the chosen item's number, 0 when
// nothing was chosen (an empty list shows an empty menu). Strings past the
// 32767th are left out; a string longer than 255 bytes is cut.
int16_t PopUpStringListMenu(int32_t x, int32_t y, const std::vector<std::string>& strings);
