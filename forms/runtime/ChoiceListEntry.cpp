// The chooser delegate of entry objects that offer a choice list.
#include "forms/runtime/ChoiceListEntry.h"

#include "platform/toolbox/HookRegistry.h"

namespace choice_list_entry {

NullChoiceListChooserDelegate sNullChooser;
ChoiceListChooserDelegate* sChooser = &sNullChooser;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kChooserSlotListed = (RegisterDelegateSlot("ChoiceListChooserDelegate",
    [](const void*) { return sChooser != &sNullChooser; }, nullptr), true);

} // namespace choice_list_entry

void SetChoiceListChooserDelegate(ChoiceListChooserDelegate& delegate)
{
    choice_list_entry::sChooser = &delegate;
}

void ResetChoiceListChooserDelegate()
{
    choice_list_entry::sChooser = &choice_list_entry::sNullChooser;
}

ChoiceListChooserDelegate& CurrentChoiceListChooserDelegate()
{
    return *choice_list_entry::sChooser;
}
