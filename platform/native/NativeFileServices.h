// File services beyond reading and writing, in the forms the shell's
// platform services need: the locked (read-only) and invisible marks of a
// file, setting its times, copying and moving it without ever replacing a
// file that was not meant to be replaced, the mount point (volume root) of
// a path, and the local calendar time of a moment and back. Paths are
// UTF-8; results are 0 or the system's error number.
//
// The marks: a file is locked when nobody may write it (no write bit); an
// invisible file is one whose name starts with '.', or one that carries the
// extended attribute "user.kq.invisible". Marking a file invisible sets the
// attribute (a dot name stays invisible whatever the attribute says).
#pragma once

#include <cstdint>
#include <string>

struct NativeFileMarks {
    bool locked;
    bool invisible;
};
int32_t NativeGetFileMarks(const char* path, NativeFileMarks* marks);
// Locking removes every write bit; unlocking gives the owner's back.
int32_t NativeSetFileLocked(const char* path, bool locked);
// ENOTSUP when the file system keeps no extended attributes.
int32_t NativeSetFileInvisible(const char* path, bool invisible);

// Sets the last access and modification times (seconds since 1970 UTC).
// This system keeps no settable creation time: the birth time stays.
int32_t NativeSetFileTimes(const char* path, int64_t accessSeconds, int64_t modificationSeconds);

// Copies a regular file's bytes and permission bits. The copy is written
// beside the target under a temporary name and then put in place, so a
// failed copy leaves no partial target and an existing target untouched;
// without overwrite an existing target is an error (EEXIST).
int32_t NativeCopyFile(const char* source, const char* target, bool overwrite);
// Moves (renames) a file or folder; an existing target is an error
// (EEXIST). A file moves across volumes by a copy and the removal of the
// source; a folder does not (EXDEV).
int32_t NativeMoveFile(const char* source, const char* target);

// Sends the file or folder at the absolute path to the user's trash, where
// the desktop's file manager can restore it: it moves into the "files"
// folder of "$XDG_DATA_HOME/Trash" (~/.local/share/Trash), under a name not
// taken yet, with its ".trashinfo" record (the original path and the time)
// in "info". The trash is made when missing. A folder on another volume
// than the trash stays where it is (EXDEV); a failed move leaves no record.
int32_t NativeMoveToTrash(const char* path);

// The mount point of the volume that holds the absolute path, ending with
// "/": the nearest folder up from the path (or from its nearest existing
// ancestor) whose parent lies on another device. ENOENT for a relative
// path or one with no existing ancestor.
int32_t NativeVolumeRoot(const char* path, std::string* root);
// The volume's size and the bytes the running user may still use.
int32_t NativeVolumeSpace(const char* path, uint64_t* totalBytes, uint64_t* availableBytes);
// Error kinds of a failed volume query, as the callers map them: a drive
// without a medium, a volume that cannot be reached (access, network), or
// anything else.
enum class NativeVolumeFailure { kNoMedium, kUnreachable, kOther };
NativeVolumeFailure NativeClassifyVolumeError(int32_t osError);

// Local calendar time (year, month 1..12, day, hour, minute, second) to
// seconds since 1970 UTC, daylight saving decided by the system; false for
// a time the calendar cannot hold.
bool NativeLocalTimeToSeconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
    int32_t second, int64_t* seconds);
