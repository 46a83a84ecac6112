// The menu-bar statements of the structure text: what they build (the bar
// list, each bar's menus, each menu's items, byte by byte), that the other
// readers step over them and that the menu reader steps over the methods,
// and the faults refused with their line.
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextMenus.h"
#include "tools/kqstructure/StructureTextMethods.h"

#include "structure/StructureWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace StructureTextMenusTest_local {

namespace {

// Parses menu statements from structure text, builds resources from them and compares the bytes
// with values worked out by hand. One shared description feeds the menu parser and its builder,
// then the table and method readers, which shows that the three accept the same text. A second
// test feeds faulty texts to the parser and one faulty menu to the builder, matching the exact
// messages. The small helpers pick a resource by type and id and read words and length-prefixed
// strings out of its data.
constexpr uint32_t kList = 0x4C494241u;   // 'LIBA'
constexpr uint32_t kBar = 0x42414B51u;    // 'BAKQ'
constexpr uint32_t kMenu = 0x4D454E4Bu;   // 'MENK'

// Reads in host byte order, and by memcpy because the offset need not be aligned. Past the end it
// records a failure and returns 0 instead of reading.
int16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    int16_t value = 0;
    EXPECT_LE(at + 2, bytes.size());
    if (at + 2 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The byte at the offset is the length and the characters follow it. There is no bounds check, so
// the caller has to know that the data reaches that far.
std::string Pascal(const std::vector<uint8_t>& bytes, size_t at)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at + 1), bytes[at]);
}

// The result points into the vector passed in and is valid while that vector is unchanged; nullptr
// means no such resource.
const StructureResource* Find(const std::vector<StructureResource>& resources, uint32_t type, int16_t id)
{
    for (const StructureResource& r : resources)
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

// The line inside the method begins with "menu-bar" on purpose: it must be taken as method text,
// not as a statement. The second "menu-bar 3" adds another menu to the same bar rather than
// replacing the first.
const char* const kDescription =
    "table Towns\n"
    "    field Name alpha\n"
    "end\n"
    "method \"Count\"\n"
    "    menu-bar:=\"not a statement\"\n"
    "end method\n"
    "menu-bar 3 \"Towns\"   # bar 3 only: bars 1 and 2 stay empty\n"
    "menu-item \"Count towns\" method \"Count\" key k\n"
    "menu-item \"-\"\n"
    "menu-item \"Leave\" action 25 disabled\n"
    "menu-bar 3 \"Other\"\n"
    "menu-item \"Again\" method \"Count\"\n";

TEST(StructureTextMenusTest, MenuBarsBecomeTheBarListTheBarsAndTheMenus)
{
    std::vector<MenuDescription> menus;
    std::string error;
    ASSERT_EQ(ParseStructureMenuBars(kDescription, &menus, &error), 0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildMenuBarResources(menus, &resources, &error), 0) << error;

    // Four words: the highest bar number, 3, then one word per bar. Bars 1 and 2 are not described
    // and hold -1, while bar 3 holds its own number.
    const StructureResource* list = Find(resources, kList, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data.size(), 8u);
    EXPECT_EQ(Word(list->data, 0), 3);
    EXPECT_EQ(Word(list->data, 2), -1);
    EXPECT_EQ(Word(list->data, 4), -1);
    EXPECT_EQ(Word(list->data, 6), 3);

    const StructureResource* bar = Find(resources, kBar, 3);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->data.size(), size_t(kMenuBarHeaderBytes + 2 * kMenuBarEntryBytes));
    // Word 0 counts the bar's menus. The words at 12 and 18, one entry apart, hold 1 and 2, the
    // ids under which the two menus are looked up below.
    EXPECT_EQ(Word(bar->data, 0), 2);
    EXPECT_EQ(Word(bar->data, 12), 1);
    EXPECT_EQ(Word(bar->data, 18), 2);

    const StructureResource* menu = Find(resources, kMenu, 1);
    ASSERT_NE(menu, nullptr);
    // Has to stop the test on a mismatch, because the item loop reads at offsets that rely on this
    // size.
    ASSERT_EQ(menu->data.size(), size_t(kMenuHeaderBytes + 3 * kMenuItemBytes));
    EXPECT_EQ(Word(menu->data, 0), 3);
    EXPECT_EQ(Pascal(menu->data, 2), "Towns");
    struct Item {
        const char* text;
        const char* method;
        uint16_t flags;
        uint8_t key;
        int16_t action;
    };
    // Expected items in the order of the text. "key k" adds the shortcut flag, "-" adds the
    // separator flag, and "disabled" clears the enabled flag, which leaves 0 for "Leave" beside
    // its action 25.
    const Item items[] = {
        {"Count towns", "Count", kMenuItemEnabledFlag | kMenuItemShortcutFlag, 'k', 0},
        {"-", "", kMenuItemEnabledFlag | kMenuItemSeparatorFlag, 0, 0},
        {"Leave", "", 0, 0, 25},
    };
    for (size_t j = 0; j < 3; ++j) {
        const size_t at = size_t(kMenuHeaderBytes + kMenuItemBytes * int32_t(j));
        EXPECT_EQ(Pascal(menu->data, at), items[j].text);
        EXPECT_EQ(Pascal(menu->data, at + kMenuItemMethodOffset), items[j].method);
        // Word returns a signed value; the cast brings it back to the unsigned type of the
        // expected flags.
        EXPECT_EQ(uint16_t(Word(menu->data, at + kMenuItemFlagsOffset)), items[j].flags) << j;
        EXPECT_EQ(menu->data[at + kMenuItemKeyOffset], items[j].key);
        EXPECT_EQ(Word(menu->data, at + kMenuItemActionOffset), items[j].action);
    }
    const StructureResource* other = Find(resources, kMenu, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Pascal(other->data, 2), "Other");
    EXPECT_EQ(Word(other->data, 0), 1);

    // The other readers step over the menu lines.
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(kDescription, &structure, &error), 0) << error;
    EXPECT_EQ(structure.tables.size(), 1u);
    StructureMethodsDescription methods;
    ASSERT_EQ(ParseStructureMethods(kDescription, &methods, &error), 0) << error;
    ASSERT_EQ(methods.methods.size(), 1u);
    // The one line is the "menu-bar:=" assignment, so the method reader kept it while passing over
    // the real menu statements.
    EXPECT_EQ(methods.methods[0].lines.size(), 1u);
}

TEST(StructureTextMenusTest, FaultsAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"menu-item \"Alone\"\n", "line 1: \"menu-item\" before any \"menu-bar\""},
        {"menu-bar 0 \"Zero\"\n", "line 1: expected: menu-bar BAR \"TITLE\" (BAR from 1 to 100)"},
        {"menu-bar 101 \"Far\"\n", "line 1: expected: menu-bar BAR \"TITLE\" (BAR from 1 to 100)"},
        {"menu-bar 1\n", "line 1: expected: menu-bar BAR \"TITLE\" (BAR from 1 to 100)"},
        {"menu-bar 1 \"Sixteen letters!\"\n", "line 1: a menu title has 1 to 15 characters"},
        {"menu-bar 1 M\nmenu-item \"\"\n", "line 2: expected: menu-item \"TEXT\" (1 to 31 characters) [OPTIONS]"},
        {"menu-bar 1 M\nmenu-item \"an item text of thirty-two chars\"\n",
            "line 2: expected: menu-item \"TEXT\" (1 to 31 characters) [OPTIONS]"},
        {"menu-bar 1 M\nmenu-item X key KK\n", "line 2: \"key\" needs one printable character"},
        {"menu-bar 1 M\nmenu-item X key\n", "line 2: \"key\" needs one printable character"},
        {"menu-bar 1 M\nmenu-item X submenu 256\n", "line 2: \"submenu\" needs a submenu id from 1 to 255"},
        {"menu-bar 1 M\nmenu-item X action 34\n", "line 2: \"action\" needs a standard action from 0 to 33"},
        {"menu-bar 1 M\nmenu-item X action -1\n", "line 2: \"action\" needs a standard action from 0 to 33"},
        {"menu-bar 1 M\nmenu-item X method\n", "line 2: \"method\" needs a method NAME of 1 to 31 characters"},
        {"menu-bar 1 M\nmenu-item X bold\n", "line 2: unknown option \"bold\""},
        {"menu-bar 1 \"M\n", "line 1: a quote is not closed"},
    };
    // Menus and error are new for each case, so a message left by an earlier one cannot satisfy
    // the comparison.
    for (const Case& c : cases) {
        std::vector<MenuDescription> menus;
        std::string error;
        EXPECT_EQ(ParseStructureMenuBars(c.text, &menus, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A menu given to the builder directly is checked before anything is built.
    MenuDescription wide;
    // Sixteen characters is one more than the parser lets through, so this title can reach the
    // builder only by hand. The line number 7 is arbitrary, set to show that the message takes it
    // from the menu.
    wide.bar = 1;
    wide.title = std::string(16, 'T');
    wide.line = 7;
    std::vector<StructureResource> resources;
    std::string error;
    EXPECT_EQ(BuildMenuBarResources({wide}, &resources, &error), -1);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(error, "line 7: the menu does not fit its resource");
}

} // namespace

} // namespace StructureTextMenusTest_local
