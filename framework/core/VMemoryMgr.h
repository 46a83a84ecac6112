// The one memory manager through which framework classes allocate, lock,
// resize and free their movable blocks. VMemoryMgr is the abstract interface;
// VMemoryMgr_Mac maps it onto the toolbox layer's handles and pointers, so a
// manager handle is an ordinary toolbox handle. The framework start-up makes
// the single instance (gMemoryMgr) and the shutdown deletes it.
// Allocation failures are reported by a null result or false only; the
// manager's last-error word concerns shared-segment loading.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VMemoryMgr {
public:
    VMemoryMgr() = default;
    virtual ~VMemoryMgr() = default;

    VMemoryMgr(const VMemoryMgr&) = delete;
    VMemoryMgr& operator=(const VMemoryMgr&) = delete;

    // Copies a named shared memory segment into a new handle; null when no
    // such segment exists (the last error is then 100).
    virtual Handle LoadHandleFromSegment(const char* name);
    virtual Handle NewHandle(uint32_t size, uint32_t flags) = 0;
    virtual Handle CloneHandle(Handle h) = 0;
    virtual Handle NewHandleFromData(const void* data, uint32_t size) = 0;
    virtual Handle NewEmptyHandle();
    virtual Handle NewHandleClear(uint32_t size, uint32_t flags) = 0;
    virtual void DisposeHandle(Handle h) = 0;
    virtual char* LockHandle(Handle h) = 0;
    virtual void UnlockHandle(Handle h) = 0;
    virtual uint32_t GetHandleSize(Handle h) = 0;
    virtual bool SetHandleSize(Handle h, uint32_t size) = 0;
    virtual bool SetHandleSizeClear(Handle h, uint32_t size) = 0;
    virtual bool IsHandleLocked(Handle h) = 0;
    // Hands a manager handle to code that wants a plain toolbox handle.
    virtual Handle RestoreUnlock(Handle h, bool owned) = 0;
    // Adopts a plain toolbox handle as a manager handle.
    virtual Handle KeepState(Handle h, bool owned) = 0;
    virtual Ptr NewPtr(uint32_t size) = 0;
    virtual Ptr HandleToPtr(Handle h) = 0;
    virtual Ptr NewPtrClear(uint32_t size) = 0;
    virtual void DisposePtr(Ptr p) = 0;
    virtual uint32_t GetFreeMemory() = 0;
    // Blocks are never shared by this system's managers: an alias is a full
    // copy, dropping one frees it, and the owner count is 0 or 1.
    virtual Handle CloneHandleAlias(Handle h);
    virtual void DisposeHandleAlias(Handle h);
    virtual int32_t IsValidHandle(Handle h);

    int32_t GetLastError() const { return fLastError; }

protected:
    void SetLastError(int32_t error) { fLastError = error; }

private:
    int32_t fLastError = 0;
};

constexpr int32_t kMemErrNoSegment = 100;

class VMemoryMgr_Mac : public VMemoryMgr {
public:
    VMemoryMgr_Mac() = default;

    Handle NewHandle(uint32_t size, uint32_t flags) override;
    Handle CloneHandle(Handle h) override;
    Handle NewHandleFromData(const void* data, uint32_t size) override;
    Handle NewHandleClear(uint32_t size, uint32_t flags) override;
    void DisposeHandle(Handle h) override;
    char* LockHandle(Handle h) override;
    void UnlockHandle(Handle h) override;
    uint32_t GetHandleSize(Handle h) override;
    bool SetHandleSize(Handle h, uint32_t size) override;
    bool SetHandleSizeClear(Handle h, uint32_t size) override;
    bool IsHandleLocked(Handle h) override;
    Handle RestoreUnlock(Handle h, bool owned) override;
    Handle KeepState(Handle h, bool owned) override;
    Ptr NewPtr(uint32_t size) override;
    Ptr HandleToPtr(Handle h) override;
    Ptr NewPtrClear(uint32_t size) override;
    void DisposePtr(Ptr p) override;
    uint32_t GetFreeMemory() override;
};

// The single memory manager; null outside the framework's start-up and
// shutdown bracket.
extern VMemoryMgr* gMemoryMgr;

// The named shared memory segments, handed in by the shared-memory layer;
// while the null source holds the place no segment exists.
class VSegmentSource {
public:
    virtual ~VSegmentSource() = default;
    // A new manager handle with the segment's bytes, or null when there is
    // no such segment.
    virtual Handle LoadSegment(VMemoryMgr& manager, const char* name) = 0;
};
class NullSegmentSource final : public VSegmentSource {
public:
    Handle LoadSegment(VMemoryMgr&, const char*) override { return nullptr; }
};
// The source must outlive its use; Reset returns to the null one.
void SetSegmentSource(VSegmentSource& source);
void ResetSegmentSource();
