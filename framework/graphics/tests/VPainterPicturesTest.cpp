// The painter's pictures, icons and bit transfers: placement by display
// format, the cached conversion of QuickDraw pictures, tiles, colour
// blending, icon bitmaps and the four icon states against a golden image.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPicture.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VObject.h"
#include "framework/files/VMemResFile.h"
#include "framework/core/VStr.h"
#include "framework/util/LookTable.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A QuickDraw picture of the size, painted black all over.
VPicture* BlackPicture(int32_t width, int32_t height)
{
    PictWriter w(0, 0, width, height);
    EXPECT_EQ(w.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, width, height), kTbNoErr);
    return new VPicture(w.MakePictData());
}

// A 16 x 16 colour icon at 8 bits: a disc (the mask) of four colour bands,
// whose one-bit image is a ring.
std::string DiscIcon()
{
    std::string out;
    auto word = [&out](uint16_t v) { out += char(v >> 8); out += char(v); };
    auto lng = [&](uint32_t v) { word(uint16_t(v >> 16)); word(uint16_t(v)); };
    auto rect = [&](int16_t top, int16_t left, int16_t bottom, int16_t right) {
        word(uint16_t(top)); word(uint16_t(left)); word(uint16_t(bottom)); word(uint16_t(right));
    };
    lng(0); word(0x8000 | 16); rect(0, 0, 16, 16);
    word(0); word(0); lng(0); lng(0x00480000); lng(0x00480000);
    word(0); word(8); word(1); word(8); lng(0); lng(0); lng(0);
    lng(0); word(2); rect(0, 0, 16, 16);
    lng(0); word(2); rect(0, 0, 16, 16);
    lng(0);
    auto inDisc = [](int x, int y, int r2) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < r2; };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < 16; ++y) {
            uint16_t bits = 0;
            for (int x = 0; x < 16; ++x) {
                const bool set = pass == 0 ? inDisc(x, y, 60) : inDisc(x, y, 60) && !inDisc(x, y, 20);
                if (set)
                    bits |= uint16_t(0x8000 >> x);
            }
            word(bits);
        }
    }
    lng(0); word(0); word(3);
    const uint16_t colours[4][3] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}, {0, 0x8000, 0}, {0, 0, 0xFFFF}};
    for (uint16_t i = 0; i < 4; ++i) {
        word(i); word(colours[i][0]); word(colours[i][1]); word(colours[i][2]);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            out += char(inDisc(x, y, 60) ? 1 + (x + y) / 11 : 0);
    return out;
}

} // namespace

TEST(VPainterPicturesTest, BlendColorsEnds)
{
    EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 255, false), 0x000000u);
    EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 0, false), 0xFFFFFFu);
    EXPECT_EQ(BlendColors(0x123456, 0xFFFFFF, 10, true), 0x123456u);
    EXPECT_EQ(BlendColors(0x0000FF, 0xFF0000, 128, false), 0x7F0080u);
}

TEST(VPainterPicturesTest, PlacementByDisplayFormat)
{
    VOffscreenPainter painter(10, 10, 32);
    std::unique_ptr<VPicture> picture(BlackPicture(200, 100));
    picture->SetBounds(0, 0, 100, 100);
    const struct {
        int16_t format;
        NativeRegionRect expected;
    } cases[] = {
        {4, {0, 0, 100, 50}},
        {6, {0, 25, 100, 75}},
        {5, {0, 0, 100, 100}},
        {1, {0, 0, 200, 100}},
        {2, {-50, 0, 150, 100}},
        {9, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        picture->SetDisplayFormat(c.format);
        NativeRegionRect pic, frame;
        painter.ComputePicturePlacement(*picture, &pic, &frame, 1.0);
        EXPECT_EQ(pic.left, c.expected.left) << c.format;
        EXPECT_EQ(pic.top, c.expected.top) << c.format;
        EXPECT_EQ(pic.right, c.expected.right) << c.format;
        EXPECT_EQ(pic.bottom, c.expected.bottom) << c.format;
        EXPECT_EQ(frame.right, 100) << c.format;
    }
    // A picture without width has no proportion: empty, never a division by zero.
    std::unique_ptr<VPicture> flat(BlackPicture(0, 10));
    flat->SetBounds(0, 0, 50, 50);
    flat->SetDisplayFormat(6);
    NativeRegionRect pic, frame;
    painter.ComputePicturePlacement(*flat, &pic, &frame, 1.0);
    EXPECT_EQ(pic.right - pic.left, 0);
    painter.DrawPicture(*flat, 1.0);
}

TEST(VPainterPicturesTest, QuickDrawPictureIsConvertedOnceAndDrawn)
{
    VOffscreenPainter painter(20, 20, 32);
    std::unique_ptr<VPicture> picture(BlackPicture(8, 6));
    picture->SetBounds(3, 4, 8, 6);
    auto* data = static_cast<VPictData*>(picture->GetData());
    ASSERT_EQ(data->GetCachedEmf(), nullptr);
    painter.DrawPicture(*picture, 1.0);
    VEmfData* cached = data->GetCachedEmf();
    ASSERT_NE(cached, nullptr);
    painter.DrawPicture(*picture, 1.0);
    EXPECT_EQ(data->GetCachedEmf(), cached);
    int32_t black = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            black += (NativeBitmapGetPixel(painter.GetBitmap(), x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_EQ(black, 48);
    EXPECT_EQ(NativeBitmapGetPixel(painter.GetBitmap(), 3, 4) & 0xFFFFFF, 0u);
}

TEST(VPainterPicturesTest, TiledPictureFillsItsFrameOnly)
{
    VOffscreenPainter painter(120, 60, 32);
    std::unique_ptr<VPicture> picture(BlackPicture(40, 30));
    picture->SetBounds(0, 0, 100, 50);
    picture->SetDisplayFormat(kPictureDisplayTiled);
    painter.DrawPicture(*picture, 1.0);
    int32_t black = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 120; ++x)
            black += (NativeBitmapGetPixel(painter.GetBitmap(), x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_EQ(black, 100 * 50);
}

TEST(VPainterPicturesTest, PixelMapPlanesKeepTheirColours)
{
    // A direct 32-bit pixel map of 2 x 1, planes packed: red, green, blue.
    ColorIconPixMap pix;
    pix.rowBytes = 8;
    pix.bounds = {0, 0, 1, 2};
    pix.packType = 4;
    pix.pixelType = 16;
    pix.pixelSize = 32;
    pix.componentCount = 3;
    pix.componentSize = 8;
    const uint8_t packed[] = {3, 1, 0xFF, 0x10, 3, 1, 0x00, 0x20, 3, 1, 0x00, 0x30};
    pix.pixels = packed;
    pix.pixelBytes = sizeof packed;
    NativeBitmapRef bitmap = VPainter::MakeBitmapFromPixMap(pix);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 1, 0), 0xFF102030u);
    NativeBitmapDelete(bitmap);
    // Packed rows that run past the data are refused.
    pix.pixelBytes = 5;
    EXPECT_EQ(VPainter::MakeBitmapFromPixMap(pix), nullptr);
}

// The system look as this layer sees it: a look object answering the
// colours of the classic Windows look (the look handlers themselves live
// above this layer): the framework palette's white and black, and the
// button shadow (COLOR_BTNSHADOW's classic grey) for index 21.
constexpr uint32_t kButtonShadow = 0x808080;

class ClassicLook : public VObject {
};

int32_t ClassicLookColor(VObject*, int16_t index, void*)
{
    switch (index) {
    case 0:
        return 0xFFFFFF;
    case 10:
        return 0x000000;
    case 21:
        return int32_t(kButtonShadow);
    default:
        return -1;
    }
}

TEST(VPainterPicturesTest, IconStatesMatchTheGoldenImage)
{
    // Dimmed and engraved draw the shape in the look's colour 21, erased in
    // white: the painter takes the system look's colours.
    ASSERT_TRUE(SetLookObject(kLookNumberSystem, new ClassicLook));
    struct ClassicAnswers final : LookObjectAnswers {
        int32_t StandardColor(VObject* look, int16_t index) override { return ClassicLookColor(look, index, nullptr); }
        bool Font(VObject*, VObject*, int16_t, VString*, int16_t*, int16_t*, int16_t*) override { return false; }
    } lookAnswers;
    SetLookObjectAnswers(lookAnswers);
    Handle image = gMemoryMgr->NewEmptyHandle();
    {
        VMemResFile file(image, /*create=*/true);
        const std::string data = DiscIcon();
        VStr<63> name;
        name.FromCString("Disc", kSourceMacRoman);
        ASSERT_EQ(file.AddResource(kColorIconResourceType, 128, &name, data.data(), uint32_t(data.size())), 128);
        VIcon icon(nullptr, &file, 128);
        ASSERT_EQ(icon.Width(), 16);
        VOffscreenPainter painter(80, 20, 32);
        painter.SetFillColor(0xC0C0C0);
        painter.FillRectXYWH(0, 0, 80, 20);
        for (int16_t state = 0; state < 4; ++state) {
            icon.SetPosition(2 + state * 20, 2);
            EXPECT_TRUE(painter.DrawPixelMap(icon, state)) << state;
        }
        icon.ReleaseBitmaps();
        // Where the erased state is white (the ring), the dimmed and the
        // engraved states have the shadow colour; the engraved one's white
        // shadow shows one pixel down and right of it.
        NativeBitmapRef bitmap = painter.GetBitmap();
        auto at = [bitmap](int16_t state, int32_t x, int32_t y) {
            return NativeBitmapGetPixel(bitmap, 2 + state * 20 + x, 2 + y) & 0xFFFFFF;
        };
        int32_t ring = 0, shadow = 0;
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                if (at(3, x, y) != 0xFFFFFF) {
                    EXPECT_EQ(at(3, x, y), 0xC0C0C0u) << x << "," << y;
                    EXPECT_EQ(at(1, x, y), 0xC0C0C0u) << x << "," << y;
                    shadow += at(2, x, y) == 0xFFFFFF ? 1 : 0;
                    continue;
                }
                ++ring;
                EXPECT_EQ(at(1, x, y), kButtonShadow) << x << "," << y;
                EXPECT_EQ(at(2, x, y), kButtonShadow) << x << "," << y;
            }
        }
        EXPECT_GT(ring, 40);
        EXPECT_GT(shadow, 10);
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/icon-states.png";
        PngImage expected;
        const ImageTolerance tolerance = {8, 0.0};
        if (!LoadPng(golden, &expected)) {
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in "
                          << WriteMismatch(painter.GetBitmap(), expected, tolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                                 "icon-states");
        } else {
            const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, tolerance.channelDelta);
            if (!comparison.Within(tolerance))
                ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see "
                              << WriteMismatch(painter.GetBitmap(), expected, tolerance.channelDelta,
                                     KQ_TEST_OUTPUT_DIR, "icon-states");
        }
    }
    ResetIconBitmaps();
    ResetLookObjectAnswers();
    (void)SetLookObject(kLookNumberSystem, nullptr);   // clean-up: the object given back is the test's own
    gMemoryMgr->DisposeHandle(image);
}
