// Text menus from their 'XMNU' resources, built into toolbox records for the
// menu engine: the kinds of item, a separator, a command's name, a submenu,
// an item without command disabled, check marks from values and groups, the
// choice of a checkable item and of a group member, a refresh when a
// command changes, a menu bar from 'XMBR' that takes its choices, and the
// submenu id pool that refuses rather than reuse an id.
#include "framework/controls/VTextMenu.h"

#include "framework/controls/MenuLayer.h"
#include "framework/controls/MenuResources.h"
#include "framework/controls/VMenuBar.h"
#include "framework/controls/VMenuItem.h"
#include "framework/files/VMemResFile.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VFrame.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VTextMenuTest_local {

namespace {

// The numbers as the resource file hands them out: in the machine's order
// (a memory file of this machine converts nothing).
void Put16(std::vector<uint8_t>& b, int32_t v)
{
    const auto word = int16_t(v);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
    b.insert(b.end(), bytes, bytes + sizeof word);
}

// Takes the value unsigned so that Menu can pass packed kind codes and cast command numbers
// through the same path.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), bytes, bytes + sizeof v);
}

// Writes a fixed field of 32 bytes: a length byte, the characters, then zeros. The text may have
// at most 31 characters, since the copy starts at byte 1 of the field and doesn't check the
// length.
void PutTitle(std::vector<uint8_t>& b, const std::string& text)
{
    std::vector<uint8_t> field(32, 0);
    field[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    b.insert(b.end(), field.begin(), field.end());
}

// One item of a menu resource, in the terms Menu writes out. The kind must have at least four
// characters, because Menu reads kind[0] to kind[3].
struct ItemSpec {
    std::string text;
    int32_t command;
    const char* kind;
    bool checkable;
    int16_t value;
};

// Builds the bytes of one menu resource: 32 of title, 4 of command and 2 of item count, then 48
// for each item. A menu of seven items thus takes 38 + 7 x 48 = 374 bytes. The order of the Put
// calls is the layout, so a field moved here shifts all that follow it.
std::vector<uint8_t> Menu(const std::string& title, int32_t command, const std::vector<ItemSpec>& items)
{
    std::vector<uint8_t> b;
    PutTitle(b, title);
    Put32(b, uint32_t(command));
    Put16(b, int32_t(items.size()));
    for (const ItemSpec& item : items) {
        PutTitle(b, item.text);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, uint32_t(item.command));
        // The first character goes into the highest byte, so "TEXT" becomes 0x54455854 before
        // Put32 stores it in the machine's order.
        Put32(b, uint32_t(item.kind[0]) << 24 | uint32_t(item.kind[1]) << 16 | uint32_t(item.kind[2]) << 8 | uint8_t(item.kind[3]));
        b.push_back(item.checkable ? 0x80 : 0);
        b.push_back(0);
        Put16(b, item.value);
    }
    return b;
}

// The toolbox fills in a string led by its length byte, so 256 bytes hold the longest possible
// text of 255 characters.
std::string ItemText(MenuHandle menu, int16_t item)
{
    unsigned char text[256];
    TbGetMenuItemText(menu, item, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// The owner the menus ask for their commands. It owns each command added and records the messages
// sent to it, so a test can check which choice sent what.
class CommandFrame : public VFrame {
public:
    CommandFrame() : VFrame(nullptr, nullptr) {}
    ~CommandFrame() override
    {
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // The frame keeps ownership of the command it returns. Each number is to be added once, since
    // the destructor deletes only what the map still holds.
    VCommand* Add(int32_t number, const char* name, bool group = false)
    {
        VStr<255> text;
        text.FromCString(name, 1);
        auto* command = new VCommand(number, text, group);
        fCommands[number] = command;
        return command;
    }
    // Null for an unknown number is what leaves the items for commands 99 and 15 without a
    // command.
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    uint8_t SendMessage(VFrame*, int32_t code, intptr_t data) override
    {
        fSent.push_back({code, int32_t(data)});
        return 0;
    }
    std::map<int32_t, VCommand*> fCommands;
    std::vector<std::pair<int32_t, int32_t>> fSent;
};

class VTextMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterMenuLayer();
        fImage = TbNewHandle(0);
        fFile = std::make_unique<VMemResFile>(fImage, /*create=*/true);
        // Tests address these items by position from 1: New is 1, Wrap 3, the submenu 5, Gone 6
        // and Colour 7. Commands 99 and 15 are left out of the frame below on purpose, and the
        // submenu item's text "129" is the number of the resource added next.
        const std::vector<uint8_t> file = Menu("File", 10,
            {{"New", 11, "TEXT", false, 0}, {"", 0, "LINE", false, 0}, {"Wrap", 12, "TEXT", true, 7},
                {"", 13, "NAME", false, 0}, {"129", 14, "HIER", false, 0}, {"Gone", 99, "TEXT", false, 0},
                {"Colour", 15, "HCOL", false, 0}});
        const std::vector<uint8_t> more = Menu("More", 0, {{"Red", 21, "TEXT", false, 0}, {"Blue", 22, "TEXT", false, 0}});
        // The bar's data is 64 zero bytes, then the words 1 and 128: one menu, taken from the menu
        // resource 128.
        std::vector<uint8_t> bar(64, 0);
        Put16(bar, 1);
        Put16(bar, 128);
        ASSERT_EQ(fFile->AddResource(kMenuResourceType, 128, nullptr, file.data(), uint32_t(file.size())), 128);
        ASSERT_EQ(fFile->AddResource(kMenuResourceType, 129, nullptr, more.data(), uint32_t(more.size())), 129);
        ASSERT_EQ(fFile->AddResource(kMenuBarResourceType, 1, nullptr, bar.data(), uint32_t(bar.size())), 1);
        for (auto [number, name] : std::vector<std::pair<int32_t, const char*>>{
                 {10, "File"}, {11, "New"}, {12, "Wrap"}, {13, "Print"}, {14, "More"}, {21, "Red"}, {22, "Blue"}})
            fFrame.Add(number, name);
        VCommand* group = fFrame.Add(20, "Colours", /*group=*/true);
        for (int32_t member : {21, 22}) {
            // The link is made in both directions: the member learns its group, and the group
            // lists its members.
            fFrame.FindCommand(member)->SetGroup(group);
            group->AddLinkedCommand(fFrame.FindCommand(member));
        }
    }
    void TearDown() override
    {
        // The file goes before the handle it was built on. A test's menus are locals, so they are
        // already gone by now, while the frame and its commands last until the fixture itself is
        // destroyed.
        fFile.reset();
        TbDisposeHandle(fImage);
        UnregisterMenuLayer();
    }

    CommandFrame fFrame;
    Handle fImage = nullptr;
    std::unique_ptr<VMemResFile> fFile;
};

} // namespace

TEST_F(VTextMenuTest, TheResourceGivesTheItemsAndTheRecordShowsTheirStates)
{
    VTextMenu menu(&fFrame, 0, fFile.get(), 128);
    EXPECT_EQ(menu.GetCommand(), fFrame.FindCommand(10)) << "the resource's command";
    ASSERT_EQ(menu.GetItemCount(), 7) << "the colour palette item is made too";
    EXPECT_EQ(menu.GetItem(7)->PeekSubmenu(), nullptr) << "without a command it opens no palette";
    VStr<255> text;
    menu.GetItem(4)->GetText(text);
    EXPECT_TRUE(text.CompareTextToCString("Print", 1, 0) == 0) << "a name item shows its command's name";
    // Set before the record is built, so the check mark tested below comes from the value found
    // while building.
    fFrame.FindCommand(12)->SetLongValue(nullptr, 1, 1);

    menu.BuildNative(/*popUp=*/false);
    MenuHandle record = menu.NativeMenu();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(TbCountMenuItems(record), 7);
    EXPECT_EQ(ItemText(record, 7), "Colour");
    EXPECT_FALSE(TbIsMenuItemEnabled(record, 7)) << "no owner knows command 15";
    EXPECT_EQ(TbItemSubmenu(record, 7), nullptr);
    EXPECT_EQ(ItemText(record, 1), "New");
    EXPECT_TRUE(TbIsSeparatorItem(record, 2));
    EXPECT_EQ(TbGetItemMark(record, 3), kTbCheckMark) << "a checkable item with the value 1";
    EXPECT_EQ(TbGetItemMark(record, 1), 0);
    EXPECT_EQ(ItemText(record, 5), "More");
    // For an item with a submenu the mark holds the submenu's id instead of a character, which is
    // why it can be looked up as a menu here.
    MenuHandle submenu = TbGetMenuHandle(int16_t(TbGetItemMark(record, 5)));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(TbGetItemCmd(record, 5), kTbSubmenuKey);
    EXPECT_EQ(TbCountMenuItems(submenu), 2);
    EXPECT_FALSE(TbIsMenuItemEnabled(record, 6)) << "no owner knows command 99";
    EXPECT_TRUE(TbIsMenuItemEnabled(record, 1));

    // The record isn't built again: the same handle must show the new state.
    fFrame.FindCommand(11)->SetEnabled(false, 1);
    EXPECT_FALSE(TbIsMenuItemEnabled(record, 1)) << "the command's change refreshed the record";
}

TEST_F(VTextMenuTest, ChoicesToggleCheckableItemsAndTurnGroupMembersOn)
{
    VTextMenu menu(&fFrame, 0, fFile.get(), 128);
    // Choices work on the items themselves, so no native record has been built at this point.
    menu.SelectItem(3);
    EXPECT_EQ(fFrame.FindCommand(12)->GetLongValue(), 1);
    menu.SelectItem(3);
    EXPECT_EQ(fFrame.FindCommand(12)->GetLongValue(), 0) << "a checked item chosen again turns off";
    menu.SelectItem(6);   // no command: nothing
    VTextMenu* more = menu.GetItem(5)->GetSubmenu();
    ASSERT_NE(more, nullptr);
    more->SelectItem(2);
    EXPECT_EQ(fFrame.FindCommand(20)->GetLongValue(), 22) << "the group's value names its member";
    // Wrap's two choices each send its command with the item's value 7, and Blue sends its group
    // 20 with 0. Item 6 adds no entry.
    const std::vector<std::pair<int32_t, int32_t>> sent{{12, 7}, {12, 7}, {20, 0}};
    EXPECT_EQ(fFrame.fSent, sent) << "a member's choice sends the group";

    more->BuildNative(/*popUp=*/true);
    EXPECT_EQ(TbGetItemMark(more->NativeMenu(), 2), kTbCheckMark);
    EXPECT_EQ(TbGetItemMark(more->NativeMenu(), 1), 0);
    more->DisposeNative();
}

TEST_F(VTextMenuTest, AMenuBarFromItsResourceInstallsAndTakesItsChoices)
{
    Handle before = TbGetMenuBarList();
    {
        // The inner scope destroys the bar before the count of ids is checked after it.
        VMenuBar bar(&fFrame, fFile.get(), 1);
        ASSERT_EQ(bar.CountMenus(), 1);
        bar.InstallOver();
        ASSERT_EQ(TbCountMenuBarMenus(), 1);
        unsigned char title[256];
        TbGetMenuTitle(TbGetMenuBarMenu(1), title);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "File");
        const int16_t id = TbGetMenuID(TbGetMenuBarMenu(1));
        // A choice carries the menu's id in the upper 16 bits and the item in the lower 16. Item 1
        // is New, hence command 11 below; the refused choice is 1700 with item 1, or 0x06A40001.
        EXPECT_TRUE(bar.TakeChoice(int32_t(uint32_t(id) << 16 | 1)));
        EXPECT_FALSE(bar.TakeChoice(int32_t(uint32_t(1700) << 16 | 1))) << "not a menu of the bar";
        ASSERT_FALSE(fFrame.fSent.empty());
        EXPECT_EQ(fFrame.fSent.back().first, 11);
        bar.Uninstall();
        EXPECT_EQ(TbGetMenuBarList(), before) << "the bar shown before is back";
    }
    EXPECT_EQ(VMenu::CountNativeIds(), 0) << "the bar's menus gave their ids back";
}

TEST_F(VTextMenuTest, AFullIdPoolRefusesToBuildInsteadOfReusingAnId)
{
    VTextMenu parent(&fFrame, 10, nullptr, 0);
    std::vector<std::unique_ptr<VTextMenu>> submenus;
    std::vector<int16_t> ids;
    // Both ends of the range belong to the pool, hence the one added.
    const int32_t pool = kLastSubmenuId - kFirstSubmenuId + 1;
    // Three more menus than ids: the surplus ones must end up without a record, so they add
    // nothing to the list of ids.
    for (int32_t i = 0; i < pool + 3; ++i) {
        submenus.push_back(std::make_unique<VTextMenu>(static_cast<VMenu*>(&parent), 10, nullptr, 0));
        submenus.back()->BuildNative(/*popUp=*/true);
        if (submenus.back()->NativeMenu() != nullptr)
            ids.push_back(submenus.back()->NativeId());
    }
    EXPECT_EQ(int32_t(ids.size()), pool);
    // std::unique only finds equal neighbours, so the ids must be sorted first. It returns the end
    // when there was no duplicate to remove.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every id once";
    // The last menu was one of those refused, so it can only be built now with the id the first
    // one gives back.
    submenus.front()->DisposeNative();
    submenus.back()->BuildNative(/*popUp=*/true);
    EXPECT_NE(submenus.back()->NativeMenu(), nullptr) << "a freed id is taken again";
}

TEST_F(VTextMenuTest, EmptyingTheListDeletesTheItemsOnlyWhenAsked)
{
    VTextMenu menu(&fFrame, 0, fFile.get(), 128);
    // The pointers are saved first, because the menu can't hand them out once its list is empty.
    std::vector<VMenuItem*> kept;
    for (int16_t i = 1; i <= menu.GetItemCount(); ++i)
        kept.push_back(menu.GetItem(i));
    // With false the items outlive the list and belong to the caller, so the loop below deletes
    // each of them.
    menu.DeleteItems(false);
    EXPECT_EQ(menu.GetItemCount(), 0);
    for (VMenuItem* item : kept) {
        EXPECT_EQ(item->GetMenu(), nullptr) << "the kept item forgot the menu";
        delete item;
    }
    VTextMenu other(&fFrame, 0, fFile.get(), 128);
    other.DeleteItems(true);
    EXPECT_EQ(other.GetItemCount(), 0);
}

} // namespace VTextMenuTest_local
