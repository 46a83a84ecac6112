// The screen's device capabilities as the drawing layer reports them: its
// size in pixels and in millimetres and its logical resolution. Until a
// display backend sets real values (NativeSetDisplayMetrics), the headless
// default stands: a 1920 x 1080 pixel screen at 96 pixels per inch, that is
// 508 x 286 millimetres (1080 / 96 x 25.4 = 285.75, rounded). Every value
// answered is above 0.
#pragma once

#include <cstdint>

struct NativeDisplayMetrics {
    int32_t horzRes;       // width in pixels (HORZRES)
    int32_t vertRes;       // height in pixels (VERTRES)
    int32_t horzSize;      // width in millimetres (HORZSIZE)
    int32_t vertSize;      // height in millimetres (VERTSIZE)
    int32_t logPixelsX;    // pixels per logical inch across (LOGPIXELSX)
    int32_t logPixelsY;    // pixels per logical inch down (LOGPIXELSY)
};

constexpr NativeDisplayMetrics kHeadlessDisplayMetrics = {1920, 1080, 508, 286, 96, 96};

NativeDisplayMetrics NativeGetDisplayMetrics();
// Replaces the metrics; a record with any value below 1 is refused (false)
// and the previous metrics stay. Null restores the headless default.
bool NativeSetDisplayMetrics(const NativeDisplayMetrics* metrics);
