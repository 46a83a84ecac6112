// The toolbox layer's files, over POSIX descriptors. Two families:
//  - Mac-style files by 16-bit reference number (open the data fork, read,
//    write, mark, end of file, close, delete, flush), addressed through toolbox
//    file specifications; results are the Mac file codes below (negative).
//  - native files under the framework's file classes: open with the sharing
//    rules of the framework's open modes, create, read, write, size, rename,
//    attributes, times, free space and the Mac type and creator of a file;
//    results are the operating system's error numbers (0 = success).
// Paths are POSIX paths in UTF-8. A path that does not fit a call's buffer is
// refused, never cut.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <vector>

// --- Mac file codes ---
// kTbIOErr (-36) is in TbTypes.h.

// Permissions of TbOpenDataFork and TbOpenFileByPath.
constexpr int8_t kTbPermCurrent = 0;         // read and write when allowed, else read
constexpr int8_t kTbPermRead = 1;
constexpr int8_t kTbPermWrite = 2;
constexpr int8_t kTbPermReadWrite = 3;       // exclusive writer; others may read
constexpr int8_t kTbPermReadWriteShared = 4; // others may read and write too

// Positioning modes of TbSetFPos.
constexpr int16_t kTbFromStart = 1;
constexpr int16_t kTbFromEnd = 2;
constexpr int16_t kTbFromMark = 3;

// The volume reference of every specification: this system has one tree of
// folders, and a volume is just a mount point inside it.
constexpr int16_t kTbRootVolume = -1;

// A toolbox file specification: a folder by directory id and a name in it.
// Directory ids are handed out by this layer, one per folder path it has
// seen; they are valid for the life of the process. Directory id 0 with a
// name beginning with "/" names the file by its full path.
struct TbFSSpec {
    int16_t vRefNum;
    int32_t parID;
    unsigned char name[256];     // Pascal string
};

// --- file specifications ---

// Fills spec for name in the folder dirID. Answers 0 when the file exists,
// kTbFileNotFoundErr when it does not (spec is still usable for creating it),
// kTbDirNotFoundErr for an unknown folder, kTbBadNameErr for an empty name or
// one holding "/" (unless dirID is 0 and the name is a full path).
[[nodiscard]] OSErr TbMakeFSSpec(int16_t vRefNum, int32_t dirID, const unsigned char* name, TbFSSpec* spec);
// The specification of a native path (its folder must exist).
[[nodiscard]] OSErr TbNativePathToFSSpec(const char* path, TbFSSpec* spec);
// The native path of a folder, with no trailing "/" (except the root).
[[nodiscard]] OSErr TbGetFolderPath(int16_t vRefNum, int32_t dirID, char* out, int32_t outSize);
// The native path of the file a specification names.
[[nodiscard]] OSErr TbFSSpecToNativePath(const TbFSSpec* spec, char* out, int32_t outSize);

// --- files by reference number ---

[[nodiscard]] OSErr TbOpenDataFork(const TbFSSpec* spec, int8_t permission, int16_t* refNum);
// Opens the file at a native path; the framework's open-through-toolbox call.
[[nodiscard]] OSErr TbOpenFileByPath(const char* path, int8_t permission, int16_t* refNum);
// Reads *count bytes at the mark; at the end of the file *count holds what was
// read and the result is kTbEofErr.
[[nodiscard]] OSErr TbFSRead(int16_t refNum, int32_t* count, void* buffer);
// Writes *count bytes at the mark; *count holds what was written.
[[nodiscard]] OSErr TbFSWrite(int16_t refNum, int32_t* count, const void* buffer);
// A position past the end leaves the mark at the end with kTbEofErr; one
// before the start leaves the mark unchanged with kTbPosErr.
[[nodiscard]] OSErr TbSetFPos(int16_t refNum, int16_t mode, int32_t offset);
[[nodiscard]] OSErr TbGetFPos(int16_t refNum, int32_t* position);
// Files beyond 2 GB answer kTbParamErr: the length does not fit.
[[nodiscard]] OSErr TbGetEOF(int16_t refNum, int32_t* length);
[[nodiscard]] OSErr TbSetEOF(int16_t refNum, int32_t length);
[[nodiscard]] OSErr TbFSClose(int16_t refNum);
// Refused with kTbFileBusyErr while the file is open through this layer.
[[nodiscard]] OSErr TbFSDelete(const TbFSSpec* spec);
// Writes the buffers of every file open through this layer to the disk.
[[nodiscard]] OSErr TbFlushVolume(int16_t vRefNum);
// Writes the file's buffers to the disk: what was written before is there
// once this answers 0, whatever happens to the machine afterwards.
[[nodiscard]] OSErr TbFlushFile(int16_t refNum);
// The Mac code for an operating-system error number.
OSErr TbOSErrorToMacError(int32_t osError);

// --- native files ---

// Open modes of TbNativeOpen: access and what others may do meanwhile.
//   1 read (others read and write), 2 write (others read),
//   3 read and write (others read), 4 read and write (others read and write).
// An open that the sharing of an earlier open forbids fails with
// TbNativeSharingError(), within this process as between processes.
constexpr int16_t kTbNativeRead = 1;
constexpr int16_t kTbNativeWrite = 2;
constexpr int16_t kTbNativeReadWrite = 3;
constexpr int16_t kTbNativeReadWriteShared = 4;

constexpr int32_t kTbNoFile = -1;

// Each answers 0 or the operating system's error number.
int32_t TbNativeOpen(const char* path, int16_t mode, int32_t* file);
// Creates a file that must not exist yet, open in mode 3.
int32_t TbNativeCreateNew(const char* path, int32_t* file);
// Reads up to *count bytes at the position; *count holds what was read.
int32_t TbNativeRead(int32_t file, void* buffer, int32_t* count);
int32_t TbNativeWrite(int32_t file, const void* data, int32_t count, int32_t* written);
int32_t TbNativeSeek(int32_t file, int64_t offset, bool fromStart);
// The position, -1 when it cannot be had.
int64_t TbNativeGetPos(int32_t file);
int32_t TbNativeGetSize(int32_t file, int64_t* size);
int32_t TbNativeSetSize(int32_t file, int64_t size);
int32_t TbNativeFlush(int32_t file);
// The descriptor is gone whatever the result.
int32_t TbNativeClose(int32_t file);
// Reads a whole file into *bytes, straight into the vector (no buffer on the
// caller's stack: language processes run on small stacks). A file longer
// than maxBytes is refused with EFBIG before its bytes are kept; on any
// error *bytes is left empty.
int32_t TbNativeReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes);
int32_t TbNativeDelete(const char* path);
// Never replaces an existing file: the target's existence is an error.
int32_t TbNativeRename(const char* from, const char* to);
int32_t TbNativeMakeFolder(const char* path);
int32_t TbNativeRemoveFolder(const char* path);
// The absolute path of an existing file or folder, links resolved.
int32_t TbNativeRealPath(const char* path, char* out, int32_t outSize);

// Symbolic links stand for the shortcut files of other systems.
int32_t TbNativeMakeLink(const char* target, const char* linkPath);
// True for a symbolic link (its target need not exist).
bool TbNativeIsLink(const char* path);
// The full path of the running program.
int32_t TbNativeProgramPath(char* out, int32_t outSize);

struct TbNativeInfo {
    bool isFolder;
    int64_t size;
    // Seconds and nanoseconds since 1970-01-01 UTC. The creation time is the
    // birth time where the file system keeps one, else the modification time.
    int64_t creationSeconds;
    int32_t creationNanos;
    int64_t modificationSeconds;
    int32_t modificationNanos;
    int64_t accessSeconds;
    int32_t accessNanos;
};
int32_t TbNativeGetInfo(const char* path, TbNativeInfo* info);
// A time split into calendar fields, in UTC or in local time.
struct TbNativeTimeParts {
    int16_t year;
    int16_t month;     // 1..12
    int16_t day;       // 1..31
    int16_t hour;
    int16_t minute;
    int16_t second;
};
void TbNativeSplitTime(int64_t seconds, bool local, TbNativeTimeParts* parts);

int32_t TbNativeGetFreeSpace(const char* path, uint64_t* freeBytes, uint64_t* totalBytes);

// The Mac information record (60 bytes, the layout of an AFP information
// stream) kept in the extended attribute "user.kq.finderinfo". A file system that
// refuses extended attributes keeps no record: writing then succeeds without
// storing anything and reading answers TbNativeNoMacInfoError().
constexpr int32_t kTbMacInfoSize = 60;
int32_t TbNativeReadMacInfo(const char* path, uint8_t* record, int32_t* length);
int32_t TbNativeWriteMacInfo(const char* path, const uint8_t* record, int32_t length);

// The system's text for an error number, zero-terminated and cut to size;
// false when the system has none.
bool TbNativeErrorText(int32_t osError, char* buffer, int32_t size);
bool TbNativeIsDiskFull(int32_t osError);
bool TbNativeIsNotFound(int32_t osError);
int32_t TbNativeSharingError();
int32_t TbNativeNoMacInfoError();
int32_t TbNativeNameTooLongError();
