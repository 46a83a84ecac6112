/*
 * Keeps one copy of the window layer's frame reader and passes bounds queries to it; until one is
 * set, queries fail.
 */
#include "framework/graphics/FrameGeometryHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VFrameGeometryHooks sHooks;

} // namespace

void SetFrameGeometryHooks(const VFrameGeometryHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVFrameGeometryHooksRegistration("VFrameGeometryHooks",
    [] { return AnyHookSet(sHooks.getBounds); });
} // namespace

bool GetFrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (sHooks.getBounds == nullptr)
        return false;
    // Read into locals, so a reader that fails after writing some values still leaves the caller's
    // outputs untouched.
    int32_t fx = 0, fy = 0, fw = 0, fh = 0;
    if (!sHooks.getBounds(sHooks.context, frame, &fx, &fy, &fw, &fh))
        return false;
    *x = fx;
    *y = fy;
    *width = fw;
    *height = fh;
    return true;
}
