// The alert routines of the dialog layer, as registered.
#include "framework/util/AlertHooks.h"

namespace {

AlertHooks sHooks = {};

} // namespace

void SetAlertHooks(const AlertHooks& hooks)
{
    sHooks = hooks;
}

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
