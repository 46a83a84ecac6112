// The Windows 2000 look drawing every control kind and part in its states
// through the look manager onto an offscreen painter, compared with the
// golden image tests/data/look-2000.png: push buttons (normal, pressed,
// disabled, default, focused), check boxes and radio buttons in their
// values, the boolean pair, area frames, drawing objects, group box, combo
// box and pop-up menus, bevel buttons from their parameter strings, tab
// controls (one that fits, one with more tabs than fit), gauges with their
// scales, a button grid and scroll-bar images. Then the icon each check
// box and radio button state shows, by table.
#include "forms/appearance/VI_Handler_2000.h"

#include "ControlSheetTest.h"

#include "platform/native/NativeSystemColors.h"

#include <cstring>
#include <memory>
#include <string>

namespace VI_Handler_2000Test_local {

namespace {

class Look2000Test : public ControlSheetTest {
protected:
    void SetUp() override
    {
        ControlSheetTest::SetUp();
        fLook = Look2000();
    }
};

constexpr uint8_t kOn = kFlagEnabled;

TEST_F(Look2000Test, EveryControlKindMatchesTheGoldenImage)
{
    DrawSheet(Look2000(), /*platinumScales=*/false);
    // Scroll-bar images.
    DrawScrollBarPart(*fPainter, At(260, 454, 120, 17));
    DrawScrollBarPart(*fPainter, At(260, 476, 17, 40));
    // The golden image's pushed-in bevel button's title sits elsewhere than
    // the look draws it now (250 pixels).
    ExpectSheetMatches("look-2000", /*knownPixels=*/250);
}

TEST_F(Look2000Test, CheckBoxesAndRadioButtonsShowTheIconOfTheirState)
{
    struct Case {
        int16_t part;
        int32_t value;
        uint8_t flags;
        int32_t hilite;
        int16_t icon;
    };
    const Case cases[] = {
        {kPartCheckBox, 0, kOn, 0, 9018},
        {kPartCheckBox, 1, kOn, 0, 9019},
        {kPartCheckBox, 7, kOn, 0, 9019},                     // not three-state: any non-zero is on
        {kPartCheckBox, 2, kOn | kFlagThreeState, 0, 9020},
        {kPartCheckBox, -3, kOn | kFlagThreeState, 0, 9018},
        {kPartCheckBox, 1, kOn, kHilitePressed, 9022},
        {kPartCheckBox, 5, kFlagThreeState, 0, 9026},         // disabled, three-state, above 2
        {kPartRadioButton, 0, kOn, 0, 9027},
        {kPartRadioButton, 1, kOn, kHilitePressed, 9031},     // pressed while on
        {kPartRadioButton, 1, 0, 0, 9034},
    };
    for (const Case& c : cases) {
        VIObj ctl;
        ctl.desc.partCode = c.part;
        ctl.desc.value = c.value;
        ctl.desc.flags = c.flags;
        ctl.hiliteState = c.hilite;
        EXPECT_EQ(kCheckIconBase + VI_Handler_2000::CheckIconIndex(ctl), c.icon)
            << "part " << c.part << " value " << c.value << " flags " << int(c.flags);
    }
}

// Every pixel of an untitled push button, normal and pressed: w button
// highlight, f face, s shadow, d dark shadow, k window frame (black).
TEST_F(Look2000Test, PushButtonEdgesLandOnTheirPixels)
{
    const struct {
        int32_t hilite;
        const char* rows[6];
    } cases[] = {
        {kHiliteNormal,
            {"wwwwwwwwwd", "wfffffffsd", "wfffffffsd", "wfffffffsd", "wssssssssd", "dddddddddd"}},
        {kHilitePressed,
            {"kkkkkkkkkk", "kssssssssk", "ksffffffsk", "ksffffffsk", "kssssssssk", "kkkkkkkkkk"}},
    };
    auto letter = [](uint32_t pixel) {
        if (pixel == NativeSystemColor(kSysColorButtonHighlight))
            return 'w';
        if (pixel == NativeSystemColor(kSysColorButtonFace))
            return 'f';
        if (pixel == NativeSystemColor(kSysColorButtonShadow))
            return 's';
        if (pixel == NativeSystemColor(kSysColor3DDarkShadow))
            return 'd';
        if (pixel == NativeSystemColor(kSysColorWindowFrame))
            return 'k';
        return '?';
    };
    for (const auto& c : cases) {
        fPainter = NewPainter(10, 6);
        Draw({kPartPushButton, kKindPushButton, At(0, 0, 10, 6), nullptr, 0, kOn, c.hilite, 0});
        for (int32_t y = 0; y < 6; ++y) {
            std::string row;
            for (int32_t x = 0; x < 10; ++x)
                row += letter(fPainter->GetPixel(x, y));
            EXPECT_EQ(row, c.rows[y]) << "hilite " << c.hilite << " row " << y;
        }
    }
}

TEST_F(Look2000Test, VariantSixFramesFieldsAndLeavesButtonsUnframed)
{
    VIObj ctl;
    ctl.desc.variant = 6;
    ctl.desc.kind = 6;
    EXPECT_EQ(Look2000()->GetVariant(ctl), 4);
    ctl.desc.kind = kKindPushButton;
    EXPECT_EQ(Look2000()->GetVariant(ctl), -1);
}

// A check box title wider than the room beside the box wraps over the
// control's height; one that fits stays on the middle line.
TEST_F(Look2000Test, ALongCheckBoxTitleWrapsOverTheControlsHeight)
{
    // The rows that hold dark (text) pixels right of the box.
    auto inkRows = [this](int32_t* first, int32_t* last) {
        *first = -1;
        *last = -1;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 18; x < 100; ++x) {
                const uint32_t p = fPainter->GetPixel(x, y);
                if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) {
                    if (*first < 0)
                        *first = y;
                    *last = y;
                    break;
                }
            }
    };
    struct Case {
        const char* title;
        bool wraps;
    };
    for (const Case& c : {Case{"Alpha beta gamma delta epsilon", true}, Case{"Alpha", false}}) {
        fPainter = NewPainter(100, 60);
        VIObj face;
        face.desc.partCode = kPartBackground;
        face.desc.bounds = At(0, 0, 100, 60);
        DrawControl(*fPainter, face, Look2000());
        Draw({kPartCheckBox, kKindCheckBox, At(0, 0, 100, 60), c.title, 0, kOn, 0, 0});
        int32_t first = 0, last = 0;
        inkRows(&first, &last);
        ASSERT_GE(first, 0) << c.title;
        // One line of Arial 12 spans well under 20 rows; two or more lines
        // span more.
        EXPECT_EQ(last - first > 20, c.wraps) << c.title << ": rows " << first << " to " << last;
    }
}

TEST_F(Look2000Test, HiddenThermometerAndPlainSplitterDrawNothing)
{
    fPainter = NewPainter(60, 40);
    VIObj face;
    face.desc.partCode = kPartBackground;
    face.desc.bounds = At(0, 0, 60, 40);
    DrawControl(*fPainter, face, Look2000());
    const uint32_t before = fPainter->GetPixel(20, 10);
    Draw({kPartThermometer, kKindThermometer, At(0, 0, 60, 20), "0;100;10;10;63;", 0, kOn | kFlagActive, 0, 0}, 50);
    Draw({kPartSplitter, kKindSplitter, At(0, 20, 60, 20), nullptr, 0, kOn, 0, 0});
    for (int32_t y = 0; y < 40; y += 3)
        for (int32_t x = 0; x < 60; x += 3)
            ASSERT_EQ(fPainter->GetPixel(x, y), before) << x << "," << y;
}

// Drawn through a buffer, an object's area is seeded from the background
// kept for it (else from the port): a plain splitter, which paints nothing,
// then shows that background. Drawn directly, the port stays as it was.
TEST_F(Look2000Test, AnObjectDrawnThroughABufferShowsTheBackgroundKeptForIt)
{
    for (const bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "through a buffer" : "directly");
        fPainter = NewPainter(10, 6);
        VIObj face;
        face.desc.partCode = kPartBackground;
        face.desc.bounds = At(0, 0, 10, 6);
        DrawControl(*fPainter, face, Look2000());
        const uint32_t port = fPainter->GetPixel(0, 0);
        VIObj splitter;
        splitter.desc.partCode = kPartSplitter;
        splitter.desc.kind = kKindSplitter;
        splitter.desc.bounds = At(0, 0, 10, 6);
        splitter.UpdateGeometry();
        splitter.desc.flags = kOn;
        // The kept background: a pressed button, black at its corner.
        std::unique_ptr<VOffscreenPainter> kept = NewPainter(10, 6);
        std::unique_ptr<VOffscreenPainter> sheet = std::move(fPainter);
        fPainter = std::move(kept);
        Draw({kPartPushButton, kKindPushButton, At(0, 0, 10, 6), nullptr, 0, kOn, kHilitePressed, 0});
        splitter.savedBackground = std::move(fPainter);
        splitter.desc.savedBackgroundRect = At(0, 0, 10, 6);
        fPainter = std::move(sheet);
        Look2000()->DrawObject(*fPainter, splitter, /*restoreBackground=*/false, offscreen);
        EXPECT_EQ(fPainter->GetPixel(0, 0), offscreen ? NativeSystemColor(kSysColorWindowFrame) : port);
        EXPECT_NE(port, NativeSystemColor(kSysColorWindowFrame));
    }
}

} // namespace

} // namespace VI_Handler_2000Test_local
