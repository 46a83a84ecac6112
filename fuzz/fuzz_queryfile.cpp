// Fuzz target: query files, which users bring from other machines. The
// reader reads nothing outside the input; what it takes, written and read
// again, writes the same bytes again.
#include "user/QueryLines.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    QueryLines query;
    std::string reason;
    if (ReadQueryFileBytes(data, size, nullptr, 1, &query, &reason) != 0) {
        if (reason.empty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = WriteQueryFileBytes(query);
    QueryLines again;
    if (ReadQueryFileBytes(written.data(), written.size(), nullptr, 1, &again, &reason) != 0)
        std::abort();
    if (WriteQueryFileBytes(again) != written)
        std::abort();
    return 0;
}
