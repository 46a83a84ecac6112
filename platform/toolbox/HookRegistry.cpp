// The hook-table and delegate-slot lists: vectors of names and questions,
// made on first use so that registrations from any unit's static
// initialisation find them ready.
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

struct DelegateSlot {
    const char* name;
    bool (*isSet)(const void* owner);
    const void* owner;
};

std::vector<DelegateSlot>& DelegateSlots()
{
    static std::vector<DelegateSlot> slots;
    return slots;
}

std::vector<DelegateSlot>::iterator FindDelegateSlot(const char* name)
{
    std::vector<DelegateSlot>& slots = DelegateSlots();
    return std::find_if(slots.begin(), slots.end(),
        [name](const DelegateSlot& slot) { return std::strcmp(slot.name, name) == 0; });
}

std::vector<std::string> SortedSlotNames(bool onlyUnset)
{
    std::vector<std::string> names;
    for (const DelegateSlot& slot : DelegateSlots()) {
        if (!onlyUnset || !slot.isSet(slot.owner))
            names.emplace_back(slot.name);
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

// --- delegate slots ---

void RegisterDelegateSlot(const char* name, bool (*isSet)(const void* owner), const void* owner)
{
    if (name == nullptr || isSet == nullptr)
        return;
    const auto listed = FindDelegateSlot(name);
    if (listed != DelegateSlots().end())
        *listed = DelegateSlot { name, isSet, owner };
    else
        DelegateSlots().push_back(DelegateSlot { name, isSet, owner });
}

void UnregisterDelegateSlot(const char* name)
{
    if (name == nullptr)
        return;
    const auto listed = FindDelegateSlot(name);
    if (listed != DelegateSlots().end())
        DelegateSlots().erase(listed);
}

std::vector<std::string> RegisteredDelegateSlots()
{
    return SortedSlotNames(/*onlyUnset=*/false);
}

std::vector<std::string> UnsetDelegateSlots()
{
    return SortedSlotNames(/*onlyUnset=*/true);
}
