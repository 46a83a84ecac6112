// Menu records: the layout others read directly, items with their key and
// mark bytes, measuring, the submenu list, and growth refused when memory
// is short.
#include "platform/toolbox/TbMenus.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the length from the first byte, so the text needs no terminating zero.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string ItemText(MenuHandle menu, int16_t item)
{
    // Room for the length byte and the longest text it can describe, 255 bytes.
    unsigned char text[256];
    TbGetMenuItemText(menu, item, text);
    return Text(text);
}

// Lifts the heap limit a test may have left, then disposes of menus still listed under the ids
// used here. A menu that is in no list can't be found by id, so its test has to dispose of it.
class TbMenusTest : public testing::Test {
protected:
    void TearDown() override
    {
        TbSetHeapLimit(0);
        for (int16_t id : {5, 6, 7})
            TbDisposeMenu(TbGetMenuHandle(id));
    }
};

} // namespace

TEST_F(TbMenusTest, ANewMenuHoldsItsIdEnableFlagsAndTitleWhereReadersLook)
{
    // The literal is split because E and d are hex digits: written in one piece, the escape would
    // swallow them and the length byte would be wrong.
    MenuHandle menu = TbNewMenu(300, reinterpret_cast<const unsigned char*>("\x04" "Edit"));
    ASSERT_NE(menu, nullptr);
    int16_t id = 0;
    uint32_t flags = 0;
    // The fields are copied out by offset in the machine's own byte order, which is how direct
    // readers of the record see them.
    std::memcpy(&id, *menu + kTbMenuIdOffset, 2);
    std::memcpy(&flags, *menu + kTbMenuEnableOffset, 4);
    EXPECT_EQ(id, 300);
    EXPECT_EQ(flags, 0xFFFFFFFFu);
    EXPECT_EQ(Text(reinterpret_cast<const unsigned char*>(*menu + kTbMenuTitleOffset)), "Edit");
    EXPECT_EQ(TbCountMenuItems(menu), 0);
    EXPECT_EQ(TbGetHandleSize(menu), kTbMenuTitleOffset + 1 + 4 + 1) << "title and the end byte";
    TbDisposeMenu(menu);
}

TEST_F(TbMenusTest, ItemsAreTheirTextAndFourBytesAndAZeroByteEndsThem)
{
    // A null title is stored as an empty one, a single zero length byte, so the items start at
    // kTbMenuTitleOffset + 1.
    MenuHandle menu = TbNewMenu(5, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x03" "Cut"), 0, 'X', 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x05" "(-;!/"), 1, kTbSubmenuKey,
        42, 3));
    EXPECT_FALSE(TbAppendMenuItemRecord(menu, nullptr, 0, 0, 0, 0));
    EXPECT_FALSE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>(""), 0, 0, 0, 0))
        << "an empty text would end the items";
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x01" "z"), 0, 0, 0, 0));
    const uint8_t expected[] = {3, 'C', 'u', 't', 0, 'X', 0, 0, 5, '(', '-', ';', '!', '/', 1, 27, 42, 3, 1, 'z', 0, 0, 0, 0, 0};
    // The items take 8, 10 and 6 bytes, and the end byte makes 25. An exact size also shows that
    // the two refused appends left nothing behind.
    ASSERT_EQ(TbGetHandleSize(menu), int32_t(kTbMenuTitleOffset + 1 + sizeof expected));
    EXPECT_EQ(std::memcmp(*menu + kTbMenuTitleOffset + 1, expected, sizeof expected), 0);

    EXPECT_EQ(TbCountMenuItems(menu), 3);
    EXPECT_EQ(ItemText(menu, 2), "(-;!/") << "metacharacters are kept as text";
    EXPECT_EQ(TbGetItemCmd(menu, 1), 'X');
    EXPECT_EQ(TbGetItemCmd(menu, 2), kTbSubmenuKey);
    EXPECT_EQ(TbGetItemMark(menu, 2), 42);
    // Items count from 1, so with three items 0, 4 and -1 are all outside; they read as empty text
    // and a zero key.
    for (int16_t outside : {0, 4, -1}) {
        EXPECT_EQ(ItemText(menu, outside), "") << outside;
        EXPECT_EQ(TbGetItemCmd(menu, outside), 0) << outside;
    }
    EXPECT_EQ(TbCountMenuItems(nullptr), 0);
    TbDisposeMenu(menu);
}

TEST_F(TbMenusTest, MeasuringTakesTheWidestItemAndOneHeightPerItem)
{
    MenuHandle menu = TbNewMenu(5, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x02" "ab"), 0, 0, 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x04" "abcd"), 0, 0, 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x03" "abc"), 0, kTbSubmenuKey,
        6, 0));
    TbCalcMenuSize(menu);
    EXPECT_EQ(TbGetMenuHeight(menu), 3 * kTbMenuItemHeight);
    // The second item needs four character widths, the third only three plus the key column, which
    // is wider than one character. The width is the largest sum, not the longest text.
    EXPECT_EQ(TbGetMenuWidth(menu), kTbMenuMarkColumn + 3 * kTbMenuCharWidth + kTbMenuKeyColumn)
        << "the submenu's column makes the shorter item the widest";
    TbDisposeMenu(menu);
}

TEST_F(TbMenusTest, ARecordCutShortCountsOnlyItsWholeItems)
{
    MenuHandle menu = TbNewMenu(5, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x01" "a"), 0, 0, 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x03" "bcd"), 0, 0, 0, 0));
    // The second item takes 1 + 3 + 4 bytes and the end byte follows it. Dropping three bytes
    // removes the end byte and two of the item's last four, so only the first item is whole.
    TbSetHandleSize(menu, TbGetHandleSize(menu) - 3);
    EXPECT_EQ(TbCountMenuItems(menu), 1);
    EXPECT_EQ(ItemText(menu, 2), "");
    (*menu)[kTbMenuTitleOffset] = char(200);   // a title longer than the block
    // The title length now points past the block's end, so the count must stop there instead of
    // reading items beyond the block.
    EXPECT_EQ(TbCountMenuItems(menu), 0);
    TbDisposeMenu(menu);
}

TEST_F(TbMenusTest, TheSubmenuListKeepsOneMenuPerId)
{
    MenuHandle first = TbNewMenu(6, nullptr);
    MenuHandle second = TbNewMenu(6, nullptr);
    EXPECT_EQ(TbInsertMenu(first, kTbInsertSubmenu), kTbNoErr);
    // A repeated id is not reported as an error; the first menu simply stays the listed one.
    EXPECT_EQ(TbInsertMenu(second, kTbInsertSubmenu), kTbNoErr);
    EXPECT_EQ(TbGetMenuHandle(6), first) << "a second menu of the same id is not listed";
    EXPECT_EQ(TbInsertMenu(second, kTbInsertAtEnd), kTbNoErr) << "into the menu bar";
    EXPECT_EQ(TbCountMenuBarMenus(), 1);
    EXPECT_EQ(TbGetMenuHandle(6), second) << "the bar's menu is found first";
    EXPECT_EQ(TbInsertMenu(nullptr, kTbInsertSubmenu), kTbParamErr);
    // Deleting takes the id out of both lists but keeps the menus themselves, which is why second
    // can be inserted again below and first is still disposed of at the end.
    TbDeleteMenu(6);
    EXPECT_EQ(TbGetMenuHandle(6), nullptr) << "gone from the bar and the submenu list";
    EXPECT_EQ(TbCountMenuBarMenus(), 0);
    EXPECT_EQ(TbInsertMenu(second, kTbInsertSubmenu), kTbNoErr);
    // Disposal must also unlist the menu, or a lookup by id would hand out a freed handle.
    TbDisposeMenu(second);
    EXPECT_EQ(TbGetMenuHandle(6), nullptr) << "a disposed menu leaves the list";
    TbDisposeMenu(first);
}

TEST_F(TbMenusTest, AnItemThatFindsNoMemoryLeavesTheMenuAsItWas)
{
    MenuHandle menu = TbNewMenu(7, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x01" "a"), 0, 0, 0, 0));
    const int32_t size = TbGetHandleSize(menu);
    // With the limit at the bytes now in use, no block can be given more memory. The 255-byte text
    // makes the record grow by 1 + 255 + 4 = 260 bytes, so a little spare room in the block can't
    // hide the shortage.
    TbSetHeapLimit(TbHeapUsed());
    unsigned char longText[256];
    longText[0] = 255;
    std::memset(longText + 1, 'x', 255);
    EXPECT_FALSE(TbAppendMenuItemRecord(menu, longText, 0, 0, 0, 0));
    TbSetHeapLimit(0);
    EXPECT_EQ(TbGetHandleSize(menu), size);
    EXPECT_EQ(TbCountMenuItems(menu), 1);
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_EQ(TbNewMenu(8, nullptr), nullptr);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    TbSetHeapLimit(0);
    TbDisposeMenu(menu);
}

// Items inserted in front of others carry the enable states of those
// along, past item 31 too, and a style set on a disabled item keeps it
// disabled.
TEST_F(TbMenusTest, InsertedItemsAndStylesKeepEachItemsEnableStateOnBothSidesOfItem31)
{
    MenuHandle menu = TbNewMenu(301, nullptr);
    ASSERT_NE(menu, nullptr);
    for (int i = 1; i <= 40; ++i) {
        const std::string text = "i" + std::to_string(i);
        // The longest text, "i40", needs four bytes with its length.
        unsigned char p[8] = {uint8_t(text.size())};
        std::memcpy(p + 1, text.data(), text.size());
        ASSERT_TRUE(TbAppendMenuItemRecord(menu, p, 0, 0, 0, 0));
    }
    for (int16_t item : {2, 30, 31, 32, 35})
        TbDisableMenuItem(menu, item);
    // The second argument is the item to insert after: 0 puts the new item first, 31 makes it item
    // 32, and 99, past the end, appends it.
    ASSERT_TRUE(TbInsertMenuItemRecord(menu, 0, reinterpret_cast<const unsigned char*>("\x01" "a"), 0, 0, 0, 0));
    // Old item 31 is at 32 by now and moves to 33, while old item 30 stays at 31. The disabled
    // states thus end up on both sides of the last item that has a flag bit.
    ASSERT_TRUE(TbInsertMenuItemRecord(menu, 31, reinterpret_cast<const unsigned char*>("\x01" "b"), 0, 0, 0, 0));
    ASSERT_TRUE(TbInsertMenuItemRecord(menu, 99, reinterpret_cast<const unsigned char*>("\x01" "z"), 0, 0, 0, 0));
    ASSERT_EQ(TbCountMenuItems(menu), 43);
    EXPECT_EQ(ItemText(menu, 1), "a");
    EXPECT_EQ(ItemText(menu, 32), "b");
    EXPECT_EQ(ItemText(menu, 43), "z");
    // The old items 2, 30, 31, 32 and 35 are now 3, 31, 33, 34 and 37.
    uint32_t flags = 0;
    std::memcpy(&flags, *menu + kTbMenuEnableOffset, 4);
    for (int16_t item = 1; item <= 43; ++item) {
        const bool disabled = item == 3 || item == 31 || item == 33 || item == 34 || item == 37;
        EXPECT_EQ(TbIsMenuItemEnabled(menu, item), !disabled) << "item " << item;
        // Items from 32 on have no bit in the 32-bit word, and shifting it by 32 or more would be
        // undefined.
        if (item <= 31)
            EXPECT_EQ((flags >> item) & 1u, disabled ? 0u : 1u) << "bit of item " << item;
    }
    TbSetItemStyle(menu, 37, 0xFF);
    EXPECT_EQ(TbGetItemStyle(menu, 37), 0xFF) << "bold to extended, and the disabled mark";
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 37));
    // The top bit of the style byte is the disabled mark, not a style. It is dropped from the
    // argument, so 0x81 is stored as 0x01 on this enabled item.
    TbSetItemStyle(menu, 36, 0x81);
    EXPECT_EQ(TbGetItemStyle(menu, 36), 0x01) << "a style never disables";
    EXPECT_TRUE(TbIsMenuItemEnabled(menu, 36));
    TbDisposeMenu(menu);
}
