// The control sheet the look tests draw: every control kind and part in
// its states (push buttons normal, pressed, disabled, default and focused;
// check boxes and radio buttons in their values; the boolean pair; area
// frames; drawing objects; group box, combo box and pop-up menus; bevel
// buttons from their parameter strings; tab controls, one that fits and
// one with more tabs than fit; gauges with their scales; a button grid)
// drawn by one look onto an offscreen painter, and its comparison with a
// golden image tests/data/NAME.png.
#pragma once

#include "LookTestSupport.h"
#include "PngTestSupport.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include <cstring>
#include <string>

class ControlSheetTest : public LookTest {
protected:
    // The sheets are drawn the same on every run: no pixel may differ beyond
    // the pixels a look's golden image is known to differ in (its case names
    // them and says why).
    static constexpr ImageTolerance kSheetTolerance = kDrawingTolerance;
    static constexpr int32_t kSheetWidth = 480;
    static constexpr int32_t kSheetHeight = 520;

    struct Spec {
        int16_t part;
        uint8_t kind;
        Rect bounds;
        const char* title;
        int32_t value;
        uint8_t flags;
        int32_t hilite;
        int16_t variant;
    };

    // One control drawn by the sheet's look.
    void Draw(const Spec& spec, double realValue = 0, VI_TabInfoBlock* tabs = nullptr)
    {
        VIObj ctl;
        ctl.desc.partCode = spec.part;
        ctl.desc.kind = spec.kind;
        ctl.desc.bounds = spec.bounds;
        ctl.UpdateGeometry();
        if (spec.title != nullptr)
            ctl.SetTitleCString(spec.title);
        ctl.desc.value = spec.value;
        ctl.desc.flags = spec.flags;
        ctl.hiliteState = spec.hilite;
        ctl.desc.variant = spec.variant;
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
        ctl.desc.realValue = realValue;
        if (tabs != nullptr) {
            ctl.desc.extra = tabs;
            ctl.desc.partCode = kPartTabControl;
        }
        DrawControl(*fPainter, ctl, fLook);
    }

    // The sheet down to the button grid, by the look. The Platinum scales
    // count their intervals in the fourth setting, the others the value
    // between two labels.
    void DrawSheet(VI_Handler* look, bool platinumScales)
    {
        constexpr uint8_t on = kFlagEnabled;
        fLook = look;
        fPainter = NewPainter(kSheetWidth, kSheetHeight);
        {
            VIObj face;
            face.desc.partCode = kPartBackground;
            face.desc.bounds = At(0, 0, kSheetWidth, kSheetHeight);
            face.desc.backColorCode = -2;
            DrawControl(*fPainter, face, fLook);
        }
        // Push buttons.
        Draw({kPartPushButton, kKindPushButton, At(8, 8, 84, 24), "Normal", 0, on, 0, 0});
        Draw({kPartPushButton, kKindPushButton, At(100, 8, 84, 24), "Pressed", 0, on, kHilitePressed, 0});
        Draw({kPartPushButton, kKindPushButton, At(192, 8, 84, 24), "Disabled", 0, 0, 0, 0});
        Draw({kPartPushButton, kKindPushButton, At(284, 8, 84, 24), "Default", 0, on | kFlagDefault, 0, 0});
        Draw({kPartPushButton, kKindPushButton, At(376, 8, 84, 24), "Focused", 0, on | kFlagFocused, 0, 0});
        // Check boxes and radio buttons.
        Draw({kPartCheckBox, kKindCheckBox, At(8, 40, 90, 18), "Off", 0, on, 0, 0});
        Draw({kPartCheckBox, kKindCheckBox, At(100, 40, 90, 18), "On", 1, on, 0, 0});
        Draw({kPartCheckBox, kKindCheckBox, At(192, 40, 90, 18), "Mixed", 2, on | kFlagThreeState, 0, 0});
        Draw({kPartCheckBox, kKindCheckBox, At(284, 40, 90, 18), "Pressed", 0, on, kHilitePressed, 0});
        Draw({kPartCheckBox, kKindCheckBox, At(376, 40, 90, 18), "Focused", 1, on | kFlagFocused, 0, 0});
        Draw({kPartRadioButton, kKindRadioButton, At(8, 62, 90, 18), "Radio", 0, on, 0, 0});
        Draw({kPartRadioButton, kKindRadioButton, At(100, 62, 90, 18), "Chosen", 1, on, 0, 0});
        Draw({kPartRadioButton, kKindRadioButton, At(192, 62, 90, 18), "Greyed", 1, 0, 0, 0});
        Draw({kPartBooleanPair, kKindField, At(284, 62, 180, 18), "Yes;No", 1, on, 0, 0});
        // Area frames: plain, dotted, raised, field, etched, 3D.
        const int16_t variants[] = {1, 2, 3, 4, 4, 5};
        const uint8_t kinds[] = {0, 0, 2, 0, 2, 0};
        for (int32_t i = 0; i < 6; ++i)
            Draw({kPartAreaFrame, kinds[i], At(12 + i * 76, 92, 62, 20), nullptr, 0, on, 0, variants[i]});
        // Drawing objects.
        Draw({kPartRectangle, 2, At(8, 126, 52, 30), nullptr, 0, on, 0, 3});
        Draw({kPartRectangle, 2, At(66, 126, 52, 30), nullptr, 0, on, 0, 4});
        Draw({kPartRectangle, 2, At(124, 126, 52, 30), nullptr, 0, on, 0, 5});
        Draw({kPartRoundRect, 3, At(182, 126, 52, 30), nullptr, 0, on, 0, 5});
        Draw({kPartOval, 4, At(240, 126, 52, 30), nullptr, 0, on, 0, 3});
        Draw({kPartOval, 4, At(298, 126, 52, 30), nullptr, 0, on, 0, 4});
        Draw({kPartOval, 4, At(356, 126, 52, 30), nullptr, 0, on, 0, 5});
        for (int16_t style = 1; style <= 5; ++style)
            Draw({kPartLine, 6, Rect{166, int16_t(8 + (style - 1) * 70), 166, int16_t(68 + (style - 1) * 70)},
                nullptr, 0, on, 0, style});
        Draw({kPartLine, 6, Rect{160, 420, 190, 420}, nullptr, 0, on, 0, 4});
        Draw({kPartLine, 6, Rect{172, 8, 190, 60}, nullptr, 0, on, 0, 1});
        // Group box, combo box, pop-up menus.
        Draw({kPartGroupBox, 20, At(70, 176, 130, 60), "Group", 0, on, 0, 0});
        Draw({kPartComboBox, kKindComboBox, At(210, 180, 120, 22), "Combo", 0, on, 0, 0});
        Draw({kPartPopupMenu, kKindDropDownList, At(340, 180, 120, 22), "Pop-up", 0, on, 0, 0});
        Draw({kPartPopupMenu, kKindDropDownList, At(340, 210, 120, 22), "Greyed", 0, 0, 0, 0});
        Draw({kPartComboBox, kKindPopupAsCombo, At(210, 210, 120, 22), "Focused", 0, on | kFlagFocused, 0, 0});
        // Bevel buttons from their parameter strings.
        Draw({kPartBevelButton, kKindBevelButton, At(8, 246, 88, 28), "Bevel;;;5;1;0;2;10;10;0;0", 0, on, 0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(100, 246, 88, 28), "Down;;;5;1;0;2;10;10;0;0", 0, on,
            kHilitePressed, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(192, 246, 88, 28), "Menu;;;5;1;0;3;10;10;0;2", 0, on,
            kHiliteActivated, 0});
        Draw({kPartBevelButton, kKindStickyBevel, At(284, 246, 88, 28), "Sticky;;;5;1;0;7;10;10;0;1", 1, on, 0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(376, 246, 88, 28), "Caption;;;5;1;0;2001;10;10;0;0", 0, on, 0,
            0});
        Draw({kPartBevelButton, kKindBevelButton, At(8, 280, 88, 28), "Plain", 0, on, 0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(100, 280, 88, 28), "Two\\lines;;;5;1;0;1970;10;10;0;0", 0, on,
            0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(192, 280, 88, 28), "Etched;;;5;1;0;1971;10;10;0;0", 0, 0, 0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(284, 280, 88, 28), "Tool;;;5;1;0;8;10;10;0;1", 1, on, 0, 0});
        Draw({kPartBevelButton, kKindBevelButton, At(376, 280, 88, 28), "Split;;;5;1;0;1969;10;10;0;2", 2, on, 0,
            0});
        // Tab controls.
        VI_TabInfoBlock three(3);
        const char* names[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
        unsigned char label[32];
        auto pascal = [&label](const char* text) {
            label[0] = uint8_t(std::strlen(text));
            std::memcpy(label + 1, text, label[0]);
            return label;
        };
        for (int32_t i = 0; i < 3; ++i)
            three.SetTab(i, pascal(names[i]), i == 1, i != 2);
        Draw({kPartTabControl, kKindTabControl, At(8, 318, 220, 70), nullptr, 0, on, 0, 0}, 0, &three);
        VI_TabInfoBlock six(6);
        for (int32_t i = 0; i < 6; ++i)
            six.SetTab(i, pascal(names[i]), i == 0, true);
        Draw({kPartTabControl, kKindTabControl, At(240, 318, 220, 70), nullptr, 0, on, 0, 0}, 0, &six);
        // Gauges with their scales.
        const bool p = platinumScales;
        Draw({kPartThermometer, kKindThermometer, At(8, 400, 180, 40), p ? "0;100;25;4;18;" : "0;100;25;25;18;", 0,
                 on | kFlagActive, 0, 0},
            40);
        Draw({kPartRuler, kKindRuler, At(200, 400, 180, 44), p ? "0;100;25;4;18;" : "0;100;25;25;18;", 0,
                 on | kFlagActive, 0, 0},
            75);
        Draw({kPartDial, kKindDial, At(390, 400, 80, 40), "0;100;", 0, on | kFlagActive, 0, 0}, 30);
        Draw({kPartThermometer, kKindThermometer, At(8, 450, 64, 66), p ? "0;100;50;2;18;" : "0;100;50;50;18;", 0,
                 on | kFlagActive, 0, 0},
            60);
        Draw({kPartRuler, kKindRuler, At(84, 450, 64, 66), p ? "0;10;5;2;19;" : "0;10;5;5;19;", 0, on | kFlagActive,
                 0, 0},
            2);
        Draw({kPartDial, kKindDial, At(390, 450, 80, 40), "0;100;", 0, 0, 0, 0});
        // A button grid.
        Draw({kPartButtonGrid, kKindButtonGrid, At(160, 454, 90, 56), "3;2", 2, on, 0, 0});
    }

    // The sheet compared with tests/data/NAME.png, which is known to differ
    // from it in knownPixels pixels; on a mismatch the rendering and the
    // difference are written to the test output folder.
    void ExpectSheetMatches(const std::string& name, int64_t knownPixels)
    {
        ImageTolerance tolerance = kSheetTolerance;
        tolerance.knownPixels = knownPixels;
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written = WriteMismatch(fPainter->GetBitmap(), expected,
                kSheetTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
        }
        const ImageComparison comparison =
            CompareWithImage(fPainter->GetBitmap(), expected, kSheetTolerance.channelDelta);
        if (!comparison.Within(tolerance)) {
            const std::string written = WriteMismatch(fPainter->GetBitmap(), expected,
                kSheetTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << comparison.differing << " of " << comparison.total
                          << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
        }
    }

    VI_Handler* fLook = nullptr;
    std::unique_ptr<VOffscreenPainter> fPainter;
};
