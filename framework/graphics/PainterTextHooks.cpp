// The registered text hooks of the painter and their harmless defaults:
// nothing registered answers "no font".
#include "framework/graphics/PainterTextHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VPainterLookFontHooks sLookFontHooks;

} // namespace

void SetPainterLookFontHooks(const VPainterLookFontHooks& hooks)
{
    sLookFontHooks = hooks;
}

namespace {
const HookTableRegistration kVPainterLookFontHooksRegistration("VPainterLookFontHooks",
    [] { return AnyHookSet(sLookFontHooks.getFont); });
} // namespace

bool GetLookHandlerFont(VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name, int16_t* size,
    uint8_t* bold, uint8_t* italic)
{
    if (lookHandler == nullptr || sLookFontHooks.getFont == nullptr)
        return false;
    return sLookFontHooks.getFont(sLookFontHooks.context, lookHandler, dc, kind, name, size, bold, italic);
}
