// The real kqclient, headless against kqserver, in the user environment
// (--show-dialog "User Environment;Customers"): the table list palette
// opens with it at the screen's right, one row per table the user is shown
// (an invisible one has none), the current
// table's name highlighted (the golden image tests/data/user-table-list.png).
// A click on a row's name makes that table current (the main window's
// title follows); a click below the last row changes nothing; a press on a
// row's second icon pops up the table's forms (golden
// user-table-list-forms.png), and the form chosen becomes the table's
// output form, checked the next time the menu pops up (golden
// user-table-list-checked.png), where Escape changes nothing; the close box
// closes the palette, and Records > Table List opens it again. The palette opens where the user's record keeps its
// place (here seeded in the served users file) and, dragged, keeps its new
// place there when it closes.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace user_table_list_test {

class UserTableListTest : public ServedSampleTest {
protected:
    // The place (top, left, bottom, right) kept in the first user's record
    // (Designer's) of the served users file: the record follows the file's
    // 12-byte head, the place is its second rectangle (big-endian words).
    static constexpr size_t kPlaceAt = 12 + 92;
    std::string UsersFile() const { return fFolder + "/served/Structure.users"; }
    std::array<int16_t, 4> KeptPlace() const
    {
        std::ifstream in(UsersFile(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::array<int16_t, 4> place{};
        for (size_t n = 0; n < 4 && kPlaceAt + 2 * n + 1 < bytes.size(); ++n)
            place[n] = int16_t(uint16_t(uint8_t(bytes[kPlaceAt + 2 * n])) << 8 | uint8_t(bytes[kPlaceAt + 2 * n + 1]));
        return place;
    }
    void KeepPlace(const std::array<int16_t, 4>& place) const
    {
        std::fstream file(UsersFile(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(kPlaceAt));
        for (int16_t word : place) {
            const char big[2] = {char(uint16_t(word) >> 8), char(word & 0xFF)};
            file.write(big, 2);
        }
    }

    // The titles the main window took, in order.
    static std::vector<std::string> Titles(const std::string& output)
    {
        std::vector<std::string> titles;
        const std::string marker = "kqclient: user environment: ";
        for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
            const size_t start = at + marker.size();
            const std::string title = output.substr(start, output.find('\n', start) - start);
            const std::string table = title.substr(0, title.find(':'));
            if (titles.empty() || titles.back() != table)
                titles.push_back(table);
        }
        return titles;
    }
};

TEST_F(UserTableListTest, RowsMakeTheirTableCurrentAndTheIconsMenuSetsItsOutputForm)
{
    fQuickStart = true;
    // A table the user is not shown.
    fStructureOptions = "table Ledger invisible\n    field Entry alpha\n";
    // Designer's record keeps the palette's place: the server reads it anew.
    ASSERT_EQ(fServer->Stop(), 0);
    ASSERT_TRUE(std::ifstream(UsersFile()).good());
    KeepPlace({300, 700, 480, 840});
    fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served", "--files",
        fFolder + "/served/files", "--files-base", "Sample"});
    ASSERT_NE(fServer->Port(), 0);
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    std::string output;
    const std::string opened = "kqclient: user environment table list opened at ";
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, opened, &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(opened))) << output;
    int32_t left = 0, top = 0, row = 0, count = 0, closeH = 0, closeV = 0;
    {
        std::istringstream line(output.substr(output.find(opened) + opened.size()));
        std::string rows, of, close;
        line >> left >> top >> rows >> row >> of >> count >> close >> closeH >> closeV;
    }
    ASSERT_GT(row, 0) << output;
    // The invisible table has no row.
    ASSERT_EQ(count, 4) << output;
    EXPECT_EQ(left, 700) << output;
    EXPECT_EQ(top, 300) << output;
    const auto rowV = [&](int32_t n) { return top + row * (n - 1) + row / 2; };
    const int32_t nameH = left + 60;
    const int32_t listIconH = left + 14 + 8 + 7;   // the second icon's middle
    const std::string shot = fFolder + "/table-list.png";
    const std::string forms = fFolder + "/table-list-forms.png";
    const std::string checked = fFolder + "/table-list-checked.png";
    // The third table, then a place below the last row, then the second.
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::PointerLine("click", nameH, rowV(3))
        + kqtest::kIdle + kqtest::PointerLine("click", nameH, rowV(count + 1)) + kqtest::kIdle
        + kqtest::PointerLine("click", nameH, rowV(2)) + kqtest::kIdle
        // The first table's forms, its fifth form (a list form) chosen: the menu follows
        // the button held from the icon.
        + kqtest::PointerLine("press", listIconH, rowV(1)) + kqtest::kIdle + "screenshot " + forms + "\n"
        + kqtest::PointerLine("move", listIconH + 20, top + 4 * 16 + 8)
        + kqtest::PointerLine("release", listIconH + 20, top + 4 * 16 + 8));
    const std::string chosen = "kqclient: user environment table list: Customers output form Residents\n";
    ASSERT_TRUE(ReadUntil(&client, chosen, &output)) << output;
    const size_t second = output.size();
    // Again: the checked form under the mouse; Escape keeps it.
    SendInput(kqtest::kIdle + kqtest::PointerLine("press", listIconH, rowV(1)) + kqtest::kIdle + "screenshot "
        + checked + "\n" + kqtest::kEscapeKey + kqtest::PointerLine("release", listIconH, rowV(1)) + kqtest::kIdle
        // Dragged by its title 100 to the left and 50 down, then closed.
        + kqtest::PointerLine("press", closeH - 40, closeV) + kqtest::PointerLine("move", closeH - 90, closeV + 20)
        + kqtest::PointerLine("move", closeH - 140, closeV + 50)
        + kqtest::PointerLine("release", closeH - 140, closeV + 50)
        + kqtest::kIdle + kqtest::PointerLine("click", closeH - 100, closeV + 50));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment table list closed\n", &output, second)) << output;
    const size_t closed = output.size();
    // Records > Table List (item 11) opens it again, where it was closed.
    // F10 opens the bar's first menu, Records is the sixth (a Right more
    // opens File's Open submenu on the way); Down goes from its first item
    // past the lines to item 11.
    SendInput(kqtest::kIdle + "key 121\n" + kqtest::Repeated("key 39\n", 6)
        + kqtest::Repeated("key 40\n", 7) + kqtest::kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1800/11 done\n", &output, closed)) << output;
    const size_t reopened = output.find(opened, closed);
    ASSERT_NE(reopened, std::string::npos) << output;
    EXPECT_EQ(output.compare(reopened + opened.size(), 8, "600 350 "), 0) << output;
    SendInput(kqtest::kQuitWhenIdle);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("output form", second), std::string::npos) << output;
    const std::vector<std::string> expected = {"Customers", "Orders", "Cities", "Customers"};
    EXPECT_EQ(Titles(output), expected) << output;
    // The place it closed at is the user's.
    const std::array<int16_t, 4> kept = {350, 600, 530, 740};
    EXPECT_EQ(KeptPlace(), kept) << output;
    ExpectGolden(shot, "user-table-list", kDrawingTolerance);
    ExpectGolden(forms, "user-table-list-forms", kDrawingTolerance);
    ExpectGolden(checked, "user-table-list-checked", kDrawingTolerance);
}

// Each form menu offers the forms for its use: the Books' output forms are
// Rows (usage 2, the current one) and Sheet (4), not Entry (1, an input
// form): the second item is Sheet; its input forms Entry alone, neither
// Rows nor Sheet: the first item is Entry.
class UserTableListUsageTest : public UserTableListTest {
protected:
    UserTableListUsageTest()
    {
        fQuickStart = true;
        fStructureOptions = "table Books\n    field Title alpha\n    form Rows usage 2\n    form Entry usage 1\n"
                            "    form Sheet usage 4\nend\n";
    }
};

TEST_F(UserTableListUsageTest, TheFormMenusOfferTheFormsForTheirUse)
{
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    std::string output;
    const std::string opened = "kqclient: user environment table list opened at ";
    ASSERT_TRUE(ReadUntil(&client, opened, &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(opened))) << output;
    int32_t left = 0, top = 0, row = 0, count = 0;
    {
        std::istringstream line(output.substr(output.find(opened) + opened.size()));
        std::string rows, of;
        line >> left >> top >> rows >> row >> of >> count;
    }
    ASSERT_EQ(count, 5) << output;
    // The Books' row, its two icons' middles, and the second item of a
    // menu whose first (the current form's) pops up at the row's top.
    const int32_t rowTop = top + row * (count - 1);
    const int32_t inputIconH = left + 4 + 7;
    const int32_t outputIconH = left + 14 + 8 + 7;
    const auto choose = [&](int32_t iconH, int32_t item) {
        const int32_t itemV = rowTop + 16 * (item - 1) + 8;
        return kqtest::PointerLine("press", iconH, rowTop + row / 2) + kqtest::kIdle
            + kqtest::PointerLine("move", iconH + 20, itemV) + kqtest::PointerLine("release", iconH + 20, itemV)
            + kqtest::kIdle;
    };
    SendInput(kqtest::kIdle + choose(outputIconH, 2));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment table list: Books output form ", &output)) << output;
    const size_t first = output.size();
    SendInput(choose(inputIconH, 1));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment table list: Books input form ", &output, first))
        << output;
    SendInput(kqtest::kQuitWhenIdle);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: user environment table list: Books output form Sheet\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: user environment table list: Books input form Entry\n"), std::string::npos)
        << output;
}

} // namespace user_table_list_test
