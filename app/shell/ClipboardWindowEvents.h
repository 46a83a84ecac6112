// The clipboard window's events (the window itself, which shows what the
// clipboard holds, is the framework's: framework/ui/ClipboardWindow.h).
// ClipboardWindowEventHandler is the window's call-back: the event loops of
// the application environment give it the window's events, and the
// program's window kinds call it for windows of the kind 'CLIP'. One
// thread.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>

struct TbEventRecord;

// The shell's showing of the window: made (or brought forward), registered
// for the running process, whose events and keys then reach it, and
// activated for it (ActivateRuntimeWindow). Closing forgets it there too.
void ShowShellClipboardWindow();
void CloseShellClipboardWindow();

// Kinds of call.
constexpr int16_t kClipboardWindowEvent = 1;
constexpr int16_t kClipboardWindowClose = 2;
constexpr int16_t kClipboardWindowRedraw = 4;
// The smallest size the grow box leaves the window.
constexpr int16_t kClipboardWindowMinWidth = 100;
constexpr int16_t kClipboardWindowMinHeight = 70;

// Kind 1, an event of the window: a press when the window is not the front
// one brings it forward (ActivateRuntimeWindow); else the part pressed
// decides: the title bar drags it within the screen, the grow box resizes
// it (GrowWindowWithMouse) and redraws it, a zoom box zooms it and redraws
// it, the close box closes it; a key with the command modifier runs the
// menu command of the key; an update draws it. Kind 2 closes the window,
// kind 4 redraws it. 1 when the call was the window's, 0 otherwise.
int16_t ClipboardWindowEventHandler(WindowPtr window, const TbEventRecord* event, int16_t kind);

// Tracks the grow box from the press at the point and resizes the window
// (within limits: the smallest and largest height and width as top, left,
// bottom and right); false when the size stayed.
bool GrowWindowWithMouse(WindowPtr window, Point where, const Rect& limits);
