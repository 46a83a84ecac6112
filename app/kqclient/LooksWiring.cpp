// The look manager in the running program.
#include "app/kqclient/LooksWiring.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VI_Manager.h"
#include "framework/util/LookTable.h"

namespace {

// The entry of the look manager's current handler.
class ManagerPlatformLook final : public PlatformLookSource {
public:
    int32_t PlatformLookNumber() override
    {
        const VI_Manager* manager = LookManager();
        return manager != nullptr ? manager->CurrentLookNumber() : kLookNumberSystem;
    }
};
ManagerPlatformLook sManagerLook;

} // namespace

void RegisterLooks()
{
    CreateLookManager(VI_LookSettingsSource{});
    // The framework's frames and painters ask which platform look is
    // current: the entry of the manager's current handler.
    SetPlatformLookSource(sManagerLook);
}

void UnregisterLooks()
{
    ResetPlatformLookSource();
    DeleteLookManager();
    DeleteIconCaches();
}
