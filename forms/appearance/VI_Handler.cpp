// The base look handler: the part dispatch, colour resolution, the parts
// every look draws alike and the neutral defaults. Bevel buttons, tab
// controls, gauge scales and trackers have files of their own.
#include "forms/appearance/VI_Handler.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Manager.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Draws form controls from their descriptions. DrawObject is the way in: it picks the port or a
// buffer, opens ctl.drawing on it, sets the font and then the colours, and calls Draw, which
// chooses the drawing method by part code. The part methods rely on that order, because they
// measure and paint through ctl.drawing with whatever font and colours are current. Colours come
// from look palettes, with system colours filling the gaps, or from the object's own colour codes.
// The description in ctl.desc is shared state: a method that borrows it to draw a sub-part puts it
// back before returning.
constexpr int16_t kBooleanLabelsList = 145;

// The colour indexes of the look-3 palette behind the codes -15 to -7.
constexpr int32_t kPaletteOfCode[9] = {65, 59, 62, 61, 60, 32, 34, 28, 30};

// Classic Windows colours for the palette indexes a look table may lack
// (0x00BBGGRR).
uint32_t FallbackColor(int32_t index)
{
    // An index not listed gives black, so a palette lookup ends in a usable colour whatever index
    // is asked for.
    switch (index) {
    case 0: return 0xFFFFFF;
    case 10: return 0x000000;
    case 17: return NativeSystemColor(kSysColorButtonFace);
    case 19: return NativeSystemColor(kSysColor3DLight);
    case 20: return NativeSystemColor(kSysColorButtonHighlight);
    case 21: return NativeSystemColor(kSysColorButtonShadow);
    case 22: return NativeSystemColor(kSysColor3DDarkShadow);
    case 25:
    case 26: return NativeSystemColor(kSysColorButtonText);
    case 27: return NativeSystemColor(kSysColorWindow);
    case 28: return NativeSystemColor(kSysColorHighlightText);
    case 29: return NativeSystemColor(kSysColorGrayText);
    case 30: return NativeSystemColor(kSysColorHighlight);
    default: return 0x000000;
    }
}

} // namespace

// --- helpers ---

RGBColor AverageColor(const RGBColor& a, const RGBColor& b)
{
    // The sums are taken in 32 bits because two full channels do not fit in 16: 0xFFFF + 0xFFFF is
    // 0x1FFFE, which halves back to 0xFFFF. Odd sums round down.
    return RGBColor{uint16_t((uint32_t(a.red) + b.red) / 2), uint16_t((uint32_t(a.green) + b.green) / 2),
        uint16_t((uint32_t(a.blue) + b.blue) / 2)};
}

// Negative amounts grow the rectangle. The edges are not kept from crossing: a width of 3 inset by
// 2 comes out with right one less than left.
Rect InsetRect(const Rect& r, int32_t dh, int32_t dv)
{
    return Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom - dv), int16_t(r.right - dh)};
}

// Arguments come as left, top, right, bottom, while Rect stores top, left, bottom, right. Each
// value is cut to 16 bits.
Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

bool ControlEnabled(const VIObj& ctl)
{
    return (ctl.desc.flags & kFlagEnabled) != 0;
}

// --- construction and dispatch ---

VI_Handler::VI_Handler(int16_t id)
    : lookId(id)
{
}

// Needs ctl.drawing already open with font and colours set, as DrawObject does. A part code
// without a case draws nothing. Radio buttons and check boxes share one method, which has to tell
// them apart by the part code.
void VI_Handler::Draw(VIObj& ctl)
{
    switch (ctl.desc.partCode) {
    case kPartBackground: DrawBackgroundPart(ctl); break;
    case kPartLine: DrawLine(ctl); break;
    case kPartRectangle: DrawRectangle(ctl); break;
    case kPartGroupBox: DrawGroupBox(ctl); break;
    case kPartPushButton: DrawPushButton(ctl); break;
    case kPartRadioButton:
    case kPartCheckBox: DrawCheckOrRadio(ctl); break;
    case kPartBooleanPair: DrawBooleanPair(ctl); break;
    case kPartAreaFrame: DrawAreaFrame(ctl); break;
    case kPartOval: DrawOval(ctl); break;
    case kPartRoundRect: DrawRoundRect(ctl); break;
    case kPartThermometer: DrawThermometer(ctl); break;
    case kPartRuler: DrawRuler(ctl); break;
    case kPartDial: DrawDial(ctl); break;
    case kPartPopupMenu: DrawPopupMenu(ctl); break;
    case kPartBevelButton: DrawBevelButton(ctl); break;
    case kPartButtonGrid: DrawButtonGrid(ctl); break;
    case kPartSplitter: DrawSplitter(ctl); break;
    case kPartTabControl: DrawTabControl(ctl); break;
    case kPartComboBox: DrawComboBox(ctl); break;
    case kPartScrollBar: DrawScrollBar(ctl); break;
    default: break;
    }
}

int16_t VI_Handler::GetHalfHeight(const VIObj& ctl) const
{
    return int16_t(ctl.height / 2);
}

void VI_Handler::GetContentRect(const VIObj& ctl, Rect* out) const
{
    *out = InsetRect(ctl.desc.bounds, 2, 2);
    // The extra 16 leaves out the arrow button: with bounds from 0 to 100 the content ends at 82,
    // just where DrawComboBox starts its arrow.
    out->right = int16_t(out->right - 16);
}

void VI_Handler::ApplyColors(VIObj& ctl)
{
    // Starts from the current colours because GetColors may leave either one unwritten; that
    // colour is then simply set again.
    RGBColor fore = ctl.drawing.fore;
    RGBColor back = ctl.drawing.back;
    GetColors(ctl, &fore, &back);
    ctl.drawing.SetFore(fore);
    ctl.drawing.SetBack(back);
}

// Code -1 means the default foreground and -2 the default background; other codes go to
// ResolveColorCode. An output is left as the caller filled it when no colour applies, so both must
// hold valid colours on entry.
void VI_Handler::GetColors(const VIObj& ctl, RGBColor* fore, RGBColor* back) const
{
    const int16_t part = ctl.desc.partCode;
    const bool printing = ctl.drawing.printing != 0;
    if (ctl.desc.foreColorCode == -1) {
        // The comparison depends on the order of the part constants: parts from kPartScrollBar on
        // get no default colours and keep the caller's. A new part's place in that order decides
        // whether it gets them.
        if (part < kPartScrollBar)
            *fore = LookPaletteColor(lookId, part == kPartBackground || part == kPartPushButton ? 26 : 25);
    } else {
        ResolveColorCode(ctl.desc.foreColorCode, fore, printing);
    }
    // A background of -2 is settled here from the palette, also when printing, so the white that
    // ResolveColorCode gives for -2 on paper does not come into play for it.
    if (ctl.desc.backColorCode == -2) {
        if (part >= kPartScrollBar)
            return;
        int32_t index = 17;
        if (part == kPartAreaFrame) {
            // A field's background depends on its active flag, 27 when active and 17 when not,
            // while the list and combo box kinds below take 27 either way.
            switch (ctl.desc.kind) {
            case kKindField:
            case kKindNone: index = (ctl.desc.flags & kFlagActive) != 0 ? 27 : 17; break;
            case 6:
            case kKindHierarchicalList:
            case kKindComboBox: index = 27; break;
            default: index = 17; break;
            }
        } else if (part == kPartComboBox) {
            index = ctl.desc.kind == kKindComboBox ? 27 : 17;
        }
        *back = LookPaletteColor(lookId, index);
    } else {
        ResolveColorCode(ctl.desc.backColorCode, back, printing);
    }
}

bool VI_Handler::IsHiddenCombo(const VIObj& ctl)
{
    // All three conditions are needed: a combo box without an owner, or one described as
    // kPartComboBox, does not count as hidden.
    return ctl.desc.kind == kKindComboBox && ctl.owner != nullptr && ctl.desc.partCode == kPartPopupMenu;
}

bool VI_Handler::IsButtonPart(const VIObj& ctl) const
{
    // A range test on the part constants, so a part inserted between the push button and the
    // boolean pair would count as a button too.
    return ctl.desc.partCode >= kPartPushButton && ctl.desc.partCode <= kPartBooleanPair;
}

void VI_Handler::GetDrawRect(const VIObj& ctl, Rect* out) const
{
    *out = ctl.desc.bounds;
}

Rect VI_Handler::GetRect(const VIObj& ctl) const
{
    return ctl.desc.bounds;
}

int16_t VI_Handler::GetVariant(const VIObj& ctl) const
{
    return ctl.desc.variant;
}

// --- the base part drawings: the bounds inverted ---

void VI_Handler::DrawBackgroundPart(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawPushButton(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawCheckOrRadio(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawAreaFrame(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawRectangle(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawRoundRect(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawThermometer(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawRuler(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawButtonGrid(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawPopupMenu(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawGroupBox(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::Draw3DButton(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawDial(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawLine(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawOval(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }
void VI_Handler::DrawSplitter(VIObj& ctl) { ctl.drawing.InvertRect(ctl.desc.bounds); }

void VI_Handler::DrawPressedShift(VIObj& ctl)
{
    // The inset by one pixel keeps the contents inside the bounds after they move one pixel up and
    // left.
    ctl.drawing.ShiftPixels(InsetRect(ctl.desc.bounds, 1, 1), -1, -1);
}

// --- DrawObject ---

void VI_Handler::DrawObject(VPainter& painter, VIObj& ctl, bool restoreBackground, bool forceOffscreen)
{
    Rect area;
    // The draw rectangle, which need not equal the bounds, sets both the buffer's size and the
    // place it is copied back to.
    GetDrawRect(ctl, &area);
    // Asked for, or wanted by the look on a buffered port or a printer: the
    // object is drawn into a buffer over its area, seeded with what lies
    // under it, and the buffer is copied to the port in one go. A buffer
    // that cannot be made leaves the drawing direct.
    std::unique_ptr<VOffscreenPainter> buffer;
    const int32_t width = int32_t(area.right) - area.left;
    const int32_t height = int32_t(area.bottom) - area.top;
    // An area without width or height gets no buffer, whatever was asked for.
    if ((forceOffscreen || (painter.IsBuffering() && DrawsThroughOffscreen(ctl))
            || (painter.IsPrinter() != 0 && PrintsThroughOffscreen(ctl)))
        && width > 0 && height > 0) {
        buffer = std::make_unique<VOffscreenPainter>(width, height, 32);
        if (buffer->GetDC() == nullptr) {
            buffer.reset();
        } else {
            const VRect whole(0, 0, width, height);
            // The saved background is preferred as the seed, since the port may already show an
            // earlier drawing of the object.
            if (ctl.savedBackground != nullptr) {
                const Rect& saved = ctl.desc.savedBackgroundRect;
                const int32_t savedWidth = int32_t(saved.right) - saved.left;
                const int32_t savedHeight = int32_t(saved.bottom) - saved.top;
                // The saved picture is placed relative to the drawn area. With saved.left 8 and
                // area.left 10 it lands at x = -2, so its first two columns fall outside the
                // buffer.
                ctl.savedBackground->CopyBitsTo(VRect(0, 0, savedWidth, savedHeight), *buffer,
                    VRect(saved.left - area.left, saved.top - area.top, savedWidth, savedHeight), 0);
            } else {
                painter.CopyBitsTo(VRect(area), *buffer, whole, 0);
            }
            // The buffer is a painter of its own, so the port's font, size and style are carried
            // over. Without this, anything ApplyFont leaves alone would come from the buffer's own
            // defaults.
            VStr<255> fontName;
            painter.GetFontName(fontName);
            buffer->SetFontName(fontName);
            buffer->SetFontSize(painter.GetFontSize(), painter.IsFontSizeAbsolute());
            buffer->SetFontStyle(painter.GetFontStyle());
            // Lets the object draw in port coordinates: with area.left at 40, x = 40 lands in the
            // buffer's first column. The seeding above uses buffer coordinates and therefore has
            // to come before this.
            buffer->PushOrigin(-area.left, -area.top);
        }
    }
    VPainter& target = buffer != nullptr ? *buffer : painter;
    // The drawing context must be attached to the target first, because the font, the colours and
    // the part drawing all go through it.
    ctl.BeginDrawing(target);
    ctl.ApplyFont();
    if (restoreBackground && ctl.savedBackground != nullptr) {
        // The erase must not use a background colour left from earlier drawing. The object's own
        // colours are set after this block by ApplyColors.
        ctl.drawing.BlackOnWhite();
        const Rect& saved = ctl.desc.savedBackgroundRect;
        // In a buffer the whole area can be erased, but on the port just the saved rectangle is,
        // so that nothing is wiped that the copy below does not put back.
        ctl.drawing.EraseRect(buffer != nullptr ? area : saved);
        ctl.savedBackground->CopyBitsTo(VRect(0, 0, saved.right - saved.left, saved.bottom - saved.top), target,
            VRect(saved), 0);
    }
    ApplyColors(ctl);
    Draw(ctl);
    ctl.EndDrawing(true);
    if (buffer != nullptr) {
        // The origin is taken off before the copy, whose source rectangle counts from the buffer's
        // own corner at 0, 0.
        buffer->PopOrigin();
        buffer->CopyBitsTo(VRect(0, 0, width, height), painter, VRect(area), 0);
    }
}

void VI_Handler::Redraw(VIObj& ctl, bool restoreBackground)
{
    // Reuses the painter the drawing context holds; without one nothing happens. No buffer is
    // forced, but DrawObject may still choose one for the look.
    VPainter* painter = ctl.drawing.Painter();
    if (painter != nullptr)
        DrawObject(*painter, ctl, restoreBackground, false);
}

// --- colours ---

RGBColor VI_Handler::LookPaletteColor(int16_t id, int32_t index)
{
    // Two steps: the look's own table, then FallbackColor when the look has no handler or answers
    // kLookNoColor for the index.
    const VLookHandler* palette = GetLookHandler(id);
    if (palette != nullptr) {
        const int32_t value = palette->GetColor(index);
        if (value != kLookNoColor)
            return VIObj_DrawingContext::FromColorRef(uint32_t(value));
    }
    return VIObj_DrawingContext::FromColorRef(FallbackColor(index));
}

const VLookHandler* VI_Handler::GetPalette() const
{
    // A fixed look, not lookId. Drawings that use SetForeFromPalette and SetBackFromPalette take
    // their colours from here, while the defaults in GetColors follow lookId.
    return GetLookHandler(kLookIdWindows2000);
}

RGBColor VI_Handler::PaletteColor(int32_t index) const
{
    const VLookHandler* palette = GetPalette();
    if (palette != nullptr) {
        const int32_t value = palette->GetColor(index);
        if (value != kLookNoColor)
            return VIObj_DrawingContext::FromColorRef(uint32_t(value));
    }
    return VIObj_DrawingContext::FromColorRef(FallbackColor(index));
}

void VI_Handler::SetForeFromPalette(VIObj& ctl, int32_t index) const
{
    ctl.drawing.SetFore(PaletteColor(index));
}

void VI_Handler::SetBackFromPalette(VIObj& ctl, int32_t index) const
{
    ctl.drawing.SetBack(PaletteColor(index));
}

void VI_Handler::BlendForeWithBack(VIObj& ctl)
{
    // Halfway between the current colours, channel by channel: black on white gives 0x7FFF. Both
    // colours must therefore be set before the call.
    ctl.drawing.SetFore(AverageColor(ctl.drawing.fore, ctl.drawing.back));
}

void VI_Handler::SetForeFromCode(VIObj& ctl, int32_t code) const
{
    // Starts from the current colour and sets it again only on success, so an unresolved code
    // leaves the foreground alone.
    RGBColor c = ctl.drawing.fore;
    if (ResolveColorCode(code, &c, ctl.drawing.printing != 0))
        ctl.drawing.SetFore(c);
}

void VI_Handler::SetBackFromCode(VIObj& ctl, int32_t code) const
{
    RGBColor c = ctl.drawing.back;
    if (ResolveColorCode(code, &c, ctl.drawing.printing != 0))
        ctl.drawing.SetBack(c);
}

// The tests run from special to general and the first match wins. False means the code names no
// colour here and the caller should keep its own.
bool VI_Handler::ResolveColorCode(int32_t code, RGBColor* out, bool printing) const
{
    if (code == -2 && printing) {
        *out = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        return true;
    }
    // Standard colours come before the ranges below, so a code known there does not reach them.
    if (GetStandardColor(code, out))
        return true;
    if (code >= -52 && code <= -50) {
        // The weight is the highlight's share out of 255; the button face gets the rest.
        const int32_t weight = code == -52 ? 45 : code == -51 ? 130 : 75;
        const uint32_t face = NativeSystemColor(kSysColorButtonFace);
        const uint32_t highlight = NativeSystemColor(kSysColorHighlight);
        // The weighted sum is cut once, as a whole.
        auto mix = [weight](uint32_t f, uint32_t h) {
            // For code -51 the weight is 130: a face channel of 192 and a highlight channel of 0
            // give 192 * 125 / 255 = 94.
            const uint32_t value = (f * uint32_t(255 - weight) + h * uint32_t(weight)) / 255;
            // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535.
            return uint16_t(value * 257);
        };
        *out = RGBColor{mix(face & 0xFF, highlight & 0xFF), mix((face >> 8) & 0xFF, (highlight >> 8) & 0xFF),
            mix((face >> 16) & 0xFF, (highlight >> 16) & 0xFF)};
        return true;
    }
    // Adding 15 turns the code into a table index: -15 reads entry 0 (palette index 65) and -7
    // reads entry 8 (palette index 30).
    if (code >= -15 && code <= -7) {
        *out = LookPaletteColor(kLookIdWindows2000, kPaletteOfCode[code + 15]);
        return true;
    }
    // These codes have no colour unless GetStandardColor knew them. Whatever passes this test is
    // read as a plain colour value from its low 24 bits, which includes the remaining negative
    // codes: -16 gives 0xFFFFF0.
    if (code >= -6 && code <= -1)
        return false;
    *out = VIObj_DrawingContext::FromRGB(uint32_t(code) & 0xFFFFFF);
    return true;
}

// --- titles ---

void VI_Handler::DrawTitle(VIObj& ctl, const unsigned char* chars, int32_t length, const Rect& rect,
    int16_t justification, bool fit)
{
    if (chars == nullptr || length <= 0 || TbEmptyRect(rect))
        return;
    // Titles are one line of the port's font: they are drawn as a string
    // clipped to the rectangle rather than laid out by the edit engine,
    // which would give the same single line at a higher cost per control.
    VIObj_DrawingContext& d = ctl.drawing;
    // Fitted: a title wider than its rectangle is cut, "..." after it.
    unsigned char fitted[256];
    // Fitting needs a painter to measure with; without one, or with fit false, a long title is
    // simply cut by the clip below.
    if (fit && d.Painter() != nullptr && d.TextWidth(chars, length) > rect.right - rect.left) {
        bool ellipsis = false;
        const int32_t kept = FitTruncatedText(*d.Painter(), chars, length, rect.right - rect.left, &ellipsis);
        int32_t n = 0;
        // Stopping at 252 leaves room for the three dots: 252 + 3 = 255 characters in a buffer of
        // 256.
        for (int32_t i = 0; i < kept && n < 252; ++i)
            fitted[n++] = chars[i];
        for (int32_t i = 0; ellipsis && i < 3; ++i)
            fitted[n++] = '.';
        chars = fitted;
        length = n;
    }
    d.PushClip(rect);
    // Measured again because fitting may have replaced the string.
    const int32_t width = d.TextWidth(chars, length);
    // An unfitted title may start left of the rectangle. Text 70 wide in a rectangle 50 wide
    // starts 10 to the left when centred, losing both ends, and 20 to the left when
    // right-justified, losing its beginning.
    int32_t h = rect.left;
    if (justification == kTitleJustifyRight)
        h = rect.right - width;
    else if (justification == kTitleJustifyCentre)
        h = rect.left + (rect.right - rect.left - width) / 2;
    const int32_t lineHeight = d.LineHeight();
    // DrawString takes the baseline, so the ascent is added to the top of the centred line: height
    // 20, line height 12 and ascent 9 put it 4 + 9 = 13 below the top.
    const int32_t v = rect.top + (rect.bottom - rect.top - lineHeight) / 2 + d.Ascent();
    d.DrawString(chars, length, h, v);
    d.PopClip();
}

// --- the boolean pair ---

bool VI_Handler::BooleanLabels(const VIObj& ctl, unsigned char* first, unsigned char* second)
{
    // Both outputs are Pascal strings in buffers of at least 64 bytes, hence the limits of 63
    // below. They are emptied first, so a false answer leaves two empty labels.
    first[0] = 0;
    second[0] = 0;
    const unsigned char* title = ctl.Title();
    if (title[0] == 0) {
        // The labels of an untitled pair: items 1 and 2 of list 145.
        unsigned char item[256];
        TbGetIndString(item, kBooleanLabelsList, 1);
        first[0] = uint8_t(std::min<int32_t>(item[0], 63));
        std::memcpy(first + 1, item + 1, first[0]);
        TbGetIndString(item, kBooleanLabelsList, 2);
        second[0] = uint8_t(std::min<int32_t>(item[0], 63));
        std::memcpy(second + 1, item + 1, second[0]);
        return first[0] != 0 || second[0] != 0;
    }
    // Cutting the title before the search means that neither half can exceed its buffer. A ";"
    // beyond character 63 is not found.
    const int32_t length = std::min<int32_t>(title[0], 63);
    int32_t split = -1;
    for (int32_t i = 1; i <= length; ++i) {
        // The first ";" splits the title; later ones stay in the second label.
        if (title[i] == ';') {
            split = i;
            break;
        }
    }
    if (split < 0)
        return false;
    // With "Yes;No" the length is 6 and split is 4: the first label takes 3 characters, the second
    // 6 - 4 = 2, starting just after the separator. Either label may be empty.
    first[0] = uint8_t(split - 1);
    std::memcpy(first + 1, title + 1, first[0]);
    second[0] = uint8_t(length - split);
    std::memcpy(second + 1, title + split + 1, second[0]);
    return true;
}

void VI_Handler::DrawBooleanPair(VIObj& ctl)
{
    unsigned char first[64];
    unsigned char second[64];
    // Without two labels the object is drawn as one check box. The part code is changed for the
    // call, because DrawCheckOrRadio serves both parts, and then put back.
    if (!BooleanLabels(ctl, first, second)) {
        ctl.desc.partCode = kPartCheckBox;
        DrawCheckOrRadio(ctl);
        ctl.desc.partCode = kPartBooleanPair;
        return;
    }
    // The loop below rewrites the description for each radio button, so its original values are
    // kept here and restored at the end.
    const Rect bounds = ctl.desc.bounds;
    const unsigned char* title = ctl.desc.title;
    const int32_t value = ctl.desc.value;
    const uint8_t flags = ctl.desc.flags;
    int32_t h = bounds.left;
    const unsigned char* labels[2] = {first, second};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t labelWidth = ctl.drawing.TextWidth(labels[i] + 1, labels[i][0]);
        const int32_t centre = bounds.top + (bounds.bottom - bounds.top) / 2;
        // A button is 12 high around the middle of the bounds, and 40 wider than its label. Bounds
        // from 10 to 30 have their centre at 20 and give 14 to 26.
        Rect r{int16_t(centre - 6), int16_t(h), int16_t(centre + 6), int16_t(h + labelWidth + 40)};
        const int32_t lineHeight = ctl.drawing.LineHeight();
        // Taller text grows the button on both sides: a line height of 16 gives grow = 4 / 2 + 1 =
        // 3, so the 12 become 18.
        if (12 < lineHeight) {
            const int32_t grow = (lineHeight - 12) / 2 + 1;
            r.top = int16_t(r.top - grow);
            r.bottom = int16_t(r.bottom + grow);
        }
        ctl.desc.bounds = r;
        // Must follow each change of the bounds, so that measures derived from them match the
        // button about to be drawn.
        ctl.UpdateGeometry();
        ctl.desc.title = labels[i];
        ctl.desc.partCode = kPartRadioButton;
        // Only the lowest bit of the value counts: odd selects the first button and even the
        // second, so exactly one is on.
        const bool on = i == 0 ? (value & 1) != 0 : (value & 1) == 0;
        // The focus flag stays on the selected button alone, so the pair does not show focus
        // twice.
        ctl.desc.flags = uint8_t(on ? flags : (flags & ~kFlagFocused));
        ctl.desc.value = on ? 1 : 0;
        DrawCheckOrRadio(ctl);
        h += labelWidth + 40;
    }
    // The bounds go back before UpdateGeometry recomputes from them. The title must go back too,
    // since it points into a local buffer that ends with this method.
    ctl.desc.bounds = bounds;
    ctl.UpdateGeometry();
    ctl.desc.title = title;
    ctl.desc.value = value;
    ctl.desc.flags = flags;
    ctl.desc.partCode = kPartBooleanPair;
}

// --- the combo box ---

void VI_Handler::DrawComboBox(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const unsigned char* title = ctl.Title();
    // A title of just "!" suppresses the control: design mode shows a gray area in its place, and
    // otherwise nothing is drawn.
    if (ctl.desc.kind == kKindPopupAsCombo && title[0] == 1 && title[1] == '!') {
        if (ctl.designMode != 0) {
            d.SetLightGrayPattern();
            d.PaintRect(b);
            d.SetSolidPattern();
        }
        return;
    }
    SetBackFromPalette(ctl, 17);
    d.EraseRect(b);
    // The frame looks sunken: highlight along the bottom and right, shadow along the top and left,
    // and a darker line inside the shadow. Lines stop at right - 1 and bottom - 1, the last pixels
    // inside the bounds.
    SetForeFromPalette(ctl, 20);
    d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    d.Line(b.right - 1, b.top, b.right - 1, b.bottom - 1);
    SetForeFromPalette(ctl, 21);
    d.Line(b.left, b.top, b.right - 1, b.top);
    d.Line(b.left, b.top, b.left, b.bottom - 1);
    SetForeFromPalette(ctl, 22);
    d.Line(b.left + 1, b.top + 1, b.right - 2, b.top + 1);
    d.Line(b.left + 1, b.top + 1, b.left + 1, b.bottom - 2);
    const bool enabled = (ctl.desc.flags & kFlagEnabled) != 0;
    // With bounds from 0 to 100 the arrow spans 82 to 98 and the text area 2 to 81, which leaves
    // the frame visible and one column free between the two.
    const Rect arrow{int16_t(b.top + 2), int16_t(b.right - 18), int16_t(b.bottom - 2), int16_t(b.right - 2)};
    DrawArrowButton(ctl, arrow, kArrowDown, enabled);
    Rect text{int16_t(b.top + 2), int16_t(b.left + 2), int16_t(b.bottom - 2), int16_t(arrow.left - 1)};
    // Only the pop-up drawn as a combo shows focus by filling its text area; a real combo box
    // keeps its normal colours.
    if (enabled && (ctl.desc.flags & kFlagFocused) != 0 && ctl.desc.kind == kKindPopupAsCombo) {
        SetForeFromPalette(ctl, 30);
        d.PaintRect(text);
        d.SetGrayPattern();
        d.FrameRect(text);
        d.SetSolidPattern();
        SetForeFromPalette(ctl, 28);
    } else {
        SetBackFromPalette(ctl, enabled ? 0 : 17);
        d.EraseRect(text);
        SetForeFromPalette(ctl, enabled ? 25 : 29);
    }
    // Narrowed only after the area has been filled, so the colour reaches the frame while the text
    // keeps a margin of 2.
    text.top = int16_t(text.top + 2);
    text.bottom = int16_t(text.bottom - 2);
    text.left = int16_t(text.left + 2);
    // The title is drawn for a combo box too: its form object shows an
    // edit field of its own only while it is typed into (and then paints
    // over this text), so the look's text is what it shows the rest of
    // the time. Transparent text keeps the area's colour around it.
    d.SetTextTransparent(true);
    DrawTitle(ctl, title + 1, title[0], text, ctl.desc.justification, false);
}

// --- arrows ---

void VI_Handler::DrawArrowButton(VIObj& ctl, const Rect& rect, int16_t direction, bool enabled)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect& r = rect;
    SetBackFromPalette(ctl, 17);
    d.EraseRect(r);
    // The button looks raised: highlight inside the top and left edges, dark on the outer bottom
    // and right, shadow just within that. The shadow comes last and so owns the corners it shares
    // with the highlight.
    SetForeFromPalette(ctl, 20);
    d.Line(r.left + 1, r.top + 1, r.right - 2, r.top + 1);
    d.Line(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2);
    SetForeFromPalette(ctl, 22);
    d.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    d.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    SetForeFromPalette(ctl, 21);
    d.Line(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
    d.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2);
    if (enabled) {
        SetForeFromPalette(ctl, 10);
        DrawChevron(ctl, r, direction);
    } else {
        // The disabled arrow looks engraved: a highlight copy one pixel down and right, then the
        // shadow arrow over it. The reverse order would cover part of the arrow.
        SetForeFromPalette(ctl, 20);
        DrawChevron(ctl, Rect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom + 1), int16_t(r.right + 1)},
            direction);
        SetForeFromPalette(ctl, 21);
        DrawChevron(ctl, r, direction);
    }
}

void VI_Handler::DrawChevron(VIObj& ctl, const Rect& rect, int16_t direction)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const bool horizontal = direction == kArrowUp || direction == kArrowDown;
    // The arrow is four lines of 7, 5, 3 and 1 pixels, so its box is 7 by 4 when it points up or
    // down and 4 by 7 when it points sideways. The box is centred in the rectangle but not scaled
    // to it.
    const int32_t boxWidth = horizontal ? 7 : 4;
    const int32_t boxHeight = horizontal ? 4 : 7;
    const int32_t left = rect.left + (rect.right - rect.left - boxWidth) / 2;
    const int32_t top = rect.top + (rect.bottom - rect.top - boxHeight) / 2;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t length = 7 - 2 * i;
        switch (direction) {
        case kArrowDown: d.Line(left + i, top + i, left + i + length - 1, top + i); break;
        case kArrowUp: d.Line(left + i, top + 3 - i, left + i + length - 1, top + 3 - i); break;
        case kArrowRight: d.Line(left + i, top + i, left + i, top + i + length - 1); break;
        // Any direction other than down, up and right is drawn as left.
        default: d.Line(left + 3 - i, top + i, left + 3 - i, top + i + length - 1); break;
        }
    }
}

void VI_Handler::DrawTriangleArrow(VIObj& ctl, const Rect& rect, int32_t size, bool fill)
{
    VIObj_DrawingContext& d = ctl.drawing;
    if (fill) {
        const int32_t w = rect.right - rect.left;
        const int32_t h = rect.bottom - rect.top;
        if (w <= 0 || h <= 0)
            return;
        for (int32_t x = 0; x < w; ++x) {
            // Filled, the shape is a ramp rising to the right and size is not used: a width of 4
            // and a height of 8 give columns of 2, 4, 6 and 8 pixels, standing on the bottom edge.
            const int32_t reach = (x + 1) * h / w;
            d.Line(rect.left + x, rect.bottom - reach, rect.left + x, rect.bottom - 1);
        }
        return;
    }
    // Each row loses a pixel at both ends, so a size of 7 takes 4 rows of 7, 5, 3 and 1. The
    // rectangle only centres the triangle and does not limit it.
    const int32_t rows = (size + 1) / 2;
    const int32_t left = rect.left + (rect.right - rect.left - size) / 2;
    const int32_t top = rect.top + (rect.bottom - rect.top - rows) / 2;
    for (int32_t i = 0; i < rows; ++i)
        d.Line(left + i, top + i, left + size - 1 - i, top + i);
}

// --- button grids ---

bool VI_Handler::GetGridCellRect(const Rect& rect, int32_t cell, int32_t columns, int32_t rows, Rect* out) const
{
    // Cells count from 1, row by row: with 3 columns, cell 5 is column 1 of row 1, both counted
    // from 0. On false, out is left unwritten.
    if (columns <= 0 || rows <= 0 || cell < 1 || cell > columns * rows)
        return false;
    const int32_t column = (cell - 1) % columns;
    const int32_t row = (cell - 1) / columns;
    auto edges = [](int32_t start, int32_t length, int32_t count, int32_t index, int32_t* from, int32_t* to) {
        int32_t position = start;
        int32_t remaining = length;
        for (int32_t i = 0; i <= index; ++i) {
            // Dividing what remains by the cells left spreads the rounding so the cells fill the
            // length without gaps: 10 over 3 cells gives 3, 3 and 4.
            const int32_t step = remaining / (count - i);
            if (i == index) {
                *from = position;
                *to = position + step;
            }
            position += step;
            remaining -= step;
        }
    };
    int32_t l, r, t, b;
    edges(rect.left, rect.right - rect.left, columns, column, &l, &r);
    edges(rect.top, rect.bottom - rect.top, rows, row, &t, &b);
    *out = Rect{int16_t(t), int16_t(l), int16_t(b), int16_t(r)};
    return true;
}

int32_t VI_Handler::FindGridCell(const Rect& rect, int32_t columns, int32_t rows, int32_t defaultCell,
    Point point) const
{
    // A point outside the grid, or a grid without cells, answers the caller's default.
    if (!TbPtInRect(point, rect) || columns <= 0 || rows <= 0)
        return defaultCell;
    auto find = [](int32_t start, int32_t length, int32_t count, int32_t p) {
        int32_t position = start;
        int32_t remaining = length;
        for (int32_t i = 0; i < count; ++i) {
            // The same steps as in GetGridCellRect. The two must change together, or a click would
            // find a different cell from the one drawn there.
            const int32_t step = remaining / (count - i);
            position += step;
            remaining -= step;
            // A point on a shared edge belongs to the later cell: with cells of 3, 3 and 4 from 0,
            // position 3 is in the second.
            if (position > p)
                return i;
        }
        return count - 1;
    };
    const int32_t column = find(rect.left, rect.right - rect.left, columns, point.h);
    const int32_t row = find(rect.top, rect.bottom - rect.top, rows, point.v);
    // The inverse of the split in GetGridCellRect: row 1, column 1 of 3 columns gives cell 5.
    return row * columns + column + 1;
}

bool VI_Handler::DrawGridCell(VIObj& ctl, const Rect& rect, int32_t cell, int32_t columns, int32_t rows,
    bool pressed)
{
    Rect c;
    if (!GetGridCellRect(rect, cell, columns, rows, &c))
        return false;
    VIObj_DrawingContext& d = ctl.drawing;
    // One pixel is left free around each cell, so neighbouring edges do not touch.
    const Rect inner = InsetRect(c, 1, 1);
    // The contents move down and right when pressed, up and left when not. This comes before the
    // edges are drawn so that the lines are not moved along, and the second inset keeps the result
    // inside the cell.
    if (pressed)
        d.ShiftPixels(InsetRect(inner, 1, 1), 1, 1);
    else
        d.ShiftPixels(InsetRect(inner, 1, 1), -1, -1);
    // The starting values serve as defaults, because ResolveColorCode may give no colour for these
    // codes.
    RGBColor dark{0, 0, 0};
    RGBColor light{0xFFFF, 0xFFFF, 0xFFFF};
    ResolveColorCode(-1, &dark, false);
    ResolveColorCode(-6, &light, false);
    // Averaged only after dark and light are resolved, so the default shadow lies between the
    // colours actually used.
    RGBColor shadow = AverageColor(dark, light);
    ResolveColorCode(-3, &shadow, false);
    // Swapping the two colours is what turns a raised cell into a sunken one; the shadow line
    // below changes sides with them.
    d.SetFore(pressed ? dark : light);
    d.Line(inner.left, inner.top, inner.right - 1, inner.top);
    d.Line(inner.left, inner.top, inner.left, inner.bottom - 1);
    d.SetFore(pressed ? light : dark);
    d.Line(inner.left, inner.bottom - 1, inner.right - 1, inner.bottom - 1);
    d.Line(inner.right - 1, inner.top, inner.right - 1, inner.bottom - 1);
    d.SetFore(shadow);
    if (pressed) {
        d.Line(inner.left + 1, inner.top + 1, inner.right - 2, inner.top + 1);
        d.Line(inner.left + 1, inner.top + 1, inner.left + 1, inner.bottom - 2);
    } else {
        d.Line(inner.left + 1, inner.bottom - 2, inner.right - 2, inner.bottom - 2);
        d.Line(inner.right - 2, inner.top + 1, inner.right - 2, inner.bottom - 2);
    }
    return true;
}

VI_Handler::GroupBoxTitle VI_Handler::GroupBoxTitleOf(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const unsigned char* title = ctl.Title();
    GroupBoxTitle t{};
    t.lineHeight = d.LineHeight();
    // Half a line down, so that the frame's top edge runs through the middle of the title.
    t.frameTop = b.top + t.lineHeight / 2;
    t.areaLeft = b.left + 7;
    t.areaRight = b.right - 7;
    // The width is limited to the area between the margins of 7. No title, or a box at most 14
    // wide, gives zero or less, which the drawing takes as no gap and no title.
    t.width = title[0] != 0 ? std::min<int32_t>(d.TextWidth(title + 1, title[0]), t.areaRight - t.areaLeft) : 0;
    t.start = t.areaLeft;
    // With bounds from 0 to 100 the area runs from 7 to 93; a title 40 wide starts at 53 when
    // right-justified and at 7 + 23 = 30 when centred.
    if (ctl.desc.justification == kTitleJustifyRight)
        t.start = t.areaRight - t.width;
    else if (ctl.desc.justification == kTitleJustifyCentre)
        t.start = t.areaLeft + (t.areaRight - t.areaLeft - t.width) / 2;
    return t;
}

void VI_Handler::DrawGroupBoxTitle(VIObj& ctl, const GroupBoxTitle& t)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const unsigned char* title = ctl.Title();
    // The frame was drawn in palette colours, so the object's own are set again for the text. The
    // clip then cuts a title wider than the area.
    ApplyColors(ctl);
    d.SetTextTransparent(true);
    d.PushClip(MakeRect(t.areaLeft, b.top, t.areaRight, b.top + t.lineHeight));
    d.DrawString(title + 1, title[0], t.start, b.top + d.Ascent());
    d.PopClip();
}

void VI_Handler::DrawEtchedGroupBox(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    // Measures with the current font, so the font must already be set. The frame and the title
    // share this one result, which keeps the gap and the text in line.
    const GroupBoxTitle t = GroupBoxTitleOf(ctl);
    const int32_t g = t.frameTop;
    const int32_t width = t.width;
    const int32_t start = t.start;
    const int32_t end = start + width;
    const int32_t L = b.left, R = b.right, B = b.bottom;
    d.PenNormal();
    // The etched look is two frames one pixel apart: shadow first, then highlight shifted down and
    // right.
    SetForeFromPalette(ctl, 21);
    if (width > 0) {
        // The gap leaves 2 pixels on each side of the title: a start of 30 and a width of 40 end
        // the left piece at 28 and begin the right one at 72.
        d.Line(start - 2, g, L, g);
        d.Line(R - 2, g, end + 2, g);
    } else {
        d.Line(L, g, R - 2, g);
    }
    d.Line(L, g, L, B - 2);
    d.Line(L, B - 2, R - 2, B - 2);
    d.Line(R - 2, B - 2, R - 2, g);
    SetForeFromPalette(ctl, 20);
    if (width > 0) {
        d.Line(start - 2, g + 1, L + 1, g + 1);
        d.Line(R - 1, g + 1, end + 2, g + 1);
    } else {
        d.Line(L + 1, g + 1, R - 1, g + 1);
    }
    d.Line(L + 1, g + 1, L + 1, B - 3);
    d.Line(L, B - 1, R - 1, B - 1);
    d.Line(R - 1, B - 1, R - 1, g + 1);
    // The title comes last because drawing it changes the foreground colour, which the frame lines
    // still needed.
    if (width > 0)
        DrawGroupBoxTitle(ctl, t);
}
