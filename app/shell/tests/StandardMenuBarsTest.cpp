// The User environment's menu bar built from the program's resources: its
// menus in order, the File menu trimmed with its submenus attached and Quit
// at item 11, the menu commands found only inside their menus, the bar's
// references, the menu command of a Ctrl key, the Windows menu's list of
// the open windows, and a second process that keeps counting while a menu
// opened by F10 in another process is tracked on the headless frame.
#include "app/shell/StandardMenuBars.h"

#include "app/shell/WindowsMenu.h"
#include "app/shell/tests/MenuTrackingTestSupport.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeMessage.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace StandardMenuBarsTest_local {

namespace {

// Builds the standard menu bars from the program's resource file and checks them through the
// toolbox's menu calls and the shell's own command functions. The fixture opens the file and
// builds the bars before a test and undoes both afterwards. A menu command names a menu and an
// item, and FindMenuItem turns it back into the two, also for menus the shown bar does not hold.
// The Windows menu tests add toolbox windows, and the tracking tests keep a menu open on a
// headless frame, watch it from a step hook and close it with Escape.
std::string ItemText(MenuHandle menu, int16_t item)
{
    // A Pascal string: the length in the first byte, then up to 255 characters, so 256 bytes hold
    // the longest. There is no terminator to rely on, which is why the length is passed on when
    // the string is made.
    unsigned char text[256];
    TbGetMenuItemText(menu, item, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// Gives each test freshly built bars, so that items one test dims, checks or adds do not show up
// in the next.
class StandardMenuBarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The file must be open before the bars are built from its menus. A negative number means
        // it did not open, and the assertion then ends the set-up before the build.
        fRefNum = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GE(fRefNum, 0);
        ASSERT_TRUE(BuildStandardMenuBars());
    }
    void TearDown() override
    {
        // The bars are released while the file their menus came from is still open.
        ReleaseStandardMenuBars();
        if (fRefNum >= 0)
            TbCloseResFile(fRefNum);
    }
    // Stays negative until a file is open, so the tear-down, which runs even after a failed
    // set-up, closes only what was opened.
    int16_t fRefNum = -1;
};

} // namespace

TEST_F(StandardMenuBarsTest, TheUserEnvironmentBarHoldsItsMenusInOrder)
{
    EXPECT_EQ(TbCountMenuBarMenus(), 0) << "building leaves the toolbox's bar empty";
    ShowMenuBarByIndex(kUserEnvironmentBar);
    EXPECT_EQ(TbGetMenuBarHeight(), kShellMenuBarHeight);
    std::vector<int16_t> ids;
    // Menus are numbered from 1 in the bar, so the last number is the count itself.
    for (int16_t n = 1; n <= TbCountMenuBarMenus(); ++n)
        ids.push_back(TbGetMenuID(TbGetMenuBarMenu(n)));
    EXPECT_EQ(ids, (std::vector<int16_t>{1, 1700, 1701, 1702, 1703, 1800, 1801, 1601, 16490}));
    EXPECT_EQ(ItemText(TbGetMenuHandle(1), 1), "About KQClient...");

    MenuHandle file = TbGetMenuHandle(kUserFileMenu);
    ASSERT_EQ(TbCountMenuItems(file), 11) << "item 1 and items 8 to 11 of the resource went";
    EXPECT_EQ(ItemText(file, kUserQuitItem), "Quit");
    // Pairs of an item in the File menu and the id of the submenu it opens.
    const int16_t submenus[][2] = {{1, 172}, {3, 173}, {4, 174}};
    for (const auto& pair : submenus) {
        MenuHandle submenu = TbItemSubmenu(file, pair[0]);
        ASSERT_NE(submenu, nullptr) << pair[0];
        EXPECT_EQ(TbGetMenuID(submenu), pair[1]);
    }
    EXPECT_EQ(TbCountMenuItems(TbGetMenuHandle(172)), 2) << "its item 2 went";
    EXPECT_EQ(TbGetMenuID(TbItemSubmenu(TbGetMenuHandle(1800), 7)), 181);
    EXPECT_FALSE(TbIsMenuItemEnabled(TbGetMenuHandle(1703), 1));
}

// Each item of the User environment's menus says what its command does,
// at its number; the items whose work the program does not do yet are
// dimmed, not silent (File's Open Data File, Import and Export without
// their handler, and the cache flush; the environments of Mode; the runtime
// explorer; New Records, Show Subset and Apply Formula), and About.
TEST_F(StandardMenuBarsTest, EachItemSaysWhatItsCommandDoes)
{
    ShowMenuBarByIndex(kUserEnvironmentBar);
    struct Item {
        int16_t menu;
        int16_t item;
        const char* text;   // "-" for a line
        bool enabled;
    };
    const Item items[] = {
        {1700, 1, "Open", true}, {1700, 2, "-", true}, {1700, 3, "Import", false}, {1700, 4, "Export", false},
        {1700, 5, "-", true}, {1700, 6, "Flush Cache", false}, {1700, 7, "-", true}, {1700, 8, "Print Job...", true},
        {1700, 9, "Print...", true}, {1700, 10, "-", true}, {1700, 11, "Quit", true},
        {172, 1, "Database...", true}, {172, 2, "Data File...", false},
        {1702, 1, "Design", false}, {1702, 2, "User", true}, {1702, 3, "Application", true},
        {1703, 1, "Last Method", false}, {1703, 2, "-", true}, {1703, 3, "Execute Method...", true},
        {1703, 4, "Runtime Explorer...", false}, {1703, 5, "-", true}, {1703, 6, "Start Web Server", true},
        {1703, 7, "Test Web Server", true},
        {1800, 1, "New Record", true}, {1800, 2, "New Records...", true}, {1800, 3, "Modify Record", true},
        {1800, 4, "-", true}, {1800, 5, "Show All", true}, {1800, 6, "Show Subset", true}, {1800, 7, "Query", true},
        {1800, 8, "-", true}, {1800, 9, "Order By...", true}, {1800, 10, "-", true}, {1800, 11, "Table List", true},
        {1800, 12, "-", true}, {1800, 13, "Apply Formula...", true},
        {181, 1, "Query Editor...", true}, {181, 2, "Query by Example...", true}, {181, 3, "Query in Form...", true},
        {181, 4, "Query by Formula...", true},
        {1801, 1, "Quick Report...", true}, {1801, 2, "Labels...", true}, {1801, 3, "Graph...", true},
        {1801, 4, "-", true},
    };
    // Pairs of a menu and the number of items it must have. Without this check an extra item after
    // the last one listed above would go unnoticed.
    const int16_t counts[][2] = {{1700, 11}, {172, 2}, {1702, 3}, {1703, 7}, {1800, 13}, {181, 4}, {1801, 4}};
    for (const auto& count : counts)
        EXPECT_EQ(TbCountMenuItems(FindMenuItem(MakeMenuCommand(count[0], 1), nullptr)), count[1]) << count[0];
    for (const Item& c : items) {
        int16_t item = 0;
        // Goes by command rather than by TbGetMenuHandle, so the submenus 172 and 181 are looked
        // up the same way as the menus of the bar.
        MenuHandle menu = FindMenuItem(MakeMenuCommand(c.menu, c.item), &item);
        ASSERT_NE(menu, nullptr) << c.menu << "/" << c.item;
        EXPECT_EQ(ItemText(menu, item), c.text) << c.menu << "/" << c.item;
        // For a line only the text is compared; the enabled value in its row is not used.
        if (std::strcmp(c.text, "-") != 0)
            EXPECT_EQ(TbIsMenuItemEnabled(menu, item), c.enabled) << c.menu << "/" << c.item << " " << c.text;
    }
    // The second number is an index into the names below, not an item: 1800 with 4 must be titled
    // "Records".
    const int16_t titles[][2] = {{1700, 0}, {1701, 1}, {1702, 2}, {1703, 3}, {1800, 4}, {1801, 5}};
    const char* const names[] = {"File", "Edit", "Mode", "Run", "Records", "Tools"};
    for (const auto& title : titles) {
        unsigned char text[256] = {};
        TbGetMenuTitle(TbGetMenuHandle(title[0]), text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), names[title[1]]) << title[0];
    }
    EXPECT_EQ(TbGetItemMark(TbGetMenuHandle(1702), 2), kTbCheckMark) << "the User environment runs";
    EXPECT_FALSE(TbIsMenuItemEnabled(TbGetMenuHandle(kApplicationMenu), 1)) << "About";
}

TEST_F(StandardMenuBarsTest, MenuCommandsAreFoundOnlyInsideTheirMenus)
{
    struct Case {
        int16_t menu;
        int16_t item;
        bool found;
    };
    // The rows sit on both sides of a menu's ends: File has 11 items, so 11 is found while 0 and
    // 12 are not. The menus of other bars and submenus count too, and 999 stands for a menu that
    // no bar has.
    const Case cases[] = {{1700, 11, true}, {1700, 0, false}, {1700, 12, false}, {1701, 12, true}, {172, 2, true},
        {172, 3, false}, {1601, 1, true}, {1601, 6, false}, {1500, 1, true}, {1500, 16, false}, {141, 4, true}, {141, 5, false},
        {300, 23, true}, {1502, 1, true}, {331, 1, false}, {999, 1, false}};
    for (const Case& c : cases) {
        // Starts at -1 so that the 0 expected for a command not found proves that the call wrote
        // it.
        int16_t item = -1;
        const bool found = FindMenuItem(MakeMenuCommand(c.menu, c.item), &item) != nullptr;
        EXPECT_EQ(found, c.found) << c.menu << "/" << c.item;
        EXPECT_EQ(item, c.found ? c.item : 0) << c.menu << "/" << c.item;
    }
    const int32_t quit = MakeMenuCommand(kUserFileMenu, kUserQuitItem);
    // With true, QuitCommand gives the command only while the item is enabled and 0 otherwise;
    // with false it gives the command either way. The lines below dim Quit to tell the two apart.
    EXPECT_EQ(QuitCommand(true), quit);
    EnableMenuCommand(quit, false);
    EXPECT_FALSE(IsMenuCommandEnabled(quit));
    EXPECT_EQ(QuitCommand(true), 0);
    EXPECT_EQ(QuitCommand(false), quit);
    EXPECT_FALSE(PerformShellMenuCommand(quit)) << "a disabled Quit does nothing";
    // Enabled again before the rest of the test goes on.
    EnableMenuCommand(quit, true);
    CheckMenuCommand(MakeMenuCommand(1801, 2), true);
    EXPECT_EQ(TbGetItemMark(FindMenuItem(MakeMenuCommand(1801, 2), nullptr), 2), kTbCheckMark);
}

// The web server's items of both environments reach the handler, and
// only they; without a handler nobody answers them.
std::vector<int16_t> sWebItems;

// Answers the web server's items only, keeping what they were.
class WebItemsOnly final : public FeatureMenuHandler {
public:
    bool AnswersFileTransferMenus() const override { return false; }
    void FileTransferMenuItem(int16_t, int16_t) override {}
    bool AnswersWebServerMenus() const override { return true; }
    // Keeps the item number alone, so the test learns from the order of the calls, not from this
    // list, which menu was used.
    void WebServerMenuItem(int16_t item) override { sWebItems.push_back(item); }
};

TEST_F(StandardMenuBarsTest, TheWebServerItemsOfBothMenusGoToTheirHandler)
{
    for (const int16_t id : {kWebServerUserMenu, kWebServerDesignMenu}) {
        MenuHandle menu = FindMenuItem(MakeMenuCommand(id, kWebServerTestItem), nullptr);
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_EQ(TbCountMenuItems(menu), kWebServerTestItem) << id;
        EXPECT_EQ(ItemText(menu, kWebServerToggleItem), "Start Web Server") << id;
        EXPECT_EQ(ItemText(menu, kWebServerTestItem), "Test Web Server") << id;
    }
    // No handler is set yet, so the same command that succeeds further down must report that
    // nobody answered it.
    EXPECT_FALSE(PerformShellMenuCommand(MakeMenuCommand(kWebServerUserMenu, kWebServerTestItem)));
    WebItemsOnly handler;
    // Only this run's items count (a repeated run starts afresh).
    sWebItems.clear();
    // The handler is a local object, so it has to be taken out again before the test returns.
    SetFeatureMenuHandler(handler);
    for (const int16_t id : {kWebServerUserMenu, kWebServerDesignMenu}) {
        EXPECT_TRUE(PerformShellMenuCommand(MakeMenuCommand(id, kWebServerToggleItem))) << id;
        EXPECT_TRUE(PerformShellMenuCommand(MakeMenuCommand(id, kWebServerTestItem))) << id;
        // Item 3 lies in the same menus but is not the web server's. The handler must not be
        // called for it, or the list at the end would hold a 3.
        EXPECT_FALSE(PerformShellMenuCommand(MakeMenuCommand(id, 3))) << id;
    }
    // The right item number in another menu is not enough either.
    EXPECT_FALSE(PerformShellMenuCommand(MakeMenuCommand(1800, kWebServerTestItem)));
    ResetFeatureMenuHandler();
    // Toggle is item 6 and test is item 7, once for the User menu and once for the Design menu.
    EXPECT_EQ(sWebItems, (std::vector<int16_t>{6, 7, 6, 7}));
}

// Drawn the same on every run: no pixel may move a channel by more than 48.
constexpr ImageTolerance kTolerance = kDrawingTolerance;

// Reads the bar object itself, so the bar need not be the one shown. Menus are taken from 1 until
// GetMenuAt gives null, and a bar that does not exist gives an empty list, which fails the
// comparison instead of crashing.
std::vector<int16_t> BarMenuIds(int16_t index)
{
    VKQMenuBar* bar = StandardMenuBar(index);
    std::vector<int16_t> ids;
    for (int16_t n = 1; bar != nullptr && bar->GetMenuAt(n) != nullptr; ++n)
        ids.push_back(TbGetMenuID(bar->GetMenuAt(n)));
    return ids;
}

TEST_F(StandardMenuBarsTest, TheDesignAndEditorBarsHoldTheirMenusInOrder)
{
    struct Case {
        int16_t index;
        std::vector<int16_t> ids;
    };
    const Case cases[] = {
        {kDesignBar, {1, 1400, 1500, 1501, 1502, 1600, 1601, 16490}},
        {kLayoutEditorBar, {1, 1400, 1500, 1501, 1502, 1600, 289, 288, 1601, 16490}},
        {kDesignObjectBar, {1, 1400, 1500, 1501, 1502, 1600, 300, 1601, 16490}},
        {kPictureEditorBar, {1, 331, 332, 281, 282}},
        {kTextEditorBar, {1, 333, 332, 281, 282}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarMenuIds(c.index), c.ids) << "bar " << c.index;
    // Submenus by the item that opens them.
    const int16_t attached[][3] = {{1400, 1, 141}, {1400, 2, 142}, {1500, 11, 151}, {1600, 1, 161}, {1600, 2, 162},
        {288, 1, 101}, {288, 2, 103}, {288, 3, 104}, {288, 4, 108}};
    // TbGetMenuHandle looks in the bar that is shown, and of the bars compared above only the
    // layout editor's has menu 288 beside the Design menus.
    ShowMenuBarByIndex(kLayoutEditorBar);
    for (const auto& a : attached) {
        MenuHandle menu = TbGetMenuHandle(a[0]);
        ASSERT_NE(menu, nullptr) << a[0];
        MenuHandle submenu = TbItemSubmenu(menu, a[1]);
        ASSERT_NE(submenu, nullptr) << a[0] << "/" << a[1];
        EXPECT_EQ(TbGetMenuID(submenu), a[2]);
    }
    // Menu 300 is not in the bar now shown, so its own bar is asked for it.
    EXPECT_EQ(TbGetMenuID(TbItemSubmenu(StandardMenuBar(kDesignObjectBar)->GetMenuHandle(300), 1)), 46);
    EXPECT_EQ(TbCountMenuItems(TbGetMenuHandle(141)), 4) << "its item 1 went";
    EXPECT_EQ(ItemText(TbGetMenuHandle(1600), 7), "Toolbox...") << "item 6 of the design texts";
    EXPECT_FALSE(TbIsMenuItemEnabled(TbGetMenuHandle(1502), 1)) << "no database runs compiled code";
    for (int16_t id : {int16_t(105), int16_t(106), int16_t(107), int16_t(109), int16_t(110)})
        EXPECT_NE(TbGetMenuHandle(id), nullptr) << id;
    // The editors' font menu lists the fonts the drawing layer has.
    MenuHandle font = StandardMenuBar(kPictureEditorBar)->GetMenuHandle(281);
    ASSERT_NE(font, nullptr);
    // One item for each font family, with nothing added, so the expected number follows the fonts
    // present and is not fixed here.
    EXPECT_EQ(TbCountMenuItems(font), int16_t(TbFontFamilyNumbers().size()));
    // The Design commands are found in the Design bars whichever bar shows.
    ShowMenuBarByIndex(kUserEnvironmentBar);
    EXPECT_NE(FindMenuItem(MakeMenuCommand(kDesignFileMenu, 13), nullptr), nullptr);
    EXPECT_EQ(ItemText(FindMenuItem(MakeMenuCommand(kDesignFileMenu, 13), nullptr), 13), "Quit");
    EXPECT_EQ(ItemText(FindMenuItem(MakeMenuCommand(kDesignEditMenu, 15), nullptr), 15), "Preferences...");
}

TEST_F(StandardMenuBarsTest, TheStandardItemsGoBackToTheirBaseState)
{
    // Every item the update sets, first turned the other way.
    struct Case {
        int16_t menu;
        int16_t item;
        bool enabled;
    };
    // These items must end in the same state whatever the two arguments of the update are.
    const Case fixed[] = {{1400, 6, false}, {1400, 8, false}, {1400, 10, true}, {1400, 11, false}, {1600, 8, false},
        {300, 22, false}, {300, 23, false}, {1400, 13, true}, {1500, 15, true}, {1500, 1, false}, {1500, 2, false},
        {1500, 7, false}, {1500, 8, false}, {1500, 10, true}, {1500, 13, true}, {151, 1, false}, {151, 4, false},
        {151, 6, false}, {151, 8, false}, {1501, 1, true}};
    // Runs through all four combinations. The setting up is repeated in each round, since the
    // update of the round before has already put the items right.
    for (bool closable : {false, true}) {
        for (bool search : {false, true}) {
            // Each item starts in the opposite state, so one that the update forgets is caught;
            // had it started right, the check would pass without the update doing anything.
            for (const Case& c : fixed)
                EnableMenuCommand(MakeMenuCommand(c.menu, c.item), !c.enabled);
            // Enabled beforehand because the update is to leave them alone when the search field
            // is active: they must still be enabled then, and dimmed when it is not.
            for (int16_t item : {int16_t(4), int16_t(5), int16_t(6)})
                EnableMenuCommand(MakeMenuCommand(kDesignEditMenu, item), true);
            EnableMenuCommand(MakeMenuCommand(kDesignFileMenu, 4), !closable);
            // The marks start the wrong way round as well: item 1 has to gain its check mark and
            // item 3 has to lose it.
            CheckMenuCommand(MakeMenuCommand(1501, 1), false);
            CheckMenuCommand(MakeMenuCommand(1501, 3), true);
            UpdateStandardMenuItems(closable, search);
            for (const Case& c : fixed)
                EXPECT_EQ(IsMenuCommandEnabled(MakeMenuCommand(c.menu, c.item)), c.enabled) << c.menu << "/" << c.item;
            EXPECT_EQ(IsMenuCommandEnabled(MakeMenuCommand(kDesignFileMenu, 4)), closable);
            for (int16_t item : {int16_t(4), int16_t(5), int16_t(6)})
                EXPECT_EQ(IsMenuCommandEnabled(MakeMenuCommand(kDesignEditMenu, item)), search)
                    << "the search field's Cut, Copy and Paste stay; item " << item;
            EXPECT_EQ(TbGetItemMark(FindMenuItem(MakeMenuCommand(1501, 1), nullptr), 1), kTbCheckMark);
            EXPECT_EQ(TbGetItemMark(FindMenuItem(MakeMenuCommand(1501, 3), nullptr), 3), 0);
        }
    }
}

// The Design bar in the frame after the standard update, its Edit menu
// opened from the keyboard, as tests/data/design-bar-edit.png shows: Undo,
// Redo, Cut to Clear and Select All dim, Find, Show Clipboard and
// Preferences enabled, Style with its submenu's arrow.
TEST_F(StandardMenuBarsTest, TheDesignBarsEditMenuMatchesTheGoldenImage)
{
    // Input left over from an earlier test could move or close the menu before the picture is
    // taken, so state and queue are emptied first.
    TbResetInputState();
    TbResetEventQueue();
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(480, 320);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    ShowMenuBarByIndex(kDesignBar);
    UpdateStandardMenuItems(/*frontWindowClosable=*/false, /*searchFieldActive=*/false);
    // What the hook and the test share. The hook is a plain function with a context pointer, so
    // its lambda cannot capture and gets this by address.
    struct Watch {
        HeadlessFrame* frame;
        std::string failure;
        bool captured = false;
    } watch{frame.get(), {}, false};
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* w = static_cast<Watch*>(context);
            const TbMenuTrackState& state = TbGetMenuTrackState();
            // The picture is taken once, and only when no input is waiting and the outermost open
            // menu is Edit. An earlier step could catch the frame before the menu is there.
            if (w->captured || w->frame->CountPendingInput() > 0 || state.depth < 1
                || TbGetMenuID(state.levels[0].menu) != kDesignEditMenu)
                return;
            // Set before the work, so later steps, which run until Escape has been handled,
            // neither compare again nor post a second key.
            w->captured = true;
            w->frame->Refresh();
            const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/design-bar-edit.png";
            PngImage expected;
            if (!LoadPng(golden, &expected)) {
                // Without a golden image the test fails, but the rendering is still written out so
                // that it can be looked at.
                w->failure = "no golden image at " + golden + "; the rendering is in "
                    + WriteMismatch(w->frame->Surface(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                        "design-bar-edit");
            } else {
                const ImageComparison comparison = CompareWithImage(w->frame->Surface(), expected, kTolerance.channelDelta);
                if (!comparison.Within(kTolerance))
                    w->failure = std::to_string(comparison.differing) + " pixels differ; see "
                        + WriteMismatch(w->frame->Surface(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                            "design-bar-edit");
            }
            // Posted whether or not the picture matched, because TbMenuKeyboardSelect below
            // returns only when the tracking ends. The result is judged after that, from the
            // failure text.
            w->frame->PostKey(kNativeKeyEscape, true, 27);
        },
        &watch);
    // Opens the third menu of the bar, after menus 1 and 1400, and blocks while the hook does its
    // work.
    EXPECT_EQ(TbMenuKeyboardSelect(3), 0) << "Escape chooses nothing";
    // The hook holds the address of a local variable, so it is removed as soon as the tracking is
    // over.
    TbSetMenuTrackStepHook(nullptr, nullptr);
    EXPECT_TRUE(watch.captured);
    EXPECT_EQ(watch.failure, "");
    TbSetMenuBarList(nullptr);
    frame.reset();
    TbResetEventQueue();
    TbResetInputState();
}

TEST_F(StandardMenuBarsTest, CtrlWithAnItemsKeyGivesItsCommand)
{
    ShowMenuBarByIndex(kUserEnvironmentBar);
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    key.message = 'q';
    key.modifiers = kTbCommandKeyModifier;
    EXPECT_EQ(MenuCommandForEvent(key), MakeMenuCommand(kUserFileMenu, kUserQuitItem));
    // A control character is its letter less 0x40: Q is 0x51, which gives 0x11. Either form of the
    // key must lead to the same command.
    key.message = 0x11;   // the control character of Q
    EXPECT_EQ(MenuCommandForEvent(key), MakeMenuCommand(kUserFileMenu, kUserQuitItem));
    key.modifiers = 0;
    EXPECT_EQ(MenuCommandForEvent(key), 0) << "a plain key is not a menu's";
    TbEventRecord press{};
    press.what = kTbMouseDownEvent;
    press.where = Point{100, 100};
    EXPECT_EQ(MenuCommandForEvent(press), 0) << "a press below the bar";
}

// A new bar starts with one reference, held by its maker, so Retain gives 2 and the first Release
// gives 1. Both calls accept null and return 0 for it.
TEST(VKQMenuBarTest, ReferencesCountAndInstallingKeepsTheOldList)
{
    EXPECT_EQ(VKQMenuBar::Retain(nullptr), 0);
    EXPECT_EQ(VKQMenuBar::Release(nullptr), 0);
    auto* bar = new VKQMenuBar(kMenuBarNew);
    EXPECT_EQ(VKQMenuBar::Retain(bar), 2);
    EXPECT_EQ(VKQMenuBar::Release(bar), 1);
    // Kept so that the toolbox can be given its former list back before the bar is deleted;
    // otherwise it would still be using the bar's list after the last release.
    Handle before = TbGetMenuBarList();
    bar->Install();
    EXPECT_TRUE(bar->IsInstalled());
    bar->Install();
    EXPECT_TRUE(bar->IsInstalled()) << "installing again changes nothing";
    TbSetMenuBarList(before);
    EXPECT_FALSE(bar->IsInstalled());
    EXPECT_EQ(VKQMenuBar::Release(bar), 0) << "the last release deletes the bar";
}

namespace {

WindowPtr NewTitledWindow(const std::string& title, int16_t offset)
{
    unsigned char pascal[256];
    // The length has to fit one byte, so a title may have 255 characters at most.
    pascal[0] = uint8_t(title.size());
    std::memcpy(pascal + 1, title.data(), title.size());
    // The order is top, left, bottom, right: a window 200 wide and 100 high, moved down and right
    // by the offset. Each new one goes in front, so the window made last is the front one.
    const Rect bounds{int16_t(40 + offset), int16_t(20 + offset), int16_t(140 + offset), int16_t(220 + offset)};
    return TbNewColorWindow(nullptr, bounds, pascal, true, kTbDocumentProc, TbInFront(), true, 0);
}

} // namespace

TEST_F(StandardMenuBarsTest, TheWindowsMenuListsTheOpenWindowsAndBringsTheChosenToTheFront)
{
    MenuHandle menu = FindMenuItem(MakeMenuCommand(kWindowsMenuId, 1), nullptr);
    ASSERT_NE(menu, nullptr);
    // The window system and the table must be in place before windows are registered; at the end
    // they are taken down in the opposite order, after the windows.
    SetShellWindowSystem(ToolboxWindowSystem());
    InitWindowTable();
    WindowPtr back = NewTitledWindow("Back", 0);
    WindowPtr untitled = NewTitledWindow("", 10);
    WindowPtr front = NewTitledWindow("Front", 20);
    for (WindowPtr window : {back, untitled, front})
        RegisterWindow(/*kind=*/1, window, /*process=*/1, /*layerDrawn=*/false);
    EXPECT_EQ(RebuildWindowsMenu(), 2);
    // Five fixed items, the separator as item 6, then the two titled windows as items 7 and 8,
    // front window first.
    ASSERT_EQ(TbCountMenuItems(menu), kWindowsFixedItems + 1 + 2) << "a window without a title is not listed";
    EXPECT_TRUE(TbIsSeparatorItem(menu, 6));
    EXPECT_EQ(ItemText(menu, 7), "Front");
    EXPECT_EQ(ItemText(menu, 8), "Back");
    // The fixed items and the separator stand for no window, so choosing one as a window must be
    // refused.
    for (int16_t item : {1, 5, 6})
        EXPECT_FALSE(SelectWindowsMenuItem(item)) << item;
    EXPECT_TRUE(PerformShellMenuCommand(MakeMenuCommand(kWindowsMenuId, 8)));
    EXPECT_EQ(TbFrontWindow(), back);
    EXPECT_EQ(RebuildWindowsMenu(), 2);
    EXPECT_EQ(ItemText(menu, 7), "Back") << "the list follows the windows' order";
    for (WindowPtr window : {back, untitled, front})
        TbDisposeWindow(window);
    DisposeWindowTable();
    SetShellWindowSystem({});
}

// The plug-ins' windows, as the plug-in layer lists them.
class PluginWindows final : public ExternalWindowList {
public:
    std::vector<WindowPtr> windows;
    int16_t CountExternalWindows() override { return int16_t(windows.size()); }
    // The index counts from 1, the vector from 0. The index must lie between 1 and the count; it
    // is not checked here.
    WindowPtr ExternalWindowAt(int16_t index) override { return windows[size_t(index - 1)]; }
};

TEST_F(StandardMenuBarsTest, TheWindowsMenuListsThePluginsWindowsLastAndRetitlesAnEntryInPlace)
{
    MenuHandle menu = FindMenuItem(MakeMenuCommand(kWindowsMenuId, 1), nullptr);
    ASSERT_NE(menu, nullptr);
    SetShellWindowSystem(ToolboxWindowSystem());
    InitWindowTable();
    WindowPtr plugin = NewTitledWindow("Plug-in", 0);
    WindowPtr back = NewTitledWindow("Back", 10);
    WindowPtr front = NewTitledWindow("Front", 20);
    for (WindowPtr window : {plugin, back, front})
        RegisterWindow(/*kind=*/1, window, /*process=*/1, /*layerDrawn=*/false);
    // The menu code is given a pointer to this local list, so it is withdrawn further down before
    // the test ends.
    PluginWindows plugins;
    plugins.windows = {plugin};
    SetExternalWindowList(&plugins);
    // The result counts the second separator: Front, Back, the separator and Plug-in make 4. The
    // plug-in's window is registered like the others but is listed only in the last group.
    EXPECT_EQ(RebuildWindowsMenu(), 4);
    EXPECT_EQ(ItemText(menu, 7), "Front");
    EXPECT_EQ(ItemText(menu, 8), "Back");
    EXPECT_TRUE(TbIsSeparatorItem(menu, 9)) << "the plug-ins' windows after a separator";
    EXPECT_EQ(ItemText(menu, 10), "Plug-in");
    // This brings the window to the front without rebuilding the menu, so the item numbers used
    // below still hold.
    EXPECT_TRUE(SelectWindowsMenuItem(10));
    EXPECT_EQ(TbFrontWindow(), plugin);
    // One window retitled: its entry alone changes, where it stands.
    TbSetWindowTitle(back, reinterpret_cast<const unsigned char*>("\x06" "Behind"));
    // A hex escape takes in every hex digit that follows it. That is why length and text are
    // separate literals: the B and e of "Behind" would otherwise become part of the number.
    TbSetWindowTitle(plugin, reinterpret_cast<const unsigned char*>("\x05" "Tools"));
    SetWindowsMenuTitle(back);
    EXPECT_EQ(ItemText(menu, 8), "Behind");
    // The plug-in's window already has its new title here, so the old text shows that only the
    // entry of the window passed was changed.
    EXPECT_EQ(ItemText(menu, 10), "Plug-in");
    // Null stands for all windows: every entry takes its window's present title, while order and
    // separator stay as they were.
    SetWindowsMenuTitle(nullptr);
    EXPECT_EQ(ItemText(menu, 10), "Tools");
    EXPECT_EQ(ItemText(menu, 7), "Front");
    EXPECT_TRUE(TbIsSeparatorItem(menu, 9));
    RefreshWindowsMenu();
    EXPECT_EQ(TbCountMenuItems(menu), kWindowsFixedItems + 1 + 4);
    SetExternalWindowList(nullptr);
    for (WindowPtr window : {plugin, back, front})
        TbDisposeWindow(window);
    DisposeWindowTable();
    SetShellWindowSystem({});
}

TEST_F(StandardMenuBarsTest, TheWindowsMenuListsNoMoreThanItsListHolds)
{
    MenuHandle menu = FindMenuItem(MakeMenuCommand(kWindowsMenuId, 1), nullptr);
    ASSERT_NE(menu, nullptr);
    std::vector<WindowPtr> windows;
    // Twenty more windows than the list can hold. The offset repeats after 50, which keeps the
    // windows from wandering ever further away.
    for (int i = 0; i < kWindowListLimit + 20; ++i)
        windows.push_back(NewTitledWindow("Window " + std::to_string(i), int16_t(i % 50)));
    EXPECT_EQ(RebuildWindowsMenu(), kWindowListLimit);
    EXPECT_EQ(TbCountMenuItems(menu), kWindowsFixedItems + 1 + kWindowListLimit);
    // The entries end one item before this, so it is the first number past the list.
    EXPECT_FALSE(SelectWindowsMenuItem(int16_t(kWindowsFirstEntryItem + kWindowListLimit)));
    for (WindowPtr window : windows)
        TbDisposeWindow(window);
    EXPECT_EQ(RebuildWindowsMenu(), 0);
    // With no windows left the separator after the fixed items still stays.
    EXPECT_EQ(TbCountMenuItems(menu), kWindowsFixedItems + 1);
}

namespace {

// Shared by the two processes and the hook of the test below. The value -1 means not yet happened,
// which keeps a real count of 0 apart from a moment that never came.
struct Counting {
    int32_t counter = 0;
    bool stop = false;
    int32_t choice = -1;
    int32_t atOpen = -1;
    int32_t atEscape = -1;
    int32_t suspendedWhileOpen = -1;
    int32_t steps = 0;
    HeadlessFrame* frame = nullptr;
};

using MenuTrackingSchedulerTest = MenuTrackingTest;

} // namespace

TEST_F(MenuTrackingSchedulerTest, AnotherProcessKeepsCountingWhileAMenuIsOpen)
{
    Counting shared;
    shared.frame = fFrame.get();
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* s = static_cast<Counting*>(context);
            // The first step with the menu open notes where the counter stands and how often event
            // polling is suspended.
            if (s->atOpen < 0) {
                s->atOpen = s->counter;
                s->suspendedWhileOpen = EventPollSuspendCount;
            }
            // The menu stays open until the other process counted 20 more
            // (or, when it does not count, for 300 steps).
            if (s->atEscape < 0 && s->counter >= s->atOpen + 20) {
                s->atEscape = s->counter;
                s->frame->PostKey(kNativeKeyEscape, true, 27);
            } else if (++s->steps == 300) {
                s->frame->PostKey(kNativeKeyEscape, true, 27);
            }
        },
        &shared);
    ASSERT_NE(CreateProcessFiber(
                  [](void* argument) {
                      auto* s = static_cast<Counting*>(argument);
                      while (!s->stop) {
                          ++s->counter;
                          // Without giving way here this loop would never let the other process
                          // run, and stop would never be set.
                          YieldNow();
                      }
                  },
                  1, 1024 * 1024, false, &shared),
        0);
    ASSERT_NE(CreateProcessFiber(
                  [](void* argument) {
                      auto* s = static_cast<Counting*>(argument);
                      TbEventRecord f10{};
                      f10.what = kTbKeyDownEvent;
                      // The key code is in the second byte and the character in the lowest: 109 *
                      // 256 + 16 = 27920.
                      f10.message = 109 << 8 | 16;   // F10: its key code, the function keys' character
                      s->choice = MenuCommandForEvent(f10);
                      // Reached only when the menu has closed, since the call above returns after
                      // the tracking; it lets the counting process end too.
                      s->stop = true;
                  },
                  1, 1024 * 1024, false, &shared),
        0);
    // Both processes use the local structure above, so they have to be finished before the test
    // returns. The limit on the steps turns an endless run into a failure of the next check.
    const int steps = RunUntilDone(100000);
    EXPECT_FALSE(AnyInUse()) << steps << " steps";
    EXPECT_EQ(shared.choice, 0) << "Escape closed the menu";
    EXPECT_GE(shared.atOpen, 0) << "the menu was open";
    EXPECT_GE(shared.atEscape, shared.atOpen + 20) << "the counter went on while the menu was open";
    EXPECT_EQ(shared.suspendedWhileOpen, 1) << "the scheduler left the input to the menu";
    // The suspension of 1 seen while the menu was open must be taken back, or the scheduler would
    // go on leaving events alone.
    EXPECT_EQ(EventPollSuspendCount, 0);
    EXPECT_FALSE(TbGetMenuTrackState().tracking);
}

} // namespace StandardMenuBarsTest_local
