// Fuzz target: stored choice lists, which come from the structure on the
// server. Whatever a list reads as, writing it and reading that again must
// give the same bytes, and nothing may be read outside the input.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    hier::HListRecord* again = hier::HListNewLanguageList(255);
    (void)ReadChoiceListBytes(data, int32_t(size), list, /*takeEditable=*/true);   // only a crash or a leak counts
    std::vector<uint8_t> written;
    if (WriteChoiceListBytes(list, &written) == 0) {
        if (ReadChoiceListBytes(written.data(), int32_t(written.size()), again, true) != 0)
            std::abort();
        std::vector<uint8_t> rewritten;
        if (WriteChoiceListBytes(again, &rewritten) != 0 || rewritten != written)
            std::abort();
    }
    hier::HListFreeLanguageList(list);
    hier::HListFreeLanguageList(again);
    return 0;
}
