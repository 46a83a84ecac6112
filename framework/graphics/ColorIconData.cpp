/*
 * Turns the bytes of a stored colour icon into records, and those into 32-bit pixels.
 * ParseColorIcon moves a running offset over the header, the two bit maps and the colour table,
 * and DecodeColorIconPixels builds on its result after narrowing it to the formats it can read.
 * Both work on local values and copy them to the caller at the very end, which is why a failure
 * leaves the outputs alone. The parsed pointers refer to the caller's data and last no longer than
 * it does.
 */
#include "framework/graphics/ColorIconData.h"

#include <utility>

namespace {

// Offsets within the header.
constexpr uint32_t kPixMapRowBytes = 4;
constexpr uint32_t kPixMapBounds = 6;
constexpr uint32_t kPixMapPackType = 16;
constexpr uint32_t kPixMapPackSize = 18;
constexpr uint32_t kPixMapPixelType = 30;
constexpr uint32_t kPixMapPixelSize = 32;
constexpr uint32_t kPixMapComponentCount = 34;
constexpr uint32_t kPixMapComponentSize = 36;
constexpr uint32_t kMaskBitMap = 50;
constexpr uint32_t kOneBitBitMap = 64;
constexpr uint32_t kBitMapRowBytes = 4;
constexpr uint32_t kBitMapBounds = 6;
constexpr uint32_t kColorTableHeaderSize = 8;
constexpr uint32_t kColorTableSizeField = 6;
constexpr uint32_t kColorEntrySize = 8;

// Put together from single bytes, so neither the host's byte order nor alignment matters. The cast
// restores the sign: FF FE gives -2.
int16_t Word(const uint8_t* at)
{
    return int16_t(uint16_t(at[0] << 8 | at[1]));
}

int32_t Long(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
}

// The fields are stored as top, left, bottom, right, the order of Rect itself.
Rect RectAt(const uint8_t* at)
{
    return {Word(at), Word(at + 2), Word(at + 4), Word(at + 6)};
}

// The byte count of a bit map's rows; false for a negative height.
bool BitMapBytes(const ColorIconBitMap& map, uint64_t* out)
{
    // Taken in 32 bits, since two 16-bit edges can lie up to 65535 apart.
    const int32_t height = int32_t(map.bounds.bottom) - map.bounds.top;
    if (height < 0)
        return false;
    *out = uint64_t(uint16_t(map.rowBytes)) * uint64_t(height);
    return true;
}

ColorIconBitMap BitMapAt(const uint8_t* at)
{
    ColorIconBitMap map;
    // The top bit is a flag and not part of the width: 0x8004 means 4 bytes a row. Clearing it
    // also keeps rowBytes from being negative.
    map.rowBytes = int16_t(Word(at + kBitMapRowBytes) & 0x7FFF);
    map.bounds = RectAt(at + kBitMapBounds);
    return map;
}

} // namespace

bool ReadColorIconBounds(const void* data, uint32_t size, Rect* out)
{
    // Needs just the 14 bytes up to the end of the bounds, not the whole header.
    if (data == nullptr || size < kPixMapBounds + 8)
        return false;
    *out = RectAt(static_cast<const uint8_t*>(data) + kPixMapBounds);
    return true;
}

bool ParseColorIcon(const void* data, uint32_t size, ColorIconRecords* out)
{
    if (data == nullptr || size < kColorIconHeaderSize)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    ColorIconRecords records;
    ColorIconPixMap& pix = records.pixMap;
    pix.rowBytes = int16_t(Word(bytes + kPixMapRowBytes) & 0x3FFF);
    pix.bounds = RectAt(bytes + kPixMapBounds);
    pix.packType = Word(bytes + kPixMapPackType);
    pix.packSize = Long(bytes + kPixMapPackSize);
    pix.pixelType = Word(bytes + kPixMapPixelType);
    pix.pixelSize = Word(bytes + kPixMapPixelSize);
    pix.componentCount = Word(bytes + kPixMapComponentCount);
    pix.componentSize = Word(bytes + kPixMapComponentSize);
    // Refuses a negative height alone; empty and oversized icons are left for
    // DecodeColorIconPixels to turn down.
    if (int32_t(pix.bounds.bottom) - pix.bounds.top < 0)
        return false;
    records.mask = BitMapAt(bytes + kMaskBitMap);
    records.bitMap = BitMapAt(bytes + kOneBitBitMap);

    uint64_t offset = kColorIconHeaderSize;
    uint64_t maskBytes = 0, bitMapBytes = 0;
    if (!BitMapBytes(records.mask, &maskBytes) || !BitMapBytes(records.bitMap, &bitMapBytes))
        return false;
    // Both bit pointers are set before their ends are checked. The test below covers them
    // together, since offset has by then passed both bit maps; the 64-bit sum cannot wrap.
    records.mask.bits = bytes + offset;
    offset += maskBytes;
    records.bitMap.bits = bytes + offset;
    offset += bitMapBytes;
    if (offset + kColorTableHeaderSize > size)
        return false;
    // The table stores its count less one: 7 means 8 entries, and -1 means none, which is accepted
    // here.
    const int32_t entryCount = int32_t(Word(bytes + offset + kColorTableSizeField)) + 1;
    if (entryCount < 0)
        return false;
    offset += kColorTableHeaderSize;
    if (offset + uint64_t(entryCount) * kColorEntrySize > size)
        return false;
    pix.colorEntries = bytes + offset;
    pix.entryCount = entryCount;
    offset += uint64_t(entryCount) * kColorEntrySize;
    pix.pixels = bytes + offset;
    // The check above ensures offset <= size, so the difference cannot wrap; it may be zero.
    pix.pixelBytes = uint32_t(size - offset);
    *out = records;
    return true;
}

bool DecodeColorIconPixels(const void* data, uint32_t size, int32_t* width, int32_t* height,
    std::vector<uint32_t>* pixels)
{
    ColorIconRecords icon;
    if (!ParseColorIcon(data, size, &icon))
        return false;
    const ColorIconPixMap& map = icon.pixMap;
    const int32_t w = int32_t(map.bounds.right) - map.bounds.left;
    const int32_t h = int32_t(map.bounds.bottom) - map.bounds.top;
    const int32_t depth = map.pixelSize;
    // Unpacked indexed pixels only: rows of rowBytes bytes in the data.
    if (w <= 0 || h <= 0 || w > kColorIconMaxSide || h > kColorIconMaxSide
        || (depth != 1 && depth != 2 && depth != 4 && depth != 8) || (map.packType != 0 && map.rowBytes >= 8)
        || int64_t(map.rowBytes) * 8 < int64_t(w) * depth || int64_t(map.rowBytes) * h > int64_t(map.pixelBytes)
        || map.entryCount <= 0)
        return false;
    const ColorIconBitMap& mask = icon.mask;
    // A mask that is narrower or lower than the icon is ignored as a whole, and every pixel is
    // then opaque.
    const bool hasMask = mask.bits != nullptr && int64_t(mask.rowBytes) * 8 >= w
        && int32_t(mask.bounds.bottom) - mask.bounds.top >= h;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = map.pixels + size_t(y) * size_t(map.rowBytes);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t bit = uint32_t(x) * uint32_t(depth);
            // Pixels are packed from the high bits down. For x = 5 at depth 2, bit is 10: byte 1,
            // shifted right by 8 - 2 - 2 = 4 and masked with 3.
            const int32_t index = (row[bit / 8] >> (8 - depth - int32_t(bit % 8))) & ((1 << depth) - 1);
            uint32_t colour = 0;
            if (index < map.entryCount) {
                // The entry is found by its position; its value field is not looked at. Bytes 2, 4
                // and 6 are the high bytes of red, green and blue.
                const uint8_t* entry = map.colorEntries + size_t(index) * 8;
                colour = uint32_t(entry[2]) << 16 | uint32_t(entry[4]) << 8 | entry[6];
            }
            bool opaque = true;
            if (hasMask)
                opaque = ((mask.bits[size_t(y) * size_t(mask.rowBytes) + size_t(x / 8)] >> (7 - x % 8)) & 1) != 0;
            out[size_t(y) * size_t(w) + size_t(x)] = (opaque ? 0xFF000000u : 0u) | colour;
        }
    }
    *width = w;
    *height = h;
    *pixels = std::move(out);
    return true;
}
