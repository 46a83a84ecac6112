// The hook-table list: tables are listed once, sorted, and count as set
// exactly while one of their routines is set.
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
    RegisterHookTable("NoQuestionHooks", nullptr);
    EXPECT_EQ(RegisteredHookTables().size(), before);
}

} // namespace
