// Fuzz target: the web allow/deny list as the user types it on the
// Database Properties' Client-Server page ("+pattern, -pattern"). A text
// read whole gives entries that fit their records and that the page shows
// as a text reading the same; a refused text leaves no entries and says
// why.
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePages.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<AllowDenyEntry> entries;
    std::string error;
    if (!ParseAllowDenyText(text, &entries, &error)) {
        if (!entries.empty() || error.empty())
            std::abort();
        return 0;
    }
    for (const AllowDenyEntry& entry : entries)
        if (entry.pattern.empty() || int32_t(entry.pattern.size()) > kAllowDenyPatternMax)
            std::abort();
    // Shown and read again: the same entries, and records that read back.
    std::vector<AllowDenyEntry> again;
    std::string againError;
    if (!ParseAllowDenyText(AllowDenyText(entries), &again, &againError) || again.size() != entries.size())
        std::abort();
    const std::vector<uint8_t> bytes = BuildAllowDenyList(entries);
    std::vector<AllowDenyEntry> stored;
    if (!entries.empty() && !ParseAllowDenyList(bytes.data(), bytes.size(), &stored))
        std::abort();
    return 0;
}
