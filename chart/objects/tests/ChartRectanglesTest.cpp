// Rectangle objects drawn on a page: a square-cornered one filled and
// framed, a rounded one whose radius is cut to half its width, a rotated
// square one (a turned polygon, no arcs) and a rotated rounded one; the
// page is compared with charts/tests/data/chart-rectangles.png (a channel
// may move by 48, 1 % of the pixels may differ).
#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/module/ChartGrid.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace plotwell {

namespace {

// Fill bytes: the kind, the colour (red, green, blue in the high bytes)
// and, for kind 1, the shade.
void PutRectangleFill(uint8_t* bytes, uint8_t kind, uint32_t color, int16_t shade)
{
    std::memset(bytes, 0, 14);
    bytes[0] = kind;
    std::memcpy(bytes + 2, &color, sizeof color);
    std::memcpy(bytes + 6, &shade, sizeof shade);
}

Handle AddRectangle(ChartArea& area, const DocRect& bounds, int32_t corner, int16_t angle, uint32_t color)
{
    Handle object = nullptr;
    EXPECT_EQ(NewRectangleObject(area, bounds, corner, &object), 0);
    auto& shape = *reinterpret_cast<ChartRectangleObject*>(*object);
    EXPECT_EQ(shape.pen.width, 256);
    EXPECT_EQ(shape.pen.fill[0], 0);
    EXPECT_EQ(shape.fill[0], 0);
    PutRectangleFill(shape.fill, 1, color, 10000);
    PutRectangleFill(shape.pen.fill, 1, 0, 10000);
    shape.pen.width = 2048;
    shape.header.angle = angle;
    shape.header.id = HandleListCount(area.objects) + 1;
    EXPECT_EQ(AppendObject(area, object, area.objects), 0);
    return object;
}

constexpr int32_t kRectanglePoint = 1024;

DocRect RectangleBox(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return { -top * kRectanglePoint, left * kRectanglePoint, -(top + height) * kRectanglePoint, (left + width) * kRectanglePoint };
}

} // namespace

TEST(ChartRectanglesTest, RectanglesDrawFilledFramedRoundedAndTurned)
{
    ChartArea area{};
    PrepareSampleArea(area);
    ASSERT_EQ(NewObjectList(0, &area.objects), 0);
    (void)AddRectangle(area, RectangleBox(20, 20, 120, 80), 0, 0, 0xFF000000u);            // red, square
    (void)AddRectangle(area, RectangleBox(180, 20, 60, 100), 200 * kRectanglePoint, 0, 0x00FF0000u);  // green, radius cut to 30
    (void)AddRectangle(area, RectangleBox(40, 160, 100, 60), 0, 30, 0x0000FF00u);           // blue, turned square
    (void)AddRectangle(area, RectangleBox(220, 170, 120, 70), 16 * kRectanglePoint, 330, 0xFFFF0000u);  // yellow, turned rounded
    MemoryBitmapDC bitmap;
    ASSERT_TRUE(bitmap.Create(400, 300, /*white=*/true));
    {
        ChartCanvas canvas(&area, area.formRect, bitmap.DC());
        DrawAreaPage(area);
    }
    // The square rectangle's inside is red, the page around it white.
    const auto pixel = [&](int32_t h, int32_t v) { return NativeBitmapGetPixel(bitmap.Bitmap(), h, v) & 0xFFFFFF; };
    const Point inside = DocPointToPort(area, { -60 * kRectanglePoint, 80 * kRectanglePoint });
    EXPECT_EQ(pixel(inside.h, inside.v), 0xFF0000u);
    const Point outside = DocPointToPort(area, { -10 * kRectanglePoint, 10 * kRectanglePoint });
    EXPECT_EQ(pixel(outside.h, outside.v), 0xFFFFFFu);
    // The rounded one's corner lies outside its arc: white.
    const Point corner = DocPointToPort(area, { -22 * kRectanglePoint, 182 * kRectanglePoint });
    EXPECT_EQ(pixel(corner.h, corner.v), 0xFFFFFFu);
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareWithGolden(bitmap.Bitmap(),
        std::string(KQ_CHART_GOLDEN_DIR) + "/chart-rectangles.png", KQ_TEST_OUTPUT_DIR, "chart-rectangles", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
    DisposeObjectList(area, &area.objects);
}

// The fill choices 4 to 36 give objects the area's patterns, which draw
// their bits in the fill's colour on white (golden image); the choice reads
// back.
TEST(ChartRectanglesTest, PatternChoicesFillWithTheAreasPatterns)
{
    ChartArea area{};
    PrepareSampleArea(area);
    const int16_t saved = TbCurResFile();
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(program, -1);
    LoadAreaPatterns(area);
    TbCloseResFile(program);
    TbUseResFile(saved);
    ASSERT_EQ(NewObjectList(0, &area.objects), 0);
    const struct {
        int16_t choice;
        int16_t angle;
        uint32_t color;
    } cases[] = { { 4, 0, 0xFF000000u }, { 9, 0, 0x0000FF00u }, { 14, 20, 0x00800000u }, { 20, 0, 0x00000000u },
        { 27, 0, 0x80008000u }, { 36, 0, 0xFF800000u } };
    int n = 0;
    for (const auto& c : cases) {
        Handle object = AddRectangle(area, RectangleBox(20 + 125 * (n % 3), 20 + 130 * (n / 3), 100, 100), 0, c.angle, c.color);
        for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
            ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
            header.flags = uint16_t(HandleListAt(area.objects, i) == object ? header.flags | kObjectSelected
                                                                             : header.flags & ~kObjectSelected);
        }
        int32_t reference = 0;
        int32_t target = 0;
        int16_t choice = c.choice;
        int32_t color = -1;
        double width = -1;
        void* args[] = { &reference, &target, &choice, &color, &width };
        ASSERT_EQ(CmdSetFill(&area, nullptr, args), 0) << c.choice;
        EXPECT_EQ(reinterpret_cast<ChartRectangleObject*>(*object)->fill[0], 2) << c.choice;
        choice = 0;
        ASSERT_EQ(CmdGetFill(&area, nullptr, args), 0);
        EXPECT_EQ(choice, c.choice);
        ++n;
    }
    // Without an area there is no table; past the last cell no pattern.
    ChartFill fill;
    EXPECT_EQ(FillOfPatternChoice(4, &fill, nullptr), 0);
    EXPECT_EQ(FillOfPatternChoice(37, &fill, &area), 0);
    MemoryBitmapDC bitmap;
    ASSERT_TRUE(bitmap.Create(400, 300, /*white=*/true));
    {
        ChartCanvas canvas(&area, area.formRect, bitmap.DC());
        DrawAreaPage(area);
    }
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareWithGolden(bitmap.Bitmap(),
        std::string(KQ_CHART_GOLDEN_DIR) + "/chart-pattern-fills.png", KQ_TEST_OUTPUT_DIR, "chart-pattern-fills", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
    ForgetUndo(area);
    DisposeObjectList(area, &area.objects);
}

} // namespace plotwell
