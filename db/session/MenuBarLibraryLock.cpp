#include "db/session/MenuBarLibraryLock.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"

namespace {

constexpr uint32_t kLibraryType = FourCC("LIBA");

} // namespace

MenuBarLibraryLock::MenuBarLibraryLock()
{
    if (!PseudoResLayerPresent()) {
        fError = kPseudoErrNoResource;
        return;
    }
    for (int32_t attempt = 0; attempt < kMenuBarLibraryAttempts; ++attempt) {
        if (attempt > 0) {
            SchedulerDelayCurrentProcess(kMenuBarLibraryWaitTicks);
            SchedulerYieldNow();
        }
        bool byOther = false;
        Handle library = PseudoFetchResource(kLibraryType, kMenuBarLibraryLockId, &byOther, /*includeScrambled=*/false);
        if (library == nullptr && attempt == 0 && PseudoResError == kPseudoErrNoResource) {
            // The first client to load a bar makes the library's lock resource.
            Handle made = TbNewHandleClear(2);
            if (made == nullptr) {
                fError = kPseudoErrNoResource;
                return;
            }
            PseudoAddResource(made, kLibraryType, kMenuBarLibraryLockId);
            PseudoWriteResource(made);
            library = PseudoFetchResource(kLibraryType, kMenuBarLibraryLockId, &byOther, false);
        }
        if (library == nullptr) {
            fError = PseudoResError != 0 ? PseudoResError : int16_t(kPseudoErrNoResource);
            return;
        }
        if (!byOther) {
            fHeld = true;
            fError = 0;
            return;
        }
        fError = kRequestErrLockedByOther;
    }
}

MenuBarLibraryLock::~MenuBarLibraryLock()
{
    if (fHeld)
        PseudoReleaseOnServerID(kLibraryType, kMenuBarLibraryLockId);
}
