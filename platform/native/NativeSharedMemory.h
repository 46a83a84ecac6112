// Named shared memory between processes (shm_open, mmap) with a named lock
// beside it, waited for with a bound, granted in the order it was asked for
// and freed by the system when its holder dies. A segment whose creator is gone counts as missing and is removed by
// the next process that looks for it. Also the index of live segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Results of Create and Open.
constexpr int32_t kNativeShmOk = 0;
constexpr int32_t kNativeShmExists = 1;     // a live segment already has the name
constexpr int32_t kNativeShmMissing = 2;    // no live segment of that name
constexpr int32_t kNativeShmBadName = 3;    // empty, or too long for the system
constexpr int32_t kNativeShmTimedOut = 4;   // the lock could not be had in time
constexpr int32_t kNativeShmCorrupt = 5;    // too short to hold a header
constexpr int32_t kNativeShmFailed = 6;     // any other system failure

// The waiting order kept in a lock object (NativeSharedMemory.cpp).
struct NativeLockQueue;

class NativeSharedMemory {
public:
    NativeSharedMemory() = default;
    ~NativeSharedMemory();

    NativeSharedMemory(const NativeSharedMemory&) = delete;
    NativeSharedMemory& operator=(const NativeSharedMemory&) = delete;

    // Makes a new segment named name (UTF-8) of size bytes, mapped read and
    // write, whose first headerCount bytes hold header before any other
    // process can see them (headerCount <= size). With keepLocked the
    // segment's lock is still held on success, so that the caller can fill
    // the rest before anyone else looks (Unlock then). Never takes over a
    // live segment of the same name; a dead creator's segment is replaced.
    // A segment held before is closed first.
    int32_t Create(const char* name, size_t size, const void* header, size_t headerCount,
        int32_t lockTimeoutMs, bool keepLocked = false);
    // Opens the live segment named name, mapped read-only (MakeWritable asks
    // for write access); minSize is the least size a sound segment has. A
    // segment held before is closed first.
    int32_t Open(const char* name, size_t minSize, int32_t lockTimeoutMs);
    // Lets this process write the mapping (opened segments start read-only).
    bool MakeWritable();
    // Unmaps. The creator also removes the segment's and the lock's names,
    // so that no new process can open them; processes that have the
    // segment open keep their mapping.
    void Close();

    // Waits at most timeoutMs for the segment's lock; false on time-out.
    // Waiters are served first come, first served: a holder that unlocks and
    // locks again at once queues behind them.
    bool Lock(int32_t timeoutMs);
    void Unlock();
    // Writes the range of the mapping through (clipped to the mapping).
    void Flush(size_t offset, size_t count);

    bool IsOpen() const { return fData != nullptr; }
    bool IsCreator() const { return fCreator; }
    bool IsWritable() const { return fWritable; }
    uint8_t* Data() const { return fData; }
    size_t Size() const { return fSize; }

private:
    // Closes the descriptors without touching the names.
    void Release();

    int fSegment = -1;
    int fLock = -1;
    // The lock object's mapped queue (null where it could not be mapped:
    // then waiters are not ordered) and the turn this object holds.
    NativeLockQueue* fQueue = nullptr;
    uint32_t fTurn = 0;
    uint8_t* fData = nullptr;
    size_t fSize = 0;
    bool fCreator = false;
    bool fWritable = false;
    bool fLocked = false;
    std::string fSystemName;
};

// The name of the shared memory object of a segment name (UTF-8), as the
// system lists it (beginning with "/"); empty for an empty name or one too
// long. The lock's name is this name followed by "_mx".
std::string NativeSharedMemoryName(const char* name);

// --- index of live segments ---
// The index file: "SharedMemory 6.7" in the "KQ" folder of the user's
// runtime folder ($XDG_RUNTIME_DIR), or of the configuration folder when the
// session has no runtime folder. One segment name a line. Names holding a
// line break or a zero byte are never listed. Each call answers false when
// the index cannot be read or written; segments work without it.
std::string NativeSegmentIndexPath();
bool NativeSegmentIndexAdd(const char* name);
bool NativeSegmentIndexRemove(const char* name);
bool NativeSegmentIndexList(std::vector<std::string>* names);
