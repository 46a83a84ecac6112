// The 3D column chart (type 100): its type table and options. Layer: chart.
#pragma once

#include "chart/charts/Chart3D.h"

namespace plotwell {

const Chart3DType& Column3DType();
// The options: gap modes (1 gap, 0 width), percentages 0..100, tops only.
void SetColumn3DOptions(Handle chart, uint8_t categoryGap, uint8_t seriesGap, int16_t categoryPercent,
    int16_t seriesPercent, bool topsOnly);

} // namespace plotwell
