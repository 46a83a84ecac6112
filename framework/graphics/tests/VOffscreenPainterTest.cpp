// The offscreen painter: its bitmap, colour tables and size, and the
// QuickDraw pictures it writes for each depth.
#include "framework/graphics/VOffscreenPainter.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/graphics/VPictData.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the picture's bytes out of its handle, so the tests can index them without holding a
// lock. A picture without a handle gives an empty vector.
std::vector<uint8_t> PictBytesOf(const VPictData& data)
{
    Handle h = data.GetPictHandle();
    if (h == nullptr)
        return {};
    // An unlocked handle's block may move when memory is allocated, and building the vector
    // allocates. The guard lives until the returned copy is complete.
    HandleLockGuard lock(h);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
    return std::vector<uint8_t>(bytes, bytes + gMemoryMgr->GetHandleSize(h));
}

// Reads two bytes, high byte first. Past the end it answers 0xFFFFFFFF, which no 16-bit value can
// equal, so a picture that is too short fails the comparison instead of being read out of bounds.
uint32_t BigWord(const std::vector<uint8_t>& bytes, size_t at)
{
    return at + 1 < bytes.size() ? (uint32_t(bytes[at]) << 8) | bytes[at + 1] : 0xFFFFFFFF;
}

// Header (10) + version opcode and version (4) + header opcode block (26)
// + clip region (12): where the image opcode starts.
constexpr size_t kImageOpcodeAt = 52;

} // namespace

TEST(VOffscreenPainterTest, SmallSizesMakeAnEightByOneBitmapButAnswerTheSizeAsked)
{
    VOffscreenPainter painter(5, 0, 8);
    ASSERT_TRUE(painter.HasBitmap());
    // The bitmap is larger than asked, 8 x 1 for 5 x 0, while the buffer getters below keep the
    // requested numbers. Code that walks pixels must not mix the two sizes.
    EXPECT_EQ(NativeBitmapWidth(painter.GetBitmap()), 8);
    EXPECT_EQ(NativeBitmapHeight(painter.GetBitmap()), 1);
    EXPECT_EQ(painter.GetBufferWidth(), 5);
    EXPECT_EQ(painter.GetBufferHeight(), 0);
    EXPECT_EQ(painter.GetColorTable().size(), 256u);
    // The bitmap has to be the one selected in the painter's context, or drawing would land
    // elsewhere.
    EXPECT_EQ(NativeDCGetBitmap(painter.GetDC()), painter.GetBitmap());
}

TEST(VOffscreenPainterTest, TableSizeByDepth)
{
    // Up to 8 bits the table has two to the power of the depth entries, such as 16 for depth 4;
    // deeper bitmaps have none. Depth 0 is accepted and is answered as 32.
    const struct {
        int32_t depth;
        size_t entries;
        int32_t effectiveDepth;
    } cases[] = {{1, 2, 1}, {2, 4, 2}, {4, 16, 4}, {8, 256, 8}, {16, 0, 16}, {24, 0, 24}, {32, 0, 32}, {0, 0, 32}};
    for (const auto& c : cases) {
        VOffscreenPainter painter(10, 10, c.depth);
        EXPECT_TRUE(painter.HasBitmap()) << "depth " << c.depth;
        EXPECT_EQ(painter.GetColorTable().size(), c.entries) << "depth " << c.depth;
        EXPECT_EQ(painter.GetDepth(), c.effectiveDepth) << "depth " << c.depth;
    }
}

TEST(VOffscreenPainterTest, OneBitTableIsWhiteThenBlack)
{
    VOffscreenPainter painter(8, 8, 1);
    ASSERT_EQ(painter.GetColorTable().size(), 2u);
    EXPECT_EQ(painter.GetColorTable()[0], 0xFFFFFFu);
    EXPECT_EQ(painter.GetColorTable()[1], 0x000000u);
    // The argument is a native pixel, not a colour, hence the conversion. Neither grey is in the
    // table: the light one goes to white at index 0, the dark one to black at index 1.
    EXPECT_EQ(painter.ColorIndexOf(NativeColorToPixel(0xF0F0F0)), 0);
    EXPECT_EQ(painter.ColorIndexOf(NativeColorToPixel(0x101010)), 1);
}

TEST(VOffscreenPainterTest, UnsupportedDepthAttachesNothing)
{
    // The constructor reports an unsupported depth only through its state: no bitmap, no context,
    // and a null picture that callers have to check for.
    for (int32_t depth : {3, 5, 12, 64, -1}) {
        VOffscreenPainter painter(10, 10, depth);
        EXPECT_FALSE(painter.HasBitmap()) << "depth " << depth;
        EXPECT_EQ(painter.GetDC(), nullptr) << "depth " << depth;
        EXPECT_EQ(painter.MakePictData(), nullptr) << "depth " << depth;
        painter.FillRectXYWH(0, 0, 5, 5);   // draws nothing, does not crash
    }
}

TEST(VOffscreenPainterTest, BlendAlphaAnswersThePreviousValue)
{
    VOffscreenPainter painter(4, 4, 32);
    EXPECT_EQ(painter.GetBlendAlpha(), 255);
    // Each call hands back the value it replaces, so a caller can restore it: 255 at first, then
    // 80.
    EXPECT_EQ(painter.SetBlendAlpha(80), 255);
    EXPECT_EQ(painter.SetBlendAlpha(10), 80);
    EXPECT_EQ(painter.GetBlendAlpha(), 10);
}

TEST(VOffscreenPainterTest, DrawingReachesTheBitmap)
{
    VOffscreenPainter painter(16, 16, 32);
    painter.SetFillColor(0x0000FF);
    painter.FillRectXYWH(2, 2, 4, 4);
    // The fill covers pixels 2 to 5 in both directions, so (3, 3) is inside and has the fill
    // colour. (10, 10) is outside and shows that a new bitmap starts white.
    EXPECT_EQ(NativePixelToColor(NativeBitmapGetPixel(painter.GetBitmap(), 3, 3)), 0x0000FFu);
    EXPECT_EQ(NativePixelToColor(NativeBitmapGetPixel(painter.GetBitmap(), 10, 10)), 0xFFFFFFu);
}

TEST(VOffscreenPainterTest, TwentyFourBitPictureHasPackedPlanes)
{
    VOffscreenPainter painter(3, 2, 24);
    ASSERT_TRUE(painter.HasBitmap());
    NativeBitmapSetPixel(painter.GetBitmap(), 0, 0, NativeColorToPixel(0x0000FF));  // red
    std::unique_ptr<VPictData> picture(painter.MakePictData());
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> bytes = PictBytesOf(*picture);
    ASSERT_GT(bytes.size(), kImageOpcodeAt + 70);
    // Header words little-endian: size 0, frame (0, 0, 2, 3).
    const std::vector<uint8_t> header = {0, 0, 0, 0, 0, 0, 2, 0, 3, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), header);
    // Version opcode and version come first, then the header opcode at 14. Its block is 26 bytes
    // long, which puts the clip opcode at 40.
    EXPECT_EQ(BigWord(bytes, 10), 0x0011u);
    EXPECT_EQ(BigWord(bytes, 12), 0x02FFu);
    EXPECT_EQ(BigWord(bytes, 14), 0x0C00u);
    EXPECT_EQ(BigWord(bytes, 40), 0x0001u);
    EXPECT_EQ(BigWord(bytes, kImageOpcodeAt), 0x009Au);
    // Three pixels of four bytes make 12, though the painter's depth is 24; the top bit marks a
    // pixel map. The offset is 6 because this opcode is followed by a four-byte base address.
    EXPECT_EQ(BigWord(bytes, kImageOpcodeAt + 6), 0x800Cu);    // row bytes
    EXPECT_EQ(BigWord(bytes, kImageOpcodeAt + 18), 4u);        // pack type
    EXPECT_EQ(BigWord(bytes, kImageOpcodeAt + 34), 32u);       // pixel size
    // Rows begin after the pixel map, the two rectangles and the mode.
    size_t at = kImageOpcodeAt + 2 + 4 + 2 + 8 + 36 + 16 + 2;
    // Row 0: red plane FF 00 00 (literal group of 3), green 00 00 00 after it,
    // blue 00 00 00: 9 plane bytes packed.
    std::vector<std::vector<uint8_t>> rows;
    for (int row = 0; row < 2; ++row) {
        ASSERT_LT(at, bytes.size());
        // Each row starts with its packed length. One byte is enough here, since QuickDraw uses a
        // two-byte count only when the row bytes exceed 250.
        const size_t count = bytes[at];
        ASSERT_LE(at + 1 + count, bytes.size()) << "row " << row;
        rows.emplace_back(bytes.begin() + long(at) + 1, bytes.begin() + long(at + 1 + count));
        at += 1 + count;
    }
    // Unpacked, row 0 is FF 00 00 | 00 00 00 | 00 00 00 and row 1 all white.
    auto unpack = [](const std::vector<uint8_t>& packed) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < packed.size();) {
            // PackBits: a count n of 0 or more is followed by n + 1 literal bytes, a negative one
            // by a single byte to repeat 1 - n times. F8 FF, for example, has n = -8 and gives
            // nine FF bytes.
            const int8_t n = int8_t(packed[i++]);
            if (n >= 0) {
                for (int k = 0; k <= n && i < packed.size(); ++k)
                    out.push_back(packed[i++]);
            } else if (i < packed.size()) {
                out.insert(out.end(), size_t(1 - n), packed[i++]);
            }
        }
        return out;
    };
    // Planes of three bytes in the order red, green, blue. Only the first pixel is red and the
    // other two are white, so the red plane is all FF while green and blue are 0 only in their
    // first byte.
    EXPECT_EQ(unpack(rows[0]), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF}));
    EXPECT_EQ(unpack(rows[1]), std::vector<uint8_t>(9, 0xFF));
    if (at % 2 != 0)
        ++at;   // padded to an even length before the end opcode
    // Nothing may stand between the rows and the end opcode except the padding byte.
    ASSERT_EQ(bytes.size(), at + 2);
    EXPECT_EQ(BigWord(bytes, at), 0x00FFu);
}

TEST(VOffscreenPainterTest, PictureLayoutByDepth)
{
    // Eight pixels at depth 2 need two bytes and are padded to four; depth 4 fills four exactly.
    // The expected words include the pixel map bit, so 16 row bytes at depth 16 read as 0x8010.
    const struct {
        int32_t depth;
        uint32_t opcode;        // 0 for no image opcode
        uint32_t rowBytes;
    } cases[] = {
        {1, 0, 0}, {2, 0x0098, 0x8004}, {4, 0x0098, 0x8004}, {8, 0x0098, 0x8008}, {16, 0x009A, 0x8010},
        {32, 0x009A, 0x8020},
    };
    for (const auto& c : cases) {
        VOffscreenPainter painter(8, 3, c.depth);
        std::unique_ptr<VPictData> picture(painter.MakePictData());
        ASSERT_NE(picture, nullptr) << "depth " << c.depth;
        const std::vector<uint8_t> bytes = PictBytesOf(*picture);
        ASSERT_GE(bytes.size(), kImageOpcodeAt + 2) << "depth " << c.depth;
        EXPECT_EQ(BigWord(bytes, bytes.size() - 2), 0x00FFu) << "depth " << c.depth;
        EXPECT_EQ(bytes.size() % 2, 0u) << "depth " << c.depth;
        // A depth 1 picture has no image at all: the end opcode follows the clip region directly,
        // for 54 bytes in total.
        if (c.opcode == 0) {
            EXPECT_EQ(bytes.size(), kImageOpcodeAt + 2) << "depth " << c.depth;
            continue;
        }
        EXPECT_EQ(BigWord(bytes, kImageOpcodeAt), c.opcode) << "depth " << c.depth;
        // Opcode 0x009A has a four-byte base address before the row bytes, 0x0098 does not.
        const size_t rowBytesAt = kImageOpcodeAt + (c.opcode == 0x009A ? 6 : 2);
        EXPECT_EQ(BigWord(bytes, rowBytesAt), c.rowBytes) << "depth " << c.depth;
        int32_t width = 0;
        int32_t height = 0;
        picture->GetSize(&width, &height);
        EXPECT_EQ(width, 8) << "depth " << c.depth;
        EXPECT_EQ(height, 3) << "depth " << c.depth;
    }
}

TEST(VOffscreenPainterTest, EightBitTableEntriesAreWidenedComponents)
{
    VOffscreenPainter painter(8, 1, 8);
    std::unique_ptr<VPictData> picture(painter.MakePictData());
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> bytes = PictBytesOf(*picture);
    // Opcode, row bytes, bounds, pixel map (36), then seed, flags, size.
    const size_t table = kImageOpcodeAt + 2 + 2 + 8 + 36;
    ASSERT_GT(bytes.size(), table + 8 + 256 * 8);
    // The size word holds the last index, not the number of entries.
    EXPECT_EQ(BigWord(bytes, table + 6), 255u);
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t colour = painter.GetColorTable()[i];
        const size_t at = table + 8 + i * 8;
        ASSERT_EQ(BigWord(bytes, at), i);
        // Multiplying by 257 repeats the byte in both halves of the word, so 0x80 becomes 0x8080
        // and 0xFF becomes 0xFFFF. Red is the low byte of a table colour and blue the third,
        // whereas the picture stores index, red, green, blue.
        EXPECT_EQ(BigWord(bytes, at + 2), (colour & 0xFF) * 257) << "entry " << i;
        EXPECT_EQ(BigWord(bytes, at + 6), ((colour >> 16) & 0xFF) * 257) << "entry " << i;
    }
}

// The picture's frame and bounds are 16-bit and its row bytes 14 bits: the
// largest bitmap of each depth that fits writes and reads back its size and
// row bytes; one pixel more is refused.
TEST(VOffscreenPainterTest, PicturesPastTheirFieldsAreRefused)
{
    // The row bytes may reach 16383 at most. At 8 bits a width of 16381 is padded to 16384 and
    // refused; at 16 bits 8191 pixels take 16382 bytes; at 32 bits 4096 pixels take 16384. Depth 1
    // writes no row bytes, so there the signed 16-bit frame sets the limit of 32767.
    const struct {
        int32_t depth;
        int32_t width, height;
        uint32_t rowBytes;      // 0: refused, or no image opcode (depth 1)
        bool fits;
    } cases[] = {
        {8, 16380, 1, 16380, true},      // padded to 32 bits: 16380
        {8, 16381, 1, 0, false},         // 16384
        {16, 8191, 1, 16382, true},
        {16, 8192, 1, 0, false},
        {32, 4095, 1, 16380, true},
        {32, 4096, 1, 0, false},
        {1, 32767, 1, 0, true},
        {1, 32768, 1, 0, false},
        {1, 1, 32767, 0, true},
        {1, 1, 32768, 0, false},
    };
    for (const auto& c : cases) {
        const std::string what = "depth " + std::to_string(c.depth) + ", " + std::to_string(c.width) + " x "
            + std::to_string(c.height);
        VOffscreenPainter painter(c.width, c.height, c.depth);
        // The bitmap itself exists even for the refused sizes; only writing the picture fails.
        ASSERT_TRUE(painter.HasBitmap()) << what;
        std::unique_ptr<VPictData> picture(painter.MakePictData());
        if (!c.fits) {
            EXPECT_EQ(picture, nullptr) << what;
            continue;
        }
        ASSERT_NE(picture, nullptr) << what;
        int32_t width = 0;
        int32_t height = 0;
        picture->GetSize(&width, &height);
        EXPECT_EQ(width, c.width) << what;
        EXPECT_EQ(height, c.height) << what;
        const std::vector<uint8_t> bytes = PictBytesOf(*picture);
        EXPECT_EQ(BigWord(bytes, bytes.size() - 2), 0x00FFu) << what;
        if (c.rowBytes != 0) {
            const size_t rowBytesAt = kImageOpcodeAt + (c.depth >= 16 ? 6 : 2);
            EXPECT_EQ(BigWord(bytes, rowBytesAt), 0x8000u | c.rowBytes) << what;
        }
    }
}
