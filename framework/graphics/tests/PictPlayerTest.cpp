// The picture player and writer: regions in their stored form, pictures
// written by the offscreen painter and by the writer played back pixel for
// pixel, scaling onto the destination, damaged pictures, a golden image of
// every opcode family and pictures made by ImageMagick.
#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/QuickDrawRegion.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/native/NativeBlt.h"
#include "platform/toolbox/HandleLockGuard.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace PictPlayerTest_local {

namespace {

// Builds pictures in memory with PictWriter or the offscreen painter, plays them onto a Canvas and
// judges the resulting pixels by count, by comparison or against a PNG. A Canvas owns a bitmap and
// the device context drawing on it, and frees the context first. FamiliesPicture supplies one
// broad picture that several tests share: played whole, cut short, into empty destinations and
// against the golden image. The region tests skip the player and check the stored bytes directly.
struct Canvas {
    NativeBitmapRef bitmap = nullptr;
    NativeDCRef dc = nullptr;
    Canvas(int32_t width, int32_t height, uint32_t pixel = 0xFFFFFFFFu)
    {
        bitmap = NativeBitmapCreate(width, height);
        NativeBitmapFill(bitmap, pixel);
        dc = NativeDCCreateForBitmap(bitmap);
    }
    ~Canvas()
    {
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
    // The top byte is masked off, so expected colours are written as plain 24-bit values.
    uint32_t At(int32_t x, int32_t y) const { return NativeBitmapGetPixel(bitmap, x, y) & 0xFFFFFF; }
    // Counts exact matches over the whole bitmap, which lets a test prove both the size of a shape
    // and that nothing was drawn elsewhere.
    int32_t Count(uint32_t rgb) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < NativeBitmapHeight(bitmap); ++y)
            for (int32_t x = 0; x < NativeBitmapWidth(bitmap); ++x)
                n += At(x, y) == rgb ? 1 : 0;
        return n;
    }
};

// Plays bytes straight from a vector, without going through a picture handle; report may be left
// out.
int16_t Play(const std::vector<uint8_t>& picture, Canvas& canvas, NativeRegionRect destination,
    PictPlayReport* report = nullptr)
{
    return PlayPicture(picture.data(), uint32_t(picture.size()), false, canvas.dc, destination, report);
}

// Patterns are eight rows of eight bits: kGray alternates 0xAA and 0x55 into a checkerboard,
// kStripes alternates full and empty rows, and kBlack has all bits set.
constexpr uint8_t kGray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr uint8_t kStripes[8] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
constexpr uint8_t kBlack[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One picture with every opcode family, on a 160 x 120 frame.
std::vector<uint8_t> FamiliesPicture()
{
    PictWriter w(0, 0, 160, 120);
    // Results are combined with OR, so an error from any call stays visible in e until the check
    // at the end. Order matters: colours, pen and patterns carry over to later shapes.
    OSErr e = w.ClipRect(0, 0, 160, 120);
    // The short and the long comment draw nothing; DamagedPicturesEndWithAClearError expects the
    // player to report exactly these two.
    e |= w.ShortComment(130);
    e |= w.LongComment(100, "KQ05", 4);
    // Colours and filled shapes.
    e |= w.ForeColour(0xFFFF, 0, 0);
    e |= w.Shape(kPictShapeRect, kPictVerbPaint, 4, 4, 36, 24);
    e |= w.ForeColour(0, 0x8000, 0);
    e |= w.OvalSize(10, 10);
    e |= w.Shape(kPictShapeRoundRect, kPictVerbPaint, 40, 4, 76, 24);
    e |= w.ForeColour(0, 0, 0xFFFF);
    e |= w.Shape(kPictShapeOval, kPictVerbPaint, 80, 4, 116, 24);
    e |= w.Arc(kPictVerbPaint, 120, 4, 156, 40, 45, 90);
    // Frames with a wide pen, the same shapes again.
    e |= w.ForeColour(0, 0, 0);
    e |= w.PenSize(2, 3);
    // SameShape stores no coordinates. It frames the last rectangle, (4, 4, 36, 24), and the last
    // oval, (80, 4, 116, 24), so no other rectangle or oval may be written in between.
    e |= w.SameShape(kPictShapeRect, kPictVerbFrame);
    e |= w.SameShape(kPictShapeOval, kPictVerbFrame);
    e |= w.Arc(kPictVerbFrame, 120, 4, 156, 40, 180, 120);
    // The pen goes back to one pixel, otherwise the lines below would be drawn with the wide one.
    e |= w.PenSize(1, 1);
    // Patterns: fill, erase, invert.
    e |= w.FillPattern(kGray);
    e |= w.Shape(kPictShapeRect, kPictVerbFill, 4, 28, 36, 48);
    e |= w.BackPattern(kStripes);
    // The erased oval lies inside the rectangle just filled with gray, so the striped background
    // pattern shows against it.
    e |= w.Shape(kPictShapeOval, kPictVerbErase, 8, 30, 32, 46);
    e |= w.Shape(kPictShapeRect, kPictVerbInvert, 40, 28, 60, 48);
    e |= w.FillColourPattern(0xFFFF, 0x8000, 0, kBlack);
    e |= w.Shape(kPictShapeRoundRect, kPictVerbFill, 64, 28, 96, 48);
    // Lines in each form, a patterned pen, a mode.
    e |= w.Line(100, 44, 150, 60);
    // The forms chain on the pen position: this line runs from (150, 60) back to (100, 60). The
    // short line then goes from (100, 64) to (140, 62), and ShortLineFrom continues by (10, 8) to
    // (150, 70).
    e |= w.LineFrom(100, 60);
    e |= w.ShortLine(100, 64, 40, -2);
    e |= w.ShortLineFrom(10, 8);
    e |= w.PenPattern(kGray);
    // A pen of 4 by 4 is wide enough for the pattern to show. Pattern and size are both put back
    // before the next shape.
    e |= w.PenSize(4, 4);
    e |= w.Line(4, 54, 60, 54);
    e |= w.PenPattern(kBlack);
    e |= w.PenSize(1, 1);
    // Mode 10 applies to one rectangle; without the change to 8 after it, the polygon and region
    // would be painted in it too.
    e |= w.PenMode(10);
    e |= w.Shape(kPictShapeRect, kPictVerbPaint, 30, 50, 50, 60);
    e |= w.PenMode(8);
    // Polygon and region.
    const int32_t triangle[] = {4, 100, 24, 64, 44, 100, 4, 100};
    e |= w.OldForeColour(341);
    // The triangle is a list of x, y pairs, and its fourth point repeats the first to close the
    // outline.
    e |= w.Polygon(kPictVerbPaint, triangle, 4);
    e |= w.OldForeColour(33);
    e |= w.Polygon(kPictVerbFrame, triangle, 4);
    // The rectangles overlap at x 50 to 58 and y 92 to 100, so the writer has to join them into a
    // single L.
    const NativeRegionRect ell[] = {{50, 64, 58, 100}, {50, 92, 80, 100}};
    e |= w.ForeColour(0x8000, 0, 0x8000);
    e |= w.Region(kPictVerbPaint, ell, 2);
    e |= w.ForeColour(0, 0, 0);
    // Images: a one-bit bit map, an indexed pixel map, direct pixels.
    uint8_t bits[2 * 8];
    for (int32_t y = 0; y < 8; ++y) {
        // Each row sets both edge pixels and one on the diagonal: row 0 gives 0x81, row 3 gives
        // 0x91. The second byte pads the row to two bytes and lies outside the width of 8.
        bits[2 * y] = uint8_t(0x81 | (1 << (7 - y)));
        bits[2 * y + 1] = 0;
    }
    e |= w.BitMap(bits, 2, 8, 8, 84, 64, 0);
    uint8_t indexes[12 * 8];
    // Columns 0 to 2 get index 0, 3 to 5 index 1, 6 to 8 index 2 and 9 to 11 index 3: four
    // vertical bars that use all values two bits can hold.
    for (int32_t i = 0; i < 12 * 8; ++i)
        indexes[i] = uint8_t((i % 12) / 3);
    const uint32_t table[4] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
    e |= w.IndexedPixMap(indexes, 12, 8, 2, table, 4, 96, 64, 0);
    // One component grows with x and another with y, from 0 to 240, so a mirrored or transposed
    // image would not match.
    std::vector<uint32_t> direct(16 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            direct[size_t(y * 16 + x)] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x80;
    // The 16 by 16 pixels are stretched to 32 by 32 here, which tests scaling; the 16-bit copy
    // below keeps its size.
    e |= w.DirectPixMap(direct.data(), 16, 16, 32, 112, 64, 144, 96, 0);
    e |= w.DirectPixMap(direct.data(), 16, 16, 16, 144, 64, 160, 80, 0);
    // Text: font, size, face, mode, a point and the offsets.
    e |= w.FontName(21, "Helvetica");
    e |= w.Font(21);
    e |= w.TextSize(10);
    e |= w.Face(1);
    e |= w.Text(96, 112, "Pict");
    e |= w.Face(0);
    e |= w.TextMode(0);
    // The offset counts from the start of the previous text, not from its end: 96 + 30 puts the
    // digit at x 126 on the same baseline.
    e |= w.TextOffset(30, 0, "2");
    EXPECT_EQ(e, kTbNoErr);
    EXPECT_EQ(w.FirstError(), kTbNoErr);
    return w.Finish();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which the caller's size check turns into
    // a failure.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// --- regions ---

TEST(QuickDrawRegionTest, EncodesAndDecodesTheSamePixels)
{
    const struct {
        const char* name;
        std::vector<NativeRegionRect> rects;
        // Zero means the size is not checked. A rectangle and an empty region both take 10 bytes:
        // a two-byte size and four two-byte bounds.
        size_t storedSize;
    } cases[] = {
        {"rectangle", {{2, 3, 10, 8}}, 10},
        {"L shape", {{0, 0, 4, 10}, {0, 6, 10, 10}}, 0},
        {"two apart", {{0, 0, 3, 3}, {6, 6, 9, 9}}, 0},
        {"frame with a hole", {{0, 0, 10, 2}, {0, 8, 10, 10}, {0, 2, 2, 8}, {8, 2, 10, 8}}, 0},
        {"empty", {}, 10},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> stored;
        ASSERT_TRUE(EncodeQuickDrawRegion(c.rects.data(), int32_t(c.rects.size()), &stored)) << c.name;
        if (c.storedSize != 0) {
            EXPECT_EQ(stored.size(), c.storedSize) << c.name;
        }
        std::vector<NativeRegionRect> decoded;
        NativeRegionRect bounds;
        ASSERT_TRUE(DecodeQuickDrawRegion(stored.data(), uint32_t(stored.size()), &decoded, &bounds)) << c.name;
        // The decoder may cut the same area into other rectangles than the ones put in, so both
        // lists are turned into regions and compared as areas.
        NativeRegionRef expected = NativeRegionCreateFromRects(c.rects.data(), int32_t(c.rects.size()));
        NativeRegionRef actual = NativeRegionCreateFromRects(decoded.data(), int32_t(decoded.size()));
        EXPECT_TRUE(NativeRegionEqual(expected, actual)) << c.name;
        NativeRegionDelete(expected);
        NativeRegionDelete(actual);
    }
}

TEST(QuickDrawRegionTest, RefusesDamagedAndOversizedRegions)
{
    std::vector<NativeRegionRect> rects;
    NativeRegionRect bounds;
    // The first two bytes are the region's size, high byte first. The last two cases state their
    // true lengths, 16 and 18, so it is their contents that must be refused.
    const std::vector<std::vector<uint8_t>> damaged = {
        {0, 8, 0, 0, 0, 0, 0, 4, 0, 4},                           // size below the header
        {0, 40, 0, 0, 0, 0, 0, 4, 0, 4},                          // size past the bytes
        {0, 16, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 1, 0x7F, 0xFF},  // no closing end
        {0, 18, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 1, 0x7F, 0xFF, 0x7F, 0xFF},  // odd inversions
    };
    for (const auto& bytes : damaged)
        EXPECT_FALSE(DecodeQuickDrawRegion(bytes.data(), uint32_t(bytes.size()), &rects, &bounds));
    // Coordinates are stored as signed 16-bit values, at most 32767, so 40000 has to be refused
    // and the output left empty.
    const NativeRegionRect wide = {0, 0, 40000, 2};
    std::vector<uint8_t> stored;
    EXPECT_FALSE(EncodeQuickDrawRegion(&wide, 1, &stored));
    EXPECT_TRUE(stored.empty());
}

// --- writing ---

TEST(PictWriterTest, RefusesWhatDoesNotFitItsFieldBeforeWriting)
{
    PictWriter w(0, 0, 100, 100);
    // The size of a picture without drawing opcodes is the yardstick: after all the refused calls
    // Finish must give the same size, so no half-written opcode was left behind.
    const size_t before = w.Finish().size();
    const std::string longText(256, 'x');
    EXPECT_EQ(w.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, 40000, 10), kTbParamErr);
    // The limits come from the field widths: a text count fits one byte, so 256 characters are one
    // too many; a short line's step is a signed byte, so 200 is too far; a text offset of 300
    // exceeds an unsigned byte.
    EXPECT_EQ(w.Text(10, 10, longText.c_str()), kTbParamErr);
    EXPECT_EQ(w.ShortLine(0, 0, 200, 0), kTbParamErr);
    EXPECT_EQ(w.TextOffset(300, 0, "a"), kTbParamErr);
    EXPECT_EQ(w.Shape(kPictShapeRect, 7, 0, 0, 1, 1), kTbParamErr);
    const uint32_t table[2] = {0xFFFFFF, 0};
    const uint8_t indexes[4] = {0, 1, 2, 0};
    EXPECT_EQ(w.IndexedPixMap(indexes, 2, 2, 1, table, 2, 0, 0, 0), kTbParamErr);   // index past the table
    EXPECT_EQ(w.Finish().size(), before);
    EXPECT_EQ(w.FirstError(), kTbParamErr);
    // A frame that does not fit spoils the writer from the start: even a valid PenSize is refused
    // and no picture data comes out.
    PictWriter outside(0, 0, 70000, 10);
    EXPECT_EQ(outside.PenSize(1, 1), kTbParamErr);
    EXPECT_EQ(outside.MakePictData(), nullptr);
}

// --- playback ---

TEST(PictPlayerTest, OffscreenPicturesPlayBackPixelForPixel)
{
    for (int32_t depth : {32, 16, 8}) {
        VOffscreenPainter painter(40, 30, depth);
        ASSERT_TRUE(painter.HasBitmap());
        // At depth 8 the colours have components of 00 or FF alone, because the comparison below
        // is exact there and adjusts expected values for depth 16 only.
        painter.SetFillColor(depth == 8 ? 0x0000FF : 0x3366CC);
        painter.FillRectXYWH(2, 2, 20, 10);
        painter.SetFillColor(depth == 8 ? 0x00FF00 : 0x11AA44);
        painter.FillOvalXYWH(10, 8, 25, 20);
        painter.SetLineColor(0x000000);
        painter.DrawLine(0, 29, 39, 0);
        std::unique_ptr<VPictData> picture(painter.MakePictData());
        ASSERT_NE(picture, nullptr) << depth;
        // The canvas starts gray, so pixels the picture fails to cover do not pass for the
        // painter's own background.
        Canvas canvas(40, 30, 0xFF808080u);
        PictPlayReport report;
        ASSERT_EQ(PlayPictHandle(picture->GetPictHandle(), canvas.dc, {0, 0, 40, 30}, &report), kPictPlayNoErr)
            << depth;
        EXPECT_TRUE(report.reachedEnd);
        int32_t differing = 0;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                uint32_t expected = NativeBitmapGetPixel(painter.GetBitmap(), x, y) & 0xFFFFFF;
                if (depth == 16) {
                    // Five bits a component, widened by repeating the high bits.
                    uint32_t widened = 0;
                    for (int shift : {0, 8, 16}) {
                        // For example 0x33 becomes 6 and widens to 48 + 1 = 0x31, while 0xFF
                        // becomes 31 and widens to 248 + 7 = 0xFF, so full intensity survives.
                        const uint32_t c = (expected >> (shift + 3)) & 0x1F;
                        widened |= ((c << 3) | (c >> 2)) << shift;
                    }
                    expected = widened;
                }
                differing += canvas.At(x, y) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "depth " << depth;
    }
}

TEST(PictPlayerTest, WrittenImagesPlayBackPixelForPixel)
{
    std::vector<uint32_t> pixels(37 * 9);
    // The multiplier scatters the index over 24 bits: neighbouring pixels hardly ever form runs,
    // yet the data is the same each time. The first row is then overwritten with one colour.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (uint32_t(i * 2654435761u >> 8) & 0xFFFFFF);
    // Long runs too, so that packing has runs to code.
    for (size_t i = 0; i < 37; ++i)
        pixels[i] = 0xFF123456u;
    PictWriter w(0, 0, 37, 9);
    ASSERT_EQ(w.DirectPixMap(pixels.data(), 37, 9, 32, 0, 0, 37, 9, 0), kTbNoErr);
    std::unique_ptr<VPictData> picture(w.MakePictData());
    ASSERT_NE(picture, nullptr);
    Canvas canvas(37, 9);
    ASSERT_EQ(PlayPictHandle(picture->GetPictHandle(), canvas.dc, {0, 0, 37, 9}), kPictPlayNoErr);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 37; ++x)
            ASSERT_EQ(canvas.At(x, y), pixels[size_t(y * 37 + x)] & 0xFFFFFF) << x << "," << y;
}

TEST(PictPlayerTest, FrameMapsOntoTheDestination)
{
    // The frame starts at (10, 10) so that its origin has to be subtracted. Each x maps to 20 + (x
    // - 10) * 2, which puts the rectangle's right edge, 15, at 30.
    PictWriter w(10, 10, 20, 20);
    ASSERT_EQ(w.Shape(kPictShapeRect, kPictVerbPaint, 10, 10, 15, 20), kTbNoErr);
    const std::vector<uint8_t> picture = w.Finish();
    Canvas canvas(40, 40);
    ASSERT_EQ(Play(picture, canvas, {20, 0, 40, 20}), kPictPlayNoErr);
    // The left half of the frame, doubled, at (20, 0).
    EXPECT_EQ(canvas.Count(0x000000), 10 * 20);
    EXPECT_EQ(canvas.At(20, 0), 0x000000u);
    EXPECT_EQ(canvas.At(29, 19), 0x000000u);
    // The right edge is exclusive: 29 is the last painted column.
    EXPECT_EQ(canvas.At(30, 0), 0xFFFFFFu);
}

TEST(PictPlayerTest, EmptyFrameOrDestinationDrawsNothing)
{
    // The frame has no width, so there is no scale to work out; the player must report success and
    // draw nothing.
    PictWriter flat(0, 0, 0, 10);
    ASSERT_EQ(flat.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, 10, 10), kTbNoErr);
    Canvas canvas(20, 20);
    EXPECT_EQ(Play(flat.Finish(), canvas, {0, 0, 20, 20}), kPictPlayNoErr);
    const std::vector<uint8_t> picture = FamiliesPicture();
    EXPECT_EQ(Play(picture, canvas, {5, 5, 5, 20}), kPictPlayNoErr);
    // Here the bottom lies above the top, and such a destination counts as empty too.
    EXPECT_EQ(Play(picture, canvas, {5, 5, 20, 0}), kPictPlayNoErr);
    // All 20 by 20 pixels are still white after the three plays.
    EXPECT_EQ(canvas.Count(0xFFFFFF), 400);
}

TEST(PictPlayerTest, DrawsOnlyInsideTheDestinationAndKeepsTheClip)
{
    PictWriter w(0, 0, 10, 10);
    ASSERT_EQ(w.Shape(kPictShapeRect, kPictVerbPaint, -50, -50, 60, 60), kTbNoErr);
    Canvas canvas(30, 30);
    ASSERT_EQ(Play(w.Finish(), canvas, {10, 10, 20, 20}), kPictPlayNoErr);
    // The rectangle reaches far past the frame on all sides, so just the 10 by 10 destination may
    // turn black.
    EXPECT_EQ(canvas.Count(0x000000), 100);
    NativeRegionRef clip = NativeRegionCreateEmpty();
    EXPECT_EQ(NativeDCGetClipRegion(canvas.dc, clip), 0);
    NativeRegionDelete(clip);
}

TEST(PictPlayerTest, VersionOnePicturesPlay)
{
    // Size, frame (0, 0, 8, 8), version 1, back to black: paint rect, end.
    const std::vector<uint8_t> picture = {0, 24, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01, 0x31, 0, 2, 0, 2, 0, 6, 0, 6,
        0x2C, 0xFF};
    // 0x2C in version 1 would read a font name; the rectangle is drawn first.
    Canvas canvas(8, 8);
    PictPlayReport report;
    // Drawing done before the damage stays: the rectangle from 2 to 6 covers 4 by 4 pixels, hence
    // 16.
    EXPECT_EQ(Play(picture, canvas, {0, 0, 8, 8}, &report), kPictPlayDamaged);
    EXPECT_EQ(canvas.Count(0x000000), 16);
    const std::vector<uint8_t> clean = {0, 22, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01, 0x31, 0, 2, 0, 2, 0, 6, 0, 6,
        0xFF};
    Canvas second(8, 8);
    EXPECT_EQ(Play(clean, second, {0, 0, 8, 8}, &report), kPictPlayNoErr);
    EXPECT_EQ(report.opcodes, 2);   // the rectangle and the end; the version is the header's
    EXPECT_EQ(second.Count(0x000000), 16);
}

TEST(PictPlayerTest, DamagedPicturesEndWithAClearError)
{
    const std::vector<uint8_t> good = FamiliesPicture();
    Canvas canvas(160, 120);
    PictPlayReport report;
    ASSERT_EQ(Play(good, canvas, {0, 0, 160, 120}, &report), kPictPlayNoErr);
    EXPECT_EQ(report.comments, 2);
    // Cut anywhere: never a crash, the damage reported.
    for (size_t cut = 0; cut < good.size() - 2; cut += 7) {
        // The loop stops short of the two-byte end opcode, so each part lacks it and cannot count
        // as complete. The odd step of 7 makes cuts at both even and odd offsets.
        std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
        EXPECT_NE(Play(part, canvas, {0, 0, 160, 120}), kPictPlayNoErr) << cut;
    }
    // An image announcing far more rows than its bytes hold is refused
    // before its pixels are made.
    PictWriter w(0, 0, 10, 10);
    uint8_t bits[16] = {};
    ASSERT_EQ(w.BitMap(bits, 8, 10, 2, 0, 0, 0), kTbNoErr);
    std::vector<uint8_t> huge = w.Finish();
    // The bounds' bottom (after opcode, row bytes, top, left) becomes 30000.
    const size_t at = 10 + 4 + 26 + 2 + 2 + 2 + 2;
    // The offset works out to 48, and the image's opcode stands eight bytes before it. Checking
    // the opcode first keeps a change in header size from making the test patch other bytes.
    ASSERT_EQ(huge[at - 8], 0x00);
    ASSERT_EQ(huge[at - 7], 0x98);
    huge[at] = 0x75;
    huge[at + 1] = 0x30;
    EXPECT_EQ(Play(huge, canvas, {0, 0, 10, 10}), kPictPlayDamaged);
    // No data at all and a null device context both answer with the damage code.
    EXPECT_EQ(PlayPicture(nullptr, 0, false, canvas.dc, {0, 0, 1, 1}), kPictPlayDamaged);
    EXPECT_EQ(PlayPicture(good.data(), uint32_t(good.size()), false, nullptr, {0, 0, 1, 1}), kPictPlayDamaged);
}

// --- golden image and outside pictures ---

namespace {

// A channel may be off by up to 8, and 0.0 leaves no share of pixels that may be off by more.
constexpr ImageTolerance kGoldenTolerance = {8, 0.0};

void CompareWithGolden(NativeBitmapRef actual, const std::string& name)
{
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        // Without a golden image the rendering is still written out, so it can be looked at; FAIL
        // then returns before the comparison.
        const std::string written = WriteMismatch(actual, expected, kGoldenTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(actual, expected, kGoldenTolerance.channelDelta);
    if (!comparison.Within(kGoldenTolerance)) {
        const std::string written = WriteMismatch(actual, expected, kGoldenTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
}

} // namespace

TEST(PictPlayerTest, EveryOpcodeFamilyMatchesTheGoldenImage)
{
    const std::vector<uint8_t> picture = FamiliesPicture();
    Canvas canvas(160, 120);
    ASSERT_EQ(Play(picture, canvas, {0, 0, 160, 120}), kPictPlayNoErr);
    CompareWithGolden(canvas.bitmap, "pict-families");
}

TEST(PictPlayerTest, ImageMagickPicturesMatchTheirPng)
{
    // The shell's command -v answers nonzero when convert is not on the path, and the test is
    // skipped rather than failed.
    if (std::system("command -v convert > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The golden PNG is the source, so this picture comes from an outside encoder and tests the
    // player independently of PictWriter.
    const std::string png = std::string(KQ_TEST_DATA_DIR) + "/pict-families.png";
    const std::string pict = std::string(KQ_TEST_OUTPUT_DIR) + "/imagemagick.pict";
    std::system(("mkdir -p '" + std::string(KQ_TEST_OUTPUT_DIR) + "'").c_str());
    // The PICT: prefix sets the output format, whatever the file's extension is.
    ASSERT_EQ(std::system(("convert '" + png + "' PICT:'" + pict + "' 2> /dev/null").c_str()), 0);
    std::vector<uint8_t> bytes = ReadFile(pict);
    // A picture file starts with 512 bytes for the application.
    ASSERT_GT(bytes.size(), 512u + 12u);
    bytes.erase(bytes.begin(), bytes.begin() + 512);
    Rect frame;
    ASSERT_TRUE(ReadPictFrame(bytes.data(), uint32_t(bytes.size()), false, &frame));
    // The frame must have the canvas's size, so that playback runs without scaling and pixels can
    // be compared one to one.
    ASSERT_EQ(frame.right - frame.left, 160);
    ASSERT_EQ(frame.bottom - frame.top, 120);
    // Starting from black means the white background has to come from the picture itself.
    Canvas canvas(160, 120, 0xFF000000u);
    ASSERT_EQ(Play(bytes, canvas, {0, 0, 160, 120}), kPictPlayNoErr);
    PngImage expected;
    ASSERT_TRUE(LoadPng(png, &expected));
    // ImageMagick keeps the colours exactly or within a step of rounding.
    const ImageComparison comparison = CompareWithImage(canvas.bitmap, expected, 2);
    EXPECT_TRUE(comparison.Within({2, 0.0})) << comparison.differing << " of " << comparison.total;
}

} // namespace PictPlayerTest_local
