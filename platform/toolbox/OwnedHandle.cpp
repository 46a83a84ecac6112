/*
 * Stores the new handle first, then disposes of a different old one.
 */
#include "platform/toolbox/OwnedHandle.h"

#include "platform/toolbox/TbMemory.h"

void OwnedHandle::Reset(Handle h)
{
    Handle old = fHandle;
    fHandle = h;
    if (old != nullptr && old != h)
        TbDisposeHandle(old);
}
