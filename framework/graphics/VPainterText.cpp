// The painter's text: measuring runs of characters in any of the three
// character sets, drawing them at the pen location (with advances laid out
// on a reference device when one is set, the fraction of a pixel carried
// from run to run), text in a box (one line cut with an ellipsis, or
// wrapped at spaces), blocks measured and drawn in a frame rectangle, and
// turned lines in a frame. Byte sets are converted to UTF-16 first, so the
// native layer always draws UTF-16.
#include "framework/graphics/VPainter.h"

#include "framework/core/VString.h"
#include "framework/graphics/FormRuntimeServices.h"
#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/PainterTextSupport.h"
#include "framework/graphics/VFontBuffer.h"
#include "framework/graphics/VShape.h"
#include "platform/native/NativeDCText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint16_t kEllipsis = 0x2026;
constexpr uint16_t kFullStop = 0x002E;
constexpr uint16_t kSpace = 0x0020;
constexpr uint16_t kCarriageReturn = 0x000D;
constexpr uint16_t kLineFeed = 0x000A;
// The longest ellipsis glyph that is replaced by three full stops.
constexpr int32_t kThinEllipsis = 4;

// A negative length means the text ends at a zero unit. A length of zero or more is taken as
// given, so zeros inside the text then count, and null text has length 0 whatever was passed.
int32_t UnitLength(const uint16_t* text, int32_t length)
{
    if (text == nullptr)
        return 0;
    if (length >= 0)
        return length;
    int32_t n = 0;
    while (text[n] != 0 && n < INT32_MAX)
        ++n;
    return n;
}

// Saves the DC's text alignment and background mode for a call.
class TextStateScope {
public:
    explicit TextStateScope(NativeDCRef dc)
        : fDC(dc)
        , fAlign(NativeDCGetTextAlign(dc))
        , fBackMode(NativeDCGetBackMode(dc))
    {
    }
    ~TextStateScope()
    {
        NativeDCSetTextAlign(fDC, fAlign);
        NativeDCSetBackMode(fDC, fBackMode);
    }
    // A copy would restore the same DC a second time; for ClipScope below it would also delete the
    // saved region twice.
    TextStateScope(const TextStateScope&) = delete;
    TextStateScope& operator=(const TextStateScope&) = delete;

private:
    NativeDCRef fDC;
    uint32_t fAlign;
    NativeBackMode fBackMode;
};

// Restores the DC's clip region (or its absence) at the end of a scope.
class ClipScope {
public:
    // fHadClip has three outcomes: 1, the DC had a clip and fSaved holds it; 0, it had none;
    // negative, it could not be read. In the last case the destructor leaves the clip alone, since
    // there is nothing known to restore.
    explicit ClipScope(NativeDCRef dc)
        : fDC(dc)
        , fSaved(NativeRegionCreateEmpty())
        , fHadClip(fSaved != nullptr ? NativeDCGetClipRegion(dc, fSaved) : -1)
    {
    }
    ~ClipScope()
    {
        // Selecting null removes the clip, which is right for a DC that had none when the scope
        // began. The region is deleted only after this use.
        if (fHadClip >= 0)
            NativeDCSelectClipRegion(fDC, fHadClip == 1 ? fSaved : nullptr);
        NativeRegionDelete(fSaved);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    NativeDCRef fDC;
    NativeRegionRef fSaved;
    int32_t fHadClip;
};

} // namespace

// --- measuring ---

double VPainter::MeasureText(const void* chars, int32_t count, int32_t charSet, double zoom)
{
    if (chars == nullptr || count < 1)
        return 0.0;
    // The font must match the zoom before anything is measured. Failures from here on return 0.0,
    // the same answer as for empty text, so callers cannot tell them apart.
    UpdateFont(kFontDirtyGdi, zoom);
    if (!IsTextFontReady())
        return 0.0;
    // Both the device and its DC are needed; with one missing, the current DC measures.
    const bool reference = fReferenceDevice != nullptr && fReferenceDC != nullptr;
    NativeDCRef dc = reference ? fReferenceDC : fCurrentDC;
    TextUnits units(chars, count, charSet);
    if (!units.Ok())
        return 0.0;
    int32_t width = 0;
    int32_t height = 0;
    if (!NativeDCGetTextExtent(dc, units.Units(), units.Count(), &width, &height))
        return 0.0;
    // The reference device has precedence, and its result is not divided by the device factor as
    // well. A width of 600 at ratio 6 and zoom 1 gives 100; without a reference, 150 pixels at
    // factor 1.5 give 100 too.
    if (reference)
        return double(width) / fReferenceRatioX * zoom;
    if (fDeviceScalingOn != 0)
        return double(width) / fFactorX;
    return double(width);
}

float VPainter::GetTextWidth(const VString& text)
{
    const int32_t length = text.GetLength();
    if (length < 1)
        return 0.0f;
    // MeasureText reads the characters through the lock's pointer, so the lock has to last until
    // it returns.
    VStringCharsLock lock(text);
    return float(MeasureText(lock.Bytes(), length, text.GetCharSet(), 1.0));
}

float VPainter::GetCharWidth(uint8_t c, int32_t charSet)
{
    // For Unicode a unit is two bytes. Passing the address of the one-byte parameter would make
    // the measuring read past it, so the value is widened first.
    if (charSet == kCharSetUnicode) {
        const uint16_t unit = c;
        return float(MeasureText(&unit, 1, charSet, 1.0));
    }
    return float(MeasureText(&c, 1, charSet, 1.0));
}

double VPainter::GetCachedCharWidth(uint16_t unit, double zoom)
{
    UpdateFont(kFontDirtyGdi, zoom);
    if (!IsTextFontReady())
        return 0.0;
    // The same choice as in MeasureText: a complete reference device first, the device factor only
    // without one. Here the width comes from the font buffer, one unit at a time.
    const bool reference = fReferenceDevice != nullptr && fReferenceDC != nullptr;
    const double width = fFontBuffer->GetCharWidth(unit, this, reference ? fReferenceDC : fCurrentDC, zoom);
    if (reference)
        return width / fReferenceRatioX;
    if (fDeviceScalingOn != 0)
        return width / fFactorX;
    return width;
}

void VPainter::MeasureTextBlock(const uint16_t* text, int32_t length, int32_t* width, int32_t* height, bool wrap)
{
    // The results are cleared before the first early return, so empty text or a font that is not
    // ready gives zeros. With wrap, width is an input, the room for a line, and is left unchanged.
    if (height != nullptr)
        *height = 0;
    if (!wrap && width != nullptr)
        *width = 0;
    const int32_t count = UnitLength(text, length);
    if (count == 0)
        return;
    UpdateFont(kFontDirtyAll, 1.0);
    PrepareText(1.0);
    if (!IsTextFontReady())
        return;
    // The far sides only give unwrapped text room, since the calculation replaces them with the
    // measured extent. The no-prefix flag makes ampersands count as ordinary characters.
    NativeRegionRect rect = {fOriginX, fOriginY, fOriginX + 10000, fOriginY + 10000};
    uint32_t format = kNativeDtEditControl | kNativeDtNoPrefix | kNativeDtCalcRect;
    if (wrap) {
        format |= kNativeDtWordBreak;
        // A missing width with wrap leaves a line no room at all.
        rect.right = fOriginX + (width != nullptr ? *width : 0);
    }
    {
        TextStateScope scope(fCurrentDC);
        // The prepared alignment works from the DC's current position, whereas the native block
        // routine expects plain left alignment. The scope puts the old one back.
        NativeDCSetTextAlign(fCurrentDC, kNativeTextAlignLeft);
        NativeDCDrawText(fCurrentDC, text, count, &rect, format);
    }
    int32_t measuredHeight = rect.bottom - rect.top;
    int32_t measuredWidth = rect.right - rect.left;
    // The font is measured in device pixels, so the result is brought back to painter units and
    // cut: a height of 40 at factor 1.5 becomes 26.
    if (fDeviceScalingOn != 0) {
        measuredHeight = TruncTo32(measuredHeight / fFactorY);
        measuredWidth = TruncTo32(measuredWidth / fFactorX);
    }
    if (height != nullptr)
        *height = measuredHeight;
    if (!wrap && width != nullptr)
        *width = measuredWidth;
}

// --- drawing at the pen location ---

void VPainter::DrawText(const VString& text)
{
    const int32_t length = text.GetLength();
    if (length < 1)
        return;
    VStringCharsLock lock(text);
    DrawChars(lock.Bytes(), length, text.GetCharSet(), 1.0);
}

void VPainter::DrawChars(const void* chars, int32_t count, int32_t charSet, double zoom)
{
    if (chars == nullptr || count < 1 || fCurrentDC == nullptr)
        return;
    // Converted before the font is prepared, so text that cannot be converted leaves both the DC
    // and the pen as they were. The count used from here on is in UTF-16 units and may differ from
    // the byte count.
    TextUnits units(chars, count, charSet);
    if (!units.Ok() || units.Count() < 1)
        return;
    PrepareText(zoom);
    if (!IsTextFontReady())
        return;
    NativeDCRef dc = fCurrentDC;
    // The DC draws at its current position and moves it (the prepared
    // alignment); the point is also passed for a DC aligned otherwise.
    const int32_t startX = TruncTo32(fOriginX + fPenX);
    const int32_t startY = TruncTo32(fOriginY + fPenY);
    NativeDCMoveTo(dc, startX, startY, nullptr, nullptr);
    if (fReferenceDevice == nullptr || fReferenceDC == nullptr) {
        const uint32_t align = NativeDCGetTextAlign(dc);
        // This layer has no right-to-left layout, so the reading order is
        // always added when asked for.
        if (fRightToLeftText != 0)
            NativeDCSetTextAlign(dc, align | kNativeTextAlignRtlReading);
        NativeDCTextOut(dc, startX, startY, units.Units(), units.Count());
        // The reading order is added for this run alone; without this the next run on the DC would
        // inherit it.
        if (fRightToLeftText != 0)
            NativeDCSetTextAlign(dc, align);
    } else {
        DrawCharsOnReference(units.Units(), units.Count(), zoom, startX, startY);
    }
    // The DC knows how far the text went, so the pen is taken from it and the origin is subtracted
    // again. With origin 20 and pen 5, a run 30 wide leaves the DC at 55 and the pen at 35. The
    // pen is now on a whole pixel; on the reference path the lost fraction is in
    // fAdvanceRemainder.
    int32_t x = 0;
    int32_t y = 0;
    NativeDCGetCurrentPosition(dc, &x, &y);
    fPenX = double(x) - fOriginX;
    fPenY = double(y) - fOriginY;
}

// The advances come from the reference device's widths (the layout the
// printer will give), carried in fractions of a pixel from run to run, and
// are then balanced toward the screen font's own widths pairwise so that the
// line keeps its total width.
void VPainter::DrawCharsOnReference(const uint16_t* units, int32_t count, double zoom, int32_t x, int32_t y)
{
    TextScratch<int32_t, 127> reference(count);
    TextScratch<int32_t, 127> natural(count);
    TextScratch<int32_t, 127> advances(count);
    // On this and the other early returns nothing is drawn and the DC stays at the start point,
    // which DrawChars then reads back, so the run takes no space.
    if (reference.Data() == nullptr || natural.Data() == nullptr || advances.Data() == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (fFontBuffer == nullptr)
            return;
        reference[i] = fFontBuffer->GetCharWidth(units[i], this, fReferenceDC, zoom);
    }
    // The native call gives running totals: entry i is the width of the text up to and including
    // unit i.
    if (!NativeDCGetTextExtentEx(fCurrentDC, units, count, 0, nullptr, natural.Data(), nullptr, nullptr))
        return;
    // Turns the totals into single widths, {5, 11, 18} into {5, 6, 7}. It goes from the end
    // because each step needs its left neighbour still as a total.
    for (int32_t i = count - 1; i > 0; --i)
        natural[i] -= natural[i - 1];

    // Each advance is the rounded ideal position minus what is already placed, so rounding errors
    // do not add up. Widths of 33 at ratio 10 and zoom 1 are 3.3 each: from remainder 0 the
    // advances are 3, 4 and 3, and -0.1 is left for the next run.
    double running = fAdvanceRemainder;
    int64_t placed = 0;
    for (int32_t i = 0; i < count; ++i) {
        running += double(reference[i]) * zoom / fReferenceRatioX;
        advances[i] = TruncTo32(running + 0.5 - double(placed));
        placed += advances[i];
    }
    fAdvanceRemainder = float(running - double(placed));

    // Half of each difference is moved between a unit and its right neighbour, which keeps the
    // sum. Natural {9, 5} against advances {5, 7} differs by 4 at the first, so 2 move and the
    // result is {7, 5}. The next pair works on the adjusted value. A difference of 1 halves to 0
    // and is left, and the last unit has no neighbour to exchange with.
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int32_t difference = natural[i] - advances[i];
        const int32_t half = std::abs(difference) / 2;
        if (half == 0)
            continue;
        const int32_t step = difference > 0 ? half : -half;
        advances[i] += step;
        advances[i + 1] -= step;
    }
    // The advances still add up to what was placed above, so the position that DrawChars reads
    // back agrees with the stored remainder.
    NativeDCExtTextOut(fCurrentDC, x, y, 0, nullptr, units, count, advances.Data());
}

// --- text in a box ---

void VPainter::DrawTextInRect(const VString& text, int16_t horizontal, int16_t vertical, const VShape& rect,
    bool truncate)
{
    DrawTextInBox(text, horizontal, vertical, rect.X(), rect.Y(), rect.Width(), rect.Height(), truncate);
}

void VPainter::DrawTextInBox(const VString& text, int16_t horizontal, int16_t vertical, int32_t x, int32_t y,
    int32_t width, int32_t height, bool truncate)
{
    const int32_t length = text.GetLength();
    if (width < 1 || height < 1 || length < 1 || fCurrentDC == nullptr)
        return;
    // The font is brought up to date for measuring as well as for drawing, because the box below
    // takes its ascent and line height from the font buffer.
    UpdateFont(kFontDirtyAll, 1.0);
    PrepareText(1.0);
    if (!IsTextFontReady())
        return;
    VStringCharsLock lock(text);
    TextUnits units(lock.Bytes(), length, text.GetCharSet());
    if (!units.Ok() || units.Count() < 1)
        return;

    TextBox box;
    // The converted units are measured, not the original bytes, hence the fixed character set.
    box.textWidth = MeasureText(units.Units(), units.Count(), kCharSetUnicode, 1.0);
    box.ascent = fFontBuffer->GetAscent();
    box.lineHeight = fFontBuffer->GetAscent() + fFontBuffer->GetDescent() + fFontBuffer->GetLeading();
    box.x = x;
    box.y = y;
    box.width = width;
    box.height = height;
    // The box helpers work in device pixels. MeasureText divides by the device factor when no
    // reference device is set, so multiplying here restores the pixel width: 150 pixels at factor
    // 1.5 came back as 100 and become 150 again.
    if (fDeviceScalingOn != 0) {
        box.lineHeight = TruncTo32(box.lineHeight * fFactorY);
        box.ascent = TruncTo32(box.ascent * fFactorY);
        box.textWidth *= fFactorX;
        box.x = TruncTo32(x * fFactorX);
        box.width = TruncTo32(width * fFactorX);
        box.y = TruncTo32(y * fFactorY);
        box.height = TruncTo32(height * fFactorY);
    }
    // Tested again because scaling can cut a small box to nothing: a width of 1 at factor 0.5
    // becomes 0, and DrawBoxWrapped divides by the width.
    if (box.width < 1 || box.height < 1)
        return;
    // The origin is already in device pixels, so it is added after the scaling.
    box.x += fOriginX;
    box.y += fOriginY;
    if (truncate)
        DrawBoxLine(units.Units(), units.Count(), text.GetCharSet(), horizontal, vertical, box);
    else
        DrawBoxWrapped(units.Units(), units.Count(), horizontal, vertical, box);
}

void VPainter::DrawBoxLine(const uint16_t* units, int32_t count, int32_t charSet, int16_t horizontal,
    int16_t vertical, const TextBox& box)
{
    NativeDCRef dc = fCurrentDC;
    int32_t fit = count;
    int32_t drawnWidth = TruncTo32(box.textWidth);
    uint16_t ellipsis[3] = {kEllipsis, 0, 0};
    int32_t ellipsisCount = 0;
    // Text exactly as wide as the box is cut too. Otherwise fit stays at the full count and no
    // ellipsis is drawn.
    if (box.textWidth >= box.width) {
        int32_t ellipsisWidth = NativeDCGetUnitWidth(dc, kEllipsis);
        ellipsisCount = 1;
        if (ellipsisWidth <= kThinEllipsis) {
            ellipsis[0] = ellipsis[1] = ellipsis[2] = kFullStop;
            ellipsisCount = 3;
            NativeDCGetTextExtent(dc, ellipsis, 3, &ellipsisWidth, nullptr);
        }
        // The ellipsis takes its room first, and the text gets what is left of the box.
        const int32_t available = box.width - ellipsisWidth;
        // The native call finds the number of units that fit. In the other case they are counted
        // one by one with the font buffer's widths.
        if (charSet == kCharSetAnsi || IsWindowsNT()) {
            if (!NativeDCGetTextExtentEx(dc, units, count, available, &fit, nullptr, nullptr, nullptr))
                fit = 0;
        } else {
            int64_t sum = 0;
            fit = 0;
            while (fit < count && fFontBuffer != nullptr) {
                double charWidth = fFontBuffer->GetCharWidth(units[fit], this, dc, 1.0);
                if (fDeviceScalingOn != 0)
                    charWidth *= fFactorX;
                // Stops before the first unit that would go over: with widths 6, 7 and 8 and 15
                // available, the sum reaches 13 and fit is 2, since 21 is too much.
                if (double(sum) + charWidth > available)
                    break;
                sum += int64_t(charWidth);
                ++fit;
            }
        }
        // A cut line counts as filling the box, so right and centred text both start at the box's
        // left side.
        drawnWidth = box.width;
    }
    int32_t left = box.x + 1;
    if (horizontal == 2)
        left = box.x + box.width - drawnWidth;
    else if (horizontal != 0)
        left = box.x + (box.width - drawnWidth) / 2;
    int32_t top = box.y;
    if (vertical == 2)
        top = box.y + box.height - box.lineHeight;
    else if (vertical != 0)
        top = box.y + (box.height - box.lineHeight) / 2;
    // The line is placed by its top, but the text is drawn from its baseline, which lies one
    // ascent lower.
    const int32_t baseline = top + box.ascent;
    NativeDCMoveTo(dc, left, baseline, nullptr, nullptr);
    NativeDCTextOut(dc, left, baseline, units, fit);
    if (ellipsisCount > 0) {
        // The ellipsis follows directly on the units that were drawn. A DC that draws from its
        // current position has already been moved there by the first call; the measured width
        // serves a DC aligned otherwise.
        int32_t fitWidth = 0;
        NativeDCGetTextExtent(dc, units, fit, &fitWidth, nullptr);
        NativeDCTextOut(dc, left + fitWidth, baseline, ellipsis, ellipsisCount);
    }
}

// Lines end after the last space whose prefix still fits the box; a line
// without such a space, and a rest no wider than the box, take the rest.
// Each line is clipped to the box's sides and to the block's top and the
// box's bottom.
void VPainter::DrawBoxWrapped(const uint16_t* units, int32_t count, int16_t horizontal, int16_t vertical,
    const TextBox& box)
{
    NativeDCRef dc = fCurrentDC;
    TextScratch<int32_t, 127> extents(count);
    if (extents.Data() == nullptr
        || !NativeDCGetTextExtentEx(dc, units, count, 0, nullptr, extents.Data(), nullptr, nullptr))
        return;
    // The extents are running totals, so the width of any stretch is a difference of two entries
    // and no line needs measuring again. With {5, 11, 18} the stretch from 1 to 3 is 18 - 5 = 13.
    auto widthOf = [&](int32_t start, int32_t end) {
        if (end <= start)
            return int64_t(0);
        return int64_t(extents[end - 1]) - (start > 0 ? int64_t(extents[start - 1]) : 0);
    };

    TextStateScope scope(dc);
    // The DC aligns each line about the anchor, the box's left side, right side or middle, so no
    // line's start has to be worked out. This also replaces the prepared alignment, making the
    // passed coordinates count.
    uint32_t align = kNativeTextAlignBaseline;
    int32_t anchorX = box.x;
    if (horizontal == 2) {
        align |= kNativeTextAlignRight;
        anchorX = box.x + box.width;
    } else if (horizontal != 0) {
        align |= kNativeTextAlignCenter;
        anchorX = box.x + box.width / 2;
    }
    NativeDCSetTextAlign(dc, align);
    NativeDCSetBackMode(dc, NativeBackMode::kTransparent);

    // An estimate from the whole text's width, made before the lines are known. With line height
    // 12, text 250 and box width 100 it is 250 / 100 + 1 = 3 lines, or 36. A box no taller than
    // two lines is treated as holding one.
    int64_t blockHeight = box.lineHeight;
    if (2 * int64_t(box.lineHeight) < box.height && box.textWidth > box.width)
        blockHeight = int64_t(box.lineHeight) * (int64_t(box.textWidth) / box.width + 1);
    // Capped at the box's height, so the first line does not start above the box when the block is
    // bottom aligned.
    blockHeight = std::min<int64_t>(blockHeight, box.height);
    int64_t top = box.y;
    if (vertical == 2)
        top = int64_t(box.y) + box.height - blockHeight;
    else if (vertical != 0 && blockHeight < box.height)
        top = box.y + (box.height - blockHeight) / 2;

    // The clip reaches to the bottom of the box and not of the estimated block, so lines beyond
    // the estimate still show where there is room.
    const NativeRegionRect clip = {box.x, int32_t(top), box.x + box.width, box.y + box.height};
    double remaining = box.textWidth;
    int64_t baseline = top + box.ascent;
    int32_t start = 0;
    // Ends when the text is used up or a line's top reaches the bottom of the clip. The line
    // height must be positive, or the baseline would not advance.
    while (start < count && baseline - box.ascent < clip.bottom && box.lineHeight > 0) {
        int32_t end = count;
        if (remaining > box.width) {
            int32_t lastFit = -1;
            for (int32_t k = start; k < count; ++k) {
                if (units[k] != kSpace)
                    continue;
                // The space itself counts toward the width. With units 10 wide and a box of 50,
                // "ab cd ef" reaches 30 at the first space and 60 at the second, so the first line
                // is "ab " and the rest, exactly 50, goes on the second.
                if (widthOf(start, k + 1) > box.width)
                    break;
                lastFit = k + 1;
            }
            // Without a usable space, end stays at count and the clip cuts the overlong line.
            // Either way end is past start, so every pass makes progress.
            if (lastFit > start)
                end = lastFit;
        }
        NativeDCExtTextOut(dc, anchorX, int32_t(baseline), kNativeEtoClipped, &clip, units + start, end - start,
            nullptr);
        baseline += box.lineHeight;
        start = end;
        // What is left to place is the rest of the text.
        remaining = double(widthOf(start, count));
    }
}

// --- text in a frame rectangle ---

void VPainter::DrawTextInFrameRect(const uint16_t* text, int32_t length, int16_t horizontal, int16_t vertical,
    bool wrap, const VShape& frameRect)
{
    const int32_t count = UnitLength(text, length);
    if (count == 0 || fCurrentDC == nullptr)
        return;
    UpdateFont(kFontDirtyAll, 1.0);
    PrepareText(1.0);
    if (!IsTextFontReady())
        return;
    NativeDCRef dc = fCurrentDC;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // The corners come back in device pixels with origin and scale applied, so nothing below adds
    // the origin again.
    MapRect(frameRect.X(), frameRect.Y(), frameRect.Width(), frameRect.Height(), &left, &top, &right, &bottom);
    // The left, right and bottom sides are drawn in by one painter unit, a single pixel without
    // device scaling. The top is not moved.
    const int32_t insetX = fDeviceScalingOn != 0 ? TruncTo32(fFactorX) : 1;
    const int32_t insetY = fDeviceScalingOn != 0 ? TruncTo32(fFactorY) : 1;
    left += insetX;
    right -= insetX;
    bottom -= insetY;
    uint32_t format = kNativeDtEditControl | kNativeDtNoPrefix;
    if (horizontal == 1)
        format |= kNativeDtCenter;
    else if (horizontal == 2)
        format |= kNativeDtRight;

    // fmod leaves a value between -360 and 360, and the steps below bring it into the range above
    // -180 up to 180: 270 becomes -90, 450 becomes 90 and -180 becomes 180. The exact comparisons
    // that follow rely on this.
    double angle = std::fmod(double(fTextAngle), 360.0);
    if (angle > 180.0)
        angle -= 360.0;
    else if (angle <= -180.0)
        angle += 360.0;
    const bool turned = angle == 90.0 || angle == -90.0 || angle == 180.0;
    // Turned lines are laid out separately only for unwrapped text at a right angle. Wrapped text
    // and other angles, 45 for instance, take the ordinary block path.
    if (!HasTextAngle() || wrap || !turned) {
        if (wrap)
            format |= kNativeDtWordBreak;
        NativeRegionRect rect = {left, top, right, bottom};
        if (vertical == 1 || vertical == 2) {
            // The calculation overwrites the rectangle it gets, so it works on a copy. The offset
            // is worked out by hand because the native vertical alignment flags apply to single
            // lines only. Text 30 high centred in a box of 100 starts 35 down.
            NativeRegionRect measured = rect;
            const int32_t textHeight = NativeDCDrawText(dc, text, count, &measured, format | kNativeDtCalcRect);
            if (vertical == 1)
                rect.top = top + ((bottom - top) - textHeight) / 2;
            else
                rect.top = bottom - textHeight;
        }
        // Both scopes must be set up before the calls that change the DC. The clip is needed
        // because text taller than the box gets a top above it when centred or bottom aligned;
        // intersecting also keeps a clip that was already in force.
        ClipScope clip(dc);
        TextStateScope state(dc);
        NativeDCIntersectClipRect(dc, left, top, right, bottom);
        NativeDCSetTextAlign(dc, kNativeTextAlignLeft);
        NativeDCDrawText(dc, text, count, &rect, format);
        return;
    }
    DrawTurnedLines(text, count, horizontal, vertical, angle, left, top, right, bottom);
}

// Lines split at carriage returns, each one text height thick, running
// along the turned axis: the horizontal alignment moves a line along its
// direction within the box, the vertical alignment moves the block across.
void VPainter::DrawTurnedLines(const uint16_t* text, int32_t count, int16_t horizontal, int16_t vertical,
    double angle, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    NativeDCRef dc = fCurrentDC;
    NativeTextMetrics metrics;
    if (!NativeDCGetTextMetrics(dc, &metrics))
        return;
    struct Line {
        int32_t start;
        int32_t count;
        int32_t width;
    };
    std::vector<Line> lines;
    int32_t start = 0;
    // Runs one step past the text so that the last line is closed as well. Text that ends in a
    // carriage return therefore gets an empty last line, which takes up height. A line feed on its
    // own does not split.
    for (int32_t i = 0; i <= count; ++i) {
        if (i < count && text[i] != kCarriageReturn)
            continue;
        Line line = {start, i - start, 0};
        NativeDCGetTextExtent(dc, text + start, line.count, &line.width, nullptr);
        lines.push_back(line);
        // A line feed after the carriage return belongs to the line end.
        if (i + 1 < count && text[i + 1] == kLineFeed)
            ++i;
        start = i + 1;
    }
    const int64_t lineHeight = metrics.height;
    const int64_t block = lineHeight * int64_t(lines.size());
    const int64_t boxWidth = int64_t(right) - left;
    const int64_t boxHeight = int64_t(bottom) - top;
    // Along: the box's extent in the lines' direction; across: the other.
    const int64_t along = angle == 180.0 ? boxWidth : boxHeight;
    const int64_t across = angle == 180.0 ? boxHeight : boxWidth;
    int64_t blockShift = 0;   // from the side the text's top faces
    // The shift is negative when the block is thicker than the box, and the clip then cuts what
    // sticks out.
    if (vertical == 2)
        blockShift = across - block;
    else if (vertical != 0)
        blockShift = (across - block) / 2;

    TextStateScope scope(dc);
    // With this alignment the point passed for a line is the corner where its text starts and its
    // top lies, which is what the shifts are measured to.
    NativeDCSetTextAlign(dc, kNativeTextAlignLeft | kNativeTextAlignTop);
    const NativeRegionRect clip = {left, top, right, bottom};
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        int64_t lineShift = 0;   // from the side the text starts at
        if (horizontal == 2)
            lineShift = along - line.width;
        else if (horizontal == 1)
            lineShift = (along - line.width) / 2;
        const int64_t offset = blockShift + int64_t(n) * lineHeight;
        int64_t x = 0;
        int64_t y = 0;
        if (angle == 90.0) {          // reads upward, its top facing left
            x = left + offset;
            y = bottom - lineShift;
        } else if (angle == -90.0) {  // reads downward, its top facing right
            x = right - offset;
            y = top + lineShift;
        } else {                      // upside down, its top facing down
            x = right - lineShift;
            y = bottom - offset;
        }
        // An empty line draws nothing, but its index has already kept its place in the block. The
        // range test comes before the casts because the 64-bit positions may not fit in 32 bits.
        if (line.count > 0 && x > INT32_MIN && x < INT32_MAX && y > INT32_MIN && y < INT32_MAX)
            NativeDCExtTextOut(dc, int32_t(x), int32_t(y), kNativeEtoClipped, &clip, text + line.start, line.count,
                nullptr);
    }
}
