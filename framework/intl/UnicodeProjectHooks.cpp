#include "framework/intl/UnicodeProjectHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VUnicodeProjectHooks gHooks;

} // namespace

void SetUnicodeProjectHooks(const VUnicodeProjectHooks& hooks)
{
    gHooks = hooks;
}

namespace {
const HookTableRegistration kVUnicodeProjectHooksRegistration("VUnicodeProjectHooks",
    [] { return AnyHookSet(gHooks.readProject, gHooks.writeProject); });
} // namespace

int16_t HostReadUnicodeProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext)
{
    if (gHooks.readProject == nullptr || visit == nullptr)
        return kUnicodeProjectErrNoHost;
    return gHooks.readProject(file, visit, visitContext, gHooks.context);
}

int16_t HostWriteUnicodeProject(VFile& file, const UnicodeProject* const* projects, int32_t count)
{
    if (gHooks.writeProject == nullptr)
        return kUnicodeProjectErrNoHost;
    return gHooks.writeProject(file, projects, count, gHooks.context);
}
