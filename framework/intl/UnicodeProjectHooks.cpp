/*
 * Forwards project file reading and writing to the one registered host. The slot starts on the
 * null host and returns to it on reset, so the forwarding calls need no null check.
 */
#include "framework/intl/UnicodeProjectHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullUnicodeProjectHost gNullHost;
VUnicodeProjectHost* gHost = &gNullHost;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kHostSlotListed = (RegisterDelegateSlot("VUnicodeProjectHost",
    [](const void*) { return gHost != &gNullHost; }, nullptr), true);

} // namespace

void SetUnicodeProjectHost(VUnicodeProjectHost& host)
{
    gHost = &host;
}

void ResetUnicodeProjectHost()
{
    gHost = &gNullHost;
}

int16_t HostReadUnicodeProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext)
{
    // A missing visitor gets the no-host answer even when a real host is registered; the host is
    // not called.
    if (visit == nullptr)
        return kUnicodeProjectErrNoHost;
    return gHost->ReadProject(file, visit, visitContext);
}

int16_t HostWriteUnicodeProject(VFile& file, const UnicodeProject* const* projects, int32_t count)
{
    return gHost->WriteProject(file, projects, count);
}
