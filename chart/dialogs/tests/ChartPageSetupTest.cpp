// An area's page and document size: a new area's page from its print
// record (or the default page) with a document three pages across and two
// down and the view at its top-left corner; a new size centred on the
// origin with the objects kept in place relative to the top-left corner;
// the largest size a zoom allows; and the size commands in points, which
// leave sizes below 72 points or above the largest alone.
#include "chart/dialogs/ChartPageSetup.h"

#include "chart/dialogs/ChartDialogs.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plotwell {

namespace {

// Checks page and document sizes on a fresh area for each test, setting values through the
// module's calls and reading them back. Bounds and origins are in document units, 1024 to a point,
// while the size commands take points: 500 there is 512000 here. Vertical coordinates grow upward,
// so a top is larger than its bottom. Several tests run a table of cases on one area without
// resetting it, so the order of the rows matters: a refused value must show what an earlier row
// left.
constexpr int32_t kPoint = 1024;

class ChartPageSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = ChartArea{};
        ResetViewport(fArea);
        // Runs after ResetViewport because the tests count on the view standing at the new
        // document's top-left corner, not at a reset origin.
        InitAreaPage(fArea);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
    }
    void TearDown() override
    {
        // Objects made by Rectangle are in the area's list and go with it, so no test disposes of
        // them. The print record is released separately, and only a test that sets one has it.
        CloseAreaObjects(fArea);
        if (fArea.printRecord != nullptr)
            TbDisposeHandle(fArea.printRecord);
    }
    // Appends a rectangle 200 points wide and 100 high whose top-left corner is given in document
    // units. The bottom is top minus the height because vertical values fall going down the page.
    Handle Rectangle(int32_t top, int32_t left)
    {
        Handle object = nullptr;
        EXPECT_EQ(NewObject(fArea, kObjectRectangle, &object), 0);
        ObjectOf(object)->bounds = { top, left, top - 100 * kPoint, left + 200 * kPoint };
        EXPECT_EQ(AppendObject(fArea, object, fArea.objects), 0);
        return object;
    }
    ChartArea fArea;
};

} // namespace

TEST_F(ChartPageSetupTest, ANewAreaHasThreePagesAcrossAndTwoDownOfItsPrintRecordsPage)
{
    // Without a print record the default page is 576 by 756 points. The document then runs from 5
    // to 8 page widths across and from one page height above zero to one below, so a new document
    // is not centred on the origin horizontally.
    const int32_t w = 576 * kPoint;
    const int32_t h = 756 * kPoint;
    EXPECT_EQ(AreaPageWidth(fArea), w);
    EXPECT_EQ(AreaPageHeight(fArea), h);
    const DocRect bounds = GetDocumentBounds(fArea);
    EXPECT_EQ(bounds.left, 5 * w);
    EXPECT_EQ(bounds.right, 8 * w);
    EXPECT_EQ(bounds.top, h);
    EXPECT_EQ(bounds.bottom, -h);
    EXPECT_EQ(fArea.viewport.docOriginX, 5 * w);
    EXPECT_EQ(fArea.viewport.docOriginY, h);

    // A print record's page rectangle (top, left, bottom, right at 8).
    fArea.printRecord = TbNewHandleClear(120);
    ASSERT_NE(fArea.printRecord, nullptr);
    // The top and left are negative, so both edges count: 580 + 20 = 600 points wide and 790 + 10
    // = 800 high.
    const int16_t page[4] = { -10, -20, 790, 580 };
    std::memcpy(*fArea.printRecord + 8, page, sizeof page);
    // The page is taken from the record during this call, so it has to run again once the record
    // is filled in.
    InitAreaPage(fArea);
    EXPECT_EQ(AreaPageWidth(fArea), 600 * kPoint);
    EXPECT_EQ(AreaPageHeight(fArea), 800 * kPoint);
    EXPECT_EQ(GetDocumentBounds(fArea).right, 8 * 600 * kPoint);
}

TEST_F(ChartPageSetupTest, ANewSizeIsCentredAndTheObjectsKeepTheirPlaceFromTheTopLeft)
{
    const DocRect before = GetDocumentBounds(fArea);
    Handle object = Rectangle(before.top - 30 * kPoint, before.left + 40 * kPoint);
    // How far the view stands right of and below the document's corner. A new area's view is at
    // that corner, so both distances are 0 here.
    const int32_t originX = fArea.viewport.docOriginX - before.left;
    const int32_t originY = before.top - fArea.viewport.docOriginY;
    // Half the size is rounded down for the left and top, and the far edge is found from the full
    // size. For 1025 by 2049 units the left is -512 and the right 513, the top 1024 and the bottom
    // -1025, so odd sizes lose no unit.
    const struct {
        int32_t width;
        int32_t height;
        DocRect bounds;   // top, left, bottom, right
    } cases[] = {
        { 500 * kPoint, 700 * kPoint, { 350 * kPoint, -250 * kPoint, -350 * kPoint, 250 * kPoint } },
        { 1025, 2049, { 1024, -512, -1025, 513 } },
        { 3584000, 3584000, { 1792000, -1792000, -1792000, 1792000 } },
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the flag checked below can only come from this call.
        fArea.documentDirty = 0;
        SetDocumentSize(fArea, c.width, c.height);
        const DocRect bounds = GetDocumentBounds(fArea);
        EXPECT_EQ(bounds.top, c.bounds.top) << c.width;
        EXPECT_EQ(bounds.left, c.bounds.left) << c.width;
        EXPECT_EQ(bounds.bottom, c.bounds.bottom) << c.width;
        EXPECT_EQ(bounds.right, c.bounds.right) << c.width;
        EXPECT_EQ(fArea.documentDirty, 1) << c.width;
        const DocRect placed = ObjectOf(object)->bounds;
        // The distances hold even in the 1025-unit document, about one point wide, where the
        // object lies wholly outside the bounds: a shrinking document neither clips nor resizes
        // its objects.
        EXPECT_EQ(placed.left - bounds.left, 40 * kPoint) << c.width;
        EXPECT_EQ(bounds.top - placed.top, 30 * kPoint) << c.width;
        EXPECT_EQ(placed.right - placed.left, 200 * kPoint) << c.width;
        // The view moved with the document, held inside its bounds.
        EXPECT_EQ(fArea.viewport.docOriginX - bounds.left, std::min(originX, bounds.right - bounds.left)) << c.width;
        EXPECT_EQ(bounds.top - fArea.viewport.docOriginY, std::min(originY, bounds.top - bounds.bottom)) << c.width;
    }
    // The same size again changes nothing.
    fArea.documentDirty = 0;
    SetDocumentSize(fArea, 3584000, 3584000);
    EXPECT_EQ(fArea.documentDirty, 0);
}

TEST_F(ChartPageSetupTest, TheLargestSideIs3500PointsUnlessAGreatZoomAllowsLess)
{
    // Zoom is a 16.16 fraction, 0x10000 being 1.0. At 4.0 the zoom formula would still allow
    // 536575999 units, so the cap of 3500 points (3584000) decides; at 1000.0 it gives (2147483647
    // - 294912000) / 1000 = 1852571 units, about 1809 points, and that is the limit.
    const struct {
        int32_t zoom;
        int32_t largest;
    } cases[] = { { 0x10000, 3584000 }, { 0x8000, 3584000 }, { 0x40000, 3584000 },
        // (2^31 - 1 - 4.5 z) / z at z = 1000.0.
        { 1000 * 0x10000, int32_t((int64_t(0x7FFFFFFF) - int64_t(4500) * 0x10000) / 1000) } };
    for (const auto& c : cases) {
        SetZoom(fArea, c.zoom);
        int32_t width = 0;
        int32_t height = 0;
        MaxDocumentSize(fArea, &width, &height);
        EXPECT_EQ(width, c.largest) << c.zoom;
        EXPECT_EQ(height, c.largest) << c.zoom;
    }
}

TEST_F(ChartPageSetupTest, TheSizeCommandsSpeakPointsAndRefuseSizesOutOfRange)
{
    // Either side out of range refuses the whole pair: 300 by 3500.5 leaves the width at 500 too.
    // Both limits, 72 and 3500, are themselves accepted, and quarter points survive the round trip
    // because 100.25 * 1024 is the whole number 102656.
    const struct {
        double width;
        double height;
        double shownWidth;
        double shownHeight;
    } cases[] = { { 500, 700, 500, 700 }, { 71.9, 300, 500, 700 }, { 300, 3500.5, 500, 700 }, { 72, 3500, 72, 3500 },
        { 250.5, 100.25, 250.5, 100.25 } };
    for (const auto& c : cases) {
        double width = c.width;
        double height = c.height;
        // Slot 0 of the parameter array stays null and the arguments start at slot 1. A refused
        // size still returns 0, so only reading the size back tells whether it was taken.
        void* set[] = { nullptr, &width, &height };
        EXPECT_EQ(CmdSetDocumentSize(&fArea, nullptr, set), 0) << c.width;
        double shownWidth = 0;
        double shownHeight = 0;
        void* get[] = { nullptr, &shownWidth, &shownHeight };
        EXPECT_EQ(CmdGetDocumentSize(&fArea, nullptr, get), 0);
        EXPECT_DOUBLE_EQ(shownWidth, c.shownWidth) << c.width;
        EXPECT_DOUBLE_EQ(shownHeight, c.shownHeight) << c.width;
    }
}

TEST_F(ChartPageSetupTest, BoundsNoDocumentCanHaveCountAsNoneAndAreReplacedWhole)
{
    // Rejected are an empty rectangle, one whose bottom lies above its top, one a single unit over
    // 3584000 high, and one whose sides are 4294967295 units, more than a 32-bit difference can
    // hold.
    const struct {
        DocRect bounds;
        bool kept;
    } cases[] = { { { 1024, 0, 0, 1024 }, true }, { { 1792000, -1792000, -1792000, 1792000 }, true },
        { { 0, 0, 0, 0 }, false }, { { 0, 10, 1024, 1034 }, false }, { { 1792001, -1792000, -1792000, 1792000 }, false },
        { { INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX }, false } };
    for (const auto& c : cases) {
        SetDocumentBounds(fArea, c.bounds);
        EXPECT_EQ(HasDocumentBounds(fArea), c.kept) << c.bounds.top << " " << c.bounds.left;
    }
    // A new size replaces them from where the view stands.
    SetDocOrigin(fArea, 0, 0);
    // With no usable bounds, the view's origin stands in for the old top-left corner: 40 points
    // right of it and 30 below becomes the same distance from the new corner at -250, 350.
    Handle object = Rectangle(-30 * kPoint, 40 * kPoint);
    SetDocumentSize(fArea, 500 * kPoint, 700 * kPoint);
    EXPECT_TRUE(HasDocumentBounds(fArea));
    EXPECT_EQ(ObjectOf(object)->bounds.left, -250 * kPoint + 40 * kPoint);
    EXPECT_EQ(ObjectOf(object)->bounds.top, 350 * kPoint - 30 * kPoint);
}

TEST_F(ChartPageSetupTest, PreferencesSetToAboveZeroOrLeftBelowZeroAndOnlyKnownTypes)
{
    // Each row starts from the values the row before left. In the second, three negatives and the
    // unknown type 9 change nothing, so 1, 1, 4, 0 is shown again; in the third, 7 is stored as 1.
    const struct {
        int16_t direction, alert, type, ask;
        int16_t shown[4];
    } cases[] = { { 1, 2, 4, 0, { 1, 1, 4, 0 } }, { -1, -1, 9, -1, { 1, 1, 4, 0 } }, { 0, 0, 105, 7, { 0, 0, 105, 1 } },
        { -5, 3, 99, -1, { 0, 1, 105, 1 } }, { 2, -1, 1, 0, { 1, 1, 1, 0 } } };
    for (const auto& c : cases) {
        int16_t in[4] = { c.direction, c.alert, c.type, c.ask };
        void* set[] = { nullptr, &in[0], &in[1], &in[2], &in[3] };
        fArea.documentDirty = 0;
        EXPECT_EQ(CmdSetPreferences(&fArea, nullptr, set), 0);
        // Set even by the row that changes no value.
        EXPECT_EQ(fArea.documentDirty, 1);
        int16_t out[4] = {};
        void* get[] = { nullptr, &out[0], &out[1], &out[2], &out[3] };
        EXPECT_EQ(CmdGetPreferences(&fArea, nullptr, get), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.shown[i]) << c.direction << " " << i;
    }
}

TEST_F(ChartPageSetupTest, CornersRoundTheSelectedRectanglesOrTheAreasNewOnes)
{
    // The area's default is 20 points before anything is set, yet a rectangle made by NewObject
    // starts with rounding 0, as the check on the first one shows.
    EXPECT_EQ(AreaCornerRounding(fArea), 20 * kPoint);
    Handle first = Rectangle(0, 0);
    Handle second = Rectangle(0, 300 * kPoint);
    // Nothing selected: the default.
    EXPECT_EQ(SetCornerRounding(fArea, 12 * kPoint), 0);
    EXPECT_EQ(AreaCornerRounding(fArea), 12 * kPoint);
    EXPECT_EQ(fArea.documentDirty, 0);
    // The selected rectangle only, once.
    ObjectOf(second)->flags = uint16_t(ObjectOf(second)->flags | kObjectSelected);
    EXPECT_EQ(SetCornerRounding(fArea, 5 * kPoint), 1);
    // The rectangle already has this rounding, so nothing is changed and the answer is 0.
    EXPECT_EQ(SetCornerRounding(fArea, 5 * kPoint), 0);
    EXPECT_EQ(reinterpret_cast<ChartRectangleObject*>(*second)->cornerRounding, 5 * kPoint);
    EXPECT_EQ(reinterpret_cast<ChartRectangleObject*>(*first)->cornerRounding, 0);
    EXPECT_NE(ObjectOf(second)->flags & kObjectChanged, 0);
    EXPECT_EQ(fArea.documentDirty, 1);
    // Rounding a selected rectangle leaves the default for new ones as it was.
    EXPECT_EQ(AreaCornerRounding(fArea), 12 * kPoint);
}

TEST_F(ChartPageSetupTest, ADocumentReadBackKeepsItsSizeAndTheViewStartsAtItsTopLeft)
{
    Handle object = Rectangle(GetDocumentBounds(fArea).top - 30 * kPoint, GetDocumentBounds(fArea).left + 40 * kPoint);
    SetDocumentSize(fArea, 500 * kPoint, 700 * kPoint);
    // Only the writer is told which order to use; the reader gets the same call both times and has
    // to cope with either form.
    for (const bool otherOrder : { false, true }) {
        Handle block = ChartNewHandle(0);
        ASSERT_EQ(WriteChartDocument(fArea, block, 0, otherOrder), 0);
        ChartArea other{};
        ResetViewport(other);
        // Gives the second area the default document, from 5 to 8 page widths across, so the
        // bounds expected below can only have come from the block.
        InitAreaPage(other);
        ASSERT_EQ(ReadChartDocument(other, block, 0), 0) << otherOrder;
        // Released before the checks, so the area that was read must stand on its own data.
        ChartDisposeHandle(block);
        const DocRect bounds = GetDocumentBounds(other);
        EXPECT_EQ(bounds.left, -250 * kPoint) << otherOrder;
        EXPECT_EQ(bounds.top, 350 * kPoint) << otherOrder;
        EXPECT_EQ(bounds.right, 250 * kPoint) << otherOrder;
        EXPECT_EQ(bounds.bottom, -350 * kPoint) << otherOrder;
        EXPECT_EQ(AreaPageWidth(other), AreaPageWidth(fArea)) << otherOrder;
        EXPECT_EQ(other.viewport.docOriginX, bounds.left) << otherOrder;
        EXPECT_EQ(other.viewport.docOriginY, bounds.top) << otherOrder;
        ASSERT_EQ(HandleListCount(other.objects), 1);
        // List positions count from 1.
        EXPECT_EQ(ObjectOf(HandleListAt(other.objects, 1))->bounds.left, ObjectOf(object)->bounds.left);
        CloseAreaObjects(other);
        ChartDisposeHandle(other.printRecord);
    }
}

} // namespace plotwell
