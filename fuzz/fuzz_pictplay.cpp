// Fuzz target: QuickDraw pictures played into an offscreen painter. The
// input is the picture as stored on a stream (header words big-endian); it
// is played at its own size, stretched, shrunk and shifted, and once more
// with its header read in the machine's order as a toolbox handle keeps it.
// Every opcode must be read only inside the bytes given.
#include "fuzz/FuzzSupport.h"

#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/VOffscreenPainter.h"

// Text falls back to fonts that fontconfig finds; fontconfig keeps the
// character sets of its configuration addressed by offsets, not pointers,
// so the leak checker cannot see that the configuration still holds them.
// They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    VOffscreenPainter painter(24, 16, 32);
    if (!painter.HasBitmap())
        return 0;
    const NativeRegionRect rects[] = {{0, 0, 24, 16}, {-7, 3, 60, 9}, {5, 5, 6, 6}, {2, 1, 10, 40}};
    for (const NativeRegionRect& rect : rects)
        (void)PlayPicture(data, uint32_t(size), false, painter.GetDC(), rect);   // only a crash or a leak counts
    (void)PlayPicture(data, uint32_t(size), true, painter.GetDC(), rects[0]);   // only a crash or a leak counts
    return 0;
}
