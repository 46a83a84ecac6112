// The delegate of the dialog operations.
#include "plugins/PluginDialogCalls.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullPluginDialogDelegate sNullDialogs;
PluginDialogDelegate* sDialogs = &sNullDialogs;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogsSlotListed = (RegisterDelegateSlot("PluginDialogDelegate",
    [](const void*) { return sDialogs != &sNullDialogs; }, nullptr), true);

} // namespace

void SetPluginDialogDelegate(PluginDialogDelegate& delegate)
{
    sDialogs = &delegate;
}

void ResetPluginDialogDelegate()
{
    sDialogs = &sNullDialogs;
}

bool ServePluginDialogCall(int16_t selector, HostParamBlock& block)
{
    return sDialogs->ServeDialogCall(selector, block);
}
