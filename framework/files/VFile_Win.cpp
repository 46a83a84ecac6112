/*
 * Carries a file object's open, read, write, size, rename and time requests to one of two back
 * ends: native file calls, or toolbox calls by reference number. One handle and one flag describe
 * the open file, and the flag picks the branch in the data methods. Native failures that yield an
 * error code pass through one routine, which maps the system error and pushes a described record
 * on the error stack; toolbox failures are mapped on the spot and leave no record. Path work asks
 * the owner for its path at call time, so it fails without an owner; without an error stack, codes
 * still come back.
 */
#include "framework/files/VFile_Win.h"

#include "framework/files/FileTypeTable.h"
#include "framework/files/PathText.h"
#include "framework/files/VFile.h"
#include "framework/core/VFileError.h"
#include "framework/core/VFileErrorStack.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <new>

namespace {

// Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;
// A file-time unit is 100 ns, so one second holds ten million of them.
constexpr int64_t kFileTimeUnitsPerSecond = 10000000LL;

// The Mac information record written with a new file's type and creator.
void DefaultMacInfo(uint8_t* record)
{
    std::memset(record, 0, kTbMacInfoSize);
    // Four bytes are copied, so the string's terminating zero is part of the signature.
    std::memcpy(record, "AFP", 4);
    record[6] = 0x01;     // version 0x00010000, little-endian
    record[15] = 0x80;    // backup time 0x80000000, little-endian
    record[48] = 4;
}

// Stores the most significant byte first, whatever the byte order of the processor: 0x54455854
// becomes the bytes 54 45 58 54, so a four-character code reads in order in the record.
void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

VFile_Win::~VFile_Win()
{
    // The owner closes with error reporting; here only a file left open goes.
    if (fHandle >= 0) {
        if (fToolbox)
            // See above: only a file left open goes.
            (void)TbFSClose(int16_t(fHandle));
        else
            TbNativeClose(fHandle);
    }
}

// --- errors ---

int16_t VFile_Win::ReportLastError(int32_t osError)
{
    if (osError == 0)
        return kFileNoErr;
    // Disk full is the one condition told apart here, so that callers can react to it; other
    // system errors share one code and differ only in the recorded error.
    int16_t code = TbNativeIsDiskFull(osError) ? kFileErrDiskFull : kFileErrSystem;
    char text[256];
    // The code is returned even when nothing can be recorded: no error stack, no text for the
    // error, or no memory for the record. Recording must not change the result.
    if (fErrors == nullptr || !TbNativeErrorText(osError, text, sizeof text))
        return code;
    auto* error = new (std::nothrow) VFileError();
    if (error == nullptr)
        return code;
    error->SetOSError(osError);
    error->SetError(code);
    VText message;
    message.FromChars(text, 0, int32_t(std::strlen(text)), kCharSetUTF8);
    error->SetMessage(message);
    // The path is added only when there is an owner to ask; the record is pushed without one
    // otherwise.
    if (fOwner != nullptr) {
        VText path;
        fOwner->GetFullPathText(path);
        error->SetPath(path);
    }
    fErrors->Push(error);
    return code;
}

// Writes *error only on failure, so callers start it at kFileNoErr. A missing owner and a path
// that does not fit are both reported as a name that is too long.
bool VFile_Win::NativePath(char* buffer, int32_t size, int16_t* error)
{
    if (fOwner != nullptr && fOwner->GetNativePath(buffer, size, kCharSetUTF8))
        return true;
    *error = ReportLastError(TbNativeNameTooLongError());
    return false;
}

// --- open and create ---

int16_t VFile_Win::Open(int16_t mode)
{
    if (mode < kFileOpenRead || mode > kFileOpenShared)
        return kFileErrBadMode;
    // Opening over a held handle would lose it without closing it, so a second open is refused
    // before any system call.
    if (fHandle >= 0)
        return kFileErrAlreadyOpen;
    char path[kNativePathSize];
    int16_t err = kFileNoErr;
    if (!NativePath(path, sizeof path, &err))
        return err;
    int32_t file = kTbNoFile;
    int32_t osError = TbNativeOpen(path, mode, &file);
    if (osError != 0) {
        err = ReportLastError(osError);
        return err != kFileNoErr ? err : kFileErrSystem;
    }
    // Handle and flag are set together and only after success; a failed open leaves the object
    // closed.
    fHandle = file;
    fToolbox = false;
    return kFileNoErr;
}

int16_t VFile_Win::CreateNew()
{
    if (fHandle >= 0)
        return kFileErrAlreadyOpen;
    char path[kNativePathSize];
    int16_t err = kFileNoErr;
    if (!NativePath(path, sizeof path, &err))
        return err;
    int32_t file = kTbNoFile;
    int32_t osError = TbNativeCreateNew(path, &file);
    if (osError != 0)
        return ReportLastError(osError);
    fHandle = file;
    fToolbox = false;
    // Runs once the handle is stored, and works by path on the file that is now open. Whatever
    // happens there, the creation has succeeded.
    WriteMacInfo(path);
    return kFileNoErr;
}

// Records type and creator when both are known and the file-type table has
// an alias for the type. Its own failure is not reported: the type of a file
// is taken from its extension anyway.
void VFile_Win::WriteMacInfo(const char* path)
{
    if (fOwner == nullptr)
        return;
    uint32_t type = fOwner->GetType();
    uint32_t creator = fOwner->GetCreator();
    // Zero stands for an unknown type or creator; a record with only one of them is not written.
    if (type == 0 || creator == 0 || FileAliasForType(type) == 0)
        return;
    uint8_t record[kTbMacInfoSize];
    int32_t length = kTbMacInfoSize;
    uint8_t existing[kTbMacInfoSize] = {};
    // An existing record is kept as the base, so that its other fields survive and only bytes 16
    // to 23 change. Any bytes the read leaves unfilled are zero from the initialiser.
    if (TbNativeReadMacInfo(path, existing, &length) == 0 && length > 0)
        std::memcpy(record, existing, kTbMacInfoSize);
    else
        DefaultMacInfo(record);
    PutBig32(record + 16, type);
    PutBig32(record + 20, creator);
    TbNativeWriteMacInfo(path, record, kTbMacInfoSize);
}

void VFile_Win::ReadTypeFromExtension(uint32_t* type, uint32_t* creator) const
{
    *type = 0;
    *creator = 0;
    if (fOwner == nullptr)
        return;
    VText full;
    fOwner->GetFullPathText(full);
    // The code is taken from the name alone; the file is not opened and need not exist. The
    // creator stays 0, as an extension says nothing about it.
    uint32_t extension = FileExtensionCodeOfName(full);
    if (extension != 0)
        *type = FileTypeForExtension(extension);
}

int16_t VFile_Win::OpenToolboxFile(int8_t permission)
{
    if (fHandle >= 0)
        return kFileErrNotOpen;
    char path[kNativePathSize];
    int16_t err = kFileNoErr;
    if (!NativePath(path, sizeof path, &err))
        return err;
    int16_t ref = 0;
    if (TbOpenFileByPath(path, permission, &ref) != kTbNoErr)
        return kFileErrSystem;
    // The 16-bit reference number is widened into the shared handle field, so the int16_t casts in
    // the other methods lose nothing as long as fToolbox is true.
    fHandle = ref;
    fToolbox = true;
    return kFileNoErr;
}

void VFile_Win::Detach()
{
    fHandle = -1;
    fToolbox = false;
}

// --- data ---

int16_t VFile_Win::Read(void* buffer, int32_t* count)
{
    if (fHandle < 0) {
        *count = 0;
        return kFileErrNotOpen;
    }
    // *count is both request and result, so the request is saved before the call overwrites it.
    int32_t wanted = *count;
    if (fToolbox) {
        OSErr err = TbFSRead(int16_t(fHandle), count, buffer);
        if (err == kTbEofErr)
            return kFileErrEnd;
        return err == kTbNoErr ? kFileNoErr : kFileErrSystem;
    }
    int32_t osError = TbNativeRead(fHandle, buffer, count);
    if (osError != 0)
        return ReportLastError(osError);
    // A short read counts as the end of the file, though the bytes read are valid: asking for 100
    // with 40 left gives kFileErrEnd and *count 40. Callers must use *count before they stop on
    // the error.
    return *count < wanted ? kFileErrEnd : kFileNoErr;
}

int16_t VFile_Win::Write(const void* data, int32_t count)
{
    if (fHandle < 0)
        return kFileErrNotOpen;
    if (fToolbox) {
        // The toolbox call takes the count by address; it is this method's own copy, so the
        // caller's value does not change.
        OSErr err = TbFSWrite(int16_t(fHandle), &count, data);
        return err == kTbNoErr ? kFileNoErr : (err == kTbDiskFullErr ? kFileErrDiskFull : kFileErrSystem);
    }
    int32_t written = 0;
    return ReportLastError(TbNativeWrite(fHandle, data, count, &written));
}

int16_t VFile_Win::Seek(int32_t position, bool fromStart)
{
    // Even a closed file answers success here; the Read or Write that follows reports
    // kFileErrNotOpen.
    if (fHandle < 0)
        return kFileNoErr;
    if (fToolbox)
        // As for a native handle: the next read or write reports.
        (void)TbSetFPos(int16_t(fHandle), fromStart ? kTbFromStart : kTbFromMark, position);
    else
        TbNativeSeek(fHandle, position, fromStart);
    return kFileNoErr;
}

int32_t VFile_Win::GetPos() const
{
    if (fHandle < 0)
        return -1;
    if (fToolbox) {
        int32_t position = -1;
        return TbGetFPos(int16_t(fHandle), &position) == kTbNoErr ? position : -1;
    }
    int64_t position = TbNativeGetPos(fHandle);
    // Native positions have 64 bits but the result has 32, so a position of 3000000000 is answered
    // as -1 rather than cut to a wrong value.
    return position < 0 || position > INT32_MAX ? -1 : int32_t(position);
}

int16_t VFile_Win::SetSize(int32_t size)
{
    if (fHandle < 0)
        return kFileErrNotOpen;
    if (fToolbox)
        return TbSetEOF(int16_t(fHandle), size) == kTbNoErr ? kFileNoErr : kFileErrSystem;
    return ReportLastError(TbNativeSetSize(fHandle, size));
}

int32_t VFile_Win::GetSize(int16_t fork)
{
    // Answered before the handle is looked at, so it holds for open and closed files alike.
    if (fork == 1)
        return 0;
    int64_t size = -1;
    if (fHandle >= 0 && fToolbox) {
        int32_t length = -1;
        return TbGetEOF(int16_t(fHandle), &length) == kTbNoErr ? length : -1;
    }
    if (fHandle >= 0) {
        if (TbNativeGetSize(fHandle, &size) != 0)
            return -1;
    } else {
        // A closed file is measured by its path. The owner is asked directly instead of through
        // NativePath, so a file that cannot be found gives -1 without a record on the error stack.
        char path[kNativePathSize];
        TbNativeInfo info {};
        if (fOwner == nullptr || !fOwner->GetNativePath(path, sizeof path, kCharSetUTF8)
            || TbNativeGetInfo(path, &info) != 0)
            return -1;
        size = info.size;
    }
    return size < 0 || size > INT32_MAX ? -1 : int32_t(size);
}

int16_t VFile_Win::Flush()
{
    if (fHandle < 0 || fToolbox)
        return kFileNoErr;
    return ReportLastError(TbNativeFlush(fHandle));
}

int16_t VFile_Win::Close()
{
    if (fHandle < 0)
        return kFileNoErr;
    // The fields are copied and cleared before the close, so that a failing close still leaves the
    // object closed and the destructor cannot close the same handle a second time.
    int32_t handle = fHandle;
    bool toolbox = fToolbox;
    Detach();
    if (toolbox)
        return TbFSClose(int16_t(handle)) == kTbNoErr ? kFileNoErr : kFileErrSystem;
    return ReportLastError(TbNativeClose(handle));
}

// --- names ---

int16_t VFile_Win::Delete()
{
    char path[kNativePathSize];
    int16_t err = kFileNoErr;
    if (!NativePath(path, sizeof path, &err))
        return err;
    err = ReportLastError(TbNativeDelete(path));
    return err;
}

int16_t VFile_Win::Rename(const VString& newName, VString& outPath)
{
    char from[kNativePathSize];
    int16_t err = kFileNoErr;
    // With no owner, err is still kFileNoErr, and the next line turns that into kFileErrSystem; a
    // path failure keeps its own code.
    if (fOwner == nullptr || !NativePath(from, sizeof from, &err))
        return err != kFileNoErr ? err : kFileErrSystem;
    VText full;
    fOwner->GetFullPathText(full);
    std::u16string target = PathUnitsOf(full);
    size_t slash = target.rfind(char16_t(kPathSeparator));
    // Keeps the folder with its separator: "/a/b.txt" is cut to "/a/", and the new name "c.txt"
    // makes "/a/c.txt". Without a separator the new name is the whole target.
    target.erase(slash == std::u16string::npos ? 0 : slash + 1);
    target += PathUnitsOf(newName);
    char to[kNativePathSize];
    if (!NativePathOfUnits(target, to, sizeof to))
        return ReportLastError(TbNativeNameTooLongError());
    err = ReportLastError(TbNativeRename(from, to));
    // The caller's path changes only after the move has succeeded, so on failure it still names
    // the existing file.
    if (err == kFileNoErr)
        AssignPathUnits(outPath, target);
    return err;
}

// --- times and volume ---

int64_t VFile_Win::FileTime(bool creation, VValue* date, VValue* time)
{
    // Both values are cleared first, so a caller whose file cannot be examined sees a zero date
    // and time and not old contents.
    VDateRecord record = {0, 0, 0};
    if (date != nullptr)
        date->SetDate(&record);
    if (time != nullptr)
        time->SetTime(0);
    char path[kNativePathSize];
    TbNativeInfo info {};
    if (fOwner == nullptr || !fOwner->GetNativePath(path, sizeof path, kCharSetUTF8)
        || TbNativeGetInfo(path, &info) != 0)
        return 0;
    int64_t seconds = creation ? info.creationSeconds : info.modificationSeconds;
    int32_t nanos = creation ? info.creationNanos : info.modificationNanos;
    TbNativeTimeParts parts {};
    // Only the calendar parts are local time; the returned number is computed from the unsplit
    // seconds and does not depend on the time zone.
    TbNativeSplitTime(seconds, /*local=*/true, &parts);
    record = {parts.day, parts.month, parts.year};
    if (date != nullptr)
        date->SetDate(&record);
    if (time != nullptr)
        time->SetTime(parts.hour * 3600 + parts.minute * 60 + parts.second);
    // Shifts the epoch, scales to 100 ns units and drops the remainder of the nanoseconds: 1
    // second and 250 ns after 1970 give 11644473601 * 10000000 + 2 = 116444736010000002.
    return (seconds + kFileTimeEpochOffset) * kFileTimeUnitsPerSecond + nanos / 100;
}

int64_t VFile_Win::GetCreationTime(VValue* date, VValue* time)
{
    return FileTime(/*creation=*/true, date, time);
}

int64_t VFile_Win::GetModificationTime(VValue* date, VValue* time)
{
    return FileTime(/*creation=*/false, date, time);
}

int16_t VFile_Win::GetFreeSpace(int64_t* freeBytes, int64_t* totalBytes)
{
    *freeBytes = 0;
    *totalBytes = 0;
    if (fOwner == nullptr)
        return kFileErrSystem;
    // The volume of the file, or of the nearest folder above it that exists.
    VText full;
    fOwner->GetFullPathText(full);
    std::u16string path = PathUnitsOf(full);
    int32_t osError = 0;
    while (true) {
        char native[kNativePathSize];
        // A relative path may be shortened to nothing; the current folder then stands in for it.
        const char* asked = path.empty() ? "." : native;
        if (!path.empty() && !NativePathOfUnits(path, native, sizeof native))
            return ReportLastError(TbNativeNameTooLongError());
        uint64_t available = 0;
        uint64_t total = 0;
        osError = TbNativeGetFreeSpace(asked, &available, &total);
        // Figures above INT64_MAX are capped, since a plain cast would turn them negative.
        if (osError == 0) {
            *freeBytes = available > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(available);
            *totalBytes = total > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(total);
            return kFileNoErr;
        }
        // Only "not found" is worth another try one level up. Other errors, and reaching the root
        // or the empty path, end the loop with the last error.
        if (path.empty() || path == u"/" || !TbNativeIsNotFound(osError))
            break;
        // The search starts before the last character so that a trailing separator is skipped:
        // "/a/b/" becomes "/a", then "/". The root keeps its separator, and a relative "a" becomes
        // empty. Each pass shortens the path, so the loop ends.
        size_t slash = path.rfind(u'/', path.size() > 1 ? path.size() - 2 : 0);
        path.erase(slash == std::u16string::npos ? 0 : (slash == 0 ? 1 : slash));
    }
    return ReportLastError(osError);
}
