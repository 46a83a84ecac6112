// The classic Mac look.
#include "framework/ui/VMacLookHandler.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"

namespace {

// Side in pixels of the square drawn for radio buttons and check boxes alike.
constexpr int32_t kToggleBoxSide = 12;
constexpr int32_t kToggleBoxOffset = kLookToggleBoxOffset;
// Distance between hatch pairs. Each pair covers two neighbouring diagonals, so three of every
// five diagonals keep the background.
constexpr int32_t kHatchStep = 5;

struct IndexedColor {
    int32_t index;
    int32_t colour;
};

// Searched from the top by GetColor, and only for indexes outside the palette range; an index
// missing here yields kLookNoColor.
constexpr IndexedColor kMacColors[] = {
    {17, 0xDDDDDD}, {18, 0xDDDDDD}, {19, 0xEEEEEE}, {20, 0xEEEEEE}, {21, 0x666666}, {22, 0x666666},
    {23, 0x999999}, {24, 0xFFFFFF}, {25, 0x000000}, {26, 0x000000}, {27, 0xFFFFFF}, {28, 0x000000},
    {29, 0x888888}, {30, 0xFFCC99}, {31, 0x000000}, {32, 0xFFFFFF}, {33, 0xDDDDDD}, {34, 0x666666},
    {35, 0xFFFFFF}, {36, 0xAAFFFF}, {61, 0x000000}, {62, 0xFFCC99}, {65, 0x888888},
};

// The pressed and disabled forms count as on, so the cross stays visible in them. Mixed states are
// not on and get a grey fill instead.
bool IsOnState(int32_t state)
{
    return state == kLookStateOn || state == kLookStatePressedOn || state == kLookStateDisabledOn;
}

bool IsMixedState(int32_t state)
{
    return state == kLookStateMixed || state == kLookStatePressedMixed || state == kLookStateDisabledMixed;
}

} // namespace

const char* const VMacLookHandler::kArrowPictureNames[4] = {
    "ArrowLeftMac", "ArrowRightMac", "ArrowTopMac", "ArrowBottomMac",
};

VMacLookHandler::VMacLookHandler() = default;

VMacLookHandler::~VMacLookHandler()
{
    // The count must match the size of fArrows.
    DeletePictures(fArrows, 4);
}

VIcon* VMacLookHandler::ElementPicture(VPainter& painter, int32_t element, int32_t)
{
    // The subtraction below relies on the arrow elements running left, right, up, down without
    // gaps, in the order of kArrowPictureNames. The drop-down button borrows entry 3, the down
    // arrow. The state is ignored, so a pressed or disabled arrow gets the same picture.
    if (element < kLookElementArrowLeft || element > kLookElementDropDownButton)
        return nullptr;
    const int32_t arrow = element == kLookElementDropDownButton ? 3 : element - kLookElementArrowLeft;
    return LoadPicture(fArrows[arrow], painter, kArrowPictureNames[arrow]);
}

// Answers how many pixels the frame takes on each side: 2 for a raised or sunken button, 0 when
// neither applies and only the background was painted. The background goes first so that the edge
// lines land on top of it.
int32_t VMacLookHandler::DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height)
{
    FillButtonBackground(painter, state, x, y, width, height);
    const uint32_t light = ColorValue(kLookColorHighlightEdge);
    const uint32_t shadow = ColorValue(kLookColorShadow);
    const uint32_t black = painter.ColorOfIndex(kLookPaletteBlack);
    if (IsRaisedButtonState(element, state)) {
        DrawEdges(painter, x, y, width, height, light, black);
        // The inner shadow lies one pixel inside the outer edge. For a 20 by 10 button at (0, 0)
        // the lines start at (1, 8) with length 18 and at (18, 1) with length 8.
        HorizontalLine(painter, x + 1, y + height - 2, width - 2, shadow);
        VerticalLine(painter, x + width - 2, y + 1, height - 2, shadow);
        return 2;
    }
    if (IsSunkenButtonState(state)) {
        // Sunken swaps the scheme: black at the top left, light at the bottom right, and the inner
        // shadow moves to the top left.
        DrawEdges(painter, x, y, width, height, ColorValue(kLookPaletteBlack), light);
        HorizontalLine(painter, x + 1, y + 1, width - 2, shadow);
        VerticalLine(painter, x + 1, y + 1, height - 2, shadow);
        return 2;
    }
    return 0;
}

void VMacLookHandler::DrawToggleBox(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const VString* label) const
{
    const int32_t left = x + kToggleBoxOffset;
    // Centres the box in the height, rounding toward zero: a height of 17 gives an offset of 2. A
    // height below 12 lets the box stick out of the rectangle.
    const int32_t top = y + (height - kToggleBoxSide) / 2;
    if (IsMixedState(state))
        painter.SetFillColorIndex(kLookPaletteGrey3);
    else
        painter.SetFillColorIndex(kLookPaletteWhite);
    painter.FillRectXYWH(left, top, kToggleBoxSide, kToggleBoxSide);
    const int32_t frame = IsDisabledState(state) ? kLookColorGrayText : kLookPaletteBlack;
    FrameBox(painter, left, top, kToggleBoxSide, kToggleBoxSide, frame);
    // DrawLine leaves out its end point, so both ends lie one pixel beyond the box. The first
    // line's last pixel is (left + 11, top + 11), the second's is (left, top + 11). No line colour
    // is set here, so the cross takes the one in force after FrameBox.
    if (IsOnState(state)) {
        painter.DrawLine(left, top, left + kToggleBoxSide, top + kToggleBoxSide);
        painter.DrawLine(left + kToggleBoxSide - 1, top, left - 1, top + kToggleBoxSide);
    }
    DrawToggleLabel(painter, state, x, y, width, height, label);
}

// Lines rising to the right every 5 pixels in colour 21, each followed by
// one in colour 20, kept inside the rectangle.
void VMacLookHandler::DrawHatching(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0)
        return;
    // Puts the painter's clip back on return, so the narrowing below does not reach later drawing.
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VRect(x, y, width, height), true);
    // The rectangle's diagonals run from 0 to width + height - 2. The loop can step past that, and
    // the first > last test drops the excess: in a 3 by 3 rectangle diagonal 5 gives first 3 and
    // last 2.
    for (int32_t d = 0; d < width + height; d += kHatchStep) {
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t diagonal = d + k;
            painter.SetLineColor(ColorValue(k == 0 ? kLookColorShadow : kLookColorHighlightEdge));
            // The pixels (x + i, y + j) with i + j = diagonal.
            const int32_t first = diagonal - (height - 1) > 0 ? diagonal - (height - 1) : 0;
            // Together first and last keep the column within the width and the row within the
            // height. With width 10 and height 4, diagonal 10 gives 7 and 9, so the line goes from
            // (7, 3) to (10, 0) and covers (7, 3), (8, 2) and (9, 1).
            const int32_t last = diagonal < width - 1 ? diagonal : width - 1;
            if (first > last)
                continue;
            painter.DrawLine(x + first, y + diagonal - first, x + last + 1, y + diagonal - last - 1);
        }
    }
}

bool VMacLookHandler::DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    PrepareDrawing(painter);
    switch (element) {
    case kLookElementRadioButton:
    case kLookElementCheckBox:
        DrawToggleBox(painter, state, x, y, width, height, label);
        return true;
    case kLookElementGripper:
        DrawHatching(painter, x, y, width, height);
        return true;
    case kLookElementTrackFirst:
    case kLookElementTrackSecond:
        FillPatterned(painter, x, y, width, height, kPatternGray,
            ColorValue(IsPressedState(state) ? kLookColorDarkShadow : kLookColorScrollBar),
            ColorValue(kLookColorWindow));
        return true;
    case kLookElementArrowLeft:
    case kLookElementArrowRight:
    case kLookElementArrowUp:
    case kLookElementArrowDown:
    case kLookElementDropDownButton:
        DrawArrowButton(painter, element, state, x, y, width, height, /*pressedShift=*/1);
        return true;
    case kLookElementProgressFill:
        // An empty bar draws nothing but still answers true, because the element counts as
        // handled.
        if (width > 0 && height > 0) {
            painter.SetFillColorIndex(kLookPaletteGrey7);
            painter.FillRectXYWH(x, y, width, height);
        }
        return true;
    case kLookElementComboBox: {
        // A white box framed in black with a one-pixel shadow.
        if (width <= 1 || height <= 1)
            return true;
        // The box is one pixel smaller each way to leave room for the shadow. At 20 by 10 it takes
        // 19 by 9, and the shadow fills row 9 and column 19, each starting one pixel in.
        DrawWhiteBox(painter, x, y, width - 1, height - 1);
        const uint32_t black = painter.ColorOfIndex(kLookPaletteBlack);
        HorizontalLine(painter, x + 1, y + height - 1, width - 1, black);
        VerticalLine(painter, x + width - 1, y + 1, height - 1, black);
        return true;
    }
    case kLookElementComboEdit:
        // Splits the width into an edit frame, a gap of 6 pixels and a square box as wide as the
        // height. At 100 by 20 the edit frame is 74 wide and the box starts at 80. Only the edit
        // part gets the label.
        DrawElement(painter, kLookElementEditFrame, state, x, y, width - (height + 6), height, label, nullptr);
        DrawElement(painter, kLookElementComboBox, state, x + width - height, y, height, height, nullptr, nullptr);
        return true;
    case kLookElementComboText:
        DrawElement(painter, kLookElementMenuItem, state, x, y, width, height, label, nullptr);
        return true;
    case kLookElementComboCell:
        // Reserves the same room on the right as kLookElementComboEdit, so the texts line up, but
        // draws no box there.
        DrawElement(painter, kLookElementMenuItem, state, x, y, width - (height + 6), height, label, nullptr);
        return true;
    default:
        break;
    }
    // Reached only by elements without a case of their own above, since each case returns.
    if (element >= kLookElementScrollBar && element <= kLookElementColumnButton) {
        DrawWhiteBox(painter, x, y, width, height);
        return true;
    }
    return DrawClassicElement(painter, element, state, x, y, width, height, label, extra);
}

int32_t VMacLookHandler::GetColor(int32_t index) const
{
    // The palette comes first, so a kMacColors entry whose index fell inside the palette range
    // would have no effect.
    if (index >= 0 && index < kLookPaletteSize)
        return PaletteColor(index);
    for (const IndexedColor& entry : kMacColors) {
        if (entry.index == index)
            return entry.colour;
    }
    return kLookNoColor;
}

bool VMacLookHandler::GetFont(NativeDeviceContext*, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
    uint8_t* italic) const
{
    // The fonts do not depend on the device, so the context is not used.
    return GetFixedLookFont(kind, name, size, bold, italic);
}

int32_t VMacLookHandler::GetMetric(int32_t kind) const
{
    // Arrows, scroll bars, thumbs and drop-down buttons share the 16-pixel measure; a kind not
    // listed answers 0.
    switch (kind) {
    case kLookMetricArrowWidth:
    case kLookMetricScrollBarThickness:
    case kLookMetricMinimumThumb:
    case kLookMetricSmallScrollBarThickness:
    case kLookMetricDropDownWidth:
    case kLookMetricDropDownWidthSmall:
    case kLookMetricDropDownWidthList:
        return 16;
    case kLookMetricTen: return 18;
    case kLookMetricEleven: return 12;
    default: return 0;
    }
}
