// The one registered host routine and its context; none until start-up
// registers it.
#include "framework/files/HostRepeatHook.h"

namespace {
VHostRepeatHook sHook = nullptr;
void* sContext = nullptr;
} // namespace

void SetHostRepeatHook(VHostRepeatHook hook, void* context)
{
    sHook = hook;
    sContext = context;
}

void CallHostRepeated(int32_t count)
{
    if (sHook != nullptr)
        sHook(count, sContext);
}
