// The Platinum look. Coordinates are those of the rectangle drawn (L, T,
// R, B); every line is a one-pixel QuickDraw pen line, and the greys are
// written as one 16-bit component.
#include "forms/appearance/VI_Handler_Platinum.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Draws controls in a grey, bevelled look lit from the top left: outlines, faces and edges are
// built from single pen lines in fixed greys, with a lavender accent range for marks, gauges and
// focus rings. The drawing methods read the control's description, work through its shared drawing
// context and, for the greater part, save its colours on entry and put them back at the end.
// Gauges take their geometry from a VI_ThermoRulerInfo built per call and share one scale routine.
// Button grids share one boundary calculation between drawing, hit testing and cell feedback. Tab
// controls are laid out again before they are drawn, since the drawing reads the rectangles that
// the layout stores.
constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// The callers pass a doubled byte such as 0xDDDD, which is the 8-bit grey 0xDD spread over a
// 16-bit QuickDraw component, so 0xFFFF and not 0xFF00 is white.
RGBColor Grey(uint16_t level)
{
    return RGBColor{level, level, level};
}

// A pen path in the current colour, point to point.
void Path(VIObj_DrawingContext& d, std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    // No segment is drawn for the first point, so n points give n - 1 lines and a list of one
    // point draws nothing. The path is not closed by itself; repeat the first point to close it.
    const std::pair<int32_t, int32_t>* previous = nullptr;
    for (const auto& point : points) {
        if (previous != nullptr)
            d.Line(previous->first, previous->second, point.first, point.second);
        previous = &point;
    }
}

// The grid's boundaries from `from` to `to` over `count` cells: each cell
// takes the remaining length less one pixel divided by the cells left.
std::vector<int32_t> GridBoundaries(int32_t from, int32_t to, int32_t count)
{
    // The result has count + 1 entries, and a zero or negative count gives the single entry
    // `from`. With from 0, to 100 and three cells the steps are 99/3, 66/2 and 33/1, giving 0, 33,
    // 66, 99. The last boundary is therefore to - 1, the last pixel inside the rectangle, and
    // rounding is spread over the cells instead of piling up in the last one.
    std::vector<int32_t> x(size_t(std::max(count, 0)) + 1, from);
    for (int32_t k = 0; k < count; ++k)
        x[size_t(k) + 1] = x[size_t(k)] + (to - x[size_t(k)] - 1) / (count - k);
    return x;
}



// Back colour codes -4 to -1 select the look's own lavender shades in the gauges and the dial.
// With another code those methods resolve the object's colour and derive their shades from it with
// TintAtLightness.
bool DefaultColours(const VIObj& ctl)
{
    return ctl.desc.backColorCode >= -4 && ctl.desc.backColorCode <= -1;
}

// One channel of the HSL to RGB conversion. The caller shifts the hue by a third either way for
// red and blue, so t can leave 0..1 by less than one turn and a single wrap is enough. Over one
// turn the channel climbs from p to q in the first sixth, stays at q up to a half, falls back to p
// by two thirds and stays there. At t = 1/12 it is halfway between p and q.
double HueToComponent(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

// --- colours ---

void RGBToHSL(const RGBColor& colour, VI_HSL* out)
{
    const double r = colour.red / 65535.0;
    const double g = colour.green / 65535.0;
    const double b = colour.blue / 65535.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    double h = 0;
    double s = 0;
    // Greys skip this block and keep hue and saturation 0, which also avoids dividing by a zero
    // delta.
    if (hi != lo) {
        const double delta = hi - lo;
        // Neither divisor can be zero here, because hi and lo differ. For {0xCECE, 0xCECE, 0xFFFF}
        // hi is 1 and lo about 0.808, so delta and 2 - hi - lo are both about 0.192 and the
        // saturation comes out as 1.
        s = l > 0.5 ? delta / (2 - hi - lo) : delta / (hi + lo);
        // The hue is first counted in sixths of a turn, starting at 0 for red, 2 for green and 4
        // for blue. In the red case it would be negative when blue exceeds green, hence the added
        // 6. The comparison with == is exact because hi is a copy of one of the three values.
        if (hi == r)
            h = (g - b) / delta + (g < b ? 6 : 0);
        else if (hi == g)
            h = (b - r) / delta + 2;
        else
            h = (r - g) / delta + 4;
        h /= 6;
    }
    // A full turn and a full share both map to 65535, and rounding to nearest lets a pure grey
    // return from HSLToRGB at the level it had. A blue hue of 4/6 is stored as 43690.
    out->hue = uint16_t(std::lround(h * 65535));
    out->saturation = uint16_t(std::lround(s * 65535));
    out->lightness = uint16_t(std::lround(l * 65535));
}

// The inverse of RGBToHSL. With saturation 0 the three channels equal the lightness and the hue is
// ignored. Otherwise q and p are the highest and lowest channel values around that lightness:
// lightness 0.5 at full saturation gives q = 1 and p = 0.
void HSLToRGB(const VI_HSL& hsl, RGBColor* out)
{
    const double h = hsl.hue / 65535.0;
    const double s = hsl.saturation / 65535.0;
    const double l = hsl.lightness / 65535.0;
    double r = l;
    double g = l;
    double b = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = HueToComponent(p, q, h + 1.0 / 3);
        g = HueToComponent(p, q, h);
        b = HueToComponent(p, q, h - 1.0 / 3);
    }
    *out = RGBColor{uint16_t(std::lround(r * 65535)), uint16_t(std::lround(g * 65535)),
        uint16_t(std::lround(b * 65535))};
}

// Unlike the HSL pair, this one takes 8-bit channels and keeps its results as doubles from 0 to 1.
// Greys get hue 0, and black gets saturation 0 through the test on hi, which would otherwise be a
// division by zero.
void RGBToHSV(const VI_RGB8& colour, VI_HSV* out)
{
    const double r = colour.red / 255.0;
    const double g = colour.green / 255.0;
    const double b = colour.blue / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double delta = hi - lo;
    double h = 0;
    if (delta > 0) {
        if (hi == r)
            h = (g - b) / delta + (g < b ? 6 : 0);
        else if (hi == g)
            h = (b - r) / delta + 2;
        else
            h = (r - g) / delta + 4;
        h /= 6;
    }
    out->hue = h;
    out->saturation = hi > 0 ? delta / hi : 0;
    out->value = hi;
}

// The inputs are clamped to 0..1 first, so values slightly out of range after arithmetic cannot
// overflow the 8-bit channels.
void HSVToRGB(const VI_HSV& hsv, VI_RGB8* out)
{
    const double h = std::clamp(hsv.hue, 0.0, 1.0) * 6;
    const double s = std::clamp(hsv.saturation, 0.0, 1.0);
    const double v = std::clamp(hsv.value, 0.0, 1.0);
    // Hue 1.0 gives h = 6, which has no sector of its own. Held to sector 5 with f = 1 it makes q
    // equal to p, so the result is the same red as hue 0.
    const int32_t sector = std::min(int32_t(h), 5);
    const double f = h - sector;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: break;
    }
    *out = VI_RGB8{uint8_t(r * 255 + 0.5), uint8_t(g * 255 + 0.5), uint8_t(b * 255 + 0.5)};
}

// Index 0 and below is black and 1 is white; from 2 on the greys darken by 0x1111 a step, so 2
// gives 0xEEEE and 15 gives 0x1111. Higher indices stay at 0x1111 and do not run on into black.
RGBColor PlatinumRamp(int32_t index)
{
    if (index <= 0)
        return kBlack;
    if (index == 1)
        return kWhite;
    return Grey(uint16_t((16 - std::min(index, 15)) * 0x1111));
}

// Keeps the hue and saturation of the base and replaces its lightness, so that one object colour
// yields a whole set of matching edges and faces. Pure blue at 0xAAAA becomes {0x5555, 0x5555,
// 0xFFFF}. A grey base has saturation 0 and gives the plain grey of that level.
RGBColor TintAtLightness(uint16_t lightness, const RGBColor& base)
{
    VI_HSL hsl;
    RGBToHSL(base, &hsl);
    hsl.lightness = lightness;
    RGBColor out;
    HSLToRGB(hsl, &out);
    return out;
}

// Black and white, the indices up to 1, stay untinted. From 2 on the ramp's grey level serves as
// the lightness of the tint, so index 2 gives the base colour at lightness 0xEEEE.
RGBColor TintFromRamp(int32_t index, const RGBColor& base)
{
    if (index <= 1)
        return PlatinumRamp(index);
    return TintAtLightness(PlatinumRamp(index).red, base);
}

// The shades run from white at 1 to the dark blue at 12, and several neighbouring indices share
// one shade. Index 0, negative indices and those above 12 fall through to black.
RGBColor GetAccentColor(int32_t index)
{
    switch (index) {
    case 1: return kWhite;
    case 2: return Grey(0xEFEF);
    case 3:
    case 4: return RGBColor{0xCECE, 0xCECE, 0xFFFF};
    case 5:
    case 6:
    case 7: return RGBColor{0x9C9C, 0x9C9C, 0xFFFF};
    case 8:
    case 9: return RGBColor{0x6363, 0x6363, 0xCECE};
    case 10:
    case 11: return RGBColor{0x3131, 0x3131, 0x9C9C};
    case 12: return RGBColor{0, 0, 0x8C8C};
    default: return kBlack;
    }
}

// --- the handler ---

VI_Handler_Platinum::VI_Handler_Platinum(int16_t id)
    : VI_Handler(id)
{
}

// For a code it does not know it returns false and leaves *out as it was, so a caller can put a
// fallback colour there first, as DrawTabControl does with its edge colour.
bool VI_Handler_Platinum::GetStandardColor(int32_t code, RGBColor* out) const
{
    switch (code) {
    case -1: *out = kBlack; return true;
    case -2:
    case -5: *out = Grey(0xDDDD); return true;
    case -3: *out = Grey(0x8888); return true;
    case -4: *out = kWhite; return true;
    case -6: *out = Grey(0xEEEE); return true;
    default: return false;
    }
}

// Variant 6 leaves the choice to the kind: the kinds listed here get the sunken variant 4, the
// rest get -1. No drawing switch has a case for -1, so it ends in their default branches: no frame
// in DrawAreaFrame, a plain frame in DrawRectangle, notDrawn set in DrawOval.
int16_t VI_Handler_Platinum::GetVariant(const VIObj& ctl) const
{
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

// The text part of a combo box, left of its pop-up button. Bounds of 0, 0, 100, 20 (left, top,
// right, bottom) give 2, 2, 71, 18. DrawComboBox works out its field with the same numbers, so
// change both together or the text will no longer sit in the drawn frame.
void VI_Handler_Platinum::GetContentRect(const VIObj& ctl, Rect* out) const
{
    *out = InsetRect(ctl.desc.bounds, 2, 2);
    out->right = int16_t(out->right - 27);
}

// Frames the rectangle clockwise with its corners cut diagonally, in the current pen colour and
// size. The codes 4 and 5 cut 1 pixel, 8 cuts 2 and 11 cuts 3; another value is taken as the cut
// itself. Code 4 also leaves out the bottom row. For a 20 by 10 rectangle at 0, 0 with code 8 the
// top line runs from 2 to 17 and the next diagonal ends at 19, 2.
void VI_Handler_Platinum::FrameCutCorners(VIObj& ctl, const Rect& rect, int32_t corner)
{
    VIObj_DrawingContext& d = ctl.drawing;
    int32_t k = corner;
    Rect r = rect;
    if (corner == 4) {
        k = 1;
        r.bottom = int16_t(r.bottom - 1);
    } else if (corner == 5) {
        k = 1;
    } else if (corner == 8) {
        k = 2;
    } else if (corner == 11) {
        k = 3;
    }
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    d.Line(L + k, T, R - 1 - k, T);
    d.Line(R - 1 - k, T, R - 1, T + k);
    d.Line(R - 1, T + k, R - 1, B - 1 - k);
    d.Line(R - 1, B - 1 - k, R - 1 - k, B - 1);
    d.Line(R - 1 - k, B - 1, L + k, B - 1);
    d.Line(L + k, B - 1, L, B - 1 - k);
    d.Line(L, B - 1 - k, L, T + k);
    d.Line(L, T + k, L + k, T);
}

void VI_Handler_Platinum::DrawBackgroundPart(VIObj& ctl)
{
    ctl.drawing.PenNormal();
    ctl.drawing.SetBack(Grey(0xDDDD));
    ctl.drawing.EraseRect(ctl.desc.bounds);
}

// The layers depend on their order: default ring, outline, face, title, bevel, focus ring. The
// face erases the inside, so the title and bevel must follow it. The colours found on entry are
// needed twice, as the starting point for the title and for restoring the context at the end.
void VI_Handler_Platinum::DrawPushButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    const Rect b = ctl.desc.bounds;
    const bool enabled = ControlEnabled(ctl);
    const bool pressed = ctl.hiliteState == kHilitePressed;
    d.PenNormal();
    // 1. The default ring.
    if ((ctl.desc.flags & kFlagDefault) != 0) {
        // The ring lies in the 3 pixels outside the bounds, so a default button covers more than
        // its own rectangle. Neighbouring controls and redraw areas have to allow for that margin.
        const Rect g = InsetRect(b, -3, -3);
        const int32_t L = g.left, T = g.top, R = g.right, B = g.bottom;
        if (enabled) {
            d.SetFore(kBlack);
            FrameCutCorners(ctl, g, 11);
            d.SetFore(Grey(0xDDDD));
            d.Line(L + 1, B - 5, L + 1, T + 3);
            d.Line(L + 1, T + 3, L + 3, T + 1);
            d.Line(L + 2, T + 3, L + 4, T + 1);
            d.Line(L + 4, T + 1, R - 5, T + 1);
            d.SetFore(Grey(0xAAAA));
            d.Line(L + 2, B - 4, L + 2, T + 4);
            d.Line(L + 2, T + 4, L + 4, T + 2);
            d.Line(L + 4, T + 2, R - 4, T + 2);
            d.Line(R - 4, T + 2, R - 4, T + 3);
            d.Line(R - 3, T + 3, R - 3, B - 5);
            d.Line(R - 3, B - 5, R - 5, B - 3);
            d.Line(R - 5, B - 3, L + 3, B - 3);
            d.Pixel(L + 3, B - 4);
            d.SetFore(Grey(0x7777));
            d.Line(L + 3, T + 4, L + 4, T + 3);
            d.Line(R - 5, T + 3, R - 4, T + 4);
            d.Line(R - 4, B - 5, R - 5, B - 4);
            d.Line(L + 3, B - 5, L + 4, B - 4);
            d.Line(L + 4, B - 2, R - 4, B - 2);
            d.Line(R - 4, B - 2, R - 3, B - 3);
            d.Line(R - 2, B - 4, R - 2, T + 4);
            d.SetFore(Grey(0x9999));
            d.Pixel(L + 3, B - 2);
            d.Pixel(R - 2, T + 3);
            d.Line(R - 4, B - 3, R - 3, B - 4);
        } else {
            d.SetFore(Grey(0xBBBB));
            d.SetPenSize(4, 4);
            FrameCutCorners(ctl, g, 11);
            d.PenNormal();
            d.SetFore(Grey(0x8888));
            FrameCutCorners(ctl, g, 11);
        }
    }
    // 2. The outline.
    d.SetFore(enabled ? kBlack : Grey(0x8888));
    // Code 8 puts the corner diagonals through the pixel one in from each corner. The face lines
    // below spare exactly these pixels.
    FrameCutCorners(ctl, b, 8);
    // 3. The face.
    const RGBColor face = pressed ? Grey(0x6666) : Grey(0xDDDD);
    d.SetFore(face);
    d.SetBack(face);
    d.EraseRect(InsetRect(b, 2, 2));
    {
        // This is the one-pixel band between the outline and the erased inside. It is drawn as
        // lines that stop short of its corners, because those corner pixels belong to the
        // outline's diagonals; a filled rectangle would wipe them out and leave the corners open.
        const Rect i = InsetRect(b, 1, 1);
        const int32_t L = i.left, T = i.top, R = i.right, B = i.bottom;
        d.Line(L, B - 2, L, T + 1);
        d.Line(L + 1, T, R - 2, T);
        d.Line(R - 1, T + 1, R - 1, B - 2);
        d.Line(L + 1, B - 2, R - 2, B - 2);
        // The ring's bottom row too: the erase inset by 2 stops above it,
        // and without it the face would show a line of what lay beneath.
        d.Line(L + 1, B - 1, R - 2, B - 1);
    }
    // 4. The title.
    d.SetFore(fore);
    d.SetBack(back);
    // Called after the entry colours are back and before the overrides below, so that the white of
    // a pressed title and the grey of a disabled one win over what it sets.
    ApplyColors(ctl);
    if (pressed) {
        d.SetFore(kWhite);
        d.SetBack(Grey(0x6666));
    } else {
        d.SetBack(Grey(0xDDDD));
        if (!enabled)
            d.SetFore(Grey(0x9999));
    }
    d.SetTextTransparent(true);
    // Titles are Pascal strings: the first byte is the length and the text starts at title + 1. A
    // length of zero draws nothing.
    const unsigned char* title = ctl.Title();
    if (title[0] != 0)
        DrawTitle(ctl, title + 1, title[0], InsetRect(b, 4, 2), kTitleJustifyCentre, false);
    // 5. The bevel.
    if (enabled) {
        const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
        // The bevel follows light from the top left. A button that is up has white at the top and
        // left and dark greys at the bottom and right; a pressed one has its darkest greys at the
        // top and left, so that it looks sunken. A disabled button gets no bevel and stays flat.
        if (!pressed) {
            d.SetFore(Grey(0xBBBB));
            d.Pixel(L + 2, T + 1);
            d.Pixel(L + 1, T + 2);
            d.Pixel(R - 3, T + 1);
            d.SetFore(Grey(0xAAAA));
            d.Pixel(R - 2, T + 2);
            d.Pixel(L + 2, B - 2);
            d.Pixel(L + 1, B - 3);
            d.SetFore(kWhite);
            d.Line(L + 2, T + 2, R - 4, T + 2);
            d.Line(L + 2, T + 2, L + 2, B - 4);
            d.SetFore(Grey(0x7777));
            d.Line(L + 3, B - 2, R - 3, B - 2);
            d.Pixel(R - 3, B - 3);
            d.Line(R - 2, B - 3, R - 2, T + 3);
            d.SetFore(Grey(0xAAAA));
            d.Line(L + 3, B - 3, R - 4, B - 3);
            d.Pixel(R - 4, B - 4);
            d.Line(R - 3, B - 4, R - 3, T + 3);
        } else {
            d.SetFore(Grey(0x4444));
            d.Line(L + 2, T + 1, R - 3, T + 1);
            d.Line(L + 1, T + 2, L + 1, B - 3);
            d.Pixel(L + 2, T + 2);
            d.SetFore(Grey(0x5555));
            d.Line(L + 3, T + 2, R - 4, T + 2);
            d.Line(L + 2, T + 3, L + 2, B - 4);
            d.Pixel(L + 3, T + 3);
            d.SetFore(Grey(0x7777));
            d.Pixel(L + 2, B - 2);
            d.SetFore(Grey(0x9999));
            d.Line(L + 3, B - 2, R - 3, B - 2);
            d.Line(R - 2, B - 3, R - 2, T + 3);
            d.Pixel(R - 3, B - 3);
            d.SetFore(Grey(0x7777));
            d.Line(L + 3, B - 3, R - 4, B - 3);
            d.Line(R - 3, B - 4, R - 3, T + 3);
            d.Pixel(R - 4, B - 4);
            d.Pixel(R - 2, T + 2);
        }
    }
    if ((ctl.desc.flags & kFlagFocused) != 0) {
        // The look's focus ring, as fields show it, so that a button holding
        // the keyboard focus can be told from the others.
        d.SetFore(GetAccentColor(9));
        // A two-pixel pen on a frame 3 pixels out fills the outer two pixels of the margin and
        // leaves one free beside the outline. On a default button it therefore covers the outer
        // part of the ring drawn in step 1, which is why it comes last.
        d.SetPenSize(2, 2);
        d.FrameRoundRect(InsetRect(b, -3, -3), 4, 4);
        d.PenNormal();
    }
    d.SetFore(fore);
    d.SetBack(back);
}

// Maps the state to an icon number. Radio buttons start at 880 and check boxes at 886, plus 1 when
// on, plus 2 when disabled or 4 when pressed: an enabled, pressed, empty check box is 890. The
// mixed state has its own rows from 892 and 895, with 1 for disabled and 2 for pressed. Disabled
// wins over pressed, and the activated highlight counts as normal.
int16_t VI_Handler_Platinum::GlyphIconId(const VIObj& ctl)
{
    const bool radio = ctl.desc.partCode == kPartRadioButton;
    const int32_t hilite = ctl.hiliteState == kHiliteActivated ? kHiliteNormal : ctl.hiliteState;
    const bool disabled = !ControlEnabled(ctl);
    const bool pressed = !disabled && hilite == kHilitePressed;
    const bool mixed = (ctl.desc.flags & kFlagThreeState) != 0 && ctl.desc.value == 2;
    if (mixed) {
        const int16_t base = radio ? 892 : 895;
        return int16_t(base + (pressed ? 2 : disabled ? 1 : 0));
    }
    const int16_t on = ctl.desc.value != 0 ? 1 : 0;
    const int16_t base = radio ? 880 : 886;
    return int16_t(base + on + (pressed ? 4 : disabled ? 2 : 0));
}

// Draws the icon when it can be loaded and there is a painter, and otherwise builds the glyph from
// pen shapes. Both ways leave other colours in the context, so the caller has to restore its own,
// as DrawCheckOrRadio does.
void VI_Handler_Platinum::DrawGlyph(VIObj& ctl, const Rect& box, int16_t icon)
{
    VIObj_DrawingContext& d = ctl.drawing;
    AIcon image(icon, false);
    if (image.IsLoaded() && d.Painter() != nullptr) {
        d.BlackOnWhite();
        image.Draw(*d.Painter(), box, false, false);
        return;
    }
    // The look's own 12 x 12 glyph: a bevelled box or disc, a lavender mark.
    const bool radio = icon < 886 || (icon >= 892 && icon <= 894);
    int32_t state = 0;   // 0 normal, 1 disabled, 2 pressed
    int32_t mark = 0;    // 0 off, 1 on, 2 mixed
    // Reads the state back out of the icon number, so it has to follow the numbering in
    // GlyphIconId. Icon 890 gives (890 - 880) % 6 = 4, that is mark 0 and state 2: a pressed,
    // empty box. Icon 896 gives (896 - 892) % 3 = 1, a disabled mixed one.
    if (icon >= 892) {
        mark = 2;
        const int32_t i = (icon - 892) % 3;
        state = i == 0 ? 0 : i == 1 ? 1 : 2;
    } else {
        const int32_t i = (icon - 880) % 6;
        mark = i % 2;
        state = i < 2 ? 0 : i < 4 ? 1 : 2;
    }
    const RGBColor face = state == 2 ? Grey(0x8888) : state == 1 ? Grey(0xDDDD) : Grey(0xEEEE);
    const RGBColor outline = state == 1 ? Grey(0x9999) : kBlack;
    const RGBColor ink = state == 1 ? Grey(0x8888) : state == 2 ? kWhite : GetAccentColor(12);
    const Rect in = InsetRect(box, 1, 1);
    d.PenNormal();
    if (radio) {
        d.SetFore(face);
        d.PaintOval(box);
        // Just the normal state has a bevel. QuickDraw angles run clockwise from twelve o'clock,
        // so the white arc goes from nine o'clock over the top to the upper right, and the grey
        // one from three o'clock under the bottom to the lower left.
        if (state == 0) {
            d.SetFore(kWhite);
            d.FrameArc(in, -90, 135);
            d.SetFore(Grey(0xAAAA));
            d.FrameArc(in, 90, 135);
        }
        // The outline follows the face and bevel because both reach into the edge pixels; drawn
        // earlier, it would be partly painted over.
        d.SetFore(outline);
        d.FrameOval(box);
        d.SetFore(ink);
        if (mark == 1)
            d.PaintOval(InsetRect(box, 3, 3));
        else if (mark == 2)
            d.PaintRect(MakeRect(box.left + 3, box.top + 5, box.right - 3, box.top + 7));
        return;
    }
    d.SetFore(face);
    d.PaintRect(box);
    if (state == 0) {
        d.SetFore(kWhite);
        d.Line(in.left, in.top, in.right - 2, in.top);
        d.Line(in.left, in.top, in.left, in.bottom - 2);
        d.SetFore(Grey(0xAAAA));
        d.Line(in.left + 1, in.bottom - 1, in.right - 1, in.bottom - 1);
        d.Line(in.right - 1, in.top + 1, in.right - 1, in.bottom - 1);
    }
    d.SetFore(outline);
    d.FrameRect(box);
    d.SetFore(ink);
    if (mark == 1) {
        // The tick is two strokes of a 2 by 2 pen. In a 12-pixel box at 0, 0 they run from 3, 5
        // down to 5, 7 and then up to 9, 1. The pen goes back to one pixel afterwards, since the
        // context is shared with whatever is drawn next.
        d.SetPenSize(2, 2);
        d.Line(box.left + 3, box.top + 5, box.left + 5, box.top + 7);
        d.Line(box.left + 5, box.top + 7, box.right - 3, box.top + 1);
        d.PenNormal();
    } else if (mark == 2) {
        d.PaintRect(MakeRect(box.left + 3, box.top + 5, box.right - 3, box.top + 7));
    }
}

void VI_Handler_Platinum::DrawCheckOrRadio(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    const Rect b = ctl.desc.bounds;
    // Centres the 12-pixel glyph in the height: bounds from 10 to 30 give 10 + 10 - 6 = 14. In a
    // control lower than 12 pixels the glyph reaches beyond the bounds.
    const int32_t top = b.top + (b.bottom - b.top) / 2 - 6;
    DrawGlyph(ctl, MakeRect(b.left, top, b.left + 12, top + 12), GlyphIconId(ctl));
    d.SetFore(fore);
    d.SetBack(back);
    const unsigned char* title = ctl.Title();
    // The title starts 16 pixels in, 12 for the glyph and 4 as a gap. With less than 5 pixels
    // left, no title or no height, the method ends after the glyph, and the focus box, which
    // surrounds the title, is not drawn either.
    const int32_t space = b.right - (b.left + 16);
    if (title[0] == 0 || space < 5 || b.bottom <= b.top)
        return;
    if (!ControlEnabled(ctl) && ctl.hiliteState == kHiliteNormal)
        d.SetFore(Grey(0x9999));
    d.SetTextTransparent(true);
    const int32_t textWidth = d.TextWidth(title + 1, title[0]);
    // A title goes on one line if it leaves at least 4 pixels free and holds no carriage return. A
    // control 100 pixels wide has 84 for the title, so text up to 80 pixels wide stays on one
    // line.
    bool broken = textWidth > space - 4;
    for (int32_t i = 1; i <= title[0] && !broken; ++i)
        broken = title[i] == '\r';
    Rect focusBox{};
    VPainter* painter = d.Painter();
    if (broken && painter != nullptr) {
        // A title that does not fit on one line is wrapped into a box as
        // wide and as high as it needs (within the control), centred
        // vertically.
        int16_t widest = 0;
        int16_t height = 0;
        // Only the width and height it measures are wanted.
        (void)MeasureWrappedPString(*painter, title, &widest, &height, int16_t(std::min(space, 32767)));
        // The measured size is held to the space the control has, so a longer text cannot push its
        // box, or the focus frame around it, past the control's right or bottom edge.
        const int32_t w = std::min<int32_t>(widest, space);
        const int32_t h = std::min<int32_t>(height, b.bottom - b.top);
        const int32_t top = b.top + (b.bottom - b.top - h) / 2;
        const Rect box = MakeRect(b.left + 16, top, b.left + 16 + w, top + h);
        // The wrapped text goes straight to the painter, past the drawing context, so the text
        // colour has to be handed over here, converted from the context's fore colour. The text
        // mode is put back to opaque after drawing.
        painter->SetTextColor(VIObj_DrawingContext::ToColorRef(d.fore));
        painter->SetTextMode(kTextTransparent);
        DrawWrappedText(*painter, reinterpret_cast<const char*>(title + 1), title[0], box, kJustifyLeft);
        painter->SetTextMode(kTextOpaque);
        focusBox = InsetRect(box, -1, -1);
    } else {
        const int32_t width = std::min<int32_t>(textWidth, space);
        const Rect text = MakeRect(b.left + 16, b.top, b.left + 16 + width, b.bottom);
        DrawTitle(ctl, title + 1, title[0], text, 0, false);
        const int32_t lineHeight = d.LineHeight();
        const int32_t t = b.top + (b.bottom - b.top - lineHeight) / 2;
        // One pixel larger than the title's line on each side, so the dotted frame does not touch
        // the letters. It is built from the line height, not from the height of the control.
        focusBox = MakeRect(text.left - 1, t - 1, text.right + 1, t + lineHeight + 1);
    }
    if ((ctl.desc.flags & kFlagFocused) != 0) {
        d.SetFore(kBlack);
        // The grey pattern stays in force until it is switched off, so the solid pattern has to be
        // set again right after the frame or later lines would come out dotted.
        d.SetGrayPattern();
        d.FrameRect(focusBox);
        d.SetSolidPattern();
    }
    d.SetFore(fore);
}

// Draws outside the bounds, up to 4 pixels out for variant 5, so that the content keeps its full
// rectangle. The focus ring follows the frame because its distance from the area depends on the
// variant just drawn.
void VI_Handler_Platinum::DrawAreaFrame(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    const int16_t variant = GetVariant(ctl);
    const uint8_t kind = ctl.desc.kind;
    const bool listed = kind == 0 || kind == 25 || kind == kKindNone || kind == 6 || kind == 22 || kind == 23;
    const bool focused = (ctl.desc.flags & kFlagFocused) != 0;
    d.PenNormal();
    d.SetFore(kBlack);
    switch (variant) {
    case 1: d.FrameRect(InsetRect(b, -1, -1)); break;
    case 2:
        d.SetGrayPattern();
        d.FrameRect(InsetRect(b, -1, -1));
        d.SetSolidPattern();
        break;
    case 3:
    case 4: {
        // Here `light` is the colour of the top and left edges and `dark` that of the bottom and
        // right ones. For the sunken variant 4 the two are swapped, so `light` then holds the
        // darker grey.
        const RGBColor light = variant == 3 ? kWhite : Grey(0xAAAA);
        const RGBColor dark = variant == 3 ? Grey(0xAAAA) : kWhite;
        if (listed) {
            d.SetFore(kind == kKindArea ? Grey(0x5555) : kBlack);
            d.FrameRect(InsetRect(b, -1, -1));
            // A focused area of these kinds keeps its inner frame but not its bevel. For kinds 0,
            // 23 and kKindNone the ring drawn after the switch takes the place of the bevel;
            // drawing both would leave traces of one beside the other.
            if (focused)
                break;
            d.SetFore(light);
            d.Line(L - 2, T - 2, R, T - 2);
            d.Line(L - 2, T - 2, L - 2, B);
            d.SetFore(dark);
            d.Line(L - 1, B + 1, R + 1, B + 1);
            d.Line(R + 1, B + 1, R + 1, T - 1);
        } else if (variant == 3) {
            d.SetFore(light);
            d.Line(L - 3, T - 3, R, T - 3);
            d.Line(L - 3, T - 3, L - 3, B);
            d.SetFore(dark);
            d.Line(L - 2, B + 1, R + 1, B + 1);
            d.Line(R + 1, B + 1, R + 1, T - 2);
        } else {
            // A sunken area keeps a 0x5555 frame inside its bevel.
            if (kind == kKindArea) {
                d.SetFore(Grey(0x5555));
                d.FrameRect(InsetRect(b, -1, -1));
            }
            d.SetFore(light);
            d.Line(L - 2, T - 2, R + 1, T - 2);
            d.Line(L - 2, T - 2, L - 2, B + 1);
            d.SetFore(dark);
            d.Line(L - 1, B + 2, R + 2, B + 2);
            d.Line(R + 2, B + 2, R + 2, T - 1);
        }
        break;
    }
    // Three single frames at 1, 3 and 4 pixels out. The row 2 pixels out is left free, and a
    // focused area puts its one-pixel ring exactly there.
    case 5:
        d.SetFore(Grey(0x9999));
        d.FrameRect(InsetRect(b, -1, -1));
        d.SetFore(Grey(0xEEEE));
        d.FrameRect(InsetRect(b, -3, -3));
        d.SetFore(kWhite);
        d.FrameRect(InsetRect(b, -4, -4));
        break;
    default: break;
    }
    if (focused && (kind == 0 || kind == 23 || kind == kKindNone)) {
        d.SetFore(GetAccentColor(9));
        if (variant == 5) {
            d.FrameRoundRect(InsetRect(b, -2, -2), 4, 4);
        } else {
            // With the two-pixel pen a frame 3 out covers the second and third pixel and so
            // surrounds the frame that variants 1 to 4 have at 1 out. Without such a frame the
            // ring moves in by one pixel and sits right against the area.
            d.SetPenSize(2, 2);
            d.FrameRoundRect(InsetRect(b, variant >= 1 && variant <= 4 ? -3 : -2, variant >= 1 && variant <= 4 ? -3 : -2),
                4, 4);
            d.PenNormal();
        }
    }
    d.SetFore(kBlack);
}

void VI_Handler_Platinum::DrawRectangle(VIObj& ctl)
{
    // The bevels are drawn inside the rectangle; the description keeps no
    // content rectangle for its callers, so the inset that would leave the
    // bevel free (4, or 1 for variants 3 and 4) is not recorded.
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    d.PenNormal();
    switch (GetVariant(ctl)) {
    case 3:
    case 4: {
        // Raised and sunken differ in nothing but which of the two colours goes to the top and
        // left. Both line pairs leave out the pixels at the top right and bottom left, where light
        // and shadow meet.
        const bool raised = GetVariant(ctl) == 3;
        d.SetFore(raised ? kWhite : Grey(0xAAAA));
        d.Line(L, T, R - 2, T);
        d.Line(L, T, L, B - 2);
        d.SetFore(raised ? Grey(0xAAAA) : kWhite);
        d.Line(L + 1, B - 1, R - 1, B - 1);
        d.Line(R - 1, B - 1, R - 1, T + 1);
        break;
    }
    case 5:
        // A raised ridge four pixels wide. The two-pixel middle band goes down first and the lines
        // over it then shade its outer and inner slopes: white outside at the top left and inside
        // at the bottom right, grey the other way round. Later lines overwrite shared corner
        // pixels, so the order decides which colour a corner shows.
        d.SetPenSize(2, 2);
        d.SetFore(Grey(0xDDDD));
        d.FrameRect(InsetRect(b, 1, 1));
        d.PenNormal();
        d.SetFore(kWhite);
        d.Line(R - 2, T, L, T);
        d.Line(L, T, L, B - 1);
        d.Line(L + 3, B - 4, R - 4, B - 4);
        d.Line(R - 4, B - 4, R - 4, T + 3);
        d.SetFore(Grey(0xEEEE));
        d.Line(R - 3, T + 1, L + 1, T + 1);
        d.Line(L + 1, T + 1, L + 1, B - 2);
        d.SetFore(Grey(0x9999));
        d.Line(L, B - 1, R - 1, B - 1);
        d.Line(R - 1, B - 1, R - 1, T);
        d.Line(R - 5, T + 3, L + 3, T + 3);
        d.Line(L + 3, T + 3, L + 3, B - 5);
        d.SetFore(Grey(0xAAAA));
        d.Line(L + 1, B - 2, R - 2, B - 2);
        d.Line(R - 2, B - 2, R - 2, T + 1);
        d.Line(R - 4, T + 2, L + 2, T + 2);
        d.Line(L + 2, T + 2, L + 2, B - 4);
        break;
    default: d.FrameRect(b); break;
    }
    d.SetFore(kBlack);
}

void VI_Handler_Platinum::DrawRoundRect(VIObj& ctl)
{
    // Variant 5 is the one round rectangle this look draws. For the rest it draws nothing and says
    // so through notDrawn, as DrawOval does for variants it does not know.
    if (GetVariant(ctl) != 5) {
        ctl.desc.notDrawn = 1;
        return;
    }
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    d.PenNormal();
    d.SetFore(kWhite);
    d.FrameRoundRect(b, 10, 10);
    // The two-pixel band covers the insets 1 and 2, and the grey frame that follows overwrites its
    // inner row. That leaves white, light grey and dark grey from the outside in, one pixel of
    // each.
    d.SetPenSize(2, 2);
    d.SetFore(Grey(0xDDDD));
    d.FrameRoundRect(InsetRect(b, 1, 1), 10, 10);
    d.PenNormal();
    d.SetFore(Grey(0x8888));
    d.FrameRoundRect(InsetRect(b, 2, 2), 10, 10);
    d.SetFore(kBlack);
}

void VI_Handler_Platinum::DrawOval(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    d.PenNormal();
    const RGBColor fore = d.fore;
    switch (GetVariant(ctl)) {
    case 1:
    case 2:
        if (GetVariant(ctl) == 2)
            d.SetGrayPattern();
        d.FrameOval(b);
        d.SetSolidPattern();
        break;
    case 3:
    case 4: {
        const bool raised = GetVariant(ctl) == 3;
        // With a colour code of zero or more the bevel is made of the object's own fore and back
        // colours in place of white and grey, and the two change sides between raised and sunken.
        if (ctl.desc.foreColorCode >= 0) {
            // An object's own colour: the white and black pen patterns in
            // it (the background where the pattern is clear).
            d.SetFore(raised ? d.back : fore);
            d.FrameArc(b, -135, 180);
            d.SetFore(raised ? fore : d.back);
            d.FrameArc(b, 45, 180);
            break;
        }
        d.SetFore(raised ? kWhite : Grey(0x6666));
        // Angle -135 for half a turn runs from the lower left over the top to the upper right; the
        // arc from 45 covers the other half. Together they close the oval, with the light on its
        // upper left side.
        d.FrameArc(b, -135, 180);
        d.SetFore(raised ? Grey(0x6666) : kWhite);
        d.FrameArc(b, 45, 180);
        break;
    }
    case 5:
        d.SetPenSize(2, 2);
        d.SetFore(Grey(0xDDDD));
        d.FrameOval(InsetRect(b, 1, 1));
        d.PenNormal();
        d.SetFore(kWhite);
        d.FrameOval(b);
        d.SetFore(kBlack);
        d.FrameOval(InsetRect(b, 3, 3));
        break;
    default: ctl.desc.notDrawn = 1; break;
    }
    d.SetFore(fore);
}

// The bounds are taken as two end points and not as a rectangle to fill: equal top and bottom mean
// a horizontal line, equal left and right a vertical one. DrawSplitter relies on this and passes
// such a flat rectangle.
void VI_Handler_Platinum::DrawLine(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    const bool horizontal = T == B;
    const bool vertical = L == R;
    const RGBColor fore = d.fore;
    d.PenNormal();
    switch (GetVariant(ctl)) {
    case 1: d.Line(L, T, R, B); break;
    case 2:
        d.SetGrayPattern();
        d.Line(L, T, R, B);
        d.SetSolidPattern();
        break;
    case 3:
    case 4: {
        const RGBColor first = GetVariant(ctl) == 3 ? kWhite : Grey(0x9999);
        const RGBColor second = GetVariant(ctl) == 3 ? Grey(0x9999) : kWhite;
        // An etched line is two lines side by side, the second one pixel further right and down,
        // so it needs 2 pixels of thickness beyond what the flat bounds show. A slanted line has
        // no clear lit side and is drawn plainly in the fore colour.
        if (horizontal) {
            d.SetFore(first);
            d.Line(L, T, R - 1, T);
            d.SetFore(second);
            d.Line(L + 1, T + 1, R, T + 1);
        } else if (vertical) {
            d.SetFore(first);
            d.Line(L, T, L, B - 1);
            d.SetFore(second);
            d.Line(L + 1, T + 1, L + 1, B);
        } else {
            d.Line(L, T, R, B);
        }
        break;
    }
    case 5:
        // Variant 5 is three pixels thick: white on the lit side, light grey in the middle and
        // dark grey on the far side. The single pixels close the ends.
        if (vertical) {
            d.SetFore(kWhite);
            d.Line(L + 1, T, L, T);
            d.Line(L, T, L, B - 1);
            d.SetFore(Grey(0xDDDD));
            d.Line(L + 1, T + 1, L + 1, B - 1);
            d.SetFore(Grey(0x9999));
            d.Line(L + 2, T + 1, L + 2, B);
            d.Pixel(L + 1, B);
        } else {
            d.SetFore(kWhite);
            d.Line(L, T + 1, L, T);
            d.Line(L, T, R - 1, T);
            d.SetFore(Grey(0xDDDD));
            d.Line(L + 1, T + 1, R - 1, T + 1);
            d.SetFore(Grey(0x9999));
            d.Line(L + 1, T + 2, R, T + 2);
            d.Pixel(R, T + 1);
        }
        break;
    default: break;
    }
    d.SetFore(fore);
}

void VI_Handler_Platinum::DrawSplitter(VIObj& ctl)
{
    if (ctl.desc.variant == 0)
        return;
    const Rect b = ctl.desc.bounds;
    const bool horizontal = b.right - b.left >= b.bottom - b.top;
    // Chooses the first of the two rows or columns an etched line covers. A horizontal splitter
    // from 10 to 20 gives 10 + 5 - 1 = 14, so rows 14 and 15 are used, the middle of the ten.
    const int32_t mid = horizontal ? b.top + (b.bottom - b.top) / 2 - 1 : b.left + (b.right - b.left) / 2 - 1;
    const Rect keep = ctl.desc.bounds;
    // DrawLine reads the control's own bounds, so they are replaced by a flat rectangle for the
    // call and put back afterwards; without that the control would stay shrunk to a line. The end
    // is taken back by one pixel because DrawLine treats it as a point on the line.
    ctl.desc.bounds = horizontal ? MakeRect(b.left, mid, b.right - 1, mid) : MakeRect(mid, b.top, mid, b.bottom - 1);
    ctl.desc.lineOption = 0;
    DrawLine(ctl);
    ctl.desc.bounds = keep;
}

// Draws the button face with its double arrow for both callers: over the full width for a pop-up
// menu, and as a 23-pixel button for a combo box with arrowOnly set. The arrow part is measured
// from the right edge, so it looks the same at both widths.
void VI_Handler_Platinum::DrawPopupButton(VIObj& ctl, const Rect& b, bool arrowOnly)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const bool enabled = ControlEnabled(ctl);
    const bool pressed = ctl.hiliteState == kHilitePressed;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    d.PenNormal();
    d.SetFore(pressed ? Grey(0x6666) : Grey(0xDDDD));
    d.PaintRect(InsetRect(b, 1, 1));
    d.SetFore(enabled ? kBlack : Grey(0x8888));
    FrameCutCorners(ctl, b, 8);
    if (enabled) {
        d.SetFore(pressed ? Grey(0x5555) : kWhite);
        d.Line(L + 2, T + 1, R - 3, T + 1);
        d.Line(L + 2, T + 2, L + 2, B - 3);
        d.SetFore(pressed ? Grey(0x7777) : Grey(0x9999));
        d.Line(L + 2, B - 2, R - 3, B - 2);
        d.Pixel(R - 3, B - 3);
        d.Line(R - 2, B - 3, R - 2, T + 3);
        // The arrow area.
        d.SetFore(pressed ? Grey(0x5555) : Grey(0xEEEE));
        d.Pixel(R - 22, T + 1);
        d.SetFore(pressed ? Grey(0x4444) : Grey(0xDDDD));
        d.Line(R - 21, T + 1, R - 3, T + 1);
        d.SetFore(pressed ? Grey(0x5555) : kWhite);
        d.Line(R - 20, T + 2, R - 4, T + 2);
        d.Line(R - 20, T + 2, R - 20, B - 4);
        d.SetFore(pressed ? Grey(0x7777) : Grey(0xAAAA));
        // This line divides the title from the arrow. In a button 23 pixels wide R - 22 is the
        // column next to the left outline, where there is no title to divide off, so arrowOnly
        // leaves it out.
        if (!arrowOnly)
            d.Line(R - 22, T + 2, R - 22, B - 2);
        d.Line(R - 3, T + 3, R - 3, B - 4);
        d.Line(R - 4, B - 3, R - 19, B - 3);
    } else {
        d.SetFore(Grey(0xAAAA));
        d.Line(R - 20, T + 2, R - 20, B - 2);
    }
    // The double arrow.
    const int32_t m = T + (B - T) / 2;
    // Two triangles, each 7 pixels wide and 4 high, with two empty rows between them. In a button
    // from 0 to 20 m is 10: the upper one widens from 1 to 7 pixels over rows 5 to 8, the lower
    // one narrows again over rows 11 to 14, which leaves 5 rows free above and below.
    const int32_t x = R - 12;
    d.SetFore(!enabled ? Grey(0x9999) : pressed ? kWhite : kBlack);
    for (int32_t i = 0; i < 4; ++i) {
        d.Line(x - i, m - 5 + i, x + i, m - 5 + i);
        d.Line(x - 3 + i, m + 1 + i, x + 3 - i, m + 1 + i);
    }
}

void VI_Handler_Platinum::DrawPopupMenu(VIObj& ctl)
{
    if (IsHiddenCombo(ctl))
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const Rect b = ctl.desc.bounds;
    // The button paints its whole face, so it has to come before the title.
    DrawPopupButton(ctl, b, false);
    const unsigned char* title = ctl.Title();
    if (title[0] != 0) {
        d.SetTextTransparent(true);
        // A disabled menu's title is dimmed like the look's other disabled
        // titles.
        d.SetFore(!ControlEnabled(ctl) ? Grey(0x9999) : ctl.hiliteState == kHilitePressed ? kWhite : fore);
        // The 24 pixels kept free on the right hold the arrow part and its dividing line, which
        // begin 22 pixels from the edge.
        DrawTitle(ctl, title + 1, title[0], MakeRect(b.left + 8, b.top + 1, b.right - 24, b.bottom - 1), 0, true);
    }
    d.SetFore(fore);
}

// Serves two kinds of control. Anything but a real combo box is passed on, either to the base
// class for the hidden form or to DrawPopupMenu. A real one is drawn as a button at the right and
// a framed text field at the left.
void VI_Handler_Platinum::DrawComboBox(VIObj& ctl)
{
    const unsigned char* title = ctl.Title();
    if (ctl.desc.kind != kKindComboBox) {
        // Kind 26 is a pop-up menu; its hidden form ("!") as the base has it.
        if (title[0] == 1 && title[1] == '!')
            VI_Handler::DrawComboBox(ctl);
        else
            DrawPopupMenu(ctl);
        return;
    }
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    const Rect b = ctl.desc.bounds;
    // The rightmost 23 pixels are a pop-up button.
    DrawPopupButton(ctl, MakeRect(b.right - 23, b.top, b.right, b.bottom), true);
    // The text field, framed one pixel out, sunken unless focused.
    Rect field = InsetRect(b, 2, 2);
    field.right = int16_t(field.right - 27);
    const int32_t L = field.left, T = field.top, R = field.right, B = field.bottom;
    d.PenNormal();
    d.SetFore(kBlack);
    d.FrameRect(InsetRect(field, -1, -1));
    // The black frame is one pixel outside the field and this sunken edge one further. A focused
    // field goes without the edge, as the focused areas in DrawAreaFrame do.
    if ((ctl.desc.flags & kFlagFocused) == 0) {
        d.SetFore(Grey(0xAAAA));
        d.Line(L - 2, T - 2, R, T - 2);
        d.Line(L - 2, T - 2, L - 2, B);
        d.SetFore(kWhite);
        d.Line(L - 1, B + 1, R + 1, B + 1);
        d.Line(R + 1, B + 1, R + 1, T - 1);
    }
    d.SetBack(PaletteColor(0));
    // The field is erased before the title is drawn, because the title is drawn transparently and
    // an earlier text would otherwise show through.
    d.EraseRect(field);
    // The title is drawn even under a combo box form object: that object
    // shows its own edit field only while it is typed into, and paints over
    // this text then.
    if (title[0] != 0) {
        d.SetTextTransparent(true);
        d.SetFore(ControlEnabled(ctl) ? fore : Grey(0x9999));
        DrawTitle(ctl, title + 1, title[0], MakeRect(L + 2, T, R, B), ctl.desc.justification, true);
    }
    d.SetFore(fore);
    d.SetBack(back);
}

void VI_Handler_Platinum::DrawGroupBox(VIObj& ctl)
{
    DrawEtchedGroupBox(ctl);
}

// Draws just the two edge rings and no face, so what lies beneath remains visible as the surface
// of the button. Value 1 is the pushed state, with dark lines inside the top and left; another
// value gives the raised one.
void VI_Handler_Platinum::Draw3DButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    d.PenNormal();
    d.SetFore(Grey(0x6666));
    d.Line(L, T, R - 1, T);
    d.Line(L, T, L, B - 1);
    d.SetFore(kBlack);
    d.Line(R - 1, T, R - 1, B - 1);
    d.Line(R - 1, B - 1, L + 1, B - 1);
    if (ctl.desc.value == 1) {
        d.SetFore(Grey(0x5555));
        d.Line(L + 1, T + 1, R - 2, T + 1);
        d.Line(L + 1, T + 1, L + 1, B - 2);
        d.SetFore(Grey(0xDDDD));
        d.Line(L + 2, T + 2, R - 2, T + 2);
        d.Line(L + 2, T + 2, L + 2, B - 2);
    } else {
        d.SetFore(kWhite);
        d.Line(L + 1, T + 1, R - 3, T + 1);
        d.Line(L + 1, T + 1, L + 1, B - 3);
        d.SetFore(Grey(0x9999));
        d.Line(L + 2, B - 2, R - 2, B - 2);
        d.Line(R - 2, B - 2, R - 2, T + 2);
    }
}

// Draws the grid lines over a picture that is already there and then sinks the cell named by the
// control's value. The boundaries come from the same function as in GetGridCellRect, so the sunken
// cell meets the lines exactly.
void VI_Handler_Platinum::DrawButtonGrid(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    double columnsReal = 0;
    double rowsReal = 0;
    ctl.ParseGridSize(&columnsReal, &rowsReal);
    const int32_t n = VIObj::GridCount(columnsReal);
    const int32_t m = VIObj::GridCount(rowsReal);
    const std::vector<int32_t> xs = GridBoundaries(b.left, b.right, n);
    const std::vector<int32_t> ys = GridBoundaries(b.top, b.bottom, m);
    const RGBColor fore = d.fore;
    d.PenNormal();
    // Each cell gets white just inside its left and top boundary and grey just inside its right
    // and bottom one. The boundaries are drawn last in the fore colour, so they run unbroken over
    // the ends of the bevel lines.
    d.SetFore(kWhite);
    for (int32_t k = 0; k < n; ++k)
        d.Line(xs[size_t(k)] + 1, b.top, xs[size_t(k)] + 1, b.bottom - 1);
    for (int32_t k = 0; k < m; ++k)
        d.Line(b.left, ys[size_t(k)] + 1, b.right - 1, ys[size_t(k)] + 1);
    d.SetFore(Grey(0x9999));
    for (int32_t k = 1; k <= n; ++k)
        d.Line(xs[size_t(k)] - 1, b.top, xs[size_t(k)] - 1, b.bottom - 1);
    for (int32_t k = 1; k <= m; ++k)
        d.Line(b.left, ys[size_t(k)] - 1, b.right - 1, ys[size_t(k)] - 1);
    d.SetFore(fore);
    for (int32_t k = 0; k <= n; ++k)
        d.Line(xs[size_t(k)], b.top, xs[size_t(k)], b.bottom - 1);
    for (int32_t k = 0; k <= m; ++k)
        d.Line(b.left, ys[size_t(k)], b.right - 1, ys[size_t(k)]);
    Rect cell;
    // Cells count from 1, so a value of 0 or one past the last cell selects nothing. The tests on
    // n and m keep an empty grid out.
    if (n > 0 && m > 0 && GetGridCellRect(b, ctl.desc.value, n, m, &cell)) {
        const Rect c = InsetRect(cell, 1, 1);
        // Moves the picture in the cell by one pixel right and down to make it look pressed. With
        // boundaries 0 and 33, c runs from 1 to 32 and both ends are meant, so the half-open
        // rectangle needs the extra pixel to take in column 32.
        d.ShiftPixels(MakeRect(c.left, c.top, c.right + 1, c.bottom + 1), 1, 1);
        d.SetFore(Grey(0x9999));
        d.Line(c.left, c.bottom, c.left, c.top);
        d.Line(c.left, c.top, c.right, c.top);
        d.SetFore(Grey(0xDDDD));
        d.Line(c.left + 1, c.bottom, c.left + 1, c.top + 1);
        d.Line(c.left + 1, c.top + 1, c.right, c.top + 1);
    }
    d.SetFore(fore);
}

// --- gauges ---

void VI_Handler_Platinum::DrawThermometer(VIObj& ctl)
{
    // The info object turns the control's text and settings into range, value, orientation and
    // scale options. The bar is placed in its gaugeRect; the scale is drawn last and from the same
    // object, so the two stay aligned.
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const Rect g = info.gaugeRect;
    const bool vertical = info.vertical != 0;
    const bool scale = info.showTicks != 0 || info.showLabels != 0;
    Rect bar;
    if (!vertical) {
        // The bar is 14 pixels thick. Without a scale it sits one pixel in; with one it lies 3
        // pixels down, or 8 when the scale is on the other side and needs the room above.
        const int32_t top = g.top + (!scale ? 1 : info.otherSide != 0 ? 8 : 3);
        bar = MakeRect(g.left, top, g.right, top + 14);
    } else {
        const int32_t left = scale && info.otherSide == 0 ? g.left : g.left + 1;
        bar = MakeRect(left, g.top, left + 14, g.bottom);
    }
    // Taking off the two-pixel edge leaves 10 of the 14 pixels, which is why the colour columns
    // below have ten entries. The filled and unfilled parts divide this rectangle between them and
    // start out as the whole of it.
    const Rect inner = InsetRect(bar, 2, 2);
    Rect filled = inner;
    Rect unfilled = inner;
    const bool enabled = ControlEnabled(ctl);
    if ((ctl.desc.flags & kFlagActive) != 0) {
        const double span = info.max - info.min;
        // An empty or reversed range has no meaningful share, and this also keeps the divisions
        // below away from zero. The bar is then shown completely empty.
        if (span <= 0) {
            filled = Rect{};
        } else if (!vertical) {
            // The boundary is in proportion to the value, cut to a whole pixel and held inside the
            // well. With the well from 2 to 102, a range of 0 to 50 and the value 20 it falls at 2
            // + 100 * 20 / 50 = 42. A value outside the range fills or empties the bar without
            // leaving it.
            const int32_t x = std::clamp<int32_t>(
                int32_t(std::trunc(inner.left + (inner.right - inner.left) * (info.value - info.min) / span)),
                inner.left, inner.right);
            filled.right = int16_t(x);
            unfilled.left = int16_t(x);
        } else {
            const int32_t y = std::clamp<int32_t>(
                int32_t(std::trunc(inner.bottom - (info.value - info.min) * (inner.bottom - inner.top) / span)),
                inner.top, inner.bottom);
            filled.top = int16_t(y);
            unfilled.bottom = int16_t(y);
        }
    } else {
        const int32_t length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
        // Without the active flag the bar shows a sample, half full, as long as the well is longer
        // than 20 pixels. A length of 101 gives 50 filled pixels; 20 gives none.
        const int32_t half = length > 20 ? length / 2 : 0;
        if (!vertical) {
            filled.right = int16_t(inner.left + half);
            unfilled.left = filled.right;
        } else {
            filled.top = int16_t(inner.bottom - half);
            unfilled.bottom = filled.top;
        }
    }
    RGBColor c[7];
    // The seven entries have fixed parts: 0 is the line that ends the fill, 1 to 5 go from dark to
    // bright across the cylinder and 6 is its shadow row. Both branches must keep this order,
    // since the columns below refer to the entries by index.
    if (DefaultColours(ctl)) {
        c[0] = kBlack;
        c[1] = GetAccentColor(10);
        c[2] = GetAccentColor(8);
        c[3] = GetAccentColor(5);
        c[4] = GetAccentColor(3);
        c[5] = Grey(0xEFEF);
        c[6] = kBlack;
    } else {
        RGBColor base = d.back;
        ResolveColorCode(ctl.desc.backColorCode, &base, d.printing != 0);
        // The first level is a filler: the loop starts at 1 because entry 0 is black whatever the
        // base colour is.
        const uint16_t levels[7] = {0, 0x5555, 0x7777, 0xAAAA, 0xCCCC, 0xEEEE, 0x3333};
        c[0] = kBlack;
        for (int32_t i = 1; i < 7; ++i)
            c[i] = TintAtLightness(levels[i], base);
    }
    const int32_t bl = bar.left, bt = bar.top, bb = bar.bottom, br = bar.right;
    d.PenNormal();
    if (enabled) {
        d.SetFore(Grey(0xAAAA));
        d.Line(bl, bb - 2, bl, bt);
        d.Line(bl, bt, br - 2, bt);
        d.SetFore(kWhite);
        d.Line(br - 1, bt + 1, br - 1, bb - 1);
        d.Line(br - 1, bb - 1, bl + 1, bb - 1);
        d.SetFore(kBlack);
        d.FrameRect(InsetRect(bar, 1, 1));
        // At the full value the unfilled part has no width, and its lines, which are placed from
        // both ends, would then land on the filled part or the edge.
        if (!TbEmptyRect(unfilled)) {
            // The empty part of the well, sunken from its boundary.
            const int32_t ul = unfilled.left, ut = unfilled.top, ur = unfilled.right, ub = unfilled.bottom;
            if (!vertical) {
                d.SetFore(Grey(0x5555));
                d.Line(ul, ut, ul, ub - 1);
                d.SetFore(Grey(0x9999));
                d.Line(ul + 1, ub - 1, ul + 1, ut);
                d.Line(ul + 1, ut, ur - 2, ut);
                d.SetFore(Grey(0xDDDD));
                d.Line(ul + 2, ub - 1, ur - 1, ub - 1);
                d.Line(ur - 1, ub - 1, ur - 1, ut + 1);
                d.SetFore(Grey(0xBBBB));
                d.PaintRect(MakeRect(ul + 2, ut + 1, ur - 1, ub - 1));
            } else {
                d.SetFore(Grey(0x5555));
                d.Line(ul, ub - 1, ur - 1, ub - 1);
                d.SetFore(Grey(0x9999));
                d.Line(ur - 1, ub - 2, ul, ub - 2);
                d.Line(ul, ub - 2, ul, ut + 1);
                d.SetFore(Grey(0xDDDD));
                d.Line(ul + 1, ut, ur - 1, ut);
                d.Line(ur - 1, ut, ur - 1, ub - 3);
                d.SetFore(Grey(0xBBBB));
                d.PaintRect(MakeRect(ul + 1, ut + 1, ur - 1, ub - 2));
            }
        }
        if (!TbEmptyRect(filled)) {
            // The shaded cylinder, as a horizontal fill from the start of
            // the bar: column k from its start, row r from its top (a
            // vertical bar's bottom row is column 0, its columns the rows).
            const int32_t n = vertical ? filled.bottom - filled.top : filled.right - filled.left;
            const auto plot = [&](int32_t k, int32_t r, const RGBColor& colour) {
                d.SetFore(colour);
                if (!vertical)
                    d.Pixel(filled.left + k, inner.top + r);
                else
                    d.Pixel(inner.left + r, filled.bottom - 1 - k);
            };
            const auto column = [&](int32_t k, const RGBColor (&rows)[10]) {
                for (int32_t r = 0; r < 10; ++r)
                    plot(k, r, rows[r]);
            };
            const auto solid = [&](int32_t k, const RGBColor& colour) {
                for (int32_t r = 0; r < 10; ++r)
                    plot(k, r, colour);
            };
            // These columns list the ten rows from top to bottom. The brightest entry lies near
            // the middle and darker ones towards both sides, which makes the flat bar look round;
            // the last row is the shadow in entry 6, except at the starting cap.
            const RGBColor capSecond[10] = {c[2], c[3], c[4], c[5], c[5], c[5], c[4], c[3], c[2], c[1]};
            const RGBColor nearEnd[10] = {c[1], c[2], c[1], c[1], c[1], c[1], c[1], c[1], c[1], c[6]};
            const RGBColor lastButOne[10] = {c[1], c[6], c[6], c[6], c[6], c[6], c[6], c[6], c[6], c[6]};
            const RGBColor body[10] = {c[1], c[2], c[3], c[4], c[5], c[4], c[3], c[2], c[1], c[6]};
            const auto leftCap = [&]() {
                solid(0, c[2]);
                column(1, capSecond);
            };
            // A full cylinder needs two columns for its start, at least one of body and three for
            // its end, so 6 pixels. Shorter fills have cases of their own that drop parts but keep
            // the closing black column.
            if (n == 1) {
                solid(0, c[0]);
            } else if (n == 2) {
                solid(0, c[2]);
                solid(1, c[0]);
            } else if (n == 3) {
                leftCap();
                solid(2, c[0]);
            } else if (n == 4) {
                leftCap();
                solid(2, c[1]);
                solid(3, c[0]);
            } else if (n == 5) {
                leftCap();
                column(2, nearEnd);
                column(3, lastButOne);
                solid(4, c[0]);
            } else if (n >= 6) {
                leftCap();
                // For n = 10 the cap takes columns 0 and 1, the body 2 to 6, and the end 7, 8 and
                // 9. For n = 6 the body is the single column 2, which is at once its last one and
                // gets the softened highlight.
                for (int32_t k = 2; k <= n - 4; ++k) {
                    RGBColor rows[10];
                    std::copy(body, body + 10, rows);
                    if (k == n - 4)
                        rows[4] = c[4];   // rows 3 to 5 of the body's last column are c4
                    column(k, rows);
                }
                column(n - 3, nearEnd);
                column(n - 2, lastButOne);
                solid(n - 1, c[0]);
            }
        }
    } else {
        // A disabled bar is flat: a pale frame, a grey well and a slightly darker fill without the
        // cylinder shading. The share that is filled stays readable.
        d.SetFore(kWhite);
        d.FrameRect(InsetRect(bar, 1, 1));
        d.SetFore(Grey(0x5555));
        d.FrameRect(inner);
        d.SetFore(Grey(0xCCCC));
        d.PaintRect(InsetRect(inner, 1, 1));
        if (!TbEmptyRect(filled)) {
            d.SetFore(Grey(0xAAAA));
            d.PaintRect(InsetRect(filled, 1, 1));
        }
    }
    d.SetFore(kBlack);
    DrawEtchedScale(ctl, info, false);
    d.SetFore(fore);
}

void VI_Handler_Platinum::DrawRuler(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const Rect g = info.gaugeRect;
    const bool vertical = info.vertical != 0;
    const bool scale = info.showTicks != 0 || info.showLabels != 0;
    const bool enabled = ControlEnabled(ctl);
    Rect track;
    if (!vertical) {
        // The track is 7 pixels thick and is moved down or right so that it runs under the thumb,
        // whose place across the ruler also depends on the scale and its side.
        const int32_t top = g.top + (!scale ? 5 : info.otherSide != 0 ? 13 : 3);
        track = MakeRect(g.left, top, g.right, top + 7);
    } else {
        const int32_t left = g.left + (!scale ? 4 : info.otherSide != 0 ? 7 : 3);
        track = MakeRect(left, g.top, left + 7, g.bottom);
    }
    const int32_t kl = track.left, kt = track.top, kb = track.bottom, kr = track.right;
    d.PenNormal();
    if (enabled) {
        // The track's sunken edge: two pen paths.
        const auto path = [&d](std::initializer_list<std::pair<int32_t, int32_t>> points) { Path(d, points); };
        if (!vertical) {
            d.SetFore(Grey(0xAAAA));
            path({{kl, kt + 4}, {kl, kt + 1}, {kl + 1, kt + 1}, {kl + 1, kt}, {kr - 3, kt}, {kr - 2, kt + 2}});
            d.SetFore(kWhite);
            path({{kl + 1, kt + 5}, {kl + 2, kt + 6}, {kr - 2, kt + 6}, {kr - 2, kt + 5}, {kr - 1, kt + 5},
                {kr - 1, kt + 2}});
        } else {
            d.SetFore(Grey(0xAAAA));
            path({{kl + 4, kt}, {kl + 1, kt}, {kl + 1, kt + 1}, {kl, kt + 1}, {kl, kb - 3}});
            d.SetFore(kWhite);
            path({{kl + 5, kt + 1}, {kl + 6, kt + 2}, {kl + 6, kb - 2}, {kl + 5, kb - 2}, {kl + 5, kb - 1},
                {kl + 2, kb - 1}, {kl + 1, kb - 2}});
        }
    }
    d.SetFore(enabled ? kBlack : Grey(0x7777));
    FrameCutCorners(ctl, InsetRect(track, 1, 1), 5);
    d.SetFore(enabled ? Grey(0xAAAA) : Grey(0xBBBB));
    d.PaintRect(InsetRect(track, 2, 2));
    // The thumb.
    const int16_t size = scale ? 14 : 12;
    info.SetThumbSize(size, size);
    Rect thumb{};
    // With a reversed range no position can be given. The thumb then stays an empty rectangle, and
    // the test further down skips drawing it.
    if (info.max >= info.min) {
        if (!vertical) {
            // The thumb is one pixel longer than `size` so that it has a middle line to point
            // with. With a scale, size 14 and position 50 from a left edge of 0, it covers columns
            // 43 to 57 with 50 in the middle.
            const int32_t left = g.left + info.valuePos - size / 2;
            const int32_t top = scale && info.otherSide != 0 ? g.top + 8 : g.top;
            thumb = MakeRect(left, top, left + size + 1, top + 16);
        } else {
            const int32_t top = g.bottom - info.valuePos - size / 2;
            thumb = MakeRect(g.left, top, g.left + 16, top + size + 1);
        }
    }
    RGBColor face = RGBColor{0x9C9C, 0x9C9C, 0xFFFF};
    RGBColor light = RGBColor{0xCECE, 0xCECE, 0xFFFF};
    RGBColor shadow = RGBColor{0x6363, 0x6363, 0xCECE};
    RGBColor dark = RGBColor{0x3131, 0x3131, 0x9C9C};
    RGBColor disabledFace = light;
    if (!DefaultColours(ctl)) {
        RGBColor base = d.back;
        ResolveColorCode(ctl.desc.backColorCode, &base, d.printing != 0);
        face = TintAtLightness(0xAAAA, base);
        light = TintAtLightness(0xCCCC, base);
        shadow = TintAtLightness(0x7777, base);
        dark = TintAtLightness(0x5555, base);
        disabledFace = TintAtLightness(0xDDDD, base);
    }
    if (!TbEmptyRect(thumb)) {
        // DrawRulerThumb unpacks these by position: face, highlight, light, shadow, dark and
        // disabled face. The white in the second place is a filler, replaced on both branches
        // below before the array is used.
        const RGBColor colours[6] = {face, kWhite, light, shadow, dark, disabledFace};
        RGBColor withHighlight[6];
        std::copy(colours, colours + 6, withHighlight);
        if (DefaultColours(ctl))
            withHighlight[1] = Grey(0xEFEF);
        else {
            RGBColor base = d.back;
            ResolveColorCode(ctl.desc.backColorCode, &base, d.printing != 0);
            withHighlight[1] = TintAtLightness(0xEEEE, base);
        }
        DrawRulerThumb(ctl, thumb, vertical, scale, info.otherSide != 0, enabled, withHighlight);
    }
    d.SetFore(kBlack);
    DrawEtchedScale(ctl, info, true);
    d.SetFore(fore);
}

// Without a scale the thumb is a rectangle with cut corners; with one it is a pentagon whose tip
// points towards the scale. In both shapes a disabled thumb ends after a flat fill and an outline
// in the shadow colour, with no edges and no grip.
void VI_Handler_Platinum::DrawRulerThumb(VIObj& ctl, const Rect& thumb, bool vertical, bool scale, bool otherSide,
    bool enabled, const RGBColor colours[6])
{
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor& face = colours[0];
    const RGBColor& highlight = colours[1];
    const RGBColor& light = colours[2];
    const RGBColor& shadow = colours[3];
    const RGBColor& dark = colours[4];
    const RGBColor& disabledFace = colours[5];
    const int32_t tl = thumb.left, tt = thumb.top, tr = thumb.right, tb = thumb.bottom;
    d.PenNormal();
    // A block of one-pixel stripes: first line, body and last line, each
    // in its two colours, alternating along the ruler's axis.
    struct Stripe {
        int32_t from, to;          // the lines across the stripes (rows of a horizontal thumb)
        RGBColor set, clear;
    };
    // Draws the ribbed grip over the positions c0 to c1, both included. The stripes are counted
    // from the thumb's own corner, so they travel with the thumb and do not flicker as it moves.
    // For the plain horizontal thumb, positions 3 to 8 give light stripes at 3, 5 and 7 with dark
    // ones between them.
    const auto grip = [&](int32_t c0, int32_t c1, const Stripe (&lines)[3]) {
        for (const Stripe& line : lines) {
            for (int32_t across = line.from; across <= line.to; ++across) {
                for (int32_t along = c0; along <= c1; ++along) {
                    // Horizontal thumbs: odd columns from the thumb's left
                    // take the first colour; vertical ones: even rows.
                    const bool set = vertical ? ((along - tt) % 2) == 0 : ((along - tl) % 2) != 0;
                    d.SetFore(set ? line.set : line.clear);
                    if (vertical)
                        d.Pixel(across, along);
                    else
                        d.Pixel(along, across);
                }
            }
        }
    };
    if (!scale) {
        d.SetFore(enabled ? face : disabledFace);
        d.PaintRect(InsetRect(thumb, 1, 1));
        d.SetFore(enabled ? kBlack : shadow);
        FrameCutCorners(ctl, thumb, 5);
        if (!enabled)
            return;
        d.SetFore(highlight);
        d.Pixel(tl + 1, tt + 1);
        d.SetFore(light);
        d.Line(tl + 2, tt + 1, tr - 2, tt + 1);
        d.SetFore(face);
        d.Pixel(tr - 2, tt + 1);
        d.SetFore(shadow);
        d.Line(tr - 2, tt + 2, tr - 2, tb - 2);
        d.Line(tr - 2, tb - 2, tl + 2, tb - 2);
        d.SetFore(face);
        d.Pixel(tl + 1, tb - 2);
        d.SetFore(light);
        d.Line(tl + 1, tb - 3, tl + 1, tt + 2);
        if (!vertical)
            grip(tl + 3, tl + 8, {{tt + 4, tt + 4, highlight, face}, {tt + 5, tt + 10, light, dark},
                                     {tt + 11, tt + 11, face, dark}});
        else
            grip(tt + 3, tt + 8, {{tl + 4, tl + 4, highlight, face}, {tl + 5, tl + 10, light, dark},
                                     {tl + 11, tl + 11, face, dark}});
        return;
    }
    // The pentagon of a horizontal thumb with the scale below, as points
    // (h, v) from the thumb's top-left; the other three are this one turned.
    static const int32_t kPentagon[8][2] = {{1, 0}, {13, 0}, {14, 1}, {14, 9}, {8, 15}, {6, 15}, {0, 9}, {0, 1}};
    // Here v runs from the flat back at 0 to the tip at 15. Vertical thumbs swap the two axes, and
    // otherSide mirrors v. The tip at v = 15 thus lands on the bottom row of a horizontal thumb,
    // and on the leftmost column of a vertical one whose scale is on the left.
    const auto place = [&](int32_t h, int32_t v, int32_t* x, int32_t* y) {
        if (!vertical) {
            *x = tl + h;
            *y = otherSide ? tb - 1 - v : tt + v;
        } else {
            *x = otherSide ? tr - 1 - v : tl + v;
            *y = tt + h;
        }
    };
    // The inside, row by row of the upright shape: rows 0 to 9 the whole
    // width (row 0 without its corners), then one pixel less on each side.
    d.SetFore(enabled ? face : disabledFace);
    // Row 9 is the last of full width, 0 to 14. Row 12 runs from 3 to 11 and row 15 from 6 to 8,
    // which are the two tip points in kPentagon, so the fill and the outline drawn after it agree.
    for (int32_t v = 0; v < 16; ++v) {
        const int32_t from = v == 0 ? 1 : v <= 9 ? 0 : v - 9;
        const int32_t to = v == 0 ? 13 : v <= 9 ? 14 : 14 - (v - 9);
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        place(from, v, &x0, &y0);
        place(to, v, &x1, &y1);
        d.Line(x0, y0, x1, y1);
    }
    d.SetFore(enabled ? kBlack : shadow);
    // The index wraps at 8, so the last line leads back to the first point and closes the shape.
    for (int32_t i = 0; i < 8; ++i) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        place(kPentagon[i][0], kPentagon[i][1], &x0, &y0);
        place(kPentagon[(i + 1) % 8][0], kPentagon[(i + 1) % 8][1], &x1, &y1);
        d.Line(x0, y0, x1, y1);
    }
    if (!enabled)
        return;
    // The edges cannot be turned with `place` as the shape is: the light comes from the top left
    // in all four directions, so a turned set of lines would be lit from the wrong side. Hence a
    // separate set, with its own grip rows, for each direction.
    if (!vertical && !otherSide) {
        d.SetFore(highlight);
        d.Pixel(tl + 1, tt + 1);
        d.SetFore(light);
        d.Line(tl + 2, tt + 1, tr - 3, tt + 1);
        d.SetFore(face);
        d.Pixel(tr - 2, tt + 1);
        d.SetFore(shadow);
        d.Line(tr - 2, tt + 2, tr - 2, tt + 9);
        d.Line(tr - 2, tt + 9, tl + 8, tt + 14);
        d.Line(tl + 8, tt + 14, tl + 6, tt + 14);
        d.Line(tl + 6, tt + 14, tl + 2, tt + 10);
        d.SetFore(light);
        d.Line(tl + 1, tt + 9, tl + 1, tt + 2);
        grip(tl + 4, tl + 9, {{tt + 3, tt + 3, highlight, face}, {tt + 4, tt + 8, light, dark},
                                 {tt + 9, tt + 9, face, dark}});
    } else if (!vertical) {
        d.SetFore(face);
        d.Pixel(tl + 1, tb - 2);
        d.SetFore(shadow);
        d.Line(tl + 2, tb - 2, tr - 2, tb - 2);
        d.Line(tr - 2, tb - 2, tr - 2, tt + 6);
        d.Line(tr - 2, tt + 6, tl + 9, tt + 2);
        d.SetFore(light);
        d.Pixel(tl + 7, tt + 1);
        d.SetFore(highlight);
        d.Pixel(tl + 6, tt + 1);
        d.SetFore(light);
        d.Line(tl + 5, tt + 2, tl + 2, tt + 5);
        d.SetFore(highlight);
        d.Pixel(tl + 1, tt + 6);
        d.SetFore(light);
        d.Line(tl + 1, tt + 7, tl + 1, tb - 3);
        grip(tl + 4, tl + 9, {{tt + 6, tt + 6, highlight, face}, {tt + 7, tt + 11, light, dark},
                                 {tt + 12, tt + 12, face, dark}});
    } else if (!otherSide) {
        d.SetFore(highlight);
        d.Pixel(tl + 1, tt + 1);
        d.SetFore(light);
        d.Line(tl + 2, tt + 1, tl + 9, tt + 1);
        d.SetFore(shadow);
        d.Line(tl + 10, tt + 2, tr - 2, tt + 6);
        d.Line(tr - 2, tt + 6, tr - 2, tt + 8);
        d.Line(tr - 2, tt + 8, tl + 9, tt + 13);
        d.Line(tl + 9, tt + 13, tl + 2, tt + 13);
        d.SetFore(face);
        d.Pixel(tl + 1, tt + 13);
        d.SetFore(light);
        d.Line(tl + 1, tt + 12, tl + 1, tt + 2);
        grip(tt + 4, tt + 9, {{tl + 3, tl + 3, highlight, face}, {tl + 4, tl + 8, light, dark},
                                 {tl + 9, tl + 9, face, dark}});
    } else {
        d.SetFore(highlight);
        d.Pixel(tl + 6, tt + 1);
        d.SetFore(light);
        d.Line(tl + 7, tt + 1, tl + 13, tt + 1);
        d.SetFore(shadow);
        d.Line(tr - 2, tt + 2, tr - 2, tt + 13);
        d.Line(tr - 2, tt + 13, tl + 7, tt + 13);
        d.Line(tl + 7, tt + 13, tl + 2, tt + 9);
        d.SetFore(light);
        d.Pixel(tl + 1, tt + 7);
        d.SetFore(highlight);
        d.Pixel(tl + 1, tt + 6);
        d.SetFore(light);
        d.Line(tl + 2, tt + 5, tl + 5, tt + 2);
        grip(tt + 4, tt + 9, {{tl + 6, tl + 6, highlight, face}, {tl + 7, tl + 10, light, dark},
                                 {tl + 11, tl + 11, face, dark}});
    }
}

void VI_Handler_Platinum::DrawEtchedScale(VIObj& ctl, const VI_ThermoRulerInfo& info, bool ruler)
{
    if (info.scaleValid == 0)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor back = d.back;
    const bool enabled = ControlEnabled(ctl);
    const bool vertical = info.vertical != 0;
    // The first and last graduation must match the ends of the travel and not the ends of the
    // control. The 2 pixels for a thermometer are the inset of its well, so those marks stand at
    // its empty and full positions. The ruler's marks begin 8 pixels in, which leaves room for
    // half a thumb.
    const int32_t shorten = ruler ? 8 : 2;
    Rect scale = info.gaugeRect;
    if (!vertical) {
        scale.left = int16_t(scale.left + shorten);
        scale.right = int16_t(scale.right - shorten);
    } else {
        scale.top = int16_t(scale.top + shorten);
        scale.bottom = int16_t(scale.bottom - shorten);
    }
    const double count = info.labelStep;
    if (count < 0)
        return;
    const double length = vertical ? scale.bottom - scale.top : scale.right - scale.left;
    // labelStep is used as the number of intervals, while step is the value added per graduation.
    // A count of 0 gives the interval 0 and so a single graduation at the start of the scale.
    const double interval = count > 0 ? length / count : 0;
    d.PenNormal();
    d.SetTextTransparent(true);
    const int32_t ascent = d.Ascent();
    const int32_t below = d.LineHeight() - ascent;   // descent and leading
    // Graduations closer than a pixel only draw over each other: a count
    // beyond the scale's length in pixels stops there.
    const double last = std::min(count, std::max(length, 1.0));
    // Both ends are included, so four intervals give five marks: on a 200-pixel scale they stand
    // at 0, 50, 100, 150 and 200.
    for (int32_t i = 0; i <= last; ++i) {
        // Computed afresh from the index and not added up, so rounding errors do not gather
        // towards the far end.
        const double p = i * interval;
        d.SetFore(kBlack);
        int32_t x = 0;
        int32_t y = 0;
        const int32_t x0 = scale.left;
        const int32_t x1 = scale.left + 18;
        if (!vertical) {
            x = int32_t(std::trunc(scale.left + p));
            const int32_t r = info.otherSide != 0 ? scale.top : scale.top + 18;
            if (info.showTicks != 0) {
                // An enabled mark is etched in three strokes: black in the middle, white on its
                // left or upper side and grey on the other. A disabled mark is one grey line over
                // the same length.
                if (enabled) {
                    d.Line(x, r, x, r + 5);
                    d.SetFore(kWhite);
                    d.Line(x, r - 1, x - 1, r - 1);
                    d.Line(x - 1, r - 1, x - 1, r + 5);
                    d.SetFore(Grey(0x9999));
                    d.Line(x + 1, r, x + 1, r + 6);
                    d.Line(x + 1, r + 6, x, r + 6);
                } else {
                    d.SetFore(Grey(0x7777));
                    d.Line(x, r - 1, x, r + 6);
                }
            }
        } else {
            // Vertical scales count upwards from the bottom, in the same direction as the
            // thermometer's fill.
            y = int32_t(std::trunc(scale.bottom - p));
            if (info.showTicks != 0) {
                if (info.otherSide != 0 && enabled) {
                    d.Line(x0 - 2, y, x0 - 7, y);
                    d.SetFore(kWhite);
                    d.Line(x0 - 1, y, x0 - 1, y - 1);
                    d.Line(x0 - 1, y - 1, x0 - 7, y - 1);
                    d.SetFore(Grey(0x9999));
                    d.Line(x0 - 2, y + 1, x0 - 8, y + 1);
                    d.Line(x0 - 8, y + 1, x0 - 8, y);
                } else if (info.otherSide != 0) {
                    d.SetFore(Grey(0x7777));
                    d.Line(x0 - 1, y, x0 - 8, y);
                } else if (enabled) {
                    d.Line(x1, y, x1 + 5, y);
                    d.SetFore(kWhite);
                    d.Line(x1 - 1, y, x1 - 1, y - 1);
                    d.Line(x1 - 1, y - 1, x1 + 5, y - 1);
                    d.SetFore(Grey(0x9999));
                    d.Line(x1, y + 1, x1 + 6, y + 1);
                    d.Line(x1 + 6, y + 1, x1 + 6, y);
                } else {
                    d.SetFore(Grey(0x7777));
                    d.Line(x1 - 1, y, x1 + 6, y);
                }
            }
        }
        if (info.showLabels != 0) {
            // A Pascal string: one length byte and up to 255 characters.
            unsigned char label[256];
            FormatGaugeLabel(info.min + i * info.step, info.formatText, label);
            // The tick strokes have left white or grey as the fore colour, so the label's colours
            // are set again for each label. The back colour found on entry is put back at the end
            // of each pass.
            ApplyColors(ctl);
            const int32_t width = d.TextWidth(label + 1, label[0]);
            if (!vertical) {
                // Centres a horizontal label on its mark. Vertical labels are placed beside the
                // marks instead; those on the left are moved by their own width so that they end
                // at a common line.
                const int32_t h = int32_t(std::trunc(scale.left + p - std::trunc(width / 2.0)));
                const int32_t v = info.otherSide != 0 ? scale.top - below : scale.bottom + ascent + below - 3;
                d.DrawString(label + 1, label[0], h, v);
            } else {
                const int32_t h = info.otherSide != 0 ? x0 - width - 8 : x1 + 9;
                d.DrawString(label + 1, label[0], h, y + below);
            }
        }
        d.SetBack(back);
    }
    d.SetBack(back);
}

void VI_Handler_Platinum::DrawDial(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, R = b.right, B = b.bottom;
    // The dial is the upper half of an oval twice as high as the bounds. The clip hides the lower
    // half and whatever the wide pens would leave outside.
    d.PushClip(b);
    d.PenNormal();
    // Its middle falls on the bottom edge of the control: bounds from 0 to 50 give an oval from 0
    // to 100 with its centre at 50.
    const Rect oval = MakeRect(L, b.top, R, 2 * B - b.top);
    int32_t angle = 0;
    if (info.max > info.min)
        angle = int32_t(std::trunc((info.value - info.min) / ((info.max - info.min) * (1.0 / 180))));
    // The half circle stands for the whole range, so the angle is the value's share of 180
    // degrees, cut to a whole number: 33 in a range of 0 to 100 gives 59. Values outside the range
    // stop at the ends, and an empty or reversed range leaves the needle's angle at 0.
    angle = std::clamp(angle, 0, 180);
    RGBColor fill = RGBColor{0x9C9C, 0x9C9C, 0xFFFF};
    RGBColor needle = RGBColor{0x3131, 0x3131, 0x9C9C};
    RGBColor light = RGBColor{0xCECE, 0xCECE, 0xFFFF};
    RGBColor shade = fill;
    if (!DefaultColours(ctl)) {
        RGBColor base = d.back;
        ResolveColorCode(ctl.desc.backColorCode, &base, d.printing != 0);
        fill = TintAtLightness(0xAAAA, base);
        needle = TintAtLightness(0x5555, base);
        light = TintAtLightness(0xDDDD, base);
        shade = TintAtLightness(0x8888, base);
    }
    // The used part starts at -90, nine o'clock, and runs clockwise; the grey rest continues from
    // there to three o'clock.
    d.SetFore(fill);
    d.PaintArc(oval, -90, angle);
    if (angle != 180) {
        d.SetFore(Grey(0xCCCC));
        d.PaintArc(oval, angle - 90, 180 - angle);
    }
    const int32_t centre = (L + R) / 2;
    if (angle != 0) {
        // Adding 180 turns the dial's angle into one for sine and cosine with the vertical axis
        // pointing down. At 90 degrees the sum is 270, so the sine is about -1 and the tip lies
        // straight above the centre. The two half axes are scaled separately because the oval need
        // not be round.
        const double radians = (180 + angle) * 3.14159 / 180;
        const int32_t h = centre + int32_t(std::trunc(std::cos(radians) * ((R - L) / 2)));
        const int32_t v = B + int32_t(std::trunc(std::sin(radians) * (B - b.top)));
        d.SetFore(needle);
        d.Line(h, v, centre, B - 2);
    }
    // Pens of falling width leave nested bands: the white covers the outer two pixels of the three
    // light ones, and the one-pixel rim that follows covers the outermost of those.
    d.SetPenSize(3, 3);
    d.SetFore(light);
    d.FrameArc(oval, -90, angle);
    d.SetPenSize(2, 2);
    d.SetFore(kWhite);
    d.FrameArc(oval, -90, angle);
    d.PenNormal();
    // The rim is black over the used part but at least over the first 112 degrees, and then fades
    // through three greys into white. At 120 it is black up to 30, the greys start at 30, 38 and
    // 46, and white runs from 54 for 36 degrees to 90, the right end of the base.
    if (angle > 112) {
        d.SetFore(kBlack);
        d.FrameArc(oval, -90, angle);
        d.SetFore(Grey(0x7777));
        d.FrameArc(oval, angle - 90, 8);
        d.SetFore(Grey(0xBBBB));
        d.FrameArc(oval, angle - 82, 8);
        d.SetFore(Grey(0xEEEE));
        d.FrameArc(oval, angle - 74, 8);
        d.SetFore(kWhite);
        d.FrameArc(oval, angle - 66, 156 - angle);
    } else {
        d.SetFore(kBlack);
        d.FrameArc(oval, -90, 112);
        d.SetFore(Grey(0x7777));
        d.FrameArc(oval, 22, 8);
        d.SetFore(Grey(0xBBBB));
        d.FrameArc(oval, 30, 8);
        d.SetFore(Grey(0xEEEE));
        d.FrameArc(oval, 38, 7);
        d.SetFore(kWhite);
        d.FrameArc(oval, 45, 45);
    }
    d.SetFore(kWhite);
    d.Line(L, B - 1, R - 1, B - 1);
    if (angle != 0) {
        d.SetFore(needle);
        // The coloured base line reaches from the left to the needle's foot in the centre. At 180
        // the needle lies flat on the right half, so the line goes on to the right edge.
        d.Line(L + 1, B - 2, angle == 180 ? R - 2 : centre, B - 2);
        d.SetFore(shade);
        d.Line(L + 2, B - 3, angle == 180 ? R - 3 : centre - 2, B - 3);
    }
    d.PopClip();
    // This works on the finished picture, so it has to be the last drawing step. The two greys are
    // preset because ResolveColorCode receives them as starting values.
    if (!ControlEnabled(ctl)) {
        // Greyed: every pixel mapped to one of the form background's two
        // greys.
        RGBColor dark = Grey(0x8888);
        RGBColor lightGrey = Grey(0xDDDD);
        ResolveColorCode(-3, &dark, false);
        ResolveColorCode(-2, &lightGrey, false);
        d.EraseRectToFormBackground(b, dark, lightGrey);
    }
    d.SetFore(fore);
    d.SetBack(back);
}

// --- button-grid cells ---

bool VI_Handler_Platinum::GetGridCellRect(const Rect& rect, int32_t cell, int32_t columns, int32_t rows,
    Rect* out) const
{
    // Cells count from 1 along the rows. A number outside the grid, or a grid without cells,
    // returns false and leaves *out as it was, so callers must test the result before using the
    // rectangle.
    if (columns <= 0 || rows <= 0 || cell < 1 || cell > columns * rows)
        return false;
    const std::vector<int32_t> xs = GridBoundaries(rect.left, rect.right, columns);
    const std::vector<int32_t> ys = GridBoundaries(rect.top, rect.bottom, rows);
    // In a grid of 3 columns cell 5 gives column 1 and row 1, both counted from 0. The right and
    // bottom edges of the result are the boundaries that the next cells start on.
    const int32_t column = (cell - 1) % columns;
    const int32_t row = (cell - 1) / columns;
    *out = MakeRect(xs[size_t(column)], ys[size_t(row)], xs[size_t(column) + 1], ys[size_t(row) + 1]);
    return true;
}

// The inverse of GetGridCellRect. A point outside the rectangle, or a grid without cells, gives
// back defaultCell, so the caller decides what a miss means.
int32_t VI_Handler_Platinum::FindGridCell(const Rect& rect, int32_t columns, int32_t rows, int32_t defaultCell,
    Point point) const
{
    if (!TbPtInRect(point, rect) || columns <= 0 || rows <= 0)
        return defaultCell;
    // Takes the first cell whose right boundary lies beyond the point. With boundaries 0, 33, 66
    // and 99 the point 33 belongs to the second cell, which starts there, and 99 falls to the last
    // cell, which takes what is left, so a point inside the rectangle always finds a cell.
    const auto find = [](const std::vector<int32_t>& edges, int32_t count, int32_t p) {
        for (int32_t k = 0; k < count - 1; ++k)
            if (p < edges[size_t(k) + 1])
                return k;
        return count - 1;
    };
    const int32_t column = find(GridBoundaries(rect.left, rect.right, columns), columns, point.h);
    const int32_t row = find(GridBoundaries(rect.top, rect.bottom, rows), rows, point.v);
    return row * columns + column + 1;
}

// Gives feedback while a cell is pressed without drawing the picture again: it moves the pixels
// already on the screen and renews the edges. Pressing moves them by +1 and releasing by -1, so
// the calls have to alternate; two presses in a row would move the picture twice. An invalid cell
// returns false with nothing drawn.
bool VI_Handler_Platinum::DrawGridCell(VIObj& ctl, const Rect& rect, int32_t cell, int32_t columns, int32_t rows,
    bool pressed)
{
    Rect found;
    if (!GetGridCellRect(rect, cell, columns, rows, &found))
        return false;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    // The inset keeps the boundary lines out of the move. Right and bottom then name the last
    // pixel inside the cell, which is why the moved rectangle is one pixel larger.
    const Rect c = InsetRect(found, 1, 1);
    const int32_t l = c.left, t = c.top, r = c.right, b = c.bottom;
    d.PenNormal();
    if (pressed) {
        d.ShiftPixels(MakeRect(l, t, r + 1, b + 1), 1, 1);
        d.SetFore(Grey(0x9999));
        Path(d, {{l, b}, {l, t}, {r, t}});
        d.SetFore(Grey(0xDDDD));
        Path(d, {{l + 1, b}, {l + 1, t + 1}, {r, t + 1}});
    } else {
        d.ShiftPixels(MakeRect(l, t, r + 1, b + 1), -1, -1);
        d.SetFore(kWhite);
        Path(d, {{l, b}, {l, t}, {r, t}});
        d.SetFore(Grey(0x9999));
        Path(d, {{l, b}, {r, b}, {r, t}});
    }
    d.SetFore(fore);
    return true;
}

// --- tab controls ---

void VI_Handler_Platinum::LayoutTabs(VIObj& ctl)
{
    // The common layout comes first because the loop below keeps the left and right edges it gave
    // the tabs and replaces just their heights.
    VI_Handler::LayoutTabs(ctl);
    auto* t = static_cast<VI_TabInfoBlock*>(ctl.desc.extra);
    if (t == nullptr)
        return;
    // Taller tabs than the common layout's: h = the line or the icons and
    // 2 pixels, plus 8; the row takes h + 2 pixels.
    const Rect& b = ctl.desc.bounds;
    // With a line height of 13 and icons 16 high this gives max(13, 18) + 8 = 26, so the row takes
    // 28 pixels and the pane starts right below it.
    const int32_t h = std::max<int32_t>(ctl.drawing.LineHeight(), t->maxIconHeight + 2) + 8;
    t->tabHeight = int16_t(h + 2);
    t->rowRect = MakeRect(b.left, b.top, b.right, b.top + h + 2);
    t->panelRect = MakeRect(b.left, b.top + h + 2, b.right, b.bottom);
    for (int32_t i = t->firstVisible; i < t->tabCount; ++i) {
        VI_TabRecord& tab = t->tabs[size_t(i)];
        Rect r = MakeRect(tab.rect.left, b.top + 2, tab.rect.right, b.top + h + 2);
        // The selected tab grows by 2 pixels to the left, right and top and by 1 at the bottom. It
        // thus stands above its neighbours, overlaps them slightly and covers the top line of the
        // pane.
        if (tab.marked != 0)
            r = MakeRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 1);
        tab.rect = r;
    }
}

void VI_Handler_Platinum::DrawTabControl(VIObj& ctl)
{
    auto* t = static_cast<VI_TabInfoBlock*>(ctl.desc.extra);
    if (t == nullptr)
        return;
    // Laid out at each drawing, so that the rectangles used below fit the present bounds, font and
    // selection.
    LayoutTabs(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    d.PenNormal();
    const VI_TabRecord* selected = nullptr;
    for (int32_t i = t->firstVisible; i <= t->lastVisible && i < t->tabCount; ++i)
        if (t->tabs[size_t(i)].marked != 0)
            selected = &t->tabs[size_t(i)];
    // The pane, with the selected tab's rectangle left out.
    const Rect p = t->panelRect;
    const int32_t L = p.left, T = p.top, R = p.right, B = p.bottom;
    // Draws a horizontal line but leaves a gap where it crosses the selected tab, so that tab and
    // pane appear as one surface. With the tab from 40 to 90 a line from 1 to 198 becomes 1 to 39
    // and 90 to 198. Lines at heights the tab does not reach are drawn whole.
    const auto across = [&](int32_t y, int32_t x0, int32_t x1) {
        if (selected != nullptr && y >= selected->rect.top && y < selected->rect.bottom) {
            if (x0 < selected->rect.left)
                d.Line(x0, y, std::min<int32_t>(x1, selected->rect.left - 1), y);
            if (x1 >= selected->rect.right)
                d.Line(std::max<int32_t>(x0, selected->rect.right), y, x1, y);
            return;
        }
        d.Line(x0, y, x1, y);
    };
    d.SetFore(kBlack);
    d.Line(L, T + 1, L, B - 2);
    across(B - 1, L + 1, R - 2);
    across(T, L + 1, R - 2);
    d.Line(R - 1, B - 2, R - 1, T + 1);
    d.SetFore(Grey(0xEEEE));
    d.Line(L + 1, B - 2, L + 1, T + 1);
    across(T + 1, L + 1, R - 2);
    d.SetFore(Grey(0x8888));
    d.Line(R - 2, T + 1, R - 2, B - 2);
    across(B - 2, L + 2, R - 2);
    // The tabs, the selected one reaching 2 pixels into the pane.
    const int32_t rowEnd = t->overflow != 0 ? t->leftArrowRect.left : t->rowRect.right;
    // The selected tab is drawn down to 2 pixels below its rectangle, which is row T + 3, so the
    // half-open clip has to end at T + 4. On the right it stops before the arrows when there are
    // more tabs than fit.
    d.PushClip(MakeRect(t->rowRect.left, t->rowRect.top, rowEnd, T + 4));
    for (int32_t i = t->firstVisible; i <= t->lastVisible && i < t->tabCount; ++i) {
        const VI_TabRecord& tab = t->tabs[size_t(i)];
        const Rect r = tab.rect;
        const int32_t s = tab.marked != 0 ? 2 : 0;
        const int32_t l = r.left, top = r.top, right = r.right, bottom = r.bottom;
        Rect clip = MakeRect(l, top, right, bottom + s + 1);
        // The neighbours of the selected tab are cut off where its wider rectangle begins or ends.
        // It therefore appears in front whatever the order of drawing, which simply goes from left
        // to right.
        if (i > t->firstVisible && t->tabs[size_t(i) - 1].marked != 0)
            clip.left = std::max(clip.left, t->tabs[size_t(i) - 1].rect.right);
        if (i + 1 <= t->lastVisible && i + 1 < t->tabCount && t->tabs[size_t(i) + 1].marked != 0)
            clip.right = std::min(clip.right, t->tabs[size_t(i) + 1].rect.left);
        d.PushClip(clip);
        // The other tabs get a darker fill than the pane. The selected one is left unfilled so
        // that it keeps the surface of the pane.
        if (s == 0) {
            d.SetBack(Grey(0xCCCC));
            d.EraseRect(MakeRect(l + 2, top + 2, right - 1, bottom));
        }
        d.SetFore(kBlack);
        Path(d, {{l, bottom + s}, {l, top + 2}, {l + 2, top}, {right - 3, top}, {right - 1, top + 2},
                    {right - 1, bottom + s}});
        RGBColor edge = s != 0 ? kWhite : Grey(0xDDDD);
        // The presets just above equal what this look returns for these two codes; they would stay
        // in force if the code were not known.
        GetStandardColor(s != 0 ? -4 : -5, &edge);
        d.SetFore(edge);
        Path(d, {{l + 1, bottom + s}, {l + 1, top + 2}, {l + 2, top + 2}, {l + 2, top + 1}, {right - 3, top + 1}});
        d.SetFore(Grey(0x8888));
        d.Line(right - 2, top + 2, right - 2, bottom + s);
        if (t->labelsHidden == 0 && tab.label[0] != 0) {
            const Rect inside = InsetRect(r, 4, 4);
            // The text starts after the icon and a gap of 2 pixels, or 4 pixels in when the tab
            // has no icon.
            const int32_t left = tab.icon != 0 ? inside.left + tab.iconWidth + 2 : l + 4;
            // A disabled tab's label is dimmed, as the look dims every other
            // disabled title.
            SetForeFromPalette(ctl, tab.enabled != 0 ? 26 : 29);
            d.SetTextTransparent(true);
            DrawTitle(ctl, tab.label + 1, tab.label[0], MakeRect(left, inside.top, inside.right, inside.bottom), 0,
                false);
        }
        d.PopClip();
    }
    d.PopClip();
    // The arrows lie to the right of the clip used for the tabs, so they can be drawn only after
    // it has been removed.
    if (t->overflow != 0) {
        SetForeFromPalette(ctl, 22);
        DrawTabCutEdge(ctl, *t);
        const struct {
            Rect rect;
            int16_t direction;
        } arrows[2] = {{t->leftArrowRect, kArrowLeft}, {t->rightArrowRect, kArrowRight}};
        for (const auto& arrow : arrows) {
            const int32_t l = arrow.rect.left, top = arrow.rect.top, right = arrow.rect.right,
                          bottom = arrow.rect.bottom;
            // The arrow buttons take their colours from the palette and not from the fixed greys.
            // The dark outer edge and the inner shadow are drawn after the light edge and so win
            // at the corners they share, and the chevron goes on top.
            SetBackFromPalette(ctl, 17);
            d.EraseRect(arrow.rect);
            SetForeFromPalette(ctl, 20);
            Path(d, {{l + 1, bottom - 2}, {l + 1, top + 1}, {right - 2, top + 1}});
            SetForeFromPalette(ctl, 22);
            Path(d, {{l, bottom - 1}, {right - 1, bottom - 1}, {right - 1, top}});
            SetForeFromPalette(ctl, 21);
            Path(d, {{l + 1, bottom - 2}, {right - 2, bottom - 2}, {right - 2, top + 1}});
            SetForeFromPalette(ctl, 10);
            DrawChevron(ctl, arrow.rect, arrow.direction);
        }
    }
    d.SetFore(fore);
    d.SetBack(back);
}
