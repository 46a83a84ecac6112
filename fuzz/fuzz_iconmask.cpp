// Fuzz target: the one-bit image and the mask of colour-icon resources
// ('cicn') as a resource file holds them, any bytes, read pixel by pixel as
// an icon's mask is hit and its image copied: the points of the bounds (up
// to 512 each way) and a margin around them, never past the parsed rows,
// nothing set outside the bounds.
#include "forms/appearance/AIconList.h"
#include "framework/graphics/ColorIconData.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    ColorIconRecords records;
    if (!ParseColorIcon(data, uint32_t(size), &records))
        return 0;
    for (const ColorIconBitMap* bits : {&records.mask, &records.bitMap}) {
        const int32_t width = int32_t(bits->bounds.right) - bits->bounds.left;
        const int32_t height = int32_t(bits->bounds.bottom) - bits->bounds.top;
        for (int32_t v = -2; v < std::min(height, 512) + 2; ++v)
            for (int32_t h = -2; h < std::min(width, 512) + 2; ++h) {
                // Outside the bounds nothing is set.
                if (IconBitAt(*bits, h, v) && (h < 0 || v < 0 || h >= width || v >= height))
                    std::abort();
            }
    }
    return 0;
}
