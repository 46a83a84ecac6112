// Bit transfers by transfer-mode code, the copy of a device-dependent
// bitmap, and the line grid's rows at the form's origin: each code gives
// its raster operation on real pixels (6 and 8 included, which are no
// raster operations of their own), a copied monochrome or colour bitmap
// has the source's pixels, and a grid standing at left 0 gets its rows.
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VCachedBitmap.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "PainterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BitTransferModesTest, EveryCodeCombinesSourceAndDestinationAsItSays)
{
    constexpr uint32_t S = 0x00F0A050;
    constexpr uint32_t D = 0x00336699;
    constexpr uint32_t kRgb = 0x00FFFFFF;
    const struct {
        int32_t mode;
        uint32_t expected;
    } cases[] = {
        {0, S},
        {1, S | D},
        {2, S ^ D},
        {3, S & ~D & kRgb},
        {4, ~S & kRgb},
        {5, (~S | D) & kRgb},
        {6, ~(S ^ D) & kRgb},
        {7, ~(S | D) & kRgb},
        {8, S},
        {9, S & D},
        {42, S},   // no raster operation: a plain copy, never blackness
    };
    for (const auto& c : cases) {
        VOffscreenPainter source(4, 4, 32);
        VOffscreenPainter destination(4, 4, 32);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                source.SetPixel(x, y, S);
                destination.SetPixel(x, y, D);
            }
        }
        source.CopyBitsTo(VRect(0, 0, 2, 2), destination, VRect(1, 1, 2, 2), c.mode);
        EXPECT_EQ(destination.GetPixel(1, 1) & kRgb, c.expected) << "code " << c.mode;
        EXPECT_EQ(destination.GetPixel(2, 2) & kRgb, c.expected) << "code " << c.mode;
        EXPECT_EQ(destination.GetPixel(0, 0) & kRgb, D) << "code " << c.mode << " stays inside its rectangle";
        EXPECT_EQ(destination.GetPixel(3, 3) & kRgb, D) << "code " << c.mode << " stays inside its rectangle";
    }
}

TEST(BitTransferModesTest, ACopiedDeviceDependentBitmapHasTheSourcesPixels)
{
    // Monochrome rows padded to 16 bits; a set bit is white.
    const uint8_t mono[2 * 2] = {0xA0, 0x00, 0x50, 0x00};
    const uint32_t colour[8] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFF000000, 0xFFFFFFFF, 0xFF808080,
        0xFF010203};
    const struct {
        int32_t bitsPerPixel;
        const void* bits;
    } cases[] = {{1, mono}, {32, colour}};
    for (const auto& c : cases) {
        VCachedBitmap source;
        ASSERT_TRUE(source.CreateDDB(4, 2, 1, c.bitsPerPixel, c.bits)) << c.bitsPerPixel;
        VCachedBitmap copy(source);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(copy.PixelAt(x, y), source.PixelAt(x, y)) << c.bitsPerPixel << " bits at " << x << "," << y;
        EXPECT_NE(copy.PixelAt(0, 0), copy.PixelAt(1, 0)) << "the pixels are the source's, not a blank";
    }
}

using namespace paintertest;

using GridAtOriginTest = PainterTest;

TEST_F(GridAtOriginTest, AGridAtTheOriginGetsItsRowsToo)
{
    for (int16_t left : {0, 1}) {
        Clear(kWhite);
        VFormShapeRecord grid;
        grid.type = kFormShapeLineGrid;
        grid.rect = Rect{0, left, 9, int16_t(left + 8)};
        grid.penWidth = 1;
        grid.penHeight = 1;
        for (uint8_t& row : grid.framePattern)
            row = 0xFF;
        grid.columns = 1;
        grid.rows = 3;
        DrawLineGridObject(*fPainter, grid);
        // Rows at y = 0 + 9 / 3 = 3 and 3 + 6 / 2 = 6, across the inside.
        EXPECT_EQ(At(left + 3, 3), kBlack) << "left " << left;
        EXPECT_EQ(At(left + 3, 6), kBlack) << "left " << left;
        EXPECT_EQ(At(left + 3, 4), kWhite) << "left " << left;
    }
}

} // namespace
