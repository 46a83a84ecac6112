// The classic Mac look: its colours, fonts and metrics, its drawn check
// boxes, bevels, hatching and drop-downs, and its arrow pictures.
#include "framework/ui/VMacLookHandler.h"

#include "LookTestSupport.h"

#include "framework/core/VStr.h"

namespace VMacLookHandlerTest_local {

namespace {

using namespace looktest;

// These repeat entries of the look's own colour table, checked below: the face is colour 17, the
// light 19, the shadow 21 and the grey text 29.
constexpr uint32_t kMacFace = 0xDDDDDD;
constexpr uint32_t kMacLight = 0xEEEEEE;
constexpr uint32_t kMacShadow = 0x666666;
constexpr uint32_t kMacGrayText = 0x888888;

class VMacLookHandlerTest : public LookDrawingTest {
protected:
    // Clearing first means that a pixel read afterwards comes from this drawing or is background,
    // never from an earlier one.
    void Draw(int32_t element, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        Clear();
        EXPECT_TRUE(fHandler.DrawElement(*fPainter, element, state, x, y, width, height, nullptr, nullptr));
    }

    VMacLookHandler fHandler;
};

TEST_F(VMacLookHandlerTest, ColoursMetricsAndFonts)
{
    struct Case {
        int32_t index;
        int32_t colour;
    };
    // An answer of -1 means that the look has no colour for the index, which keeps it apart from
    // black, 0. Indexes outside the table, such as 66 and -1, answer the same.
    const Case cases[] = {
        {0, 0xFFFFFF}, {15, 0xFF0FFF}, {17, 0xDDDDDD}, {18, 0xDDDDDD}, {19, 0xEEEEEE}, {20, 0xEEEEEE},
        {21, 0x666666}, {22, 0x666666}, {23, 0x999999}, {24, 0xFFFFFF}, {25, 0}, {26, 0}, {27, 0xFFFFFF},
        {28, 0}, {29, 0x888888}, {30, 0xFFCC99}, {31, 0}, {32, 0xFFFFFF}, {33, 0xDDDDDD}, {34, 0x666666},
        {35, 0xFFFFFF}, {36, 0xAAFFFF}, {37, -1}, {46, -1}, {58, -1}, {59, -1}, {60, -1}, {61, 0},
        {62, 0xFFCC99}, {65, 0x888888}, {66, -1}, {-1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fHandler.GetColor(c.index), c.colour) << "index " << c.index;

    // The position in the array is the metric kind, so kind 10 is 18 and kind 11 is 12.
    const int32_t metrics[] = {0, 16, 16, 16, 0, 16, 0, 16, 16, 16, 18, 12, 0, 0};
    for (int32_t kind = 0; kind < int32_t(std::size(metrics)); ++kind)
        EXPECT_EQ(fHandler.GetMetric(kind), metrics[kind]) << "kind " << kind;

    VStr<63> name;
    int16_t size = 0;
    // Both start with the opposite of the expected value, so a flag that GetFont left untouched
    // would fail the test.
    uint8_t bold = 0, italic = 1;
    ASSERT_TRUE(fHandler.GetFont(nullptr, 0, &name, &size, &bold, &italic));
    char text[64];
    name.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
    EXPECT_STREQ(text, "Arial");
    EXPECT_EQ(size, 10);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 0);
    EXPECT_FALSE(fHandler.GetFont(nullptr, 3, &name, &size, &bold, &italic));
    EXPECT_FALSE(fHandler.GetFont(nullptr, 8, &name, &size, &bold, &italic));
}

TEST_F(VMacLookHandlerTest, CheckBoxesAndRadioButtonsAreDrawnBoxes)
{
    // A 12 x 12 box 4 pixels from the left, centred: (6, 4) to (17, 15).
    struct Case {
        int32_t element;
        int32_t state;
        uint32_t frame;
        uint32_t inside;     // (10, 6): off the diagonals
        uint32_t diagonal;   // (9, 7): on the first diagonal
    };
    // The states -96, -95 and -94 repeat 0, 1 and 2 with a grey frame, and in -95 the cross is
    // grey as well. State -99 draws like 1 and -97 like 2, while 3 gives an empty box.
    const Case cases[] = {
        {13, 0, kBlack, kWhite, kWhite},
        {13, 1, kBlack, kWhite, kBlack},
        {12, 1, kBlack, kWhite, kBlack},
        {13, -99, kBlack, kWhite, kBlack},
        {13, 2, kBlack, 0xB3B3B3, 0xB3B3B3},
        {13, -97, kBlack, 0xB3B3B3, 0xB3B3B3},
        {13, -96, kMacGrayText, kWhite, kWhite},
        {13, -95, kMacGrayText, kWhite, kMacGrayText},
        {13, -94, kMacGrayText, 0xB3B3B3, 0xB3B3B3},
        {13, 3, kBlack, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        // In an area 16 high at (2, 2) the box starts at x = 2 + 4 = 6 and y = 2 + (16 - 12) / 2 =
        // 4, and 12 pixels on from there end at 17 and 15.
        Draw(c.element, c.state, 2, 2, 30, 16);
        const std::string where = "element " + std::to_string(c.element) + " state " + std::to_string(c.state);
        EXPECT_EQ(Hex(At(6, 4)), Hex(c.frame)) << where;
        EXPECT_EQ(Hex(At(17, 15)), Hex(c.frame)) << where;
        EXPECT_EQ(Hex(At(5, 4)), Hex(kBackground)) << where;
        EXPECT_EQ(Hex(At(10, 6)), Hex(c.inside)) << where;
        EXPECT_EQ(Hex(At(9, 7)), Hex(c.diagonal)) << where;
        // Three pixels in from the right edge and three down from the top, the mirror image of (9,
        // 7).
        EXPECT_EQ(Hex(At(14, 7)), Hex(c.diagonal)) << where << ", second diagonal";
    }
}

TEST_F(VMacLookHandlerTest, ButtonBevels)
{
    // The area runs from (2, 2) to (2 + 20 - 1, 2 + 12 - 1) = (21, 13). The bevel has two rings,
    // so (20, 12) and (3, 3) lie on the inner one.
    Draw(9, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kMacLight));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kBlack));
    EXPECT_EQ(Hex(At(20, 12)), Hex(kMacShadow));
    EXPECT_EQ(Hex(At(10, 7)), Hex(kMacFace));
    // The pressed state turns the bevel round: the dark lines move to the top left and the light
    // one to the bottom right.
    Draw(9, -100, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kBlack));
    EXPECT_EQ(Hex(At(21, 13)), Hex(kMacLight));
    EXPECT_EQ(Hex(At(3, 3)), Hex(kMacShadow));
    EXPECT_EQ(Hex(At(20, 12)), Hex(kMacFace));
    Draw(10, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kMacFace)) << "the toolbar button stays flat";
}

TEST_F(VMacLookHandlerTest, OwnDrawings)
{
    // Gripper: lines rising to the right every 5 pixels, 21 then 20.
    Draw(14, 0, 2, 2, 10, 6);
    // Counted from the gripper's corner, a pixel is shadow where x + y is a multiple of 5 and
    // light one pixel further right. Row 1 thus has its shadow at x = 4 and 9.
    EXPECT_EQ(Picture(2, 2, 10, 6, {{kMacShadow, 's'}, {kMacLight, 'l'}, {kBackground, '.'}}),
        "sl...sl...\n"
        "l...sl...s\n"
        "...sl...sl\n"
        "..sl...sl.\n"
        ".sl...sl..\n"
        "sl...sl...\n");
    // Track: colour 23 over colour 27 (white).
    Draw(19, 0, 2, 2, 20, 12);
    // Neighbouring pixels alternate between the two colours. Either may come first, so both phases
    // are accepted.
    EXPECT_TRUE((At(10, 7) == 0x999999 && At(11, 7) == kWhite) || (At(10, 7) == kWhite && At(11, 7) == 0x999999));
    Draw(31, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(10, 7)), Hex(0x4D4D4Du));
    // Element 32: white box framed black with a shadow along the bottom and right.
    Draw(32, 0, 2, 2, 20, 12);
    EXPECT_EQ(Hex(At(2, 2)), Hex(kBlack));
    EXPECT_EQ(Hex(At(10, 7)), Hex(kWhite));
    // The shadow takes the last column and row but starts one pixel in, which leaves the corners
    // (21, 2) and (2, 13) as background.
    EXPECT_EQ(Hex(At(21, 2)), Hex(kBackground));
    EXPECT_EQ(Hex(At(21, 3)), Hex(kBlack));
    EXPECT_EQ(Hex(At(2, 13)), Hex(kBackground));
    EXPECT_EQ(Hex(At(3, 13)), Hex(kBlack));
    // Element 34: the edit frame narrowed by h + 6, then element 32 h x h at the right.
    Draw(34, 0, 2, 2, 40, 12);
    // With h = 12 the frame loses 12 + 6 = 18 of its 40 pixels and covers x = 2 to 23. The box at
    // the right starts at 42 - 12 = 30, so x = 25 lies in the gap between them.
    EXPECT_EQ(Hex(At(2, 2)), Hex(kMacShadow));
    EXPECT_EQ(Hex(At(23, 13)), Hex(kMacLight)) << "the edit frame ends at x = 23";
    EXPECT_EQ(Hex(At(25, 7)), Hex(kBackground));
    EXPECT_EQ(Hex(At(30, 2)), Hex(kBlack));
    // Elements 36 to 44: white boxes.
    for (int32_t element = 36; element <= 44; ++element) {
        Draw(element, 0, 2, 2, 20, 12);
        EXPECT_EQ(Hex(At(2, 2)), Hex(kBlack)) << "element " << element;
        EXPECT_EQ(Hex(At(10, 7)), Hex(kWhite)) << "element " << element;
    }
}

TEST_F(VMacLookHandlerTest, ArrowPicturesShiftWhenPressed)
{
    // Both names are present with different pictures, so the red pixels prove that the Mac one is
    // preferred.
    IconFile file({{"ArrowTopMac", MakeIcon({".r.", "rrr"})}, {"ArrowTop", MakeIcon({"###", "###"})}});
    // The fixture's handler was made before the icon file; this one is made while the file is in
    // place.
    VMacLookHandler handler;
    // A 16-pixel button at (2, 2): the 3 x 2 picture at (8, 9).
    Clear();
    // The picture is centred with the fraction dropped: 2 + (16 - 3) / 2 = 8 and 2 + (16 - 2) / 2
    // = 9. The red tip is at its middle column, (9, 9), and the dot beside it lets the face show.
    handler.DrawElement(*fPainter, 28, 0, 2, 2, 16, 16, nullptr, nullptr);
    EXPECT_EQ(Hex(At(9, 9)), Hex(kRed));
    EXPECT_EQ(Hex(At(8, 9)), Hex(kMacFace));
    Clear();
    // Pressed, the picture moves one pixel right and one down, so the tip goes from (9, 9) to (10,
    // 10).
    handler.DrawElement(*fPainter, 28, -100, 2, 2, 16, 16, nullptr, nullptr);
    EXPECT_EQ(Hex(At(9, 9)), Hex(kMacFace));
    EXPECT_EQ(Hex(At(10, 10)), Hex(kRed));
    Clear();
    handler.DrawElement(*fPainter, 28, -96, 2, 2, 16, 16, nullptr, nullptr);
    EXPECT_EQ(Hex(At(9, 9)), Hex(kMacShadow)) << "greyed in colour 21";
    Clear();
    // Element 27 wants a picture that the file does not have; the button is then drawn with its
    // bare face.
    handler.DrawElement(*fPainter, 27, 0, 2, 2, 16, 16, nullptr, nullptr);
    EXPECT_EQ(Hex(At(9, 9)), Hex(kMacFace)) << "no ArrowRightMac";
}

} // namespace

} // namespace VMacLookHandlerTest_local
