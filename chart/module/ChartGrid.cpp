/*
 * Reads and writes grid, ruler and pattern settings in the raw bytes of an area's
 * documentSettings, and rounds points and offsets to that grid. The 32-bit values sit at odd
 * offsets, so they are copied with memcpy rather than read through a pointer. The snapping
 * functions take the step from AreaGridStep, so an unusable stored step does not reach the
 * division in Near. Sums are made in 64 bits and clamped, so coordinates near the 32-bit limits do
 * not wrap.
 */
#include "chart/module/ChartGrid.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartGlobals.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

// Places in the area's document settings.
constexpr int32_t kSnapToGridAt = 106;
constexpr int32_t kGridStepAt = 107;
constexpr int32_t kPatternsAt = 211;     // 66 patterns of 8 bytes
// The pattern table ends exactly here, 211 + 66 * 8 = 739, so a larger kAreaPatternCount would
// overwrite the origin.
constexpr int32_t kRulerOriginAt = 739;  // h, then v
constexpr int32_t kPatternBytes = 8;
constexpr uint32_t kPatternListType = 0x50415423;   // 'PAT#'

int32_t Get32(const ChartArea& area, int32_t at)
{
    int32_t value = 0;
    std::memcpy(&value, area.documentSettings + at, sizeof value);
    return value;
}

void Put32(ChartArea& area, int32_t at, int32_t value)
{
    std::memcpy(area.documentSettings + at, &value, sizeof value);
}

// a rounded to the nearest multiple of g (g > 0); an exact half toward 0.
int32_t Near(int32_t a, int32_t g)
{
    // With g = 10, s is 5: a = 15 gives k = 1, d = 15 and r = 10, while a = 16 gives k = 2, d = 25
    // and r = 20.
    const int64_t s = g >> 1;
    const int64_t magnitude = std::llabs(int64_t(a));
    // The smallest d = s + k g with d >= |a|.
    int64_t k = magnitude > s ? (magnitude - s + g - 1) / g : 0;
    const int64_t d = s + k * g;
    const int64_t r = a >= 0 ? d - s : s - d;
    return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

} // namespace

bool AreaSnapsToGrid(const ChartArea& area)
{
    return area.documentSettings[kSnapToGridAt] != 0;
}

void SetAreaSnapToGrid(ChartArea& area, bool on)
{
    area.documentSettings[kSnapToGridAt] = on ? 1 : 0;
}

int32_t AreaGridStep(const ChartArea& area)
{
    const int32_t step = Get32(area, kGridStepAt);
    // SetAreaGridStep stores whatever it is given, so the range is enforced on reading.
    return step >= 1 && step <= kDocSideMax ? step : kDefaultGridStep;
}

void SetAreaGridStep(ChartArea& area, int32_t step)
{
    Put32(area, kGridStepAt, step);
}

void AreaRulerOrigin(const ChartArea& area, int32_t* h, int32_t* v)
{
    *h = Get32(area, kRulerOriginAt);
    *v = Get32(area, kRulerOriginAt + 4);
}

void SetRulerOrigin(ChartArea& area, int32_t h, int32_t v)
{
    Put32(area, kRulerOriginAt, h);
    Put32(area, kRulerOriginAt + 4, v);
}

DocPoint AreaRulerZero(const ChartArea& area)
{
    int32_t h = 0;
    int32_t v = 0;
    AreaRulerOrigin(area, &h, &v);
    const DocRect bounds = GetDocumentBounds(area);
    const auto clamp = [](int64_t x) { return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
    // The vertical value comes first, and v is subtracted because document y grows upward: a top
    // of 1000 with v = 100 puts the zero at 900.
    return { clamp(int64_t(bounds.top) - v), clamp(int64_t(bounds.left) + h) };
}

void InitAreaGrid(ChartArea& area)
{
    SetAreaGridStep(area, kDefaultGridStep);
    SetAreaSnapToGrid(area, gChart != nullptr && (gChart->preferences[0] & kPreferenceSnapToGrid) != 0);
    LoadAreaPatterns(area);
}

// The distance from the zero point is rounded, not the coordinate, so a grid line runs through the
// zero point. With zero.x = 3 and a step of 10, x = 17 is 14 away, rounds to 10 and lands on 13.
void SnapToRulerGrid(const ChartArea& area, int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
    const int32_t g = AreaGridStep(area);
    const DocPoint zero = AreaRulerZero(area);
    const auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    *outX = clamp(int64_t(zero.x) + Near(clamp(int64_t(x) - zero.x), g));
    *outY = clamp(int64_t(zero.y) - Near(clamp(int64_t(zero.y) - y), g));
}

DocPoint SnapPointToGrid(const ChartArea& area, DocPoint point)
{
    if (!AreaSnapsToGrid(area))
        return point;
    // The outputs can be the point's own fields because x and y are passed by value.
    SnapToRulerGrid(area, point.x, point.y, &point.x, &point.y);
    return point;
}

void SnapOffsetToGrid(const ChartArea& area, int32_t* dx, int32_t* dy)
{
    if (!AreaSnapsToGrid(area))
        return;
    *dx = Near(*dx, AreaGridStep(area));
    *dy = Near(*dy, AreaGridStep(area));
}

int32_t AreaNudgeStep(const ChartArea& area)
{
    return AreaSnapsToGrid(area) ? AreaGridStep(area) : kDocUnitsPerPoint;
}

bool AreaPattern(const ChartArea& area, bool pen, int16_t n, uint8_t out[8])
{
    if (n < 1 || n > kAreaPatternCount)
        return false;
    // Pen pattern 1 is entry 33, at byte 211 + 33 * 8 = 475.
    const int32_t entry = (pen ? kAreaPatternCount : 0) + n - 1;
    std::memcpy(out, area.documentSettings + kPatternsAt + entry * kPatternBytes, kPatternBytes);
    return true;
}

void LoadAreaPatterns(ChartArea& area)
{
    std::memset(area.documentSettings + kPatternsAt, 0, size_t(2 * kAreaPatternCount * kPatternBytes));
    const int16_t lists[] = { kFillPatternList, kPenPatternList };
    for (int list = 0; list < 2; ++list) {
        Handle resource = TbGetResource(kPatternListType, lists[list]);
        if (resource == nullptr)
            continue;
        // A 16-bit count (big-endian, as the lists are written), then the
        // patterns; a list shorter than it says gives what it holds.
        const int32_t size = TbGetHandleSize(resource);
        const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
        const int32_t count = size >= 2 ? (int32_t(bytes[0]) << 8) | bytes[1] : 0;
        const int32_t held = size >= 2 ? (size - 2) / kPatternBytes : 0;
        // A resource of 82 bytes that claims 33 patterns holds 10, so 10 are taken; the last bound
        // keeps the fill list out of the pen half.
        const int32_t taken = std::min({ count, held, int32_t(kAreaPatternCount) });
        for (int32_t n = 0; n < taken; ++n)
            std::memcpy(area.documentSettings + kPatternsAt + (list * kAreaPatternCount + n) * kPatternBytes,
                bytes + 2 + n * kPatternBytes, kPatternBytes);
        TbReleaseResource(resource);
    }
}

} // namespace plotwell
