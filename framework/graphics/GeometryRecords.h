// The two plain rectangle records that shapes convert to: the toolbox
// rectangle (Rect of the toolbox layer: four int16 in the order top, left,
// bottom, right) and the Windows-style rectangle below. Both exclude their
// right and bottom edges.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

// A rectangle by its edges, as the Windows drawing interface passes it.
struct WinRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
