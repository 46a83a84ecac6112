// The document's units and the per-area viewport that maps them onto port
// pixels. A document unit is 1/1024 point (1024 units are one pixel at
// zoom 1); the document's y axis points up, the port's v axis down. A
// document rectangle is top, left, bottom, right with top >= bottom; a
// document point is (y, x). Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

constexpr int32_t kDocUnitsPerPoint = 1024;
// The sides an object may have: 1 to 7776 points.
constexpr int32_t kDocSideMin = 1024;
constexpr int32_t kDocSideMax = 0x798000;

struct DocPoint {
    int32_t y;
    int32_t x;
};

struct DocRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// (x, y) maps to (x·m0 + y·m2 + m4, x·m1 + y·m3 + m5), Fixed products;
// with the identity flag set, points are not transformed at all.
struct ChartTransform {
    int16_t identity;
    int32_t m[6];
};

struct ChartViewport {
    int16_t penWidth;          // document units
    int16_t pixelOriginH;      // the port pixel the document origin maps to
    int16_t pixelOriginV;
    int32_t docOriginX;        // the document point shown there
    int32_t docOriginY;
    int32_t zoom;              // Fixed, 0x10000 = 100 %
    int32_t scaleX;            // zoom x 64: document units to Fixed pixels
    int32_t scaleY;
    ChartTransform transform;
    int16_t halfPenOffset;     // (pen pixels - 1) / 2
    int16_t penNesting;        // below 0 while a one-pixel pen is forced
};

} // namespace plotwell
