/*
 * Keeps one copy of the registered menu functions and returns it by reference, so references
 * already held see a later registration too.
 */
#include "framework/ui/TextMenuHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VTextMenuHooks sHooks;

} // namespace

void SetTextMenuHooks(const VTextMenuHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVTextMenuHooksRegistration("VTextMenuHooks",
    [] { return AnyHookSet(sHooks.newTextMenu, sHooks.trackPopup, sHooks.deleteTextMenu); });
} // namespace

const VTextMenuHooks& GetTextMenuHooks()
{
    return sHooks;
}
