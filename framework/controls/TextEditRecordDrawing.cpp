// Drawing of toolbox text-edit records through the shared offscreen bitmap.
#include "framework/controls/TextEditRecordDrawing.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/graphics/VPainter.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbStyledTextEdit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Colours here are 0x00BBGGRR, so this is red 0xAD, green 0xD6, blue 0xFF.
constexpr uint32_t kSelectionColour = 0x00FFD6AD;   // the edit frames' pale blue
constexpr uint8_t kFaceBold = 1;
constexpr uint8_t kFaceItalic = 2;
constexpr uint8_t kFaceUnderline = 4;

struct Offscreen {
    NativeBitmapRef bitmap = nullptr;
    NativeDCRef dc = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
Offscreen sOffscreen;

// One font per family number, size and reduced face, with the advances measured in it so far.
struct CachedFont {
    int16_t font;
    int16_t size;
    uint8_t face;
    NativeFontRef native;
    std::array<int16_t, 256> widths;   // -1 until measured
};
std::vector<CachedFont> sFonts;
constexpr size_t kFontCacheSize = 32;

// The DC draws into the bitmap, so it goes first. Resetting the record makes a second call
// harmless and the next OffscreenFor build anew.
void FreeBitmap()
{
    if (sOffscreen.dc != nullptr)
        NativeDCDelete(sOffscreen.dc);
    if (sOffscreen.bitmap != nullptr)
        NativeBitmapDelete(sOffscreen.bitmap);
    sOffscreen = {};
}

// The shared bitmap, made again when it is narrower or lower than asked.
NativeDCRef OffscreenFor(int32_t width, int32_t height)
{
    if (sOffscreen.dc != nullptr && sOffscreen.width >= width && sOffscreen.height >= height)
        return sOffscreen.dc;
    // Each side only grows: a 300 x 50 bitmap asked for 100 x 200 becomes 300 x 200, so editors of
    // different shapes do not keep replacing each other's bitmap.
    const int32_t w = std::max(width, sOffscreen.width);
    const int32_t h = std::max(height, sOffscreen.height);
    // The old pair is gone before the new one is made. A DC from an earlier call is then dead, and
    // a failure below leaves no bitmap until a later call succeeds.
    FreeBitmap();
    NativeBitmapRef bitmap = NativeBitmapCreate(w, h);
    if (bitmap == nullptr)
        return nullptr;
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    if (dc == nullptr) {
        NativeBitmapDelete(bitmap);
        return nullptr;
    }
    sOffscreen = {bitmap, dc, w, h};
    return dc;
}

// Keeps the high byte of each 16-bit component: red 0xFFFF, green 0x8000, blue 0 gives 0x000080FF.
uint32_t ColourOf(const RGBColor& colour)
{
    return uint32_t(colour.red >> 8) | uint32_t(colour.green >> 8) << 8 | uint32_t(colour.blue >> 8) << 16;
}

// The cache entry of the font a style draws in (its font null when none
// could be made: the DC's font draws).
CachedFont& EntryOf(const TbTextStyle& style)
{
    // A size of zero or less draws as 12. Key and font both use the corrected value, so such
    // styles share the entry of a real 12.
    const int16_t size = style.size > 0 ? style.size : 12;
    // Outline and shadow stay out of the key because DrawRecord makes them with another text call,
    // not another font.
    const uint8_t face = style.face & (kFaceBold | kFaceItalic | kFaceUnderline);
    for (CachedFont& cached : sFonts)
        if (cached.font == style.font && cached.size == size && cached.face == face)
            return cached;
    unsigned char name[256] = {};
    TbGetFontName(style.font, name);
    NativeFontDescription description;
    description.height = -size;
    description.weight = (face & kFaceBold) != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = (face & kFaceItalic) != 0 ? 1 : 0;
    description.underline = (face & kFaceUnderline) != 0 ? 1 : 0;
    // The name is a Pascal string: name[0] is its length and the characters start at name + 1.
    std::memcpy(description.faceName, name + 1, std::min<size_t>(name[0], kNativeFontFaceNameMax));
    NativeFontRef native = NativeFontCreate(description);
    // The cache keeps the fonts drawn last; a text of many sizes does not
    // grow it without end.
    if (sFonts.size() >= kFontCacheSize) {
        // The entry made first leaves first; a hit does not move its entry. Erasing and appending
        // both invalidate references from earlier EntryOf calls, and the deleted font must not be
        // selected in a DC at this moment.
        NativeFontDelete(sFonts.front().native);
        sFonts.erase(sFonts.begin());
    }
    // A null font is stored too, so a font that cannot be made is not tried again at every
    // character.
    CachedFont entry{style.font, size, face, native, {}};
    entry.widths.fill(-1);
    sFonts.push_back(entry);
    return sFonts.back();
}

NativeFontRef FontOf(const TbTextStyle& style)
{
    return EntryOf(style).native;
}

// The unit a Mac Roman byte draws as (a space for Return and Tab).
char16_t UnitOf(uint8_t byte)
{
    // Built once, at the first call, because the conversion goes through strings and this runs for
    // each byte drawn or measured.
    static const std::array<char16_t, 256> kUnits = [] {
        std::array<char16_t, 256> units{};
        for (int b = 0; b < 256; ++b) {
            const std::u16string unit = TextEditUnitsOfMacText(std::string(1, char(b)));
            units[size_t(b)] = b == 13 || b == 9 ? u' ' : unit.empty() ? u'?' : unit.front();
        }
        return units;
    }();
    return kUnits[byte];
}

// The measuring hook. It looks up the same entry and the same unit that DrawRecord draws with,
// which keeps measured and drawn widths together. A width is measured at its first use and then
// kept, a failed measurement as 0.
int16_t ByteWidth(const TbTextStyle& style, uint8_t byte, void*)
{
    CachedFont& entry = EntryOf(style);
    if (entry.native == nullptr)
        return 0;
    if (entry.widths[byte] < 0) {
        const uint16_t unit = UnitOf(byte);
        int32_t width = 0;
        // The clamp keeps the width within int16_t and never negative, since a negative value
        // means not yet measured.
        entry.widths[byte] = NativeFontUnitWidths(entry.native, &unit, 1, &width)
            ? int16_t(std::clamp(width, 0, 0x7FFF)) : int16_t(0);
    }
    return entry.widths[byte];
}

// Right and bottom are exclusive: the caret passes at.h and at.h + 1 for its single pixel. Empty
// or inverted rectangles draw nothing, so callers may clamp edges without checking the result.
void Fill(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    if (right <= left || bottom <= top)
        return;
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);
    NativeBrushDelete(brush);
}

// Works line by line: the selection is filled first, then the text goes over it with a transparent
// background, and the caret comes last. Clipping is the caller's task, since characters at the
// view's edges are drawn whole.
void DrawRecord(NativeDCRef dc, const TbTextEditRecord& te)
{
    const uint8_t* text = TbTextEditText(&te);
    const int32_t lines = TbTextEditLineCount(&te);
    const int32_t lineHeight = std::max<int32_t>(1, te.lineHeight);
    const int32_t firstLine = std::max(0, (te.viewRect.top - te.destRect.top) / lineHeight);
    const NativeBackMode mode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const uint32_t align = NativeDCSetTextAlign(dc, kNativeTextAlignLeft | kNativeTextAlignBaseline);
    const NativeColor previousColour = NativeDCGetTextColor(dc);
    for (int32_t line = firstLine; line < lines; ++line) {
        const int32_t top = te.destRect.top + line * lineHeight;
        if (top >= te.viewRect.bottom)
            break;
        const int32_t start = te.lineStarts[size_t(line)];
        // A line ends where the next one starts; the last has no successor and ends at teLength.
        const int32_t end = line + 1 < lines ? te.lineStarts[size_t(line + 1)] : te.teLength;
        const int32_t indent = TbTextEditLineIndent(line, &te);
        // The selection's part of the line (its carriage return included).
        if (te.active && te.selStart < te.selEnd && te.selStart <= end && te.selEnd > start) {
            const int32_t from = std::max(te.selStart, start);
            const int32_t to = std::min(te.selEnd, end);
            const int32_t left = te.destRect.left + indent + TbTextEditLineX(from, &te);
            int32_t right = te.destRect.left + indent + TbTextEditLineX(to, &te);
            // When the selection reaches the end of a line closed by a return, the highlight runs
            // on to the view's right edge instead of stopping at a measured position.
            if (te.selEnd >= end && end > start && text[end - 1] == 13)
                right = te.viewRect.right;
            Fill(dc, std::max<int32_t>(left, te.viewRect.left), top, std::min<int32_t>(right, te.viewRect.right),
                top + lineHeight, kSelectionColour);
        }
        // The characters in runs of one style, each in its cell: those left
        // of the view are only measured, and the line stops at its right.
        int32_t x = te.destRect.left + indent;
        int32_t i = start;
        for (; i < end; ++i) {
            const int32_t width = TbTextEditCharWidth(i, &te);
            // A character that straddles the left edge is kept: from x -10 with widths of 8, the
            // first ends at -2 and is skipped, the second ends at 6 and drawing starts at -2.
            if (x + width > te.viewRect.left)
                break;
            x += width;
        }
        std::u16string units;
        std::vector<int32_t> advances;
        while (i < end && x < te.viewRect.right) {
            const TbTextStyle style = TbTextEditStyleAt(&te, i);
            const int32_t runX = x;
            units.clear();
            advances.clear();
            // The first character of a run passes without a style comparison, so the outer loop
            // always advances.
            while (i < end && x < te.viewRect.right && (units.empty() || TbTextEditStyleAt(&te, i) == style)) {
                const int32_t width = TbTextEditCharWidth(i, &te);
                units.push_back(UnitOf(text[i]));
                // The record's own widths are handed over as advances, so glyphs sit in the cells
                // that clicks and the caret are computed from.
                advances.push_back(width);
                x += width;
                ++i;
            }
            NativeFontRef font = FontOf(style);
            NativeFontRef previous = font != nullptr ? NativeDCSelectFont(dc, font) : nullptr;
            NativeDCSetTextColor(dc, ColourOf(style.colour));
            const auto* drawn = reinterpret_cast<const uint16_t*>(units.data());
            if ((style.face & (kTbFaceOutline | kTbFaceShadow)) != 0)
                NativeDCHollowTextOut(dc, runX, top + te.fontAscent, drawn, int32_t(units.size()), advances.data(),
                    (style.face & kTbFaceShadow) != 0);
            else
                NativeDCExtTextOut(dc, runX, top + te.fontAscent, 0, nullptr, drawn, int32_t(units.size()),
                    advances.data());
            // The font must leave the DC before the next run, because looking up another style may
            // evict and delete it.
            if (font != nullptr)
                NativeDCSelectFont(dc, previous);
        }
    }
    // The DC is shared by all editors and outlives this call, so its colour, alignment and mode
    // are put back.
    NativeDCSetTextColor(dc, previousColour);
    NativeDCSetTextAlign(dc, align);
    NativeDCSetBackMode(dc, mode);
    // The caret: a bar one pixel wide as high as the line.
    if (te.active && te.caretShown && te.selStart == te.selEnd) {
        // A caret line scrolled out of the view gives an inverted rectangle after the clamping,
        // which Fill ignores.
        const Point at = TbTextEditGetPoint(te.selStart, &te);
        if (at.h >= te.viewRect.left && at.h < te.viewRect.right)
            Fill(dc, at.h, std::max<int32_t>(at.v, te.viewRect.top), at.h + 1,
                std::min<int32_t>(at.v + lineHeight, te.viewRect.bottom), 0);
    }
}

} // namespace

// Also false without a target DC or for an empty size; otherwise the result is that of the final
// copy.
bool DrawTextEditRecord(VPainter& painter, const TbTextEditRecord& te, int32_t width, int32_t height,
    uint32_t backColour)
{
    NativeDCRef target = painter.GetDC();
    if (target == nullptr || width <= 0 || height <= 0)
        return false;
    NativeDCRef dc = OffscreenFor(width, height);
    if (dc == nullptr)
        return false;
    Fill(dc, 0, 0, width, height, backColour);
    // The record draws inside its view rectangle.
    NativeDCSelectClipRegion(dc, nullptr);
    // The bitmap may be larger than this editor, so the clip is held to width and height as well
    // as to the view.
    NativeDCIntersectClipRect(dc, std::max<int32_t>(0, te.viewRect.left), std::max<int32_t>(0, te.viewRect.top),
        std::min<int32_t>(width, te.viewRect.right), std::min<int32_t>(height, te.viewRect.bottom));
    DrawRecord(dc, te);
    // The clip must not stay on the shared DC: the next call erases its background before setting
    // its own.
    NativeDCSelectClipRegion(dc, nullptr);
    return NativeDCBitBlt(target, painter.GetOriginX(), painter.GetOriginY(), width, height, dc, 0, 0,
        kNativeRopSrcCopy);
}

void GetTextEditOffscreenSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = sOffscreen.width;
    if (height != nullptr)
        *height = sOffscreen.height;
}

void InstallTextEditMeasuring()
{
    TbTextMeasureHooks hooks;
    hooks.byteWidth = &ByteWidth;
    TbSetTextMeasureHooks(hooks);
}

void RemoveTextEditMeasuring()
{
    // Default hooks replace the installed ones; the cached fonts stay until FreeTextEditOffscreen.
    TbSetTextMeasureHooks({});
}

// Both parts are made again on demand, so a later drawing or measurement starts the cache afresh.
void FreeTextEditOffscreen()
{
    FreeBitmap();
    for (CachedFont& cached : sFonts)
        NativeFontDelete(cached.native);
    sFonts.clear();
}
