// The classic Windows look: its colours, fonts and metrics from the system,
// the pixels of its elements by state, its labels and its pictures.
#include "framework/ui/VWinLookHandler.h"

#include "LookTestSupport.h"

#include "framework/core/VStr.h"

namespace VWinLookHandlerTest_local {

namespace {

using namespace looktest;

// The Windows look with the user's primary language given.
class LanguageWinLookHandler : public VWinLookHandler {
public:
    // Fixes the language so that the font choice can be tested without regard to the settings of
    // the machine that runs the test.
    explicit LanguageWinLookHandler(int32_t language)
        : fLanguage(language)
    {
    }

protected:
    int32_t UserPrimaryLanguage() const override { return fLanguage; }

private:
    int32_t fLanguage;
};

class VWinLookHandlerTest : public LookDrawingTest {
protected:
    // Draws one case on a cleared surface without a label. Flags of 0 are passed as a null
    // pointer, so those cases also cover the call without flags. The local copy gives the pointer
    // something to point at for the length of the call.
    void Draw(const ElementCase& c)
    {
        Clear();
        const int32_t flags = c.flags;
        EXPECT_TRUE(fHandler.DrawElement(*fPainter, c.element, c.state, c.x, c.y, c.width, c.height, nullptr,
            c.flags != 0 ? &flags : nullptr));
    }

    // Compares only the pixels a case lists, so a case says nothing about the others. The colours
    // are compared as hex text, which makes a failure readable beside the description of the case.
    void Check(const std::vector<ElementCase>& cases)
    {
        for (const ElementCase& c : cases) {
            Draw(c);
            for (const PixelCheck& p : c.pixels)
                EXPECT_EQ(Hex(At(p.x, p.y)), Hex(p.colour)) << Describe(c, p);
        }
    }

    VWinLookHandler fHandler;
};

// --- colours, fonts, metrics ---

TEST_F(VWinLookHandlerTest, ColoursComeFromThePaletteAndTheSystem)
{
    struct Case {
        int32_t index;
        int32_t colour;
    };
    // An index without a colour answers -1, be it a gap in the table such as 37 or 63, or a value
    // out of range such as -1 or 1000. Black is 0, so callers must test for -1 and not for zero.
    const Case cases[] = {
        {0, 0xFFFFFF}, {5, 0x808080}, {6, 0x686868}, {10, 0x000000}, {11, 0x0000FF}, {15, 0xFF0FFF},
        {16, 0xFFFF00}, {17, int32_t(kFace)}, {18, int32_t(kFace)}, {19, int32_t(kFace)}, {20, 0xFFFFFF},
        {21, int32_t(kShadow)}, {22, int32_t(kDarkShadow)}, {23, int32_t(kFace)}, {24, 0xFFFFFF}, {25, 0},
        {26, 0}, {27, 0xFFFFFF}, {28, 0xFFFFFF}, {29, int32_t(kShadow)}, {30, int32_t(kHighlight)}, {31, 0},
        {32, 0xFFFFFF}, {33, int32_t(kFace)}, {34, int32_t(kHighlight)}, {35, 0}, {36, 0xE1FFFF}, {37, -1},
        {46, -1}, {58, -1}, {59, 0}, {60, int32_t(kFace)}, {61, 0xFFFFFF}, {62, int32_t(kHighlight)},
        {63, -1}, {65, int32_t(kShadow)}, {66, -1}, {-1, -1}, {1000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fHandler.GetColor(c.index), c.colour) << "index " << c.index;
    // The menu colours must not vary with the system version, so the same two answers are expected
    // on all three.
    for (int32_t os : {kOSVersionNT4, kOSVersionXP, kOSVersion2000}) {
        gOSVersionCode = os;
        EXPECT_EQ(fHandler.GetColor(31), 0) << "menu text on system " << os;
        EXPECT_EQ(fHandler.GetColor(33), int32_t(kFace)) << "menu on system " << os;
    }
}

TEST_F(VWinLookHandlerTest, MetricsFromTheSystem)
{
    // The position in the array is the metric kind, so the order of the numbers matters. Kinds
    // without a value answer 0, as does a negative kind, so 0 cannot be told apart from an unknown
    // kind.
    const int32_t expected[] = {1, 16, 16, 16, 0, 16, 0, 16, 16, 16, 18, 12, 17, 0, 0};
    for (int32_t kind = 0; kind < int32_t(std::size(expected)); ++kind)
        EXPECT_EQ(fHandler.GetMetric(kind), expected[kind]) << "kind " << kind;
    EXPECT_EQ(fHandler.GetMetric(-1), 0);
}

TEST_F(VWinLookHandlerTest, FontsFromTheSystemAndTheUsersLanguage)
{
    struct Case {
        int32_t language;
        int32_t kind;
        bool found;
        const char* name;
        int16_t size;
    };
    // Only kinds 6 and 7 are tried with different languages. Languages 12, 7 and 0 get Times New
    // Roman or Arial at 10, while 0x11 gets Tahoma at 8. Kinds 8 and -1 are unknown and make
    // GetFont return false.
    const Case cases[] = {
        {9, 0, true, "Tahoma", 8}, {9, 1, true, "Tahoma", 8}, {9, 3, true, "Tahoma", 8},
        {9, 4, true, "Tahoma", 8}, {9, 5, true, "Tahoma", 8},
        {12, 6, true, "Times New Roman", 10}, {12, 7, true, "Arial", 10},
        {7, 6, true, "Times New Roman", 10}, {0, 7, true, "Arial", 10},
        {0x11, 6, true, "Tahoma", 8}, {0x11, 7, true, "Tahoma", 8},
        {9, 8, false, "", 0}, {9, -1, false, "", 0},
    };
    for (const Case& c : cases) {
        LanguageWinLookHandler handler(c.language);
        VStr<63> name;
        int16_t size = 0;
        // Both flags start at 7, a value GetFont is not expected to give, so an output it failed
        // to write would show up in the comparison with 0.
        uint8_t bold = 7, italic = 7;
        EXPECT_EQ(handler.GetFont(nullptr, c.kind, &name, &size, &bold, &italic), c.found)
            << "kind " << c.kind << " language " << c.language;
        // For an unknown kind only the return value is checked. The outputs carry no promise in
        // that case.
        if (!c.found)
            continue;
        char text[64];
        name.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
        EXPECT_STREQ(text, c.name) << "kind " << c.kind << " language " << c.language;
        EXPECT_EQ(size, c.size) << "kind " << c.kind;
        EXPECT_EQ(bold, 0) << "kind " << c.kind;
        EXPECT_EQ(italic, 0) << "kind " << c.kind;
    }
    EXPECT_TRUE(fHandler.GetFont(fDC, 1, nullptr, nullptr, nullptr, nullptr)) << "every output may be null";
}

// --- elements ---

TEST_F(VWinLookHandlerTest, FacesFramesAndLines)
{
    // A box at (2, 2) of 20 x 12 covers x 2 to 21 and y 2 to 13, so (21, 13) is its last pixel and
    // (22, 14) lies outside. A width or height of 0 makes element 1 a line one pixel thick.
    // Elements 14 and 15 run along the longer side of the box. The unknown elements 99 and -5
    // still draw a black frame around white.
    Check({
        {0, 0, 2, 2, 20, 12, {{2, 2, kFace}, {21, 13, kFace}, {1, 1, kBackground}, {22, 14, kBackground}}},
        {1, 0, 2, 2, 20, 0, {{2, 2, kShadow}, {21, 2, kShadow}, {22, 2, kBackground}, {2, 3, kWhite}}},
        {1, 0, 2, 2, 0, 12, {{2, 2, kShadow}, {2, 13, kShadow}, {3, 2, kWhite}, {2, 14, kBackground}}},
        {2, 0, 2, 2, 20, 12, {{2, 2, kShadow}, {21, 13, kWhite}, {10, 7, kFace}}},
        {16, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {2, 12, kWhite}, {21, 2, kShadow}, {21, 13, kShadow},
                                  {10, 7, kBackground}}},
        {16, -100, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kBlack}}},
        {17, 0, 2, 2, 20, 12, {{2, 2, kShadow}, {21, 13, kWhite}, {2, 13, kWhite}}},
        {17, -100, 2, 2, 20, 12, {{2, 2, kBlack}, {21, 13, kWhite}}},
        {18, 0, 2, 2, 20, 12, {{2, 2, kShadow}, {20, 12, kShadow}, {21, 13, kWhite}, {3, 3, kWhite},
                                  {10, 7, kBackground}}},
        {15, 0, 2, 2, 20, 4, {{2, 3, kShadow}, {21, 3, kShadow}, {2, 4, kWhite}, {2, 2, kBackground}}},
        {15, 0, 2, 2, 4, 12, {{3, 2, kShadow}, {4, 13, kWhite}, {2, 2, kBackground}}},
        {14, 0, 2, 2, 20, 6, {{3, 3, kWhite}, {20, 5, kShadow}, {3, 5, kShadow}, {2, 2, kBackground},
                                 {4, 4, kBackground}}},
        {14, 0, 2, 2, 6, 12, {{3, 3, kWhite}, {5, 12, kShadow}, {6, 3, kBackground}}},
        {23, 0, 2, 2, 20, 12, {{2, 2, kBackground}, {10, 7, kBackground}}},
        {31, 0, 2, 2, 20, 12, {{2, 2, kHighlight}, {21, 13, kHighlight}}},
        {36, 0, 2, 2, 20, 12, {{2, 2, kBlack}, {21, 13, kBlack}, {10, 7, kWhite}}},
        {99, 0, 2, 2, 20, 12, {{2, 2, kBlack}, {10, 7, kWhite}}},
        {-5, 0, 2, 2, 20, 12, {{2, 2, kBlack}, {10, 7, kWhite}}},
    });
}

TEST_F(VWinLookHandlerTest, CellsEditFramesAndMenus)
{
    // With state -100 element 4 keeps its white margin and highlights only x 6 to 16 and y 6 to 8.
    // That is the 11 x 3 rectangle at (6, 6) which the label test expects for the same element, so
    // the text and its highlight must change together.
    Check({
        {3, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kWhite}}},
        {3, -100, 2, 2, 20, 12, {{2, 2, kHighlight}}},
        {35, -100, 2, 2, 20, 12, {{2, 2, kHighlight}}},
        // Outer edge 21 / 20, inner edge black / light, the cell white.
        {4, 0, 2, 2, 20, 12, {{2, 2, kShadow}, {2, 12, kShadow}, {2, 13, kWhite}, {21, 13, kWhite},
                                 {3, 3, kBlack}, {20, 12, kFace}, {4, 4, kWhite}, {10, 7, kWhite}}},
        {4, -100, 2, 2, 20, 12, {{2, 2, kShadow}, {5, 5, kWhite}, {6, 6, kHighlight}, {16, 8, kHighlight},
                                    {17, 9, kWhite}}},
        {5, 0, 2, 2, 20, 12, {{10, 7, kFace}}},
        {6, -100, 2, 2, 20, 12, {{10, 7, kHighlight}}},
        {8, -96, 2, 2, 20, 12, {{10, 7, kFace}}},
        {7, 0, 2, 2, 20, 0, {{2, 2, kShadow}, {21, 2, kShadow}, {2, 3, kBackground}}},
        {7, 0, 2, 2, 20, 6, {{2, 2, kShadow}, {10, 4, kFace}}},
        {33, 0, 2, 2, 20, 12, {{2, 2, kWhite}}},
    });
}

TEST_F(VWinLookHandlerTest, ButtonsByState)
{
    // The corner pixels settle which edge is drawn last: (2, 13) belongs to both the left and the
    // bottom edge of a raised button and must be black, so the bottom edge wins. Element 10 is
    // raised only by state 3, with a bevel one pixel wide, where element 9 has two.
    Check({
        // Raised push button: light top and left, black outer and shadow inner bottom and right.
        {9, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {2, 12, kWhite}, {21, 13, kBlack}, {2, 13, kBlack},
                                 {20, 12, kShadow}, {20, 3, kShadow}, {10, 7, kFace}}},
        {9, 3, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kBlack}}},
        {9, -96, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kBlack}}},
        // Sunken: black top and left, light bottom and right twice.
        {9, -100, 2, 2, 20, 12, {{2, 2, kBlack}, {21, 13, kWhite}, {20, 12, kWhite}, {10, 7, kFace}}},
        {9, 4, 2, 2, 20, 12, {{2, 2, kBlack}}},
        // Pressed and hot: neither raised nor sunken.
        {9, -98, 2, 2, 20, 12, {{2, 2, kFace}, {21, 13, kFace}}},
        // The toolbar button is flat when normal or disabled.
        {10, 0, 2, 2, 20, 12, {{2, 2, kFace}, {21, 13, kFace}}},
        {10, -96, 2, 2, 20, 12, {{2, 2, kFace}}},
        {10, 3, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kShadow}}},
        {10, -100, 2, 2, 20, 12, {{2, 2, kShadow}, {21, 13, kWhite}}},
        {44, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kShadow}}},
        // Mixed: the pattern only one pixel inside.
        {9, 2, 2, 2, 20, 12, {{2, 2, kWhite}, {3, 4, kFace}}},
    });
    // On: the background is the 50% pattern of the face colour over white.
    Draw({9, 1, 2, 2, 20, 12, {}});
    // Side by side pixels differ and diagonal ones agree, which is a checkerboard. Which of the
    // two colours falls on (10, 7) depends on the origin of the pattern, so the test accepts
    // either.
    EXPECT_NE(At(10, 7), At(11, 7));
    EXPECT_TRUE((At(10, 7) == kFace && At(11, 7) == kWhite) || (At(10, 7) == kWhite && At(11, 7) == kFace));
    EXPECT_EQ(At(10, 7), At(11, 8));
}

TEST_F(VWinLookHandlerTest, ScrollBarPiecesAndHeaderCells)
{
    // The last number of the sort cases is the flags value: 1 puts the tip of the triangle on top
    // at (13, 6), 2 puts it at the bottom at (13, 9), and without flags nothing is drawn. The
    // combo box covers x 2 to 31 and y 2 to 15, so its button takes x 20 to 29 and y 4 to 13.
    Check({
        {21, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kBlack}, {20, 12, kShadow}, {10, 7, kFace}}},
        {25, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kBlack}}},
        // Arrow buttons without pictures: the box only.
        {26, 0, 2, 2, 16, 16, {{2, 2, kWhite}, {17, 17, kBlack}, {10, 10, kFace}}},
        {29, -100, 2, 2, 16, 16, {{2, 2, kShadow}, {17, 17, kShadow}, {10, 10, kFace}}},
        {39, 0, 2, 2, 20, 12, {{2, 2, kWhite}, {21, 13, kDarkShadow}, {20, 12, kShadow}, {10, 7, kFace}}},
        {40, -100, 2, 2, 20, 12, {{2, 2, kShadow}, {21, 13, kShadow}, {20, 12, kFace}}},
        // Sort triangles: rows 7, 5, 3, 1 from x = 10, rows 6 to 9.
        {41, 0, 2, 2, 20, 12, {{13, 6, kShadow}, {12, 6, kFace}, {10, 9, kShadow}, {16, 9, kShadow},
                                  {17, 9, kFace}}, 1},
        {41, 0, 2, 2, 20, 12, {{13, 9, kShadow}, {12, 9, kFace}, {10, 6, kShadow}, {16, 6, kShadow}}, 2},
        {41, 0, 2, 2, 20, 12, {{13, 9, kFace}, {10, 6, kFace}}},
        // Combo box: the edit frame, then the arrow button 10 pixels square
        // 2 pixels from the top and right.
        {32, 0, 2, 2, 30, 14, {{2, 2, kShadow}, {19, 4, kWhite}, {20, 4, kWhite}, {29, 13, kBlack},
                                  {28, 12, kShadow}, {24, 8, kFace}}},
    });
    // The track: colour 23 over white in the 50% pattern; 22 when pressed.
    Draw({19, 0, 2, 2, 20, 12, {}});
    EXPECT_NE(At(10, 7), At(11, 7));
    // The start of the pattern is not fixed, so the expected colour may fall on either of two
    // neighbouring pixels.
    EXPECT_TRUE(At(10, 7) == kFace || At(11, 7) == kFace);
    Draw({20, -100, 2, 2, 20, 12, {}});
    EXPECT_TRUE(At(10, 7) == kDarkShadow || At(11, 7) == kDarkShadow);
}

// A painter arrives in whatever state its last user left it, so DrawElement must set the mode,
// line size and pattern itself.
TEST_F(VWinLookHandlerTest, DrawingSetsThePaintersStateFirst)
{
    fPainter->SetTransferMode(kTransferXor);
    fPainter->SetLineSize(3.0);
    fPainter->SetFillPattern(kPatternGray);
    Draw({0, 0, 2, 2, 20, 12, {}});
    EXPECT_EQ(fPainter->GetTransferMode(), kTransferCopy);
    EXPECT_EQ(fPainter->GetLineSize(), 1.0);
    // Two neighbours are checked because a gray pattern left in place would reach only one of
    // them, and a single pixel could pass by luck.
    EXPECT_EQ(At(10, 7), kFace);
    EXPECT_EQ(At(11, 7), kFace);
}

// --- labels ---

TEST_F(VWinLookHandlerTest, LabelsGoToTheLabelHookWithTheirColours)
{
    // The recorder has to exist before the first element is drawn, for it collects the label
    // calls. The test after this one makes none and finds no text drawn.
    LabelRecorder recorder;
    VStr<15> label;
    label.FromCString("OK", kSourceAnsi);
    struct Case {
        int32_t element;
        int32_t state;
        std::vector<LabelCall> calls;
    };
    // A disabled label is drawn twice: first in white one pixel to the right and below, then in
    // the shadow colour at its real place, so the order of the calls counts. The bevel of element
    // 9 leaves 20 - 4 = 16 by 12 - 4 = 8 for the text, and element 10 in state 3 loses one pixel a
    // side, giving 18 x 10. The toggles start their text 20 pixels in, which leaves a width of 0
    // here.
    const Case cases[] = {
        {11, 0, {{"OK", 2, 2, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kBlack}}},
        {11, 1, {{"OK", 3, 3, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kBlack}}},
        {11, 2, {{"OK", 2, 2, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kShadow}}},
        {11, -96, {{"OK", 3, 3, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kWhite},
                      {"OK", 2, 2, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kShadow}}},
        // The push button's bevel takes two pixels on each side.
        {9, 0, {{"OK", 4, 4, 16, 8, kLookLabelCentre, kLookLabelCurrentFont, kBlack}}},
        {10, 0, {{"OK", 2, 2, 20, 12, kLookLabelCentre, kLookLabelCurrentFont, kBlack}}},
        {10, 3, {{"OK", 3, 3, 18, 10, kLookLabelCentre, kLookLabelCurrentFont, kBlack}}},
        {12, 0, {{"OK", 22, 2, 0, 12, kLookLabelLeft, 2, kBlack}}},
        {13, -95, {{"OK", 23, 3, 0, 12, kLookLabelLeft, 2, kWhite}, {"OK", 22, 2, 0, 12, kLookLabelLeft, 2, kShadow}}},
        {3, -100, {{"OK", 2, 2, 20, 12, kLookLabelLeft, kLookLabelCurrentFont, kWhite}}},
        {3, -96, {{"OK", 2, 2, 20, 12, kLookLabelLeft, kLookLabelCurrentFont, kShadow}}},
        {4, 0, {{"OK", 6, 6, 11, 3, kLookLabelLeft, kLookLabelCurrentFont, kBlack}}},
        {5, 0, {{"OK", 2, 2, 20, 12, kLookLabelCentre, 0, kBlack}}},
        {6, -100, {{"OK", 2, 2, 20, 12, kLookLabelCentre, 1, kWhite}}},
        {2, 0, {{"OK", 2, 2, 20, 12, kLookLabelCentre, 1, kBlack}}},
        {2, 3, {{"OK", 2, 2, 20, 12, kLookLabelCentre, 1, kShadow}}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        // The one recorder serves all the cases, so the calls of the previous case have to go
        // first.
        recorder.calls.clear();
        fHandler.DrawElement(*fPainter, c.element, c.state, 2, 2, 20, 12, &label, nullptr);
        // Stops the test on a wrong count, because the loop below indexes the recorded calls by
        // the number expected.
        ASSERT_EQ(recorder.calls.size(), c.calls.size()) << "element " << c.element << " state " << c.state;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const LabelCall& got = recorder.calls[i];
            const LabelCall& want = c.calls[i];
            const std::string where = "element " + std::to_string(c.element) + " state " + std::to_string(c.state)
                + " call " + std::to_string(i);
            EXPECT_EQ(got.text, want.text) << where;
            EXPECT_EQ(got.x, want.x) << where;
            EXPECT_EQ(got.y, want.y) << where;
            EXPECT_EQ(got.width, want.width) << where;
            EXPECT_EQ(got.height, want.height) << where;
            EXPECT_EQ(got.alignment, want.alignment) << where;
            EXPECT_EQ(got.fontKind, want.fontKind) << where;
            EXPECT_EQ(Hex(got.colour), Hex(want.colour)) << where;
        }
    }
}

TEST_F(VWinLookHandlerTest, NoLabelHookDrawsNoLabel)
{
    VStr<15> label;
    label.FromCString("OK", kSourceAnsi);
    Clear();
    // A label with nobody to draw it is no failure: the element still reports that it was drawn,
    // and the spot where the text would be keeps the background.
    EXPECT_TRUE(fHandler.DrawElement(*fPainter, 11, 0, 2, 2, 20, 12, &label, nullptr));
    EXPECT_EQ(At(10, 7), kBackground);
}

// --- pictures ---

const char* const kBox[] = {"#######", "#wwwww#", "#wwwww#", "#wwwww#", "#wwwww#", "#wwwww#", "#######"};
// Differs from the plain box in the middle, where row 4, column 3 is black instead of white,
// counting from 0. That pixel tells the two pictures apart.
const char* const kTicked[] = {"#######", "#wwwww#", "#wwww##", "#w#w#w#", "#ww#ww#", "#wwwww#", "#######"};
// The dots lie outside the picture's mask, so whatever was drawn there before must show through.
const char* const kArrow[] = {"..r..", ".rrr.", "rrrrr"};

// Taking the array by reference with its size means that only pictures of exactly seven rows
// compile here. The three-row arrow goes to MakeIcon directly.
std::string Icon(const char* const (&rows)[7])
{
    return MakeIcon({rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6]});
}

TEST_F(VWinLookHandlerTest, CheckBoxPicturesByState)
{
    // The radio button is given the ticked picture on purpose. A black mark for element 12 in its
    // normal state then proves that it looks up its own name and not that of the check box.
    IconFile file({{"WinCheckNormal", Icon(kBox)}, {"WinCheckChecked", Icon(kTicked)},
        {"WinRadioNormal", Icon(kTicked)}});
    // Created once the icon file is in place, whereas the fixture's own handler exists before the
    // test body starts.
    VWinLookHandler handler;
    // The picture 4 pixels from the left, centred: rows 5 to 11 of (2, 2, 30, 20).
    struct Case {
        int32_t element;
        int32_t state;
        uint32_t mark;   // the pixel (9, 12): white in the box, black with the tick
    };
    // The 7 x 7 picture covers x 6 to 12 and y 8 to 14: 2 + 4 across, and 2 + (20 - 7) / 2 = 8
    // down with the half dropped. The mark at (9, 12) is thus column 3 of row 4. States -98 and 5
    // share the picture of the normal state.
    const Case cases[] = {
        {13, 0, kWhite}, {13, 1, kBlack}, {13, -98, kWhite}, {13, 5, kWhite}, {12, 0, kBlack},
    };
    for (const Case& c : cases) {
        Clear();
        EXPECT_TRUE(handler.DrawElement(*fPainter, c.element, c.state, 2, 2, 30, 20, nullptr, nullptr));
        EXPECT_EQ(Hex(At(6, 8)), Hex(kBlack)) << "frame, element " << c.element << " state " << c.state;
        EXPECT_EQ(Hex(At(5, 8)), Hex(kBackground)) << "left of it, state " << c.state;
        EXPECT_EQ(Hex(At(12, 14)), Hex(kBlack)) << "bottom right, state " << c.state;
        EXPECT_EQ(Hex(At(9, 12)), Hex(c.mark)) << "mark, element " << c.element << " state " << c.state;
    }
    // A state whose picture is missing draws without it.
    Clear();
    // The file has no picture for this state. The call must still succeed and must not fall back
    // on the normal box.
    EXPECT_TRUE(handler.DrawElement(*fPainter, 13, -96, 2, 2, 30, 20, nullptr, nullptr));
    EXPECT_EQ(Hex(At(6, 8)), Hex(kBackground));
}

TEST_F(VWinLookHandlerTest, WithoutTheResourceFileTogglesDrawNoPicture)
{
    for (int32_t state : {0, 1, 2, -100, -96}) {
        Clear();
        EXPECT_TRUE(fHandler.DrawElement(*fPainter, 13, state, 2, 2, 30, 20, nullptr, nullptr));
        EXPECT_EQ(AllPixels(), std::vector<uint32_t>(size_t(kWidth * kHeight), kBackground)) << "state " << state;
    }
}

TEST_F(VWinLookHandlerTest, ArrowPicturesPlainGreyedOrNotDrawn)
{
    // Only the one arrow exists, so element 28, which looks for another, has to draw its box
    // alone.
    IconFile file({{"ArrowBottom", MakeIcon({kArrow[0], kArrow[1], kArrow[2]})}});
    VWinLookHandler handler;
    // A 16-pixel button at (2, 2): the 5 x 3 picture at (7, 8).
    struct Case {
        int32_t element;
        int32_t state;
        uint32_t apex;
    };
    // The tip of the arrow is at (9, 8): 2 + (16 - 5) / 2 = 7 plus two columns across, and 2 + (16
    // - 3) / 2 = 8 down. Red is the picture as stored, the shadow colour its greyed form for state
    // -96, and the face colour means that no arrow was drawn, as in states 3 and 1.
    const Case cases[] = {
        {29, 0, kRed}, {29, -100, kRed}, {30, 0, kRed}, {29, -96, kShadow}, {29, 3, kFace}, {29, 1, kFace},
        {28, 0, kFace},
    };
    for (const Case& c : cases) {
        Clear();
        handler.DrawElement(*fPainter, c.element, c.state, 2, 2, 16, 16, nullptr, nullptr);
        EXPECT_EQ(Hex(At(9, 8)), Hex(c.apex)) << "element " << c.element << " state " << c.state;
        EXPECT_EQ(Hex(At(7, 8)), Hex(kFace)) << "outside the mask, state " << c.state;
    }
}

} // namespace

} // namespace VWinLookHandlerTest_local
