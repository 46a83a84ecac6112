/*
 * Resolves Linux's /proc/self/exe link and cuts the path after its last slash.
 */
#include "platform/native/NativeProcess.h"

#include <unistd.h>

#include <climits>

std::string NativeProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    // readlink adds no terminating zero; the returned length bounds the string.
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    folder.resize(slash + 1);
    return folder;
}
