/*
 * Checks the bit transfers, blends, scrolls and plain-row bookkeeping of bitmaps by drawing on
 * tiny surfaces and comparing their pixels with known results. Most cases build one or two Surface
 * objects, set pixels directly, run a transfer through the DCs and read the pixels back. The
 * expected values come from truth tables, from sums worked out by hand or, for blending, from
 * pixman run over copies of the same pixels. Comparisons are exact, without a tolerance. The last
 * two tests cover the tracking of rows known to hold one colour, where the way pixels are read
 * matters, because taking them for writing makes rows unknown.
 */
#include "platform/native/NativeBlt.h"

#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nativedctest;

namespace {

// Both constants are opaque, so comparing whole 32-bit values also checks that a transfer left the
// alpha byte at 0xFF.
constexpr uint32_t kW = 0xFFFFFFFFu;
constexpr uint32_t kB = 0xFF000000u;

// A bitmap with a DC on it; both freed at the end of the scope.
struct Surface {
    Surface(int32_t width, int32_t height, bool monochrome = false)
    {
        // The bitmap has to exist first, as the DC is created on it.
        bitmap = monochrome ? NativeBitmapCreateMonochrome(width, height) : NativeBitmapCreate(width, height);
        dc = NativeDCCreateForBitmap(bitmap);
    }
    ~Surface()
    {
        // Reverse order of creation: the DC goes while the bitmap it draws on still exists.
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
    // A copy would hold the same two handles, and both destructors would free them.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Rows lie one after another without padding, so (x, y) is at y * width + x; nothing checks
    // the range. The reference comes from the writable pixels, so even a read through it makes
    // tracked plain rows unknown.
    uint32_t& At(int32_t x, int32_t y) { return NativeBitmapPixels(bitmap)[y * NativeBitmapWidth(bitmap) + x]; }
    std::vector<uint32_t> Pixels()
    {
        // Returns a snapshot that later drawing does not change. It also takes the writable
        // pixels, which is why the plain-row tests read with NativeBitmapReadPixels instead.
        uint32_t* p = NativeBitmapPixels(bitmap);
        return std::vector<uint32_t>(p, p + NativeBitmapWidth(bitmap) * NativeBitmapHeight(bitmap));
    }

    NativeBitmapRef bitmap;
    NativeDCRef dc;
};

// '#' for white pixels, '.' for the others.
std::string RegionPictureOf(Surface& s)
{
    // Any pixel other than opaque white becomes '.', whatever its colour, so this suits only
    // pictures in which white marks what was drawn.
    std::string out;
    for (int32_t y = 0; y < NativeBitmapHeight(s.bitmap); ++y) {
        for (int32_t x = 0; x < NativeBitmapWidth(s.bitmap); ++x)
            out += s.At(x, y) == kW ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Pixel x of the eight carries minterm x: pattern bit x >> 2, source bit
// x >> 1 & 1, destination bit x & 1 (white = 1). Every code's result must
// be white exactly where its truth table has a 1.
TEST(NativeBlt, EveryRop3CodeFollowsItsTruthTable)
{
    uint8_t patternRows[8];
    uint8_t row = 0;
    // Only x = 4 to 7 have bit 2 set, which gives 0x08 | 0x04 | 0x02 | 0x01 = 0x0F: the left half
    // of the row is pattern 0, the right half pattern 1.
    for (int x = 0; x < 8; ++x) {
        if ((x >> 2) & 1)
            row |= uint8_t(0x80 >> x);   // pattern 1 bits paint the back colour (white)
    }
    // All eight rows are alike, so the result does not depend on which pattern row meets the
    // one-pixel-high destination.
    std::memset(patternRows, row, 8);
    NativeBrushRef brush = NativeBrushCreatePattern(patternRows);
    for (int code = 0; code < 256; ++code) {
        Surface source(8, 1);
        Surface destination(8, 1);
        // With black for pattern 0 and white for pattern 1, the pattern has the same value in
        // every colour bit, and each result pixel is wholly black or wholly white.
        NativeDCSetTextColor(destination.dc, kBlack);
        NativeDCSetBackColor(destination.dc, kWhite);
        NativeBrushRef previous = NativeDCSelectBrush(destination.dc, brush);
        for (int x = 0; x < 8; ++x) {
            source.At(x, 0) = ((x >> 1) & 1) != 0 ? kW : kB;
            destination.At(x, 0) = (x & 1) != 0 ? kW : kB;
        }
        // The truth table sits in bits 16 to 23 of a transfer code. Table 0xCC, for example, has
        // bits 2, 3, 6 and 7 set, just the minterms whose source bit is 1: a plain source copy.
        const uint32_t rop = uint32_t(code) << 16;
        ASSERT_TRUE(NativeDCBitBlt(destination.dc, 0, 0, 8, 1, source.dc, 0, 0, rop)) << "code " << code;
        for (int x = 0; x < 8; ++x) {
            const bool white = ((code >> x) & 1) != 0;
            EXPECT_EQ(destination.At(x, 0), white ? kW : kB) << "code " << std::hex << code << " minterm " << x;
            // The same minterm is put to the arithmetic alone. The operands are single bits, but
            // an inversion also sets the bits above them, so only bit 0 is compared.
            EXPECT_EQ(NativeRop3Apply(rop, (x >> 2) & 1, (x >> 1) & 1, x & 1) & 1, white ? 1u : 0u);
        }
        // The shared brush is taken out before this DC is deleted at the end of the pass, so no DC
        // holds it when it is deleted after the loop.
        NativeDCSelectBrush(destination.dc, previous);
    }
    NativeBrushDelete(brush);
}

TEST(NativeBlt, NamedCodesAreTheUsualOperations)
{
    struct Case {
        uint32_t rop;
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        uint32_t (*expected)(uint32_t p, uint32_t s, uint32_t d);
        // These two flags say whether the result depends on the source and on the pattern; a code
        // without a source can be drawn with no source DC, as NativeDCPatBlt does.
        bool source;
        bool pattern;
    };
    const Case cases[] = {
        {kNativeRopSrcCopy, [](uint32_t, uint32_t s, uint32_t) { return s; }, true, false},
        {kNativeRopSrcPaint, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }, true, false},
        {kNativeRopSrcAnd, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }, true, false},
        {kNativeRopSrcInvert, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }, true, false},
        {kNativeRopSrcErase, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }, true, false},
        {kNativeRopNotSrcCopy, [](uint32_t, uint32_t s, uint32_t) { return ~s; }, true, false},
        {kNativeRopNotSrcErase, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }, true, false},
        {kNativeRopMergeCopy, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }, true, true},
        {kNativeRopMergePaint, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }, true, false},
        {kNativeRopPatCopy, [](uint32_t p, uint32_t, uint32_t) { return p; }, false, true},
        {kNativeRopPatPaint, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }, true, true},
        {kNativeRopPatInvert, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }, false, true},
        {kNativeRopDstInvert, [](uint32_t, uint32_t, uint32_t d) { return ~d; }, false, false},
        {kNativeRopBlackness, [](uint32_t, uint32_t, uint32_t) { return 0u; }, false, false},
        {kNativeRopWhiteness, [](uint32_t, uint32_t, uint32_t) { return ~0u; }, false, false},
        {kNativeRopMaskPattern, [](uint32_t p, uint32_t s, uint32_t d) { return (s & d) | (~s & p); }, true, true},
    };
    // In each byte, bit x of F0, CC and AA is the pattern, source and destination bit of minterm
    // x. One evaluation thus covers all eight combinations and yields the code's own table: s & d
    // gives 0x88, s ^ d gives 0x66.
    const uint32_t p = 0x00F0F0F0u, s = 0x00CCCCCCu, d = 0x00AAAAAAu;
    for (const Case& c : cases) {
        // The top byte is masked off on both sides, since only the three colour channels are
        // compared; the inverting formulas set it to 0xFF.
        EXPECT_EQ(NativeRop3Apply(c.rop, p, s, d) & 0xFFFFFF, c.expected(p, s, d) & 0xFFFFFF) << std::hex << c.rop;
        EXPECT_EQ(NativeRop3UsesSource(c.rop), c.source) << std::hex << c.rop;
        EXPECT_EQ(NativeRop3UsesPattern(c.rop), c.pattern) << std::hex << c.rop;
    }
}

TEST(NativeBlt, MonochromeSourceTakesTextAndBackColours)
{
    Surface mono(2, 1, /*monochrome=*/true);
    mono.At(0, 0) = kB;
    mono.At(1, 0) = kW;
    Surface colour(2, 1);
    // The colours are set on the destination DC, which is the one that colours a monochrome
    // source: black pixels take its text colour, white ones its back colour.
    NativeDCSetTextColor(colour.dc, kRed);
    NativeDCSetBackColor(colour.dc, kBlue);
    ASSERT_TRUE(NativeDCBitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, kNativeRopSrcCopy));
    EXPECT_EQ(colour.At(0, 0), NativeColorToPixel(kRed));
    EXPECT_EQ(colour.At(1, 0), NativeColorToPixel(kBlue));
}

TEST(NativeBlt, ColourSourceOnMonochromeIsWhiteWhereItMatchesTheSourceBackColour)
{
    Surface colour(3, 1);
    colour.At(0, 0) = NativeColorToPixel(kRed);
    colour.At(1, 0) = NativeColorToPixel(kBlue);
    colour.At(2, 0) = NativeColorToPixel(kWhite);
    // Here the source DC's back colour decides, the opposite of the monochrome-to-colour case.
    // White in the source therefore turns black, as it is not the back colour red.
    NativeDCSetBackColor(colour.dc, kRed);
    Surface mono(3, 1, /*monochrome=*/true);
    ASSERT_TRUE(NativeDCBitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, kNativeRopSrcCopy));
    EXPECT_EQ(mono.Pixels(), (std::vector<uint32_t>{kW, kB, kB}));
}

TEST(NativeBlt, StretchPicksThePixelUnderEachCentreAndMirrors)
{
    Surface source(3, 1);
    // Values 1 to 3 make each source column recognisable in the result.
    for (int x = 0; x < 3; ++x)
        source.At(x, 0) = 0xFF000000u | uint32_t(x + 1);
    Surface destination(6, 1);
    ASSERT_TRUE(NativeDCStretchBlt(destination.dc, 0, 0, 6, 1, source.dc, 0, 0, 3, 1, kNativeRopSrcCopy));
    // Destination column k takes source column floor((2k + 1) * 3 / 12): k = 2 gives 15 / 12, so
    // column 1, whose value is 2.
    EXPECT_EQ(destination.Pixels(), (std::vector<uint32_t>{0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u,
                                        0xFF000003u, 0xFF000003u}));
    // A negative destination width covers (x + width, x) and mirrors.
    ASSERT_TRUE(NativeDCStretchBlt(destination.dc, 3, 0, -3, 1, source.dc, 0, 0, 3, 1, kNativeRopSrcCopy));
    // x = 3 with width -3 covers columns 0 to 2 in reverse. The first stretch left 1 and 2 in the
    // two columns checked, so a call that drew nothing would fail here.
    EXPECT_EQ(destination.At(0, 0), 0xFF000003u);
    EXPECT_EQ(destination.At(2, 0), 0xFF000001u);
}

TEST(NativeBlt, EmptyRectanglesDrawNothing)
{
    Surface source(4, 4);
    Surface destination(4, 4);
    NativeBitmapFill(destination.bitmap, kW);
    // Each call is refused for one reason: no source width, no destination height, no source width
    // for a blend, no source height for a keyed copy, and no source DC for a code that needs one.
    EXPECT_FALSE(NativeDCStretchBlt(destination.dc, 0, 0, 4, 4, source.dc, 0, 0, 0, 4, kNativeRopSrcCopy));
    EXPECT_FALSE(NativeDCStretchBlt(destination.dc, 0, 0, 4, 0, source.dc, 0, 0, 4, 4, kNativeRopSrcCopy));
    EXPECT_FALSE(NativeDCAlphaBlend(destination.dc, 0, 0, 4, 4, source.dc, 0, 0, 0, 4, NativeBlendFunction()));
    EXPECT_FALSE(NativeDCTransparentBlt(destination.dc, 0, 0, 4, 4, source.dc, 0, 0, 4, 0, kWhite));
    EXPECT_FALSE(NativeDCBitBlt(destination.dc, 0, 0, 4, 4, nullptr, 0, 0, kNativeRopSrcCopy));
    EXPECT_EQ(destination.Pixels(), std::vector<uint32_t>(16, kW));
}

TEST(NativeBlt, OriginsApplyAndSourcePixelsOffTheSourceLeaveTheDestination)
{
    Surface source(2, 2);
    // Both bitmaps are black and the code inverts the source, so white shows exactly the pixels
    // that were written.
    NativeBitmapFill(source.bitmap, kB);
    Surface destination(4, 4);
    NativeBitmapFill(destination.bitmap, kB);
    NativeDCSetViewportOrigin(destination.dc, 1, 1, nullptr, nullptr);   // logical (0, 0) is device (1, 1)
    NativeDCSetViewportOrigin(source.dc, -1, 0, nullptr, nullptr);       // logical (1, 0) is device (0, 0)
    // Logical source x 0 to 2 is device -1 to 1: its first column is off the source.
    ASSERT_TRUE(NativeDCBitBlt(destination.dc, 0, 0, 3, 3, source.dc, 0, 0, kNativeRopNotSrcCopy));
    // The target is device columns and rows 1 to 3. Column 1 would read source column -1 and row 3
    // would read source row 2; neither exists, so only columns 2 and 3 of rows 1 and 2 turn white.
    EXPECT_EQ(RegionPictureOf(destination), Lines({"....", "..##", "..##", "...."}));
}

TEST(NativeBlt, CopyWithinOneBitmapReadsThePixelsAsTheyWere)
{
    Surface s(4, 1);
    for (int x = 0; x < 4; ++x)
        s.At(x, 0) = 0xFF000000u | uint32_t(x);
    // Source columns 0 to 2 overlap target columns 1 to 3. Copying in place from left to right
    // would spread the first pixel over the whole row.
    ASSERT_TRUE(NativeDCBitBlt(s.dc, 1, 0, 3, 1, s.dc, 0, 0, kNativeRopSrcCopy));
    EXPECT_EQ(s.Pixels(), (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFF000001u, 0xFF000002u}));
}

TEST(NativeBlt, PatBltHonoursTheClip)
{
    Surface s(4, 1);
    NativeBitmapFill(s.bitmap, kW);
    // The right edge is exclusive, so columns 1 and 2 stay drawable. The transfer still succeeds
    // although part of it is clipped away.
    NativeDCIntersectClipRect(s.dc, 1, 0, 3, 1);
    NativeDCSelectBrush(s.dc, NativeStockBrush(NativeStockBrushKind::kBlack));
    ASSERT_TRUE(NativeDCPatBlt(s.dc, 0, 0, 4, 1, kNativeRopPatCopy));
    EXPECT_EQ(s.Pixels(), (std::vector<uint32_t>{kW, kB, kB, kW}));
}

// pixman's result for the same source over the same destination.
std::vector<uint32_t> PixmanOver(std::vector<uint32_t> destination, std::vector<uint32_t> source, int32_t width,
    int32_t height, pixman_format_code_t sourceFormat, uint8_t constantAlpha)
{
    // The vectors are parameters by value, so pixman works on private copies and the caller's
    // pixels stay as they were. The stride is in bytes, four per pixel.
    pixman_image_t* src = pixman_image_create_bits(sourceFormat, width, height, source.data(), width * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, destination.data(), width * 4);
    pixman_image_t* mask = nullptr;
    if (constantAlpha != 255) {
        // pixman colours have 16 bits per channel; times 257 maps 255 to 65535 and 128 to 0x8080
        // exactly. Only the mask's alpha scales the source, so its colours stay 0.
        const pixman_color_t alpha = {0, 0, 0, uint16_t(constantAlpha * 257)};
        mask = pixman_image_create_solid_fill(&alpha);
    }
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, width, height);
    if (mask != nullptr)
        pixman_image_unref(mask);
    // The images only refer to the vectors' memory, so releasing them leaves the composited pixels
    // in destination.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return destination;
}

// Fills the surface with pseudo-random pixels that depend only on the seed, so a failure repeats.
// They are opaque unless premultiplied is set, which gives them varying alpha.
void FillPattern(Surface& s, uint32_t seed, bool premultiplied)
{
    uint32_t state = seed;
    const int32_t w = NativeBitmapWidth(s.bitmap), h = NativeBitmapHeight(s.bitmap);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same everywhere.
            state = state * 1103515245u + 12345u;
            uint32_t pixel = state | 0xFF000000u;
            if (premultiplied) {
                // Alpha is taken from state because the top byte of pixel was just forced to 0xFF.
                const uint32_t a = (state >> 24) & 0xFF;
                // Rounding down keeps each channel at or below alpha, as premultiplied pixels
                // require: 200 at alpha 128 becomes 100.
                const uint32_t r = ((pixel >> 16) & 0xFF) * a / 255, g = ((pixel >> 8) & 0xFF) * a / 255,
                               b = (pixel & 0xFF) * a / 255;
                pixel = a << 24 | r << 16 | g << 8 | b;
            }
            s.At(x, y) = pixel;
        }
    }
}

TEST(NativeBlt, AlphaBlendMatchesPixmanOverPixelByPixel)
{
    struct Case {
        bool perPixel;
        uint8_t constant;
    };
    const Case cases[] = {{false, 128}, {false, 255}, {true, 255}, {true, 77}};
    for (const Case& c : cases) {
        Surface source(9, 7);
        Surface destination(9, 7);
        FillPattern(source, 7, c.perPixel);
        FillPattern(destination, 11, false);
        // Computed before the blend, which overwrites the destination. Without per-pixel alpha the
        // source is given as x8r8g8b8, so that pixman ignores its top byte.
        const std::vector<uint32_t> expected = PixmanOver(destination.Pixels(), source.Pixels(), 9, 7,
            c.perPixel ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, c.constant);
        NativeBlendFunction blend;
        blend.constantAlpha = c.constant;
        blend.alphaFormat = c.perPixel ? kNativeBlendSourceAlpha : 0;
        ASSERT_TRUE(NativeDCAlphaBlend(destination.dc, 0, 0, 9, 7, source.dc, 0, 0, 9, 7, blend));
        EXPECT_EQ(destination.Pixels(), expected) << "per pixel " << c.perPixel << " alpha " << int(c.constant);
    }
}

TEST(NativeBlt, StretchedAlphaBlendMatchesPixmanOverTheDoubledSource)
{
    Surface source(4, 3);
    Surface destination(8, 6);
    FillPattern(source, 21, /*premultiplied=*/true);
    FillPattern(destination, 23, false);
    std::vector<uint32_t> doubled(8 * 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            doubled[size_t(y * 8 + x)] = source.At(x / 2, y / 2);
    // Doubling each source pixel beforehand makes this an unscaled composite, so the comparison
    // tests that the stretch picks the nearest pixel and does not mix neighbours.
    const std::vector<uint32_t> expected = PixmanOver(destination.Pixels(), doubled, 8, 6, PIXMAN_a8r8g8b8, 200);
    NativeBlendFunction blend;
    blend.constantAlpha = 200;
    blend.alphaFormat = kNativeBlendSourceAlpha;
    ASSERT_TRUE(NativeDCAlphaBlend(destination.dc, 0, 0, 8, 6, source.dc, 0, 0, 4, 3, blend));
    EXPECT_EQ(destination.Pixels(), expected);
}

TEST(NativeBlt, AlphaBlendLeavesPixelsWhoseSourceIsOutsideTheBitmap)
{
    for (bool stretched : {false, true}) {
        Surface source(2, 2);
        NativeBitmapFill(source.bitmap, 0xFFFF0000u);
        Surface destination(4, 1);
        NativeBitmapFill(destination.bitmap, 0xFF0000FFu);
        // Source columns -1 to 2: only columns 0 and 1 exist.
        ASSERT_TRUE(NativeDCAlphaBlend(destination.dc, 0, 0, 4, 1, source.dc, -1, 0, stretched ? 8 : 4, 1,
            NativeBlendFunction()));
        // The default blend function replaces the destination fully, so covered pixels show the
        // source's red and the others keep their blue.
        const std::vector<uint32_t> unstretched = {0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu};
        // Doubled: destination column k takes source column -1 + (2k + 1) * 8 / 8.
        const std::vector<uint32_t> doubled = {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
        // In the doubled case the columns taken are 0, 2, 4 and 6, and only column 0 lies in the
        // source.
        EXPECT_EQ(destination.Pixels(), stretched ? doubled : unstretched) << "stretched " << stretched;
    }
}

TEST(NativeBlt, TransparentBltMatchesPixmanWithTheKeyColourTransparent)
{
    Surface source(8, 5);
    Surface destination(8, 5);
    FillPattern(source, 3, false);
    FillPattern(destination, 5, false);
    // Plants the key colour at (0, 0), (3, 3) and (6, 1); the remainder keeps y within the five
    // rows.
    for (int32_t x = 0; x < 8; x += 3)
        source.At(x, x % 5) = NativeColorToPixel(kWhite);
    std::vector<uint32_t> keyed = source.Pixels();
    for (uint32_t& pixel : keyed) {
        // The top byte is left out of the match. The other pixels are opaque, so compositing
        // copies them, while a zero pixel leaves the destination as it was.
        if ((pixel & 0xFFFFFF) == 0xFFFFFF)
            pixel = 0;   // fully transparent, premultiplied
    }
    const std::vector<uint32_t> expected = PixmanOver(destination.Pixels(), keyed, 8, 5, PIXMAN_a8r8g8b8, 255);
    ASSERT_TRUE(NativeDCTransparentBlt(destination.dc, 0, 0, 8, 5, source.dc, 0, 0, 8, 5, kWhite));
    EXPECT_EQ(destination.Pixels(), expected);
}

TEST(NativeBlt, ScrollMovesPixelsAndReportsTheUncoveredStrip)
{
    Surface s(6, 4);
    // Every pixel holds its own index, so a value tells where it came from: 7 is column 1 of row
    // 1.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            s.At(x, y) = 0xFF000000u | uint32_t(y * 6 + x);
    NativeRegionRef update = NativeRegionCreateEmpty();
    NativeRegionRect bounds = {};
    // Right and bottom are exclusive: columns 1 to 4 of all four rows take part, and columns 0 and
    // 5 must stay put.
    const NativeRegionRect scroll = {1, 0, 5, 4};
    // The scroll fills both the region and the bounds with the area left uncovered, for the caller
    // to repaint; the region remains the caller's to delete.
    ASSERT_TRUE(NativeDCScroll(s.dc, 0, -1, &scroll, nullptr, update, &bounds));
    EXPECT_EQ(s.At(1, 0), 0xFF000000u | 7u);      // row 1 moved up
    EXPECT_EQ(s.At(0, 0), 0xFF000000u | 0u);      // outside the scroll rectangle
    EXPECT_EQ(s.At(1, 3), 0xFF000000u | 19u);     // the uncovered row keeps its pixels
    EXPECT_EQ(RegionPicture(update, 6, 4), Lines({"......", "......", "......", ".####."}));
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.top, 3);
    EXPECT_EQ(bounds.right, 5);
    EXPECT_EQ(bounds.bottom, 4);
    NativeRegionDelete(update);
}

// A bitmap keeping track of its plain rows: a white fill over rows known
// to be white is left out, so every way of drawing must make the rows it
// reaches unknown. Each drawing below puts black into row 2 of a bitmap
// known white; the white fill after it must take the black away again.
TEST(NativeBlt, PlainRowsForgetEveryDrawingSoThatTheFillAfterItErases)
{
    struct Drawing {
        const char* name;
        void (*draw)(Surface& target, Surface& black);
    };
    // Each entry must leave black in row 2, whether it reaches the whole row or a single pixel,
    // and must do so through a different way of drawing.
    const Drawing drawings[] = {
        {"a brush fill", [](Surface& t, Surface&) {
             (void)NativeDCFillRectangle(t.dc, 1, 2, 4, 4, NativeStockBrush(NativeStockBrushKind::kBlack));
         }},
        {"a pixel set through the DC", [](Surface& t, Surface&) { (void)NativeDCSetPixel(t.dc, 4, 2, 0); }},
        {"a pixel set in the bitmap", [](Surface& t, Surface&) { NativeBitmapSetPixel(t.bitmap, 4, 2, kB); }},
        {"the pixels taken to write", [](Surface& t, Surface&) { t.At(0, 2) = kB; }},
        {"a copy", [](Surface& t, Surface& b) { (void)NativeDCBitBlt(t.dc, 0, 2, 2, 1, b.dc, 0, 0, kNativeRopSrcCopy); }},
        {"a pattern transfer", [](Surface& t, Surface&) { (void)NativeDCPatBlt(t.dc, 0, 2, 6, 1, kNativeRopBlackness); }},
        {"a copy of bits", [](Surface& t, Surface& b) { (void)NativeDCCopyBits(t.dc, 0, 2, 3, 1, b.dc, 0, 0); }},
        {"a scroll", [](Surface& t, Surface&) {
             // Row 3 drawn black moves up into row 2.
             (void)NativeDCFillRectangle(t.dc, 0, 3, 7, 5, NativeStockBrush(NativeStockBrushKind::kBlack));
             const NativeRegionRect all = {0, 0, 6, 4};
             (void)NativeDCScroll(t.dc, 0, -1, &all, nullptr, nullptr, nullptr);
         }},
    };
    // The pixels read without making any row unknown.
    const auto read = [](Surface& s) {
        // Surface::Pixels would take the writable pixels and so make rows unknown by itself,
        // hiding a drawing that failed to do it.
        const uint32_t* p = NativeBitmapReadPixels(s.bitmap);
        return std::vector<uint32_t>(p, p + NativeBitmapWidth(s.bitmap) * NativeBitmapHeight(s.bitmap));
    };
    for (const Drawing& drawing : drawings) {
        SCOPED_TRACE(drawing.name);
        Surface target(6, 4);
        Surface black(6, 4);
        NativeBitmapFill(black.bitmap, kB);
        // Tracking has to be on before the fill: a fill made earlier leaves nothing known.
        NativeBitmapTrackPlainRows(target.bitmap, true);
        NativeBitmapFill(target.bitmap, kW);
        uint32_t pixel = 0;
        // Without this starting state the check after the drawing would pass even if the drawing
        // forgot nothing.
        ASSERT_TRUE(NativeBitmapRowIsPlain(target.bitmap, 2, &pixel));
        EXPECT_EQ(pixel, kW);
        drawing.draw(target, black);
        EXPECT_NE(read(target), std::vector<uint32_t>(24, kW)) << "the drawing drew";
        EXPECT_FALSE(NativeBitmapRowIsPlain(target.bitmap, 2, &pixel));
        // The null pen's fill leaves out its right and bottom edges.
        (void)NativeDCFillRectangle(target.dc, 0, 0, 7, 5, NativeStockBrush(NativeStockBrushKind::kWhite));
        // Had row 2 still counted as white, the fill would have skipped it and the black would
        // remain.
        EXPECT_EQ(read(target), std::vector<uint32_t>(24, kW));
        // The whole-width fill made every row known white again.
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_TRUE(NativeBitmapRowIsPlain(target.bitmap, row, &pixel) && pixel == kW) << row;
    }
}

TEST(NativeBlt, PlainRowsAreKnownOnlyWhileTrackedAndOnlyAcrossTheWholeRow)
{
    Surface s(6, 4);
    uint32_t pixel = 0;
    NativeBitmapFill(s.bitmap, kW);
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 0, &pixel)) << "not tracked";
    NativeBitmapTrackPlainRows(s.bitmap, true);
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 0, &pixel)) << "nothing known when turned on";
    // A fill of part of the rows leaves them unknown, one across them known.
    // (The null pen's fill leaves out its right and bottom edges.)
    (void)NativeDCFillRectangle(s.dc, 0, 0, 6, 3, NativeStockBrush(NativeStockBrushKind::kWhite));
    // The fill stops at column 4, so it does not span the row. The row is in fact all white, but
    // what is known comes from whole-row fills, not from looking at the pixels.
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 0, &pixel));
    (void)NativeDCFillRectangle(s.dc, 0, 1, 7, 3, NativeStockBrush(NativeStockBrushKind::kBlack));
    // This fill covers row 1 alone, since row 2 is the bottom edge it leaves out; row 0 gains
    // nothing from it.
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 0, &pixel));
    ASSERT_TRUE(NativeBitmapRowIsPlain(s.bitmap, 1, &pixel));
    EXPECT_EQ(pixel, kB);
    // A white fill over rows known black is done, and they are known white.
    (void)NativeDCFillRectangle(s.dc, 0, 1, 7, 3, NativeStockBrush(NativeStockBrushKind::kWhite));
    // Index 6 + 3 is column 3 of row 1. It shows that the fill was really drawn, where a wrong
    // match with the known colour would have skipped it.
    EXPECT_EQ(NativeBitmapReadPixels(s.bitmap)[6 + 3], kW);
    ASSERT_TRUE(NativeBitmapRowIsPlain(s.bitmap, 1, &pixel));
    EXPECT_EQ(pixel, kW);
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 4, &pixel)) << "outside the bitmap";
    // Reading the pixels keeps what is known.
    EXPECT_EQ(NativeBitmapReadPixels(s.bitmap)[6 + 2], kW);
    EXPECT_TRUE(NativeBitmapRowIsPlain(s.bitmap, 1, &pixel));
    NativeBitmapTrackPlainRows(s.bitmap, false);
    // Once tracking is off, even a row known a moment ago is no longer reported as plain.
    EXPECT_FALSE(NativeBitmapRowIsPlain(s.bitmap, 1, &pixel));
}

} // namespace
