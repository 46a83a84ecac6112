// The registered text hooks of the painter and their harmless defaults:
// nothing registered answers "no font", "no printer DC" and "no change".
#include "framework/graphics/PainterTextHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VPainterLookFontHooks sLookFontHooks;
VPrintSessionTextHooks sPrintSessionHooks;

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

void SetPrintSessionTextHooks(const VPrintSessionTextHooks& hooks)
{
    sPrintSessionHooks = hooks;
}

namespace {
const HookTableRegistration kVPrintSessionTextHooksRegistration("VPrintSessionTextHooks",
    [] { return AnyHookSet(sPrintSessionHooks.getPrinterDC, sPrintSessionHooks.setClientPainter); });
} // namespace

NativeDCRef GetPrintSessionDC(VPrintSession* session)
{
    if (session == nullptr || sPrintSessionHooks.getPrinterDC == nullptr)
        return nullptr;
    return sPrintSessionHooks.getPrinterDC(sPrintSessionHooks.context, session);
}

bool SetPrintSessionClientPainter(VPrintSession* session, VPainter* painter)
{
    if (session == nullptr || sPrintSessionHooks.setClientPainter == nullptr)
        return false;
    return sPrintSessionHooks.setClientPainter(sPrintSessionHooks.context, session, painter);
}
