/*
 * Guards the menu-bar library among clients by fetching its 'LIBA' lock resource, a fetch that
 * also tells whether another client has it. Locking retries while it is taken; 0 means the caller
 * holds it and must release it. The scoped object pairs the two calls.
 */
#include "db/session/MenuBarLibraryLock.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"

#include <utility>

namespace {

constexpr uint32_t kLibraryType = FourCC("LIBA");

} // namespace

int16_t LockMenuBarLibrary()
{
    if (!PseudoResLayerPresent())
        return kPseudoErrNoResource;
    int16_t error = 0;
    for (int32_t attempt = 0; attempt < kMenuBarLibraryAttempts; ++attempt) {
        if (attempt > 0) {
            SchedulerDelayCurrentProcess(kMenuBarLibraryWaitTicks);
            SchedulerYieldNow();
        }
        bool byOther = false;
        Handle library = PseudoFetchResource(kLibraryType, kMenuBarLibraryLockId, &byOther, /*includeScrambled=*/false);
        if (library == nullptr && attempt == 0 && PseudoResError == kPseudoErrNoResource) {
            // The first client to load a bar makes the library's lock resource.
            OwnedHandle made(TbNewHandleClear(2));
            if (!made)
                return kPseudoErrNoResource;
            // Taken before the move, since made no longer owns the handle afterwards and the write
            // below needs it.
            const Handle added = made.Get();   // the file's from the addition on
            PseudoAddResource(std::move(made), kLibraryType, kMenuBarLibraryLockId);
            if (PseudoResError == 0)
                PseudoWriteResource(added);
            library = PseudoFetchResource(kLibraryType, kMenuBarLibraryLockId, &byOther, false);
        }
        // A null handle with no error set must still answer nonzero, because 0 tells the caller
        // that the lock is held.
        if (library == nullptr)
            return PseudoResError != 0 ? PseudoResError : int16_t(kPseudoErrNoResource);
        if (!byOther)
            return 0;
        error = kRequestErrLockedByOther;
    }
    return error;
}

void UnlockMenuBarLibrary()
{
    PseudoReleaseOnServerID(kLibraryType, kMenuBarLibraryLockId);
}

MenuBarLibraryLock::MenuBarLibraryLock()
    : fError(LockMenuBarLibrary())
    , fHeld(fError == 0)
{
}

MenuBarLibraryLock::~MenuBarLibraryLock()
{
    // After a failed lock this object has nothing to release.
    if (fHeld)
        UnlockMenuBarLibrary();
}
