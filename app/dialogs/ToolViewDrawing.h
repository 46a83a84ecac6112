// What the tool-window toolkit draws with: the current port's surface,
// rectangles, frames and lines in QuickDraw pen terms (a one-pixel pen,
// both ends of a line set), inverted frames, and texts in a font given by
// toolbox number, size and style (Mac Roman bytes), with the text-edit
// record's text, selection and caret. One thread.
#pragma once

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

struct TbTextEditRecord;

// Colours of the toolkit (the native 0x00BBGGRR form).
constexpr NativeColor kToolBlack = 0x000000;
constexpr NativeColor kToolWhite = 0xFFFFFF;
constexpr NativeColor kToolLightGrey = 0xC0C0C0;
constexpr NativeColor kToolDarkGrey = 0x404040;
constexpr NativeColor kToolBackground = 0xDDDDDD;
constexpr NativeColor kToolHighlight = 0x6A240A;

// The toolkit's default font and size (what -1 in a template stands for).
int16_t ToolDefaultFont();
int16_t ToolDefaultSize();
void SetToolDefaultFont(int16_t font, int16_t size);

// The current port's surface; null without a window port.
NativeDCRef CurrentToolDC();
void ToolFillRect(const Rect& rect, NativeColor colour);
// The one-pixel frame just inside the rectangle.
void ToolFrameRect(const Rect& rect, NativeColor colour);
// A horizontal or vertical line, both end points set.
void ToolLine(int32_t h0, int32_t v0, int32_t h1, int32_t v1, NativeColor colour);
// Inverts a frame of the thickness just inside the rectangle; a second
// call at the same place takes it away.
void ToolInvertFrame(const Rect& rect, int32_t thickness);
void ToolClipTo(const Rect& rect);
void ToolClipNone();

struct ToolFontMetrics {
    int32_t ascent = 12;
    int32_t descent = 4;
    int32_t leading = 0;
};
ToolFontMetrics ToolMeasureFont(int16_t font, int16_t size, uint8_t style);
int32_t ToolTextWidth(const std::string& text, int16_t font, int16_t size, uint8_t style);
// The text (Mac Roman) wrapped at spaces within the rectangle, by the
// justification (0 and -2 left, 1 centred, -1 right).
void ToolDrawWrappedText(const Rect& rect, const std::string& text, int16_t font, int16_t size, uint8_t style,
    int16_t justification, NativeColor colour);
// One line at the baseline, cut by the clip.
void ToolDrawTextAt(int32_t h, int32_t baseline, const std::string& text, int16_t font, int16_t size,
    uint8_t style, NativeColor colour);
// The record's text on one line in its view rectangle, its font and size,
// the selection highlighted (or the caret drawn) while active.
void ToolDrawTextEdit(const TbTextEditRecord& record);
// The record's text as a string.
std::string ToolTextEditText(const TbTextEditRecord& record);
