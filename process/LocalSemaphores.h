// Language semaphores and the structure lock. A name that starts with "$"
// names a local semaphore of this client, kept in one sorted list; any
// other name is global, set, tested and cleared by the server through the
// request channel (requests 14 and 15); a failed request answers not
// obtained for a set and free for a test. A process that asks for a
// local semaphore held by another may wait for it a number of ticks;
// ownership passes directly to the first waiter when the owner releases it.
// Every wait has an end: its ticks, or the end of the owner. A process that
// ends releases its semaphores and drops its own waiter entries (their wake
// flags lived on its stack). One thread.
#pragma once

#include <cstdint>
#include <vector>

// The longest name, in bytes.
constexpr int32_t kSemaphoreNameLimit = 31;
// How long WaitStructureLock waits for another owner, in ticks.
constexpr uint32_t kStructureLockWaitTicks = 1200;

class ASemaphore {
public:
    explicit ASemaphore(const unsigned char* name);

    ASemaphore(const ASemaphore&) = delete;
    ASemaphore& operator=(const ASemaphore&) = delete;

    // Releases it for the process when it owns it: the first waiter becomes
    // the owner (its wake flag set to 0), else it is free. Whether it is free.
    bool Release(int16_t process);
    // Wakes every waiter, frees it and forgets the waiters; false (nothing
    // done) while an operation reads it.
    bool WakeAll();
    bool AddWaiter(int16_t* flag, int16_t process);
    void RemoveWaiter(const int16_t* flag);
    // Drops the waiter entries of a process.
    void RemoveWaitersOf(int16_t process);
    bool IsNotOwnedBy(int16_t process) const;

    const unsigned char* Name() const { return fName; }
    int16_t Owner() const { return fOwner; }
    void SetOwner(int16_t owner) { fOwner = owner; }
    int32_t CountWaiters() const { return static_cast<int32_t>(fWaiters.size()); }

    int32_t fBusy = 0;

private:
    struct Waiter {
        int16_t* flag;
        int16_t process;
    };
    unsigned char fName[32] = {};
    int16_t fOwner = 0;
    std::vector<Waiter> fWaiters;
};

class ASemaList {
public:
    ASemaList() = default;
    ~ASemaList();

    ASemaList(const ASemaList&) = delete;
    ASemaList& operator=(const ASemaList&) = delete;

    // The index of the name, -1 when absent.
    int32_t Find(const unsigned char* name) const;
    // Creates it owned by the process when absent (false: obtained), else
    // whether another process owns it.
    bool TryLock(const unsigned char* name, int16_t process);
    // TryLock for the current process, waiting up to ticks for it once;
    // true when not obtained.
    bool Lock(const unsigned char* name, int32_t ticks);
    void Unlock(const unsigned char* name, int16_t process);
    void UnlockAllOf(int16_t process);
    void Clear();
    int16_t OwnerOf(const unsigned char* name) const;
    // The name of the index-th semaphore (from 1) in name order.
    bool GetName(int32_t index, unsigned char* destination) const;
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }

private:
    bool Insert(ASemaphore* semaphore);
    void DeleteDeferred();

    std::vector<ASemaphore*> fItems;      // owned, sorted by name
    std::vector<ASemaphore*> fDeferred;   // owned, released but perhaps still looked at
    int32_t fOperations = 0;
};

// The one list of local semaphores, made by the shell's start-up.
void CreateLocalSemaphoreList();
void DisposeLocalSemaphoreList();
ASemaList* LocalSemaphoreList();

// The language's operations; names are Pascal strings, cut to 31 bytes.
bool Semaphore(const unsigned char* name, int32_t ticks);
int16_t TestSemaphore(const unsigned char* name);
void ClearSemaphore(const unsigned char* name);
bool LocalSemaphoreSet(const unsigned char* name, int32_t ticks);
void LocalSemaphoreClear(const unsigned char* name);
int16_t LocalSemaphoreOwner(const unsigned char* name);
// Releases every local semaphore the process owns and drops its waits.
void ReleaseProcessSemaphores(int16_t process);

// The structure lock: true when the current process may go on (it then
// owns the lock once more); false after kStructureLockWaitTicks.
bool WaitStructureLock();
void ReleaseStructureLock();
int16_t StructureLockOwner();
