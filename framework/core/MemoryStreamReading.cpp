/*
 * Bounds-checked reads, searches and position arithmetic on a memory block; no state is kept here,
 * so the caller passes in position, count and error word and stores what comes back.
 */
#include "framework/core/MemoryStreamReading.h"

#include "framework/core/VStream.h"

#include <cstring>

int16_t ReadBytesAt(const char* data, uint32_t size, uint32_t* pos, void* buffer, uint32_t* count)
{
    if (data == nullptr || *pos > size) {
        *count = 0;
        return kStreamErrEnd;
    }
    int16_t err = kStreamNoErr;
    uint32_t remaining = size - *pos;
    // With size 10, position 8 and 5 bytes asked, 2 are copied, the position becomes 10 and the
    // answer is kStreamErrEnd.
    if (*count > remaining) {
        *count = remaining;
        err = kStreamErrEnd;
    }
    if (*count > 0)
        std::memcpy(buffer, data + *pos, *count);
    *pos += *count;
    return err;
}

int32_t ReportedStreamPos(bool open, int16_t error, uint32_t pos)
{
    if (!open || error > kStreamErrEnd)
        return -1;
    return int32_t(pos);
}

uint32_t OffsetStreamPos(uint32_t pos, int32_t delta)
{
    // Widened to 64 bits so that a result below zero shows: 10 moved by -25 is -15, answered as 0.
    int64_t moved = int64_t(pos) + delta;
    return moved < 0 ? 0 : uint32_t(moved);
}

uint32_t FindInStreamBytes(bool open, int16_t error, const char* data, uint32_t pos, uint32_t size,
    const void* pattern, uint32_t length)
{
    if (error != 0 || !open)
        return 0;
    if (data == nullptr || pos > size || size - pos < length)
        return 0;
    for (uint32_t offset = pos; offset + length <= size; ++offset) {
        if (std::memcmp(data + offset, pattern, length) == 0)
            return offset + 1;
    }
    return 0;
}
