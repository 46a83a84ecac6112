// Fuzz target: colour-icon resources ('cicn') as a resource file or a
// method may hold them, any bytes. Decoding must answer an icon of at most
// the largest side, with one pixel for each point of its bounds, or none.
#include "framework/graphics/ColorIconData.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    int32_t width = -1;
    int32_t height = -1;
    std::vector<uint32_t> pixels;
    if (!DecodeColorIconPixels(data, uint32_t(size), &width, &height, &pixels)) {
        if (width != -1 || height != -1 || !pixels.empty())
            std::abort();
        return 0;
    }
    if (width < 1 || height < 1 || width > kColorIconMaxSide || height > kColorIconMaxSide
        || pixels.size() != size_t(width) * size_t(height))
        std::abort();
    return 0;
}
