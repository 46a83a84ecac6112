/*
 * Measures and draws report text, pictures, fills and borders through a native DC. SetPort
 * supplies the page's DC. Without one, drawing does nothing, while measuring falls back to a small
 * memory DC. The current font, text colour, pen and fill colour are kept in the painter between
 * calls, so ApplyFont has to come before MeasureText or DrawText, and SaveClip has to be paired
 * with RestoreClip on the same DC. Measured sizes are cached by resolution, wrapping width and
 * font. The column helpers at the end turn a justification into DrawText's alignment and derive an
 * automatic width from the title.
 */
#include "report/CReportPainter.h"

#include "report/CQR_Data_Ref.h"

#include "framework/core/StringConversions.h"
#include "framework/graphics/PictPlayer.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeRegion.h"

#include <algorithm>
#include <cstring>

namespace {

// The buffer starts with one unit for each byte and is cut to the number produced, so an empty
// text gives an empty vector, which callers test before drawing.
std::vector<uint16_t> UnitsOf(const std::string& mac)
{
    std::vector<uint16_t> units(mac.size());
    int32_t produced = 0;
    if (!mac.empty())
        (void)ConvertBytesToUnits(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()), kCharSetMacRoman,
            nullptr, units.data(), int32_t(units.size()), &produced);   // one byte gives one unit
    units.resize(size_t(produced));
    // Mac texts end their lines with carriage returns, which the layout takes.
    return units;
}

// An entry without a colour of its own draws white.
uint32_t EntryColour(const CQR_BorderEntry& entry)
{
    // The sign is tested before masking, since masking would turn -1 into an ordinary colour. For
    // other values just the low 24 bits count.
    return entry.colour < 0 ? 0xFFFFFFu : uint32_t(entry.colour) & 0xFFFFFFu;
}

// Two different style values both mean no line, so test borders through here rather than against
// one of them.
bool Drawn(const CQR_BorderEntry& entry)
{
    return entry.line != kBorderStyleNone && entry.line != kBorderStyleNoneToo;
}

} // namespace

CQR_BorderSet HairlineBorders()
{
    CQR_BorderSet set;
    for (CQR_BorderEntry& entry : set.entries)
        entry = CQR_BorderEntry{kBorderStyleHairline, 0};
    return set;
}

CReportPainter::CReportPainter(NativeDCRef dc) : fDC(dc) {}

// The DC goes before the bitmap and the font, which may still be selected into it. fDC is not
// deleted, as the painter merely borrows it.
CReportPainter::~CReportPainter()
{
    for (NativeRegionRef region : fClips)
        if (region != nullptr)
            NativeRegionDelete(region);
    if (fMeasuringDC != nullptr)
        NativeDCDelete(fMeasuringDC);
    if (fMeasuringBitmap != nullptr)
        NativeBitmapDelete(fMeasuringBitmap);
    if (fFont != nullptr)
        NativeFontDelete(fFont);
}

// A new DC starts with the stock font, so the current font is selected again. ApplyFont would not
// do it, because it returns early when the font is unchanged. A null dc sends later measuring to
// the memory DC.
void CReportPainter::SetPort(NativeDCRef dc)
{
    fDC = dc;
    fClips.clear();   // the regions of the page before went with it
    if (fDC != nullptr && fFont != nullptr)
        (void)NativeDCSelectFont(fDC, fFont);   // the previous one is the stock font
}

// Prefers the page's DC, so that sizes match what is drawn there. The memory DC is made on first
// need and kept. One pixel of bitmap is enough, because text is laid out on it but not painted.
// The result can be null when creation fails.
NativeDCRef CReportPainter::MeasuringDC()
{
    if (fDC != nullptr)
        return fDC;
    if (fMeasuringDC == nullptr) {
        fMeasuringBitmap = NativeBitmapCreate(1, 1);
        fMeasuringDC = fMeasuringBitmap != nullptr ? NativeDCCreateForBitmap(fMeasuringBitmap) : nullptr;
        if (fMeasuringDC != nullptr && fFont != nullptr)
            (void)NativeDCSelectFont(fMeasuringDC, fFont);   // as above
    }
    return fMeasuringDC;
}

void CReportPainter::ApplyFont(const CQR_FontInfo& font)
{
    // Set before the early return, so a change of colour alone takes effect without making a new
    // font.
    fTextColour = font.textColour & 0xFFFFFFu;
    if (fHasFont && font.name == fFontInfo.name && font.size == fFontInfo.size && font.style == fFontInfo.style)
        return;
    NativeFontDescription description;
    // Sizes below 1 count as 1. A size of 12 gives a height of -12.
    description.height = -std::max<int32_t>(1, font.size);
    description.weight = (font.style & 1) != 0 ? 700 : 400;
    description.italic = (font.style & 2) != 0 ? 1 : 0;
    description.underline = (font.style & 4) != 0 ? 1 : 0;
    std::strncpy(description.faceName, font.name.c_str(), kNativeFontFaceNameMax);
    NativeFontRef made = NativeFontCreate(description);
    // fFontInfo is left alone too, so the cache key in MeasureText still describes the font really
    // selected, and the next call tries again.
    if (made == nullptr)
        return;   // no scalable font: the one before stays
    if (fDC != nullptr)
        (void)NativeDCSelectFont(fDC, made);   // the DC keeps the font it is given alive
    if (fMeasuringDC != nullptr)
        (void)NativeDCSelectFont(fMeasuringDC, made);   // as above
    // The old font is deleted after the new one has replaced it in both DCs, so neither is left
    // holding a deleted font.
    if (fFont != nullptr)
        NativeFontDelete(fFont);
    fFont = made;
    fFontInfo = font;
    fHasFont = true;
}

void CReportPainter::SetPenWidth(double width)
{
    // A width of 0.25 or 0.5 gives a pen of 1 pixel, and 2 gives 2. Fractions above 1 are cut off.
    fPenWidth = width;
    // A page has one pixel a point: widths under a point draw one pixel.
    fPenSize = width < 1 ? 1 : int32_t(width);
}

void CReportPainter::SetBorderPen(const CQR_BorderEntry& entry)
{
    static const double kWidths[] = {0, 0.25, 0.5, 1, 2};
    // A style outside 1 to 4 changes the colour but keeps the pen width of the border before.
    if (entry.line >= 1 && entry.line <= 4)
        SetPenWidth(kWidths[entry.line]);
    fPenColour = EntryColour(entry);
}

void CReportPainter::SaveClip()
{
    if (fDC == nullptr)
        return;
    NativeRegionRef region = NativeRegionCreateEmpty();
    if (region != nullptr && NativeDCGetClipRegion(fDC, region) != 1) {
        NativeRegionDelete(region);
        region = nullptr;   // no clip: restoring removes it
    }
    // A null is pushed as well, so that each RestoreClip pops the entry of its own SaveClip.
    fClips.push_back(region);
}

void CReportPainter::RestoreClip()
{
    if (fClips.empty() || fDC == nullptr)
        return;
    NativeRegionRef region = fClips.back();
    fClips.pop_back();
    (void)NativeDCSelectClipRegion(fDC, region);   // a copy is taken
    if (region != nullptr)
        NativeRegionDelete(region);
}

// Draws at the picture's own size, neither scaled nor clipped, so a large picture runs outside the
// area. Horizontal 0 is left, 2 right and others centred: a picture 40 wide in an area 100 wide
// starts 30 in. Vertical 2 is bottom, others top.
bool CReportPainter::DrawAlignedPicture(const std::vector<uint8_t>& picture, int16_t horizontal, int16_t vertical,
    const ReportRect& area)
{
    int32_t width = 0;
    int32_t height = 0;
    if (fDC == nullptr || !PictureSize(picture, &width, &height))
        return false;
    const int32_t x = horizontal == 0 ? area.x
        : horizontal == 2             ? area.x + area.width - width
                                      : area.x + (area.width - width) / 2;
    const int32_t y = vertical == 2 ? area.y + area.height - height : area.y;
    const NativeRegionRect destination{x, y, x + width, y + height};
    return PlayPicture(picture.data(), uint32_t(picture.size()), /*machineOrderHeader=*/true, fDC, destination) == 0;
}

// An empty or unreadable picture leaves width and height untouched, and a frame without extent
// returns false after writing them, so use them only when the result is true.
bool CReportPainter::PictureSize(const std::vector<uint8_t>& picture, int32_t* width, int32_t* height)
{
    Rect frame{};
    if (picture.empty()
        || !ReadPictFrame(picture.data(), uint32_t(picture.size()), /*machineOrderHeader=*/true, &frame))
        return false;
    *width = int32_t(frame.right) - frame.left;
    *height = int32_t(frame.bottom) - frame.top;
    return *width > 0 && *height > 0;
}

void CReportPainter::DrawFormattedPicture(const std::vector<uint8_t>& picture, int32_t format, const ReportRect& cell)
{
    int32_t f = 0;
    int32_t g = 0;
    if (fDC == nullptr || cell.width < 2 || format < 0 || format > 6 || !PictureSize(picture, &f, &g))
        return;
    const int32_t w = cell.width;
    const int32_t h = cell.height;
    // Formats 0, 3 and 4 keep this place: the picture's own size at the cell's top left corner.
    ReportRect place{cell.x, cell.y, f, g};
    if (format == 1) {
        place.x = cell.x + (w - f) / 2;
        place.y = cell.y + (h - g) / 2;
    } else if (format == 2) {
        place = cell;
    } else if (format == 5 || format == 6) {
        // Formats 5 and 6 shrink a picture that is too large but do not enlarge a small one.
        if (w > 0 && h > 0 && (f > w || g > h)) {
            // Compares the proportions f/g and w/h by cross products, in 64 bits so they cannot
            // overflow. In a cell of 100 by 50, a picture of 400 by 100 gives 20000 > 10000, so
            // the width rules and it becomes 100 by 25. One of 200 by 200 gives 10000 against
            // 20000, so the height rules and it becomes 50 by 50.
            if (int64_t(h) * f > int64_t(w) * g) {
                place.width = w;
                place.height = int32_t(int64_t(w) * g / f);
            } else {
                place.width = int32_t(int64_t(h) * f / g);
                place.height = h;
            }
        }
        if (format == 6) {
            if (place.width > w)
                place.x -= (place.width - w) / 2;
            if (place.height > h)
                place.y -= (place.height - h) / 2;
        }
    }
    // Unscaled pictures can be larger than the cell, so drawing is confined to it. RestoreClip
    // also runs when nothing is visible, since ClipToRect has narrowed the clip by then.
    SaveClip();
    if (ClipToRect(cell)) {
        const NativeRegionRect destination{place.x, place.y, place.x + place.width, place.y + place.height};
        (void)PlayPicture(picture.data(), uint32_t(picture.size()), /*machineOrderHeader=*/true, fDC, destination);   // a picture the player cannot read draws what it could
    }
    RestoreClip();
}

// Intersects with the clip already in force, so it can only narrow it. Bracket it with SaveClip
// and RestoreClip, even when it returns false for an empty or invisible rectangle.
bool CReportPainter::ClipToRect(const ReportRect& rect)
{
    if (fDC == nullptr)
        return false;
    (void)NativeDCIntersectClipRect(fDC, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);   // what is left is asked below
    return rect.width > 0 && rect.height > 0
        && NativeDCRectVisible(fDC, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

void CReportPainter::FillRect(const ReportRect& rect)
{
    if (fDC == nullptr || rect.width <= 0 || rect.height <= 0)
        return;
    NativeBrushRef brush = NativeBrushCreateSolid(fFillColour);
    // A rectangle drawn without a pen leaves its right and bottom edges.
    (void)NativeDCFillRectangle(fDC, rect.x, rect.y, rect.x + rect.width + 1, rect.y + rect.height + 1, brush);   // outside the page draws nothing
    NativeBrushDelete(brush);
}

// A pen move and line: the pen hangs below and to the right of the path.
void CReportPainter::Line(int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    if (fDC == nullptr)
        return;
    // The extra 1 makes up for the undrawn edge, as in FillRect. With a pen of 2 and dx 0 the line
    // is 2 pixels wide; with dx 100 it is 102 long.
    NativeBrushRef brush = NativeBrushCreateSolid(fPenColour);
    (void)NativeDCFillRectangle(fDC, x, y, x + dx + fPenSize + 1, y + dy + fPenSize + 1, brush);   // as FillRect
    NativeBrushDelete(brush);
}

void CReportPainter::DrawBorders(int32_t x, int32_t y, int32_t width, int32_t height, const CQR_BorderSet& borders,
    uint8_t flags)
{
    // The document's order: left, top, inner horizontal, inner vertical,
    // right, bottom.
    const CQR_BorderEntry& left = borders.entries[0];
    const CQR_BorderEntry& top = borders.entries[1];
    const CQR_BorderEntry& innerH = borders.entries[2];
    const CQR_BorderEntry& innerV = borders.entries[3];
    const CQR_BorderEntry& right = borders.entries[4];
    const CQR_BorderEntry& bottom = borders.entries[5];
    // A two-point line moves back one pixel and gets one shorter. At y it covers rows y - 1 and y,
    // and with a pen of 2 it ends on the same pixel as a one-pixel line.
    const auto adjust = [](const CQR_BorderEntry& entry) { return entry.line == kBorderStyleTwoPoints ? -1 : 0; };
    const auto horizontal = [&](const CQR_BorderEntry& entry, int32_t at) {
        const int32_t a = adjust(entry);
        SetBorderPen(entry);
        Line(x, at + a, width + a, 0);
    };
    const auto vertical = [&](const CQR_BorderEntry& entry, int32_t at) {
        const int32_t a = adjust(entry);
        SetBorderPen(entry);
        Line(at + a, y, 0, height + a);
    };
    // Later lines paint over earlier ones: verticals cover horizontals where they cross, and an
    // inner line covers the bottom or right line at the same position when both flags are set.
    if ((flags & kBorderTop) && Drawn(top))
        horizontal(top, y);
    if ((flags & kBorderBottom) && Drawn(bottom))
        horizontal(bottom, y + height);
    if ((flags & kBorderInnerHorizontal) && Drawn(innerH))
        horizontal(innerH, y + height);
    if ((flags & kBorderLeft) && Drawn(left))
        vertical(left, x);
    if ((flags & kBorderRight) && Drawn(right))
        vertical(right, x + width);
    if ((flags & kBorderInnerVertical) && Drawn(innerV))
        vertical(innerV, x + width);
}

// On entry width is the wrapping width, with 0 or less meaning 32000; on return it is the measured
// width. Callers must therefore set it again before each call.
void CReportPainter::MeasureText(const std::string& mac, int32_t* width, int32_t* height)
{
    *height = 0;
    if (mac.empty()) {
        *width = 0;
        return;
    }
    NativeDCRef dc = MeasuringDC();
    const int32_t wrap = *width > 0 ? *width : 32000;
    int32_t resolutionX = 0;
    int32_t resolutionY = 0;
    NativeDCGetResolution(dc, &resolutionX, &resolutionY);
    // When nothing affecting layout has changed since the last call, the map found then is used
    // again without building a key.
    const bool sameState = fLastSizes != nullptr && resolutionX == fLastResolutionX
        && resolutionY == fLastResolutionY && wrap == fLastWrap && fHasFont == fLastHasFont
        && (!fHasFont
            || (fFontInfo.size == fLastFont.size && fFontInfo.style == fLastFont.style
                && fFontInfo.name == fLastFont.name));
    if (!sameState) {
        // The fixed-size fields come first and the font name last, so different states cannot run
        // together into the same key. Text colour is left out, as it does not change a size.
        std::string state;
        state.append(reinterpret_cast<const char*>(&resolutionX), sizeof resolutionX);
        state.append(reinterpret_cast<const char*>(&resolutionY), sizeof resolutionY);
        state.append(reinterpret_cast<const char*>(&wrap), sizeof wrap);
        if (fHasFont) {
            state.append(reinterpret_cast<const char*>(&fFontInfo.size), sizeof fFontInfo.size);
            state.append(reinterpret_cast<const char*>(&fFontInfo.style), sizeof fFontInfo.style);
            state.append(fFontInfo.name);
        }
        fLastSizes = &fMeasured[state];
        fLastResolutionX = resolutionX;
        fLastResolutionY = resolutionY;
        fLastWrap = wrap;
        fLastHasFont = fHasFont;
        fLastFont = fFontInfo;
    }
    if (const auto known = fLastSizes->find(mac); known != fLastSizes->end()) {
        *width = known->second.first;
        *height = known->second.second;
        return;
    }
    const std::vector<uint16_t> units = UnitsOf(mac);
    NativeTextMetrics metrics{};
    if (dc == nullptr || !NativeDCGetTextMetrics(dc, &metrics) || units.empty()) {
        *width = 0;
        return;
    }
    NativeRegionRect rect{0, 0, wrap, 32000};
    const int32_t textHeight = NativeDCDrawText(dc, units.data(), int32_t(units.size()), &rect,
        kNativeDtWordBreak | kNativeDtNoPrefix | kNativeDtCalcRect);
    // The line count is recovered from the laid out height, then each line gets its leading and
    // one more pixel. With a height of 12 and a leading of 1, a result of 24 means 2 lines and a
    // height of 28.
    const int32_t lines = metrics.height > 0 ? std::max(1, textHeight / metrics.height) : 1;
    *width = rect.right - rect.left + 1;
    *height = lines * (metrics.height + metrics.externalLeading + 1);
    // The count runs over all states together. The inner maps are emptied rather than fMeasured
    // itself, because fLastSizes points to one of them and is used just below.
    if (fMeasuredCount >= 100000) {
        // A report of ever new texts keeps no more than these.
        for (auto& entry : fMeasured)
            entry.second.clear();
        fMeasuredCount = 0;
    }
    ++fMeasuredCount;
    fLastSizes->emplace(mac, std::make_pair(*width, *height));
}

void CReportPainter::DrawText(const std::string& mac, int32_t x, int32_t y, int32_t width, int32_t height,
    int16_t alignment)
{
    if (fDC == nullptr || mac.empty() || width <= 0)
        return;
    const std::vector<uint16_t> units = UnitsOf(mac);
    if (units.empty())
        return;
    // Word breaking and prefix handling match MeasureText, so text wraps as measured at the same
    // width. Without clipping, lines beyond the given height are still drawn.
    uint32_t format = kNativeDtWordBreak | kNativeDtNoPrefix | kNativeDtNoClip;
    if (alignment == 1)
        format |= kNativeDtCenter;
    else if (alignment == 2)
        format |= kNativeDtRight;
    (void)NativeDCSetTextColor(fDC, fTextColour);   // the colour before is not wanted back
    (void)NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);   // as above
    NativeRegionRect rect{x, y, x + width, y + std::max(height, 1)};
    (void)NativeDCDrawText(fDC, units.data(), int32_t(units.size()), &rect, format);   // the height drawn is not needed
}

// Has no port, so it measures on its memory DC. Its font is shared by all callers, so apply the
// wanted font before each measurement.
CReportPainter& GetSharedComputingPainter()
{
    static CReportPainter painter(nullptr);
    return painter;
}

int16_t ColumnJustificationToAlignment(int16_t justification, const CQR_Column* column)
{
    if (justification == 0) {
        if (column == nullptr || !column->source)
            return 0;
        const int16_t type = column->source->GetValueType();
        // Justification 0 depends on the source's value type: types 1, 8, 9 and 25 become 9, which
        // is right, and others become 10, which falls to the default, left.
        justification = type == 1 || type == 8 || type == 9 || type == 25 ? 9 : 10;
    }
    switch (justification) {
    case -1:
    case 9: return 2;
    case 1:
    case 11: return 1;
    default: return 0;
    }
}

// The measured width is stored in the column, so later calls return it until width is negative
// again.
int32_t CQR_Column::ComputeWidth()
{
    if (!autoWidth)
        return fixedWidth;
    if (width < 0) {
        // Not measured: as wide as its title.
        CReportPainter& measuring = GetSharedComputingPainter();
        measuring.ApplyTitleFont(*this);
        // Zero on entry asks for the title without a narrow wrapping width.
        int32_t measured = 0;
        int32_t height = 0;
        measuring.MeasureText(title, &measured, &height);
        // Adds 4 to the title's width, so 57 gives 61. The cap keeps the sum within 16 bits.
        width = int16_t(std::min(measured + 4, 32000));
    }
    return width;
}
