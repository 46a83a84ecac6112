/*
 * Serves the framework's memory calls from the toolbox layer. The base class supplies segment
 * loading and simple defaults for aliases, while VMemoryMgr_Mac turns the remaining calls into
 * toolbox calls. Requested sizes are unsigned and pass through ToToolboxSize before they reach the
 * toolbox. Segment loading goes through a replaceable source, which finds nothing until
 * SetSegmentSource installs another.
 */
#include "framework/core/VMemoryMgr.h"

#include "framework/core/RawMemory.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

VMemoryMgr* gMemoryMgr = nullptr;

namespace {
NullSegmentSource sNullSegments;
VSegmentSource* sSegments = &sNullSegments;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kSegmentsSlotListed = (RegisterDelegateSlot("VSegmentSource",
    [](const void*) { return sSegments != &sNullSegments; }, nullptr), true);

// Answers -1 as the mark for a size that does not fit: 2147483647 passes unchanged, 2147483648
// gives -1, and callers then fail without asking the toolbox.
int32_t ToToolboxSize(uint32_t size)
{
    // Sizes beyond the toolbox's signed range cannot be allocated.
    return size > uint32_t(INT32_MAX) ? -1 : int32_t(size);
}
} // namespace

// Only the address is kept, so ResetSegmentSource must run before the source is destroyed.
void SetSegmentSource(VSegmentSource& source)
{
    sSegments = &source;
}

void ResetSegmentSource()
{
    sSegments = &sNullSegments;
}

// --- base class ---

Handle VMemoryMgr::LoadHandleFromSegment(const char* name)
{
    // The error is set in advance, so a null name and a failed load both leave it in place; only
    // success clears it.
    SetLastError(kMemErrNoSegment);
    if (name == nullptr)
        return nullptr;
    Handle h = sSegments->LoadSegment(*this, name);
    if (h != nullptr)
        SetLastError(0);
    return h;
}

Handle VMemoryMgr::NewEmptyHandle()
{
    return NewHandle(0, 0);
}

Handle VMemoryMgr::CloneHandleAlias(Handle h)
{
    return CloneHandle(h);
}

void VMemoryMgr::DisposeHandleAlias(Handle h)
{
    DisposeHandle(h);
}

int32_t VMemoryMgr::IsValidHandle(Handle h)
{
    return h != nullptr ? 1 : 0;
}

// --- toolbox manager ---

Handle VMemoryMgr_Mac::NewHandle(uint32_t size, uint32_t)
{
    int32_t n = ToToolboxSize(size);
    return n < 0 ? nullptr : TbNewHandle(n);
}

Handle VMemoryMgr_Mac::CloneHandle(Handle h)
{
    // TbHandToHand replaces the handle variable with the new copy, so it works on a local and h
    // stays the caller's.
    Handle copy = h;
    if (TbHandToHand(&copy) != kTbNoErr)
        return nullptr;
    return copy;
}

Handle VMemoryMgr_Mac::NewHandleFromData(const void* data, uint32_t size)
{
    Handle h = NewHandle(size, 0);
    // For size 0 the data pointer is not read, so it may be null.
    if (h != nullptr && size > 0)
        TbMoveBytes(data, *h, int32_t(size));
    return h;
}

Handle VMemoryMgr_Mac::NewHandleClear(uint32_t size, uint32_t)
{
    int32_t n = ToToolboxSize(size);
    return n < 0 ? nullptr : TbNewHandleClear(n);
}

void VMemoryMgr_Mac::DisposeHandle(Handle h)
{
    TbDisposeHandle(h);
}

char* VMemoryMgr_Mac::LockHandle(Handle h)
{
    TbLockHandle(h);
    return h != nullptr ? *h : nullptr;
}

void VMemoryMgr_Mac::UnlockHandle(Handle h)
{
    TbUnlockHandle(h);
}

uint32_t VMemoryMgr_Mac::GetHandleSize(Handle h)
{
    return uint32_t(TbGetHandleSize(h));
}

bool VMemoryMgr_Mac::SetHandleSize(Handle h, uint32_t size)
{
    int32_t n = ToToolboxSize(size);
    if (n < 0)
        return false;
    TbSetHandleSize(h, n);
    // Success is judged by reading the size back, since the resize call's own result is not used.
    return TbGetHandleSize(h) == n;
}

bool VMemoryMgr_Mac::SetHandleSizeClear(Handle h, uint32_t size)
{
    uint32_t oldSize = GetHandleSize(h);
    if (!SetHandleSize(h, size))
        return false;
    // The block may move when it grows, so its address is taken from the handle only after the
    // resize. Growing from 8 to 12 clears the 4 bytes at offset 8.
    if (size > oldSize)
        FillBlock(*h + oldSize, int32_t(size - oldSize), 0);
    return true;
}

bool VMemoryMgr_Mac::IsHandleLocked(Handle h)
{
    return (uint8_t(TbGetHandleState(h)) & kTbHandleLocked) != 0;
}

// Manager handles are already toolbox handles, so the same handle comes back, unlocked; no copy is
// made and the ownership argument has no effect.
Handle VMemoryMgr_Mac::RestoreUnlock(Handle h, bool)
{
    TbUnlockHandle(h);
    return h;
}

Handle VMemoryMgr_Mac::KeepState(Handle h, bool)
{
    return h;
}

Ptr VMemoryMgr_Mac::NewPtr(uint32_t size)
{
    int32_t n = ToToolboxSize(size);
    return n < 0 ? nullptr : TbNewPtr(n);
}

// The bytes are copied into a new fixed block; the handle is not disposed and stays with the
// caller.
Ptr VMemoryMgr_Mac::HandleToPtr(Handle h)
{
    int32_t size = TbGetHandleSize(h);
    Ptr p = TbNewPtr(size);
    if (p != nullptr && size > 0)
        TbMoveBytes(*h, p, size);
    return p;
}

Ptr VMemoryMgr_Mac::NewPtrClear(uint32_t size)
{
    int32_t n = ToToolboxSize(size);
    return n < 0 ? nullptr : TbNewPtrClear(n);
}

void VMemoryMgr_Mac::DisposePtr(Ptr p)
{
    TbDisposePtr(p);
}

uint32_t VMemoryMgr_Mac::GetFreeMemory()
{
    return uint32_t(TbFreeMem());
}
