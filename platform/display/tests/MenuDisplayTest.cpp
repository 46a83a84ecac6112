// The menu engine on the headless frame: the bar and an open menu with its
// submenu drawn as the golden image tests/data/menu-bar-open.png shows (a
// checked item, a disabled one, a separator, a submenu and key texts), and
// the tracking loops driven by synthetic input: a menu opened by a click
// and from the keyboard, moves across menus and into a submenu, a choice,
// Escape, a disabled item that refuses, and a press outside. A menu taller
// than the frame scrolls between its scroll zones, by the keys (the golden
// image menu-scrolled-keys.png) and while the mouse rests on a zone
// (menu-scrolled-end.png once the bottom is reached).
#include "platform/display/HeadlessFrame.h"

#include "PngTestSupport.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr ImageTolerance kGoldenTolerance = kDrawingTolerance;
constexpr int16_t kFile = 128;
constexpr int16_t kEdit = 129;
constexpr int16_t kMore = 130;
constexpr int16_t kLong = 131;
constexpr int16_t kLongCount = 40;

// Builds a length-prefixed string: the count goes in byte 0, the characters follow, and no
// terminator is written. The eight static buffers are used in turn, so a result stays valid until
// the eighth call after it. The count is one byte, so texts must stay below 256 characters.
const unsigned char* P(const char* text)
{
    static unsigned char buffers[8][256];
    static int next = 0;
    unsigned char* p = buffers[next++ % 8];
    p[0] = uint8_t(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    return p;
}

// Packs a choice the way the tracking calls answer it, with the menu ID in the high 16 bits and
// the item in the low 16. Command(128, 7) is 0x00800007. The cast of the item to uint16_t keeps a
// negative value from spilling into the menu half.
int32_t Command(int16_t menu, int16_t item)
{
    return int32_t(uint32_t(menu) << 16 | uint16_t(item));
}

class MenuDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Input state and queued events outlive a single test, so both are emptied before the
        // frame exists; a leftover press would otherwise be taken for this test's first event.
        TbResetInputState();
        TbResetEventQueue();
        fFrame = HeadlessFrame::Open(320, 240);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        TbSetMenuBarHeight(20);
        // The list starts as a zeroed header with no menus in it. It has to be the current bar
        // list before the TbInsertMenu calls below.
        fList = TbNewHandleClear(kTbMenuListHeader);
        TbSetMenuBarList(fList);
        fFileMenu = TbNewMenu(kFile, P("File"));
        Item(fFileMenu, "New", 'N');
        Item(fFileMenu, "Open...", 'O');
        Item(fFileMenu, "-", 0);
        // With kTbSubmenuKey as its key, the item names a submenu, and the next argument carries
        // that menu's ID instead of a mark. The ID has to fit in a byte, which 130 does.
        ASSERT_TRUE(TbAppendMenuItemRecord(fFileMenu, P("Recent"), 0, kTbSubmenuKey, uint8_t(kMore), 0));
        Item(fFileMenu, "Autosave", 0);
        // Items count from 1 and the separator has a number too: New 1, Open 2, separator 3,
        // Recent 4, Autosave 5, Print 6, Quit 7. The tests rely on these numbers, so inserting an
        // item here shifts their expected results.
        TbCheckMenuItem(fFileMenu, 5, true);
        Item(fFileMenu, "Print", 'P');
        TbDisableMenuItem(fFileMenu, 6);
        Item(fFileMenu, "Quit", 'Q');
        fEditMenu = TbNewMenu(kEdit, P("Edit"));
        Item(fEditMenu, "Undo", 'Z');
        Item(fEditMenu, "Cut", 'X');
        Item(fEditMenu, "Copy", 'C');
        fMoreMenu = TbNewMenu(kMore, P("More"));
        Item(fMoreMenu, "First", 0);
        Item(fMoreMenu, "Second", 0);
        // File and Edit become titles 1 and 2 on the bar in this order. More is inserted as a
        // submenu and takes no title, so a menu appended later is title 3.
        ASSERT_EQ(TbInsertMenu(fFileMenu, kTbInsertAtEnd), kTbNoErr);
        ASSERT_EQ(TbInsertMenu(fEditMenu, kTbInsertAtEnd), kTbNoErr);
        ASSERT_EQ(TbInsertMenu(fMoreMenu, kTbInsertSubmenu), kTbNoErr);
    }
    void TearDown() override
    {
        // The hook goes first because its context points at a Watch on the finished test's stack.
        // The bar list is then detached before its menus and its handle are disposed, so the
        // installed list never refers to freed menus.
        TbSetMenuTrackStepHook(nullptr, nullptr);
        TbSetMenuBarList(nullptr);
        for (MenuHandle menu : {fFileMenu, fEditMenu, fMoreMenu})
            TbDisposeMenu(menu);
        TbDisposeHandle(fList);
        TbSetMenuBarHeight(0);
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
    }

    static void Item(MenuHandle menu, const char* text, uint8_t key)
    {
        // ASSERT_TRUE leaves only this helper, so after a failure the caller still goes on to
        // append the later items.
        ASSERT_TRUE(TbAppendMenuItemRecord(menu, P(text), 0, key, 0, 0));
    }

    // The centre of an item of the menu opened under the title.
    static Point ItemCentre(int16_t title, int16_t item)
    {
        // Lays the menu out by hand, without any tracking, so that a test can post moves to an
        // item before the menu is open. The menu's corner is the title's bottom left; Point takes
        // the vertical value first.
        const Rect titleRect = TbMenuTitleRect(title);
        TbMenuLevel level;
        level.menu = TbGetMenuBarMenu(title);
        level.bounds = TbMenuBounds(level.menu, Point{titleRect.bottom, titleRect.left});
        const Rect r = TbMenuItemRect(level, item);
        return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }

    void Key(uint16_t virtualKey, uint16_t character)
    {
        // A full stroke, press then release, so each call moves the tracking by one key.
        fFrame->PostKey(virtualKey, true, character);
        fFrame->PostKey(virtualKey, false, character);
    }

    // A press on the title, posted before the rest of the script.
    void PressTitle(int16_t title)
    {
        const Rect r = TbMenuTitleRect(title);
        // Height 10 is the middle of the 20-pixel bar that SetUp sets.
        fFrame->PostMouseButton((r.left + r.right) / 2, 10, true);
    }

    // Takes the press as the event loop does, then tracks.
    int32_t TrackPress()
    {
        // Pumping first turns the posted press into an event; taking it off the queue leaves the
        // tracking to start from its position. EXPECT_TRUE is used because the ASSERT forms need a
        // function returning void. TbMenuSelect returns only when the tracking ends, so the
        // script, or a step hook, must bring it to an end.
        TbPumpInput(0);
        TbEventRecord event{};
        EXPECT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event));
        return TbMenuSelect(event.where);
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    Handle fList = nullptr;
    MenuHandle fFileMenu = nullptr;
    MenuHandle fEditMenu = nullptr;
    MenuHandle fMoreMenu = nullptr;
};

TEST_F(MenuDisplayTest, OpenMenuWithSubmenuMatchesTheGoldenImage)
{
    // Press and release on File (it stays open), then into Recent's submenu.
    const Point recent = ItemCentre(1, 4);
    const Rect title = TbMenuTitleRect(1);
    PressTitle(1);
    fFrame->PostMouseButton(title.left + 5, 10, false);
    // The first move highlights Recent, the second goes 40 pixels right along the same row.
    fFrame->PostMouseMove(recent.h, recent.v);
    fFrame->PostMouseMove(recent.h + 40, recent.v);
    // The hook is a plain function pointer, so its lambda can capture nothing; whatever it needs
    // or reports travels through this struct.
    struct Watch {
        HeadlessFrame* frame;
        std::string failure;
        bool captured = false;
    } watch{fFrame.get(), {}, false};
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* w = static_cast<Watch*>(context);
            const TbMenuTrackState& state = TbGetMenuTrackState();
            // Waits until the posted script is used up and two levels are open: levels[0] is File,
            // levels[1] the submenu.
            if (w->captured || w->frame->CountPendingInput() > 0 || state.depth < 2)
                return;
            // Into the submenu's second item, then the picture.
            const Rect second = TbMenuItemRect(state.levels[1], 2);
            // The move only takes effect in a later step, so the hook returns and checks the
            // highlight again when it is next called. The picture is taken once item 2 is really
            // highlighted.
            if (state.levels[1].hilited != 2) {
                w->frame->PostMouseMove((second.left + second.right) / 2, (second.top + second.bottom) / 2);
                return;
            }
            // Set before anything else so that the picture is taken and the Escapes are posted
            // only once.
            w->captured = true;
            w->frame->Refresh();
            const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/menu-bar-open.png";
            PngImage expected;
            // When the file cannot be opened, expected stays 0 x 0, and WriteMismatch then writes
            // the rendering alone, without a difference image.
            if (!LoadPng(golden, &expected)) {
                w->failure = "no golden image at " + golden + "; the rendering is in "
                    + WriteMismatch(w->frame->Surface(), expected, kGoldenTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                        "menu-bar-open");
            } else {
                const ImageComparison comparison
                    = CompareWithImage(w->frame->Surface(), expected, kGoldenTolerance.channelDelta);
                if (!comparison.Within(kGoldenTolerance))
                    w->failure = std::to_string(comparison.differing) + " pixels differ; see "
                        + WriteMismatch(w->frame->Surface(), expected, kGoldenTolerance.channelDelta,
                            KQ_TEST_OUTPUT_DIR, "menu-bar-open");
            }
            // One Escape for each open level: the submenu, then File. Without them the tracking
            // would go on and TrackPress would not return.
            w->frame->PostKey(kNativeKeyEscape, true, 27);
            w->frame->PostKey(kNativeKeyEscape, true, 27);
        },
        &watch);
    EXPECT_EQ(TrackPress(), 0) << "Escape twice chooses nothing";
    EXPECT_TRUE(watch.captured);
    EXPECT_EQ(watch.failure, "");
    EXPECT_FALSE(TbGetMenuTrackState().tracking) << "the menus are closed";
}

TEST_F(MenuDisplayTest, ClickOpensAMenuAndAClickOnAnItemChoosesIt)
{
    const Rect title = TbMenuTitleRect(1);
    const Point quit = ItemCentre(1, 7);
    PressTitle(1);
    fFrame->PostMouseButton(title.left + 5, 10, false);   // released on the title: stays open
    fFrame->PostMouseMove(quit.h, quit.v);
    // The release on the title left File open, so the choice comes from this second press and
    // release on Quit.
    fFrame->PostClick(quit.h, quit.v);
    EXPECT_EQ(TrackPress(), Command(kFile, 7));
}

TEST_F(MenuDisplayTest, DraggingToAnItemAndReleasingChoosesIt)
{
    const Point edit = ItemCentre(2, 3);
    const Rect editTitle = TbMenuTitleRect(2);
    PressTitle(1);
    // The button stays down from the press on File to the release on Copy, so the highlight has to
    // follow the mouse from one title to the next and then into the open menu.
    fFrame->PostMouseMove((editTitle.left + editTitle.right) / 2, 10);   // across to Edit
    fFrame->PostMouseMove(edit.h, edit.v);
    fFrame->PostMouseButton(edit.h, edit.v, false);
    EXPECT_EQ(TrackPress(), Command(kEdit, 3));
}

TEST_F(MenuDisplayTest, PressOutsideTheMenusCancels)
{
    const Rect title = TbMenuTitleRect(1);
    PressTitle(1);
    fFrame->PostMouseButton(title.left + 5, 10, false);
    // The point lies well right of and below the File menu in the 320 x 240 frame, so the press
    // hits neither a title nor an item.
    fFrame->PostClick(300, 200);
    EXPECT_EQ(TrackPress(), 0);
}

TEST_F(MenuDisplayTest, KeyboardMovesThroughItemsMenusAndSubmenus)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> keys;   // virtual key, character
        int32_t expected;
    };
    const std::pair<uint16_t, uint16_t> down{kNativeKeyDown, 31}, up{kNativeKeyUp, 30}, right{kNativeKeyRight, 29},
        left{kNativeKeyLeft, 28}, enter{kNativeKeyReturn, 13}, escape{kNativeKeyEscape, 27};
    // Each case starts with item 1 of File highlighted. Two downs go 1, 2, 4, as separator 3 is
    // passed over; Return on Recent then opens More at its item 1, and a second Return chooses it.
    // After right and left the highlight is back on 4, and up goes to 2. Left from File wraps to
    // Edit, since More is not on the bar. Four downs reach Print, item 6; Return there is refused,
    // so the last case needs the Escape to end.
    const Case cases[] = {
        {"down to the second item", {down, enter}, Command(kFile, 2)},
        {"the separator is skipped and Return opens the submenu", {down, down, enter, enter}, Command(kMore, 1)},
        {"up wraps to the last item", {up, enter}, Command(kFile, 7)},
        {"right opens the next menu", {right, down, enter}, Command(kEdit, 2)},
        {"left from the first wraps to the last menu", {left, enter}, Command(kEdit, 1)},
        {"right opens a submenu", {down, down, right, down, enter}, Command(kMore, 2)},
        {"left closes the submenu", {down, down, right, left, up, enter}, Command(kFile, 2)},
        {"a first letter chooses", {{'A', 'a'}}, Command(kFile, 5)},
        {"escape closes", {escape}, 0},
        {"a disabled item refuses", {down, down, down, down, enter, escape}, 0},
    };
    for (const Case& c : cases) {
        // The whole script is posted first, because TbMenuKeyboardSelect runs its own loop and
        // returns only after a choice or a cancel.
        for (const auto& key : c.keys)
            Key(key.first, key.second);
        EXPECT_EQ(TbMenuKeyboardSelect(1), c.expected) << c.name;
        EXPECT_FALSE(TbGetMenuTrackState().tracking) << c.name;
        // Drops what a case may have left behind, so it cannot drive the next one.
        TbResetEventQueue();
    }
}

TEST_F(MenuDisplayTest, ControlKeysFindEnabledItemsByTheirKey)
{
    // The lower-case q finds the item whose key is Q, so the match ignores case.
    EXPECT_EQ(TbMenuKey('q'), Command(kFile, 7));
    EXPECT_EQ(TbMenuKey('X'), Command(kEdit, 2));
    EXPECT_EQ(TbMenuKey('P'), 0) << "Print is disabled";
    EXPECT_EQ(TbMenuKey('K'), 0);
    // Mnemonics look at titles, not at item keys: e finds Edit, the second title, while z finds
    // nothing although Undo has Z as its key.
    EXPECT_EQ(TbMenuTitleForMnemonic('e'), 2);
    EXPECT_EQ(TbMenuTitleForMnemonic('z'), 0);
}


// A third menu of 40 items, far taller than the 240-pixel frame.
class TallMenuTest : public MenuDisplayTest {
protected:
    void SetUp() override
    {
        // The base goes first, as it installs the frame and the bar list; Long then follows File
        // and Edit as title 3.
        MenuDisplayTest::SetUp();
        fLongMenu = TbNewMenu(kLong, P("Long"));
        for (int i = 1; i <= kLongCount; ++i)
            Item(fLongMenu, ("Item " + std::to_string(i)).c_str(), 0);
        // Item 13 is disabled so that the key tests pass over a disabled row while scrolling.
        TbDisableMenuItem(fLongMenu, 13);
        ASSERT_EQ(TbInsertMenu(fLongMenu, kTbInsertAtEnd), kTbNoErr);
    }
    void TearDown() override
    {
        // The base detaches the bar list first, so Long is no longer in an installed list when it
        // is disposed.
        MenuDisplayTest::TearDown();
        TbDisposeMenu(fLongMenu);
    }

    // The frame against the golden image; the failure, empty when it matches.
    static std::string Golden(HeadlessFrame* frame, const char* name)
    {
        frame->Refresh();
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected))
            return "no golden image at " + golden + "; the rendering is in "
                + WriteMismatch(frame->Surface(), expected, kGoldenTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        const ImageComparison comparison = CompareWithImage(frame->Surface(), expected, kGoldenTolerance.channelDelta);
        if (comparison.Within(kGoldenTolerance))
            return {};
        return std::to_string(comparison.differing) + " pixels differ; see "
            + WriteMismatch(frame->Surface(), expected, kGoldenTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
    }

    MenuHandle fLongMenu = nullptr;
};

TEST_F(TallMenuTest, TheMenuFitsTheFrameAndShowsItsFirstItemsAboveTheBottomZone)
{
    // The level is laid out by hand and nothing is tracked, so the layout and scrolling calls are
    // tested on their own.
    TbMenuLevel level;
    level.menu = fLongMenu;
    const Rect title = TbMenuTitleRect(3);
    level.bounds = TbMenuBounds(fLongMenu, Point{title.bottom, title.left});
    EXPECT_EQ(level.bounds.top, 20) << "it stays under its title";
    EXPECT_EQ(level.bounds.bottom, 240) << "and ends at the frame's bottom";
    // A rectangle with bottom 0 is the answer for a zone that is not shown, and further down for
    // an item out of view.
    EXPECT_EQ(TbMenuScrollZoneRect(level, kTbMenuTopZone).bottom, 0) << "nothing lies above";
    const Rect bottom = TbMenuScrollZoneRect(level, kTbMenuBottomZone);
    EXPECT_EQ(bottom.bottom, 240 - kTbMenuBorder);
    const int16_t last = TbMenuLastVisible(level);
    EXPECT_EQ(last, 10);
    EXPECT_LE(TbMenuItemRect(level, last).bottom, bottom.top);
    EXPECT_EQ(TbMenuItemRect(level, last + 1).bottom, 0) << "an item out of view has no row";
    // Scrolling an item into view from either side.
    TbMenuScrollToItem(level, 25);
    EXPECT_EQ(TbMenuLastVisible(level), 25);
    EXPECT_GT(level.first, 1);
    EXPECT_NE(TbMenuScrollZoneRect(level, kTbMenuTopZone).bottom, 0) << "the top zone shows";
    TbMenuScrollToItem(level, 3);
    EXPECT_EQ(level.first, 3);
    TbMenuScrollToItem(level, kLongCount);
    EXPECT_EQ(TbMenuLastVisible(level), kLongCount);
    EXPECT_EQ(TbMenuScrollZoneRect(level, kTbMenuBottomZone).bottom, 0) << "nothing lies below";
}

TEST_F(TallMenuTest, KeysMovingPastTheLastVisibleItemScrollIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> keys;
        int32_t expected;
    };
    const std::pair<uint16_t, uint16_t> down{kNativeKeyDown, 31}, up{kNativeKeyUp, 30}, enter{kNativeKeyReturn, 13};
    // Eleven downs from item 1 reach item 12, two rows past the ten that fit at first; the Return
    // is the twelfth key.
    std::vector<std::pair<uint16_t, uint16_t>> twelve(11, down);
    twelve.push_back(enter);
    // The first up wraps from item 1 to 40, the next two go to 39 and 38, which is kLongCount - 2.
    const Case cases[] = {
        {"down past the last visible item", twelve, Command(kLong, 12)},
        {"up wraps to the last item, scrolled into view", {up, enter}, Command(kLong, kLongCount)},
        {"up from the last comes back a row", {up, up, up, enter}, Command(kLong, kLongCount - 2)},
    };
    for (const Case& c : cases) {
        for (const auto& key : c.keys)
            Key(key.first, key.second);
        EXPECT_EQ(TbMenuKeyboardSelect(3), c.expected) << c.name;
        TbResetEventQueue();
    }
    // Down to item 14 (13 is disabled, still passed through), then the picture.
    for (int i = 0; i < 13; ++i)
        Key(kNativeKeyDown, 31);
    struct Watch {
        HeadlessFrame* frame;
        std::string failure;
        bool captured = false;
        int steps = 0;
    } watch{fFrame.get(), {}, false, 0};
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* w = static_cast<Watch*>(context);
            const TbMenuTrackState& state = TbGetMenuTrackState();
            if (w->captured || w->frame->CountPendingInput() > 0)
                return;
            // The steps are counted only while another item than 14 is highlighted. At the 500th
            // the hook falls through and records a failure, so a highlight that never arrives ends
            // the test instead of hanging it.
            if (state.levels[0].hilited != 14 && ++w->steps < 500)
                return;   // the keys are still on their way
            w->captured = true;
            // Item 14 must also be the last row shown: the menu may scroll only as far as the
            // highlight needs.
            if (state.levels[0].hilited != 14 || TbMenuLastVisible(state.levels[0]) != 14)
                w->failure = "item " + std::to_string(state.levels[0].hilited) + " is highlighted, the last shown "
                    + std::to_string(TbMenuLastVisible(state.levels[0]));
            else
                w->failure = Golden(w->frame, "menu-scrolled-keys");
            // Only one level is open, so a single Escape ends the tracking and
            // TbMenuKeyboardSelect answers 0.
            w->frame->PostKey(kNativeKeyEscape, true, 27);
        },
        &watch);
    EXPECT_EQ(TbMenuKeyboardSelect(3), 0);
    EXPECT_TRUE(watch.captured);
    EXPECT_EQ(watch.failure, "");
}

TEST_F(TallMenuTest, TheMouseRestingOnAZoneScrollsToTheEndAndBack)
{
    const Rect title = TbMenuTitleRect(3);
    PressTitle(3);
    fFrame->PostMouseButton(title.left + 5, 10, false);   // released on the title: stays open
    // The stages: 0 moves onto the bottom zone, 1 waits for the end, 2 waits for the top again, 3
    // has posted the final click, 4 has given up.
    struct Watch {
        HeadlessFrame* frame;
        std::string failure;
        int stage = 0;
        int16_t seenFirst = 1;
        int steps = 0;
    } watch{fFrame.get(), {}, 0, 1, 0};
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* w = static_cast<Watch*>(context);
            const TbMenuTrackState& state = TbGetMenuTrackState();
            if (w->frame->CountPendingInput() > 0 || state.depth < 1)
                return;
            // One limit of 3000 steps covers all the stages. On reaching it the hook posts Escape
            // so that TrackPress returns; stage 4 then keeps the other cases from running.
            if (++w->steps > 3000 && w->stage < 3) {
                w->failure = "stuck at stage " + std::to_string(w->stage);
                w->stage = 4;
                w->frame->PostKey(kNativeKeyEscape, true, 27);
                return;
            }
            const TbMenuLevel& level = state.levels[0];
            const int16_t count = TbCountMenuItems(level.menu);
            switch (w->stage) {
            case 0: {
                // Onto the lower half of the bottom zone.
                const Rect zone = TbMenuScrollZoneRect(level, kTbMenuBottomZone);
                // After this move nothing more is posted until the end is reached, so the
                // scrolling has to come from the tracking loop while the mouse rests.
                w->frame->PostMouseMove((zone.left + zone.right) / 2, zone.bottom - 3);
                w->stage = 1;
                return;
            }
            case 1:
                // While the mouse is on the bottom zone the first visible item may only grow;
                // seenFirst holds its value from the previous step.
                if (level.first < w->seenFirst)
                    w->failure = "the items moved back";
                w->seenFirst = level.first;
                if (TbMenuLastVisible(level) < count)
                    return;
                // At the end: the zone went, the top one shows.
                if (TbMenuScrollZoneRect(level, kTbMenuBottomZone).bottom != 0 || level.zone != kTbMenuNoZone)
                    w->failure = "the bottom zone stayed";
                // The picture is compared only if nothing has failed so far, so an earlier failure
                // text is not overwritten.
                if (w->failure.empty())
                    w->failure = Golden(w->frame, "menu-scrolled-end");
                {
                    const Rect zone = TbMenuScrollZoneRect(level, kTbMenuTopZone);
                    w->frame->PostMouseMove((zone.left + zone.right) / 2, zone.top + 2);
                }
                w->stage = 2;
                return;
            case 2:
                // The top zone scrolls back until item 1 is the first row again; only then does
                // its rectangle give a place to click.
                if (level.first > 1)
                    return;
                {
                    // Back at the top: the first item is chosen by a click.
                    const Rect first = TbMenuItemRect(level, 1);
                    w->frame->PostMouseMove(first.left + 10, first.top + 5);
                    w->frame->PostClick(first.left + 10, first.top + 5);
                }
                w->stage = 3;
                return;
            default:
                return;
            }
        },
        &watch);
    EXPECT_EQ(TrackPress(), Command(kLong, 1));
    // Stage 3 shows that the whole route was run; a stuck run ends at 4.
    EXPECT_EQ(watch.stage, 3);
    EXPECT_EQ(watch.failure, "");
}

} // namespace
