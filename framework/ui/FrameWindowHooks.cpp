#include "framework/ui/FrameWindowHooks.h"

namespace {

VFrameWindowHooks sHooks;

} // namespace

void SetFrameWindowHooks(const VFrameWindowHooks& hooks)
{
    sHooks = hooks;
}

const VFrameWindowHooks& GetFrameWindowHooks()
{
    return sHooks;
}
