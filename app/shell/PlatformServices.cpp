/*
 * Answers requests for system facts, files, volumes, libraries and component records by turning
 * Mac-text Pascal strings into UTF-8, calling the native or toolbox layer, and turning the answer
 * back into Pascal strings and Mac error codes. State is kept at file level without locking: the
 * version flags are filled on first use, the colours by LoadSystemColors, and ProgramFileName by
 * StoreProgramFileName. A folder search starts in FindFirstEntry, goes on through FindNextEntry
 * under the number it was given, and keeps its scan open until it runs out or CloseEntrySearch
 * ends it.
 */
#include "app/shell/PlatformServices.h"

#include "app/shell/ShellSettings.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/files/FileHelpers.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/ui/DrawingHelpers.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeFileServices.h"
#include "platform/native/NativeHostInfo.h"
#include "platform/native/NativeLibrary.h"
#include "platform/native/NativeProcess.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFolderScan.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

// A Pascal string: byte 0 is the length, so the zeroed array reads as an empty name until
// StoreProgramFileName has run.
unsigned char ProgramFileName[256] = {};

namespace {

// The error of a volume that cannot be reached and of one that is missing.
constexpr int16_t kErrVolumeOffline = -60;
constexpr int16_t kErrNoSuchVolume = -35;
// Native paths may take three bytes for each Mac character.
constexpr int32_t kNativePathSize = 3 * 255 + 1;
constexpr size_t kCompanionNameLimit = 63;

// is9x starts as 0xFF, which marks the flags as not yet worked out; read them through
// CurrentWindowsVersionFlags, not directly.
WindowsVersionFlags sVersionFlags;
SystemColorTable sColors;

// --- text between the Mac character set and the native one ---

std::string NativeFromPascal(const unsigned char* text)
{
    // A null path becomes the empty string, so the callers below need no null test of their own
    // before converting.
    if (text == nullptr)
        return {};
    char native[kNativePathSize];
    const int32_t written = TbTextMacToNative(text + 1, text[0], reinterpret_cast<uint8_t*>(native),
        kNativePathSize - 1);
    // Built from the count of bytes written, so the converter does not have to leave a terminator
    // in the buffer.
    return std::string(native, size_t(written));
}

// out needs room for 256 bytes, the length byte and up to 255 characters; a null out is ignored by
// CStringToPascal.
void PascalFromNative(const std::string& text, unsigned char* out)
{
    CStringToPascal(text.c_str(), out);
}

// --- entry searches ---

// Whether name matches pattern: '*' any run, '?' one character; a pattern
// ending with ".*" also matches the same without it (a name with no dot).
bool MatchesFrom(const char* pattern, const char* name)
{
    for (; *pattern != '\0'; ++pattern, ++name) {
        if (*pattern == '*') {
            // A run of stars means the same as one; skipping the extra ones avoids needless
            // recursion.
            while (pattern[1] == '*')
                ++pattern;
            if (pattern[1] == '\0')
                return true;
            // Tries the rest of the pattern at each later start in the name. For "a*c" against
            // "abc" the rest "c" fails at "bc" and matches at "c".
            for (const char* rest = name; *rest != '\0'; ++rest) {
                if (MatchesFrom(pattern + 1, rest))
                    return true;
            }
            return MatchesFrom(pattern + 1, name + std::strlen(name));
        }
        if (*name == '\0' || (*pattern != '?' && *pattern != *name))
            return false;
    }
    // The pattern is used up, so the name must be too: "ab" does not match "abc". Letters are
    // compared exactly, so case counts.
    return *name == '\0';
}

bool MatchesEntryPattern(const std::string& pattern, const std::string& name)
{
    if (MatchesFrom(pattern.c_str(), name.c_str()))
        return true;
    // "*.*" against "README" fails above for want of a dot; without its last two characters the
    // pattern is "*", which matches.
    const size_t n = pattern.size();
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0
        && MatchesFrom(pattern.substr(0, n - 2).c_str(), name.c_str());
}

// One open folder listing. The struct has no destructor, so scan must be closed by hand: by
// CloseSearch once the entry is in sSearches, by FindFirstEntry before that.
struct EntrySearch {
    std::string folder;
    std::string pattern;
    TbFolderScan* scan = nullptr;
    std::vector<std::string> leading;   // "." and "..", answered first
};

std::map<int32_t, EntrySearch> sSearches;
// Raised before use, so the first search is number 1 and 0 can stand for "no search" in
// FindFirstEntry's answer.
int32_t sLastSearch = 0;

// Closes the scan before the entry that holds its pointer is erased. The iterator and any
// reference to the search are invalid afterwards.
void CloseSearch(std::map<int32_t, EntrySearch>::iterator it)
{
    TbNativeCloseFolderScan(it->second.scan);
    sSearches.erase(it);
}

// The next matching entry of the search and whether it is a folder.
bool NextMatching(EntrySearch& search, std::string* name, bool* isFolder)
{
    if (!search.leading.empty()) {
        *name = search.leading.front();
        search.leading.erase(search.leading.begin());
        *isFolder = true;
        return true;
    }
    TbFolderEntry entry{};
    bool found = false;
    // An error while reading the folder ends the listing just as its real end does; callers cannot
    // tell the two apart.
    while (TbNativeNextFolderEntry(search.scan, &entry, &found) == 0 && found) {
        if (!MatchesEntryPattern(search.pattern, entry.name))
            continue;
        *name = entry.name;
        *isFolder = entry.isFolder;
        // The kind must come from the target, or a link to a folder would be listed as a file. A
        // link whose target cannot be read counts as not a folder.
        if (entry.isLink) {
            // A link stands for what it points to.
            TbNativeInfo info{};
            *isFolder = TbNativeGetInfo((search.folder + "/" + entry.name).c_str(), &info) == 0 && info.isFolder;
        }
        return true;
    }
    return false;
}

// Entries of the other kind are consumed on the way and not kept, so changing wantFolders in the
// middle of a search does not bring back those already passed. out is written only when an entry
// is found.
bool NextOfKind(EntrySearch& search, unsigned char* out, bool wantFolders)
{
    std::string name;
    bool isFolder = false;
    while (NextMatching(search, &name, &isFolder)) {
        if (isFolder == wantFolders) {
            PascalFromNative(name, out);
            return true;
        }
    }
    return false;
}

int16_t FileError(int32_t osError)
{
    return osError == 0 ? int16_t(0) : TbOSErrorToMacError(osError);
}

// Splits the seconds in local time, the form in which SetFileDates takes its dates back.
void ToDateTime(int64_t seconds, DateTimeRecord* out)
{
    TbNativeTimeParts parts{};
    TbNativeSplitTime(seconds, /*local=*/true, &parts);
    *out = {parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second};
}

} // namespace

// --- the system's classification ---

WindowsVersionFlags ClassifyWindowsVersion(uint32_t versionValue)
{
    // For 0x00000006 this gives isNT 1, isVersion4 1, is9x 0, isWin32s 0 and isFullWin32 1. For
    // 0x80000004 it gives is9x 1 and isFullWin32 1; for 0x80000003, isWin32s 1 and isFullWin32 0.
    WindowsVersionFlags flags;
    flags.isNT = (versionValue & 0x80000000u) == 0 ? 1 : 0;
    flags.isVersion4 = (versionValue & 0xFF) >= 4 ? 1 : 0;
    if (flags.isVersion4 != 0 && flags.isNT == 0) {
        flags.is9x = 1;
        flags.isWin32s = 0;
    } else {
        // Outside the 9x family isWin32s depends on isNT alone: a system that is neither NT nor
        // version 4 is Win32s.
        flags.is9x = 0;
        flags.isWin32s = flags.isNT != 0 ? 0 : 1;
    }
    flags.isFullWin32 = flags.isWin32s != 0 ? 0 : 1;
    return flags;
}

uint8_t DetectWindowsVersion()
{
    // ClassifyWindowsVersion sets is9x to 0 or 1, so the 0xFF mark is gone after the first call
    // and the work is done once.
    if (sVersionFlags.is9x == 0xFF)
        sVersionFlags = ClassifyWindowsVersion(kThisSystemVersionValue);
    return sVersionFlags.is9x;
}

const WindowsVersionFlags& CurrentWindowsVersionFlags()
{
    // Only fills the flags on the first call.
    (void)DetectWindowsVersion();
    return sVersionFlags;
}

bool IsWin32s()
{
    // DetectWindowsVersion must have run before isNT means anything, as isNT also starts at 0;
    // both calls here see to that.
    return DetectWindowsVersion() == 0 && CurrentWindowsVersionFlags().isNT == 0;
}

int32_t GetProcessorType()
{
    return NativeProcessorType();
}

bool CanCreateDisplayContexts()
{
    // Only the oldest family could run out of display contexts; this
    // system draws into its own buffers and always can.
    return true;
}

int16_t GetScreenFullHeight()
{
    // The caption height is taken off, so this is the height left below a title bar. The result is
    // held at 32767, since a larger value would turn negative in 16 bits.
    const int32_t height = NativeGetDisplayMetrics().vertRes - NativeSystemMetric(kSysMetricCaptionHeight);
    return int16_t(height > 0x7FFF ? 0x7FFF : height);
}

int16_t GetScreenFullWidth()
{
    const int32_t width = NativeGetDisplayMetrics().horzRes;
    return int16_t(width > 0x7FFF ? 0x7FFF : width);
}

// --- system colours ---

void LoadSystemColors()
{
    // The table is filled in a local copy and stored at the end, so references from SystemColors
    // see the new values without being fetched again.
    SystemColorTable colors;
    colors.windowFrame = NativeSystemColor(kSysColorWindowFrame);
    colors.buttonShadow = NativeSystemColor(kSysColorButtonShadow);
    colors.buttonFace = NativeSystemColor(kSysColorButtonFace);
    colors.highlightText = NativeSystemColor(kSysColorHighlightText);
    colors.buttonText = NativeSystemColor(kSysColorButtonText);
    colors.grayText = NativeSystemColor(kSysColorGrayText);
    colors.buttonHighlight = NativeSystemColor(kSysColorButtonHighlight);
    ColorRefToRGBColor(colors.buttonShadow, &colors.buttonShadowRGB);
    ColorRefToRGBColor(colors.buttonFace, &colors.buttonFaceRGB);
    ColorRefToRGBColor(colors.highlightText, &colors.highlightTextRGB);
    ColorRefToRGBColor(colors.buttonText, &colors.buttonTextRGB);
    ColorRefToRGBColor(colors.buttonHighlight, &colors.buttonHighlightRGB);
    // The highlight colour is kept only in its RGB form, while windowFrame and grayText are kept
    // only as colour values.
    ColorRefToRGBColor(NativeSystemColor(kSysColorHighlight), &colors.highlightRGB);
    if (CurrentWindowsVersionFlags().isVersion4 != 0)
        ColorRefToRGBColor(NativeSystemColor(kSysColorInfoBackground), &colors.tooltipBackgroundRGB);
    sColors = colors;
}

const SystemColorTable& SystemColors()
{
    return sColors;
}

// --- names, folders and paths ---

void CStringToPascal(const char* text, unsigned char* out)
{
    if (out == nullptr)
        return;
    // Set to empty first, so a null text still leaves a valid Pascal string.
    out[0] = 0;
    if (text == nullptr)
        return;
    const auto length = int32_t(std::strlen(text));
    // The limit of 255 keeps the converted length within the single length byte.
    out[0] = uint8_t(TbTextNativeToMac(reinterpret_cast<const uint8_t*>(text), length, out + 1, 255));
}

void GetComputerNamePStr(unsigned char* out)
{
    PascalFromNative(NativeComputerName(), out);
}

void GetUserNamePStr(unsigned char* out)
{
    PascalFromNative(NativeUserName(), out);
}

void GetWindowsFolderPath(unsigned char* out)
{
    PascalFromNative(ShellSettingsFolder(), out);
}

void GetTempFolderPath(unsigned char* out)
{
    const std::string folder = NativeTemporaryFolder();
    char resolved[kNativePathSize];
    // A length of 0 means the folder does not exist or its path does not fit the buffer; the name
    // is then passed on unresolved, and no "/" is added to it.
    if (ResolveShellPath(folder.c_str(), resolved, int32_t(sizeof resolved)) > 0)
        PascalFromNative(resolved, out);
    else
        PascalFromNative(folder, out);
}

void GetProgramPath(unsigned char* out)
{
    char path[4096];
    // On failure the path is made empty, so the caller gets an empty string and not whatever the
    // buffer held.
    if (TbNativeProgramPath(path, int32_t(sizeof path)) != 0)
        path[0] = '\0';
    PascalFromNative(path, out);
}

void StoreProgramFileName(int32_t /*ignored*/)
{
    char path[4096];
    if (TbNativeProgramPath(path, int32_t(sizeof path)) != 0) {
        ProgramFileName[0] = 0;
        return;
    }
    // "/opt/kq/program" gives "program"; a path without a slash is taken whole.
    const char* slash = std::strrchr(path, '/');
    CStringToPascal(slash != nullptr ? slash + 1 : path, ProgramFileName);
}

int32_t ResolveShellPath(const char* path, char* out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return 0;
    // Emptied before the other checks, so each later return of 0 leaves out as an empty string.
    out[0] = '\0';
    if (path == nullptr || path[0] == '\0')
        return 0;
    char resolved[4096];
    if (TbNativeRealPath(path, resolved, int32_t(sizeof resolved)) != 0)
        return 0;
    std::string text = resolved;
    TbNativeInfo info{};
    // The system's answer for a folder has no closing "/", except for the root, where a second one
    // must not be added.
    if (TbNativeGetInfo(resolved, &info) == 0 && info.isFolder && text.back() != '/')
        text += '/';
    // A cut path would name another file: an answer that does not fit is none.
    if (text.size() + 1 > size_t(size))
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return int32_t(text.size());
}

void GetIndCString(char* out, int32_t size, int16_t id, int16_t index)
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = '\0';
    unsigned char item[256];
    TbGetIndString(item, id, index);
    int32_t length = 0;
    if (DoubleByteScriptFlag != 0) {
        // One byte is held back for the terminator: with size 10 and an item of 20 bytes, 9 are
        // copied and out[9] ends the string.
        length = item[0] < size - 1 ? item[0] : size - 1;
        std::memcpy(out, item + 1, size_t(length));
    } else {
        length = TbTextMacToNative(item + 1, item[0], reinterpret_cast<uint8_t*>(out), size - 1);
    }
    out[length] = '\0';
}

void ZStrToPStrInPlace(char* buffer)
{
    if (buffer == nullptr)
        return;
    // The length byte takes the place of the terminator, so the buffer needs no extra room: "abc"
    // and its zero fill 4 bytes, as do 3 and "abc". The result is no longer zero-terminated.
    size_t length = std::strlen(buffer);
    if (length > 255)
        length = 255;
    std::memmove(buffer + 1, buffer, length);
    buffer[0] = char(uint8_t(length));
}

// --- volumes ---

bool DriveExists(unsigned char* path)
{
    std::string root;
    if (NativeVolumeRoot(NativeFromPascal(path).c_str(), &root) != 0)
        return false;
    // Writes over the caller's path, whose buffer must hold a full 256-byte Pascal string whatever
    // the length of the text passed in. On failure it is left as it was.
    PascalFromNative(root, path);
    return true;
}

int16_t GetDiskSpace(unsigned char* path, double* totalBytes, double* freeBytes)
{
    if (totalBytes == nullptr || freeBytes == nullptr)
        return kTbParamErr;
    *totalBytes = 0;
    *freeBytes = 0;
    std::string root;
    int32_t err = NativeVolumeRoot(NativeFromPascal(path).c_str(), &root);
    uint64_t total = 0;
    uint64_t available = 0;
    if (err == 0) {
        // The root is stored before the space is asked for, so the caller's string changes even
        // when that second call fails.
        PascalFromNative(root, path);
        err = NativeVolumeSpace(root.c_str(), &total, &available);
    }
    if (err == 0) {
        *totalBytes = double(total);
        *freeBytes = double(available);
        return 0;
    }
    switch (NativeClassifyVolumeError(err)) {
    // A drive without a medium is not an error: both sizes keep the 0 set at the start.
    case NativeVolumeFailure::kNoMedium:
        return 0;
    case NativeVolumeFailure::kUnreachable:
        return kErrVolumeOffline;
    case NativeVolumeFailure::kOther:
        break;
    }
    return kErrNoSuchVolume;
}

// --- files ---

int16_t FindFirstEntry(const unsigned char* pattern, unsigned char* name, uint8_t wantFolders, int32_t* search,
    uint8_t* found)
{
    if (name == nullptr || search == nullptr || found == nullptr)
        return kTbParamErr;
    *found = 0;
    *search = 0;
    const std::string text = NativeFromPascal(pattern);
    const size_t slash = text.find_last_of('/');
    EntrySearch state;
    state.folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash == 0 ? 1 : slash);
    state.pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    // The empty pattern, as in "/folder/", is tested first so that no scan is opened for it.
    if (state.pattern.empty() || TbNativeOpenFolderScan(state.folder.c_str(), &state.scan) != 0)
        return kTbFileNotFoundErr;
    for (const char* special : {".", ".."}) {
        if (MatchesEntryPattern(state.pattern, special))
            state.leading.emplace_back(special);
    }
    std::string first;
    bool isFolder = false;
    // Asks for an entry of either kind, because a pattern that matches nothing is -43 while one
    // that matches only the other kind is result 0 with found 0.
    if (!NextMatching(state, &first, &isFolder)) {
        // The search is not in sSearches yet, so CloseSearch cannot be used and the scan is closed
        // directly.
        TbNativeCloseFolderScan(state.scan);
        return kTbFileNotFoundErr;
    }
    const int32_t number = ++sLastSearch;
    auto it = sSearches.emplace(number, std::move(state)).first;
    // The first match has already been taken from the scan; if its kind fits it must be used here,
    // or it would be lost.
    if (isFolder == (wantFolders != 0)) {
        PascalFromNative(first, name);
    } else if (!NextOfKind(it->second, name, wantFolders != 0)) {
        // search and found are still 0 here, so the caller has nothing to close.
        CloseSearch(it);
        return 0;
    }
    *search = number;
    *found = 1;
    return 0;
}

bool FindNextEntry(int32_t search, unsigned char* name, uint8_t wantFolders)
{
    auto it = sSearches.find(search);
    if (it == sSearches.end() || name == nullptr)
        return false;
    if (NextOfKind(it->second, name, wantFolders != 0))
        return true;
    // The number is forgotten with the scan, so a later CloseEntrySearch with it does nothing.
    CloseSearch(it);
    return false;
}

void CloseEntrySearch(int32_t search)
{
    auto it = sSearches.find(search);
    if (it != sSearches.end())
        CloseSearch(it);
}

int16_t GetFileSizeByPath(const unsigned char* path, double* size)
{
    if (size == nullptr)
        return kTbParamErr;
    TbNativeInfo info{};
    // size is left unchanged on failure. Here, as in GetFileDates, the system's error is
    // translated by FileError and not reduced to -43.
    const int32_t err = TbNativeGetInfo(NativeFromPascal(path).c_str(), &info);
    if (err != 0)
        return FileError(err);
    *size = double(info.size);
    return 0;
}

int16_t GetFileDates(const unsigned char* path, DateTimeRecord* created, DateTimeRecord* modified)
{
    if (created == nullptr || modified == nullptr)
        return kTbParamErr;
    TbNativeInfo info{};
    const int32_t err = TbNativeGetInfo(NativeFromPascal(path).c_str(), &info);
    if (err != 0)
        return FileError(err);
    ToDateTime(info.creationSeconds, created);
    ToDateTime(info.modificationSeconds, modified);
    return 0;
}

int16_t SetFileDates(const unsigned char* path, const DateTimeRecord& created, const DateTimeRecord& modified)
{
    const std::string native = NativeFromPascal(path);
    TbNativeInfo info{};
    if (TbNativeGetInfo(native.c_str(), &info) != 0 || info.isFolder)
        return kTbFileNotFoundErr;
    int64_t ignored = 0;
    int64_t seconds = 0;
    // Both dates must convert before anything is written, so a bad creation date leaves the file's
    // times untouched.
    if (!NativeLocalTimeToSeconds(created.year, created.month, created.day, created.hour, created.minute,
            created.second, &ignored)
        || !NativeLocalTimeToSeconds(modified.year, modified.month, modified.day, modified.hour, modified.minute,
            modified.second, &seconds))
        return kTbParamErr;
    // The same value goes in for both times.
    return NativeSetFileTimes(native.c_str(), seconds, seconds) == 0 ? int16_t(0) : kTbFileNotFoundErr;
}

int16_t GetFileLockAndVisibility(const unsigned char* path, uint8_t* locked, uint8_t* invisible)
{
    if (locked == nullptr || invisible == nullptr)
        return kTbParamErr;
    NativeFileMarks marks{};
    if (NativeGetFileMarks(NativeFromPascal(path).c_str(), &marks) != 0)
        return kTbFileNotFoundErr;
    *locked = marks.locked ? 1 : 0;
    *invisible = marks.invisible ? 1 : 0;
    return 0;
}

int16_t SetFileAttributeBit(const unsigned char* path, int32_t bit, bool on)
{
    const std::string native = NativeFromPascal(path);
    NativeFileMarks marks{};
    if (NativeGetFileMarks(native.c_str(), &marks) != 0)
        return kTbFileNotFoundErr;
    // The mark is compared first, so a file already in the wanted state is not touched. A bit that
    // is neither constant changes nothing and still gives 0.
    if (bit == kFileAttributeLocked && marks.locked != on)
        (void)NativeSetFileLocked(native.c_str(), on);   // a refusal is not reported
    else if (bit == kFileAttributeInvisible && marks.invisible != on)
        (void)NativeSetFileInvisible(native.c_str(), on);   // only how the file is shown
    return 0;
}

int16_t SetFileInvisible(const unsigned char* path, bool on)
{
    return SetFileAttributeBit(path, kFileAttributeInvisible, on);
}

int16_t SetFileLocked(const unsigned char* path, bool on)
{
    return SetFileAttributeBit(path, kFileAttributeLocked, on);
}

int16_t CopyFileByPath(const unsigned char* source, const unsigned char* target, uint8_t overwrite)
{
    const int32_t err = NativeCopyFile(NativeFromPascal(source).c_str(), NativeFromPascal(target).c_str(),
        overwrite != 0);
    return err == 0 ? int16_t(0) : kTbFileNotFoundErr;
}

int16_t MoveFileByPath(const unsigned char* source, const unsigned char* target)
{
    const int32_t err = NativeMoveFile(NativeFromPascal(source).c_str(), NativeFromPascal(target).c_str());
    return err == 0 ? int16_t(0) : kTbFileNotFoundErr;
}

// --- libraries ---

std::unique_ptr<NativeLibrary> LoadLibraryQuiet(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    auto library = std::make_unique<NativeLibrary>();
    // When loading fails the object is destroyed on return; on success the caller owns it.
    if (!library->Load(path))
        return nullptr;
    return library;
}

std::unique_ptr<NativeLibrary> LoadLibraryPStr(const unsigned char* path)
{
    return LoadLibraryQuiet(NativeFromPascal(path).c_str());
}

void* GetLibraryProc(const NativeLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return library->Symbol(name);
}

// --- resource files and components ---

int16_t OpenCompanionResourceFile(const unsigned char* fileName)
{
    if (fileName == nullptr || fileName[0] == 0 || fileName[0] > kCompanionNameLimit)
        return -1;
    unsigned char name[256];
    // Copied with its length byte, because the extension is replaced in place and the caller's
    // name is const.
    std::memcpy(name, fileName, size_t(fileName[0]) + 1);
    SetFileNameExtension(name, "RSR");
    std::string path = NativeFromPascal(name);
    // A name without a folder is put behind the program's folder, so the current directory plays
    // no part.
    if (path.find('/') == std::string::npos)
        path = NativeProgramFolder() + path;
    const int16_t refNum = TbOpenResFile(path.c_str());
    if (refNum < 0)
        return -1;
    // Set only on a file that did open; the converter belongs to this reference number.
    TbSetResFileCallback(refNum, ConvertShellResourceFile);
    return refNum;
}

int16_t ReadComponentWord(int16_t refNum, uint32_t type, int16_t id, uint16_t* word)
{
    if (word == nullptr)
        return kTbParamErr;
    // The current resource file is shared by the whole toolbox, so it is noted here and put back
    // on each path that changes it.
    const int16_t previous = TbCurResFile();
    TbUseResFile(refNum);
    OSErr err = TbResError();
    if (err != 0) {
        TbUseResFile(previous);
        return err;
    }
    Handle resource = TbGet1Resource(type, id);
    err = TbResError();
    // The toolbox can answer with no handle and no error; without this step the null handle would
    // be read below.
    if (err == 0 && resource == nullptr)
        err = kTbResNotFound;
    if (err == 0) {
        const auto* data = reinterpret_cast<const uint8_t*>(*resource);
        const int32_t size = TbGetHandleSize(resource);
        // The word follows the name in KQID; both store it big-endian.
        const int32_t offset = type == kComponentIdType ? (size > 0 ? data[0] + 1 : 1) : 0;
        // With bytes 02 'a' 'b' 01 05 the offset is 3, the size 5 just suffices and the word is
        // 0x0105. An empty KQID has offset 1 and needs 3 bytes, so it gives -199.
        if (size < offset + 2)
            err = kTbMapReadErr;
        else
            *word = uint16_t((data[offset] << 8) | data[offset + 1]);
    }
    // Released on the too-short path as well; the word has been copied out by then.
    if (resource != nullptr)
        TbReleaseResource(resource);
    TbUseResFile(previous);
    return err;
}

int16_t GetComponentVersion(int16_t refNum, int16_t* componentId, uint16_t* version)
{
    if (componentId == nullptr || version == nullptr)
        return kTbParamErr;
    uint16_t id = 0;
    // Two steps: KQSG 0 names the component's own id, and the KQID resource with that id holds its
    // version.
    int16_t err = ReadComponentWord(refNum, kComponentSignatureType, 0, &id);
    if (err == 0)
        err = ReadComponentWord(refNum, kComponentIdType, int16_t(id), version);
    // The id is given out only after both reads succeed, so a failure leaves both of the caller's
    // values unchanged.
    if (err == 0)
        *componentId = int16_t(id);
    return err;
}

int16_t CompareComponentVersions(int16_t fileA, int16_t fileB)
{
    int16_t idA = 0;
    int16_t idB = 0;
    uint16_t versionA = 0;
    uint16_t versionB = 0;
    if (GetComponentVersion(fileA, &idA, &versionA) != 0)
        return -4;
    if (GetComponentVersion(fileB, &idB, &versionB) != 0)
        return -5;
    if (idA == idB)
        return -1;
    // Each file may hold a KQID under the other's id with the version it needs. Say A is version 3
    // and B version 5: if A records 6 for B the answer is -2; if A records 5 and B records 4 for
    // A, it is -3.
    uint16_t bAsARecords = 0;
    // Any failure to read A's record of B counts as no record, unlike the check of B below, which
    // passes other errors on.
    if (ReadComponentWord(fileA, kComponentIdType, idB, &bAsARecords) != 0)
        return -1;
    if (bAsARecords > versionB)
        return -2;
    uint16_t aAsBRecords = 0;
    const int16_t err = ReadComponentWord(fileB, kComponentIdType, idA, &aAsBRecords);
    // B asks nothing of A when it has no record of it, so A's satisfied record is enough.
    if (err == kTbResNotFound)
        return 0;
    if (err != 0)
        return err;
    return versionA < aAsBRecords ? int16_t(-3) : int16_t(0);
}
