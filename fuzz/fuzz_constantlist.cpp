// Fuzz target: the named constants of a 'KQK#' list, which a plug-in's
// resource file may bring: an item read by its number or by its name gives
// a long integer, a real or a text, and nothing past the list's bytes is
// read. The first byte picks the way (odd: by number, the next two bytes;
// even: by name, the bytes up to the next zero), the rest is the list.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/NamedConstants.h"

#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    size_t at = 1;
    int16_t item = 0;
    unsigned char name[256] = {};
    if ((data[0] & 1) != 0) {
        if (size < 3)
            return 0;
        std::memcpy(&item, data + 1, sizeof item);
        at = 3;
    } else {
        const size_t end = std::min(size, at + 80);
        while (at < end && data[at] != 0)
            name[++name[0]] = data[at++];
        if (at < size)
            ++at;
    }
    // The list in a block of its own size, so that a read past it shows.
    std::vector<uint8_t> list(data + at, data + size);
    ValueCell cell;
    ResetCell(&cell);
    const ValueCell before = cell;
    const bool found = ConstantListValue(list.empty() ? nullptr : list.data(), int32_t(list.size()),
        item, name, &cell);
    const uint8_t type = CellType(&cell);
    if (found && type != kCellLongint && type != kCellReal && type != kCellText)
        std::abort();
    if (!found && std::memcmp(&before, &cell, sizeof cell) != 0)
        std::abort();
    ClearValue(&cell);
    return 0;
}
