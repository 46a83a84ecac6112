// Fuzz target: the areas of a form list entry as form printing reads them
// (the entry comes from the served structure). Whatever the bytes, the
// break areas end one below the other, the first at or below the detail
// and the last at the break line, none below the footer; the break headers
// end one below the other between the header and the detail, the detail
// beginning at the last one.
#include "user/FormPrinting.h"

#include "protocol/StructureFormat.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t entry[kFormEntrySize] = {};
    std::memcpy(entry, data, size < sizeof entry ? size : sizeof entry);
    const FormAreas areas = AreasOfFormEntry(entry);
    if (areas.breaks.empty() || areas.breaks.size() > size_t(1 + kFormMaxFurtherBreaks)
        || areas.breakHeaders.size() > size_t(kFormMaxBreakHeaders))
        std::abort();
    if (areas.breaks.front() < areas.detail || areas.breaks.back() != areas.breakLine || areas.footer < areas.breakLine)
        std::abort();
    for (size_t b = 1; b < areas.breaks.size(); ++b)
        if (areas.breaks[b] <= areas.breaks[b - 1])
            std::abort();
    int16_t top = areas.header;
    for (const int16_t bottom : areas.breakHeaders) {
        if (bottom <= top || bottom >= areas.detail)
            std::abort();
        top = bottom;
    }
    if (areas.detailTop != top)
        std::abort();
    return 0;
}
