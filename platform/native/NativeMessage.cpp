// The window-origin reader of the native messages: registered by the window
// layer, absent in headless use, where client and screen coordinates agree.
#include "platform/native/NativeMessage.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NativeWindowOriginHooks sOriginHooks;

} // namespace

void SetNativeWindowOriginHooks(const NativeWindowOriginHooks& hooks)
{
    sOriginHooks = hooks;
}

namespace {
const HookTableRegistration kNativeWindowOriginHooksRegistration("NativeWindowOriginHooks",
    [] { return AnyHookSet(sOriginHooks.clientOrigin); });
} // namespace

void NativeClientToScreen(void* window, int32_t* h, int32_t* v)
{
    if (h == nullptr || v == nullptr || sOriginHooks.clientOrigin == nullptr)
        return;
    int32_t originH = 0;
    int32_t originV = 0;
    if (!sOriginHooks.clientOrigin(window, &originH, &originV, sOriginHooks.context))
        return;
    *h += originH;
    *v += originV;
}
