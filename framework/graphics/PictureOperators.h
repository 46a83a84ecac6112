// The drawing behind the language's picture operators: a picture redrawn
// scaled, and two pictures drawn into one (beside, below, or at the same
// place). Pictures come and go as toolbox picture data (header words in the
// machine's order) without the language's placement trailer. The result is
// the drawing rendered into 32-bit pixels and stored as a version-2 picture
// of one direct pixel map, framed at the origin. Layer: framework/graphics.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// How CombinePictureData places the second picture: beside the first (tops
// aligned), below it (left edges aligned), or over it at the same place (the
// language's "&" and "|"; both draw their ink over the other's).
constexpr uint8_t kPictureBeside = 0;
constexpr uint8_t kPictureBelow = 2;
constexpr uint8_t kPictureOverAnd = 8;
constexpr uint8_t kPictureOverOr = 9;

// The most pixels an operator's result may hold; a larger one is refused
// with kTbMemFullErr before anything is drawn.
constexpr int64_t kMaxOperatorPixels = int64_t(16) << 20;
// The widest and tallest result (a picture frame holds 16-bit coordinates).
constexpr int32_t kMaxOperatorSide = 32767;

// The picture redrawn into a frame at the origin whose width and height are
// the source frame's multiplied by the factors, each rounded to an integer.
// Null with *error 0 when that frame is empty (or the data holds no
// picture frame); null with the error when the picture cannot be drawn or
// the result is too large; else new data owned by the caller.
Handle ScalePictureData(Handle data, int32_t length, double scaleX, double scaleY, OSErr* error);
// The two pictures drawn into one frame at the origin, the second placed as
// op says (another op: kTbParamErr). Null with *error 0 when the frame comes
// out empty.
Handle CombinePictureData(Handle first, int32_t firstLength, Handle second, int32_t secondLength, uint8_t op,
    OSErr* error);
