// The five header words of a QuickDraw picture (picture size, then frame
// top, left, bottom, right) and the turning of their byte order between the
// machine's order (pictures in toolbox handles) and big-endian (pictures on
// streams, in files and in QuickTime memory).
#pragma once

#include <cstdint>

constexpr uint32_t kPictHeaderSize = 10;
constexpr int32_t kPictHeaderWords = 5;
// Where the opcodes of a picture start: after the header in memory, after
// the 512-byte file header as well in a picture file.
constexpr uint32_t kPictFileHeaderSize = 512;

struct PictFrame {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Turns the header words between the machine's order and big-endian (each
// call undoes the other; nothing changes on a big-endian machine). A block
// shorter than the header has only its whole words turned.
void SwapPictHeader(void* bytes, uint32_t size);
// The frame of a picture whose header is big-endian or in machine order;
// false (and the frame untouched) when the block is shorter than the header.
bool ReadPictFrame(const void* bytes, uint32_t size, bool bigEndian, PictFrame* frame);
// The frame's width (right - left) and height (bottom - top) the same way;
// 0 and 0 when the block is shorter than the header. Null outputs are
// passed over.
void GetPictFrameSize(const void* bytes, uint32_t size, bool bigEndian, int32_t* width, int32_t* height);
