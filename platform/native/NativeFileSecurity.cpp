// stat, chmod and faccessat(AT_EACCESS): the kernel's own answer, so access
// lists, read-only mounts and root's rights are all taken into account.
#include "platform/native/NativeFileSecurity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int32_t NativeGetFileSecurity(const char* path, NativeFileSecurityInfo* info)
{
    if (path == nullptr || path[0] == 0 || info == nullptr)
        return EINVAL;
    struct stat status {};
    if (stat(path, &status) != 0)
        return errno;
    info->owner = status.st_uid;
    info->group = status.st_gid;
    // The mask drops the file type bits: mode 0100644 of a plain file gives 0644.
    info->permissions = status.st_mode & kNativePermissionBits;
    info->isFolder = S_ISDIR(status.st_mode);
    return 0;
}

int32_t NativeSetFilePermissions(const char* path, uint32_t permissions)
{
    if (path == nullptr || path[0] == 0)
        return EINVAL;
    return chmod(path, mode_t(permissions & kNativePermissionBits)) == 0 ? 0 : errno;
}

bool NativeCanWrite(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    // Without AT_EACCESS the check would go by the real user and group, which may differ from the
    // effective ones in a set-user-id program.
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

uint32_t NativeEffectiveUser()
{
    return geteuid();
}

uint32_t NativeCreateOwnerOnly()
{
    // The mask takes bits away from the mode each creating call asks for: 0666 becomes 0600, 0777
    // becomes 0700.
    return uint32_t(::umask(077));
}
