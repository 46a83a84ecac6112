// The objects of the native device contexts: bitmaps of ARGB pixels, pens,
// brushes and the stock objects, with their reference counts. A bitmap's
// pixels are allocated once and never move.
#include "platform/native/NativeDCInternal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},   // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},   // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},   // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},   // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},   // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},   // diagonal cross
};

NativePaint SolidPaint(NativeColor colour)
{
    NativePaint paint;
    paint.kind = NativePaintKind::kSolid;
    paint.colour = colour & 0xFFFFFF;
    return paint;
}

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

NativeBrush gStockBrushes[] = {
    MakeStockBrush(SolidPaint(0xFFFFFF)),
    MakeStockBrush(SolidPaint(0xC0C0C0)),
    MakeStockBrush(SolidPaint(0x808080)),
    MakeStockBrush(SolidPaint(0x404040)),
    MakeStockBrush(SolidPaint(0x000000)),
    MakeStockBrush(NativePaint()),
};

NativePen gStockPens[] = {
    MakeStockPen(SolidPaint(0xFFFFFF)),
    MakeStockPen(SolidPaint(0x000000)),
    MakeStockPen(NativePaint()),
};

} // namespace

// --- reference counts ---

namespace nativedc {

void RetainBitmap(NativeBitmapRef bitmap)
{
    if (bitmap != nullptr)
        ++bitmap->refs;
}

void ReleaseBitmap(NativeBitmapRef bitmap)
{
    if (bitmap != nullptr && --bitmap->refs <= 0)
        delete bitmap;
}

void RetainPen(NativePenRef pen)
{
    if (pen != nullptr && !pen->stock)
        ++pen->refs;
}

void ReleasePen(NativePenRef pen)
{
    if (pen != nullptr && !pen->stock && --pen->refs <= 0)
        delete pen;
}

void RetainBrush(NativeBrushRef brush)
{
    if (brush != nullptr && !brush->stock)
        ++brush->refs;
}

void ReleaseBrush(NativeBrushRef brush)
{
    if (brush != nullptr && !brush->stock && --brush->refs <= 0)
        delete brush;
}

} // namespace nativedc

// --- bitmaps ---

NativeBitmapRef NativeBitmapCreate(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kNativeBitmapMaxSide || height > kNativeBitmapMaxSide)
        return nullptr;
    auto* bitmap = new (std::nothrow) NativeBitmap;
    if (bitmap == nullptr)
        return nullptr;
    try {
        bitmap->pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    return bitmap;
}

void NativeBitmapDelete(NativeBitmapRef bitmap)
{
    nativedc::ReleaseBitmap(bitmap);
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
    return bitmap != nullptr ? bitmap->pixels.data() : nullptr;
}

uint32_t NativeBitmapGetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y)
{
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return 0;
    return bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)];
}

void NativeBitmapSetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y, uint32_t pixel)
{
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return;
    bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] = pixel;
}

void NativeBitmapFill(NativeBitmapRef bitmap, uint32_t pixel)
{
    if (bitmap != nullptr)
        std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), pixel);
}

// --- stock objects ---

NativeBrushRef NativeStockBrush(NativeStockBrushKind kind)
{
    int32_t index = int32_t(kind);
    if (index < 0 || index >= int32_t(sizeof gStockBrushes / sizeof gStockBrushes[0]))
        return nullptr;
    return &gStockBrushes[index];
}

NativePenRef NativeStockPen(NativeStockPenKind kind)
{
    int32_t index = int32_t(kind);
    if (index < 0 || index >= int32_t(sizeof gStockPens / sizeof gStockPens[0]))
        return nullptr;
    return &gStockPens[index];
}

// --- brushes ---

NativeBrushRef NativeBrushCreateSolid(NativeColor colour)
{
    auto* brush = new (std::nothrow) NativeBrush;
    if (brush != nullptr)
        brush->paint = SolidPaint(colour);
    return brush;
}

NativeBrushRef NativeBrushCreateHatch(NativeHatch kind, NativeColor colour)
{
    int32_t index = int32_t(kind);
    if (index < 0 || index > 5)
        return nullptr;
    auto* brush = new (std::nothrow) NativeBrush;
    if (brush == nullptr)
        return nullptr;
    brush->paint.kind = NativePaintKind::kHatch;
    brush->paint.colour = colour & 0xFFFFFF;
    std::memcpy(brush->paint.rows, kHatchRows[index], 8);
    return brush;
}

NativeBrushRef NativeBrushCreatePattern(const uint8_t rows[8])
{
    if (rows == nullptr)
        return nullptr;
    auto* brush = new (std::nothrow) NativeBrush;
    if (brush == nullptr)
        return nullptr;
    brush->paint.kind = NativePaintKind::kPattern;
    std::memcpy(brush->paint.rows, rows, 8);
    return brush;
}

void NativeBrushDelete(NativeBrushRef brush)
{
    nativedc::ReleaseBrush(brush);
}

// --- pens ---

NativePenRef NativePenCreate(int32_t width, NativeColor colour, const uint8_t* patternRows,
    NativeLineCap cap, NativeLineJoin join)
{
    auto* pen = new (std::nothrow) NativePen;
    if (pen == nullptr)
        return nullptr;
    pen->width = width < 1 ? 1 : width;
    if (patternRows != nullptr) {
        pen->paint.kind = NativePaintKind::kPattern;
        std::memcpy(pen->paint.rows, patternRows, 8);
    } else {
        pen->paint = SolidPaint(colour);
    }
    pen->cap = cap;
    pen->join = join;
    return pen;
}

void NativePenDelete(NativePenRef pen)
{
    nativedc::ReleasePen(pen);
}
