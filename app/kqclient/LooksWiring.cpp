// The look manager in the running program.
#include "app/kqclient/LooksWiring.h"

#include "structure/OpenStructure.h"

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

int16_t ReadStructureLooks()
{
    VI_LookSettingsSource source;
    source.structureOpen = OpenStructure() != nullptr;
    ReadLookSettings(source);
    const VI_Manager* manager = LookManager();
    return manager != nullptr ? manager->applicationLook : int16_t(kLookNative);
}

const char* LookName(int16_t look)
{
    switch (look) {
    case 1: return "Mac OS";
    case 2: return "Windows 3.1";
    case 3: return "Windows 2000";
    case 4:
    case 5: return "Platinum";
    case 6: return "system";
    case 7: return "printer";
    default: return "unknown";
    }
}
