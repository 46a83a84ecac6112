// A field or variable of an input form that offers a stored choice list
// (its description names the list): when the object takes the entry focus
// of a record that may change, the program's chooser shows the list and the
// item the user picks replaces the object's typed text, which is validated
// and stored as any typed text when the object is left. The chooser is the
// program's dialog, above this layer: the composition root sets the
// delegate; the null one chooses nothing. One thread.
#pragma once

#include <cstdint>
#include <string>

class ChoiceListChooserDelegate {
public:
    virtual ~ChoiceListChooserDelegate() = default;
    // Shows the stored list with that id; true with the chosen item's text
    // (Mac text) in *text, false when nothing was chosen or the list is
    // missing.
    virtual bool ChooseFromValueList(int16_t listId, std::string* text) = 0;
};
class NullChoiceListChooserDelegate final : public ChoiceListChooserDelegate {
public:
    bool ChooseFromValueList(int16_t, std::string*) override { return false; }
};
// The delegate must outlive its use; ResetChoiceListChooserDelegate
// returns to the null one.
void SetChoiceListChooserDelegate(ChoiceListChooserDelegate& delegate);
void ResetChoiceListChooserDelegate();
ChoiceListChooserDelegate& CurrentChoiceListChooserDelegate();
