// The command theme menus: the theme menu's items open submenus 10, 11, ...
// (key byte 27, mark byte the submenu's id), each submenu lists its theme's
// command names, menu items map back to command numbers, and a shortage of
// memory leaves nothing behind.
#include "structure/CommandThemeMenus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/tests/SystemTestSupport.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

namespace CommandThemeMenusTest_local {

namespace {

// Lays out a string list as a two-byte count in native order, then each string behind its length
// byte. {"Arrays", "Strings"} takes 2 + 7 + 8 = 17 bytes. A string may have at most 255
// characters.
std::vector<uint8_t> HostStringList(const std::vector<std::string>& items)
{
    std::vector<uint8_t> bytes(2);
    const int16_t count = int16_t(items.size());
    std::memcpy(bytes.data(), &count, 2);
    for (const std::string& item : items) {
        bytes.push_back(uint8_t(item.size()));
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
}

std::string ItemText(MenuHandle menu, int16_t item)
{
    // A length byte and up to 255 characters fit here.
    unsigned char text[256];
    TbGetMenuItemText(menu, item, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::vector<std::string> Items(MenuHandle menu)
{
    std::vector<std::string> items;
    // Menu items count from 1, so the loop includes the count itself.
    for (int16_t i = 1; i <= TbCountMenuItems(menu); ++i)
        items.push_back(ItemText(menu, i));
    return items;
}

// Packs the menu id into the high word and the item into the low one: menu 10, item 2 gives
// 0x000A0002. The casts to uint16_t keep a negative item from spilling its sign into the menu id,
// so (11, -1) gives 0x000BFFFF.
int32_t MenuItem(int16_t menu, int16_t item)
{
    return int32_t(uint32_t(uint16_t(menu)) << 16 | uint16_t(item));
}

// Two themes over a command-name list of five: theme 1 holds commands 2 and
// 4, theme 2 commands 5, 1 and 3 (command 3's name is empty).
class CommandThemeMenusTest : public testing::Test {
protected:
    void SetUp() override
    {
        systemtest::WriteResourceFile(fFolder.PathOf("Themes.rsrc"),
            {
                {FourCC("STR#"), kThemeNameList, "", HostStringList({"Arrays", "Strings"})},
                {FourCC("STR#"), kDefaultCommandNameList, "",
                    HostStringList({"ALERT", "ARRAY TEXT", "", "SORT ARRAY", "Length"})},
            });
        fFile = TbOpenResFile(fFolder.PathOf("Themes.rsrc").c_str());
        ASSERT_NE(fFile, -1);
        // The first number of a theme is its command count, followed by that many command numbers.
        // These count from 1 into the command-name list, so 2 means "ARRAY TEXT".
        const CommandTheme themes[] = {
            {2, {2, 4}},
            {3, {5, 1, 3}},
        };
        // The array is local to SetUp, so its bytes are copied into a handle that lasts until
        // TearDown.
        ASSERT_EQ(TbPtrToHand(themes, &fThemes, int32_t(sizeof themes)), kTbNoErr);
        CommandThemes() = CommandThemeTable{fThemes, 2, kDefaultCommandNameList};
    }
    void TearDown() override
    {
        // A limit of 0 lifts the heap limit, as in the shortage test, so the clean-up does not run
        // under one.
        TbSetHeapLimit(0);
        TbDisposeMenu(fMenu);
        // Submenus are listed under their own ids and are disposed of one by one. A test may have
        // built fewer than three, or none.
        for (int16_t id = 10; id <= 12; ++id)
            TbDisposeMenu(TbGetMenuHandle(id));
        // The shared table is emptied before its handle is disposed of, so it does not keep
        // pointing at a freed block.
        CommandThemes() = CommandThemeTable{};
        TbDisposeHandle(fThemes);
        if (fFile != -1)
            TbCloseResFile(fFile);
    }

    systemtest::ScratchFolder fFolder;
    int16_t fFile = -1;
    Handle fThemes = nullptr;
    MenuHandle fMenu = nullptr;
};

} // namespace

TEST_F(CommandThemeMenusTest, TheThemeMenuOpensOneSubmenuPerTheme)
{
    fMenu = BuildCommandThemeMenus(300);
    ASSERT_NE(fMenu, nullptr);
    EXPECT_EQ(TbGetMenuID(fMenu), 300);
    EXPECT_EQ(Items(fMenu), (std::vector<std::string>{"Arrays", "Strings"}));
    // Item 1 carries mark 10 and item 2 mark 11, the ids under which the two submenus are looked
    // up below.
    for (int16_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(TbGetItemCmd(fMenu, i), kTbSubmenuKey) << i;
        EXPECT_EQ(TbGetItemMark(fMenu, i), i + 9) << i;
    }
    EXPECT_GT(TbGetMenuWidth(fMenu), 0);
    EXPECT_EQ(TbGetMenuHeight(fMenu), 2 * kTbMenuItemHeight);

    MenuHandle first = TbGetMenuHandle(10);
    MenuHandle second = TbGetMenuHandle(11);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two themes use up ids 10 and 11, so nothing may be listed under the next one.
    EXPECT_EQ(TbGetMenuHandle(12), nullptr);
    EXPECT_EQ(Items(first), (std::vector<std::string>{"ARRAY TEXT", "SORT ARRAY"}));
    EXPECT_EQ(Items(second), (std::vector<std::string>{"Length", "ALERT", " "}))
        << "an empty name keeps its item as a space";
    EXPECT_EQ(TbGetMenuHeight(second), 3 * kTbMenuItemHeight);
}

TEST_F(CommandThemeMenusTest, ARebuildReplacesTheListedSubmenus)
{
    fMenu = BuildCommandThemeMenus(300);
    ASSERT_NE(fMenu, nullptr);
    // The second build uses another id for the theme menu but the same submenu ids, so it meets
    // the submenus of the first build while they are still listed.
    MenuHandle again = BuildCommandThemeMenus(301);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Items(TbGetMenuHandle(10)), (std::vector<std::string>{"ARRAY TEXT", "SORT ARRAY"}));
    // TearDown disposes of the first menu through fMenu; the second has no other owner and goes
    // here.
    TbDisposeMenu(again);
}

TEST_F(CommandThemeMenusTest, MenuItemsMapToTheirThemesCommands)
{
    struct Case {
        int16_t menu;
        int16_t item;
        int16_t command;
    };
    // The menu id less 9 picks the theme and the item picks the command in it: menu 11, item 3 is
    // the third command of theme 2, which is 3. An item with an empty name still maps to its
    // command. Whatever falls outside gives 0.
    const Case cases[] = {
        {10, 1, 2}, {10, 2, 4}, {11, 1, 5}, {11, 3, 3},
        {9, 1, 0},    // the menu below the first theme's
        {12, 1, 0},   // beyond the themes
        {10, 3, 0},   // beyond the theme's count
        {10, 0, 0},
        {11, -1, 0},
        {300, 1, 0},
    };
    // The first argument must make no difference to these answers, so each pair is tried with both
    // values.
    for (const Case& c : cases) {
        EXPECT_EQ(CommandOfMenuItem(true, MenuItem(c.menu, c.item)), c.command) << c.menu << "/" << c.item;
        EXPECT_EQ(CommandOfMenuItem(false, MenuItem(c.menu, c.item)), c.command) << c.menu << "/" << c.item;
    }
    // Menu 12 would now pass a check against the count alone, so the answer 0 depends on the size
    // of the block being checked too.
    CommandThemes().count = 3;   // a count the table's block does not hold
    EXPECT_EQ(CommandOfMenuItem(true, MenuItem(12, 1)), 0);
}

TEST_F(CommandThemeMenusTest, AShortageOfMemoryAnswersNullAndLeavesNothingListed)
{
    // A first build loads the string lists, which the resource layer keeps.
    TbDisposeMenu(BuildCommandThemeMenus(300));
    // The submenus of the warm-up build must go, or the checks below would find them listed after
    // a failed attempt.
    for (int16_t id = 10; id <= 11; ++id)
        TbDisposeMenu(TbGetMenuHandle(id));
    // Fails at every step in turn, until the margin lets the build through.
    bool built = false;
    int32_t failures = 0;
    // The margin grows by 8 bytes a turn from nothing to spare, so the point of failure moves
    // further into the build until it succeeds.
    for (int32_t margin = 0; margin < 4096 && !built; margin += 8) {
        // Measured afresh on each turn; a failed build must return to exactly this figure, which
        // shows that it released whatever it had allocated.
        const size_t heap = TbHeapUsed();
        TbSetHeapLimit(heap + size_t(margin));
        MenuHandle menu = BuildCommandThemeMenus(300);
        TbSetHeapLimit(0);
        if (menu == nullptr) {
            ++failures;
            EXPECT_EQ(TbGetMenuHandle(10), nullptr) << "margin " << margin;
            EXPECT_EQ(TbGetMenuHandle(11), nullptr) << "margin " << margin;
            EXPECT_EQ(TbHeapUsed(), heap) << "margin " << margin;
        } else {
            built = true;
            // Handed to the fixture so that TearDown disposes of it.
            fMenu = menu;
        }
    }
    EXPECT_TRUE(built);
    // A build that failed just at its first allocation could pass the checks above without testing
    // much of the unwinding.
    EXPECT_GT(failures, 5) << "the shortage met several steps";
}

TEST_F(CommandThemeMenusTest, MoreThemesThanAMarkByteCanNameAreRefused)
{
    // Submenu ids start at 10 and are stored in a mark byte, which bounds the number of themes.
    // The refusal must come before a submenu is listed.
    CommandThemes().count = kMaxMenuThemes + 1;
    EXPECT_EQ(BuildCommandThemeMenus(300), nullptr);
    EXPECT_EQ(TbGetMenuHandle(10), nullptr);
}

TEST_F(CommandThemeMenusTest, ACommandNumberBelowOneGetsNoOtherCommandsName)
{
    // Command names count from 1, so neither 0 nor -3 has one. Both items must show the same
    // single space as an empty name, not a neighbouring string.
    const CommandTheme odd[] = {{2, {0, -3}}};
    Handle themes = nullptr;
    ASSERT_EQ(TbPtrToHand(odd, &themes, int32_t(sizeof odd)), kTbNoErr);
    // Replaces the fixture's table for this test; fThemes itself is untouched and is still
    // disposed of in TearDown.
    CommandThemes() = CommandThemeTable{themes, 1, kDefaultCommandNameList};
    fMenu = BuildCommandThemeMenus(300);
    ASSERT_NE(fMenu, nullptr);
    EXPECT_EQ(Items(TbGetMenuHandle(10)), (std::vector<std::string>{" ", " "}));
    TbDisposeHandle(themes);
}

} // namespace CommandThemeMenusTest_local
