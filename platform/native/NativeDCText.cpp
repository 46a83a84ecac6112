// Text on the native device contexts: the DCs' fonts and resolutions,
// measuring, and text output blended into the DC's bitmap (see the header
// for the pixel and alignment rules). The DC's font and resolution are
// fields of its record; the drawing itself uses the DC's public operations.
#include "platform/native/NativeDCText.h"

#include "platform/native/NativeDCInternal.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeFontInternal.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/native/NativeTextLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

using nativedc::RectsOf;
using RegionPtr = NativeRegionPtr;

// The bitmap's pixels that may be drawn: the bitmap within the clip
// (device pixels); null when nothing may be drawn.
RegionPtr DrawableRegion(NativeDCRef dc)
{
    // Starts from the whole bitmap and cuts it with the clip when there is one. The region
    // returned is new, so callers may narrow it without touching the DC's clip.
    NativeBitmapRef bitmap = NativeDCGetBitmap(dc);
    if (bitmap == nullptr)
        return nullptr;
    RegionPtr region(NativeRegionCreateRect(0, 0, NativeBitmapWidth(bitmap), NativeBitmapHeight(bitmap)));
    RegionPtr clip(NativeRegionCreateEmpty());
    if (region == nullptr || clip == nullptr)
        return nullptr;
    // Negative means failure and 1 means there is a clip; with any other answer the clip region is
    // ignored and the whole bitmap may be drawn.
    const int32_t hasClip = NativeDCGetClipRegion(dc, clip.get());
    if (hasClip < 0)
        return nullptr;
    if (hasClip == 1 && !NativeRegionCombine(region.get(), region.get(), clip.get(), NativeRegionMode::kAnd))
        return nullptr;
    return region;
}

// Mixes each 8-bit channel by coverage out of 255. Adding 127 before the division rounds to the
// nearest value: text 200 over 100 at coverage 128 gives (25600 + 12700 + 127) / 255 = 150. A
// mixed pixel comes out with full alpha.
uint32_t Blend(uint32_t pixel, NativeColor colour, uint32_t coverage)
{
    const uint32_t text = NativeColorToPixel(colour);
    if (coverage >= 255)
        return text;
    const uint32_t inverse = 255 - coverage;
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const uint32_t t = (text >> shift) & 0xFF;
        const uint32_t d = (pixel >> shift) & 0xFF;
        out |= ((t * coverage + d * inverse + 127) / 255) << shift;
    }
    return out;
}

// Does no bounds checks: the rectangles must already lie within the bitmap, which FillRegionWithin
// ensures by cutting with the drawable region.
void FillRects(NativeBitmapRef bitmap, const std::vector<NativeRegionRect>& rects, NativeColor colour)
{
    // Asking for the writable pixels also forgets the bitmap's plain rows, which the fills below
    // need.
    uint32_t* pixels = NativeBitmapPixels(bitmap);
    const int32_t width = NativeBitmapWidth(bitmap);
    const uint32_t value = NativeColorToPixel(colour);
    for (const NativeRegionRect& r : rects) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::fill(pixels + int64_t(y) * width + r.left, pixels + int64_t(y) * width + r.right, value);
    }
}

// Fills the region's pixels within the drawable rectangles.
void FillRegionWithin(NativeBitmapRef bitmap, NativeRegionRef region, NativeRegionRef drawable, NativeColor colour)
{
    // The intersection goes to a region of its own because the drawable region is used again by
    // later steps. If it cannot be made, nothing is filled.
    RegionPtr area(NativeRegionCreateEmpty());
    if (area == nullptr || !NativeRegionCombine(area.get(), region, drawable, NativeRegionMode::kAnd))
        return;
    FillRects(bitmap, RectsOf(area.get()), colour);
}

// Blends the part of the glyph that falls in each visible rectangle. The rectangles must not
// overlap, or a shared pixel would be blended twice and come out too strong.
void CompositeGlyph(NativeBitmapRef bitmap, const std::vector<NativeRegionRect>& visible,
    const NativeGlyphCoverage& glyph, NativeColor colour)
{
    uint32_t* pixels = NativeBitmapPixels(bitmap);
    const int32_t width = NativeBitmapWidth(bitmap);
    // The sums are made in 64 bits, so a glyph placed near the end of the 32-bit range cannot wrap
    // around and seem to lie on the left or above.
    const int64_t glyphRight = int64_t(glyph.left) + glyph.width;
    const int64_t glyphBottom = int64_t(glyph.top) + glyph.height;
    for (const NativeRegionRect& r : visible) {
        const int64_t left = std::max<int64_t>(r.left, glyph.left);
        const int64_t right = std::min<int64_t>(r.right, glyphRight);
        const int64_t top = std::max<int64_t>(r.top, glyph.top);
        const int64_t bottom = std::min<int64_t>(r.bottom, glyphBottom);
        for (int64_t y = top; y < bottom; ++y) {
            // pitch is the distance in bytes from one coverage row to the next, which may differ
            // from the glyph's width. For a glyph with top 5, device row 7 reads from coverage + 2
            // * pitch.
            const uint8_t* row = glyph.coverage + (y - glyph.top) * glyph.pitch;
            uint32_t* line = pixels + y * width;
            for (int64_t x = left; x < right; ++x) {
                const uint8_t a = row[x - glyph.left];
                if (a != 0)
                    line[x] = Blend(line[x], colour, a);
            }
        }
    }
}

// A quadrilateral along the baseline: from along0 to along1 in the text's
// direction and from across0 to across1 below the baseline.
RegionPtr BaselineQuad(double bx, double by, double dirX, double dirY, double along0, double along1,
    double across0, double across1)
{
    // The text's direction turned a quarter, on a y axis that grows downwards: for level text (1,
    // 0) it is (0, 1), and for text running straight up (0, -1) it is (1, 0).
    const double downX = -dirY;
    const double downY = dirX;
    auto point = [&](double along, double across) {
        NativeRegionPoint p;
        p.x = int32_t(std::lround(bx + along * dirX + across * downX));
        p.y = int32_t(std::lround(by + along * dirY + across * downY));
        return p;
    };
    // Comparing doubles exactly works here because DrawLaidOut leaves the direction at precisely 1
    // and 0 when the text is not turned. Two corners then make the rectangle, with no polygon
    // needed.
    if (dirY == 0.0 && dirX == 1.0) {
        const NativeRegionPoint a = point(along0, across0);
        const NativeRegionPoint b = point(along1, across1);
        return RegionPtr(NativeRegionCreateRect(a.x, a.y, b.x, b.y));
    }
    // The corners go round the outline in order; swapping the last two would make the sides cross.
    const NativeRegionPoint points[4] = {point(along0, across0), point(along1, across0), point(along1, across1),
        point(along0, across1)};
    return RegionPtr(NativeRegionCreatePolygon(points, 4, NativeRegionFill::kWinding));
}

// The layout the text calls share: it keeps its buffers from call to call
// (the layer is single-threaded and no text call nests another).
NativeTextLayout& ScratchLayout()
{
    // The next text call builds over the contents, so nothing taken from this layout may be kept
    // after the call that built it.
    static NativeTextLayout layout;
    return layout;
}

bool ValidText(const uint16_t* text, int32_t count)
{
    // A null pointer is accepted only together with a count of zero.
    return count >= 0 && (count == 0 || text != nullptr);
}

// The output of a laid-out line in the DC's font.
// UTF-16 units to UTF-8, unpaired surrogates as U+FFFD.
void AppendUtf8(std::string& out, const uint16_t* text, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one is joined and both units are consumed: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The test of i + 1 keeps a high surrogate at
        // the very end from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // One to four bytes by the size of the code point, six bits in each following byte: 0xE9
        // becomes C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// The laid-out glyphs as runs of one font each, for a text capture: the
// clusters whose pens lie in what may be drawn, with their characters.
void CaptureLaidOut(NativeTextCapture* capture, const NativeTextLayout& layout, const uint16_t* text,
    double bx, double by, double dirX, double dirY, const NativeRegionRect& bounds, NativeColor colour)
{
    // The runs take the storage of runs let go before (a page printed).
    NativeCapturedRun run = NativeSpareCapturedRun();
    NativeFontRef runFont = nullptr;
    // Hands over the run collected so far and starts a fresh one. A run without glyphs is not
    // handed over but stays in use.
    const auto flush = [&] {
        if (run.glyphs.empty())
            return;
        capture->Add(std::move(run));
        run = NativeSpareCapturedRun();
        runFont = nullptr;
    };
    const std::vector<NativeLayoutGlyph>& glyphs = layout.Glyphs();
    for (const NativeLayoutCluster& cluster : layout.Clusters()) {
        if (cluster.glyphCount <= 0)
            continue;
        // The first glyph's font decides for the whole cluster, so a cluster is never split
        // between two runs.
        NativeFontRef font = glyphs[size_t(cluster.firstGlyph)].font;
        if (font != runFont)
            flush();
        // Also true when the run's earlier clusters were all dropped as outside; the heading is
        // then simply written again for the current font.
        if (run.glyphs.empty()) {
            runFont = font;
            run.fontFile = NativeFontFilePath(font);
            run.pixelSize = NativeFontPixelSize(font);
            run.emboldened = NativeFontEmboldenPixels(font) > 0;
            run.colour = colour;
            run.clipLeft = bounds.left;
            run.clipTop = bounds.top;
            run.clipRight = bounds.right;
            run.clipBottom = bounds.bottom;
            // Room for the layout's glyphs at once, not a step at a time.
            run.glyphs.reserve(glyphs.size());
            run.x.reserve(glyphs.size());
            run.y.reserve(glyphs.size());
            if (text != nullptr) {
                run.clusterBytes.reserve(layout.Clusters().size());
                run.clusterGlyphs.reserve(layout.Clusters().size());
            }
        }
        bool inside = false;
        const size_t firstGlyph = run.glyphs.size();
        for (int32_t g = cluster.firstGlyph; g < cluster.firstGlyph + cluster.glyphCount; ++g) {
            const NativeLayoutGlyph& shaped = glyphs[size_t(g)];
            // Glyph offsets are in 64ths of a pixel: an x64 of 96 is 1.5 pixels after the
            // cluster's left edge.
            const double along = double(cluster.left) + double(shaped.x64) / 64.0;
            const double up = double(shaped.y64) / 64.0;
            // Moves along the baseline and then up from it at a right angle. For level text this
            // comes to (bx + along, by - up).
            const double penX = bx + along * dirX + up * dirY;
            const double penY = by + along * dirY - up * dirX;
            // The pen stands on the baseline with the glyph mostly above it, so vertically the
            // bottom edge counts and the top does not: with bounds from 0 to 20, a pen at 20 is
            // kept and one at 0 is not. One pen inside keeps the whole cluster.
            inside = inside || (penX >= bounds.left && penX < bounds.right && penY > bounds.top && penY <= bounds.bottom);
            run.glyphs.push_back(shaped.glyph);
            run.x.push_back(penX);
            run.y.push_back(penY);
        }
        if (!inside) {
            // Takes back the glyphs just added. The cluster's characters are appended only after
            // this test, so text and glyphs stay in step.
            run.glyphs.resize(firstGlyph);
            run.x.resize(firstGlyph);
            run.y.resize(firstGlyph);
            continue;
        }
        // A layout drawn without its characters keeps its glyphs alone
        // (the file's readers map them back through the font).
        if (text == nullptr)
            continue;
        // The byte count is measured around the append because units and bytes differ: a single
        // unit may give one, two or three bytes.
        const size_t before = run.utf8.size();
        AppendUtf8(run.utf8, text + cluster.start, cluster.count);
        run.clusterBytes.push_back(int32_t(run.utf8.size() - before));
        run.clusterGlyphs.push_back(cluster.glyphCount);
    }
    // Sends off the last run. What run holds afterwards has no glyphs, and its storage goes back
    // to the spares.
    flush();
    NativeKeepSpareRun(std::move(run));
}

// Works out the baseline's start and direction, moves the current position if asked, then paints
// from back to front: the opaque rectangle, the text's background, the glyphs, the underline and
// strike-out. A bitmap with a text capture gets the glyphs as runs instead of pixels. False means
// there is no bitmap or a needed region could not be made; text that is wholly clipped away still
// gives true.
bool DrawLaidOut(NativeDCRef dc, NativeFontRef font, int32_t x, int32_t y, uint32_t options,
    const NativeRegionRect* rect, const NativeTextLayout& layout, const uint16_t* text = nullptr)
{
    NativeTextMetrics metrics;
    NativeFontDescription description;
    NativeFontGetMetrics(font, &metrics);
    NativeFontGetDescription(font, &description);

    const uint32_t align = NativeDCGetTextAlign(dc);
    const int64_t extent = layout.Width();

    int32_t refX = x;
    int32_t refY = y;
    // In this mode the x and y passed in are ignored and the text starts from the DC's current
    // position.
    if ((align & kNativeTextAlignUpdateCP) != 0)
        NativeDCGetCurrentPosition(dc, &refX, &refY);
    int32_t originX = 0;
    int32_t originY = 0;
    NativeDCGetViewportOrigin(dc, &originX, &originY);

    // The escapement is in tenths of a degree. Whole turns drop out, so 3600 is handled as level
    // text with an exact direction.
    const int32_t tenths = description.escapement % 3600;
    double dirX = 1.0;
    double dirY = 0.0;
    if (tenths != 0) {
        const double radians = double(tenths) / 10.0 * M_PI / 180.0;
        dirX = std::cos(radians);
        // Negated because y grows downwards: 900 tenths gives the direction (0, -1), text that
        // runs up the bitmap.
        dirY = -std::sin(radians);
    }
    const double downX = -dirY;
    const double downY = dirX;

    // Distance along the baseline from the reference point to the start of the text: for an extent
    // of 101, -101 when right aligned and -50 when centred.
    int64_t along = 0;
    switch (align & kNativeTextAlignHorizontalMask) {
    case kNativeTextAlignRight: along = -extent; break;
    case kNativeTextAlignCenter: along = -(extent / 2); break;
    default: break;
    }
    // How far the baseline lies below the reference point. With ascent 12 and descent 4, a y of
    // 100 puts it at 112 for top alignment and at 96 for bottom alignment.
    int32_t across = 0;
    switch (align & kNativeTextAlignVerticalMask) {
    case kNativeTextAlignBaseline: break;
    case kNativeTextAlignBottom: across = -metrics.descent; break;
    default: across = metrics.ascent; break;
    }
    const double deviceRefX = double(refX) + originX;
    const double deviceRefY = double(refY) + originY;
    double bx = deviceRefX + double(along) * dirX + across * downX;
    double by = deviceRefY + double(along) * dirY + across * downY;
    if (tenths == 0) {
        bx = std::floor(bx);
        by = std::floor(by);
    }

    // The move is in logical units, so it starts from refX and refY without the origin.
    // Left-aligned text 50 wide at x = 10 leaves the position at 60, right-aligned text at -40,
    // and centred text does not move it. This comes before the bitmap is looked at, so the
    // position moves even when nothing can be drawn.
    if ((align & kNativeTextAlignUpdateCP) != 0) {
        double moved = 0;
        switch (align & kNativeTextAlignHorizontalMask) {
        case kNativeTextAlignRight: moved = -double(extent); break;
        case kNativeTextAlignCenter: moved = 0; break;
        default: moved = double(extent); break;
        }
        const int32_t newX = int32_t(std::clamp<double>(std::lround(refX + moved * dirX), INT32_MIN, INT32_MAX));
        const int32_t newY = int32_t(std::clamp<double>(std::lround(refY + moved * dirY), INT32_MIN, INT32_MAX));
        NativeDCMoveTo(dc, newX, newY, nullptr, nullptr);
    }

    NativeBitmapRef bitmap = NativeDCGetBitmap(dc);
    if (bitmap == nullptr)
        return false;
    // Text kept as text draws no pixels of its own: when nothing is
    // painted under or across it either, all it needs is the rectangle it
    // may be drawn in, worked out on rectangles when the clip is one.
    if (NativeTextCapture* capture = NativeBitmapTextCapture(bitmap);
        capture != nullptr && (rect == nullptr || (options & kNativeEtoOpaque) == 0)
        && (NativeDCGetBackMode(dc) != NativeBackMode::kOpaque || extent == 0)
        && ((description.underline == 0 && description.strikeOut == 0) || extent == 0)) {
        // When the visible region is not a single rectangle, control falls through to the region
        // path below, which captures the text as well.
        NativeRegionRect bounds;
        if (nativedc::VisibleRect(dc, &bounds)) {
            if ((options & kNativeEtoClipped) != 0 && rect != nullptr) {
                // The caller's rectangle may have its corners in either order; min and max sort
                // them before the origin is added.
                bounds.left = std::max(bounds.left, std::min(rect->left, rect->right) + originX);
                bounds.top = std::max(bounds.top, std::min(rect->top, rect->bottom) + originY);
                bounds.right = std::min(bounds.right, std::max(rect->left, rect->right) + originX);
                bounds.bottom = std::min(bounds.bottom, std::max(rect->top, rect->bottom) + originY);
            }
            // Text with no room to show adds no run, yet the call counts as done.
            if (bounds.left < bounds.right && bounds.top < bounds.bottom)
                CaptureLaidOut(capture, layout, text, bx, by, dirX, dirY, bounds, NativeDCGetTextColor(dc));
            return true;
        }
    }
    RegionPtr drawable = DrawableRegion(dc);
    if (drawable == nullptr)
        return false;

    RegionPtr deviceRect;
    if (rect != nullptr) {
        // Sorted and moved by the origin like the bounds above, since the drawable region is in
        // device pixels.
        deviceRect.reset(NativeRegionCreateRect(std::min(rect->left, rect->right) + originX,
            std::min(rect->top, rect->bottom) + originY, std::max(rect->left, rect->right) + originX,
            std::max(rect->top, rect->bottom) + originY));
        if (deviceRect == nullptr)
            return false;
    }
    // Painted before anything else so that the text's background and the glyphs come to lie on
    // top.
    if ((options & kNativeEtoOpaque) != 0 && deviceRect != nullptr)
        FillRegionWithin(bitmap, deviceRect.get(), drawable.get(), NativeDCGetBackColor(dc));
    // Narrows the drawable region itself, so every later step keeps within the rectangle without a
    // test of its own.
    if ((options & kNativeEtoClipped) != 0 && deviceRect != nullptr
        && !NativeRegionCombine(drawable.get(), drawable.get(), deviceRect.get(), NativeRegionMode::kAnd))
        return false;
    if (NativeRegionIsEmpty(drawable.get()))
        return true;

    const NativeColor textColour = NativeDCGetTextColor(dc);
    // The background is painted for the whole line before any glyph, so it cannot wipe out parts
    // of a glyph that reach over a neighbour. It runs from the ascent above the baseline to the
    // descent below, 16 pixels high for 12 and 4.
    if (NativeDCGetBackMode(dc) == NativeBackMode::kOpaque && extent != 0) {
        RegionPtr cell = BaselineQuad(bx, by, dirX, dirY, 0, double(extent), -metrics.ascent, metrics.descent);
        if (cell != nullptr)
            FillRegionWithin(bitmap, cell.get(), drawable.get(), NativeDCGetBackColor(dc));
    }

    const NativeRegionRect bounds = NativeRegionBounds(drawable.get());
    // A generous margin around the bounds, because a glyph can reach well away from its pen. A
    // font of 16 pixels with a widest character of 20 gives 16 * 2 + 20 + 2 = 54.
    const int32_t reach = NativeFontPixelSize(font) * 2 + metrics.maxCharWidth + 2;
    const std::vector<NativeLayoutGlyph>& glyphs = layout.Glyphs();
    // Reached with a capture when a background or a decoration has to be painted, or when the clip
    // is not one rectangle. The runs then carry the bounding box of what may be drawn.
    NativeTextCapture* capture = NativeBitmapTextCapture(bitmap);
    if (capture != nullptr)
        CaptureLaidOut(capture, layout, text, bx, by, dirX, dirY, bounds, textColour);
    // Captured glyphs are kept as text, not drawn: no pixels to reach.
    const std::vector<NativeRegionRect> visible =
        capture != nullptr ? std::vector<NativeRegionRect>() : RectsOf(drawable.get());
    // Takes the place of the clusters when the glyphs went to the capture, so the loop below does
    // nothing.
    static const std::vector<NativeLayoutCluster> kNoClusters;
    for (const NativeLayoutCluster& cluster : capture != nullptr ? kNoClusters : layout.Clusters()) {
        for (int32_t g = cluster.firstGlyph; g < cluster.firstGlyph + cluster.glyphCount; ++g) {
            const NativeLayoutGlyph& shaped = glyphs[size_t(g)];
            const double along = double(cluster.left) + double(shaped.x64) / 64.0;
            const double up = double(shaped.y64) / 64.0;
            const double penX = bx + along * dirX + up * dirY;
            const double penY = by + along * dirY - up * dirX;
            // Glyphs far outside what may be drawn are not rendered.
            if (penX < double(bounds.left) - reach || penX > double(bounds.right) + reach
                || penY < double(bounds.top) - reach || penY > double(bounds.bottom) + reach)
                continue;
            NativeGlyphCoverage glyph;
            // The pen goes over in 64ths of a pixel, so its fraction is not lost: 10.5 becomes
            // 672. A glyph that fails to render or has no area is skipped, and the rest of the
            // line is still drawn.
            if (NativeFontRenderGlyphIndex(shaped.font, shaped.glyph, std::llround(penX * 64.0),
                    std::llround(penY * 64.0), &glyph)
                && glyph.width > 0 && glyph.height > 0)
                CompositeGlyph(bitmap, visible, glyph, textColour);
        }
    }

    // The bars are painted as pixels even when the glyphs were captured, which is why the shortcut
    // above is not taken for decorated text that has a width.
    if ((description.underline != 0 || description.strikeOut != 0) && extent != 0) {
        int32_t underlineOffset = 0;
        int32_t underlineThickness = 1;
        int32_t strikeOffset = 0;
        int32_t strikeThickness = 1;
        NativeFontDecorations(font, &underlineOffset, &underlineThickness, &strikeOffset, &strikeThickness);
        if (description.underline != 0) {
            // Offsets count downwards from the baseline, and the bar spans the full extent and
            // turns with the text.
            RegionPtr bar = BaselineQuad(bx, by, dirX, dirY, 0, double(extent), underlineOffset,
                underlineOffset + underlineThickness);
            if (bar != nullptr)
                FillRegionWithin(bitmap, bar.get(), drawable.get(), textColour);
        }
        if (description.strikeOut != 0) {
            RegionPtr bar = BaselineQuad(bx, by, dirX, dirY, 0, double(extent), strikeOffset,
                strikeOffset + strikeThickness);
            if (bar != nullptr)
                FillRegionWithin(bitmap, bar.get(), drawable.get(), textColour);
        }
    }
    return true;
}

// The output of TextOut and ExtTextOut.
bool DrawRun(NativeDCRef dc, int32_t x, int32_t y, uint32_t options, const NativeRegionRect* rect,
    const uint16_t* text, int32_t count, const int32_t* dx)
{
    if (dc == nullptr || !ValidText(text, count))
        return false;
    NativeFontRef font = NativeDCGetFont(dc);
    if (font == nullptr)
        return false;
    const uint32_t align = NativeDCGetTextAlign(dc);
    NativeTextLayout& layout = ScratchLayout();
    // Only the reading direction is taken from the alignment here; where the line is placed is
    // decided in DrawLaidOut. dx goes to the layout as it is, and null means that none was given.
    if (!layout.Build(font, text, count, (align & kNativeTextAlignRtlReading) != 0 ? kNativeLayoutRtl : 0, dx))
        return false;
    return DrawLaidOut(dc, font, x, y, options, rect, layout, text);
}

} // namespace

// --- the DC's font and resolution ---

NativeFontRef NativeDCSelectFont(NativeDCRef dc, NativeFontRef font)
{
    if (dc == nullptr || font == nullptr)
        return nullptr;
    NativeDeviceContext* state = dc;
    // With no font selected yet, the stock system font is reported as the previous one, so the
    // caller has something to select back.
    NativeFontRef previous = state->font != nullptr ? state->font : NativeStockFont(NativeStockFontKind::kSystem);
    // Retained before the old font is released: when the same font is selected again, releasing
    // first could drop its last reference.
    NativeFontRetain(font);
    NativeFontRef released = state->font;
    state->font = font;
    // The previous font lives on while its creator holds it: a caller may
    // still select it back.
    NativeFontRelease(released);
    return previous;
}

NativeFontRef NativeDCGetFont(NativeDCRef dc)
{
    if (dc == nullptr)
        return nullptr;
    if (dc->font != nullptr)
        return dc->font;
    // The fallback is not stored in the DC, so it takes no reference and there is none to release
    // later.
    return NativeStockFont(NativeStockFontKind::kSystem);
}

bool NativeDCSetResolution(NativeDCRef dc, int32_t logPixelsX, int32_t logPixelsY)
{
    // Zero in the record means the screen's resolution, so values below 1 cannot be stored as a
    // resolution.
    if (dc == nullptr || logPixelsX < 1 || logPixelsY < 1)
        return false;
    dc->logPixelsX = logPixelsX;
    dc->logPixelsY = logPixelsY;
    return true;
}

void NativeDCGetResolution(NativeDCRef dc, int32_t* logPixelsX, int32_t* logPixelsY)
{
    // Each axis falls back to the screen on its own, and a null DC gets the screen's values for
    // both.
    const NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    int32_t resolutionX = screen.logPixelsX;
    int32_t resolutionY = screen.logPixelsY;
    if (dc != nullptr) {
        if (dc->logPixelsX > 0)
            resolutionX = dc->logPixelsX;
        if (dc->logPixelsY > 0)
            resolutionY = dc->logPixelsY;
    }
    if (logPixelsX != nullptr)
        *logPixelsX = resolutionX;
    if (logPixelsY != nullptr)
        *logPixelsY = resolutionY;
}

void NativeDCTextForget(NativeDCRef dc)
{
    if (dc == nullptr)
        return;
    // The field is cleared after the release, so a second call does not give up the same reference
    // twice. The DC is then back to the system font and the screen's resolution.
    NativeFontRelease(dc->font);
    dc->font = nullptr;
    dc->logPixelsX = 0;
    dc->logPixelsY = 0;
}

// --- measuring ---

bool NativeDCGetTextMetrics(NativeDCRef dc, NativeTextMetrics* out)
{
    return out != nullptr && NativeFontGetMetrics(NativeDCGetFont(dc), out);
}

bool NativeDCGetTextExtent(NativeDCRef dc, const uint16_t* text, int32_t count, int32_t* width, int32_t* height)
{
    // The limit of 0 has no effect, because the count of fitting units is not asked for.
    return NativeDCGetTextExtentEx(dc, text, count, 0, nullptr, nullptr, width, height);
}

bool NativeDCGetTextExtentEx(NativeDCRef dc, const uint16_t* text, int32_t count, int32_t maxExtent,
    int32_t* fit, int32_t* extents, int32_t* width, int32_t* height)
{
    NativeFontRef font = NativeDCGetFont(dc);
    if (font == nullptr || !ValidText(text, count))
        return false;
    NativeTextMetrics metrics;
    NativeFontGetMetrics(font, &metrics);
    NativeTextLayout& layout = ScratchLayout();
    const uint32_t flags = (NativeDCGetTextAlign(dc) & kNativeTextAlignRtlReading) != 0 ? kNativeLayoutRtl : 0;
    if (!layout.Build(font, text, count, flags))
        return false;
    // One advance for each UTF-16 unit, not for each glyph, so extents needs room for count
    // entries.
    const std::vector<int32_t>& widths = layout.UnitAdvances();
    // Summed in 64 bits and clamped only when written out, so a very long text reports INT32_MAX
    // instead of a negative width.
    int64_t sum = 0;
    int32_t fitting = 0;
    for (int32_t i = 0; i < count; ++i) {
        sum += widths[size_t(i)];
        const int32_t clamped = int32_t(std::min<int64_t>(sum, INT32_MAX));
        if (extents != nullptr)
            extents[i] = clamped;
        // Counts only an unbroken run from the start. Advances of 10, 10 and 10 with a limit of 25
        // fit two units. With 10, 20 and -15 the sums are 10, 30 and 15, and the answer stays 1
        // although the last sum is within the limit again.
        if (sum <= maxExtent && fitting == i)
            fitting = i + 1;
    }
    if (fit != nullptr)
        *fit = fitting;
    if (width != nullptr)
        *width = int32_t(std::min<int64_t>(sum, INT32_MAX));
    // The height is the font's, whatever the text, so an empty text still has a height.
    if (height != nullptr)
        *height = metrics.height;
    return true;
}

int32_t NativeDCGetUnitWidth(NativeDCRef dc, uint16_t unit)
{
    // Starts at zero so that there is a defined answer even if the call below stores nothing.
    int32_t width = 0;
    NativeFontUnitWidths(NativeDCGetFont(dc), &unit, 1, &width);
    return width;
}

// --- output ---

bool NativeDCTextOut(NativeDCRef dc, int32_t x, int32_t y, const uint16_t* text, int32_t count)
{
    return DrawRun(dc, x, y, 0, nullptr, text, count, nullptr);
}

bool NativeDCExtTextOut(NativeDCRef dc, int32_t x, int32_t y, uint32_t options, const NativeRegionRect* rect,
    const uint16_t* text, int32_t count, const int32_t* dx)
{
    return DrawRun(dc, x, y, options, rect, text, count, dx);
}

bool NativeDCDrawLayout(NativeDCRef dc, int32_t x, int32_t y, const NativeTextLayout& layout)
{
    if (dc == nullptr)
        return false;
    NativeFontRef font = NativeDCGetFont(dc);
    if (font == nullptr)
        return false;
    // The layout comes without its characters, so a text capture gets glyphs alone. Alignment,
    // metrics and decorations follow the DC's font, while each glyph is rendered with the font
    // recorded in the layout.
    return DrawLaidOut(dc, font, x, y, 0, nullptr, layout);
}
