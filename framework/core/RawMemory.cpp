#include "framework/core/RawMemory.h"

#include <cstring>

void MoveBlock(const void* source, void* destination, int32_t length)
{
    if (length <= 0 || source == destination)
        return;
    // memmove is the overlap-safe copy; for disjoint ranges it is the plain
    // forward copy of words and a tail of bytes.
    std::memmove(destination, source, size_t(length));
}

void FillBlock(void* destination, int32_t length, int32_t value)
{
    if (length <= 0)
        return;
    std::memset(destination, value & 0xFF, size_t(length));
}
