// The clipboard window: one window of the program, or none, that shows what
// the clipboard holds (a picture from its top-left corner, else the text)
// and is drawn again whenever the clipboard's content changes. The event
// loops call RefreshClipboardWindowIfChanged; the shell's Edit menu shows
// it and its close box closes it. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct TbWindowRecord;
using WindowPtr = TbWindowRecord*;

// The window's kind code, kept in its reference constant.
constexpr uint32_t kClipboardWindowKind = FourCC("CLIP");
// The most characters of text the window shows.
constexpr int32_t kClipboardWindowMaxText = 32700;

// Makes the window (left 50, top 50, right 400, bottom 250) or, when it is
// there, brings it to the front.
void ShowClipboardWindow();
// Draws the window's content (inside its update).
void DrawClipboardWindow();
// Hides and disposes of the window, and forgets it.
void CloseClipboardWindow();
// The window, or null.
WindowPtr ClipboardWindow();
bool IsClipboardWindow(WindowPtr window);
// When the clipboard changed since the last call, marks the open window
// for drawing.
void RefreshClipboardWindowIfChanged();
