// What the frames need of their native window, once the window layer
// hands in its answers: invalidating and validating areas, the window's
// place among the native windows, whether it can be resized or is laid out
// right to left, and moving pixels when a frame scrolls. The null answers:
// areas are not invalidated, no window is resizable or mirrored, the client
// area lies at the top-level window's origin and nothing is scrolled (the
// caller redraws the whole frame).
#pragma once

#include <cstdint>

class VRegion;

class FrameNativeWindow {
public:
    virtual ~FrameNativeWindow() = default;
    // Invalidates (without erasing) the rectangle of the window's client
    // area, or validates it when it was just drawn.
    virtual void InvalidateRect(void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height,
        bool validate) = 0;
    // The top-left corner of the window port's rectangle.
    virtual bool PortCorner(void* nativeWindow, int32_t* x, int32_t* y) = 0;
    // The window's client-area origin in the client area of its top-level
    // native window, with the height of that window's menu bar added to y.
    virtual bool OriginInTopWindow(void* nativeWindow, int32_t* x, int32_t* y) = 0;
    virtual bool IsResizable(void* nativeWindow) = 0;
    // The window's extended style has right-to-left layout; for a null
    // window, the frame's (the program's top-level window, in which the
    // others are shown).
    virtual bool IsRightToLeft(void* nativeWindow) = 0;
    // Moves the pixels of the rectangle (client coordinates) by (dx, dy)
    // with the clip given (client coordinates), restoring the device
    // context's clip afterwards, and puts the uncovered area into the
    // region in client coordinates (mirrored windows: already mapped back
    // to logical positions). False when nothing was scrolled.
    virtual bool ScrollPixels(void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx,
        int32_t dy, const VRegion& clip, VRegion& uncovered) = 0;
};
class NullFrameNativeWindow : public FrameNativeWindow {
public:
    void InvalidateRect(void*, int32_t, int32_t, int32_t, int32_t, bool) override {}
    bool PortCorner(void*, int32_t*, int32_t*) override { return false; }
    bool OriginInTopWindow(void*, int32_t*, int32_t*) override { return false; }
    bool IsResizable(void*) override { return false; }
    bool IsRightToLeft(void*) override { return false; }
    bool ScrollPixels(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const VRegion&, VRegion&) override
    {
        return false;
    }
};
// The answers of another, save those a derived class gives itself: how a
// layer adds its part to the window layer's (the shell its right-to-left
// layout).
class FrameNativeWindowOverlay : public FrameNativeWindow {
public:
    explicit FrameNativeWindowOverlay(FrameNativeWindow& base)
        : fBase(&base)
    {
    }
    void SetBase(FrameNativeWindow& base) { fBase = &base; }
    void InvalidateRect(void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height,
        bool validate) override
    {
        fBase->InvalidateRect(nativeWindow, x, y, width, height, validate);
    }
    bool PortCorner(void* nativeWindow, int32_t* x, int32_t* y) override
    {
        return fBase->PortCorner(nativeWindow, x, y);
    }
    bool OriginInTopWindow(void* nativeWindow, int32_t* x, int32_t* y) override
    {
        return fBase->OriginInTopWindow(nativeWindow, x, y);
    }
    bool IsResizable(void* nativeWindow) override { return fBase->IsResizable(nativeWindow); }
    bool IsRightToLeft(void* nativeWindow) override { return fBase->IsRightToLeft(nativeWindow); }
    bool ScrollPixels(void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx,
        int32_t dy, const VRegion& clip, VRegion& uncovered) override
    {
        return fBase->ScrollPixels(nativeWindow, x, y, width, height, dx, dy, clip, uncovered);
    }

private:
    FrameNativeWindow* fBase;
};
// The answers must outlive their use; Reset returns to the null ones.
void SetFrameNativeWindow(FrameNativeWindow& window);
void ResetFrameNativeWindow();
// The ones handed in, or the null ones.
FrameNativeWindow& CurrentFrameNativeWindow();
