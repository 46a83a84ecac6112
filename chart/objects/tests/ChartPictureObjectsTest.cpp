// Picture objects drawn on an area's page: scaled to their bounds, at their
// natural size centred or at the top-left, nothing for another placement,
// an empty frame without a picture, a field's label only for a whole field
// reference (and none while values show), the frame alone while frames are
// drawn, and a rotated object from its cached image (made once); copies
// carry their own picture and image, and a new picture resizes the object.
#include "chart/objects/ChartPictureObjects.h"

#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/PictureHeader.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plotwell;

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A 20 x 10 picture: its left half red, its right half blue.
Handle HalvesPicture()
{
    std::vector<uint32_t> pixels(200);
    for (int v = 0; v < 10; ++v)
        for (int h = 0; h < 20; ++h)
            pixels[size_t(v * 20 + h)] = h < 10 ? 0xFFFF0000u : 0xFF0000FFu;
    PictWriter writer(0, 0, 20, 10);
    EXPECT_EQ(writer.DirectPixMap(pixels.data(), 20, 10, 32, 0, 0, 20, 10, 0), 0);
    const std::vector<uint8_t> bytes = writer.Finish();
    Handle picture = ChartNewHandle(int32_t(bytes.size()));
    std::memcpy(*picture, bytes.data(), bytes.size());
    SwapPictHeader(*picture, uint32_t(bytes.size()));
    return picture;
}

class ChartPictureObjectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        PrepareSampleArea(fArea);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
    }
    void TearDown() override { DisposeObjectList(fArea, &fArea.objects); }

    // A picture object of the halves picture at (left, top) points of the
    // page, width by height points, on the page.
    Handle Add(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        Handle object = nullptr;
        const DocRect rect = { -top * kDocUnitsPerPoint, left * kDocUnitsPerPoint, -(top + height) * kDocUnitsPerPoint,
            (left + width) * kDocUnitsPerPoint };
        EXPECT_EQ(NewPictureObject(fArea, HalvesPicture(), rect, &object), 0);
        EXPECT_EQ(AppendObject(fArea, object, fArea.objects), 0);
        return object;
    }

    void Draw()
    {
        fBitmap.Release();
        ASSERT_TRUE(fBitmap.Create(400, 300, /*white=*/true));
        ChartCanvas canvas(&fArea, fArea.formRect, fBitmap.DC());
        DrawAreaPage(fArea);
    }

    Rect PixelsOf(Handle object) { return DocRectToPort(fArea, ObjectOf(object)->bounds); }
    uint32_t At(int32_t h, int32_t v) const { return NativeBitmapGetPixel(fBitmap.Bitmap(), h, v) & 0xFFFFFF; }

    ChartArea fArea;
    MemoryBitmapDC fBitmap;
};

TEST_F(ChartPictureObjectsTest, ThePlacementsDrawThePictureScaledCentredOrAtTheTopLeft)
{
    struct Case {
        uint8_t placement;
        // Probes relative to the object's pixel rect (80 x 40) and colours.
        std::vector<std::pair<Point, uint32_t>> probes;
    };
    const Case cases[] = {
        { kPictureScaled, { { { 20, 5 }, kRed }, { { 20, 75 }, kBlue }, { { 2, 2 }, kRed }, { { 37, 78 }, kBlue } } },
        { kPictureCentred,
            { { { 20, 35 }, kRed }, { { 20, 45 }, kBlue }, { { 20, 25 }, kWhite }, { { 20, 55 }, kWhite },
                { { 10, 40 }, kWhite } } },
        { kPictureTopLeft, { { { 2, 2 }, kRed }, { { 5, 15 }, kBlue }, { { 5, 25 }, kWhite }, { { 15, 5 }, kWhite } } },
        { 3, { { { 2, 2 }, kWhite }, { { 20, 40 }, kWhite } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placement));
        DisposeObjectList(fArea, &fArea.objects);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
        Handle object = Add(50, 20, 80, 40);
        reinterpret_cast<ChartPictureObject*>(*object)->placement = c.placement;
        Draw();
        const Rect r = PixelsOf(object);
        for (const auto& [at, colour] : c.probes)
            EXPECT_EQ(At(r.left + at.h, r.top + at.v), colour) << at.h << ", " << at.v;
        EXPECT_EQ(At(r.left - 3, r.top + 10), kWhite) << "nothing outside the bounds";
    }
}

TEST_F(ChartPictureObjectsTest, LabelsFramesAndTheEmptyFrame)
{
    Handle empty = Add(10, 10, 60, 30);
    SetObjectPicture(fArea, nullptr, empty);
    Handle half = Add(100, 10, 60, 30);
    SetPictureField(half, 0, 5);   // table 0: no field, the picture shows
    Draw();
    Rect r = PixelsOf(empty);
    EXPECT_EQ(At(r.left, r.top + 10), kBlack) << "the empty frame";
    EXPECT_EQ(At(r.left + 10, r.top + 10), kWhite);
    r = PixelsOf(half);
    EXPECT_EQ(At(r.left + 10, r.top + 10), kRed);

    // Frames only: the picture object shows its frame alone.
    fArea.outlineCounter = -1;
    Draw();
    EXPECT_EQ(At(r.left, r.top + 10), kBlack);
    EXPECT_EQ(At(r.left + 10, r.top + 10), kWhite);
    fArea.outlineCounter = 0;

    // A field-bound picture shows its field's label, or its picture while
    // the area shows values.
    SetPictureField(half, 1, 2);
    EXPECT_TRUE(PictureShowsLabel(fArea, half));
    SetAreaShowsValues(fArea, true);
    EXPECT_FALSE(PictureShowsLabel(fArea, half));
    Draw();
    EXPECT_EQ(At(r.left + 10, r.top + 10), kRed);
}

TEST_F(ChartPictureObjectsTest, ARotatedPictureDrawsItsTurnedImageMadeOnce)
{
    Handle object = Add(100, 20, 80, 40);
    ObjectOf(object)->angle = 90;
    Draw();
    const PixelBuffer first = reinterpret_cast<ChartPictureObject*>(*object)->imageCache;
    ASSERT_NE(first.pixels, nullptr);
    EXPECT_EQ(first.bounds.right - first.bounds.left, 40) << "turned: 40 wide";
    EXPECT_EQ(first.bounds.bottom - first.bounds.top, 80);
    // Turned counter-clockwise: the right half (blue) on top, the red below,
    // around the object's centre.
    const Rect r = PixelsOf(object);
    const int32_t ch = (r.left + r.right) / 2;
    const int32_t cv = (r.top + r.bottom) / 2;
    EXPECT_EQ(At(ch, cv - 20), kBlue);
    EXPECT_EQ(At(ch, cv + 20), kRed);
    EXPECT_EQ(At(ch - 30, cv), kWhite) << "the turned image is 40 wide";
    Draw();
    EXPECT_EQ(reinterpret_cast<ChartPictureObject*>(*object)->imageCache.pixels, first.pixels)
        << "the second drawing uses the cached image";
    EXPECT_EQ(At(ch, cv - 20), kBlue);

    // A copy has its own picture and image; the source's stay.
    Handle copy = nullptr;
    ASSERT_EQ(DuplicateObject(fArea, object, &copy), 0);
    const auto& copied = *reinterpret_cast<ChartPictureObject*>(*copy);
    EXPECT_NE(copied.picture, reinterpret_cast<ChartPictureObject*>(*object)->picture);
    EXPECT_NE(copied.imageCache.pixels, nullptr);
    EXPECT_NE(copied.imageCache.pixels, first.pixels);
    DisposeObject(fArea, &copy);

    // A resized object makes its image again.
    ObjectOf(object)->bounds.right += 40 * kDocUnitsPerPoint;
    Draw();
    EXPECT_EQ(reinterpret_cast<ChartPictureObject*>(*object)->imageCache.bounds.bottom
            - reinterpret_cast<ChartPictureObject*>(*object)->imageCache.bounds.top,
        120);
}

// The turned image takes the depth of the module's drawing port: 32 bits
// keep the colours, 8 bits the nearest entries of the colour table (pure
// red and blue are entries: the same pixels), 1 bit black where the
// components sum below 384 (both pure colours).
TEST_F(ChartPictureObjectsTest, ARotatedPicturesImageTakesThePortsDepth)
{
    struct Case {
        int16_t depth;
        uint32_t top;
        uint32_t bottom;
    };
    const Case cases[] = {
        { 32, kBlue, kRed },
        { 8, kBlue, kRed },
        { 1, kBlack, kBlack },
    };
    ChartGlobals globals{};
    struct Globals {
        explicit Globals(ChartGlobals* g) { gChart = g; }
        ~Globals() { gChart = nullptr; }
    } scope(&globals);
    for (const Case& c : cases) {
        DisposeObjectList(fArea, &fArea.objects);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
        globals.offscreenDepth = c.depth;
        Handle object = Add(100, 20, 80, 40);
        ObjectOf(object)->angle = 90;
        Draw();
        const PixelBuffer& cache = reinterpret_cast<ChartPictureObject*>(*object)->imageCache;
        ASSERT_NE(cache.pixels, nullptr) << c.depth;
        EXPECT_EQ(cache.depth, c.depth);
        const Rect r = PixelsOf(object);
        const int32_t ch = (r.left + r.right) / 2;
        const int32_t cv = (r.top + r.bottom) / 2;
        EXPECT_EQ(At(ch, cv - 20), c.top) << c.depth;
        EXPECT_EQ(At(ch, cv + 20), c.bottom) << c.depth;
    }
}

TEST_F(ChartPictureObjectsTest, ANewPictureGivesTheObjectItsNaturalSize)
{
    Handle object = Add(10, 10, 200, 100);
    const DocRect before = ObjectOf(object)->bounds;
    SetObjectPicture(fArea, HalvesPicture(), object);
    const DocRect& after = ObjectOf(object)->bounds;
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 20 * kDocUnitsPerPoint);
    EXPECT_EQ(after.top - after.bottom, 10 * kDocUnitsPerPoint);
    // Without the flag the bounds stay.
    reinterpret_cast<ChartPictureObject*>(*object)->sizeToPicture = 0;
    ObjectOf(object)->bounds = before;
    SetObjectPicture(fArea, HalvesPicture(), object);
    EXPECT_TRUE(EqualDocRects(ObjectOf(object)->bounds, before));
    // A picture with an empty frame is none.
    PictWriter writer(0, 0, 0, 0);
    const std::vector<uint8_t> bytes = writer.Finish();
    Handle blank = ChartNewHandle(int32_t(bytes.size()));
    std::memcpy(*blank, bytes.data(), bytes.size());
    SwapPictHeader(*blank, uint32_t(bytes.size()));
    SetObjectPicture(fArea, blank, object);
    EXPECT_EQ(reinterpret_cast<ChartPictureObject*>(*object)->picture, nullptr);
}

} // namespace
