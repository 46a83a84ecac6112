// Fuzz target: hierarchical lists kept in BLOBs. Whatever reads as a list
// must write and read again to the same bytes, its end must lie inside the
// input, and nothing may be read outside it.
#include "fuzz/FuzzSupport.h"

#include "language/commands/ValueFormats.h"
#include "language/runtime/HierList.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const int32_t offset = data[0] % 8;
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    hier::HListRecord* again = hier::HListNewLanguageList(255);
    int32_t end = 0;
    if (ReadListRecord(data + 1, int32_t(size - 1), offset, list, &end) == 0) {
        if (end <= offset || end > int32_t(size - 1))
            std::abort();
        std::vector<uint8_t> written;
        if (WriteListRecord(list, &written) != 0)
            std::abort();
        int32_t againEnd = 0;
        if (ReadListRecord(written.data(), int32_t(written.size()), 0, again, &againEnd) != 0
            || againEnd != int32_t(written.size()))
            std::abort();
        std::vector<uint8_t> rewritten;
        if (WriteListRecord(again, &rewritten) != 0 || rewritten != written)
            std::abort();
    }
    hier::HListFreeLanguageList(list);
    hier::HListFreeLanguageList(again);
    return 0;
}
