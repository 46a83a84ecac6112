// A look handler: one platform appearance that draws control descriptions
// and makes the trackers that follow the mouse on them. The base class
// draws what every look draws alike (the boolean pair, bevel buttons, tab
// controls, combo boxes, button grids, titles, gauge scales, colour
// resolution) and inverts the bounds for every part a look does not draw
// itself. Handlers are made once by the look manager and keep no state per
// control.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VIObj;
class VI_BevelInfoBlock;
class VI_TabInfoBlock;
class VI_ThermoRulerInfo;
class VI_Tracker;
class VLookHandler;
class VPainter;

// Arrow directions of DrawArrowButton and DrawChevron.
constexpr int16_t kArrowUp = 0;
constexpr int16_t kArrowDown = 1;
constexpr int16_t kArrowRight = 2;
constexpr int16_t kArrowLeft = 3;

// Look ids (the palette family of a handler).
constexpr int16_t kLookIdMacOS = 1;
constexpr int16_t kLookIdWindows311 = 2;
constexpr int16_t kLookIdWindows2000 = 3;
constexpr int16_t kLookIdPlatinum = 4;

class VI_Handler : public VObject {
public:
    explicit VI_Handler(int16_t lookId);
    VI_Handler(const VI_Handler&) = delete;
    VI_Handler& operator=(const VI_Handler&) = delete;
    ~VI_Handler() override = default;

    // The labels a design view attaches to drawing objects (AttachLabels)
    // and the spare hooks and queries no look answers differently have no
    // slots here: only the form editor would call them, and it is not part
    // of this program. No look keeps a hidden text-edit frame either:
    // titles are measured and drawn through the drawing context.
    virtual void Initialize() {}
    virtual void Terminate() {}
    virtual void Draw(VIObj& ctl);
    virtual int16_t GetHalfHeight(const VIObj& ctl) const;
    virtual void DrawHook(VIObj& /*ctl*/, int32_t /*a*/, int32_t /*b*/) {}
    virtual void GetContentRect(const VIObj& ctl, Rect* out) const;
    virtual void ApplyColors(VIObj& ctl);
    virtual void GetColors(const VIObj& ctl, RGBColor* fore, RGBColor* back) const;
    virtual bool IsButtonPart(const VIObj& ctl) const;
    virtual void GetDrawRect(const VIObj& ctl, Rect* out) const;
    virtual bool HasHotState(const VIObj& /*ctl*/) const { return false; }
    virtual bool PrintsThroughOffscreen(const VIObj& /*ctl*/) const { return false; }
    virtual bool DrawsThroughOffscreen(const VIObj& /*ctl*/) const { return false; }
    virtual bool NeedsBackgroundSave(const VIObj& ctl) const;
    virtual Rect GetRect(const VIObj& ctl) const;
    virtual void GetTitleOffset(const VIObj& /*ctl*/, int16_t* dh, int16_t* dv) const
    {
        *dh = 0;
        *dv = 0;
    }

    // --- the part drawings (base: invert the bounds) ---
    virtual void DrawBackgroundPart(VIObj& ctl);
    virtual void DrawPushButton(VIObj& ctl);
    virtual void DrawCheckOrRadio(VIObj& ctl);
    virtual void DrawAreaFrame(VIObj& ctl);
    virtual void DrawRectangle(VIObj& ctl);
    virtual void DrawRoundRect(VIObj& ctl);
    virtual void DrawThermometer(VIObj& ctl);
    virtual void DrawRuler(VIObj& ctl);
    virtual void DrawTabControl(VIObj& ctl);
    virtual void DrawButtonGrid(VIObj& ctl);
    virtual void DrawComboBox(VIObj& ctl);
    virtual void DrawPopupMenu(VIObj& ctl);
    virtual void DrawGroupBox(VIObj& ctl);
    virtual void Draw3DButton(VIObj& ctl);
    virtual void DrawDial(VIObj& ctl);
    virtual void DrawLine(VIObj& ctl);
    virtual void DrawBooleanPair(VIObj& ctl);
    virtual void DrawOval(VIObj& ctl);
    virtual void DrawSplitter(VIObj& ctl);
    virtual void DrawScrollBar(VIObj& /*ctl*/) {}
    virtual void DrawBevelButton(VIObj& ctl);

    // Draws a title clipped to rect: justification 9 right, 11 centred,
    // else left; vertically centred on one line.
    virtual void DrawTitle(VIObj& ctl, const unsigned char* chars, int32_t length, const Rect& rect,
        int16_t justification, bool fit);
    // Tab controls: the click's result (the tab chosen, -1 for none) and
    // the row's layout.
    virtual int32_t TabClick(VIObj& ctl, Point point);
    // A row with scroll arrows moves on until the chosen tab is clear of
    // them.
    virtual void LayoutTabs(VIObj& ctl);
    // A standard colour (-1 to -6) of the look; false without one.
    virtual bool GetStandardColor(int32_t /*code*/, RGBColor* /*out*/) const { return false; }
    // The palette of this look's colour indexes (base: look 3's).
    virtual const VLookHandler* GetPalette() const;
    virtual bool GetGridCellRect(const Rect& rect, int32_t cell, int32_t columns, int32_t rows, Rect* out) const;
    virtual int32_t FindGridCell(const Rect& rect, int32_t columns, int32_t rows, int32_t defaultCell,
        Point point) const;
    virtual bool DrawGridCell(VIObj& ctl, const Rect& rect, int32_t cell, int32_t columns, int32_t rows,
        bool pressed);
    virtual void DrawPressedShift(VIObj& ctl);
    virtual VI_Tracker* NewTracker(VIObj& ctl);
    virtual int16_t GetVariant(const VIObj& ctl) const;
    virtual void GetBevelContentRect(Rect* out, const VIObj& ctl, VI_BevelInfoBlock& bevel) const;
    virtual void DrawBevelArrow(VIObj& /*ctl*/, const Rect& /*rect*/, int32_t /*state*/, bool /*enabled*/,
        int16_t /*style*/)
    {
    }
    virtual void DrawBevelFrame(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style,
        int16_t popupKind);
    virtual bool SetSpecialTitleColor(VIObj& /*ctl*/, const Rect& /*rect*/, int32_t /*state*/, bool /*enabled*/,
        int16_t /*style*/, int16_t /*popupKind*/)
    {
        return false;
    }

    // --- the one way a description is drawn ---
    void DrawObject(VPainter& painter, VIObj& ctl, bool restoreBackground, bool forceOffscreen);
    // Redraws during tracking, in the painter the description is drawn into.
    void Redraw(VIObj& ctl, bool restoreBackground);

    // --- colours ---
    // False (out unchanged) for codes -6 to -1 that the look does not
    // answer.
    bool ResolveColorCode(int32_t code, RGBColor* out, bool printing) const;
    RGBColor PaletteColor(int32_t index) const;
    void SetForeFromPalette(VIObj& ctl, int32_t index) const;
    void SetBackFromPalette(VIObj& ctl, int32_t index) const;
    static void BlendForeWithBack(VIObj& ctl);
    // The foreground from a colour code (unchanged when unresolved).
    void SetForeFromCode(VIObj& ctl, int32_t code) const;
    void SetBackFromCode(VIObj& ctl, int32_t code) const;

    // --- shared drawing ---
    void DrawArrowButton(VIObj& ctl, const Rect& rect, int16_t direction, bool enabled);
    static void DrawChevron(VIObj& ctl, const Rect& rect, int16_t direction);
    static void DrawTriangleArrow(VIObj& ctl, const Rect& rect, int32_t size, bool fill);
    // The title colour of a bevel button (Part of the base bevel drawing).
    void DrawTitleColor(VIObj& ctl, bool enabled, bool special);
    // A group box as an etched frame (palette colours 21 and 20) whose top
    // edge gives way to the title, 7 pixels in from the side its
    // justification names.
    void DrawEtchedGroupBox(VIObj& ctl);
    // Where a group box's title stands: the title area between the box's
    // corners, the title's left end and width (0 without a title), and the
    // frame's top line, half a text line down.
    struct GroupBoxTitle {
        int32_t areaLeft;
        int32_t areaRight;
        int32_t start;
        int32_t width;
        int32_t lineHeight;
        int32_t frameTop;
    };
    GroupBoxTitle GroupBoxTitleOf(VIObj& ctl);
    // Draws the title in the control's colours, clipped to the title area.
    void DrawGroupBoxTitle(VIObj& ctl, const GroupBoxTitle& title);
    // The ticks and labels of a thermometer or ruler.
    void DrawScale(VIObj& ctl, VI_ThermoRulerInfo& info, int32_t offset, bool hideLabels, bool thumbAdjust);

    int16_t LookId() const { return lookId; }
    // The boolean pair's two labels (Pascal, 64 bytes each): the title's
    // first 63 characters split at the first ";", an empty title's items
    // 1 and 2 of string list 145; false without labels.
    static bool BooleanLabels(const VIObj& ctl, unsigned char* first, unsigned char* second);
    // A combo box form object's pop-up part, which that object draws itself
    // (its own edit field over the pop-up).
    static bool IsHiddenCombo(const VIObj& ctl);

    int16_t lookId;

protected:
    // One pass of the tab row's layout from its first visible tab.
    void LayoutTabRow(VIObj& ctl, VI_TabInfoBlock* t);
    // The cut edge of the last visible tab when the scroll arrows cover it:
    // 3-pixel strokes every 3 rows, zigzagging left of the arrows, in the
    // current colour.
    static void DrawTabCutEdge(VIObj& ctl, const VI_TabInfoBlock& t);

    // The Windows-palette colour of an index for the given look family.
    static RGBColor LookPaletteColor(int16_t lookId, int32_t index);
};

// The average of two colours, channel by channel.
RGBColor AverageColor(const RGBColor& a, const RGBColor& b);
// Rect helpers.
Rect InsetRect(const Rect& r, int32_t dh, int32_t dv);
Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Whether the control takes clicks (its enabled flag).
bool ControlEnabled(const VIObj& ctl);
