// The alert routines of the dialog layer, as registered.
#include "framework/util/AlertHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

AlertHooks sHooks = {};

} // namespace

void SetAlertHooks(const AlertHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kAlertHooksRegistration("AlertHooks",
    [] { return AnyHookSet(sHooks.askOkCancel, sHooks.showAttention); });
} // namespace

const AlertHooks& CurrentAlertHooks()
{
    return sHooks;
}

bool AskOkCancel(void* alertContext, const unsigned char* message)
{
    if (sHooks.askOkCancel == nullptr)
        return true;
    return sHooks.askOkCancel(alertContext, message, sHooks.context);
}

void ShowAttentionAlert(const unsigned char* message)
{
    if (sHooks.showAttention != nullptr)
        sHooks.showAttention(message, sHooks.context);
}
