// The hook-table and delegate-slot lists: vectors of names and questions,
// made on first use so that registrations from any unit's static
// initialisation find them ready.
#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

// One of isSet and slots is null, depending on which RegisterHookTable form added the entry. IsSet
// tries slots first and calls isSet only when slots is null. The name is kept as a pointer, not
// copied.
struct Entry {
    const char* name;
    bool (*isSet)();
    HookSlotStates (*slots)();
    bool IsSet() const { return slots != nullptr ? bool(slots()) : isSet(); }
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
        // Questions are asked afresh on each call, so the answer follows tables filled or cleared
        // since the last one.
        if (!onlyUnset || !entry.IsSet())
            names.emplace_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The owner is a borrowed pointer, used only as the argument handed back to isSet.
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

// Compares the text, not the pointers, so equal names from different units match. The iterator is
// good only until the list is next added to or erased from.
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
        // With onlyUnset false the test stops early and no owner is touched; with it true, every
        // listed owner must still be alive.
        if (!onlyUnset || !slot.isSet(slot.owner))
            names.emplace_back(slot.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The routine a slot's expression names: its last member ("sHooks.load"
// and "fHooks->load" name "load"), the expression itself, blanks trimmed,
// when it is no member.
std::string SlotName(const std::string& expression)
{
    const size_t first = expression.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = expression.find_last_not_of(" \t\r\n");
    std::string name = expression.substr(first, last - first + 1);
    // In "fHooks->load" the last match is the '>' at index 7, so the name starts at 8: "load". An
    // expression ending in '.' or '>' has nothing after it and stays whole.
    const size_t member = name.find_last_of(".>");
    if (member != std::string::npos && member + 1 < name.size())
        name = name.substr(member + 1);
    return name;
}

// The expressions a table's question spells, split at the commas outside
// brackets.
std::vector<std::string> SpelledSlots(const char* spelled)
{
    std::vector<std::string> names;
    std::string current;
    int depth = 0;
    for (const char* c = spelled; *c != '\0'; ++c) {
        // Commas count only at depth 0: "a.load, pick(x, y)" gives "load" and "pick(x, y)". An
        // unmatched closing bracket leaves depth at 0, since a negative depth would stop every
        // later split.
        if (*c == '(' || *c == '[')
            ++depth;
        else if ((*c == ')' || *c == ']') && depth > 0)
            --depth;
        if (*c == ',' && depth == 0) {
            names.push_back(SlotName(current));
            current.clear();
        } else {
            current += *c;
        }
    }
    // No comma follows the last expression, so it is added here. Empty text therefore yields one
    // empty name rather than an empty list.
    names.push_back(SlotName(current));
    return names;
}

std::vector<std::string> SortedSlotsOfTables(bool onlyUnsetOfSet)
{
    std::vector<std::string> names;
    for (const Entry& entry : Entries()) {
        if (entry.slots == nullptr)
            continue;
        // Asked once per table, so the table's own state and its slots' states come from the same
        // answer.
        const HookSlotStates states = entry.slots();
        if (onlyUnsetOfSet && !bool(states))
            continue;
        const std::vector<std::string> spelled = SpelledSlots(states.spelled);
        for (size_t i = 0; i < states.set.size(); ++i) {
            if (onlyUnsetOfSet && states.set[i])
                continue;
            // The set flags decide how many slots are listed; the spelling only names them. A slot
            // with no usable name gets its position counted from 1, so an unnamed second slot of
            // "PictureHooks" is listed as "PictureHooks.2".
            const std::string slot = i < spelled.size() && !spelled[i].empty() ? spelled[i] : std::to_string(i + 1);
            names.push_back(std::string(entry.name) + "." + slot);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void AddHookTable(const Entry& added)
{
    std::vector<Entry>& entries = Entries();
    // Both registration forms meet here, so a name added through one form also blocks a later one
    // through the other.
    const bool listed = std::any_of(entries.begin(), entries.end(),
        [&added](const Entry& entry) { return std::strcmp(entry.name, added.name) == 0; });
    if (!listed)
        entries.push_back(added);
}

} // namespace

void RegisterHookTable(const char* name, bool (*isSet)())
{
    if (name != nullptr && isSet != nullptr)
        AddHookTable(Entry { name, isSet, nullptr });
}

void RegisterHookTable(const char* name, HookSlotStates (*slots)())
{
    if (name != nullptr && slots != nullptr)
        AddHookTable(Entry { name, nullptr, slots });
}

std::vector<std::string> RegisteredHookSlots()
{
    return SortedSlotsOfTables(/*onlyUnsetOfSet=*/false);
}

std::vector<std::string> UnsetHookSlotsOfSetTables()
{
    return SortedSlotsOfTables(/*onlyUnsetOfSet=*/true);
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
    // Replacing in place keeps one entry per name, which lets UnregisterDelegateSlot erase a
    // single match.
    if (listed != DelegateSlots().end())
        *listed = DelegateSlot { name, isSet, owner };
    else
        DelegateSlots().push_back(DelegateSlot { name, isSet, owner });
}

void UnregisterDelegateSlot(const char* name)
{
    if (name == nullptr)
        return;
    // Goes by name alone, whichever owner registered it last.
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
