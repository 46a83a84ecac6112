// The Platinum look (looks 4 and 5): light-grey controls with cut corners,
// pixel-exact bevels in a ramp of greys, lavender accents for focus rings
// and indicators. Check boxes and radio buttons show the icons 880 to 897
// of the program's resources, drawn by the look itself when the resources
// lack them. Controls with a colour of their own take tints of it (its hue
// and saturation at the ramp's lightness).
#pragma once

#include "forms/appearance/VI_Handler.h"

class VI_ThermoRulerInfo;

// The glyph icons: radio buttons 880 to 885, check boxes 886 to 891,
// the mixed states 892 to 897.
constexpr int16_t kPlatinumGlyphBase = 880;

struct VI_HSL {
    uint16_t hue = 0;
    uint16_t saturation = 0;
    uint16_t lightness = 0;
};

void RGBToHSL(const RGBColor& colour, VI_HSL* out);
void HSLToRGB(const VI_HSL& hsl, RGBColor* out);
// Hue (0 to 1), saturation and value (the largest component / 255) of a
// colour whose components run 0 to 255, and back (each component x 255 +
// 0.5, truncated). The form editor's colour choices use them.
struct VI_HSV {
    double hue = 0;
    double saturation = 0;
    double value = 0;
};
struct VI_RGB8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
void RGBToHSV(const VI_RGB8& colour, VI_HSV* out);
void HSVToRGB(const VI_HSV& hsv, VI_RGB8* out);
// Ramp index 0 black, 1 white, 2 to 15 the greys (16 - n) x 0x1111.
RGBColor PlatinumRamp(int32_t index);
// The base colour's hue and saturation at the ramp entry's lightness.
RGBColor TintFromRamp(int32_t index, const RGBColor& base);
// A tint of the base at the given 16-bit lightness.
RGBColor TintAtLightness(uint16_t lightness, const RGBColor& base);
RGBColor GetAccentColor(int32_t index);

class VI_Handler_Platinum : public VI_Handler {
public:
    explicit VI_Handler_Platinum(int16_t lookId = kLookIdPlatinum);

    void GetContentRect(const VIObj& ctl, Rect* out) const override;
    void DrawBackgroundPart(VIObj& ctl) override;
    void DrawPushButton(VIObj& ctl) override;
    void DrawCheckOrRadio(VIObj& ctl) override;
    void DrawAreaFrame(VIObj& ctl) override;
    void DrawRectangle(VIObj& ctl) override;
    void DrawRoundRect(VIObj& ctl) override;
    void DrawThermometer(VIObj& ctl) override;
    void DrawRuler(VIObj& ctl) override;
    void DrawButtonGrid(VIObj& ctl) override;
    void DrawPopupMenu(VIObj& ctl) override;
    void DrawComboBox(VIObj& ctl) override;
    void DrawGroupBox(VIObj& ctl) override;
    void Draw3DButton(VIObj& ctl) override;
    void DrawDial(VIObj& ctl) override;
    void DrawLine(VIObj& ctl) override;
    void DrawOval(VIObj& ctl) override;
    void DrawSplitter(VIObj& ctl) override;
    void DrawScrollBar(VIObj& /*ctl*/) override {}
    void DrawTabControl(VIObj& ctl) override;
    void LayoutTabs(VIObj& ctl) override;
    bool GetGridCellRect(const Rect& rect, int32_t cell, int32_t columns, int32_t rows, Rect* out) const override;
    int32_t FindGridCell(const Rect& rect, int32_t columns, int32_t rows, int32_t defaultCell,
        Point point) const override;
    bool DrawGridCell(VIObj& ctl, const Rect& rect, int32_t cell, int32_t columns, int32_t rows,
        bool pressed) override;
    bool GetStandardColor(int32_t code, RGBColor* out) const override;
    int16_t GetVariant(const VIObj& ctl) const override;

    // The glyph icon id of a check box or radio button in its state.
    static int16_t GlyphIconId(const VIObj& ctl);
    // The outline with cut corners (code 4 and 5: one pixel, 8: two,
    // 11: three, else the code itself).
    static void FrameCutCorners(VIObj& ctl, const Rect& rect, int32_t corner);

    // The look's etched graduations and labels of thermometers and rulers
    // (in place of the base's scale): labelStep intervals from min in
    // steps of step, the scale shortened by 8 pixels at each end for
    // rulers and by 2 for thermometers.
    void DrawEtchedScale(VIObj& ctl, const VI_ThermoRulerInfo& info, bool ruler);

private:
    void DrawGlyph(VIObj& ctl, const Rect& box, int16_t icon);
    // A ruler's thumb: a rectangle with cut corners without a scale, else a
    // pentagon pointing at the scale; its bevel and grip when enabled.
    void DrawRulerThumb(VIObj& ctl, const Rect& thumb, bool vertical, bool scale, bool otherSide, bool enabled,
        const RGBColor colours[6]);
    void DrawPopupButton(VIObj& ctl, const Rect& r, bool arrowOnly);
};
