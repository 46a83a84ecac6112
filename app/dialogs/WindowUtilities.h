// Window and control utilities of the editors: window walks that skip
// floating windows by owner or by kind, a window's title and contents, a
// window grown by the mouse within limits, scroll bars placed beside a
// rectangle, a control dimmed, a rectangle followed by the mouse with
// inversion, the icon box's button, and controls drawn into a port. The design environment's editors
// and the developer tools call them; nothing in the user's program does
// yet. One thread.
#pragma once

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

struct TbControlRecord;

// The first visible window of the list, passing over the floating windows
// of other processes than the current one; the first window of the list
// when none is.
WindowPtr FirstVisibleWindowForProcess();
// The first visible window, passing over the program's own floating
// windows (those whose reference value is not the drop-down list's);
// the first window of the list when none is.
WindowPtr FirstVisibleLayerWindow();

// Whether the window is the first registered visible window of the list;
// for null, whether the current process owns the front visible window
// that is not of the never-active class.
bool IsFrontmostWindow(WindowPtr window);

// The window's title (Pascal, Mac Roman).
void SetWindowTitle(WindowPtr window, const unsigned char* title);
// The whole of the window's content is drawn again at its next update.
void InvalidateWindowContents(WindowPtr window);
// Follows the grow box from the press (global) with the size kept within
// the limits (each at least 1, a maximum below its minimum taken as the
// minimum); the window is sized and its contents invalidated. True when
// the size changed.
bool GrowWindowWithLimits(WindowPtr window, Point start, int32_t minWidth, int32_t maxWidth, int32_t minHeight,
    int32_t maxHeight);
// GrowWindowWithLimits from a mouse-down in the grow box: the least width
// and height are the size rectangle's right and bottom, the most 32000.
bool GrowWindowWithMouse(WindowPtr window, const TbEventRecord& event, const Rect& sizeRect);
// The rectangle the process's content keeps in the window's port (the port
// less a bar's width at the right and at the bottom), which the caller
// keeps with its process; the bars given (null: none) are placed just
// right of and just below the rectangle, a bar's width thick and one pixel
// longer than it at each end.
Rect PlaceProcessScrollBars(WindowPtr window, const Rect& rect, TbControlRecord* vertical,
    TbControlRecord* horizontal);
// The bars' thickness.
constexpr int16_t kUtilityScrollBarWidth = 16;

// Whether the control carries the marker title (bytes C5 B9 BE) of the
// scroll bars the program's own trees and hierarchical lists make, which
// are drawn by PrintNativeControlToPort rather than where they stand.
bool ControlHasMarkerTitle(const TbControlRecord* control);
// Draws a visible control into the port (null: the current one) through
// its own routine, the current port put back after. No control lives in a
// window of its own here: every control draws through the toolbox into
// whatever port is current, so printing one into a form's or a picture's
// port is that drawing. A hidden control or null draws nothing.
void PrintNativeControlToPort(TbControlRecord* control, TbPortRecord* port);

// Dims the control (or makes it active again); null is ignored.
void SetControlDimmed(TbControlRecord* control, bool dimmed);
// While the button stays down after a press at start (local), the
// rectangle is shown inverted while the mouse is inside it. True when the
// button came up inside, the rectangle then left inverted.
bool TrackRectWithInvert(Point start, const Rect& rect);
// The icon box's button in the current port: the program's button face
// (DrawButtonFace), raised or pressed, with the icon 400 (pressed) or 401
// centred; drawn within the rectangle only.
constexpr int16_t kIconBoxPressedIcon = 400;
constexpr int16_t kIconBoxIcon = 401;
void DrawIconBoxButton(const Rect& rect, bool pressed);
