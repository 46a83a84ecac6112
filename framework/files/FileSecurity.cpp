// Owner access and write access over the native permission calls.
#include "framework/files/FileSecurity.h"

#include "platform/native/NativeFileSecurity.h"

int16_t GrantOwnerAccess(const char* nativePath)
{
    NativeFileSecurityInfo info {};
    if (NativeGetFileSecurity(nativePath, &info) != 0)
        return -1;
    uint32_t permissions = info.permissions | kNativeOwnerRead | kNativeOwnerWrite;
    if (info.isFolder)
        permissions |= kNativeOwnerSearch;
    // Set even when nothing changes: the answer then still tells whether
    // the running user may change them.
    return NativeSetFilePermissions(nativePath, permissions) == 0 ? 0 : -1;
}

bool CanWriteNativePath(const char* nativePath)
{
    return NativeCanWrite(nativePath);
}
