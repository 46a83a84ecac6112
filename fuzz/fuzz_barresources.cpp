// Fuzz target: the descriptions of toolbars ('XBAR'), menu toolbars ('XMBA')
// and dock views ('XDOK') read from a program's resource files, and the
// saved state written back into them. The first byte picks the type; the
// rest are the resource's bytes. A description read keeps its titles inside
// their 32-byte slots and its items inside the bytes given; the state
// writer touches nothing when it refuses.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/ToolbarResources.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const uint8_t* bytes = data + 1;
    const int64_t length = int64_t(size - 1);
    if (pick % 3 == 2) {
        DockDescription dock;
        if (ReadDockDescription(bytes, length, &dock) && 6 + 2 * int64_t(dock.toolbars.size()) > length)
            std::abort();
        return 0;
    }
    const uint32_t type = pick % 3 == 0 ? kBarResourceToolbar : kBarResourceMenuToolbar;
    const int64_t fixed = type == kBarResourceToolbar ? 44 : 108;
    BarDescription bar;
    if (ReadBarDescription(type, bytes, length, &bar)) {
        if (length < fixed || bar.title[0] > 31 || bar.texts[0][0] > 31 || bar.texts[1][0] > 31)
            std::abort();
        if (fixed + 6 * int64_t(bar.items.size()) > length)
            std::abort();
    }
    std::vector<uint8_t> copy(bytes, bytes + length);
    const std::vector<uint8_t> before = copy;
    const uint8_t side = uint8_t(pick >> 2);
    if (!WriteBarState(type, copy.data(), length, (pick & 0x80) != 0, false, side, 7, 8) && copy != before)
        std::abort();
    return 0;
}
