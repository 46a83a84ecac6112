// Pixel images: a small lopsided image turned by whole quarter turns at
// every depth lands pixel for pixel where the turn puts it, any angle keeps
// the image centred, the ink rectangle of one-bit images (blank, one pixel,
// ink on every edge), and the buffers' limits.
#include "chart/objects/ChartPixelImages.h"

#include "chart/module/ChartUtilities.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace plotwell;

namespace {

// Checks RotatePixelBuffer, RotationSetup, ImageInkRect and NewPixelBuffer against answers worked
// out by plain arithmetic. Sample draws the 5 by 3 image, InkOf gives its ink values, White its
// background, and Turned says where a quarter turn puts a column and row; the quarter-turn test
// builds its expected image from these. The two sides differ and the ink has no symmetry, so a
// mirror image or a turn the wrong way cannot pass for the right one. The tests share no state:
// each makes its own buffers and disposes them.
constexpr int32_t kW = 5;
constexpr int32_t kH = 3;
// The image's ink: the top corners and one pixel of the bottom row.
const std::vector<std::pair<int32_t, int32_t>> kInk = { { 0, 0 }, { 4, 0 }, { 1, 2 } };

uint32_t InkOf(int16_t depth, int32_t n)
{
    // A value must fit the depth and differ from White. At 2 bits n % 3 keeps it within 1 to 3;
    // from 4 bits up each ink pixel gets a value of its own, so two swapped pixels are noticed.
    switch (depth) {
    case 1: return 1;
    case 2: return uint32_t(1 + n % 3);
    case 4: return uint32_t(5 + n);
    case 8: return uint32_t(200 + n);
    case 16: return uint32_t(0x1234 + n);
    default: return 0xFF102030u + uint32_t(n);
    }
}

uint32_t White(int16_t depth)
{
    // Up to 8 bits a blank pixel is 0, at 16 and 32 bits it has all bits set.
    return depth == 32 ? 0xFFFFFFFFu : depth == 16 ? 0xFFFFu : 0;
}

// Where a turn counter-clockwise (y up) by a quarter-turn count puts the
// column and row of a W x H image, and the turned size.
std::pair<int32_t, int32_t> Turned(int32_t quarters, int32_t c, int32_t r)
{
    // For one quarter turn the top right corner (4, 0) goes to (0, 0) and the bottom pixel (1, 2)
    // to (2, 3); for three, (1, 2) goes to (0, 1).
    switch (quarters) {
    case 1: return { r, kW - 1 - c };
    case 2: return { kW - 1 - c, kH - 1 - r };
    case 3: return { kH - 1 - r, c };
    default: return { c, r };
    }
}

// The caller disposes the buffer. Just the ink is written here; the expected images take every
// other pixel to be White, so a new buffer has to start out blank.
PixelBuffer Sample(int16_t depth)
{
    PixelBuffer buffer;
    // The rectangle is given as top, left, bottom, right, hence the height before the width.
    EXPECT_EQ(NewPixelBuffer(false, depth, { 0, 0, int16_t(kH), int16_t(kW) }, &buffer), 0);
    const PixelBitMap map = PixelBufferBitMap(buffer);
    for (size_t n = 0; n < kInk.size(); ++n)
        SetPixelValue(map, kInk[n].first, kInk[n].second, InkOf(depth, int32_t(n)));
    return buffer;
}

struct TurnCase {
    int32_t degrees;
    // Counter-clockwise quarter turns from 0 to 3 that the degrees come to: -90 is 3, 360 is 0.
    int32_t quarters;
};

TEST(ChartPixelImagesTest, QuarterTurnsMoveEveryPixelWholeAtEveryDepth)
{
    const TurnCase turns[] = { { 0, 0 }, { 90, 1 }, { 180, 2 }, { 270, 3 }, { -90, 3 }, { 360, 0 }, { -180, 2 } };
    for (int16_t depth : { 1, 2, 4, 8, 16, 32 }) {
        for (const TurnCase& turn : turns) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", " + std::to_string(turn.degrees) + " degrees");
            PixelBuffer source = Sample(depth);
            PixelBuffer turned;
            // Starts at a value that is no success, so the 0 expected below shows that the call
            // wrote it.
            OSErr err = -1;
            ASSERT_TRUE(RotatePixelBuffer(nullptr, turn.degrees, source.bounds, source.bounds, source, &turned, &err));
            EXPECT_EQ(err, 0);
            // An odd number of quarter turns swaps the sides: 5 by 3 becomes 3 by 5.
            const bool across = turn.quarters % 2 == 1;
            const int32_t width = turned.bounds.right - turned.bounds.left;
            const int32_t height = turned.bounds.bottom - turned.bounds.top;
            EXPECT_EQ(width, across ? kH : kW);
            EXPECT_EQ(height, across ? kW : kH);
            EXPECT_EQ(turned.depth, depth);
            const PixelBitMap map = PixelBufferBitMap(turned);
            // The expected image row by row, white but for the ink. Turned by 90 degrees the width
            // is 3, so the pixel (1, 2) lands at (2, 3), index 3 * 3 + 2 = 11.
            std::vector<uint32_t> expected(size_t(width * height), White(depth));
            for (size_t n = 0; n < kInk.size(); ++n) {
                const auto [c, r] = Turned(turn.quarters, kInk[n].first, kInk[n].second);
                expected[size_t(r * width + c)] = InkOf(depth, int32_t(n));
            }
            // Comparing the white pixels too shows up ink that was smeared or drawn twice. The
            // bounds are added because the turned image need not begin at 0, 0.
            for (int32_t r = 0; r < height; ++r)
                for (int32_t c = 0; c < width; ++c)
                    EXPECT_EQ(GetPixelValue(map, turned.bounds.left + c, turned.bounds.top + r),
                        expected[size_t(r * width + c)])
                        << "pixel " << c << ", " << r;
            DisposePixelBuffer(&turned);
            DisposePixelBuffer(&source);
        }
    }
}

TEST(ChartPixelImagesTest, ASourceOfAnotherSizeIsScaledToTheTargetFirst)
{
    // A 10 x 6 image doubled from the sample, turned by 90 into the
    // sample's own 5 x 3 target: the sample turned.
    PixelBuffer big;
    ASSERT_EQ(NewPixelBuffer(false, 8, { 0, 0, 6, 10 }, &big), 0);
    const PixelBitMap map = PixelBufferBitMap(big);
    // Each ink pixel becomes a block of 2 by 2: (1, 2) fills columns 2 and 3 of rows 4 and 5.
    // Whichever pixel of a block the scaling picks, it finds 9.
    for (size_t n = 0; n < kInk.size(); ++n)
        for (int32_t dv = 0; dv < 2; ++dv)
            for (int32_t dh = 0; dh < 2; ++dh)
                SetPixelValue(map, kInk[n].first * 2 + dh, kInk[n].second * 2 + dv, 9);
    PixelBuffer turned;
    ASSERT_TRUE(RotatePixelBuffer(nullptr, 90, { 0, 0, kH, kW }, big.bounds, big, &turned));
    const PixelBitMap out = PixelBufferBitMap(turned);
    // The bounds of the target, not of the source, set the size: 5 by 3 turned is 3 wide, where
    // the unscaled source would give 6.
    ASSERT_EQ(turned.bounds.right - turned.bounds.left, kH);
    for (const auto& [c, r] : kInk) {
        const auto [tc, tr] = Turned(1, c, r);
        EXPECT_EQ(GetPixelValue(out, turned.bounds.left + tc, turned.bounds.top + tr), 9u) << c << ", " << r;
    }
    DisposePixelBuffer(&turned);
    DisposePixelBuffer(&big);
}

TEST(ChartPixelImagesTest, AnyAngleKeepsTheImageCentred)
{
    // A filled 40 x 20 block turned by 30 and 45 degrees: its ink stays
    // centred in the destination and covers about the same area.
    for (int32_t degrees : { 30, 45, -60 }) {
        SCOPED_TRACE(degrees);
        PixelBuffer block;
        ASSERT_EQ(NewPixelBuffer(false, 1, { 0, 0, 20, 40 }, &block), 0);
        const PixelBitMap map = PixelBufferBitMap(block);
        for (int32_t v = 0; v < 20; ++v)
            for (int32_t h = 0; h < 40; ++h)
                SetPixelValue(map, h, v, 1);
        PixelBuffer turned;
        ASSERT_TRUE(RotatePixelBuffer(nullptr, degrees, block.bounds, block.bounds, block, &turned));
        const PixelBitMap out = PixelBufferBitMap(turned);
        Rect ink{};
        ImageInkRect(&ink, out);
        // The blank margins left and right of the ink may differ by one pixel, which leaves room
        // for rounding; the next check does the same for top and bottom.
        EXPECT_LE(std::abs((ink.left - turned.bounds.left) - (turned.bounds.right - ink.right)), 1);
        EXPECT_LE(std::abs((ink.top - turned.bounds.top) - (turned.bounds.bottom - ink.bottom)), 1);
        int32_t count = 0;
        // At one bit a pixel is 0 or 1, so the sum is the number of ink pixels.
        for (int32_t v = turned.bounds.top; v < turned.bounds.bottom; ++v)
            for (int32_t h = turned.bounds.left; h < turned.bounds.right; ++h)
                count += int32_t(GetPixelValue(out, h, v));
        // 40 * 20 = 800 pixels, give or take 5 percent for the stepped slanted edges.
        EXPECT_NEAR(count, 800, 40);
        DisposePixelBuffer(&turned);
        DisposePixelBuffer(&block);
    }
}

TEST(ChartPixelImagesTest, TheTurnedRectangleOfTheSetup)
{
    RotationSteps steps;
    Rect destination{};
    RotationSetup(0, { 0, 0, 30, 50 }, &steps, &destination);
    EXPECT_EQ(destination.right - destination.left, 50);
    EXPECT_EQ(destination.bottom - destination.top, 30);
    // The steps are fixed point with 16 fraction bits, so 0x10000 is 1: without a turn, a column
    // further moves one whole pixel in X and none in Y.
    EXPECT_EQ(steps.columnX, 0x10000);
    EXPECT_EQ(steps.columnY, 0);
    RotationSetup(90, { 0, 0, 30, 50 }, &steps, &destination);
    EXPECT_EQ(destination.right - destination.left, 30) << "a quarter turn: the width is the height";
    EXPECT_EQ(destination.bottom - destination.top, 50);
    int32_t x = 0;
    int32_t y = 0;
    // With 0 and 0x40000000 (2 to the 30th) the point is not turned, so this shows just the change
    // to 16 fraction bits and the flipped sign of v.
    RotateCornerPoint(3, 2, 0, 0x40000000, &x, &y);
    EXPECT_EQ(x, 3 << 16);
    EXPECT_EQ(y, -(2 << 16)) << "v grows down, Y up";
}

struct InkCase {
    const char* name;
    // Columns and rows counted from the image's own top left corner, column first; the test adds
    // 100 and 50.
    std::vector<std::pair<int32_t, int32_t>> set;
    Rect expected;   // in the 20 x 10 bit map at (100, 50)
};

TEST(ChartPixelImagesTest, TheInkRectangleOfOneBitImages)
{
    // The rectangles are top, left, bottom, right, with bottom and right one past the last ink:
    // the pixel (7, 3) gives 53, 107, 54, 108. A blank image gives an empty rectangle at its top
    // left corner, not zeros.
    const InkCase cases[] = {
        { "blank", {}, { 50, 100, 50, 100 } },
        { "one pixel", { { 7, 3 } }, { 53, 107, 54, 108 } },
        { "ink on every edge", { { 0, 4 }, { 19, 5 }, { 9, 0 }, { 10, 9 } }, { 50, 100, 60, 120 } },
        { "the top-left corner", { { 0, 0 } }, { 50, 100, 51, 101 } },
        { "the bottom-right corner", { { 19, 9 } }, { 59, 119, 60, 120 } },
        { "a diagonal", { { 2, 1 }, { 3, 2 }, { 4, 3 } }, { 51, 102, 54, 105 } },
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer image;
        // Bounds away from 0, 0 catch an answer counted from the image's corner. At one bit a
        // pixel 20 columns are no whole number of bytes, so column 19 lies in a partly used one.
        ASSERT_EQ(NewPixelBuffer(false, 1, { 50, 100, 60, 120 }, &image), 0);
        const PixelBitMap map = PixelBufferBitMap(image);
        for (const auto& [h, v] : c.set)
            SetPixelValue(map, 100 + h, 50 + v, 1);
        Rect ink{};
        ImageInkRect(&ink, map);
        EXPECT_EQ(ink.top, c.expected.top);
        EXPECT_EQ(ink.left, c.expected.left);
        EXPECT_EQ(ink.bottom, c.expected.bottom);
        EXPECT_EQ(ink.right, c.expected.right);
        DisposePixelBuffer(&image);
    }
    PixelBuffer deep;
    ASSERT_EQ(NewPixelBuffer(false, 8, { 0, 0, 4, 4 }, &deep), 0);
    Rect ink{};
    ImageInkRect(&ink, PixelBufferBitMap(deep));
    EXPECT_EQ(ink.right, 4) << "other depths answer their bounds";
    DisposePixelBuffer(&deep);
}

TEST(ChartPixelImagesTest, BuffersRefuseWhatTheyCannotHold)
{
    PixelBuffer buffer;
    // 2048 pixels of 4 bytes make a row of 8192 bytes. The refusal must leave no pixels behind, as
    // the buffer is used again below and not disposed.
    EXPECT_EQ(NewPixelBuffer(false, 32, { 0, 0, 1, 2048 }, &buffer), kChartErrBufferTooWide);
    EXPECT_EQ(buffer.pixels, nullptr);
    // 3 is not one of the depths; the next rectangle has its top equal to its bottom and so no
    // rows.
    EXPECT_EQ(NewPixelBuffer(false, 3, { 0, 0, 1, 8 }, &buffer), kTbParamErr);
    EXPECT_EQ(NewPixelBuffer(false, 8, { 5, 5, 5, 9 }, &buffer), kTbParamErr);
    // The turned image would be too wide: no destination, and the
    // temporary buffer of the scaled source is released (the leak checker
    // watches).
    PixelBuffer tall;
    // 4000 rows are no obstacle, since a row here takes just 8 bytes; the limit is on width.
    ASSERT_EQ(NewPixelBuffer(false, 32, { 0, 0, 4000, 2 }, &tall), 0);
    PixelBuffer turned;
    OSErr err = 0;
    // The target is 1 wide and the source 2, so the source is scaled first; the turn then asks for
    // a width of 4000, and the call fails after that work.
    EXPECT_FALSE(RotatePixelBuffer(nullptr, 90, { 0, 0, 4000, 1 }, tall.bounds, tall, &turned, &err));
    EXPECT_EQ(err, kChartErrBufferTooWide);
    EXPECT_EQ(turned.pixels, nullptr);
    DisposePixelBuffer(&tall);
}

} // namespace
