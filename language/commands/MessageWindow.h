// The process's message window: Show message writes text into the window
// the process opened last (its current window) at a text cursor that the
// text advances, wrapping at the window's right edge and scrolling the
// content up a line at its bottom; Go to message position moves the cursor
// by character cells. Without such a window the message is drawn wrapped in
// a framed box over the front window. The cursor belongs to the process
// and returns to the top left when the window changes or is erased. The
// text is drawn in the application font at 12 points, black on white. One
// thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;
struct TbWindowRecord;
using WindowPtr = TbWindowRecord*;

constexpr int16_t kCommandShowMessage = 88;
constexpr int16_t kCommandGoToMessagePosition = 161;

// The longest message Show message takes.
constexpr int32_t kMessageLimit = 255;
// A window narrower or lower than these shows no message.
constexpr int16_t kMessageMinWidth = 10;
constexpr int16_t kMessageMinHeight = 12;
// The box drawn without a message window: from (60, 40) to (width - 60,
// 180) of the window it is drawn over, the text inset by 5.
constexpr int16_t kMessageBoxLeft = 60;
constexpr int16_t kMessageBoxTop = 40;
constexpr int16_t kMessageBoxBottom = 180;
constexpr int16_t kMessageBoxInset = 5;

// Writes the text (Mac Roman; a carriage return ends a line) into the
// window at the running process's cursor, as Show message does.
void WriteMessage(WindowPtr window, const std::string& text);
// The running process's cursor in pixels (0, 0 for a window it has not
// written into).
void GetMessageCursor(WindowPtr window, int32_t* x, int32_t* y);
// Puts the cursor at a column and line, kept inside the window.
void SetMessageCursorCell(WindowPtr window, int32_t column, int32_t line);
// The cursor returns to the top left (the window was erased or closed).
void ResetMessageCursor(WindowPtr window);

// Message: the text into the message window (or the framed box).
void CmdShowMessage(CommandFrame* frame);
// Column; line: the message window's cursor.
void CmdGoToMessagePosition(CommandFrame* frame);

void RegisterMessageCommands();
