// The objects of the native device contexts: bitmaps of ARGB pixels, pens,
// brushes and the stock objects (reference counted as NativeDCInternal.h
// says). A bitmap's pixels are allocated once and never move.
#include "platform/native/NativeDCInternal.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// NativeBrushCreateHatch indexes this table with the number of the NativeHatch kind, so the lines
// must stay in the order of that enumeration.
constexpr uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},   // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},   // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},   // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},   // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},   // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},   // diagonal cross
};

// Keeps only the low 24 bits of the colour: 0xFF123456 is stored as 0x123456. The eight rows are
// copied, so the caller's array need not outlive the call; without rows they stay zero.
NativePaint MakePaint(NativePaintKind kind, NativeColor colour, const uint8_t* rows = nullptr)
{
    NativePaint paint;
    paint.kind = kind;
    paint.colour = colour & 0xFFFFFF;
    if (rows != nullptr)
        std::memcpy(paint.rows, rows, 8);
    return paint;
}

NativePaint SolidPaint(NativeColor colour)
{
    return MakePaint(NativePaintKind::kSolid, colour);
}

// The stock flag makes Retain and Release pass the object by. Without it, a surplus Release would
// delete memory that belongs to the static table.
NativeBrush MakeStockBrush(NativePaint paint)
{
    NativeBrush brush;
    brush.stock = true;
    brush.paint = paint;
    return brush;
}

NativePen MakeStockPen(NativePaint paint)
{
    NativePen pen;
    pen.stock = true;
    pen.width = 1;
    pen.paint = paint;
    return pen;
}

// NativeStockBrush turns its kind into an index here, so the order must follow
// NativeStockBrushKind. The last entry has the default paint, which paints nothing.
NativeBrush gStockBrushes[] = {
    MakeStockBrush(SolidPaint(0xFFFFFF)),
    MakeStockBrush(SolidPaint(0xC0C0C0)),
    MakeStockBrush(SolidPaint(0x808080)),
    MakeStockBrush(SolidPaint(0x404040)),
    MakeStockBrush(SolidPaint(0x000000)),
    MakeStockBrush(NativePaint()),
};

// Ordered by NativeStockPenKind, as the brushes are by theirs; the last pen draws nothing.
NativePen gStockPens[] = {
    MakeStockPen(SolidPaint(0xFFFFFF)),
    MakeStockPen(SolidPaint(0x000000)),
    MakeStockPen(NativePaint()),
};

// The stock object of a kind; null for a kind outside the table.
template <typename Object, size_t Count>
Object* StockObject(Object (&table)[Count], int32_t index)
{
    // Count comes from the array itself, so an added entry needs no change here. With the three
    // pens, index 2 gives the last one and index 3 gives null.
    return index >= 0 && index < int32_t(Count) ? &table[index] : nullptr;
}

NativeBrushRef NewBrush(const NativePaint& paint)
{
    auto* brush = new (std::nothrow) NativeBrush;
    // When memory is short the null goes back to the caller, and no creation function throws.
    if (brush != nullptr)
        brush->paint = paint;
    return brush;
}

bool InBitmap(NativeBitmapRef bitmap, int32_t x, int32_t y)
{
    return bitmap != nullptr && x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height;
}

} // namespace

// --- bitmaps ---

NativeBitmapRef NativeBitmapCreate(int32_t width, int32_t height)
{
    // Both sides are checked before anything is allocated, so a bitmap that exists has at least
    // one pixel.
    if (width < 1 || height < 1 || width > kNativeBitmapMaxSide || height > kNativeBitmapMaxSide)
        return nullptr;
    std::unique_ptr<NativeBitmap> bitmap(new (std::nothrow) NativeBitmap);
    if (bitmap == nullptr)
        return nullptr;
    try {
        // A row at a time, copied: filling the whole in one would go through
        // std::fill, of which the test build's program may be given an
        // unoptimised copy that sets one pixel at a time.
        const std::vector<uint32_t> row(size_t(width), 0xFF000000u);
        // Reserving the full size first means the inserts below never reallocate, and a shortage
        // of memory shows before any row is copied.
        bitmap->pixels.reserve(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            bitmap->pixels.insert(bitmap->pixels.end(), row.begin(), row.end());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The size is set only once the pixels exist. On the failure path above, the unique_ptr frees
    // the half-made bitmap.
    bitmap->width = width;
    bitmap->height = height;
    // The caller takes over the one reference that a new object starts with.
    return bitmap.release();
}

void NativeBitmapDelete(NativeBitmapRef bitmap)
{
    // Gives up the creator's reference only: a bitmap that a DC still has selected lives until
    // that DC lets go of it.
    nativedc::Release(bitmap);
}

int32_t NativeBitmapWidth(NativeBitmapRef bitmap)
{
    return bitmap != nullptr ? bitmap->width : 0;
}

int32_t NativeBitmapHeight(NativeBitmapRef bitmap)
{
    return bitmap != nullptr ? bitmap->height : 0;
}

uint32_t* NativeBitmapPixels(NativeBitmapRef bitmap)
{
    if (bitmap == nullptr)
        return nullptr;
    // The caller may write anywhere through the pointer, so every row is forgotten now, not when
    // it writes. NativeBitmapFill marks rows as known again, so fetch the pointer anew before
    // writing after a fill.
    nativedc::ForgetPlainRows(bitmap, 0, bitmap->height);
    return bitmap->pixels.data();
}

const uint32_t* NativeBitmapReadPixels(NativeBitmapRef bitmap)
{
    // A const pointer cannot change the pixels, so the known plain rows stay known.
    return bitmap != nullptr ? bitmap->pixels.data() : nullptr;
}

void NativeBitmapTrackPlainRows(NativeBitmapRef bitmap, bool track)
{
    // A non-empty plainKnown is the sign that tracking is on. Asking for the state the bitmap is
    // already in changes nothing, so the rows known so far are kept.
    if (bitmap == nullptr || track == !bitmap->plainKnown.empty())
        return;
    if (!track) {
        bitmap->plainKnown = {};
        bitmap->plainPixels = {};
        return;
    }
    try {
        // All rows start as unknown, since nothing has looked at their pixels. plainKnown comes
        // last because it is what switches tracking on, and by then plainPixels has its full size.
        bitmap->plainPixels.assign(size_t(bitmap->height), 0);
        bitmap->plainKnown.assign(size_t(bitmap->height), 0);
    } catch (const std::bad_alloc&) {
        // Without room the bitmap keeps no track: every fill is done.
        bitmap->plainKnown = {};
        bitmap->plainPixels = {};
    }
}

bool NativeBitmapRowIsPlain(NativeBitmapRef bitmap, int32_t row, uint32_t* pixel)
{
    // On false, pixel is left as it was, so callers must test the result before using it.
    if (bitmap == nullptr || bitmap->plainKnown.empty() || row < 0 || row >= bitmap->height
        || bitmap->plainKnown[size_t(row)] == 0)
        return false;
    *pixel = bitmap->plainPixels[size_t(row)];
    return true;
}

uint32_t NativeBitmapGetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y)
{
    // Pixels lie row after row without gaps: in a bitmap 10 wide, (3, 2) is element 2 * 10 + 3 =
    // 23. A point outside, or a null bitmap, reads as 0.
    return InBitmap(bitmap, x, y) ? bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] : 0;
}

void NativeBitmapSetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y, uint32_t pixel)
{
    if (!InBitmap(bitmap, x, y))
        return;
    bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] = pixel;
    // One pixel is enough to make the row unknown, even when it is written with the value it
    // already had.
    nativedc::ForgetPlainRows(bitmap, y, y + 1);
}

void NativeBitmapFill(NativeBitmapRef bitmap, uint32_t pixel)
{
    if (bitmap == nullptr || bitmap->pixels.empty())
        return;
    (void)pixman_fill(bitmap->pixels.data(), bitmap->width, 32, 0, 0, bitmap->width, bitmap->height,
        pixel);   // the bitmap's own bounds: it cannot fail
    // The fill reached every column, so each row is now known to hold this pixel, whatever was
    // known before.
    if (!bitmap->plainKnown.empty()) {
        std::fill(bitmap->plainPixels.begin(), bitmap->plainPixels.end(), pixel);
        std::fill(bitmap->plainKnown.begin(), bitmap->plainKnown.end(), uint8_t(1));
    }
}

// --- stock objects ---

NativeBrushRef NativeStockBrush(NativeStockBrushKind kind)
{
    return StockObject(gStockBrushes, int32_t(kind));
}

NativePenRef NativeStockPen(NativeStockPenKind kind)
{
    return StockObject(gStockPens, int32_t(kind));
}

// --- brushes ---

NativeBrushRef NativeBrushCreateSolid(NativeColor colour)
{
    return NewBrush(SolidPaint(colour));
}

NativeBrushRef NativeBrushCreateHatch(NativeHatch kind, NativeColor colour)
{
    const int32_t index = int32_t(kind);
    // Must agree with the number of lines in kHatchRows, which is indexed right after.
    if (index < 0 || index > 5)
        return nullptr;
    return NewBrush(MakePaint(NativePaintKind::kHatch, colour, kHatchRows[index]));
}

NativeBrushRef NativeBrushCreatePattern(const uint8_t rows[8])
{
    // The colour is left at 0 because a pattern takes its two colours from the DC when it paints.
    return rows != nullptr ? NewBrush(MakePaint(NativePaintKind::kPattern, 0, rows)) : nullptr;
}

void NativeBrushDelete(NativeBrushRef brush)
{
    nativedc::Release(brush);
}

// --- pens ---

NativePenRef NativePenCreate(int32_t width, NativeColor colour, const uint8_t* patternRows,
    NativeLineCap cap, NativeLineJoin join)
{
    auto* pen = new (std::nothrow) NativePen;
    if (pen == nullptr)
        return nullptr;
    // A pen is at least one pixel wide: widths 0 and -3 both become 1.
    pen->width = width < 1 ? 1 : width;
    // Pattern rows win over the colour, which is then ignored.
    pen->paint = patternRows != nullptr ? MakePaint(NativePaintKind::kPattern, 0, patternRows) : SolidPaint(colour);
    pen->cap = cap;
    pen->join = join;
    return pen;
}

void NativePenDelete(NativePenRef pen)
{
    nativedc::Release(pen);
}
