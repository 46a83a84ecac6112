// The keyboard manager: switching layouts by dialect (through a recording
// layout service, and through the layer's own state), loading the settings
// through the host's hooks in each of the host's answers, and its place in
// the international root.
#include "framework/intl/VKeyboardManager.h"

#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/tests/IntlTestSupport.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "framework/intl/KeyboardMappingHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace intltest;

namespace {

// What the layout service was asked.
struct LayoutRecorder final : VKeyboardLayouts {
    std::vector<std::string> loaded;
    std::vector<uint32_t> flags;
    uint32_t active = 0x0409;
    bool hasInputMethod = true;
    uint32_t conversion = 0;
    int32_t inputMethodCalls = 0;
    bool opened = false;
    bool failLoads = false;

    // Loading records the request but leaves the active layout as it was. A result of 0 stands for
    // a failed load; 1 is an arbitrary layout value that counts as success.
    uint32_t LoadLayout(const char* name, uint32_t layoutFlags) override
    {
        loaded.push_back(name);
        flags.push_back(layoutFlags);
        return failLoads ? 0 : 1;
    }
    void ActivateLayout(uint32_t layout) override { active = layout; }
    uint32_t ActiveLayout() override { return active; }
    // Without an input method the call is refused and not counted. The open state changes only
    // when setOpen asks for it, so a mode change alone leaves it as it was.
    bool SetInputMethod(uint32_t mode, uint32_t, bool open, bool setOpen) override
    {
        if (!hasInputMethod)
            return false;
        ++inputMethodCalls;
        conversion = mode;
        if (setOpen)
            opened = open;
        return true;
    }
    void Install() { SetKeyboardLayouts(*this); }
};

// A host that answers from fields and counts what it was asked.
struct FakeHost final : VKeyboardHost {
    // Anything but 0 is returned at once from ReadMappingHandle, before a handle is made;
    // kKeyboardHostUnhandled sends the manager on to the older settings object.
    int16_t handleResult = 0;
    // The default of -1 plays a settings file that could not be read; versions from 1 up play a
    // real one.
    int32_t version = -1;
    int32_t switching = 1;
    int32_t sync = -1;
    int32_t entries = 0;
    bool offerSettingsObject = false;
    int32_t objectEntries = 0;
    int32_t saves = 0;
    int32_t disposals = 0;
    int32_t savedEntries = -1;

    // Builds a new handle on each call from the fields, with entries for dialects 1031, 1032 and
    // so on. The manager has to give it back through DisposeMappingHandle, which counts the
    // returns.
    int16_t ReadMappingHandle(Handle* mapping) override
    {
        if (handleResult != 0)
            return handleResult;
        *mapping = NewKeyboardMappingHandle();
        SetKeyboardMappingValues(*mapping, version, switching, sync);
        for (int32_t i = 0; i < entries; ++i) {
            VKeyboardInfo entry;
            entry.SetDialectCode(1031 + i);
            AppendKeyboardMappingEntry(*mapping, entry);
        }
        return 0;
    }
    void DisposeMappingHandle(Handle mapping) override
    {
        ++disposals;
        DisposeKeyboardMappingHandle(mapping);
    }
    // Null means that the host has no such object. Version 4 differs from the default version 2,
    // so a test can tell which source the settings came from.
    VKeyboardSettings* ReadSettingsObject() override
    {
        if (!offerSettingsObject)
            return nullptr;
        auto* settings = new VKeyboardSettings();
        settings->SetVersion(4);
        for (int32_t i = 0; i < objectEntries; ++i)
            settings->Entries().AddTail(new VKeyboardInfo_old());
        return settings;
    }
    void SaveSettings(const VKeyboardSettingsV2& settings) override
    {
        ++saves;
        savedEntries = settings.Entries().GetCount();
    }
    int32_t ReadForceDialect() override { return kKeyboardDefaultDialect; }
    void Install() { SetKeyboardHost(*this); }
};

class KeyboardManager : public ::testing::Test {
protected:
    // The manager, the root, the layout service, the host and the layout state are shared by the
    // whole process. They are put back after each test, failed ones included, so that no test sees
    // a recorder or host installed by an earlier one.
    void TearDown() override
    {
        RemoveKeyboardManager();
        ShutdownIntlManager();
        ResetIntlKeyboard();
        ResetKeyboardLayouts();
        ResetKeyboardHost();
        ResetKeyboardLayoutState();
        SetConverterFolder("");
    }
};

} // namespace

TEST_F(KeyboardManager, SameDialectTwiceLoadsTheLayoutOnce)
{
    LayoutRecorder layouts;
    layouts.Install();
    VKeyboardManager manager;
    EXPECT_TRUE(manager.SwitchKeyboard(1036, 0));
    EXPECT_TRUE(manager.SwitchKeyboard(1036, 0));
    ASSERT_EQ(layouts.loaded.size(), 1u);
    // The layout name is the dialect in hexadecimal, padded to eight digits: 1036 is 0x040C.
    EXPECT_EQ(layouts.loaded[0], "0000040C");
    EXPECT_EQ(layouts.flags[0], kKeyboardLayoutActivate | kKeyboardLayoutSubstituteOk | kKeyboardLayoutReplaceLanguage);
    EXPECT_EQ(manager.LastDialect(), 1036);
}

TEST_F(KeyboardManager, DialectZeroUsesTheDefaultLanguageButRecordsZero)
{
    UseGeneratedConverters();
    TableResourceFile tables;
    // The root's default dialect, 1031 or 0x0407, is what dialects 0 and -2 resolve to below.
    InitIntlManager(1031);
    LayoutRecorder layouts;
    layouts.Install();
    VKeyboardManager manager;
    // Starts from a dialect that is neither 0 nor -2, so the first pass of the loop is a real
    // change.
    manager.SwitchKeyboard(1036, 0);
    // Both values resolve to the same layout, yet -2 after 0 loads it again, because the manager
    // remembers the argument and not the language it stood for.
    for (int32_t dialect : {0, -2}) {
        layouts.loaded.clear();
        EXPECT_TRUE(manager.SwitchKeyboard(dialect, 0));
        ASSERT_EQ(layouts.loaded.size(), 1u) << "dialect " << dialect;
        EXPECT_EQ(layouts.loaded[0], "00000407") << "dialect " << dialect;
        EXPECT_EQ(manager.LastDialect(), dialect);
    }
    layouts.loaded.clear();
    manager.SwitchKeyboard(-2, 0);
    EXPECT_TRUE(layouts.loaded.empty()) << "the argument itself is compared with the last one";
}

TEST_F(KeyboardManager, InputMethodFollowsTheLoadedLayout)
{
    LayoutRecorder layouts;
    layouts.Install();
    VKeyboardManager manager;
    // French sets the conversion mode but does not open the input method; Japanese (1041) does
    // both.
    manager.SwitchKeyboard(1036, 0);
    EXPECT_EQ(layouts.conversion, kInputMethodNative | kInputMethodFullShape);
    EXPECT_FALSE(layouts.opened);
    manager.SwitchKeyboard(1041, 0);
    EXPECT_TRUE(layouts.opened) << "Japanese opens the input method";

    layouts.failLoads = true;
    // Taken before the failing switch, since the two switches above have already raised the
    // counter.
    const int32_t calls = layouts.inputMethodCalls;
    // The switch still returns true, so a caller can't learn of the failure from the result.
    // Because the dialect is recorded, asking for 1049 again would count as no change.
    EXPECT_TRUE(manager.SwitchKeyboard(1049, 0)) << "a failed load is not reported";
    EXPECT_EQ(layouts.inputMethodCalls, calls) << "the input method is left alone";
    EXPECT_EQ(manager.LastDialect(), 1049) << "recorded all the same";
}

TEST_F(KeyboardManager, OwnLayoutStateWithoutAPlatformService)
{
    VKeyboardManager manager;
    // The layout active at construction is kept as the one to go back to, so the manager has to
    // exist before the first switch.
    EXPECT_EQ(manager.SavedLayout(), 0x0409u);
    manager.SwitchKeyboard(1041, 0);
    EXPECT_STREQ(KeyboardLayoutState().activeLayoutName, "00000411");
    EXPECT_EQ(KeyboardActiveLayout(), 0x0411u);
    EXPECT_TRUE(KeyboardLayoutState().inputMethodOpen);
    EXPECT_EQ(KeyboardLayoutState().loads, 1);
    // Goes back to the layout saved at construction, and the active layout and its name follow
    // together: 0x0411 becomes 0x0409 again.
    manager.RestoreKeyboardLayout();
    EXPECT_EQ(KeyboardActiveLayout(), 0x0409u);
    EXPECT_STREQ(KeyboardLayoutState().activeLayoutName, "00000409");
}

TEST_F(KeyboardManager, LoadingWithoutAHost)
{
    VKeyboardManager manager;
    // Settings don't exist until the first load or save; reading them earlier gives null.
    EXPECT_EQ(manager.Settings(), nullptr);
    manager.LoadKeyboardSettings();
    ASSERT_NE(manager.Settings(), nullptr);
    // With no host to ask, loading falls back to the defaults: version 2, no keyboard sync (-1)
    // and force dialect -2.
    EXPECT_EQ(manager.Settings()->Version(), 2);
    EXPECT_EQ(manager.KeyboardSync(), -1);
    EXPECT_EQ(ReadForceDialect(), -2);
}

TEST_F(KeyboardManager, LoadingFromTheMappingHandle)
{
    struct Row {
        const char* name;
        int32_t version;
        int32_t entries;
        int32_t expectedVersion;
        int32_t expectedEntries;
        int32_t expectedSaves;
    };
    // What decides about writing back is the version, not the entries. Version -1 leads to
    // defaults that are saved once, while a version 2 file without entries is taken as it is and
    // not saved.
    const Row rows[] = {
        {"no readable file: defaults written back", -1, 0, 2, 0, 1},
        {"a file with entries", 3, 2, 3, 2, 0},
        {"a file without entries", 2, 0, 2, 0, 0},
    };
    for (const Row& row : rows) {
        FakeHost host;
        host.version = row.version;
        // Offered in every row, the unreadable one too, so the last check can show that the value
        // is ignored there and stays -1.
        host.sync = 5;
        host.entries = row.entries;
        host.Install();
        VKeyboardManager manager;
        manager.LoadKeyboardSettings();
        ASSERT_NE(manager.Settings(), nullptr) << row.name;
        EXPECT_EQ(manager.Settings()->Version(), row.expectedVersion) << row.name;
        EXPECT_EQ(manager.Settings()->Entries().GetCount(), row.expectedEntries) << row.name;
        EXPECT_EQ(host.saves, row.expectedSaves) << row.name;
        // The handle is returned exactly once on each path, also when its contents were discarded
        // for the defaults.
        EXPECT_EQ(host.disposals, 1) << row.name << ": the handle is given back";
        EXPECT_EQ(manager.KeyboardSync(), row.version >= 1 ? 5 : -1) << row.name;
    }
}

TEST_F(KeyboardManager, LoadingFromTheOlderSettingsObject)
{
    struct Row {
        const char* name;
        bool offer;
        int32_t entries;
        int32_t expectedVersion;
        int32_t expectedSaves;
    };
    // Here an empty list does cause a save, unlike with the mapping handle. Having no object at
    // all gives the defaults at version 2 and saves nothing.
    const Row rows[] = {
        {"no object", false, 0, 2, 0},
        {"an object without entries is written back", true, 0, 4, 1},
        {"an object with entries", true, 2, 4, 0},
    };
    for (const Row& row : rows) {
        FakeHost host;
        // Makes the manager turn to ReadSettingsObject; without it the mapping handle would be
        // used and the object never asked for.
        host.handleResult = kKeyboardHostUnhandled;
        host.offerSettingsObject = row.offer;
        host.objectEntries = row.entries;
        host.Install();
        VKeyboardManager manager;
        manager.LoadKeyboardSettings();
        ASSERT_NE(manager.Settings(), nullptr) << row.name;
        EXPECT_EQ(manager.Settings()->Version(), row.expectedVersion) << row.name;
        // The object holds entries of the older type, and their number must survive the move into
        // the current settings.
        EXPECT_EQ(manager.Settings()->Entries().GetCount(), row.entries) << row.name;
        EXPECT_EQ(host.saves, row.expectedSaves) << row.name;
        // No handle was ever handed out on this path, so none may be given back.
        EXPECT_EQ(host.disposals, 0) << row.name;
    }
}

TEST_F(KeyboardManager, SavingCreatesSettingsWhenNeeded)
{
    FakeHost host;
    host.Install();
    VKeyboardManager manager;
    // The argument decides whether the host is called. With false the settings are created in
    // memory only; with true they also reach the host.
    manager.SaveKeyboardSettings(false);
    ASSERT_NE(manager.Settings(), nullptr);
    EXPECT_EQ(host.saves, 0);
    manager.SaveKeyboardSettings(true);
    EXPECT_EQ(host.saves, 1);
    // These entry points do nothing and give fixed answers, even for null arguments.
    EXPECT_FALSE(manager.NoOpEvent(nullptr));
    EXPECT_FALSE(manager.NoOpEvent2(nullptr, nullptr));
    EXPECT_EQ(manager.PluginValue(0), 0);
    EXPECT_EQ(manager.PluginValue(9), 0);
}

TEST_F(KeyboardManager, TheRootLoadsAndSwitchesThroughTheInstalledManager)
{
    UseGeneratedConverters();
    TableResourceFile tables;
    InitIntlManager(1031);
    FakeHost host;
    host.version = 2;
    host.sync = 3;
    host.Install();
    LayoutRecorder layouts;
    layouts.Install();

    InstallKeyboardManager();
    VKeyboardManager* manager = GetKeyboardManager();
    ASSERT_NE(manager, nullptr);
    // Installing again must keep the same object, otherwise the pointer held here and the settings
    // loaded through it would be lost.
    InstallKeyboardManager();
    EXPECT_EQ(GetKeyboardManager(), manager) << "a second call does nothing";

    // One call does two things: it loads the settings through the host, seen in sync value 3, and
    // switches to the root's default dialect, 1031, seen in layout 00000407.
    gIntlManagerRoot->StartKeyboard();
    ASSERT_NE(manager->Settings(), nullptr);
    EXPECT_EQ(manager->KeyboardSync(), 3);
    ASSERT_EQ(layouts.loaded.size(), 1u);
    EXPECT_EQ(layouts.loaded[0], "00000407");

    EXPECT_TRUE(gIntlManagerRoot->SetCurrentDialect(1036, 0));
    ASSERT_EQ(layouts.loaded.size(), 2u);
    EXPECT_EQ(layouts.loaded[1], "0000040C");

    RemoveKeyboardManager();
    EXPECT_EQ(GetKeyboardManager(), nullptr);
    // Changing the dialect succeeds without a manager as well; the keyboard part is just left out,
    // so the count stays at 2.
    EXPECT_TRUE(gIntlManagerRoot->SetCurrentDialect(1032, 0));
    EXPECT_EQ(layouts.loaded.size(), 2u) << "no manager, no switching";
}
