// The tool-window toolkit without the program around it: the readers of
// the 'DITL', 'DLOG' and 'Item' templates, the kind registries, a window built
// from the program's structure-browser templates in a headless frame
// (its views, focus, keys, clicks and modal loop), the view base's
// rectangles and the scroll bar's arithmetic.
#include "app/dialogs/APropertyMenu.h"
#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolTemplates.h"
#include "app/dialogs/ToolViewDrawing.h"
#include "app/dialogs/WindowKinds.h"

#include "framework/ui/ClipboardWindow.h"
#include "platform/display/HeadlessFrame.h"
#include "app/dialogs/tests/ToolMouseScript.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tool_window_test {

// --- templates ---

std::vector<uint8_t> Item(uint8_t kind, Rect r, const std::string& data)
{
    // Builds one entry of an item list: four bytes left 0, the rectangle, the kind, a length byte
    // and the data.
    std::vector<uint8_t> bytes = {0, 0, 0, 0};
    // Each coordinate is written with its high byte first, whatever the machine's own order: 256
    // becomes 1, 0.
    for (const int16_t v : {r.top, r.left, r.bottom, r.right}) {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
    }
    bytes.push_back(kind);
    bytes.push_back(uint8_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Entries start at even offsets, so data of odd length gets a pad byte that the length does
    // not count: "OK!" is stored as 3 bytes and one 0.
    if ((data.size() & 1) != 0)
        bytes.push_back(0);
    return bytes;
}

TEST(ToolTemplatesTest, ItemListsWindowRectanglesAndItemTemplates)
{
    // The leading word is the number of entries less one, so 2 announces three.
    std::vector<uint8_t> list = {0, 2};
    // The top bit of the kind marks an item as disabled: 0x80 | 8 must read back as kind 8, not
    // enabled.
    for (const auto& item : {Item(4, Rect{1, 2, 3, 4}, "OK!"), Item(0x80 | 8, Rect{5, 6, 7, 8}, "Hi"),
             Item(64, Rect{9, 10, 11, 12}, std::string("\x03\x38", 2))}) {
        list.insert(list.end(), item.begin(), item.end());
    }
    std::vector<ItemListEntry> items;
    ASSERT_EQ(ReadItemListBytes(list.data(), list.size(), &items), 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].data, "OK!");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].kind, 8) << "after the odd item's pad byte";
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[1].bounds.right, 8);
    // The two data bytes form a resource number, high byte first: 3 * 256 + 56 = 824.
    EXPECT_EQ(ItemDataId(items[2].data), 824);
    // Cut short: refused whole. A negative count: no items.
    EXPECT_EQ(ReadItemListBytes(list.data(), list.size() - 3, &items), kTemplateDamaged);
    // The vector still held three entries from the first read, so this shows that a failed read
    // empties it.
    EXPECT_TRUE(items.empty());
    // 0xFFFF is -1, and one more than that is 0 entries.
    const uint8_t none[] = {0xFF, 0xFF};
    EXPECT_EQ(ReadItemListBytes(none, sizeof none, &items), 0);
    EXPECT_TRUE(items.empty());

    // Top 10, left 20, bottom 256 + 10 = 266, right 256 + 120 = 376: 256 high and 356 wide. The
    // ninth byte lies beyond the rectangle.
    const uint8_t dlog[] = {0, 10, 0, 20, 1, 10, 1, 120, 9};
    Rect window{};
    ASSERT_TRUE(ReadWindowTemplateBytes(dlog, sizeof dlog, &window));
    EXPECT_EQ(window.bottom - window.top, 256);
    EXPECT_EQ(window.right - window.left, 356);
    // The rectangle alone takes 8 bytes, so 7 are refused.
    EXPECT_FALSE(ReadWindowTemplateBytes(dlog, 7, &window));

    // Eleven words, high byte first; the style takes just the first byte of the third. The 3 and
    // 12 passed below are the default font and size.
    const uint8_t item[22] = {0xFF, 0xFF, 0, 9, 1, 0, 0, 7, 0, 3, 0, 1, 0, 0, 0, 0, 0, 4, 0, 5, 0, 6};
    ItemTemplate t;
    ASSERT_TRUE(ReadItemTemplateBytes(item, sizeof item, 3, 12, &t));
    EXPECT_EQ(t.font, 3) << "-1 stands for the default font";
    // The template gives a size of its own, so the default of 12 is not used.
    EXPECT_EQ(t.size, 9);
    EXPECT_EQ(t.style, 1);
    EXPECT_EQ(t.extraValue, 7);
    EXPECT_TRUE(t.editValuePositive);
    EXPECT_EQ(t.justification, 1);
    EXPECT_EQ(t.valueA, 4);
    EXPECT_EQ(t.tag, 6);
    // One byte short, and the tag in the last word would be incomplete.
    EXPECT_FALSE(ReadItemTemplateBytes(item, 21, 3, 12, &t));
}

// --- registries, views and a window ---

class ToolWindowTest : public testing::Test {
protected:
    // Opens the frame, then the program's resources that the templates come from, then registers
    // the view kinds the templates name.
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(640, 480);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        RegisterViewKinds();
    }
    void TearDown() override
    {
        // The event source is static and outlives a test, so the one set for the modal loop must
        // not reach the next test.
        AEventHandler::SetEventSource(nullptr);
        DisposeViewRegistries();
        // fResources stays 0 when SetUp failed early; TearDown runs all the same.
        if (fResources > 0)
            TbCloseResFile(fResources);
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }

    static WindowPtr NewWindow()
    {
        // Made hidden; the tests that need it hit by the mouse show it after Init has sized it.
        return TbNewWindow(nullptr, Rect{40, 40, 240, 240}, reinterpret_cast<const unsigned char*>("\x04Tool"), false,
            0, TbInFront(), true, 0);
    }

    // Puts a character in the event's message, where the window's key handling reads it.
    static TbEventRecord Key(uint8_t character, uint16_t modifiers = 0)
    {
        TbEventRecord event{};
        event.what = kTbKeyDownEvent;
        event.message = character;
        event.modifiers = modifiers;
        return event;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    int16_t fResources = 0;
};

// A descriptor for template 128 that writes down the hits its views report.
class BrowserDesc : public AWindowDesc {
public:
    int16_t GetResourceID() override { return 128; }
    bool HandleMessage3(int32_t, int32_t value, VMsgHandler* sender) override
    {
        // Index() counts from 0, while GetItem and the template's items count from 1; the hits are
        // kept in item numbers.
        hits.push_back({static_cast<AView*>(sender)->Index() + 1, value});
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> hits;
};

TEST_F(ToolWindowTest, RegistriesFindTheFirstCreatorAndKindsFollowTheirShape)
{
    // A view just created belongs to nobody until its Init puts it in a window, so the test must
    // delete it itself.
    std::unique_ptr<AView> tree(NewRegisteredView(ToolCode("LsTV")));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->KindCode(), ToolCode("LsTV"));
    EXPECT_EQ(NewRegisteredView(ToolCode("nope")), nullptr);
    // The second creator for the same code makes a different class, so the code of the view shows
    // which creator was used.
    RegisterViewKind(ToolCode("push"), []() -> AView* { return new ACheckBoxView(); });
    std::unique_ptr<AView> push(NewRegisteredView(ToolCode("push")));
    EXPECT_EQ(push->KindCode(), ToolCode("push")) << "the creator registered first wins";

    // A plain descriptor has no 'DITL' 0: its window is refused.
    WindowPtr window = NewWindow();
    EXPECT_EQ(CreateWindowDescOfKind(ToolCode("stdw"), window), nullptr);
    EXPECT_EQ(CreateWindowDescOfKind(ToolCode("none"), window), nullptr);

    BrowserDesc desc;
    // The same window can still be given to a descriptor that has its templates: the refusals
    // above left it usable.
    ASSERT_EQ(desc.Init(window), 0);
    for (const auto& [rect, code] : {std::pair{Rect{0, 0, 200, 16}, ToolCode("hScr")},
             std::pair{Rect{0, 0, 16, 200}, ToolCode("vScr")}}) {
        int32_t index = -1;
        AView* scroller = desc.NewScroller(rect, true, 0, 10, &index);
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->KindCode(), code);
    }
}

TEST_F(ToolWindowTest, TheBrowserTemplatesBuildItsViewsFocusAndKeys)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    const Rect content = TbGetWindowContentRect(window);
    // The window was made 200 by 200, so 360 by 270 can come from nowhere but the template.
    EXPECT_EQ(content.right - content.left, 360) << "the 'DLOG' sizes the window";
    EXPECT_EQ(content.bottom - content.top, 270);
    std::vector<uint32_t> kinds;
    for (int32_t i = 1; i <= desc.CountViews(); ++i)
        kinds.push_back(desc.GetItem(i)->KindCode());
    // The views stand in the order of the template's items; the item numbers used below, such as 2
    // for the user item and 5 for the check box, depend on it.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{ToolCode("sTxt"), ToolCode("uItm"), ToolCode("sTxt"), ToolCode("Line"),
                         ToolCode("chck"), ToolCode("push")}));
    // The focus is an index from 0, so 1 means item 2.
    EXPECT_EQ(desc.FocusIndex(), 1) << "the user item is the first view that takes the focus";

    // Tab with one focusable view keeps it; Return accepts, Escape cancels.
    (void)desc.KeyDown(Key(9));
    EXPECT_EQ(desc.FocusIndex(), 1);
    // The state it leaves is what the test checks.
    (void)desc.KeyDown(Key(13));
    EXPECT_EQ(desc.Result(), kToolWindowAccepted);
    // Put back to running, or the Escape below could not be told from the Return before it.
    desc.SetResult(kToolWindowRunning);
    // The state it leaves is what the test checks.
    (void)desc.KeyDown(Key(27));
    EXPECT_EQ(desc.Result(), kToolWindowCancelled);

    // A click on the check box toggles it and reports the hit; a click on
    // the line (a shape) reaches nothing.
    desc.TrackMouseDown(Point{251, 40}, 0);
    // Points are given as v, h in the window's own coordinates. The first click sets the box and
    // the second clears it, each with a hit that carries the new value.
    EXPECT_EQ(desc.GetItemValue(5), 1);
    desc.TrackMouseDown(Point{251, 40}, 0);
    EXPECT_EQ(desc.GetItemValue(5), 0);
    EXPECT_EQ(desc.FindViewAt(Point{234, 100}), nullptr);
    // Exactly the two clicks on the box: the line has added none.
    EXPECT_EQ(desc.hits, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {5, 0}}));

    // The user item becomes a tree list in its place.
    AView* list = desc.ReplaceView(2, ToolCode("LsTV"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(desc.GetItem(2), list);
    EXPECT_EQ(list->Bounds().top, 30);
    EXPECT_EQ(desc.ReplaceView(2, ToolCode("nope")), nullptr);
    // An unknown kind must fail before the old view is given up, so the tree list is still in
    // place.
    EXPECT_EQ(desc.GetItem(2), list);
}

TEST_F(ToolWindowTest, TheModalLoopRunsUntilAKeyEndsIt)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    TbShowWindow(window);
    // Static, so that the event source below can use it without capturing anything.
    static std::deque<TbEventRecord> events;
    // A null event, a Tab and an Escape: the loop has to pass over the first two and end on the
    // third.
    events = {TbEventRecord{}, Key(9), Key(27)};
    AEventHandler::SetEventSource([](TbEventRecord* event, int32_t) {
        // When the queue is empty a Return ends the loop. If Escape were missed the test would
        // fail with "accepted" instead of hanging.
        if (events.empty()) {
            *event = Key(13);
            return true;
        }
        *event = events.front();
        events.pop_front();
        // False for the null event tells the loop that nothing has come.
        return event->what != kTbNullEvent;
    });
    desc.EventHandler()->RunModal();
    EXPECT_EQ(desc.Result(), kToolWindowCancelled);
    // The loop took the events in turn up to the Escape and did not end sooner.
    EXPECT_TRUE(events.empty());
}

namespace {

// The first point of the window's frame that is the part (global).
bool FindPart(WindowPtr window, int16_t wanted, Point* at)
{
    const Rect content = TbGetWindowContentRect(window);
    // Searches row by row from 30 pixels above the content, so the title bar is covered too; the
    // point found is the leftmost of the part's top row.
    for (int16_t v = int16_t(content.top - 30); v < content.bottom + 20; ++v)
        for (int16_t h = int16_t(content.left - 10); h < content.right + 20; ++h) {
            WindowPtr hit = nullptr;
            // The window is compared as well, since the same part of another window may lie in the
            // searched area.
            if (TbFindWindow(Point{v, h}, &hit) == wanted && hit == window) {
                *at = Point{v, h};
                return true;
            }
        }
    return false;
}

// Counts the calls and still lets the base class do its work on the views.
class SizedDesc : public BrowserDesc {
public:
    void Resized() override
    {
        ++resized;
        AWindowDesc::Resized();
    }
    int32_t resized = 0;
};

} // namespace

// A press in a tool window's grow box sizes it as the mouse moves (the
// descriptor told once); its close box ends it only when released inside.
TEST_F(ToolWindowTest, TheGrowBoxSizesTheWindowAndTheCloseBoxClosesOnARelease)
{
    WindowPtr window = NewWindow();
    SizedDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    TbShowWindow(window);
    const Rect before = TbGetWindowContentRect(window);
    Point grow{};
    ASSERT_TRUE(FindPart(window, kTbInGrow, &grow));
    // Sends a press at a point while the script supplies the mouse places. The dispatch does not
    // return until the script has let the button go.
    const auto press = [&](Point at, std::vector<Point> places) {
        TbEventRecord down{};
        down.what = kTbMouseDownEvent;
        down.where = at;
        PressWithScript(at, std::move(places), [&] { desc.EventHandler()->DispatchEvent(&down, &desc); });
    };
    // Two moves, of which the last counts: 30 down and 50 across from the press. The first, 20 and
    // 40, must leave no trace in the final size.
    press(grow, {Point{int16_t(grow.v + 20), int16_t(grow.h + 40)}, Point{int16_t(grow.v + 30), int16_t(grow.h + 50)}});
    const Rect after = TbGetWindowContentRect(window);
    EXPECT_EQ(after.right - after.left, before.right - before.left + 50);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
    // One call after the release, not one for each move.
    EXPECT_EQ(desc.resized, 1);

    Point close{};
    ASSERT_TRUE(FindPart(window, kTbInGoAway, &close));
    // The first place is inside the box and the last 60 pixels away, so the release falls outside
    // and the press is dropped.
    press(close, {close, Point{int16_t(close.v + 60), int16_t(close.h + 60)}});
    EXPECT_EQ(desc.Result(), kToolWindowRunning) << "released outside the close box";
    // The same press again, now released inside: this one cancels, which also shows that the first
    // left the window able to take it.
    press(close, {close, close});
    EXPECT_EQ(desc.Result(), kToolWindowCancelled);
}

// While a tool window runs, the clipboard window's close box still closes
// it (on a release inside), and the tool window stays.
TEST_F(ToolWindowTest, TheClipboardWindowClosesUnderAToolWindow)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    TbShowWindow(window);
    ShowClipboardWindow();
    WindowPtr clipboard = ClipboardWindow();
    ASSERT_NE(clipboard, nullptr);
    Point close{};
    ASSERT_TRUE(FindPart(clipboard, kTbInGoAway, &close));
    TbEventRecord down{};
    down.what = kTbMouseDownEvent;
    down.where = close;
    // The press lies in a window that is not the descriptor's, so no descriptor is passed.
    PressWithScript(close, {close, close}, [&] { desc.EventHandler()->DispatchEvent(&down, nullptr); });
    // The clipboard window is gone, while the tool window's result is still "running".
    EXPECT_EQ(ClipboardWindow(), nullptr);
    EXPECT_EQ(desc.Result(), kToolWindowRunning);
}

// A push button of a tool window follows the press: released outside it
// nothing happens, released inside it reports its hit once.
TEST_F(ToolWindowTest, APushButtonHitsOnlyOnAReleaseInsideIt)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    TbShowWindow(window);
    std::unique_ptr<AView> made(NewRegisteredView(ToolCode("push")));
    const std::string title = "Go";
    // Init answers the view's index, or a negative number when it fails; until then the unique_ptr
    // keeps the view from leaking.
    ASSERT_GE(made->Init(&desc, Rect{150, 20, 170, 80}, true, &title, nullptr, -1), 0);
    AView* button = made.release();   // the window's list owns it now
    const Rect content = TbGetWindowContentRect(window);
    // The script sets the mouse in screen coordinates and TrackMouseDown takes window coordinates,
    // so the same spot, 160, 40, is written in both.
    const auto global = [&](int16_t v, int16_t h) { return Point{int16_t(content.top + v), int16_t(content.left + h)}; };
    const size_t before = desc.hits.size();
    // The tracking starts inside and ends at 10, 10, outside the button's 150 to 170 rows.
    PressWithScript(global(160, 40), {global(160, 40), global(10, 10)}, [&] { desc.TrackMouseDown(Point{160, 40}, 0); });
    EXPECT_EQ(desc.hits.size(), before) << "released outside";
    // The mouse goes out first and comes back to 162, 50. What counts is where it is at the
    // release, not whether it ever left.
    PressWithScript(global(160, 40), {global(10, 10), global(162, 50)}, [&] { desc.TrackMouseDown(Point{160, 40}, 0); });
    ASSERT_EQ(desc.hits.size(), before + 1) << "out and back in, released inside";
    EXPECT_EQ(desc.hits.back().first, button->Index() + 1);
}

// A press in the menu bar while a tool window runs tracks the menus and
// hands the choice to the window's descriptor.
class MenuDesc : public BrowserDesc {
public:
    bool MenuCommand(int16_t menu, int16_t item, uint16_t modifiers) override
    {
        // Noted first, then handed on, so the descriptor still behaves as it does without the
        // test.
        chosen.emplace_back(menu, item);
        return AWindowDesc::MenuCommand(menu, item, modifiers);
    }
    std::vector<std::pair<int16_t, int16_t>> chosen;
};

TEST_F(ToolWindowTest, AMenuChosenUnderAToolWindowGoesToItsDescriptor)
{
    WindowPtr window = NewWindow();
    MenuDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    TbShowWindow(window);
    // The fixture runs without a menu bar; this test needs one for the press to land in, and takes
    // it away at its end.
    TbSetMenuBarHeight(20);
    Handle list = TbNewHandleClear(kTbMenuListHeader);
    TbSetMenuBarList(list);
    MenuHandle menu = TbNewMenu(128, reinterpret_cast<const unsigned char*>("\x04" "Tool"));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x05" "First"), 0, 0, 0, 0));
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x06" "Second"), 0, 0, 0, 0));
    ASSERT_EQ(TbInsertMenu(menu, kTbInsertAtEnd), kTbNoErr);
    const Rect title = TbMenuTitleRect(1);
    // The open menu's place is worked out beforehand, hanging from the bottom left of its title,
    // so that the release can be aimed at the second item.
    TbMenuLevel level;
    level.menu = menu;
    level.bounds = TbMenuBounds(menu, Point{title.bottom, title.left});
    const Rect second = TbMenuItemRect(level, 2);
    // The whole gesture is posted in advance, because the dispatch below tracks the menu and
    // returns after the release. The press at row 10 is inside the bar's 20.
    fFrame->PostMouseButton((title.left + title.right) / 2, 10, true);
    fFrame->PostMouseMove((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    fFrame->PostMouseButton((second.left + second.right) / 2, (second.top + second.bottom) / 2, false);
    TbPumpInput(0);
    TbEventRecord down{};
    // Takes just the press, as the program's event loop would; the tracking finds the rest of the
    // gesture for itself.
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &down));
    desc.EventHandler()->DispatchEvent(&down, &desc);
    EXPECT_EQ(desc.chosen, (std::vector<std::pair<int16_t, int16_t>>{{128, 2}}));
    // The list is unhooked from the toolbox before the menu and the list itself are disposed, so
    // the menu bar does not refer to freed memory.
    TbSetMenuBarList(nullptr);
    TbDisposeMenu(menu);
    TbDisposeHandle(list);
    TbSetMenuBarHeight(0);
}

TEST_F(ToolWindowTest, ViewRectanglesFlagsAndScrollers)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    AView* user = desc.GetItem(2);
    Rect focus{};
    user->GetFocusRect(&focus);
    // Without scrollers the focus ring stands 5 pixels outside the view.
    EXPECT_EQ(focus.top, user->Bounds().top - 5);
    EXPECT_EQ(focus.right, user->Bounds().right + 5);
    int32_t index = -1;
    auto* vertical = static_cast<AScrollerView*>(desc.NewScroller(Rect{30, 348, 206, 364}, true, 0, 3, &index));
    auto* horizontal = static_cast<AScrollerView*>(desc.NewScroller(Rect{206, 12, 222, 348}, true, 0, 3, &index));
    (void)user->AttachVScroller(vertical);   // a view without a scroller scrolls by keys
    (void)user->AttachHScroller(horizontal);   // a view without a scroller scrolls by keys
    user->GetFocusRect(&focus);
    // With a scroller on the side, the ring goes around it as well: 16 pixels for the bar and 5
    // for the margin make 21.
    EXPECT_EQ(focus.bottom, user->Bounds().bottom + 21);
    EXPECT_EQ(focus.right, user->Bounds().right + 21);

    // The arrows stop at the range's ends; a thumb move is cut to it; the
    // view's keys drive its vertical scroller.
    vertical->Scroll(kScrollUpArrow, 0);
    // The range is 0 to 3 and the value is at 0, so the up arrow has nowhere to go.
    EXPECT_EQ(vertical->GetValue(), 0);
    vertical->Scroll(kScrollThumb, 100);
    // 100 is cut to the end of the range, 3, where the down arrow then stays.
    EXPECT_EQ(vertical->GetValue(), 3);
    vertical->Scroll(kScrollDownArrow, 0);
    EXPECT_EQ(vertical->GetValue(), 3);
    // 1 is the character code of the Home key: the value goes from 3 to 0.
    EXPECT_TRUE(user->KeyDown(1, 0));
    EXPECT_EQ(vertical->GetValue(), 0);
    EXPECT_FALSE(desc.GetItem(1)->KeyDown(1, 0)) << "no scroller, no key";

    user->SetActive(false, false);
    // The point lies inside the view, so it is the inactive state that makes the hit fail.
    EXPECT_FALSE(user->HitTest(Point{40, 40}));
    int16_t font = 0;
    int16_t size = 0;
    uint8_t style = 0;
    user->GetFont(&font, &size, &style);
    // Asks for a new size and a new style together, to show that just the style is taken.
    user->SetFont(font, int16_t(size + 10), 1);
    int16_t after = 0;
    // A null pointer is allowed for a value that is not wanted.
    user->GetFont(nullptr, &after, &style);
    EXPECT_EQ(after, size) << "the size stays";
    EXPECT_EQ(style, 1);

    // A splitter keeps 5 pixels across its length.
    std::unique_ptr<AView> slider(NewRegisteredView(ToolCode("eSEP")));
    ASSERT_GE(slider->Init(&desc, Rect{10, 10, 30, 110}, true, nullptr, nullptr, -1), 0);
    // Wider than high, so it runs across, and its height of 20 is brought down to 5.
    EXPECT_EQ(slider->Bounds().bottom - slider->Bounds().top, 5);
    (void)slider.release();   // the window's list holds it
}

TEST_F(ToolWindowTest, ThePropertyMenuGetsItsSubmenusMarksAndDecodesChoices)
{
    {
        // The handler has its own block so that its destructor has run before the check below that
        // its menus are gone.
        APropertyMenuHandler menu;
        menu.BuildFromStringList(700);
        ASSERT_NE(menu.MainMenu(), nullptr);
        ASSERT_EQ(TbCountMenuItems(menu.MainMenu()), 4);
        unsigned char text[256] = {};
        TbGetMenuItemText(menu.MainMenu(), 2, text);
        // Menu text is a Pascal string: the length in the first byte, the letters after it.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Size") << "shown without the marker";
        EXPECT_EQ(TbGetItemCmd(menu.MainMenu(), 2), kTbSubmenuKey);
        ASSERT_NE(menu.SizeMenu(), nullptr);
        // An item that opens a submenu keeps the submenu's ID in its mark, by the toolbox's
        // convention.
        EXPECT_EQ(TbGetItemMark(menu.MainMenu(), 2), TbGetMenuID(menu.SizeMenu()));
        ASSERT_NE(menu.StyleMenu(), nullptr);
        ASSERT_NE(menu.AlignmentMenu(), nullptr);

        // The marks of the current settings, and the choices decoded.
        menu.CheckSize(14);
        // The size 14 is the fourth item of the size menu.
        EXPECT_NE(TbGetItemMark(menu.SizeMenu(), 4), 0);
        // Styles are bits, and bit n belongs to item n + 2: 1 marks item 2, 4 marks item 4, and
        // the unset 2 leaves item 3 without a mark.
        menu.CheckStyle(1 | 4);
        EXPECT_NE(TbGetItemMark(menu.StyleMenu(), 2), 0);
        EXPECT_EQ(TbGetItemMark(menu.StyleMenu(), 3), 0);
        EXPECT_NE(TbGetItemMark(menu.StyleMenu(), 4), 0);
        menu.CheckAlignment(10);
        EXPECT_NE(TbGetItemMark(menu.AlignmentMenu(), 2), 0);
        PropertyKind kind = PropertyKind::kNone;
        // Packs a choice the way the toolbox reports one: the menu's ID in the high 16 bits, the
        // item in the low 16.
        const auto choice = [](MenuHandle m, int16_t item) { return (int32_t(TbGetMenuID(m)) << 16) | item; };
        // A size is decoded to the size itself, 18, not to its item number.
        EXPECT_EQ(menu.Decode(choice(menu.SizeMenu(), 5), &kind), 18);
        EXPECT_EQ(kind, PropertyKind::kSize);
        EXPECT_EQ(menu.Decode(choice(menu.StyleMenu(), 2), &kind), -2) << "a marked style answers negative";
        EXPECT_EQ(kind, PropertyKind::kStyle);
        EXPECT_EQ(menu.Decode(choice(menu.StyleMenu(), 3), &kind), 3);
        EXPECT_EQ(menu.Decode(choice(menu.AlignmentMenu(), 4), &kind), 4);
        EXPECT_EQ(kind, PropertyKind::kAlignment);
        // A choice outside the three submenus comes back unchanged, with the kind "none", so the
        // caller can handle it.
        EXPECT_EQ(menu.Decode(choice(menu.MainMenu(), 1), &kind), choice(menu.MainMenu(), 1));
        EXPECT_EQ(kind, PropertyKind::kNone);
    }
    // The menus went with the handler; a list whose first item is empty
    // gives an empty menu.
    EXPECT_EQ(TbGetMenuHandle(3), nullptr);
    APropertyMenuHandler empty;
    empty.BuildFromStringList(32000);
    EXPECT_EQ(TbCountMenuItems(empty.MainMenu()), 0);
    const unsigned char marker[] = "\x05>Size";
    // The length is at 0 and the marker at 1, so the name starts at 2.
    EXPECT_EQ(APropertyMenuHandler::FindMarkerName(marker), 2);
}

TEST_F(ToolWindowTest, ADragFromATreeListDropsItsSelectedNameIntoAnEditText)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    auto* list = static_cast<ATreeListView*>(desc.ReplaceView(2, ToolCode("LsTV")));
    ASSERT_NE(list, nullptr);
    const std::string name = "Customers";
    TreeItemInfo info;
    // The record points into the string without owning it, so the string has to outlive the
    // insertion.
    info.text = const_cast<char*>(name.data());
    info.textLength = int16_t(name.size());
    const int32_t item = list->Tree()->InsertItem(kNoTreeItem, kNoTreeItem, info);
    // 31 is the code of the down arrow; with nothing selected it selects the first item, which is
    // the one just inserted.
    ASSERT_TRUE(list->Tree()->KeyDown(31, 0, 0));
    ASSERT_EQ(list->GetSelectedItem(), item);
    int32_t index = -1;
    auto* edit = static_cast<ATextEditView*>(desc.NewEditText(Rect{210, 200, 226, 340}, true, nullptr, &index));
    ASSERT_NE(edit, nullptr);
    // The rectangle asked for is 16 high, but the field takes the height of one line of its font.
    EXPECT_EQ(edit->Bounds().bottom - edit->Bounds().top, edit->Record()->lineHeight)
        << "a whole number of lines high";

    AEventHandler* handler = desc.EventHandler();
    // Starts the drag directly, without a mouse press; the window captures the mouse until the
    // drop.
    handler->BeginDrag(Point{40, 60}, list);
    EXPECT_TRUE(handler->Dragging());
    EXPECT_TRUE(desc.CaptureFlag());
    // True means that the drag's picture was moved. The same point, or one outside the window,
    // must leave it as it is.
    EXPECT_TRUE(handler->DragMoved(Point{100, 60}));
    EXPECT_FALSE(handler->DragMoved(Point{100, 60})) << "the same point again draws nothing";
    EXPECT_FALSE(handler->DragMoved(Point{-5, 60})) << "outside the window nothing moves";
    // 218, 250 lies inside the edit text's 210 to 226 by 200 to 340.
    handler->Drop(Point{218, 250});
    EXPECT_FALSE(handler->Dragging());
    // The drop clears the drag, its items and the capture, so that the next one starts empty.
    EXPECT_EQ(handler->DragCount(), 0);
    EXPECT_FALSE(desc.CaptureFlag());
    EXPECT_EQ(edit->Text(), name);

    // A drop on a view that takes nothing (the static text) changes nothing.
    handler->BeginDrag(Point{40, 60}, list);
    handler->Drop(Point{16, 20});
    EXPECT_EQ(edit->Text(), name);

    // The edit text's keys: Left at the start beeps and keeps the caret;
    // Tab, Return and Escape are the window's.
    edit->SetText("ab");
    TbTextEditSetSelect(0, 0, edit->Record());
    // 28 is the left arrow. It answers true although the caret can't move: the field has used the
    // key, and the window must not act on it.
    EXPECT_TRUE(edit->KeyDown(28, 0));
    EXPECT_EQ(edit->Record()->selStart, 0);
    // The down arrow in the last line takes the caret to the end of the text, 2.
    EXPECT_TRUE(edit->KeyDown(31, 0));
    EXPECT_EQ(edit->Record()->selStart, 2);
    // False hands the key on to the window, which uses it for the focus or to end itself; 3 is the
    // Enter key.
    for (const uint8_t key : {uint8_t(9), uint8_t(13), uint8_t(27), uint8_t(3)})
        EXPECT_FALSE(edit->KeyDown(key, 0));
    // The window's edit commands reach the focused text through the clipboard.
    ASSERT_TRUE(desc.SetFocus(edit));
    // Selects the "a" of "ab": the cut leaves "b", and the paste with the caret after it gives
    // "ba".
    TbTextEditSetSelect(0, 1, edit->Record());
    EXPECT_TRUE(desc.Cut());
    EXPECT_EQ(edit->Text(), "b");
    TbTextEditSetSelect(1, 1, edit->Record());
    EXPECT_TRUE(desc.Paste());
    EXPECT_EQ(edit->Text(), "ba");
    EXPECT_TRUE(desc.SelectAll());
    EXPECT_TRUE(desc.Clear());
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(ToolWindowTest, APictureButtonHitsOnAReleaseInsideAndASplitterMovesOnItsRelease)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    std::unique_ptr<AView> made(NewRegisteredView(ToolCode("Pixb")));
    // The plain pointer is taken first, as the unique_ptr gives the view up once the window holds
    // it.
    auto* button = static_cast<APixButtonView*>(made.get());
    const std::string title;
    ASSERT_GE(button->Init(&desc, Rect{100, 100, 300, 300}, true, &title, nullptr, -1), 0);
    // The state it leaves is what the test checks.
    (void)made.release();
    // A rectangle of 200 by 200 was asked for; the button sets its own size.
    EXPECT_EQ(button->Bounds().bottom - button->Bounds().top, 22);
    EXPECT_EQ(button->Bounds().right - button->Bounds().left, 22) << "without a title the icon's size";
    // Pressed, moved out and back, released inside: one hit.
    desc.TrackMouseDown(Point{110, 110}, 0);
    // Unlike the push button, this one does not wait for the release: it captures the mouse and
    // returns, and the test supplies the idle moves and the release itself.
    EXPECT_TRUE(desc.CaptureFlag());
    desc.MouseIdle(Point{50, 50});
    desc.MouseIdle(Point{110, 110});
    desc.EndMouseTracking(Point{110, 110}, 0);
    EXPECT_FALSE(desc.CaptureFlag());
    // ASSERT, because the next line reads the entry.
    ASSERT_EQ(desc.hits.size(), 1u);
    EXPECT_EQ(desc.hits[0].first, button->Index() + 1);
    // Released outside: no hit.
    desc.TrackMouseDown(Point{110, 110}, 0);
    // The release point alone decides, as no idle move came before it.
    desc.EndMouseTracking(Point{10, 10}, 0);
    EXPECT_EQ(desc.hits.size(), 1u);

    made.reset(NewRegisteredView(ToolCode("eSEP")));
    auto* slider = static_cast<ASliderView*>(made.get());
    ASSERT_GE(slider->Init(&desc, Rect{150, 10, 170, 200}, true, nullptr, nullptr, -1), 0);
    // The state it leaves is what the test checks.
    (void)made.release();
    // 190 wide and 20 high as asked for, so it divides the window from top to bottom and moves up
    // and down.
    EXPECT_TRUE(slider->Horizontal());
    desc.TrackMouseDown(Point{152, 100}, 0);
    desc.MouseIdle(Point{172, 100});
    // Pressed at row 152 and released at 182, a way of 30: the top goes from 150 to 180. The idle
    // move to 172 does not shift the final place.
    desc.EndMouseTracking(Point{182, 100}, 0);
    EXPECT_EQ(slider->Bounds().top, 180);
    EXPECT_EQ(slider->Bounds().bottom, 185);
}

TEST_F(ToolWindowTest, WindowKindsIndexTheirCodesRouteToTheirHandlersAndRetagGroups)
{
    EXPECT_EQ(WindowKindIndex(ToolCode("PROC")), 0);
    // So 0 does not prove that a code is known: "PROC" itself has that index.
    EXPECT_EQ(WindowKindIndex(ToolCode("zzzz")), 0) << "an unknown code counts as the first kind";
    EXPECT_EQ(WindowKindIndex(ToolCode("TlKt")), 11);
    EXPECT_EQ(WindowKindIndex(ToolCode("CLIP")), 17);

    WindowPtr window = NewWindow();
    EXPECT_EQ(GetWindowKindCode(window), 0u);
    // Sets the kind and the group in one call; the retagging below changes the group and leaves
    // the kind.
    ASSERT_TRUE(SetWindowKindCodeWithValue(window, ToolCode("FORM"), ToolCode("USER")));
    EXPECT_TRUE(IsMainKindWindow(window));
    EXPECT_FALSE(SetWindowKindCode(reinterpret_cast<WindowPtr>(&fResources), ToolCode("FORM")))
        << "a window not in the list is ignored";
    // False changes the first code into the second, and true goes the other way, which brings the
    // group back.
    RetagWindowGroup(ToolCode("USER"), ToolCode("user"), false);
    EXPECT_EQ(GetWindowGroupCode(window), ToolCode("user"));
    RetagWindowGroup(ToolCode("USER"), ToolCode("user"), true);
    EXPECT_EQ(GetWindowGroupCode(window), ToolCode("USER"));

    // The toolkit's windows take their events through their kind's handler.
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    ASSERT_TRUE(SetWindowKindCode(window, ToolCode("TlKt")));
    EXPECT_FALSE(IsMainKindWindow(window));
    TbEventRecord escape = Key(27);
    bool handled = false;
    // A kind without a handler does nothing.
    (void)CallWindowKindHandler(kWindowKindEvent, &escape, window, nullptr, &handled);
    // The handler sets the flag when it has used the event; the result shows that the key went on
    // to the descriptor.
    EXPECT_TRUE(handled);
    EXPECT_EQ(desc.Result(), kToolWindowCancelled);
    // A kind without a handler is never called.
    ASSERT_TRUE(SetWindowKindCode(window, ToolCode("USER")));
    // A kind without a handler does nothing.
    (void)CallWindowKindHandler(kWindowKindEvent, &escape, window, nullptr, &handled);
    // The flag was still true from the call before, so the call must have cleared it.
    EXPECT_FALSE(handled);
    // The predicate accepts whatever it is given, so the window answered is the first one
    // searched.
    EXPECT_EQ(FindWindowByPredicate([](WindowPtr, void*) { return true; }, nullptr), window);
    TbDisposeWindow(window);
    EXPECT_EQ(GetWindowKindCode(window), 0u) << "the entry goes with the window";

    // A window whose title strip lies off the screen lands at 20, 50.
    WindowPtr off = CreateWindowFromRect(Rect{-400, -300, -200, -100}, true, nullptr, false, 0, 0, TbInFront(),
        false, 0);
    ASSERT_NE(off, nullptr);
    const Rect content = TbGetWindowContentRect(off);
    EXPECT_EQ(content.left, 20);
    EXPECT_EQ(content.top, 50);
    // The window is moved without being resized.
    EXPECT_EQ(content.right - content.left, 200);
    WindowPtr kept = CreateWindowFromRect(Rect{-1200, 10, -1000, 110}, true, nullptr, false, 0, 0, TbInFront(),
        false, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(TbGetWindowContentRect(kept).top, -1200) << "a top of -1000 or less is left";
}


TEST_F(ToolWindowTest, AnEditTextShowsTheIBeamAndBlinksItsCaretAndATreeListGivesItsItemsData)
{
    WindowPtr window = NewWindow();
    BrowserDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    int32_t index = -1;
    auto* edit = static_cast<ATextEditView*>(desc.NewEditText(Rect{100, 20, 116, 180}, true, nullptr, &index));
    ASSERT_NE(edit, nullptr);
    // Without this check two null cursors would compare equal below and the test would pass on
    // nothing.
    ASSERT_NE(TbGetCursor(kTbIBeamCursor), nullptr);
    // Starts from the arrow, so that the I-beam can come just from the call under test.
    TbSetArrowCursor();
    edit->AdjustCursor(Point{108, 40}, 0);
    EXPECT_EQ(TbCurrentCursor(), TbGetCursor(kTbIBeamCursor)) << "the I-beam over an edit text";

    // A caret time past since the last blink: the idle step blinks the
    // caret of a shown selection; a record whose selection is hidden does
    // not blink.
    TbTextEditRecord* te = edit->Record();
    // Sets the last blink one caret time back, so a blink is due at once and the test need not
    // wait.
    const auto due = [&] { te->caretTick = TbTickCount() - TbGetCaretTime(); };
    edit->SetEditActive(true);
    const bool shown = te->caretShown;
    due();
    EXPECT_TRUE(edit->Idle());
    // Compared with the state before and not with a fixed one, because activation decides whether
    // the caret begins shown.
    EXPECT_NE(te->caretShown, shown);
    due();
    EXPECT_TRUE(edit->Idle());
    EXPECT_EQ(te->caretShown, shown);
    edit->SetEditActive(false);
    const bool hidden = te->caretShown;
    due();
    EXPECT_TRUE(edit->Idle());
    // Idle still answers true, but the caret of an inactive field must not change even when a
    // blink is due.
    EXPECT_EQ(te->caretShown, hidden);

    // A tree list's selected item gives its data as 'fldI' (4 bytes, the
    // length left 0) and its text as 'text'; other types nothing.
    auto* list = static_cast<ATreeListView*>(desc.ReplaceView(2, ToolCode("LsTV")));
    ASSERT_NE(list, nullptr);
    const std::string name = "Invoices";
    TreeItemInfo info;
    info.text = const_cast<char*>(name.data());
    info.textLength = int16_t(name.size());
    info.data = 0x00070003;
    ASSERT_NE(list->Tree()->InsertItem(kNoTreeItem, kNoTreeItem, info), kNoTreeItem);
    ASSERT_TRUE(list->Tree()->KeyDown(31, 0, 0));
    char* data = nullptr;
    int32_t length = -1;
    // The data comes back in a block that the caller owns and has to dispose, as is done after
    // each successful call here.
    ASSERT_TRUE(list->GetDragData(ToolCode("fldI"), &data, &length));
    ASSERT_NE(data, nullptr);
    int32_t value = 0;
    std::memcpy(&value, data, 4);
    EXPECT_EQ(value, 0x00070003);
    EXPECT_EQ(length, 0);
    TbDisposePtr(data);
    ASSERT_TRUE(list->GetDragData(ToolCode("text"), &data, &length));
    // Built with the length, since the block is not taken to end in a zero.
    EXPECT_EQ(std::string(data, size_t(length)), name);
    TbDisposePtr(data);
    EXPECT_FALSE(list->GetDragData(ToolCode("crit"), &data, &length));
}

TEST(ToolTreeListTest, AHeaderTitleWiderThanItsColumnEndsInThreePeriods)
{
    // Made without a window: fitting the title needs just the list's font.
    ATreeListView list(nullptr, 2, 2, true);
    const std::string title = "Tables and their fields";
    // Measured in the list's own font, so the limits below hold whatever font the machine
    // supplies.
    const int32_t full = ToolTextWidth(title, list.FontId(), list.FontSize(), list.FontStyle());
    EXPECT_EQ(list.HeaderTitle(title, full), title) << "a title that fits is whole";
    const std::string cut = list.HeaderTitle(title, full / 2);
    // At least one letter of the title has to stand before the three periods.
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // What stands before the periods must be the unchanged beginning of the title.
    EXPECT_EQ(title.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
    EXPECT_LE(ToolTextWidth(cut, list.FontId(), list.FontSize(), list.FontStyle()), full / 2);
    // The width leaves room for all 80 letters, so it is the limit on characters that cuts here.
    EXPECT_EQ(list.HeaderTitle(std::string(80, 'a'), 100000).size(), 63u) << "at most 63 characters";
    // With no width not even the periods are given.
    EXPECT_EQ(list.HeaderTitle(title, 0), "");
}

// A key with the command key that is a menu shortcut is the menu's choice
// for the descriptor; one that is none reaches the window as a key.
class KeyMenuDesc : public MenuDesc {
public:
    bool KeyDown(const TbEventRecord& event) override
    {
        // The low byte of the message is the character. The base class is not called, so keys are
        // just noted and cannot end the window.
        keys.push_back(uint8_t(event.message & 0xFF));
        return true;
    }
    std::vector<uint8_t> keys;
};

TEST_F(ToolWindowTest, ACommandKeyShortcutChoosesItsMenuAndAnotherCommandKeyIsAKey)
{
    WindowPtr window = NewWindow();
    KeyMenuDesc desc;
    ASSERT_EQ(desc.Init(window), 0);
    Handle list = TbNewHandleClear(kTbMenuListHeader);
    TbSetMenuBarList(list);
    MenuHandle menu = TbNewMenu(128, reinterpret_cast<const unsigned char*>("\x04" "Tool"));
    // 'K' is the item's command key.
    ASSERT_TRUE(TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x05" "First"), 0, 'K', 0, 0));
    ASSERT_EQ(TbInsertMenu(menu, kTbInsertAtEnd), kTbNoErr);
    const TbEventRecord shortcut = Key('K', kTbCommandKeyModifier);
    const TbEventRecord other = Key('J', kTbCommandKeyModifier);
    const TbEventRecord plain = Key('K');
    // The command key with a letter the menu knows becomes the choice 128, 1, and KeyDown is not
    // reached.
    desc.EventHandler()->DispatchEvent(&shortcut, &desc);
    EXPECT_EQ(desc.chosen, (std::vector<std::pair<int16_t, int16_t>>{{128, 1}}));
    EXPECT_TRUE(desc.keys.empty()) << "a shortcut is no key for the window";
    desc.EventHandler()->DispatchEvent(&other, &desc);
    desc.EventHandler()->DispatchEvent(&plain, &desc);
    EXPECT_EQ(desc.chosen.size(), 1u);
    // J has the command key but no menu item; K has an item but comes without the command key.
    // Both conditions are needed for a shortcut.
    EXPECT_EQ(desc.keys, (std::vector<uint8_t>{uint8_t('J'), uint8_t('K')}));
    TbSetMenuBarList(nullptr);
    TbDisposeMenu(menu);
    TbDisposeHandle(list);
}

} // namespace tool_window_test
