// One movable block owned through a memory manager, with its own lock count:
// the block is locked on the first Lock and unlocked on the last Unlock.
#pragma once

#include "framework/core/VObject.h"

class VMemBlock : public VObject {
public:
    // A null manager means the global one.
    VMemBlock(uint32_t size, VMemoryMgr* manager);
    VMemBlock(const void* data, uint32_t size, VMemoryMgr* manager);
    VMemBlock(uint32_t size, uint8_t fill, VMemoryMgr* manager);
    VMemBlock(Handle h, VMemoryMgr* handleManager, VMemoryMgr* newOwner);
    VMemBlock(const VMemBlock& other);
    ~VMemBlock() override;

    VMemBlock& operator=(const VMemBlock&) = delete;

    char* Lock();
    void Unlock();
    char* GetAddress() const { return fAddress; }
    uint32_t GetSize() const;
    void MakeUnique();
    bool SetSize(uint32_t size);
    bool SetSizeFill(uint32_t size, uint8_t fill);
    bool PutData(const void* source, uint32_t length, uint32_t offset);
    void GetData(void* destination, uint32_t length, uint32_t offset);
    void SetHandle(Handle h, VMemoryMgr* manager);
    bool MoveToManager(VMemoryMgr* manager);

    Handle GetHandle() const { return fHandle; }
    VMemoryMgr* GetManager() const { return fManager; }

private:
    Handle fHandle;
    VMemoryMgr* fManager;
    int32_t fLockCount;
    char* fAddress;
};

// Owns one fixed block and frees it through its manager when it goes.
class VAutoDispose : public VObject {
public:
    explicit VAutoDispose(Ptr block, VMemoryMgr* manager = nullptr);
    ~VAutoDispose() override;

    VAutoDispose(const VAutoDispose&) = delete;
    VAutoDispose& operator=(const VAutoDispose&) = delete;

    // Gives the block up: answers it, reports its manager, frees nothing.
    Ptr Release(VMemoryMgr** manager);
    VMemoryMgr* GetManager() const { return fManager; }

private:
    Ptr fBlock;
    VMemoryMgr* fManager;
};
