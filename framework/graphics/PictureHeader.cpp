/*
 * Computes frame sizes from a frame read, which first turns a big-endian header through the swap.
 */
#include "framework/graphics/PictureHeader.h"

#include "framework/core/ByteSwap.h"

#include <algorithm>
#include <cstring>

void SwapPictHeader(void* bytes, uint32_t size)
{
    if (bytes == nullptr || HostByteOrder() == kByteOrderBig)
        return;
    // An odd last byte is left alone: 7 bytes turn 3 words. Larger blocks stop at 5, before the
    // opcodes.
    SwapBytes16Array(bytes, int32_t(std::min<uint32_t>(size / 2, kPictHeaderWords)));
}

bool ReadPictFrame(const void* bytes, uint32_t size, bool bigEndian, PictFrame* frame)
{
    if (bytes == nullptr || size < kPictHeaderSize || frame == nullptr)
        return false;
    uint8_t header[kPictHeaderSize];
    // Swapping a copy leaves the caller's bytes unchanged.
    std::memcpy(header, bytes, kPictHeaderSize);
    if (bigEndian)
        SwapPictHeader(header, kPictHeaderSize);
    int16_t words[kPictHeaderWords];
    std::memcpy(words, header, sizeof words);
    *frame = {words[1], words[2], words[3], words[4]};
    return true;
}

void GetPictFrameSize(const void* bytes, uint32_t size, bool bigEndian, int32_t* width, int32_t* height)
{
    PictFrame frame {};
    bool known = ReadPictFrame(bytes, size, bigEndian, &frame);
    // Left -32768 and right 32767 give 65535 in 32 bits; a reversed frame gives a negative width.
    if (width != nullptr)
        *width = known ? int32_t(frame.right) - frame.left : 0;
    if (height != nullptr)
        *height = known ? int32_t(frame.bottom) - frame.top : 0;
}
