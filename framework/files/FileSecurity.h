// Who may use a file or folder, in POSIX terms: the owner, the group and the
// permission bits stand for the security descriptors of other systems.
// Granting access gives the file's owner full use of it and nothing to
// anyone else: what group and others may do stays as the user's umask made
// it. The write-access question is answered by the system for the running
// user, so it tells the truth for root, read-only mounts and access lists.
#pragma once

#include <cstdint>

// Gives the owner of the file or folder at nativePath (UTF-8) read and write
// access, and search access for a folder; the other permission bits stay.
// 0 on success, -1 when the path is missing or the running user may not
// change its permissions (only the owner may).
[[nodiscard]] int16_t GrantOwnerAccess(const char* nativePath);
// True when the running user may write the file (or make and remove entries
// in the folder) at nativePath now.
bool CanWriteNativePath(const char* nativePath);
