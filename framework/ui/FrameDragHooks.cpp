#include "framework/ui/FrameDragHooks.h"

namespace {

VFrameDragHooks sHooks;

} // namespace

void SetFrameDragHooks(const VFrameDragHooks& hooks)
{
    sHooks = hooks;
}

const VFrameDragHooks& GetFrameDragHooks()
{
    return sHooks;
}
