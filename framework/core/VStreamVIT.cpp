/*
 * Encodes numbers, rectangles, strings and handles as bytes, all of it passing through ReadBytes
 * and WriteBytes. The header comes first, because its first byte sets fSwapFlag, which ReadNumber
 * and WriteNumber consult for every later number. Errors are returned rather than checked on entry
 * here, so a composite stops at its first failing part and a caller must test each answer.
 */
#include "framework/core/VStreamVIT.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Skipped string characters are read through a buffer of this size.
constexpr int32_t kSkipBuffer = 256;

} // namespace

int32_t VStreamVIT::GetStatus()
{
    return 0;
}

int16_t VStreamVIT::EndReading()
{
    return 0;
}

int16_t VStreamVIT::EndWriting()
{
    return 0;
}

int32_t VStreamVIT::Remaining() const
{
    // A negative answer means the amount left is not known, and GetHandle then skips its size
    // check.
    return -1;
}

void VStreamVIT::SetTransfer(int16_t error, int32_t count)
{
    fLastError = error;
    fLastCount = count;
}

// --- header ---

int16_t VStreamVIT::WriteHeader()
{
    // Cleared first so that the version goes out low byte first: version 3 gives the bytes 0, 0,
    // 3, 0.
    fSwapFlag = 0;
    const uint8_t start[2] = {0, 0};
    int16_t err = WriteBytes(start, 2);
    if (err == 0)
        err = WriteNumber(uint16_t(fVersion), 2);
    return err;
}

int16_t VStreamVIT::ReadHeader()
{
    uint8_t start[2];
    int16_t err = ReadBytes(start, 2);
    if (err != 0)
        return err;
    // Has to be set before the version is read, since the version is itself in the writer's order.
    // The second start byte is read but not used.
    fSwapFlag = start[0];
    int16_t version = 0;
    err = GetWord(&version);
    if (err == 0)
        fVersion = version;
    return err;
}

// --- numbers ---

// Little-endian as this program writes; big-endian when the flag says the
// writer used the other order.
int16_t VStreamVIT::ReadNumber(void* out, int32_t size)
{
    // Room for 4 bytes, so size must be 2 or 4. The loop takes the most significant byte first: 34
    // 12 (hex) with the flag clear gives 0x1234, and so does 12 34 with it set.
    uint8_t bytes[4];
    int16_t err = ReadBytes(bytes, size);
    if (err != 0)
        return err;
    uint32_t value = 0;
    for (int32_t i = 0; i < size; ++i) {
        int32_t index = fSwapFlag != 0 ? i : size - 1 - i;
        value = (value << 8) | bytes[index];
    }
    if (size == 2) {
        uint16_t v16 = uint16_t(value);
        std::memcpy(out, &v16, 2);
    } else {
        std::memcpy(out, &value, 4);
    }
    return 0;
}

int16_t VStreamVIT::WriteNumber(uint32_t value, int32_t size)
{
    uint8_t bytes[4];
    for (int32_t i = 0; i < size; ++i) {
        // Shifting picks bytes by value, so the output does not depend on the machine's own byte
        // order.
        uint8_t b = uint8_t(value >> (8 * i));
        bytes[fSwapFlag != 0 ? size - 1 - i : i] = b;
    }
    return WriteBytes(bytes, size);
}

int16_t VStreamVIT::PutByte(uint8_t value)
{
    return WriteBytes(&value, 1);
}

int16_t VStreamVIT::GetByte(uint8_t* out)
{
    uint8_t value = 0;
    int16_t err = ReadBytes(&value, 1);
    if (err == 0 && out != nullptr)
        *out = value;
    return err;
}

int16_t VStreamVIT::PutWord(int16_t value)
{
    return WriteNumber(uint16_t(value), 2);
}

int16_t VStreamVIT::GetWord(int16_t* out)
{
    int16_t value = 0;
    int16_t err = ReadNumber(&value, 2);
    if (err == 0 && out != nullptr)
        *out = value;
    return err;
}

int16_t VStreamVIT::PutLong(int32_t value)
{
    return WriteNumber(uint32_t(value), 4);
}

int16_t VStreamVIT::GetLong(int32_t* out)
{
    int32_t value = 0;
    int16_t err = ReadNumber(&value, 4);
    if (err == 0 && out != nullptr)
        *out = value;
    return err;
}

int16_t VStreamVIT::PutRect(const Rect& rect)
{
    int16_t err = PutWord(rect.top);
    if (err == 0)
        err = PutWord(rect.left);
    if (err == 0)
        err = PutWord(rect.bottom);
    if (err == 0)
        err = PutWord(rect.right);
    return err;
}

int16_t VStreamVIT::GetRect(Rect* out)
{
    // Filled locally, so a rectangle that is cut short leaves *out unchanged.
    Rect rect{};
    int16_t err = GetWord(&rect.top);
    if (err == 0)
        err = GetWord(&rect.left);
    if (err == 0)
        err = GetWord(&rect.bottom);
    if (err == 0)
        err = GetWord(&rect.right);
    if (err == 0 && out != nullptr)
        *out = rect;
    return err;
}

// --- strings and blocks ---

int16_t VStreamVIT::PutPString(const unsigned char* string)
{
    int16_t length = string != nullptr ? string[0] : 0;
    int16_t err = PutWord(length);
    if (err == 0 && length > 0)
        err = WriteBytes(string + 1, length);
    return err;
}

int16_t VStreamVIT::GetPString(unsigned char* out, int16_t maximum)
{
    int16_t stored = 0;
    int16_t err = GetWord(&stored);
    if (err != 0)
        return err;
    // Taken as unsigned so that lengths from 32768 up do not turn negative. With 300 stored and a
    // maximum of 31, 31 characters are kept and the other 269 are dropped in reads of 256 and 13,
    // leaving the stream at the next item.
    int32_t length = uint16_t(stored);
    int32_t limit = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
    int32_t take = length < limit ? length : limit;

    unsigned char text[256];
    text[0] = uint8_t(take);
    if (take > 0) {
        err = ReadBytes(text + 1, take);
        if (err != 0)
            return err;
    }
    // The characters beyond the maximum are read and dropped.
    for (int32_t rest = length - take; rest > 0;) {
        uint8_t skipped[kSkipBuffer];
        int32_t n = rest < kSkipBuffer ? rest : kSkipBuffer;
        err = ReadBytes(skipped, n);
        if (err != 0)
            return err;
        rest -= n;
    }
    // Reached only when the whole string was read. out needs room for maximum + 1 bytes, the extra
    // one being the length byte.
    if (out != nullptr)
        std::memcpy(out, text, size_t(take) + 1);
    return 0;
}

int16_t VStreamVIT::PutHandle(Handle h)
{
    // A null handle is written as size 0, so a reader cannot tell it from an empty one.
    int32_t size = h != nullptr ? TbGetHandleSize(h) : 0;
    int16_t err = PutLong(size);
    if (err == 0 && size > 0) {
        HandleLockGuard lock(h);
        err = WriteBytes(lock.Data(), size);
    }
    return err;
}

int16_t VStreamVIT::GetHandle(Handle* out)
{
    if (out != nullptr)
        *out = nullptr;
    int32_t size = 0;
    int16_t err = GetLong(&size);
    if (err != 0)
        return err;
    int32_t remaining = Remaining();
    if (remaining >= 0 && size > remaining) {
        // A size beyond the data: nothing is allocated for it.
        SetTransfer(kStreamVITEndOfData, 0);
        return kStreamVITEndOfData;
    }
    Handle h = TbNewHandle(size);
    // Size 0 ends here as well: no bytes are read, the handle just made is passed on, and the
    // answer is TbMemError's.
    if (h == nullptr || size < 1) {
        err = TbMemError();
        if (out != nullptr)
            *out = h;
        else if (h != nullptr)
            TbDisposeHandle(h);
        return err;
    }
    {
        HandleLockGuard lock(h);
        err = ReadBytes(lock.Data(), size);
    }
    // With no out, the block is still read so that the stream moves past it, then disposed of. On
    // success the caller owns the handle; after a failed read *out stays null.
    if (err != 0 || out == nullptr) {
        TbDisposeHandle(h);
        return err;
    }
    *out = h;
    return 0;
}
