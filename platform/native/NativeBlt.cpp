// Bit transfers of the native device contexts (rules in NativeBlt.h). Every
// transfer works in device pixels: the destination rectangle is cut to the
// destination's visible region, each destination row is mapped to its
// source row, the source pixels of the row are gathered (stretched,
// mirrored and converted between monochrome and colour) into a buffer, and
// a row function instantiated for each of the 256 operation codes combines
// pattern, source and destination.
#include "platform/native/NativeBlt.h"

#include "platform/native/NativeDCInternal.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

using namespace nativedc;

namespace {

// Pixels are 32-bit words with alpha in the top byte. Colour tests mask with kColourBits so that
// alpha cannot make two equal colours differ, while pixels written by a row function get kOpaque
// because the operation has also run over the alpha bits.
constexpr uint32_t kColourBits = 0x00FFFFFFu;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr uint32_t kBlackPixel = 0xFF000000u;

// The cast keeps bits 16 to 23 and drops whatever stands above them: 0x00CC0020 gives 0xCC.
uint8_t CodeOf(uint32_t rop)
{
    return uint8_t(rop >> 16);
}

// Minterm i of the truth table holds for P = bit 2, S = bit 1, D = bit 0.
template <uint8_t Code>
inline uint32_t Apply(uint32_t p, uint32_t s, uint32_t d)
{
    // Each set bit of Code adds one product term, and the terms work on whole words, so all bits
    // of a pixel are combined at once. Code 0xCC has bits 2, 3, 6 and 7 set, the four terms that
    // contain s, and their union is s itself. Terms of clear bits are dropped when the template is
    // instantiated.
    uint32_t r = 0;
    if constexpr ((Code & 0x01) != 0)
        r |= ~p & ~s & ~d;
    if constexpr ((Code & 0x02) != 0)
        r |= ~p & ~s & d;
    if constexpr ((Code & 0x04) != 0)
        r |= ~p & s & ~d;
    if constexpr ((Code & 0x08) != 0)
        r |= ~p & s & d;
    if constexpr ((Code & 0x10) != 0)
        r |= p & ~s & ~d;
    if constexpr ((Code & 0x20) != 0)
        r |= p & ~s & d;
    if constexpr ((Code & 0x40) != 0)
        r |= p & s & ~d;
    if constexpr ((Code & 0x80) != 0)
        r |= p & s & d;
    return r;
}

// Combines count destination pixels with the gathered source pixels (null
// when not used) and the pattern row (eight pixels, null when not used;
// phase is the first pixel's column in it).
using RowFunction = void (*)(uint32_t* destination, const uint32_t* source, const uint32_t* pattern,
    int32_t phase, int32_t count);

// A null row is read as zeros, which cannot change the result as long as the caller passes null
// only for an operand that Code does not depend on. The & 7 repeats the pattern row every eight
// pixels, and each destination pixel is read before it is replaced.
template <uint8_t Code>
void CombineRow(uint32_t* destination, const uint32_t* source, const uint32_t* pattern, int32_t phase,
    int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pattern != nullptr ? pattern[(phase + i) & 7] : 0;
        const uint32_t s = source != nullptr ? source[i] : 0;
        destination[i] = (Apply<Code>(p, s, destination[i]) & kColourBits) | kOpaque;
    }
}

// Entry i holds the instantiation for code i, so the code byte indexes the table directly and the
// choice of operation is made once per transfer instead of once per pixel.
template <size_t... Codes>
constexpr std::array<RowFunction, 256> MakeRowFunctions(std::index_sequence<Codes...>)
{
    return {&CombineRow<uint8_t(Codes)>...};
}

constexpr std::array<RowFunction, 256> kRowFunctions = MakeRowFunctions(std::make_index_sequence<256>());

// The pixels from corner to corner + size, as a low edge and a positive
// length.
void Normalise(int64_t corner, int64_t size, int64_t* low, int64_t* length)
{
    *low = size < 0 ? corner + size : corner;
    *length = size < 0 ? -size : size;
}

// The source index under destination index k of n, for a source of m.
int64_t SourceIndex(int64_t k, int64_t n, int64_t m, bool mirror)
{
    // Mirroring turns the destination index round before it is scaled, so one formula serves both
    // directions.
    if (mirror)
        k = n - 1 - k;
    // This is the centre rule (k + 1/2) * m / n in whole numbers. For n = 4 and m = 2, k = 0 to 3
    // gives 0, 0, 1, 1, or 1, 1, 0, 0 when mirrored; for n = m it gives k back. With k in [0, n)
    // the result stays in [0, m); n must not be zero, which the callers check beforehand.
    return int64_t((__int128(2 * k + 1) * m) / (__int128(2) * n));
}

// Device coordinates are computed in 64 bits and must be brought into the range of region
// coordinates before they are narrowed to 32.
int32_t Clamp(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, -kNativeRegionCoordinateLimit, kNativeRegionCoordinateLimit));
}

// The edges are clamped one by one, after the sum, so a rectangle wholly beyond the limit
// collapses to an empty one. Only the region is clamped: callers go on mapping to the source from
// the unclamped left and top, so the cut does not shift the image.
RegionPtr DeviceRect(int64_t left, int64_t top, int64_t width, int64_t height)
{
    return RegionPtr(NativeRegionCreateRect(Clamp(left), Clamp(top), Clamp(left + width), Clamp(top + height)));
}

// Used on monochrome sources: any pixel whose colour bits are not all set counts as black.
bool IsWhite(uint32_t pixel)
{
    return (pixel & kColourBits) == kColourBits;
}

// The monochrome pixel nearest a colour.
uint32_t ToMonochrome(uint32_t pixel)
{
    // The components are summed unweighted. Grey 0x808080 gives 3 * 128 = 384 and becomes white;
    // 0x7F7F7F gives 381 and becomes black.
    const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 384 ? kWhitePixel : kBlackPixel;
}

// The eight-by-eight pattern of the brush as pixels; false when it paints
// nothing.
bool PatternPixels(NativeDCRef dc, uint32_t pixels[64])
{
    // The colours come from the DC at the time of the call, so a change of text or back colour
    // shows in the next transfer. The DC must have a bitmap, which Transfer has checked by then.
    const NativeBrushRef brush = dc->brush;
    if (brush == nullptr || brush->paint.kind == NativePaintKind::kNone)
        return false;
    const NativePaint& paint = brush->paint;
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t col = 0; col < 8; ++col) {
            // Bit 7 of a row byte is the leftmost column.
            const bool bit = ((paint.rows[row] >> (7 - col)) & 1) != 0;
            // Kinds other than hatch and pattern ignore the bit and use the brush colour
            // throughout. In a pattern, set bits take the back colour and clear bits the text
            // colour, the same assignment that Transfer makes for white and black pixels of a
            // monochrome source.
            NativeColor colour = paint.colour;
            if (paint.kind == NativePaintKind::kHatch)
                colour = bit ? paint.colour : dc->backColor;
            else if (paint.kind == NativePaintKind::kPattern)
                colour = bit ? dc->backColor : dc->textColor;
            uint32_t pixel = NativeColorToPixel(colour);
            if (dc->bitmap->monochrome)
                pixel = ToMonochrome(pixel);
            pixels[row * 8 + col] = pixel;
        }
    }
    return true;
}

// kRop combines by the operation code; kTransparent always reads the source, never the pattern,
// and skips pixels of the key colour.
enum class TransferKind {
    kRop,
    kTransparent,
};

// The public functions fill this by position, so a change in the order of the fields must be made
// in each of their initialisers too. Positions are logical, and sizes keep their signs because
// Transfer derives mirroring from them.
struct TransferArgs {
    NativeDCRef destination;
    int32_t x, y, width, height;
    NativeDCRef source;
    int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    uint32_t rop;
    TransferKind kind;
    NativeColor transparent;
};

// All checks, the clip and the choice of row function come first; then each visible rectangle is
// drawn row by row. A destination that is entirely clipped away has no rectangles and still
// answers true.
bool Transfer(const TransferArgs& a)
{
    NativeDCRef dst = a.destination;
    if (dst == nullptr || dst->bitmap == nullptr || a.width == 0 || a.height == 0)
        return false;
    const uint8_t code = CodeOf(a.rop);
    const bool usesSource = a.kind == TransferKind::kTransparent || NativeRop3UsesSource(a.rop);
    const bool usesPattern = a.kind == TransferKind::kRop && NativeRop3UsesPattern(a.rop);
    // The source arguments are checked only when they are read, which lets NativeDCPatBlt pass a
    // null source and zero sizes.
    if (usesSource && (a.source == nullptr || a.source->bitmap == nullptr || a.sourceWidth == 0
            || a.sourceHeight == 0))
        return false;
    uint32_t pattern[64];
    if (usesPattern && !PatternPixels(dst, pattern))
        return false;

    int64_t dl = 0, dw = 0, dt = 0, dh = 0;
    // The 64-bit sums keep origin and size from overflowing, including the negation of the
    // smallest 32-bit size. x = 10 with width -4 gives dl = 6 and dw = 4, the pixels 6 to 9.
    Normalise(int64_t(a.x) + dst->originX, a.width, &dl, &dw);
    Normalise(int64_t(a.y) + dst->originY, a.height, &dt, &dh);
    int64_t sl = 0, sw = 1, st = 0, sh = 1;
    bool mirrorX = false, mirrorY = false;
    if (usesSource) {
        Normalise(int64_t(a.sourceX) + a.source->originX, a.sourceWidth, &sl, &sw);
        Normalise(int64_t(a.sourceY) + a.source->originY, a.sourceHeight, &st, &sh);
        // Two negative sizes cancel out: the image is mirrored only when exactly one of the pair
        // is negative.
        mirrorX = (a.width < 0) != (a.sourceWidth < 0);
        mirrorY = (a.height < 0) != (a.sourceHeight < 0);
    }
    RegionPtr area = VisibleRegion(dst);
    RegionPtr rect = DeviceRect(dl, dt, dw, dh);
    if (area == nullptr || rect == nullptr
        || !NativeRegionCombine(area.get(), area.get(), rect.get(), NativeRegionMode::kAnd))
        return false;
    const std::vector<NativeRegionRect> rects = RectsOf(area.get());

    NativeBitmap* to = dst->bitmap;
    const NativeBitmap* from = usesSource ? a.source->bitmap : nullptr;
    // A copy within one bitmap reads the pixels as they were.
    std::vector<uint32_t> snapshot;
    const uint32_t* fromPixels = nullptr;
    try {
        if (from == to)
            snapshot = from->pixels;
        // Without the snapshot an overlapping copy would pick up pixels that earlier rows had
        // already replaced. The pointer stays valid because the snapshot is not resized
        // afterwards.
        fromPixels = from == nullptr ? nullptr : from == to ? snapshot.data() : from->pixels.data();
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool monoToColour = from != nullptr && from->monochrome && !to->monochrome;
    const bool colourToMono = from != nullptr && !from->monochrome && to->monochrome;
    const uint32_t textPixel = NativeColorToPixel(dst->textColor);
    const uint32_t backPixel = NativeColorToPixel(dst->backColor);
    // For colour to monochrome the source DC's back colour decides what is white, whereas the text
    // and back pixels above belong to the destination DC.
    const uint32_t sourceBack = usesSource ? NativeColorToPixel(a.source->backColor) & kColourBits : 0;
    const uint32_t key = NativeColorToPixel(a.transparent) & kColourBits;
    // Only the code byte is compared, so the low 16 bits do not matter. A plain copy bypasses the
    // row function, which would force alpha to opaque.
    const bool plainCopy = a.kind == TransferKind::kRop && code == CodeOf(kNativeRopSrcCopy);
    const RowFunction combine = kRowFunctions[code];
    // Same-size copies without conversion read the source rows in place.
    const bool direct = usesSource && sw == dw && !mirrorX && !monoToColour && !colourToMono;

    std::vector<int64_t> columns;
    std::vector<uint32_t> gathered;
    for (const NativeRegionRect& r : rects) {
        const int32_t count = r.right - r.left;
        int32_t first = 0;
        int32_t last = count;   // the source columns of [first, last) are on the source bitmap
        try {
            columns.resize(size_t(count));
            gathered.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (usesSource) {
            // The column map is the same for every row of the rectangle, so it is built once. The
            // index counts from dl, the unclipped edge, so that clipping does not change which
            // source pixel a column gets.
            for (int32_t i = 0; i < count; ++i)
                columns[size_t(i)] = sl + SourceIndex(r.left + i - dl, dw, sw, mirrorX);
            // The columns only rise, or only fall when mirrored, so those outside the source lie
            // at the two ends and trimming there is enough. An unscaled copy with sl = -2 and
            // r.left = dl starts with columns -2, -1, 0 and gets first = 2.
            while (first < count && (columns[size_t(first)] < 0 || columns[size_t(first)] >= from->width))
                ++first;
            while (last > first && (columns[size_t(last - 1)] < 0 || columns[size_t(last - 1)] >= from->width))
                --last;
            if (first >= last)
                continue;
        }
        // Called before any pixel of these rows changes, as blending and scrolling do before their
        // own writes.
        ForgetPlainRows(to, r.top, r.bottom);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            // out points at the first column that has a source pixel, not at r.left; the n pixels
            // from there are the ones this row may write.
            uint32_t* out = to->pixels.data() + size_t(y) * size_t(to->width) + r.left + first;
            const int32_t n = last - first;
            const uint32_t* sourceRow = nullptr;
            if (usesSource) {
                const int64_t sy = st + SourceIndex(y - dt, dh, sh, mirrorY);
                if (sy < 0 || sy >= from->height)
                    continue;
                const uint32_t* fromLine = fromPixels + size_t(sy) * size_t(from->width);
                if (direct) {
                    sourceRow = fromLine + columns[size_t(first)];
                } else {
                    // Gathered straight into the destination for a plain copy.
                    uint32_t* into = plainCopy ? out - first : gathered.data();
                    // i counts from r.left while out already starts at first, hence the out -
                    // first above: with first = 2, into[2] is out[0].
                    for (int32_t i = first; i < last; ++i) {
                        uint32_t pixel = fromLine[columns[size_t(i)]];
                        if (monoToColour)
                            pixel = IsWhite(pixel) ? backPixel : textPixel;
                        else if (colourToMono)
                            pixel = (pixel & kColourBits) == sourceBack ? kWhitePixel : kBlackPixel;
                        into[i] = pixel;
                    }
                    // The loop above has already written the destination pixels.
                    if (plainCopy)
                        continue;
                    sourceRow = gathered.data() + first;
                }
            }
            // The key is compared with the pixel after any monochrome conversion and without its
            // alpha. Pixels that pass are stored with the alpha they have, not forced to opaque.
            if (a.kind == TransferKind::kTransparent) {
                for (int32_t i = 0; i < n; ++i) {
                    if ((sourceRow[i] & kColourBits) != key)
                        out[i] = sourceRow[i];
                }
            } else if (plainCopy) {
                // The two ranges cannot overlap, because a source in the same bitmap is read from
                // the snapshot.
                std::memcpy(out, sourceRow, size_t(n) * sizeof(uint32_t));
            } else {
                // Row and column are taken modulo 8 from device coordinates, not from the
                // rectangle's corner, so neighbouring fills join without a seam: a run starting at
                // device column 13 begins at pattern column 5.
                combine(out, sourceRow, usesPattern ? pattern + (y & 7) * 8 : nullptr, (r.left + first) & 7, n);
            }
        }
    }
    return true;
}

} // namespace

// The run-time counterpart of Apply, looping over the code's set bits. It works on all 32 bits and
// does not force alpha. Code 0x88 has bits 3 and 7, giving (~P & S & D) | (P & S & D), which is S
// & D.
uint32_t NativeRop3Apply(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination)
{
    const uint8_t code = CodeOf(rop);
    uint32_t r = 0;
    for (int32_t i = 0; i < 8; ++i) {
        if (((code >> i) & 1) == 0)
            continue;
        r |= ((i & 4) != 0 ? pattern : ~pattern) & ((i & 2) != 0 ? source : ~source)
            & ((i & 1) != 0 ? destination : ~destination);
    }
    return r;
}

bool NativeRop3UsesSource(uint32_t rop)
{
    const uint8_t code = CodeOf(rop);
    // S is bit 1 of the table index, so 0x33 selects the entries with S = 0 and the shift by 2
    // brings their S = 1 partners to the same places. Any difference means that S matters: 0xCC
    // compares 0x33 with 0x00 and reads the source, 0xF0 compares 0x30 with 0x30 and does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

bool NativeRop3UsesPattern(uint32_t rop)
{
    const uint8_t code = CodeOf(rop);
    // P is bit 2 of the index, so the high four bits are the P = 1 half and the low four the P = 0
    // half. 0xF0 compares F with 0 and uses the pattern; 0xCC has equal halves and does not.
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// --- monochrome bitmaps ---

NativeBitmapRef NativeBitmapCreateMonochrome(int32_t width, int32_t height)
{
    // Only the flag sets it apart: a monochrome bitmap still stores 32-bit pixels, so transfers
    // address both kinds alike.
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap != nullptr)
        bitmap->monochrome = true;
    return bitmap;
}

bool NativeBitmapIsMonochrome(NativeBitmapRef bitmap)
{
    return bitmap != nullptr && bitmap->monochrome;
}

// --- transfers ---

bool NativeDCPatBlt(NativeDCRef dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    if (NativeRop3UsesSource(rop))
        return false;
    return Transfer({dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, TransferKind::kRop, 0});
}

bool NativeDCBitBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, uint32_t rop)
{
    // The same sizes go in for both sides, so nothing is stretched, and a negative size has the
    // same sign on both and does not mirror.
    return Transfer({destination, x, y, width, height, source, sourceX, sourceY, width, height, rop,
        TransferKind::kRop, 0});
}

bool NativeDCStretchBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop)
{
    return Transfer({destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop,
        TransferKind::kRop, 0});
}

bool NativeDCTransparentBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    NativeColor transparent)
{
    // With only positive sizes admitted, this copy can stretch but never mirrors.
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    return Transfer({destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
        kNativeRopSrcCopy, TransferKind::kTransparent, transparent});
}

// --- alpha blending on pixman ---

namespace {

// Drops the reference received at creation. The pixel memory belongs to the bitmap or vector that
// was wrapped and is not freed here.
struct ImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using ImagePtr = std::unique_ptr<pixman_image_t, ImageDeleter>;

// pixman takes the stride in bytes and uses the pixels in place, so the buffer must outlive the
// image and must not be reallocated meanwhile. A failed creation gives a null pointer, which the
// caller checks.
ImagePtr WrapPixels(pixman_format_code_t format, int32_t width, int32_t height, uint32_t* pixels)
{
    return ImagePtr(pixman_image_create_bits(format, width, height, pixels, width * int32_t(sizeof(uint32_t))));
}

} // namespace

// The source is either wrapped as it is or gathered into a buffer the size of the visible bounds;
// pixman then composites it over the destination bitmap under a clip made from the visible region.
bool NativeDCAlphaBlend(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    const NativeBlendFunction& blend)
{
    if (destination == nullptr || destination->bitmap == nullptr || destination->bitmap->monochrome
        || source == nullptr || source->bitmap == nullptr || width <= 0 || height <= 0 || sourceWidth <= 0
        || sourceHeight <= 0 || blend.operation != kNativeBlendOver)
        return false;
    NativeBitmap* to = destination->bitmap;
    NativeBitmap* from = source->bitmap;
    const int64_t dl = int64_t(x) + destination->originX;
    const int64_t dt = int64_t(y) + destination->originY;
    const int64_t sl = int64_t(sourceX) + source->originX;
    const int64_t st = int64_t(sourceY) + source->originY;
    const bool stretched = width != sourceWidth || height != sourceHeight;
    RegionPtr area = VisibleRegion(destination);
    RegionPtr rect = DeviceRect(dl, dt, width, height);
    if (area == nullptr || rect == nullptr
        || !NativeRegionCombine(area.get(), area.get(), rect.get(), NativeRegionMode::kAnd))
        return false;
    // Being clipped away entirely counts as success, as in Transfer.
    if (NativeRegionIsEmpty(area.get()))
        return true;
    const NativeRegionRect bounds = NativeRegionBounds(area.get());
    const int32_t boundsWidth = bounds.right - bounds.left;
    const int32_t boundsHeight = bounds.bottom - bounds.top;
    const bool perPixel = (blend.alphaFormat & kNativeBlendSourceAlpha) != 0;

    // The source as pixman reads it: the bitmap itself when it is neither
    // stretched nor the destination, else the pixels under the visible
    // bounds gathered by the stretch rule (transparent where the source
    // pixel lies outside the source bitmap).
    std::vector<uint32_t> gathered;
    // Declared after the gathered buffer so that the image is released before the memory it points
    // to.
    ImagePtr src;
    int32_t srcX = 0;
    int32_t srcY = 0;
    try {
        // Blending within one bitmap also goes through the buffer, since pixman would otherwise
        // read pixels that it is overwriting.
        if (stretched || from == to) {
            // A zero pixel is fully transparent in premultiplied form, so OVER leaves the
            // destination unchanged wherever the loops below skip a source pixel.
            gathered.assign(size_t(boundsWidth) * size_t(boundsHeight), 0);
            std::vector<int64_t> columns(static_cast<size_t>(boundsWidth));
            for (int32_t i = 0; i < boundsWidth; ++i)
                columns[size_t(i)] = sl + SourceIndex(bounds.left + i - dl, width, sourceWidth, false);
            for (int32_t j = 0; j < boundsHeight; ++j) {
                const int64_t sy = st + SourceIndex(bounds.top + j - dt, height, sourceHeight, false);
                if (sy < 0 || sy >= from->height)
                    continue;
                const uint32_t* line = from->pixels.data() + size_t(sy) * size_t(from->width);
                uint32_t* out = gathered.data() + size_t(j) * size_t(boundsWidth);
                for (int32_t i = 0; i < boundsWidth; ++i) {
                    const int64_t sx = columns[size_t(i)];
                    if (sx >= 0 && sx < from->width)
                        out[i] = perPixel ? line[sx] : line[sx] | kOpaque;
                }
            }
            src = WrapPixels(PIXMAN_a8r8g8b8, boundsWidth, boundsHeight, gathered.data());
        } else {
            const int64_t shiftX = sl - dl;
            const int64_t shiftY = st - dt;
            // This bound also keeps the narrowing to srcX and srcY below within 32 bits.
            if (std::abs(shiftX) > kNativeRegionCoordinateLimit || std::abs(shiftY) > kNativeRegionCoordinateLimit)
                return true;   // the source lies far beyond its bitmap: nothing to draw
            src = WrapPixels(perPixel ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, from->width, from->height,
                from->pixels.data());
            // The source position that falls on the corner of the bounds: with dl = 100, sl = 30
            // and bounds.left = 110 the shift is -70 and srcX is 40. It may lie outside the
            // bitmap, where pixman reads transparent pixels by default.
            srcX = int32_t(bounds.left + shiftX);
            srcY = int32_t(bounds.top + shiftY);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    ImagePtr dst = WrapPixels(PIXMAN_a8r8g8b8, to->width, to->height, to->pixels.data());
    ImagePtr mask;
    if (blend.constantAlpha != 255) {
        // Multiplying by 257 widens 8 bits to pixman's 16 exactly: 255 becomes 65535 and 128
        // becomes 32896. At 255 no mask is made, as it would scale by one.
        const pixman_color_t alpha = {0, 0, 0, uint16_t(blend.constantAlpha * 257)};
        mask.reset(pixman_image_create_solid_fill(&alpha));
    }
    if (src == nullptr || dst == nullptr || (blend.constantAlpha != 255 && mask == nullptr))
        return false;

    std::vector<pixman_box32_t> boxes;
    try {
        for (const NativeRegionRect& r : RectsOf(area.get()))
            boxes.push_back({r.left, r.top, r.right, r.bottom});
    } catch (const std::bad_alloc&) {
        return false;
    }
    pixman_region32_t clip;
    const bool clipped = pixman_region32_init_rects(&clip, boxes.data(), int(boxes.size()))
        && pixman_image_set_clip_region32(dst.get(), &clip);
    // The image keeps its own copy of the clip region, so this one can be released before
    // compositing, and on the failure path too.
    pixman_region32_fini(&clip);
    if (!clipped)
        return false;
    ForgetPlainRows(to, bounds.top, bounds.top + boundsHeight);
    // The rectangle composited is the whole bounds; the clip keeps parts outside the visible
    // region untouched. The mask is a solid fill, so its offset does not matter.
    pixman_image_composite32(PIXMAN_OP_OVER, src.get(), mask.get(), dst.get(), srcX, srcY, 0, 0, bounds.left,
        bounds.top, boundsWidth, boundsHeight);
    return true;
}

// --- scrolling ---

bool NativeDCScroll(NativeDCRef dc, int32_t dx, int32_t dy, const NativeRegionRect* scroll,
    const NativeRegionRect* clip, NativeRegionRef update, NativeRegionRect* updateRect)
{
    if (dc == nullptr || dc->bitmap == nullptr)
        return false;
    NativeBitmap* bitmap = dc->bitmap;
    auto logicalRect = [dc](const NativeRegionRect& r) {
        return RegionPtr(NativeRegionCreateRect(Clamp(int64_t(r.left) + dc->originX),
            Clamp(int64_t(r.top) + dc->originY), Clamp(int64_t(r.right) + dc->originX),
            Clamp(int64_t(r.bottom) + dc->originY)));
    };
    // Without a scroll rectangle the area is the bitmap itself, already in device pixels, so no
    // origin is added.
    RegionPtr area = scroll != nullptr ? logicalRect(*scroll)
                                       : RegionPtr(NativeRegionCreateRect(0, 0, bitmap->width, bitmap->height));
    RegionPtr limit = clip != nullptr ? logicalRect(*clip) : RegionPtr(NativeRegionCreateCopy(area.get()));
    RegionPtr visible = VisibleRegion(dc);
    RegionPtr moved(NativeRegionCreateEmpty());
    // The order matters: the area is cut to the visible region before the offset, so that only
    // visible pixels serve as sources, and again to limit and visible after it, so that only
    // permitted ones are written. Scrolling columns 0 to 100 (end excluded) by dx = 10 gives 10 to
    // 110, cut back to 10 to 100.
    if (area == nullptr || limit == nullptr || visible == nullptr || moved == nullptr
        || !NativeRegionCombine(area.get(), area.get(), limit.get(), NativeRegionMode::kAnd)
        || !NativeRegionCombine(moved.get(), area.get(), visible.get(), NativeRegionMode::kAnd)
        || !NativeRegionOffset(moved.get(), dx, dy)
        || !NativeRegionCombine(moved.get(), moved.get(), limit.get(), NativeRegionMode::kAnd)
        || !NativeRegionCombine(moved.get(), moved.get(), visible.get(), NativeRegionMode::kAnd))
        return false;
    std::vector<uint32_t> snapshot;
    try {
        // Source and target usually overlap; reading from a copy makes the order of rectangles and
        // rows irrelevant.
        snapshot = bitmap->pixels;
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const NativeRegionRect& r : RectsOf(moved.get())) {
        ForgetPlainRows(bitmap, r.top, r.bottom);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            // Stepping back by (dx, dy) stays inside the bitmap because each moved pixel came from
            // the visible region before the offset.
            const uint32_t* from = snapshot.data() + size_t(y - dy) * size_t(bitmap->width) + (r.left - dx);
            std::memcpy(bitmap->pixels.data() + size_t(y) * size_t(bitmap->width) + r.left, from,
                size_t(r.right - r.left) * sizeof(uint32_t));
        }
    }
    RegionPtr rest(NativeRegionCreateEmpty());
    // Besides the strip uncovered by the move, this holds pixels whose source was not visible and
    // pixels that are themselves hidden. In the example above it is columns 0 to 10.
    if (rest == nullptr || !NativeRegionCombine(rest.get(), area.get(), moved.get(), NativeRegionMode::kDiff))
        return false;
    if (update != nullptr && !NativeRegionCombine(update, rest.get(), nullptr, NativeRegionMode::kCopy))
        return false;
    if (updateRect != nullptr) {
        NativeRegionRect b = NativeRegionBounds(rest.get());
        // The bounds of an empty region are passed on unshifted; taking off the origin would turn
        // them into a meaningless position.
        if (!NativeRegionIsEmpty(rest.get()))
            b = {b.left - dc->originX, b.top - dc->originY, b.right - dc->originX, b.bottom - dc->originY};
        *updateRect = b;
    }
    return true;
}
