// Bevel-button parameter strings: parsing, the pop-up part's hit test,
// titles with line breaks, and merging a partial string into a stored one.
#include "forms/appearance/VI_BevelInfoBlock.h"

#include "LookTestSupport.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VIObj.h"
#include "platform/native/NativeDC.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Parameter strings here carry their length in the first byte, so tests build them with P and read
// results back with S.
class BevelTest : public LookTest {
protected:
    // The result points into one of four static buffers used in turn, so it stays valid for three
    // more calls and the fifth call overwrites the first. The length is stored in one byte, so
    // text must be at most 255 characters.
    static const unsigned char* P(const char* text)
    {
        static unsigned char buffer[4][256];
        static int32_t next = 0;
        unsigned char* out = buffer[next++ % 4];
        out[0] = uint8_t(std::strlen(text));
        std::memcpy(out + 1, text, out[0]);
        return out;
    }
    // Copies exactly p[0] bytes after the length byte, so no terminating zero is needed and the
    // result outlives P's buffers.
    static std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
};

TEST_F(BevelTest, ElevenFieldsParse)
{
    // Semicolons separate the fields, and an empty one still takes its place: the gap after ?128
    // is field 3, so 3 lands in titlePosition. The string ends at field 11, so linkTitle, which is
    // field 12, stays 0.
    VI_BevelInfoBlock bevel;
    bevel.Parse(P("OK;?128;;3;1;1;2;10;10;0;0"));
    EXPECT_EQ(bevel.parsed, 1);
    EXPECT_EQ(S(bevel.title), "OK");
    EXPECT_EQ(S(bevel.pictureRef), "?128");
    EXPECT_EQ(S(bevel.backgroundRef), "");
    EXPECT_EQ(bevel.titlePosition, 3) << "title right of the icon";
    EXPECT_EQ(bevel.showTitle, 1);
    EXPECT_EQ(bevel.showIcon, 1);
    EXPECT_EQ(bevel.style, 2);
    EXPECT_EQ(bevel.marginH, 10);
    EXPECT_EQ(bevel.marginV, 10);
    EXPECT_EQ(bevel.popupKind, 0);
    EXPECT_EQ(bevel.linkTitle, 0);
}

TEST_F(BevelTest, StringsThatStopEarlyLeaveAPlainButton)
{
    // The parsed flag turns 1 once field 11, the pop-up kind, is present. A string ending before
    // field 7 leaves style at 1, while ten fields already set it to 9. In the last row 99999 is
    // held to 32767, the largest int16_t.
    const struct {
        const char* text;
        uint8_t parsed;
        int16_t style;
        int16_t popup;
        uint8_t link;
    } cases[] = {
        {"Title;;;", 0, 1, 0, 0},
        {"", 0, 1, 0, 0},
        {"A;;;1;1;1;9;2;2;3", 0, 9, 0, 0},        // ten fields: no pop-up field yet
        {"A;;;1;1;1;9;2;2;3;2", 1, 9, 2, 0},
        {"A;;;1;1;1;9;2;2;3;1;1", 1, 9, 1, 1},
        {"A;;;1;1;1;99999;x;;;;", 1, 32767, 0, 0},  // out of range and junk fields
    };
    for (const auto& c : cases) {
        // A new block for each case keeps one string's fields from passing for another's defaults.
        VI_BevelInfoBlock bevel;
        bevel.Parse(P(c.text));
        EXPECT_EQ(bevel.parsed, c.parsed) << c.text;
        EXPECT_EQ(bevel.style, c.style) << c.text;
        EXPECT_EQ(bevel.popupKind, c.popup) << c.text;
        EXPECT_EQ(bevel.linkTitle, c.link) << c.text;
    }
}

TEST_F(BevelTest, ANarrowArrowPartIsHitFromAPixelAway)
{
    VI_BevelInfoBlock bevel;
    bevel.popupKind = 2;
    // Rect runs top, left, bottom, right and Point is vertical first. Point{10, 99} is therefore
    // one pixel left of the arrow and still inside the button, and the arrow part wins.
    bevel.arrowRect = Rect{0, 100, 20, 109};   // 9 pixels wide
    bevel.buttonRect = Rect{0, 0, 20, 100};
    EXPECT_EQ(bevel.HitPopupPart(Point{10, 99}), 2);
    EXPECT_EQ(bevel.HitPopupPart(Point{10, 50}), 0);
    bevel.popupKind = 1;
    EXPECT_EQ(bevel.HitPopupPart(Point{10, 50}), 2) << "the whole button opens the menu";
    bevel.popupKind = 0;
    // Without a pop-up the button itself answers 1, and 0 means the point missed it: 30 is below
    // the bottom edge at 20.
    EXPECT_EQ(bevel.HitPopupPart(Point{10, 50}), 1);
    EXPECT_EQ(bevel.HitPopupPart(Point{30, 50}), 0);
}

TEST_F(BevelTest, BackslashesBreakTheTitle)
{
    auto painter = NewPainter(10, 10);
    VIObj ctl;
    ctl.desc.bounds = Rect{0, 0, 60, 120};
    // After C++ escaping the title holds one backslash before "lines" and two before " slash". The
    // single one becomes a carriage return, the pair one literal backslash.
    ctl.SetTitleCString("Two\\lines and a \\\\ slash;;;5;1;0;2;10;10;0;0");
    ctl.BeginDrawing(*painter);
    VI_BevelInfoBlock bevel;
    bevel.LoadFromDescription(ctl, *Look2000(), true);
    ctl.EndDrawing(true);
    EXPECT_EQ(bevel.titleHasBreaks, 1);
    EXPECT_EQ(S(bevel.shownTitle), "Two\rlines and a \\ slash");
    EXPECT_GT(bevel.titleRect.bottom - bevel.titleRect.top, painter->GetLineHeight()) << "two lines tall";
}

TEST_F(BevelTest, MergingKeepsTheStoredFieldsANewStringLeavesEmpty)
{
    // Room for the length byte and the 255 characters it can count.
    unsigned char out[256];
    // Fields merge by position: the empty first field keeps "one", X replaces "two", and the
    // absent third keeps "three". A new string with more fields than the stored one extends it, as
    // "a;;c;d" shows below.
    ParamStringMerger(P("one;two;three"), P(";X"), out);
    EXPECT_EQ(S(out), "one;X;three");
    ParamStringMerger(P("one;two;three"), P(""), out);
    EXPECT_EQ(S(out), "") << "an empty new string empties the result";
    ParamStringMerger(P("a"), P(";;c;d"), out);
    EXPECT_EQ(S(out), "a;;c;d");
    std::string many;
    for (int32_t i = 0; i < 60; ++i)
        many += "x;";
    ParamStringMerger(P(many.c_str()), P("y"), out);
    EXPECT_EQ(out[1], 'y');
    EXPECT_LE(out[0], 255);
}

TEST_F(BevelTest, StylesThatDoNotTrack)
{
    // Only style is set, so the answer depends on it alone; style 2 at the end gives the contrast.
    for (int16_t style : {1966, 1967, 1971, 2000, 2002, 2011}) {
        VI_BevelInfoBlock bevel;
        bevel.style = style;
        EXPECT_FALSE(bevel.IsTrackable()) << style;
    }
    VI_BevelInfoBlock bevel;
    bevel.style = 2;
    EXPECT_TRUE(bevel.IsTrackable());
}

// A link's title (field 12) is underlined while the button is pressed,
// and drawn plain in the normal state.
TEST_F(BevelTest, ALinksTitleIsUnderlinedWhilePressed)
{
    auto painter = NewPainter(120, 30);
    const auto draw = [&](const char* parameters, int32_t hilite) {
        // The painter is shared by the four drawings, so each starts by covering the last one in
        // white.
        painter->SetFillRGB(0xFF, 0xFF, 0xFF);
        painter->FillRectXYWH(0, 0, 120, 30);
        VIObj ctl;
        ctl.desc.partCode = kPartBevelButton;
        ctl.desc.kind = kKindBevelButton;
        ctl.desc.bounds = At(0, 0, 120, 30);
        ctl.UpdateGeometry();
        ctl.SetTitleCString(parameters);
        ctl.desc.flags = uint8_t(kFlagActive | kFlagEnabled);
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        ctl.hiliteState = hilite;
        DrawControl(*painter, ctl, Look2000());
        const NativeBitmapRef bitmap = painter->GetBitmap();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 120; ++x)
                pixels.push_back(NativeBitmapGetPixel(bitmap, x, y));
        return pixels;
    };
    // The two strings differ in field 12 alone, so a difference in pixels can come only from the
    // link setting.
    const char* const link = "Link;;;5;1;0;2;4;4;0;0;1";
    const char* const plain = "Link;;;5;1;0;2;4;4;0;0;0";
    EXPECT_NE(draw(link, kHilitePressed), draw(plain, kHilitePressed)) << "pressed: underlined";
    EXPECT_EQ(draw(link, kHiliteNormal), draw(plain, kHiliteNormal)) << "normal: plain";
}

class BevelDrawTest : public BevelTest {
protected:
// A bevel button drawn by the Windows 2000 look into a white 120 x 30
// painter, as its pixels.
static std::vector<uint32_t> DrawBevel(const char* parameters, int32_t hilite, int32_t value = 0)
{
    // Each call has its own painter, so drawings in different states can't mix.
    auto painter = NewPainter(120, 30);
    painter->SetFillRGB(0xFF, 0xFF, 0xFF);
    painter->FillRectXYWH(0, 0, 120, 30);
    VIObj ctl;
    ctl.desc.partCode = kPartBevelButton;
    ctl.desc.kind = kKindBevelButton;
    ctl.desc.bounds = At(0, 0, 120, 30);
    ctl.desc.value = int16_t(value);
    ctl.UpdateGeometry();
    ctl.SetTitleCString(parameters);
    ctl.desc.flags = uint8_t(kFlagActive | kFlagEnabled);
    ctl.desc.foreColorCode = -1;
    ctl.desc.backColorCode = -2;
    ctl.hiliteState = hilite;
    DrawControl(*painter, ctl, LookManager()->GetHandler(3));
    const NativeBitmapRef bitmap = painter->GetBitmap();
    std::vector<uint32_t> pixels;
    // Pixels are stored row by row, with (x, y) at y * 120 + x, which the readers below count on.
    // The mask drops the top byte so that white compares equal to 0xFFFFFF.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 120; ++x)
            pixels.push_back(NativeBitmapGetPixel(bitmap, x, y) & 0xFFFFFFu);
    return pixels;
}

// The leftmost column holding a pixel other than white, or -1.
static int32_t FirstInkColumn(const std::vector<uint32_t>& pixels)
{
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
    for (int32_t x = 0; x < 120; ++x)
        for (int32_t y = 0; y < 30; ++y)
            if (pixels[size_t(y * 120 + x)] != 0xFFFFFFu)
                return x;
    return -1;
}
};

TEST_F(BevelDrawTest, APressedStyleFourButtonMovesItsTitleByTheIconOffset)
{
    // Field 7 picks style 4 and field 10 is the icon offset of 5. The icon is hidden (field 6 is
    // 0), yet the title still moves by that offset. The leftmost ink stands for the title's left
    // edge.
    const char* const parameters = "Go;;;5;1;0;4;10;10;5;0";
    const int32_t normal = FirstInkColumn(DrawBevel(parameters, kHiliteNormal));
    const int32_t pressed = FirstInkColumn(DrawBevel(parameters, kHilitePressed));
    // Stops here if nothing was drawn, since -1 is not a column to measure from.
    ASSERT_GE(normal, 0);
    EXPECT_EQ(pressed - normal, 5);
}

TEST_F(BevelDrawTest, AStyleSevenButtonAtRestShowsItsFaceAndFrame)
{
    // The toolbox reports a system with the version flag, so an unset
    // button at rest is drawn in blend -50 with its frame.
    const auto pixels = DrawBevel("Go;;;5;0;0;7;10;10;0;0", kHiliteNormal);
    // Fields 5 and 6 hide title and icon, so ink at row 15, column 60 can only be the face.
    EXPECT_NE(pixels[0], 0xFFFFFFu) << "the frame's corner";
    EXPECT_NE(pixels[size_t(15 * 120 + 60)], 0xFFFFFFu) << "the face";
}

} // namespace
