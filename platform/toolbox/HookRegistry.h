// The list of the program's hook tables: every table a lower layer declares
// for a higher one to fill registers itself here, by name, with a question
// that answers whether it is set now. Start-up checks and tests read the
// list to see which tables nothing filled. Registration happens during
// static initialisation (one HookTableRegistration per table, beside the
// table's Set function), so a table is listed whenever its unit is linked.
#pragma once

#include <string>
#include <vector>

// Adds a table. name must outlive the program (a string literal); isSet
// answers whether any of the table's routines is set. A second registration
// of a name already listed is ignored.
void RegisterHookTable(const char* name, bool (*isSet)());

// The names of every registered table, sorted.
std::vector<std::string> RegisteredHookTables();
// The names of the registered tables whose routines are all unset, sorted.
std::vector<std::string> UnsetHookTables();

// Registers a table at namespace scope:
//     const HookTableRegistration kRegistration("VIconHooks",
//         [] { return AnyHookSet(sHooks.load, sHooks.draw); });
class HookTableRegistration {
public:
    HookTableRegistration(const char* name, bool (*isSet)()) { RegisterHookTable(name, isSet); }
    HookTableRegistration(const HookTableRegistration&) = delete;
    HookTableRegistration& operator=(const HookTableRegistration&) = delete;
};

// Whether any of the given routines is set. A table counts as set by its
// routines alone: its context pointer says nothing on its own.
template <typename... Routines>
constexpr bool AnyHookSet(Routines... routines)
{
    return ((routines != nullptr) || ...);
}
