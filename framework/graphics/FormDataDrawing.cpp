// The data objects of a form drawn through the painter: values as text,
// pictures by display format, pop-up boxes.
#include "framework/graphics/FormDataDrawing.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VStr.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbHighlightColor.h"

#include <algorithm>

namespace {


// Computed in 32 bits; a rectangle with its edges reversed gives a negative size, which callers
// catch with <= 0.
int32_t Width(const Rect& r) { return int32_t(r.right) - r.left; }
int32_t Height(const Rect& r) { return int32_t(r.bottom) - r.top; }

// Edges outside the 16-bit range are clamped instead of wrapping, so 40000 becomes 32767. The
// parameters run left, top, right, bottom, while Rect is filled top first.
Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    auto clamp = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
    return Rect{clamp(top), clamp(left), clamp(bottom), clamp(right)};
}

// Leaves the white fill set in the painter; its callers finish with ResetFormPen.
void EraseWhite(VPainter& painter, const Rect& r)
{
    if (Width(r) <= 0 || Height(r) <= 0)
        return;
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(r.left, r.top, Width(r), Height(r));
}

} // namespace

// A stored justification wins over the one in the format code. Otherwise the code is 10 more than
// the justification, so 11 gives 1. Both 10 and 0 give left; 0 needs its own test because it would
// come out as -10.
int16_t ValueJustification(uint8_t storedJustification, int16_t formattedCode)
{
    if (storedJustification != 0)
        return MapStoredJustification(storedJustification);
    const int16_t j = int16_t(formattedCode - 10);
    return j == 0 || formattedCode == 0 ? kJustifyLeft : j;
}

void DrawObjectValueText(VPainter& painter, const VFormDataRecord& object, const char* text, int32_t length,
    int16_t justification)
{
    const Rect& r = object.rect;
    if (!object.transparent) {
        SetFormFillColor(painter, object.backColor);
        painter.SetFillPattern(kPatternSolid);
        if (Width(r) > 0 && Height(r) > 0)
            painter.FillRectXYWH(r.left, r.top, Width(r), Height(r));
    }
    // The name is a Pascal string, so a first byte of 0 means it is empty and the standard font is
    // used.
    if (object.fontName != nullptr && object.fontName[0] != 0) {
        VStr<255> name;
        name.FromMacPString(object.fontName);
        painter.SetFontName(name);
    } else {
        painter.UseStandardFont(0);
    }
    painter.SetFontSize(object.fontSize > 0 ? object.fontSize : 12, false);
    painter.SetFontStyle(object.face);
    SetFormTextColor(painter, object.foreColor);
    // The background has been filled already, or is meant to show through, so the text is drawn
    // without one of its own.
    painter.SetTextMode(kTextTransparent);
    {
        // The inner block ends the clip before the inversion further down. Intersecting keeps the
        // text inside any clip the caller had set as well.
        VPainterClipSaver saver(painter);
        if (Width(r) > 0 && Height(r) > 0)
            painter.ClipToRect(VShape(r.left, r.top, Width(r), Height(r)), /*intersect=*/true);
        Rect textRect = r;
        // Moves just the top edge up, so a positive offset scrolls the text: with 20, the first 20
        // units lie above the object and the clip hides them.
        textRect.top = int16_t(textRect.top - object.topOffset);
        DrawWrappedText(painter, text, length, textRect, justification);
    }
    painter.SetTextMode(kTextOpaque);
    painter.SetFontStyle(0);
    // Comes last, so that background and text are inverted together.
    if (object.invert && Width(r) > 0 && Height(r) > 0)
        painter.InvertRectXYWH(r.left, r.top, Width(r), Height(r));
    ResetFormPen(painter);
}

// The format is a Pascal string. Null or empty gives 0; a first character below 32 carries the
// format in its low four bits, so 18 gives 2.
int16_t PictureDisplayFormat(const unsigned char* format)
{
    if (format == nullptr || format[0] == 0)
        return 0;
    if (format[1] < 32)
        return int16_t(format[1] % 16);
    return int16_t(format[0]);
}

// Works out where the picture goes and draws nothing. The centred and truncated formats keep the
// frame's own size, so the result can reach beyond rect; DrawPictureInFormat relies on its clip to
// cut it.
Rect PlacePictureInFormat(int16_t format, int32_t frameWidth, int32_t frameHeight, const Rect& rect)
{
    const int32_t rw = Width(rect);
    const int32_t rh = Height(rect);
    switch (format) {
    case kPictureFormatTruncatedCentred: {
        // A frame wider than the rectangle gives a negative shift: 140 in 100 starts 20 to the
        // left, so both sides are cut equally.
        const int32_t left = rect.left + (rw - frameWidth) / 2;
        const int32_t top = rect.top + (rh - frameHeight) / 2;
        return MakeRect(left, top, left + frameWidth, top + frameHeight);
    }
    case kPictureFormatOnBackground:
    case kPictureFormatTruncated:
    case kPictureFormatTiled:
        return MakeRect(rect.left, rect.top, rect.left + frameWidth, rect.top + frameHeight);
    case kPictureFormatProportional:
    case kPictureFormatProportionalCentred: {
        int32_t w = frameWidth;
        int32_t h = frameHeight;
        // The ratios are compared by cross-multiplying, which avoids rounding. A frame of 200 by
        // 100 in 100 by 80 gives 100 * 100 <= 80 * 200, so the width decides: w = 100 and h = 100
        // * 100 / 200 = 50.
        if (w > rw || h > rh) {
            // Reduced by the smaller ratio, never enlarged.
            if (int64_t(rw) * frameHeight <= int64_t(rh) * frameWidth) {
                w = rw;
                h = frameWidth > 0 ? int32_t(int64_t(frameHeight) * rw / frameWidth) : 0;
            } else {
                h = rh;
                w = frameHeight > 0 ? int32_t(int64_t(frameWidth) * rh / frameHeight) : 0;
            }
        }
        int32_t left = rect.left;
        int32_t top = rect.top;
        // Shares the space left over: in the example above, (80 - 50) / 2 = 15 above the picture
        // and none at the left.
        if (format == kPictureFormatProportionalCentred) {
            left += (rw - w) / 2;
            top += (rh - h) / 2;
        }
        return MakeRect(left, top, left + w, top + h);
    }
    default:   // 0, 2 and 8 to 15: scaled to the rectangle
        return rect;
    }
}

void DrawPictureInFormat(VPainter& painter, const Rect& rect, const uint8_t* picture, int32_t length, int16_t format,
    bool focused)
{
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return;
    // Without a usable picture the area is just erased, or left alone for the background format.
    // This path returns before the focus inversion.
    if (picture == nullptr || length < kMinQuickDrawPicture) {
        if (format != kPictureFormatOnBackground)
            EraseWhite(painter, rect);
        ResetFormPen(painter);
        return;
    }
    int32_t pw = 0;
    int32_t ph = 0;
    QuickDrawPictureSize(picture, length, &pw, &ph);
    {
        VPainterClipSaver saver(painter);
        painter.ClipToRect(VShape(rect.left, rect.top, Width(rect), Height(rect)), /*intersect=*/true);
        if (format != kPictureFormatOnBackground)
            EraseWhite(painter, rect);
        // Tiling needs a step of at least one in both directions. A picture with an empty frame
        // goes to the single drawing instead.
        if (format == kPictureFormatTiled && pw > 0 && ph > 0) {
            DrawPictureTiled(painter, picture, length, rect);
        } else {
            PlayQuickDrawPicture(painter, picture, length, PlacePictureInFormat(format, pw, ph, rect));
        }
    }
    // Done after the clip saver's block, so that it covers the finished picture under the caller's
    // own clip.
    if (focused)
        painter.InvertRectXYWH(rect.left, rect.top, Width(rect), Height(rect));
    ResetFormPen(painter);
}

Rect DrawPopupFrame(VPainter& painter, const Rect& rect)
{
    // Two pixels at the right and bottom are kept free for the shadow. A rect of 20 by 10 at the
    // origin gives a box of 18 by 8, a shadow reaching to 19 and 9, and a returned inside from (1,
    // 1) to (17, 7). A box with no area is returned undrawn.
    const Rect box = MakeRect(rect.left, rect.top, rect.right - 2, rect.bottom - 2);
    if (Width(box) <= 0 || Height(box) <= 0)
        return box;
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillRGB(0, 0, 0);
    // The order matters: the black shadow is a full box moved by one pixel, the white box then
    // covers all but its right and bottom strips, and the four border lines go on top.
    painter.FillRectXYWH(box.left + 1, box.top + 1, Width(box), Height(box));
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(box.left, box.top, Width(box), Height(box));
    painter.SetFillRGB(0, 0, 0);
    painter.FillRectXYWH(box.left, box.top, Width(box), 1);
    painter.FillRectXYWH(box.left, box.bottom - 1, Width(box), 1);
    painter.FillRectXYWH(box.left, box.top, 1, Height(box));
    painter.FillRectXYWH(box.right - 1, box.top, 1, Height(box));
    ResetFormPen(painter);
    return MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
}

namespace {

// The highlight colour as a device colour (0x00BBGGRR).
NativeColor HighlightNativeColor()
{
    RGBColor highlight;
    TbGetHighlightColor(&highlight);
    // The parts are 16 bits wide and their high bytes are kept, so 0xFFFF becomes 0xFF.
    return NativeColor(highlight.red >> 8) | NativeColor(highlight.green >> 8) << 8
        | NativeColor(highlight.blue >> 8) << 16;
}

// Packed like the highlight colour above, so that both can be compared directly with pixels read
// from the painter.
NativeColor BackNativeColor(const VPainter& painter)
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    painter.GetBackColorParts(&red, &green, &blue);
    return NativeColor(red) | NativeColor(green) << 8 | NativeColor(blue) << 16;
}

} // namespace

bool RectShowsBackgroundColor(VPainter& painter, const Rect& rect)
{
    const NativeColor back = BackNativeColor(painter);
    const NativeColor highlight = HighlightNativeColor();
    int32_t seen = 0;
    // Counts pixels of either colour together and stops at the sixth, so up to five stray matches
    // do not make the answer true. The invalid colour is tested before the value is cut to 24
    // bits.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const NativeColor pixel = painter.GetPixel(x, y);
            if (pixel != kNativeInvalidColor && ((pixel & 0xFFFFFF) == back || (pixel & 0xFFFFFF) == highlight)
                && ++seen > 5)
                return true;
        }
    return false;
}

// With useHighlight, background and highlight pixels change places and other colours stay as they
// are, so text in a third colour remains readable. A second call with the same two colours swaps
// them back. Without it the rectangle is simply inverted.
void InvertRectWithHilite(VPainter& painter, const Rect& rect, bool useHighlight)
{
    if (!useHighlight) {
        painter.InvertRect(VShape(rect.left, rect.top, Width(rect), Height(rect)));
        return;
    }
    const NativeColor back = BackNativeColor(painter);
    const NativeColor highlight = HighlightNativeColor();
    // With equal colours a swap would change nothing, so the pixel loop is skipped.
    if (back == highlight)
        return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const NativeColor pixel = painter.GetPixel(x, y) & 0xFFFFFF;
            if (pixel == back)
                painter.SetPixel(x, y, highlight);
            else if (pixel == highlight)
                painter.SetPixel(x, y, back);
        }
}
