/*
 * Keeps one program-wide copy of the drag questions, handed out by reference, so a later Set shows
 * through references already taken.
 */
#include "framework/ui/FrameDragHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VFrameDragHooks sHooks;

} // namespace

void SetFrameDragHooks(const VFrameDragHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVFrameDragHooksRegistration("VFrameDragHooks",
    [] { return AnyHookSet(sHooks.dropMargins, sHooks.acceptsDrag); });
} // namespace

const VFrameDragHooks& GetFrameDragHooks()
{
    return sHooks;
}
