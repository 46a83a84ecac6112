// The server lock of the application's menu-bar library ('LIBA' 1), held
// while a custom menu bar loads so that no client changes the bars under
// it. Another client's lock is waited for, 30 ticks at a time and a
// bounded number of times: a lock that outlives the wait ends it with
// kRequestErrLockedByOther rather than keeping the process waiting for
// ever. The guard gives back a lock it took when it goes. The wait yields
// to the scheduler; the guard holds no state of the scheduler's across it.
#pragma once

#include <cstdint>

constexpr int16_t kMenuBarLibraryLockId = 1;
constexpr int32_t kMenuBarLibraryWaitTicks = 30;
constexpr int32_t kMenuBarLibraryAttempts = 10;

// Takes the lock: 0 when held; kRequestErrLockedByOther when another client
// kept it through every attempt; the pseudo resource layer's error when the
// library could not be fetched or made (no lock is held then).
int16_t LockMenuBarLibrary();
void UnlockMenuBarLibrary();

// Holds the lock for its lifetime.
class MenuBarLibraryLock {
public:
    // Takes the lock (making the resource when it is missing).
    MenuBarLibraryLock();
    ~MenuBarLibraryLock();
    MenuBarLibraryLock(const MenuBarLibraryLock&) = delete;
    MenuBarLibraryLock& operator=(const MenuBarLibraryLock&) = delete;

    // LockMenuBarLibrary's answer.
    int16_t Error() const { return fError; }

private:
    int16_t fError = 0;
    bool fHeld = false;
};
