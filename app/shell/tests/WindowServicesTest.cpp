/*
 * Checks the services around the windows: right-to-left layout, menu bar, button mnemonics, screen
 * bounds and zoom, creation settings, help menu, and clicks and rectangles given in other
 * coordinates. Several of them keep state for the whole program, so calls are repeated or undone
 * to show what a second call does, and the fixture puts the layout, the menu bar and the buttons
 * back. Mnemonic presses reach a set of buttons defined here, which records the clicks. Where a
 * point or rectangle is given, the vertical value comes first.
 */
#include "app/shell/WindowServices.h"

#include "app/shell/tests/ShellWindowTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace WindowServicesTest_local {

namespace {

// The buttons of the front window, for the mnemonic presses.
std::vector<std::string> sTitles;
// The indexes of the clicked buttons in the order of the clicks; a test clears it before pressing.
std::vector<int32_t> sClicked;

// Every button is active; a press shows nothing and keeps the click.
class TestButtons final : public MnemonicButtons {
public:
    int32_t CountButtons(ShellWindow) override { return int32_t(sTitles.size()); }
    // Writes a length byte and then the characters without a closing zero, so a title may have at
    // most 255 characters.
    bool ButtonTitle(ShellWindow, int32_t index, unsigned char* title) override
    {
        const std::string& text = sTitles[size_t(index)];
        title[0] = uint8_t(text.size());
        std::memcpy(title + 1, text.data(), text.size());
        return true;
    }
    bool IsActive(ShellWindow, int32_t) override { return true; }
    void SetPressed(ShellWindow, int32_t, bool) override {}
    void Click(ShellWindow, int32_t index) override { sClicked.push_back(index); }
};
// Static because SetMnemonicButtons takes it by reference and it may be used until TearDown resets
// the buttons.
TestButtons sTestButtons;

class WindowServicesTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        // The setting goes back first and the layout is then switched off, so neither carries over
        // into the next test.
        RightToLeftSetting = 0;
        // Clean-up: the settings the test changed go back.
        (void)SetWindowsRightToLeft(false);
        // The state it leaves is what the test checks.
        (void)ShowMenuBar();
        ResetMnemonicButtons();
        ShellWindowTest::TearDown();
    }
};

} // namespace

TEST_F(WindowServicesTest, TheRightToLeftLayoutFollowsTheSetting)
{
    RightToLeftSetting = 2;
    // The answer is the state before the call, not the new one: 0 here, then 2 for the repeated
    // call and 2 again when it is switched off.
    EXPECT_EQ(SetWindowsRightToLeft(true), 0);
    EXPECT_EQ(AppliedRightToLeftState(), 2);
    EXPECT_EQ(SetWindowsRightToLeft(true), 2) << "already applied: nothing changes";
    EXPECT_EQ(AppliedRightToLeftState(), 2);
    EXPECT_EQ(SetWindowsRightToLeft(false), 2);
    EXPECT_EQ(AppliedRightToLeftState(), 0);
    RightToLeftSetting = 0;
    EXPECT_EQ(SetWindowsRightToLeft(true), 0);
    EXPECT_EQ(AppliedRightToLeftState(), 0) << "the setting does not ask for it";
    WindowPtr window = NewProcessWindowAt(0, 100, 100);
    // A single window follows the setting as well: while it is 0 the request has no effect, and
    // the same call works once it is 2.
    SetWindowRightToLeft(window, true);
    EXPECT_FALSE(IsWindowRightToLeft(window));
    RightToLeftSetting = 2;
    SetWindowRightToLeft(window, true);
    EXPECT_TRUE(IsWindowRightToLeft(window));
}

TEST_F(WindowServicesTest, TheMenuBarIsHiddenOnceAndShownOnce)
{
    const int16_t height = TbGetMenuBarHeight();
    HideMenuBar();
    // Hiding is not counted: after two calls a single ShowMenuBar brings the bar back, and the
    // next one answers 0 because nothing was hidden.
    HideMenuBar();
    EXPECT_EQ(TbGetMenuBarHeight(), 0);
    // The native height stays available while the bar is hidden, when the other call gives 0.
    EXPECT_EQ(GetNativeMenuBarHeight(), height);
    EXPECT_EQ(ShowMenuBar(), 1);
    EXPECT_EQ(TbGetMenuBarHeight(), height);
    EXPECT_EQ(ShowMenuBar(), 0);
}

TEST_F(WindowServicesTest, MnemonicsPressEveryMatchingButton)
{
    struct Case {
        const char* title;
        uint16_t character;
        bool matches;
    };
    // The character after "&" is the mnemonic, compared without regard to case in either
    // direction. A "&" at the end marks nothing, and the title's length must stop the search
    // there. In "a&&b" the first "&" marks the second one.
    const Case cases[] = {
        {"&Keep", 'k', true}, {"O&k", 'k', true}, {"Keep&", 'k', false}, {"&keep", 'K', true},
        {"Ok", 'k', false},   {"&", 'k', false},  {"a&&b", '&', true},   {"", 'k', false},
    };
    for (const Case& c : cases) {
        unsigned char title[256];
        title[0] = uint8_t(std::strlen(c.title));
        std::memcpy(title + 1, c.title, title[0]);
        EXPECT_EQ(TitleHasMnemonic(title, c.character), c.matches) << c.title;
    }
    ASSERT_EQ(CreateProcessFiber(&EventLoggingBody, 1, 0, false), 1);
    // The buttons are looked for in the front window, so without one the answer is 0.
    EXPECT_EQ(PressMnemonicButtons('k'), 0) << "no front window";
    ASSERT_NE(NewProcessWindowAt(1, 100, 100), nullptr);
    sTitles = {"&Keep", "O&k", "Keep&"};
    sClicked.clear();
    SetMnemonicButtons(sTestButtons);
    // The answer is the number of buttons pressed. "&Keep" and "O&k" match, at indexes 0 and 1;
    // the search goes on after the first match, and "Keep&" is passed over.
    EXPECT_EQ(PressMnemonicButtons('k'), 2);
    EXPECT_EQ(sClicked, (std::vector<int32_t>{0, 1}));
}

TEST_F(WindowServicesTest, ScreenBoundsAndZoom)
{
    Rect desktop;
    GetScreenBounds(&desktop, true);
    EXPECT_EQ(desktop.top, 0);
    EXPECT_EQ(desktop.left, 0);
    EXPECT_EQ(desktop.bottom, 600);
    EXPECT_EQ(desktop.right, 800);
    Rect area;
    GetScreenBounds(&area, false);
    // With false the area begins below the main toolbar, while the bottom stays at that of the
    // desktop.
    EXPECT_EQ(area.top, MainToolbarHeight());
    EXPECT_EQ(area.bottom, 600);

    WindowPtr window = NewProcessWindowAt(0, 100, 100, kTbZoomDocumentProc);
    WindowPtr plain = NewProcessWindowAt(0, 120, 120, kTbNoGrowDocumentProc);
    ASSERT_TRUE(window != nullptr && plain != nullptr);
    const Rect before = TbGetWindowContentRect(window);
    // The zoom-out part maximises the window and the zoom-in part restores it.
    ToggleWindowZoom(window, kTbInZoomOut);
    EXPECT_TRUE(IsWindowMaximised(window));
    const Rect zoomed = TbGetWindowStructureRect(window);
    EXPECT_EQ(zoomed.left, 0);
    EXPECT_EQ(zoomed.right, 800);
    EXPECT_EQ(zoomed.bottom, 600);
    Rect placement = TbGetWindowContentRect(window);
    // For a maximised window the rectangle is replaced by the one from before the zoom, so a saved
    // placement holds the normal size and not the 800 by 600 screen.
    AdjustPlacementRect(window, &placement);
    EXPECT_EQ(placement.top, before.top);
    EXPECT_EQ(placement.left, before.left);
    EXPECT_EQ(placement.bottom, before.bottom);
    EXPECT_EQ(placement.right, before.right);
    ToggleWindowZoom(window, kTbInZoomIn);
    EXPECT_FALSE(IsWindowMaximised(window));
    const Rect after = TbGetWindowContentRect(window);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.right, before.right);
    ToggleWindowZoom(plain, kTbInZoomOut);
    EXPECT_FALSE(IsWindowMaximised(plain)) << "no zoom box";

    ShellWindow found = nullptr;
    // 5 down and 5 across from the content's corner lies in this window but clear of the other
    // one, which was placed 20 further on both ways.
    EXPECT_EQ(FindWindowAt(Point{int16_t(before.top + 5), int16_t(before.left + 5)}, &found, 0), kTbInContent);
    EXPECT_EQ(found, ShellWindow(window));
}

TEST_F(WindowServicesTest, TheNextWindowsCreationSettings)
{
    ConfigureNextNativeWindow(8, 0, 0);
    EXPECT_EQ(NextNativeWindowRecord().style, 0x80800000u);
    EXPECT_EQ(NextNativeWindowRecord().flag, 1);
    // The setting fills in more than the style, so one of the extra words is checked as well.
    EXPECT_EQ(NextNativeWindowRecord().words[1], -1106);
    ConfigureNextNativeWindow(6, 0, 17);
    EXPECT_EQ(NextNativeWindowRecord().style, 0x84CD0000u);
    EXPECT_EQ(NextNativeWindowRecord().flag, 0);
    ConfigureNextNativeWindow(3, 0, 1);
    EXPECT_EQ(NextNativeWindowRecord().style, 0x84CD0000u) << "no rule: unchanged";
    SetNextWindowIcon(300);
    EXPECT_EQ(GetNextWindowIcon(), 300);
    // No window is given, yet the icon for the next window changes: it is 205 now instead of the
    // 300 set above.
    SetWindowSmallIcon(nullptr);
    EXPECT_EQ(GetNextWindowIcon(), 205);
    QueryWindowOpened(0);
    QueryWindowOpened(0);
    QueryWindowClosed(0);
    // Each opening counts, even for the same argument: two opened and one closed leave 1. The last
    // close balances the second opening.
    EXPECT_EQ(OpenQueryWindowCount, 1);
    QueryWindowClosed(0);
}

TEST_F(WindowServicesTest, TheHelpMenuKeepsItsItemsInOrder)
{
    ClearHelpMenu();
    // The length byte is a literal of its own because a hex escape takes in every hex digit that
    // follows, and the "A" of "About" is one.
    InsertHelpMenuItem(1, reinterpret_cast<const unsigned char*>("\x05" "About"), 1);
    InsertHelpMenuItem(2, nullptr, 0);   // a separator
    // Position 99 lies past the end, so the item is appended as the third. "Guide" then goes in at
    // 2 and moves the separator to 3 and "Last" to 4.
    InsertHelpMenuItem(99, reinterpret_cast<const unsigned char*>("\x04" "Last"), 3);
    InsertHelpMenuItem(2, reinterpret_cast<const unsigned char*>("\x05" "Guide"), 2);
    ASSERT_EQ(CountHelpMenuItems(), 4);
    const struct {
        int32_t id;
        const char* text;
    } expected[] = {{1, "About"}, {2, "Guide"}, {0, ""}, {3, "Last"}};
    for (int16_t i = 0; i < 4; ++i) {
        int32_t id = -1;
        unsigned char text[256];
        // Positions count from 1, hence i + 1. The separator reads back with id 0 and an empty
        // text.
        ASSERT_TRUE(GetHelpMenuItem(int16_t(i + 1), &id, text));
        EXPECT_EQ(id, expected[i].id) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), expected[i].text) << i;
    }
    DeleteHelpMenuItem(3);
    DeleteHelpMenuItem(9);   // outside the menu: nothing
    EXPECT_EQ(CountHelpMenuItems(), 3);
    int32_t id = 0;
    // Deleting position 3 removed the separator, so "Last" moved up from 4 and is found by its id
    // 3. The text may be null when just the id is wanted.
    ASSERT_TRUE(GetHelpMenuItem(3, &id, nullptr));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(GetHelpMenuItem(4, &id, nullptr));
    ClearHelpMenu();
    EXPECT_EQ(CountHelpMenuItems(), 0);
}

TEST_F(WindowServicesTest, AClickIsSentAtTheControlsPoint)
{
    WindowPtr window = NewProcessWindowAt(0, 100, 100, kTbNoGrowDocumentProc);
    ASSERT_NE(window, nullptr);
    // Empties the event queue, so the mouse-down fetched below can only be the one sent here.
    TbFlushEvents(0xFFFF, 0);
    SendClickToControl(window, 7, 11);
    SendClickToControl(nullptr, 1, 1);   // not a window: nothing
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event));
    const Rect content = TbGetWindowContentRect(window);
    // The point is given from the content's corner, 7 down and 11 across, and arrives in global
    // coordinates.
    EXPECT_EQ(event.where.v, content.top + 7);
    EXPECT_EQ(event.where.h, content.left + 11);
    EXPECT_EQ(event.modifiers, 0);
    // Just one event was sent, so the call without a window queued nothing.
    EXPECT_FALSE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event));
}

TEST_F(WindowServicesTest, ScreenRectanglesMoveUnderTheMenuBar)
{
    WindowPtr window = NewProcessWindowAt(0, 100, 100, kTbNoGrowDocumentProc);
    ASSERT_NE(window, nullptr);
    Rect rect{10, 20, 110, 220};   // top, left, bottom, right
    ScreenRectToWindowRect(window, &rect);
    // The rectangle moves down by 20 as a whole: 10 becomes 30 and 110 becomes 130. Its height of
    // 100 and both sides stay as they were.
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.bottom, 130);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.right, 220);
    // The address of a plain integer is a non-null handle that belongs to no window. It has to be
    // recognised as such, leaving the top at 30 and not moving it to 50.
    int notAWindow = 0;
    ScreenRectToWindowRect(&notAWindow, &rect);
    EXPECT_EQ(rect.top, 30) << "not a toolbox window: nothing";
    // The option is the process's and is never cleared: clear until this
    // test first sets it (a repeated run meets it set), set from then on.
    static bool sSetByThisTest = false;
    EXPECT_EQ(LayerOption53(), sSetByThisTest);
    SetLayerOption53();
    sSetByThisTest = true;
    EXPECT_TRUE(LayerOption53());
}

} // namespace WindowServicesTest_local
