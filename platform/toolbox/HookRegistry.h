// The list of the program's hook tables: every table a lower layer declares
// for a higher one to fill registers itself here, by name, with a question
// that answers whether it is set now. Start-up checks and tests read the
// list to see which tables nothing filled. Registration happens during
// static initialisation (one HookTableRegistration per table, beside the
// table's Set function), so a table is listed whenever its unit is linked.
// Delegate slots (a service object's place for a higher layer's delegate)
// are listed beside the tables: their owner registers them while it lives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The routines of a table as its question sees them: their names as the
// question spells them (one text, the expressions between commas) and
// whether each is set, in the same order. A table counts as set while one
// of them is.
struct HookSlotStates {
    const char* spelled = "";
    std::vector<bool> set;
    explicit operator bool() const
    {
        for (const bool one : set)
            if (one)
                return true;
        return false;
    }
};
template <typename... Routines>
HookSlotStates HookSlotsOf(const char* spelled, Routines... routines)
{
    return HookSlotStates { spelled, { (routines != nullptr)... } };
}

// Adds a table. name must outlive the program (a string literal); isSet
// answers whether any of the table's routines is set. A second registration
// of a name already listed is ignored. The second form also tells each
// routine (slot) apart, so that a table counted as set still shows the
// slots nothing filled.
void RegisterHookTable(const char* name, bool (*isSet)());
void RegisterHookTable(const char* name, HookSlotStates (*slots)());

// The names of every registered table, sorted.
std::vector<std::string> RegisteredHookTables();
// The names of the registered tables whose routines are all unset, sorted.
std::vector<std::string> UnsetHookTables();

// The slots of the tables that tell them apart, as "Table.routine" (the
// routine named as the table's question spells its last member), sorted;
// a table whose question answers only set or unset has none.
std::vector<std::string> RegisteredHookSlots();
// Of those, the slots still unset in the tables that count as set (a table
// with nothing set is named whole by UnsetHookTables), sorted.
std::vector<std::string> UnsetHookSlotsOfSetTables();

// Registers a table at namespace scope, for a table sHooks of routines
// load and draw:
//     const HookTableRegistration registration("PictureHooks",
//         [] { return AnyHookSet(sHooks.load, sHooks.draw); });
class HookTableRegistration {
public:
    HookTableRegistration(const char* name, bool (*isSet)()) { RegisterHookTable(name, isSet); }
    HookTableRegistration(const char* name, HookSlotStates (*slots)()) { RegisterHookTable(name, slots); }
    HookTableRegistration(const HookTableRegistration&) = delete;
    HookTableRegistration& operator=(const HookTableRegistration&) = delete;
};

// The routines of a table, each told apart by the expression that names
// it: AnyHookSet(sHooks.load, sHooks.draw) answers the slots "load" and
// "draw", and converts to whether any of them is set. A table counts as
// set by its routines alone: its context pointer says nothing on its own.
// A macro only because the names of the expressions are wanted.
#define AnyHookSet(...) HookSlotsOf(#__VA_ARGS__, __VA_ARGS__)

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

// Lists each routine of a delegate that tells its routines apart: names[i]
// stands for slots[i], which isSet is given back to answer whether the
// delegate fills it now. Called once, during static initialisation, beside
// the delegate's Set function; true, for the constant that holds it.
template <typename Slot, size_t N>
bool RegisterDelegateSlots(const char* const (&names)[N], const Slot (&slots)[N], bool (*isSet)(const void* slot))
{
    for (size_t i = 0; i < N; ++i)
        RegisterDelegateSlot(names[i], isSet, &slots[i]);
    return true;
}

// The names of every registered delegate slot, sorted.
std::vector<std::string> RegisteredDelegateSlots();
// The names of the registered slots that hold their null implementation, sorted.
std::vector<std::string> UnsetDelegateSlots();
