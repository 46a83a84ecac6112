// The page list of the Database Properties: items read to the first empty
// one, options from the end, design-only and never-shown pages left out by
// mode, groups with their first page; the page the dialog opens at; and
// the program's own list (string list 412 of its resource file).
#include "app/shell/DatabaseProperties.h"

#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PreferencePageListTest_local {

namespace {

// Writes rows as title=page, with "+" before a collapsed group, "-" before an open one and nothing
// before a page, so a whole list compares as one string.
std::string Describe(const std::vector<PreferencePageRow>& rows)
{
    std::string text;
    for (const PreferencePageRow& row : rows)
        text += (text.empty() ? "" : ", ") + std::string(row.group ? (row.collapsed ? "+" : "-") : "") + row.title
            + "=" + std::to_string(row.page);
    return text;
}

} // namespace

TEST(PreferencePageListTest, ItemsBecomeGroupsAndPagesByMode)
{
    // A number of 0 opens a group and a negative one collapses it; the group then shows the first
    // page listed after it, Web server getting 10. The "d" items need design mode and "m" appears
    // in neither. The "x" is no option, so it stays in the title.
    const std::vector<std::string> items = {"Database:0", "General:1", "Keys:7", "Web server:-1", "Web:10",
        "Tools:d:-2", "Compiler:14:d", "Backup:15:m", "Empty:-3", "Odd:x:3", "", "After the end:4"};
    const struct {
        bool design;
        const char* rows;
    } cases[] = {
        {false, "-Database=1, General=1, Keys=7, +Web server=10, Web (Client)=10, +Empty=3, Odd:x=3"},
        {true, "-Database=1, General=1, Keys=7, +Web server=10, Web (Client)=10, +Tools=14, Compiler=14, +Empty=3, "
               "Odd:x=3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(BuildPreferencePageList(items, c.design)), c.rows) << c.design;
    // In the second list no page follows the group, which therefore gets 0.
    EXPECT_TRUE(BuildPreferencePageList({}, true).empty());
    EXPECT_EQ(Describe(BuildPreferencePageList({"Alone:5", "Title only"}, false)), "Alone=5, -Title only=0")
        << "a page before any group stands alone; an item without a page is a group";
}

TEST(PreferencePageListTest, TheDialogOpensAtAListedPage)
{
    // Pages 10 and 11 are listed, so those two are kept and any other number asked for opens at
    // 10, the first page.
    const std::vector<PreferencePageRow> rows = BuildPreferencePageList({"Web server:0", "Web:10", "SOAP:11"}, false);
    const struct {
        int16_t asked;
        int16_t opened;
    } cases[] = {{11, 11}, {10, 10}, {3, 10}, {0, 10}, {99, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(ListedPreferencePage(rows, c.asked), c.opened) << c.asked;
    // With no rows the dialog's own range decides: 7 is a page and is kept, 99 is not and falls
    // back to the general page.
    EXPECT_EQ(ListedPreferencePage({}, 7), 7) << "without a list every page of the dialog";
    EXPECT_EQ(ListedPreferencePage({}, 99), kGeneralPage);
}

TEST(PreferencePageListTest, TheProgramsListShowsEveryPageOfTheDialog)
{
    const int16_t before = TbCurResFile();
    const int16_t refNum = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(refNum, -1);
    for (const bool design : {false, true}) {
        const std::vector<PreferencePageRow>& rows = GetPreferencePageList(design);
        std::vector<int16_t> pages;
        // Groups are passed over because they repeat the number of a page below them.
        for (const PreferencePageRow& row : rows)
            if (!row.group)
                pages.push_back(row.page);
        // The list has its own order; once sorted, a missing or doubled page breaks the
        // comparison.
        std::sort(pages.begin(), pages.end());
        std::vector<int16_t> all;
        for (int16_t page = kGeneralPage; page <= kPropertiesPageCount; ++page)
            all.push_back(page);
        EXPECT_EQ(pages, all) << design;
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows.front().group && !rows.front().collapsed);
    }
    TbCloseResFile(refNum);
    TbUseResFile(before);
}

} // namespace PreferencePageListTest_local
