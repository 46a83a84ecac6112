// Pictures of drawing objects: what the clipboard, picture fields and the
// language receive of a chart. The objects are drawn at 100 % into a
// bitmap that becomes one 32-bit pixel map of a QuickDraw picture (its
// header words in the machine's order, as a picture handle holds them);
// the chart data that carries the objects themselves is appended after it
// (ChartDocument.h). Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrNoPicture = 8;
// What a picture stored in a field carries after its chart data.
constexpr int32_t kStoredPictureTrailer = 6;
// The largest picture made of objects (pixels).
constexpr int32_t kObjectPictureMaxPixels = 4096 * 4096;

// A new picture of the list's objects in *out (the caller's). An empty or
// null list gives the picture of one empty line. trimToInk: the frame is
// the pixels the objects cover rather than their bounds. 8 when no
// picture could be made, the memory error when it is too large.
[[nodiscard]] int16_t PictureOfObjects(ChartArea& area, Handle list, Handle* out, bool trimToInk);

// A picture of nothing on the empty frame (0, 0, 0, 0).
[[nodiscard]] int16_t NewEmptyPicture(Handle* out);

} // namespace plotwell
