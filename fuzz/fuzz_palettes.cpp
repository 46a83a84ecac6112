// Fuzz target: the palettes of the colour and pattern menus ('pltt' and
// 'PAT#' resources, read from resource files the program did not write).
// The same bytes are read as both; every colour kept must be a 24-bit
// value and every pattern must have come from within the bytes given.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/VCustomMenu.h"

#include <array>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = int32_t(size > 1 << 20 ? 1 << 20 : size);
    std::array<uint32_t, 256> colours{};
    if (ReadColorPalette(data, length, &colours)) {
        if (length < 16 + 16 * 256)
            std::abort();
        for (uint32_t colour : colours) {
            if (colour > 0xFFFFFF)
                std::abort();
        }
    }
    std::vector<std::array<uint8_t, 8>> patterns;
    if (ReadPatternList(data, length, &patterns) && 2 + 8 * int64_t(patterns.size()) > length)
        std::abort();
    return 0;
}
