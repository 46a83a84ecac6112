// The Windows XP look: while the application is themed (IsAppThemed,
// asked anew for every element) the edit frame, push and toolbar buttons,
// radio buttons, check boxes, gripper, separator, drop-down button, the
// whole scroll bar and the header cells are drawn with the theme's parts;
// every other element, and every element while not themed (no theme
// library, themes off), is drawn exactly as the classic Windows look.
#pragma once

#include "framework/ui/CXPTheme.h"
#include "framework/ui/VWinLookHandler.h"

// The pieces of a themed scroll bar in device pixels along its length
// (arrows at both ends, the track between them, the thumb in the track).
struct VScrollBarLayout {
    bool vertical = false;
    bool active = false;
    int32_t arrowLength = 0;   // each arrow's length along the bar
    int32_t trackStart = 0;    // offsets from the bar's start
    int32_t trackLength = 0;
    int32_t thumbStart = 0;    // offset of the thumb from the bar's start
    int32_t thumbLength = 0;   // 0: no thumb
};

class VXPLookHandler : public VWinLookHandler {
public:
    VXPLookHandler() = default;
    ~VXPLookHandler() override = default;

    bool DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label, const void* extra) override;
    int32_t GetMetric(int32_t kind) const override;

    // Whether the element is drawn with theme parts while themed.
    static bool IsThemedElement(int32_t element);
    // The theme class, part and state of an element in a state, for the
    // elements drawn with one part (not the scroll bar); the part of the
    // gripper and the separator depends on the rectangle (wide: wider than
    // high). False for any other element.
    static bool ThemePartOf(int32_t element, int32_t state, bool wide, int32_t* themeClass, int32_t* part,
        int32_t* themeState);
    // The layout of a scroll bar of the device rectangle's size with its
    // five values (minimum, maximum, value, page, pressed part) in the
    // state; minimumThumb is the system's minimum thumb length.
    static VScrollBarLayout LayoutScrollBar(int32_t width, int32_t height, const int32_t values[5], int32_t state,
        int32_t minimumThumb);
    // The arrow part's state (published numbering) of the first or second
    // arrow of a scroll bar.
    static int32_t ScrollArrowState(bool vertical, bool second, bool active, bool pressed);

private:
    bool DrawThemed(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label, const void* extra);
    bool DrawThemedScrollBar(NativeDeviceContext* dc, int32_t state, const RECT& bounds, const void* extra);
    void DrawSortTriangle(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
        const void* extra) const;

    CXPTheme fTheme;
};
