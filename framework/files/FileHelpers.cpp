// File helpers over the toolbox layer's files by reference number, file-name
// helpers and volume paths. Each toolbox result is kept in LastToolboxError;
// only an input/output error (-36) of a read or write is retried, once, from
// the mark where the first attempt started.
#include "framework/files/FileHelpers.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteOrderConversion.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbScript.h"
#include "platform/toolbox/TbTime.h"

#include <climits>
#include <cstring>

// Counts transfers that succeeded at the second attempt; a retry that fails too is not counted.
int32_t gFileRetryCount = 0;
// Nonzero makes GetFileLength find the length by moving the mark to the end instead of asking for
// the end of file.
uint8_t gFileLengthBySeeking = 0;

namespace {

constexpr int32_t kZeroBlockSize = 512;
constexpr uint32_t kRetryDelayTicks = 10;
// One less than the largest signed 32-bit value.
constexpr int32_t kMaxVolumeFreeBytes = 2147483646;
constexpr int32_t kWriteBlock64Description = 44;
constexpr int32_t kNativePathMax = 4096;

OSErr DefaultRead(int16_t file, int32_t* count, void* buffer)
{
    return TbFSRead(file, count, buffer);
}

OSErr DefaultWrite(int16_t file, int32_t* count, void* buffer)
{
    return TbFSWrite(file, count, buffer);
}

const FileTransferRoutines kToolboxTransfer{DefaultRead, DefaultWrite};

// The block kept for cached zero fills, and its size in bytes. The two change together: a size of
// 0 goes with a null handle.
Handle sZeroBlock = nullptr;
int32_t sZeroBlockSize = 0;

// Stores a result and passes it on, so a call can be wrapped in place. A later success overwrites
// an earlier error, which matters wherever several calls follow each other.
OSErr Keep(OSErr err)
{
    LastToolboxError = err;
    return err;
}

void WaitTicks(uint32_t ticks)
{
    // A busy wait. The unsigned difference stays right when the tick count wraps: from 4294967292
    // to 6 is 10 ticks.
    uint32_t start = TbTickCount();
    while (TbTickCount() - start < ticks) {
    }
}

OSErr TransferRetry(FileTransferRoutine transfer, void* buffer, int32_t* count, int16_t file)
{
    // The transfer overwrites the count with the number of bytes it moved, so the request is saved
    // for the second attempt.
    int32_t requested = *count;
    int32_t mark = 0;
    Keep(GetFilePos(file, &mark));
    OSErr err = Keep(transfer(file, count, buffer));
    // Other errors, end of file among them, go straight back to the caller with the count the
    // transfer left. After an input/output error the mark may have moved, so it is set back before
    // the same bytes are tried again.
    if (err == kTbIOErr) {
        WaitTicks(kRetryDelayTicks);
        // The retry below reports the error if the mark could not be set again.
        (void)TbSetFPos(file, kTbFromStart, mark);
        *count = requested;
        err = Keep(transfer(file, count, buffer));
        if (err == kTbNoErr)
            ++gFileRetryCount;
    }
    return err;
}

// Writes blocks zero blocks of 512 bytes at the mark: one write of a block
// of them when more than one is needed and the block can be had (kept
// between calls when cached), else one 512-byte write per block.
OSErr WriteZeros(const FileTransferRoutines& routines, int16_t file, int32_t blocks, bool cached)
{
    // The product is taken in 64 bits because the size must fit a signed 32-bit count. 4194303
    // blocks still pass; 4194304 make 2147483648 bytes and go to the block-by-block loop.
    if (blocks > 1 && int64_t(blocks) * kZeroBlockSize <= INT32_MAX) {
        int32_t size = blocks * kZeroBlockSize;
        Handle zeros = nullptr;
        OwnedHandle ownZeros;   // the uncached block, gone at return
        if (cached) {
            // The kept block is reused only for exactly the same size. Any other size replaces it,
            // so a run of equal extensions allocates once.
            if (sZeroBlock == nullptr || sZeroBlockSize != size) {
                if (sZeroBlock != nullptr)
                    TbDisposeHandle(sZeroBlock);
                sZeroBlock = TbNewHandleClear(size);
                sZeroBlockSize = sZeroBlock != nullptr ? size : 0;
            }
            zeros = sZeroBlock;
        } else {
            ownZeros.Reset(TbNewHandleClear(size));
            zeros = ownZeros.Get();
        }
        if (zeros != nullptr) {
            int32_t count = size;
            // Once the large block exists its write decides the result; an error here does not
            // fall through to the small writes.
            return WriteFileRetryWith(routines, *zeros, &count, file);
        }
    }
    // Needs no allocation, so the fill also works when memory is short. The loop ends at the first
    // error.
    static const char kZeros[kZeroBlockSize] = {};
    OSErr err = kTbNoErr;
    for (int32_t i = 0; i < blocks && err == kTbNoErr; ++i) {
        int32_t count = kZeroBlockSize;
        err = WriteFileRetryWith(routines, kZeros, &count, file);
    }
    return err;
}

OSErr ZeroFill(const FileTransferRoutines& routines, int16_t file, int32_t length, int32_t current, bool cached)
{
    OSErr err = kTbNoErr;
    // Only growth writes zeros. Shrinking, or keeping the same length, goes directly to setting
    // the end of file.
    if (current < length) {
        err = Keep(TbSetFPos(file, kTbFromEnd, 0));
        if (err == kTbNoErr) {
            // Rounds up to whole blocks. From 1000 to 2100 bytes, 1100 are missing: (1100 + 511) /
            // 512 = 3 blocks, which take the file to 2536.
            int32_t blocks = int32_t((int64_t(length) - current + kZeroBlockSize - 1) / kZeroBlockSize);
            err = WriteZeros(routines, file, blocks, cached);
        }
    }
    // Cuts the surplus of the last block, in that example from 2536 back to 2100. It runs after a
    // failed write too; the write error then wins, and is kept again because this call has
    // overwritten LastToolboxError.
    OSErr eofErr = Keep(TbSetEOF(file, length));
    return err != kTbNoErr ? Keep(err) : eofErr;
}

bool IsUnsafeChar(unsigned char c)
{
    return c == ' ' || c == '*' || c == '/' || c == ':' || c == '?' || c == '\\';
}

// Pascal string from a native text; empty when it does not fit.
void PathToMacPString(const char* path, unsigned char* destination)
{
    destination[0] = 0;
    size_t length = std::strlen(path);
    // Longer paths give an empty string, not a cut one that would name another file. The longest
    // accepted is 254 bytes.
    if (length >= 255)
        return;
    unsigned char converted[256];
    converted[0] = uint8_t(length);
    std::memcpy(converted + 1, path, length);
    PStrNativeToMac(converted, destination);
}

} // namespace

// --- reads and writes ---

OSErr ReadFileKeepErr(void* buffer, int32_t* count, int16_t file)
{
    // A single attempt, unlike ReadFileRetry: an input/output error goes straight to the caller.
    return Keep(TbFSRead(file, count, buffer));
}

const FileTransferRoutines& ToolboxFileTransfer()
{
    return kToolboxTransfer;
}

OSErr ReadFileRetry(void* buffer, int32_t* count, int16_t file)
{
    return ReadFileRetryWith(kToolboxTransfer, buffer, count, file);
}

OSErr ReadFileRetryWith(const FileTransferRoutines& routines, void* buffer, int32_t* count, int16_t file)
{
    // A null routine falls back to the toolbox one, so a caller can replace just one direction.
    return TransferRetry(routines.read != nullptr ? routines.read : DefaultRead, buffer, count, file);
}

OSErr WriteFileRetry(const void* buffer, int32_t* count, int16_t file)
{
    return WriteFileRetryWith(kToolboxTransfer, buffer, count, file);
}

OSErr WriteFileRetryWith(const FileTransferRoutines& routines, const void* buffer, int32_t* count, int16_t file)
{
    // Writing nothing makes no transfer call, yet still records success, so an older error does
    // not linger in LastToolboxError. Reads have no such shortcut.
    if (*count == 0)
        return Keep(kTbNoErr);
    // The cast is needed because reads and writes share one routine type. A write routine must
    // therefore leave the buffer unchanged.
    return TransferRetry(routines.write != nullptr ? routines.write : DefaultWrite, const_cast<void*>(buffer), count,
        file);
}

OSErr WriteLongRetry(int32_t value, int16_t file, bool nativeOrder)
{
    uint8_t bytes[4];
    if (nativeOrder) {
        std::memcpy(bytes, &value, 4);
    } else {
        // File order is high byte first: 0x01020304 is written as 01 02 03 04 whatever the host's
        // order. The unsigned copy keeps the sign bit out of the shifts.
        uint32_t v = uint32_t(value);
        bytes[0] = uint8_t(v >> 24);
        bytes[1] = uint8_t(v >> 16);
        bytes[2] = uint8_t(v >> 8);
        bytes[3] = uint8_t(v);
    }
    int32_t count = 4;
    return WriteFileRetry(bytes, &count, file);
}

OSErr WriteShortRetry(int16_t value, int16_t file, bool nativeOrder)
{
    uint8_t bytes[2];
    if (nativeOrder) {
        std::memcpy(bytes, &value, 2);
    } else {
        // High byte first here as well: 0x1234 is written as 12 34.
        bytes[0] = uint8_t(uint16_t(value) >> 8);
        bytes[1] = uint8_t(value);
    }
    int32_t count = 2;
    return WriteFileRetry(bytes, &count, file);
}

OSErr WriteBlock64Retry(const void* record, int16_t file, bool nativeOrder)
{
    // The swap happens in a copy, so the caller's record keeps its host order and can be used on.
    uint8_t copy[64];
    std::memcpy(copy, record, sizeof copy);
    if (!nativeOrder)
        // A built-in description over a fixed 64-byte block: it cannot fail.
        (void)SwapResourceIn(kWriteBlock64Description, copy, 0, nullptr, sizeof copy);
    int32_t count = sizeof copy;
    return WriteFileRetry(copy, &count, file);
}

void IgnoreFileCallback(void*, void*)
{
}

// --- marks, lengths, opening, closing ---

OSErr CloseFileKeepErr(int16_t file)
{
    return Keep(TbFSClose(file));
}

OSErr SetFilePosKeepErr(int32_t position, int16_t file)
{
    return Keep(TbSetFPos(file, kTbFromStart, position));
}

// This call and the two setters below only return the result; they do not store it in
// LastToolboxError. TransferRetry wraps it in Keep for that reason.
OSErr GetFilePos(int16_t file, int32_t* position)
{
    return TbGetFPos(file, position);
}

OSErr SetFilePos(int16_t file, int16_t mode, int32_t offset)
{
    return TbSetFPos(file, mode, offset);
}

OSErr SetFileEOF(int16_t file, int32_t length)
{
    return TbSetEOF(file, length);
}

OSErr GetFileLength(int16_t file, int32_t* length)
{
    if (!gFileLengthBySeeking)
        return TbGetEOF(file, length);
    int32_t mark = 0;
    OSErr err = TbGetFPos(file, &mark);
    if (err == kTbNoErr)
        err = TbSetFPos(file, kTbFromEnd, 0);
    if (err == kTbNoErr)
        err = TbGetFPos(file, length);
    // The mark is put back even when measuring failed. That first error is the one reported; a
    // failure to restore counts only if the length was found.
    OSErr back = TbSetFPos(file, kTbFromStart, mark);
    return err != kTbNoErr ? err : back;
}

int16_t OpenFileRW(const unsigned char* name, int16_t volume)
{
    return OpenFileWithPermission(name, volume, kTbPermReadWrite);
}

int16_t OpenFileWithPermission(const unsigned char* name, int16_t volume, int8_t permission)
{
    TbFSSpec spec;
    OSErr err = TbMakeFSSpec(volume, 0, name, &spec);
    int16_t ref = 0;
    // A file that is not there fails in the step before, so nothing is created. Permission 0 is
    // taken as read and write.
    if (err == kTbNoErr)
        err = TbOpenDataFork(&spec, permission == 0 ? kTbPermReadWrite : permission, &ref);
    Keep(err);
    // The answer 0 means failure, with the reason left in LastToolboxError.
    return err == kTbNoErr ? ref : 0;
}

OSErr SetFileLengthZeroFilled(int16_t file, int32_t length)
{
    return SetFileLengthZeroFilledWith(kToolboxTransfer, file, length, /*cached=*/false);
}

OSErr SetFileLengthZeroFilledCached(int16_t file, int32_t length)
{
    return SetFileLengthZeroFilledWith(kToolboxTransfer, file, length, /*cached=*/true);
}

OSErr SetFileLengthZeroFilledWith(const FileTransferRoutines& routines, int16_t file, int32_t length, bool cached)
{
    // The cached form asks the toolbox for the end of file directly.
    int32_t current = 0;
    OSErr err = Keep(cached ? TbGetEOF(file, &current) : GetFileLength(file, &current));
    if (err != kTbNoErr)
        return err;
    // Growing leaves the mark wherever the fill ended, so callers must set their own position
    // before the next transfer.
    return ZeroFill(routines, file, length, current, cached);
}

bool FileIsNotWritable(const TbFSSpec* spec, bool addExtension)
{
    if (spec == nullptr)
        return true;
    // Works on a copy, so the caller's spec keeps its name when the extension is changed.
    TbFSSpec target = *spec;
    if (addExtension)
        SetFileNameExtension(target.name, "RSR");
    int16_t ref = 0;
    // A file that cannot be opened for reading and writing counts as not writable, and so does a
    // missing one.
    if (Keep(TbOpenDataFork(&target, kTbPermReadWrite, &ref)) != kTbNoErr)
        return true;
    bool failed = false;
    int32_t length = 0;
    failed = Keep(TbGetEOF(ref, &length)) != kTbNoErr;
    // An open that succeeds does not prove that writing works, so the first byte is read and
    // written back unchanged. The chain stops at the first failure, so a byte that was not read is
    // not written. An empty file has no byte to test and gets by on opening, length and closing
    // alone.
    if (!failed && length > 0) {
        char first = 0;
        int32_t count = 1;
        failed = Keep(TbSetFPos(ref, kTbFromStart, 0)) != kTbNoErr
            || Keep(TbFSRead(ref, &count, &first)) != kTbNoErr
            || Keep(TbSetFPos(ref, kTbFromStart, 0)) != kTbNoErr
            || Keep(TbFSWrite(ref, &count, &first)) != kTbNoErr;
    }
    // The file is closed whatever the test showed, and an error in closing counts as a failure,
    // since written data may be reported only then.
    if (Keep(TbFSClose(ref)) != kTbNoErr)
        failed = true;
    return failed;
}

bool FileNameIsNotWritable(const unsigned char* name, int32_t folderID, bool addExtension)
{
    TbFSSpec spec;
    OSErr err = Keep(TbMakeFSSpec(kTbRootVolume, folderID, name, &spec));
    // A missing file is let through because the spec is still filled in, and with addExtension the
    // file tested has another name anyway.
    if (err != kTbNoErr && err != kTbFileNotFoundErr)
        return true;
    return FileIsNotWritable(&spec, addExtension);
}

// --- volumes ---

OSErr GetVolumeFreeBytes(int16_t volume, int32_t* bytes)
{
    *bytes = 0;
    if (volume != kTbRootVolume && volume != 0)
        return kTbNoVolumeErr;
    // Counted in 64 bits and capped for the 32-bit result: a disk with 500 GB free answers
    // 2147483646. The early returns leave 0 in bytes.
    uint64_t freeBytes = 0, totalBytes = 0;
    if (TbNativeGetFreeSpace("/", &freeBytes, &totalBytes) != 0)
        return kTbIOErr;
    *bytes = freeBytes > uint64_t(kMaxVolumeFreeBytes) ? kMaxVolumeFreeBytes : int32_t(freeBytes);
    return kTbNoErr;
}

void FlushFileVolumes()
{
    // The program's, the structure's and the system's volume are one tree here.
    Keep(TbFlushVolume(kTbRootVolume));
}

// --- file names ---

void FindExtensionDot(unsigned char* name)
{
    int32_t length = name[0];
    // Looks only at the last four characters, which covers extensions of up to three. "data.txt"
    // has its dot at 5 and is cut to "data"; in "page.html" the search stops at 6, before the dot,
    // and the name stays whole.
    for (int32_t i = length; i > 0 && i > length - 4; --i) {
        if (name[i] == '.') {
            name[0] = uint8_t(i - 1);
            return;
        }
    }
}

void SetFileNameExtension(unsigned char* name, const char* extension)
{
    // The old extension goes first, so "data.txt" with "RSR" becomes "data.RSR", while "page.html"
    // becomes "page.html.RSR". The name is changed in place and its buffer needs room for the
    // added characters.
    FindExtensionDot(name);
    // The dot and three characters must fit: 251 + 4 = 255, the longest Pascal string.
    if (name[0] > 251)
        return;
    int32_t length = name[0];
    name[++length] = '.';
    for (int32_t i = 0; i < 3 && extension[i] != 0; ++i)
        name[++length] = uint8_t(extension[i]);
    name[0] = uint8_t(length);
}

void MakeSafeFileBaseName(const unsigned char* name, unsigned char* destination)
{
    unsigned char result[256];
    int32_t limit = name[0] < 79 ? name[0] : 79;
    int32_t length = 0;
    // The base ends at the first dot, not the last, and at 79 characters at most: "a.b.c" gives
    // "a".
    while (length < limit && name[1 + length] != '.')
        ++length;
    // A name that starts with a dot would give an empty base, so up to its first 8 characters are
    // used instead, dot included. An empty name stays empty.
    if (length == 0)
        length = name[0] < 8 ? name[0] : 8;
    result[0] = uint8_t(length);
    std::memcpy(result + 1, name + 1, size_t(length));
    // Only single-byte characters are replaced: half of a double-byte character can have the same
    // code as a backslash, and changing it would destroy the character. "a:b" becomes "a_b".
    // CharByteClass takes an offset from 0, hence i - 1.
    for (int32_t i = 1; i <= length; ++i)
        if (IsUnsafeChar(result[i]) && CharByteClass(result + 1, int16_t(i - 1)) == kTbSingleByte)
            result[i] = '_';
    std::memcpy(destination, result, size_t(length) + 1);
}

void MakeSafeFileName(const unsigned char* name, unsigned char* destination)
{
    int32_t length = name[0];
    int32_t dot = 0;
    while (dot < length && name[1 + dot] != '.')
        ++dot;
    unsigned char extension[5];
    extension[0] = 0;
    if (dot < length) {
        // The extension keeps at most four bytes, its dot included. "My file.text" splits into "My
        // file" and ".tex", and the result is "My_file.tex".
        int32_t n = length - dot < 4 ? length - dot : 4;
        extension[0] = uint8_t(n);
        std::memcpy(extension + 1, name + 1 + dot, size_t(n));
    }
    unsigned char base[256];
    base[0] = uint8_t(dot);
    std::memcpy(base + 1, name + 1, size_t(dot));
    unsigned char result[256];
    MakeSafeFileBaseName(base, result);
    // The base is at most 79 characters and the extension 4, so the joined name of up to 83 fits
    // the buffer.
    std::memcpy(result + 1 + result[0], extension + 1, extension[0]);
    result[0] = uint8_t(result[0] + extension[0]);
    std::memcpy(destination, result, size_t(result[0]) + 1);
}

void PStrMacToNative(const unsigned char* source, unsigned char* destination)
{
    unsigned char result[256];
    // Text in a double-byte script is copied unconverted. Both branches fill a local buffer, so
    // source and destination may be the same string.
    if (DoubleByteScriptFlag) {
        std::memcpy(result, source, size_t(source[0]) + 1);
    } else {
        result[0] = uint8_t(TbTextMacToNative(source + 1, source[0], result + 1, 255));
    }
    std::memcpy(destination, result, size_t(result[0]) + 1);
}

void PStrNativeToMac(const unsigned char* source, unsigned char* destination)
{
    unsigned char result[256];
    if (DoubleByteScriptFlag) {
        std::memcpy(result, source, size_t(source[0]) + 1);
    } else {
        // The converted length is capped at 255, the most a Pascal string can hold, and the length
        // byte is set from what was produced.
        result[0] = uint8_t(TbTextNativeToMac(source + 1, source[0], result + 1, 255));
    }
    std::memcpy(destination, result, size_t(result[0]) + 1);
}

void GetExtensionsFolderPath(char* destination, int32_t size)
{
    if (destination == nullptr || size <= 0)
        return;
    // Set first, so each early return below leaves an empty string.
    destination[0] = 0;
    char path[kNativePathMax];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return;
    // Cuts after the last slash, which drops the program's name and keeps the slash for the folder
    // name to follow.
    slash[1] = 0;
    static const char kFolder[] = "KQ Extensions/";
    size_t length = std::strlen(path);
    // The size of kFolder counts its terminator, so the sum is the full need: "/opt/app/" takes 9
    // + 15 = 24 bytes, and a buffer of 24 is enough.
    if (length + sizeof kFolder > size_t(size))
        return;
    std::memcpy(destination, path, length);
    std::memcpy(destination + length, kFolder, sizeof kFolder);
}

// --- paths ---

void GetVolumeRootPath(int16_t volume, unsigned char* destination)
{
    destination[0] = 0;
    // One volume is known, under two numbers, and its path is "/". For others the result stays
    // empty.
    if (volume == kTbRootVolume || volume == 0) {
        destination[0] = 1;
        destination[1] = '/';
    }
}

void FileSpecToPath(unsigned char* destination, const TbFSSpec* spec)
{
    destination[0] = 0;
    char path[kNativePathMax];
    if (spec == nullptr || TbFSSpecToNativePath(spec, path, sizeof path) != kTbNoErr)
        return;
    PathToMacPString(path, destination);
}

void VolumePathWithName(unsigned char* destination, const unsigned char* name, int16_t volume)
{
    unsigned char root[256];
    GetVolumeRootPath(volume, root);
    // A joined path over 255 characters gives an empty string. With an unknown volume the root is
    // empty and the name stands alone.
    if (int32_t(root[0]) + name[0] > 255) {
        destination[0] = 0;
        return;
    }
    unsigned char result[256];
    std::memcpy(result, root, size_t(root[0]) + 1);
    std::memcpy(result + 1 + result[0], name + 1, name[0]);
    result[0] = uint8_t(result[0] + name[0]);
    std::memcpy(destination, result, size_t(result[0]) + 1);
}

void RelativeFileSpecPath(unsigned char* destination, const TbFSSpec* spec, const TbFSSpec* baseFolder)
{
    destination[0] = 0;
    char path[kNativePathMax];
    char base[kNativePathMax];
    if (spec == nullptr || TbFSSpecToNativePath(spec, path, sizeof path) != kTbNoErr)
        return;
    // The full path stands unless the file lies inside the base folder. With base "/a/b/",
    // "/a/b/c" becomes "/c", its slash kept; with base "/" it becomes "a/b/c".
    const char* result = path;
    if (baseFolder != nullptr && TbFSSpecToNativePath(baseFolder, base, sizeof base) == kTbNoErr) {
        size_t baseLength = std::strlen(base);
        // Trailing slashes are dropped so that "/a/b" and "/a/b/" give the same result; the limit
        // of 1 keeps the root itself from becoming empty.
        while (baseLength > 1 && base[baseLength - 1] == '/')
            --baseLength;
        // A proper prefix that ends at a folder boundary: "/a/b" holds
        // "/a/b/c" but not "/a/bc".
        if (baseLength < std::strlen(path) && std::strncmp(path, base, baseLength) == 0
            && (path[baseLength] == '/' || base[baseLength - 1] == '/'))
            result = path + baseLength;
    }
    PathToMacPString(result, destination);
}
