// Shared memory objects (shm_open, mmap) with a lock object beside each.
// Locks are open-file-description locks (F_OFD_SETLK): they belong to one
// open of the object, so two objects of this class conflict even inside one
// process, and the system drops them when their holder dies. Such locks are
// not granted in order: a holder that unlocks and locks again at once would
// starve a waiter. So the lock object also holds a queue of turns (a ticket
// lock): a locker draws the next turn, waits (on a futex) until the turn
// served is its own and only then takes the file lock. A turn whose drawer
// died, or gave up waiting, is passed on by the next one in line; the file
// lock alone keeps holders apart, the turns only order them. A lock object's
// name is removed only by a holder of its lock, after the segment's name; a
// process that takes the lock by name checks afterwards that the name still
// leads to the object it locked, and tries again when it does not.
#include "platform/native/NativeSharedMemory.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

// The lock object's contents: the next turn to draw, the turn served, and
// for each of the last kQueueSlots turns who drew it (the turn in the high
// half, the process id in the low one; id 0 when the drawer gave up). All
// zero is the empty queue, which is what a new object holds.
constexpr uint32_t kQueueSlots = 256;
struct NativeLockQueue {
    std::atomic<uint32_t> next;
    std::atomic<uint32_t> serving;
    uint32_t reserved[14];
    std::atomic<uint64_t> drawers[kQueueSlots];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
    "the queue is shared between processes");

namespace {

constexpr const char* kSystemPrefix = "kq.";
constexpr const char* kLockSuffix = "_mx";
constexpr mode_t kObjectMode = 0600;

// --- time ---

int64_t NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int64_t ms)
{
    timespec pause {};
    pause.tv_sec = time_t(ms / 1000);
    pause.tv_nsec = long(ms % 1000) * 1000000L;
    nanosleep(&pause, nullptr);
}

// --- locks on one byte of an open object ---

flock LockRecord(short type)
{
    flock record {};
    record.l_type = type;
    record.l_whence = SEEK_SET;
    record.l_start = 0;
    record.l_len = 1;
    record.l_pid = 0;   // open-file-description locks require 0
    return record;
}

bool TryLock(int fd, short type)
{
    flock record = LockRecord(type);
    return fcntl(fd, F_OFD_SETLK, &record) == 0;
}

void UnlockFd(int fd)
{
    flock record = LockRecord(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &record);
}

// Polls for the write lock until the deadline; false on time-out or failure.
bool LockUntil(int fd, int64_t deadline)
{
    int64_t pause = 1;
    for (;;) {
        flock record = LockRecord(F_WRLCK);
        if (fcntl(fd, F_OFD_SETLK, &record) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        SleepMs(std::min(pause, left));
        pause = std::min<int64_t>(pause * 2, 20);
    }
}

// --- the queue of turns ---

constexpr size_t kQueueBytes = 4096;
static_assert(sizeof(NativeLockQueue) <= kQueueBytes);
// A turn whose drawer seems alive but which nobody takes while the file lock
// is free is passed on after this long (a drawer that has not yet written
// its slot, one whose slot was reused by a later turn, a reused process id).
constexpr int64_t kStalledTurnMs = 250;

// Maps the queue of a lock object open for reading and writing; null when
// it cannot be (the lock then works unordered).
NativeLockQueue* MapQueue(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return nullptr;
    if (size_t(info.st_size) < kQueueBytes && ftruncate(fd, off_t(kQueueBytes)) != 0)
        return nullptr;
    void* view = mmap(nullptr, kQueueBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<NativeLockQueue*>(view);
}

void UnmapQueue(NativeLockQueue*& queue)
{
    if (queue != nullptr)
        munmap(queue, kQueueBytes);
    queue = nullptr;
}

uint32_t* FutexWord(std::atomic<uint32_t>& word)
{
    return reinterpret_cast<uint32_t*>(&word);
}

void WaitForTurnChange(NativeLockQueue* queue, uint32_t served, int64_t ms)
{
    timespec pause {};
    pause.tv_sec = time_t(ms / 1000);
    pause.tv_nsec = long(ms % 1000) * 1000000L;
    syscall(SYS_futex, FutexWord(queue->serving), FUTEX_WAIT, served, &pause, nullptr, 0);
}

// Serves the turn after turn, when turn is the one served.
void PassTurn(NativeLockQueue* queue, uint32_t turn)
{
    uint32_t expected = turn;
    if (queue->serving.compare_exchange_strong(expected, turn + 1))
        syscall(SYS_futex, FutexWord(queue->serving), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

uint64_t DrawerEntry(uint32_t turn, uint32_t pid)
{
    return uint64_t(turn) << 32 | pid;
}

// A drawer that gives up: its turn is passed at once when served now, and
// by the next in line otherwise.
void GiveUpTurn(NativeLockQueue* queue, uint32_t turn)
{
    queue->drawers[turn % kQueueSlots].store(DrawerEntry(turn, 0));
    PassTurn(queue, turn);
}

// Whether process pid has ended (a zombie has: its files are closed).
bool ProcessEnded(uint32_t pid)
{
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
        FILE* stat = std::fopen(path, "re");
        if (stat == nullptr)
            return errno == ENOENT;
        char state = 0;
        const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
        std::fclose(stat);
        return read && (state == 'Z' || state == 'X');
    }
    return true;
}

bool FileLockFree(int fd)
{
    flock record = LockRecord(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type == F_UNLCK;
}

// Whether the turn served, served, will never be taken: its drawer gave up,
// or ended, or nobody took it for kStalledTurnMs while the file lock was
// free. *stalledSince tracks the last (a turn and the time it was first
// seen stalled).
bool TurnDeserted(int fd, NativeLockQueue* queue, uint32_t served, std::pair<uint32_t, int64_t>* stalledSince)
{
    if (!FileLockFree(fd)) {
        stalledSince->second = -1;
        return false;
    }
    const uint64_t drawer = queue->drawers[served % kQueueSlots].load();
    if (uint32_t(drawer >> 32) == served) {
        const uint32_t pid = uint32_t(drawer);
        if (pid == 0 || ProcessEnded(pid))
            return true;
    }
    const int64_t now = NowMs();
    if (stalledSince->second < 0 || stalledSince->first != served) {
        *stalledSince = { served, now };
        return false;
    }
    return now - stalledSince->second >= kStalledTurnMs;
}

// Waits for this locker's turn and the file lock until the deadline; on
// success *turn is the turn held. Without a queue the file lock is polled.
bool LockInTurn(int fd, NativeLockQueue* queue, int64_t deadline, uint32_t* turn)
{
    if (queue == nullptr)
        return LockUntil(fd, deadline);
    const uint32_t mine = queue->next.fetch_add(1);
    queue->drawers[mine % kQueueSlots].store(DrawerEntry(mine, uint32_t(getpid())));
    std::pair<uint32_t, int64_t> stalledSince { 0, -1 };
    for (;;) {
        const uint32_t served = queue->serving.load();
        const int32_t ahead = int32_t(mine - served);
        if (ahead <= 0) {
            // This turn (or one passed over while it seemed deserted).
            flock record = LockRecord(F_WRLCK);
            if (fcntl(fd, F_OFD_SETLK, &record) == 0) {
                *turn = mine;
                return true;
            }
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
                GiveUpTurn(queue, mine);
                return false;
            }
        } else if (TurnDeserted(fd, queue, served, &stalledSince)) {
            PassTurn(queue, served);
            continue;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            GiveUpTurn(queue, mine);
            return false;
        }
        // Woken when the turn moves; looked at again now and then for
        // deserted turns, and often while the file lock is still let go.
        WaitForTurnChange(queue, served, std::min<int64_t>(left, ahead <= 0 ? 1 : 10));
    }
}

void UnlockInTurn(int fd, NativeLockQueue* queue, uint32_t turn)
{
    UnlockFd(fd);
    if (queue != nullptr)
        PassTurn(queue, turn);
}

// Whether a process holds the creator's lock on the segment.
bool CreatorAlive(int segment)
{
    flock record = LockRecord(F_WRLCK);
    if (fcntl(segment, F_OFD_GETLK, &record) != 0)
        return true;   // cannot tell: never remove what may be in use
    return record.l_type != F_UNLCK;
}

// Whether the name still leads to the object open as fd.
bool NameRefersTo(const std::string& name, int fd)
{
    const int other = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (other < 0)
        return false;
    struct stat a {};
    struct stat b {};
    const bool same = fstat(fd, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
    close(other);
    return same;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Takes the lock object of a segment by name: opens (or makes) it, maps
// its queue, locks it in turn within the deadline and checks the name;
// answers kNativeShmOk with *fd open and locked, *queue mapped (or null) and
// *turn the turn held.
int32_t TakeNamedLock(const std::string& lockName, int64_t deadline, int* fd, NativeLockQueue** queue,
    uint32_t* turn)
{
    for (;;) {
        if (*fd < 0) {
            *fd = shm_open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kObjectMode);
            if (*fd < 0)
                return kNativeShmFailed;
            *queue = MapQueue(*fd);
        }
        if (!LockInTurn(*fd, *queue, deadline, turn)) {
            const bool timedOut = NowMs() >= deadline;
            UnmapQueue(*queue);
            CloseFd(*fd);
            return timedOut ? kNativeShmTimedOut : kNativeShmFailed;
        }
        if (NameRefersTo(lockName, *fd))
            return kNativeShmOk;
        // Removed or replaced while we waited: the current object is the lock.
        UnlockInTurn(*fd, *queue, *turn);
        UnmapQueue(*queue);
        CloseFd(*fd);
    }
}

// Under the lock: removes the segment's name (when it still leads to the
// object open as segment) and the lock's name.
void RemoveNames(const std::string& systemName, int segment, int lock)
{
    if (NameRefersTo(systemName, segment))
        shm_unlink(systemName.c_str());
    const std::string lockName = systemName + kLockSuffix;
    if (NameRefersTo(lockName, lock))
        shm_unlink(lockName.c_str());
}

} // namespace

// --- names ---

std::string NativeSharedMemoryName(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded = kSystemPrefix;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        if (*p == '/' || *p == '%' || *p < 0x20 || *p == 0x7F) {
            encoded += '%';
            encoded += kHex[*p >> 4];
            encoded += kHex[*p & 15];
        } else {
            encoded += char(*p);
        }
    }
    if (encoded.size() + std::strlen(kLockSuffix) > NAME_MAX)
        return std::string();
    return "/" + encoded;
}

// --- segments ---

NativeSharedMemory::~NativeSharedMemory()
{
    Close();
}

int32_t NativeSharedMemory::Create(const char* name, size_t size, const void* header, size_t headerCount,
    int32_t lockTimeoutMs, bool keepLocked)
{
    Close();
    const std::string systemName = NativeSharedMemoryName(name);
    if (systemName.empty())
        return kNativeShmBadName;
    if (size == 0 || headerCount > size || (headerCount > 0 && header == nullptr) || size > size_t(SSIZE_MAX))
        return kNativeShmFailed;

    int lock = -1;
    NativeLockQueue* queue = nullptr;
    uint32_t turn = 0;
    const int32_t locked = TakeNamedLock(systemName + kLockSuffix, NowMs() + lockTimeoutMs, &lock, &queue, &turn);
    if (locked != kNativeShmOk)
        return locked;

    int segment = -1;
    bool exists = false;
    for (int attempt = 0; attempt < 2 && segment < 0; ++attempt) {
        segment = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kObjectMode);
        exists = segment < 0 && errno == EEXIST;
        if (!exists)
            break;
        // A segment of that name exists: taken over only when its creator is gone.
        const int existing = shm_open(systemName.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (existing >= 0) {
            const bool alive = CreatorAlive(existing);
            if (!alive)
                shm_unlink(systemName.c_str());
            close(existing);
            if (alive)
                break;
        }
    }
    int32_t result = kNativeShmOk;
    uint8_t* data = nullptr;
    if (segment < 0) {
        result = exists ? kNativeShmExists : kNativeShmFailed;
    } else if (!TryLock(segment, F_RDLCK) || ftruncate(segment, off_t(size)) != 0) {
        result = kNativeShmFailed;
    } else {
        void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, segment, 0);
        if (view == MAP_FAILED) {
            result = kNativeShmFailed;
        } else {
            data = static_cast<uint8_t*>(view);
            if (headerCount > 0)
                std::memcpy(data, header, headerCount);
            msync(data, size, MS_SYNC);
        }
    }
    if (result != kNativeShmOk) {
        if (segment >= 0) {
            shm_unlink(systemName.c_str());
            close(segment);
        }
        UnlockInTurn(lock, queue, turn);
        UnmapQueue(queue);
        close(lock);
        return result;
    }
    if (!keepLocked)
        UnlockInTurn(lock, queue, turn);
    fSegment = segment;
    fLock = lock;
    fQueue = queue;
    fTurn = turn;
    fData = data;
    fSize = size;
    fCreator = true;
    fWritable = true;
    fLocked = keepLocked;
    fSystemName = systemName;
    return kNativeShmOk;
}

int32_t NativeSharedMemory::Open(const char* name, size_t minSize, int32_t lockTimeoutMs)
{
    Close();
    const std::string systemName = NativeSharedMemoryName(name);
    if (systemName.empty())
        return kNativeShmBadName;
    int segment = shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (segment < 0)
        return errno == ENOENT ? kNativeShmMissing : kNativeShmFailed;

    int lock = -1;
    NativeLockQueue* queue = nullptr;
    uint32_t turn = 0;
    const int32_t locked = TakeNamedLock(systemName + kLockSuffix, NowMs() + lockTimeoutMs, &lock, &queue, &turn);
    if (locked != kNativeShmOk) {
        close(segment);
        return locked;
    }
    // Under the lock no creation is half done: the segment is either whole
    // and its creator alive, or left behind by a creator that died.
    int32_t result = kNativeShmOk;
    struct stat info {};
    void* view = MAP_FAILED;
    if (!NameRefersTo(systemName, segment)) {
        result = kNativeShmMissing;     // closed by its creator meanwhile
    } else if (!CreatorAlive(segment)) {
        RemoveNames(systemName, segment, lock);
        result = kNativeShmMissing;
    } else if (fstat(segment, &info) != 0) {
        result = kNativeShmFailed;
    } else if (info.st_size <= 0 || size_t(info.st_size) < minSize) {
        result = kNativeShmCorrupt;
    } else {
        view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, segment, 0);
        if (view == MAP_FAILED)
            result = kNativeShmFailed;
    }
    UnlockInTurn(lock, queue, turn);
    if (result != kNativeShmOk) {
        UnmapQueue(queue);
        close(lock);
        close(segment);
        return result;
    }
    fSegment = segment;
    fLock = lock;
    fQueue = queue;
    fData = static_cast<uint8_t*>(view);
    fSize = size_t(info.st_size);
    fCreator = false;
    fWritable = false;
    fSystemName = systemName;
    return kNativeShmOk;
}

bool NativeSharedMemory::MakeWritable()
{
    if (fData == nullptr)
        return false;
    if (!fWritable && mprotect(fData, fSize, PROT_READ | PROT_WRITE) == 0)
        fWritable = true;
    return fWritable;
}

void NativeSharedMemory::Close()
{
    if (fData == nullptr && fSegment < 0 && fLock < 0)
        return;
    if (fLocked)
        Unlock();
    if (fData != nullptr)
        munmap(fData, fSize);
    fData = nullptr;
    if (fCreator && fSegment >= 0 && fLock >= 0) {
        // The names go even when a peer keeps the lock too long: the
        // creator is leaving, and its peers keep their mappings.
        const bool locked = LockInTurn(fLock, fQueue, NowMs() + 5000, &fTurn);
        RemoveNames(fSystemName, fSegment, fLock);
        if (locked)
            UnlockInTurn(fLock, fQueue, fTurn);
    }
    Release();
}

void NativeSharedMemory::Release()
{
    CloseFd(fSegment);
    UnmapQueue(fQueue);
    CloseFd(fLock);
    fTurn = 0;
    fData = nullptr;
    fSize = 0;
    fCreator = false;
    fWritable = false;
    fLocked = false;
    fSystemName.clear();
}

bool NativeSharedMemory::Lock(int32_t timeoutMs)
{
    if (fLock < 0 || fLocked)
        return false;
    fLocked = LockInTurn(fLock, fQueue, NowMs() + std::max<int32_t>(timeoutMs, 0), &fTurn);
    return fLocked;
}

void NativeSharedMemory::Unlock()
{
    if (fLock >= 0 && fLocked)
        UnlockInTurn(fLock, fQueue, fTurn);
    fLocked = false;
}

void NativeSharedMemory::Flush(size_t offset, size_t count)
{
    if (fData == nullptr || offset >= fSize)
        return;
    count = std::min(count, fSize - offset);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t start = offset - offset % page;
    msync(fData + start, count + (offset - start), MS_SYNC);
}

// --- index of live segments ---

namespace {

// Joins the index file's folder, made when missing (mode 0700).
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool ValidIndexName(const char* name)
{
    return name != nullptr && name[0] != 0 && std::strchr(name, '\n') == nullptr;
}

// Reads the whole file at its start into lines.
bool ReadLines(int fd, std::vector<std::string>* lines)
{
    std::string text;
    char buffer[4096];
    off_t position = 0;
    for (;;) {
        const ssize_t count = pread(fd, buffer, sizeof buffer, position);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            break;
        text.append(buffer, size_t(count));
        position += count;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start && text.find('\0', start) >= end)
            lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool WriteLines(int fd, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(count);
    }
    return ftruncate(fd, off_t(text.size())) == 0;
}

// Opens the index locked (exclusively to change it); -1 when it cannot be,
// with *missing telling that there is no index file yet.
int OpenIndex(bool change, bool* missing)
{
    *missing = false;
    const std::string path = NativeSegmentIndexPath();
    if (path.empty())
        return -1;
    int fd = -1;
    if (change) {
        if (!MakeFolders(path.substr(0, path.rfind('/'))))
            return -1;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } else {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        *missing = fd < 0 && errno == ENOENT;
    }
    if (fd < 0)
        return -1;
    // Changes of the index take a moment; waiting for them is short.
    flock record {};
    record.l_type = change ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;
    while (fcntl(fd, F_OFD_SETLKW, &record) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

std::string NativeSegmentIndexPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/KQ/SharedMemory 6.7";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/KQ/SharedMemory 6.7";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/KQ/SharedMemory 6.7";
    return std::string();
}

bool NativeSegmentIndexAdd(const char* name)
{
    if (!ValidIndexName(name))
        return false;
    bool missing = false;
    const int fd = OpenIndex(/*change=*/true, &missing);
    if (fd < 0)
        return false;
    std::vector<std::string> lines;
    bool ok = ReadLines(fd, &lines);
    if (ok && std::find(lines.begin(), lines.end(), name) == lines.end()) {
        lines.push_back(name);
        ok = WriteLines(fd, lines);
    }
    close(fd);
    return ok;
}

bool NativeSegmentIndexRemove(const char* name)
{
    if (!ValidIndexName(name))
        return false;
    bool missing = false;
    const int fd = OpenIndex(/*change=*/true, &missing);
    if (fd < 0)
        return false;
    std::vector<std::string> lines;
    bool ok = ReadLines(fd, &lines);
    const auto end = std::remove(lines.begin(), lines.end(), std::string(name));
    if (ok && end != lines.end()) {
        lines.erase(end, lines.end());
        ok = WriteLines(fd, lines);
    }
    close(fd);
    return ok;
}

bool NativeSegmentIndexList(std::vector<std::string>* names)
{
    if (names == nullptr)
        return false;
    names->clear();
    bool missing = false;
    const int fd = OpenIndex(/*change=*/false, &missing);
    if (fd < 0)
        return missing;     // no index yet: no segments
    const bool ok = ReadLines(fd, names);
    close(fd);
    return ok;
}
