// The Platinum look: its ramps and the highlight rule, fixed fonts and
// metrics, and the elements it draws its own way.
#include "framework/ui/VCopLookHandler.h"

#include "LookTestSupport.h"

#include "framework/core/VStr.h"
#include "platform/toolbox/TbHighlightColor.h"

namespace VCopLookHandlerTest_local {

namespace {

using namespace looktest;

// Expected face colour. It equals what GetColor is expected to return for indices 17, 18, 33 and
// 38, so a change to the ramp has to be made here too.
constexpr uint32_t kCopFace = 0xDDDDDD;

class VCopLookHandlerTest : public LookDrawingTest {
protected:
    // The highlight colour is set through a free function, not on the handler, so a value set by
    // one test could reach the next. It is passed null here before the base fixture tears down.
    void TearDown() override
    {
        TbSetHighlightColor(nullptr);
        LookDrawingTest::TearDown();
    }

    // Clears first, so a pixel the element leaves alone still reads as kBackground and leftovers
    // of an earlier Draw cannot satisfy a check. The result is tested with EXPECT, so the pixel
    // checks after a failed draw still run and report.
    void Draw(int32_t element, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        Clear();
        EXPECT_TRUE(fHandler.DrawElement(*fPainter, element, state, x, y, width, height, nullptr, nullptr));
    }

    VCopLookHandler fHandler;
};

// Pins single colour indices. 28 and 61 are missing from the table because they depend on the
// highlight colour; HighlightRuleForSelectedText covers them.
TEST_F(VCopLookHandlerTest, ColoursOfTheRampsAndTheInterface)
{
    struct Case {
        int32_t index;
        int32_t colour;
    };
    // An expected -1 means the index has no colour. That holds outside the range, as for -3 and
    // 66, and also for gaps inside it, such as 46 between two greys.
    const Case cases[] = {
        {0, 0xFFFFFF}, {10, 0}, {15, 0xFF0FFF}, {17, 0xDDDDDD}, {18, 0xDDDDDD}, {19, 0xEEEEEE}, {20, 0xFFFFFF},
        {21, 0x888888}, {22, 0x666666}, {23, 0x999999}, {24, 0xFFFFFF}, {25, 0}, {26, 0}, {27, 0xFFFFFF},
        {29, 0x888888}, {30, 0xFFCC99}, {31, 0}, {32, 0xFFFFFF}, {33, 0xDDDDDD}, {34, 0x993333},
        {35, 0xFFFFFF}, {36, 0xAAFFFF}, {37, 0xEEEEEE}, {38, 0xDDDDDD}, {39, 0xCCCCCC}, {40, 0xBBBBBB},
        {41, 0xAAAAAA}, {42, 0x999999}, {43, 0x888888}, {44, 0x777777}, {45, 0x666666}, {46, -1},
        {47, 0x444444}, {48, 0x222222}, {49, 0xEEEEEE}, {50, 0xFFCCCC}, {51, 0xFF9999}, {52, 0xCC6666},
        {53, 0x993333}, {54, 0x880000}, {55, 0x550000}, {56, 0}, {57, 0xCC6666}, {58, 0x880000}, {59, -1},
        {60, 0xBBBBBB}, {62, 0xBBBBBB}, {63, -1}, {64, -1}, {65, 0x888888}, {66, -1}, {-3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fHandler.GetColor(c.index), c.colour) << "index " << c.index;
}

// Text on the highlight is black unless the highlight is exactly black or exactly white, when it
// is white. The last two cases sit one step from those extremes in one 16-bit component: cutting
// {0, 0, 1} down to 8 bits would make it black and wrongly give white text.
TEST_F(VCopLookHandlerTest, HighlightRuleForSelectedText)
{
    struct Case {
        RGBColor highlight;
        int32_t colour;
    };
    const Case cases[] = {
        {{0x9999, 0xCCCC, 0xFFFF}, 0x000000},
        {{0, 0, 0}, 0xFFFFFF},
        {{0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFFFF},
        {{0, 0, 1}, 0x000000},
        {{0xFFFF, 0xFFFF, 0xFFFE}, 0x000000},
    };
    for (const Case& c : cases) {
        // The same handler serves every case, so GetColor has to follow the highlight colour of
        // the moment; a value kept from construction would fail from the second case on.
        TbSetHighlightColor(&c.highlight);
        EXPECT_EQ(fHandler.GetColor(28), c.colour) << c.highlight.red << " " << c.highlight.blue;
        EXPECT_EQ(fHandler.GetColor(61), c.colour) << c.highlight.red << " " << c.highlight.blue;
    }
}

TEST_F(VCopLookHandlerTest, MetricsAndFixedFonts)
{
    // The position in the array is the metric kind, so the loop covers kinds 0 to 13.
    const int32_t expected[] = {0, 16, 16, 16, 0, 16, 0, 24, 22, 22, 18, 0, 0, 0};
    for (int32_t kind = 0; kind < int32_t(std::size(expected)); ++kind)
        EXPECT_EQ(fHandler.GetMetric(kind), expected[kind]) << "kind " << kind;

    struct Case {
        int32_t kind;
        bool found;
        const char* name;
        int16_t size;
        uint8_t bold;
    };
    const Case cases[] = {
        {0, true, "Arial", 10, 1}, {1, true, "MS Sans Serif", 8, 0}, {2, true, "Arial", 10, 1},
        {3, false, "", 0, 0}, {4, true, "MS Sans Serif", 8, 0}, {5, true, "MS Sans Serif", 8, 0},
        {6, true, "Times New Roman", 10, 0}, {7, true, "Arial", 10, 0}, {8, false, "", 0, 0},
        {-1, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        VStr<63> name;
        int16_t size = 0;
        // 9 is neither of the expected values 0 and 1, so a GetFont that finds a font but leaves
        // bold or italic unset fails below.
        uint8_t bold = 9, italic = 9;
        // This one is an ASSERT because the checks that follow make sense only when the found flag
        // is as expected. For kinds without a font the out parameters are not looked at.
        ASSERT_EQ(fHandler.GetFont(nullptr, c.kind, &name, &size, &bold, &italic), c.found) << "kind " << c.kind;
        if (!c.found)
            continue;
        char text[64];
        name.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
        EXPECT_STREQ(text, c.name) << "kind " << c.kind;
        EXPECT_EQ(size, c.size) << "kind " << c.kind;
        EXPECT_EQ(bold, c.bold) << "kind " << c.kind;
        EXPECT_EQ(italic, 0) << "kind " << c.kind;
    }
}

TEST_F(VCopLookHandlerTest, FacesCellsAndEditFrames)
{
    // A 20 by 12 element at (2, 2) covers x 2 to 21 and y 2 to 13. So (10, 7) samples the inside,
    // and (21, 13) is the bottom-right corner in the checks further down.
    Draw(0, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(kCopFace));
    Draw(3, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(kWhite));
    // State -100 changes the cell from white to the value of colour 30.
    Draw(3, -100, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(0xFFCC99u));
    // Edit frame 12 high: colour 41 top-left, white bottom-right, black
    // frame inside, the white area inset by 2; 20 high: inset by 3.
    Draw(4, 0, 2, 2, 20, 12);
    EXPECT_EQ(Picture(2, 2, 5, 4, {{0xAAAAAA, 'g'}, {kBlack, '#'}, {kWhite, 'w'}, {kCopFace, 'f'}}),
        "ggggg\n"
        "g####\n"
        "g#www\n"
        "g#www\n");
    EXPECT_EQ(Hex(At(21, 13)), Hex(kWhite));
    Draw(4, 0, 2, 2, 20, 20);
    // At height 20 the white starts at 2 + 3 = 5, so (4, 4), which was white at height 12, now
    // shows the face between the black frame and the white area.
    EXPECT_EQ(Hex(At(4, 4)), Hex(kCopFace));
    EXPECT_EQ(Hex(At(5, 5)), Hex(kWhite));
}

// Each ring of the bevel is sampled at two opposite corners: (2, 2) and (21, 13) lie on the outer
// ring, (3, 3) and (20, 12) on the one inside it. Both are needed because the light and dark sides
// have different colours.
TEST_F(VCopLookHandlerTest, PushButtonBevelsFromTheGreyRamp)
{
    Draw(9, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(0x666666u));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kBlack));
    EXPECT_EQ(Hex(At(3, 3)), Hex(kWhite));
    EXPECT_EQ(Hex(At(20, 12)), Hex(0x999999u));
    EXPECT_EQ(Hex(At(10, 7)), Hex(kCopFace));
    Draw(9, 1, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(0x888888u)) << "on: colour 43";
    Draw(9, -100, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(0x222222u));
    EXPECT_EQ(Hex(At(21, 13)), Hex(0x444444u));
    EXPECT_EQ(Hex(At(20, 12)), Hex(0xAAAAAAu));
    // State -96 softens the outer ring: the corners go from 0x666666 and black to 0xAAAAAA and
    // 0x999999.
    Draw(9, -96, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(0xAAAAAAu));
    EXPECT_EQ(Hex(At(21, 13)), Hex(0x999999u));
}

TEST_F(VCopLookHandlerTest, ScrollBarPieces)
{
    // Arrows are triangles drawn with lines; state -93 draws nothing.
    Draw(28, 0, 2, 2, 16, 16);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kWhite)) << "raised box";
    EXPECT_EQ(Hex(At(9, 8)), Hex(kBlack)) << "apex of the up arrow";
    EXPECT_EQ(Hex(At(6, 11)), Hex(kBlack)) << "base of the up arrow";
    // The pixel left of the apex must still be face, which shows that the arrow narrows to a point
    // there.
    EXPECT_EQ(Hex(At(8, 8)), Hex(kCopFace));
    Draw(28, -96, 2, 2, 16, 16);
    EXPECT_EQ(Hex(At(9, 8)), Hex(0x888888u));
    Draw(28, -93, 2, 2, 16, 16);
    // Compares the whole surface, since sampled pixels could miss a stray line or a box drawn
    // without its arrow.
    EXPECT_EQ(AllPixels(), std::vector<uint32_t>(size_t(kWidth * kHeight), kBackground));
    Draw(26, 0, 2, 2, 16, 16);
    // The left arrow's apex is the up arrow's with x and y swapped: (9, 8) becomes (8, 9).
    EXPECT_EQ(Hex(At(8, 9)), Hex(kBlack)) << "apex of the left arrow";
    EXPECT_EQ(Hex(At(11, 7)), Hex(kBlack)) << "base of the left arrow";
    // Tracks: lined ramp, or plain colour 37 when disabled or without arrows.
    Draw(19, 0, 2, 2, 20, 12);
    // The shading runs from dark at the top-left to light at the bottom-right: colours 44 and 43
    // on the first two diagonal pixels, 41 in the middle, 39 in the far corner.
    EXPECT_EQ(Hex(At(2, 2)), Hex(0x777777u));
    EXPECT_EQ(Hex(At(3, 3)), Hex(0x888888u));
    EXPECT_EQ(Hex(At(21, 13)), Hex(0xCCCCCCu));
    EXPECT_EQ(Hex(At(10, 7)), Hex(0xAAAAAAu));
    // Unlike the arrows, which draw nothing in state -93, the track still fills its area, here up
    // to its corner.
    Draw(20, -93, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(0xEEEEEEu));
    Draw(20, -96, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(0xEEEEEEu));
    // Thumbs: the thumb ramp, framed black.
    Draw(21, 0, 2, 2, 16, 8);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kBlack));
    EXPECT_EQ(Hex(At(3, 3)), Hex(0xFFCCCCu));
    EXPECT_EQ(Hex(At(4, 6)), Hex(0xFF9999u));
    Draw(22, -100, 2, 2, 8, 8);
    EXPECT_EQ(Hex(At(5, 5)), Hex(0xCC6666u));
}

TEST_F(VCopLookHandlerTest, GripperDotsAndMenuSeparator)
{
    Draw(14, 0, 2, 2, 12, 10);
    EXPECT_EQ(Picture(2, 4, 6, 6, {{kWhite, 'w'}, {0xBBBBBB, '-'}, {kBackground, '.'}}),
        "w-w-w-\n"
        "-w-w-w\n"
        "w-w-w-\n"
        "-w-w-w\n"
        "w-w-w-\n"
        "-w-w-w\n")
        << "white dots on colour 40 and dots of colour 46 (no colour: white)";
    // The dots start two pixels below the element's top, so row 3 stays untouched while row 4
    // already has them.
    EXPECT_EQ(Hex(At(2, 3)), Hex(kBackground));
    // The height passed is 0, yet two lines appear, grey at y and white one below, so the
    // separator does not depend on the height.
    Draw(7, 0, 2, 2, 20, 0);
    EXPECT_EQ(Hex(At(5, 2)), Hex(0x888888u));
    EXPECT_EQ(Hex(At(5, 3)), Hex(kWhite));
}

TEST_F(VCopLookHandlerTest, DropDownsAndComboBoxes)
{
    // Element 32: a 22-pixel push button at the right with two triangles.
    Draw(32, 0, 2, 2, 40, 16);
    // The element covers x 2 to 41, so a 22-pixel button at its right starts at 41 - 22 + 1 = 20,
    // and x 19 must stay background.
    EXPECT_EQ(Hex(At(20, 2)), Hex(0x666666u)) << "the button's top-left";
    EXPECT_EQ(Hex(At(19, 2)), Hex(kBackground));
    EXPECT_EQ(Hex(At(30, 6)), Hex(kBlack)) << "apex of the upper triangle";
    EXPECT_EQ(Hex(At(30, 13)), Hex(kBlack)) << "apex of the lower triangle";
    // Element 34: the edit frame narrowed by 24, then element 32.
    Draw(34, 0, 2, 2, 40, 16);
    // Narrowed by 24, the edit frame is 16 wide and ends at x 17. The button starts at 20, which
    // leaves x 18 and 19 as an unpainted gap.
    EXPECT_EQ(Hex(At(2, 2)), Hex(0xAAAAAAu));
    EXPECT_EQ(Hex(At(17, 17)), Hex(kWhite)) << "the edit frame's bottom-right";
    EXPECT_EQ(Hex(At(18, 10)), Hex(kBackground));
    EXPECT_EQ(Hex(At(20, 2)), Hex(0x666666u));
    // Element 37: face and raised frame.
    Draw(37, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kWhite));
    EXPECT_EQ(Hex(At(21, 13)), Hex(0xAAAAAAu));
    EXPECT_EQ(Hex(At(10, 7)), Hex(kCopFace));
}

TEST_F(VCopLookHandlerTest, PlatinumPicturesForCheckBoxesAndTheDropDownArrow)
{
    // WinCheckChecked is a decoy. Its centre is red like that of CopCheckChecked, but its corner
    // is red where the Platinum picture is black, so only the corner check below tells the two
    // apart.
    IconFile file({{"CopCheckChecked", MakeIcon({"###", "#r#", "###"})},
        {"ArrowBottom", MakeIcon({"rrr", ".r."})}, {"WinCheckChecked", MakeIcon({"rrr", "rrr", "rrr"})}});
    // Built after the icon file, unlike fHandler, which the fixture constructs before the test
    // body runs. Draw uses fHandler, so this test clears and draws by itself.
    VCopLookHandler handler;
    Clear();
    handler.DrawElement(*fPainter, 13, 1, 2, 2, 30, 13, nullptr, nullptr);
    EXPECT_EQ(Hex(At(7, 8)), Hex(kRed)) << "the Platinum picture at (6, 7)";
    EXPECT_EQ(Hex(At(6, 7)), Hex(kBlack));
    Clear();
    handler.DrawElement(*fPainter, 13, 0, 2, 2, 30, 13, nullptr, nullptr);
    EXPECT_EQ(Hex(At(6, 7)), Hex(kBackground)) << "no CopCheckNormal";
    // Element 30: push button one pixel larger, the arrow centred.
    Clear();
    handler.DrawElement(*fPainter, 30, 0, 2, 2, 15, 15, nullptr, nullptr);
    // A 15-pixel button would end at 16, so black at 17 shows the extra pixel. In 16 pixels the 3
    // by 2 arrow starts at 2 + 6 = 8 across and 2 + 7 = 9 down.
    EXPECT_EQ(Hex(At(17, 17)), Hex(kBlack));
    EXPECT_EQ(Hex(At(8, 9)), Hex(kRed));
    EXPECT_EQ(Hex(At(9, 10)), Hex(kRed));
    EXPECT_EQ(Hex(At(8, 10)), Hex(kCopFace)) << "outside the mask";
    Clear();
    handler.DrawElement(*fPainter, 30, -100, 2, 2, 15, 15, nullptr, nullptr);
    // (10, 11) is the arrow's tip (9, 10) moved by one both ways. Unpressed, the arrow ends at row
    // 10, so red here can come only from the shift.
    EXPECT_EQ(Hex(At(10, 11)), Hex(kRed)) << "moved one pixel when pressed";
}

} // namespace

} // namespace VCopLookHandlerTest_local
