// The chooser of a stored choice list ("GetEnumList"): the list's name
// ("mess0") over its items in a hierarchical list ("MyEnumList"); OK,
// Return or Tab takes the selected item's text, Cancel or Escape nothing.
// "bModify" shows only for a list the user may modify, and opens the
// list's editor ("ModifyEnumList") in the chooser's place: Insert and
// Append add an empty item (before the selected one, or after the last)
// and open it for typing (Return ends the typing, Escape drops it), Sort
// sorts the items, Delete removes the selected one; OK stores the list on
// the server and takes the selected item's text. Both run modal in the
// calling process, which keeps yielding to the others. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names of the chooser's and the editor's forms.
inline constexpr const char* kChoiceListChooserName = "GetEnumList";
inline constexpr const char* kChoiceListEditorName = "ModifyEnumList";

// True with the chosen item's text (Mac text, at most 80 characters) in
// *text; false with *text empty when the list with that 'List' id is
// missing, the dialog was cancelled or cannot open, or nothing was
// selected.
bool ChooseFromValueList(int16_t id, std::string* text);

// The chooser over the texts given (Mac texts, at most 255 characters
// each), under the title, without Modify: true with the chosen text in
// *text; false with *text empty when it was cancelled or cannot open, or
// nothing was selected.
bool ChooseFromTexts(const std::string& title, const std::vector<std::string>& texts, std::string* text);

// The editor on the list with that 'List' id: true when it was stored,
// with the selected item's text (Mac text, at most 80 characters) in
// *text; false with *text empty when it was cancelled or could not open,
// and *id -1 when the list is missing or cannot be stored.
bool EditChoiceList(int16_t* id, std::string* text);
