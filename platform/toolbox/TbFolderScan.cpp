// Folder listing over opendir/readdir; every entry is classified with
// fstatat without following links, since readdir's own type may be unknown.
#include "platform/toolbox/TbFolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

// Wraps a directory stream in a heap-allocated scan that the caller opens, steps through one entry
// per call and then closes. The read position lives in the stream, so each call carries on where
// the last one stopped. Failures come back as errno values, while the end of the folder is a
// success with nothing found.
struct TbFolderScan {
    DIR* dir;
};

namespace {

int32_t LastError()
{
    // Falls back to EIO so that a failed call is not reported as 0, which callers read as success.
    return errno != 0 ? errno : EIO;
}

} // namespace

int32_t TbNativeOpenFolderScan(const char* path, TbFolderScan** scan)
{
    if (scan == nullptr)
        return EINVAL;
    *scan = nullptr;
    if (path == nullptr || path[0] == 0)
        return ENOENT;
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return LastError();
    auto* made = new (std::nothrow) TbFolderScan {dir};
    // No scan exists yet to own the stream, so it has to be closed here or it would leak.
    if (made == nullptr) {
        closedir(dir);
        return ENOMEM;
    }
    *scan = made;
    return 0;
}

int32_t TbNativeNextFolderEntry(TbFolderScan* scan, TbFolderEntry* entry, bool* found)
{
    if (found != nullptr)
        *found = false;
    if (scan == nullptr || entry == nullptr || found == nullptr)
        return EINVAL;
    while (true) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end,
        // so a stale value would look like a failure.
        errno = 0;
        struct dirent* d = readdir(scan->dir);
        if (d == nullptr)
            return errno;    // 0 at the end
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        size_t length = std::strlen(d->d_name);
        // A name that would not fit with its terminator is passed over, not cut; 255 bytes still
        // fit.
        if (length >= sizeof entry->name)
            continue;
        struct stat st {};
        if (fstatat(dirfd(scan->dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;    // gone meanwhile
        std::memcpy(entry->name, d->d_name, length + 1);
        entry->isLink = S_ISLNK(st.st_mode);
        entry->isFolder = S_ISDIR(st.st_mode);
        *found = true;
        return 0;
    }
}

void TbNativeCloseFolderScan(TbFolderScan* scan)
{
    if (scan == nullptr)
        return;
    closedir(scan->dir);
    delete scan;
}

int32_t TbNativeGetCurrentFolder(char* out, int32_t outSize)
{
    if (out == nullptr || outSize <= 0)
        return EINVAL;
    if (getcwd(out, size_t(outSize)) == nullptr) {
        out[0] = 0;
        return LastError();
    }
    return 0;
}

int32_t TbNativeSetCurrentFolder(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return ENOENT;
    return chdir(path) == 0 ? 0 : LastError();
}
