// The installed engine services and the null implementation's answers.
#include "framework/core/VEngineServices.h"

#include "platform/toolbox/HookRegistry.h"

VHostEntryPoint gHostEntryPoint = nullptr;

namespace {

VEngineServices sNullServices;
VEngineServices* sServices = nullptr;

// Listed with the program's delegate slots: unset while nothing is installed.
const bool kServicesSlotListed = (RegisterDelegateSlot("VEngineServices",
    [](const void*) { return sServices != nullptr; }, nullptr), true);

} // namespace

void VEngineServices::GetDateWindow(int32_t* pivot, int32_t* baseCentury) const
{
    *pivot = 0;
    *baseCentury = 0;
}

int32_t VEngineServices::CallHost(int16_t selector, HostParamBlock& block) const
{
    block.error = kHostErrUnknownSelector;
    return 0;
}

VEngineServices& EngineServices()
{
    return sServices != nullptr ? *sServices : sNullServices;
}

void SetEngineServices(VEngineServices* services)
{
    sServices = services;
}

VMacResFile* FrameworkResourceFile()
{
    return EngineServices().ResourceFile();
}

VResourceSource* FrameworkResources()
{
    return EngineServices().Resources();
}
