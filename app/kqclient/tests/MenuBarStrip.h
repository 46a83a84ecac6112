// The menu bar's strip of a screenshot, for comparing the bar alone.
#pragma once

#include "platform/display/tests/PngTestSupport.h"

#include <cstdint>

// The rows above the windows, where the frame draws the menu bar.
inline PngImage MenuBarStrip(const PngImage& image)
{
    constexpr int32_t kStripRows = 20;
    PngImage strip;
    strip.width = image.width;
    strip.height = image.height < kStripRows ? image.height : kStripRows;
    strip.pixels.assign(image.pixels.begin(), image.pixels.begin() + int64_t(strip.width) * strip.height);
    return strip;
}
