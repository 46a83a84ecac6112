// The chooser of a stored choice list ("GetEnumList"): the list's name
// ("mess0") over its items in a hierarchical list ("MyEnumList"); OK,
// Return or Tab takes the selected item's text, Cancel or Escape nothing.
// "bModify" shows only for a list the user may modify. Runs modal in the
// calling process, which keeps yielding to the others. One thread.
#pragma once

#include <cstdint>
#include <string>

// The name of the chooser's form.
inline constexpr const char* kChoiceListChooserName = "GetEnumList";

// True with the chosen item's text (Mac text, at most 80 characters) in
// *text; false with *text empty when the list with that 'List' id is
// missing, the dialog was cancelled or cannot open, or nothing was
// selected.
bool ChooseFromChoiceList(int16_t id, std::string* text);
