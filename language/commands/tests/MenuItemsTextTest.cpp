// The items texts of the menu commands: separators, empty items, items cut
// at 255 bytes, the literal form and the metacharacters.
#include "language/commands/MenuCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace menu_items_text_test {

// An item as "text|key|mark|style|enabled" for comparing.
std::string DescribeMenuItem(const MenuItemSpec& item)
{
    return item.text + "|" + std::to_string(item.key) + "|" + std::to_string(item.mark) + "|"
        + std::to_string(item.style) + "|" + (item.enabled ? "on" : "off");
}

TEST(MenuItemsTextTest, ItemsAreSeparatedCutAndReadWithOrWithoutMetacharacters)
{
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"A;;B", {"A|0|0|0|on", " |0|0|0|on", "B|0|0|0|on"}},
        {"A;B;", {"A|0|0|0|on", "B|0|0|0|on"}},
        {"One\rTwo", {"One|0|0|0|on", "Two|0|0|0|on"}},
        {"", {}},
        {"(Dimmed", {"Dimmed|0|0|0|off"}},
        {"Keyed/W", {"Keyed|87|0|0|on"}},
        {"Marked!*", {"Marked|0|42|0|on"}},
        {"Styled<B<U", {"Styled|0|0|5|on"}},
        {"-", {"-|0|0|0|on"}},
        // A metacharacter at the end has nothing to take.
        {"End/", {"End|0|0|0|on"}},
        // The byte 1 form: every character literal, the byte 1 alone separates.
        {std::string("\x01(x"), {"(x|0|0|0|on"}},
        {std::string("\x01" "a;b/W\x01" "c"), {"a;b/W|0|0|0|on", "c|0|0|0|on"}},
        // The submenu key would open a submenu: it is no key.
        {std::string("Sub/\x1B"), {"Sub|0|0|0|on"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const MenuItemSpec& item : ParseMenuItemsText(c.text))
            got.push_back(DescribeMenuItem(item));
        EXPECT_EQ(got, c.items) << c.text;
    }
    const std::vector<MenuItemSpec> cut = ParseMenuItemsText(std::string(300, 'x'));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].text, std::string(255, 'x'));
    EXPECT_EQ(cut[1].text, std::string(45, 'x'));
}

} // namespace menu_items_text_test
