// Reads and writes of files opened through the toolbox layer (16-bit
// reference numbers) that keep their error in LastToolboxError and retry once
// after an input/output error; growing files with zeros; numbers written
// big-endian; flushing the volume; file-name extensions and safe names;
// names between the Mac and the native character set; volume and file paths.
// Pascal strings are 256-byte buffers; native texts are UTF-8. A path that
// does not fit its destination gives an empty result, never a cut one.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct TbFSSpec;

// Reads and writes that succeeded on their second attempt (the application
// shell resets it).
extern int32_t gFileRetryCount;
// When set, GetFileLength measures a file by moving its mark to the end.
extern uint8_t gFileLengthBySeeking;

// --- reads and writes (count in: bytes asked; out: bytes transferred) ---
[[nodiscard]] OSErr ReadFileKeepErr(void* buffer, int32_t* count, int16_t file);
[[nodiscard]] OSErr ReadFileRetry(void* buffer, int32_t* count, int16_t file);
// A write of 0 bytes does nothing and answers 0.
[[nodiscard]] OSErr WriteFileRetry(const void* buffer, int32_t* count, int16_t file);
// Unless nativeOrder is set, the file receives the value big-endian.
[[nodiscard]] OSErr WriteLongRetry(int32_t value, int16_t file, bool nativeOrder);
[[nodiscard]] OSErr WriteShortRetry(int16_t value, int16_t file, bool nativeOrder);
// A 64-byte record; unless nativeOrder is set, a copy converted by byte-order
// description 44 is written.
[[nodiscard]] OSErr WriteBlock64Retry(const void* record, int16_t file, bool nativeOrder);
// The do-nothing file callback.
void IgnoreFileCallback(void* first, void* second);

// The routines the retrying calls move bytes with. The calls above use the
// toolbox's; the forms below take others (tests hand in failing ones).
using FileTransferRoutine = OSErr (*)(int16_t file, int32_t* count, void* buffer);
struct FileTransferRoutines {
    FileTransferRoutine read = nullptr;
    FileTransferRoutine write = nullptr;
};
const FileTransferRoutines& ToolboxFileTransfer();
[[nodiscard]] OSErr ReadFileRetryWith(const FileTransferRoutines& routines, void* buffer, int32_t* count,
    int16_t file);
[[nodiscard]] OSErr WriteFileRetryWith(const FileTransferRoutines& routines, const void* buffer, int32_t* count,
    int16_t file);
// SetFileLengthZeroFilled (cached: SetFileLengthZeroFilledCached).
[[nodiscard]] OSErr SetFileLengthZeroFilledWith(const FileTransferRoutines& routines, int16_t file, int32_t length,
    bool cached);

// --- marks, lengths, opening, closing ---
[[nodiscard]] OSErr CloseFileKeepErr(int16_t file);
[[nodiscard]] OSErr SetFilePosKeepErr(int32_t position, int16_t file);
[[nodiscard]] OSErr GetFilePos(int16_t file, int32_t* position);
// Modes: 1 from the start, 2 from the end.
[[nodiscard]] OSErr SetFilePos(int16_t file, int16_t mode, int32_t offset);
[[nodiscard]] OSErr SetFileEOF(int16_t file, int32_t length);
[[nodiscard]] OSErr GetFileLength(int16_t file, int32_t* length);
// Opens the data fork of name (a Pascal full path) for reading and writing;
// the error goes to LastToolboxError, the reference number (0 on failure)
// is answered.
int16_t OpenFileRW(const unsigned char* name, int16_t volume);
// The same with a permission (0 means read and write).
int16_t OpenFileWithPermission(const unsigned char* name, int16_t volume, int8_t permission);
// Sets the length; bytes added are zeros.
[[nodiscard]] OSErr SetFileLengthZeroFilled(int16_t file, int32_t length);
// The same, keeping one zero block between calls.
[[nodiscard]] OSErr SetFileLengthZeroFilledCached(int16_t file, int32_t length);
// True when the file cannot be opened for writing or its first byte cannot
// be read and written back; with addExtension the name first gets "RSR".
bool FileIsNotWritable(const TbFSSpec* spec, bool addExtension);
bool FileNameIsNotWritable(const unsigned char* name, int32_t folderID, bool addExtension);

// --- volumes ---
// Free bytes of the volume, at most 2147483646.
[[nodiscard]] OSErr GetVolumeFreeBytes(int16_t volume, int32_t* bytes);
// Flushes the volume of the program, the structure and the system (one
// volume here); the error goes to LastToolboxError.
void FlushFileVolumes();

// --- file names (Pascal strings) ---
// Cuts the name before a "." among its last four characters (the last first).
void FindExtensionDot(unsigned char* name);
// Replaces the extension by "." and the three characters of extension; a
// name longer than 251 characters only loses its old extension.
void SetFileNameExtension(unsigned char* name, const char* extension);
void MakeSafeFileBaseName(const unsigned char* name, unsigned char* destination);
void MakeSafeFileName(const unsigned char* name, unsigned char* destination);
// Between the Mac character set and the native one (UTF-8); source and
// destination may be the same buffer. A double-byte system only copies.
void PStrMacToNative(const unsigned char* source, unsigned char* destination);
void PStrNativeToMac(const unsigned char* source, unsigned char* destination);

// The extensions folder beside the program, with a trailing "/"; empty when
// the program's path cannot be had or does not fit.
void GetExtensionsFolderPath(char* destination, int32_t size);

// --- paths (Pascal strings of Mac text; empty on error or when too long) ---
void GetVolumeRootPath(int16_t volume, unsigned char* destination);
void FileSpecToPath(unsigned char* destination, const TbFSSpec* spec);
void VolumePathWithName(unsigned char* destination, const unsigned char* name, int16_t volume);
// The file's path with the base folder's path taken off its front when the
// folder holds it.
void RelativeFileSpecPath(unsigned char* destination, const TbFSSpec* spec, const TbFSSpec* baseFolder);
