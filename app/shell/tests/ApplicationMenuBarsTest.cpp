// The application's menu bars built from menu-bar resources made here: the
// application environment's Edit menu goes before the bar's menus, after
// the first one when its title is the File menu's (item 1 of string list
// 79), and nowhere when the bar's option says so; the standard actions'
// states enable and disable the Edit menu's items and the bar's own items
// that carry an action, and a command tells the item's action. A modal
// dialog dims the bar's menus but its Edit items, and gives back exactly
// what it dimmed, also when two dialogs nest.
#include "app/shell/ApplicationMenuBars.h"

#include "app/shell/StandardMenuBars.h"

#include "app/process/ProcessScheduler.h"

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace application_menu_bars_test {

constexpr uint32_t kListType = 0x4C494241u;   // 'LIBA'
constexpr uint32_t kBarType = 0x42414B51u;    // 'BAKQ'
constexpr uint32_t kMenuType = 0x4D454E4Bu;   // 'MENK'

// One item: its text and standard action (enabled, no method).
struct Item {
    std::string text;
    int16_t action;
};

// The resources of one bar of two menus (ids 1 and 2) with the option.
struct Resources {
    int16_t option = 0;
    std::string firstTitle;
    std::vector<Item> firstItems;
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
        PutWord(&bytes, at + 64, int16_t(0x0100));   // enabled
        PutWord(&bytes, at + 74, items[j].action);
    }
    return bytes;
}

bool Reader(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    data->clear();
    if (type == kListType) {
        PutWord(data, 0, 1);
        PutWord(data, 2, 1);
        return true;
    }
    if (type == kBarType) {
        data->assign(12 + 6 * 2, 0);
        PutWord(data, 0, 2);
        PutWord(data, 4, sResources.option);
        PutWord(data, 12, 1);
        PutWord(data, 18, 2);
        return true;
    }
    if (type == kMenuType) {
        *data = id == 1 ? MenuBytes(sResources.firstTitle, sResources.firstItems)
                        : MenuBytes("Other", {{"Plain", 0}});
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
        ASSERT_TRUE(InstallApplicationMenuBar(1, &Reader));
        std::vector<std::string> expected = {"\x14", "File"};
        expected.insert(expected.end(), c.titles.begin(), c.titles.end());
        EXPECT_EQ(ShownTitles(), expected);
        EXPECT_EQ(CountApplicationMenus(), 2) << "the Edit menu is not one of the bar's own";
        ReleaseApplicationMenuBar();
    }
}

TEST_F(ApplicationMenuBarsTest, TheActionStatesReachTheEditItemsAndTheItemsThatCarryAnAction)
{
    sResources.firstTitle = "Cities";
    sResources.firstItems = {{"Cut here", 18}, {"Paste here", 20}, {"No action", 0}};
    ASSERT_TRUE(InstallApplicationMenuBar(1, &Reader));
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
    ASSERT_TRUE(InstallApplicationMenuBar(1, &Reader));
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

    DimmedMenus* outer = DimMenusForDialog(CurrentProcessNumber());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(states(own), "11000") << "the edit action's item stays; Show Clipboard is no edit action";
    EXPECT_FALSE(TbIsMenuItemEnabled(application, 1)) << "the About item";
    EXPECT_FALSE(TbIsMenuItemEnabled(file, 0)) << "the File menu as a whole";
    EXPECT_EQ(states(edit), editBefore) << "the focus sets the Edit items";
    // A second dialog over the first dims nothing more; closing it first
    // leaves the first one's dimming in place.
    DimmedMenus* inner = DimMenusForDialog(CurrentProcessNumber());
    EXPECT_EQ(states(own), "11000");
    RestoreMenusAfterDialog(inner);
    EXPECT_EQ(states(own), "11000");
    EXPECT_FALSE(TbIsMenuItemEnabled(file, 0));
    RestoreMenusAfterDialog(outer);
    EXPECT_EQ(states(own), ownBefore) << "the item dim before the dialog stays dim";
    EXPECT_EQ(states(application), applicationBefore);
    EXPECT_EQ(states(file), fileBefore);
    EXPECT_EQ(states(edit), editBefore);

    // The bar replaced while the dialog ran: the restore skips what went.
    DimmedMenus* replaced = DimMenusForDialog(CurrentProcessNumber());
    ReleaseApplicationMenuBar();
    RestoreMenusAfterDialog(replaced);
    EXPECT_TRUE(TbIsMenuItemEnabled(file, 0)) << "the shared File menu is enabled again";
    RestoreMenusAfterDialog(nullptr);
}

} // namespace application_menu_bars_test
