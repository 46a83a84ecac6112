// The 3D line (type 101), area (102) and surface (103) charts' options.
// Layer: chart.
#pragma once

#include "chart/charts/Chart3D.h"

namespace plotwell {

// The line's and area's series gap mode (1 gap, 0 width) and percentage.
void SetRibbon3DOptions(Handle chart, uint8_t seriesGap, int16_t seriesPercent);
void SetSurface3DTopsOnly(Handle chart, bool topsOnly);

} // namespace plotwell
