// The Mac OS, Windows 3.1, Platinum and printer looks drawing every control
// kind and part in its states (normal, pressed, disabled, default, focused,
// checked and mixed, with and without a title) through the look manager
// onto an offscreen painter, each compared with its golden image
// tests/data/look-NAME.png. Then, by table, the facts of each look that a
// picture shows least well: the standard colours, variant 6, the Platinum
// glyph icons, and the printer's black on white.
#include "forms/appearance/VI_Handler_MacOS.h"
#include "forms/appearance/VI_Handler_Platinum.h"
#include "forms/appearance/VI_Handler_Printer.h"
#include "forms/appearance/VI_ObjectOwner.h"

#include "ControlSheetTest.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws controls through the look manager's handlers onto offscreen painters and checks the
// pixels, or asks the handlers directly for colours, variants and grid cells. The golden cases
// draw the shared control sheet plus a few extra controls and compare the whole picture. The later
// groups draw one small control at a time and check rows, single pixels or the difference between
// two drawings. Looks go by number: 1 is Mac OS, 2 Windows 3.1, 4 Platinum and 7 the printer. Tab
// blocks and owners are locals the control only points at, so they must live until the drawing is
// done.
struct LookCase {
    int32_t look;
    const char* name;
    // The pixels the look's golden image differs in from the sheet as the
    // look draws it now: the labels of the check boxes and radio buttons sit
    // elsewhere (Mac OS 1827, Windows 3.1 2029, printer 3788), Windows 3.1
    // draws its pressed button without the frame, the printer's bevel title
    // and disabled dial changed and it now prints the disabled third tab
    // dimmed, and Platinum (3994) draws its own tab layout (its disabled
    // third tab dimmed, as in the image).
    int64_t knownPixels;
};

// Joins the sheet fixture to the parameter interface, so each look runs as a test of its own with
// a fresh look manager and painter.
class LooksGoldenTest : public ControlSheetTest, public testing::WithParamInterface<LookCase> {};

constexpr uint8_t kOn = kFlagEnabled;

TEST_P(LooksGoldenTest, EveryControlKindMatchesTheGoldenImage)
{
    // This must come first: DrawSheet sets fLook and fPainter, which the Draw calls below use. The
    // second argument picks the scale strings that give a number of intervals, which only Platinum
    // reads that way.
    DrawSheet(LookManager()->GetHandler(GetParam().look), GetParam().look == kLookIdPlatinum);
    // Untitled and mixed states, and a coloured thermometer.
    Draw({kPartPushButton, kKindPushButton, At(260, 454, 40, 22), nullptr, 0, kOn, 0, 0});
    // kFlagEnabled is left out here, so this is the disabled form of the mixed box.
    Draw({kPartCheckBox, kKindCheckBox, At(310, 454, 20, 18), nullptr, 2, 0 | kFlagThreeState, 0, 0});
    Draw({kPartRadioButton, kKindRadioButton, At(340, 454, 20, 18), nullptr, 1, kOn, kHilitePressed, 0});
    Draw({kPartRadioButton, kKindRadioButton, At(260, 480, 120, 18), "Mixed", 2, kOn | kFlagThreeState, 0, 0});
    {
        // Built by hand because Draw sets the colour codes to -1 and -2 for every control, and
        // this gauge needs colours of its own.
        VIObj ctl;
        ctl.desc.partCode = kPartThermometer;
        ctl.desc.kind = kKindThermometer;
        ctl.desc.bounds = At(260, 500, 200, 16);
        ctl.UpdateGeometry();
        ctl.SetTitleCString("0;100;25;25;0;");
        ctl.desc.flags = kOn | kFlagActive;
        ctl.desc.foreColorCode = 0x00802020;
        ctl.desc.backColorCode = 0x00C04040;
        ctl.desc.realValue = 70;
        DrawControl(*fPainter, ctl, fLook);
    }
    // The comparison comes last because the extra controls are part of the golden image. For
    // "macos" it reads look-macos.png and allows 1827 known pixels.
    ExpectSheetMatches(std::string("look-") + GetParam().name, GetParam().knownPixels);
}

// The case's name becomes the test's suffix, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Looks, LooksGoldenTest,
    testing::Values(LookCase{1, "macos", 1827}, LookCase{2, "win31", 2029}, LookCase{4, "platinum", 3994},
        LookCase{7, "printer", 3788}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

using LooksFactsTest = LookTest;

TEST_F(LooksFactsTest, EachLookAnswersItsStandardColours)
{
    const struct {
        int32_t look;
        int32_t code;
        uint16_t grey;
    } cases[] = {
        {1, -1, 0}, {1, -3, 0x7FFF}, {1, -5, 0xAAAA}, {1, -6, 0xFFFF},
        {2, -3, 0x8888}, {2, -2, 0xFFFF},
        {4, -2, 0xDDDD}, {4, -3, 0x8888}, {4, -4, 0xFFFF}, {4, -6, 0xEEEE},
        {7, -3, 0x7FFF},
    };
    for (const auto& c : cases) {
        // None of the expected greys is 1 or 3, so a handler that returned true without writing
        // the colour would fail the checks on red and blue.
        RGBColor out{1, 2, 3};
        ASSERT_TRUE(LookManager()->GetHandler(c.look)->GetStandardColor(c.code, &out)) << c.look << " " << c.code;
        EXPECT_EQ(out.red, c.grey) << "look " << c.look << " code " << c.code;
        EXPECT_EQ(out.blue, c.grey) << "look " << c.look << " code " << c.code;
    }
    RGBColor out{};
    // Platinum has no colour for code -7 and must say so through the return value; out is not
    // looked at.
    EXPECT_FALSE(LookManager()->GetHandler(4)->GetStandardColor(-7, &out));
}

TEST_F(LooksFactsTest, VariantSixFramesFieldsInEachLook)
{
    const struct {
        int32_t look;
        uint8_t kind;
        int16_t variant;
    } cases[] = {
        {1, kKindField, 1}, {1, kKindPushButton, -1}, {2, kKindField, 4}, {2, kKindButtonGrid, 4},
        {4, kKindArea, 4}, {4, kKindCheckBox, -1}, {7, kKindField, 1},
    };
    // GetVariant turns the stored 6 into another variant by look and kind: a field becomes 1 in
    // looks 1 and 7 but 4 in look 2, while a push button in look 1 gives -1. Nothing is drawn, so
    // variant and kind are the only fields set.
    for (const auto& c : cases) {
        VIObj ctl;
        ctl.desc.variant = 6;
        ctl.desc.kind = c.kind;
        EXPECT_EQ(LookManager()->GetHandler(c.look)->GetVariant(ctl), c.variant)
            << "look " << c.look << " kind " << int(c.kind);
    }
}

TEST_F(LooksFactsTest, PlatinumGlyphsFollowStateAndValue)
{
    const struct {
        int16_t part;
        int32_t value;
        uint8_t flags;
        int32_t hilite;
        int16_t icon;
    } cases[] = {
        {kPartRadioButton, 0, kOn, kHiliteNormal, 880},
        {kPartRadioButton, 1, kOn, kHiliteActivated, 881},
        {kPartRadioButton, 1, 0, kHiliteNormal, 883},
        {kPartRadioButton, 0, kOn, kHilitePressed, 884},
        {kPartRadioButton, 2, kOn | kFlagThreeState, kHiliteNormal, 892},
        {kPartCheckBox, 0, kOn, kHiliteNormal, 886},
        {kPartCheckBox, 1, kOn, kHilitePressed, 891},
        {kPartCheckBox, 0, 0, kHiliteNormal, 888},
        {kPartCheckBox, 2, kOn | kFlagThreeState, kHiliteNormal, 895},
        {kPartCheckBox, 2, kFlagThreeState, kHiliteNormal, 896},
        {kPartCheckBox, 2, kOn | kFlagThreeState, kHilitePressed, 897},
        {kPartCheckBox, 2, kOn, kHiliteNormal, 887},   // not three-state: value 2 is on
    };
    // The icon is worked out from the control alone, without a painter or handler. A mixed check
    // box shows how the states select it: 895 enabled, 896 with kFlagEnabled cleared, 897 pressed.
    // Value 2 counts as mixed only together with kFlagThreeState.
    for (const auto& c : cases) {
        VIObj ctl;
        ctl.desc.partCode = c.part;
        ctl.desc.value = c.value;
        ctl.desc.flags = c.flags;
        ctl.hiliteState = c.hilite;
        EXPECT_EQ(VI_Handler_Platinum::GlyphIconId(ctl), c.icon) << "part " << c.part << " value " << c.value;
    }
}

TEST_F(LooksFactsTest, PlatinumTintsKeepHueAndTakeTheRampsLightness)
{
    const RGBColor red{0xFFFF, 0, 0};
    // The ends of the ramp override the tint: step 0 takes even full red down to 0, and step 1
    // lifts the green channel, 0 in the input, to 0xFFFF.
    EXPECT_EQ(TintFromRamp(0, red).red, 0);
    EXPECT_EQ(TintFromRamp(1, red).green, 0xFFFF);
    VI_HSL hsl;
    // A middle step is checked in HSL, where lightness and hue can be read apart: step 8 must have
    // lightness 0x8888 and still the hue of red, 0. The margin of 2 leaves room for rounding in
    // the conversion.
    RGBToHSL(TintFromRamp(8, red), &hsl);
    EXPECT_NEAR(hsl.lightness, 0x8888, 2);
    EXPECT_NEAR(hsl.hue, 0, 2);
    RGBColor back;
    // With no saturation the lightness goes straight into the channels, so 0xDDDD comes back as a
    // plain grey.
    HSLToRGB(VI_HSL{0, 0, 0xDDDD}, &back);
    EXPECT_EQ(back.red, 0xDDDD);
    EXPECT_EQ(back.blue, 0xDDDD);
}

TEST_F(LooksFactsTest, HsvConversionsGoThereAndBack)
{
    // Hue is a fraction of the full turn, and saturation and value run from 0 to 1. For {200, 40,
    // 120} the largest channel is 200 and the spread 160: saturation is 160 / 200, and the hue is
    // (40 - 120) / 160 = -0.5 sixths, which wraps to 5.5 / 6. Greys and black, which have no
    // spread, must give hue and saturation 0.
    const struct {
        VI_RGB8 colour;
        double hue, saturation, value;
    } cases[] = {
        {{255, 0, 0}, 0, 1, 1},
        {{0, 255, 0}, 1.0 / 3, 1, 1},
        {{0, 0, 128}, 2.0 / 3, 1, 128 / 255.0},
        {{255, 255, 0}, 1.0 / 6, 1, 1},
        {{128, 128, 128}, 0, 0, 128 / 255.0},
        {{0, 0, 0}, 0, 0, 0},
        {{200, 40, 120}, 5.5 / 6, 160 / 200.0, 200 / 255.0},
    };
    for (const auto& c : cases) {
        VI_HSV hsv;
        RGBToHSV(c.colour, &hsv);
        EXPECT_NEAR(hsv.hue, c.hue, 1e-9) << int32_t(c.colour.red) << "," << int32_t(c.colour.green);
        EXPECT_NEAR(hsv.saturation, c.saturation, 1e-9);
        EXPECT_NEAR(hsv.value, c.value, 1e-9);
        // The way back must restore the exact bytes, so a value such as 200 / 255 has to be
        // rounded; cutting off the fraction could land one too low.
        VI_RGB8 back;
        HSVToRGB(hsv, &back);
        EXPECT_EQ(back.red, c.colour.red);
        EXPECT_EQ(back.green, c.colour.green);
        EXPECT_EQ(back.blue, c.colour.blue);
    }
}

TEST_F(LooksFactsTest, ThePrinterPrintsDefaultColoursBlackOnWhite)
{
    VIObj ctl;
    ctl.desc.partCode = kPartAreaFrame;
    ctl.desc.kind = kKindField;
    ctl.desc.foreColorCode = -1;
    ctl.desc.backColorCode = -2;
    // Both start at 1, which is neither expected result, so a colour that GetColors leaves
    // unwritten fails.
    RGBColor fore{1, 1, 1};
    RGBColor back{1, 1, 1};
    LookManager()->GetHandler(7)->GetColors(ctl, &fore, &back);
    EXPECT_EQ(fore.red, 0);
    EXPECT_EQ(fore.blue, 0);
    EXPECT_EQ(back.red, 0xFFFF);
    EXPECT_EQ(back.green, 0xFFFF);
}

// A radio button printed over a pattern keeps the pattern around its glyph;
// the Mac OS look on screen erases it.
TEST_F(LooksFactsTest, OnlyThePrinterLeavesWhatLiesUnderARadioButton)
{
    for (int32_t look : {1, 7}) {
        auto painter = NewPainter(120, 20);
        VIObj fill;
        fill.desc.partCode = kPartBackground;
        fill.desc.bounds = At(0, 0, 120, 20);
        // The Platinum handler paints the backdrop for both looks, so each case starts from the
        // same pixels. The backdrop must not be white, or an erase could not be told from it.
        DrawControl(*painter, fill, LookManager()->GetHandler(4));   // Platinum's grey face
        // Column 100 lies inside the control's bounds but far to the right of the glyph, and no
        // title is set, so a change here comes from erasing the background.
        const uint32_t grey = painter->GetPixel(100, 2);
        VIObj ctl;
        ctl.desc.partCode = kPartRadioButton;
        ctl.desc.kind = kKindRadioButton;
        ctl.desc.bounds = At(0, 0, 120, 20);
        ctl.UpdateGeometry();
        ctl.desc.flags = kOn;
        ctl.desc.foreColorCode = 0;
        ctl.desc.backColorCode = 0x00FFFFFF;   // white: what an erase leaves
        DrawControl(*painter, ctl, LookManager()->GetHandler(look));
        if (look == 7)
            EXPECT_EQ(painter->GetPixel(100, 2), grey) << "the printer keeps the pattern";
        else
            EXPECT_NE(painter->GetPixel(100, 2), grey) << "the screen look erases";
    }
}

// A disabled tab's label is dimmed in every look: its darkest pixel is
// lighter than the darkest of an enabled tab's label, and it is drawn.
TEST_F(LooksFactsTest, EveryLookDimsADisabledTabsLabel)
{
    // Adds up how far each channel is below 255: white gives 0 and black 3 * 255 = 765. A higher
    // number means a darker pixel.
    const auto darkness = [](uint32_t pixel) {
        return 765 - int32_t((pixel >> 16) & 0xFF) - int32_t((pixel >> 8) & 0xFF) - int32_t(pixel & 0xFF);
    };
    for (int32_t look : {1, 2, 4, 7}) {
        auto painter = NewPainter(220, 70);
        VI_TabInfoBlock tabs(3);
        const char* names[] = {"First", "Second", "Third"};
        for (int32_t i = 0; i < 3; ++i) {
            unsigned char label[32];
            // SetTab takes a label with its length in the first byte: "First" is stored as 5 and
            // then five letters, with no closing zero.
            label[0] = uint8_t(std::strlen(names[i]));
            std::memcpy(label + 1, names[i], label[0]);
            // The middle tab is selected and the last disabled. That leaves tab 0 enabled but not
            // selected, so it differs from tab 2 in its label and enabled state and not in
            // selection.
            tabs.SetTab(i, label, i == 1, i != 2);
        }
        VIObj ctl;
        ctl.desc.partCode = kPartTabControl;
        ctl.desc.kind = kKindTabControl;
        ctl.desc.bounds = At(0, 0, 220, 70);
        ctl.UpdateGeometry();
        ctl.desc.flags = kOn;
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        ctl.desc.extra = &tabs;
        // Drawing also lays out the tabs: the rectangles that inside reads from the block are
        // filled in by this call, so it must come first.
        DrawControl(*painter, ctl, LookManager()->GetHandler(look));
        // The darkest pixel inside a tab, and whether any differs from the
        // pixel at the inside's top-left corner (the tab's face).
        const auto inside = [&](int32_t index, bool* drawn) {
            const Rect r = tabs.tabs[size_t(index)].rect;
            const uint32_t face = painter->GetPixel(r.left + 3, r.top + 3) & 0xFFFFFF;
            // -1 is below every darkness, so a tab with nothing to scan gives -1 and also leaves
            // drawn false.
            int32_t darkest = -1;
            *drawn = false;
            // The margins (3 at the left and top, 1 at the bottom, 4 at the right) keep the tab's
            // edge lines out of the scan; a dark edge would otherwise hide the difference between
            // the labels.
            for (int32_t y = r.top + 3; y < r.bottom - 1; ++y)
                for (int32_t x = r.left + 3; x < r.right - 4; ++x) {
                    const uint32_t pixel = painter->GetPixel(x, y) & 0xFFFFFF;
                    darkest = std::max(darkest, darkness(pixel));
                    *drawn = *drawn || pixel != face;
                }
            return darkest;
        };
        bool enabledDrawn = false;
        bool disabledDrawn = false;
        const int32_t enabled = inside(0, &enabledDrawn);
        const int32_t disabled = inside(2, &disabledDrawn);
        EXPECT_TRUE(enabledDrawn) << "look " << look;
        // Needed beside the comparison below: a label that was left out altogether would also be
        // lighter than the enabled one and would pass it.
        EXPECT_TRUE(disabledDrawn) << "look " << look << ": the disabled label is drawn";
        EXPECT_LT(disabled, enabled) << "look " << look << ": the disabled label is dimmed";
    }
}

} // namespace

namespace platinumgauges {

// The columns of the painter's row whose pixel has the colour (0x00RRGGBB).
std::vector<int32_t> ColumnsOf(VOffscreenPainter& painter, int32_t row, int32_t width, uint32_t colour)
{
    std::vector<int32_t> columns;
    // Columns are collected from left to right, so front() and back() of a result that is not
    // empty are the outermost matches.
    for (int32_t x = 0; x < width; ++x)
        if ((painter.GetPixel(x, row) & 0xFFFFFF) == colour)
            columns.push_back(x);
    return columns;
}

class PlatinumLookTest : public LookTest {
protected:
    std::unique_ptr<VOffscreenPainter> DrawGauge(int16_t part, uint8_t kind, const char* title, bool enabled)
    {
        auto painter = NewPainter(200, 44);
        VIObj ctl;
        ctl.desc.partCode = part;
        ctl.desc.kind = kind;
        ctl.desc.bounds = At(0, 0, 200, 44);
        ctl.UpdateGeometry();
        ctl.SetTitleCString(title);
        // kFlagActive is set either way, so kFlagEnabled alone separates an enabled gauge from a
        // disabled one.
        ctl.desc.flags = uint8_t((enabled ? kOn : 0) | kFlagActive);
        // The titles used with this helper all start their scale at 0, so the gauge stands at its
        // minimum in every picture.
        ctl.desc.realValue = 0;
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        DrawControl(*painter, ctl, LookManager()->GetHandler(kLookIdPlatinum));
        return painter;
    }
};

// The Platinum scale counts its intervals in the fourth gauge setting: 4
// intervals of 25 from 0 give five ticks whatever the maximum, none gives
// one tick at the start. A disabled tick is one 0x7777 line. The ticks of
// a scale below the bar run from 18 to 23 pixels below the gauge's top.
TEST_F(PlatinumLookTest, ScalesCountTheirIntervals)
{
    // In the first case 4 intervals of 25 end at 100, halfway to the maximum of 200, and give five
    // ticks. Filling the whole range would give 200 / 25 + 1 = 9, so the case tells the two ways
    // of counting apart.
    const struct {
        const char* title;
        bool enabled;
        uint32_t colour;
        size_t ticks;
    } cases[] = {
        {"0;200;25;4;16;", true, 0, 5},
        {"0;100;25;0;16;", true, 0, 1},
        {"0;100;25;4;16;", false, 0x777777, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto painter = DrawGauge(kPartThermometer, kKindThermometer, c.title, c.enabled);
        // The gauge's top is at 0, so row 20 cuts through the ticks, which run from 18 to 23. Each
        // tick adds one column of its colour, which makes the number of columns the number of
        // ticks.
        EXPECT_EQ(ColumnsOf(*painter, 20, 200, c.colour).size(), c.ticks);
    }
}

// A ruler's thumb: 13 pixels wide with cut corners without a scale, a
// 15-pixel pentagon pointing at the scale with one. Its top row (cut
// corners aside) is black; 14 rows down the rectangle is as wide as ever
// and the pentagon near its tip.
TEST_F(PlatinumLookTest, RulerThumbsPointAtTheirScale)
{
    // top counts black pixels: 13 less two cut corners is 11, and 15 less two is 13. low is the
    // last black column minus the first, so 12 means a thumb still 13 pixels wide and 4 means the
    // pentagon has narrowed to 5.
    const struct {
        const char* title;
        size_t top;
        int32_t low;
    } cases[] = {
        {"0;100;25;4;0;", 11, 12},
        {"0;100;25;4;16;", 13, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto painter = DrawGauge(kPartRuler, kKindRuler, c.title, true);
        EXPECT_EQ(ColumnsOf(*painter, 0, 200, 0).size(), c.top);
        const std::vector<int32_t> low = ColumnsOf(*painter, 14, 200, 0);
        // Stops the test before front() and back() are read from an empty list, which would be
        // undefined.
        ASSERT_GE(low.size(), 2u);
        EXPECT_EQ(low.back() - low.front(), c.low);
    }
}

// A Platinum check box whose title does not fit on one line wraps it
// into lines centred in the control; a short title keeps one line.
TEST_F(PlatinumLookTest, CheckBoxTitlesThatDoNotFitWrap)
{
    // The second title wraps because of its length; the third is short and gets its second line
    // from the carriage return.
    const struct {
        const char* title;
        bool wrapped;
    } cases[] = {{"Short", false}, {"A title far too long for one line", true}, {"Two\rlines", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto painter = NewPainter(120, 44);
        VIObj ctl;
        ctl.desc.partCode = kPartCheckBox;
        ctl.desc.kind = kKindCheckBox;
        ctl.desc.bounds = At(0, 0, 120, 44);
        ctl.UpdateGeometry();
        ctl.SetTitleCString(c.title);
        ctl.desc.flags = kOn;
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        DrawControl(*painter, ctl, LookManager()->GetHandler(kLookIdPlatinum));
        // The rows right of the glyph that hold dark text pixels.
        int32_t first = -1;
        int32_t last = -1;
        // Finds the first and last rows with a dark pixel. The columns start at 17 to leave out
        // the glyph, and one dark pixel settles a row, so the break leaves only the inner loop.
        for (int32_t y = 0; y < 44; ++y)
            for (int32_t x = 17; x < 120; ++x)
                if ((painter->GetPixel(x, y) & 0xFF) < 0x60) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        // If no row has text, first is still -1 and the test stops here; otherwise last - first
        // would be 0 and pass as a single line.
        ASSERT_GE(first, 0);
        // A distance of 16 to 18 rows passes neither check, which keeps a clear gap between one
        // line of text and two.
        if (c.wrapped)
            EXPECT_GT(last - first, 18) << "two lines of text";
        else
            EXPECT_LT(last - first, 16) << "one line of text";
    }
}

} // namespace platinumgauges

namespace {

// One control drawn by a look into a white painter, as its pixels.
struct Drawn {
    // Stored row by row from the top, so the pixel at (x, y) is entry y * width + x.
    std::vector<uint32_t> pixels;
    // The list carries no width or height, so only drawings made at the same size should be
    // compared.
    bool operator==(const Drawn& other) const { return pixels == other.pixels; }
};

class LooksDrawingTest : public LookTest {
protected:
    static Drawn DrawOn(int32_t look, VIObj& ctl, int32_t width, int32_t height)
    {
        auto painter = NewPainter(width, height);
        // Covers the painter in white before the control is drawn, so a pixel still 0xFFFFFF was
        // left alone by the look or painted white.
        painter->SetFillRGB(0xFF, 0xFF, 0xFF);
        painter->FillRectXYWH(0, 0, width, height);
        // Control only fills in the fields, so the geometry is worked out here, after the bounds
        // are final. This is why ctl is not const.
        ctl.UpdateGeometry();
        DrawControl(*painter, ctl, LookManager()->GetHandler(look));
        const NativeBitmapRef bitmap = painter->GetBitmap();
        Drawn out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.pixels.push_back(NativeBitmapGetPixel(bitmap, x, y) & 0xFFFFFFu);
        return out;
    }
    static VIObj Control(int16_t part, uint8_t kind, Rect bounds, const char* title, int32_t value, uint8_t flags,
        int32_t hilite = kHiliteNormal)
    {
        VIObj ctl;
        ctl.desc.partCode = part;
        ctl.desc.kind = kind;
        ctl.desc.bounds = bounds;
        if (title != nullptr)
            ctl.SetTitleCString(title);
        ctl.desc.value = value;
        ctl.desc.flags = flags;
        ctl.hiliteState = hilite;
        // These codes stand for the look's default text and background colours, so one description
        // can be drawn in each look's own colours. A test that needs a fixed colour overwrites
        // them afterwards.
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        return ctl;
    }
};

TEST_F(LooksDrawingTest, AClassicPopupMenuWithItsValueSetShowsItsTitleMovedAtRest)
{
    for (int32_t look : {1, 2}) {
        // The two controls differ in value alone and neither is pressed, so any difference between
        // the drawings comes from the value.
        VIObj off = Control(kPartPopupMenu, kKindDropDownList, At(0, 0, 120, 20), "Choice", 0, kOn);
        VIObj on = Control(kPartPopupMenu, kKindDropDownList, At(0, 0, 120, 20), "Choice", 1, kOn);
        EXPECT_FALSE(DrawOn(look, off, 120, 20) == DrawOn(look, on, 120, 20)) << "look " << look;
    }
}

TEST_F(LooksDrawingTest, AClassicCheckBoxLooksTheSamePressedOrNot)
{
    for (int32_t look : {1, 2}) {
        for (int16_t part : {kPartCheckBox, kPartRadioButton}) {
            // Value 1 puts the mark into both drawings, so the test covers the box with its mark
            // and not just an empty one. The two controls differ only in hilite.
            VIObj rest = Control(part, kKindCheckBox, At(0, 0, 120, 20), "Box", 1, kOn);
            VIObj pressed = Control(part, kKindCheckBox, At(0, 0, 120, 20), "Box", 1, kOn, kHilitePressed);
            EXPECT_TRUE(DrawOn(look, rest, 120, 20) == DrawOn(look, pressed, 120, 20))
                << "look " << look << " part " << part;
        }
    }
}

TEST_F(LooksDrawingTest, OnlyTheWindows31PushButtonShowsItsFocus)
{
    const struct {
        int32_t look;
        bool shows;
    } cases[] = {{1, false}, {2, true}};
    for (const auto& c : cases) {
        VIObj plain = Control(kPartPushButton, kKindPushButton, At(4, 4, 80, 22), "OK", 0, kOn);
        VIObj focused = Control(kPartPushButton, kKindPushButton, At(4, 4, 80, 22), "OK", 0, kOn | kFlagFocused);
        // The negated comparison is true when focus changed at least one pixel; it must be false
        // for look 1 and true for look 2.
        EXPECT_EQ(!(DrawOn(c.look, plain, 90, 30) == DrawOn(c.look, focused, 90, 30)), c.shows) << "look " << c.look;
    }
}

TEST_F(LooksDrawingTest, APressedWindows31ButtonIsFramedOnlyInside)
{
    VIObj pressed = Control(kPartPushButton, kKindPushButton, At(4, 4, 80, 22), "OK", 0, kOn, kHilitePressed);
    const Drawn drawn = DrawOn(2, pressed, 90, 30);
    // The button's bounds start at row 4, and column 44 is its middle (4 + 80 / 2), away from the
    // corners. Entry 4 * 90 + 44 = 404 lies on the top edge, and the next check looks one row
    // further down.
    EXPECT_EQ(drawn.pixels[size_t(4 * 90 + 44)], 0xFFFFFFu) << "the top edge of the bounds is left alone";
    EXPECT_NE(drawn.pixels[size_t(5 * 90 + 44)], 0xFFFFFFu) << "the frame inset by 1";
}

TEST_F(LooksDrawingTest, ADisabledDialIsMappedToTheFormBackgroundsGreys)
{
    for (int32_t look : {1, 2, 4}) {
        // kFlagActive is passed without kFlagEnabled, which makes the dial disabled while it still
        // has a value to show.
        VIObj dial = Control(kPartDial, kKindDial, At(0, 0, 80, 40), "0;100;", 0, kFlagActive);
        dial.desc.realValue = 30;
        const Drawn drawn = DrawOn(look, dial, 80, 40);
        RGBColor dark{}, light{};
        ASSERT_TRUE(LookManager()->GetHandler(look)->GetStandardColor(-3, &dark));
        ASSERT_TRUE(LookManager()->GetHandler(look)->GetStandardColor(-2, &light));
        // The standard colours have 16 bits per channel and the pixels 8, so the high byte is
        // kept: a grey of 0xDDDD becomes 0xDDDDDD. Red goes into the lowest byte.
        const uint32_t darkPixel = uint32_t(dark.red >> 8) | uint32_t(dark.green >> 8) << 8 | uint32_t(dark.blue >> 8) << 16;
        const uint32_t lightPixel =
            uint32_t(light.red >> 8) | uint32_t(light.green >> 8) << 8 | uint32_t(light.blue >> 8) << 16;
        int32_t others = 0;
        // All 80 * 40 pixels must be one of the two colours, so a single blended edge pixel fails.
        // In Platinum, whose colours here are 0x8888 and 0xDDDD, none of the white ground may
        // remain either.
        for (uint32_t pixel : drawn.pixels)
            if (pixel != darkPixel && pixel != lightPixel)
                ++others;
        EXPECT_EQ(others, 0) << "look " << look;
    }
}

TEST_F(LooksDrawingTest, OnlyThePrinterDrawsItsOwnSingleLineTabs)
{
    const auto draw = [&](int32_t look) {
        // Each look gets a new block, because drawing writes the layout into it and the result of
        // one look must not reach the next.
        VI_TabInfoBlock tabs(3);
        const char* names[] = {"First", "Second", "Third"};
        for (int32_t i = 0; i < 3; ++i) {
            unsigned char label[32];
            label[0] = uint8_t(std::strlen(names[i]));
            std::memcpy(label + 1, names[i], label[0]);
            tabs.SetTab(i, label, i == 1, true);
        }
        VIObj ctl = Control(kPartTabControl, kKindTabControl, At(0, 0, 220, 70), nullptr, 0, kOn);
        ctl.desc.extra = &tabs;
        Drawn drawn = DrawOn(look, ctl, 220, 70);
        ctl.desc.extra = nullptr;
        return drawn;
    };
    EXPECT_FALSE(draw(1) == draw(7)) << "the Mac OS look draws the common tabs";
}

} // namespace

namespace {

using PlatinumGeometryTest = LookTest;

TEST_F(PlatinumGeometryTest, TabsAreTallerAndTheSelectedOneStandsOut)
{
    auto painter = NewPainter(220, 70);
    VI_TabInfoBlock tabs(2);
    // The length byte is written in octal: in hexadecimal, the F of "First" would be read as
    // another digit of the escape.
    const unsigned char first[] = "\005First";
    const unsigned char second[] = "\006Second";
    tabs.SetTab(0, first, false, true);
    tabs.SetTab(1, second, true, true);
    VIObj ctl;
    ctl.desc.partCode = kPartTabControl;
    ctl.desc.kind = kKindTabControl;
    ctl.desc.bounds = At(10, 20, 200, 60);
    ctl.desc.flags = kOn;
    ctl.desc.extra = &tabs;
    ctl.UpdateGeometry();
    DrawControl(*painter, ctl, LookManager()->GetHandler(4));
    // The line height is taken from the painter's own font, so the expected numbers follow the
    // font actually in use.
    const int32_t line = painter->GetFontAscent() + painter->GetFontDescent() + painter->GetFontLeading();
    // The taller of the text line and the icons plus 2 sets the row, with 8 added. For a line of
    // 15 and no icons h is 23: the tab height is 25, the panel starts at 45, the plain tab runs
    // from 22 to 45 and the selected one from 20 to 46.
    const int32_t h = std::max(line, int32_t(tabs.maxIconHeight) + 2) + 8;
    EXPECT_EQ(tabs.tabHeight, h + 2);
    EXPECT_EQ(tabs.panelRect.top, 20 + h + 2);
    EXPECT_EQ(tabs.tabs[0].rect.top, 22);
    EXPECT_EQ(tabs.tabs[0].rect.bottom, 20 + h + 2);
    // The selected tab: 2 higher, 1 lower, 2 wider on each side than the
    // row's plain tabs.
    EXPECT_EQ(tabs.tabs[1].rect.top, 20);
    EXPECT_EQ(tabs.tabs[1].rect.bottom, 20 + h + 3);
    EXPECT_EQ(tabs.tabs[1].rect.left, tabs.tabs[0].rect.right - 2);
    ctl.desc.extra = nullptr;
}

TEST_F(PlatinumGeometryTest, GridCellsLeaveTheLastPixelToTheFrame)
{
    VI_Handler* platinum = LookManager()->GetHandler(4);
    const Rect grid = At(0, 0, 100, 40);
    // One pixel is taken off each dimension before dividing: 99 / 3 gives cells 33 wide, and the
    // single row is 39 high. Cells are numbered from 1.
    const struct {
        int32_t cell;
        Rect rect;
    } cases[] = {
        {1, MakeRect(0, 0, 33, 39)}, {2, MakeRect(33, 0, 66, 39)}, {3, MakeRect(66, 0, 99, 39)},
    };
    for (const auto& c : cases) {
        Rect out{};
        ASSERT_TRUE(platinum->GetGridCellRect(grid, c.cell, 3, 1, &out));
        EXPECT_EQ(out.left, c.rect.left) << c.cell;
        EXPECT_EQ(out.right, c.rect.right) << c.cell;
        EXPECT_EQ(out.bottom, c.rect.bottom) << c.cell;
    }
    // Point gives the vertical position first. Column 65 is the last one of cell 2, as right edges
    // are exclusive, and column 66 already belongs to cell 3.
    EXPECT_EQ(platinum->FindGridCell(grid, 3, 1, 7, Point{10, 65}), 2);
    EXPECT_EQ(platinum->FindGridCell(grid, 3, 1, 7, Point{10, 66}), 3);
    // Row 50 lies below the 40-pixel grid, so the fourth argument, 7, comes back unchanged as the
    // answer for a miss.
    EXPECT_EQ(platinum->FindGridCell(grid, 3, 1, 7, Point{50, 10}), 7);
}

} // namespace

namespace {

class PlatinumDrawingTest : public LooksDrawingTest {};

TEST_F(PlatinumDrawingTest, ASunkenAreaKeepsADarkFrameInsideItsBevel)
{
    VIObj area = Control(kPartAreaFrame, kKindArea, At(10, 10, 60, 30), nullptr, 0, kOn);
    area.desc.variant = 4;
    // The area starts at row 10, so row 9 is just outside it, and column 40 is the middle of its
    // width: entry 9 * 80 + 40 = 760.
    const Drawn drawn = DrawOn(4, area, 80, 50);
    // The frame one pixel outside the rectangle, in 0x5555.
    EXPECT_EQ(drawn.pixels[size_t(9 * 80 + 40)], 0x555555u);
}

TEST_F(PlatinumDrawingTest, AComboBoxsOwnPopupPartIsLeftToIt)
{
    // The part is a pop-up menu but the kind is a combo box. With an owner set as well, the look
    // must draw nothing and leave the white ground as it was.
    VIObj popup = Control(kPartPopupMenu, kKindComboBox, At(0, 0, 120, 20), "Item", 0, kOn);
    VI_ObjectOwner owner;
    popup.owner = &owner;
    const Drawn drawn = DrawOn(4, popup, 120, 20);
    // ASSERT ends the test at the first changed pixel; EXPECT could report up to 120 * 20 = 2400
    // failures.
    for (uint32_t pixel : drawn.pixels)
        ASSERT_EQ(pixel, 0xFFFFFFu);
}

TEST_F(PlatinumDrawingTest, AnOvalInItsOwnColourIsShadedInThatColour)
{
    VIObj oval = Control(kPartOval, kKindNone, At(0, 0, 40, 40), nullptr, 0, kOn);
    oval.desc.variant = 3;
    // Replaces the default code -1 that Control set, so the shading has to be derived from this
    // colour and not from the look's greys.
    oval.desc.foreColorCode = 0x000000FF;   // red
    const Drawn drawn = DrawOn(4, oval, 40, 40);
    bool grey = false;
    // Searches the whole drawing for the exact grey 0x666666; darker or lighter reds do not count.
    for (uint32_t pixel : drawn.pixels)
        grey = grey || pixel == 0x666666u;
    EXPECT_FALSE(grey) << "no 0x6666 shade arc";
}

} // namespace
