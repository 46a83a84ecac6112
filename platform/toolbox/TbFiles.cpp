// Files by reference number and native files over POSIX descriptors.
//
// Sharing: the framework's open modes promise what others may do with a file
// while it is open (Windows-style sharing). A writer that lets others only
// read (modes 2 and 3) excludes every other writer, and any writer is refused
// while such a writer holds the file. This is kept with an open-file-
// description lock on one byte far past any real data: modes 2 and 3 take it
// exclusively, mode 4 shared, mode 1 not at all. The lock is advisory: it
// binds this program's opens (in this process and in others), not foreign
// programs. A file system without such locks opens without the check.
#include "platform/toolbox/TbFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace {

// Turns Mac-style file calls and native file calls into POSIX calls, with both families sharing
// one set of open, read and write helpers that answer errno values. The Mac family turns a
// specification into a path through a table of folders, opens it, and keeps the descriptor in a
// table of forks that later calls look up by reference number. The native family uses neither
// table: its file number is the descriptor itself, and reads and writes move the kernel's
// position. The tables have no lock, so calls that use them must not overlap between threads.
constexpr off_t kShareLockOffset = off_t(0x7FFFFFFFFFFFFFF0LL);
// An open that itself fails with EBUSY gives the same number, so callers cannot tell it from a
// refused lock.
constexpr int32_t kSharingViolation = EBUSY;
constexpr const char* kMacInfoAttribute = "user.kq.finderinfo";
constexpr int32_t kFirstDirID = 2;

// --- small helpers ---

int32_t LastError()
{
    // Callers treat 0 as success, so a failure that left errno at 0 must still become a nonzero
    // code.
    return errno != 0 ? errno : EIO;
}

// Takes the sharing lock that an open in mode asks for; 0 or an error.
int32_t TakeShareLock(int fd, int16_t mode)
{
    short type;
    // Two mode 4 opens can hold the read lock together, while the write lock of modes 2 and 3
    // conflicts with both kinds. The lock types also fit the access: a write lock needs a
    // descriptor open for writing, a read lock one open for reading.
    switch (mode) {
    case kTbNativeWrite:
    case kTbNativeReadWrite:
        type = F_WRLCK;
        break;
    case kTbNativeReadWriteShared:
        type = F_RDLCK;
        break;
    default:
        return 0;
    }
    // The empty braces matter: open-file-description locks require l_pid to be 0, or fcntl refuses
    // the call with EINVAL.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareLockOffset;
    lock.l_len = 1;
    // This lock belongs to the open file description, not to the process, so two opens in one
    // process conflict as well. It does not wait: a conflict comes back at once, and closing the
    // descriptor gives the lock up.
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return kSharingViolation;
        return 0;    // no locks on this file system: open without the check
    }
    return 0;
}

// The single way to a descriptor for both families. On success *out owns an open descriptor that
// already holds its sharing lock; on failure *out is untouched and nothing stays open. flags adds
// creation bits, and permissions matters just when O_CREAT is among them.
int32_t OpenWithMode(const char* path, int16_t mode, int flags, mode_t permissions, int* out)
{
    int access;
    switch (mode) {
    case kTbNativeRead:
        access = O_RDONLY;
        break;
    case kTbNativeWrite:
        access = O_WRONLY;
        break;
    case kTbNativeReadWrite:
    case kTbNativeReadWriteShared:
        access = O_RDWR;
        break;
    default:
        return EINVAL;
    }
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would
        // hold the sharing lock after this process had closed its own.
        fd = open(path, access | flags | O_CLOEXEC, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return LastError();
    // Opening a folder for reading succeeds on POSIX, so it has to be turned away here; opening
    // one for writing already fails in open.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    // The lock comes after the open because it needs the descriptor. No flag here truncates the
    // file, so a refused writer has not changed existing contents.
    int32_t err = TakeShareLock(fd, mode);
    if (err != 0) {
        close(fd);
        return err;
    }
    *out = fd;
    return 0;
}

// Reads up to *count bytes at position at (the descriptor's own position
// when at is negative); *count becomes the number read, short only at the
// end of the file or on an error.
int32_t ReadAt(int fd, void* buffer, int32_t* count, int64_t at)
{
    // A null buffer is accepted when nothing is to be read.
    if (count == nullptr || *count < 0 || (buffer == nullptr && *count > 0))
        return EINVAL;
    auto* bytes = static_cast<char*>(buffer);
    int32_t done = 0;
    // One read call may return less than asked before the end, so the loop goes on until the count
    // is met, the end is reached or an error occurs. Asked for 100 bytes, it may get 60 and then
    // 40, the second time at position at + 60.
    while (done < *count) {
        size_t wanted = size_t(*count - done);
        ssize_t n = at < 0 ? read(fd, bytes + done, wanted)
                           : pread(fd, bytes + done, wanted, off_t(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The error is saved first; *count then still tells how many bytes arrived before it.
            int32_t err = LastError();
            *count = done;
            return err;
        }
        if (n == 0)
            break;
        done += int32_t(n);
    }
    *count = done;
    return 0;
}

// Writes count bytes at position at (the descriptor's own position when at
// is negative); *written is what went out.
int32_t WriteAt(int fd, const void* data, int32_t count, int32_t* written, int64_t at)
{
    int32_t done = 0;
    int32_t err = 0;
    if (count < 0 || (data == nullptr && count > 0))
        err = EINVAL;
    const auto* bytes = static_cast<const char*>(data);
    while (err == 0 && done < count) {
        size_t wanted = size_t(count - done);
        ssize_t n = at < 0 ? write(fd, bytes + done, wanted)
                           : pwrite(fd, bytes + done, wanted, off_t(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = LastError();
        } else if (n == 0) {
            // A write that accepts no bytes sets no error; without this case the loop would repeat
            // forever.
            err = ENOSPC;
        } else {
            done += int32_t(n);
        }
    }
    // The bytes written are reported on failure too, so a caller can move its position past a
    // partial write.
    if (written != nullptr)
        *written = done;
    return err;
}

// --- reference numbers ---

// An open fork keeps its own mark and reads and writes at it, so moving
// the mark costs no system call.
struct OpenFork {
    // A negative descriptor marks the slot as free.
    int fd = -1;
    int64_t mark = 0;
    // A lower bound, not the size: too small a value costs one more fstat in TbSetFPos, while too
    // large a value would let the mark pass the end.
    int64_t sizeAtLeast = 0;   // the file is known to be at least this long
    bool canRead = false;
    bool canWrite = false;
};

// Slots are reused but not erased, so the reference numbers of other open forks stay valid when
// one is closed.
std::vector<OpenFork> sForks;            // reference number n is sForks[n - 1]
// Entries are only appended, which keeps a directory id's meaning fixed while the process runs.
std::vector<std::string> sFolders;       // directory id n is sFolders[n - kFirstDirID]

// Answers null for zero, negative, unknown and closed numbers. The pointer goes stale when AddFork
// grows the vector, so it must not be kept across an open.
OpenFork* ForkOf(int16_t refNum)
{
    if (refNum <= 0 || size_t(refNum) > sForks.size())
        return nullptr;
    OpenFork* fork = &sForks[size_t(refNum) - 1];
    return fork->fd >= 0 ? fork : nullptr;
}

// Takes the lowest free slot, so a closed reference number may soon name another file. Ownership
// of fd passes to the table on success; on failure the caller still has to close it.
OSErr AddFork(int fd, bool canRead, bool canWrite, int16_t* refNum)
{
    size_t slot = 0;
    while (slot < sForks.size() && sForks[slot].fd >= 0)
        ++slot;
    // The number handed out is slot + 1, so the last usable slot is 32766, giving 32767, the
    // largest value an int16_t holds.
    if (slot >= size_t(INT16_MAX))
        return kTbTooManyFilesErr;
    if (slot == sForks.size())
        sForks.emplace_back();
    sForks[slot].fd = fd;
    // A reused slot still carries the values of its former file, so each field is set again.
    sForks[slot].mark = 0;
    sForks[slot].sizeAtLeast = 0;
    sForks[slot].canRead = canRead;
    sForks[slot].canWrite = canWrite;
    *refNum = int16_t(slot + 1);
    return kTbNoErr;
}

// Compares paths as plain text, so one folder reached by two spellings gets two ids. The first
// folder gets id 2, the second id 3, and a repeated one its earlier id.
int32_t DirIDOf(const std::string& folder)
{
    for (size_t i = 0; i < sFolders.size(); ++i) {
        if (sFolders[i] == folder)
            return int32_t(i) + kFirstDirID;
    }
    sFolders.push_back(folder);
    return int32_t(sFolders.size() - 1) + kFirstDirID;
}

// Id 0 stands for the current folder at the time of the call; negative ids, id 1 and ids not yet
// handed out are refused.
bool FolderOf(int32_t dirID, std::string* out)
{
    if (dirID == 0) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        *out = cwd;
        return true;
    }
    if (dirID < kFirstDirID || size_t(dirID - kFirstDirID) >= sFolders.size())
        return false;
    *out = sFolders[size_t(dirID - kFirstDirID)];
    return true;
}

// Builds the path without asking whether the file exists. spec must not be null. The result counts
// just when *err is kTbNoErr.
std::string PathOfSpec(const TbFSSpec* spec, OSErr* err)
{
    std::string folder;
    if (!FolderOf(spec->parID, &folder)) {
        *err = kTbDirNotFoundErr;
        return {};
    }
    std::string name(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
    *err = kTbNoErr;
    // The root folder already ends in a slash: "/" and "a" give "/a", while "/x" and "a" need one
    // added to give "/x/a".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + name;
}

// The size must leave room for the closing zero: a text of 4 characters needs outSize of at least
// 5. On refusal out is left as it was.
bool CopyOut(const std::string& text, char* out, int32_t outSize)
{
    if (out == nullptr || outSize <= 0 || text.size() >= size_t(outSize))
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// --- file specifications ---

OSErr TbOSErrorToMacError(int32_t osError)
{
    // Several system errors share one Mac code, so the mapping cannot be reversed; errors without
    // a case become kTbIOErr.
    switch (osError) {
    case 0:
        return kTbNoErr;
    case ENOENT:
        return kTbFileNotFoundErr;
    case ENOTDIR:
        return kTbDirNotFoundErr;
    case EACCES:
    case EPERM:
        return kTbPermErr;
    case EROFS:
        return kTbVolumeLockedErr;
    case ENOSPC:
    case EDQUOT:
        return kTbDiskFullErr;
    case EMFILE:
    case ENFILE:
        return kTbTooManyFilesErr;
    case EEXIST:
        return kTbDuplicateNameErr;
    case ENAMETOOLONG:
        return kTbBadNameErr;
    case EISDIR:
        return kTbNotAFileErr;
    case EBUSY:
    case ETXTBSY:
        return kTbFileBusyErr;
    case EINVAL:
        return kTbParamErr;
    default:
        return kTbIOErr;
    }
}

OSErr TbNativePathToFSSpec(const char* path, TbFSSpec* spec)
{
    if (path == nullptr || spec == nullptr || path[0] == 0)
        return kTbParamErr;
    std::string text(path);
    // Trailing slashes go first so that a name remains: "/a/b/" becomes folder "/a" and name "b".
    // The root alone keeps its slash, yields an empty name and is refused below.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    // A path without a slash belongs to the current folder. A slash at position 0 means the root,
    // where the plain substr would give an empty folder.
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // The length must fit in the one length byte of a Pascal string.
    if (name.empty() || name.size() > 255)
        return kTbBadNameErr;
    char resolved[PATH_MAX];
    // Resolves the folder but not the last name, so a specification for a symbolic link names the
    // link itself and the file need not exist. The absolute result also frees the id from later
    // changes of the current folder.
    if (realpath(folder.c_str(), resolved) == nullptr)
        return kTbDirNotFoundErr;
    struct stat st {};
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
        return kTbDirNotFoundErr;
    spec->vRefNum = kTbRootVolume;
    spec->parID = DirIDOf(resolved);
    spec->name[0] = uint8_t(name.size());
    std::memcpy(spec->name + 1, name.data(), name.size());
    return kTbNoErr;
}

OSErr TbMakeFSSpec(int16_t vRefNum, int32_t dirID, const unsigned char* name, TbFSSpec* spec)
{
    if (name == nullptr || spec == nullptr || name[0] == 0)
        return kTbBadNameErr;
    std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    // A Pascal string may hold a zero byte, but the path calls stop at it and would act on a
    // shorter name.
    if (text.find('\0') != std::string::npos)
        return kTbBadNameErr;
    if (dirID == 0 && text[0] == '/') {
        OSErr err = TbNativePathToFSSpec(text.c_str(), spec);
        if (err != kTbNoErr)
            return err;
    } else {
        if (text.find('/') != std::string::npos)
            return kTbBadNameErr;
        std::string folder;
        if (!FolderOf(dirID, &folder))
            return kTbDirNotFoundErr;
        spec->vRefNum = kTbRootVolume;
        // Id 0 is replaced by the current folder's lasting id, so the specification keeps its
        // meaning if the current folder changes.
        spec->parID = dirID == 0 ? DirIDOf(folder) : dirID;
        std::memcpy(spec->name, name, size_t(name[0]) + 1);
    }
    OSErr err;
    std::string path = PathOfSpec(spec, &err);
    if (err != kTbNoErr)
        return err;
    struct stat st {};
    // lstat does not follow links, so a link whose target is missing still counts as existing. Any
    // lstat failure is reported as file not found, with spec already filled in.
    return lstat(path.c_str(), &st) == 0 ? kTbNoErr : kTbFileNotFoundErr;
}

OSErr TbGetFolderPath(int16_t vRefNum, int32_t dirID, char* out, int32_t outSize)
{
    std::string folder;
    if (!FolderOf(dirID, &folder))
        return kTbDirNotFoundErr;
    return CopyOut(folder, out, outSize) ? kTbNoErr : kTbParamErr;
}

OSErr TbFSSpecToNativePath(const TbFSSpec* spec, char* out, int32_t outSize)
{
    if (spec == nullptr)
        return kTbParamErr;
    OSErr err;
    std::string path = PathOfSpec(spec, &err);
    if (err != kTbNoErr)
        return err;
    return CopyOut(path, out, outSize) ? kTbNoErr : kTbParamErr;
}

// --- files by reference number ---

OSErr TbOpenFileByPath(const char* path, int8_t permission, int16_t* refNum)
{
    if (path == nullptr || refNum == nullptr)
        return kTbParamErr;
    *refNum = 0;
    int16_t mode;
    switch (permission) {
    case kTbPermCurrent:
    case kTbPermReadWrite:
        mode = kTbNativeReadWrite;
        break;
    case kTbPermRead:
        mode = kTbNativeRead;
        break;
    case kTbPermWrite:
        mode = kTbNativeWrite;
        break;
    case kTbPermReadWriteShared:
        mode = kTbNativeReadWriteShared;
        break;
    default:
        return kTbParamErr;
    }
    int fd = -1;
    int32_t err = OpenWithMode(path, mode, 0, 0, &fd);
    // kTbPermCurrent falls back to reading after any failure, including a sharing refusal, since a
    // read open takes no lock. mode changes with it so that the fork is recorded as not writable.
    if (err != 0 && permission == kTbPermCurrent) {
        mode = kTbNativeRead;
        err = OpenWithMode(path, mode, 0, 0, &fd);
    }
    // Handled before the general mapping, which would turn the same number into kTbFileBusyErr.
    if (err == kSharingViolation)
        return kTbOpenForWriteErr;
    if (err != 0)
        return TbOSErrorToMacError(err);
    // The access recorded here lets TbFSRead and TbFSWrite refuse with their own codes before
    // making a system call.
    OSErr result = AddFork(fd, mode != kTbNativeWrite, mode != kTbNativeRead, refNum);
    if (result != kTbNoErr)
        close(fd);
    return result;
}

OSErr TbOpenDataFork(const TbFSSpec* spec, int8_t permission, int16_t* refNum)
{
    if (spec == nullptr || refNum == nullptr)
        return kTbParamErr;
    OSErr err;
    std::string path = PathOfSpec(spec, &err);
    if (err != kTbNoErr)
        return err;
    return TbOpenFileByPath(path.c_str(), permission, refNum);
}

OSErr TbFSRead(int16_t refNum, int32_t* count, void* buffer)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    if (count == nullptr || *count < 0)
        return kTbParamErr;
    if (!fork->canRead) {
        *count = 0;
        return kTbPermErr;
    }
    int32_t wanted = *count;
    int32_t err = ReadAt(fork->fd, buffer, count, fork->mark);
    fork->mark += *count;
    if (err != 0)
        return TbOSErrorToMacError(err);
    // With no error, a short count means the end of the file: asking for 100 bytes with 30 left
    // gives 30 and kTbEofErr.
    return *count < wanted ? kTbEofErr : kTbNoErr;
}

OSErr TbFSWrite(int16_t refNum, int32_t* count, const void* buffer)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    if (count == nullptr || *count < 0)
        return kTbParamErr;
    if (!fork->canWrite) {
        *count = 0;
        return kTbWritePermErr;
    }
    int32_t written = 0;
    int32_t err = WriteAt(fork->fd, buffer, *count, &written, fork->mark);
    // A failed write still moves the mark past the part that went out. The file must reach at
    // least that far, so the known length rises with it.
    fork->mark += written;
    fork->sizeAtLeast = std::max(fork->sizeAtLeast, fork->mark);
    *count = written;
    return TbOSErrorToMacError(err);
}

OSErr TbSetFPos(int16_t refNum, int16_t mode, int32_t offset)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    int64_t base;
    switch (mode) {
    case kTbFromStart:
        base = 0;
        break;
    case kTbFromEnd:
        // -1 marks a base not known yet; the other two modes give a base of 0 or more.
        base = -1;
        break;
    case kTbFromMark:
        base = fork->mark;
        break;
    default:
        return kTbParamErr;
    }
    // The file's size is asked only when the mark may pass what is known
    // of it, or when the mark is set from the end.
    if (base < 0 || base + offset > fork->sizeAtLeast) {
        struct stat st {};
        if (fstat(fork->fd, &st) != 0)
            return TbOSErrorToMacError(LastError());
        fork->sizeAtLeast = int64_t(st.st_size);
        if (base < 0)
            base = fork->sizeAtLeast;
    }
    int64_t target = base + offset;
    if (target < 0)
        return kTbPosErr;
    OSErr result = kTbNoErr;
    if (target > fork->sizeAtLeast) {
        target = fork->sizeAtLeast;
        result = kTbEofErr;
    }
    fork->mark = target;
    return result;
}

OSErr TbGetFPos(int16_t refNum, int32_t* position)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    // The mark is 64 bits wide inside, but a position beyond INT32_MAX does not fit the caller's
    // field.
    if (fork->mark > INT32_MAX)
        return kTbParamErr;
    *position = int32_t(fork->mark);
    return kTbNoErr;
}

OSErr TbGetEOF(int16_t refNum, int32_t* length)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    struct stat st {};
    if (fstat(fork->fd, &st) != 0)
        return TbOSErrorToMacError(LastError());
    if (st.st_size > INT32_MAX)
        return kTbParamErr;
    *length = int32_t(st.st_size);
    return kTbNoErr;
}

OSErr TbSetEOF(int16_t refNum, int32_t length)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    if (!fork->canWrite)
        return kTbWritePermErr;
    if (length < 0)
        return kTbParamErr;
    if (ftruncate(fork->fd, off_t(length)) != 0)
        return TbOSErrorToMacError(LastError());
    // The mark never lies past the end; what other forks of the file know
    // of its size may be too much now.
    fork->mark = std::min<int64_t>(fork->mark, length);
    // Forks of unrelated files are lowered too, which saves finding out which ones share this
    // file; their next move may just need an extra fstat.
    for (OpenFork& each : sForks)
        each.sizeAtLeast = std::min<int64_t>(each.sizeAtLeast, length);
    fork->sizeAtLeast = length;
    return kTbNoErr;
}

OSErr TbFSClose(int16_t refNum)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    int32_t err = TbNativeClose(fork->fd);
    // The slot is freed even when closing reported an error, because the descriptor is gone and
    // its number may be given to another open.
    fork->fd = -1;
    return TbOSErrorToMacError(err);
}

OSErr TbFSDelete(const TbFSSpec* spec)
{
    if (spec == nullptr)
        return kTbParamErr;
    OSErr err;
    std::string path = PathOfSpec(spec, &err);
    if (err != kTbNoErr)
        return err;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return TbOSErrorToMacError(LastError());
    // Files are compared by device and inode, so another path or hard link to an open file is
    // recognised. A symbolic link has its own inode and is not held back by its open target.
    for (const OpenFork& fork : sForks) {
        struct stat open {};
        if (fork.fd >= 0 && fstat(fork.fd, &open) == 0 && open.st_dev == st.st_dev
            && open.st_ino == st.st_ino)
            return kTbFileBusyErr;
    }
    // A folder is removed only when empty; otherwise rmdir fails.
    int result = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    return result == 0 ? kTbNoErr : TbOSErrorToMacError(LastError());
}

OSErr TbFlushVolume(int16_t vRefNum)
{
    OSErr result = kTbNoErr;
    for (const OpenFork& fork : sForks) {
        // fsync stands before the test of result, so the remaining writable forks are still
        // flushed after one has failed. vRefNum plays no part.
        if (fork.fd >= 0 && fork.canWrite && fsync(fork.fd) != 0 && result == kTbNoErr)
            result = kTbIOErr;
    }
    return result;
}

OSErr TbFlushFile(int16_t refNum)
{
    OpenFork* fork = ForkOf(refNum);
    if (fork == nullptr)
        return kTbRefNumErr;
    if (!fork->canWrite)
        return kTbNoErr;
    return fsync(fork->fd) == 0 ? kTbNoErr : TbOSErrorToMacError(LastError());
}

// --- native files ---

int32_t TbNativeOpen(const char* path, int16_t mode, int32_t* file)
{
    if (path == nullptr || file == nullptr)
        return EINVAL;
    int fd = -1;
    int32_t err = OpenWithMode(path, mode, 0, 0, &fd);
    if (err == 0)
        *file = fd;
    return err;
}

int32_t TbNativeCreateNew(const char* path, int32_t* file)
{
    if (path == nullptr || file == nullptr)
        return EINVAL;
    int fd = -1;
    // O_EXCL makes the existence test and the creation one step, and refuses a symbolic link at
    // that path too. The umask reduces the 0666 permissions.
    int32_t err = OpenWithMode(path, kTbNativeReadWrite, O_CREAT | O_EXCL, 0666, &fd);
    if (err == 0)
        *file = fd;
    return err;
}

int32_t TbNativeRead(int32_t file, void* buffer, int32_t* count)
{
    // The position -1 selects the descriptor's own position, which advances with each read.
    return ReadAt(file, buffer, count, -1);
}

int32_t TbNativeWrite(int32_t file, const void* data, int32_t count, int32_t* written)
{
    return WriteAt(file, data, count, written, -1);
}

int32_t TbNativeSeek(int32_t file, int64_t offset, bool fromStart)
{
    // Unlike TbSetFPos, this may place the position past the end; a later write there leaves a gap
    // that reads as zeros.
    return lseek(file, off_t(offset), fromStart ? SEEK_SET : SEEK_CUR) < 0 ? LastError() : 0;
}

int64_t TbNativeGetPos(int32_t file)
{
    return int64_t(lseek(file, 0, SEEK_CUR));
}

int32_t TbNativeGetSize(int32_t file, int64_t* size)
{
    struct stat st {};
    if (fstat(file, &st) != 0)
        return LastError();
    *size = int64_t(st.st_size);
    return 0;
}

int32_t TbNativeSetSize(int32_t file, int64_t size)
{
    if (size < 0)
        return EINVAL;
    // Changes the length without moving the position, which may then lie past the end.
    while (ftruncate(file, off_t(size)) != 0) {
        if (errno != EINTR)
            return LastError();
    }
    return 0;
}

int32_t TbNativeFlush(int32_t file)
{
    return fsync(file) == 0 ? 0 : LastError();
}

int32_t TbNativeClose(int32_t file)
{
    // The descriptor is released even when close reports an error (EINTR too).
    return close(file) == 0 ? 0 : LastError();
}

int32_t TbNativeReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes)
{
    if (path == nullptr || bytes == nullptr || maxBytes < 0)
        return EINVAL;
    bytes->clear();
    int32_t file = kTbNoFile;
    int32_t err = TbNativeOpen(path, kTbNativeRead, &file);
    if (err != 0)
        return err;
    struct stat st {};
    if (fstat(file, &st) != 0)
        err = LastError();
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    const int64_t size = int64_t(st.st_size);
    // Refuses a file known to be too long before any memory is taken for it.
    if (err == 0 && size > maxBytes)
        err = EFBIG;
    size_t done = 0;
    try {
        if (err == 0)
            bytes->resize(size_t(size));
        // Read until the end, whatever the size said: the file may grow meanwhile.
        while (err == 0) {
            if (done == bytes->size()) {
                // At the limit the buffer may not grow, so a single extra byte is tried. With
                // maxBytes 10, a file of exactly 10 bytes passes and one that has grown to 11
                // gives EFBIG.
                if (int64_t(done) >= maxBytes) {
                    // Full to the limit: one more byte means too long.
                    uint8_t probe = 0;
                    int32_t count = 1;
                    err = TbNativeRead(file, &probe, &count);
                    if (err == 0 && count > 0)
                        err = EFBIG;
                    break;
                }
                // Growth makes room to look for more. A file of 10 bytes with maxBytes 100 fills
                // 10, grows the buffer to 100, reads 0 and is cut back to 10 at the end. Files
                // that report size 0 are read this way as well.
                bytes->resize(size_t(std::min<int64_t>(maxBytes, int64_t(done) + 65536)));
            }
            int32_t count = int32_t(std::min<size_t>(bytes->size() - done, size_t(INT32_MAX)));
            err = TbNativeRead(file, bytes->data() + done, &count);
            if (err == 0 && count <= 0)
                break;
            done += size_t(count);
        }
    } catch (const std::bad_alloc&) {
        // Caught here so that the descriptor is still closed below and the caller gets an error
        // number instead of an exception.
        err = ENOMEM;
    }
    // Read only: closing cannot lose anything the caller wants.
    (void)TbNativeClose(file);
    if (err != 0)
        std::vector<uint8_t>().swap(*bytes);
    else
        bytes->resize(done);
    return err;
}

int32_t TbNativeDelete(const char* path)
{
    if (path == nullptr)
        return EINVAL;
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is deleted as a link.
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return EISDIR;
    return unlink(path) == 0 ? 0 : LastError();
}

int32_t TbNativeRename(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return EINVAL;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors can mean that the flag or the call is not supported. Others, such as EEXIST
    // for an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return LastError();
    // A file system without the no-replace flag: test first, then move.
    struct stat st {};
    if (lstat(to, &st) == 0)
        return EEXIST;
    return rename(from, to) == 0 ? 0 : LastError();
}

int32_t TbNativeMakeFolder(const char* path)
{
    if (path == nullptr)
        return EINVAL;
    // Creates just the last folder of the path; its parents must exist. The umask reduces the
    // permissions.
    return mkdir(path, 0777) == 0 ? 0 : LastError();
}

int32_t TbNativeRemoveFolder(const char* path)
{
    if (path == nullptr)
        return EINVAL;
    return rmdir(path) == 0 ? 0 : LastError();
}

int32_t TbNativeRealPath(const char* path, char* out, int32_t outSize)
{
    if (path == nullptr || out == nullptr)
        return EINVAL;
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr)
        return LastError();
    return CopyOut(resolved, out, outSize) ? 0 : ENAMETOOLONG;
}

int32_t TbNativeMakeLink(const char* target, const char* linkPath)
{
    if (target == nullptr || linkPath == nullptr)
        return EINVAL;
    // The target is stored as text and not checked. A relative target is later resolved from the
    // link's folder, not from the current one.
    return symlink(target, linkPath) == 0 ? 0 : LastError();
}

bool TbNativeIsLink(const char* path)
{
    struct stat st {};
    return path != nullptr && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

int32_t TbNativeProgramPath(char* out, int32_t outSize)
{
    if (out == nullptr || outSize <= 0)
        return EINVAL;
    char path[PATH_MAX];
    // readlink adds no closing zero, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n < 0)
        return LastError();
    path[n] = 0;
    return CopyOut(path, out, outSize) ? 0 : ENAMETOOLONG;
}

void TbNativeSplitTime(int64_t seconds, bool local, TbNativeTimeParts* parts)
{
    // If the time cannot be converted, the fields stay zero; a month of 0 then shows the failure.
    std::memset(parts, 0, sizeof *parts);
    time_t t = time_t(seconds);
    struct tm fields {};
    if ((local ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)) == nullptr)
        return;
    // The C library counts years from 1900 and months from 0: second 0 in UTC has tm_year 70 and
    // tm_mon 0, which become 1970 and 1.
    parts->year = int16_t(fields.tm_year + 1900);
    parts->month = int16_t(fields.tm_mon + 1);
    parts->day = int16_t(fields.tm_mday);
    parts->hour = int16_t(fields.tm_hour);
    parts->minute = int16_t(fields.tm_min);
    parts->second = int16_t(fields.tm_sec);
}

int32_t TbNativeGetInfo(const char* path, TbNativeInfo* info)
{
    if (path == nullptr || info == nullptr)
        return EINVAL;
    struct statx sx {};
    // Flags of 0 follow symbolic links, so the information is the target's, and a link without a
    // target fails.
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return LastError();
    info->isFolder = S_ISDIR(sx.stx_mode);
    info->size = int64_t(sx.stx_size);
    info->modificationSeconds = sx.stx_mtime.tv_sec;
    info->modificationNanos = int32_t(sx.stx_mtime.tv_nsec);
    info->accessSeconds = sx.stx_atime.tv_sec;
    info->accessNanos = int32_t(sx.stx_atime.tv_nsec);
    // The call can succeed without a birth time; the returned mask tells whether the field was
    // filled.
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        info->creationSeconds = sx.stx_btime.tv_sec;
        info->creationNanos = int32_t(sx.stx_btime.tv_nsec);
    } else {
        info->creationSeconds = info->modificationSeconds;
        info->creationNanos = info->modificationNanos;
    }
    return 0;
}

int32_t TbNativeGetFreeSpace(const char* path, uint64_t* freeBytes, uint64_t* totalBytes)
{
    if (path == nullptr || freeBytes == nullptr || totalBytes == nullptr)
        return EINVAL;
    *freeBytes = 0;
    *totalBytes = 0;
    struct statvfs vfs {};
    if (statvfs(path, &vfs) != 0)
        return LastError();
    *freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    *totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    return 0;
}

int32_t TbNativeReadMacInfo(const char* path, uint8_t* record, int32_t* length)
{
    if (path == nullptr || record == nullptr || length == nullptr || *length < 0)
        return EINVAL;
    // *length is the room in record on entry and the stored size on return. A record too large for
    // the room fails with ERANGE; a room of 0 asks for the size alone.
    ssize_t n = getxattr(path, kMacInfoAttribute, record, size_t(*length));
    if (n < 0) {
        *length = 0;
        int32_t err = LastError();
        // A file without the attribute already gives ENODATA, so callers need to test for one
        // number only.
        return (err == ENOTSUP || err == EPERM) ? ENODATA : err;
    }
    *length = int32_t(n);
    return 0;
}

int32_t TbNativeWriteMacInfo(const char* path, const uint8_t* record, int32_t length)
{
    if (path == nullptr || record == nullptr || length < 0)
        return EINVAL;
    // Flags of 0 create the attribute or replace an existing one.
    if (setxattr(path, kMacInfoAttribute, record, size_t(length), 0) == 0)
        return 0;
    int32_t err = LastError();
    // No extended attributes here (a FAT volume, some network file systems):
    // the type then comes from the file's extension, as it always does.
    return (err == ENOTSUP || err == EPERM) ? 0 : err;
}

bool TbNativeErrorText(int32_t osError, char* buffer, int32_t size)
{
    if (osError == 0 || buffer == nullptr || size <= 0)
        return false;
    char scratch[256];
    // This form of strerror_r may return a fixed text and leave scratch unused, so the returned
    // pointer is what counts.
    const char* text = strerror_r(osError, scratch, sizeof scratch);
    if (text == nullptr || text[0] == 0)
        return false;
    std::snprintf(buffer, size_t(size), "%s", text);
    return true;
}

bool TbNativeIsDiskFull(int32_t osError)
{
    return osError == ENOSPC || osError == EDQUOT;
}

bool TbNativeIsNotFound(int32_t osError)
{
    // ENOTDIR belongs here because a path that runs through a plain file cannot lead to an
    // existing file.
    return osError == ENOENT || osError == ENOTDIR;
}

int32_t TbNativeSharingError()
{
    return kSharingViolation;
}

int32_t TbNativeNoMacInfoError()
{
    return ENODATA;
}

int32_t TbNativeNameTooLongError()
{
    return ENAMETOOLONG;
}
