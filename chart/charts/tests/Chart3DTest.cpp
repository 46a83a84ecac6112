// The three-dimensional charts: the box's corners projected at the viewing
// angles set (against the projection computed here in floating point),
// every type and variant drawn from one data table and compared with its
// golden image, faces found under points, and the types' minimums.
#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/Column3D.h"
#include "chart/charts/Spike3D.h"
#include "chart/charts/Surface3D.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPartMessages.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace plotwell {
namespace {

// A pixel differs when a channel is more than 40 off (the edges of text
// and of slanted lines); the drawing is the same on every run, so none may.
constexpr ImageTolerance kTolerance = {40, 0.0};

// Each row of kValues below belongs to one name in kSeries and each column to one name in
// kCategories. Smaller charts take the first rows and columns, so the three tables must keep
// matching sizes.
const std::vector<std::string> kCategories = { "Q1", "Q2", "Q3", "Q4" };
const std::vector<std::string> kSeries = { "North", "South", "East" };
const std::vector<std::vector<double>> kValues = { { 12, 30, 22, 40 }, { 25, 18, 35, 28 }, { 8, 15, 10, 20 } };

// Holds one area whose object list owns the charts made by a test. Charts go through the same
// creation and insertion calls whatever their type, so a test differs only in the type, the data
// and what it changes in the record afterwards.
class Chart3DTest : public testing::Test {
protected:
    void SetUp() override
    {
        fArea = std::make_unique<ChartArea>();
        // The area starts all zero, which gives it an empty object list. This has to come before
        // the viewport, kind and form rectangle are set, or it would wipe them.
        std::memset(fArea.get(), 0, sizeof(ChartArea));
        ResetViewport(*fArea);
        fArea->kind = kAreaEditable;
        // Rectangles are given as top, left, bottom, right, so the form is 400 wide and 300 high,
        // the size of the bitmaps the tests draw into.
        fArea->formRect = { 0, 0, 300, 400 };
    }
    void TearDown() override { DisposeObjectList(*fArea, &fArea->objects); }

    // Builds a chart from the first rows and columns of the tables and puts it on the page. It
    // takes at most three series and four categories, because the names are cut from kSeries and
    // kCategories by iterator and a larger count would run past their ends.
    int16_t MakeChart(uint8_t type, const std::vector<std::vector<double>>& series, size_t categories, Handle* chart)
    {
        Handle table = nullptr;
        EXPECT_EQ(NewSeriesTable(int16_t(series.size()), &table), 0);
        for (size_t s = 0; s < series.size(); ++s) {
            Handle values = nullptr;
            EXPECT_EQ(NewValueArray(0, kValueReal, int32_t(categories), &values), 0);
            // Cells and series are counted from 1 in the chart's tables and from 0 in the vectors,
            // so series[0][3] goes to cell 4 of series 1.
            for (size_t k = 0; k < categories; ++k)
                SetValueCell(values, int32_t(k + 1), &series[s][k]);
            SeriesAt(table, int16_t(s + 1))->values = values;
        }
        const std::vector<std::string> names(kSeries.begin(), kSeries.begin() + long(series.size()));
        const std::vector<std::string> cats(kCategories.begin(), kCategories.begin() + long(categories));
        const int16_t err = NewChartFromData(*fArea, type, kPlacementVisible, false, false, ChartSource(),
            SampleNames(cats), SampleNames(names), table, chart);
        // A refused chart ends here, before an object exists, so fObject and the page stay as they
        // were. The test of the types' minimums relies on getting this code back unasserted.
        if (err != 0)
            return err;
        EXPECT_EQ(MakeChartObject(*fArea, *chart, &fObject), 0);
        // Once inserted, the chart is reached from the area's object list, and disposing of that
        // list is all the cleanup the tests do for it.
        EXPECT_EQ(InsertNewChart(*fArea, fObject, kPlacementVisible), 0);
        return 0;
    }

    // The whole table of three series by four categories, which meets the minimums of all the
    // types used here, so an error counts as a failure.
    Handle MakeChart(uint8_t type)
    {
        Handle chart = nullptr;
        EXPECT_EQ(MakeChart(type, kValues, kCategories.size(), &chart), 0);
        return chart;
    }

    // Runs the chart's own recomputation. Tests that write angles, walls or grid settings straight
    // into the record call it afterwards, so that the layout follows the new fields.
    void Relayout(Handle chart)
    {
        EXPECT_EQ(SendChartMessage(fArea.get(), kChartMsgRecompute, 0, nullptr, chart), 0);
    }

    std::unique_ptr<ChartArea> fArea;
    // The object of the chart made last; a second chart on the same page replaces it here, while
    // the first stays in the list.
    Handle fObject = nullptr;
};

// The corner's window point by the rules of the projection, in doubles.
Point ExpectedCorner(const Rect& plot, double angleH, double angleV, int corner)
{
    // The box fills the frame less one pixel on every side. For the frame 20, 30, 220, 330 this
    // gives w = 329 - 31 = 298 and h = 219 - 21 = 198, and the depth d is the larger, 298.
    const double w = (plot.right - 1) - (plot.left + 1);
    const double h = (plot.bottom - 1) - (plot.top + 1);
    const double d = std::max(w, h);
    const double cx = ((plot.left + 1) + (plot.right - 1)) / 2.0;
    const double cy = ((plot.top + 1) + (plot.bottom - 1)) / 2.0;
    const double cz = d / 2;
    // Degrees become radians with the divisor 57.275, a little below the exact 57.2958, so 40
    // degrees gives 0.6984 instead of 0.6981. Both angles are negated to fix the direction of
    // turning.
    const double ah = -angleH / 57.275;
    const double av = -angleV / 57.275;
    // Turns a point about the box's centre, first around the vertical axis and then around the
    // horizontal one. The second turn uses the depth z1 left by the first, so the two cannot be
    // swapped. The final depth is not returned, since the projection is parallel and needs x and y
    // alone.
    auto turn = [&](double x, double y, double z, double* ox, double* oy) {
        const double x1 = cx + (x - cx) * std::cos(ah) - (z - cz) * std::sin(ah);
        const double z1 = cz + (x - cx) * std::sin(ah) + (z - cz) * std::cos(ah);
        *ox = x1;
        *oy = cy + (y - cy) * std::cos(av) - (z1 - cz) * std::sin(av);
    };
    double xs[8];
    double ys[8];
    // All eight corners are turned even though one is asked for, because the scale depends on the
    // extremes of the whole box.
    for (int c = 0; c < 8; ++c) {
        // The corner numbers go top left, bottom left, bottom right, top right, first for the
        // front face (0 to 3, at depth 0) and then for the back face (4 to 7, at depth d). Here y
        // grows upwards, so a top corner has the larger y.
        const bool left = c == 0 || c == 1 || c == 4 || c == 5;
        const bool top = c == 0 || c == 3 || c == 4 || c == 7;
        turn(left ? cx - w / 2 : cx + w / 2, top ? cy + h / 2 : cy - h / 2, c < 4 ? 0 : d, &xs[c], &ys[c]);
    }
    // The turned box is shrunk until both its width and its height fit. With w and d both 298 and
    // a horizontal angle of 40 degrees alone, the width grows to about 420, so the scale is about
    // 298 / 420 = 0.71; the height would allow 1 and the smaller ratio wins.
    const double scale = std::min(w / (*std::max_element(xs, xs + 8) - *std::min_element(xs, xs + 8)),
        h / (*std::max_element(ys, ys + 8) - *std::min_element(ys, ys + 8)));
    const double x = cx + (xs[corner] - cx) * scale;
    const double y = cy + (ys[corner] - cy) * scale;
    // The y axis is mirrored about the centre, because window coordinates grow downwards: with cy
    // = 120, a corner at y = 219 lands on row 21. A Point takes its vertical coordinate first.
    return { int16_t(std::lround(2 * cy - y)), int16_t(std::lround(x)) };
}

TEST_F(Chart3DTest, TheBoxCornersAreProjectedAtTheViewingAnglesSet)
{
    struct Case {
        double h;
        double v;
    };
    // Negative angles turn the box the other way and look at it from the other side, so different
    // corners become the extremes that set the scale.
    const Case cases[] = { { 0, 0 }, { 25, 10 }, { 40, 30 }, { -20, 15 }, { 60, -10 } };
    Handle chart = MakeChart(kChart3DColumn);
    Chart3DRecord& record = Chart3DOf(chart);
    record.common.plotFrame = { 20, 30, 220, 330 };
    for (const Case& c : cases) {
        // Angles are stored as 16.16 fixed point: 25 degrees is 25 * 65536 = 1638400.
        record.angleH = int32_t(std::lround(c.h * 65536));
        record.angleV = int32_t(std::lround(c.v * 65536));
        // CornerPixel reads the view kept in the record, so the box has to be laid out again after
        // each change of angle or frame.
        Layout3DBox(record);
        for (int corner = 0; corner < 8; ++corner) {
            const Point expected = ExpectedCorner(record.common.plotFrame, c.h, c.v, corner);
            const Point actual = CornerPixel(record.view, corner);
            // One pixel of difference is accepted, as the record works in fixed point while the
            // expected corner is computed in doubles and rounded once at the end.
            EXPECT_NEAR(actual.h, expected.h, 1) << c.h << "/" << c.v << " corner " << corner;
            EXPECT_NEAR(actual.v, expected.v, 1) << c.h << "/" << c.v << " corner " << corner;
        }
    }
    // Straight on, nothing is turned: the back corners lie on the front ones.
    record.angleH = record.angleV = 0;
    Layout3DBox(record);
    // 65536 is 1.0 in 16.16: an unturned box is exactly as wide and high as the inset frame, so
    // nothing has to shrink.
    EXPECT_EQ(record.view.scale, 65536);
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(CornerPixel(record.view, corner).h, CornerPixel(record.view, corner + 4).h);
        EXPECT_EQ(CornerPixel(record.view, corner).v, CornerPixel(record.view, corner + 4).v);
    }
    // A frame twice as wide as high is as deep as it is wide.
    EXPECT_EQ(record.view.back, (300 - 2) * 65536);
}

TEST_F(Chart3DTest, DegenerateFramesAndScalesAreLaidOutAndDrawn)
{
    struct Case {
        Rect plot;
        double minimum;
        double maximum;
    };
    // The frames are one pixel in size (inset by one on each side, its width is -1), turned inside
    // out, and 64000 pixels across, which in 16.16 no longer fits in 32 bits. The last two scales
    // have a range close to zero and a range of 2e300.
    const Case cases[] = {
        { { 0, 0, 1, 1 }, 0, 50 },
        { { 10, 10, 0, 0 }, 0, 50 },
        { { -32000, -32000, 32000, 32000 }, 0, 50 },
        { { 0, 0, 200, 300 }, 39.999999, 40 },   // every value far above the box
        { { 0, 0, 200, 300 }, -1e300, 1e300 },
    };
    for (const uint8_t type : { kChart3DColumn, kChart3DSpike, kChart3DTriangle, kChart3DLine, kChart3DArea,
             kChart3DSurface }) {
        // The previous type's chart is removed first, so one chart exists at a time and the page
        // does not fill up over the six types.
        DisposeObjectList(*fArea, &fArea->objects);
        Handle chart = MakeChart(type);
        Chart3DRecord& record = Chart3DOf(chart);
        for (const Case& c : cases) {
            record.common.plotFrame = c.plot;
            record.common.axisMinimum = c.minimum;
            record.common.axisMaximum = c.maximum;
            // The layout is called on the record directly, so it works with exactly the frame and
            // axis limits just written.
            Layout3DBox(record);
            MemoryBitmapDC memory;
            ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
            ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
            // Only the error code is checked; what such a frame looks like is left open.
            EXPECT_EQ(DrawChartAt(fArea.get(), 0, 0, 0, chart), 0);
            (void)HitTestChart(fArea.get(), 0, 0, { 5, 5 }, chart);   // whatever it finds: no fault is the test
        }
    }
}

struct Variant {
    const char* name;
    uint8_t type;
    // Changes the chart before it is laid out and drawn; left empty, the type is drawn with its
    // defaults.
    std::function<void(Handle)> options;
};

TEST_F(Chart3DTest, EveryTypeAndVariantMatchesItsGoldenImage)
{
    const Variant variants[] = {
        { "column", kChart3DColumn, nullptr },
        { "column-tops", kChart3DColumn, [](Handle c) { SetColumn3DOptions(c, 1, 1, 75, 75, true); } },
        { "column-width", kChart3DColumn, [](Handle c) { SetColumn3DOptions(c, 0, 0, 100, 50, false); } },
        { "spike-oval", kChart3DSpike, nullptr },
        { "spike-square", kChart3DSpike, [](Handle c) { SetSpike3DShape(c, 1); } },
        { "triangle", kChart3DTriangle, nullptr },
        { "triangle-flipped", kChart3DTriangle, [](Handle c) { SetTriangle3DOptions(c, true, false, 1, 75); } },
        { "line", kChart3DLine, nullptr },
        { "area", kChart3DArea, nullptr },
        { "surface", kChart3DSurface, nullptr },
        { "surface-walls", kChart3DSurface, [](Handle c) { SetSurface3DTopsOnly(c, false); } },
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // DrawAreaPage draws the whole page, so a chart left from the variant before would show up
        // in this one's image.
        DisposeObjectList(*fArea, &fArea->objects);
        Handle chart = MakeChart(variant.type);
        ASSERT_NE(chart, nullptr);
        // Calling an empty std::function throws, hence the test for the variants without options.
        if (variant.options)
            variant.options(chart);
        // Done for the default variants as well, so all images come from a chart laid out by the
        // same route.
        Relayout(chart);
        MemoryBitmapDC memory;
        ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
        {
            // The canvas lives in its own block, so it is gone before the bitmap is compared.
            ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
            DrawAreaPage(*fArea);
        }
        // The variant's name is also the golden's file name: "column-tops" is compared with
        // chart3d-column-tops.png, so renaming a variant means renaming its image.
        const std::string name = std::string("chart3d-") + variant.name;
        const std::string problem = CompareWithGolden(memory.Bitmap(),
            std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png", KQ_TEST_OUTPUT_DIR, name, kTolerance);
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

TEST_F(Chart3DTest, TheFaceSeenUnderAPointIsFound)
{
    Handle chart = MakeChart(kChart3DColumn);
    Chart3DRecord& record = Chart3DOf(chart);
    const View3D& view = record.view;
    // The middle of the front face of series 1's column at Q4 (value 40),
    // computed as the layout places it: gap mode 75 %.
    const int32_t catWidth = (view.right - view.left) / 4;
    // A gap of 75 percent is measured against the column, not the category: column plus 0.75
    // column fills the category's width. A category 175 wide has a column of 100 and a gap of 75,
    // half of it on either side.
    const int32_t width = int32_t(catWidth / 1.75);
    // Skips the widths of Q1 to Q3, then half the gap, to reach the left edge of the column at Q4.
    const int32_t xL = view.left + 3 * catWidth + ((catWidth - width) >> 1);
    // Box units for one unit of value. The box's coordinates are 16.16 and its y grows from the
    // floor to the top, so the column's top is the floor plus the value's distance from the axis
    // minimum times this.
    const double scale = double(view.top - view.floor) / (record.common.axisMaximum - record.common.axisMinimum);
    const int32_t yTop = view.floor + int32_t((40 - record.common.axisMinimum) * scale);
    const int32_t serDepth = (view.back - view.front) / 3;
    // The depth is shared by the three series and divided with the same 75 percent rule; series 1
    // stands foremost, half a gap in.
    const int32_t zF = ((serDepth - int32_t(serDepth / 1.75)) >> 1);
    const Point middle = ProjectPoint({ xL + width / 2, (view.floor + yTop) / 2, zF }, view);
    int32_t category = 0;
    int16_t series = 0;
    // The result carries the kind of part in its upper 16 bits and the index in the lower 16,
    // while category and series come back separately, both counted from 1.
    const int32_t part = HitTest3DChart(Column3DType(), record, middle, &category, &series);
    EXPECT_EQ(part, (int32_t(kPartSeries) << 16) | 1);
    EXPECT_EQ(category, 4);
    EXPECT_EQ(series, 1);
    // Through the dispatch, at the object's place.
    int16_t dh = 0;
    int16_t dv = 0;
    ChartObjectOffset(*fArea, fObject, &dh, &dv);
    // The view's points are relative to the object, so the same point is moved by the object's
    // offset and the offset is passed along; the answer must not change.
    EXPECT_EQ(HitTestChart(fArea.get(), dh, dv, { int16_t(middle.v + dv), int16_t(middle.h + dh) }, chart),
        (int32_t(kPartSeries) << 16) | 1);
    // Drawn there: the front face in the series' colour; the top face, at
    // the value's height, in its own.
    MemoryBitmapDC memory;
    ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
    {
        ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
        DrawAreaPage(*fArea);
    }
    ChartFill front;
    ChartFill top;
    ASSERT_TRUE(GetFillEntry(record.common.seriesFills, 1, &front));
    // The fill table holds groups of one entry per series: 1 to 3 are the front faces and 4 to 6
    // the top faces, so 3 + 1 is the top of series 1.
    ASSERT_TRUE(GetFillEntry(record.common.seriesFills, 3 + 1, &top));
    // The mask drops the highest byte, which is not part of the colour compared.
    EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), middle.h + dh, middle.v + dv) & 0xFFFFFF, SpecColor(front));
    // The middle of the top face: the height of the value, and half the column's depth behind its
    // front.
    const Point onTop = ProjectPoint({ xL + width / 2, yTop, zF + int32_t(serDepth / 1.75) / 2 }, view);
    EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), onTop.h + dh, onTop.v + dv) & 0xFFFFFF, SpecColor(top));
    // If the two colours were equal, the pixel checks above could not tell the front face from the
    // top.
    EXPECT_NE(SpecColor(front), SpecColor(top));
    // The floor in front of the columns' feet, between Q1 and Q2.
    const Point floor = ProjectPoint({ view.left + catWidth, view.floor, view.front + 65536 }, view);
    // The point lies one pixel (65536) behind the front edge and on the border between two
    // categories, where the gap leaves the floor uncovered. Among the walls, the floor has index
    // 3.
    EXPECT_EQ(HitTest3DChart(Column3DType(), record, floor), (int32_t(kPartWall) << 16) | 3);
    // The column's tip: its category's and series' data; over the floor none.
    ChartTipMessage m;
    m.point = middle;
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    // Tip texts carry their length in the first byte, so 256 bytes hold the longest possible one.
    unsigned char expected[256] = {};
    ComposeDataTip(record.common, 1, 4, expected);
    // Without this, two empty texts would compare equal and the check of the tip would prove
    // nothing.
    ASSERT_GT(expected[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]),
        std::string(reinterpret_cast<const char*>(expected + 1), expected[0]));
    EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | 1);
    m.point = floor;
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    // A point without data is not an error: the message succeeds and the text left by the tip
    // before is replaced by an empty one.
    EXPECT_EQ(m.text[0], 0);
    // The surface has no tips.
    Handle surface = MakeChart(kChart3DSurface);
    EXPECT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, surface), kChartErrUnsupported);
}

TEST_F(Chart3DTest, TypesRefuseTooFewCategoriesOrSeries)
{
    struct Case {
        uint8_t type;
        size_t series;
        size_t categories;
        int16_t error;
    };
    // The surface needs two of both, since its strips run between neighbouring rows, and area and
    // line need two categories to have a stretch to draw. Columns, spikes and triangles stand
    // alone, so a single value is enough.
    const Case cases[] = {
        { kChart3DSurface, 1, 4, kChartErrFewSeries },
        { kChart3DSurface, 3, 1, kChartErrFewCategories },
        { kChart3DArea, 3, 1, kChartErrFewCategories },
        { kChart3DLine, 3, 1, kChartErrFewCategories },
        { kChart3DColumn, 1, 1, 0 },
        { kChart3DSpike, 1, 1, 0 },
        { kChart3DTriangle, 1, 1, 0 },
    };
    for (const Case& c : cases) {
        DisposeObjectList(*fArea, &fArea->objects);
        Handle chart = nullptr;
        const std::vector<std::vector<double>> values(kValues.begin(), kValues.begin() + long(c.series));
        EXPECT_EQ(MakeChart(c.type, values, c.categories, &chart), c.error) << int(c.type);
        // A refusal must leave the caller's handle null, and a success must fill it.
        EXPECT_EQ(chart == nullptr, c.error != 0);
    }
}

TEST_F(Chart3DTest, TheOptionsAreStoredAndRestored)
{
    Handle chart = MakeChart(kChart3DColumn);
    SetColumn3DOptions(chart, 0, 1, 60, 40, true);
    Handle stored = nullptr;
    // The message hands back a new block that belongs to the caller, who still owns it after
    // passing it to another chart for restoring and disposes of it at the end.
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgStoreData, intptr_t(&stored), nullptr, chart), 0);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(TbGetHandleSize(stored), 8);
    // The percentages high byte first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
    // The first percentage is a 16-bit word at offset 2, stored as 0x00 0x3C for 60 whatever the
    // machine's own byte order.
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 60);
    Handle other = MakeChart(kChart3DColumn);
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgCreate, intptr_t(stored), nullptr, other), 0);
    // The other chart began with default options, so equal bytes can come only from the stored
    // block.
    EXPECT_EQ(std::memcmp(Chart3DOf(other).options, Chart3DOf(chart).options, 8), 0);
    TbDisposeHandle(stored);
}

TEST_F(Chart3DTest, OptionsAreExportedAsWordsAndImportedWithinTheirRanges)
{
    Handle chart = MakeChart(kChart3DColumn);
    Handle words = nullptr;
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgExportOptions, intptr_t(&words), nullptr, chart), 0);
    ASSERT_EQ(TbGetHandleSize(words), 12);
    const auto* exported = reinterpret_cast<const int16_t*>(*words);
    // After the leading word come the two gap modes, the two percentages and the tops-only switch,
    // here with their default values.
    EXPECT_EQ(std::vector<int16_t>(exported, exported + 6), (std::vector<int16_t>{ 5, 1, 1, 75, 75, 0 }));
    // Gap modes off and on, a percentage past 100 and one left alone, tops only.
    const int16_t given[6] = { 5, 0, 7, 101, -1, 1 };
    std::memcpy(*words, given, sizeof given);
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgImportOptions, intptr_t(words), nullptr, chart), 0);
    // The next export writes a new handle into words, so the old block has to be released first.
    TbDisposeHandle(words);
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgExportOptions, intptr_t(&words), nullptr, chart), 0);
    exported = reinterpret_cast<const int16_t*>(*words);
    EXPECT_EQ(std::vector<int16_t>(exported, exported + 6), (std::vector<int16_t>{ 5, 0, 1, 75, 75, 1 }));
    TbDisposeHandle(words);
    // The spike's shape only 0 or 1.
    DisposeObjectList(*fArea, &fArea->objects);
    Handle spike = MakeChart(kChart3DSpike);
    // The order matters: 1 is accepted first, and then 2 and -1 must leave it standing, so 1 is
    // expected all three times.
    for (const int16_t shape : { 1, 2, -1 }) {
        Handle in = ChartNewHandle(4);
        const int16_t pair[2] = { 1, shape };
        std::memcpy(*in, pair, sizeof pair);
        ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgImportOptions, intptr_t(in), nullptr, spike), 0);
        TbDisposeHandle(in);
        int16_t now;
        // The shape occupies the first two bytes of the options; copying them out avoids reading a
        // word through a byte pointer.
        std::memcpy(&now, Chart3DOf(spike).options, 2);
        EXPECT_EQ(now, 1) << shape;
    }
}

TEST_F(Chart3DTest, ASurfaceOfAnOlderVersionGivesItsFrontWallTheFirstStripsAttributes)
{
    Handle chart = MakeChart(kChart3DSurface);
    Handle stored = nullptr;
    // The stored options are valid as they are. The rest of the test makes the attribute tables
    // look old around them and then sends them back to the same chart.
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgStoreData, intptr_t(&stored), nullptr, chart), 0);
    ChartRecord& common = Chart3DOf(chart).common;
    const int16_t nS = 3;
    // The older form had one entry per strip and no further groups, so both tables are cut to
    // three entries.
    ASSERT_EQ(ResizeFillTable(nS, common.seriesFills), 0);
    ASSERT_EQ(ResizePenTable(nS, common.seriesPens), 0);
    ChartFill marked = FullShadeFill();
    // A colour and a pen width unlike the defaults, so the entries can be recognised after the
    // conversion.
    marked.color = 0x0A0B0C00;
    SetFillEntry(common.seriesFills, 1, marked);
    ChartPen wide;
    wide.fill = FullShadeFill();
    wide.width = 1024;
    SetPenEntry(common.seriesPens, 1, wide);
    // The version decides whether the create message converts the tables; with 0 it extends them
    // and raises the version to 2.
    common.version = 0;
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgCreate, intptr_t(stored), nullptr, chart), 0);
    TbDisposeHandle(stored);
    const ChartRecord& now = Chart3DOf(chart).common;
    EXPECT_EQ(now.version, 2u);
    EXPECT_EQ(AttributeTableCount(now.seriesFills), 3 * nS);
    ChartFill fill;
    ChartPen pen;
    // In three groups of three, entry 2 * 3 + 1 = 7 is the first of the last group, the front
    // wall, and must now equal entry 1.
    ASSERT_TRUE(GetFillEntry(now.seriesFills, 2 * nS + 1, &fill));
    ASSERT_TRUE(GetPenEntry(now.seriesPens, 2 * nS + 1, &pen));
    EXPECT_EQ(fill.color, 0x0A0B0C00u);
    EXPECT_EQ(pen.width, 1024);
}

// The chart's own text for a title (the record owns the handle).
void SetTitle3D(Handle chart, int axis, const char* text)
{
    AxisTitleRecord& title = Chart3DOf(chart).titles[axis];
    ChartDisposeHandle(title.text);
    // The text is kept without a terminator; its length is the size of the handle.
    title.text = ChartNewHandle(int32_t(std::strlen(text)));
    std::memcpy(*title.text, text, std::strlen(text));
}

// The titles of the three axes: the category title under the category
// labels, the value title left of the value labels, the series title under
// the series labels; the chart shrinks its box to make room for them, a
// press on a title hits it (kind 5 with the axis) and a selected title is
// marked at its corners; a title without a place is neither drawn nor hit.
TEST_F(Chart3DTest, TheAxisTitlesLieBesideTheirLabelsAndAreHitAndMarked)
{
    Handle chart = MakeChart(kChart3DColumn);
    // A copy and not a reference, because the layout with titles overwrites the view in the
    // record.
    const View3D before = Chart3DOf(chart).view;
    SetTitle3D(chart, 0, "Quarters");
    SetTitle3D(chart, 1, "Sales");
    SetTitle3D(chart, 2, "Regions");
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgRectChanged, 0, nullptr, chart), 0);
    Chart3DRecord& record = Chart3DOf(chart);
    const Rect& category = record.titles[0].rect;
    const Rect& value = record.titles[1].rect;
    const Rect& series = record.titles[2].rect;
    for (const Rect* r : { &category, &value, &series })
        EXPECT_TRUE(r->right > r->left && r->bottom > r->top);
    // Rows grow downwards, so the smaller v is the higher place on the page: the category title
    // begins below the box's front corner.
    EXPECT_LT(CornerPixel(record.view, kBottomLeftFront).v, category.top);
    EXPECT_LT(value.right, CornerPixel(record.view, kBottomLeftFront).h);
    EXPECT_LT(CornerPixel(record.view, kBottomRightBack).v, series.top);
    EXPECT_NE(std::memcmp(&before.corners, &record.view.corners, sizeof before.corners), 0) << "room was made";
    for (int axis = 0; axis < 3; ++axis) {
        const Rect& r = record.titles[axis].rect;
        const Point middle = { int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2) };
        int32_t hit = 0;
        // The point travels in one number, v in the upper half and h in the lower. The cast to
        // uint16_t keeps a negative h from spreading its sign into v.
        ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgHitTest, (int32_t(middle.v) << 16) | uint16_t(middle.h),
                      &hit, chart),
            0);
        EXPECT_EQ(hit, (int32_t(kPartAxisTitle) << 16) | axis) << axis;
    }
    record.common.selectedKind = kPartAxisTitle;
    record.common.selectedIndex = 1;
    {
        MemoryBitmapDC memory;
        ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
        {
            ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
            // The message draws the marks and not the chart, so a black pixel on the white bitmap
            // belongs to a handle.
            ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgMark, 0, nullptr, chart), 0);
        }
        EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), value.left, value.top) & 0xFFFFFF, 0u);
        EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), value.right, value.bottom) & 0xFFFFFF, 0u);
    }
    // The selection is cleared again so that no handles appear in the golden image.
    record.common.selectedKind = 0;
    MemoryBitmapDC memory;
    ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
    {
        ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
        DrawAreaPage(*fArea);
    }
    const std::string problem = CompareWithGolden(memory.Bitmap(),
        std::string(KQ_TEST_DATA_DIR) + "/chart3d-column-titles.png", KQ_TEST_OUTPUT_DIR, "chart3d-column-titles",
        kTolerance);
    EXPECT_TRUE(problem.empty()) << problem;
    // Position 0 takes the title off the chart although its text remains; the rectangle follows at
    // the next layout.
    record.titles[2].position = 0;
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgRectChanged, 0, nullptr, chart), 0);
    EXPECT_TRUE(record.titles[2].rect.right <= record.titles[2].rect.left) << "no place, no rectangle";
}

TEST_F(Chart3DTest, TheSelectedPartIsMarkedWithHandles)
{
    Handle chart = MakeChart(kChart3DColumn);
    Chart3DRecord& record = Chart3DOf(chart);
    struct Case {
        int16_t kind;
        int16_t index;
        // Evaluated when the case runs, from the record as it is then; it is empty for the case
        // that counts pixels.
        std::function<Point()> corner;
    };
    const Case cases[] = {
        { kPartWall, 3, [&] { return CornerPixel(record.view, kBottomRightFront); } },
        { kPartSeries, 3 + 1, nullptr },   // the top faces of series 1, counted below
        { kPartLegend, 0, [&] {
             const Rect& r = record.common.legend.rect;
             // The legend's rectangle is relative to the plot frame, so the frame's corner is
             // added to get a point on the page.
             return Point { int16_t(r.top + record.common.plotFrame.top), int16_t(r.left + record.common.plotFrame.left) };
         } },
    };
    for (const Case& c : cases) {
        record.common.selectedKind = c.kind;
        record.common.selectedIndex = c.index;
        MemoryBitmapDC memory;
        ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
        {
            ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
            ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgMark, 0, nullptr, chart), 0);
        }
        if (c.kind == kPartSeries) {
            // Some handle of the series' tops: black pixels on the white page.
            int64_t black = 0;
            for (int32_t y = 0; y < 300; ++y)
                for (int32_t x = 0; x < 400; ++x)
                    black += (NativeBitmapGetPixel(memory.Bitmap(), x, y) & 0xFFFFFF) == 0 ? 1 : 0;
            // Series 1 has one top per category: 4 tops * 4 corners * 49 pixels = 784. The exact
            // count also shows that no handles overlap or fall off the bitmap.
            EXPECT_EQ(black, 4 * 4 * 49) << "four handles of 7 by 7 on each of the four tops";
            continue;
        }
        const Point p = c.corner();
        EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), p.h, p.v) & 0xFFFFFF, 0u) << c.kind;
        // A handle of 7 by 7 reaches three pixels from its centre to either side, so this is its
        // outermost pixel.
        EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), p.h + 3, p.v + 3) & 0xFFFFFF, 0u) << c.kind;
    }
}

TEST(Chart3DLabelsTest, TheAutomaticFrequencyKeepsTheWidestLabelsApart)
{
    struct Case {
        int32_t count;
        int32_t unionWidth;
        int32_t widest;
        int16_t frequency;
    };
    // The third case has room for 20 / 40 = 0 labels, which must not become a division by zero. In
    // the last, exactly 7 of 7 fit, and dividing first would give 7 / 7 + 1 = 2, so a full fit has
    // to be recognised before the formula is used.
    const Case cases[] = {
        { 12, 200, 40, 3 },   // 5 fit: 12 / 5 + 1
        { 4, 300, 40, 1 },    // all fit
        { 3, 20, 40, 255 },   // not even one
        { 7, 70, 10, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticLabelFrequency(c.count, c.unionWidth, c.widest), c.frequency) << c.count << " " << c.unionWidth;
}

TEST_F(Chart3DTest, NewDataIsRefusedBelowTheTypesMinimumsAndRegridsTheAttributes)
{
    Handle chart = MakeChart(kChart3DSurface);
    Chart3DRecord& record = Chart3DOf(chart);
    ChartFill marked = FullShadeFill();
    marked.color = 0x10203000;
    SetFillEntry(record.common.seriesFills, 2, marked);   // the strip between rows 2 and 3
    // Makes a record that holds new data and nothing else. The values are series * 10 + category,
    // so the largest of a table of 5 by 6 is 56. The caller has to release the three tables unless
    // a chart takes them.
    auto data = [&](int16_t series, int32_t categories) {
        ChartRecord source = {};
        EXPECT_EQ(NewSeriesTable(series, &source.series), 0);
        for (int16_t s = 1; s <= series; ++s) {
            Handle values = nullptr;
            EXPECT_EQ(NewValueArray(0, kValueReal, categories, &values), 0);
            for (int32_t k = 1; k <= categories; ++k) {
                const double v = s * 10 + k;
                SetValueCell(values, k, &v);
            }
            SeriesAt(source.series, s)->values = values;
        }
        std::vector<std::string> cats;
        for (int32_t k = 1; k <= categories; ++k)
            cats.push_back("C" + std::to_string(k));
        std::vector<std::string> names;
        for (int16_t s = 1; s <= series; ++s)
            names.push_back("S" + std::to_string(s));
        source.categories = SampleNames(cats);
        source.seriesNames = SampleNames(names);
        return source;
    };
    const Handle before = record.common.series;
    for (const auto& [series, categories, error] : { std::tuple<int16_t, int32_t, int16_t>{ 3, 1, kChartErrFewCategories },
             std::tuple<int16_t, int32_t, int16_t>{ 1, 4, kChartErrFewSeries } }) {
        ChartRecord source = data(series, categories);
        EXPECT_EQ(SendChartMessage(fArea.get(), kChartMsgSetData, intptr_t(&source), nullptr, chart), error);
        EXPECT_EQ(Chart3DOf(chart).common.series, before) << "the chart keeps its data";
        // After a refusal the data still belongs to the caller; after a success the chart has
        // taken the series and the source's handle is null.
        DisposeSeriesTable(&source.series);
        DisposeValueArray(&source.categories);
        DisposeValueArray(&source.seriesNames);
    }
    ChartRecord source = data(5, 6);
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgSetData, intptr_t(&source), nullptr, chart), 0);
    EXPECT_EQ(source.series, nullptr) << "taken over";
    const Chart3DRecord& now = Chart3DOf(chart);
    EXPECT_EQ(SeriesCount3D(now), 5);
    EXPECT_EQ(CategoryCount3D(now), 6);
    // Three groups of five. The groups begin at entries 1, 6 and 11 now, where they began at 1, 4
    // and 7 for three series.
    EXPECT_EQ(AttributeTableCount(now.common.seriesFills), 15);
    EXPECT_EQ(AttributeTableCount(now.common.seriesPens), 15);
    ChartFill kept;
    ASSERT_TRUE(GetFillEntry(now.common.seriesFills, 2, &kept));
    // Entry 2 lies in the first group, so its number is the same before and after.
    EXPECT_EQ(kept.color, 0x10203000u) << "an old entry at its row and group";
    // The axis was scaled for a largest value of 40 and must have been recomputed to reach 56.
    EXPECT_EQ(now.common.axisMaximum >= 56, true);
}

// Writes the area into an empty block from offset 0 and copies the bytes out, so that tests can
// compare or damage them without caring about handles.
std::vector<uint8_t> Written(ChartArea& area, bool otherOrder)
{
    Handle block = ChartNewHandle(0);
    EXPECT_EQ(WriteChartDocument(area, block, 0, otherOrder), 0);
    const auto* p = reinterpret_cast<const uint8_t*>(*block);
    std::vector<uint8_t> bytes(p, p + TbGetHandleSize(block));
    ChartDisposeHandle(block);
    return bytes;
}

int16_t ReadBack(ChartArea& area, const std::vector<uint8_t>& bytes)
{
    // The truncation test also passes an empty document; an empty vector may have a null data
    // pointer, which memcpy must not be given.
    Handle block = ChartNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*block, bytes.data(), bytes.size());
    const int16_t err = ReadChartDocument(area, block, 0);
    ChartDisposeHandle(block);
    return err;
}

class Chart3DDocumentTest : public Chart3DTest {
protected:
    void TearDown() override
    {
        // The copies own their objects separately from the area of the base class, so both lists
        // have to be disposed of.
        for (auto& area : fCopies)
            DisposeObjectList(*area, &area->objects);
        Chart3DTest::TearDown();
    }
    ChartArea* NewArea()
    {
        // Areas are held by pointer, so those handed out stay where they are when the vector
        // grows.
        fCopies.push_back(std::make_unique<ChartArea>());
        PrepareSampleArea(*fCopies.back());
        return fCopies.back().get();
    }
    // A page of the column chart with its options changed, the viewing
    // angles turned and the walls coloured, and a surface with walls.
    void MakePage()
    {
        Handle column = MakeChart(kChart3DColumn);
        SetColumn3DOptions(column, 0, 1, 60, 40, true);
        Chart3DRecord& record = Chart3DOf(column);
        record.angleH = 40 * 65536;
        // The extra 7 sits in the lowest bits of the fraction, so a reader or writer that rounds
        // the angle is noticed.
        record.angleV = 20 * 65536 + 7;
        record.walls[0].fill.color = 0x12345600;
        record.walls[0].fill.shade = 5000;
        record.grid[0].major.shown = 1;
        Relayout(column);
        Handle surface = MakeChart(kChart3DSurface);
        SetSurface3DTopsOnly(surface, false);
        Relayout(surface);
        // Flags outside the stored ones would not survive the document, so they are cleared to let
        // the page and its copy agree.
        for (int16_t n = 1; n <= HandleListCount(fArea->objects); ++n)
            ObjectOf(HandleListAt(fArea->objects, n))->flags &= kObjectStoredFlags;
    }
    std::vector<std::unique_ptr<ChartArea>> fCopies;
};

TEST_F(Chart3DDocumentTest, ThreeDimensionalChartsRoundTripInEitherByteOrder)
{
    MakePage();
    const std::vector<uint8_t> native = Written(*fArea, false);
    const std::vector<uint8_t> other = Written(*fArea, true);
    ASSERT_EQ(native.size(), other.size());
    // Equal bytes would mean that the byte order asked for had been ignored.
    EXPECT_NE(native, other);
    for (const auto* stored : { &native, &other }) {
        ChartArea* copy = NewArea();
        ASSERT_EQ(ReadBack(*copy, *stored), 0);
        // Comparing the copy's own document with the first covers all stored fields at once,
        // including those not checked one by one below.
        const std::vector<uint8_t> again = Written(*copy, false);
        // Given both ends, the search also stops when one document is a shorter beginning of the
        // other, and the place where it stops goes into the message.
        const auto difference = std::mismatch(again.begin(), again.end(), native.begin(), native.end());
        EXPECT_TRUE(difference.first == again.end() && difference.second == native.end())
            << (stored == &other ? "from the other order" : "from this order") << ": differs at "
            << (difference.first - again.begin()) << " of " << native.size();
        ASSERT_EQ(HandleListCount(copy->objects), 2);
        // The column chart was inserted first, so it is object 1 in the page and in its copy.
        Handle chart = reinterpret_cast<ChartChartObject*>(*HandleListAt(copy->objects, 1))->chart;
        const Chart3DRecord& record = Chart3DOf(chart);
        EXPECT_EQ(record.common.type, kChart3DColumn);
        EXPECT_EQ(record.angleV, 20 * 65536 + 7);
        EXPECT_EQ(record.walls[0].fill.color, 0x12345600u);
        EXPECT_EQ(std::memcmp(record.options, Chart3DOf(reinterpret_cast<ChartChartObject*>(
                                                  *HandleListAt(fArea->objects, 1))->chart).options, 8), 0);
    }
}

TEST_F(Chart3DDocumentTest, DamagedThreeDimensionalRecordsAreRefused)
{
    MakePage();
    const std::vector<uint8_t> doc = Written(*fArea, false);
    // The column chart's three-dimensional part: its size, then the angles.
    const uint8_t mark[] = { 0xD2, 0x00, 0x00, 0x00, 0x28, 0x00 };
    const auto found = std::search(doc.begin(), doc.end(), std::begin(mark), std::end(mark));
    ASSERT_NE(found, doc.end());
    const size_t at = size_t(found - doc.begin());
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Offsets count from the size word: the angles follow at 2 and 6, and the number of titles
    // lies behind the first 208 bytes of the part. The angles written are 0x7F000000, or 32512
    // degrees, and 0x80000000, or -32768 degrees.
    const Case cases[] = {
        { "a part of another size", at, { 0xCF, 0x00 } },
        { "an angle past two turns", at + 2, { 0x00, 0x00, 0x00, 0x7F } },
        { "a negative angle past two turns", at + 6, { 0x00, 0x00, 0x00, 0x80 } },
        { "two titles for three axes", at + 2 + 208, { 0x02, 0x00 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = doc;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.offset));
        ChartArea* area = NewArea();
        EXPECT_EQ(ReadBack(*area, bad), kDocErrNotChartData) << c.what;
        // A refused document must not leave half a page behind.
        EXPECT_EQ(area->objects, nullptr) << c.what;
    }
    for (const bool otherOrder : { false, true }) {
        const std::vector<uint8_t> whole = Written(*fArea, otherOrder);
        // Every third length, starting from nothing, is enough to cut inside fields as well as
        // between them and keeps the test short.
        for (size_t length = 0; length < whole.size(); length += 3) {
            ChartArea* area = NewArea();
            ASSERT_NE(ReadBack(*area, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))), 0)
                << "cut at " << length;
            ASSERT_EQ(area->objects, nullptr);
            // The area is released at once, as thousands could pile up otherwise; its list is
            // empty, so there is nothing else to dispose of.
            fCopies.pop_back();
        }
    }
}

// The axes' titles come back from a document; a three-dimensional part
// written before charts kept titles (the smaller size, no count, no
// titles after the labels) still reads, its charts without titles.
TEST_F(Chart3DDocumentTest, TitlesRoundTripAndAnOlderPartWithoutThemReads)
{
    MakePage();
    // Written before any title is set: the older form is cut from these bytes, and they are also
    // what reading it must give back.
    const std::vector<uint8_t> untitled = Written(*fArea, false);
    Handle column = reinterpret_cast<ChartChartObject*>(*HandleListAt(fArea->objects, 1))->chart;
    SetTitle3D(column, 0, "Quarters");
    SetTitle3D(column, 2, "Regions");
    // A title with text but no place shows that the text and the position are stored
    // independently.
    Chart3DOf(column).titles[2].position = 0;
    for (const bool otherOrder : { false, true }) {
        ChartArea* copy = NewArea();
        ASSERT_EQ(ReadBack(*copy, Written(*fArea, otherOrder)), 0);
        const Chart3DRecord& record = Chart3DOf(reinterpret_cast<ChartChartObject*>(*HandleListAt(copy->objects, 1))->chart);
        const auto text = [](const AxisTitleRecord& title) {
            return title.text != nullptr ? std::string(*title.text, size_t(TbGetHandleSize(title.text))) : std::string();
        };
        EXPECT_EQ(text(record.titles[0]), "Quarters");
        EXPECT_EQ(text(record.titles[1]), "");
        EXPECT_EQ(text(record.titles[2]), "Regions");
        EXPECT_EQ(record.titles[0].position, 1);
        EXPECT_EQ(record.titles[2].position, 0);
    }
    // The older form of the page without titles: each part's size 208, no
    // count, and the three empty titles after the three labels taken out.
    std::vector<uint8_t> older = untitled;
    // Reads from the vector as it stands at the call, so it stays right after bytes have been
    // erased.
    const auto read32 = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, older.data() + at, 4);
        return v;
    };
    std::vector<size_t> parts;
    // The horizontal angles tell the two parts apart: 0x28 is the column chart's 40 degrees and
    // 0x19 the surface's 25.
    for (const uint8_t angle : { 0x28, 0x19 }) {
        const uint8_t mark[] = { 0xD2, 0x00, 0x00, 0x00, angle, 0x00 };
        const auto found = std::search(older.begin(), older.end(), std::begin(mark), std::end(mark));
        ASSERT_NE(found, older.end());
        parts.push_back(size_t(found - older.begin()));
    }
    // The part furthest back is changed first, because erasing bytes moves all that follows and
    // would spoil the offset of a later part.
    std::sort(parts.rbegin(), parts.rend());
    for (const size_t at : parts) {
        older[at] = 0xD0;
        // Takes out the two bytes of the count, so the labels now begin directly after the 208
        // bytes.
        older.erase(older.begin() + long(at + 2 + 208), older.begin() + long(at + 2 + 210));
        size_t next = at + 2 + 208;
        // A label is 26 bytes, a 4-byte text length and the text. The length is -1 when there is
        // no text, and max turns this into 0 bytes to skip.
        for (int label = 0; label < 3; ++label)
            next += 26 + 4 + size_t(std::max(0, read32(next + 26)));
        for (int title = 0; title < 3; ++title)
            ASSERT_EQ(read32(next + title * 34 + 26), -1) << "an empty title's format and text";
        // Three empty titles of 34 bytes; the check above ensures that these 102 bytes really are
        // titles without text.
        older.erase(older.begin() + long(next), older.begin() + long(next + 3 * 34));
    }
    ChartArea* copy = NewArea();
    ASSERT_EQ(ReadBack(*copy, older), 0);
    // The missing titles are filled in with their defaults on reading, so writing the page gives
    // the present form again byte for byte.
    EXPECT_EQ(Written(*copy, false), untitled);
}

} // namespace
} // namespace plotwell
