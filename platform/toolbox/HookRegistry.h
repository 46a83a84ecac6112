// The list of the program's hook tables: every table a lower layer declares
// for a higher one to fill registers itself here, by name, with a question
// that answers whether it is set now. Start-up checks and tests read the
// list to see which tables nothing filled. Registration happens during
// static initialisation (one HookTableRegistration per table, beside the
// table's Set function), so a table is listed whenever its unit is linked.
// Delegate slots (a service object's place for a higher layer's delegate)
// are listed beside the tables: their owner registers them while it lives.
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

// --- delegate slots ---

// Adds a delegate slot: a service object's place for the delegate a higher
// layer hands it, which counts as unset while it holds the slot's null
// implementation. isSet answers for the owner it is given back. name must
// outlive the program (a string literal); registering a name already listed
// replaces its question and owner, so a service object made again takes its
// slots over. The owner unregisters its slots before it goes away.
void RegisterDelegateSlot(const char* name, bool (*isSet)(const void* owner), const void* owner);
// Removes a slot; an unknown name is ignored.
void UnregisterDelegateSlot(const char* name);

// The names of every registered delegate slot, sorted.
std::vector<std::string> RegisteredDelegateSlots();
// The names of the registered slots that hold their null implementation, sorted.
std::vector<std::string> UnsetDelegateSlots();
