// The bars of a column chart in a screenshot: the runs of columns that hold
// the first series' colour.
#pragma once

#include "platform/display/tests/PngTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kqtest {

// The first series' colour: red 0xDD, green and blue 0.
inline bool IsSeriesColour(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xFF;
    const uint32_t g = (pixel >> 8) & 0xFF;
    const uint32_t b = pixel & 0xFF;
    return r > 0xC0 && g < 0x30 && b < 0x30;
}

struct Bar {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// The runs of columns holding the series' colour, however narrow.
inline std::vector<Bar> ColouredRunsOf(const PngImage& image, int32_t top, int32_t bottom)
{
    std::vector<Bar> bars;
    bool inside = false;
    for (int32_t x = 0; x < image.width; ++x) {
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t y = top; y < bottom; ++y) {
            if (IsSeriesColour(image.pixels[size_t(y) * size_t(image.width) + size_t(x)])) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        if (first < 0) {
            inside = false;
            continue;
        }
        if (!inside)
            bars.push_back({ x, x, first, last });
        inside = true;
        Bar& bar = bars.back();
        bar.right = x;
        bar.top = std::min(bar.top, first);
        bar.bottom = std::max(bar.bottom, last);
    }
    return bars;
}

// A run this narrow is no bar: the chart button's picture in an area's
// tool bar shows red bars of 3 pixels.
constexpr int32_t kNarrowestBar = 5;

// The runs of columns holding the series' colour: a bar each, from its
// highest to its lowest coloured pixel, framed by one pixel more on each
// side (the series' pen).
inline std::vector<Bar> BarsOf(const PngImage& image, int32_t top, int32_t bottom)
{
    std::vector<Bar> wide;
    for (const Bar& bar : ColouredRunsOf(image, top, bottom))
        if (bar.right - bar.left + 1 >= kNarrowestBar)
            wide.push_back(bar);
    return wide;
}

// A bar's height is its coloured rows and its frame's top row; one scale k
// must give every bar's height within a pixel of k times its value: the
// intervals [(h - 1) / v, (h + 1) / v] meet.
inline bool OneScaleFits(const std::vector<Bar>& bars, const std::vector<double>& values)
{
    if (bars.size() != values.size())
        return false;
    double low = 0;
    double high = 1e9;
    for (size_t i = 0; i < bars.size(); ++i) {
        const double height = bars[i].bottom - bars[i].top + 2;
        low = std::max(low, (height - 1) / values[i]);
        high = std::min(high, (height + 1) / values[i]);
    }
    return low <= high;
}

} // namespace kqtest
