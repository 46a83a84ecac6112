// Byte buffers. Growth: when capacity < used + n the handle grows to
// n + 2 * capacity rounded up to a multiple of 4096 (reserving grows to
// capacity + n rounded up), so that building a long payload byte by byte
// costs few reallocations. Near the 32-bit range the growth is cut to the
// largest capacity the range holds, and to exactly used + n when even that
// is short; only bytes that cannot fit at all are refused (a memory error).
// Sizes are computed in 64 bits, so no sum wraps.
#include "framework/files/ByteBuffer.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteOrderConversion.h"
#include "platform/toolbox/TbByteOrder.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Together these make BufferPutReversed16 read bytes 2 to 17 of a record, so the record must be at
// least 18 bytes long.
constexpr int32_t kReversedRecordOffset = 2;
constexpr int32_t kReversedRecordSize = 16;

int32_t HandleSize(Handle h)
{
    return h != nullptr ? TbGetHandleSize(h) : 0;
}

// Grows the handle to the capacity the growth rule gives for n more bytes;
// stores and answers the memory error on failure.
int16_t GrowFor(ByteBuffer* buffer, int32_t n, bool reserving)
{
    // A negative capacity means that used + n does not fit in 32 bits. It is refused here, before
    // the handle is touched.
    int32_t newCapacity = BufferGrownCapacity(buffer->capacity, buffer->used, n, reserving);
    if (newCapacity < 0) {
        buffer->error = kTbMemFullErr;
        return buffer->error;
    }
    OSErr err = buffer->alert ? SetHandleSizeKeepErr(buffer->handle, newCapacity)
                              : SetHandleSizeQuiet(buffer->handle, newCapacity);
    if (err != kTbNoErr) {
        buffer->error = err;
        return err;
    }
    // Updated only after the resize succeeded, so that capacity keeps matching the real handle
    // when growth fails.
    buffer->capacity = newCapacity;
    return 0;
}

// The bytes that may be read: the used size, never past the handle's end.
int32_t ReadableEnd(const ByteBuffer* buffer)
{
    // Both the handle and the block it points to are checked, as either being null leaves nothing
    // to read.
    if (buffer->handle == nullptr || *buffer->handle == nullptr)
        return 0;
    int32_t size = TbGetHandleSize(buffer->handle);
    return buffer->used < size ? buffer->used : size;
}

int16_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return int16_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return int16_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int16_t(c - 'a' + 10);
    // Any other character gives its low four bits, so 'G' (0x47) counts as 7; no error is
    // reported.
    return int16_t(c & 0x0F);
}

} // namespace

// --- set-up and access ---

int32_t BufferGrownCapacity(int32_t capacity, int32_t used, int32_t n, bool reserving)
{
    // Example with capacity 4096, used 4090 and n 10: needed is 4100. Appending wants 10 + 8192 =
    // 8202 and gets 12288; reserving wants 4096 + 10 = 4106 and gets 8192.
    int64_t needed = int64_t(used) + n;
    if (n < 0 || used < 0 || capacity < 0 || needed > INT32_MAX)
        return -1;
    int64_t wanted = reserving ? int64_t(capacity) + n : int64_t(n) + 2 * int64_t(capacity);
    int64_t rounded = (wanted + kBufferGrowUnit - 1) / kBufferGrowUnit * kBufferGrowUnit;
    if (rounded > kBufferMaxCapacity)
        rounded = kBufferMaxCapacity;
    // Needed wins only when the cut above went below it, that is for sizes between
    // kBufferMaxCapacity and INT32_MAX.
    return int32_t(rounded >= needed ? rounded : needed);
}

void BufferInit(ByteBuffer* buffer, bool swap, bool alert)
{
    *buffer = ByteBuffer{};
    buffer->swap = swap ? 1 : 0;
    buffer->alert = alert ? 1 : 0;
    buffer->handle = alert ? NewHandleKeepErr(kBufferGrowUnit) : NewHandleQuiet(kBufferGrowUnit);
    buffer->capacity = buffer->handle != nullptr ? kBufferGrowUnit : 0;
    buffer->error = buffer->handle != nullptr ? kTbNoErr : TbMemError();
    // A missing handle must leave an error behind even if the memory manager reports none. With
    // error 0, BufferAppend would take the null handle for a buffer that stores nothing and answer
    // success.
    if (buffer->handle == nullptr && buffer->error == kTbNoErr)
        buffer->error = kTbMemFullErr;
}

// The whole handle counts as written: appended bytes go after its present content, and reading
// starts at 0 because the record was cleared.
void BufferInitOnHandle(ByteBuffer* buffer, bool swap, Handle h)
{
    *buffer = ByteBuffer{};
    buffer->handle = h;
    buffer->capacity = HandleSize(h);
    buffer->used = buffer->capacity;
    buffer->swap = swap ? 1 : 0;
    buffer->alert = 1;
}

int16_t BufferInitWithSize(ByteBuffer* buffer, bool swap, Handle h, int32_t used)
{
    BufferInitOnHandle(buffer, swap, h);
    if (used < 0)
        used = 0;
    // Capacity keeps the full handle size, so the rest is free room: a 100-byte handle with used
    // 40 takes 60 more bytes before it has to grow.
    buffer->used = used < buffer->capacity ? used : buffer->capacity;
    return 0;
}

void BufferInitAtPos(ByteBuffer* buffer, bool swap, Handle h, int32_t readPos)
{
    BufferInitOnHandle(buffer, swap, h);
    if (readPos < 0)
        readPos = 0;
    // A position equal to used is allowed; the next read of a byte or more then fails with
    // kBufferErrReadPast.
    buffer->readPos = readPos < buffer->used ? readPos : buffer->used;
}

int32_t BufferGetSize(const ByteBuffer* buffer)
{
    return buffer->used;
}

int32_t BufferGetReadPos(const ByteBuffer* buffer)
{
    return buffer->readPos;
}

// Affects only values passed from now on; bytes already in the buffer stay as they are.
void BufferSetSwap(ByteBuffer* buffer, bool swap)
{
    buffer->swap = swap ? 1 : 0;
}

// The pointer is meant for use while the handle stays locked; unlocking is left to the caller.
void* BufferLock(ByteBuffer* buffer)
{
    if (buffer->handle == nullptr)
        return nullptr;
    LockHandle(buffer->handle);
    return *buffer->handle;
}

Handle BufferTrim(ByteBuffer* buffer)
{
    if (buffer->handle == nullptr)
        return nullptr;
    // If the cut fails, capacity stays as it was and the sticky error is not set. After a
    // successful cut there is no spare room, so the next append has to grow the handle.
    if (SetHandleSizeKeepErr(buffer->handle, buffer->used) == kTbNoErr)
        buffer->capacity = buffer->used;
    return buffer->handle;
}

// Clearing the record also drops the sticky error and the swap flag. A second call finds a null
// handle and does nothing.
void BufferDispose(ByteBuffer* buffer)
{
    if (buffer->handle != nullptr)
        DisposeHandleKeepErr(buffer->handle);
    *buffer = ByteBuffer{};
}

// --- writing ---

int16_t BufferAppend(ByteBuffer* buffer, const void* data, int32_t n)
{
    if (buffer->error != kTbNoErr)
        return buffer->error;
    // Tested before data, so a null pointer with no bytes to copy is no error.
    if (buffer->handle == nullptr || n <= 0)
        return 0;
    if (data == nullptr)
        return kTbParamErr;
    // Bytes taken from the buffer itself are found again after the growth.
    const char* source = static_cast<const char*>(data);
    int64_t selfOffset = -1;
    // Growth may move the block and leave source dangling, so a source inside the buffer is
    // remembered as an offset and rebuilt from the new address.
    if (*buffer->handle != nullptr && source >= *buffer->handle && source < *buffer->handle + buffer->capacity)
        selfOffset = source - *buffer->handle;
    if (int64_t(buffer->capacity) < int64_t(buffer->used) + n) {
        if (GrowFor(buffer, n, /*reserving=*/false) != 0)
            return buffer->error;
        if (selfOffset >= 0)
            source = *buffer->handle + selfOffset;
    }
    // A source inside the buffer can overlap the target, which memcpy does not allow.
    std::memmove(*buffer->handle + buffer->used, source, size_t(n));
    buffer->used += n;
    return 0;
}

bool BufferReserve(ByteBuffer* buffer, int32_t n)
{
    if (buffer->error != kTbNoErr)
        return false;
    if (buffer->handle == nullptr || n <= 0)
        return true;
    if (int64_t(buffer->capacity) >= int64_t(buffer->used) + n)
        return true;
    // A failed growth sets the sticky error, so the appends that follow are refused too, even
    // those that would have fitted.
    return GrowFor(buffer, n, /*reserving=*/true) == 0;
}

int16_t BufferPutByte(ByteBuffer* buffer, uint8_t value)
{
    return BufferAppend(buffer, &value, 1);
}

int16_t BufferPutWord(ByteBuffer* buffer, int16_t value)
{
    // Swaps the parameter, which is a local copy: 0x1234 becomes 0x3412 before its two bytes are
    // appended.
    if (buffer->swap)
        TbSwapShortInPlace(&value);
    return BufferAppend(buffer, &value, 2);
}

int16_t BufferPutLong(ByteBuffer* buffer, int32_t value)
{
    if (buffer->swap)
        TbSwapLongInPlace(&value);
    return BufferAppend(buffer, &value, 4);
}

int16_t BufferPutCString(ByteBuffer* buffer, const char* text)
{
    // Nothing to add still answers the sticky error, so a caller checking only its last call
    // learns of an earlier failure.
    if (text == nullptr || *text == 0)
        return buffer->error;
    size_t length = std::strlen(text);
    // The length is narrowed to 32 bits below, so a longer text is refused first. This error is
    // not stored, and the buffer stays usable.
    if (length > size_t(INT32_MAX))
        return kTbParamErr;
    return BufferAppend(buffer, text, int32_t(length));
}

int16_t BufferAppendPString(ByteBuffer* buffer, const unsigned char* text)
{
    if (text == nullptr)
        return buffer->error;
    // The length byte counts the characters but not itself: a 3-character string appends 4 bytes.
    return BufferAppend(buffer, text, text[0] + 1);
}

int16_t BufferPutReversed16(ByteBuffer* buffer, const void* record)
{
    if (record == nullptr)
        return kTbParamErr;
    uint8_t copy[kReversedRecordSize];
    std::memcpy(copy, static_cast<const uint8_t*>(record) + kReversedRecordOffset, sizeof copy);
    if (buffer->swap)
        TbSwapShortsInRange(copy, sizeof copy);
    return BufferAppend(buffer, copy, sizeof copy);
}

int16_t BufferPutResource(ByteBuffer* buffer, const void* data, int32_t n, int32_t description)
{
    // Kept as an offset, since the append moves used on and may move the block.
    int32_t before = buffer->used;
    int16_t err = BufferAppend(buffer, data, n);
    if (err == 0 && buffer->swap && buffer->handle != nullptr && n > 0)
        // Bounded to the n bytes appended: an overrun converts what lies inside
        // them and an unknown description leaves them as they are.
        (void)SwapResourceOut(description, *buffer->handle + before, /*fileSwapFlag=*/0, nullptr, n);
    return err;
}

// --- reading ---

int16_t BufferRead(ByteBuffer* buffer, void* destination, int32_t n)
{
    if (buffer->error != kTbNoErr)
        return buffer->error;
    if (n <= 0)
        return 0;
    if (destination == nullptr)
        return kTbParamErr;
    // The whole request is checked before any byte is copied, in 64 bits so that the sum cannot
    // wrap. With used 10 and readPos 8, a read of 4 needs 12 and fails; the cursor stays at 8, and
    // the error then blocks writing as well.
    if (int64_t(buffer->readPos) + n > ReadableEnd(buffer) || buffer->readPos < 0) {
        buffer->error = kBufferErrReadPast;
        return buffer->error;
    }
    std::memcpy(destination, *buffer->handle + buffer->readPos, size_t(n));
    buffer->readPos += n;
    return 0;
}

int16_t BufferReadPString(ByteBuffer* buffer, unsigned char* destination)
{
    int16_t err = BufferRead(buffer, destination, 1);
    // The count comes from the length byte just stored. A length of 0 reads nothing more; if
    // characters are missing, the cursor stays behind the length byte.
    if (err == 0)
        err = BufferRead(buffer, destination + 1, destination[0]);
    return err;
}

int16_t BufferReadWord(ByteBuffer* buffer, int16_t* error)
{
    int16_t value = 0;
    int16_t err = BufferRead(buffer, &value, 2);
    if (err != 0)
        value = 0;
    else if (buffer->swap)
        TbSwapShortInPlace(&value);
    // A stored 0 and a failed read give the same value, so a caller that must tell them apart has
    // to pass error or look at the buffer's own.
    if (error != nullptr)
        *error = err;
    return value;
}

int32_t BufferReadLong(ByteBuffer* buffer, int16_t* error)
{
    int32_t value = 0;
    int16_t err = BufferRead(buffer, &value, 4);
    if (err != 0)
        value = 0;
    else if (buffer->swap)
        TbSwapLongInPlace(&value);
    if (error != nullptr)
        *error = err;
    return value;
}

int16_t BufferReadResource(ByteBuffer* buffer, void* destination, int32_t n, int32_t description)
{
    int16_t err = BufferRead(buffer, destination, n);
    // Only the caller's copy is converted; the bytes in the handle keep their order.
    if (err == 0 && buffer->swap && n > 0)
        // Bounded to the n bytes read, as when writing.
        (void)SwapResourceIn(description, destination, /*fileSwapFlag=*/0, nullptr, n);
    return err;
}

// --- hexadecimal ---

uint8_t HexPairToByte(const char* pair)
{
    if (pair == nullptr)
        return 0;
    // "3f" gives 3 * 16 + 15 = 63. Both characters are read without a length check, so pair must
    // hold two.
    return uint8_t((HexDigitValue(pair[0]) << 4) | (HexDigitValue(pair[1]) & 0x0F));
}

void ByteToHexPString(uint8_t value, unsigned char* out)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Length byte first and no terminator: 0x3F gives 2, '3', 'F'.
    out[0] = 2;
    out[1] = uint8_t(kDigits[value >> 4]);
    out[2] = uint8_t(kDigits[value & 0x0F]);
}
