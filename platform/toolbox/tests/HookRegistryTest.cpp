// The hook-table list: tables are listed once, sorted, and count as set
// exactly while one of their routines is set. Delegate slots are listed
// while their owner keeps them, and count as set while it holds a delegate
// other than the null one.
#include "platform/toolbox/HookRegistry.h"

#include "platform/toolbox/TbPerformanceCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A table of two routines and a context, as the layers declare them.
struct TwoRoutineHooks {
    void (*first)(void* context);
    int (*second)(void* context);
    void* context;
};
TwoRoutineHooks sTwoRoutines = {};

const HookTableRegistration kTwoRoutinesRegistration("ZzTwoRoutineHooks",
    [] { return AnyHookSet(sTwoRoutines.first, sTwoRoutines.second); });

bool sAlwaysSet = true;
const HookTableRegistration kFirstAlwaysSet("AaAlwaysSetHooks", [] { return sAlwaysSet; });
// The same name again: the first registration stands.
const HookTableRegistration kSecondAlwaysSet("AaAlwaysSetHooks", [] { return false; });

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(HookRegistryTest, ATableCountsAsSetWhileOneOfItsRoutinesIs)
{
    int context = 0;
    const struct {
        const char* what;
        TwoRoutineHooks hooks;
        bool set;
    } cases[] = {
        {"empty", {}, false},
        {"context alone", {nullptr, nullptr, &context}, false},
        {"first routine", {[](void*) {}, nullptr, nullptr}, true},
        {"second routine", {nullptr, [](void*) { return 1; }, &context}, true},
        {"both routines", {[](void*) {}, [](void*) { return 1; }, &context}, true},
    };
    for (const auto& c : cases) {
        sTwoRoutines = c.hooks;
        EXPECT_EQ(!Contains(UnsetHookTables(), "ZzTwoRoutineHooks"), c.set) << c.what;
        EXPECT_TRUE(Contains(RegisteredHookTables(), "ZzTwoRoutineHooks")) << c.what;
    }
    sTwoRoutines = {};
}

TEST(HookRegistryTest, EachRoutineOfASetTableIsASlotOfItsOwn)
{
    sTwoRoutines = {};
    // A table with nothing set is named whole; its slots wait for it.
    EXPECT_TRUE(Contains(RegisteredHookSlots(), "ZzTwoRoutineHooks.first"));
    EXPECT_TRUE(Contains(RegisteredHookSlots(), "ZzTwoRoutineHooks.second"));
    EXPECT_FALSE(Contains(UnsetHookSlotsOfSetTables(), "ZzTwoRoutineHooks.first"));
    sTwoRoutines.first = [](void*) {};
    EXPECT_FALSE(Contains(UnsetHookTables(), "ZzTwoRoutineHooks"));
    EXPECT_FALSE(Contains(UnsetHookSlotsOfSetTables(), "ZzTwoRoutineHooks.first"));
    EXPECT_TRUE(Contains(UnsetHookSlotsOfSetTables(), "ZzTwoRoutineHooks.second"));
    sTwoRoutines.second = [](void*) { return 1; };
    EXPECT_FALSE(Contains(UnsetHookSlotsOfSetTables(), "ZzTwoRoutineHooks.second"));
    sTwoRoutines = {};
    // A table whose question answers only set or unset has no slots.
    const std::vector<std::string> slots = RegisteredHookSlots();
    EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
    EXPECT_TRUE(std::none_of(slots.begin(), slots.end(),
        [](const std::string& slot) { return slot.rfind("AaAlwaysSetHooks.", 0) == 0; }));
}

TEST(HookRegistryTest, NamesAreListedOnceAndSorted)
{
    const std::vector<std::string> all = RegisteredHookTables();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(std::count(all.begin(), all.end(), "AaAlwaysSetHooks"), 1);
    EXPECT_FALSE(Contains(UnsetHookTables(), "AaAlwaysSetHooks")) << "the first registration stands";

    sAlwaysSet = false;
    const std::vector<std::string> unset = UnsetHookTables();
    sAlwaysSet = true;
    EXPECT_TRUE(std::is_sorted(unset.begin(), unset.end()));
    ASSERT_TRUE(Contains(unset, "AaAlwaysSetHooks"));
    EXPECT_EQ(unset.front(), "AaAlwaysSetHooks");
}

TEST(HookRegistryTest, TheLayersTablesRegisterThemselves)
{
    EXPECT_TRUE(Contains(UnsetHookTables(), "TbPerformanceCounterHooks"));
    TbPerformanceCounterHooks hooks = {};
    hooks.frequency = [](void*) { return int64_t(1000); };
    TbSetPerformanceCounterHooks(hooks);
    EXPECT_FALSE(Contains(UnsetHookTables(), "TbPerformanceCounterHooks"));
    TbSetPerformanceCounterHooks({});
    EXPECT_TRUE(Contains(UnsetHookTables(), "TbPerformanceCounterHooks"));
}

TEST(HookRegistryTest, IncompleteRegistrationsAreIgnored)
{
    const size_t before = RegisteredHookTables().size();
    RegisterHookTable(nullptr, [] { return true; });
    RegisterHookTable("NoQuestionHooks", static_cast<bool (*)()>(nullptr));
    RegisterHookTable("NoSlotsHooks", static_cast<HookSlotStates (*)()>(nullptr));
    EXPECT_EQ(RegisteredHookTables().size(), before);
}

// A service object's slot, as the lower layers declare them: a delegate
// handed in by reference, the null one until then.
class ZzDelegate {
public:
    virtual ~ZzDelegate() = default;
};
ZzDelegate sNullDelegate;

struct ZzService {
    ZzDelegate* delegate = &sNullDelegate;
};

bool DelegateIsSet(const void* owner)
{
    return static_cast<const ZzService*>(owner)->delegate != &sNullDelegate;
}

TEST(HookRegistryTest, ADelegateSlotCountsAsSetWhileItsOwnerHoldsARealDelegate)
{
    ZzService first;
    RegisterDelegateSlot("ZzServiceDelegate", &DelegateIsSet, &first);
    EXPECT_TRUE(Contains(RegisteredDelegateSlots(), "ZzServiceDelegate"));
    EXPECT_TRUE(Contains(UnsetDelegateSlots(), "ZzServiceDelegate"));

    ZzDelegate real;
    first.delegate = &real;
    EXPECT_FALSE(Contains(UnsetDelegateSlots(), "ZzServiceDelegate"));

    // A service made again takes the slot over: the question goes to it.
    ZzService second;
    RegisterDelegateSlot("ZzServiceDelegate", &DelegateIsSet, &second);
    const std::vector<std::string> slots = RegisteredDelegateSlots();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), "ZzServiceDelegate"), 1);
    EXPECT_TRUE(Contains(UnsetDelegateSlots(), "ZzServiceDelegate"));

    UnregisterDelegateSlot("ZzServiceDelegate");
    EXPECT_FALSE(Contains(RegisteredDelegateSlots(), "ZzServiceDelegate"));
    EXPECT_FALSE(Contains(UnsetDelegateSlots(), "ZzServiceDelegate"));
    UnregisterDelegateSlot("ZzServiceDelegate");   // a second time: ignored

    const size_t before = RegisteredDelegateSlots().size();
    RegisterDelegateSlot(nullptr, &DelegateIsSet, &first);
    RegisterDelegateSlot("ZzNoQuestion", nullptr, &first);
    EXPECT_EQ(RegisteredDelegateSlots().size(), before);
}

} // namespace
