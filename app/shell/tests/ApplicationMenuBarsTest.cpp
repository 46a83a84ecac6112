// The application's menu bars built from menu-bar resources made here: the
// application environment's Edit menu goes before the bar's menus, after
// the first one when its title is the File menu's (item 1 of string list
// 79), and nowhere when the bar's option says so; the standard actions'
// states enable and disable the Edit menu's items and the bar's own items
// that carry an action, and a command tells the item's action. A modal
// dialog dims the bar's menus but its Edit items, and gives back exactly
// what it dimmed, also when two dialogs nest. A second bar added after the
// first is numbered by the language from 2049 and goes with the first bar
// or a dialog; the Quit and Preferences items are found by their action or
// their key, and the actions' states are read and set over both bars.
// While a menu is open on the headless frame, a bar set or released by a
// process waits for the menu to close.
#include "app/shell/ApplicationMenuBars.h"

#include "app/shell/StandardMenuBars.h"

#include "process/ProcessScheduler.h"
#include "app/shell/tests/MenuTrackingTestSupport.h"
#include "language/commands/MenuCommands.h"

#include "platform/native/NativeMessage.h"

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

namespace ApplicationMenuBarsTest_local {

namespace application_menu_bars_test {

constexpr uint32_t kListType = 0x4C494241u;   // 'LIBA'
constexpr uint32_t kBarType = 0x42414B51u;    // 'BAKQ'
constexpr uint32_t kMenuType = 0x4D454E4Bu;   // 'MENK'

// One item: its text and standard action (no method), its shortcut and
// whether it needs Shift, and whether it starts enabled.
struct Item {
    std::string text;
    int16_t action;
    char key = 0;
    bool shift = false;
    bool enabled = true;
    uint16_t moreFlags = 0;   // checked, separator, styles
};

// Bar 1: two menus (ids 1 and 2) with the option; bar 2: one menu (id 3),
// "Added".
struct Resources {
    int16_t option = 0;
    std::string firstTitle;
    std::vector<Item> firstItems;
    std::vector<Item> secondItems = {{"Plain", 0}};
    std::vector<Item> addedItems = {{"Added item", 0}};
};
Resources sResources;

void PutWord(std::vector<uint8_t>* bytes, size_t at, int16_t value)
{
    if (bytes->size() < at + 2)
        bytes->resize(at + 2);
    std::memcpy(bytes->data() + at, &value, 2);
}

void PutPascal(std::vector<uint8_t>* bytes, size_t at, const std::string& text)
{
    (*bytes)[at] = uint8_t(text.size());
    std::memcpy(bytes->data() + at + 1, text.data(), text.size());
}

std::vector<uint8_t> MenuBytes(const std::string& title, const std::vector<Item>& items)
{
    std::vector<uint8_t> bytes(24 + 86 * items.size(), 0);
    PutWord(&bytes, 0, int16_t(items.size()));
    PutPascal(&bytes, 2, title);
    for (size_t j = 0; j < items.size(); ++j) {
        const size_t at = 24 + 86 * j;
        PutPascal(&bytes, at, items[j].text);
        uint16_t flags = uint16_t((items[j].enabled ? 0x0100 : 0) | items[j].moreFlags);
        if (items[j].key != 0)
            flags |= items[j].shift ? 0x0420 : 0x0400;
        PutWord(&bytes, at + 64, int16_t(flags));
        bytes[at + 68] = uint8_t(items[j].key);
        PutWord(&bytes, at + 74, items[j].action);
    }
    return bytes;
}

bool Reader(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    data->clear();
    if (type == kListType) {
        PutWord(data, 0, 2);
        PutWord(data, 2, 1);
        PutWord(data, 4, 2);
        return true;
    }
    if (type == kBarType && id == 1) {
        data->assign(12 + 6 * 2, 0);
        PutWord(data, 0, 2);
        PutWord(data, 4, sResources.option);
        PutWord(data, 12, 1);
        PutWord(data, 18, 2);
        return true;
    }
    if (type == kBarType && id == 2) {
        data->assign(12 + 6, 0);
        PutWord(data, 0, 1);
        PutWord(data, 12, 3);
        return true;
    }
    if (type == kMenuType) {
        *data = id == 1 ? MenuBytes(sResources.firstTitle, sResources.firstItems)
            : id == 2   ? MenuBytes("Other", sResources.secondItems)
                        : MenuBytes("Added", sResources.addedItems);
        return true;
    }
    return false;
}

std::string Title(MenuHandle menu)
{
    unsigned char title[256];
    TbGetMenuTitle(menu, title);
    return std::string(reinterpret_cast<char*>(title + 1), title[0]);
}

// The titles of the bar shown now.
std::vector<std::string> ShownTitles()
{
    std::vector<std::string> titles;
    for (int16_t n = 1; n <= TbCountMenuBarMenus(); ++n)
        titles.push_back(Title(TbGetMenuBarMenu(n)));
    return titles;
}

class ApplicationMenuBarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fRefNum = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GE(fRefNum, 0);
        ASSERT_TRUE(BuildStandardMenuBars());
        sResources = Resources();
    }
    void TearDown() override
    {
        ReleaseAllApplicationMenuBars();
        ReleaseStandardMenuBars();
        if (fRefNum >= 0)
            TbCloseResFile(fRefNum);
    }
    int16_t fRefNum = -1;
};

TEST_F(ApplicationMenuBarsTest, TheEditMenuGoesBeforeTheBarsMenusOrAfterAFileMenuOrNowhere)
{
    struct Case {
        const char* name;
        int16_t option;
        const char* firstTitle;
        std::vector<std::string> titles;   // after the application and File menus, Help last
    };
    const Case cases[] = {
        {"a bar whose first menu is not a File menu", 0, "Cities", {"Edit", "Cities", "Other", "Help"}},
        {"a bar whose first menu is its File menu", 0, "file", {"file", "Edit", "Other", "Help"}},
        {"a bar whose option leaves the Edit menu out", 1, "Cities", {"Cities", "Other", "Help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sResources.option = c.option;
        sResources.firstTitle = c.firstTitle;
        sResources.firstItems = {{"Count", 0}};
        ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
        std::vector<std::string> expected = {"\x14", "File"};
        expected.insert(expected.end(), c.titles.begin(), c.titles.end());
        EXPECT_EQ(ShownTitles(), expected);
        EXPECT_EQ(CountApplicationMenus(), 2) << "the Edit menu is not one of the bar's own";
        ReleaseProcessMenuBars();
    }
}

TEST_F(ApplicationMenuBarsTest, TheActionStatesReachTheEditItemsAndTheItemsThatCarryAnAction)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Cut here", 18}, {"Paste here", 20}, {"No action", 0}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    MenuHandle edit = ApplicationEditMenu();
    ASSERT_NE(edit, nullptr);
    MenuHandle own = ApplicationMenuAt(1);
    ASSERT_NE(own, nullptr);
    // A bar just installed edits nothing: the edit items are dim, Show
    // Clipboard (item 10) is not.
    for (int16_t item : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_FALSE(TbIsMenuItemEnabled(edit, item)) << item;
    EXPECT_TRUE(TbIsMenuItemEnabled(edit, 10));
    EXPECT_FALSE(TbIsMenuItemEnabled(own, 1));
    EXPECT_FALSE(TbIsMenuItemEnabled(own, 2));
    EXPECT_TRUE(TbIsMenuItemEnabled(own, 3)) << "an item without an action is left alone";

    uint8_t states[kMenuActionStateCount];
    std::memset(states, kMenuActionStateLeave, sizeof states);
    states[18] = 1;   // Cut
    states[20] = 0;   // Paste
    states[22] = 1;   // Select All
    SetStandardActionStates(states);
    EXPECT_TRUE(TbIsMenuItemEnabled(edit, 4));
    EXPECT_FALSE(TbIsMenuItemEnabled(edit, 6));
    EXPECT_TRUE(TbIsMenuItemEnabled(edit, 8));
    EXPECT_FALSE(TbIsMenuItemEnabled(edit, 5)) << "255 leaves Copy as it was";
    EXPECT_TRUE(TbIsMenuItemEnabled(own, 1));
    EXPECT_FALSE(TbIsMenuItemEnabled(own, 2));
    EXPECT_EQ(StandardActionCommand(18), MakeMenuCommand(kApplicationEditMenu, 4));
    EXPECT_EQ(StandardActionCommand(23), MakeMenuCommand(kApplicationEditMenu, kApplicationClipboardItem));
    EXPECT_EQ(StandardActionCommand(27), 0) << "no Quit item outside the User environment's main process";

    bool hasMethod = true;
    EXPECT_EQ(ApplicationItemAction(MakeMenuCommand(TbGetMenuID(own), 2), &hasMethod), 20);
    EXPECT_FALSE(hasMethod);
    EXPECT_EQ(ApplicationItemAction(MakeMenuCommand(kApplicationEditMenu, 4), nullptr), -1)
        << "the Edit menu is the program's, not the application's";
}

TEST_F(ApplicationMenuBarsTest, AModalDialogDimsTheBarButItsEditItemsAndGivesBackExactlyWhatItDimmed)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Copy here", 19}, {"Method", 0}, {"Dim already", 0}, {"Show clipboard", 23}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    MenuHandle own = ApplicationMenuAt(1);
    MenuHandle application = TbGetMenuHandle(kApplicationMenu);
    MenuHandle file = TbGetMenuHandle(kUserFileMenu);
    MenuHandle edit = ApplicationEditMenu();
    ASSERT_TRUE(own != nullptr && application != nullptr && file != nullptr && edit != nullptr);
    TbEnableMenuItem(own, 1);   // the focus lets Copy be chosen
    TbDisableMenuItem(own, 3);
    TbEnableMenuItem(edit, 5);
    // Each menu's whole-menu state (item 0) and its items', as a text.
    auto states = [](MenuHandle menu) {
        std::string text;
        for (int16_t j = 0; j <= TbCountMenuItems(menu); ++j)
            text += TbIsMenuItemEnabled(menu, j) ? '1' : '0';
        return text;
    };
    const std::string ownBefore = states(own);
    const std::string applicationBefore = states(application);
    const std::string fileBefore = states(file);
    const std::string editBefore = states(edit);
    ASSERT_EQ(ownBefore, "11101");
    ASSERT_EQ(fileBefore.substr(0, 1), "1");

    SavedMenuItems* outer = DisableMenusForDialog(CurrentProcessNumber());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(states(own), "11000") << "the edit action's item stays; Show Clipboard is no edit action";
    EXPECT_FALSE(TbIsMenuItemEnabled(application, 1)) << "the About item";
    EXPECT_FALSE(TbIsMenuItemEnabled(file, 0)) << "the File menu as a whole";
    EXPECT_EQ(states(edit), editBefore) << "the focus sets the Edit items";
    // A second dialog over the first dims nothing more; closing it first
    // leaves the first one's dimming in place.
    SavedMenuItems* inner = DisableMenusForDialog(CurrentProcessNumber());
    EXPECT_EQ(states(own), "11000");
    RestoreItemsAfterDialog(inner);
    EXPECT_EQ(states(own), "11000");
    EXPECT_FALSE(TbIsMenuItemEnabled(file, 0));
    RestoreItemsAfterDialog(outer);
    EXPECT_EQ(states(own), ownBefore) << "the item dim before the dialog stays dim";
    EXPECT_EQ(states(application), applicationBefore);
    EXPECT_EQ(states(file), fileBefore);
    EXPECT_EQ(states(edit), editBefore);

    // The bar replaced while the dialog ran: the restore skips what went.
    SavedMenuItems* replaced = DisableMenusForDialog(CurrentProcessNumber());
    ReleaseProcessMenuBars();
    RestoreItemsAfterDialog(replaced);
    EXPECT_TRUE(TbIsMenuItemEnabled(file, 0)) << "the shared File menu is enabled again";
    RestoreItemsAfterDialog(nullptr);
}

// The language's view of the process's menus, as the program's is.
class ShellMenus final : public MenuBarDelegate {
public:
    int16_t CountProcessMenus() override { return CountApplicationMenus(); }
    MenuHandle ProcessMenu(int16_t position) override { return ApplicationMenuAt(position); }
    int16_t CountAddedMenus() override { return ::CountAddedMenus(); }
    int16_t MenuRefToIndex(int32_t reference) override { return ::MenuRefToIndex(reference); }
    bool InstallMenuBar(int16_t) override { return false; }
    void ItemsInserted(int16_t, int16_t, int16_t) override {}
    void ItemDeleted(int16_t, int16_t) override {}
    void MenusChanged() override {}
    void SetAboutItem(const unsigned char*) override {}
    void SetMenuBarShown(bool) override {}
    int16_t MenuBarHeight() override { return 0; }
};

TEST_F(ApplicationMenuBarsTest, TheAddedBarFollowsTheFirstAndTheLanguageNumbersItsMenusFrom2049)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Count", 0}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    ShellMenus menus;
    SetMenuBarDelegate(menus);
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"\x14", "File", "Edit", "Cities", "Other", "Added", "Help"}));
    EXPECT_EQ(AddedMenuBarNumber(), 2);
    EXPECT_EQ(CountApplicationMenus(), 3);
    EXPECT_EQ(CountAddedMenus(), 1);
    const int16_t addedId = TbGetMenuID(ApplicationMenuAt(3));
    struct Case {
        int32_t reference;
        int16_t position;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {101, 0}, {2048, 0}, {2049, 3}, {2050, 0}, {2147, 0},
        {addedId, 3}, {TbGetMenuID(ApplicationMenuAt(1)), 1}};
    for (const Case& c : cases)
        EXPECT_EQ(MenuIndexOfNumber(c.reference), c.position) << c.reference;
    CustomMenuItem item;
    EXPECT_TRUE(ApplicationMenuItem(MakeMenuCommand(addedId, 1), &item)) << "the added bar's items run as the first's";

    EXPECT_TRUE(SetAddedMenuBar(2, &Reader)) << "the bar added already";
    EXPECT_EQ(CountApplicationMenus(), 3);
    EXPECT_FALSE(SetAddedMenuBar(9, &Reader)) << "no such bar";
    EXPECT_EQ(AddedMenuBarNumber(), 0);
    EXPECT_EQ(MenuIndexOfNumber(2049), 0);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"\x14", "File", "Edit", "Cities", "Other", "Help"}));

    // A modal dialog, or the first bar installed again, takes it away.
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    RestoreItemsAfterDialog(DisableMenusForDialog(CurrentProcessNumber()));
    EXPECT_EQ(CountAddedMenus(), 0);
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    EXPECT_EQ(CountAddedMenus(), 0);
    EXPECT_EQ(TbGetMenuHandle(addedId), nullptr);
    ResetMenuBarDelegate();
}

TEST_F(ApplicationMenuBarsTest, QuitAndPreferencesAreTheItemsOfTheirActionElseOfTheirKey)
{
    struct Case {
        const char* name;
        std::vector<Item> first;
        std::vector<Item> second;
        int16_t action;
        bool onlyEnabled;
        int16_t menu;   // 1 or 2: the bar's menu of the item expected; 0: none
        int16_t item;
    };
    const Case cases[] = {
        {"the item of the action", {{"Count", 0}, {"Settings", 32}}, {{"Plain", 0}}, 32, true, 1, 2},
        {"the item of the key", {{"Settings", 0, ','}}, {{"Plain", 0}}, 32, true, 1, 1},
        {"a key with Shift is another key", {{"Settings", 0, ',', true}}, {{"Plain", 0}}, 32, true, 0, 0},
        {"the action beats an earlier key", {{"Keyed", 0, ','}}, {{"Settings", 32}}, 32, true, 2, 1},
        {"the last menu's action wins", {{"One", 32}}, {{"Two", 32}}, 32, true, 2, 1},
        {"a dim item only when dim ones are asked for", {{"Settings", 32, 0, false, false}}, {{"Plain", 0}}, 32,
            false, 1, 1},
        {"a dim item is no answer", {{"Settings", 32, 0, false, false}}, {{"Plain", 0}}, 32, true, 0, 0},
        {"Quit by its key", {{"Leave", 0, 'q'}}, {{"Plain", 0}}, 27, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sResources.firstTitle = "Cities";
        sResources.firstItems = c.first;
        sResources.secondItems = c.second;
        ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
        const int32_t expected = c.menu == 0 ? 0 : MakeMenuCommand(TbGetMenuID(ApplicationMenuAt(c.menu)), 1000 + c.item);
        EXPECT_EQ(FindActionItemInBar(1, c.action, c.onlyEnabled), expected);
        if (c.action == 32 && c.onlyEnabled)
            EXPECT_EQ(PreferencesCommand(true), expected);
        CustomMenuItem item;
        if (expected != 0)
            EXPECT_TRUE(ApplicationMenuItem(expected, &item)) << "the command runs the item";
        ReleaseProcessMenuBars();
    }
    // Without an item of its own, Quit is the File menu's, which the
    // application's bars keep; Preferences is none. The added bar is
    // searched after the first.
    sResources.firstItems = {{"Count", 0}};
    sResources.secondItems = {{"Plain", 0}};
    sResources.addedItems = {{"Options", 32}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    EXPECT_EQ(FindStandardActionCommand(27, true), MakeMenuCommand(kUserFileMenu, kUserQuitItem));
    EXPECT_EQ(PreferencesCommand(true), 0);
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    EXPECT_EQ(PreferencesCommand(true), MakeMenuCommand(TbGetMenuID(ApplicationMenuAt(3)), 1001));
    EXPECT_EQ(FindStandardActionCommand(17, true), 0) << "only Quit and Preferences are searched";
}

TEST_F(ApplicationMenuBarsTest, TheActionsStatesAreReadAndSetOverTheFixedItemsAndBothBars)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Cut here", 18}, {"Mine", 5}};
    sResources.addedItems = {{"Also mine", 5, 0, false, false}, {"Other", 6, 0, false, false}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    MenuHandle own = ApplicationMenuAt(1);
    MenuHandle added = ApplicationMenuAt(3);
    MenuHandle edit = ApplicationEditMenu();
    auto read = [] {
        bool wanted[kMenuActionStateCount] = {};
        wanted[5] = wanted[6] = wanted[9] = wanted[18] = true;
        std::vector<uint8_t> states(kMenuActionStateCount, kMenuActionStateLeave);
        states[6] = 7;   // already known: kept
        GetStandardActionStates(wanted, states.data());
        return std::vector<uint8_t>{states[5], states[6], states[9], states[18], states[19]};
    };
    // Cut is the Edit menu's (dim: nothing is edited); 5 is the first item
    // that carries it; 9 no item carries; 19 was not asked for.
    EXPECT_EQ(read(), (std::vector<uint8_t>{1, 7, 255, 0, 255}));
    EnableStandardAction(5, false);
    EXPECT_FALSE(TbIsMenuItemEnabled(own, 2));
    EXPECT_FALSE(TbIsMenuItemEnabled(added, 1));
    EnableStandardAction(5, true);
    EXPECT_TRUE(TbIsMenuItemEnabled(own, 2));
    EXPECT_TRUE(TbIsMenuItemEnabled(added, 1)) << "the added bar's item follows";
    EXPECT_FALSE(TbIsMenuItemEnabled(added, 2)) << "another action's item stays";
    EnableStandardAction(18, true);
    EXPECT_TRUE(TbIsMenuItemEnabled(edit, 4));
    EXPECT_TRUE(TbIsMenuItemEnabled(own, 1));
    EXPECT_EQ(read(), (std::vector<uint8_t>{1, 7, 255, 1, 255}));
}

TEST_F(ApplicationMenuBarsTest, EachItemTakesItsTextKeyStyleAndCheckFromItsRecord)
{
    struct Case {
        const char* name;
        Item item;
        std::string text;
        uint8_t key;
        uint8_t style;
        bool checked;
    };
    const Case cases[] = {
        {"a plain item", {"Count", 0}, "Count", 0, 0, false},
        {"an empty text takes the default text", {"", 0}, "\xCA", 0, 0, false},
        {"a separator", {"Ignored", 0, 0, false, false, 0x0200}, "-", 0, 0, false},
        {"a lower-case key shows as a capital", {"Keyed", 0, 'k'}, "Keyed", 'K', 0, false},
        {"bold and underline", {"Loud", 0, 0, false, true, 0x8000 | 0x2000}, "Loud", 0, 5, false},
        {"italic", {"Slanted", 0, 0, false, true, 0x4000}, "Slanted", 0, 2, false},
        {"checked", {"Ticked", 0, 0, false, true, 0x0080}, "Ticked", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sResources.firstTitle = "";
        sResources.firstItems = {c.item};
        ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
        MenuHandle menu = ApplicationMenuAt(1);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Title(menu), "\xCA") << "an empty title takes the default text";
        unsigned char text[256];
        TbGetMenuItemText(menu, 1, text);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
        EXPECT_EQ(TbGetItemCmd(menu, 1), c.key);
        EXPECT_EQ(TbGetItemStyle(menu, 1) & ~kTbItemDisabledStyle, c.style);
        EXPECT_EQ(TbGetItemMark(menu, 1) != 0, c.checked);
        ReleaseProcessMenuBars();
    }
}

TEST_F(ApplicationMenuBarsTest, TheRoutedOperationsChangeAHiddenBarInPlace)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Count", 0}};
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    MenuHandle extra = TbNewMenu(4000, reinterpret_cast<const unsigned char*>("\x05" "Extra"));
    ASSERT_NE(extra, nullptr);
    // Shown: the toolbox's bar changes.
    ASSERT_EQ(ProcessInsertMenu(extra, kTbInsertAtEnd), 0);
    EXPECT_EQ(TbGetMenuHandle(4000), extra);
    ProcessDeleteMenu(4000);
    EXPECT_EQ(TbGetMenuHandle(4000), nullptr);
    // Another bar shown: the process's own bar changes, the shown one not.
    ShowMenuBarByIndex(kUserEnvironmentBar);
    const std::vector<std::string> shown = ShownTitles();
    ASSERT_EQ(ProcessInsertMenu(extra, kTbInsertAtEnd), 0);
    EXPECT_EQ(ShownTitles(), shown);
    EXPECT_EQ(ProcessGetMenuHandle(4000), extra);
    EXPECT_EQ(TbGetMenuHandle(4000), nullptr);
    DrawRoutedMenuBar();
    HiliteRoutedMenu(0);
    EXPECT_EQ(ShownTitles(), shown) << "a hidden bar draws nothing";
    ASSERT_TRUE(ShowApplicationMenuBar());
    EXPECT_EQ(ShownTitles().back(), "Extra") << "the change shows with the bar";
    ProcessDeleteMenu(4000);
    EXPECT_EQ(ProcessGetMenuHandle(4000), nullptr);
    // Disposed of and emptied while hidden: the process's bar loses the
    // menu, then every menu; the bar shown keeps its own.
    ASSERT_EQ(ProcessInsertMenu(extra, kTbInsertAtEnd), 0);
    ShowMenuBarByIndex(kUserEnvironmentBar);
    ProcessDisposeMenu(extra);
    EXPECT_EQ(ProcessGetMenuHandle(4000), nullptr);
    EXPECT_NE(ProcessGetMenuHandle(kApplicationMenu), nullptr);
    ProcessClearMenuBar();
    EXPECT_EQ(ProcessGetMenuHandle(kApplicationMenu), nullptr);
    EXPECT_EQ(ShownTitles(), shown);
    ASSERT_TRUE(ShowApplicationMenuBar());
    EXPECT_TRUE(ShownTitles().empty()) << "the emptied bar shows empty";
}

TEST_F(ApplicationMenuBarsTest, TheItemWalkPassesMenusWithoutItemsAndGoesOnToTheAddedBar)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"One", 1}, {"Two", 2}};
    sResources.secondItems = {};
    sResources.addedItems = {{"Three", 3}, {"Out of range", 40}};
    auto walk = [] {
        std::vector<int16_t> actions;
        for (VKQMenuItemIterator items; !items.IsDone(); items.Next())
            actions.push_back(items.CurrentAction());
        return actions;
    };
    EXPECT_TRUE(walk().empty()) << "a process without custom menus";
    ASSERT_TRUE(InstallProcessMenuBar(1, &Reader));
    EXPECT_EQ(walk(), (std::vector<int16_t>{1, 2}));
    ASSERT_TRUE(SetAddedMenuBar(2, &Reader));
    EXPECT_EQ(walk(), (std::vector<int16_t>{1, 2, 3, 0})) << "an action out of range counts as none";
    VKQMenuItemIterator own;
    own.StartBar(1, false);
    ASSERT_FALSE(own.IsDone());
    EXPECT_EQ(own.CurrentItemNumber(), 1);
    own.EnableCurrent(false);
    EXPECT_FALSE(own.IsCurrentEnabled());
    EXPECT_FALSE(TbIsMenuItemEnabled(ApplicationMenuAt(1), 1));
    own.Next();
    own.Next();
    EXPECT_TRUE(own.IsDone()) << "without continuing, the walk ends with the bar";
    EXPECT_EQ(own.CurrentItem(), nullptr);
    // An item the language deleted is not visited.
    TbDeleteMenuItem(ApplicationMenuAt(1), 2);
    NoteApplicationItemDeleted(1, 2);
    EXPECT_EQ(walk(), (std::vector<int16_t>{1, 3, 0}));
    EXPECT_EQ(CustomItemToItemNumber(1002), 2);
    EXPECT_EQ(CustomItemToItemNumber(7), 7);
}


// The bar under an open menu stays until the menu closes: F10 opens the
// first menu of the bar shown, and at the loop's first step the process
// sets a bar of its own (or releases the one the menu belongs to), as
// another process taking its turn while the menu is open would. The menu
// keeps its bar and menus (a released bar's menus are not freed under it);
// once Escape closes it, the bar that was set, or the User environment's,
// shows.
class OpenMenuBarsTest : public MenuTrackingTest {
protected:
    void SetUp() override
    {
        MenuTrackingTest::SetUp();
        sResources = Resources();
        sResources.firstTitle = "Cities";
        sResources.firstItems = {{"Count", 0}};
    }
    void TearDown() override
    {
        ReleaseAllApplicationMenuBars();
        MenuTrackingTest::TearDown();
    }
};

struct OpenMenu {
    bool ownBarFirst = false;   // the process shows its own bar before F10
    void (*change)() = nullptr;   // what the process does while the menu is open
    HeadlessFrame* frame = nullptr;
    std::vector<std::string> before;
    std::vector<std::string> whileOpen;
    std::string openTitle;
    std::string openTitleAfterChange;
    int32_t choice = -1;
};

TEST_F(OpenMenuBarsTest, ABarSetOrReleasedWhileAMenuIsOpenWaitsForItToClose)
{
    const std::vector<std::string> userBar = ShownTitles();
    ASSERT_GT(userBar.size(), 5u);
    const std::vector<std::string> ownBar = {"\x14", "File", "Edit", "Cities", "Other", "Help"};
    struct Case {
        const char* name;
        bool ownBarFirst;
        void (*change)();
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a bar set", false, [] { (void)InstallProcessMenuBar(1, &Reader); }, ownBar},
        {"the open menu's bar released", true, [] { ReleaseProcessMenuBars(); }, userBar},
        {"the open menu's bar replaced", true, [] { (void)InstallProcessMenuBar(1, &Reader); }, ownBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMenu open;
        open.ownBarFirst = c.ownBarFirst;
        open.change = c.change;
        open.frame = fFrame.get();
        TbSetMenuTrackStepHook(
            [](void* context) {
                auto* o = static_cast<OpenMenu*>(context);
                if (o->change == nullptr)
                    return;
                const TbMenuTrackState& state = TbGetMenuTrackState();
                o->openTitle = Title(state.levels[0].menu);
                o->change();
                o->change = nullptr;
                o->whileOpen = ShownTitles();
                o->openTitleAfterChange = Title(TbGetMenuTrackState().levels[0].menu);
                o->frame->PostKey(kNativeKeyEscape, true, 27);
            },
            &open);
        ASSERT_NE(CreateProcessFiber(
                      [](void* argument) {
                          auto* o = static_cast<OpenMenu*>(argument);
                          if (o->ownBarFirst && !InstallProcessMenuBar(1, &Reader))
                              return;
                          o->before = ShownTitles();
                          TbEventRecord f10{};
                          f10.what = kTbKeyDownEvent;
                          f10.message = 109 << 8 | 16;   // F10: its key code, the function keys' character
                          o->choice = MenuCommandForEvent(f10);
                      },
                      1, 1024 * 1024, false, &open),
            0);
        const int steps = RunUntilDone(100000);
        EXPECT_FALSE(AnyInUse()) << steps << " steps";
        EXPECT_EQ(open.choice, 0) << "Escape closed the menu";
        EXPECT_EQ(open.before, c.ownBarFirst ? ownBar : userBar);
        EXPECT_EQ(open.whileOpen, open.before) << "the bar under the open menu changed";
        EXPECT_EQ(open.openTitleAfterChange, open.openTitle);
        EXPECT_EQ(ShownTitles(), c.after) << "the bar once the menu closed";
        EXPECT_FALSE(TbGetMenuTrackState().tracking);
        TbSetMenuTrackStepHook(nullptr, nullptr);
        ReleaseAllApplicationMenuBars();
        ShowMenuBarByIndex(kUserEnvironmentBar);
    }
}

} // namespace application_menu_bars_test

// The custom menus' ids: every one of the pool handed out once, then none
// (0, never an id in use); one given back is handed out again.
TEST(MenuIdPoolTest, AFullPoolGivesNoIdRatherThanOneInUse)
{
    std::vector<int16_t> ids;
    for (int16_t id = AllocateMenuId(); id != 0; id = AllocateMenuId())
        ids.push_back(id);
    ASSERT_EQ(ids.size(), 4096u);
    std::vector<int16_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each id once";
    EXPECT_EQ(sorted.front(), kFirstCustomMenuId);
    EXPECT_EQ(AllocateMenuId(), 0) << "full";
    FreeMenuId(ids[100]);
    EXPECT_EQ(AllocateMenuId(), ids[100]);
    for (const int16_t id : ids)
        FreeMenuId(id);
}

} // namespace ApplicationMenuBarsTest_local
