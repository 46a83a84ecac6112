// The plug-in command table: items parsed into names, parameter and result
// types, the hidden and menu marks; the theme lists built from 'FON#' and
// 'THM#'; the list of commands outside themes and the menu items.
#include "plugins/PluginCommands.h"

#include "plugins/Plugins.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The length goes into one byte, so the text must stay within 255 characters; at 256 the byte
// would wrap to 0 and the string would read as empty.
std::string Pascal(const std::string& text)
{
    return std::string(1, char(text.size())) + text;
}

// The pointer leads into the string's own buffer, so it is good only as long as the string lives.
// A temporary from Pascal() lasts until the end of the full expression, which covers a call that
// takes it as an argument.
const unsigned char* P(const std::string& pascal)
{
    return reinterpret_cast<const unsigned char*>(pascal.data());
}

// Byte 0 of the name is its length, so exactly that many bytes from byte 1 on are taken and
// leftovers behind the name do not show.
std::string NameOf(const PluginCommandEntry& entry)
{
    return std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]);
}

std::vector<int> ParametersOf(const PluginCommandEntry& entry)
{
    return std::vector<int>(entry.parameterTypes, entry.parameterTypes + entry.parameterCount);
}

struct ItemCase {
    const char* item;
    const char* name;
    std::vector<int> parameters;
    int result;
    int hidden;
    int menu;
};

TEST(PluginCommandItemTest, ItemsGiveNameTypesAndMarks)
{
    // Letters map to type numbers, and the map for results differs from the one for parameters:
    // 'R' is 18 as a parameter but 13 as a result, and 'B' is 20 as a parameter but 1 as a result.
    // A result of 0 stands for none given. Names are cut at 29 characters, yet the parameters
    // behind a cut name are still parsed.
    const ItemCase cases[] = {
        { "MyCommand(&L;&T):L", "MyCommand", { 2, 5 }, 2, 0, 0 },
        { "MyCommand:R", "MyCommand", {}, 13, 0, 0 },
        { "MyCommand(&R)", "MyCommand", { 18 }, 0, 0, 0 },
        { "MyCommand(&b;&i;&n)", "MyCommand", { 20, 1, 13 }, 0, 0, 0 },   // lower case counts as upper
        { "Both:B", "Both", {}, 1, 0, 0 },
        { "Both:I", "Both", {}, 1, 0, 0 },
        { "%Secret", "%Secret", {}, 0, 1, 0 },
        { "%Secret:L", "%Secret", {}, 2, 1, 0 },
        { "%Shown(&L)", "%Shown", { 2 }, 0, 0, 0 },   // a parameter unhides it
        { "_Menu Item", "_Menu Item", {}, 0, 1, 1 },
        { "_Menu(&S)", "_Menu", { 4 }, 0, 0, 1 },     // the menu byte stays as the prefix set it
        { "All(&8;&D;&H;&O;&P;&S;&X;&Y;&Z)", "All", { 14, 6, 17, 16, 9, 4, 19, 15, 11 }, 0, 0, 0 },
        { "A name well beyond twenty-nine characters(&L)", "A name well beyond twenty-nin", { 2 }, 0, 0, 0 },
        { "A name alone that is longer than thirty", "A name alone that is longer th", {}, 0, 0, 0 },
    };
    for (const ItemCase& c : cases) {
        // A zeroed entry for each case keeps a value left by the item before from passing as this
        // item's result.
        PluginCommandEntry entry{};
        const PluginItemProblems problems = ParsePluginCommandItem(P(Pascal(c.item)), &entry);
        EXPECT_EQ(NameOf(entry), c.name) << c.item;
        EXPECT_EQ(ParametersOf(entry), c.parameters) << c.item;
        EXPECT_EQ(entry.resultType, c.result) << c.item;
        EXPECT_EQ(entry.hidden, c.hidden) << c.item;
        EXPECT_EQ(entry.menu, c.menu) << c.item;
        EXPECT_EQ(problems.badParameters + problems.badResult + problems.tooManyParameters, 0) << c.item;
    }
}

TEST(PluginCommandItemTest, BadLettersAndExtraParametersAreCountedAndTheRestKept)
{
    // The item is 5 + 26 * 3 + 1 = 84 bytes long, well within the length byte, so the limit met
    // here is the one on parameters.
    std::string many = "Many(";
    for (int i = 0; i < 26; ++i)
        many += "&L;";
    many += ")";
    PluginCommandEntry entry{};
    PluginItemProblems problems = ParsePluginCommandItem(P(Pascal(many)), &entry);
    EXPECT_EQ(entry.parameterCount, 25);
    EXPECT_EQ(problems.tooManyParameters, 1) << "one alert for the 26th parameter";

    // The entry still holds the 25 parameters of the item before, so the parser has to start its
    // count anew. The unknown 'Q' takes no slot: 'L' moves up to be the first parameter, and the
    // unknown result letter leaves type 0.
    problems = ParsePluginCommandItem(P(Pascal("Odd(&Q;&L):W")), &entry);
    EXPECT_EQ(ParametersOf(entry), std::vector<int>{ 2 });
    EXPECT_EQ(entry.resultType, 0);
    EXPECT_EQ(problems.badParameters, 1);
    EXPECT_EQ(problems.badResult, 1);

    problems = ParsePluginCommandItem(P(Pascal("Cut(&")), &entry);
    EXPECT_EQ(entry.parameterCount, 0);
    EXPECT_EQ(problems.badParameters, 1) << "an '&' at the end has no letter";
}

TEST(PluginStringListTest, ItemsAreReadWithinTheirBytes)
{
    // The count is two bytes, high byte first. The explicit length 2 is needed because the leading
    // zero byte would otherwise end the literal at once.
    const std::string list = std::string("\x00\x03", 2) + Pascal("First") + Pascal("") + Pascal("Last");
    struct Case {
        std::string bytes;
        int16_t item;
        const char* expected;
    };
    // The list takes 14 bytes: the count at 0, "First" at 2, the empty item at 8 and "Last" at 9
    // to 13. Cut to 13 bytes, the length byte 4 at offset 9 asks for a byte that is gone, so the
    // item reads as empty.
    const Case cases[] = {
        { list, 1, "First" },
        { list, 2, "" },
        { list, 3, "Last" },
        { list, 4, "" },                                   // past the count
        { list, 0, "" },
        { list.substr(0, list.size() - 1), 3, "" },        // the last item runs past the bytes
        { std::string("\x7F\xFF", 2) + Pascal("A"), 2, "" },   // a count the bytes do not hold
        { std::string(1, '\0'), 1, "" },
    };
    for (const Case& c : cases) {
        // 256 bytes hold the longest Pascal string, a length byte and 255 characters. The buffer
        // is not cleared, so a refused item must still have its length byte set to 0.
        unsigned char out[256];
        StringListItem(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()), c.item, out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), c.expected) << c.item;
    }
}

class PluginCommandTableTest : public testing::Test {
protected:
    // The command table outlives the fixture, so entries left behind would shift the numbers in
    // the next test. The delegate is reset because fShell ends with the fixture.
    void TearDown() override
    {
        UnloadAllPlugins();
        ResetPluginShellDelegate();
    }
    // The shell's alerts and menu items, noted.
    struct RecordingShell final : NullPluginShellDelegate {
        PluginCommandTableTest* test = nullptr;
        void AttentionAlert(int16_t list, int16_t item, const unsigned char* text) override
        {
            test->fAlerts.push_back(std::to_string(list) + "/" + std::to_string(item) + " "
                + std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
        void AppendMenuItem(int16_t menu, const unsigned char* text) override
        {
            test->fMenu.push_back(
                std::to_string(menu) + " " + std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
    };
    void InstallHooks()
    {
        // The recorder writes through this pointer, so it is set before the shell can receive its
        // first call.
        fShell.test = this;
        SetPluginShellDelegate(fShell);
    }
    RecordingShell fShell;
    std::vector<std::string> fAlerts;
    std::vector<std::string> fMenu;
};

TEST_F(PluginCommandTableTest, CommandsAreNumberedInOrderAndEmptyItemsAddNothing)
{
    InstallHooks();
    AddPluginCommand(300, 0, 1, P(Pascal("First(&L)")));
    AddPluginCommand(300, 0, 2, P(Pascal("")));
    AddPluginCommand(300, 0, 3, P(Pascal("Third:Q")));
    ASSERT_EQ(PluginCommands().count, 2);
    PluginCommandEntry entry{};
    ASSERT_TRUE(GetPluginCommand(2, &entry));
    EXPECT_EQ(NameOf(entry), "Third");
    // The command number and the item number part ways here: the empty item 2 took no place in the
    // table, so item 3 became command 2.
    EXPECT_EQ(entry.itemNumber, 3);
    EXPECT_EQ(entry.commandListId, 300);
    EXPECT_EQ(entry.commandKind, 0) << "no plug-in: kind 0";
    EXPECT_FALSE(GetPluginCommand(3, &entry));
    EXPECT_FALSE(GetPluginCommand(0, &entry));
    // 'Q' is no result letter, which gives the alert for item 3 with the command's name. A single
    // alert also shows that the empty item raised none.
    EXPECT_EQ(fAlerts, std::vector<std::string>{ "162/3 Third" });
}

TEST_F(PluginCommandTableTest, TheTableGrowsPastItsFirstHundredEntries)
{
    for (int i = 1; i <= 250; ++i)
        AddPluginCommand(300, 0, int16_t(i), P(Pascal("C" + std::to_string(i))));
    ASSERT_EQ(PluginCommands().count, 250);
    PluginCommandEntry entry{};
    ASSERT_TRUE(GetPluginCommand(250, &entry));
    EXPECT_EQ(NameOf(entry), "C250");
    // Shrinking cuts the handle down to the entries in use, so its size is exactly 250 entries
    // with no spare room.
    ShrinkPluginCommandTable();
    EXPECT_EQ(TbGetHandleSize(PluginCommands().entries), 250 * int32_t(sizeof(PluginCommandEntry)));
}

TEST_F(PluginCommandTableTest, ThemeListsFollowTheThemeBytes)
{
    const uint8_t thm[] = { 0, 2, 3, 'O', 'n', 'e', 3, 'T', 'w', 'o' };
    // Each byte is the theme number of one command, and the base 10 passed below is added to the
    // command's position. Theme 1 stands at positions 1 and 4, giving commands 11 and 14; theme 2
    // stands at 2 and 6, giving 12 and 16.
    const uint8_t fon[] = { 1, 2, 0, 1, 3, 2 };   // 0 and 3: no theme
    Handle themes = nullptr;
    const int16_t count = BuildThemeLists(fon, sizeof fon, thm, sizeof thm, 10, &themes);
    ASSERT_EQ(count, 2);
    ASSERT_NE(themes, nullptr);
    // The outer handle holds an array of handles, one per theme. Each inner block is a 16-bit
    // count followed by that many 16-bit command numbers, in the machine's byte order.
    const auto numbers = [&](int t) {
        Handle theme = reinterpret_cast<Handle*>(*themes)[t];
        int16_t n = 0;
        std::memcpy(&n, *theme, 2);
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            int16_t v = 0;
            std::memcpy(&v, *theme + 2 + 2 * i, 2);
            out.push_back(v);
        }
        return out;
    };
    EXPECT_EQ(numbers(0), (std::vector<int>{ 11, 14 }));
    EXPECT_EQ(numbers(1), (std::vector<int>{ 12, 16 }));
    DisposeThemeLists(themes, count);

    // The count is read as a signed number, so FF FF is -1 and gives no themes rather than 65535
    // of them.
    const uint8_t noThemes[] = { 0xFF, 0xFF };
    EXPECT_EQ(BuildThemeLists(fon, sizeof fon, noThemes, sizeof noThemes, 0, &themes), 0);
    EXPECT_EQ(themes, nullptr);
    EXPECT_EQ(BuildThemeLists(fon, sizeof fon, thm, 1, 0, &themes), 0) << "a 'THM#' too short for its count";
}

TEST_F(PluginCommandTableTest, ListsLeaveOutHiddenCommandsAndMenuCommandsGoToTheMenu)
{
    InstallHooks();
    AddPluginCommand(300, 0, 1, P(Pascal("Shown")));
    AddPluginCommand(300, 0, 2, P(Pascal("%Hidden")));
    AddPluginCommand(300, 0, 3, P(Pascal("_Menu Item")));
    AddPluginCommand(300, 0, 4, P(Pascal("Also shown(&L)")));
    BuildPluginCommandLists(0);
    const PluginCommandList& list = PluginCommandsOutsideThemes();
    ASSERT_EQ(list.count, 2);
    // The assertion on the count above guards this copy, which reads two numbers from the handle
    // whatever it holds.
    int16_t numbers[2] = {};
    std::memcpy(numbers, *list.numbers, sizeof numbers);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 4);
    EXPECT_EQ(list.rows, 2);
    EXPECT_EQ(list.menuCommands, 1);
    // "(-" is the Toolbox text for a separator line, put in ahead of the menu command. The '_'
    // mark is stripped from the item's text.
    EXPECT_EQ(fMenu, (std::vector<std::string>{ "1801 (-", "1801 Menu Item" }));
}

} // namespace
