// Field-by-field reading and writing in the wire order; numbers are copied
// byte by byte, never through a cast of the buffer.
#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"

#include <cstring>

// Null data or a length of zero or less makes an empty reader: Remaining is 0, so any read of a
// byte or more fails.
WireReader::WireReader(const uint8_t* data, int32_t length, bool swap)
    : fData(data), fLength(data != nullptr && length > 0 ? length : 0), fSwap(swap)
{
}

bool WireReader::GetBytes(void* out, int32_t count)
{
    // Comparing with what remains, not adding count to the position, keeps a huge count from the
    // payload from overflowing.
    if (count < 0 || count > Remaining())
        return false;
    // An empty reader may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(out, fData + fPosition, size_t(count));
    fPosition += count;
    return true;
}

bool WireReader::Skip(int32_t count)
{
    if (count < 0 || count > Remaining())
        return false;
    fPosition += count;
    return true;
}

bool WireReader::GetU8(uint8_t* out)
{
    return GetBytes(out, 1);
}

bool WireReader::GetU16(uint16_t* out)
{
    uint16_t value;
    // The bytes land in a local first, so a failed read leaves the caller's value as it was.
    if (!GetBytes(&value, 2))
        return false;
    *out = fSwap ? SwapBytes16(value) : value;
    return true;
}

bool WireReader::GetS16(int16_t* out)
{
    uint16_t value;
    if (!GetU16(&value))
        return false;
    *out = int16_t(value);
    return true;
}

bool WireReader::GetU32(uint32_t* out)
{
    uint32_t value;
    if (!GetBytes(&value, 4))
        return false;
    *out = fSwap ? SwapBytes32(value) : value;
    return true;
}

bool WireReader::GetS32(int32_t* out)
{
    uint32_t value;
    if (!GetU32(&value))
        return false;
    *out = int32_t(value);
    return true;
}

namespace {

// The room a writer starts with: a usual request or reply is written whole
// without its buffer growing (one allocation, not one per doubling).
constexpr size_t kFirstRoom = 256;

} // namespace

WireWriter::WireWriter(bool swap) : fSwap(swap)
{
    fBytes.reserve(kFirstRoom);
}

void WireWriter::PutBytes(const void* data, int32_t count)
{
    if (count <= 0 || data == nullptr)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    fBytes.insert(fBytes.end(), bytes, bytes + count);
}

void WireWriter::PutU8(uint8_t value)
{
    fBytes.push_back(value);
}

void WireWriter::PutU16(uint16_t value)
{
    // The value is swapped before its bytes are copied in memory order: with swap on, a
    // little-endian machine writes 0x0102 as 01 02.
    if (fSwap)
        value = SwapBytes16(value);
    PutBytes(&value, 2);
}

void WireWriter::PutS16(int16_t value)
{
    PutU16(uint16_t(value));
}

void WireWriter::PutU32(uint32_t value)
{
    if (fSwap)
        value = SwapBytes32(value);
    PutBytes(&value, 4);
}

void WireWriter::PutS32(int32_t value)
{
    PutU32(uint32_t(value));
}

void WireWriter::PatchU32(int32_t offset, uint32_t value)
{
    // All four bytes must have been written already, as a patch never grows the buffer: with 10
    // bytes written, 6 is the last offset accepted. Widening to size_t first keeps the sum from
    // overflowing.
    if (offset < 0 || size_t(offset) + 4 > fBytes.size())
        return;
    if (fSwap)
        value = SwapBytes32(value);
    // The offset need not be a multiple of four, so the value is copied bytewise.
    std::memcpy(fBytes.data() + offset, &value, 4);
}
