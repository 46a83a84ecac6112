// The offscreen painter: a bitmap selected into a memory device context
// made at construction and undone at destruction, and its picture writer.
// The picture is QuickDraw PICT version 2: its five header words in the
// machine's (little-endian) order as pictures in toolbox handles keep
// them, everything after big-endian; 2- to 8-bit pixels as a packed-bits
// rectangle with the colour table, 16 bits as a direct rectangle of 5-5-5
// words, 24 and 32 bits as a direct rectangle of packed red, green and
// blue planes.
#include "framework/graphics/VOffscreenPainter.h"

#include "framework/core/VHandleStream.h"
#include "framework/graphics/VPictData.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPalette.h"

#include <algorithm>

namespace {

constexpr int32_t kScreenDepth = 32;

int32_t ColorTableSize(int32_t depth)
{
    switch (depth) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool IsSupportedDepth(int32_t depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// The bytes of the picture, numbers big-endian.
class PictBytes {
public:
    void Byte(uint32_t value) { fBytes.push_back(uint8_t(value)); }
    void Word(uint32_t value)
    {
        Byte(value >> 8);
        Byte(value);
    }
    void Long(uint32_t value)
    {
        Word(value >> 16);
        Word(value);
    }
    void LittleWord(uint32_t value)
    {
        Byte(value);
        Byte(value >> 8);
    }
    void Bytes(const uint8_t* data, size_t count) { fBytes.insert(fBytes.end(), data, data + count); }
    void Rect(int32_t top, int32_t left, int32_t bottom, int32_t right)
    {
        Word(uint32_t(top));
        Word(uint32_t(left));
        Word(uint32_t(bottom));
        Word(uint32_t(right));
    }
    std::vector<uint8_t>& Data() { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// Apple's PackBits: runs of three or more equal bytes as (1 - n, byte),
// everything else as literal groups (n - 1, bytes), at most 128 a group.
std::vector<uint8_t> PackBits(const uint8_t* data, size_t count)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(1 - int32_t(run)));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal group up to the next run of three or the limit.
        size_t start = i;
        size_t length = 0;
        while (i < count && length < 128) {
            if (i + 2 < count && data[i] == data[i + 1] && data[i] == data[i + 2])
                break;
            ++i;
            ++length;
        }
        out.push_back(uint8_t(length - 1));
        out.insert(out.end(), data + start, data + start + length);
    }
    return out;
}

void PutPackedRow(PictBytes& out, const std::vector<uint8_t>& row, int32_t rowBytes)
{
    std::vector<uint8_t> packed = PackBits(row.data(), row.size());
    if (rowBytes > 250)
        out.Word(uint32_t(packed.size()));
    else
        out.Byte(uint32_t(packed.size()));
    out.Bytes(packed.data(), packed.size());
}

// The pixel map record after the row bytes and bounds.
void PutPixMap(PictBytes& out, int32_t packType, int32_t pixelType, int32_t pixelSize, int32_t components,
    int32_t componentSize)
{
    out.Word(0);                    // version
    out.Word(uint32_t(packType));
    out.Long(0);                    // pack size
    out.Long(0x00480000);           // 72 dpi across
    out.Long(0x00480000);           // and down
    out.Word(uint32_t(pixelType));
    out.Word(uint32_t(pixelSize));
    out.Word(uint32_t(components));
    out.Word(uint32_t(componentSize));
    out.Long(0);                    // plane bytes
    out.Long(0);                    // colour table
    out.Long(0);                    // reserved
}

// The picture's fields: the frame and the bounds are signed 16-bit, the
// row bytes 14 bits (the top two bits are flags).
constexpr int32_t kMaxPictCoordinate = INT16_MAX;
constexpr int32_t kMaxPictRowBytes = 0x3FFF;

// The row bytes the image opcode stores for a bitmap of this width (0 for
// the 1-bit depth, which writes no image): indexed rows are padded to 32
// bits as device-independent rows are, then to an even count.
int64_t PictRowBytes(int32_t depth, int32_t width, int32_t bitmapWidth)
{
    if (depth == 2 || depth == 4 || depth == 8)
        return ((int64_t(bitmapWidth) * depth + 31) / 32 * 4 + 1) & ~int64_t(1);
    if (depth == 16)
        return int64_t(width) * 2;
    if (depth == 24 || depth == 32)
        return int64_t(width) * 4;
    return 0;
}

} // namespace

VOffscreenPainter::VOffscreenPainter(int32_t width, int32_t height, int32_t depth)
    : fWidth(width), fHeight(height), fDepth(depth == 0 ? kScreenDepth : depth)
{
    if (!IsSupportedDepth(fDepth))
        return;
    const int32_t tableSize = ColorTableSize(fDepth);
    if (tableSize == 2) {
        fColorTable = {0xFFFFFF, 0x000000};
    } else if (tableSize > 0) {
        fColorTable.assign(size_t(tableSize), 0);
        const TbPalette* palette = TbLayerPalette();
        if (palette == nullptr)
            palette = TbDefaultPalette();
        std::vector<TbPaletteEntry> entries(static_cast<size_t>(tableSize));
        const int32_t copied = TbGetPaletteEntries(palette, 0, tableSize, entries.data());
        for (int32_t i = 0; i < copied; ++i)
            fColorTable[size_t(i)] = uint32_t(entries[size_t(i)].red) | (uint32_t(entries[size_t(i)].green) << 8)
                | (uint32_t(entries[size_t(i)].blue) << 16);
    }
    // A new surface is white, as a new device-independent bitmap's table
    // entry 0 is for the 1-bit kind.
    if (!fSurface.Create(std::max(width, int32_t(8)), std::max(height, int32_t(1)), /*white=*/true))
        return;
    AttachDC(fSurface.DC());
}

VOffscreenPainter::~VOffscreenPainter()
{
    Detach(true);
}

int32_t VOffscreenPainter::GetBufferWidth() const
{
    return fWidth;
}

int32_t VOffscreenPainter::GetBufferHeight() const
{
    return fHeight;
}

uint8_t VOffscreenPainter::SetBlendAlpha(uint8_t alpha)
{
    const uint8_t previous = fBlendAlpha;
    fBlendAlpha = alpha;
    return previous;
}

int32_t VOffscreenPainter::ColorIndexOf(uint32_t pixel) const
{
    const int32_t red = int32_t((pixel >> 16) & 0xFF);
    const int32_t green = int32_t((pixel >> 8) & 0xFF);
    const int32_t blue = int32_t(pixel & 0xFF);
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < fColorTable.size(); ++i) {
        const uint32_t colour = fColorTable[i];
        const int32_t dr = red - int32_t(colour & 0xFF);
        const int32_t dg = green - int32_t((colour >> 8) & 0xFF);
        const int32_t db = blue - int32_t((colour >> 16) & 0xFF);
        const int64_t distance = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int32_t(i);
            if (distance == 0)
                break;
        }
    }
    return best;
}

VPictData* VOffscreenPainter::MakePictData() const
{
    if (fSurface.Bitmap() == nullptr)
        return nullptr;
    const int32_t bitmapWidth = NativeBitmapWidth(fSurface.Bitmap());
    const int32_t bitmapHeight = NativeBitmapHeight(fSurface.Bitmap());
    const int32_t width = std::clamp(fWidth, int32_t(0), bitmapWidth);
    const int32_t height = std::clamp(fHeight, int32_t(0), bitmapHeight);
    const uint32_t* pixels = NativeBitmapPixels(fSurface.Bitmap());
    if (pixels == nullptr)
        return nullptr;

    // A bitmap the picture's 16-bit frame or 14-bit row bytes cannot hold
    // is refused before anything is written.
    const int64_t rowBytes = PictRowBytes(fDepth, width, bitmapWidth);
    if (width > kMaxPictCoordinate || height > kMaxPictCoordinate || rowBytes > kMaxPictRowBytes)
        return nullptr;

    PictBytes out;
    out.LittleWord(0);                  // picSize
    out.LittleWord(0);                  // picFrame top, left, bottom, right
    out.LittleWord(0);
    out.LittleWord(uint32_t(height));
    out.LittleWord(uint32_t(width));
    out.Word(0x0011);
    out.Word(0x02FF);
    out.Word(0x0C00);
    out.Long(0xFFFFFFFF);
    out.Long(0);
    out.Long(0);
    out.Long(uint32_t(width) << 16);
    out.Long(uint32_t(height) << 16);
    out.Long(0);
    out.Word(0x0001);                   // clip region
    out.Word(10);
    out.Rect(0, 0, height, width);

    const size_t bitmapRow = size_t(bitmapWidth);
    if (fDepth == 2 || fDepth == 4 || fDepth == 8) {
        out.Word(0x0098);
        out.Word(uint32_t(rowBytes) | 0x8000);
        out.Rect(0, 0, height, width);
        PutPixMap(out, 0, 0, fDepth, 1, fDepth);
        out.Long(0);                    // colour table seed
        out.Word(0);                    // flags
        out.Word(uint32_t(fColorTable.size() - 1));
        for (size_t i = 0; i < fColorTable.size(); ++i) {
            const uint32_t colour = fColorTable[i];
            out.Word(uint32_t(i));
            out.Word((colour & 0xFF) * 257);
            out.Word(((colour >> 8) & 0xFF) * 257);
            out.Word(((colour >> 16) & 0xFF) * 257);
        }
        out.Rect(0, 0, height, width);
        out.Rect(0, 0, height, width);
        out.Word(0);                    // copy mode
        const int32_t perByte = 8 / fDepth;
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (int32_t y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            const uint32_t* source = pixels + size_t(y) * bitmapRow;
            for (int32_t x = 0; x < bitmapWidth && x / perByte < rowBytes; ++x) {
                const uint32_t index = uint32_t(ColorIndexOf(source[x]));
                const int32_t shift = 8 - fDepth * (x % perByte + 1);
                row[size_t(x / perByte)] |= uint8_t(index << shift);
            }
            if (rowBytes > 7)
                PutPackedRow(out, row, int32_t(rowBytes));
            else
                out.Bytes(row.data(), row.size());
        }
    } else if (fDepth == 16 || fDepth == 24 || fDepth == 32) {
        out.Word(0x009A);
        out.Long(0x000000FF);           // base address
        out.Word(uint32_t(rowBytes) | 0x8000);
        out.Rect(0, 0, height, width);
        if (fDepth == 16)
            PutPixMap(out, 1, 16, 16, 3, 5);
        else
            PutPixMap(out, 4, 16, 32, 3, 8);
        out.Rect(0, 0, height, width);
        out.Rect(0, 0, height, width);
        out.Word(0);
        std::vector<uint8_t> planes(static_cast<size_t>(width) * 3);
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* source = pixels + size_t(y) * bitmapRow;
            if (fDepth == 16) {
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t p = source[x];
                    out.Word((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F));
                }
                continue;
            }
            if (rowBytes < 8) {
                // Rows under 8 bytes are stored as they are, a pixel as
                // its four bytes (QuickDraw packs only longer rows).
                for (int32_t x = 0; x < width; ++x)
                    out.Long(source[x] & 0x00FFFFFFu);
                continue;
            }
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = source[x];
                planes[size_t(x)] = uint8_t(p >> 16);
                planes[size_t(width + x)] = uint8_t(p >> 8);
                planes[size_t(2 * width + x)] = uint8_t(p);
            }
            PutPackedRow(out, planes, int32_t(rowBytes));
        }
    } else if (fDepth != 1) {
        return nullptr;
    }
    if (out.Data().size() % 2 != 0)
        out.Byte(0);
    out.Word(0x00FF);

    Handle handle = nullptr;
    VHandleStream stream(&handle);
    int16_t error = stream.OpenWriting();
    if (error == 0)
        error = stream.PutData(out.Data().data(), uint32_t(out.Data().size()));
    const int16_t closeError = stream.CloseWriting(true);
    if (error == 0)
        error = closeError;
    if (error != 0 || handle == nullptr) {
        if (handle != nullptr)
            TbDisposeHandle(handle);
        return nullptr;
    }
    return new VPictData(handle, true);
}
