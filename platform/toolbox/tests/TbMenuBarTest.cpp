// The menu bar's list and the items' own enable marks: insertion before an
// id, deletion, copies that stay apart from the current list, items past 31
// that keep their states apart (the record's 32-bit flags would share them),
// and the 'MENU' resource form read field by field, truncated forms
// included.
#include "platform/toolbox/TbMenus.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes a length-prefixed copy of a C string in the next of four static buffers, so a result lasts
// through three more calls and the fourth overwrites it. The text may be at most 255 bytes, as its
// length goes into one byte.
const unsigned char* P(const char* text)
{
    static unsigned char buffers[4][256];
    static int next = 0;
    unsigned char* p = buffers[next++ % 4];
    p[0] = uint8_t(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    return p;
}

std::vector<int16_t> BarIds()
{
    std::vector<int16_t> ids;
    for (int16_t n = 1; n <= TbCountMenuBarMenus(); ++n)
        ids.push_back(TbGetMenuID(TbGetMenuBarMenu(n)));
    return ids;
}

// Gives each test its own empty list as the current one. TearDown unsets that list before it
// disposes of the menus and the list's handle, so the current list does not refer to freed blocks.
class TbMenuBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        fList = TbNewHandleClear(kTbMenuListHeader);
        TbSetMenuBarList(fList);
    }
    void TearDown() override
    {
        TbSetMenuBarList(nullptr);
        for (MenuHandle menu : fMenus)
            TbDisposeMenu(menu);
        TbDisposeHandle(fList);
    }
    MenuHandle Menu(int16_t id)
    {
        // The fixture owns the menus in order of creation, whatever list they are in: fMenus[2] is
        // the third one made.
        fMenus.push_back(TbNewMenu(id, P("M")));
        return fMenus.back();
    }

    Handle fList = nullptr;
    std::vector<MenuHandle> fMenus;
};

} // namespace

TEST_F(TbMenuBarTest, MenusGoAtTheEndOrBeforeAnIdAndLeaveByTheirId)
{
    ASSERT_EQ(TbInsertMenu(Menu(10), kTbInsertAtEnd), kTbNoErr);
    ASSERT_EQ(TbInsertMenu(Menu(30), kTbInsertAtEnd), kTbNoErr);
    ASSERT_EQ(TbInsertMenu(Menu(20), 30), kTbNoErr);
    ASSERT_EQ(TbInsertMenu(Menu(40), 99), kTbNoErr) << "an id not in the bar appends";
    EXPECT_EQ(BarIds(), (std::vector<int16_t>{10, 20, 30, 40}));
    // Four menus put the last entry after the header and three entries; that equals four entry
    // lengths because the header is as long as one entry.
    int16_t first = 0;
    std::memcpy(&first, *fList, 2);
    EXPECT_EQ(first, 4 * kTbMenuListEntry) << "the header's first word is the last entry's offset";
    EXPECT_EQ(TbGetMenuHandle(20), fMenus[2]);

    // The copy is taken while 20 is still in the bar. Deleting from one list and clearing the
    // other must each leave the other's entries alone.
    Handle copy = TbCopyMenuBarList();
    TbDeleteMenu(20);
    EXPECT_EQ(BarIds(), (std::vector<int16_t>{10, 30, 40}));
    TbSetMenuBarList(copy);
    EXPECT_EQ(BarIds(), (std::vector<int16_t>{10, 20, 30, 40})) << "the copy kept its menus";
    TbClearMenuBar();
    EXPECT_EQ(TbCountMenuBarMenus(), 0);
    // Makes the fixture's list current again before the copy is disposed of.
    TbSetMenuBarList(fList);
    EXPECT_EQ(BarIds(), (std::vector<int16_t>{10, 30, 40}));
    TbDisposeHandle(copy);
    EXPECT_EQ(TbInsertMenu(nullptr, kTbInsertAtEnd), kTbParamErr);
}

TEST_F(TbMenuBarTest, ItemsBeyondThirtyOneKeepTheirOwnEnabledState)
{
    MenuHandle menu = Menu(5);
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(TbAppendMenuItemRecord(menu, P(("Item " + std::to_string(i)).c_str()), 0, 0, 0, 0));
    TbDisableMenuItem(menu, 33);
    TbDisableMenuItem(menu, 2);
    // Items 1 and 34 would show shared bits: 33 - 32 = 1 and 34 - 32 = 2, so flags taken modulo 32
    // would disable both here.
    for (int16_t item : {1, 3, 31, 32, 34, 40})
        EXPECT_TRUE(TbIsMenuItemEnabled(menu, item)) << item;
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 33));
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 2));
    uint32_t flags = 0;
    std::memcpy(&flags, *menu + kTbMenuEnableOffset, 4);
    EXPECT_EQ(flags, ~(1u << 2)) << "the record's flags follow items 1 to 31 for its readers";
    TbEnableMenuItem(menu, 33);
    EXPECT_TRUE(TbIsMenuItemEnabled(menu, 33));
    // Item 0 stands for the menu as a whole.
    TbDisableMenuItem(menu, 0);
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 1)) << "a disabled menu disables its items";

    // Deleting an item moves the states of the items after it.
    TbEnableMenuItem(menu, 0);
    TbDeleteMenuItem(menu, 1);
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 1)) << "item 2 moved to 1";
    std::memcpy(&flags, *menu + kTbMenuEnableOffset, 4);
    // Mask 0x6 picks the bits of items 1 and 2: the first is clear (old item 2), the second set
    // (old item 3).
    EXPECT_EQ(flags & 0x6u, 0x4u);
}

TEST_F(TbMenuBarTest, TheResourceFormIsReadFieldByFieldAndShortFormsKeepWholeItems)
{
    // id 300, flags with item 2 off, title "Edit", items "Cut" (key X) and "Copy".
    const std::vector<uint8_t> bytes = {0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFB, 4, 'E', 'd', 'i',
        't', 3, 'C', 'u', 't', 0, 'X', 0, 0, 4, 'C', 'o', 'p', 'y', 0, 0, 0, 0, 0};
    struct Case {
        size_t size;
        bool made;
        int16_t items;
    };
    // The title ends at byte 19, "Cut" with its four bytes at 27 and "Copy" at 36, with the end
    // byte making 37. So 36 still gives two items, 35 and 27 give one, 26 gives none, and 18 cuts
    // the title, which refuses the menu.
    const Case cases[] = {{bytes.size(), true, 2}, {bytes.size() - 1, true, 2}, {bytes.size() - 2, true, 1},
        {27, true, 1}, {26, true, 0}, {19, true, 0}, {18, false, 0}, {14, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        MenuHandle menu = TbMenuFromResourceBytes(bytes.data(), int32_t(c.size));
        ASSERT_EQ(menu != nullptr, c.made) << c.size;
        if (menu == nullptr)
            continue;
        EXPECT_EQ(TbGetMenuID(menu), 300) << c.size;
        EXPECT_EQ(TbCountMenuItems(menu), c.items) << c.size;
        if (c.items == 2) {
            EXPECT_TRUE(TbIsMenuItemEnabled(menu, 1));
            EXPECT_FALSE(TbIsMenuItemEnabled(menu, 2)) << "the resource's flags give the items' states";
            EXPECT_EQ(TbGetItemCmd(menu, 1), 'X');
        }
        TbDisposeMenu(menu);
    }
}

TEST_F(TbMenuBarTest, ItemTextsChangeInPlace)
{
    MenuHandle menu = Menu(6);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, P("a"), 0, 'K', 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, P("-"), 0, 0, 0, 0));
    ASSERT_TRUE(TbSetMenuItemText(menu, 1, P("About the program")));
    // An empty text is refused and the old one stays; a zero length byte would end the items.
    EXPECT_FALSE(TbSetMenuItemText(menu, 1, P("")));
    unsigned char text[256];
    TbGetMenuItemText(menu, 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "About the program");
    EXPECT_EQ(TbGetItemCmd(menu, 1), 'K');
    EXPECT_TRUE(TbIsSeparatorItem(menu, 2));
    // Going from a longer to a shorter text moves the separator's record back, so its text and the
    // item count are checked again.
    ASSERT_TRUE(TbSetMenuItemText(menu, 1, P("b")));
    EXPECT_EQ(TbCountMenuItems(menu), 2);
    EXPECT_TRUE(TbIsSeparatorItem(menu, 2));
}
