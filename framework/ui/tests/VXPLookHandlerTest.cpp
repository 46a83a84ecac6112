// The Windows XP look: without a theme library it draws exactly as the
// classic Windows look; with the stand-in theme library its themed
// elements go to the theme's parts; its part and state tables and the
// layout of the themed scroll bar.
#include "framework/ui/VXPLookHandler.h"

#include "LookTestSupport.h"
#include "ThemeTestSupport.h"

#include "framework/ui/UxThemeBinding.h"

namespace VXPLookHandlerTest_local {

namespace {

using namespace looktest;

// --- without visual styles ---

class VXPLookHandlerAbsentTest : public LookDrawingTest {
protected:
    void SetUp() override
    {
        LookDrawingTest::SetUp();
        SetThemeLibraryName(kThemeLibraryName);
    }
};

// Draws each case twice on the same surface, first with the Windows handler and then with the XP
// one, and compares the whole surfaces. A difference outside the element's rectangle therefore
// fails too.
TEST_F(VXPLookHandlerAbsentTest, DrawsEveryElementLikeTheWindowsLook)
{
    VWinLookHandler windows;
    VXPLookHandler xp;
    // The order is minimum, maximum, value and page, so this is a bar from 0 to 100 standing at 30
    // with a page of 10.
    const int32_t scrollValues[5] = {0, 100, 30, 10, 0};
    const int32_t sortUp = 1;
    for (int32_t element = -1; element <= 46; ++element) {
        // The extra argument is an untyped pointer, so what it points at has to suit the element:
        // five integers for a scroll bar, one sort direction for elements 39 to 41, and null for
        // the others.
        const void* extra = element == kLookElementScrollBar ? static_cast<const void*>(scrollValues)
            : element >= 39 && element <= 41                 ? static_cast<const void*>(&sortUp)
                                                             : nullptr;
        for (int32_t state : {0, 1, 2, 3, -100, -99, -97, -96, -94}) {
            // Some elements choose their drawing by which side is longer, so each state is tried
            // at 40 by 14 and at 12 by 20.
            for (bool upright : {false, true}) {
                const int32_t width = upright ? 12 : 40;
                const int32_t height = upright ? 20 : 14;
                Clear();
                EXPECT_TRUE(windows.DrawElement(*fPainter, element, state, 3, 2, width, height, nullptr, extra));
                const std::vector<uint32_t> expected = AllPixels();
                // Without this second clearing, pixels left by the Windows drawing would hide
                // anything the XP handler failed to draw.
                Clear();
                EXPECT_TRUE(xp.DrawElement(*fPainter, element, state, 3, 2, width, height, nullptr, extra));
                EXPECT_EQ(AllPixels(), expected) << "element " << element << " state " << state
                                                 << (upright ? " upright" : " wide");
            }
        }
    }
}

TEST_F(VXPLookHandlerAbsentTest, AnswersTheWindowsColoursFontsAndMetrics)
{
    VWinLookHandler windows;
    VXPLookHandler xp;
    for (int32_t index = -1; index <= 70; ++index)
        EXPECT_EQ(xp.GetColor(index), windows.GetColor(index)) << "index " << index;
    for (int32_t kind = -1; kind <= 14; ++kind)
        EXPECT_EQ(xp.GetMetric(kind), windows.GetMetric(kind)) << "kind " << kind;
    // These values are also pinned as numbers, because the comparison above would still pass if
    // both handlers changed together. With a theme the same two metrics become 1 and 20.
    EXPECT_EQ(xp.GetMetric(kLookMetricWholeScrollBar), 0);
    EXPECT_EQ(xp.GetMetric(kLookMetricGridRow), 17);
    int16_t size = 0;
    // Only the size is asked for; the null arguments must not make the call fail.
    EXPECT_TRUE(xp.GetFont(nullptr, 5, nullptr, &size, nullptr, nullptr));
    EXPECT_EQ(size, 8);
}

// --- with the stand-in theme library ---

class VXPLookHandlerThemedTest : public LookDrawingTest {
protected:
    VXPLookHandlerThemedTest()
        : fProbe(KQ_THEME_TEST_LIBRARY)
    {
    }

    void SetUp() override
    {
        LookDrawingTest::SetUp();
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so the default
        // library name is put back even then.
        ASSERT_TRUE(fProbe.IsLoaded()) << KQ_THEME_TEST_LIBRARY;
        SetThemeLibraryName(KQ_THEME_TEST_LIBRARY);
        fProbe.Reset();
    }

    void TearDown() override
    {
        SetThemeLibraryName(kThemeLibraryName);
        LookDrawingTest::TearDown();
    }

    // Built from the same path that SetUp gives to the handler, so its answers concern the library
    // that the handler draws with.
    ThemeLibraryProbe fProbe;
};

TEST_F(VXPLookHandlerThemedTest, ThemedElementsDrawWithTheirClassesParts)
{
    struct Case {
        int32_t element;
        const char* themeClass;
    };
    const Case cases[] = {
        {4, "EDIT"}, {9, "BUTTON"}, {10, "TOOLBAR"}, {12, "BUTTON"}, {13, "BUTTON"}, {14, "Rebar"},
        {15, "TOOLBAR"}, {30, "COMBOBOX"}, {36, "SCROLLBAR"}, {39, "HEADER"}, {41, "HEADER"},
    };
    // One array serves each element of the table: the scroll bar reads it as a range of 0 to 10 at
    // 5 with a page of 2, while a header takes the first integer, 0, as its sort direction, which
    // is neither up (1) nor down (2).
    const int32_t values[5] = {0, 10, 5, 2, 0};
    VXPLookHandler xp;
    for (const Case& c : cases) {
        Clear();
        EXPECT_TRUE(xp.DrawElement(*fPainter, c.element, 0, 2, 2, 20, 12, nullptr, values));
        EXPECT_EQ(fProbe.LastCall(), "DrawThemeBackground") << "element " << c.element;
        // The probe turns the theme handle of the last drawing call back into the class name it
        // was opened with, so a part drawn from the wrong class is caught.
        EXPECT_EQ(fProbe.ClassOf(fProbe.LastTheme()), c.themeClass) << "element " << c.element;
    }
}

TEST_F(VXPLookHandlerThemedTest, ThemedPiecesAroundThePart)
{
    VXPLookHandler xp;
    // The edit frame's inner rectangle (x + 2, y + 1, w - 2, h - 2) is the
    // text cell; the frame itself is the theme's (which the stand-in does
    // not paint).
    Clear();
    xp.DrawElement(*fPainter, 4, -100, 2, 2, 20, 12, nullptr, nullptr);
    // With x 2, y 2, width 20 and height 12 the text cell starts at (4, 3) and is 18 by 10, so it
    // covers columns 4 to 21 and rows 3 to 12. The points tested lie just inside and just outside
    // those edges.
    EXPECT_EQ(Hex(At(2, 2)), Hex(kBackground));
    EXPECT_EQ(Hex(At(3, 3)), Hex(kBackground));
    EXPECT_EQ(Hex(At(4, 3)), Hex(kHighlight));
    EXPECT_EQ(Hex(At(21, 12)), Hex(kHighlight));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kBackground));
    // The toolbar button is erased with the face colour first.
    Clear();
    xp.DrawElement(*fPainter, 10, 0, 2, 2, 20, 12, nullptr, nullptr);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kFace));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kFace));
    // The header's sort triangle: rows 1 to 9 wide, 14 pixels from the right.
    const int32_t sortDown = 2;
    Clear();
    xp.DrawElement(*fPainter, 40, 0, 2, 2, 30, 12, nullptr, &sortDown);
    // The header ends at column 32, so the triangle starts at column 18. Row 5 is 9 pixels wide,
    // from 18 to 26, and each row below loses one pixel at both ends, which leaves only column 22
    // in row 9.
    EXPECT_EQ(Hex(At(18, 5)), Hex(kShadow));
    EXPECT_EQ(Hex(At(26, 5)), Hex(kShadow));
    EXPECT_EQ(Hex(At(22, 9)), Hex(kShadow));
    EXPECT_EQ(Hex(At(21, 9)), Hex(kBackground));
    // Elements without parts keep the Windows drawing.
    Clear();
    // Element 0 has no theme part, so drawing it must not even try to open a class; an unchanged
    // count shows that.
    const int32_t opens = fProbe.OpenCount();
    xp.DrawElement(*fPainter, 0, 0, 2, 2, 20, 12, nullptr, nullptr);
    EXPECT_EQ(Hex(At(10, 7)), Hex(kFace));
    EXPECT_EQ(fProbe.OpenCount(), opens);
}

TEST_F(VXPLookHandlerThemedTest, ThemedMetrics)
{
    VXPLookHandler xp;
    VWinLookHandler windows;
    EXPECT_EQ(xp.GetMetric(kLookMetricWholeScrollBar), 1);
    EXPECT_EQ(xp.GetMetric(kLookMetricEleven), 14);
    EXPECT_EQ(xp.GetMetric(kLookMetricGridRow), 20);
    // The kinds listed here must keep the Windows values even while a theme is active.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 13})
        EXPECT_EQ(xp.GetMetric(kind), windows.GetMetric(kind)) << "kind " << kind;
}

TEST_F(VXPLookHandlerThemedTest, AClassThatCannotOpenFallsBackToWindows)
{
    VXPLookHandler xp;
    // A class still open from an earlier drawing would serve this one without a new open, and the
    // refusal below would never be met.
    CloseAllThemeClasses();
    fProbe.RefuseOpens(true);
    Clear();
    // The call still reports success, and the white top left and black bottom right corners are
    // those of the Windows button, so a caller need not know that the theme was unavailable.
    EXPECT_TRUE(xp.DrawElement(*fPainter, 9, 0, 2, 2, 20, 12, nullptr, nullptr));
    EXPECT_EQ(Hex(At(2, 2)), Hex(kWhite));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kBlack));
    fProbe.RefuseOpens(false);
}

// --- tables ---

TEST(VXPLookHandlerTableTest, ThemePartsAndStates)
{
    struct Case {
        int32_t element;
        int32_t state;
        bool wide;
        // The class is a number here. Set beside the names tested above, 1 is BUTTON, 2 TOOLBAR, 3
        // HEADER, 8 EDIT, 9 COMBOBOX and 11 Rebar.
        int32_t themeClass, part, themeState;
    };
    // A state with no entry of its own falls back to theme state 1, as state 2 does for elements
    // 10 and 12. The wide flag changes the part only for 14 and 15: element 14 takes part 2 when
    // wide and part 1 when upright.
    const Case cases[] = {
        {4, 0, true, 8, 1, 1}, {4, -96, true, 8, 1, 4}, {4, -100, true, 8, 1, 1},
        {9, 0, true, 1, 1, 1}, {9, 1, true, 1, 1, 3}, {9, -100, true, 1, 1, 3}, {9, -99, true, 1, 1, 3},
        {9, 3, true, 1, 1, 2}, {9, 4, true, 1, 1, 2}, {9, 5, true, 1, 1, 2}, {9, -96, true, 1, 1, 1},
        {10, 1, true, 2, 1, 5}, {10, 3, true, 2, 1, 2}, {10, -98, true, 2, 1, 2}, {10, 4, true, 2, 1, 6},
        {10, -100, true, 2, 1, 3}, {10, -96, true, 2, 1, 4}, {10, 0, true, 2, 1, 1}, {10, 2, true, 2, 1, 1},
        {12, 1, true, 1, 2, 5}, {12, -100, true, 1, 2, 3}, {12, -99, true, 1, 2, 7}, {12, -96, true, 1, 2, 4},
        {12, -95, true, 1, 2, 8}, {12, 0, true, 1, 2, 1}, {12, 2, true, 1, 2, 1},
        {13, 1, true, 1, 3, 5}, {13, 2, true, 1, 3, 9}, {13, 3, true, 1, 3, 2}, {13, -100, true, 1, 3, 3},
        {13, -99, true, 1, 3, 7}, {13, -97, true, 1, 3, 11}, {13, -96, true, 1, 3, 4}, {13, -95, true, 1, 3, 8},
        {13, -94, true, 1, 3, 12}, {13, 0, true, 1, 3, 1}, {13, -98, true, 1, 3, 1},
        {14, 0, true, 11, 2, 1}, {14, 0, false, 11, 1, 1},
        {15, 0, true, 2, 6, 1}, {15, 0, false, 2, 5, 1},
        {30, 0, true, 9, 1, 1}, {30, -96, true, 9, 1, 4},
        {39, -100, true, 3, 1, 3}, {40, 3, true, 3, 1, 2}, {41, 0, true, 3, 1, 1}, {41, -96, true, 3, 1, 1},
    };
    for (const Case& c : cases) {
        // No expected value is -1, so an output that the function leaves unwritten fails the
        // comparison.
        int32_t themeClass = -1, part = -1, themeState = -1;
        ASSERT_TRUE(VXPLookHandler::ThemePartOf(c.element, c.state, c.wide, &themeClass, &part, &themeState))
            << "element " << c.element;
        EXPECT_EQ(themeClass, c.themeClass) << "element " << c.element << " state " << c.state;
        EXPECT_EQ(part, c.part) << "element " << c.element << " state " << c.state;
        EXPECT_EQ(themeState, c.themeState) << "element " << c.element << " state " << c.state;
    }
    int32_t a = 0, b = 0, d = 0;
    // Element 36 is refused although it is drawn with the theme: a scroll bar is made of several
    // pieces, so no single part can stand for it.
    for (int32_t element : {0, 3, 11, 36, 44})
        EXPECT_FALSE(VXPLookHandler::ThemePartOf(element, 0, true, &a, &b, &d)) << "element " << element;
}

TEST(VXPLookHandlerTableTest, ScrollArrowStates)
{
    // The results follow a sum: start at 1, add 8 if the first flag is false and 4 if the second
    // is true, then 3 if the third is false, or 2 if the third and fourth are both true. So false,
    // false, true, true gives 1 + 8 + 2 = 11. With the third flag false the fourth has no effect.
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(true, false, true, false), 1);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(true, true, true, true), 7);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(true, false, false, true), 4);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(true, true, false, false), 8);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(false, false, true, true), 11);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(false, true, true, false), 13);
    EXPECT_EQ(VXPLookHandler::ScrollArrowState(false, true, false, false), 16);
}

TEST(VXPLookHandlerTableTest, ScrollBarLayout)
{
    struct Case {
        const char* what;
        int32_t width, height;
        int32_t values[5];
        int32_t state;
        bool vertical, active;
        int32_t arrow, trackLength, thumbStart, thumbLength;
    };
    // The track is the length less two arrows, and the thumb is track * page / (range + page), but
    // at least 16. In the first row the track is 200 - 32 = 168, the thumb 168 * 100 / 200 = 84
    // and its start 16 + (168 - 84) * 50 / 100 = 58. In the second row the thumb would be 11, so
    // it becomes 16. The last row's range does not fit in 32 bits, so the differences need a wider
    // type.
    const Case cases[] = {
        {"proportional thumb", 16, 200, {0, 100, 50, 100}, 0, true, true, 16, 168, 58, 84},
        {"minimum thumb", 16, 100, {0, 100, 50, 20}, 0, true, true, 16, 68, 42, 16},
        {"no page", 100, 16, {0, 100, 0, 0}, 0, false, true, 16, 68, 16, 16},
        {"at the end", 100, 16, {0, 100, 100, 0}, 0, false, true, 16, 68, 68, 16},
        {"value past the maximum stays in the track", 16, 100, {0, 100, 1000, 20}, 0, true, true, 16, 68, 68, 16},
        {"value below the minimum", 16, 100, {10, 100, -50, 20}, 0, true, true, 16, 68, 16, 16},
        {"maximum equal to minimum", 16, 100, {5, 5, 5, 10}, 0, true, false, 16, 68, 0, 0},
        {"maximum below minimum", 16, 100, {5, 1, 5, 10}, 0, true, false, 16, 68, 0, 0},
        {"disabled", 16, 100, {0, 100, 50, 20}, -96, true, false, 16, 68, 0, 0},
        {"short bar", 16, 20, {0, 100, 50, 20}, 0, true, true, 10, 0, 0, 0},
        {"track shorter than the minimum thumb", 16, 40, {0, 100, 50, 20}, 0, true, true, 16, 8, 16, 8},
        {"extreme range", 16, 100, {INT32_MIN, INT32_MAX, 0, 1}, 0, true, true, 16, 68, 42, 16},
    };
    for (const Case& c : cases) {
        // No direction is passed in: the layout takes it from the longer side. The last argument
        // is the normal arrow length, which a 20-pixel bar cuts to 10 for each arrow.
        const VScrollBarLayout layout = VXPLookHandler::LayoutScrollBar(c.width, c.height, c.values, c.state, 16);
        EXPECT_EQ(layout.vertical, c.vertical) << c.what;
        EXPECT_EQ(layout.active, c.active) << c.what;
        EXPECT_EQ(layout.arrowLength, c.arrow) << c.what;
        // The track begins where the first arrow ends, so both are checked against the same
        // number, even when the track has no length.
        EXPECT_EQ(layout.trackStart, c.arrow) << c.what;
        EXPECT_EQ(layout.trackLength, c.trackLength) << c.what;
        EXPECT_EQ(layout.thumbStart, c.thumbStart) << c.what;
        EXPECT_EQ(layout.thumbLength, c.thumbLength) << c.what;
    }
}

} // namespace

} // namespace VXPLookHandlerTest_local
