// A named block of memory shared between processes: one creates it, others
// open it by name; every read, write and counter operation runs under the
// segment's named lock, waited for at most 5,000 ms. Layout (host order):
// data size n (32-bit), read-only flag (32-bit), n data bytes. A read-only
// segment is mapped read-only by every process that opens it.
#pragma once

#include "framework/core/VAnsiText.h"
#include "platform/native/NativeSharedMemory.h"

// How long an operation waits for a segment's lock before giving up.
constexpr int32_t kSegmentLockTimeoutMs = 5000;
// Bytes before the data: size and read-only flag.
constexpr int32_t kSegmentHeaderSize = 8;
// Longest segment name, in characters.
constexpr int32_t kSegmentNameMax = 251;

// Kinds of SharedSegment::CounterOp.
constexpr int32_t kCounterGet = 0;
constexpr int32_t kCounterSet = 1;
constexpr int32_t kCounterAdd = 2;

class SharedSegment {
public:
    SharedSegment() = default;
    // Closes the segment.
    ~SharedSegment();

    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Create a new segment of size data bytes (zero-filled), or one as
    // large as the memory handle holding a copy of its bytes. *ok is false
    // when the name is empty, longer than kSegmentNameMax characters or
    // than the system's names allow (249 bytes of UTF-8, a "/" counting
    // three), or in use by a live segment (which is left untouched), or the
    // system refuses. A segment held before is closed first.
    void CreateWithName(const VString& name, int32_t size, bool readOnly, bool* ok);
    void CreateFromHandle(const VString& name, Handle h, bool readOnly, bool* ok);
    // Opens the live segment of that name; a name listed in the index that
    // has no live segment is removed from the index.
    void Open(const VString& name, bool* ok);
    // Unmaps; the creator also removes the name (processes that have the
    // segment open keep it) and the index entry.
    void Close();

    // Size (low 32 bits) and read-only flag (high 32 bits); 0 when not open.
    // *flag, when given, receives the flag (0 when not open).
    int64_t GetHeader(int32_t* flag) const;
    // Copy count bytes at offset of the data, cut at its end; the count
    // copied. 0 when nothing lies there, the lock cannot be had in time,
    // or (Write) the segment is read-only and this object did not create it.
    int32_t Read(void* buffer, int32_t count, int32_t offset);
    int32_t Write(const void* bytes, int32_t count, int32_t offset);
    // The 32-bit value at offset rounded up to a multiple of 4, when it lies
    // wholly inside the data (else 0 and nothing changes): kind 0 reads it,
    // 1 stores value, 2 adds value (changes only where Write could write).
    // Answers the value found before the change.
    int32_t CounterOp(int32_t value, int32_t offset, int32_t kind);
    int32_t GetCounter(int32_t offset) { return CounterOp(0, offset, kCounterGet); }
    int32_t SetCounter(int32_t value, int32_t offset) { return CounterOp(value, offset, kCounterSet); }
    int32_t AddToCounter(int32_t value, int32_t offset) { return CounterOp(value, offset, kCounterAdd); }
    void Flush();
    // Header and data bytes: n + 8; 0 when not open.
    int32_t GetMappingSize() const;

    bool IsOpen() const { return fMemory.IsOpen(); }
    bool IsCreator() const { return fCreator != 0; }
    // Whether this object may change the data.
    bool IsWritable() const;
    const VAnsiText& GetName() const { return fName; }

private:
    void Create(const VString& name, int32_t size, bool readOnly, Handle source, bool* ok);

    VAnsiText fName;
    int32_t fCreator = 0;
    int32_t fDataSize = 0;
    int32_t fReadOnlyFlag = 0;
    NativeSharedMemory fMemory;
};

// The names listed in the index of live segments: a new array the caller
// deletes with delete[], and their number; null and 0 when there are none.
VAnsiText* ListSharedSegments(int32_t* count);
// Add or remove the index entry of a name; a name the index cannot hold
// (too long, a line break) is left out; the segment works without it.
void RegisterSharedSegment(const VString& name);
void UnregisterSharedSegment(const VString& name);

// Lets VMemoryMgr::LoadHandleFromSegment read segments (called at start-up).
void InstallSharedSegmentLoader();
