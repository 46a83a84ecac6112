// Fuzz target: the one-bit image and the mask of colour-icon resources
// ('cicn') as a resource file holds them, any bytes, read pixel by pixel as
// an icon's mask is hit and its image copied: every point of the bounds and
// a margin around them, never past the parsed rows.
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
        const int32_t width = std::min(int32_t(bits->bounds.right) - bits->bounds.left, 512);
        const int32_t height = std::min(int32_t(bits->bounds.bottom) - bits->bounds.top, 512);
        int32_t set = 0;
        for (int32_t v = -2; v < height + 2; ++v)
            for (int32_t h = -2; h < width + 2; ++h)
                set += IconBitAt(*bits, h, v) ? 1 : 0;
        if (set > std::max(width, 0) * std::max(height, 0))
            std::abort();
    }
    return 0;
}
