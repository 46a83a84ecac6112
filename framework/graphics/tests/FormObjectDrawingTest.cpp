// The form-object drawing routines on a small bitmap, pixel by pixel: the
// line of a line object with its direction bits and pen, the frames a
// pattern draws and the one that draws none, the three-dimensional
// rectangles, the line grid's inner lines, the on/off box; then by table:
// the justifications, the object-against-rectangle test, the picture
// display formats and the placement of a picture by format.
#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/FormStaticDrawing.h"

#include "PainterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace paintertest;

namespace {

constexpr uint64_t kSolid = 0xFFFFFFFFFFFFFFFFull;

std::string Lines(const std::vector<std::string>& rows)
{
    std::string out;
    for (const std::string& row : rows)
        out += row + "\n";
    return out;
}

VFormShapeRecord Shape(uint8_t type, Rect rect, int16_t w, int16_t h, uint8_t fill, uint64_t frame, uint64_t pattern = 0)
{
    VFormShapeRecord shape;
    shape.type = type;
    shape.rect = rect;
    shape.penWidth = w;
    shape.penHeight = h;
    shape.fill = fill;
    for (int i = 0; i < 8; ++i) {
        shape.framePattern[i] = uint8_t(frame >> (56 - 8 * i));
        shape.fillPattern[i] = uint8_t(pattern >> (56 - 8 * i));
    }
    return shape;
}

using FormObjectDrawingTest = PainterTest;

TEST_F(FormObjectDrawingTest, ALineRunsBetweenItsEndsByItsDirectionBits)
{
    struct Case {
        uint8_t direction;
        bool downward;   // from top left to bottom right, else bottom left to top right
    };
    // The rectangle (1, 1)-(7, 6) with a 1 by 1 pen: the far corner is
    // (right - 1, bottom - 1) = (6, 5); bit 0 runs from bottom left to top
    // right, bits 1 and 2 each mirror the line, both together turn it back.
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {4, false}, {6, true}, {3, true}, {7, false}};
    for (const Case& c : cases) {
        Clear(kWhite);
        DrawLineObject(*fPainter, Shape(kFormShapeLine, Rect{1, 1, 6, 7}, 1, 1, c.direction, kSolid));
        const std::string what = "direction " + std::to_string(c.direction);
        EXPECT_EQ(At(1, 1) == kBlack, c.downward) << what;
        EXPECT_EQ(At(6, 5) == kBlack, c.downward) << what;
        EXPECT_EQ(At(1, 5) == kBlack, !c.downward) << what;
        EXPECT_EQ(At(6, 1) == kBlack, !c.downward) << what;
        EXPECT_EQ(At(7, 1), kWhite) << what << ": the pen stays inside";
        EXPECT_EQ(At(0, 5), kWhite) << what;
        EXPECT_EQ(At(6, 6), kWhite) << what;
    }
}

TEST_F(FormObjectDrawingTest, ASlantedLineWithAWidePenCoversEveryStampOfThePen)
{
    // A 2 by 3 pen from (1, 1) to (10, 5), and its mirror: every position
    // of the pen along the line is covered, nothing outside it.
    const std::vector<std::string> down = {
        "..............",
        ".###..........",
        ".#####........",
        ".#######......",
        "...#######....",
        ".....#######..",
        ".......#####..",
        ".........###..",
        "..............",
    };
    std::vector<std::string> mirrored;
    for (const std::string& row : down) {
        std::string flipped(row.size(), '.');
        for (size_t x = 1; x <= 11; ++x)
            flipped[x] = row[12 - x];
        mirrored.push_back(flipped);
    }
    DrawLineObject(*fPainter, Shape(kFormShapeLine, Rect{1, 1, 8, 12}, 2, 3, 0, kSolid));
    EXPECT_EQ(Picture(14, 9), Lines(down));
    Clear(kWhite);
    DrawLineObject(*fPainter, Shape(kFormShapeLine, Rect{1, 1, 8, 12}, 2, 3, 2, kSolid));
    EXPECT_EQ(Picture(14, 9), Lines(mirrored));
}

TEST_F(FormObjectDrawingTest, ThePenStaysInsideAndTheNoFramePatternDrawsNothing)
{
    // A horizontal line 2 pixels high in a rectangle 3 high.
    DrawLineObject(*fPainter, Shape(kFormShapeLine, Rect{1, 1, 3, 7}, 1, 2, 0, kSolid));
    EXPECT_EQ(Picture(8, 4), Lines({"........", ".######.", ".######.", "........"}));
    Clear(kWhite);
    DrawLineObject(*fPainter, Shape(kFormShapeLine, Rect{1, 1, 3, 7}, 1, 2, 0, 0x0102030400000000ull));
    EXPECT_EQ(Picture().find('#'), std::string::npos) << "the line without a frame is not drawn";
    // A filled rectangle without a frame: filled, no outline (the fill in
    // the background's white pattern shows nothing either).
    DrawRectObject(*fPainter, Shape(kFormShapeRect, Rect{1, 1, 4, 6}, 1, 1, 1, 0x0102030400000000ull, kSolid), true);
    EXPECT_EQ(Picture(8, 5), Lines({"........", ".#####..", ".#####..", ".#####..", "........"}));
    // A frame with a 2 by 1 pen lies inside the rectangle.
    Clear(kWhite);
    DrawRectObject(*fPainter, Shape(kFormShapeRect, Rect{1, 1, 5, 7}, 2, 1, 0, kSolid), true);
    EXPECT_EQ(Picture(8, 6), Lines({"........", ".######.", ".##..##.", ".##..##.", ".######.", "........"}));
}

TEST_F(FormObjectDrawingTest, NegativePenWidthsDrawTheThreeDimensionalRectangles)
{
    struct Case {
        int16_t penWidth;
        bool threeD;
        std::vector<std::string> picture;   // black only: the white edges vanish on white
    };
    const Case cases[] = {
        // Engraved: black top, bottom and right edges two pixels in.
        {-1, true, {"#######.", "#.....#.", "#.....#.", "#.....#.", "#######.", "........"}},
        // Sunken: black top and left edges; the white right edge takes the top's last pixel.
        {-3, true, {"#######.", "#.......", "#.......", "#.......", "#.......", "........"}},
        // Raised: black bottom and right edges at the rectangle's last row and column.
        {-4, true, {".......#", ".......#", ".......#", ".......#", ".......#", "########"}},
        {-2, true, {"#######.", "#.....?.", "#.....?.", "#.....?.", "#??????.", "........"}},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        DrawRectObject(*fPainter, Shape(kFormShapeRect, Rect{0, 0, 6, 8}, c.penWidth, 1, 0, kSolid), c.threeD);
        EXPECT_EQ(Picture(8, 6), Lines(c.picture)) << "pen width " << c.penWidth;
    }
}

TEST_F(FormObjectDrawingTest, AGridDividesItsRectangleEvenly)
{
    // 4 columns from x = 1 to 14: x advances by (right - x) / (n - i + 1),
    // 3 each time: inner lines at 4, 7 and 10.
    VFormShapeRecord grid = Shape(kFormShapeLineGrid, Rect{0, 1, 4, 14}, 1, 1, 0, kSolid);
    grid.columns = 4;
    grid.rows = 1;
    DrawLineGridObject(*fPainter, grid);
    EXPECT_EQ(Picture(15, 4), Lines({".#############.", ".#..#..#..#..#.", ".#..#..#..#..#.", ".#############."}));
}

TEST_F(FormObjectDrawingTest, AnOnBoxIsCrossedAndAnOffBoxIsEmpty)
{
    DrawOnOffPair(*fPainter, Rect{0, 0, 12, 16}, 1, nullptr, 0);
    const std::string on = Picture(16, 12);
    EXPECT_EQ(At(4, 0), kBlack) << "the box's corner";
    EXPECT_EQ(At(9, 5), kBlack) << "the diagonals cross";
    Clear(kWhite);
    DrawOnOffPair(*fPainter, Rect{0, 0, 12, 16}, 0, nullptr, 0);
    EXPECT_EQ(At(4, 0), kBlack);
    EXPECT_EQ(At(9, 5), kWhite) << "an off box is empty";
    EXPECT_NE(Picture(16, 12), on);
}

TEST_F(FormObjectDrawingTest, AHighlightShowsInTheHighlightColourOnlyOverTheBackground)
{
    // The highlight colour, light blue, as a device colour (0x00BBGGRR).
    constexpr NativeColor kHighlight = 0xFFCC99;
    fPainter->SetBackRGB(0xFF, 0xFF, 0xFF);
    const Rect box = {0, 0, 4, 4};   // 16 pixels
    struct Case {
        int32_t backgroundPixels;   // of the box's, the rest black
        bool shows;
    };
    const Case cases[] = {{16, true}, {6, true}, {5, false}, {0, false}};
    for (const Case& c : cases) {
        Clear(kBlack);
        for (int32_t i = 0; i < c.backgroundPixels; ++i)
            fPainter->SetPixel(i % 4, i / 4, kWhite);
        EXPECT_EQ(RectShowsBackgroundColor(*fPainter, box), c.shows) << c.backgroundPixels << " white pixels";
    }
    // Over white with a black dot: the highlight exchanges white and the
    // highlight colour and leaves the dot; twice gives the box back.
    Clear(kWhite);
    fPainter->SetPixel(1, 1, kBlack);
    InvertRectWithHilite(*fPainter, box, /*useHighlight=*/true);
    EXPECT_EQ(At(0, 0), kHighlight);
    EXPECT_EQ(At(1, 1), kBlack);
    EXPECT_EQ(At(4, 4), kWhite) << "outside the box";
    EXPECT_TRUE(RectShowsBackgroundColor(*fPainter, box)) << "the highlight colour counts too";
    InvertRectWithHilite(*fPainter, box, true);
    EXPECT_EQ(At(0, 0), kWhite);
    // Plainly: every pixel inverted.
    InvertRectWithHilite(*fPainter, box, false);
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(1, 1), kWhite);
}

TEST(FormObjectDrawing, PascalStringsChangeCharacterSetWithinTheirLimit)
{
    struct Case {
        bool toNative;
        int32_t maximum;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {true, 255, "Caf\x8E", "Caf\xC3\xA9"},          // e acute: one Mac byte, two native ones
        {false, 255, "Caf\xC3\xA9", "Caf\x8E"},
        {true, 4, "Caf\x8E", "Caf"},                   // the character that does not fit is left out
        {false, 255, "\xE2\x82\xAC", "\xDB"},           // the euro sign
        {true, 0, "abc", ""},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        text[0] = uint8_t(c.in.size());
        std::memcpy(text + 1, c.in.data(), c.in.size());
        ConvertPStringCharSet(c.toNative, c.maximum, text);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.out) << c.in;
    }
}

TEST(FormObjectDrawing, JustificationsMapAndPlaceLines)
{
    struct Stored {
        uint8_t stored;
        int16_t justification;
    };
    for (const Stored& c : {Stored{0, kJustifyLeft}, Stored{10, kJustifyLeft}, Stored{11, kJustifyCentre},
             Stored{9, kJustifyRight}, Stored{12, 2}})
        EXPECT_EQ(MapStoredJustification(c.stored), c.justification) << int(c.stored);
    struct Offset {
        int16_t justification;
        int32_t width;
        int32_t box;
        int32_t previous;
        int32_t x;
    };
    for (const Offset& c : {Offset{kJustifyLeft, 30, 100, 7, 1}, Offset{kJustifyDefault, 30, 100, 7, 1},
             Offset{kJustifyRight, 30, 100, 7, 70}, Offset{kJustifyCentre, 30, 100, 7, 35},
             Offset{kJustifyCentre, 31, 100, 7, 34}, Offset{5, 30, 100, 7, 7}})
        EXPECT_EQ(JustifiedLineOffset(c.justification, c.width, c.box, c.previous), c.x) << c.justification;
    // A value's justification: the stored code when set, else the
    // formatting's (9 right for numbers, 0 left for text).
    EXPECT_EQ(ValueJustification(0, 9), kJustifyRight);
    EXPECT_EQ(ValueJustification(0, 0), kJustifyLeft);
    EXPECT_EQ(ValueJustification(11, 9), kJustifyCentre);
}

TEST(FormObjectDrawing, ObjectsMeetRectanglesStrictly)
{
    struct Case {
        Rect object;
        uint8_t type;
        bool meets;
    };
    const Rect area = {10, 10, 20, 20};
    const Case cases[] = {
        {{12, 12, 15, 15}, kFormShapeRect, true},
        {{0, 0, 10, 10}, kFormShapeRect, false},       // touching corners
        {{15, 20, 18, 30}, kFormShapeRect, false},     // touching the right edge
        {{15, 15, 15, 30}, kFormShapeRect, false},     // empty
        {{15, 15, 15, 30}, kFormShapeLine, true},      // a horizontal line counts one pixel high
        {{5, 15, 30, 15}, kFormShapeLine, true},       // a vertical one one pixel wide
        {{30, 0, 5, 15}, kFormShapeLine, true},        // ends in either order
        {{25, 25, 25, 40}, kFormShapeLine, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectIntersectsRect(area, c.object, c.type), c.meets)
            << c.object.top << "," << c.object.left << "," << c.object.bottom << "," << c.object.right;
}

TEST(FormObjectDrawing, PictureFormatsComeFromTheDisplayFormat)
{
    struct Case {
        std::string format;
        int16_t code;
    };
    const Case cases[] = {
        {"", 0},
        {"x", 1},          // one printable character: its length
        {"\x07", 7},       // a control character: itself
        {"\x13", 3},       // modulo 16
        {"Scaled", 6},
    };
    for (const Case& c : cases) {
        unsigned char pascal[256] = {uint8_t(c.format.size())};
        std::memcpy(pascal + 1, c.format.data(), c.format.size());
        EXPECT_EQ(PictureDisplayFormat(pascal), c.code) << c.format.size();
    }
}

TEST(FormObjectDrawing, PicturesArePlacedByFormat)
{
    struct Case {
        int16_t format;
        int32_t width;
        int32_t height;
        Rect placed;
    };
    const Rect rect = {10, 20, 70, 120};   // 100 x 60
    const Case cases[] = {
        {kPictureFormatTruncatedCentred, 40, 20, {30, 50, 50, 90}},
        {kPictureFormatScaled, 40, 20, rect},
        {0, 400, 200, rect},
        {kPictureFormatTruncated, 400, 200, {10, 20, 210, 420}},
        {kPictureFormatProportional, 40, 20, {10, 20, 30, 60}},           // fits: its own size
        {kPictureFormatProportional, 400, 100, {10, 20, 35, 120}},        // reduced by the width's ratio
        {kPictureFormatProportional, 100, 240, {10, 20, 70, 45}},         // by the height's
        {kPictureFormatProportionalCentred, 400, 100, {27, 20, 52, 120}},
        {kPictureFormatTiled, 16, 16, {10, 20, 26, 36}},
    };
    for (const Case& c : cases) {
        const Rect r = PlacePictureInFormat(c.format, c.width, c.height, rect);
        EXPECT_EQ(r.top, c.placed.top) << "format " << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(r.left, c.placed.left) << "format " << c.format;
        EXPECT_EQ(r.bottom, c.placed.bottom) << "format " << c.format;
        EXPECT_EQ(r.right, c.placed.right) << "format " << c.format;
    }
}

TEST(FormObjectDrawing, GraphFormatsSplitIntoTheirPieces)
{
    struct Case {
        const char* text;   // Pascal-less: its length is taken
        double minimum, maximum, third, fourth;
        int16_t integer;
        const char* rest;
    };
    const Case cases[] = {
        {"-5;5;0.5;1;19;##0.00", -5, 5, 0.5, 1, 19, "##0.00"},
        {";;;;", 0, 0, 0, 0, 0, ""},
        {"10", 10, 0, 0, 0, 0, ""},
        {"1,5;x;3", 1.5, 0, 3, 0, 0, ""},                       // a comma is a decimal point; junk is 0
        {"0;100;5;10;99999;a;b", 0, 100, 5, 10, 32767, "a;b"},   // the integer kept in 16 bits; the rest whole
        {"", 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        text[0] = uint8_t(std::strlen(c.text));
        std::memcpy(text + 1, c.text, text[0]);
        double v[4] = {-7, -7, -7, -7};
        int16_t integer = -7;
        unsigned char rest[256] = {9};
        VGraphFormat out{&v[0], &v[1], &v[2], &v[3], &integer, rest, 255};
        ParseGraphFormat(text, ';', out);
        EXPECT_DOUBLE_EQ(v[0], c.minimum) << c.text;
        EXPECT_DOUBLE_EQ(v[1], c.maximum) << c.text;
        EXPECT_DOUBLE_EQ(v[2], c.third) << c.text;
        EXPECT_DOUBLE_EQ(v[3], c.fourth) << c.text;
        EXPECT_EQ(integer, c.integer) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(rest + 1), rest[0]), c.rest) << c.text;
    }
    // Only the places given are written; the rest is cut to its limit.
    double maximum = 0;
    unsigned char rest[4] = {};
    ParseGraphFormat(reinterpret_cast<const unsigned char*>("\x0e" "1;2;3;4;5;abcd"), ';',
        VGraphFormat{nullptr, &maximum, nullptr, nullptr, nullptr, rest, 3});
    EXPECT_DOUBLE_EQ(maximum, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rest + 1), rest[0]), "abc");
}

TEST(FormObjectDrawing, AGraphsLabelsTakeTheirRoomOnTheirSide)
{
    struct Case {
        Rect rect;
        int16_t options;
        Rect reserved;
    };
    // Labels 20 wide, lines 12 high.
    const Case cases[] = {
        {{0, 0, 40, 200}, 0, {0, 0, 40, 200}},                                        // no scale: all of it
        {{0, 0, 40, 200}, kGraphTicks, {0, 15, 23, 185}},                             // wide: below
        {{0, 0, 40, 200}, kGraphLabels | kGraphLabelsOtherSide, {17, 15, 40, 185}},   // above
        {{0, 0, 200, 40}, kGraphLabels, {6, 0, 194, 15}},                             // high: right
        {{0, 0, 200, 40}, kGraphTicks | kGraphLabelsOtherSide, {6, 25, 194, 40}},     // left
        {{0, 0, 40, 40}, kGraphTicks, {0, 15, 23, 25}},                               // square counts wide
    };
    for (const Case& c : cases) {
        Rect r = c.rect;
        ReserveGraphLabelSpace(&r, c.options, 20, 12);
        EXPECT_EQ(r.top, c.reserved.top) << "options " << c.options << " rect " << c.rect.right << "x" << c.rect.bottom;
        EXPECT_EQ(r.left, c.reserved.left) << "options " << c.options;
        EXPECT_EQ(r.bottom, c.reserved.bottom) << "options " << c.options;
        EXPECT_EQ(r.right, c.reserved.right) << "options " << c.options;
    }
}

} // namespace
