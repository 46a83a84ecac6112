// The Windows 2000 look: flat grey button faces with one-pixel 3D edges,
// check boxes and radio buttons from icon resources (drawn by the look
// itself when the program's resources lack them), sunken field frames,
// progress bars of blocks, native scroll-bar pieces and caption-like
// gradients for some bevel styles. The handler of look 3, and of look 6
// since visual styles are absent on this system.
#pragma once

#include "forms/appearance/VI_Handler.h"

// The icon resources of check boxes (9018 + index), radio buttons and
// slider thumbs.
constexpr int16_t kCheckIconBase = 9018;
constexpr int16_t kHorizontalThumbIcon = 819;
constexpr int16_t kVerticalThumbIcon = 821;

class VI_Handler_2000 : public VI_Handler {
public:
    explicit VI_Handler_2000(int16_t lookId);
    ~VI_Handler_2000() override = default;

    void Initialize() override;
    void Terminate() override {}
    void GetContentRect(const VIObj& ctl, Rect* out) const override;
    bool HasHotState(const VIObj& ctl) const override;
    bool NeedsBackgroundSave(const VIObj& ctl) const override;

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
    void DrawGroupBox(VIObj& ctl) override;
    void Draw3DButton(VIObj& ctl) override;
    void DrawDial(VIObj& ctl) override;
    void DrawLine(VIObj& ctl) override;
    void DrawOval(VIObj& ctl) override;
    void DrawSplitter(VIObj& ctl) override;
    void DrawScrollBar(VIObj& ctl) override;

    bool GetStandardColor(int32_t code, RGBColor* out) const override;
    int16_t GetVariant(const VIObj& ctl) const override;
    void GetBevelContentRect(Rect* out, const VIObj& ctl, VI_BevelInfoBlock& bevel) const override;
    void DrawBevelArrow(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style) override;
    void DrawBevelFrame(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style,
        int16_t popupKind) override;
    bool SetSpecialTitleColor(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style,
        int16_t popupKind) override;

    // The icon index (0 to 14) a check box or radio button shows.
    static int32_t CheckIconIndex(const VIObj& ctl);
    // The program's colour table: 0 window frame, 1 button shadow, 2 button
    // face, 3 highlight text, 4 button text, 5 grey text, 6 button
    // highlight.
    static RGBColor TableColor(int32_t entry);

    // Gradients through pixman are always at hand here.
    bool hasGradients = true;
    uint8_t clearTypeFonts = 0;

private:
    void SetForeStd(VIObj& ctl, int32_t code) const;
    void SetBackStd(VIObj& ctl, int32_t code) const;
    RGBColor Std(int32_t code) const;
    void DrawCheckGlyph(VIObj& ctl, const Rect& box, int32_t index);
    void DrawThumbGlyph(VIObj& ctl, const Rect& r);
    void DrawTitleText(VIObj& ctl, const unsigned char* title, const Rect& r, int16_t justification);
};
