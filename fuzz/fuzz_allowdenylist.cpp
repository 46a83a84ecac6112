// Fuzz target: the structure's web allow/deny list ('ALDN' -1, outside
// bytes: the server sends it) as the Database Properties read it. A list of
// the wrong size reads as empty, a pattern stays within its field, and a
// list read whole is written back to records that read the same.
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<AllowDenyEntry> entries;
    const bool whole = ParseAllowDenyList(data, size, &entries);
    if (whole != (size != 0 && size % size_t(kAllowDenyRecordSize) == 0))
        std::abort();
    if (!whole && !entries.empty())
        std::abort();
    for (const AllowDenyEntry& entry : entries)
        if (int32_t(entry.pattern.size()) > kAllowDenyPatternMax)
            std::abort();
    (void)AllowDenyText(entries);
    const std::vector<uint8_t> written = BuildAllowDenyList(entries);
    std::vector<AllowDenyEntry> again;
    if (!entries.empty() && !ParseAllowDenyList(written.data(), written.size(), &again))
        std::abort();
    if (again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].allow != entries[i].allow || again[i].pattern != entries[i].pattern)
            std::abort();
    return 0;
}
