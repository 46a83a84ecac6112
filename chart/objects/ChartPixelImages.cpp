/*
 * Keeps offscreen images as a PixelBuffer, which owns a block of rows, and works on them through a
 * PixelBitMap, a view that owns nothing. Pixel reads and writes are clipped to the view's bounds,
 * and the erase and the scaled copy are built on them. RotatePixelBuffer ties the parts together:
 * it scales the source to the target size if needed, sizes an erased destination by the turned
 * corners, and walks that destination in 16.16 steps back through the source. The destination must
 * be erased before the walk, since pixels that fall outside the source are not written.
 */
#include "chart/objects/ChartPixelImages.h"

#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

bool ValidDepth(int16_t depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

// White has all bits clear at the indexed depths, so there any non-zero value is ink; at 16 and 32
// bits white has all bits set.
uint32_t WhiteOf(int16_t depth)
{
    switch (depth) {
    case 16: return 0xFFFF;
    case 32: return 0xFFFFFFFF;
    default: return 0;
    }
}

// Brightness 0 (black) to 255 (white) of a pixel value, and back: the
// indexed depths run from white (0) to black (all ones) in even steps.
uint32_t Brightness(int16_t depth, uint32_t value)
{
    switch (depth) {
    case 32: return (((value >> 16) & 0xFF) + ((value >> 8) & 0xFF) + (value & 0xFF)) / 3;
    case 16: return (((value >> 10) & 0x1F) + ((value >> 5) & 0x1F) + (value & 0x1F)) * 255 / 93;
    default: {
        // At 2 bits the largest value is 3, so value 1 gives 255 - 85 = 170.
        const uint32_t top = (1u << depth) - 1;
        return 255 - value * 255 / top;
    }
    }
}

uint32_t FromBrightness(int16_t depth, uint32_t level)
{
    switch (depth) {
    case 32: return 0xFF000000u | level << 16 | level << 8 | level;
    case 16: {
        const uint32_t c = level * 31 / 255;
        return c << 10 | c << 5 | c;
    }
    default: {
        const uint32_t top = (1u << depth) - 1;
        // Adding 127 rounds to the nearest step, so a level made by Brightness finds its own value
        // again: at 2 bits, 170 gives (85 * 3 + 127) / 255 = 1.
        return ((255 - level) * top + 127) / 255;
    }
    }
}

uint32_t ConvertPixel(int16_t from, int16_t to, uint32_t value)
{
    if (from == to)
        return value;
    // Keeps the top five bits of each channel and drops the alpha byte.
    if (from == 32 && to == 16)
        return ((value >> 19) & 0x1F) << 10 | ((value >> 11) & 0x1F) << 5 | ((value >> 3) & 0x1F);
    if (from == 16 && to == 32) {
        // The top bits are repeated in the low ones so that full intensity stays full: 31 becomes
        // 248 | 7 = 255, where a plain shift would stop at 248.
        auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
        return 0xFF000000u | widen((value >> 10) & 0x1F) << 16 | widen((value >> 5) & 0x1F) << 8 | widen(value & 0x1F);
    }
    // The remaining pairs involve an indexed depth and pass through a grey level, so hue is lost.
    return FromBrightness(to, Brightness(from, value));
}

// The source coordinate of a walk, rounded, with the centring of a source
// that differs from the target's size.
int32_t SourceRow(int32_t r, int32_t targetHeight, const PixelBitMap& source)
{
    // The walk's y grows upwards while rows count downwards, hence the minus. The shift rounds
    // down for a negative difference too: a source of 13 rows in a target of 10 gives -3 >> 1 =
    // -2, so reading starts at row 2.
    return -RoundFixedToInt(r) - ((targetHeight - Height(source.bounds)) >> 1);
}

int32_t SourceColumn(int32_t x, int32_t targetWidth, const PixelBitMap& source)
{
    return RoundFixedToInt(x) - ((targetWidth - Width(source.bounds)) >> 1);
}

bool InsideSource(const PixelBitMap& source, int32_t column, int32_t row)
{
    return column >= 0 && row >= 0 && column < Width(source.bounds) && row < Height(source.bounds);
}

} // namespace

OSErr NewPixelBuffer(bool temporary, int16_t depth, const Rect& bounds, PixelBuffer* out)
{
    *out = PixelBuffer{};
    (void)temporary;   // the module's buffers always come from its own heap
    if (!ValidDepth(depth) || Width(bounds) <= 0 || Height(bounds) <= 0)
        return kTbParamErr;
    // The width is capped before it is narrowed to 16 bits, so a wide rectangle cannot wrap to a
    // small or negative one; the test below then refuses it.
    const int16_t rowBytes = PixelBufferRowBytes(depth, int16_t(std::min<int32_t>(Width(bounds), 32767)));
    if (rowBytes == 0 || Width(bounds) > 32767)
        return kChartErrBufferTooWide;
    const int32_t size = int32_t(rowBytes) * Height(bounds);
    Handle pixels = ChartNewHandle(size);
    if (pixels == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    *out = { pixels, size, 0, depth, rowBytes, bounds };
    // The erase reads its base, depth and bounds from the record, so *out has to be filled in
    // first.
    EraseBufferRect(*out, bounds);
    return 0;
}

void DisposePixelBuffer(PixelBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Emptying the record afterwards means no stale handle is left in it, and later calls see a
    // buffer without an image.
    ChartDisposeHandle(buffer->pixels);
    *buffer = PixelBuffer{};
}

void LockPixelBuffer(const PixelBuffer& buffer)
{
    if (buffer.pixels != nullptr)
        ChartLockHandle(buffer.pixels);
}

void UnlockPixelBuffer(const PixelBuffer&)
{
    // The module's blocks stay locked for their life.
}

PixelBitMap PixelBufferBitMap(const PixelBuffer& buffer)
{
    if (buffer.pixels == nullptr)
        return {};
    // The view points straight into the block, so it must not be used after the buffer is
    // disposed. A buffer without pixels gives a null base, which the pixel functions treat as
    // nothing to read or write.
    return { reinterpret_cast<uint8_t*>(*buffer.pixels), int16_t(buffer.rowBytes & 0x7FFF), buffer.bounds,
        buffer.depth };
}

OSErr CopyPixelBufferRecord(const PixelBuffer& source, PixelBuffer* out)
{
    *out = PixelBuffer{};
    if (source.pixels == nullptr)
        return 0;
    Handle copy = source.pixels;
    // The duplicate call replaces the handle it is given, so it works on a local variable and the
    // source keeps its own.
    const OSErr err = ChartDuplicateHandle(&copy);
    if (err != 0)
        return err;
    ChartLockHandle(copy);
    *out = source;
    // The record's copy still names the source's block; without this line both records would own
    // it and it would be disposed twice.
    out->pixels = copy;
    return 0;
}

uint32_t GetPixelValue(const PixelBitMap& map, int32_t h, int32_t v)
{
    const int32_t column = h - map.bounds.left;
    const int32_t row = v - map.bounds.top;
    if (map.base == nullptr || column < 0 || row < 0 || column >= Width(map.bounds) || row >= Height(map.bounds))
        return 0;
    const uint8_t* line = map.base + size_t(row) * size_t(map.rowBytes);
    switch (map.depth) {
    case 1:
    case 2:
    case 4: {
        const int32_t bit = column * map.depth;
        // The first pixel sits in the high bits. At depth 2, column 5 starts at bit 10, which is
        // byte 1 with a shift of 8 - 2 - 2 = 4.
        const int shift = 8 - map.depth - bit % 8;
        return (line[bit / 8] >> shift) & ((1u << map.depth) - 1);
    }
    case 8: return line[column];
    case 16: {
        uint16_t value;
        // The copy by bytes reads the value in host order without needing the row address to be
        // aligned.
        std::memcpy(&value, line + size_t(column) * 2, 2);
        return value;
    }
    case 32: {
        uint32_t value;
        std::memcpy(&value, line + size_t(column) * 4, 4);
        return value;
    }
    default: return 0;
    }
}

void SetPixelValue(const PixelBitMap& map, int32_t h, int32_t v, uint32_t value)
{
    const int32_t column = h - map.bounds.left;
    const int32_t row = v - map.bounds.top;
    if (map.base == nullptr || column < 0 || row < 0 || column >= Width(map.bounds) || row >= Height(map.bounds))
        return;
    uint8_t* line = map.base + size_t(row) * size_t(map.rowBytes);
    switch (map.depth) {
    case 1:
    case 2:
    case 4: {
        const int32_t bit = column * map.depth;
        const int shift = 8 - map.depth - bit % 8;
        // Only this pixel's bits are replaced. The other pixels in the byte are kept, and excess
        // high bits of the value are cut off by the mask.
        const uint8_t mask = uint8_t(((1u << map.depth) - 1) << shift);
        line[bit / 8] = uint8_t((line[bit / 8] & ~mask) | ((value << shift) & mask));
        break;
    }
    case 8: line[column] = uint8_t(value); break;
    case 16: {
        const uint16_t word = uint16_t(value);
        std::memcpy(line + size_t(column) * 2, &word, 2);
        break;
    }
    case 32: std::memcpy(line + size_t(column) * 4, &value, 4); break;
    default: break;
    }
}

void EraseBufferRect(const PixelBuffer& buffer, const Rect& rect)
{
    const PixelBitMap map = PixelBufferBitMap(buffer);
    if (map.base == nullptr)
        return;
    // Clipping to the bounds limits the work; a rectangle wholly outside, or an inverted one,
    // leaves the loops with nothing to do.
    const int32_t top = std::max<int32_t>(rect.top, map.bounds.top);
    const int32_t bottom = std::min<int32_t>(rect.bottom, map.bounds.bottom);
    const int32_t left = std::max<int32_t>(rect.left, map.bounds.left);
    const int32_t right = std::min<int32_t>(rect.right, map.bounds.right);
    const uint32_t white = WhiteOf(map.depth);
    for (int32_t v = top; v < bottom; ++v)
        for (int32_t h = left; h < right; ++h)
            SetPixelValue(map, h, v, white);
}

void RotateCornerPoint(int32_t h, int32_t v, int32_t sine, int32_t cosine, int32_t* x, int32_t* y)
{
    const int32_t fh = IntToFixed(h);
    const int32_t fv = IntToFixed(v);
    *x = FracMul(fh, cosine) + FracMul(fv, sine);
    *y = FracMul(fh, sine) - FracMul(fv, cosine);
}

void RotationSetup(int32_t degrees, const Rect& rect, RotationSteps* steps, Rect* destination)
{
    const int32_t w = Width(rect);
    const int32_t h = Height(rect);
    const int32_t radians = DegreesToFixedRadians(degrees);
    const int32_t sine = FracSin(radians);
    const int32_t cosine = FracCos(radians);
    // The corners run top-left, top-right, bottom-right, bottom-left around the centre. Writing w
    // / 2 - w rather than -w / 2 keeps the full span for odd sizes: a width of 5 runs from -3 to
    // 2.
    const int32_t corners[4][2] = { { w / 2 - w, h / 2 - h }, { w / 2, h / 2 - h }, { w / 2, h / 2 },
        { w / 2 - w, h / 2 } };
    int32_t x[4];
    int32_t y[4];
    for (int i = 0; i < 4; ++i)
        RotateCornerPoint(corners[i][0], corners[i][1], sine, cosine, &x[i], &y[i]);
    // The lower limit of 1 keeps the divisions below from dividing by zero for an empty rectangle.
    const int32_t fw = IntToFixed(std::max<int32_t>(w, 1));
    const int32_t fh = IntToFixed(std::max<int32_t>(h, 1));
    steps->columnX = FixDiv(x[1] - x[0], fw);
    steps->columnY = FixDiv(y[1] - y[0], fw);
    steps->rowX = FixDiv(x[3] - x[0], fh);
    steps->rowY = FixDiv(y[3] - y[0], fh);
    // A rectangle 4 wide and 2 high turned by 90 degrees has X from -1 to 1 and Y from -2 to 2, so
    // the destination becomes 2 wide and 4 high.
    const int32_t minX = *std::min_element(x, x + 4);
    const int32_t maxX = *std::max_element(x, x + 4);
    const int32_t minY = *std::min_element(y, y + 4);
    const int32_t maxY = *std::max_element(y, y + 4);
    *destination = { int16_t(-RoundFixedToInt(maxY)), int16_t(RoundFixedToInt(minX)), int16_t(-RoundFixedToInt(minY)),
        int16_t(RoundFixedToInt(maxX)) };
    // The smallest X is not positive and the largest Y not negative, because the corners surround
    // the centre. The start is thus the top-left corner measured from the destination's own
    // top-left, with y running from 0 downwards into negative values.
    steps->startX = x[0] + std::abs(minX);
    steps->startY = y[0] - std::abs(maxY);
}

void RotateBits1(const PixelBitMap& source, const PixelBitMap& destination, const RotationSteps& steps,
    int32_t targetWidth, int32_t targetHeight)
{
    const int32_t width = Width(destination.bounds);
    const int32_t height = Height(destination.bounds);
    int32_t rowX = steps.startX;
    int32_t rowY = steps.startY;
    // Remembers the row whose address is in sourceLine, so neighbouring pixels from the same
    // source row do not compute it again.
    int32_t lastRow = -1;
    const uint8_t* sourceLine = nullptr;
    for (int32_t v = 0; v < height; ++v) {
        uint8_t* line = destination.base + size_t(v) * size_t(destination.rowBytes);
        int32_t x = rowX;
        int32_t r = rowY;
        // Sixteen destination pixels are gathered before they are stored, so the row bytes must be
        // even. Positions past the width in the last word add no bits.
        for (int32_t word = 0; word * 16 < width; ++word) {
            uint16_t bits = 0;
            for (int bit = 15; bit >= 0; --bit) {
                const int32_t h = word * 16 + (15 - bit);
                if (h < width) {
                    const int32_t row = SourceRow(r, targetHeight, source);
                    const int32_t column = SourceColumn(x, targetWidth, source);
                    if (InsideSource(source, column, row)) {
                        if (row != lastRow) {
                            sourceLine = source.base + size_t(row) * size_t(source.rowBytes);
                            lastRow = row;
                        }
                        // The two bytes are joined with the first as the high one, whatever the
                        // machine's byte order. Column 21 is in bytes 2 and 3, at bit 15 - 5 = 10.
                        const uint16_t sourceWord = uint16_t(sourceLine[(column / 16) * 2] << 8
                            | sourceLine[(column / 16) * 2 + 1]);
                        if ((sourceWord >> (15 - column % 16)) & 1)
                            bits = uint16_t(bits | (1u << bit));
                    }
                }
                x += steps.columnX;
                r += steps.columnY;
            }
            // The bits are only added, never cleared, so anything already in the destination
            // stays.
            line[word * 2] = uint8_t(line[word * 2] | (bits >> 8));
            line[word * 2 + 1] = uint8_t(line[word * 2 + 1] | (bits & 0xFF));
        }
        rowX += steps.rowX;
        rowY += steps.rowY;
    }
}

void RotatePixels(const PixelBitMap& source, const PixelBitMap& destination, const RotationSteps& steps,
    int32_t targetWidth, int32_t targetHeight)
{
    const int16_t depth = destination.depth;
    if (depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
        return;
    const int32_t width = Width(destination.bounds);
    const int32_t height = Height(destination.bounds);
    int32_t rowX = steps.startX;
    int32_t rowY = steps.startY;
    for (int32_t v = 0; v < height; ++v) {
        int32_t x = rowX;
        int32_t r = rowY;
        for (int32_t h = 0; h < width; ++h) {
            const int32_t row = SourceRow(r, targetHeight, source);
            const int32_t column = SourceColumn(x, targetWidth, source);
            if (InsideSource(source, column, row)) {
                // The value is written without conversion, so source and destination must share
                // one depth.
                const uint32_t value
                    = GetPixelValue(source, source.bounds.left + column, source.bounds.top + row);
                // The indexed depths write only their ink; the erased
                // destination keeps white elsewhere.
                if (depth >= 8 || value != 0)
                    SetPixelValue(destination, destination.bounds.left + h, destination.bounds.top + v, value);
            }
            x += steps.columnX;
            r += steps.columnY;
        }
        rowX += steps.rowX;
        rowY += steps.rowY;
    }
}

void CopyBetweenBuffers(const PixelBuffer& source, const PixelBuffer& destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, const PixelBuffer* mask)
{
    const PixelBitMap from = PixelBufferBitMap(source);
    const PixelBitMap to = PixelBufferBitMap(destination);
    const PixelBitMap maskMap = mask != nullptr ? PixelBufferBitMap(*mask) : PixelBitMap{};
    const int32_t m = Width(sourceRect);
    const int32_t n = Width(destinationRect);
    const int32_t mh = Height(sourceRect);
    const int32_t nh = Height(destinationRect);
    if (from.base == nullptr || to.base == nullptr || m <= 0 || n <= 0 || mh <= 0 || nh <= 0)
        return;
    const uint32_t white = WhiteOf(from.depth);
    for (int32_t k = 0; k < nh; ++k) {
        const int32_t v = destinationRect.top + k;
        // Samples at the middle of each destination pixel. Going from 2 rows to 4 takes source
        // rows 0, 0, 1, 1; going from 4 to 2 takes rows 1 and 3.
        const int32_t sv = sourceRect.top + int32_t((int64_t(2 * k + 1) * mh) / (2 * int64_t(nh)));
        for (int32_t j = 0; j < n; ++j) {
            const int32_t h = destinationRect.left + j;
            // The mask is looked up at destination coordinates, and places outside its bounds read
            // 0, so they are not written.
            if (maskMap.base != nullptr && GetPixelValue(maskMap, h, v) == 0)
                continue;
            const int32_t sh = sourceRect.left + int32_t((int64_t(2 * j + 1) * m) / (2 * int64_t(n)));
            const uint32_t value = GetPixelValue(from, sh, sv);
            // At 32 bits the alpha byte is ignored, so white with any alpha is skipped.
            if (mode == 1 && (value == white || (from.depth == 32 && (value & 0xFFFFFF) == 0xFFFFFF)))
                continue;
            SetPixelValue(to, h, v, ConvertPixel(from.depth, to.depth, value));
        }
    }
}

bool RotatePixelBuffer(ChartArea*, int32_t degrees, const Rect& target, const Rect& sourceRect,
    const PixelBuffer& source, PixelBuffer* destination, OSErr* err)
{
    *destination = PixelBuffer{};
    OSErr ignored = 0;
    OSErr& result = err != nullptr ? *err : ignored;
    result = 0;
    if (source.pixels == nullptr || Width(target) <= 0 || Height(target) <= 0) {
        result = kTbParamErr;
        return false;
    }
    const auto sameSize = [](const Rect& a, const Rect& b) {
        return Width(a) == Width(b) && Height(a) == Height(b);
    };
    PixelBuffer temporary;
    const PixelBuffer* walked = &source;
    if (!sameSize(source.bounds, target) || !sameSize(sourceRect, target)) {
        // The copy takes the target's own bounds, so the target rectangle serves directly as the
        // destination rectangle of the scaling, and the walked image then has the target's size in
        // either case.
        result = NewPixelBuffer(false, source.depth, target, &temporary);
        if (result != 0)
            return false;
        CopyBetweenBuffers(source, temporary, sourceRect, target, 0, nullptr);
        walked = &temporary;
    }
    RotationSteps steps;
    Rect turned{};
    RotationSetup(degrees, target, &steps, &turned);
    result = NewPixelBuffer(false, source.depth, turned, destination);
    if (result != 0) {
        DisposePixelBuffer(&temporary);
        return false;
    }
    // The inverse mapping: each destination pixel's centre turned back by
    // the angle into the target's pixels (the walk rounds, so the start is
    // half a pixel before the centre the pixel lies in); a turn by a
    // multiple of 90 degrees thus moves every pixel whole.
    const int32_t radians = DegreesToFixedRadians(-degrees);
    const int32_t sine = FracSin(radians);
    const int32_t cosine = FracCos(radians);
    RotationSteps inverse;
    // One pixel right and one pixel down in the destination, turned back by the angle, are the
    // steps the walk adds per column and per row.
    RotateCornerPoint(1, 0, sine, cosine, &inverse.columnX, &inverse.columnY);
    RotateCornerPoint(0, 1, sine, cosine, &inverse.rowX, &inverse.rowY);
    // The centre of the first destination pixel measured from the rectangle's centre: a width of 4
    // gives (1 - 4) / 2 = -1.5.
    const int32_t h0 = (1 - Width(turned)) * (kFixedOne / 2);
    const int32_t v0 = (1 - Height(turned)) * (kFixedOne / 2);
    const int32_t x0 = FracMul(h0, cosine) + FracMul(v0, sine);
    const int32_t y0 = FracMul(h0, sine) - FracMul(v0, cosine);
    // Moves the origin from the target's centre to its first pixel. For a 4 by 2 target turned by
    // 90 degrees the start is x = 3, y = 0, so the top-left result pixel reads the source's
    // top-right one: positive angles turn counterclockwise.
    inverse.startX = x0 + (Width(target) - 1) * (kFixedOne / 2);
    inverse.startY = y0 - (Height(target) - 1) * (kFixedOne / 2);
    LockPixelBuffer(*walked);
    LockPixelBuffer(*destination);
    const PixelBitMap from = PixelBufferBitMap(*walked);
    const PixelBitMap to = PixelBufferBitMap(*destination);
    if (source.depth == 1)
        RotateBits1(from, to, inverse, Width(target), Height(target));
    else
        RotatePixels(from, to, inverse, Width(target), Height(target));
    UnlockPixelBuffer(*destination);
    UnlockPixelBuffer(*walked);
    DisposePixelBuffer(&temporary);
    return true;
}

void ImageInkRect(Rect* out, const PixelBitMap& map)
{
    *out = map.bounds;
    if (map.depth != 1 || map.base == nullptr)
        return;
    const int32_t rows = Height(map.bounds);
    const int32_t rowBytes = map.rowBytes;
    auto rowHasInk = [&](int32_t row) {
        // Whole rows are tested, four bytes at a time and then the rest singly. Padding bits
        // beyond the width are included and count as ink if set.
        const uint8_t* line = map.base + size_t(row) * size_t(rowBytes);
        int32_t i = 0;
        for (; i + 4 <= rowBytes; i += 4) {
            uint32_t four;
            std::memcpy(&four, line + i, 4);
            if (four != 0)
                return true;
        }
        for (; i < rowBytes; ++i)
            if (line[i] != 0)
                return true;
        return false;
    };
    int32_t first = 0;
    while (first < rows && !rowHasInk(first))
        ++first;
    if (first == rows) {
        out->bottom = out->top;
        out->right = out->left;
        return;
    }
    int32_t last = rows - 1;
    // The first row is known to hold ink, so the search from the bottom can stop there.
    while (last > first && !rowHasInk(last))
        --last;
    out->top = int16_t(map.bounds.top + first);
    // The blank rows at the end are taken off the bottom: of 10 rows with the last ink in row 6, 3
    // are removed and the bottom is 7 from the top.
    out->bottom = int16_t(map.bounds.bottom - (rows - 1 - last));
    int32_t leftmost = rowBytes * 8;
    int32_t rightmost = -1;
    for (int32_t row = first; row <= last; ++row) {
        const uint8_t* line = map.base + size_t(row) * size_t(rowBytes);
        for (int32_t bit = 0; bit < rowBytes * 8; ++bit) {
            if ((line[bit / 8] >> (7 - bit % 8)) & 1) {
                leftmost = std::min(leftmost, bit);
                rightmost = std::max(rightmost, bit);
            }
        }
    }
    out->left = int16_t(map.bounds.left + leftmost);
    // This comes to one past the rightmost set bit: with 2 row bytes and the last bit at 9, 16 -
    // (15 - 9) = 10.
    out->right = int16_t(map.bounds.left + rowBytes * 8 - (rowBytes * 8 - 1 - rightmost));
}

} // namespace plotwell
