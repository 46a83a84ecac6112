// Look drawing services the program's own windows share: single look
// elements (separators, frames) and the progress thermometer drawn through
// the current look in black on the face colour. One thread.
#pragma once

#include <cstdint>

class VIObj;
class VPainter;
struct Rect;

// The face colour of the program's windows (light grey, 0xDDDD in each
// component), as 0x00RRGGBB.
constexpr uint32_t kLookFaceColor = 0xDDDDDD;

// Draws the thermometer the description's bounds, part and flags give
// through the current look: value at the value, the range min to max in
// steps of step, the scale's format and its text (a Pascal string, cut
// to 31 characters; null for none), no labels, black on the face colour.
// False (nothing drawn) without a look manager.
bool DrawProgressThermometer(VPainter& painter, VIObj& ctl, double min, double max, double step, double value,
    int16_t format, const unsigned char* formatText);

// Draws one look element, the part in its variant, in the rectangle with
// the current look (its own colours over black on the face colour), then
// leaves the painter black on white. False (nothing drawn) without a look
// manager.
bool DrawLookPart(VPainter& painter, const Rect& bounds, int16_t part, int16_t variant);
// The area frame in variant 4.
bool DrawLookFrameStyle4(VPainter& painter, const Rect& bounds);
// The separator line in variant 4 (a rectangle of no height: a horizontal
// line along its top).
bool DrawLookSeparator(VPainter& painter, const Rect& bounds);
