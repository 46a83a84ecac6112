// Ownership and permissions of files and folders: the POSIX owner, group and
// permission bits, changed by the owner only, and the question whether the
// running user may write a path, answered by the system for the process's
// effective user and groups (root included).
#pragma once

#include <cstdint>

// Permission bits as the system numbers them.
constexpr uint32_t kNativeOwnerRead = 0400;
constexpr uint32_t kNativeOwnerWrite = 0200;
constexpr uint32_t kNativeOwnerSearch = 0100;   // execute for a file
constexpr uint32_t kNativePermissionBits = 07777;

struct NativeFileSecurityInfo {
    uint32_t owner;         // user id
    uint32_t group;         // group id
    uint32_t permissions;   // the bits of kNativePermissionBits
    bool isFolder;
};

// Reads the ownership and permissions of the file or folder at path
// (UTF-8; a link is followed). 0 or the system's error number.
int32_t NativeGetFileSecurity(const char* path, NativeFileSecurityInfo* info);
// Sets the permission bits (links followed); 0 or the system's error number
// (EPERM when the running user does not own the file).
int32_t NativeSetFilePermissions(const char* path, uint32_t permissions);
// True when the process's effective user may write the path now (for a
// folder: make and remove entries in it). False for a missing path.
bool NativeCanWrite(const char* path);
// The running process's effective user id.
uint32_t NativeEffectiveUser();
// Makes every file and folder the process creates from now on readable and
// writable by its owner only (the creation mask 077); the previous mask's
// permission bits are returned.
uint32_t NativeCreateOwnerOnly();
