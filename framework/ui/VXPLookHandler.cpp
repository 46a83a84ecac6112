// The Windows XP look through the visual-styles theme, falling back to the
// classic Windows drawing element by element.
#include "framework/ui/VXPLookHandler.h"

#include "framework/ui/UxThemeBinding.h"

#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeSystemColors.h"

namespace {

// Parts and states of the published theme schema.
constexpr int32_t kPartEditText = 1;
// Part numbers count within one theme class, so equal values do not clash: 1 is the push button in
// the button class and the tool button in the toolbar class. A part is therefore only meaningful
// together with the class it is drawn from.
constexpr int32_t kPartPushButton = 1;
constexpr int32_t kPartRadioButton = 2;
constexpr int32_t kPartCheckBox = 3;
constexpr int32_t kPartToolbarButton = 1;
constexpr int32_t kPartToolbarSeparator = 5;
constexpr int32_t kPartToolbarSeparatorVertical = 6;
constexpr int32_t kPartRebarGripper = 1;
constexpr int32_t kPartRebarGripperVertical = 2;
constexpr int32_t kPartComboDropDown = 1;
constexpr int32_t kPartHeaderItem = 1;
constexpr int32_t kPartScrollArrow = 1;
constexpr int32_t kPartThumbHorizontal = 2;
constexpr int32_t kPartThumbVertical = 3;
constexpr int32_t kPartLowerTrackHorizontal = 4;
constexpr int32_t kPartUpperTrackHorizontal = 5;
constexpr int32_t kPartLowerTrackVertical = 6;
constexpr int32_t kPartUpperTrackVertical = 7;
constexpr int32_t kPartGripperHorizontal = 8;
constexpr int32_t kPartGripperVertical = 9;

constexpr int32_t kStateNormal = 1;
constexpr int32_t kStateHot = 2;
constexpr int32_t kStatePressed = 3;
constexpr int32_t kStateDisabled = 4;

// Each arrow direction owns four consecutive states, and the two steps below are added to its
// normal state. A pressed down arrow is 5 + 2 = 7, a disabled right arrow 13 + 3 = 16.
constexpr int32_t kArrowUpNormal = 1;
constexpr int32_t kArrowDownNormal = 5;
constexpr int32_t kArrowLeftNormal = 9;
constexpr int32_t kArrowRightNormal = 13;
constexpr int32_t kArrowPressedStep = 2;
constexpr int32_t kArrowDisabledStep = 3;

// These are compared with the fifth value of a scroll bar's extra data, which names the piece
// being pressed.
constexpr int32_t kScrollPressedFirstArrow = 1;
constexpr int32_t kScrollPressedSecondArrow = 2;
constexpr int32_t kScrollPressedThumb = 5;

// A check box's or radio button's size when the theme does not tell it.
constexpr int32_t kDefaultToggleSide = 13;
constexpr int32_t kSortTriangleRows = 5;
constexpr int32_t kSortTriangleFromRight = 14;

// The result is narrowed to 32 bits, so both bounds must fit in an int32_t. The value itself may
// be larger.
int32_t Clamp(int64_t value, int64_t low, int64_t high)
{
    return int32_t(value < low ? low : value > high ? high : value);
}

// Push buttons get no separate state for being on here, so the on states share the pressed
// picture, and a hot button looks the same whether on or off.
int32_t ButtonState(int32_t state)
{
    switch (state) {
    case kLookStateOn:
    case kLookStatePressed:
    case kLookStatePressedOn:
        return kStatePressed;
    case kLookStateHot:
    case kLookStateHotOn:
    case kLookStateHotRaised:
        return kStateHot;
    default:
        return kStateNormal;
    }
}

int32_t ToolbarState(int32_t state)
{
    switch (state) {
    // 5 and 6 carry on after the four shared states and exist for tool buttons that are on, so an
    // on button stays distinct from a pressed one.
    case kLookStateOn: return 5;
    case kLookStateHot:
    case kLookStatePressedHot:
        return kStateHot;
    case kLookStateHotOn: return 6;
    case kLookStatePressed: return kStatePressed;
    case kLookStateDisabled: return kStateDisabled;
    default: return kStateNormal;
    }
}

// Radio buttons have no mixed theme states; the mixed states draw as off.
int32_t RadioState(int32_t state)
{
    // The on states lie four above their off counterparts: pressed 3 becomes 7, disabled 4 becomes
    // 8.
    switch (state) {
    case kLookStateOn: return 5;
    case kLookStatePressed: return 3;
    case kLookStatePressedOn: return 7;
    case kLookStateDisabled: return 4;
    case kLookStateDisabledOn: return 8;
    default: return 1;
    }
}

int32_t CheckBoxState(int32_t state)
{
    // Three groups of four: off from 1, on from 5, mixed from 9. Pressed is the third of each
    // group (3, 7, 11) and disabled the fourth (4, 8, 12).
    switch (state) {
    case kLookStateOn: return 5;
    case kLookStateMixed: return 9;
    case kLookStateHot: return 2;
    case kLookStatePressed: return 3;
    case kLookStatePressedOn: return 7;
    case kLookStatePressedMixed: return 11;
    case kLookStateDisabled: return 4;
    case kLookStateDisabledOn: return 8;
    case kLookStateDisabledMixed: return 12;
    default: return 1;
    }
}

// Restores the device context's text alignment on leaving.
class TextAlignSaver {
public:
    explicit TextAlignSaver(NativeDCRef dc)
        : fDC(dc)
        , fSaved(NativeDCSetTextAlign(dc, 0))
    {
    }
    // Runs on every way out of the drawing method, early returns included. Copying is deleted
    // because a second object would restore the alignment again at a later moment.
    ~TextAlignSaver() { NativeDCSetTextAlign(fDC, fSaved); }
    TextAlignSaver(const TextAlignSaver&) = delete;
    TextAlignSaver& operator=(const TextAlignSaver&) = delete;

private:
    NativeDCRef fDC;
    uint32_t fSaved;
};

} // namespace

// --- the tables ---

bool VXPLookHandler::IsThemedElement(int32_t element)
{
    // Keep this list in step with ThemePartOf, which has an entry for each of these elements
    // except the scroll bar; that one consists of several parts and has its own drawing method.
    switch (element) {
    case kLookElementEditFrame:
    case kLookElementPushButton:
    case kLookElementToolbarButton:
    case kLookElementRadioButton:
    case kLookElementCheckBox:
    case kLookElementGripper:
    case kLookElementSeparator:
    case kLookElementDropDownButton:
    case kLookElementScrollBar:
    case 39:
    case 40:
    case 41:
        return true;
    default:
        return false;
    }
}

// Writes the three results only when it returns true, so on false the caller's variables keep
// their values. An element without state handling gets the normal state.
bool VXPLookHandler::ThemePartOf(int32_t element, int32_t state, bool wide, int32_t* themeClass, int32_t* part,
    int32_t* themeState)
{
    int32_t cls = 0, p = 0, s = kStateNormal;
    switch (element) {
    case kLookElementEditFrame:
        cls = kThemeClassEdit, p = kPartEditText, s = state == kLookStateDisabled ? kStateDisabled : kStateNormal;
        break;
    case kLookElementPushButton:
        cls = kThemeClassButton, p = kPartPushButton, s = ButtonState(state);
        break;
    case kLookElementToolbarButton:
        cls = kThemeClassToolbar, p = kPartToolbarButton, s = ToolbarState(state);
        break;
    case kLookElementRadioButton:
        cls = kThemeClassButton, p = kPartRadioButton, s = RadioState(state);
        break;
    case kLookElementCheckBox:
        cls = kThemeClassButton, p = kPartCheckBox, s = CheckBoxState(state);
        break;
    case kLookElementGripper:
        // An area wider than it is high takes the part named vertical; a square area counts as not
        // wide. The separator below follows the same rule.
        cls = kThemeClassRebar, p = wide ? kPartRebarGripperVertical : kPartRebarGripper;
        break;
    case kLookElementSeparator:
        cls = kThemeClassToolbar, p = wide ? kPartToolbarSeparatorVertical : kPartToolbarSeparator;
        break;
    case kLookElementDropDownButton:
        cls = kThemeClassComboBox, p = kPartComboDropDown;
        s = state == kLookStateDisabled ? kStateDisabled : kStateNormal;
        break;
    case 39:
    case 40:
    case 41:
        cls = kThemeClassHeader, p = kPartHeaderItem;
        s = state == kLookStatePressed ? kStatePressed : state == kLookStateHot ? kStateHot : kStateNormal;
        break;
    default:
        return false;
    }
    *themeClass = cls;
    *part = p;
    *themeState = s;
    return true;
}

int32_t VXPLookHandler::ScrollArrowState(bool vertical, bool second, bool active, bool pressed)
{
    const int32_t base = vertical ? (second ? kArrowDownNormal : kArrowUpNormal)
                                  : (second ? kArrowRightNormal : kArrowLeftNormal);
    // Inactive wins over pressed, so a bar that cannot scroll never shows a pushed arrow.
    if (!active)
        return base + kArrowDisabledStep;
    return pressed ? base + kArrowPressedStep : base;
}

// The thumb is in proportion to the page, never shorter than the minimum
// (the minimum when there is no page) nor longer than the track, and its
// place follows the value, which is taken within minimum to maximum so that
// the thumb never leaves the track.
VScrollBarLayout VXPLookHandler::LayoutScrollBar(int32_t width, int32_t height, const int32_t values[5],
    int32_t state, int32_t minimumThumb)
{
    VScrollBarLayout layout;
    layout.vertical = height > width;
    const int32_t length = layout.vertical ? (height > 0 ? height : 0) : (width > 0 ? width : 0);
    const int32_t thickness = layout.vertical ? (width > 0 ? width : 0) : (height > 0 ? height : 0);
    // The arrows are square until the bar gets too short, then they share its length. A bar 100
    // long and 16 thick has arrows of 16 and a track of 68; one 20 long has arrows of 10 and no
    // track.
    layout.arrowLength = thickness < length / 2 ? thickness : length / 2;
    layout.trackStart = layout.arrowLength;
    layout.trackLength = length - 2 * layout.arrowLength;
    const int64_t minimum = values[0];
    // Taken in 64 bits, since the difference of two 32-bit limits can exceed 32 bits.
    const int64_t range = int64_t(values[1]) - minimum;
    // A range below 1 leaves nothing to scroll. Requiring at least 1 also keeps the division for
    // the offset away from zero and the limits for the value in order.
    layout.active = range >= 1 && state != kLookStateDisabled;
    if (!layout.active || layout.trackLength <= 0)
        return layout;
    const int64_t page = values[3] > 0 ? values[3] : 0;
    // With a track of 68, a page of 50 and a range of 100 the thumb is 68 * 50 / 150 = 22, rounded
    // down.
    int64_t thumb = page == 0 ? minimumThumb : int64_t(layout.trackLength) * page / (page + range);
    if (thumb < minimumThumb)
        thumb = minimumThumb;
    // Capping comes after the minimum, so a short track wins: a minimum of 8 on a track of 6 gives
    // a thumb of 6.
    thumb = Clamp(thumb, 0, layout.trackLength);
    const int64_t value = Clamp(values[2], minimum, values[1]);
    // The thumb travels only over the track it does not cover. With track 68, thumb 22 and a value
    // halfway through the range the offset is 46 / 2 = 23; at the maximum it is 46 and the thumb
    // ends exactly at the track's end.
    const int64_t offset = (int64_t(layout.trackLength) - thumb) * (value - minimum) / range;
    layout.thumbStart = layout.trackStart + int32_t(offset);
    layout.thumbLength = int32_t(thumb);
    return layout;
}

// --- drawing ---

bool VXPLookHandler::DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    // DrawThemed returns false only before it has painted anything, so the classic drawing never
    // lands on top of a half-drawn themed element.
    if (IsThemedElement(element) && IsAppThemed() != 0
        && DrawThemed(painter, element, state, x, y, width, height, label, extra))
        return true;
    return VWinLookHandler::DrawElement(painter, element, state, x, y, width, height, label, extra);
}

bool VXPLookHandler::DrawThemed(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr)
        return false;
    PrepareDrawing(painter);
    // Must be a named object: it has to live until the method returns, so that the labels are also
    // drawn with the alignment set here.
    TextAlignSaver alignment(dc);
    RECT bounds;
    // The theme draws straight on the device context and needs the mapped rectangle; the fills and
    // labels go through the painter and keep using x, y, width and height.
    painter.MapRect(x, y, width, height, &bounds.left, &bounds.top, &bounds.right, &bounds.bottom);
    // Has to come before the table look-up, which knows no scroll bar and would send it to the
    // classic look.
    if (element == kLookElementScrollBar)
        return DrawThemedScrollBar(dc, state, bounds, extra);

    int32_t themeClass = 0, part = 0, themeState = 0;
    if (!ThemePartOf(element, state, width > height, &themeClass, &part, &themeState))
        return false;
    if (!fTheme.OpenClass(nullptr, themeClass))
        return false;
    // The face colour shows wherever the theme paints nothing of the button. Filling waits until
    // the class is open, because after this point the method no longer returns false.
    if (element == kLookElementToolbarButton)
        FillBox(painter, x, y, width, height, kLookColorFace);
    RECT rect = bounds;
    SIZE size = {0, 0};
    const bool sized = fTheme.GetThemePartSize(dc, part, themeState, &bounds, kThemeSizeDraw, &size) == kThemeOk;
    switch (element) {
    case kLookElementRadioButton:
    case kLookElementCheckBox:
        if (!sized)
            size = {kDefaultToggleSide, kDefaultToggleSide};
        // The box sits at the left edge, centred in height: 13 high in an area of 20 it starts 3
        // below the top. Without this the theme would be given the whole area, label included.
        rect.top = bounds.top + (bounds.bottom - bounds.top - size.cy) / 2;
        rect.right = bounds.left + size.cx;
        rect.bottom = rect.top + size.cy;
        break;
    case kLookElementGripper:
        // The gripper keeps the full length of the area and is cut to the theme's own thickness;
        // when the size is not known it fills the area.
        if (sized && width > height)
            rect.bottom = bounds.top + size.cy;
        else if (sized)
            rect.right = bounds.left + size.cx;
        break;
    default:
        break;
    }
    // A failed theme drawing leaves the area as it was: the labels follow
    // either way, as they do with the classic look.
    (void)fTheme.DrawThemeBackground(dc, part, themeState, &rect, nullptr);
    // Pairs with the successful OpenClass above; no return may be put between the two.
    fTheme.RestoreClass();

    switch (element) {
    case kLookElementEditFrame:
        // The qualified call goes directly to the classic drawing and bypasses this class's
        // override. The text is inset by 2 at the left and 1 at top and bottom, but reaches the
        // right edge: an area 100 x 20 at the origin gives 2 to 100 across and 1 to 19 down.
        VWinLookHandler::DrawElement(painter, kLookElementTextCell, state, x + 2, y + 1, width - 2, height - 2,
            label, nullptr);
        break;
    case kLookElementPushButton:
    case kLookElementToolbarButton:
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, kLookLabelCurrentFont,
            state == kLookStateMixed || state == kLookStateDisabled ? kLookColorGrayText : kLookColorWindowText);
        break;
    case kLookElementRadioButton:
    case kLookElementCheckBox:
        DrawToggleLabel(painter, state, x, y, width, height, label);
        break;
    case 39:
    case 40:
    case 41:
        DrawSortTriangle(painter, x, y, width, height, extra);
        break;
    default:
        break;
    }
    return true;
}

bool VXPLookHandler::DrawThemedScrollBar(NativeDeviceContext* dc, int32_t state, const RECT& bounds,
    const void* extra)
{
    // In order: minimum, maximum, value, page and pressed part. LayoutScrollBar uses the first
    // four, the drawing below the last.
    int32_t values[5];
    for (int32_t i = 0; i < 5; ++i)
        values[i] = ExtraValue(extra, i);
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    // Must be the same test as in LayoutScrollBar, or the pieces would be laid along the wrong
    // axis. A square bar is horizontal in both.
    const bool vertical = height > width;
    const VScrollBarLayout layout = LayoutScrollBar(width, height, values, state,
        NativeSystemMetric(vertical ? kSysMetricVThumbHeight : kSysMetricHThumbWidth));
    if (!fTheme.OpenClass(nullptr, kThemeClassScrollBar))
        return false;
    // Turns a stretch along the bar, counted from its start, into a device rectangle over the full
    // thickness. In a vertical bar with its top at 10, start 16 and length 68 give 26 to 94.
    auto piece = [&](int32_t start, int32_t length) {
        return vertical ? RECT{bounds.left, bounds.top + start, bounds.right, bounds.top + start + length}
                        : RECT{bounds.left + start, bounds.top, bounds.left + start + length, bounds.bottom};
    };
    auto draw = [&](int32_t part, int32_t themeState, const RECT& rect) {
        // A piece the theme cannot draw stays undrawn; the others still go.
        (void)fTheme.DrawThemeBackground(dc, part, themeState, &rect, nullptr);
    };
    // A piece looks pressed only when the state says so and the fifth value names it; either alone
    // is not enough.
    const bool pressedDown = state == kLookStatePressed;
    const int32_t pressedPart = values[4];
    const int32_t length = vertical ? height : width;
    const int32_t thickness = vertical ? width : height;

    draw(kPartScrollArrow,
        ScrollArrowState(vertical, false, layout.active, pressedDown && pressedPart == kScrollPressedFirstArrow),
        piece(0, layout.arrowLength));
    draw(kPartScrollArrow,
        ScrollArrowState(vertical, true, layout.active, pressedDown && pressedPart == kScrollPressedSecondArrow),
        piece(length - layout.arrowLength, layout.arrowLength));

    const int32_t lowerPart = vertical ? kPartLowerTrackVertical : kPartLowerTrackHorizontal;
    const int32_t upperPart = vertical ? kPartUpperTrackVertical : kPartUpperTrackHorizontal;
    // No thumb means an inactive bar or no room for one: the track, if there is any, is drawn as a
    // single piece, and the class must be restored on this exit too.
    if (layout.thumbLength == 0) {
        if (layout.trackLength > 0)
            draw(lowerPart, kStateNormal, piece(layout.trackStart, layout.trackLength));
        fTheme.RestoreClass();
        return true;
    }
    // The lower part covers the track before the thumb, the upper part the rest. For a track from
    // 16 to 84 and a thumb from 39 to 61 both are 23 long; at either end of the range one is 0 and
    // is skipped.
    const int32_t before = layout.thumbStart - layout.trackStart;
    const int32_t thumbEnd = layout.thumbStart + layout.thumbLength;
    const int32_t after = layout.trackStart + layout.trackLength - thumbEnd;
    if (before > 0)
        draw(lowerPart, kStateNormal, piece(layout.trackStart, before));
    if (after > 0)
        draw(upperPart, kStateNormal, piece(thumbEnd, after));

    const RECT thumb = piece(layout.thumbStart, layout.thumbLength);
    const int32_t gripperPart = vertical ? kPartGripperVertical : kPartGripperHorizontal;
    SIZE gripper = {0, 0};
    const bool gripperSized =
        fTheme.GetThemePartSize(dc, gripperPart, kStateNormal, &thumb, kThemeSizeDraw, &gripper) == kThemeOk;
    const bool thumbPressed = pressedPart == kScrollPressedThumb && pressedDown;
    // The thumb goes before its gripper, which would otherwise be painted over.
    draw(vertical ? kPartThumbVertical : kPartThumbHorizontal, thumbPressed ? kStatePressed : kStateNormal, thumb);
    const int32_t gripperAcross = vertical ? gripper.cx : gripper.cy;
    // The gripper may exceed the bar's thickness by up to 3 pixels: on a bar 16 thick one of 19 is
    // drawn, one of 20 is left out.
    if (gripperSized && gripperAcross < thickness + 4) {
        const int32_t left = thumb.left + (thumb.right - thumb.left - gripper.cx) / 2;
        const int32_t top = thumb.top + (thumb.bottom - thumb.top - gripper.cy) / 2;
        draw(gripperPart, kStateNormal, RECT{left, top, left + gripper.cx, top + gripper.cy});
    }
    fTheme.RestoreClass();
    return true;
}

void VXPLookHandler::DrawSortTriangle(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    const void* extra) const
{
    const int32_t flags = ExtraValue(extra, 0);
    // Bit 0 asks for the upward triangle and bit 1 for the downward one; with neither the header
    // item stays plain, and with both up wins.
    if ((flags & 3) == 0)
        return;
    PrepareDrawing(painter);
    // In an item 100 wide and 20 high the triangle is placed at 86 across and (20 - 5) / 2 = 7
    // down.
    DrawTriangle(painter, x + width - kSortTriangleFromRight, y + (height - kSortTriangleRows) / 2, kSortTriangleRows,
        (flags & 1) != 0 ? Direction::kUp : Direction::kDown, ColorValue(kLookColorShadow));
}

// --- metrics ---

int32_t VXPLookHandler::GetMetric(int32_t kind) const
{
    // Asked anew on each call, so the answers follow the theme being switched on or off; callers
    // should not mix values obtained before and after such a change. Kinds not listed take the
    // classic value in both cases.
    if (IsAppThemed() != 0) {
        switch (kind) {
        case kLookMetricWholeScrollBar: return 1;
        case kLookMetricEleven: return 14;
        case kLookMetricGridRow: return 20;
        default: break;
        }
    }
    return VWinLookHandler::GetMetric(kind);
}
