// Device-independent bitmaps (DIBs) of the native drawing layer: reading
// and writing the pixels of a bitmap through the published BITMAPINFO
// layout (little-endian), and drawing a DIB stretched onto a device
// context. These readers take bytes from outside (pictures, metafile
// records, the clipboard): every size is checked against the bytes given
// before anything is allocated or copied.
//
// Formats: a BITMAPINFOHEADER of 40 bytes or a larger version header (its
// size field says how long, at most 124 bytes) followed, for 16 and 32 bits
// per pixel with BI_BITFIELDS and the 40-byte header, by three 32-bit masks
// (red, green, blue; each a run of contiguous bits), then the colour table
// of RGBQUAD entries (blue, green, red, reserved): biClrUsed entries, or
// 2^depth when it is 0 and the depth is 8 or less. Depths 1, 4, 8 (indexed),
// 16 (5-5-5 without masks), 24 (blue, green, red) and 32 (blue, green, red,
// alpha) bits per pixel, uncompressed (BI_RGB) or with masks; run-length
// compression and palette-index colour tables are refused. Rows are padded
// to four bytes and stored bottom-up for a positive height, top-down for a
// negative one. Width and height are limited to kNativeBitmapMaxSide.
//
// Pixels: a 32-bit DIB pixel keeps its fourth byte as the bitmap pixel's
// alpha (what per-pixel alpha blending reads); other depths give opaque
// pixels. 16-bit components widen by repeating their high bits (5 bits v
// become v << 3 | v >> 2), so they come back unchanged.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

constexpr int16_t kNativeDibNoError = 0;
constexpr int16_t kNativeDibBadArgument = -1;     // null object or buffer, scans outside the bitmap
constexpr int16_t kNativeDibBadHeader = -2;       // sizes or fields that describe no valid DIB
constexpr int16_t kNativeDibTruncated = -3;       // fewer bytes than the header or the rows need
constexpr int16_t kNativeDibUnsupported = -4;     // compression or colour usage not handled
constexpr int16_t kNativeDibNoMemory = -5;

constexpr uint32_t kNativeDibInfoHeaderSize = 40;
constexpr uint32_t kNativeDibRgb = 0;            // biCompression values
constexpr uint32_t kNativeDibBitfields = 3;

// What a header says, as read and checked.
struct NativeDibFormat {
    int32_t width = 0;
    int32_t height = 0;           // positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t masks[3] = {};       // red, green, blue
    uint32_t colorCount = 0;
    uint32_t colors[256] = {};    // table entries as pixels 0xFFRRGGBB
    uint32_t infoBytes = 0;       // header, masks and table: where packed bits start
    uint32_t rowBytes = 0;
    uint64_t imageBytes = 0;      // rowBytes * height
};

// Reads the header, masks and colour table from the bytes.
int16_t NativeDibReadFormat(const void* info, uint32_t infoSize, NativeDibFormat* out);

// Writes scanCount scan lines of the DIB, starting at DIB scan line
// startScan (counted from the bottom row for a bottom-up DIB, from the top
// for a top-down one), into the bitmap's rows; columns beyond the bitmap
// are dropped and scans beyond it refused. The number of lines written
// goes to scansDone. A monochrome bitmap takes white where the colour's
// components sum to 384 or more.
int16_t NativeBitmapSetDibBits(NativeBitmapRef bitmap, int32_t startScan, int32_t scanCount, const void* bits,
    uint32_t bitsSize, const void* info, uint32_t infoSize, int32_t* scansDone);

// Reads scan lines the other way. The header at the start of info (its
// width, height, depth and compression) says the format wanted; for depths
// of 8 bits and less the colour table after it is the caller's when its
// biClrUsed is not 0 (each pixel takes the nearest entry), else the layer
// writes its own: black and white for 1 bit, the 16 VGA colours for 4 bits,
// those followed by a 6 x 6 x 6 cube and 24 greys for 8 bits. Without bits
// only the header (biSizeImage) and the table are filled in.
int16_t NativeBitmapGetDibBits(NativeBitmapRef bitmap, int32_t startScan, int32_t scanCount, void* bits,
    uint32_t bitsSize, void* info, uint32_t infoSize, int32_t* scansDone);

// A new colour bitmap of the DIB's size holding its pixels.
int16_t NativeBitmapCreateFromDib(const void* info, uint32_t infoSize, const void* bits, uint32_t bitsSize,
    NativeBitmapRef* out);

// Draws the source rectangle of the DIB (DIB coordinates: for a bottom-up
// DIB the source y counts from the bottom row) stretched onto the
// destination rectangle with the raster operation, by NativeDCStretchBlt's
// rules (a one-bit DIB uses its colour table, not the DC's colours).
int16_t NativeDCStretchDib(NativeDCRef dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
    int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits, uint32_t bitsSize,
    const void* info, uint32_t infoSize, uint32_t rop);
