// The window-origin reader of the native messages: handed in by the frame
// that shows the windows; the null one in headless use, where client and
// screen coordinates agree.
#include "platform/native/NativeMessage.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullNativeWindowOrigins sNullOrigins;
NativeWindowOrigins* sOrigins = &sNullOrigins;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kOriginsSlotListed = (RegisterDelegateSlot("NativeWindowOrigins",
    [](const void*) { return sOrigins != &sNullOrigins; }, nullptr), true);

} // namespace

void SetNativeWindowOrigins(NativeWindowOrigins& origins)
{
    sOrigins = &origins;
}

void ResetNativeWindowOrigins()
{
    sOrigins = &sNullOrigins;
}

void NativeClientToScreen(void* window, int32_t* h, int32_t* v)
{
    if (h == nullptr || v == nullptr)
        return;
    int32_t originH = 0;
    int32_t originV = 0;
    if (!sOrigins->ClientOrigin(window, &originH, &originV))
        return;
    *h += originH;
    *v += originV;
}
