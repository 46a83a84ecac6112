// How shapes read the position and size of a frame: frames belong to the
// window layer above this library, which registers the reader at start-up.
// Until then no frame's bounds can be read, and shapes made or set from a
// frame are left as the callers' fallbacks say (see VShape and VRect).
#pragma once

#include <cstdint>

class VFrame;

struct VFrameGeometryHooks {
    // The frame's position in its parent and its size; false when unknown.
    bool (*getBounds)(void* context, const VFrame& frame, int32_t* x, int32_t* y, int32_t* width,
        int32_t* height) = nullptr;
    void* context = nullptr;
};

void SetFrameGeometryHooks(const VFrameGeometryHooks& hooks);

// Through the registered reader; false (outputs untouched) when none is set.
bool GetFrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
