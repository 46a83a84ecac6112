// How the painter learns where a frame lies in its window: frames belong to
// the window layer above this library, which registers the reader at
// start-up. Until then no frame's place is known: clipping to a frame
// leaves the clip as it is and no frame is visible.
#pragma once

#include <cstdint>

class VFrame;

struct VPainterFrameHooks {
    // The frame's origin in its window's coordinates and its size; false
    // when unknown.
    bool (*getWindowBounds)(void* context, const VFrame& frame, int32_t* x, int32_t* y, int32_t* width,
        int32_t* height) = nullptr;
    void* context = nullptr;
};

void SetPainterFrameHooks(const VPainterFrameHooks& hooks);

// Through the registered reader; false (outputs untouched) when none is set.
bool GetFrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
