/*
 * Maps a regular file read-only through mmap. fData and fSize are set together once mapping has
 * succeeded, so a failed Open leaves the object closed.
 */
#include "platform/native/NativeMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

NativeMappedFile::~NativeMappedFile()
{
    Close();
}

bool NativeMappedFile::Open(const char* path)
{
    Close();
    if (path == nullptr)
        return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    void* view = MAP_FAILED;
    // Directories, devices and empty files leave view at MAP_FAILED; mmap rejects a zero length.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        view = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping keeps the file's bytes reachable after the descriptor closes.
    ::close(fd);
    if (view == MAP_FAILED)
        return false;
    fData = static_cast<const uint8_t*>(view);
    fSize = static_cast<size_t>(info.st_size);
    return true;
}

void NativeMappedFile::Close()
{
    if (fData != nullptr)
        ::munmap(const_cast<uint8_t*>(fData), fSize);
    // Clearing the pointer keeps a second Close from unmapping twice.
    fData = nullptr;
    fSize = 0;
}
