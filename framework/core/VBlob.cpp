/*
 * Copies bytes into a handle from gMemoryMgr that the blob owns and gives back at its end. The
 * fields are set only once the bytes are in place, so a constructor that gives up leaves an empty
 * blob. Clone, Lock and Unlock work on that one handle and so share its lock state.
 */
#include "framework/core/VBlob.h"

#include "framework/core/RawMemory.h"
#include "framework/core/VMemoryMgr.h"

VBlob::VBlob()
{
    SetNullFlag(false);
}

VBlob::VBlob(const void* bytes, int32_t size)
{
    SetNullFlag(false);
    // Size 0 passes even without bytes and still asks for a block.
    if ((bytes == nullptr && size > 0) || size < 0 || gMemoryMgr == nullptr)
        return;
    Handle h = gMemoryMgr->NewHandle(uint32_t(size), 0);
    if (h == nullptr)
        return;   // no block: an empty blob, so that no caller reads bytes that are not there
    char* data = gMemoryMgr->LockHandle(h);
    if (size > 0)
        MoveBlock(bytes, data, size);
    gMemoryMgr->UnlockHandle(h);
    fData = h;
    fSize = size;
}

VBlob::~VBlob()
{
    if (fData != nullptr && gMemoryMgr != nullptr) {
        // A caller may have left the block locked through Lock.
        gMemoryMgr->UnlockHandle(fData);
        gMemoryMgr->DisposeHandle(fData);
    }
}

VValue* VBlob::Clone() const
{
    if (fData == nullptr)
        return new VBlob();
    // Locks do not nest: a block the owner has locked stays locked.
    bool wasLocked = gMemoryMgr->IsHandleLocked(fData);
    char* data = gMemoryMgr->LockHandle(fData);
    // The source stays locked while the copy gets its block, since data must stay valid until the
    // bytes are moved.
    VBlob* copy = new VBlob(data, fSize);
    if (!wasLocked)
        gMemoryMgr->UnlockHandle(fData);
    return copy;
}

bool VBlob::IsTypedValue() const
{
    return false;
}

int32_t VBlob::GetValueKind() const
{
    return kValueBlob;
}

int32_t VBlob::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

void* VBlob::Lock() const
{
    if (fData == nullptr)
        return nullptr;
    return gMemoryMgr->LockHandle(fData);
}

void VBlob::Unlock() const
{
    if (fData != nullptr)
        gMemoryMgr->UnlockHandle(fData);
}
