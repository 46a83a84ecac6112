#include "framework/graphics/PictOpcodes.h"

#include "framework/core/VStream.h"

namespace {

constexpr int32_t kUnknown = -1;

// --- reads that never pass the stream's end ---

bool Read8(VStream& s, uint8_t* v)
{
    return s.GetUByte(v) == kStreamNoErr;
}

bool Read16(VStream& s, uint16_t* v)
{
    return s.GetUWord(v) == kStreamNoErr;
}

bool Read32(VStream& s, uint32_t* v)
{
    return s.GetULong(v) == kStreamNoErr;
}

// The bytes left after the position; -1 when the position is unknown.
int64_t BytesLeft(VStream& s)
{
    int32_t pos = s.GetPos();
    if (pos < 0 || s.GetError() != kStreamNoErr)
        return -1;
    return int64_t(s.GetSize()) - pos;
}

bool Skip(VStream& s, int64_t count)
{
    if (count < 0 || count > BytesLeft(s))
        return false;
    while (count > 0) {
        auto step = int32_t(count > INT32_MAX ? INT32_MAX : count);
        if (s.SetPosByOffset(step) != kStreamNoErr)
            return false;
        count -= step;
    }
    return true;
}

// A length read from the data: the bytes that follow, or -1 when they run
// past the stream's end.
int32_t Remaining(VStream& s, int64_t length)
{
    if (length < 0 || length > BytesLeft(s) || length > INT32_MAX)
        return kUnknown;
    return int32_t(length);
}

// Count bytes that follow the current position plus the pad byte that
// brings the next opcode to an even position.
int32_t PaddedToEven(VStream& s, int64_t count)
{
    int32_t pos = s.GetPos();
    if (pos < 0)
        return kUnknown;
    return Remaining(s, count + ((pos + count) & 1));
}

// The answer after data walked to its end: the pad byte, when one follows.
int32_t PadAfterWalk(VStream& s)
{
    int32_t pos = s.GetPos();
    if (pos < 0 || s.GetError() != kStreamNoErr)
        return kUnknown;
    return Remaining(s, pos & 1);
}

// --- pixel images ---

struct PixelImage {
    uint16_t rowBytes = 0;     // with the flag bits
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    bool isPixMap = false;     // the top flag bit: a pixel map, not a bit map
    uint16_t packType = 0;
};

// Row bytes (the flag bits set for a pixel map) and bounds; for a pixel map
// the rest of its 46-byte record, of which the pack type is kept.
bool ReadImageHeader(VStream& s, PixelImage* image, bool alwaysPixMap)
{
    uint16_t bounds[4];
    if (!Read16(s, &image->rowBytes))
        return false;
    for (uint16_t& v : bounds) {
        if (!Read16(s, &v))
            return false;
    }
    image->top = int16_t(bounds[0]);
    image->left = int16_t(bounds[1]);
    image->bottom = int16_t(bounds[2]);
    image->right = int16_t(bounds[3]);
    image->isPixMap = alwaysPixMap || (image->rowBytes & 0x8000) != 0;
    if (!image->isPixMap)
        return true;
    uint16_t version = 0;
    // version, pack type, then pack size 4, resolutions 8, pixel type,
    // pixel size, component count and size 2 each, plane bytes, colour
    // table and reserved 4 each.
    return Read16(s, &version) && Read16(s, &image->packType) && Skip(s, 4 + 8 + 8 + 12);
}

bool SkipColorTable(VStream& s)
{
    uint16_t size = 0;
    if (!Skip(s, 4 + 2) || !Read16(s, &size))
        return false;
    int32_t entries = int32_t(int16_t(size)) + 1;
    return Skip(s, entries > 0 ? int64_t(entries) * 8 : 0);
}

int32_t ImageRows(const PixelImage& image)
{
    int32_t rows = int32_t(image.bottom) - image.top;
    return rows > 0 ? rows : 0;
}

uint32_t ImageRowBytes(const PixelImage& image)
{
    return image.rowBytes & 0x3FFF;
}

// Skips the packed rows: a byte count per row when a row is at most 250
// bytes, a word above, each followed by that many bytes.
bool SkipPackedRows(VStream& s, const PixelImage& image)
{
    uint32_t rowBytes = ImageRowBytes(image);
    int32_t rows = ImageRows(image);
    for (int32_t row = 0; row < rows; ++row) {
        uint32_t length = 0;
        if (rowBytes > 250) {
            uint16_t word = 0;
            if (!Read16(s, &word))
                return false;
            length = word;
        } else {
            uint8_t byte = 0;
            if (!Read8(s, &byte))
                return false;
            length = byte;
        }
        if (!Skip(s, length))
            return false;
    }
    return true;
}

// The bytes of unpacked pixel data, or -1 when the rows are packed. Rows of
// fewer than 8 bytes are never packed; direct pixels of pack type 1 (none)
// and 2 (pad byte dropped: 3 bytes a pixel) are not either.
int64_t UnpackedSize(const PixelImage& image, bool direct)
{
    int64_t rows = ImageRows(image);
    uint32_t rowBytes = ImageRowBytes(image);
    if (rowBytes < 8 || (direct && image.packType == 1))
        return rows * rowBytes;
    if (direct && image.packType == 2) {
        int64_t width = int32_t(image.right) - image.left;
        return rows * (width > 0 ? width * 3 : 0);
    }
    return -1;
}

// Packed bits rectangle and direct bits rectangle: image header (the
// direct form after a 4-byte base address), colour table of a packed pixel
// map, source and destination rectangles, transfer mode, then the rows.
int32_t PixelRectLength(VStream& s, bool direct)
{
    PixelImage image;
    if (direct && !Skip(s, 4))
        return kUnknown;
    if (!ReadImageHeader(s, &image, direct))
        return kUnknown;
    if (!direct && image.isPixMap && !SkipColorTable(s))
        return kUnknown;
    if (!Skip(s, 8 + 8 + 2))
        return kUnknown;
    int64_t unpacked = UnpackedSize(image, direct);
    bool walked = unpacked >= 0 ? Skip(s, unpacked) : SkipPackedRows(s, image);
    return walked ? PadAfterWalk(s) : kUnknown;
}

// Pixel patterns: the pattern type; an RGB pattern (type 2) has its
// one-bit pattern and colour left; any other type its one-bit pattern,
// pixel map, colour table and pixel data.
int32_t PixelPatternLength(VStream& s)
{
    uint16_t type = 0;
    if (!Read16(s, &type))
        return kUnknown;
    if (type == 2)
        return Remaining(s, 8 + 6);
    PixelImage image;
    if (!Skip(s, 8) || !ReadImageHeader(s, &image, /*alwaysPixMap=*/true) || !SkipColorTable(s))
        return kUnknown;
    int64_t unpacked = UnpackedSize(image, /*direct=*/false);
    if (unpacked >= 0)
        return PaddedToEven(s, unpacked);
    return SkipPackedRows(s, image) ? PadAfterWalk(s) : kUnknown;
}

// Text opcodes: the bytes before the count, the count byte, then the text
// and the pad byte that keeps the next opcode on an even position.
int32_t TextLength(VStream& s, int32_t skipped)
{
    uint8_t count = 0;
    if (!Skip(s, skipped) || !Read8(s, &count))
        return kUnknown;
    return PaddedToEven(s, count);
}

bool InRange(uint16_t op, uint16_t first, uint16_t last)
{
    return op >= first && op <= last;
}

// Opcodes whose data has a fixed length; -1 for the others.
int32_t FixedLength(uint16_t op)
{
    if (op == 0x0000 || InRange(op, 0x0017, 0x0019) || op == 0x001C || op == 0x001E || InRange(op, 0x0038, 0x003F)
        || InRange(op, 0x0048, 0x004F) || InRange(op, 0x0058, 0x005F) || InRange(op, 0x0078, 0x007F)
        || InRange(op, 0x0088, 0x008F) || op == 0x00CF || op == 0x0B00 || op == 0x8000 || op == 0x80FF)
        return 0;
    if (InRange(op, 0x0003, 0x0005) || op == 0x0008 || op == 0x000D || op == 0x0011 || op == 0x0015
        || op == 0x0016 || op == 0x0023 || op == 0x00A0 || op == 0x0100 || op == 0x01FF)
        return 2;
    if (op == 0x0006 || op == 0x0007 || op == 0x000B || op == 0x000C || op == 0x000E || op == 0x000F
        || op == 0x0021 || InRange(op, 0x0068, 0x006F) || op == 0x0200 || op == 0x02FF)
        return 4;
    if (op == 0x001A || op == 0x001B || op == 0x001D || op == 0x001F || op == 0x0022)
        return 6;
    if (op == 0x0002 || op == 0x0009 || op == 0x000A || op == 0x0010 || op == 0x0020 || op == 0x002E
        || InRange(op, 0x0030, 0x0037) || InRange(op, 0x0040, 0x0047) || InRange(op, 0x0050, 0x0057))
        return 8;
    if (op == 0x002D)
        return 10;
    if (InRange(op, 0x0060, 0x0064) || op == 0x0067)
        return 12;
    if (op == 0x0BFF)
        return 22;
    if (op == 0x0C00 || op == 0x0C01)
        return 24;
    if (op == 0x7F00 || op == 0x7FFF)
        return 254;
    return -1;
}

} // namespace

int32_t PictOpcodeDataLength(VStream& s, uint16_t op)
{
    int32_t fixed = FixedLength(op);
    if (fixed >= 0)
        return Remaining(s, fixed);

    // Region and polygon: their 16-bit size counts itself.
    if (op == 0x0001 || InRange(op, 0x0070, 0x0077) || InRange(op, 0x0080, 0x0087)) {
        uint16_t size = 0;
        if (!Read16(s, &size) || size < 2)
            return kUnknown;
        return Remaining(s, size - 2);
    }
    // Reserved opcodes with a 16-bit length.
    if (InRange(op, 0x0024, 0x0027) || op == 0x002F || InRange(op, 0x0092, 0x0097)
        || InRange(op, 0x009C, 0x009F) || op == 0x00A2 || op == 0x00AF) {
        uint16_t length = 0;
        return Read16(s, &length) ? Remaining(s, length) : kUnknown;
    }
    if (op == kPictOpLongComment) {
        uint16_t kind = 0, length = 0;
        if (!Read16(s, &kind) || !Read16(s, &length))
            return kUnknown;
        return Remaining(s, length);
    }
    // Opcodes with a 32-bit length, among them the QuickTime image data.
    if (op == 0x00D0 || op == 0x00FE || InRange(op, 0x8100, 0x8201) || op == 0xFFFF) {
        uint32_t length = 0;
        return Read32(s, &length) ? Remaining(s, length) : kUnknown;
    }
    switch (op) {
    case 0x0028: return TextLength(s, 4);   // long text: point
    case 0x0029: return TextLength(s, 1);   // horizontal offset
    case 0x002A: return TextLength(s, 1);   // vertical offset
    case 0x002B: return TextLength(s, 2);   // both offsets
    case 0x002C: return TextLength(s, 4);   // font name: length and font number
    default: break;
    }
    if (InRange(op, 0x0012, 0x0014))
        return PixelPatternLength(s);
    if (op == kPictOpPackBitsRect)
        return PixelRectLength(s, /*direct=*/false);
    if (op == kPictOpDirectBitsRect)
        return PixelRectLength(s, /*direct=*/true);
    return kUnknown;
}
