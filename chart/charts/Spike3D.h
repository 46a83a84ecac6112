// The 3D spike (type 105) and triangle (type 104) charts' options.
// Layer: chart.
#pragma once

#include "chart/charts/Chart3D.h"

namespace plotwell {

// 0 an oval marker, 1 a square.
void SetSpike3DShape(Handle chart, int16_t shape);
void SetTriangle3DOptions(Handle chart, bool flip, bool plotZero, uint8_t seriesGap, int16_t seriesPercent);

} // namespace plotwell
