// Fuzz target: the list resource of the user form file (read from the
// client's own file, which anything on the machine may have changed).
// Whatever the bytes are, a refused list leaves no entry, and an accepted
// one is written back into bytes that read as the same entries.
#include "language/commands/UserFormFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<UserFormEntry> entries;
    if (!ReadUserFormList(data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), &entries)) {
        if (!entries.empty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = WriteUserFormList(entries);
    std::vector<UserFormEntry> again;
    if (!ReadUserFormList(written.data(), int32_t(written.size()), &again) || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (again[i].number != entries[i].number || again[i].name != entries[i].name)
            std::abort();
    }
    return 0;
}
