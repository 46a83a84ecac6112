// QuickDraw regions as pictures store them: a 16-bit size that counts
// itself, the bounding box (top, left, bottom, right), and, for a region
// that is not a plain rectangle, its scan lines: for each y where the
// covered columns change, y followed by the x positions where coverage
// toggles (inversion points), closed by 0x7FFF; a last 0x7FFF ends the
// list. All words big-endian. The decoder reads bytes from outside: every
// word is checked against the size given and the region's own size.
#pragma once

#include "platform/native/NativeRegion.h"

#include <cstdint>
#include <vector>

constexpr uint16_t kQuickDrawRegionEnd = 0x7FFF;

// The region's rectangles in its own coordinates (bands of equal
// coverage, left to right). False for a damaged region: a size below 10
// or past the bytes, a scan line or inversion list that runs past it,
// lines out of order, or an odd number of inversion points in a band.
bool DecodeQuickDrawRegion(const uint8_t* bytes, uint32_t size, std::vector<NativeRegionRect>* rects,
    NativeRegionRect* bounds);

// The stored form of the union of the rectangles (the empty region when
// none covers a pixel). False when a coordinate does not fit 16 bits or the
// region's size passes the 16-bit size field; out is then left empty.
bool EncodeQuickDrawRegion(const NativeRegionRect* rects, int32_t count, std::vector<uint8_t>* out);
