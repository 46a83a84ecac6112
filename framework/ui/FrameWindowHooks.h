// What the frames need of their native window, until the window layer
// registers its answers: invalidating and validating areas, the window's
// place among the native windows, whether it can be resized or is laid out
// right to left, and moving pixels when a frame scrolls. Every entry may be
// left unset: areas are then not invalidated, no window is resizable or
// mirrored, the client area lies at the top-level window's origin and
// nothing is scrolled (the caller redraws the whole frame).
#pragma once

#include <cstdint>

class VRegion;

struct VFrameWindowHooks {
    // Invalidates (without erasing) the rectangle of the window's client
    // area, or validates it when it was just drawn.
    void (*invalidateRect)(void* context, void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height,
        bool validate) = nullptr;
    // The top-left corner of the window port's rectangle.
    bool (*portCorner)(void* context, void* nativeWindow, int32_t* x, int32_t* y) = nullptr;
    // The window's client-area origin in the client area of its top-level
    // native window, with the height of that window's menu bar added to y.
    bool (*originInTopWindow)(void* context, void* nativeWindow, int32_t* x, int32_t* y) = nullptr;
    bool (*isResizable)(void* context, void* nativeWindow) = nullptr;
    // The window's extended style has right-to-left layout; for a null
    // window, the frame's (the program's top-level window, in which the
    // others are shown).
    bool (*isRightToLeft)(void* context, void* nativeWindow) = nullptr;
    // Moves the pixels of the rectangle (client coordinates) by (dx, dy)
    // with the clip given (client coordinates), restoring the device
    // context's clip afterwards, and puts the uncovered area into the
    // region in client coordinates (mirrored windows: already mapped back
    // to logical positions). False when nothing was scrolled.
    bool (*scrollPixels)(void* context, void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height,
        int32_t dx, int32_t dy, const VRegion& clip, VRegion& uncovered) = nullptr;
    void* context = nullptr;
};

// An empty table removes every answer.
void SetFrameWindowHooks(const VFrameWindowHooks& hooks);
const VFrameWindowHooks& GetFrameWindowHooks();
