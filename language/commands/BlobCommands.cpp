/*
 * Implements the language's commands on BLOBs: sizing, converting numbers and texts, copying,
 * inserting and deleting byte ranges, reading and writing documents, and compression. A command
 * that changes a BLOB works on a private copy and hands the finished bytes back through StoreBlob,
 * so a failure before that point leaves the argument's BLOB as it was. Reading a number or the
 * size goes to the BLOB's own block through BlobInPlace and copies no more than is needed. The
 * handlers share the OK status, which those that report through it clear first and set to 1 only
 * after their last step, and LastLanguageError, which decides whether an access or a store
 * succeeded. RegisterBlobCommands connects the handlers to their command numbers.
 */
#include "language/commands/BlobCommands.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/NumericFunctions.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"
#include "framework/util/BlobCodecs.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

constexpr uint8_t kVariableToken = 9;
constexpr int32_t kBigEndianOrder = 1;
// These codes are what FileError turns system errors into; kErrMemoryFull is also reported when a
// BLOB cannot grow or be stored.
constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrFileAccess = -5000;
constexpr int16_t kErrFileIO = -36;
constexpr int16_t kErrMemoryFull = -108;

} // namespace

// Gives the block of the BLOB in argument n without copying it. The handle still belongs to the
// argument, so a caller may read through it but must not dispose it. True with a null *data and
// size 0 means an empty BLOB, so the size has to be tested before *data is dereferenced. False
// means the argument is missing, is the star, is no reference or holds another kind, or that
// LastLanguageError is set.
bool BlobInPlace(const CommandFrame* frame, int16_t n, Handle* data, int32_t* size)
{
    *data = nullptr;
    *size = 0;
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr || IsAsteriskArg(frame, n) || !IsReferenceArg(record))
        return false;
    // The BLOB's own handle, reached without a copy.
    int16_t type = -1;
    Handle handle = GetArgHandleRef(frame, n, kHandleKindBlob, &type);
    if (LastLanguageError != 0)
        return false;
    // An undefined variable passes as an empty BLOB, which lets a command create its first
    // content. A field gets no such allowance and must be of the BLOB kind.
    const bool variable = record[0] == kVariableToken;
    if (type != kCellBlob && !(variable && type == kCellUndefined))
        return false;
    if (handle != nullptr && *handle != nullptr) {
        *data = handle;
        *size = TbGetHandleSize(handle);
    }
    return true;
}

// The BLOB of argument n, a variable or a field, as bytes. False (OK left
// at 0) when the argument is missing, is neither, or holds another kind.
bool LoadBlob(const CommandFrame* frame, int16_t n, BlobBytes* bytes)
{
    bytes->clear();
    Handle data = nullptr;
    int32_t size = 0;
    if (!BlobInPlace(frame, n, &data, &size))
        return false;
    // An empty BLOB may come with a null handle, so this return has to come before the dereference
    // below.
    if (size == 0)
        return true;
    try {
        bytes->assign(reinterpret_cast<const uint8_t*>(*data), reinterpret_cast<const uint8_t*>(*data) + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Stores the bytes back into the BLOB of argument n; false (with the
// memory error reported) when they cannot be stored.
bool StoreBlob(const CommandFrame* frame, int16_t n, const BlobBytes& bytes)
{
    const uint8_t* record = ArgRecord(frame, n);
    // A handle's size is a signed 32-bit number, so a longer byte vector is refused before the
    // cast below.
    if (record == nullptr || bytes.size() > size_t(INT32_MAX))
        return false;
    Handle data = TbNewHandle(int32_t(bytes.size()));
    if (data == nullptr) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
        return false;
    }
    if (!bytes.empty())
        std::memcpy(*data, bytes.data(), bytes.size());
    // Success needs the error word to be 0 both before and after the call. An error already
    // pending therefore makes this answer false even if the store itself raised none.
    const int16_t before = LastLanguageError;
    SetBlobArg(frame, n, data);   // the argument takes the block over
    return LastLanguageError == before && LastLanguageError == 0;
}

namespace {

// The optional offset variable of argument n: false (silently) when it is
// not there; *offset then keeps its value.
bool OffsetArgument(const CommandFrame* frame, int16_t n, int32_t* offset)
{
    if (n > frame->argumentCount || IsArgOmitted(frame, n))
        return false;
    // The caller's *offset is set beforehand to the value that applies without the argument, so
    // the answer only tells whether there is a variable to advance afterwards.
    return GetVarArgLong(frame, n, offset);
}

// Whether the star stands where argument n takes a variable or the star:
// the walk hands the star on as a value, a variable as a reference.
bool StarInVariableSlot(const CommandFrame* frame, int16_t n)
{
    return n <= frame->argumentCount && (IsArgOmitted(frame, n) || ArgValue(frame, n) != nullptr);
}

// Writes the bytes into the BLOB of argument 2: appended when argument 4
// is the star, at the offset of argument 4 (advanced in the variable), or
// replacing the whole BLOB.
void BlobPutBytes(CommandFrame* frame, const uint8_t* data, int32_t count)
{
    BlobBytes blob;
    if (!LoadBlob(frame, 2, &blob))
        return;
    // The star has to be recognised before argument 4 is read as an offset, because it takes the
    // same slot as the offset variable.
    const bool append = StarInVariableSlot(frame, 4);
    int64_t at = 0;
    try {
        if (append) {
            at = int64_t(blob.size());
            // Growing first and copying to the old size puts the new bytes at the end: a BLOB of
            // 10 bytes given 4 more becomes 14, with the copy starting at byte 10.
            blob.resize(blob.size() + size_t(count));
        } else {
            int32_t offset = 0;
            if (frame->argumentCount > 3 && OffsetArgument(frame, 4, &offset)) {
                if (offset < 0) {
                    ReportRuntimeError(kMessageBlobWrite, kErrBlobOffset);
                    return;
                }
                // The sum is made in 64 bits because two 32-bit numbers could overflow. Past this
                // test offset + count fits an int32_t, as the advance of the variable requires.
                if (int64_t(offset) + count > INT32_MAX) {
                    ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
                    return;
                }
                SetVarArgLong(frame, 4, offset + count);
                at = offset;
                // The BLOB grows only when the write ends past its end, and any gap is filled with
                // zeros. With 10 bytes, offset 12 and count 4 it becomes 16 bytes, bytes 10 and 11
                // are zero, and the variable is set to 16. A write inside the BLOB keeps its
                // length.
                if (size_t(at) + size_t(count) > blob.size())
                    blob.resize(size_t(at) + size_t(count), 0);
            } else {
                // With neither the star nor an offset variable the old content is dropped, and the
                // BLOB ends up exactly count bytes long.
                blob.assign(size_t(count), 0);
            }
        }
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
        return;
    }
    if (count > 0)
        std::memcpy(blob.data() + at, data, size_t(count));
    if (StoreBlob(frame, 2, blob))
        SetOKStatus(1);
}

// Reads count bytes of the BLOB of argument 1 at the offset of argument 3
// (0 without it), advancing the variable; false (error -111 reported)
// past the end.
bool BlobGetBytes(CommandFrame* frame, uint8_t* out, int32_t count)
{
    Handle data = nullptr;
    int32_t size = 0;
    if (!BlobInPlace(frame, 1, &data, &size))
        return false;
    int32_t offset = 0;
    const bool haveOffset = OffsetArgument(frame, 3, &offset);
    // The last offset accepted is size - count: with 10 bytes and a count of 4, offset 6 passes
    // and 7 is an error. The test also protects the copy below from the null handle of an empty
    // BLOB, since the callers ask for at least 2 bytes.
    if (offset < 0 || int64_t(offset) + count > int64_t(size)) {
        ReportRuntimeError(kMessageBlobRead, kErrBlobOffset);
        return false;
    }
    std::memcpy(out, *data + offset, size_t(count));
    // The variable moves only after a successful read, so successive calls walk through packed
    // values and a failed one leaves the position alone.
    if (haveOffset)
        SetVarArgLong(frame, 3, offset + count);
    SetOKStatus(1);
    return true;
}

void Reverse(uint8_t* bytes, int32_t count)
{
    std::reverse(bytes, bytes + count);
}

// --- size ---

void CmdBlobSize(CommandFrame* frame)
{
    Handle data = nullptr;
    int32_t size = 0;
    // An argument that holds no BLOB answers 0, the same as an empty BLOB. OK is not touched.
    SetResultLong(frame, BlobInPlace(frame, 1, &data, &size) ? size : 0);
}

void CmdSetBlobSize(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    const int32_t size = GetArgLong(frame, 2);
    if (size < 0)
        return;
    int32_t fill = 0;
    const bool filled = GetOptionalArgLong(frame, 3, &fill);
    try {
        // Shrinking cuts bytes off the end, while growing keeps the old bytes and gives the fill
        // only to the new ones. Only the low byte of the fill counts, so 321 fills with 65.
        blob.resize(size_t(size), filled ? uint8_t(fill) : uint8_t(0));
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
        return;
    }
    if (StoreBlob(frame, 1, blob))
        SetOKStatus(1);
}

// --- numbers and texts ---

void CmdIntegerToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    // Only the low 16 bits are kept: 70000 is stored as 4464.
    const int16_t value = int16_t(GetArgLong(frame, 1));
    uint8_t bytes[2];
    std::memcpy(bytes, &value, sizeof bytes);
    // The copy above leaves the bytes in the machine's order, and the reversal makes them
    // big-endian on a little-endian machine. There 258 is 02 01 in memory and becomes 01 02.
    // Another order value keeps the machine's order.
    if (GetArgLong(frame, 3) == kBigEndianOrder)
        Reverse(bytes, 2);
    BlobPutBytes(frame, bytes, 2);
}

void CmdLongintToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    const int32_t value = GetArgLong(frame, 1);
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    if (GetArgLong(frame, 3) == kBigEndianOrder)
        Reverse(bytes, 4);
    BlobPutBytes(frame, bytes, 4);
}

bool BigEndianArgument(const CommandFrame* frame)
{
    int32_t order = 0;
    // Without the argument the bytes are taken in the machine's own order, matching what the
    // writing commands store for an order other than kBigEndianOrder.
    return GetOptionalArgLong(frame, 2, &order) && order == kBigEndianOrder;
}

void CmdBlobToInteger(CommandFrame* frame)
{
    SetOKStatus(0);
    uint8_t bytes[2] = {};
    int16_t value = 0;
    // When the read fails the value stays 0 and is still given as the result, so only OK tells a
    // failure from a stored 0.
    if (BlobGetBytes(frame, bytes, 2)) {
        if (BigEndianArgument(frame))
            Reverse(bytes, 2);
        std::memcpy(&value, bytes, sizeof value);
    }
    SetResultLong(frame, value);
}

void CmdBlobToLongint(CommandFrame* frame)
{
    SetOKStatus(0);
    uint8_t bytes[4] = {};
    int32_t value = 0;
    if (BlobGetBytes(frame, bytes, 4)) {
        if (BigEndianArgument(frame))
            Reverse(bytes, 4);
        std::memcpy(&value, bytes, sizeof value);
    }
    SetResultLong(frame, value);
}

// Any other format value means the plain 8-byte double in the machine's order, for writing and
// reading alike.
constexpr int32_t kRealExtended = 1;
constexpr int32_t kRealBigEndian = 2;

void CmdRealToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    const double value = ArgReal(frame, 1);
    const int32_t format = GetArgLong(frame, 3);
    // The buffer is sized for the extended form; count then tells how much of it is written, 8
    // bytes for a double.
    uint8_t bytes[kExtended80Size] = {};
    int32_t count = 8;
    if (format == kRealExtended) {
        // The conversion already delivers big-endian bytes, so this branch must not reverse them.
        DoubleToExtended80BE(&value, bytes);
        count = kExtended80Size;
    } else {
        std::memcpy(bytes, &value, 8);
        if (format == kRealBigEndian)
            Reverse(bytes, 8);
    }
    BlobPutBytes(frame, bytes, count);
}

void CmdBlobToReal(CommandFrame* frame)
{
    SetOKStatus(0);
    int32_t format = 0;
    (void)GetOptionalArgLong(frame, 2, &format);   // absent: the machine's own double
    uint8_t bytes[kExtended80Size] = {};
    double value = 0.0;
    if (format == kRealExtended) {
        if (BlobGetBytes(frame, bytes, kExtended80Size))
            Extended80BEToDouble(bytes, &value);
    } else if (BlobGetBytes(frame, bytes, 8)) {
        if (format == kRealBigEndian)
            Reverse(bytes, 8);
        std::memcpy(&value, bytes, 8);
    }
    // The kind already set in the result cell chooses the form of the answer. For a longint the
    // value is clamped before the cast, because casting a double outside the int32_t range is
    // undefined: 3000000000.0 gives 2147483647. A fraction is cut toward zero.
    if (CellType(frame->result) == kCellLongint)
        SetResultLong(frame, int32_t(std::max(-2147483648.0, std::min(2147483647.0, value))));
    else
        SetResultReal(frame, value);
}

// A format other than these three stores the characters alone, without length or terminator;
// reading then takes its length from argument 4, or the rest of the BLOB.
constexpr int32_t kTextZeroEnded = 0;
constexpr int32_t kTextPascal = 1;
constexpr int32_t kTextWordLength = 2;

void CmdTextToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    Handle text = GetArgTextHandle(frame, 1);
    if (text == nullptr)
        return;
    const int32_t length = TbGetHandleSize(text);
    // The handle from GetArgTextHandle is this function's to dispose, so the characters are copied
    // out first. The size comes from the handle, so zero bytes inside the text are kept.
    std::string bytes(*text, size_t(length));
    TbDisposeHandle(text);
    const int32_t format = GetArgLong(frame, 3);
    if (format == kTextZeroEnded) {
        bytes.push_back('\0');
    } else if (format == kTextPascal) {
        // The length must fit one byte, so a longer text is cut to 255 characters before the
        // length is put in front.
        if (bytes.size() > 255)
            bytes.resize(255);
        bytes.insert(bytes.begin(), char(bytes.size()));
    } else if (format == kTextWordLength) {
        if (bytes.size() > 0xFFFF)
            bytes.resize(0xFFFF);
        const uint16_t count = uint16_t(bytes.size());
        // The low byte goes in first and the high byte is then put in front of it, so the length
        // is stored high byte first on any machine: 300 becomes 01 2C. CmdBlobToText reads it in
        // the same order.
        bytes.insert(0, 1, char(count & 0xFF));
        bytes.insert(0, 1, char(count >> 8));
    }
    BlobPutBytes(frame, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

void CmdBlobToText(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    std::string text;
    int32_t offset = 0;
    const bool haveOffset = OffsetArgument(frame, 3, &offset);
    // An offset equal to the size is accepted and yields an empty text with OK 1. Outside this
    // range the result is an empty text too, but OK stays 0 and the offset variable is not moved.
    if (LoadBlob(frame, 1, &blob) && offset >= 0 && offset <= int32_t(blob.size())) {
        const int32_t size = int32_t(blob.size());
        int32_t format = 0;
        (void)GetOptionalArgLong(frame, 2, &format);   // absent: zero-ended
        int32_t start = offset;
        int64_t length = 0;
        int32_t after = 0;
        if (format == kTextZeroEnded) {
            int32_t end = start;
            while (end < size && blob[size_t(end)] != 0)
                ++end;
            length = end - start;
            // The terminator is not part of the text, but the offset must step over it. Reading 41
            // 42 00 43 from 0 gives two characters and moves the offset to 3. When the BLOB ends
            // without a terminator there is nothing to step over.
            after = end < size ? 1 : 0;
        } else if (format == kTextPascal) {
            if (start < size) {
                length = blob[size_t(start)];
                ++start;
            }
        } else if (format == kTextWordLength) {
            if (size - start >= 2) {
                length = (blob[size_t(start)] << 8) | blob[size_t(start) + 1];
                start += 2;
            } else {
                // A single leftover byte cannot hold the length, so the text is empty and the
                // offset moves to the end.
                start = size;
            }
        } else {
            int32_t asked = size - start;
            length = GetOptionalArgLong(frame, 4, &asked) ? asked : size - start;
        }
        // A stored or requested length can be negative or larger than what is left, so it is
        // bounded here before any byte is copied. A Pascal length of 200 with 5 bytes remaining
        // gives 5 characters.
        length = std::max<int64_t>(0, std::min<int64_t>({length, size - start, kMaxBlobText}));
        text.assign(reinterpret_cast<const char*>(blob.data()) + start, size_t(length));
        if (haveOffset)
            SetVarArgLong(frame, 3, int32_t(start + length + after));
        SetOKStatus(1);
    }
    Handle result = TbNewHandle(int32_t(text.size()));
    if (result == nullptr)
        return;
    if (!text.empty())
        std::memcpy(*result, text.data(), text.size());
    SetResultTextHandle(frame, result);
    // The block is still this function's after the result is set and is disposed here, unlike the
    // one StoreBlob passes to SetBlobArg.
    TbDisposeHandle(result);
}

// --- byte ranges ---

void CmdCopyBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    // Source and target are separate copies even when both arguments name the same variable, so
    // overlapping ranges cannot disturb each other.
    BlobBytes source;
    BlobBytes target;
    if (!LoadBlob(frame, 1, &source) || !LoadBlob(frame, 2, &target))
        return;
    const int32_t from = GetArgLong(frame, 3);
    const int32_t to = GetArgLong(frame, 4);
    const int32_t length = GetArgLong(frame, 5);
    // The source range must lie wholly inside the source, whereas the target may grow. The sums
    // are made in 64 bits so that large arguments cannot wrap and pass.
    if (length <= 0 || from < 0 || to < 0 || int64_t(from) + length > int64_t(source.size())
        || int64_t(to) + length > INT32_MAX)
        return;
    try {
        // Bytes of the target outside the range are kept, and a gap becomes zeros: a target of 4
        // bytes with to 6 and length 3 grows to 9, with bytes 4 and 5 zero.
        if (size_t(to) + size_t(length) > target.size())
            target.resize(size_t(to) + size_t(length), 0);
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
        return;
    }
    std::memmove(target.data() + to, source.data() + from, size_t(length));
    if (StoreBlob(frame, 2, target))
        SetOKStatus(1);
}

void CmdInsertInBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    const int32_t at = GetArgLong(frame, 2);
    const int32_t count = GetArgLong(frame, 3);
    int32_t fill = 0;
    (void)GetOptionalArgLong(frame, 4, &fill);   // absent: zeros
    // The new size is count more than the larger of the position and the old size, because a
    // position past the end also lengthens the BLOB. That total must fit a handle's 32-bit size.
    if (at < 0 || count <= 0 || int64_t(std::max<int64_t>(at, int64_t(blob.size()))) + count > INT32_MAX)
        return;
    try {
        // Inside the BLOB the following bytes move up. At or past the end the resize also covers
        // the gap with the fill: 5 bytes, position 8 and count 2 give 10 bytes, of which 5 to 9
        // hold the fill.
        if (size_t(at) < blob.size())
            blob.insert(blob.begin() + at, size_t(count), uint8_t(fill));
        else
            blob.resize(size_t(at) + size_t(count), uint8_t(fill));
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemoryFull);
        return;
    }
    if (StoreBlob(frame, 1, blob))
        SetOKStatus(1);
}

void CmdDeleteFromBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    const int32_t at = GetArgLong(frame, 2);
    int32_t count = GetArgLong(frame, 3);
    if (at < 0 || count <= 0 || at > int32_t(blob.size()))
        return;
    // The count is cut at the end of the BLOB: with 10 bytes, position 8 and count 5 only 2 are
    // deleted. A position equal to the size deletes nothing and still ends with OK 1.
    count = std::min(count, int32_t(blob.size()) - at);
    blob.erase(blob.begin() + at, blob.begin() + at + count);
    if (StoreBlob(frame, 1, blob))
        SetOKStatus(1);
}

// --- documents ---

std::string DocumentPath(const CommandFrame* frame)
{
    return ArgPStringText(frame, 1);
}

// Reduces an errno value to one of four codes; an unlisted one becomes the general input/output
// error.
int16_t FileError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrFileAccess;
    case ENOMEM:
        return kErrMemoryFull;
    default:
        return kErrFileIO;
    }
}

void CmdDocumentToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = DocumentPath(frame);
    if (path.empty()) {
        ReportDocumentError(kMessageDocumentRead, kErrFileNotFound, path);
        return;
    }
    BlobBytes bytes;
    const int32_t failure = TbNativeReadWholeFile(path.c_str(), INT32_MAX, &bytes);
    if (failure != 0) {
        // The read is limited to INT32_MAX bytes, the most a handle's size can express. EFBIG is
        // translated here because FileError would turn it into the general input/output error.
        const int16_t error = failure == EFBIG ? kErrMemoryFull : FileError(failure);
        ReportDocumentError(kMessageDocumentRead, error, path);
        return;
    }
    if (StoreBlob(frame, 2, bytes))
        SetOKStatus(1);
}

// The document is written beside itself and renamed over the old one, so a
// failure leaves no partly written document behind.
void CmdBlobToDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = DocumentPath(frame);
    if (path.empty()) {
        ReportDocumentError(kMessageDocumentWrite, kErrFileNotFound, path);
        return;
    }
    BlobBytes bytes;
    if (!LoadBlob(frame, 2, &bytes))
        bytes.clear();
    // The temporary file is in the document's own directory, so the rename stays within one file
    // system, where it replaces the old document in a single step. The process number keeps two
    // processes writing the same document from sharing a temporary file.
    const std::string partial = path + ".kqpart" + std::to_string(getpid());
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        ReportDocumentError(kMessageDocumentWrite, FileError(errno), path);
        return;
    }
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved at once, since the fclose below may change it before it is reported.
    int savedErrno = written ? 0 : errno;
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here. The
    // file is closed even after a failed write, and the first error is the one kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        std::remove(partial.c_str());
        ReportDocumentError(kMessageDocumentWrite, FileError(savedErrno), path);
        return;
    }
    SetOKStatus(1);
}

// --- compression ---

void CmdCompressBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    // A BLOB that is already compressed is left as it is, with OK 0, so it is not compressed
    // twice.
    if (!LoadBlob(frame, 1, &blob) || DescribeBlob(blob).method != 0)
        return;
    int32_t method = kBlobMethodLzss;
    // A method number other than the two known ones falls back to kBlobMethodLzss and is not
    // treated as an error.
    if (GetOptionalArgLong(frame, 2, &method) && method != kBlobMethodLzss && method != kBlobMethodLz3a)
        method = kBlobMethodLzss;
    // Only a positive result is stored; otherwise the work on the copy is dropped and the argument
    // keeps its bytes.
    if (CompressBlobBytes(blob, method) > 0 && StoreBlob(frame, 1, blob))
        SetOKStatus(1);
}

void CmdExpandBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    const int64_t result = ExpandBlobBytes(blob);
    // The two constants bound the results that are reported as an error. Another negative result
    // ends with OK 0 and no report, and a result of 0 or more is stored.
    if (result >= kBlobExpandedMismatch && result <= kBlobNotCompressed) {
        ReportRuntimeError(kMessageBlobRead, kErrBlobDamaged);
        return;
    }
    if (result >= 0 && StoreBlob(frame, 1, blob))
        SetOKStatus(1);
}

void CmdBlobProperties(CommandFrame* frame)
{
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    const BlobDescription description = DescribeBlob(blob);
    SetVarArgLong(frame, 2, description.method);
    // The expanded size is held in 64 bits and is capped at INT32_MAX to fit the longint variable.
    SetVarArgLong(frame, 3, int32_t(std::min<int64_t>(description.expandedSize, INT32_MAX)));
    SetVarArgLong(frame, 4, int32_t(description.currentSize));
}

} // namespace

void RegisterBlobCommands()
{
    // The handlers return nothing to the dispatcher, so a new row needs only a number and a
    // function taking the frame; results travel through the frame, its arguments and OK.
    const std::pair<int16_t, CommandHandler> handlers[] = {
        {kCommandDocumentToBlob, CmdDocumentToBlob},
        {kCommandBlobToDocument, CmdBlobToDocument},
        {kCommandCompressBlob, CmdCompressBlob},
        {kCommandExpandBlob, CmdExpandBlob},
        {kCommandBlobProperties, CmdBlobProperties},
        {kCommandIntegerToBlob, CmdIntegerToBlob},
        {kCommandBlobToInteger, CmdBlobToInteger},
        {kCommandLongintToBlob, CmdLongintToBlob},
        {kCommandBlobToLongint, CmdBlobToLongint},
        {kCommandRealToBlob, CmdRealToBlob},
        {kCommandBlobToReal, CmdBlobToReal},
        {kCommandTextToBlob, CmdTextToBlob},
        {kCommandBlobToText, CmdBlobToText},
        {kCommandCopyBlob, CmdCopyBlob},
        {kCommandInsertInBlob, CmdInsertInBlob},
        {kCommandDeleteFromBlob, CmdDeleteFromBlob},
        {kCommandBlobSize, CmdBlobSize},
        {kCommandSetBlobSize, CmdSetBlobSize},
    };
    for (const auto& [command, handler] : handlers)
        RegisterCommand(command, handler);
}
