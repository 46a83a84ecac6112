// Local semaphores in a sorted list, global ones through the server, and
// the structure lock.
#include "process/LocalSemaphores.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"

#include "structure/UserTables.h"
#include "net/RequestChannel.h"

#include "protocol/SemaphoreRequests.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/PStr.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Null until CreateLocalSemaphoreList succeeds. Without a list a set answers not obtained, a clear
// does nothing and the owner reads as 0.
ASemaList* sLocalList = nullptr;
// Process 0 stands for no owner. The nesting counts the successful waits that have not been
// released yet.
int16_t sStructureLockOwner = 0;
int32_t sStructureLockNesting = 0;

constexpr int16_t kSwapReplyWord = 39;

// Sends a global semaphore request {32-byte name, ticks, mode}: request 14
// for set and test (its 16-bit reply in *reply), 15 for clear (no reply).
// False when the request failed or a reply was missing.
bool GlobalSemaphoreRequest(const unsigned char* name, int32_t ticks, int16_t mode, int16_t* reply)
{
    // The length byte bounds the copy, so a Pascal name with length 5 sends exactly the five bytes
    // after it, without the length byte itself.
    const SemaphoreRequest request{std::string(reinterpret_cast<const char*>(name + 1), name[0]), ticks, mode};
    const bool clear = mode == kSemaphoreModeClear;
    RequestResult answer = SendServerRequest(clear ? req_clearsemaphore : req_setsemaphore, request,
        clear ? int16_t(0) : kSwapReplyWord);
    if (!answer.Succeeded())
        return false;
    // A clear leaves *reply untouched, so its caller must not read a result from it.
    if (clear)
        return true;
    const uint8_t* bytes = answer.ReplyBytes(2);
    if (bytes == nullptr)
        return false;
    std::memcpy(reply, bytes, sizeof *reply);
    return true;
}

// The name cut to the limit.
void CutName(const unsigned char* name, unsigned char* out)
{
    // A null name becomes the empty name, and a 40-byte name keeps its first 31 bytes. The output
    // needs room for 32 bytes, and those past the new length keep their old contents.
    size_t length = name != nullptr ? name[0] : 0;
    if (length > kSemaphoreNameLimit)
        length = kSemaphoreNameLimit;
    out[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(out + 1, name + 1, length);
}

bool IsLocalName(const unsigned char* name)
{
    // The length is tested first because an empty name has no first character to read. An empty
    // name therefore counts as global.
    return name[0] > 0 && name[1] == '$';
}

// Raises a semaphore's busy counter while an operation reads it.
class SemaphoreBusy {
public:
    // WakeAll refuses to free a semaphore while this count is above zero, so the guard's scope
    // must end before anything that may switch processes.
    explicit SemaphoreBusy(ASemaphore& semaphore) : fSemaphore(semaphore) { ++fSemaphore.fBusy; }
    ~SemaphoreBusy() { --fSemaphore.fBusy; }
    SemaphoreBusy(const SemaphoreBusy&) = delete;
    SemaphoreBusy& operator=(const SemaphoreBusy&) = delete;

private:
    ASemaphore& fSemaphore;
};

} // namespace

// --- ASemaphore ---

ASemaphore::ASemaphore(const unsigned char* name)
{
    CutName(name, fName);
}

bool ASemaphore::Release(int16_t process)
{
    // A process that is not the owner changes nothing. The answer still says whether the semaphore
    // is free, not whether this call released it. With owner 3 and waiters 5 and 7, Release(3)
    // makes 5 the owner, clears 5's flag and returns false.
    if (process != fOwner)
        return fOwner == 0;
    if (fWaiters.empty()) {
        fOwner = 0;
        return true;
    }
    // First come, first served; the waiter removes its own entry.
    fOwner = fWaiters.front().process;
    *fWaiters.front().flag = 0;
    return false;
}

bool ASemaphore::WakeAll()
{
    if (fBusy != 0)
        return false;
    // Unlike Release, this gives ownership to nobody. The woken processes look the name up again
    // in ASemaList::Lock and find out there that they did not get it.
    for (const Waiter& waiter : fWaiters)
        *waiter.flag = 0;
    fWaiters.clear();
    fOwner = 0;
    return true;
}

bool ASemaphore::AddWaiter(int16_t* flag, int16_t process)
{
    if (flag == nullptr)
        return false;
    // Running out of memory becomes a plain refusal, which Lock reports as not obtained instead of
    // waiting without an entry.
    try {
        fWaiters.push_back({flag, process});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ASemaphore::RemoveWaiter(const int16_t* flag)
{
    // The flag's address identifies one single wait, because each waiting Lock call has a flag of
    // its own on its stack.
    fWaiters.erase(std::remove_if(fWaiters.begin(), fWaiters.end(), [&](const Waiter& w) { return w.flag == flag; }),
        fWaiters.end());
}

void ASemaphore::RemoveWaitersOf(int16_t process)
{
    fWaiters.erase(std::remove_if(fWaiters.begin(), fWaiters.end(),
                       [&](const Waiter& w) { return w.process == process; }),
        fWaiters.end());
}

bool ASemaphore::IsNotOwnedBy(int16_t process) const
{
    // This is also true of a semaphore with owner 0 when asked for a real process: not owned by it
    // does not mean held by another.
    return fOwner != process;
}

// --- ASemaList ---

ASemaList::~ASemaList()
{
    Clear();
}

int32_t ASemaList::Find(const unsigned char* name) const
{
    // The key is cut exactly as the stored names were, so a longer name finds the semaphore made
    // from its first 31 bytes.
    unsigned char key[32];
    CutName(name, key);
    int32_t low = 0;
    int32_t high = Count() - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        // The search works only while this comparison is the one Insert sorts by. With three items
        // it looks at index 1 first, then at 0 or 2.
        const int16_t order = PStrCompare(fItems[static_cast<size_t>(middle)]->Name(), key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

bool ASemaList::Insert(ASemaphore* semaphore)
{
    // Equal names are not rejected here; TryLock calls this only after Find has failed. On false
    // the caller still owns the semaphore and must delete it.
    auto position = std::lower_bound(fItems.begin(), fItems.end(), semaphore,
        [](const ASemaphore* a, const ASemaphore* b) { return PStrCompare(a->Name(), b->Name()) < 0; });
    try {
        fItems.insert(position, semaphore);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ASemaList::DeleteDeferred()
{
    for (ASemaphore* semaphore : fDeferred)
        delete semaphore;
    fDeferred.clear();
}

bool ASemaList::TryLock(const unsigned char* name, int16_t process)
{
    ++fOperations;
    const int32_t index = Find(name);
    // Owning is not counted: a process that locks its own semaphore again gets false (obtained),
    // and a single Unlock then releases it.
    if (index >= 0)
        return fItems[static_cast<size_t>(index)]->IsNotOwnedBy(process);
    // Semaphores released earlier are freed when a new one is made, which keeps the deferred list
    // from growing with every lock and unlock.
    DeleteDeferred();
    auto* semaphore = new (std::nothrow) ASemaphore(name);
    if (semaphore == nullptr)
        return true;
    semaphore->SetOwner(process);
    if (!Insert(semaphore)) {
        delete semaphore;
        return true;
    }
    return false;
}

bool ASemaList::Lock(const unsigned char* name, int32_t ticks)
{
    const int16_t current = CurrentProcessNumber();
    const int32_t index = Find(name);
    if (index < 0)
        return TryLock(name, current);
    ++fOperations;
    ASemaphore* semaphore = fItems[static_cast<size_t>(index)];
    bool notObtained = false;
    {
        SemaphoreBusy busy(*semaphore);
        notObtained = semaphore->IsNotOwnedBy(current);
    }
    // Zero or negative ticks make this a single try without waiting.
    if (!notObtained || ticks <= 0)
        return notObtained;

    // 1 means still waiting; Release and WakeAll set it to 0. The entry must be in the list before
    // the yield, or a release in between could not pass ownership to this process.
    int16_t wakeFlag = 1;
    if (!semaphore->AddWaiter(&wakeFlag, current))
        return true;
    SetProcessWaitFlag(&wakeFlag);
    DelayProcess(current, ticks);
    YieldNow();
    // The delay and the wait flag are reset on every way out of the wait, since the flag is a
    // local that dies with this call.
    DelayProcess(current, 0);
    SetProcessWaitFlag(nullptr);

    // Other processes ran during the yield and may have deleted the semaphore, so the old pointer
    // is not used again and the name is looked up afresh.
    const int32_t again = Find(name);
    if (again < 0) {
        // Freed while this process waited (its owner ended): not obtained.
        return true;
    }
    ASemaphore* found = fItems[static_cast<size_t>(again)];
    SemaphoreBusy busy(*found);
    // When the one waited on was freed and a new one made meanwhile, this
    // process is no waiter of the new one and simply does not own it.
    found->RemoveWaiter(&wakeFlag);
    return found->IsNotOwnedBy(current);
}

void ASemaList::Unlock(const unsigned char* name, int16_t process)
{
    ++fOperations;
    const int32_t index = Find(name);
    if (index < 0)
        return;
    ASemaphore* semaphore = fItems[static_cast<size_t>(index)];
    // When a waiter takes over, Release returns false and the semaphore stays listed under its new
    // owner. A freed one leaves the list at once, but its memory stays until DeleteDeferred.
    if (semaphore->Release(process)) {
        fItems.erase(fItems.begin() + index);
        fDeferred.push_back(semaphore);
    }
}

void ASemaList::UnlockAllOf(int16_t process)
{
    ++fOperations;
    DeleteDeferred();
    // Going from the end keeps the remaining indexes valid when an item is erased.
    for (size_t i = fItems.size(); i-- > 0;) {
        ASemaphore* semaphore = fItems[i];
        // The process's own waits end with it: their flags were on its stack.
        semaphore->RemoveWaitersOf(process);
        // Waiters do not inherit from a process that ends. If 3 ends while 5 waits, 5 wakes, finds
        // the name gone and gets not obtained.
        if (semaphore->Owner() == process && semaphore->WakeAll()) {
            fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(i));
            delete semaphore;
        }
    }
}

void ASemaList::Clear()
{
    DeleteDeferred();
    for (ASemaphore* semaphore : fItems)
        delete semaphore;
    fItems.clear();
}

int16_t ASemaList::OwnerOf(const unsigned char* name) const
{
    const int32_t index = Find(name);
    return index >= 0 ? fItems[static_cast<size_t>(index)]->Owner() : 0;
}

bool ASemaList::GetName(int32_t index, unsigned char* destination) const
{
    // Index 1 is the first item, fItems[0]. The destination needs 32 bytes.
    if (index < 1 || index > Count() || destination == nullptr)
        return false;
    CutName(fItems[static_cast<size_t>(index - 1)]->Name(), destination);
    return true;
}

// --- the process-wide list ---

void CreateLocalSemaphoreList()
{
    if (sLocalList == nullptr)
        sLocalList = new (std::nothrow) ASemaList;
}

void DisposeLocalSemaphoreList()
{
    delete sLocalList;
    sLocalList = nullptr;
}

ASemaList* LocalSemaphoreList()
{
    return sLocalList;
}

// --- the language's operations ---

bool LocalSemaphoreSet(const unsigned char* name, int32_t ticks)
{
    if (sLocalList == nullptr || name == nullptr)
        return true;
    return sLocalList->Lock(name, ticks);
}

void LocalSemaphoreClear(const unsigned char* name)
{
    if (sLocalList != nullptr && name != nullptr)
        sLocalList->Unlock(name, CurrentProcessNumber());
}

int16_t LocalSemaphoreOwner(const unsigned char* name)
{
    if (sLocalList == nullptr || name == nullptr)
        return 0;
    return sLocalList->OwnerOf(name);
}

void ReleaseProcessSemaphores(int16_t process)
{
    if (sLocalList != nullptr)
        sLocalList->UnlockAllOf(process);
    // The whole nesting is dropped at once, since the ended process can no longer make its
    // matching releases. Process 0 is excluded because that value marks a free lock.
    if (sStructureLockOwner == process && process != 0) {
        sStructureLockOwner = 0;
        sStructureLockNesting = 0;
    }
}

bool Semaphore(const unsigned char* name, int32_t ticks)
{
    if (name == nullptr)
        return true;
    unsigned char cut[32];
    CutName(name, cut);
    if (IsLocalName(cut))
        return LocalSemaphoreSet(cut, ticks);
    int16_t reply = 0;
    // Only the global path clamps negative ticks to 0; the local one already treats them as no
    // wait.
    if (!GlobalSemaphoreRequest(cut, ticks < 0 ? 0 : ticks, kSemaphoreModeSet, &reply))
        return true;
    return reply != 0;
}

int16_t TestSemaphore(const unsigned char* name)
{
    if (name == nullptr)
        return 0;
    unsigned char cut[32];
    CutName(name, cut);
    if (IsLocalName(cut))
        return LocalSemaphoreOwner(cut);
    int16_t reply = 0;
    if (!GlobalSemaphoreRequest(cut, 0, kSemaphoreModeTest, &reply))
        return 0;
    // The reply is negated: -3 answers 3, and 0 stays 0.
    return static_cast<int16_t>(-reply);
}

void ClearSemaphore(const unsigned char* name)
{
    if (name == nullptr)
        return;
    unsigned char cut[32];
    CutName(name, cut);
    if (IsLocalName(cut)) {
        LocalSemaphoreClear(cut);
        return;
    }
    int16_t reply = 0;
    // Clearing answers nothing: a clear the server did not take leaves the
    // method nothing to do differently.
    (void)GlobalSemaphoreRequest(cut, 0, kSemaphoreModeClear, &reply);
}

// --- the structure lock ---

bool WaitStructureLock()
{
    const int16_t current = CurrentProcessNumber();
    // Outside a process there is nothing to yield, so the lock is tried just once.
    if (current != 0) {
        const uint32_t start = SchedulerTicks();
        // The unsigned difference stays right when the tick counter wraps. A wait begun at tick
        // 5000 goes on through 6200 and gives up at 6201.
        while (sStructureLockOwner != 0 && sStructureLockOwner != current
            && SchedulerTicks() - start <= kStructureLockWaitTicks) {
            YieldNow();
        }
    }
    // The loop ends either because the lock came free or because time ran out; only this test
    // tells them apart.
    if (sStructureLockOwner != 0 && sStructureLockOwner != current)
        return false;
    sStructureLockOwner = current;
    ++sStructureLockNesting;
    return true;
}

void ReleaseStructureLock()
{
    // Each successful wait needs its own release. After two waits the first release leaves the
    // nesting at 1 and the owner in place; the second frees the lock.
    if (sStructureLockNesting > 0)
        --sStructureLockNesting;
    if (sStructureLockNesting == 0)
        sStructureLockOwner = 0;
    // This comes after the owner is cleared, so a process that gets its turn here can find the
    // lock free.
    CheckTimeSlice();
}

int16_t StructureLockOwner()
{
    return sStructureLockOwner;
}
