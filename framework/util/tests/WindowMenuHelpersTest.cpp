// The small menu, counter, registry and text helpers.
#include "framework/util/WindowMenuHelpers.h"

#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace WindowMenuHelpersTest_local {

namespace {

// Views a literal that starts with its length byte as a Pascal string, without copying it.
const unsigned char* P(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// Goes by the length byte, so a 0 or a carriage return inside the text does no harm.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(WindowMenuHelpersTest, TextsGiveTheirCountsNamesAndNumbers)
{
    // The length byte is a literal of its own because a hex escape would swallow the digits or
    // letters a to f that follow it. The number is built from the digits alone and everything
    // between them is skipped: "1,024 pt" gives 1024, and "12", a return and "3" give 123.
    const struct {
        const char* text;
        int32_t returns;
        uint16_t number;
    } cases[] = {
        {"\x00", 0, 0},
        {"\x08" "1,024 pt", 0, 1024},
        {"\x05" "a\rb\rc", 2, 0},
        {"\x03\r\r\r", 3, 0},
        {"\x04" "12\r3", 1, 123},
        {"\x05" "65536", 0, 0},   // the 16-bit word wraps
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountLinesCR(P(c.text)), c.returns) << c.text + 1;
        EXPECT_EQ(NumberFromDigitsText(P(c.text)), c.number) << c.text + 1;
    }
    unsigned char name[256] = {};
    MakeSelectionFileName(P("\x09" "Customers"), P("\x04" "Mine"), name);
    EXPECT_EQ(Text(name), "Customers$Mine.sel");
    const std::string longName(60, 'x');
    unsigned char a[256] = {uint8_t(longName.size())};
    std::copy(longName.begin(), longName.end(), a + 1);
    MakeSelectionFileName(a, P("\x02" "ab"), name);
    // 60 characters and "$ab" make 63, which fills the limit exactly, so the ".sel" that would
    // follow is cut off.
    EXPECT_EQ(name[0], kSelectionFileNameLimit);
    EXPECT_EQ(Text(name), longName + "$ab");
}

TEST(WindowMenuHelpersTest, TheRegistryKeepsOneObjectPerKey)
{
    // The registry is shared by the whole program, so it is emptied before and after use. It keeps
    // bare pointers and does not own them, which is why locals will do here.
    ClearObjectRegistry();
    int first = 0;
    int second = 0;
    EXPECT_EQ(ObjectForKey(7), nullptr);
    EXPECT_TRUE(SetObjectForKey(7, &first));
    EXPECT_TRUE(SetObjectForKey(9, &second));
    EXPECT_EQ(ObjectForKey(7), &first);
    EXPECT_TRUE(SetObjectForKey(7, &second));
    EXPECT_EQ(ObjectForKey(7), &second);
    // Setting null removes the key. Key 9, added after it, must still be found, so a removal may
    // not leave a gap that ends the table early.
    EXPECT_TRUE(SetObjectForKey(7, nullptr));
    EXPECT_EQ(ObjectForKey(7), nullptr);
    EXPECT_EQ(ObjectForKey(9), &second);
    EXPECT_FALSE(SetObjectForKey(0, &first)) << "0 ends the table: it is no key";
    EXPECT_EQ(ObjectForKey(0), nullptr);
    ClearObjectRegistry();
    // Starts at 1 because 0 is no key. After the clear above, exactly kObjectRegistryCapacity keys
    // fit.
    for (uint32_t key = 1; key <= kObjectRegistryCapacity; ++key)
        ASSERT_TRUE(SetObjectForKey(key, &first));
    EXPECT_FALSE(SetObjectForKey(kObjectRegistryCapacity + 1, &first)) << "full";
    EXPECT_EQ(ObjectForKey(kObjectRegistryCapacity), &first);
    ClearObjectRegistry();
}

TEST(WindowMenuHelpersTest, SmallUtilitiesAnswerAsTheySay)
{
    int32_t variable = 0;
    EXPECT_EQ(DefaultIfNull(5, &variable), 5);
    // A variable holding 0 takes the default and keeps it, so the 9 in the next call is ignored.
    EXPECT_EQ(variable, 5);
    EXPECT_EQ(DefaultIfNull(9, &variable), 5);
    EXPECT_EQ(IdentityCallback(42), 42);
    EmptyHook();
    EXPECT_EQ(GetWindowTitleHeight(), 20);
    const int16_t nesting = GlobalNesting();
    IncGlobalNesting();
    IncGlobalNesting();
    EXPECT_EQ(GlobalNesting(), nesting + 2);
    DecGlobalNesting();
    DecGlobalNesting();
    // From a start of 0, two steps up and three down would give -1.
    DecGlobalNesting();
    EXPECT_EQ(GlobalNesting(), 0) << "the count does not go below 0";
    // Without a control the answer is 255, not 0.
    EXPECT_EQ(GetControlHilite(nullptr), 255);
    EXPECT_EQ(GetPluginAreaResource(true, 32000), nullptr);
    EXPECT_EQ(GetPluginAreaResource(false, 32000), nullptr);
}

TEST(WindowMenuHelpersTest, MenuItemsAreEnabledAndRenamed)
{
    MenuHandle menu = TbNewMenu(300, P("\x04" "File"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, P("\x04" "Open"), 0, 'O', 0, 0));
    // Items are numbered from 1.
    SetMenuItemEnabled(menu, 1, false);
    EXPECT_FALSE(TbIsMenuItemEnabled(menu, 1));
    SetMenuItemEnabled(menu, 1, true);
    EXPECT_TRUE(TbIsMenuItemEnabled(menu, 1));
    // Disabled through the toolbox directly, so that the next call has something to change.
    TbDisableMenuItem(menu, 1);
    EnableMenuItemPassThrough(menu, 1);
    EXPECT_TRUE(TbIsMenuItemEnabled(menu, 1));
    EXPECT_TRUE(SetMenuItemText(menu, 1, P("\x07" "Open...")));
    unsigned char text[256] = {};
    TbGetMenuItemText(menu, 1, text);
    EXPECT_EQ(Text(text), "Open...");
    TbDisposeMenu(menu);
}

TEST(WindowMenuHelpersTest, OnlyCommandKeysAndMenuBarPressesCount)
{
    // Each case lacks one of the two conditions: a key press without the command key, or the
    // command key with an event that is not a key press.
    const struct {
        int16_t what;
        uint16_t modifiers;
    } others[] = {
        {kTbKeyDownEvent, 0},
        {kTbKeyDownEvent, kTbShiftKeyModifier},
        {kTbKeyDownEvent, kTbOptionKeyModifier},
        {kTbMouseDownEvent, kTbCommandKeyModifier},
        {kTbNullEvent, kTbCommandKeyModifier},
    };
    for (const auto& c : others) {
        TbEventRecord event = {c.what, 'o', 0, {0, 0}, c.modifiers};
        EXPECT_EQ(MenuCommandFromKeyEvent(event), 0) << c.what << " " << c.modifiers;
    }
    // With the command key, the bar's item of that key, typed or as its
    // control character.
    MenuHandle menu = TbNewMenu(301, P("\x04" "Edit"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, P("\x04" "Copy"), 0, 'C', 0, 0));
    // Only a menu in the bar is searched for the key, so creating it is not enough.
    ASSERT_EQ(TbInsertMenu(menu, kTbInsertAtEnd), 0);
    // The item's key is 'C'. A small 'c' must match it too, as must 3, the control character of C,
    // the third letter.
    for (const uint32_t typed : {uint32_t('c'), uint32_t(3)}) {
        TbEventRecord command = {kTbKeyDownEvent, typed, 0, {0, 0}, kTbCommandKeyModifier};
        // The menu's id is in the high word and the item's number in the low word.
        EXPECT_EQ(MenuCommandFromKeyEvent(command), (301 << 16) | 1) << typed;
    }
    // Taken out of the bar before it is disposed, so the bar does not keep a dead menu.
    TbDeleteMenu(301);
    TbDisposeMenu(menu);
    // Not a real window, just a value other than null, to show that the call clears it even when
    // it answers false.
    WindowPtr window = reinterpret_cast<WindowPtr>(1);
    TbEventRecord key = {kTbKeyDownEvent, 'o', 0, {0, 0}, 0};
    EXPECT_FALSE(MenuBarMouseDown(key, &window));
    EXPECT_EQ(window, nullptr);
}

// A block's trailer: a 32-bit and a 16-bit value at its end, the last six
// bytes turned round first when the byte two before the end is not 0.
TEST(WindowMenuHelpersTest, AHandlesTrailerIsReadFromItsEnd)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool read;
        int32_t value32;
        int16_t value16;
    };
    // In the first case the byte two before the end is 0, so the last six are read as they stand,
    // high byte first: 00 01 02 03, then 00 07. In the second that byte is 1, so 07 01 03 02 01 00
    // is turned round to 00 01 02 03 01 07, giving 0x00010203 and 0x0107. Five bytes are too few
    // for a trailer.
    const Case cases[] = {
        {{9, 9, 0x00, 0x01, 0x02, 0x03, 0x00, 0x07}, true, 0x00010203, 7},
        {{0x07, 0x01, 0x03, 0x02, 0x01, 0x00}, true, 0x00010203, 0x0107},
        {{1, 2, 3, 4, 5}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Handle h = TbNewHandle(int32_t(c.bytes.size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(*h, c.bytes.data(), c.bytes.size());
        // Starts at -1 so that the zeros expected from a block that is too short are seen to be
        // written.
        int16_t value16 = -1;
        int32_t value32 = -1;
        EXPECT_EQ(GetHandleTrailer(h, &value16, &value32), c.read);
        EXPECT_EQ(value32, c.value32);
        EXPECT_EQ(value16, c.value16);
        TbDisposeHandle(h);
    }
    int16_t value16 = -1;
    int32_t value32 = -1;
    EXPECT_FALSE(GetHandleTrailer(nullptr, &value16, &value32));
}

} // namespace

} // namespace WindowMenuHelpersTest_local
