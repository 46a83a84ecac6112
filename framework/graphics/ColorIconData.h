// The layout of a colour-icon resource ('cicn') as it is stored: big-endian
// fields, an 82-byte header (pixel map of 50 bytes, mask bit map and one-bit
// bit map of 14 bytes each, 4 bytes of data handle), then the mask bits, the
// one-bit image's bits, the colour table (8-byte header, 8 bytes per entry)
// and the pixel data. ParseColorIcon checks every size and count against
// the data's end and answers records whose pointers lie inside the data.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

constexpr uint32_t kColorIconResourceType = FourCC("cicn");
constexpr uint32_t kColorIconHeaderSize = 82;

// A one-bit image: rows of rowBytes bytes, most significant bit first.
struct ColorIconBitMap {
    int16_t rowBytes = 0;          // the flag bits cleared
    Rect bounds = {0, 0, 0, 0};
    const uint8_t* bits = nullptr; // rowBytes * (bottom - top) bytes
};

struct ColorIconPixMap {
    int16_t rowBytes = 0;          // the two flag bits cleared
    Rect bounds = {0, 0, 0, 0};
    int16_t packType = 0;
    int32_t packSize = 0;
    int16_t pixelType = 0;
    int16_t pixelSize = 0;
    int16_t componentCount = 0;
    int16_t componentSize = 0;
    // The colour table's entries (value, red, green, blue: four big-endian
    // 16-bit words each), entryCount of them.
    const uint8_t* colorEntries = nullptr;
    int32_t entryCount = 0;
    // Everything after the colour table; packed pixel maps use part of it.
    const uint8_t* pixels = nullptr;
    uint32_t pixelBytes = 0;
};

struct ColorIconRecords {
    ColorIconPixMap pixMap;
    ColorIconBitMap mask;
    ColorIconBitMap bitMap;
};

// The pixel map's bounds: false when the data is shorter than they need.
bool ReadColorIconBounds(const void* data, uint32_t size, Rect* out);
// False (out untouched) when the header, a bit map's rows, the colour table
// or its entries run past size, or a height or entry count is negative.
bool ParseColorIcon(const void* data, uint32_t size, ColorIconRecords* out);

// The largest width or height of an icon decoded.
constexpr int32_t kColorIconMaxSide = 1024;
// The icon's pixels, 0xAARRGGBB not premultiplied, rows top to bottom: the
// colour table's colour of each pixel (black past the table), transparent
// where a mask that covers the icon is clear. Unpacked indexed pixel maps of
// depth 1, 2, 4 or 8 only, at most kColorIconMaxSide each way; false (out
// untouched) for anything else.
bool DecodeColorIconPixels(const void* data, uint32_t size, int32_t* width, int32_t* height,
    std::vector<uint32_t>* pixels);
