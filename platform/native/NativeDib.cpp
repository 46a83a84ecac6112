// Device-independent bitmaps: the header reader checks every field and
// size before the pixel converters run, so that they may walk rows without
// further checks (rules in NativeDib.h).
#include "platform/native/NativeDib.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDCInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Longer headers are refused as bad. Whatever an accepted header holds beyond the fields and masks
// read below is skipped, since the colour table is looked for after headerSize bytes.
constexpr uint32_t kMaxHeaderSize = 124;

// Put together byte by byte, low byte first, so p needs no alignment and the host's byte order
// does not matter. The caller checks that the bytes are there.
uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Long(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutLong(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// A colour mask must be one unbroken run of bits. Moved down to bit 0 such a run is 2^n - 1, which
// shares no bit with its successor: 0x7C00 gives 0x1F, and 0x1F & 0x20 is 0; 0x0500 gives 5, and 5
// & 6 is 4, so it is refused. Zero must be refused too: with no bits the loop in Widen would never
// end.
bool ValidMask(uint32_t mask)
{
    if (mask == 0)
        return false;
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;   // one run of bits
}

// A mask's component widened to 8 bits by repeating its high bits.
uint32_t Widen(uint32_t value, uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t c = (value & mask) >> shift;
    if (bits >= 8)
        return c >> (bits - 8);
    // The component goes to the top of the byte and copies of it fill the free bits below, so full
    // scale stays full scale. With five bits 0x15 becomes 0xA8, then 0x15 >> 2 = 5 fills the last
    // three bits: 0xAD. 0x1F becomes 0xFF.
    uint32_t r = c << (8 - bits);
    for (int free = 8 - bits; free > 0; free -= bits)
        r |= free >= bits ? c << (free - bits) : c >> (bits - free);
    return r & 0xFF;
}

// The reverse of Widen: the high bits of an 8-bit component are kept without rounding and moved
// under the mask. 0xAD with mask 0x7C00 gives 0x15, stored as 0x5400. A mask wider than eight bits
// gets zeros in its low bits.
uint32_t Narrow(uint32_t component, uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t c = bits >= 8 ? component << (bits - 8) : component >> (8 - bits);
    return (c << shift) & mask;
}

// White when the three channels average at least 128 (3 x 128 = 384), else black; alpha does not
// count. Grey 128 turns white, while pure red with its sum of 255 turns black.
uint32_t ToMonochrome(uint32_t pixel)
{
    const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Turns one scan line into 0xAARRGGBB pixels. Nothing is bounds-checked here: the format must come
// from NativeDibReadFormat, the row must hold f.rowBytes bytes and count must not exceed f.width.
void DecodeRow(const NativeDibFormat& f, const uint8_t* row, uint32_t* out, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        uint32_t pixel = 0xFF000000u;
        switch (f.bitCount) {
        case 1:
        case 4:
        case 8: {
            const uint32_t bit = uint32_t(x) * f.bitCount;
            // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 1 gives bit 4
            // and a shift of 8 - 4 - 4 = 0, the low nibble of byte 0.
            const uint32_t index = (row[bit / 8] >> (8 - f.bitCount - bit % 8)) & ((1u << f.bitCount) - 1);
            // A table may be shorter than the depth allows; an index past its end leaves the pixel
            // opaque black instead of reading an entry that was not filled.
            if (index < f.colorCount)
                pixel = f.colors[index];
            break;
        }
        case 16: {
            const uint32_t v = Word(row + 2 * x);
            pixel |= (Widen(v, f.masks[0]) << 16) | (Widen(v, f.masks[1]) << 8) | Widen(v, f.masks[2]);
            break;
        }
        case 24:
            pixel |= (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
            break;
        case 32: {
            const uint32_t v = Long(row + 4 * x);
            // With the standard masks the fourth byte passes through as the pixel's top byte.
            // Other masks have no alpha, so there the pixel keeps the 0xFF it began with.
            if (f.masks[0] == 0x00FF0000u && f.masks[1] == 0x0000FF00u && f.masks[2] == 0x000000FFu)
                pixel = v;   // blue, green, red, alpha as stored
            else
                pixel |= (Widen(v, f.masks[0]) << 16) | (Widen(v, f.masks[1]) << 8) | Widen(v, f.masks[2]);
            break;
        }
        }
        out[x] = pixel;
    }
}

// Searches the table for the smallest squared distance in red, green and blue, ignoring alpha. The
// comparison is strict, so among equal entries the first wins.
uint32_t NearestIndex(const NativeDibFormat& f, uint32_t pixel)
{
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < f.colorCount; ++i) {
        const int64_t dr = int64_t((pixel >> 16) & 0xFF) - ((f.colors[i] >> 16) & 0xFF);
        const int64_t dg = int64_t((pixel >> 8) & 0xFF) - ((f.colors[i] >> 8) & 0xFF);
        const int64_t db = int64_t(pixel & 0xFF) - (f.colors[i] & 0xFF);
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void EncodeRow(const NativeDibFormat& f, const uint32_t* pixels, uint8_t* row, int32_t count)
{
    // Clearing the row zeroes the padding at its end, and the indexed depths need it because they
    // OR their bits into the bytes.
    std::memset(row, 0, f.rowBytes);
    uint32_t lastPixel = 0;
    // The last looked-up colour is remembered, so a run of equal pixels searches the table once.
    // UINT32_MAX marks that nothing is remembered yet; lastPixel cannot show that, as 0 is a
    // possible pixel.
    uint32_t lastIndex = UINT32_MAX;
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t pixel = pixels[x];
        const uint32_t r = (pixel >> 16) & 0xFF;
        const uint32_t g = (pixel >> 8) & 0xFF;
        const uint32_t b = pixel & 0xFF;
        switch (f.bitCount) {
        case 1:
        case 4:
        case 8: {
            if (lastIndex == UINT32_MAX || pixel != lastPixel) {
                lastIndex = NearestIndex(f, pixel);
                lastPixel = pixel;
            }
            const uint32_t bit = uint32_t(x) * f.bitCount;
            row[bit / 8] |= uint8_t(lastIndex << (8 - f.bitCount - bit % 8));
            break;
        }
        case 16: {
            const uint32_t v = Narrow(r, f.masks[0]) | Narrow(g, f.masks[1]) | Narrow(b, f.masks[2]);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
            break;
        }
        case 24:
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
            break;
        case 32:
            if (f.masks[0] == 0x00FF0000u && f.masks[1] == 0x0000FF00u && f.masks[2] == 0x000000FFu)
                PutLong(row + 4 * x, pixel);
            else
                PutLong(row + 4 * x, Narrow(r, f.masks[0]) | Narrow(g, f.masks[1]) | Narrow(b, f.masks[2]));
            break;
        }
    }
}

// The layer's own colour table for a depth of 8 bits or less.
void StandardTable(uint16_t bitCount, NativeDibFormat* f)
{
    // Stored without alpha, which is added on copying. These 16 are the whole table at 4 bits and
    // the start of it at 8 bits.
    static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
        0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    uint32_t n = 0;
    if (bitCount == 1) {
        f->colors[n++] = 0xFF000000u;
        f->colors[n++] = 0xFFFFFFFFu;
    } else {
        for (uint32_t rgb : kVga)
            f->colors[n++] = 0xFF000000u | rgb;
        if (bitCount == 8) {
            // A 6 x 6 x 6 colour cube in steps of 51 (0 to 255), at index 16 + 36r + 6g + b. Pure
            // red is at 196 but also at 9 among the first 16, and NearestIndex answers 9.
            for (uint32_t r = 0; r < 6; ++r)
                for (uint32_t g = 0; g < 6; ++g)
                    for (uint32_t b = 0; b < 6; ++b)
                        f->colors[n++] = 0xFF000000u | (r * 51 << 16) | (g * 51 << 8) | (b * 51);
            // Greys from 8 to 238 fill the rest: 16 + 216 + 24 = 256 entries.
            for (uint32_t i = 0; i < 24; ++i) {
                const uint32_t v = 8 + i * 10;
                f->colors[n++] = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
        }
    }
    f->colorCount = n;
}

// The bitmap row of a DIB scan line; -1 beyond the bitmap.
int32_t BitmapRow(const NativeDibFormat& f, const NativeBitmap* bitmap, int32_t scan)
{
    // The flip uses the DIB's height, not the bitmap's, so the two images line up at their top
    // edges. In a bottom-up DIB of 10 rows scan 0 is row 9, which a bitmap of 8 rows lacks (-1);
    // scan 2 is its row 7.
    const int32_t row = f.topDown ? scan : f.height - 1 - scan;
    return row >= 0 && row < bitmap->height ? row : -1;
}

// The range must lie within the DIB; an empty one passes. The sum is taken in 64 bits so that two
// large values cannot wrap round and pass.
int16_t CheckScans(const NativeDibFormat& f, int32_t startScan, int32_t scanCount)
{
    if (startScan < 0 || scanCount < 0 || int64_t(startScan) + scanCount > f.height)
        return kNativeDibBadArgument;
    return kNativeDibNoError;
}

} // namespace

// Fills a local format and copies it to out at the very end, so a refused header leaves out
// untouched. Each size is checked before the bytes it covers are read.
int16_t NativeDibReadFormat(const void* info, uint32_t infoSize, NativeDibFormat* out)
{
    if (info == nullptr || out == nullptr)
        return kNativeDibBadArgument;
    const uint8_t* p = static_cast<const uint8_t*>(info);
    if (infoSize < 4)
        return kNativeDibTruncated;
    const uint32_t headerSize = Long(p);
    // A size of 12 is the old core header, a known form that is answered as unsupported rather
    // than as bad.
    if (headerSize < kNativeDibInfoHeaderSize || headerSize > kMaxHeaderSize)
        return headerSize == 12 ? kNativeDibUnsupported : kNativeDibBadHeader;
    if (infoSize < headerSize)
        return kNativeDibTruncated;
    NativeDibFormat f;
    f.width = int32_t(Long(p + 4));
    const int32_t height = int32_t(Long(p + 8));
    f.bitCount = Word(p + 14);
    const uint32_t compression = Long(p + 16);
    const uint32_t used = Long(p + 32);
    // The field at offset 12 is the number of planes, which must be 1. Limiting the height here
    // also keeps the negation below from overflowing, as INT32_MIN never gets that far.
    if (Word(p + 12) != 1 || f.width < 1 || f.width > kNativeBitmapMaxSide || height == 0
        || height < -kNativeBitmapMaxSide || height > kNativeBitmapMaxSide)
        return kNativeDibBadHeader;
    f.topDown = height < 0;
    f.height = height < 0 ? -height : height;
    switch (f.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return kNativeDibBadHeader;
    }
    uint64_t tableStart = headerSize;
    if (compression == kNativeDibBitfields) {
        if (f.bitCount != 16 && f.bitCount != 32)
            return kNativeDibBadHeader;
        // The three masks lie at bytes 40 to 51. They follow a 40-byte header and push the table
        // to 52, but lie inside a header of 52 bytes or more, where the table starts right after
        // the header.
        tableStart = std::max<uint64_t>(headerSize, 52);
        if (infoSize < 52)
            return kNativeDibTruncated;
        for (int i = 0; i < 3; ++i) {
            f.masks[i] = Long(p + 40 + 4 * i);
            if (!ValidMask(f.masks[i]) || (f.bitCount == 16 && f.masks[i] > 0xFFFF))
                return kNativeDibBadHeader;
        }
        // Masks may not share bits, because EncodeRow ORs the three components into one value.
        if ((f.masks[0] & f.masks[1]) != 0 || (f.masks[0] & f.masks[2]) != 0 || (f.masks[1] & f.masks[2]) != 0)
            return kNativeDibBadHeader;
    } else if (compression == kNativeDibRgb) {
        if (f.bitCount == 16) {
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        } else {
            f.masks[0] = 0x00FF0000u;
            f.masks[1] = 0x0000FF00u;
            f.masks[2] = 0x000000FFu;
        }
    } else {
        return kNativeDibUnsupported;
    }
    // For indexed depths a count of 0 means a full table. Deeper formats may carry a table as
    // well; its colours are not read, but its bytes count towards infoBytes.
    uint64_t entries = used;
    if (f.bitCount <= 8) {
        const uint32_t full = 1u << f.bitCount;
        if (entries == 0)
            entries = full;
        if (entries > full)
            return kNativeDibBadHeader;
    } else if (entries > 256) {
        return kNativeDibBadHeader;
    }
    const uint64_t infoBytes = tableStart + entries * 4;
    if (infoBytes > infoSize)
        return kNativeDibTruncated;
    if (f.bitCount <= 8) {
        f.colorCount = uint32_t(entries);
        for (uint32_t i = 0; i < f.colorCount; ++i) {
            // An entry is stored as blue, green, red and an unused byte, which is replaced by full
            // alpha.
            const uint8_t* q = p + tableStart + 4 * i;
            f.colors[i] = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
        }
    }
    f.infoBytes = uint32_t(infoBytes);
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes of which 15 are used.
    f.rowBytes = uint32_t((uint64_t(f.width) * f.bitCount + 31) / 32 * 4);
    f.imageBytes = uint64_t(f.rowBytes) * uint64_t(f.height);
    *out = f;
    return kNativeDibNoError;
}

// The first row in bits is scan startScan, not scan 0. scansDone counts the scans that fell on the
// bitmap and is left unset on an error.
int16_t NativeBitmapSetDibBits(NativeBitmapRef bitmap, int32_t startScan, int32_t scanCount, const void* bits,
    uint32_t bitsSize, const void* info, uint32_t infoSize, int32_t* scansDone)
{
    if (bitmap == nullptr || bits == nullptr)
        return kNativeDibBadArgument;
    auto format = std::make_unique<NativeDibFormat>();
    int16_t err = NativeDibReadFormat(info, infoSize, format.get());
    if (err == kNativeDibNoError)
        err = CheckScans(*format, startScan, scanCount);
    if (err != kNativeDibNoError)
        return err;
    const NativeDibFormat& f = *format;
    if (uint64_t(f.rowBytes) * uint64_t(scanCount) > bitsSize)
        return kNativeDibTruncated;
    // Where the widths differ only the common columns are written; bitmap pixels to the right of a
    // narrower DIB keep their values.
    const int32_t columns = std::min(f.width, bitmap->width);
    const uint8_t* rows = static_cast<const uint8_t*>(bits);
    int32_t done = 0;
    for (int32_t i = 0; i < scanCount; ++i) {
        const int32_t row = BitmapRow(f, bitmap, startScan + i);
        // A scan outside the bitmap is skipped but still takes up its row in bits, since the
        // source offset goes by i.
        if (row < 0)
            continue;
        uint32_t* line = bitmap->pixels.data() + size_t(row) * size_t(bitmap->width);
        nativedc::ForgetPlainRows(bitmap, row, row + 1);
        DecodeRow(f, rows + size_t(i) * f.rowBytes, line, columns);
        // A monochrome bitmap holds just black and white, so the decoded colours are reduced in
        // place.
        if (bitmap->monochrome) {
            for (int32_t x = 0; x < columns; ++x)
                line[x] = ToMonochrome(line[x]);
        }
        ++done;
    }
    if (scansDone != nullptr)
        *scansDone = done;
    return kNativeDibNoError;
}

// The info block is both input and output: its header names the wanted format, and the image size,
// and for an indexed depth with no colour count the table, are written back into it.
int16_t NativeBitmapGetDibBits(NativeBitmapRef bitmap, int32_t startScan, int32_t scanCount, void* bits,
    uint32_t bitsSize, void* info, uint32_t infoSize, int32_t* scansDone)
{
    if (bitmap == nullptr || info == nullptr || infoSize < kNativeDibInfoHeaderSize)
        return kNativeDibBadArgument;
    uint8_t* p = static_cast<uint8_t*>(info);
    const uint16_t bitCount = Word(p + 14);
    // Read from the raw header because NativeDibReadFormat turns a count of 0 into the full count,
    // after which the two cases look alike.
    const bool ownTable = bitCount <= 8 && Long(p + 32) == 0;
    auto format = std::make_unique<NativeDibFormat>();
    int16_t err = NativeDibReadFormat(info, infoSize, format.get());
    if (err != kNativeDibNoError)
        return err;
    NativeDibFormat& f = *format;
    if (ownTable) {
        StandardTable(f.bitCount, &f);
        for (uint32_t i = 0; i < (1u << f.bitCount); ++i) {
            const uint32_t c = i < f.colorCount ? f.colors[i] : 0;
            // The count was 0, so the reader has checked room for a full table, which ends at
            // infoBytes. At 8 bits with a 40-byte header that is 1064 - 1024 = 40. The top byte of
            // each entry is written as 0.
            PutLong(p + (f.infoBytes - (4u << f.bitCount)) + 4 * i, c & 0x00FFFFFFu);
        }
    }
    // The size of the whole image, whatever scanCount asks for, held at UINT32_MAX when it does
    // not fit.
    PutLong(p + 20, uint32_t(std::min<uint64_t>(f.imageBytes, UINT32_MAX)));
    // Without a pixel buffer the call is a query: header and table are filled in, and the scan
    // range is not looked at.
    if (bits == nullptr) {
        if (scansDone != nullptr)
            *scansDone = 0;
        return kNativeDibNoError;
    }
    err = CheckScans(f, startScan, scanCount);
    if (err != kNativeDibNoError)
        return err;
    if (uint64_t(f.rowBytes) * uint64_t(scanCount) > bitsSize)
        return kNativeDibTruncated;
    std::vector<uint32_t> line;
    try {
        // As wide as the DIB and opaque black from the start. The copy below overwrites just the
        // common columns, so those beyond a narrower bitmap are encoded as black.
        line.assign(size_t(f.width), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return kNativeDibNoMemory;
    }
    const int32_t columns = std::min(f.width, bitmap->width);
    uint8_t* rows = static_cast<uint8_t*>(bits);
    int32_t done = 0;
    for (int32_t i = 0; i < scanCount; ++i) {
        const int32_t row = BitmapRow(f, bitmap, startScan + i);
        if (row < 0)
            continue;
        std::copy_n(bitmap->pixels.data() + size_t(row) * size_t(bitmap->width), columns, line.data());
        EncodeRow(f, line.data(), rows + size_t(i) * f.rowBytes, f.width);
        ++done;
    }
    if (scansDone != nullptr)
        *scansDone = done;
    return kNativeDibNoError;
}

// On success the caller owns the new bitmap; on an error out is left as it was and nothing stays
// allocated. The buffer must hold every row of the image.
int16_t NativeBitmapCreateFromDib(const void* info, uint32_t infoSize, const void* bits, uint32_t bitsSize,
    NativeBitmapRef* out)
{
    if (out == nullptr || bits == nullptr)
        return kNativeDibBadArgument;
    auto format = std::make_unique<NativeDibFormat>();
    int16_t err = NativeDibReadFormat(info, infoSize, format.get());
    if (err != kNativeDibNoError)
        return err;
    if (format->imageBytes > bitsSize)
        return kNativeDibTruncated;
    NativeBitmapRef bitmap = NativeBitmapCreate(format->width, format->height);
    if (bitmap == nullptr)
        return kNativeDibNoMemory;
    err = NativeBitmapSetDibBits(bitmap, 0, format->height, bits, bitsSize, info, infoSize, nullptr);
    if (err != kNativeDibNoError) {
        NativeBitmapDelete(bitmap);
        return err;
    }
    *out = bitmap;
    return kNativeDibNoError;
}

// Decodes the whole DIB into a temporary bitmap and lets NativeDCStretchBlt do the scaling and the
// raster operation. The format is read here as well because the row order and height are needed
// for the source rectangle.
int16_t NativeDCStretchDib(NativeDCRef dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
    int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits, uint32_t bitsSize,
    const void* info, uint32_t infoSize, uint32_t rop)
{
    if (dc == nullptr)
        return kNativeDibBadArgument;
    auto format = std::make_unique<NativeDibFormat>();
    int16_t err = NativeDibReadFormat(info, infoSize, format.get());
    NativeBitmapRef image = nullptr;
    if (err == kNativeDibNoError)
        err = NativeBitmapCreateFromDib(info, infoSize, bits, bitsSize, &image);
    if (err != kNativeDibNoError)
        return err;
    NativeDCRef source = NativeDCCreateForBitmap(image);
    // Released before the null check, so the bitmap is not leaked when no DC could be made.
    NativeBitmapDelete(image);   // the DC keeps it alive
    if (source == nullptr)
        return kNativeDibNoMemory;
    // Bottom-up rows were turned top-down when decoded: a source rectangle
    // counted from the bottom row starts height - y - h rows from the top.
    int64_t top = sourceY;
    // In a bottom-up DIB 100 rows high, sourceY 10 with sourceHeight 20 starts at row 70.
    if (!format->topDown)
        top = int64_t(format->height) - sourceY - sourceHeight;
    // The flipped row is worked out in 64 bits; one that does not fit 32 bits skips the drawing
    // and is answered as a bad argument. Either way the source DC is deleted afterwards.
    const bool drawn = top >= INT32_MIN && top <= INT32_MAX
        && NativeDCStretchBlt(dc, x, y, width, height, source, sourceX, int32_t(top), sourceWidth, sourceHeight, rop);
    NativeDCDelete(source);
    return drawn ? kNativeDibNoError : kNativeDibBadArgument;
}
