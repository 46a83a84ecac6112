// The chooser delegate of entry objects that offer a choice list.
#include "forms/runtime/ChoiceListEntry.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormObject.h"
#include "structure/FormObjects.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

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

void saisierec::OpenChoiceList(VFormObject* object)
{
    const FormObject* o = object != nullptr ? object->Description() : nullptr;
    if (o == nullptr || o->choiceList <= 0 || !fModificationAllowed || fEditor == nullptr)
        return;
    // Option held keeps the list closed; of the variables only those typed
    // into offer one.
    if ((TbCurrentModifiers() & kTbOptionKeyModifier) != 0
        || (o->kind == FormObjectKind::kActive && o->objectType != kDisplayEnterable))
        return;
    // The object's own list is the one offered, for fields too: the field
    // definitions of the structures here name no choice list of their own
    // that could take its place.
    InsertListValue(object, o->choiceList);
}
