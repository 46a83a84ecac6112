// The method editor's command and theme lists: hidden commands ("@" or no
// name) are in no list and no theme, and their theme bytes are cleared;
// themes without a visible name or without commands are left out; both
// lists sort by name; a theme keeps its first 50 commands.
#include "app/shell/CommandLists.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace CommandListsTest_local {

namespace {

// Command and theme numbers are 1-based positions in the two name vectors, and byte i of the third
// vector holds the theme number of command i + 1. So "Zeta" is command 1 in theme 4, "Math", while
// the unnamed command 2 and "@hidden" 3 point at themes 1 and 2 but must join neither.
TEST(CommandListsTest, HiddenCommandsAndEmptyThemesAreLeftOutAndTheListsSortByName)
{
    const std::vector<std::string> commands = {"Zeta", "", "@hidden", "Alpha", "beta", "Gamma"};
    const std::vector<std::string> themes = {"Strings", "@Secret", "Empty", "Math", ""};
    // Six commands but seven bytes: the trailing 9 belongs to no command and must come back
    // unchanged, whereas the bytes of commands 2 and 3 are zeroed in place.
    std::vector<uint8_t> bytes = {4, 1, 2, 4, 1, 5, 9};
    const CommandLists lists = BuildCommandLists(commands, themes, &bytes);
    // Alpha, beta, Gamma, Zeta: letter case does not count, since in plain byte order the
    // lowercase "beta" would come last.
    EXPECT_EQ(lists.commands, (std::vector<int16_t>{4, 5, 6, 1}));
    ASSERT_EQ(lists.themes.size(), themes.size());
    struct Case {
        size_t theme;
        std::vector<int16_t> members;
    };
    // Members stay in command number order, not name order: theme 4 holds 1 (Zeta) before 4
    // (Alpha). The unnamed theme 5 still collects command 6; it is only kept out of the theme
    // list.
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

// The limit applies to a theme's members only; the full command list keeps all 60.
TEST(CommandListsTest, AThemeKeepsItsFirstFiftyCommands)
{
    std::vector<std::string> commands;
    // Counting from 100 gives every name the same length, so sorting by name and by number agree.
    for (int i = 0; i < 60; ++i)
        commands.push_back("Command " + std::to_string(100 + i));
    std::vector<uint8_t> bytes(commands.size(), 1);
    const CommandLists lists = BuildCommandLists(commands, {"All"}, &bytes);
    EXPECT_EQ(lists.commands.size(), 60u);
    ASSERT_EQ(lists.themes[0].size(), size_t(kMaxThemeCommands));
    // Member numbers start at 1, so a last member equal to the limit shows that the first commands
    // were kept and the later ones dropped.
    EXPECT_EQ(lists.themes[0].back(), kMaxThemeCommands);
    // Missing resources give empty lists.
    BuildAllCommandLists();
    EXPECT_TRUE(ProgramCommandLists().themeList.empty());
}

// The language symbols' two orders exist only in the alternate font mode.
TEST(CommandListsTest, TheSymbolListSortsByTextAndByFirstCharacterOnlyInTheAlternateMode)
{
    // Numbered from 1, with the empty text as 5. By character code "(" comes before ";", "[" and
    // "]", and "(" (4) and "((" (6) share a first character, so only a stable sort by key keeps 4
    // ahead of 6.
    const std::vector<std::string> items = {";", "[", "]", "(", "", "(("};
    EXPECT_TRUE(BuildSortedList104(false, items).byText.empty());
    EXPECT_TRUE(BuildSortedList104(false, items).byKey.empty());
    const SortedList104 lists = BuildSortedList104(true, items);
    EXPECT_EQ(lists.byText, (std::vector<int16_t>{5, 4, 6, 1, 2, 3}));
    EXPECT_EQ(lists.byKey, (std::vector<int16_t>{5, 4, 6, 1, 2, 3})) << "equal keys keep their order";
    struct Case {
        const char* a;
        const char* b;
        int text;   // sign of CompareListItems104
        int key;    // sign of CompareListItemKeys104
    };
    // "ab" against "a" separates the two comparisons: the longer text sorts later, but the first
    // characters are equal. "\xE9" after "z" needs characters compared as unsigned, because as a
    // signed char it would be negative and come first.
    const Case cases[] = {
        {"a", "b", -1, -1}, {"ab", "a", 1, 0}, {"", "a", -1, -1}, {"\xE9", "z", 1, 1}, {"abc", "abc", 0, 0},
        {"b", "ab", 1, 1},
    };
    // Only the direction of a comparison is checked, not its magnitude.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CompareListItems104(c.a, c.b)), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(sign(CompareListItemKeys104(c.a, c.b)), c.key) << c.a << " / " << c.b;
    }
}

// Word lists in host order, count first.
std::vector<uint8_t> Words(std::initializer_list<int16_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

// A theme table of the given themes (51 words each).
std::vector<uint8_t> ThemeTable(const std::vector<std::vector<int16_t>>& themes)
{
    std::vector<int16_t> words{int16_t(themes.size())};
    for (const auto& theme : themes) {
        words.push_back(int16_t(theme.size()));
        std::vector<int16_t> slots(kMaxThemeCommands, 0);
        std::copy(theme.begin(), theme.end(), slots.begin());
        words.insert(words.end(), slots.begin(), slots.end());
    }
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(CommandListsTest, KeptListsAreReadWholeAndADamagedOneIsRefusedAlone)
{
    const std::vector<uint8_t> commands = Words({3, 7, 2, 9});
    const std::vector<uint8_t> table = ThemeTable({{2, 9}, {}, {7}});
    const std::vector<uint8_t> themes = Words({2, 3, 1});
    struct Case {
        const char* what;
        std::vector<uint8_t> commands, table, themes;
        bool whole;
        size_t commandCount, themeCount, themeListCount;
    };
    std::vector<uint8_t> overlong = table;
    // Word 0 is the number of themes and word 1 the first theme's count, so on a little-endian
    // host byte 2 is the low byte of that count, which goes from 2 to 51.
    overlong[2] = 51;   // the first theme claims 51 commands
    // A missing list counts as whole and empty. A damaged one makes the result false and is left
    // empty, while the other two are still read. The theme table is refused as one piece: one bad
    // count or one missing word at the end drops all three themes.
    const Case cases[] = {
        {"all three", commands, table, themes, true, 3, 3, 2},
        {"all missing", {}, {}, {}, true, 0, 0, 0},
        {"a count past the data", Words({4, 7, 2, 9}), table, themes, false, 0, 3, 2},
        {"a negative count", commands, table, Words({-1}), false, 3, 3, 0},
        {"a command number 0", Words({2, 7, 0}), table, themes, false, 0, 3, 2},
        {"a theme of 51 commands", commands, overlong, themes, false, 3, 0, 2},
        {"a table cut short", commands, std::vector<uint8_t>(table.begin(), table.end() - 2), themes, false, 3, 0, 2},
        {"one odd byte", {1}, table, themes, false, 0, 3, 2},
    };
    for (const Case& c : cases) {
        CommandLists lists;
        EXPECT_EQ(ParseCommandListResources(c.commands.data(), int32_t(c.commands.size()), c.table.data(),
                      int32_t(c.table.size()), c.themes.data(), int32_t(c.themes.size()), &lists),
            c.whole)
            << c.what;
        EXPECT_EQ(lists.commands.size(), c.commandCount) << c.what;
        EXPECT_EQ(lists.themes.size(), c.themeCount) << c.what;
        EXPECT_EQ(lists.themeList.size(), c.themeListCount) << c.what;
    }
    CommandLists lists;
    ASSERT_TRUE(ParseCommandListResources(commands.data(), int32_t(commands.size()), table.data(),
        int32_t(table.size()), themes.data(), int32_t(themes.size()), &lists));
    EXPECT_EQ(lists.commands, (std::vector<int16_t>{7, 2, 9}));
    EXPECT_EQ(lists.themes[0], (std::vector<int16_t>{2, 9}));
    // The empty second theme keeps its place, so theme 3 is still found at index 2.
    EXPECT_EQ(lists.themes[2], (std::vector<int16_t>{7}));
    EXPECT_EQ(lists.themeList, (std::vector<int16_t>{3, 1}));
}

// The lists come from the resource chain, under 8 or under 1008.
TEST(CommandListsTest, KeptListsLoadFromTheResourceChain)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kqcommandlists-" + std::to_string(getpid()) + ".rsr")).string();
    std::filesystem::remove(path);
    TbCreateResFile(path.c_str());
    const int16_t file = TbOpenResFile(path.c_str());
    ASSERT_GE(file, 0);
    // Added resources go to the current resource file, so this one has to be made current first.
    TbUseResFile(file);
    auto add = [](int16_t id, const std::vector<uint8_t>& bytes) {
        Handle data = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*data, bytes.data(), bytes.size());
        TbAddResource(data, kCommandListResourceType, id, reinterpret_cast<const unsigned char*>(""));
        ASSERT_EQ(TbResError(), 0);
    };
    // Passing true reads the set 1008, 1004 and 1005. Under the low ids only the command list 8 is
    // stored, so loading with false must find no themes.
    add(1008, Words({2, 5, 4}));
    add(1004, ThemeTable({{4}}));
    add(1005, Words({1, 1}));
    add(8, Words({1, 6}));

    EXPECT_TRUE(LoadCommandListResources(true));
    EXPECT_EQ(ProgramCommandLists().commands, (std::vector<int16_t>{5, 4}));
    ASSERT_EQ(ProgramCommandLists().themes.size(), 1u);
    EXPECT_EQ(ProgramCommandLists().themeList, (std::vector<int16_t>{1}));
    // A load replaces what the previous one left: commands 5 and 4 give way to 6, and the theme
    // from 1004 is gone.
    EXPECT_TRUE(LoadCommandListResources(false));
    EXPECT_EQ(ProgramCommandLists().commands, (std::vector<int16_t>{6}));
    EXPECT_TRUE(ProgramCommandLists().themes.empty()) << "no theme table under 4";
    TbCloseResFile(file);
    std::filesystem::remove(path);
    // With the file closed nothing is found, which still counts as success and empties the lists.
    EXPECT_TRUE(LoadCommandListResources(false));
    EXPECT_TRUE(ProgramCommandLists().commands.empty());
    EXPECT_EQ(CountCommandNames().commands, 0) << "no command names in the chain";
}

} // namespace

} // namespace CommandListsTest_local
