/*
 * Keeps one handle together with the manager that made it and calls that manager to lock, resize
 * and dispose it, so the two fields must change together. Lock and Unlock nest through a count,
 * and the address is kept only in between. SetSize and PutData go through MakeUnique first, so a
 * handle reported as having several owners is replaced by a copy before it changes. A failed
 * allocation leaves a null handle, which GetSize and Lock answer with 0 and null.
 */
#include "framework/core/VMemBlock.h"

#include "framework/core/RawMemory.h"
#include "framework/core/VMemoryMgr.h"

namespace {
VMemoryMgr* OrGlobal(VMemoryMgr* manager)
{
    return manager != nullptr ? manager : gMemoryMgr;
}
} // namespace

VMemBlock::VMemBlock(uint32_t size, VMemoryMgr* manager)
    : fManager(OrGlobal(manager))
    , fLockCount(0)
    , fAddress(nullptr)
{
    fHandle = fManager->NewHandle(size, 0);
}

VMemBlock::VMemBlock(const void* data, uint32_t size, VMemoryMgr* manager)
    : fManager(OrGlobal(manager))
    , fLockCount(0)
    , fAddress(nullptr)
{
    fHandle = fManager->NewHandleFromData(data, size);
}

VMemBlock::VMemBlock(uint32_t size, uint8_t fill, VMemoryMgr* manager)
    : fManager(OrGlobal(manager))
    , fLockCount(0)
    , fAddress(nullptr)
{
    if (fill == 0) {
        fHandle = fManager->NewHandleClear(size, 0);
        return;
    }
    fHandle = fManager->NewHandle(size, 0);
    if (fHandle != nullptr) {
        FillBlock(fManager->LockHandle(fHandle), int32_t(size), fill);
        fManager->UnlockHandle(fHandle);
    }
}

// Copies h without keeping it, so the caller still owns it. When the two managers differ, the
// bytes are read through the old one and allocated through the new one.
VMemBlock::VMemBlock(Handle h, VMemoryMgr* handleManager, VMemoryMgr* newOwner)
    : fManager(OrGlobal(newOwner))
    , fLockCount(0)
    , fAddress(nullptr)
{
    handleManager = OrGlobal(handleManager);
    if (handleManager == fManager) {
        fHandle = fManager->CloneHandle(h);
        return;
    }
    char* bytes = handleManager->LockHandle(h);
    fHandle = fManager->NewHandleFromData(bytes, handleManager->GetHandleSize(h));
    handleManager->UnlockHandle(h);
}

VMemBlock::VMemBlock(const VMemBlock& other)
    : VObject()
    , fManager(other.fManager)
    , fLockCount(0)
    , fAddress(nullptr)
{
    // The alias belongs to this object and is dropped in the destructor. Lock count and address
    // start fresh, since the other block's locks are not shared.
    fHandle = other.fHandle != nullptr ? fManager->CloneHandleAlias(other.fHandle) : nullptr;
}

VMemBlock::~VMemBlock()
{
    if (fHandle != nullptr)
        fManager->DisposeHandleAlias(fHandle);
}

char* VMemBlock::Lock()
{
    // Only the step from 0 to 1 locks the handle; nested calls answer the stored address.
    if (fLockCount++ == 0 && fHandle != nullptr)
        fAddress = fManager->LockHandle(fHandle);
    return fAddress;
}

void VMemBlock::Unlock()
{
    if (--fLockCount <= 0) {
        // The count is held at 0, so a surplus Unlock does not make the next Lock skip locking.
        fLockCount = 0;
        if (fHandle != nullptr)
            fManager->UnlockHandle(fHandle);
        fAddress = nullptr;
    }
}

uint32_t VMemBlock::GetSize() const
{
    return fHandle != nullptr ? fManager->GetHandleSize(fHandle) : 0;
}

void VMemBlock::MakeUnique()
{
    // With a manager that answers only 0 or 1 here, as the base VMemoryMgr does, this always
    // returns without copying.
    if (fHandle == nullptr || fManager->IsValidHandle(fHandle) < 2)
        return;
    Handle copy = fManager->CloneHandle(fHandle);
    // When the copy fails, the block keeps its shared handle.
    if (copy == nullptr)
        return;
    fManager->DisposeHandleAlias(fHandle);
    fHandle = copy;
}

bool VMemBlock::SetSize(uint32_t size)
{
    MakeUnique();
    return fHandle != nullptr && fManager->SetHandleSize(fHandle, size);
}

bool VMemBlock::SetSizeFill(uint32_t size, uint8_t fill)
{
    // The old size must be read before resizing, as it marks where filling starts: growing from 10
    // to 16 fills 6 bytes at offset 10.
    uint32_t oldSize = GetSize();
    if (!SetSize(size))
        return false;
    if (size > oldSize) {
        FillBlock(Lock() + oldSize, int32_t(size - oldSize), fill);
        Unlock();
    }
    return true;
}

bool VMemBlock::PutData(const void* source, uint32_t length, uint32_t offset)
{
    MakeUnique();
    // The block grows when needed but never shrinks: 4 bytes at offset 8 turn a 10-byte block into
    // a 12-byte one.
    if (GetSize() < offset + length && !SetSize(offset + length))
        return false;
    char* address = Lock();
    if (address == nullptr) {
        // Lock counted this call even though it gave no address, so it must be balanced.
        Unlock();
        return false;
    }
    MoveBlock(source, address + offset, int32_t(length));
    Unlock();
    return true;
}

void VMemBlock::GetData(void* destination, uint32_t length, uint32_t offset)
{
    // Only bytes that exist are copied.
    uint32_t size = GetSize();
    if (offset >= size)
        return;
    // Asking for 5 bytes at offset 8 of a 10-byte block copies 2; the rest of the destination is
    // untouched.
    if (length > size - offset)
        length = size - offset;
    MoveBlock(Lock() + offset, destination, int32_t(length));
    Unlock();
}

void VMemBlock::SetHandle(Handle h, VMemoryMgr* manager)
{
    // The old handle must go back through the old manager, so this comes before fManager changes.
    // The block then owns h.
    if (fHandle != nullptr)
        fManager->DisposeHandleAlias(fHandle);
    fHandle = h;
    fManager = OrGlobal(manager);
    fLockCount = 0;
    fAddress = nullptr;
}

bool VMemBlock::MoveToManager(VMemoryMgr* manager)
{
    manager = OrGlobal(manager);
    if (manager == fManager)
        return true;
    char* bytes = fHandle != nullptr ? fManager->LockHandle(fHandle) : nullptr;
    Handle copy = manager->NewHandleFromData(bytes, GetSize());
    if (fHandle != nullptr)
        fManager->UnlockHandle(fHandle);
    // The old handle is disposed only once the copy exists, so a failure leaves the block with its
    // data and manager.
    if (copy == nullptr)
        return false;
    if (fHandle != nullptr)
        fManager->DisposeHandleAlias(fHandle);
    fHandle = copy;
    fManager = manager;
    return true;
}

// --- VAutoDispose ---

VAutoDispose::VAutoDispose(Ptr block, VMemoryMgr* manager)
    : fBlock(block)
    , fManager(manager)
{
}

VAutoDispose::~VAutoDispose()
{
    // A null manager is resolved to the global one here, at destruction, not when the object is
    // made.
    if (fBlock != nullptr)
        OrGlobal(fManager)->DisposePtr(fBlock);
    fBlock = nullptr;
    fManager = nullptr;
}

Ptr VAutoDispose::Release(VMemoryMgr** manager)
{
    Ptr block = fBlock;
    // Reports the manager as it was given, so null can come back and stands for the global one.
    if (manager != nullptr)
        *manager = fManager;
    fBlock = nullptr;
    fManager = nullptr;
    return block;
}
