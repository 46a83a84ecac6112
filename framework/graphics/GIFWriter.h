// The GIF writer: a QuickDraw picture drawn into an 8-bit offscreen world
// with the default colour table and encoded as a single-image GIF file of
// the picture's frame size, with the variable-length-code LZW of the GIF
// format; our own encoder, no library. One encoding at a time (the
// encoder's tables are module state; nothing here yields).
#pragma once

#include "platform/toolbox/TbTypes.h"

class VHandleStream;

// GIFEncode's errors: its 16-bit size fields cannot hold the image, or the
// image or its colour table is empty (nothing is written then).
constexpr int16_t kGIFErrSize = -50;

// 8-bit pixels read row after row from the top, width pixels from each
// row, rows rowBytes apart (the row bytes' two flag bits are masked off).
struct GIFPixels {
    const uint8_t* base = nullptr;
    int32_t rowBytes = 0;
};

// The picture (a toolbox handle, header words in the machine's order) as
// the bytes of a GIF89a file in a new toolbox handle the caller owns; null
// when the picture is too short to hold a frame, its frame is empty, the
// world or the output cannot be made, or the output could not grow.
Handle WriteGIF(Handle picture);

// Writes one complete GIF stream: GIF89a with a graphic control extension
// when transparent >= 0 (the first pixel's colour when it is white, else
// the table's first white entry, else the index transparent), GIF87a
// without; 16-bit values little-endian. table holds tableCount colours
// 0xFFRRGGBB (1 to 256); the file's table has the next power of two of
// entries, black past the given ones, and pixels are taken modulo that
// size. 0, or kGIFErrSize before anything is written; a failure to grow
// the output stays the stream's sticky error.
int16_t GIFEncode(VHandleStream& output, int32_t width, int32_t height, bool interlace, int32_t background,
    int32_t transparent, const uint32_t* table, int32_t tableCount, const GIFPixels& pixels);
