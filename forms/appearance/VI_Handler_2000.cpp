// The Windows 2000 look. Colours come from three sources: the standard
// colours -1 to -6 (button text, face, shadow, highlight text, a fixed
// 0xAAAA grey, button highlight), the program's colour table (entries 0 to
// 6, system colours) and the look palette (indexes as the base handler
// names them).
#include "forms/appearance/VI_Handler_2000.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_BevelInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "framework/graphics/VPainter.h"
#include "platform/native/NativeEdges.h"
#include "platform/native/NativeSystemColors.h"

#include <algorithm>
#include <cstring>
#include <cmath>

namespace {

// Side of the square that holds the box or circle. DrawCheckOrRadio starts a one-line title at 16
// pixels, so 4 pixels stay free between this square and the text.
constexpr int32_t kToggleBox = 12;
// A thermometer block is 6 pixels long and the next one starts 9 pixels on, which leaves a gap of
// 3 pixels. DrawThermometer divides by the step, so it must not become 0.
constexpr int32_t kBlockLength = 6;
constexpr int32_t kBlockStep = 9;

// Native colours pack 8 bits per channel into one integer, while the drawing context works with
// RGBColor, whose channels go up to 0xFFFF. The system colours read here pass through this
// conversion before they are set.
RGBColor RefColor(uint32_t colorRef)
{
    return VIObj_DrawingContext::FromColorRef(colorRef);
}



} // namespace

VI_Handler_2000::VI_Handler_2000(int16_t id)
    : VI_Handler(id)
{
}

void VI_Handler_2000::Initialize()
{
    // The gradient routine is ours (no optional system library), and the
    // font smoothing of this system is not ClearType.
    hasGradients = true;
    // While this is 0, NeedsBackgroundSave skips its list of text-bearing kinds and decides by the
    // scroll bar test and the base handler alone.
    clearTypeFonts = 0;
}

void VI_Handler_2000::GetContentRect(const VIObj& ctl, Rect* out) const
{
    *out = InsetRect(ctl.desc.bounds, 2, 2);
    // With the inset of 2, bounds of 0, 0, 100, 20 (left, top, right, bottom) give a content
    // rectangle of 2, 3, 82, 18. The strip of 16 extra pixels is taken from the right side only.
    out->top = int16_t(out->top + 1);
    out->right = int16_t(out->right - 16);
}

bool VI_Handler_2000::HasHotState(const VIObj& ctl) const
{
    return ctl.desc.partCode == kPartBevelButton;
}

bool VI_Handler_2000::NeedsBackgroundSave(const VIObj& ctl) const
{
    // With smoothed text, the listed kinds ask for a saved background whatever the base handler
    // says. Kinds outside the list fall through to the tests below, so leaving the switch does not
    // mean a no.
    if (clearTypeFonts != 0) {
        switch (ctl.desc.kind) {
        case kKindPushButton:
        case kKindRadioButton:
        case kKindCheckBox:
        case kKindThermometer:
        case kKindRuler:
        case kKindPushButtonOther: return true;
        default: break;
        }
    }
    // The scroll bar is recognised by its part code and not by its kind, and it needs the saved
    // background whatever the font smoothing is.
    if (ctl.desc.partCode == kPartScrollBar)
        return true;
    return VI_Handler::NeedsBackgroundSave(ctl);
}

// --- colours ---

bool VI_Handler_2000::GetStandardColor(int32_t code, RGBColor* out) const
{
    // An unknown code returns false and leaves the output as it was, so a caller that ignores the
    // result must set the colour beforehand, as Std does.
    switch (code) {
    case -1: *out = RefColor(NativeSystemColor(kSysColorButtonText)); return true;
    case -2: *out = RefColor(NativeSystemColor(kSysColorButtonFace)); return true;
    case -3: *out = RefColor(NativeSystemColor(kSysColorButtonShadow)); return true;
    case -4: *out = RefColor(NativeSystemColor(kSysColorHighlightText)); return true;
    case -5: *out = RGBColor{0xAAAA, 0xAAAA, 0xAAAA}; return true;
    case -6: *out = RefColor(NativeSystemColor(kSysColorButtonHighlight)); return true;
    default: return false;
    }
}

// The entry is clamped and not rejected: a negative one reads the window frame colour and one
// above 6 reads the button highlight. The drawing code here uses 0 for frames, 1 for shadow, 2 for
// the face, 5 for disabled text and 6 for highlight.
RGBColor VI_Handler_2000::TableColor(int32_t entry)
{
    static const int32_t kTable[7] = {kSysColorWindowFrame, kSysColorButtonShadow, kSysColorButtonFace,
        kSysColorHighlightText, kSysColorButtonText, kSysColorGrayText, kSysColorButtonHighlight};
    return RefColor(NativeSystemColor(kTable[std::clamp(entry, 0, 6)]));
}

RGBColor VI_Handler_2000::Std(int32_t code) const
{
    // Black is the result for a code GetStandardColor does not know, because the return value is
    // not looked at.
    RGBColor c{0, 0, 0};
    GetStandardColor(code, &c);
    return c;
}

// The colour stays set after the call. A method that later needs the control's own text colour has
// to save it first, as DrawPushButton does, or call ApplyColors again, as DrawGroupBox does.
void VI_Handler_2000::SetForeStd(VIObj& ctl, int32_t code) const
{
    ctl.drawing.SetFore(Std(code));
}

void VI_Handler_2000::SetBackStd(VIObj& ctl, int32_t code) const
{
    ctl.drawing.SetBack(Std(code));
}

int16_t VI_Handler_2000::GetVariant(const VIObj& ctl) const
{
    // Variant 6 means that the kind decides. It becomes 4, the sunken look, for the kinds listed
    // and -1 for others, a value none of the drawing methods has a case for. DrawLine and
    // DrawSplitter read the raw variant and do not come through here.
    if (ctl.desc.variant != 6)
        return ctl.desc.variant;
    switch (ctl.desc.kind) {
    case kKindField:
    case kKindArea:
    case 6:
    case kKindBevelButton:
    case kKindButtonGrid:
    case kKindHierarchicalList:
    case kKindNone: return 4;
    default: return -1;
    }
}

// --- background, push buttons, check boxes and radio buttons ---

void VI_Handler_2000::DrawBackgroundPart(VIObj& ctl)
{
    ctl.drawing.PenNormal();
    // The face colour stays the background colour after the erase, and the foreground ends as
    // black, so whatever is drawn next starts from black on the button face.
    SetBackStd(ctl, -2);
    ctl.drawing.EraseRect(ctl.desc.bounds);
    ctl.drawing.SetFore(RGBColor{0, 0, 0});
}

void VI_Handler_2000::DrawTitleText(VIObj& ctl, const unsigned char* title, const Rect& r, int16_t justification)
{
    // Titles are Pascal strings: the first byte holds the length and the text starts at the
    // second. This test lets callers pass a missing or empty title without checking it themselves.
    if (title == nullptr || title[0] == 0)
        return;
    DrawTitle(ctl, title + 1, title[0], r, justification, false);
}

void VI_Handler_2000::DrawPushButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    // The frames below overwrite both colours. The saved foreground is put back before the title,
    // so an enabled button shows its text in the colour the caller had set.
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    d.PenNormal();
    d.SetBack(TableColor(2));
    const Rect bounds = ctl.desc.bounds;
    d.EraseRect(bounds);
    Rect r = bounds;
    const bool pressed = ctl.hiliteState == kHilitePressed;
    // This frame takes the outermost pixel, and the raised or pressed edges then move in by one:
    // bounds of 80 by 24 leave 78 by 22 for them. A button tracked outside keeps the frame but is
    // drawn raised, since it does not count as pressed.
    if ((ctl.desc.flags & kFlagDefault) != 0 || ctl.hiliteState == kHilitePressed
        || ctl.hiliteState == kHiliteTrackedOutside) {
        d.SetFore(TableColor(0));
        d.FrameRect(r);
        r = InsetRect(r, 1, 1);
    }
    // The focus frame is measured from the full bounds and not from the reduced rectangle, so it
    // stays in the same place when the default frame comes or goes. The pattern must go back to
    // solid, or the edges below would be dotted too.
    if ((ctl.desc.flags & kFlagFocused) != 0) {
        d.SetFore(TableColor(0));
        d.SetGrayPattern();
        d.FrameRect(InsetRect(bounds, 3, 3));
        d.SetSolidPattern();
    }
    // A pressed button gets one flat frame in the shadow colour in place of the light and dark
    // edges.
    if (pressed) {
        d.SetFore(TableColor(1));
        d.FrameRect(r);
    } else {
        SetForeFromPalette(ctl, 22);
        d.FrameRect(r);
        // The highlight runs over the top and left of the frame just drawn and stops one pixel
        // short of its far ends. Palette colour 22 therefore remains on the outermost right and
        // bottom lines, with the shadow lines one pixel inside them. The order matters, because
        // these lines share pixels.
        Rect inner = r;
        inner.right = int16_t(inner.right - 1);
        inner.bottom = int16_t(inner.bottom - 1);
        d.SetFore(TableColor(6));
        d.Line(inner.left, inner.top, inner.right - 1, inner.top);
        d.Line(inner.left, inner.top, inner.left, inner.bottom - 1);
        d.SetFore(TableColor(1));
        d.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2);
        d.Line(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
    }
    d.SetFore(fore);
    d.SetBack(back);
    Rect title = InsetRect(bounds, 2, 2);
    d.SetTextTransparent(true);
    d.SetBack(TableColor(2));
    if (ControlEnabled(ctl)) {
        // The title moves one pixel right and down while the button is pressed, and also while its
        // value is not 0, so a button that is switched on keeps the shifted text.
        if (ctl.desc.value != 0 || pressed)
            title = MakeRect(title.left + 1, title.top + 1, title.right + 1, title.bottom + 1);
    } else {
        // Disabled text looks engraved: a highlight copy goes down first, one pixel right and
        // below, and the grey text is drawn over it. In the other order the light copy would cover
        // parts of the grey one.
        d.SetFore(TableColor(6));
        DrawTitleText(ctl, ctl.Title(), MakeRect(title.left + 1, title.top + 1, title.right + 1, title.bottom + 1),
            kTitleJustifyCentre);
        d.SetFore(TableColor(5));
    }
    DrawTitleText(ctl, ctl.Title(), title, kTitleJustifyCentre);
}

// The icons stand in groups of three: boxes use 0 to 2 for normal, 3 to 5 for pressed and 6 to 8
// for disabled, and radio buttons repeat this from 9 with two marks each. A disabled radio button
// that is on gives 9 + 1 + 6 = 16. DrawCheckGlyph takes the number apart again, so both must
// change together.
int32_t VI_Handler_2000::CheckIconIndex(const VIObj& ctl)
{
    int32_t index;
    if (ctl.desc.partCode == kPartRadioButton)
        index = 9 + (ctl.desc.value != 0 ? 1 : 0);
    else if ((ctl.desc.flags & kFlagThreeState) != 0)
        index = std::clamp<int32_t>(ctl.desc.value, 0, 2);
    else
        index = ctl.desc.value != 0 ? 1 : 0;
    // Disabled is tested first and wins over pressed, so the two offsets are never added together.
    if (!ControlEnabled(ctl))
        index += 6;
    else if (ctl.hiliteState == kHilitePressed)
        index += 3;
    return index;
}

// The look's own image of a check-box or radio-button icon, in the
// classic scheme: a sunken box (a sunken circle for radio buttons), white
// inside (face when pressed or disabled), the mark in the button text
// colour (grey when disabled).
void VI_Handler_2000::DrawCheckGlyph(VIObj& ctl, const Rect& box, int32_t index)
{
    VIObj_DrawingContext& d = ctl.drawing;
    // This undoes CheckIconIndex. For index 16 it finds a radio button, disabled because 16 is at
    // least 15, with mark (16 - 9) % 3 = 1. For index 5 it finds a pressed box with mark 2, the
    // mixed state.
    const bool radio = index >= 9;
    const int32_t state = radio ? index - 9 : index;   // 0..8 for boxes; radio: 0,1 +3 +6
    const bool disabled = radio ? index >= 15 : index >= 6;
    const bool pressed = !disabled && (radio ? index >= 12 : index >= 3);
    const int32_t mark = radio ? (index - 9) % 3 : state % 3;
    const RGBColor shadow = Std(-3);
    const RGBColor highlight = Std(-6);
    const RGBColor dark = RefColor(NativeSystemColor(kSysColor3DDarkShadow));
    const RGBColor light = RefColor(NativeSystemColor(kSysColor3DLight));
    const RGBColor inside = disabled || pressed ? Std(-2) : RefColor(NativeSystemColor(kSysColorWindow));
    const RGBColor ink = disabled ? shadow : Std(-1);
    const int32_t l = box.left;
    const int32_t t = box.top;
    // From here on the right and bottom values name the last pixel inside the box and not the edge
    // after it, so a box from 0 to 12 has its far lines at 11.
    const int32_t r = box.right - 1;
    const int32_t b = box.bottom - 1;
    if (!radio) {
        // The inside is inset by 2 pixels to leave room for two rings: shadow and highlight on the
        // outer one, dark and light on the inner one. Each ring draws its light half second, so
        // the light colour takes the top right and bottom left corners.
        d.SetFore(inside);
        d.PaintRect(InsetRect(box, 2, 2));
        d.SetFore(shadow);
        d.Line(l, t, r - 1, t);
        d.Line(l, t, l, b - 1);
        d.SetFore(highlight);
        d.Line(l, b, r, b);
        d.Line(r, t, r, b);
        d.SetFore(dark);
        d.Line(l + 1, t + 1, r - 2, t + 1);
        d.Line(l + 1, t + 1, l + 1, b - 2);
        d.SetFore(light);
        d.Line(l + 1, b - 1, r - 1, b - 1);
        d.Line(r - 1, t + 1, r - 1, b - 1);
        if (mark == 0)
            return;
        // A check of 7 x 7 pixels, three pixels thick; mixed in grey.
        d.SetFore(mark == 2 ? shadow : ink);
        const int32_t x0 = l + 3;
        const int32_t y0 = t + 5;
        for (int32_t i = 0; i < 7; ++i) {
            // The stroke goes down for three columns and up for four. In a box at 0, 0 the columns
            // 3 to 9 have their centres at rows 5, 6, 7, 6, 5, 4 and 3, and with one pixel above
            // and below each the mark covers rows 2 to 8, inside the two rings.
            const int32_t y = i < 3 ? y0 + i : y0 + 4 - i;
            d.Line(x0 + i, y - 1, x0 + i, y + 1);
        }
        return;
    }
    d.SetFore(inside);
    d.PaintOval(InsetRect(box, 2, 2));
    d.SetFore(shadow);
    // Angles start at the top and run clockwise, as in DrawDial. The arc from -135 over 180
    // degrees covers the upper left half and the one from 45 the lower right half, which gives the
    // circle the same lighting as the box.
    d.FrameArc(box, -135, 180);
    d.SetFore(highlight);
    d.FrameArc(box, 45, 180);
    d.SetFore(dark);
    d.FrameArc(InsetRect(box, 1, 1), -135, 180);
    d.SetFore(light);
    d.FrameArc(InsetRect(box, 1, 1), 45, 180);
    if (mark == 1) {
        d.SetFore(ink);
        // Two crossing rectangles, 4 by 2 and 2 by 4 pixels, make a dot of 4 by 4 with its corners
        // left out, centred in the 12-pixel box.
        d.PaintRect(MakeRect(l + 4, t + 5, l + 8, t + 7));
        d.PaintRect(MakeRect(l + 5, t + 4, l + 7, t + 8));
    }
}

void VI_Handler_2000::DrawCheckOrRadio(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    // Saved before the glyph is drawn, since DrawCheckGlyph leaves its own colours behind. The
    // enabled title is set back to this one.
    const RGBColor fore = d.fore;
    const Rect& b = ctl.desc.bounds;
    const int32_t index = CheckIconIndex(ctl);
    // The box is centred in the height: a control 20 pixels high has it from row 4 to row 16 below
    // its top. An odd remainder is rounded down, so the box then sits nearer the top.
    const Rect box = MakeRect(b.left, b.top + (ctl.height - kToggleBox) / 2, b.left + kToggleBox,
        b.top + (ctl.height - kToggleBox) / 2 + kToggleBox);
    // The icon from the resources is preferred, and its number is the base plus the index, so the
    // resources must follow the order of CheckIconIndex. DrawCheckGlyph steps in when the icon
    // does not load or there is no painter to draw it with.
    AIcon icon(int16_t(kCheckIconBase + index), false);
    if (icon.IsLoaded() && d.Painter() != nullptr)
        icon.Draw(*d.Painter(), box, false, false);
    else
        DrawCheckGlyph(ctl, box, index);
    const unsigned char* title = ctl.Title();
    // An empty title also ends the work for the focus frame, which is placed around the text.
    if (title[0] == 0)
        return;
    const int32_t titleWidth = d.TextWidth(title + 1, title[0]);
    const int32_t lineHeight = d.LineHeight();
    // The title's line stands centred in the control, and the title is
    // clipped to the control rather than to that line: the font's stated
    // descent (2 pixels for the dialogs' 12-point title) is shorter than
    // its descenders (g, p, y), which the line alone cut off.
    Rect text = MakeRect(b.left + 16, b.top, b.right, b.bottom);
    // A title that fits on one line stands centred on one line; a wider
    // one, or one with line breaks, is wrapped over the control's height.
    const bool oneLine = titleWidth < ctl.width - 16 && std::memchr(title + 1, '\r', title[0]) == nullptr
        && std::memchr(title + 1, '\n', title[0]) == nullptr;
    // A control 100 pixels wide keeps titles of up to 83 pixels on one line. A wrapped title
    // starts one pixel further right and down than a single line does.
    if (!oneLine)
        text = MakeRect(b.left + 17, b.top + 1, b.right, b.bottom + 1);
    // Both passes of a disabled title, the light copy and the grey text, go through this one
    // choice. They are thus laid out the same way and stay exactly one pixel apart.
    auto drawText = [&](const Rect& r) {
        if (oneLine)
            DrawTitleText(ctl, title, r, 0);
        else
            d.DrawWrapped(title + 1, title[0], r);
    };
    d.SetTextTransparent(true);
    if (!ControlEnabled(ctl)) {
        d.SetFore(TableColor(6));
        drawText(MakeRect(text.left + 1, text.top + 1, text.right + 1, text.bottom + 1));
        d.SetFore(TableColor(5));
    } else {
        d.SetFore(fore);
    }
    drawText(text);
    if ((ctl.desc.flags & kFlagFocused) != 0) {
        d.SetFore(TableColor(0));
        d.SetGrayPattern();
        // The frame is centred on the title's line with 2 pixels to spare above and below: height
        // 20 and line height 12 give rows 2 to 18. Sideways it starts 2 pixels before the text and
        // ends 2 after it, but never beyond the control's right edge.
        const int32_t frameTop = b.top + (ctl.height - lineHeight) / 2 - 2;
        d.FrameRect(MakeRect(b.left + 14, frameTop, std::min<int32_t>(b.left + titleWidth + 18, b.right),
            frameTop + lineHeight + 4));
        d.SetSolidPattern();
    }
}

// --- frames and drawing objects ---

void VI_Handler_2000::DrawAreaFrame(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    // The frame lies outside the bounds, so it does not cover the content of the area.
    const Rect r = InsetRect(ctl.desc.bounds, -1, -1);
    const uint8_t kind = ctl.desc.kind;
    const int16_t variant = GetVariant(ctl);
    switch (variant) {
    case 1: d.FrameRect(r); break;
    case 2:
        d.SetGrayPattern();
        d.FrameRect(r);
        d.SetSolidPattern();
        break;
    case 4:
        // The ranges leave out the kinds 0, 1, 6, 23 and 255, which get the double ring in the
        // other branch. The kinds within the ranges get a single ring, dark at the top left and
        // light at the bottom right.
        if ((kind >= 2 && kind <= 5) || (kind >= 7 && kind <= 22) || (kind >= 24 && kind <= 254)) {
            SetForeStd(ctl, -3);
            d.Line(r.left, r.top, r.right - 1, r.top);
            d.Line(r.left, r.top, r.left, r.bottom - 1);
            SetForeStd(ctl, -6);
            d.Line(r.left, r.bottom, r.right, r.bottom);
            d.Line(r.right, r.top, r.right, r.bottom);
        } else {
            // The double ring uses the pixels just outside the bounds and the ones beyond them.
            // For bounds from 10 to 50 the left lines stand at 8 and 9 and the right lines at 50
            // and 51.
            const Rect o = InsetRect(r, -1, -1);
            SetForeStd(ctl, -3);
            d.Line(o.left, o.top, o.right - 1, o.top);
            d.Line(o.left, o.top, o.left, o.bottom - 1);
            SetForeStd(ctl, -1);
            d.Line(r.left, r.top, r.right - 1, r.top);
            d.Line(r.left, r.top, r.left, r.bottom - 1);
            SetForeStd(ctl, -6);
            d.Line(o.left, o.bottom - 1, o.right - 1, o.bottom - 1);
            d.Line(o.right - 1, o.top, o.right - 1, o.bottom - 1);
            SetForeStd(ctl, -5);
            d.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
            d.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        }
        break;
    case 3:
        // Variant 3 is the raised counterpart of variant 4: the light colour stands at the top
        // left. Kind 0 and kKindNone are the exception here, with button text colour at the top
        // left and highlight at the bottom right.
        if (kind != 0 && kind != kKindNone) {
            SetForeStd(ctl, -3);
            d.Line(r.left, r.bottom, r.right, r.bottom);
            d.Line(r.right, r.top, r.right, r.bottom);
            SetForeStd(ctl, -6);
            d.Line(r.left, r.top, r.right - 1, r.top);
            d.Line(r.left, r.top, r.left, r.bottom - 1);
        } else {
            SetForeStd(ctl, -1);
            d.Line(r.left, r.top, r.right - 1, r.top);
            d.Line(r.left, r.top, r.left, r.bottom - 1);
            SetForeStd(ctl, -6);
            d.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
            d.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        }
        break;
    case 5: {
        // DrawRectangle does the work for this variant, but it reads the bounds from the control
        // and leaves them one pixel smaller. They are kept and put back here, or the area would
        // shrink with each drawing.
        const Rect keep = ctl.desc.bounds;
        const int16_t keepVariant = ctl.desc.variant;
        ctl.desc.variant = 5;
        ctl.desc.bounds = r;
        DrawRectangle(ctl);
        ctl.desc.bounds = keep;
        ctl.desc.variant = keepVariant;
        break;
    }
    default: break;
    }
    // The focus frame stands 3 pixels outside the bounds, beyond the lines of variants 3 and 4,
    // which reach no more than 2 pixels out, so it does not cover them.
    if (kind == kKindHierarchicalList && (ctl.desc.flags & kFlagFocused) != 0) {
        d.BlackOnWhite();
        d.FrameRect(InsetRect(ctl.desc.bounds, -3, -3));
    }
    // The earlier colours are not restored. The context is left black on white, whichever variant
    // was drawn.
    d.BlackOnWhite();
}

void VI_Handler_2000::DrawRectangle(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const int16_t variant = GetVariant(ctl);
    Rect b = ctl.desc.bounds;
    if (variant == 3 || variant == 4) {
        // Raised and sunken share the same four lines and differ only in which colour comes first:
        // highlight at the top left for variant 3, shadow there for variant 4.
        const int32_t first = variant == 3 ? -6 : -3;
        const int32_t second = variant == 3 ? -3 : -6;
        SetForeStd(ctl, first);
        d.Line(b.left, b.top, b.right - 1, b.top);
        d.Line(b.left, b.top, b.left, b.bottom - 1);
        SetForeStd(ctl, second);
        d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
        d.Line(b.right - 1, b.top, b.right - 1, b.bottom - 1);
        // The control's bounds stay one pixel smaller on each side after the call, so that later
        // work on it keeps inside the frame. The geometry has to be updated right after, because
        // it depends on the bounds. A caller that needs the old bounds must save them.
        ctl.desc.bounds = InsetRect(b, 1, 1);
        ctl.UpdateGeometry();
        return;
    }
    if (variant == 5) {
        // An area frame gets the ridge 3 pixels outside the rectangle it passes in, so the content
        // stays free. A rectangle object has it 3 pixels inside its own bounds.
        const Rect area = ctl.desc.partCode == kPartAreaFrame ? InsetRect(b, -3, -3) : InsetRect(b, 3, 3);
        SetForeStd(ctl, -2);
        // The wide pen lays a face-coloured band first, and the thin lines then go over its edges.
        // For an area from 0 to 60 the left side has highlight at 0 and shadow at 2, the right
        // side highlight at 57 and shadow at 59. Without the return to a pen of 1 by 1 the lines
        // would come out double.
        d.SetPenSize(2, 2);
        d.FrameRect(InsetRect(area, 1, 1));
        d.SetPenSize(1, 1);
        SetForeStd(ctl, -6);
        d.Line(area.left, area.top, area.right - 1, area.top);
        d.Line(area.left, area.top, area.left, area.bottom - 1);
        d.Line(area.left + 2, area.bottom - 3, area.right - 3, area.bottom - 3);
        d.Line(area.right - 3, area.top + 2, area.right - 3, area.bottom - 3);
        SetForeStd(ctl, -3);
        d.Line(area.left + 2, area.top + 2, area.right - 3, area.top + 2);
        d.Line(area.left + 2, area.top + 2, area.left + 2, area.bottom - 3);
        d.Line(area.left, area.bottom - 1, area.right - 1, area.bottom - 1);
        d.Line(area.right - 1, area.top, area.right - 1, area.bottom - 1);
        ctl.desc.bounds = InsetRect(b, 1, 1);
        ctl.UpdateGeometry();
        return;
    }
    // The flag records that this look drew nothing for the variant. The bounds are left alone in
    // this case.
    ctl.desc.notDrawn = 1;
}

void VI_Handler_2000::DrawRoundRect(VIObj& ctl)
{
    // Only the ridge of variant 5 is drawn for round rectangles. Any other variant is marked as
    // not drawn and changes no colours.
    if (GetVariant(ctl) != 5) {
        ctl.desc.notDrawn = 1;
        return;
    }
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    // Three frames lie inside one another: highlight on the outermost pixel, a 2-pixel band of the
    // face colour at inset 1, and shadow at inset 3. The pen must be back at one pixel before the
    // last frame.
    SetForeStd(ctl, -6);
    d.FrameRoundRect(b, 10, 10);
    SetForeStd(ctl, -2);
    d.SetPenSize(2, 2);
    d.FrameRoundRect(InsetRect(b, 1, 1), 10, 10);
    d.SetPenSize(1, 1);
    SetForeStd(ctl, -3);
    d.FrameRoundRect(InsetRect(b, 3, 3), 10, 10);
}

void VI_Handler_2000::DrawOval(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const int16_t variant = GetVariant(ctl);
    const Rect b = ctl.desc.bounds;
    if (variant == 3 || variant == 4) {
        RGBColor upper = Std(variant == 4 ? -3 : -6);
        RGBColor lower = Std(variant == 4 ? -6 : -3);
        // An object with a foreground colour of its own uses its two colours in place of the
        // standard ones. The foreground then always goes to the upper left half, so variants 3 and
        // 4 look the same for it.
        if (ctl.desc.foreColorCode != -1) {
            upper = d.fore;
            lower = d.back;
        }
        d.SetFore(upper);
        d.FrameArc(b, -135, 180);
        d.SetFore(lower);
        d.FrameArc(b, 45, 180);
        return;
    }
    if (variant == 5) {
        SetForeStd(ctl, -6);
        d.FrameOval(b);
        // The highlight colour is still set here, so the light ring is 3 pixels wide in all, one
        // from the thin pen and two from the wide one. The shadow ring follows at inset 3.
        d.SetPenSize(2, 2);
        d.FrameOval(InsetRect(b, 1, 1));
        d.SetPenSize(1, 1);
        SetForeStd(ctl, -3);
        d.FrameOval(InsetRect(b, 3, 3));
        return;
    }
    ctl.desc.notDrawn = 1;
}

void VI_Handler_2000::DrawLine(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    int32_t h1 = b.left;
    int32_t v1 = b.top;
    int32_t h2 = b.right;
    int32_t v2 = b.bottom;
    // The bounds give only a rectangle, so this option chooses the diagonal: 0 runs from top left
    // to bottom right, any other value from bottom left to top right.
    if (ctl.desc.lineOption != 0) {
        v1 = b.bottom;
        v2 = b.top;
    }
    // The object counts as having its own colours unless it has the standard foreground -1, the
    // standard background -2, or plain black on white. In those cases the relief lines of variants
    // 3 and 4 take the system colours.
    const bool own = !(ctl.desc.foreColorCode == -1 || ctl.desc.backColorCode == -2
        || (ctl.desc.foreColorCode == 0 && ctl.desc.backColorCode == 0xFFFFFF));
    const bool vertical = h1 == h2;
    switch (ctl.desc.variant) {
    case 1:
    case 2:
        if (ctl.desc.variant == 2)
            d.SetGrayPattern();
        d.Line(h1, v1, h2, v2);
        d.SetSolidPattern();
        break;
    case 3:
    case 4: {
        // The relief is two parallel lines, the second one pixel to the right for a vertical line
        // and one pixel lower otherwise. With own colours, the offset line takes the mean of
        // foreground and background, so it looks like a softer copy of the main line.
        const RGBColor mixed = AverageColor(d.fore, d.back);
        const RGBColor first = own ? mixed : Std(ctl.desc.variant == 3 ? -3 : -6);
        const RGBColor second = own ? d.fore : Std(ctl.desc.variant == 3 ? -6 : -3);
        d.SetFore(first);
        if (vertical)
            d.Line(h1 + 1, v1, h2 + 1, v2);
        else
            d.Line(h1, v1 + 1, h2, v2 + 1);
        d.SetFore(second);
        d.Line(h1, v1, h2, v2);
        break;
    }
    case 5:
        // A straight line becomes three lines side by side: highlight text colour, face and
        // shadow. A slanted one gets just two, the shadow line and a light one 4 pixels to its
        // right.
        if (vertical || v1 == v2) {
            SetForeStd(ctl, -4);
            d.Line(h1, v1, h2, v2);
            d.SetFore(TableColor(2));
            if (vertical)
                d.Line(h1 + 1, v1, h2 + 1, v2);
            else
                d.Line(h1, v1 + 1, h2, v2 + 1);
            d.SetFore(TableColor(1));
            if (vertical)
                d.Line(h1 + 2, v1, h2 + 2, v2);
            else
                d.Line(h1, v1 + 2, h2, v2 + 2);
        } else {
            d.SetFore(TableColor(1));
            d.Line(h1, v1, h2, v2);
            SetForeStd(ctl, -4);
            d.Line(h1 + 4, v1, h2 + 4, v2);
        }
        break;
    default: break;
    }
}

void VI_Handler_2000::DrawSplitter(VIObj& ctl)
{
    if (ctl.desc.variant == 0)
        return;
    // DrawLine reads its end points from the control, so the bounds are swapped for the call and
    // put back afterwards.
    const Rect keep = ctl.desc.bounds;
    Rect b = keep;
    const int32_t thickness = ctl.desc.variant == 1 ? 1 : 0;
    // The line follows the longer side and starts at the top left corner: bounds of 200 by 6 give
    // a horizontal line. A square counts as vertical, because the width must be greater to choose
    // the other way.
    if (b.right - b.left > b.bottom - b.top)
        b.bottom = int16_t(b.top + thickness);
    else
        b.right = int16_t(b.left + thickness);
    ctl.desc.bounds = b;
    ctl.desc.lineOption = 0;
    DrawLine(ctl);
    ctl.desc.bounds = keep;
}

// --- gauges ---

void VI_Handler_2000::DrawThermometer(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect g = info.gaugeRect;
    SetBackStd(ctl, -2);
    d.EraseRect(g);
    // Two rings make the gauge look sunken: shadow and light outside, button text colour and a mix
    // of light and face inside. They lie within the gauge rectangle, so the blocks have to start
    // further in.
    SetForeStd(ctl, -3);
    d.Line(g.left, g.top, g.right - 1, g.top);
    d.Line(g.left, g.top, g.left, g.bottom - 1);
    SetForeStd(ctl, -4);
    d.Line(g.left, g.bottom - 1, g.right - 1, g.bottom - 1);
    d.Line(g.right - 1, g.top, g.right - 1, g.bottom - 1);
    const Rect o = InsetRect(g, 1, 1);
    SetForeStd(ctl, -1);
    d.Line(o.left, o.top, o.right - 1, o.top);
    d.Line(o.left, o.top, o.left, o.bottom - 1);
    d.SetFore(AverageColor(Std(-4), Std(-2)));
    d.Line(o.left, o.bottom - 1, o.right - 1, o.bottom - 1);
    d.Line(o.right - 1, o.top, o.right - 1, o.bottom - 1);
    // The frame has used up the foreground and background, so the control's colours are applied
    // again before the fill is chosen. The fill is the control's background colour if its code is
    // 0 or more, otherwise palette colour 30.
    ApplyColors(ctl);
    if (ctl.desc.backColorCode >= 0)
        d.SetFore(d.back);
    else
        d.SetFore(LookPaletteColor(kLookIdWindows2000, 30));
    const Rect inner = InsetRect(g, 1, 1);
    const int32_t length = info.vertical != 0 ? g.bottom - g.top : g.right - g.left;
    int32_t blocks = 0;
    // An empty range would divide by zero, so it shows no blocks. Otherwise the count is the
    // value's share of the length in steps of 9: a length of 180 and the value 50 in a range from
    // 0 to 100 give 10 blocks. A value below the minimum gives a negative count, which the loop
    // skips.
    if (info.max != info.min)
        blocks = int32_t(std::trunc((info.value - info.min) * length / kBlockStep / (info.max - info.min)));
    for (int32_t i = 0; i < blocks; ++i) {
        if (info.vertical == 0) {
            // Blocks start 3 pixels inside the inner rectangle: with its left at 11 they cover 14
            // to 20, then 23 to 29, and so on. The last one is cut at the limit and the loop ends
            // there, so a value above the maximum cannot paint over the frame.
            const int32_t left = inner.left + 3 + i * kBlockStep;
            const int32_t limit = inner.right - 2;
            if (left >= limit)
                break;
            d.PaintRect(MakeRect(left, inner.top + 2, std::min(left + kBlockLength, limit), inner.bottom - 2));
            if (left + kBlockLength >= limit)
                break;
        } else {
            // A vertical gauge fills from the bottom upwards, so the block's bottom is computed
            // and its top is cut at the limit.
            const int32_t bottom = inner.bottom - 3 - i * kBlockStep;
            const int32_t limit = inner.top + 2;
            if (bottom <= limit)
                break;
            d.PaintRect(MakeRect(inner.left + 2, std::max(bottom - kBlockLength, limit), inner.right - 2, bottom));
            if (bottom - kBlockLength <= limit)
                break;
        }
    }
    DrawScale(ctl, info, -1, false, true);
}

void VI_Handler_2000::DrawThumbGlyph(VIObj& ctl, const Rect& r)
{
    // The slider thumb: a raised face with a point toward the scale.
    VIObj_DrawingContext& d = ctl.drawing;
    // The face is filled first and the edges go over it: highlight at the top and left, the dark
    // shadow on the last row and column, and the softer shadow one pixel inside that.
    SetForeStd(ctl, -2);
    d.PaintRect(r);
    SetForeStd(ctl, -6);
    d.Line(r.left, r.top, r.right - 2, r.top);
    d.Line(r.left, r.top, r.left, r.bottom - 2);
    d.SetFore(RefColor(NativeSystemColor(kSysColor3DDarkShadow)));
    d.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    d.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    SetForeStd(ctl, -3);
    d.Line(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
    d.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2);
}

void VI_Handler_2000::DrawRuler(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const bool vertical = info.vertical != 0;
    AIcon icon(vertical ? kVerticalThumbIcon : kHorizontalThumbIcon, false);
    int16_t w = 0;
    int16_t h = 0;
    // The thumb's size comes from the icon and is needed even when the icon is not the one drawn,
    // because the thumb's travel and the scale depend on it.
    icon.GetSize(&w, &h);
    if (w == 0 || h == 0) {
        // The look's own thumb when the resources lack the icon.
        w = vertical ? 21 : 11;
        h = vertical ? 11 : 21;
    }
    const Rect g = info.gaugeRect;
    // The groove is 7 pixels thick, from 3 to 10 across the gauge, and runs along its length. It
    // is painted before the thumb, which lies over it.
    const Rect groove = vertical ? MakeRect(g.left + 3, g.top, g.left + 10, g.bottom - 1)
                                 : MakeRect(g.left + 3, g.top + 3, g.right - 1, g.top + 10);
    SetForeStd(ctl, -2);
    d.PaintRect(groove);
    SetForeStd(ctl, -4);
    d.Line(groove.left, groove.top, groove.right - 1, groove.top);
    d.Line(groove.left, groove.top, groove.left, groove.bottom - 1);
    SetForeStd(ctl, -1);
    d.Line(groove.left + 1, groove.top + 1, groove.right - 2, groove.top + 1);
    d.Line(groove.left + 1, groove.top + 1, groove.left + 1, groove.bottom - 2);
    SetForeStd(ctl, -6);
    d.Line(groove.left, groove.bottom - 1, groove.right - 1, groove.bottom - 1);
    d.Line(groove.right - 1, groove.top, groove.right - 1, groove.bottom - 1);
    const double span = info.max - info.min;
    // An empty range gives a share of 0, which puts the thumb at the start of its way and avoids a
    // division by zero.
    const double share = span != 0 ? (info.value - info.min) / span : 0;
    Rect thumb;
    if (!vertical) {
        // The way is shortened by the thumb's width, so that at the maximum its right edge meets
        // the end of the gauge. A gauge from 0 to 211 with a thumb of 11 and a share of 0.5 puts
        // the left edge at 100.
        const int32_t left = g.left + int32_t(std::trunc((g.right - w - g.left) * share));
        thumb = MakeRect(left, g.top, left + w, g.top + h);
    } else {
        // Vertical rulers have their minimum at the bottom, so the distance is taken off the
        // lowest position of the thumb.
        const int32_t top = (g.bottom - h) - int32_t(std::trunc((g.bottom - h - g.top) * share));
        thumb = MakeRect(g.left, top, g.left + w, top + h);
    }
    // This has to come before DrawScale, which receives the same info object and with it the size
    // of the thumb actually used.
    info.SetThumbSize(w, h);
    DrawScale(ctl, info, 1, false, false);
    d.BlackOnWhite();
    if (icon.IsLoaded() && d.Painter() != nullptr && ControlEnabled(ctl))
        // The thumb in the program's 3D colours.
        icon.DrawThemed(*d.Painter(), thumb, false);
    else if (icon.IsLoaded() && d.Painter() != nullptr)
        icon.Draw(*d.Painter(), thumb, /*dimmed=*/true, false);
    else
        DrawThumbGlyph(ctl, thumb);
}

void VI_Handler_2000::DrawDial(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    // The dial is drawn as a whole oval of which only the upper half may show, so the clip has to
    // be set before any arc. PopClip at the end belongs to it, and a return added in between would
    // leave the clip in place.
    d.PushClip(b);
    d.PenNormal();
    // Adding the height once more puts the oval's centre on the bottom edge: bounds of 100 by 50
    // give a circle of 100 by 100 whose upper half fills them.
    const Rect oval = MakeRect(b.left, b.top, b.right, b.bottom + (b.bottom - b.top));
    int32_t angle = 0;
    // The value becomes degrees of the half circle: 90 in a range from 0 to 360 gives 90 / 2 = 45.
    // An empty range stays at 0, and the clamp below keeps values outside the range from sweeping
    // past either end.
    if (info.max != info.min)
        angle = int32_t(std::trunc((info.value - info.min) / ((info.max - info.min) / 180)));
    angle = std::clamp(angle, 0, 180);
    ApplyColors(ctl);
    if (ctl.desc.backColorCode >= 0)
        d.SetFore(d.back);
    else
        d.SetFore(PaletteColor(30));
    // The filled part starts at the left, at -90, and grows clockwise. The rest is painted in the
    // face colour from where it ends, and is left out at 180 because nothing remains.
    d.PaintArc(oval, -90, angle);
    d.SetBack(Std(-2));
    if (angle != 180) {
        d.SetFore(d.back);
        d.PaintArc(oval, angle - 90, 180 - angle);
    }
    // The 2-pixel-wide pen draws the inner ring first and the one-pixel pen then covers its outer
    // part. Each ring is dark from the left to 45 degrees and light from there to the right, with
    // a short arc from 40 to 50 in a colour of its own over the joint.
    d.SetPenSize(2, 1);
    SetForeStd(ctl, -1);
    d.FrameArc(oval, -90, 135);
    SetForeStd(ctl, -3);
    d.FrameArc(oval, 40, 10);
    d.SetFore(AverageColor(Std(-4), Std(-2)));
    d.FrameArc(oval, 45, 45);
    d.SetPenSize(1, 1);
    SetForeStd(ctl, -3);
    d.FrameArc(oval, -90, 135);
    d.SetFore(AverageColor(Std(-3), Std(-4)));
    d.FrameArc(oval, 40, 10);
    SetForeStd(ctl, -4);
    d.FrameArc(oval, 45, 45);
    SetForeStd(ctl, -4);
    d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    d.SetFore(AverageColor(Std(-4), Std(-2)));
    d.Line(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
    // Done last, over the finished dial and its base lines, and still under the clip.
    if (!ControlEnabled(ctl))
        d.EraseRectToFormBackground(b, Std(-3), Std(-2));
    d.PopClip();
}

// --- button grids, pop-up menus, group boxes ---

void VI_Handler_2000::DrawButtonGrid(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    double c = 0;
    double r = 0;
    ctl.ParseGridSize(&c, &r);
    const int32_t columns = VIObj::GridCount(c);
    const int32_t rows = VIObj::GridCount(r);
    const Rect b = ctl.desc.bounds;
    if (columns <= 0 || rows <= 0)
        return;
    // Dividing what remains by the cells still left spreads the rounding. A width of 100 in 3
    // columns gives steps of 33 and 33 and leaves 34 for the last, so the cells always fill the
    // bounds. DrawGridCell is given the same bounds and counts and should match these positions.
    auto boundaries = [&](int32_t offset) {
        int32_t position = b.left;
        int32_t remaining = b.right - b.left;
        for (int32_t i = 0; i < columns - 1; ++i) {
            const int32_t step = remaining / (columns - i);
            position += step;
            remaining -= step;
            d.Line(position + offset, b.top, position + offset, b.bottom - 1);
        }
        position = b.top;
        remaining = b.bottom - b.top;
        for (int32_t i = 0; i < rows - 1; ++i) {
            const int32_t step = remaining / (rows - i);
            position += step;
            remaining -= step;
            d.Line(b.left, position + offset, b.right - 1, position + offset);
        }
    };
    // Each boundary is three lines side by side. For one at 33 the shadow is at 31, the button
    // text colour at 32 and the highlight at 33, so neighbouring cells look like separate raised
    // buttons.
    SetForeStd(ctl, -3);
    boundaries(-2);
    SetForeStd(ctl, -1);
    boundaries(-1);
    SetForeStd(ctl, -6);
    boundaries(0);
    // Cells are counted from 1. A value of 0, or one beyond the number of cells, means that none
    // is marked.
    if (ctl.desc.value >= 1 && ctl.desc.value <= columns * rows)
        DrawGridCell(ctl, b, ctl.desc.value, columns, rows, true);
}

void VI_Handler_2000::DrawPopupMenu(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const unsigned char* title = ctl.Title();
    // A pop-up of this kind whose title is the single character ! draws nothing at all, not even
    // its background.
    if (ctl.desc.kind == kKindPopupAsCombo && title[0] == 1 && title[1] == '!')
        return;
    const bool enabled = ControlEnabled(ctl);
    SetBackFromPalette(ctl, 17);
    d.EraseRect(b);
    SetForeFromPalette(ctl, 20);
    d.Line(b.left, b.top, b.right - 1, b.top);
    d.Line(b.left, b.top, b.left, b.bottom - 1);
    // This line divides the text from the arrow. The text ends 16 pixels before the right edge and
    // the arrow begins 12 before it, so both keep clear of the line.
    d.Line(b.right - 14, b.top + 1, b.right - 14, b.bottom - 2);
    SetForeFromPalette(ctl, 22);
    d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    d.Line(b.right - 1, b.top, b.right - 1, b.bottom - 1);
    SetForeFromPalette(ctl, 21);
    d.Line(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
    d.Line(b.right - 2, b.top + 1, b.right - 2, b.bottom - 2);
    const Rect text = MakeRect(b.left + 4, b.top + 2, b.right - 16, b.bottom - 2);
    d.SetTextTransparent(true);
    if (enabled) {
        SetForeFromPalette(ctl, 25);
    } else {
        SetForeFromPalette(ctl, 20);
        DrawTitleText(ctl, title, MakeRect(text.left + 1, text.top + 1, text.right + 1, text.bottom + 1),
            ctl.desc.justification);
        SetForeFromPalette(ctl, 29);
    }
    DrawTitleText(ctl, title, text, ctl.desc.justification);
    const Rect arrow = MakeRect(b.right - 12, b.top + 2, b.right - 2, b.bottom - 2);
    if (enabled) {
        SetForeFromPalette(ctl, 10);
        DrawChevron(ctl, arrow, kArrowDown);
    } else {
        // The arrow is engraved like the disabled title: the offset copy first, then the arrow
        // itself over it.
        SetForeFromPalette(ctl, 20);
        DrawChevron(ctl, MakeRect(arrow.left + 1, arrow.top + 1, arrow.right + 1, arrow.bottom + 1), kArrowDown);
        SetForeFromPalette(ctl, 21);
        DrawChevron(ctl, arrow, kArrowDown);
    }
}

void VI_Handler_2000::DrawGroupBox(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const unsigned char* title = ctl.Title();
    const int32_t lineHeight = d.LineHeight();
    // The top of the frame runs through the middle of the title's line and not along the top of
    // the bounds. The text is held to the width less 7 pixels on either side, so a box 200 wide
    // allows 186.
    const int32_t edge = b.top + lineHeight / 2;
    int32_t titleWidth = std::min<int32_t>(d.TextWidth(title + 1, title[0]), b.right - b.left - 14);
    int32_t titleLeft = b.left + 7;
    if (ctl.desc.justification == kTitleJustifyRight)
        titleLeft = b.right - 7 - titleWidth;
    else if (ctl.desc.justification == kTitleJustifyCentre)
        titleLeft = b.left + (b.right - b.left - titleWidth) / 2;
    // The line is broken only for a title at least one pixel wide. Without this test an untitled
    // box would have a hole in its top line.
    const bool gap = title[0] != 0 && titleWidth + 4 >= 5;
    const Rect frame = MakeRect(b.left, edge, b.right - 1, b.bottom - 1);
    // The etched frame is drawn twice, the second time one pixel right and down in the other
    // colour. The first rectangle is one pixel smaller than the bounds at the right and bottom, so
    // the second still ends inside them.
    for (int32_t pass = 0; pass < 2; ++pass) {
        SetForeFromPalette(ctl, pass == 0 ? 21 : 20);
        const int32_t o = pass;
        const Rect f = MakeRect(frame.left + o, frame.top + o, frame.right + o, frame.bottom + o);
        if (gap) {
            // The break is 2 pixels wider than the text on each side. Since the frame does not
            // cross the text, the title needs no background of its own.
            d.Line(f.left, f.top, titleLeft - 2, f.top);
            d.Line(titleLeft + titleWidth + 2, f.top, f.right - 1, f.top);
        } else {
            d.Line(f.left, f.top, f.right - 1, f.top);
        }
        d.Line(f.left, f.top, f.left, f.bottom - 1);
        d.Line(f.left, f.bottom - 1, f.right - 1, f.bottom - 1);
        d.Line(f.right - 1, f.top, f.right - 1, f.bottom - 1);
    }
    if (title[0] == 0)
        return;
    // The two passes have changed the foreground, so the control's own colours are applied again
    // for the title.
    ApplyColors(ctl);
    d.SetTextTransparent(true);
    DrawTitle(ctl, title + 1, title[0], MakeRect(titleLeft, b.top, titleLeft + titleWidth, b.top + lineHeight), 0,
        false);
}

void VI_Handler_2000::Draw3DButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    d.PenNormal();
    const Rect b = ctl.desc.bounds;
    const bool pressed = ctl.desc.value != 0;
    // This button has no face or title of its own here: it puts edges on what is already drawn.
    // When its value is not 0, those pixels are moved first by one right and down, because edges
    // drawn earlier would be moved along with them.
    if (pressed)
        d.ShiftPixels(InsetRect(b, 1, 1), 1, 1);
    SetForeStd(ctl, pressed ? -1 : -6);
    d.Line(b.left, b.top, b.right - 1, b.top);
    d.Line(b.left, b.top, b.left, b.bottom - 1);
    SetForeStd(ctl, pressed ? -6 : -1);
    d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    d.Line(b.right - 1, b.top, b.right - 1, b.bottom - 1);
    // The shadow thickens the dark side by one pixel, at the top left when pressed and at the
    // bottom right when not.
    SetForeStd(ctl, -3);
    if (pressed) {
        d.Line(b.left + 1, b.top + 1, b.right - 2, b.top + 1);
        d.Line(b.left + 1, b.top + 1, b.left + 1, b.bottom - 2);
    } else {
        d.Line(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
        d.Line(b.right - 2, b.top + 1, b.right - 2, b.bottom - 2);
    }
}

void VI_Handler_2000::DrawScrollBar(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    // The track is a dither of the face and highlight colours made by the grey pattern. It needs
    // no device context, so it is still painted when the method returns early below.
    d.SetFore(Std(-2));
    d.SetBack(Std(-6));
    d.SetGrayPattern();
    d.PaintRect(b);
    d.SetSolidPattern();
    VPainter* painter = d.Painter();
    if (painter == nullptr || painter->GetDC() == nullptr)
        return;
    // The native call draws straight to the device context and knows nothing of the painter's
    // coordinates, so each corner is mapped first.
    auto mapped = [painter](const Rect& r, NativeFrameControl kind) {
        NativeDrawFrameControl(painter->GetDC(), painter->MapX(r.left), painter->MapY(r.top), painter->MapX(r.right),
            painter->MapY(r.bottom), kind, false, false);
    };
    const double span = info.max - info.min;
    const double share = span != 0 ? (info.value - info.min) / span : 0;
    if (b.right - b.left > b.bottom - b.top) {
        // The arrow buttons are squares as long as the bar is thick. A bar with equal sides is
        // treated as vertical.
        const int32_t side = b.bottom - b.top;
        const Rect left = MakeRect(b.left, b.top, b.left + side, b.bottom);
        const Rect right = MakeRect(b.right - side, b.top, b.right, b.bottom);
        mapped(left, NativeFrameControl::kScrollLeft);
        mapped(right, NativeFrameControl::kScrollRight);
        const int32_t thumb = NativeSystemMetric(kSysMetricVThumbHeight);
        // The thumb has a fixed system size and does not show the visible share. A bar of 200 by
        // 16 with a thumb of 16 has 200 - 32 - 16 = 152 pixels of travel, so a share of 0.5 puts
        // it at 16 + 76 = 92. If no travel is left, no thumb is drawn.
        const int32_t free = right.left - left.right - thumb;
        if (free > 0) {
            const int32_t x = left.right + int32_t(free * share);
            mapped(MakeRect(x, b.top, x + thumb, b.bottom), NativeFrameControl::kPushButton);
        }
    } else {
        const int32_t side = b.right - b.left;
        const Rect up = MakeRect(b.left, b.top, b.right, b.top + side);
        const Rect down = MakeRect(b.left, b.bottom - side, b.right, b.bottom);
        mapped(up, NativeFrameControl::kScrollUp);
        mapped(down, NativeFrameControl::kScrollDown);
        const int32_t thumb = NativeSystemMetric(kSysMetricHThumbWidth);
        const int32_t free = down.top - up.bottom - thumb;
        if (free > 0) {
            const int32_t y = up.bottom + int32_t(free * share);
            mapped(MakeRect(b.left, y, b.right, y + thumb), NativeFrameControl::kPushButton);
        }
    }
}

// --- bevel buttons ---

void VI_Handler_2000::GetBevelContentRect(Rect* out, const VIObj& ctl, VI_BevelInfoBlock& bevel) const
{
    const Rect b = ctl.desc.bounds;
    // The method fills the info block as well as the output: the button rectangle in every case,
    // the arrow rectangle only in the pop-up cases that place an arrow here.
    bevel.buttonRect = b;
    const int16_t style = bevel.style;
    if (bevel.popupKind != 0) {
        if (style == 0 || style == 2 || style == 8 || style == 9 || style == 1969) {
            *out = InsetRect(b, 2, 2);
            const int32_t height = out->bottom - out->top;
            // The arrow grows in steps with the content height. With bounds 28 high the content is
            // 24 high and the size 5, so the arrow covers rows 19 to 24, its bottom raised by half
            // its size.
            const int32_t size = height < 20 ? 3 : height < 32 ? 5 : height < 48 ? 7 : 9;
            if (style == 1969)
                bevel.arrowRect = MakeRect(b.right - size, b.bottom - size, b.right, b.bottom);
            else
                bevel.arrowRect = MakeRect(out->right - 2 - size, out->bottom - size / 2 - size, out->right - 2,
                    out->bottom - size / 2);
            return;
        }
        if (style == 3) {
            // Style 3 gives the arrow a column of its own, 11 pixels wide, and the content keeps
            // to what is left of it. DrawBevelFrame uses the same 11 pixels, so the numbers must
            // stay equal.
            bevel.arrowRect = MakeRect(b.right - 11, b.top, b.right, b.bottom);
            bevel.buttonRect.right = bevel.arrowRect.left;
            *out = InsetRect(bevel.buttonRect, 2, 2);
            return;
        }
        if (style == 7) {
            VI_Handler::GetBevelContentRect(out, ctl, bevel);
            return;
        }
    }
    // Buttons without a pop-up come here, and so do pop-ups of a style not handled above. Those
    // leave the arrow rectangle as it was.
    switch (style) {
    case 0:
    case 1971:
    case 2000: *out = b; break;
    case 4: *out = InsetRect(b, bevel.marginH, bevel.marginV); break;
    case 2001:
    case 2002:
    case 2010:
    case 2011: *out = InsetRect(b, 3, 2); break;
    default: *out = InsetRect(b, 2, 2); break;
    }
}

void VI_Handler_2000::DrawBevelArrow(VIObj& ctl, const Rect& rect, int32_t, bool enabled, int16_t style)
{
    // Styles 3 and 1969 are absent because DrawBevelFrame draws their arrow along with the frame.
    // Style 1970 has one only while its value is 0, at a fixed size of 9 and not the width of the
    // rectangle.
    if (style == 0 || style == 8 || style == 9) {
        SetForeFromPalette(ctl, enabled ? 10 : 21);
        DrawTriangleArrow(ctl, rect, rect.right - rect.left, false);
    } else if (style == 1970 && ctl.desc.value == 0) {
        SetForeFromPalette(ctl, enabled ? 10 : 21);
        DrawTriangleArrow(ctl, rect, 9, false);
    }
}

void VI_Handler_2000::DrawBevelFrame(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style,
    int16_t popupKind)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect& b = rect;
    // The first code colours the top and left, the second the bottom and right. Thus -6 with -3
    // looks raised, and -3 with -6 looks sunken.
    auto edges = [&](int32_t topLeft, int32_t bottomRight, const Rect& r) {
        SetForeStd(ctl, topLeft);
        d.Line(r.left, r.top, r.right - 1, r.top);
        d.Line(r.left, r.top, r.left, r.bottom - 1);
        SetForeStd(ctl, bottomRight);
        d.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        d.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    };
    switch (style) {
    case 2: {
        d.SetBack(TableColor(2));
        d.EraseRect(b);
        const bool pressed = state == kHilitePressed;
        edges(pressed ? -1 : -6, pressed ? -6 : -1, b);
        SetForeStd(ctl, -3);
        if (pressed) {
            d.Line(b.left + 1, b.top + 1, b.right - 2, b.top + 1);
            d.Line(b.left + 1, b.top + 1, b.left + 1, b.bottom - 2);
        } else {
            d.Line(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
            d.Line(b.right - 2, b.top + 1, b.right - 2, b.bottom - 2);
        }
        break;
    }
    case 3:
    case 8:
    case 9:
    case 1969: {
        // In design mode the state is replaced, so the button takes the raised branch below and
        // its outline can be seen although the pointer is not on it.
        if (ctl.designMode != 0)
            state = kHiliteActivated;
        if (style == 8 || style == 9) {
            // A switched-on button of style 8 or 9 has a dithered face of the face colour and
            // white, others a plain one. Styles 3 and 1969 paint no face and leave what lies
            // behind them visible.
            if (ctl.desc.value != 0) {
                d.SetFore(Std(-2));
                d.SetBack(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
                d.SetGrayPattern();
                d.PaintRect(b);
                d.SetSolidPattern();
            } else {
                d.SetBack(TableColor(2));
                d.EraseRect(b);
            }
        }
        // These styles are flat at rest: no edge is drawn in the normal state unless the value is
        // set, and then it is sunken. States other than normal and the two pressed ones raise the
        // button.
        if (state == kHiliteNormal) {
            if (ctl.desc.value != 0)
                edges(-3, -6, b);
        } else if (state == kHilitePressed || state == kHilitePopupPressed) {
            // When the arrow of a split button is pressed, only its 11-pixel column sinks and the
            // main part stays raised.
            if (state == kHilitePopupPressed && popupKind == 2) {
                Rect arrow = b;
                arrow.left = int16_t(b.right - 11);
                Rect main = b;
                main.right = arrow.left;
                edges(-3, -6, arrow);
                edges(-6, -3, main);
            } else {
                edges(-3, -6, b);
            }
        } else {
            edges(-6, -3, b);
        }
        if (popupKind != 0 && style != 8 && style != 9) {
            if (popupKind == 2 && state >= kHilitePressed && state <= kHiliteActivated) {
                // The divider left of the arrow is a dark and a light line side by side. The
                // colours change places while the button is pressed, to agree with its sunken
                // edge.
                const bool swap = state == kHilitePressed;
                SetForeStd(ctl, swap ? -3 : -6);
                d.Line(b.right - 12, b.top + 1, b.right - 12, b.bottom - 2);
                SetForeStd(ctl, swap ? -6 : -3);
                d.Line(b.right - 11, b.top + 1, b.right - 11, b.bottom - 2);
            }
            SetForeFromPalette(ctl, enabled ? 10 : 21);
            DrawTriangleArrow(ctl, MakeRect(b.right - 11, b.top, b.right, b.bottom), 5, false);
        }
        break;
    }
    case 7: VI_Handler::DrawBevelFrame(ctl, rect, state, enabled, style, popupKind); break;
    case 1970: {
        d.SetBack(TableColor(2));
        d.EraseRect(b);
        // Style 1970 ignores the state and is drawn raised each time.
        edges(-6, -1, b);
        SetForeStd(ctl, -3);
        d.Line(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
        d.Line(b.right - 2, b.top + 1, b.right - 2, b.bottom - 2);
        break;
    }
    case 1971:
        SetForeFromPalette(ctl, 21);
        d.FrameRect(b);
        SetForeFromPalette(ctl, 20);
        d.FrameRect(InsetRect(b, 1, 1));
        break;
    case 2000:
        SetBackFromPalette(ctl, 27);
        d.EraseRect(b);
        SetForeFromPalette(ctl, 17);
        d.FrameRect(b);
        break;
    case 2001:
    case 2010: {
        if (hasGradients) {
            const uint32_t from = NativeSystemColor(kSysColorActiveCaption);
            const uint32_t to = NativeSystemColor(kSysColorGradientActiveCaption);
            // At least 1, since the mix divides by it. Each column mixes the two caption colours
            // channel by channel: a channel going from 0 to 200 over a width of 100 is 100 at
            // column 50 and 198 at the last one.
            const int32_t width = std::max(b.right - b.left, 1);
            for (int32_t x = b.left; x < b.right; ++x) {
                const int32_t i = x - b.left;
                auto mix = [i, width](uint32_t a, uint32_t c, int32_t shift) {
                    const int32_t ca = int32_t((a >> shift) & 0xFF);
                    const int32_t cc = int32_t((c >> shift) & 0xFF);
                    return uint32_t(ca + (cc - ca) * i / width) << shift;
                };
                d.SetFore(RefColor(mix(from, to, 0) | mix(from, to, 8) | mix(from, to, 16)));
                d.Line(x, b.top, x, b.bottom - 1);
            }
        }
        // The raised edge leaves out the bottom side, while styles 2002 and 2011 below leave out
        // the top, so one placed above the other has no line between them.
        if (VPainter* painter = d.Painter())
            NativeDrawEdge(painter->GetDC(), painter->MapX(b.left), painter->MapY(b.top), painter->MapX(b.right),
                painter->MapY(b.bottom), kNativeEdgeRaised, kNativeSideLeft | kNativeSideTop | kNativeSideRight);
        break;
    }
    case 2002:
    case 2011:
        if (VPainter* painter = d.Painter())
            NativeDrawEdge(painter->GetDC(), painter->MapX(b.left), painter->MapY(b.top), painter->MapX(b.right),
                painter->MapY(b.bottom), kNativeEdgeRaised,
                kNativeSideLeft | kNativeSideBottom | kNativeSideRight);
        break;
    default: break;
    }
    if ((ctl.desc.kind == kKindStickyBevel || ctl.desc.kind == kKindStickyBevelOther)
        && (style == 2001 || style == 2010) && state >= kHilitePressed && state <= kHiliteActivated) {
        // The small box is 17 by 16 pixels, ends 6 pixels before the right edge and is centred in
        // the height: a button 24 high has it 4 pixels below its top. It appears only in the
        // states from pressed to activated.
        const int32_t top = b.top + (b.bottom - b.top - 16) / 2;
        const Rect box = MakeRect(b.right - 6 - 17, top, b.right - 6, top + 16);
        SetForeFromPalette(ctl, 21);
        d.FrameRect(box);
        SetForeFromPalette(ctl, 0);
        d.Line(box.left + 1, box.top + 1, box.right - 2, box.top + 1);
    }
}

bool VI_Handler_2000::SetSpecialTitleColor(VIObj& ctl, const Rect&, int32_t, bool, int16_t style, int16_t)
{
    // The styles named here have the caption gradient behind them in DrawBevelFrame, so their
    // title takes the system's caption text colour. The result tells whether a colour was set; on
    // false the drawing context is unchanged.
    if (style != 2001 && style != 2010)
        return false;
    ctl.drawing.SetFore(RefColor(NativeSystemColor(kSysColorCaptionText)));
    return true;
}
