// The method editor's command and theme lists: hidden commands ("@" or no
// name) are in no list and no theme, and their theme bytes are cleared;
// themes without a visible name or without commands are left out; both
// lists sort by name; a theme keeps its first 50 commands.
#include "app/shell/CommandLists.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandListsTest, HiddenCommandsAndEmptyThemesAreLeftOutAndTheListsSortByName)
{
    const std::vector<std::string> commands = {"Zeta", "", "@hidden", "Alpha", "beta", "Gamma"};
    const std::vector<std::string> themes = {"Strings", "@Secret", "Empty", "Math", ""};
    std::vector<uint8_t> bytes = {4, 1, 2, 4, 1, 5, 9};
    const CommandLists lists = BuildCommandLists(commands, themes, &bytes);
    EXPECT_EQ(lists.commands, (std::vector<int16_t>{4, 5, 6, 1}));
    ASSERT_EQ(lists.themes.size(), themes.size());
    struct Case {
        size_t theme;
        std::vector<int16_t> members;
    };
    const Case cases[] = {{1, {5}}, {2, {}}, {3, {}}, {4, {1, 4}}, {5, {6}}};
    for (const Case& c : cases)
        EXPECT_EQ(lists.themes[c.theme - 1], c.members) << "theme " << c.theme;
    EXPECT_EQ(lists.themeList, (std::vector<int16_t>{4, 1}))
        << "a hidden, an unnamed and an empty theme are not listed";
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 0, 0, 4, 1, 5, 9})) << "a theme byte past the themes is no theme";
    EXPECT_LT(CompareCommandNames("Alpha", "beta"), 0);
    EXPECT_EQ(CompareThemeNames("Math", "Math"), 0);
    EXPECT_GT(CompareThemeNames("Strings", "Math"), 0);
}

TEST(CommandListsTest, AThemeKeepsItsFirstFiftyCommands)
{
    std::vector<std::string> commands;
    for (int i = 0; i < 60; ++i)
        commands.push_back("Command " + std::to_string(100 + i));
    std::vector<uint8_t> bytes(commands.size(), 1);
    const CommandLists lists = BuildCommandLists(commands, {"All"}, &bytes);
    EXPECT_EQ(lists.commands.size(), 60u);
    ASSERT_EQ(lists.themes[0].size(), size_t(kMaxThemeCommands));
    EXPECT_EQ(lists.themes[0].back(), kMaxThemeCommands);
    // Missing resources give empty lists.
    BuildAllCommandLists();
    EXPECT_TRUE(ProgramCommandLists().themeList.empty());
}

} // namespace
