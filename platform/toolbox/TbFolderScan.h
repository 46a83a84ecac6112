// The toolbox layer's folder listing and current folder, for the framework's
// folder iterator and folder operations. A scan lists the entries of one
// folder in the order the file system gives them, "." and ".." left out;
// each entry says whether it is a folder or a symbolic link, judged without
// following the link (a link to a folder is a link, never a folder).
// Results are 0 or the operating system's error number. Paths are UTF-8.
#pragma once

#include <cstdint>

struct TbFolderScan;

struct TbFolderEntry {
    char name[256];      // zero-terminated; NAME_MAX bytes at most
    bool isFolder;
    bool isLink;
};

// Starts listing a folder; *scan is null on failure.
int32_t TbNativeOpenFolderScan(const char* path, TbFolderScan** scan);
// The next entry into *entry with *found true, or *found false at the end.
// An entry that vanished between the listing and the look at it is skipped.
int32_t TbNativeNextFolderEntry(TbFolderScan* scan, TbFolderEntry* entry, bool* found);
// Ends a scan; null does nothing.
void TbNativeCloseFolderScan(TbFolderScan* scan);

// The process's current folder, with no trailing "/" (except the root).
int32_t TbNativeGetCurrentFolder(char* out, int32_t outSize);
int32_t TbNativeSetCurrentFolder(const char* path);
