// The size of an input form's window: the limits it may be grown or zoomed
// within (the form's own limits, the objects it must keep whole, the area
// beside the form), keeping a window within them, and the form following
// its window's size (its objects moved as their resize flags say, then the
// form's method hears the resize, event 29). The grow box, the zoom box
// and the idle time of an input form reach it; a window a method resized
// is followed at the next idle time. One thread: the fiber of the process
// that shows the form.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

class VFormContext;
class saisierec;

// The smallest and largest content size of the form's window.
struct WindowSizeLimits {
    int16_t minWidth = 0;
    int16_t maxWidth = 0;
    int16_t minHeight = 0;
    int16_t maxHeight = 0;
};
// In a direction the form may be resized in, from the larger of the form's
// own minimum and what its objects need (at least 100 wide, 60 high) to
// the form's maximum; in a direction it may not, exactly the size it has.
// The area beside the form (its left, its top) is added.
WindowSizeLimits GetWindowSizeLimits(VFormContext& context);

// Brings a window whose content lies outside the limits inside them by
// resizing it; true when it was resized.
bool ClampWindowToLimits(WindowPtr window, const WindowSizeLimits& limits);

// The form follows its window's size: when the window's content differs
// from the form's area (unless force, only while the form has a window and
// was started), the objects of every page follow the right and bottom
// edges as their flags say, the area takes the new size and the window is
// drawn again; with send, the form's method hears the resize (event 29),
// at once, or after the event in progress when one runs.
// True when the size changed.
bool AdaptToWindowSize(saisierec& entry, bool send, bool force);
// The resize a method made while the form's event ran, told to the form's
// method (event 29) once that event is over: one event for any number of
// resizes. True when it was told.
bool RunPendingResize(saisierec& entry);

// The grow box pressed at the point (global): the window takes the size
// the user drags it to within the limits, and the form follows it. True
// when the size changed.
bool GrowWindowWithMouse(saisierec& entry, WindowPtr window, Point where);

// The zoom box clicked: the window grows as large as the limits allow and
// the screen shows right of and below it, or, zoomed out already, takes
// the size it had before; the form follows it. True when the size
// changed.
bool ZoomFormWindow(saisierec& entry, WindowPtr window, Point where, int16_t part);
