// The hollow faces: the glyphs of a run rendered into a mask of their own,
// the ring around the mask (and for the shadow its copy one pixel right and
// down) set in the text colour, the mask itself left as it was.
#include "platform/native/NativeDCText.h"

#include <algorithm>
#include <vector>

namespace {

// A glyph pixel is one whose coverage is at least half.
constexpr uint32_t kCoverageHalf = 128;

struct MaskDC {
    NativeBitmapRef bitmap = nullptr;
    NativeDCRef dc = nullptr;
    ~MaskDC()
    {
        if (dc != nullptr)
            NativeDCDelete(dc);
        if (bitmap != nullptr)
            NativeBitmapDelete(bitmap);
    }
};

} // namespace

bool NativeDCHollowTextOut(NativeDCRef dc, int32_t x, int32_t baseline, const uint16_t* text, int32_t count,
    const int32_t* dx, bool shadow)
{
    if (dc == nullptr || text == nullptr || count <= 0)
        return false;
    NativeFontRef font = NativeDCGetFont(dc);
    NativeTextMetrics metrics{};
    if (font == nullptr || !NativeDCGetTextMetrics(dc, &metrics))
        return false;
    int64_t advance = 0;
    if (dx != nullptr) {
        for (int32_t i = 0; i < count; ++i)
            advance += std::max(0, dx[i]);
    } else {
        int32_t width = 0, height = 0;
        if (!NativeDCGetTextExtent(dc, text, count, &width, &height))
            return false;
        advance = width;
    }
    // Room for an italic's overhang and the ring on every side.
    const int32_t margin = std::max(2, metrics.height / 2) + 2;
    const int64_t maskWidth = advance + 2 * int64_t(margin);
    const int64_t maskHeight = int64_t(metrics.height) + 2 * int64_t(margin);
    if (maskWidth > 0x8000 || maskHeight > 0x8000)
        return false;
    // Where the mask lies on the device. Only the part of it that can show
    // there is worked, with the two pixels around it that the ring and the
    // shadow read: a large font's run reaches far beyond any surface.
    const int32_t left = x - margin;
    const int32_t top = baseline - metrics.ascent - margin;
    int64_t firstU = 0, firstV = 0, endU = maskWidth, endV = maskHeight;
    if (NativeBitmapRef target = NativeDCGetBitmap(dc)) {
        int32_t originX = 0, originY = 0;
        NativeDCGetViewportOrigin(dc, &originX, &originY);
        const int64_t deviceLeft = int64_t(left) + originX;
        const int64_t deviceTop = int64_t(top) + originY;
        firstU = std::max<int64_t>(firstU, -deviceLeft - 2);
        firstV = std::max<int64_t>(firstV, -deviceTop - 2);
        endU = std::min<int64_t>(endU, int64_t(NativeBitmapWidth(target)) - deviceLeft + 2);
        endV = std::min<int64_t>(endV, int64_t(NativeBitmapHeight(target)) - deviceTop + 2);
        if (firstU >= endU || firstV >= endV)
            return true;   // the run lies off the surface: nothing shows
    }
    const int32_t w = int32_t(endU - firstU);
    const int32_t h = int32_t(endV - firstV);
    MaskDC mask;
    mask.bitmap = NativeBitmapCreate(w, h);
    if (mask.bitmap == nullptr)
        return false;
    mask.dc = NativeDCCreateForBitmap(mask.bitmap);
    if (mask.dc == nullptr)
        return false;
    int32_t resolutionX = 0, resolutionY = 0;
    NativeDCGetResolution(dc, &resolutionX, &resolutionY);
    NativeDCSetResolution(mask.dc, resolutionX, resolutionY);
    NativeBitmapFill(mask.bitmap, 0);
    NativeDCSelectFont(mask.dc, font);
    NativeDCSetTextColor(mask.dc, 0x00FFFFFF);
    NativeDCSetBackMode(mask.dc, NativeBackMode::kTransparent);
    NativeDCSetTextAlign(mask.dc, kNativeTextAlignLeft | kNativeTextAlignBaseline);
    NativeDCExtTextOut(mask.dc, int32_t(margin - firstU), int32_t(margin + metrics.ascent - firstV), 0, nullptr,
        text, count, dx);

    std::vector<uint8_t> glyph(size_t(w) * size_t(h));
    for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u)
            glyph[size_t(v) * size_t(w) + size_t(u)] = (NativeBitmapGetPixel(mask.bitmap, u, v) & 0xFF) >= kCoverageHalf;
    auto inGlyph = [&](int32_t u, int32_t v) {
        return u >= 0 && v >= 0 && u < w && v < h && glyph[size_t(v) * size_t(w) + size_t(u)] != 0;
    };
    // The glyph grown by one pixel every way (the outline's ring with the
    // glyph), and for the shadow that grown glyph again one pixel right and
    // down.
    auto grown = [&](int32_t u, int32_t v) {
        for (int32_t dv = -1; dv <= 1; ++dv)
            for (int32_t du = -1; du <= 1; ++du)
                if (inGlyph(u + du, v + dv))
                    return true;
        return false;
    };
    const NativeColor colour = NativeDCGetTextColor(dc);
    for (int32_t v = 0; v < h; ++v) {
        for (int32_t u = 0; u < w; ++u) {
            if (inGlyph(u, v))
                continue;
            if (grown(u, v) || (shadow && grown(u - 1, v - 1)))
                NativeDCSetPixel(dc, int32_t(left + firstU + u), int32_t(top + firstV + v), colour);
        }
    }
    return true;
}
