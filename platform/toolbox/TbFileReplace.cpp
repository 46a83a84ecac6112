// Whole-file replacement through a temporary file renamed into place.
#include "platform/toolbox/TbFileReplace.h"

#include "platform/toolbox/TbFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Never answers 0, which callers would take for success.
int32_t LastError()
{
    return errno != 0 ? errno : EIO;
}

// Writes every byte, retrying short writes and interruptions.
int32_t WriteAll(int fd, const uint8_t* data, int32_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, data, size_t(count));
        if (n < 0) {
            // Nothing was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return LastError();
        }
        data += n;
        count -= int32_t(n);
    }
    return 0;
}

} // namespace

int32_t TbNativeReplaceFile(const char* path, const void* data, int32_t count)
{
    // Null data with count 0 is allowed and makes an empty file.
    if (path == nullptr || *path == 0 || count < 0 || (data == nullptr && count > 0))
        return EINVAL;

    // A link stands for the file it names: replace that file, keep the link.
    std::string target = path;
    struct stat linkInfo {};
    if (lstat(path, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) != nullptr)
            target = resolved;
    }

    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;

    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp writes the chosen name back into temp.
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return LastError();

    int32_t err = WriteAll(fd, static_cast<const uint8_t*>(data), count);
    if (err == 0) {
        // mkstemp makes the file private to its owner, so the mode must be set. A new file gets
        // 0666 less the umask, for example 0644 for 022; the umask can only be read by setting it,
        // hence the second call.
        const mode_t mode = exists ? (existing.st_mode & 07777) : mode_t(0666 & ~[] {
            mode_t mask = umask(0);
            umask(mask);
            return mask;
        }());
        if (fchmod(fd, mode) != 0)
            err = LastError();
    }
    // The contents must be on disk before the rename, or a crash could leave the new name on
    // incomplete data.
    if (err == 0 && fsync(fd) != 0)
        err = LastError();
    // Closes after a failure too, but keeps the first error.
    if (close(fd) != 0 && err == 0)
        err = LastError();

    if (err == 0 && exists) {
        // Copied before the rename, while the old file can still be read under this name. A
        // failure here does not stop the replacement.
        uint8_t record[kTbMacInfoSize];
        int32_t length = kTbMacInfoSize;
        if (TbNativeReadMacInfo(target.c_str(), record, &length) == 0 && length > 0)
            TbNativeWriteMacInfo(temp.c_str(), record, length);
    }
    if (err == 0 && rename(temp.c_str(), target.c_str()) != 0)
        err = LastError();
    if (err != 0) {
        unlink(temp.c_str());
        return err;
    }

    // The rename itself reaches the disk with the folder's entry.
    std::string folder = target;
    std::string::size_type slash = folder.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so a failure from here on is not reported.
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}
