// Bevel buttons: parsing, layout, the base drawing every look uses, and
// the merging of parameter strings.
#include "forms/appearance/VI_BevelInfoBlock.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_ObjectOwner.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"

#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kFieldsBeforePopup = 10;
constexpr int32_t kMergeFieldLimit = 50;

// A field's text as an integer: optional sign, then digits; anything else
// ends it; an empty field is 0. Clamped to 16 bits.
int16_t FieldToShort(const unsigned char* s, int32_t from, int32_t to)
{
    int32_t i = from;
    while (i < to && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < to && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < to && s[i] >= '0' && s[i] <= '9') {
        value = std::min<int64_t>(value * 10 + (s[i] - '0'), 1 << 20);
        ++i;
    }
    if (negative)
        value = -value;
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

void CopyField(const unsigned char* s, int32_t from, int32_t to, unsigned char* out)
{
    const int32_t length = std::clamp(to - from, 0, 255);
    out[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(out + 1, s + from, size_t(length));
}

// The styles whose frame the look draws (DrawBevelFrame); every other
// style has no frame.
bool StyleHasFrame(int16_t style)
{
    switch (style) {
    case 0:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 1969:
    case 1970:
    case 1971:
    case 1972:
    case 2000:
    case 2001:
    case 2002:
    case 2010:
    case 2011: return true;
    default: return false;
    }
}

// The system-version flag: the toolbox reports a system of version 0x1000
// or later.
bool SystemVersionFlag()
{
    int32_t version = 0;
    return TbGestalt(0x73797376u /* 'sysv' */, &version) == 0 && version >= 0x1000;
}

RGBColor RefStd(const VI_Handler& handler, int32_t code)
{
    RGBColor c{0x8080, 0x8080, 0x8080};
    handler.ResolveColorCode(code, &c, false);
    return c;
}

} // namespace

VI_BevelInfoBlock::VI_BevelInfoBlock()
{
    Reset();
}

void VI_BevelInfoBlock::Reset()
{
    title[0] = 0;
    pictureRef[0] = 0;
    backgroundRef[0] = 0;
    shownTitle[0] = 0;
    titlePosition = 0;
    showTitle = 0;
    parsed = 0;
    style = 1;
    marginH = 10;
    marginV = 10;
    needsLayout = 1;
    iconOffset = 0;
    titleHasBreaks = 0;
    popupKind = 0;
    linkTitle = 0;
    arrowRect = {};
    buttonRect = {};
}

int32_t VI_BevelInfoBlock::Parse(const unsigned char* s)
{
    if (s == nullptr || s[0] == 0) {
        style = 1;
        return 0;
    }
    const unsigned char separator = ParameterSeparator();
    const int32_t end = s[0] + 1;
    int32_t position = 1;
    // Fields 1 to 10, each ended by a separator.
    for (int32_t field = 1; field <= kFieldsBeforePopup; ++field) {
        int32_t stop = position;
        while (stop < end && s[stop] != separator)
            ++stop;
        if (stop >= end)
            return position;   // a missing separator: parsed stays 0
        switch (field) {
        case 1: CopyField(s, position, stop, title); break;
        case 2: CopyField(s, position, stop, pictureRef); break;
        case 3: CopyField(s, position, stop, backgroundRef); break;
        case 4: titlePosition = FieldToShort(s, position, stop); break;
        case 5: showTitle = FieldToShort(s, position, stop) != 0 ? 1 : 0; break;
        case 6: showIcon = FieldToShort(s, position, stop) != 0 ? 1 : 0; break;
        case 7: style = FieldToShort(s, position, stop); break;
        case 8: marginH = FieldToShort(s, position, stop); break;
        case 9: marginV = FieldToShort(s, position, stop); break;
        default: iconOffset = FieldToShort(s, position, stop); break;
        }
        position = stop + 1;
    }
    int32_t stop = position;
    while (stop < end && s[stop] != separator)
        ++stop;
    popupKind = FieldToShort(s, position, stop);
    parsed = 1;
    if (stop >= end)
        return end;
    position = stop + 1;
    stop = position;
    while (stop < end && s[stop] != separator)
        ++stop;
    linkTitle = FieldToShort(s, position, stop) != 0 ? 1 : 0;
    return stop;
}

void VI_BevelInfoBlock::LoadFromDescription(VIObj& ctl, VI_Handler& handler, bool reset)
{
    if (reset)
        Reset();
    buttonRect = ctl.desc.bounds;
    Parse(ctl.Title());
    LoadPictures(ctl);
    Layout(ctl, handler);
}

void VI_BevelInfoBlock::LoadPictures(VIObj& ctl)
{
    picture.clear();
    background.clear();
    iconWidth = 0;
    iconHeight = 0;
    // A bare description (no owner) carries no picture this layer can load.
    if (ctl.owner == nullptr)
        return;
    if (showIcon != 0 && pictureRef[0] != 0 && ctl.owner->BevelPicture(pictureRef, &picture)) {
        int32_t width = 0, height = 0;
        if (QuickDrawPictureSize(picture.data(), int32_t(picture.size()), &width, &height)) {
            iconWidth = int16_t(std::clamp(width, 0, 32767));
            iconHeight = int16_t(std::clamp(height, 0, 32767));
        } else {
            picture.clear();   // no picture that can be drawn
        }
    }
    if ((style == 4 || style == 1966 || style == 1967) && backgroundRef[0] != 0
        && !ctl.owner->BevelPicture(backgroundRef, &background))
        background.clear();
}

void VI_BevelInfoBlock::UpdateDrawRects(const VIObj& ctl, int32_t state, bool enabled)
{
    // The state's image, from 1: pressed 2, activated 3, else 1 (2 for a
    // sticky button that is on); disabled 4.
    int32_t image = 1;
    if (!enabled)
        image = 4;
    else if (state == kHilitePressed)
        image = 2;
    else if (state == kHiliteActivated)
        image = 3;
    else if ((ctl.desc.kind == kKindStickyBevel || ctl.desc.kind == kKindStickyBevelOther) && ctl.desc.value != 0)
        image = 2;
    const int32_t quarter = iconHeight / 4;
    const int32_t iconTop = iconRect.top - (image - 1) * quarter;
    iconDrawRect = Rect{int16_t(iconTop), iconRect.left, int16_t(iconTop + iconHeight),
        int16_t(iconRect.left + iconWidth)};
    const Rect& b = ctl.desc.bounds;
    if (style == 4) {
        const int32_t height = int32_t(b.bottom) - b.top;
        const int32_t top = b.top - (image - 1) * height;
        backgroundDrawRect = Rect{int16_t(top), b.left, int16_t(top + 4 * height), b.right};
    } else {
        backgroundDrawRect = b;
    }
}

bool VI_BevelInfoBlock::IsTrackable() const
{
    switch (style) {
    case 1966:
    case 1967:
    case 1971:
    case 2000:
    case 2002:
    case 2011: return false;
    default: return true;
    }
}

int16_t VI_BevelInfoBlock::HitPopupPart(Point point) const
{
    if (popupKind == 1)
        return 2;
    if (popupKind == 2) {
        Rect arrow = arrowRect;
        if (arrow.right - arrow.left < 11)
            arrow = InsetRect(arrow, -2, -2);
        return TbPtInRect(point, arrow) ? 2 : 0;
    }
    return TbPtInRect(point, buttonRect) ? 1 : 0;
}

void VI_BevelInfoBlock::Layout(VIObj& ctl, VI_Handler& handler)
{
    buttonRect = ctl.desc.bounds;
    handler.GetBevelContentRect(&contentRect, ctl, *this);
    // The shown title: "\" a line break, "\\" one backslash. Titles reach
    // this layer as single-byte text of the program's character set, so no
    // backslash can be the second byte of a double-byte character and no
    // script is kept for them.
    titleHasBreaks = 0;
    int32_t n = 0;
    for (int32_t i = 1; i <= title[0] && n < 255; ++i) {
        if (title[i] == '\\') {
            if (i < title[0] && title[i + 1] == '\\') {
                shownTitle[++n] = '\\';
                ++i;
            } else {
                shownTitle[++n] = '\r';
                titleHasBreaks = 1;
            }
        } else {
            shownTitle[++n] = title[i];
        }
    }
    shownTitle[0] = uint8_t(n);
    // The widest line and the sum of the line heights.
    int32_t titleWidth = 0;
    int32_t lines = 0;
    int32_t lineStart = 1;
    for (int32_t i = 1; i <= n + 1; ++i) {
        if (i == n + 1 || shownTitle[i] == '\r') {
            titleWidth = std::max(titleWidth, ctl.drawing.TextWidth(shownTitle + lineStart, i - lineStart));
            ++lines;
            lineStart = i + 1;
        }
    }
    const int32_t titleHeight = n > 0 ? lines * ctl.drawing.LineHeight() : 0;
    const Rect& c = contentRect;
    const int32_t cw = c.right - c.left;
    const int32_t ch = c.bottom - c.top;
    const int32_t iw = showIcon != 0 ? iconWidth : 0;
    const int32_t ih = showIcon != 0 ? iconHeight / 4 : 0;
    Rect icon{};
    Rect text{};
    const bool visibleTitle = showTitle != 0 && n > 0;
    int16_t position = titlePosition;
    if (iw == 0 && style != 1970)
        position = 5;
    auto place = [](int32_t left, int32_t top, int32_t width, int32_t height) {
        return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    };
    if (!visibleTitle) {
        icon = place(c.left + (cw - iw) / 2, c.top + (ch - ih) / 2, iw, ih);
    } else if (position == 1 || position == -1) {
        icon = place(c.right - iw, c.top + (ch - ih) / 2, iw, ih);
        const int32_t left = std::max<int32_t>(icon.left - 2 - titleWidth, c.left);
        text = place(left, c.top + (ch - titleHeight) / 2, titleWidth, titleHeight);
    } else if (position == 2) {
        const int32_t top = c.top + (ch - titleHeight - 2 - ih) / 2;
        text = place(c.left + (cw - titleWidth) / 2, top, titleWidth, titleHeight);
        icon = place(c.left + (cw - iw) / 2, top + titleHeight + 2, iw, ih);
    } else if (position == 3) {
        icon = place(c.left, c.top + (ch - ih) / 2, iw, ih);
        text = place(c.left + iw + 2, c.top + (ch - titleHeight) / 2, titleWidth, titleHeight);
    } else if (position == 5) {
        icon = place(c.left + (cw - iw) / 2, c.top + (ch - ih) / 2, iw, ih);
        text = place(c.left + (cw - titleWidth) / 2, c.top + (ch - titleHeight) / 2, titleWidth, titleHeight);
    } else {
        const int32_t top = c.top + (ch - ih - 2 - titleHeight) / 2;
        icon = place(c.left + (cw - iw) / 2, top, iw, ih);
        text = place(c.left + (cw - titleWidth) / 2, top + ih + 2, titleWidth, titleHeight);
    }
    // The title's rectangle stays within the content.
    text.left = std::max(text.left, c.left);
    text.top = std::max(text.top, c.top);
    text.right = std::min(text.right, c.right);
    text.bottom = std::min(text.bottom, c.bottom);
    iconRect = icon;
    titleRect = text;
    needsLayout = 0;
}

void VI_BevelInfoBlock::UpdateLayout(VIObj& ctl, VI_Handler& handler)
{
    // Laid out again also when the button has moved: the layout's
    // rectangles are in the port's coordinates, so a moved button would
    // otherwise draw its icon and title where it was.
    if (needsLayout != 0 || ctl.desc.bounds.left != buttonRect.left || ctl.desc.bounds.top != buttonRect.top)
        Layout(ctl, handler);
}

// --- the reference ---

VI_BevelInfoBlockRef::VI_BevelInfoBlockRef(VIObj& ctl, VI_Handler& handler)
{
    // The form runtime's bevel objects keep no block of their own: they
    // hand their stored parameter string in as the description's title, so
    // a block built here from it for each drawing or press answers as a
    // kept one would.
    if (ctl.owner != nullptr)
        block = ctl.owner->BevelInfo();
    if (block != nullptr)
        return;
    block = new VI_BevelInfoBlock();
    owned = true;
    block->LoadFromDescription(ctl, handler, /*reset=*/true);
}

VI_BevelInfoBlockRef::~VI_BevelInfoBlockRef()
{
    if (owned)
        delete block;
}

// --- merging ---

void ParamStringMerger(const unsigned char* base, const unsigned char* newString, unsigned char* out)
{
    out[0] = 0;
    if (newString == nullptr || newString[0] == 0)
        return;
    struct Field {
        int32_t start;
        int32_t length;
    };
    auto split = [](const unsigned char* s, Field* fields) {
        if (s == nullptr)
            return 0;
        const int32_t end = s[0] + 1;
        int32_t count = 0;
        int32_t start = 1;
        for (int32_t i = 1; i < end && count < kMergeFieldLimit - 1; ++i) {
            if (s[i] == ';') {
                fields[count++] = Field{start, i - start};
                start = i + 1;
            }
        }
        fields[count++] = Field{start, end - start};
        return count;
    };
    Field baseFields[kMergeFieldLimit];
    Field newFields[kMergeFieldLimit];
    const int32_t baseCount = split(base, baseFields);
    const int32_t newCount = split(newString, newFields);
    int32_t n = 0;
    auto append = [&](const unsigned char* s, int32_t start, int32_t length) {
        for (int32_t i = 0; i < length && n < 255; ++i)
            out[++n] = s[start + i];
    };
    const unsigned char kSemicolon[] = {';'};
    for (int32_t i = 0; i < std::max(baseCount, newCount); ++i) {
        if (i > 0)
            append(kSemicolon, 0, 1);
        if (i < newCount && newFields[i].length > 0)
            append(newString, newFields[i].start, newFields[i].length);
        else if (i < baseCount)
            append(base, baseFields[i].start, baseFields[i].length);
    }
    out[0] = uint8_t(n);
}

// --- the base drawing of every look ---

bool VI_Handler::NeedsBackgroundSave(const VIObj& ctl) const
{
    if (ctl.desc.kind < kKindBevelButton || ctl.desc.kind > kKindStickyBevelOther)
        return false;
    VIObj& writable = const_cast<VIObj&>(ctl);
    VI_BevelInfoBlockRef bevel(writable, const_cast<VI_Handler&>(*this));
    return bevel.block != nullptr && bevel.block->parsed != 0 && bevel.block->IsTrackable();
}

void VI_Handler::GetBevelContentRect(Rect* out, const VIObj& ctl, VI_BevelInfoBlock& bevel) const
{
    *out = ctl.desc.bounds;
    bevel.buttonRect = ctl.desc.bounds;
    if (bevel.popupKind != 0 && bevel.style == 7) {
        bevel.arrowRect = ctl.desc.bounds;
        bevel.arrowRect.left = int16_t(bevel.arrowRect.right - 11);
        bevel.buttonRect.right = bevel.arrowRect.left;
        *out = InsetRect(bevel.buttonRect, 2, 2);
        return;
    }
    if (bevel.style != 0)
        *out = InsetRect(*out, 2, 2);
}

void VI_Handler::DrawBevelFrame(VIObj& ctl, const Rect& rect, int32_t state, bool enabled, int16_t style,
    int16_t popupKind)
{
    if (style != 7)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    if (ctl.designMode != 0)
        state = kHiliteActivated;
    RGBColor frame = PaletteColor(30);
    ResolveColorCode(-7, &frame, false);
    int32_t backCode = -50;
    bool framed = true;
    const bool valueSet = ctl.desc.value != 0;
    if (state == kHilitePressed)
        backCode = -51;
    else if (state == kHiliteNormal) {
        // An unset button at rest shows its face only on a system with the
        // version flag.
        backCode = valueSet ? -52 : -50;
        framed = valueSet || SystemVersionFlag();
    }
    else if (state == kHilitePopupPressed)
        backCode = valueSet ? -52 : -50;
    if (framed) {
        RGBColor back = d.back;
        ResolveColorCode(backCode, &back, false);
        d.SetBack(back);
        d.EraseRect(rect);
        d.SetFore(frame);
        d.FrameRect(rect);
    }
    if (popupKind == 2 && (state == kHilitePressed || state == kHilitePopupPressed)) {
        Rect arrow = rect;
        arrow.left = int16_t(rect.right - 11);
        RGBColor back = d.back;
        ResolveColorCode(state == kHilitePressed ? -50 : -51, &back, false);
        d.SetBack(back);
        d.EraseRect(InsetRect(arrow, 1, 1));
    }
    if (popupKind == 2 && framed) {
        d.SetFore(frame);
        d.Line(rect.right - 11, rect.top, rect.right - 11, rect.bottom - 1);
    }
    if (popupKind != 0) {
        SetForeFromPalette(ctl, enabled ? 10 : 21);
        Rect arrow{rect.top, int16_t(rect.right - 11), rect.bottom, rect.right};
        DrawTriangleArrow(ctl, arrow, 5, false);
    }
}

void VI_Handler::DrawTitleColor(VIObj& ctl, bool enabled, bool special)
{
    if (special || enabled)
        return;
    RGBColor colour = PaletteColor(65);
    ResolveColorCode(-15, &colour, false);
    ctl.drawing.SetFore(colour);
}

void VI_Handler::DrawBevelButton(VIObj& ctl)
{
    VI_BevelInfoBlockRef ref(ctl, *this);
    VI_BevelInfoBlock* bevel = ref.block;
    if (bevel == nullptr)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    int32_t state = ctl.hiliteState;
    if (ctl.desc.kind == kKindStickyBevelOther && ctl.desc.value == 1 && state == kHiliteActivated)
        state = kHiliteNormal;
    bevel->UpdateLayout(ctl, *this);
    const bool enabled = (ctl.desc.flags & kFlagEnabled) != 0;
    if (bevel->parsed == 0 || bevel->style == 1) {
        if (!enabled)
            d.EraseRectToFormBackground(ctl.desc.bounds, RefStd(*this, -3), RefStd(*this, -2));
        Draw3DButton(ctl);
        // A parsed style-1 button goes on to show its icon and title on the
        // plain frame: the frame itself draws neither, and a button left at
        // the default style would otherwise show an empty face.
        if (bevel->parsed == 0)
            return;
    } else {
        if (StyleHasFrame(bevel->style)) {
            const RGBColor fore = d.fore;
            const RGBColor back = d.back;
            DrawBevelFrame(ctl, ctl.desc.bounds, state, enabled, bevel->style, bevel->popupKind);
            d.SetFore(fore);
            d.SetBack(back);
        }
    }
    bevel->UpdateDrawRects(ctl, state, enabled);
    if (!bevel->background.empty() && d.Painter() != nullptr) {
        // The background picture's image of the state, within the button.
        // Styles 4, 1966 and 1967 all draw the picture stretched into its
        // rectangle: this layer's pictures have one drawing mode only.
        d.PushClip(ctl.desc.bounds);
        PlayQuickDrawPicture(*d.Painter(), bevel->background.data(), int32_t(bevel->background.size()),
            bevel->backgroundDrawRect);
        d.PopClip();
    }
    d.PushClip(bevel->contentRect);
    if (!bevel->picture.empty() && bevel->showIcon != 0 && d.Painter() != nullptr) {
        // The icon's image of the state, in its place (moved by the icon
        // offset while a style-4 button is pressed).
        const int16_t shift = bevel->style == 4 && state == kHilitePressed ? bevel->iconOffset : int16_t(0);
        const Rect place{int16_t(bevel->iconRect.top + shift), int16_t(bevel->iconRect.left + shift),
            int16_t(bevel->iconRect.bottom + shift), int16_t(bevel->iconRect.right + shift)};
        Rect drawn = bevel->iconDrawRect;
        drawn = Rect{int16_t(drawn.top + shift), int16_t(drawn.left + shift), int16_t(drawn.bottom + shift),
            int16_t(drawn.right + shift)};
        // The picture is drawn at its own size, so the description's
        // picture option (how a picture fills a larger rectangle) changes
        // nothing here.
        d.PushClip(place);
        PlayQuickDrawPicture(*d.Painter(), bevel->picture.data(), int32_t(bevel->picture.size()), drawn);
        d.PopClip();
    }
    if (bevel->showTitle != 0 && bevel->shownTitle[0] != 0) {
        Rect text = bevel->titleRect;
        const bool special = SetSpecialTitleColor(ctl, text, state, enabled, bevel->style, bevel->popupKind);
        DrawTitleColor(ctl, enabled, special);
        d.SetTextTransparent(true);
        // A pressed style-4 button moves its title with its icon.
        if (bevel->style == 4 && state == kHilitePressed) {
            const int16_t shift = bevel->iconOffset;
            text = Rect{int16_t(text.top + shift), int16_t(text.left + shift), int16_t(text.bottom + shift),
                int16_t(text.right + shift)};
        }
        // A link's title is underlined while pressed, tracked or
        // activated.
        const bool underline = bevel->linkTitle != 0 && state >= 1 && state <= 3 && d.Painter() != nullptr;
        const uint8_t savedStyle = d.Painter() != nullptr ? uint8_t(d.Painter()->GetFontStyle()) : uint8_t(0);
        if (underline)
            d.Painter()->SetFontStyle(uint8_t(savedStyle | kTbFaceUnderline));
        // One line: left-aligned and fitted in the title's rectangle. With
        // breaks: line by line, each centred in the rectangle widened by 50
        // pixels on both sides.
        const unsigned char* s = bevel->shownTitle;
        if (bevel->titleHasBreaks == 0) {
            DrawTitle(ctl, s + 1, s[0], text, 0, true);
        } else {
            const int32_t lineHeight = d.LineHeight();
            int32_t lineStart = 1;
            int32_t top = text.top;
            for (int32_t i = 1; i <= s[0] + 1; ++i) {
                if (i == s[0] + 1 || s[i] == '\r') {
                    const Rect line{int16_t(top), int16_t(text.left - 50), int16_t(top + lineHeight),
                        int16_t(text.right + 50)};
                    DrawTitle(ctl, s + lineStart, i - lineStart, line, kTitleJustifyCentre, true);
                    top += lineHeight;
                    lineStart = i + 1;
                }
            }
        }
        if (underline)
            d.Painter()->SetFontStyle(savedStyle);
    }
    d.PopClip();
    // Style 3 without a shown icon draws no arrow on a system with the
    // version flag.
    const bool iconShown = bevel->showIcon != 0 && !bevel->picture.empty();
    if (bevel->popupKind != 0 && !(bevel->style == 3 && !iconShown && SystemVersionFlag()))
        DrawBevelArrow(ctl, bevel->arrowRect, state, enabled, bevel->style);
    if (bevel->style == 1969 && bevel->popupKind == 2 && ctl.desc.value == 2) {
        RGBColor frame = PaletteColor(30);
        ResolveColorCode(-7, &frame, false);
        d.SetFore(frame);
        d.SetPenSize(2, 2);
        d.FrameRect(bevel->contentRect);
        d.PenNormal();
    }
}
