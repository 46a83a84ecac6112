// The editors' window and control utilities: the walks that pass over
// floating windows by owner or by kind, a window's title, a dimmed
// control drawn again only when its state changes, the grouped windows
// hidden at once, scroll bars placed beside a rectangle, controls printed
// into a port and known by their marker title, a press followed
// with no mouse to follow, and the icon box's button drawn within its
// rectangle (golden icon-box-buttons.png).
#include "app/dialogs/WindowUtilities.h"

#include "framework/ui/DrawingHelpers.h"

#include "app/dialogs/WindowKinds.h"

#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace window_utilities_test {

constexpr ImageTolerance kTolerance = {16, 0.0};

// A process that only waits, so that its number owns windows.
void Waits(void*)
{
    for (;;)
        YieldNow();
}

class WindowUtilitiesTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        SetShellWindowSystem(ToolboxWindowSystem());
        InitWindowKindTable();
    }
    void TearDown() override
    {
        TbDisposeAllWindows();
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }
    static WindowPtr Window(int32_t windowClass, int16_t process, int16_t toolboxKind = 0, intptr_t refCon = 0)
    {
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01W"),
            /*visible=*/true, 0, TbInFront(), false, refCon);
        RegisterWindow(windowClass, window, process, false);
        if (toolboxKind != 0)
            TbSetWindowKind(window, toolboxKind);
        return window;
    }
};

TEST_F(WindowUtilitiesTest, TheWalksPassOverFloatingWindowsByOwnerAndByKind)
{
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 2);
    WindowPtr document = Window(kWindowClassDocument, 2);
    WindowPtr dropDown = Window(kWindowClassFloating, 2, 14, -1111);
    WindowPtr ownFloating = Window(kWindowClassFloating, 0, 14, 7);
    WindowPtr otherFloating = Window(kWindowClassFloating, 2, 14, 7);
    ASSERT_EQ(CurrentProcessNumber(), 0);
    // In front: another process's floating window, then this one's.
    EXPECT_EQ(FirstVisibleWindowForProcess(), ownFloating);
    // The program's own floating windows are passed over, the drop-down
    // list's window is not.
    EXPECT_EQ(FirstVisibleLayerWindow(), dropDown);
    TbHideWindow(dropDown);
    EXPECT_EQ(FirstVisibleLayerWindow(), document);
    // None visible: the first window of the list.
    for (WindowPtr w : {document, ownFloating, otherFloating})
        TbHideWindow(w);
    EXPECT_EQ(FirstVisibleWindowForProcess(), TbGetWindowList());
    EXPECT_EQ(FirstVisibleLayerWindow(), TbGetWindowList());
}

int sDrawn = 0;
void CountDrawing(TbControlRecord*, void*)
{
    ++sDrawn;
}

TEST_F(WindowUtilitiesTest, TitlesDimmedControlsGroupsAndScrollBars)
{
    WindowPtr window = Window(kWindowClassDocument, 0);
    SetWindowTitle(window, reinterpret_cast<const unsigned char*>("\x05Names"));
    unsigned char title[256] = {};
    TbGetWindowTitle(window, title);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Names");

    sDrawn = 0;
    TbControlRecord* control = TbNewControl(Rect{0, 0, 20, 80}, nullptr, true, &CountDrawing, nullptr);
    ASSERT_NE(control, nullptr);
    SetControlDimmed(control, true);
    SetControlDimmed(control, true);
    EXPECT_EQ(control->hilite, kTbControlDimmed);
    SetControlDimmed(control, false);
    EXPECT_EQ(control->hilite, 0);
    EXPECT_EQ(sDrawn, 2) << "drawn again at each change only";
    SetControlDimmed(nullptr, true);

    // Scroll bars just right of and just below the rectangle.
    TbControlRecord* vertical = TbNewControl(Rect{}, nullptr, true, nullptr, nullptr);
    TbControlRecord* horizontal = TbNewControl(Rect{}, nullptr, true, nullptr, nullptr);
    const Rect kept = PlaceProcessScrollBars(window, Rect{10, 20, 60, 150}, vertical, horizontal);
    EXPECT_EQ(kept.right, 200 - kUtilityScrollBarWidth);
    EXPECT_EQ(kept.bottom, 100 - kUtilityScrollBarWidth);
    const Rect v = vertical->bounds;
    const Rect h = horizontal->bounds;
    EXPECT_EQ((std::vector<int16_t>{v.top, v.left, v.bottom, v.right}), (std::vector<int16_t>{9, 150, 61, 166}));
    EXPECT_EQ((std::vector<int16_t>{h.top, h.left, h.bottom, h.right}), (std::vector<int16_t>{60, 19, 76, 151}));
    TbDisposeControl(control);
    TbDisposeControl(vertical);
    TbDisposeControl(horizontal);

    // The grouped windows hidden at once, each marked hidden by its group.
    WindowPtr tools = Window(kWindowClassFloating, 0);
    ASSERT_TRUE(SetWindowKindCodeWithValue(tools, 0x50494323 /* 'PIC#' */, 0x464F524D /* 'FORM' */));
    HideGroupedWindows();
    EXPECT_FALSE(TbIsWindowVisible(tools));
    EXPECT_TRUE(IsWindowHiddenByGroup(tools));
    EXPECT_TRUE(TbIsWindowVisible(window)) << "a window of no group stays";
}

// The ports controls were drawn into.
std::vector<GrafPtr> sDrawnInto;
void RecordPort(TbControlRecord*, void*)
{
    sDrawnInto.push_back(TbGetPort());
}

// A control is printed into the port given (the current one put back
// after), or into the current one; a hidden control prints nothing. The
// marker title is the three bytes of the program's own scroll bars.
TEST_F(WindowUtilitiesTest, ControlsArePrintedIntoAPortAndKnownByTheirMarkerTitle)
{
    TbPortRecord current{};
    TbPortRecord target{};
    TbOpenPort(&target);
    TbOpenPort(&current);
    const unsigned char marker[] = {3, 0xC5, 0xB9, 0xBE};
    TbControlRecord* bar = TbNewControl(Rect{0, 0, 40, 16}, marker, true, &RecordPort, nullptr);
    TbControlRecord* button = TbNewControl(Rect{0, 0, 20, 80}, reinterpret_cast<const unsigned char*>("\x02OK"),
        true, &RecordPort, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(ControlHasMarkerTitle(bar));
    EXPECT_FALSE(ControlHasMarkerTitle(button));
    EXPECT_FALSE(ControlHasMarkerTitle(nullptr));

    sDrawnInto.clear();
    PrintNativeControlToPort(bar, &target);
    EXPECT_EQ(TbGetPort(), &current);
    PrintNativeControlToPort(bar, nullptr);
    TbSetControlVisibility(button, kTbControlHidden);
    PrintNativeControlToPort(button, &target);
    PrintNativeControlToPort(nullptr, &target);
    EXPECT_EQ(sDrawnInto, (std::vector<GrafPtr>{&target, &current}));
    TbDisposeControl(bar);
    TbDisposeControl(button);
    TbClosePort(&current);
    TbClosePort(&target);
}

TEST_F(WindowUtilitiesTest, TheFrontmostWindowIsTheFirstRegisteredVisibleOne)
{
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 1);
    EXPECT_FALSE(IsFrontmostWindow(nullptr)) << "no window at all";
    WindowPtr back = Window(kWindowClassDocument, 0);
    WindowPtr front = Window(kWindowClassDocument, 1);
    EXPECT_TRUE(IsFrontmostWindow(front));
    EXPECT_FALSE(IsFrontmostWindow(back));
    EXPECT_FALSE(IsFrontmostWindow(nullptr)) << "the front window is process 1's, the current process is 0";
    TbHideWindow(front);
    EXPECT_TRUE(IsFrontmostWindow(back));
    EXPECT_TRUE(IsFrontmostWindow(nullptr));
    // A window nobody registered, in front, is passed over.
    WindowPtr stray = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01S"),
        true, 0, TbInFront(), false, 0);
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(IsFrontmostWindow(back));
    // Growing without a mouse to follow changes nothing.
    TbResetInputState();
    TbEventRecord press{};
    press.what = kTbMouseDownEvent;
    press.where = Point{139, 239};
    EXPECT_FALSE(GrowWindowWithMouse(back, press, Rect{0, 0, 50, 80}));
}

TEST_F(WindowUtilitiesTest, APressWithNoMouseToFollowEndsWhereItBegan)
{
    TbResetInputState();
    const Rect rect{10, 10, 30, 60};
    EXPECT_TRUE(TrackRectWithInvert(Point{20, 20}, rect));
    EXPECT_FALSE(TrackRectWithInvert(Point{40, 20}, rect));
}

TEST(WindowUtilitiesDrawingTest, TheIconBoxButtonIsDrawnWithinItsRectangle)
{
    TbResetInputState();
    TbResetEventQueue();
    TbSetMenuBarHeight(0);
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(120, 80);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    WindowPtr window = TbNewWindow(nullptr, Rect{10, 10, 70, 110}, reinterpret_cast<const unsigned char*>("\x01I"),
        true, 0, TbInFront(), false, 0);
    ASSERT_NE(window, nullptr);
    TbSetPort(TbGetWindowPort(window));
    // In the system's button colours, as the program draws once its frame is set up.
    UseSystemButtonColors = 1;
    DrawIconBoxButton(Rect{10, 10, 40, 40}, false);
    DrawIconBoxButton(Rect{10, 50, 40, 80}, true);
    UseSystemButtonColors = 0;
    NativeBitmapRef bitmap = NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(window)));
    ASSERT_NE(bitmap, nullptr);
    const std::string name = "icon-box-buttons";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected) || !CompareWithImage(bitmap, expected, kTolerance.channelDelta).Within(kTolerance))
        ADD_FAILURE() << "the buttons differ from " << golden << "; see "
                      << WriteMismatch(bitmap, expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
    TbDisposeWindow(window);
    TbDisposeAllWindows();
    frame.reset();
    TbResetEventQueue();
    TbResetInputState();
    TbSetPort(nullptr);
}

} // namespace window_utilities_test
