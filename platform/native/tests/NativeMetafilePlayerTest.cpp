/*
 * Builds small metafiles in memory, plays them through a device context onto a bitmap and reads
 * the pixels back. RecordedMetafile lays out the records with the little-endian writers of Bytes,
 * and the tests turn the result into a metafile handle. Playing reports success and, separately,
 * how many records were drawn, which lets a skipped record be told from a failed call. The handles
 * are plain ones that each test deletes itself, the device context before the bitmap it draws on.
 */
#include "platform/native/NativeMetafilePlayer.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Values are split into bytes with the lowest first, so the layout does not depend on the host's
// byte order. SetLong overwrites four bytes that must already be there; it does not grow the data.
struct Bytes {
    std::vector<uint8_t> data;
    void Long(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
    }
    void Word(uint16_t v)
    {
        data.push_back(uint8_t(v));
        data.push_back(uint8_t(v >> 8));
    }
    void SetLong(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = uint8_t(v >> (8 * i));
    }
};

// A metafile as the picture recorder writes it: the header with bounds
// (0, 0) to (width - 1, height - 1), one stretched-bits record of the
// pixels (32 bits, bottom-up) and the end record. bitsOffsetShift moves the
// record's bits offset to test the record checks.
std::vector<uint8_t> RecordedMetafile(int32_t width, int32_t height, const std::vector<uint32_t>& topDownPixels,
    uint32_t bitsOffsetShift = 0)
{
    Bytes out;
    // With 4 bytes a pixel the rows need no padding, so a 2 by 2 picture has 16 bytes of bits.
    const uint32_t bitsSize = uint32_t(width * height * 4);
    out.Long(kEmfRecordHeader);
    out.Long(88);
    // The bounds come first, with inclusive right and bottom edges, then the frame.
    for (int32_t v : {0, 0, width - 1, height - 1, 0, 0, width * 26, height * 26})
        out.Long(uint32_t(v));
    out.Long(kEmfSignature);
    out.Long(0x00010000);
    out.Long(0);   // total, set below
    out.Long(3);
    out.Word(1);
    out.Word(0);
    for (int i = 0; i < 3; ++i)
        out.Long(0);
    for (uint32_t v : {1024u, 768u, 320u, 240u})
        out.Long(v);
    out.Long(kEmfRecordStretchDib);
    // The record is its 80 fixed bytes, the 40-byte bitmap header and the bits: 80 + 40 + 16 = 136
    // for a 2 by 2 picture.
    out.Long(80 + 40 + bitsSize);
    for (int32_t v : {0, 0, width - 1, height - 1})
        out.Long(uint32_t(v));
    for (int32_t v : {0, 0, 0, 0, width, height})
        out.Long(uint32_t(v));
    out.Long(80);
    out.Long(40);
    // Unshifted, the bits start right after the bitmap header at 120 and end at 136, the end of
    // the record. A shift of 4 makes them end at 140, past the record, while the bytes themselves
    // stay in place.
    out.Long(120 + bitsOffsetShift);
    out.Long(bitsSize);
    out.Long(0);
    out.Long(kNativeRopSrcCopy);
    out.Long(uint32_t(width));
    out.Long(uint32_t(height));
    out.Long(40);
    out.Long(uint32_t(width));
    out.Long(uint32_t(height));
    out.Word(1);
    out.Word(32);
    // Six zero fields complete the bitmap header: 16 bytes are written before them and 24 here,
    // which makes the 40 announced.
    for (int i = 0; i < 6; ++i)
        out.Long(0);
    // A positive height in the bitmap header means the bottom row is stored first, so the top-down
    // input is written from its last row.
    for (int32_t row = height - 1; row >= 0; --row)
        for (int32_t x = 0; x < width; ++x)
            out.Long(topDownPixels[size_t(row * width + x)]);
    out.Long(kEmfRecordEof);
    out.Long(20);
    out.Long(0);
    out.Long(16);
    out.Long(20);
    // The total at offset 48 is known only once all records are written; for 2 by 2 pixels it is
    // 88 + 136 + 20 = 244.
    out.SetLong(48, uint32_t(out.data.size()));
    return out.data;
}

TEST(NativeMetafilePlayer, RecordedPixelsAreStretchedOntoTheDestination)
{
    const std::vector<uint32_t> pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const std::vector<uint8_t> bytes = RecordedMetafile(2, 2, pixels);
    NativeMetafileRef metafile = NativeMetafileCreateFromBytes(bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(metafile, nullptr);
    NativeBitmapRef target = NativeBitmapCreate(6, 4);
    NativeDCRef dc = NativeDCCreateForBitmap(target);
    int32_t drawn = 0;
    // The rectangle is 4 by 4 and excludes its right and bottom edges, so each source pixel covers
    // a 2 by 2 block. Target (2, 1) therefore still shows source (0, 0), and (3, 0) is the first
    // of source (1, 0). Columns 0 and 5 keep the bitmap's initial opaque black.
    ASSERT_TRUE(NativeMetafilePlay(dc, metafile, NativeRegionRect{1, 0, 5, 4}, &drawn));
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(NativeBitmapGetPixel(target, 0, 0), 0xFF000000u);   // left of the rectangle
    EXPECT_EQ(NativeBitmapGetPixel(target, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(NativeBitmapGetPixel(target, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(NativeBitmapGetPixel(target, 3, 0), 0xFF00FF00u);
    EXPECT_EQ(NativeBitmapGetPixel(target, 1, 2), 0xFF0000FFu);
    EXPECT_EQ(NativeBitmapGetPixel(target, 4, 3), 0xFFFFFFFFu);
    EXPECT_EQ(NativeBitmapGetPixel(target, 5, 3), 0xFF000000u);
    NativeDCDelete(dc);
    NativeBitmapDelete(target);
    NativeMetafileDelete(metafile);
}

TEST(NativeMetafilePlayer, RecordWhoseBitsLieOutsideItIsSkipped)
{
    const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    const std::vector<uint8_t> bytes = RecordedMetafile(2, 2, pixels, /*bitsOffsetShift=*/4);
    NativeMetafileRef metafile = NativeMetafileCreateFromBytes(bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(metafile, nullptr);
    NativeBitmapRef target = NativeBitmapCreate(2, 2);
    NativeDCRef dc = NativeDCCreateForBitmap(target);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t drawn = -1;
    // A bad record is passed over and playing still succeeds; an empty destination rectangle,
    // tried below with width 0, makes the call itself fail.
    EXPECT_TRUE(NativeMetafilePlay(dc, metafile, NativeRegionRect{0, 0, 2, 2}, &drawn));
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(NativeBitmapGetPixel(target, 0, 0), 0xFF000000u);
    EXPECT_FALSE(NativeMetafilePlay(dc, metafile, NativeRegionRect{0, 0, 0, 2}));
    NativeDCDelete(dc);
    NativeBitmapDelete(target);
    NativeMetafileDelete(metafile);
}

} // namespace
