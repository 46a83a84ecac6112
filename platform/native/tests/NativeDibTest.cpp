/*
 * Checks the conversion of device-independent bitmaps to native bitmaps and back, and one stretch
 * blit drawn straight from such bits. The header blocks are built byte by byte, so a test can set
 * fields a valid header would not hold, or shorten the block afterwards. Each test hands a block
 * and its bits to the library with their sizes, checks the status first, then compares pixels or
 * bytes. The expected pixels are written 0xAARRGGBB.
 */
#include "platform/native/NativeDib.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A BITMAPINFO: header, then masks or table entries (blue, green, red, 0).
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
    const std::vector<uint32_t>& extra, uint32_t used = 0)
{
    // Whatever is not put below stays zero. The entries start right after the 40 header bytes,
    // four bytes each.
    std::vector<uint8_t> out(40 + extra.size() * 4, 0);
    // Writes the low n bytes of v, lowest first, whatever the host's byte order. It checks no
    // bounds, so at + n must stay within the block.
    auto put = [&out](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, uint32_t(width), 4);
    // A negative height, which marks rows stored top down, survives the cast as two's complement:
    // -5 is written FB FF FF FF.
    put(8, uint32_t(height), 4);
    put(12, 1, 2);
    put(14, bitCount, 2);
    put(16, compression, 4);
    put(32, used, 4);
    // Lowest byte first turns 0x3080F0 into F0 80 30 00, that is blue, green, red, 0.
    for (size_t i = 0; i < extra.size(); ++i)
        put(40 + 4 * i, extra[i], 4);
    return out;
}

uint32_t RowBytes(int32_t width, int32_t bitCount)
{
    // Rows are padded to whole 32-bit units: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 =
    // 10 units, 40 bytes for 39 of data.
    return uint32_t((width * bitCount + 31) / 32 * 4);
}

// Bits of every depth come back unchanged after a trip through a bitmap,
// with the table the bits were written with (for indexed depths) and in
// both row orders.
TEST(NativeDib, EveryDepthMakesTheRoundTrip)
{
    struct Case {
        uint16_t bitCount;
        uint32_t compression;
        std::vector<uint32_t> extra;
    };
    std::vector<uint32_t> table16(16), table256(256);
    // The entries must all differ, since a colour found twice in the table could come back as
    // another index. Entry 1 is 0x10EF03.
    for (uint32_t i = 0; i < 16; ++i)
        table16[i] = (i * 16) << 16 | (255 - i * 16) << 8 | i * 3;
    for (uint32_t i = 0; i < 256; ++i)
        table256[i] = i << 16 | ((i * 7) & 0xFF) << 8 | (255 - i);
    const Case cases[] = {
        {1, kNativeDibRgb, {0x000000, 0x3080F0}},
        {4, kNativeDibRgb, table16},
        {8, kNativeDibRgb, table256},
        {16, kNativeDibRgb, {}},
        {16, kNativeDibBitfields, {0xF800, 0x07E0, 0x001F}},
        {24, kNativeDibRgb, {}},
        {32, kNativeDibRgb, {}},
    };
    const int32_t width = 13, height = 5;
    for (const Case& c : cases) {
        for (int32_t sign : {1, -1}) {
            // Only indexed depths state a table length; the three bitfield masks are not table
            // entries, so they count as 0.
            std::vector<uint8_t> info = Info(width, height * sign, c.bitCount, c.compression, c.extra,
                c.bitCount <= 8 ? uint32_t(c.extra.size()) : 0);
            const uint32_t rowBytes = RowBytes(width, c.bitCount);
            std::vector<uint8_t> bits(rowBytes * height, 0);
            // A fixed seed gives the same bits on each run, so a failure can be repeated.
            uint32_t state = c.bitCount * 31u + uint32_t(sign + 1);
            for (int32_t row = 0; row < height; ++row) {
                // Only bytes that carry pixels are filled. At 4 bits, 13 pixels take 7 bytes of an
                // 8-byte row, and the last stays zero.
                for (uint32_t b = 0; b < (uint32_t(width) * c.bitCount + 7) / 8; ++b) {
                    state = state * 1103515245u + 12345u;
                    bits[row * rowBytes + b] = uint8_t(state >> 16);
                }
                // Padding bits beyond the last pixel are not kept.
                const uint32_t usedBits = uint32_t(width) * c.bitCount;
                // Pixels fill a byte from its high bit. At 1 bit, 13 % 8 = 5 bits are used in byte
                // 1, so the mask is 0xF8.
                if (usedBits % 8 != 0)
                    bits[row * rowBytes + usedBits / 8] &= uint8_t(0xFF << (8 - usedBits % 8));
                // The 5-6-5 bitfields case uses all 16 bits and is left alone. Byte 2 * x + 1 is
                // the pixel's high byte.
                if (c.bitCount == 16 && c.compression == kNativeDibRgb) {
                    for (int32_t x = 0; x < width; ++x)
                        bits[row * rowBytes + 2 * x + 1] &= 0x7F;   // 5-5-5 leaves the top bit unused
                }
            }
            NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
            int32_t done = 0;
            ASSERT_EQ(NativeBitmapSetDibBits(bitmap, 0, height, bits.data(), uint32_t(bits.size()), info.data(),
                          uint32_t(info.size()), &done),
                kNativeDibNoError)
                << c.bitCount;
            EXPECT_EQ(done, height);
            // The filler exposes any byte left unwritten: the comparison covers the row padding
            // too, which must come back as zero.
            std::vector<uint8_t> back(bits.size(), 0xEE);
            std::vector<uint8_t> outInfo = info;
            ASSERT_EQ(NativeBitmapGetDibBits(bitmap, 0, height, back.data(), uint32_t(back.size()), outInfo.data(),
                          uint32_t(outInfo.size()), &done),
                kNativeDibNoError);
            EXPECT_EQ(back, bits) << "depth " << c.bitCount << " compression " << c.compression << " sign " << sign;
            NativeBitmapDelete(bitmap);
        }
    }
}

TEST(NativeDib, BottomUpRowsFillTheBitmapFromTheBottom)
{
    // One 24-bit pixel takes 3 bytes plus 1 of padding, so each row is 4 bytes.
    const std::vector<uint8_t> info = Info(1, 2, 24, kNativeDibRgb, {});
    const uint8_t bits[8] = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0};   // bottom row first
    NativeBitmapRef bitmap = nullptr;
    ASSERT_EQ(NativeBitmapCreateFromDib(info.data(), uint32_t(info.size()), bits, 8, &bitmap), kNativeDibNoError);
    // The second stored row is the top one. Its bytes 04 05 06 are blue, green, red, and the alpha
    // comes out as FF.
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 0, 0), 0xFF060504u);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 0, 1), 0xFF030201u);
    NativeBitmapDelete(bitmap);
}

TEST(NativeDib, LayerTableIsWrittenWhenTheCallerGivesNone)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(2, 1);
    NativeBitmapSetPixel(bitmap, 0, 0, 0xFFFFFFFFu);
    NativeBitmapSetPixel(bitmap, 1, 0, 0xFF000000u);
    // The used count stays 0 here, unlike in the round trip's indexed cases, and the two grey
    // entries are only room to be overwritten.
    std::vector<uint8_t> info = Info(2, 1, 1, kNativeDibRgb, {0xAAAAAA, 0xAAAAAA});
    uint8_t bits[4] = {};
    ASSERT_EQ(NativeBitmapGetDibBits(bitmap, 0, 1, bits, 4, info.data(), uint32_t(info.size()), nullptr),
        kNativeDibNoError);
    EXPECT_EQ(info[40], 0x00);   // black first
    EXPECT_EQ(info[44], 0xFF);   // then white
    // The first pixel is the high bit: white is index 1, black index 0, giving binary 10 and then
    // zeros.
    EXPECT_EQ(bits[0], 0x80);
    NativeBitmapDelete(bitmap);
}

TEST(NativeDib, BadHeadersAreRefusedBeforeAnyCopy)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> info;
        uint32_t bitsSize;
        int16_t expected;
    };
    std::vector<uint8_t> planes = Info(4, 4, 24, kNativeDibRgb, {});
    planes[12] = 2;
    std::vector<uint8_t> shortHeader = Info(4, 4, 24, kNativeDibRgb, {});
    shortHeader.resize(30);
    std::vector<uint8_t> core = Info(4, 4, 24, kNativeDibRgb, {});
    core[0] = 12;
    // The table cut short has a used count of 0, which at 8 bits calls for 256 entries where two
    // are present. The overlapping masks share bit 0x0800. For the last case, 4 pixels of 3 bytes
    // make 12-byte rows, 48 bytes in all, so 47 is one too few.
    const Case cases[] = {
        {"header cut short", shortHeader, 64, kNativeDibTruncated},
        {"two planes", planes, 64, kNativeDibBadHeader},
        {"core header", core, 64, kNativeDibUnsupported},
        {"zero height", Info(4, 0, 24, 0, {}), 64, kNativeDibBadHeader},
        {"width beyond the limit", Info(kNativeBitmapMaxSide + 1, 1, 24, 0, {}), 64, kNativeDibBadHeader},
        {"depth 7", Info(4, 4, 7, 0, {}), 64, kNativeDibBadHeader},
        {"run-length coded", Info(4, 4, 8, 1, std::vector<uint32_t>(256)), 64, kNativeDibUnsupported},
        {"table longer than the depth allows", Info(4, 4, 1, 0, {0, 0, 0}, 3), 64, kNativeDibBadHeader},
        {"table cut short", Info(4, 4, 8, 0, {0, 0}), 64, kNativeDibTruncated},
        {"masks that overlap", Info(4, 4, 16, 3, {0xF800, 0x0FE0, 0x001F}), 64, kNativeDibBadHeader},
        {"masks with a gap", Info(4, 4, 32, 3, {0xF0F000, 0xFF00, 0xFF}), 64, kNativeDibBadHeader},
        {"bits cut short", Info(4, 4, 24, 0, {}), 47, kNativeDibTruncated},
    };
    // Must be at least as long as the largest bitsSize in the table.
    std::vector<uint8_t> bits(64, 0);
    for (const Case& c : cases) {
        NativeBitmapRef bitmap = nullptr;
        EXPECT_EQ(NativeBitmapCreateFromDib(c.info.data(), uint32_t(c.info.size()), bits.data(), c.bitsSize, &bitmap),
            c.expected)
            << c.name;
        // A refused call must leave the result null; nothing here would delete a bitmap.
        EXPECT_EQ(bitmap, nullptr) << c.name;
    }
}

TEST(NativeDib, StretchDibCountsSourceRowsFromTheBottom)
{
    // Rows bottom up: red, green, blue.
    const std::vector<uint8_t> info = Info(1, 3, 32, kNativeDibRgb, {});
    // At 32 bits a row of one pixel needs no padding, so each element is a whole row.
    const uint32_t bits[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    NativeBitmapRef target = NativeBitmapCreate(1, 1);
    NativeDCRef dc = NativeDCCreateForBitmap(target);
    // Source rectangle (0, 1, 1, 1): the second row from the bottom.
    ASSERT_EQ(NativeDCStretchDib(dc, 0, 0, 1, 1, 0, 1, 1, 1, bits, sizeof bits, info.data(), uint32_t(info.size()),
                  kNativeRopSrcCopy),
        kNativeDibNoError);
    EXPECT_EQ(NativeBitmapGetPixel(target, 0, 0), 0xFF00FF00u);
    NativeDCDelete(dc);
    NativeBitmapDelete(target);
}

} // namespace
