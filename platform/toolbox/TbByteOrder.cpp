/*
 * Works through unsigned char pointers, so an item is never read as a wider type; the two range
 * routines step through the block and pass each item to the single-item swaps.
 */
#include "platform/toolbox/TbByteOrder.h"


void TbSwapShortInPlace(void* p)
{
    auto* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void TbSwapLongInPlace(void* p)
{
    auto* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

void TbSwapLongArray(void* p, int32_t byteCount)
{
    auto* b = static_cast<unsigned char*>(p);
    // With byteCount 10, i takes 0 and 4; at 8 the test 12 <= 10 fails.
    for (int32_t i = 0; i + 4 <= byteCount; i += 4)
        TbSwapLongInPlace(b + i);
}

void TbSwapShortsInRange(void* p, int32_t byteCount)
{
    auto* b = static_cast<unsigned char*>(p);
    for (int32_t i = 0; i + 2 <= byteCount; i += 2)
        TbSwapShortInPlace(b + i);
}
