// Fuzz target: the splash window's region-data block ('RGN ' 1 of the
// program's resources, bytes of a resource file). The reader must never
// read past the block; a block it accepts has at least one rectangle, each
// not empty and inside the bounds it answers.
#include "fuzz/FuzzSupport.h"

#include "app/shell/ShellSplash.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<Rect> rectangles;
    Rect bounds{};
    if (!ReadSplashRegion(data, uint32_t(size), &rectangles, &bounds))
        return 0;
    if (rectangles.empty())
        std::abort();
    for (const Rect& r : rectangles) {
        if (r.left >= r.right || r.top >= r.bottom || r.left < bounds.left || r.top < bounds.top
            || r.right > bounds.right || r.bottom > bounds.bottom)
            std::abort();
    }
    return 0;
}
