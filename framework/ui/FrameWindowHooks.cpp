#include "framework/ui/FrameWindowHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VFrameWindowHooks sHooks;

} // namespace

void SetFrameWindowHooks(const VFrameWindowHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVFrameWindowHooksRegistration("VFrameWindowHooks",
    [] {
        return AnyHookSet(
            sHooks.invalidateRect, sHooks.portCorner, sHooks.originInTopWindow, sHooks.isResizable,
            sHooks.isRightToLeft, sHooks.scrollPixels);
    });
} // namespace

const VFrameWindowHooks& GetFrameWindowHooks()
{
    return sHooks;
}
