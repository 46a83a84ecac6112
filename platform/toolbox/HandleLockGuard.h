// Scoped lock of a relocatable block: locks it for the scope and puts back
// the lock state it had before, so a block that was unlocked is unlocked
// again at the end. A null handle is left alone.
#pragma once

#include "platform/toolbox/TbHandleState.h"
#include "platform/toolbox/TbTypes.h"

class HandleLockGuard {
public:
    explicit HandleLockGuard(Handle h)
        : fHandle(h)
        , fSavedState(h != nullptr ? TbLockHandleSavingState(h) : int8_t(0))
    {
    }
    [[gnu::always_inline]] ~HandleLockGuard()
    {
        if (fHandle != nullptr)
            TbPutBackHandleState(fHandle, fSavedState);
    }

    HandleLockGuard(const HandleLockGuard&) = delete;
    HandleLockGuard& operator=(const HandleLockGuard&) = delete;

    char* Data() const { return fHandle != nullptr ? *fHandle : nullptr; }

private:
    Handle fHandle;
    int8_t fSavedState;
};
