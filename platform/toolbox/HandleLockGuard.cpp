/*
 * Notes a block's lock state before locking it and puts that state back at scope end, so nested
 * guards unwind in order.
 */
#include "platform/toolbox/HandleLockGuard.h"

#include "platform/toolbox/TbMemory.h"

HandleLockGuard::HandleLockGuard(Handle h)
    : fHandle(h)
    , fSavedState(0)
{
    if (fHandle != nullptr) {
        fSavedState = TbGetHandleState(fHandle);
        TbLockHandle(fHandle);
    }
}

HandleLockGuard::~HandleLockGuard()
{
    if (fHandle != nullptr)
        TbSetHandleState(fHandle, fSavedState);
}
