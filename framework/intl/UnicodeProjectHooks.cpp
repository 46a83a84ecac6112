#include "framework/intl/UnicodeProjectHooks.h"

namespace {

VUnicodeProjectHooks gHooks;

} // namespace

void SetUnicodeProjectHooks(const VUnicodeProjectHooks& hooks)
{
    gHooks = hooks;
}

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
