// A look handler: one platform look that draws the numbered interface
// elements (buttons, check boxes, edit frames, menu items, scroll-bar
// pieces, header cells ...) in a state with a painter, answers the colour of
// each interface colour index, names the interface fonts and answers a few
// pixel metrics. The base class also holds the classic Windows drawing of
// every element, which the looks share with their own colours (through the
// virtual GetColor) and pictures, and which the Mac and Platinum looks
// replace element by element.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>

class VIcon;
class VPainter;
class VString;
struct NativeDeviceContext;

// Every look places the box (or picture) of a check box or radio button
// this many pixels in from the left of the element's rectangle, the label
// after it: a caller drawing the box alone at x passes x minus this.
constexpr int32_t kLookToggleBoxOffset = 4;

// --- element numbers ---
constexpr int32_t kLookElementFace = 0;
constexpr int32_t kLookElementTwoToneLine = 1;
constexpr int32_t kLookElementGroupFrame = 2;
constexpr int32_t kLookElementTextCell = 3;
constexpr int32_t kLookElementEditFrame = 4;
constexpr int32_t kLookElementMenuTitle = 5;
constexpr int32_t kLookElementMenuItem = 6;
constexpr int32_t kLookElementMenuSeparator = 7;
constexpr int32_t kLookElementMenuItemCentred = 8;
constexpr int32_t kLookElementPushButton = 9;
constexpr int32_t kLookElementToolbarButton = 10;
constexpr int32_t kLookElementButtonLabel = 11;
constexpr int32_t kLookElementRadioButton = 12;
constexpr int32_t kLookElementCheckBox = 13;
constexpr int32_t kLookElementGripper = 14;
constexpr int32_t kLookElementSeparator = 15;
constexpr int32_t kLookElementRaisedFrame = 16;
constexpr int32_t kLookElementSunkenFrame = 17;
constexpr int32_t kLookElementEtchedRect = 18;
constexpr int32_t kLookElementTrackFirst = 19;
constexpr int32_t kLookElementTrackSecond = 20;
constexpr int32_t kLookElementThumbFirst = 21;
constexpr int32_t kLookElementThumbSecond = 22;
constexpr int32_t kLookElementNothing = 23;
constexpr int32_t kLookElementArrowLeft = 26;
constexpr int32_t kLookElementArrowRight = 27;
constexpr int32_t kLookElementArrowUp = 28;
constexpr int32_t kLookElementArrowDown = 29;
constexpr int32_t kLookElementDropDownButton = 30;
constexpr int32_t kLookElementProgressFill = 31;
constexpr int32_t kLookElementComboBox = 32;
constexpr int32_t kLookElementComboText = 33;
constexpr int32_t kLookElementComboEdit = 34;
constexpr int32_t kLookElementComboCell = 35;
constexpr int32_t kLookElementScrollBar = 36;
constexpr int32_t kLookElementPanel = 37;
constexpr int32_t kLookElementHeaderFirst = 39;
constexpr int32_t kLookElementHeaderLast = 41;
constexpr int32_t kLookElementColumnButton = 44;

// --- element states ---
constexpr int32_t kLookStateNormal = 0;
constexpr int32_t kLookStateOn = 1;
constexpr int32_t kLookStateMixed = 2;
constexpr int32_t kLookStateHot = 3;
constexpr int32_t kLookStateHotOn = 4;
constexpr int32_t kLookStateHotRaised = 5;
constexpr int32_t kLookStatePressed = -100;
constexpr int32_t kLookStatePressedOn = -99;
constexpr int32_t kLookStatePressedHot = -98;
constexpr int32_t kLookStatePressedMixed = -97;
constexpr int32_t kLookStateDisabled = -96;
constexpr int32_t kLookStateDisabledOn = -95;
constexpr int32_t kLookStateDisabledMixed = -94;
// Platinum only: the arrows of a scroll bar are not drawn.
constexpr int32_t kLookStateNoArrows = -93;

// --- colour indexes: 0 to 16 the framework palette, then the interface ---
constexpr int32_t kLookPaletteWhite = 0;
constexpr int32_t kLookPaletteGrey3 = 3;
constexpr int32_t kLookPaletteGrey7 = 7;
constexpr int32_t kLookPaletteBlack = 10;
constexpr int32_t kLookPaletteSize = 17;
constexpr int32_t kLookColorFace = 17;
constexpr int32_t kLookColorLight = 19;
constexpr int32_t kLookColorHighlightEdge = 20;
constexpr int32_t kLookColorShadow = 21;
constexpr int32_t kLookColorDarkShadow = 22;
constexpr int32_t kLookColorScrollBar = 23;
constexpr int32_t kLookColorWindowText = 25;
constexpr int32_t kLookColorWindow = 27;
constexpr int32_t kLookColorSelectedText = 28;
constexpr int32_t kLookColorGrayText = 29;
constexpr int32_t kLookColorSelection = 30;
constexpr int32_t kLookColorMenuText = 31;
constexpr int32_t kLookColorMenuSelectedText = 32;
constexpr int32_t kLookColorMenu = 33;
constexpr int32_t kLookColorMenuSelection = 34;
// The answer for an index that the look has no colour for.
constexpr int32_t kLookNoColor = -1;

// --- metric kinds ---
constexpr int32_t kLookMetricProportionalThumb = 0;
constexpr int32_t kLookMetricArrowWidth = 1;
constexpr int32_t kLookMetricScrollBarThickness = 2;
constexpr int32_t kLookMetricMinimumThumb = 3;
constexpr int32_t kLookMetricArrowsTogether = 4;
constexpr int32_t kLookMetricSmallScrollBarThickness = 5;
constexpr int32_t kLookMetricWholeScrollBar = 6;
constexpr int32_t kLookMetricDropDownWidth = 7;
constexpr int32_t kLookMetricDropDownWidthSmall = 8;
constexpr int32_t kLookMetricDropDownWidthList = 9;
constexpr int32_t kLookMetricTen = 10;
constexpr int32_t kLookMetricEleven = 11;
constexpr int32_t kLookMetricGridRow = 12;

// --- font kinds: 0 to 7 ---
constexpr int32_t kLookFontCount = 8;

// Horizontal placement of a label (it is always centred vertically).
constexpr int32_t kLookLabelLeft = 0;
constexpr int32_t kLookLabelCentre = 1;
// The font kind of a label drawn in the painter's current font.
constexpr int32_t kLookLabelCurrentFont = -1;

// The slots of the nine state pictures of a check box or radio button.
constexpr int32_t kLookStatePictureCount = 9;

class VLookHandler : public VObject {
public:
    VLookHandler() = default;
    ~VLookHandler() override = default;

    VLookHandler(const VLookHandler&) = delete;
    VLookHandler& operator=(const VLookHandler&) = delete;

    // Draws one element in the rectangle (painter units). extra is null or
    // the element's data: a 32-bit flags word for the header cells (bit 0
    // sort up, bit 1 sort down), five 32-bit values for the scroll bar
    // (minimum, maximum, value, page, pressed part). True when drawn.
    virtual bool DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
        int32_t width, int32_t height, const VString* label, const void* extra) = 0;
    // The Windows colour value (0x00BBGGRR) of a colour index, kLookNoColor
    // when the look has none.
    virtual int32_t GetColor(int32_t index) const = 0;
    // The interface font of a kind: name, size in points and the bold and
    // italic flags (each output may be null). False when the look has no
    // font of the kind. The device context, or the screen when null, gives
    // the resolution for sizes in pixels.
    virtual bool GetFont(NativeDeviceContext* dc, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
        uint8_t* italic) const = 0;
    virtual int32_t GetMetric(int32_t kind) const = 0;

    // The framework palette's colour of indexes 0 to 16, the same in every
    // look; kLookNoColor for any other index.
    static int32_t PaletteColor(int32_t index);
    // The picture slot (0 Normal, 1 Checked, 2 Mixed, 3 PushedNormal,
    // 4 PushedChecked, 5 PushedMixed, 6 DisabledNormal, 7 DisabledChecked,
    // 8 DisabledMixed) of a state; any other state uses the Normal slot.
    static int32_t PictureSlotOfState(int32_t state);
    static bool IsPressedState(int32_t state) { return state >= -100 && state <= -97; }
    static bool IsDisabledState(int32_t state) { return state >= -96 && state <= -94; }

protected:
    // --- what the looks vary ---
    // The picture of an element in a state (check boxes, radio buttons,
    // arrows), loaded on first use; null when the look draws none there.
    virtual VIcon* ElementPicture(VPainter& painter, int32_t element, int32_t state);
    // Background and bevel of a push, toolbar or column button; answers by
    // how much the bevel shrinks the label's rectangle on each side.
    virtual int32_t DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
        int32_t width, int32_t height);

    // The classic Windows drawing of an element; true in every case (an
    // unknown element is a white box framed in black). Elements made of
    // other elements draw them through the virtual DrawElement.
    bool DrawClassicElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
        int32_t width, int32_t height, const VString* label, const void* extra);

    // --- pieces of the classic drawing that the looks reuse ---
    // The text cell: fill colour 30 when pressed, else fillIndex; the label
    // left-aligned in colour 28 (pressed), 29 (disabled) or 25.
    void DrawTextCell(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const VString* label, int32_t fillIndex) const;
    // Colour 17, patterned (pattern 3 over white) in states 1, 2 (one pixel
    // inside) and -97.
    void FillButtonBackground(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height) const;
    // Whether a button is drawn raised or sunken in a state; the toolbar
    // button is flat in states 0 and -96.
    static bool IsRaisedButtonState(int32_t element, int32_t state);
    static bool IsSunkenButtonState(int32_t state);
    // A check box or radio button: the element's picture 4 pixels from the
    // left, centred vertically, and the label 20 pixels from the left.
    void DrawToggle(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label);
    void DrawToggleLabel(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const VString* label) const;
    // The arrow button's background (pressed: colour 17 framed in colour
    // 21; else a raised box).
    void DrawArrowButtonFrame(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height) const;
    // The background, then the element's picture centred: plain in states 0
    // and -100 (moved by pressedShift when pressed), greyed in state -96.
    void DrawArrowButton(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t pressedShift);
    // The fixed fonts of the Mac and Platinum looks.
    static bool GetFixedLookFont(int32_t kind, VString* name, int16_t* size, uint8_t* bold, uint8_t* italic);

    // --- drawing helpers; colours by index go through GetColor ---
    // Fill pattern 6, line pattern 6, line size 1, copy mode.
    static void PrepareDrawing(VPainter& painter);
    uint32_t ColorValue(int32_t index) const { return uint32_t(GetColor(index)); }
    void FillBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t index) const;
    void FrameBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t index) const;
    // width pixels from (x, y) to the right, or height pixels down.
    static void HorizontalLine(VPainter& painter, int32_t x, int32_t y, int32_t width, uint32_t colour);
    static void VerticalLine(VPainter& painter, int32_t x, int32_t y, int32_t height, uint32_t colour);
    // The top and left edges in one colour, then the bottom and right
    // edges (which take the corners they share) in the other.
    static void DrawEdges(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
        uint32_t topLeft, uint32_t bottomRight);
    // Fill colour 17, a black line along the bottom and right, and inside
    // it colour 20 along the top and left and colour 21 along the bottom
    // and right.
    void DrawRaisedBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const;
    // A white box (palette 0) framed in palette black.
    static void DrawWhiteBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height);
    // A pattern fill (fore colour over back colour), the fill pattern
    // solid again afterwards.
    static void FillPatterned(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
        int16_t pattern, uint32_t fore, uint32_t back);
    // A triangle of rows (or columns) 1, 3, 5 ... pixels long (count of
    // them), drawn with lines, its apex toward the direction; (left, top)
    // is the corner of its box.
    enum class Direction { kUp, kDown, kLeft, kRight };
    static void DrawTriangle(VPainter& painter, int32_t left, int32_t top, int32_t count, Direction apex,
        uint32_t colour);
    // The label through the label hook, in colour index.
    void DrawLabel(VPainter& painter, const VString* label, int32_t x, int32_t y, int32_t width, int32_t height,
        int32_t alignment, int32_t fontKind, int32_t colourIndex) const;
    // Colour 20 one pixel right and down, then colour 29.
    void DrawEngravedLabel(VPainter& painter, const VString* label, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t alignment, int32_t fontKind) const;
    // The picture through the picture hook; greyed draws its shape in
    // colour 21. Nothing for a null or empty picture.
    void DrawPicture(VPainter& painter, VIcon* picture, int32_t x, int32_t y, bool greyed) const;
    // The picture centred in the rectangle (moved by shift pixels right and
    // down).
    void DrawPictureCentred(VPainter& painter, VIcon* picture, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t shift, bool greyed) const;
    // The slot's picture, loaded by name from the application's resource
    // file on first use (an empty picture when it is missing).
    static VIcon* LoadPicture(std::unique_ptr<VIcon>& slot, VPainter& painter, const char* name);
    // Deletes the slots' pictures, first to last.
    static void DeletePictures(std::unique_ptr<VIcon>* slots, int32_t count);
    // A 32-bit value of the extra data (0 when it is null).
    static int32_t ExtraValue(const void* extra, int32_t index);

private:
    void DrawButtonElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label);
    void DrawButtonLabel(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const VString* label) const;
    void DrawMenuItem(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label) const;
    void DrawHeaderCell(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const void* extra) const;
};
