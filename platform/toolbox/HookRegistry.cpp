// The hook-table list: a vector of names and questions, made on first use so
// that registrations from any unit's static initialisation find it ready.
#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

struct Entry {
    const char* name;
    bool (*isSet)();
};

std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

std::vector<std::string> SortedNames(bool onlyUnset)
{
    std::vector<std::string> names;
    for (const Entry& entry : Entries()) {
        if (!onlyUnset || !entry.isSet())
            names.emplace_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void RegisterHookTable(const char* name, bool (*isSet)())
{
    if (name == nullptr || isSet == nullptr)
        return;
    std::vector<Entry>& entries = Entries();
    const bool listed = std::any_of(entries.begin(), entries.end(),
        [name](const Entry& entry) { return std::strcmp(entry.name, name) == 0; });
    if (!listed)
        entries.push_back(Entry { name, isSet });
}

std::vector<std::string> RegisteredHookTables()
{
    return SortedNames(/*onlyUnset=*/false);
}

std::vector<std::string> UnsetHookTables()
{
    return SortedNames(/*onlyUnset=*/true);
}
