// The look manager in the running program.
#include "app/kqclient/LooksWiring.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VI_Manager.h"
#include "framework/util/LookTable.h"

void RegisterLooks()
{
    CreateLookManager(VI_LookSettingsSource{});
    // The framework's frames and painters ask which platform look is
    // current: the entry of the manager's current handler.
    SetPlatformLookHooks(VPlatformLookHooks{
        [](void*) -> int32_t {
            const VI_Manager* manager = LookManager();
            return manager != nullptr ? manager->CurrentLookNumber() : kLookNumberSystem;
        },
        nullptr});
}

void UnregisterLooks()
{
    SetPlatformLookHooks(VPlatformLookHooks{});
    DeleteLookManager();
    DeleteIconCaches();
}
