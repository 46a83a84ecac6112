// Offscreen worlds and CopyBits (rules in TbOffscreen.h). A copy reads each
// source row into 32-bit pixels, combines them with the destination's
// pixels read the same way, and writes the result back in the
// destination's depth.
#include "platform/toolbox/TbOffscreen.h"

#include "platform/toolbox/TbPortColor.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

// The pixel map's baseAddr points into the pixels vector, so the vector must not be resized once
// TbNewGWorld has set the map up.
struct TbGWorld {
    TbPortRecord port;      // first, so that the port's address is the world's
    TbPixMap pixMap;
    std::vector<uint8_t> pixels;
    int32_t locks = 0;
};

namespace {

GDHandle gCurrentDevice = nullptr;
// The live worlds, to tell a world's port from any other port.
std::vector<TbGWorld*> gWorlds;

// Pixels are worked on as 0xFFRRGGBB; the colour comparisons mask the top byte out.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// The default tables: 1 bit white and black; 2 and 4 bits grey ramps from
// white; 8 bits a 6 x 6 x 6 cube from white followed by a grey ramp that
// ends in black.
const uint32_t* DefaultTable(int16_t depth, int16_t* count)
{
    // The tables are static and filled on the first call, so the pointers handed out stay valid.
    static uint32_t table8[256];
    static uint32_t table4[16];
    static uint32_t table2[4];
    static const uint32_t table1[2] = {kWhite, kBlack};
    static bool made = false;
    if (!made) {
        int n = 0;
        // The cube takes entries 0 (white) to 215 (black), each component going down from 255 in
        // steps of 51.
        for (int r = 5; r >= 0; --r)
            for (int g = 5; g >= 0; --g)
                for (int b = 5; b >= 0; --b)
                    table8[n++] = 0xFF000000u | uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
        // Fills the 40 entries left, 216 to 255: the first grey is 255 - 255 / 40 = 249, the last
        // 255 - 255 = 0.
        for (int i = 0; n < 256; ++i, ++n) {
            const uint32_t v = uint32_t(255 - (i + 1) * 255 / 40);
            table8[n] = 0xFF000000u | v << 16 | v << 8 | v;
        }
        for (int i = 0; i < 16; ++i) {
            const uint32_t v = uint32_t(255 - i * 17);
            table4[i] = 0xFF000000u | v << 16 | v << 8 | v;
        }
        for (int i = 0; i < 4; ++i) {
            const uint32_t v = uint32_t(255 - i * 85);
            table2[i] = 0xFF000000u | v << 16 | v << 8 | v;
        }
        made = true;
    }
    switch (depth) {
    case 1: *count = 2; return table1;
    case 2: *count = 4; return table2;
    case 4: *count = 16; return table4;
    default: *count = 256; return table8;
    }
}

// Keeps the high byte of each 16-bit component.
uint32_t PixelOf(const RGBColor& c)
{
    return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

// A map without the flag is a plain bitmap: one bit deep, its pixelSize not looked at.
int16_t DepthOf(const TbPixMap& map)
{
    return (map.rowBytes & kTbPixMapFlag) != 0 ? map.pixelSize : 1;
}

// Checks that a row's bytes hold the width at the map's depth. The height is not compared with any
// memory size, so the caller answers for the rows behind baseAddr.
bool ValidMap(const TbPixMap* map)
{
    if (map == nullptr || map->baseAddr == nullptr)
        return false;
    const int16_t depth = DepthOf(*map);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 32)
        return false;
    const int32_t width = int32_t(map->bounds.right) - map->bounds.left;
    return width >= 0 && int64_t(map->rowBytes & kTbRowBytesMask) * 8 >= int64_t(width) * depth;
}

// A plain bitmap is white and black whatever its table field says; a pixel map uses its own table
// if it has one, else the default for its depth.
const uint32_t* TableOf(const TbPixMap& map, int16_t* count)
{
    const int16_t depth = DepthOf(map);
    if (depth == 1 && (map.rowBytes & kTbPixMapFlag) == 0)
        return DefaultTable(1, count);
    if (map.table != nullptr && map.tableCount > 0) {
        *count = map.tableCount;
        return map.table;
    }
    return DefaultTable(depth, count);
}

// The column and row count from the map's top-left corner, not in bounds coordinates, and are not
// checked here; TbCopyBits tests them against the bounds first.
uint32_t ReadPixel(const TbPixMap& map, const uint32_t* table, int16_t count, int32_t col, int32_t row)
{
    const uint8_t* line = reinterpret_cast<const uint8_t*>(map.baseAddr) + size_t(row) * (map.rowBytes & kTbRowBytesMask);
    const int16_t depth = DepthOf(map);
    if (depth == 32)
        return reinterpret_cast<const uint32_t*>(line)[col];
    const uint32_t bit = uint32_t(col) * uint32_t(depth);
    // The leftmost pixel sits in a byte's highest bits. At depth 4, column 3 starts at bit 12:
    // byte 1, shifted by 8 - 4 - 4 = 0, the low half.
    const uint32_t index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    return index < uint32_t(count) ? table[index] : kBlack;
}

// Compares squared distances of red, green and blue. On a tie the lowest index wins, so black in
// the default 8-bit table gives 215, the end of the cube, and not 255.
uint32_t Nearest(const uint32_t* table, int16_t count, uint32_t pixel)
{
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t dr = int64_t((pixel >> 16) & 0xFF) - ((table[i] >> 16) & 0xFF);
        const int64_t dg = int64_t((pixel >> 8) & 0xFF) - ((table[i] >> 8) & 0xFF);
        const int64_t db = int64_t(pixel & 0xFF) - (table[i] & 0xFF);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint32_t(best);
}

void WritePixel(TbPixMap& map, const uint32_t* table, int16_t count, int32_t col, int32_t row, uint32_t pixel)
{
    uint8_t* line = reinterpret_cast<uint8_t*>(map.baseAddr) + size_t(row) * (map.rowBytes & kTbRowBytesMask);
    const int16_t depth = DepthOf(map);
    if (depth == 32) {
        reinterpret_cast<uint32_t*>(line)[col] = pixel;
        return;
    }
    uint32_t index = 0;
    if (depth == 1 && (map.rowBytes & kTbPixMapFlag) == 0) {
        const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
        // The cut lies at the middle of the sum's range: grey 127 (381) becomes black, grey 128
        // (384) white.
        index = sum < 384 ? 1 : 0;
    } else {
        index = Nearest(table, count, pixel);
    }
    const uint32_t bit = uint32_t(col) * uint32_t(depth);
    const uint32_t shift = 8 - depth - bit % 8;
    // Only this pixel's bits may change, as its neighbours share the byte: at depth 2, column 1
    // has shift 4 and mask 0x30.
    const uint8_t mask = uint8_t(((1u << depth) - 1) << shift);
    line[bit / 8] = uint8_t((line[bit / 8] & ~mask) | ((index << shift) & mask));
}

// Maps the centre of pixel k of n onto m pixels, rounding down. Shrinking 4 to 2 picks 1 and 3,
// enlarging 2 to 4 picks 0, 0, 1, 1, and equal sizes give k itself. For k in 0 .. n - 1 the result
// stays in 0 .. m - 1.
int64_t SourceIndex(int64_t k, int64_t n, int64_t m)
{
    return (2 * k + 1) * m / (2 * n);
}

} // namespace

// The caller's pointer is written only on success; on an error it keeps its old value.
OSErr TbNewGWorld(GWorldPtr* world, int16_t depth, const Rect& bounds, uint32_t /*flags*/)
{
    if (world == nullptr)
        return kTbParamErr;
    if (depth == 0)
        depth = 32;
    if (depth != 1 && depth != 8 && depth != 32)
        return kTbBadDepthErr;
    const int32_t width = int32_t(bounds.right) - bounds.left;
    const int32_t height = int32_t(bounds.bottom) - bounds.top;
    // Rounds each row up to whole 32-bit words: 33 pixels at 1 bit take 8 bytes, 10 pixels at 8
    // bits take 12.
    const int32_t rowBytes = ((width * depth + 31) / 32) * 4;
    // The row bytes share their field with the pixel map flag, so a row beyond the mask could not
    // be recorded.
    if (width <= 0 || height <= 0 || rowBytes > kTbRowBytesMask)
        return kTbBadRectErr;
    std::unique_ptr<TbGWorld> made(new (std::nothrow) TbGWorld);
    if (made == nullptr)
        return kTbMemFullErr;
    try {
        // White: index 0 at 1 and 8 bits, 0xFFFFFFFF at 32.
        made->pixels.assign(size_t(rowBytes) * size_t(height), depth == 32 ? 0xFF : 0x00);
    } catch (const std::bad_alloc&) {
        return kTbMemFullErr;
    }
    // The caller's port is set again after the opening, so that making a world does not redirect
    // its drawing.
    GrafPtr current = TbGetPort();
    TbOpenPort(&made->port);
    TbSetPort(current);
    made->port.portRect = bounds;
    made->pixMap.baseAddr = reinterpret_cast<Ptr>(made->pixels.data());
    // A 1-bit world goes without the flag and so counts as a plain bitmap, which gives it the
    // one-bit rules in TbCopyBits.
    made->pixMap.rowBytes = int16_t(rowBytes | (depth == 1 ? 0 : kTbPixMapFlag));
    made->pixMap.bounds = bounds;
    made->pixMap.pixelSize = depth;
    // Without a table TableOf falls back to the default one, whose entry 0 is white; the zero fill
    // above relies on that.
    made->pixMap.table = nullptr;
    made->pixMap.tableCount = 0;
    try {
        gWorlds.push_back(made.get());
    } catch (const std::bad_alloc&) {
        // The port has to be closed by hand here; the unique_ptr frees only the world's memory.
        TbClosePort(&made->port);
        return kTbMemFullErr;
    }
    *world = made.release();
    return kTbNoErr;
}

void TbDisposeGWorld(GWorldPtr world)
{
    if (world == nullptr)
        return;
    // Read before the close, to tell whether the caller was drawing into this very world. If so,
    // its port is not set again, because it is about to be freed.
    GrafPtr current = TbGetPort();
    TbClosePort(&world->port);
    if (current != &world->port)
        TbSetPort(current);
    // The world must leave the list before it is deleted, since TbCopyBits walks the list and
    // reads each entry.
    gWorlds.erase(std::remove(gWorlds.begin(), gWorlds.end(), world), gWorlds.end());
    delete world;
}

GrafPtr TbGWorldPort(GWorldPtr world)
{
    return world != nullptr ? &world->port : nullptr;
}

TbPixMap* TbGetGWorldPixMap(GWorldPtr world)
{
    return world != nullptr ? &world->pixMap : nullptr;
}

// The pixels live in a vector that does not move, so locking only answers whether the map has
// pixels.
bool TbLockPixels(TbPixMap* pixMap)
{
    return pixMap != nullptr && pixMap->baseAddr != nullptr;
}

void TbUnlockPixels(TbPixMap* /*pixMap*/)
{
}

void TbSetGWorld(GrafPtr port, GDHandle device)
{
    TbSetPort(port);
    gCurrentDevice = device;
}

void TbGetGWorld(GrafPtr* port, GDHandle* device)
{
    if (port != nullptr)
        *port = TbGetPort();
    if (device != nullptr)
        *device = gCurrentDevice;
}

// Works in two passes: the first gathers the scaled source pixels in a buffer, the second combines
// them with the destination. Empty rectangles, or a destination rectangle wholly outside the map,
// are a success that draws nothing.
OSErr TbCopyBits(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect, const Rect& destinationRect,
    int16_t mode, RgnHandle mask)
{
    if (!ValidMap(source) || !ValidMap(destination))
        return kTbParamErr;
    const int32_t sw = int32_t(sourceRect.right) - sourceRect.left;
    const int32_t sh = int32_t(sourceRect.bottom) - sourceRect.top;
    const int32_t dw = int32_t(destinationRect.right) - destinationRect.left;
    const int32_t dh = int32_t(destinationRect.bottom) - destinationRect.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return kTbNoErr;
    // The current port's clip applies when drawing into its own pixels.
    RgnHandle clip = nullptr;
    for (TbGWorld* world : gWorlds) {
        // The map is recognised by its address, so a copy of the world's TbPixMap does not get the
        // clip.
        if (&world->port == TbGetPort() && destination == &world->pixMap)
            clip = world->port.clipRgn;
    }
    RGBColor fore, back;
    TbGetForeColorRGB(&fore);
    TbGetBackColorRGB(&back);
    const uint32_t forePixel = PixelOf(fore);
    const uint32_t backPixel = PixelOf(back);
    // The dither bit goes first, or the mode comparisons below would miss; pixels always take the
    // nearest colour.
    mode = int16_t(mode & ~kTbDitherCopy);
    // A 1-bit map that carries the flag is not meant here: it has a colour table and takes the
    // colour branch.
    const bool oneBit = DepthOf(*source) == 1 && (source->rowBytes & kTbPixMapFlag) == 0;
    int16_t sourceCount = 0, destinationCount = 0;
    const uint32_t* sourceTable = TableOf(*source, &sourceCount);
    const uint32_t* destinationTable = TableOf(*destination, &destinationCount);
    // Only the destination pixels inside its bounds are visited: columns
    // [i0, i1) and rows [j0, j1) of the destination rectangle.
    const int32_t i0 = std::max(0, int32_t(destination->bounds.left) - destinationRect.left);
    // With bounds from 0 to 8 and a rectangle 10 wide starting at -3, i0 is 3 and i1 is min(10,
    // 11) = 10.
    const int32_t i1 = std::min(dw, int32_t(destination->bounds.right) - destinationRect.left);
    const int32_t j0 = std::max(0, int32_t(destination->bounds.top) - destinationRect.top);
    const int32_t j1 = std::min(dh, int32_t(destination->bounds.bottom) - destinationRect.top);
    if (i0 >= i1 || j0 >= j1)
        return kTbNoErr;
    const int32_t spanWidth = i1 - i0;
    // Read every source pixel first: source and destination may share bytes.
    std::vector<uint32_t> pixels;
    // Marks the pixels that the source really has. The others leave the destination alone; a zero
    // pixel could not say so, as a 32-bit source may contain it.
    std::vector<uint8_t> present;
    try {
        // Both buffers are made before anything is written, so running short of memory leaves the
        // destination unchanged.
        pixels.assign(size_t(spanWidth) * size_t(j1 - j0), 0);
        present.assign(size_t(spanWidth) * size_t(j1 - j0), 0);
    } catch (const std::bad_alloc&) {
        return kTbMemFullErr;
    }
    for (int32_t j = j0; j < j1; ++j) {
        // j counts from the top of the full destination rectangle, not the visible part, so
        // cutting the copy at the edges does not shift the scaling.
        const int32_t v = sourceRect.top + int32_t(SourceIndex(j, dh, sh));
        if (v < source->bounds.top || v >= source->bounds.bottom)
            continue;
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t h = sourceRect.left + int32_t(SourceIndex(i, dw, sw));
            if (h < source->bounds.left || h >= source->bounds.right)
                continue;
            const size_t at = size_t(j - j0) * size_t(spanWidth) + size_t(i - i0);
            pixels[at] = ReadPixel(*source, sourceTable, sourceCount, h - source->bounds.left, v - source->bounds.top);
            present[at] = 1;
        }
    }
    const bool invert = mode >= kTbNotSrcCopy && mode <= kTbNotSrcBic;
    // Relies on the inverted modes standing in the same order as the plain ones, with kTbSrcCopy
    // as zero.
    const int16_t base = invert ? int16_t(mode - kTbNotSrcCopy) : mode;
    for (int32_t j = j0; j < j1; ++j) {
        const int32_t v = destinationRect.top + j;
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t h = destinationRect.left + i;
            const size_t at = size_t(j - j0) * size_t(spanWidth) + size_t(i - i0);
            if (!present[at] || (mask != nullptr && !TbPointInRegion(int16_t(h), int16_t(v), mask))
                || (clip != nullptr && !TbPointInRegion(int16_t(h), int16_t(v), clip)))
                continue;
            const int32_t col = h - destination->bounds.left;
            const int32_t row = v - destination->bounds.top;
            uint32_t s = pixels[at];
            uint32_t result = 0;
            // Comes before the one-bit case, so a one-bit source is copied here in its own black
            // and white, not in the port's colours.
            if (mode == kTbTransparent) {
                if ((s & 0xFFFFFF) == (backPixel & 0xFFFFFF))
                    continue;
                result = s;
            } else if (oneBit) {
                bool black = (s & 0xFFFFFF) == 0;
                if (invert)
                    black = !black;
                const uint32_t d = ReadPixel(*destination, destinationTable, destinationCount, col, row);
                switch (base) {
                case kTbSrcOr: result = black ? forePixel : d; break;
                case kTbSrcXor: result = black ? (~d & 0xFFFFFF) | 0xFF000000u : d; break;
                case kTbSrcBic: result = black ? backPixel : d; break;
                default: result = black ? forePixel : backPixel; break;
                }
            } else {
                // White is all ones, so the formulas let a white source keep the destination: c &
                // d, ~(c ^ d) and d | ~c all give d. Black gives black, the inverse of d, and
                // white.
                const uint32_t c = invert ? ~s : s;
                const uint32_t d = ReadPixel(*destination, destinationTable, destinationCount, col, row);
                switch (base) {
                case kTbSrcOr: result = c & d; break;
                case kTbSrcXor: result = ~(c ^ d); break;
                case kTbSrcBic: result = d | ~c; break;
                default: result = invert ? c : s; break;
                }
                // Only a plain copy keeps the source's top byte; the other results get 0xFF there,
                // since the bit operations may have changed it.
                if (base != kTbSrcCopy || invert)
                    result = (result & 0xFFFFFF) | 0xFF000000u;
            }
            WritePixel(*destination, destinationTable, destinationCount, col, row, result);
        }
    }
    return kTbNoErr;
}
