/*
 * Keeps one copied set of hooks and forwards the question of a frame's place to its reader, along
 * with the set's own context; a later set replaces it whole.
 */
#include "framework/graphics/PainterFrameHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VPainterFrameHooks sHooks;

}

void SetPainterFrameHooks(const VPainterFrameHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVPainterFrameHooksRegistration("VPainterFrameHooks",
    [] { return AnyHookSet(sHooks.getWindowBounds); });
} // namespace

bool GetFrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (sHooks.getWindowBounds == nullptr)
        return false;
    return sHooks.getWindowBounds(sHooks.context, frame, x, y, width, height);
}
