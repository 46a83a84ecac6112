// The two flat looks of the older systems: the black-and-white Mac OS look
// (look 1: rounded push buttons, black fills when pressed, grey-pattern
// dimming) and the Windows 3.1 look (look 2: three-dimensional push buttons
// in the colours of the program's colour table, segmented thermometers, a
// sunken ruler with an icon thumb). They draw everything else alike, which
// VI_Handler_Classic holds; the printer look derives from the Mac OS look.
#pragma once

#include "forms/appearance/VI_Handler.h"

// The thumb icons of the Windows 3.1 ruler.
constexpr int16_t kClassicHorizontalThumbIcon = 818;
constexpr int16_t kClassicVerticalThumbIcon = 820;

class VI_Handler_Classic : public VI_Handler {
public:
    explicit VI_Handler_Classic(int16_t lookId);

    bool IsButtonPart(const VIObj& ctl) const override;
    void DrawBackgroundPart(VIObj& ctl) override;
    void DrawCheckOrRadio(VIObj& ctl) override;
    void DrawAreaFrame(VIObj& ctl) override;
    void DrawRectangle(VIObj& ctl) override;
    void DrawRoundRect(VIObj& ctl) override;
    void DrawButtonGrid(VIObj& ctl) override;
    void DrawPopupMenu(VIObj& ctl) override;
    void DrawGroupBox(VIObj& ctl) override;
    void Draw3DButton(VIObj& ctl) override;
    void DrawDial(VIObj& ctl) override;
    void DrawLine(VIObj& ctl) override;
    void DrawOval(VIObj& ctl) override;
    void DrawSplitter(VIObj& ctl) override;
    int16_t GetVariant(const VIObj& ctl) const override;

    // The program's colour table: 0 frame, 1 shadow, 2 face, 3 highlight,
    // 4 button text, 5 dimmed text, 6 light edge.
    static RGBColor TableColor(int32_t entry);

protected:
    // Whether a check box or radio button title is drawn when it lies
    // outside the control (the Windows 3.1 look draws it always).
    virtual bool TitleAlwaysDrawn() const = 0;
    // Whether the control is erased before the glyph is drawn.
    virtual bool ErasesCheckOrRadio() const { return true; }
    // The variant that variant 6 becomes for framed kinds.
    virtual int16_t FramedVariant() const = 0;
    void DrawCenteredTitle(VIObj& ctl, const Rect& rect);
    // A disabled dial or ruler: its pixels mapped to the form background's
    // two greys (EraseRectToFormBackground).
    void GreyToFormBackground(VIObj& ctl, const Rect& rect) const;
    // The thermometer of the Mac OS look and the filled parts of its ruler.
    void DrawFlatGauge(VIObj& ctl, bool ruler);
};

class VI_Handler_MacOS : public VI_Handler_Classic {
public:
    explicit VI_Handler_MacOS(int16_t lookId = kLookIdMacOS);

    void DrawPushButton(VIObj& ctl) override;
    void DrawThermometer(VIObj& ctl) override;
    void DrawRuler(VIObj& ctl) override;
    bool GetStandardColor(int32_t code, RGBColor* out) const override;

protected:
    bool TitleAlwaysDrawn() const override { return false; }
    int16_t FramedVariant() const override { return 1; }
};

class VI_Handler_311 : public VI_Handler_Classic {
public:
    explicit VI_Handler_311(int16_t lookId = kLookIdWindows311);

    void DrawPushButton(VIObj& ctl) override;
    void DrawThermometer(VIObj& ctl) override;
    void DrawRuler(VIObj& ctl) override;
    bool GetStandardColor(int32_t code, RGBColor* out) const override;

protected:
    bool TitleAlwaysDrawn() const override { return true; }
    int16_t FramedVariant() const override { return 4; }
};
