// The operating-system services the rest of the program calls instead of
// the system itself: the system's classification, its interface colours
// and screen size, the computer and user names, volumes and their free
// space, the program's and the temporary folders, file listing, sizes,
// dates and marks, copying and moving, libraries loaded at run time, companion resource
// files and the version
// records of components. Texts cross as Pascal strings in the Mac
// character set, converted to and from the native text (UTF-8) here;
// results are Mac error codes (-43: the file or path cannot be found or
// opened). Every OS call sits in platform/native; this unit keeps the
// callers' forms and rules. One thread.
#pragma once

#include "platform/native/NativeLibrary.h"
#include "platform/toolbox/TbPalette.h"

#include <cstdint>
#include <memory>


// --- the system's classification ---
// This system counts as a full system of the NT family: it has none of the
// restrictions the older families had.
struct WindowsVersionFlags {
    uint8_t is9x = 0xFF;   // 0xFF until the first DetectWindowsVersion
    uint8_t isNT = 0;
    uint8_t isVersion4 = 0;
    uint8_t isWin32s = 0;
    uint8_t isFullWin32 = 0;
};
// The flags a version value gives (low byte the major version, high bit
// set outside the NT family).
WindowsVersionFlags ClassifyWindowsVersion(uint32_t versionValue);
// The version value this system answers with: the NT family, version 6.
constexpr uint32_t kThisSystemVersionValue = 0x00000006;
// 1 on the 9x family; the first call fills the flags.
uint8_t DetectWindowsVersion();
const WindowsVersionFlags& CurrentWindowsVersionFlags();
bool IsWin32s();
int32_t GetProcessorType();
// Display contexts can always be made here (a system of the NT family).
bool CanCreateDisplayContexts();
int16_t GetScreenFullHeight();
int16_t GetScreenFullWidth();

// --- the system colours the drawing code reads ---
struct SystemColorTable {
    uint32_t windowFrame = 0;   // colour values 0x00BBGGRR
    uint32_t buttonShadow = 0;
    uint32_t buttonFace = 0;
    uint32_t highlightText = 0;
    uint32_t buttonText = 0;
    uint32_t grayText = 0;
    uint32_t buttonHighlight = 0;
    RGBColor buttonShadowRGB{};
    RGBColor buttonFaceRGB{};
    RGBColor highlightTextRGB{};
    RGBColor buttonTextRGB{};
    RGBColor buttonHighlightRGB{};
    RGBColor highlightRGB{};
    RGBColor tooltipBackgroundRGB{};   // kept only when isVersion4 is set
};
void LoadSystemColors();
const SystemColorTable& SystemColors();

// --- names, folders and paths (Pascal strings, Mac text) ---
// The native (UTF-8) text as a Pascal string, cut to 255 Mac characters.
void CStringToPascal(const char* text, unsigned char* out);
void GetComputerNamePStr(unsigned char* out);
void GetUserNamePStr(unsigned char* out);
// The folder that holds the program's settings files (KQ.INI, KQDEBUG.INI),
// which is what the Windows folder was to the program; empty without $HOME.
void GetWindowsFolderPath(unsigned char* out);
// The temporary folder with its links resolved, ending with "/".
void GetTempFolderPath(unsigned char* out);
// The program file's full path.
void GetProgramPath(unsigned char* out);
// The program file's name without its folder, filled by StoreProgramFileName.
extern unsigned char ProgramFileName[256];
void StoreProgramFileName(int32_t ignored);
// The path as the system knows it (links resolved, absolute), a folder
// ending with "/", zero-terminated into out (size bytes); the length, or 0
// (out empty) when the path does not exist or its answer does not fit.
int32_t ResolveShellPath(const char* path, char* out, int32_t size);
// Item index of string list id as a zero-terminated native string (size
// bytes with the terminator): as it is while DoubleByteScriptFlag is set,
// else converted from the Mac character set. Empty for a missing item.
void GetIndCString(char* out, int32_t size, int16_t id, int16_t index);
// Moves a zero-terminated string one byte up and puts its length in front;
// a string of more than 255 bytes is cut to 255.
void ZStrToPStrInPlace(char* buffer);

// --- volumes ---
// Whether the path lies on a mounted volume; the caller's string becomes
// the volume's root (its mount point, ending with "/") when it does.
bool DriveExists(unsigned char* path);
// The volume's size and the bytes the user may still use; the string
// becomes the root as for DriveExists. 0; 0 with both sizes 0 for a drive
// without a medium; -60 for a volume that cannot be reached; -35 for any
// other failure (no such volume).
int16_t GetDiskSpace(unsigned char* path, double* totalBytes, double* freeBytes);

// --- files ---
struct DateTimeRecord {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
};

// Entries of a folder matching the last part of a pattern ("/folder/*.txt";
// '*' any run, '?' one character, a final ".*" also matching names without
// a dot), "." and ".." first as folders where the pattern matches them.
// The first entry whose kind (folder or not) is wantFolders: its name, the
// search's number and found 1. No entry at all: -43. No entry of that kind:
// the search is closed, found 0, result 0.
int16_t FindFirstEntry(const unsigned char* pattern, unsigned char* name, uint8_t wantFolders, int32_t* search,
    uint8_t* found);
// The next entry of the kind; false, with the search closed, when they run out.
bool FindNextEntry(int32_t search, unsigned char* name, uint8_t wantFolders);
// Ends a search that the caller leaves before its end; an unknown number does nothing.
void CloseEntrySearch(int32_t search);

int16_t GetFileSizeByPath(const unsigned char* path, double* size);
// Local times; the creation time is the birth time where the volume keeps
// one, else the last modification.
int16_t GetFileDates(const unsigned char* path, DateTimeRecord* created, DateTimeRecord* modified);
// Sets the last access and modification times from modified; this system
// has no settable creation time, so created is checked but not kept. -43
// when the path is not an existing file, -50 for a date the calendar
// cannot hold.
int16_t SetFileDates(const unsigned char* path, const DateTimeRecord& created, const DateTimeRecord& modified);
int16_t GetFileLockAndVisibility(const unsigned char* path, uint8_t* locked, uint8_t* invisible);
// Attribute bits: 1 locked (read-only), 2 invisible (hidden).
constexpr int32_t kFileAttributeLocked = 1;
constexpr int32_t kFileAttributeInvisible = 2;
// Sets or clears the bit when it differs; -43 when the marks cannot be
// read; a refused change is not reported.
int16_t SetFileAttributeBit(const unsigned char* path, int32_t bit, bool on);
int16_t SetFileInvisible(const unsigned char* path, bool on);
int16_t SetFileLocked(const unsigned char* path, bool on);
// -43 on any failure; an existing target is refused unless overwrite is set.
int16_t CopyFileByPath(const unsigned char* source, const unsigned char* target, uint8_t overwrite);
int16_t MoveFileByPath(const unsigned char* source, const unsigned char* target);

// --- libraries ---
// Loads a library quietly (no message of the system's); null on failure.
std::unique_ptr<NativeLibrary> LoadLibraryQuiet(const char* path);
std::unique_ptr<NativeLibrary> LoadLibraryPStr(const unsigned char* path);
// The entry's address; null when the library or the entry is missing.
void* GetLibraryProc(const NativeLibrary* library, const char* name);

// --- resource files and components ---

// The resource file beside the program named like fileName (at most 63
// characters) with its extension replaced by "RSR"; a name with a folder
// is taken as it is. Its reference number, or -1. The shell's converter
// turns its resources of the program's own types into host order.
int16_t OpenCompanionResourceFile(const unsigned char* fileName);
constexpr uint32_t kComponentSignatureType = 0x4B515347;   // 'KQSG'
constexpr uint32_t kComponentIdType = 0x4B514944;          // 'KQID'
// KQSG: the first 16 bits; KQID: the 16 bits after the leading Pascal
// string. -192 for a missing resource, -199 for one too short to hold it.
int16_t ReadComponentWord(int16_t refNum, uint32_t type, int16_t id, uint16_t* word);
int16_t GetComponentVersion(int16_t refNum, int16_t* componentId, uint16_t* version);
// 0 compatible; -1 the same component (or A records no version of B); -2 A
// needs a newer B; -3 B needs a newer A; -4 and -5 A's or B's own records
// unreadable; another code of B's record of A.
int16_t CompareComponentVersions(int16_t fileA, int16_t fileB);
