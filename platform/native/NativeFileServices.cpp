/*
 * Carries out file operations through Linux calls and hands their failures back as error numbers
 * (false for the calendar conversion). Moving to the trash reserves a name by its record and then
 * moves the file; the move tries a rename and, for a regular file crossing file systems, falls
 * back on copying and removing the source. A copy goes through a temporary file beside its target.
 * No state is kept between calls, so an error must be taken from errno before any cleanup changes
 * it.
 */
#include "platform/native/NativeFileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kInvisibleAttribute = "user.kq.invisible";

// Call it straight after the failure. EIO stands in for an errno of 0, so that a failure is not
// returned as 0, which means success.
int32_t LastError()
{
    return errno != 0 ? errno : EIO;
}

// Works on the text alone: "a" gives ".", "/a" gives "/", "/a/b" gives "/a". The root gives
// itself, so a loop climbing with it must stop at "/" on its own.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts from in place of to; without replace an existing to is EEXIST.
int32_t PutInPlace(const char* from, const char* to, bool replace)
{
    if (replace)
        return rename(from, to) == 0 ? 0 : LastError();
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Just these two errors can mean that the flag or the call is unsupported; EEXIST and the rest
    // are final and go to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return LastError();
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just as surely.
    if (link(from, to) != 0)
        return LastError();
    // The file is in place under its new name; a left-over old name costs only a stray link.
    (void)unlink(from);
    return 0;
}

int32_t CopyBytes(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (got == 0)
            return 0;
        ssize_t done = 0;
        // write may take fewer bytes than asked: with 65,536 read and 40,000 taken, the next round
        // sends the remaining 25,536 from offset 40,000.
        while (done < got) {
            const ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return LastError();
            }
            done += put;
        }
    }
}

} // namespace

int32_t NativeGetFileMarks(const char* path, NativeFileMarks* marks)
{
    if (path == nullptr || marks == nullptr)
        return EINVAL;
    struct stat info {};
    if (stat(path, &info) != 0)
        return LastError();
    NativeFileMarks result{};
    result.locked = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const std::string name = NameOf(path);
    // The one-byte buffer makes a longer attribute value fail, so nothing but exactly "1" counts.
    // A missing attribute fails too, and reads as not marked rather than as an error.
    char value = 0;
    result.invisible = (!name.empty() && name[0] == '.' && name != "." && name != "..")
        || (getxattr(path, kInvisibleAttribute, &value, 1) == 1 && value == '1');
    *marks = result;
    return 0;
}

int32_t NativeSetFileLocked(const char* path, bool locked)
{
    if (path == nullptr)
        return EINVAL;
    struct stat info {};
    if (stat(path, &info) != 0)
        return LastError();
    mode_t mode = info.st_mode & 07777;
    // Locking turns 0664 into 0444; unlocking turns that into 0644, as the group's write bit is
    // not remembered. Bits that are already right need no chmod and give 0.
    mode = locked ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (mode == (info.st_mode & 07777))
        return 0;
    return chmod(path, mode) == 0 ? 0 : LastError();
}

int32_t NativeSetFileInvisible(const char* path, bool invisible)
{
    if (path == nullptr)
        return EINVAL;
    if (invisible)
        return setxattr(path, kInvisibleAttribute, "1", 1, 0) == 0 ? 0 : LastError();
    if (removexattr(path, kInvisibleAttribute) == 0 || errno == ENODATA)
        return 0;
    return LastError();
}

int32_t NativeSetFileTimes(const char* path, int64_t accessSeconds, int64_t modificationSeconds)
{
    if (path == nullptr)
        return EINVAL;
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(accessSeconds);
    times[1].tv_sec = time_t(modificationSeconds);
    return utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : LastError();
}

int32_t NativeCopyFile(const char* source, const char* target, bool overwrite)
{
    if (source == nullptr || target == nullptr || target[0] == '\0')
        return EINVAL;
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return LastError();
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int32_t err = S_ISDIR(info.st_mode) ? EISDIR : LastError();
        close(in);
        return err;
    }
    if (!overwrite && access(target, F_OK) == 0) {
        close(in);
        return EEXIST;
    }
    // The temporary file must lie in the target's folder, because a rename cannot cross file
    // systems. mkostemp replaces the X's in the string itself, so temporary afterwards names the
    // real file.
    std::string temporary = FolderOf(target) + "/.kqcopy-XXXXXX";
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        const int32_t err = LastError();
        close(in);
        return err;
    }
    int32_t err = CopyBytes(in, out);
    if (err == 0 && fchmod(out, info.st_mode & 07777) != 0)
        err = LastError();
    close(in);
    // Some file systems report a failed write only at close, so its result counts before the
    // target is touched.
    if (close(out) != 0 && err == 0)
        err = LastError();
    if (err == 0)
        err = PutInPlace(temporary.c_str(), target, overwrite);
    if (err != 0)
        // The temporary file is tidied away; the first error is the one answered.
        (void)unlink(temporary.c_str());
    return err;
}

// --- the trash ---

namespace {

// The trash's folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty
// when neither is known.
std::string TrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

// Makes each missing folder of the absolute path, owner-only.
int32_t MakeFolders(const std::string& path)
{
    // Searching from index 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" when no slash
    // is left. EEXIST is the usual answer for the upper folders.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return LastError();
        if (slash == std::string::npos)
            return 0;
    }
}

// The path as the trash records keep it: bytes outside the unreserved set
// of URLs (and "/") written as %XX.
std::string EscapedPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            // The high four bits come first: a space (0x20) becomes %20. The percent sign itself
            // becomes %25, so the record can be decoded without doubt.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

int32_t NativeMoveToTrash(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return EINVAL;
    // lstat looks at a link itself, so a link whose target is gone can still be trashed; a missing
    // path fails before any folder is made.
    struct stat info {};
    if (lstat(path, &info) != 0)
        return LastError();
    const std::string trash = TrashFolder();
    if (trash.empty())
        return ENOENT;
    int32_t err = MakeFolders(trash + "/files");
    if (err == 0)
        err = MakeFolders(trash + "/info");
    if (err != 0)
        return err;
    std::string base(path);
    // Trailing slashes must go first: "/home/docs/" would otherwise leave an empty name instead of
    // "docs".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    base = base.substr(base.rfind('/') + 1);
    char when[32];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = std::string("[Trash Info]\nPath=") + EscapedPath(path) + "\nDeletionDate=" + when + "\n";
    // The record is made first and exclusively: it reserves the name.
    for (int32_t attempt = 1; attempt < 1000; ++attempt) {
        // Tries "a.txt", then "a.txt.2", up to "a.txt.999". EEXIST, from the record or from the
        // move, leads to the next number; other errors end the loop.
        const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return LastError();
        }
        const bool written = write(fd, record.data(), record.size()) == ssize_t(record.size());
        err = written ? 0 : EIO;
        if (close(fd) != 0 && err == 0)
            err = LastError();
        if (err == 0)
            err = NativeMoveFile(path, (trash + "/files/" + name).c_str());
        if (err == EEXIST) {
            // A file of the name without its record: the name is taken.
            (void)unlink(infoPath.c_str());   // the record reserved a name that is not free
            continue;
        }
        if (err != 0)
            (void)unlink(infoPath.c_str());   // nothing moved: no record may stay
        return err;
    }
    return EEXIST;
}

int32_t NativeMoveFile(const char* source, const char* target)
{
    if (source == nullptr || target == nullptr || target[0] == '\0')
        return EINVAL;
    struct stat info {};
    if (lstat(source, &info) != 0)
        return LastError();
    int32_t err = 0;
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    err = LastError();
    if (err == EINVAL || err == ENOSYS) {
        if (access(target, F_OK) == 0)
            return EEXIST;
        if (rename(source, target) == 0)
            return 0;
        err = LastError();
    }
    // Past this point goes just a regular file whose rename was refused for crossing file systems;
    // folders, links and other kinds keep their error.
    if (err != EXDEV || !S_ISREG(info.st_mode))
        return err;
    err = NativeCopyFile(source, target, /*overwrite=*/false);
    if (err != 0)
        return err;
    if (unlink(source) != 0) {
        // The source stays: the move did not happen, so its copy goes.
        err = LastError();
        // The move's own error is the one answered.
        (void)unlink(target);
    }
    return err;
}

int32_t NativeVolumeRoot(const char* path, std::string* root)
{
    if (path == nullptr || root == nullptr || path[0] != '/')
        return ENOENT;
    std::string current = path;
    struct stat info {};
    // Climbs to the nearest ancestor that stat can reach, so a path still to be created can be
    // asked about.
    while (stat(current.c_str(), &info) != 0) {
        if (current == "/")
            return LastError();
        current = FolderOf(current);
    }
    // Links are resolved first, since the textual parent of a link may lie on another volume than
    // the parent of what it points to.
    char resolved[PATH_MAX];
    if (realpath(current.c_str(), resolved) == nullptr)
        return LastError();
    current = resolved;
    if (stat(current.c_str(), &info) != 0)
        return LastError();
    if (!S_ISDIR(info.st_mode)) {
        current = FolderOf(current);
        if (stat(current.c_str(), &info) != 0)
            return LastError();
    }
    // A change of st_dev between a folder and its parent marks the mount point. With a disk
    // mounted at /mnt/usb, /mnt/usb/a climbs to /mnt/usb and stops, as /mnt is on another device;
    // the result is "/mnt/usb/".
    while (current != "/") {
        const std::string parent = FolderOf(current);
        struct stat above {};
        if (stat(parent.c_str(), &above) != 0)
            return LastError();
        if (above.st_dev != info.st_dev)
            break;
        current = parent;
        info = above;
    }
    *root = current == "/" ? current : current + "/";
    return 0;
}

int32_t NativeVolumeSpace(const char* path, uint64_t* totalBytes, uint64_t* availableBytes)
{
    if (path == nullptr || totalBytes == nullptr || availableBytes == nullptr)
        return EINVAL;
    // Block counts are in units of f_frsize: 1,000 blocks of 4,096 make 4,096,000 bytes. f_bavail
    // leaves out blocks reserved for root, so total minus available can exceed the space in use.
    struct statvfs info {};
    if (statvfs(path, &info) != 0)
        return LastError();
    *totalBytes = uint64_t(info.f_blocks) * info.f_frsize;
    *availableBytes = uint64_t(info.f_bavail) * info.f_frsize;
    return 0;
}

NativeVolumeFailure NativeClassifyVolumeError(int32_t osError)
{
    switch (osError) {
    case ENOMEDIUM:
        return NativeVolumeFailure::kNoMedium;
    case EACCES:
    case EPERM:
    case ENOTCONN:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case ESTALE:
        return NativeVolumeFailure::kUnreachable;
    default:
        return NativeVolumeFailure::kOther;
    }
}

bool NativeLocalTimeToSeconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
    int32_t second, int64_t* seconds)
{
    if (seconds == nullptr || year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    struct tm parts {};
    // tm counts years from 1900 and months from 0: April 2024 is 124 and 3. mktime normalises the
    // fields in place, so 31 April comes back as 1 May, which the later comparison with day
    // catches.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    // -1 is also a real time, one second before 1970 UTC, so errno is cleared beforehand to tell
    // it from a failure.
    errno = 0;
    const time_t value = mktime(&parts);
    if (value == time_t(-1) && errno != 0)
        return false;
    // A day past the month's end (31 April) is refused, not carried over.
    if (parts.tm_mday != day)
        return false;
    *seconds = int64_t(value);
    return true;
}
