// The trackers driven by scripted mouse input on the headless frame: a
// press taken from the event queue, then moves and a release posted before
// TrackObject follows them, as a user's hand would. Each case states what
// the press meant: the result, the value, whether it changed, where it was
// accepted and how the control was left.
#include "forms/appearance/VI_Tracker.h"

#include "LookTestSupport.h"
#include "forms/appearance/VI_ObjectOwner.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// An owner that accepts the form events it is given.
class EventOwner : public VI_ObjectOwner {
public:
    // The numbers index 64 bits in two words, so they must lie from 0 to 63: event 38 sets bit 6
    // of the second word.
    explicit EventOwner(std::vector<int32_t> events) : fEvents(std::move(events)) {}
    void GetEventMask(uint32_t* first, uint32_t* second) const override
    {
        uint32_t words[2] = {0, 0};
        for (int32_t e : fEvents)
            words[e / 32] |= 1u << (e % 32);
        *first = words[0];
        *second = words[1];
    }
    void Invalidate() override { ++invalidated; }
    // Counting the calls lets a test tell one capture of the background from a repaint at each
    // change of state.
    bool DrawBackground(VPainter& painter, const Rect& rect) override
    {
        painter.SetFillColor(0x0000FF);
        painter.FillRectXYWH(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
        ++backgrounds;
        return true;
    }
    int32_t invalidated = 0;
    int32_t backgrounds = 0;

private:
    std::vector<int32_t> fEvents;
};

// Plays whole mouse gestures into a headless frame and checks what tracking makes of them. Setup()
// describes the control, Press() queues the gesture and runs TrackObject to its end, and the test
// then reads the result, the value and the state left in the control. The frame, the event queue
// and the input state are shared by presses within a test, so Drain() must run between two of
// them. Owners are attached where a case depends on form events or on background drawing.
class TrackerTest : public LookTest {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        // Input state and queue are emptied before the frame is installed, so a press or button
        // from an earlier test cannot leak in.
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        TbSetPort(nullptr);
        fFrame = HeadlessFrame::Open(320, 240);
        // Stopping here keeps the next line from calling through a null frame.
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fPainter = NewPainter(320, 240);
    }
    void TearDown() override
    {
        // The long-press tests shorten this time, so it is put back for whatever runs next.
        TbSetDoubleClickTime(0);
        // The frame goes first; the queue and input state are cleared once it can post nothing
        // more.
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        LookTest::TearDown();
    }

    // Posts the press at the first point, moves through the others and,
    // unless held, releases at the last; then tracks from the press.
    bool Press(VIObj& ctl, const std::vector<Point>& path, bool hold = false)
    {
        // The path must hold at least one point, since its first is the press and its last the
        // release.
        const Point start = path.front();
        // Point stores v before h, but the frame's calls take h first.
        fFrame->PostMouseButton(start.h, start.v, true);
        for (size_t i = 1; i < path.size(); ++i)
            fFrame->PostMouseMove(path[i].h, path[i].v);
        if (!hold)
            fFrame->PostMouseButton(path.back().h, path.back().v, false);
        TbEventRecord event{};
        // Only the press is taken from the queue here. The moves and the release stay waiting for
        // TrackObject, so the gesture needs no second thread.
        EXPECT_TRUE(TbWaitNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event, 60, nullptr));
        return TrackObject(*fPainter, ctl, event.where, Look2000());
    }

    // Takes whatever input a press left unread, and lets the button go.
    void Drain()
    {
        // Input still in the frame is pumped into the queue first and thrown away there; flushing
        // first would leave the frame's part for the next press.
        while (fFrame->CountPendingInput() > 0)
            TbPumpInput(0);
        TbFlushEvents(0xFFFF, 0);
        TbResetInputState();
    }

    static void Setup(VIObj& ctl, int16_t part, uint8_t kind, const char* title, int32_t value, uint8_t flags)
    {
        ctl.desc.partCode = part;
        ctl.desc.kind = kind;
        // The standard control spans 20 to 60 down and 20 to 140 across, so it is 120 by 40
        // pixels.
        ctl.desc.bounds = Rect{20, 20, 60, 140};
        ctl.UpdateGeometry();
        // A null title leaves the control untitled, which the tab control and the pair with labels
        // from a resource need.
        if (title != nullptr)
            ctl.SetTitleCString(title);
        ctl.desc.value = value;
        ctl.desc.flags = flags;
        // Negative colour codes are resolved by the look instead of being taken as plain colours.
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VOffscreenPainter> fPainter;
};

// The points give v, then h. The first two lie within the standard bounds, and the third is below
// and to the right of them.
constexpr Point kInside{30, 40};
constexpr Point kInside2{40, 100};
constexpr Point kOutside{100, 200};

TEST_F(TrackerTest, PressesMeanWhatTheirControlSays)
{
    struct Case {
        const char* name;
        int16_t part;
        uint8_t kind;
        int32_t value;
        uint8_t flags;
        std::vector<Point> path;
        bool result;
        // The expected state after the press: value2 is the value left behind, and the fields
        // below it match the control's own.
        int32_t value2;
        int32_t changed;
        int16_t accepted;
        int32_t hilite;
    };
    const uint8_t on = kFlagEnabled;
    // Where the button is released decides, not the way there: out and back in still counts. A
    // three-state box goes from 1 to 2 and from 2 to 0. A push button keeps its value and reports
    // the press through changed.
    const std::vector<Case> cases = {
        {"check box released inside", kPartCheckBox, kKindCheckBox, 0, on, {kInside, kInside2}, true, 1, 1, 1,
            kHiliteActivated},
        {"check box released outside", kPartCheckBox, kKindCheckBox, 0, on, {kInside, kOutside}, false, 0, 0, 0,
            kHiliteNormal},
        {"check box out and back in", kPartCheckBox, kKindCheckBox, 1, on, {kInside, kOutside, kInside2}, true, 0,
            1, 1, kHiliteActivated},
        {"three-state from mixed", kPartCheckBox, kKindCheckBox, 2, on | kFlagThreeState, {kInside}, true, 0, 1, 1,
            kHiliteActivated},
        {"three-state from checked", kPartCheckBox, kKindCheckBox, 1, on | kFlagThreeState, {kInside}, true, 2, 1,
            1, kHiliteActivated},
        {"radio button", kPartRadioButton, kKindRadioButton, 0, on, {kInside}, true, 1, 1, 1, kHiliteActivated},
        {"push button out and in", kPartPushButton, kKindPushButton, 0, on, {kInside, kOutside, kInside2}, true, 0,
            1, 1, kHiliteActivated},
        {"push button released outside", kPartPushButton, kKindPushButton, 0, on, {kInside, kOutside}, false, 0, 0,
            0, kHiliteNormal},
        {"splitter does not track", kPartSplitter, kKindSplitter, 0, on, {kInside}, false, 0, 0, 0,
            kHiliteNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VIObj ctl;
        Setup(ctl, c.part, c.kind, "Choice", c.value, c.flags);
        EXPECT_EQ(Press(ctl, c.path), c.result);
        EXPECT_EQ(ctl.desc.value, c.value2);
        EXPECT_EQ(ctl.desc.changed, c.changed);
        EXPECT_EQ(ctl.accepted, c.accepted);
        EXPECT_EQ(ctl.hiliteState, c.hilite);
        // A control that does not track, such as the splitter, leaves its release unread, and the
        // next case would otherwise meet it.
        Drain();
    }
}

TEST_F(TrackerTest, ButtonGridFollowsTheCellUnderTheMouse)
{
    // A 3 x 2 grid over 120 x 40 pixels: cells of 40 x 20.
    VIObj ctl;
    // The title gives columns, then rows, and the value is the chosen cell, counted from 1 along
    // the rows. The press at h 70, v 30 hits column two of row one, cell 2.
    Setup(ctl, kPartButtonGrid, kKindButtonGrid, "3;2", 2, kFlagEnabled);
    EXPECT_FALSE(Press(ctl, {Point{30, 70}, Point{45, 130}, kOutside})) << "dragged out of the grid";
    Drain();
    // Leaving the grid cancels the press, so the cell chosen before stays and no change is
    // reported.
    EXPECT_EQ(ctl.desc.value, 2);
    EXPECT_EQ(ctl.desc.changed, 0);
    // At h 130, v 45 the mouse is in column three of row two, which is cell 3 + 3 = 6.
    EXPECT_TRUE(Press(ctl, {Point{30, 70}, Point{45, 130}}));
    EXPECT_EQ(ctl.desc.value, 6) << "the bottom-right cell";
    EXPECT_EQ(ctl.desc.changed, 1);
}

TEST_F(TrackerTest, TabControlPicksAnEnabledTabAtOnce)
{
    VIObj ctl;
    Setup(ctl, kPartTabControl, kKindTabControl, nullptr, 0, kFlagEnabled);
    ctl.desc.bounds = Rect{20, 20, 120, 300};
    // Setup() worked out the geometry for the smaller bounds, so it has to be done again after
    // they change.
    ctl.UpdateGeometry();
    auto* tabs = new VI_TabInfoBlock(3);
    const unsigned char* labels[] = {reinterpret_cast<const unsigned char*>("\x03One"),
        reinterpret_cast<const unsigned char*>("\x03Two"), reinterpret_cast<const unsigned char*>("\x05Three")};
    for (int32_t i = 0; i < 3; ++i)
        tabs->SetTab(i, labels[i], i == 0, i != 2);
    ctl.AdoptTabInfo(tabs);
    fPainter->SetFontSize(12, false);
    Rect second{};
    // This point misses the row, but the search also lays the tabs out, so their rectangles can be
    // read from here on.
    ASSERT_EQ(FindTab(*fPainter, ctl, Point{0, 0}, nullptr), -1);
    const VI_TabRecord* two = tabs->GetTab(1);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(FindTab(*fPainter, ctl, Point{int16_t(two->rect.top + 5), int16_t(two->rect.left + 5)}, &second), 1);
    const Point onTwo{int16_t(second.top + 5), int16_t(second.left + 5)};
    EXPECT_TRUE(Press(ctl, {onTwo}));
    EXPECT_EQ(ctl.desc.changed, 1);
    EXPECT_EQ(tabs->selected, 1);
    Drain();
    const VI_TabRecord* three = tabs->GetTab(2);
    const Point onThree{int16_t(three->rect.top + 5), int16_t(three->rect.left + 5)};
    // Tracking returns true even though nothing was chosen; changed at -1 is what tells this press
    // from a real choice.
    EXPECT_TRUE(Press(ctl, {onThree}));
    EXPECT_EQ(ctl.desc.changed, -1) << "a disabled tab is not chosen";
    EXPECT_EQ(tabs->selected, 1);
}

TEST_F(TrackerTest, ArrowPartOfABevelButtonReportsItsClickOnlyWhenAsked)
{
    // Pop-up kind 2 with style 3: the arrow part is the right 11 pixels.
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "event 38 enabled" : "event 38 not enabled");
        // The owner is declared before the control and so outlives it, which matters because the
        // control keeps a plain pointer to it.
        EventOwner owner(asked ? std::vector<int32_t>{kFormEventArrowClick} : std::vector<int32_t>{});
        VIObj ctl;
        // Counted from 1, the seventh field is the style, here 3, and the eleventh is the pop-up
        // kind, here 2.
        Setup(ctl, kPartBevelButton, kKindBevelButton, "Menu;;;5;1;0;3;10;10;0;2", 0, kFlagEnabled);
        ctl.owner = &owner;
        // The control ends at 140, so the arrow part starts at 129 and h 135 falls inside it.
        const Point onArrow{30, 135};
        // The release is outside on purpose. With the event enabled the arrow part is accepted
        // regardless; without it the press is tracked like an ordinary one and comes to nothing.
        const bool result = Press(ctl, {onArrow, kOutside});
        EXPECT_EQ(ctl.accepted, asked ? kAcceptedPopupPart : kAcceptedOutside);
        EXPECT_EQ(ctl.hiliteState, asked ? kHilitePopupPressed : kHiliteNormal);
        EXPECT_EQ(result, asked);
        Drain();
    }
}

TEST_F(TrackerTest, ATrackedBevelButtonRedrawsOverTheBackgroundItCaptured)
{
    EventOwner owner({});
    VIObj ctl;
    Setup(ctl, kPartBevelButton, kKindBevelButton, "Go;;;5;1;0;2;10;10;0;0", 0, kFlagEnabled);
    ctl.owner = &owner;
    // Leaving and returning makes the button change its look while tracked, yet the owner's
    // background is asked for once.
    EXPECT_TRUE(Press(ctl, {kInside, kOutside, kInside2}));
    EXPECT_EQ(owner.backgrounds, 1) << "captured once, before tracking";
    // The captured background is still held by the control after tracking, together with the
    // rectangle it was taken from.
    ASSERT_NE(ctl.savedBackground, nullptr);
    EXPECT_EQ(ctl.desc.savedBackgroundRect.left, ctl.desc.bounds.left);
    EXPECT_EQ(owner.invalidated, 1) << "drawn again normally afterwards";
    EXPECT_EQ(ctl.hiliteState, kHiliteActivated);
}

TEST_F(TrackerTest, LongPressEndsTrackingByItself)
{
    // A short double-click time makes the long press come quickly, so the test does not wait long.
    TbSetDoubleClickTime(2);
    EventOwner owner({kFormEventLongClick});
    VIObj ctl;
    Setup(ctl, kPartPushButton, kKindPushButton, "Hold", 0, kFlagEnabled);
    ctl.owner = &owner;
    // No release is posted, so tracking can end here only through the long press, which needs its
    // event enabled by the owner.
    EXPECT_TRUE(Press(ctl, {kInside}, /*hold=*/true));
    EXPECT_EQ(ctl.pressKind, kPressLong);
    // The button was not released, so the control stays drawn as pressed instead of activated.
    EXPECT_EQ(ctl.hiliteState, kHilitePressed);
    EXPECT_EQ(ctl.accepted, kAcceptedInside);
}

TEST_F(TrackerTest, MovingThreePixelsDisablesTheLongPress)
{
    TbSetDoubleClickTime(2);
    EventOwner owner({kFormEventLongClick});
    VIObj ctl;
    Setup(ctl, kPartPushButton, kKindPushButton, "Hold", 0, kFlagEnabled);
    ctl.owner = &owner;
    // The move is sideways from h 40 to 43 and stays inside the control, so the press itself
    // remains valid.
    const Point moved{kInside.v, int16_t(kInside.h + 3)};
    std::vector<Point> path = {kInside, moved};
    // The repeated points keep the press going over further moves before the release; it must
    // still end as an ordinary one.
    for (int32_t i = 0; i < 12; ++i)
        path.push_back(moved);
    EXPECT_TRUE(Press(ctl, path));
    EXPECT_EQ(ctl.pressKind, kPressOrdinary);
    EXPECT_EQ(ctl.hiliteState, kHiliteActivated);
}

TEST_F(TrackerTest, BooleanPairChoosesTheButtonPressed)
{
    VIObj ctl;
    Setup(ctl, kPartBooleanPair, kKindField, "Yes;No", 1, kFlagEnabled);
    // The pair is 240 pixels wide, so h 25 falls on its first button and h 230 on its second.
    ctl.desc.bounds = Rect{20, 20, 40, 260};
    ctl.UpdateGeometry();
    EXPECT_TRUE(Press(ctl, {Point{30, 230}}));
    EXPECT_EQ(ctl.desc.value, 0) << "the second button stands for false";
    Drain();
    EXPECT_TRUE(Press(ctl, {Point{30, 25}}));
    EXPECT_EQ(ctl.desc.value, 1);
    // Tracking one button works on the pair's own description for a while, so its part code,
    // bounds and focus flag must be as before afterwards.
    EXPECT_EQ(ctl.desc.partCode, kPartBooleanPair);
    EXPECT_EQ(ctl.desc.bounds.right, 260) << "the bounds come back";
    EXPECT_EQ(ctl.desc.flags & kFlagFocused, 0) << "an unfocused pair stays unfocused";
    Drain();
    // The same press is repeated with focus set, because putting the flag back must restore its
    // earlier state, not simply clear it.
    ctl.desc.flags = kFlagEnabled | kFlagFocused;
    EXPECT_TRUE(Press(ctl, {Point{30, 230}}));
    EXPECT_EQ(ctl.desc.value, 0);
    EXPECT_NE(ctl.desc.flags & kFlagFocused, 0) << "a focused pair keeps its focus";
}

TEST_F(TrackerTest, AnUntitledBooleanPairTracksTheLabelsItShows)
{
    // The labels of an untitled pair come from string list 145.
    const std::string path = ::testing::TempDir() + "labels-" + std::to_string(getpid()) + ".rsr";
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    const int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0);
    // A string list is a two-byte count followed by strings with a length byte each: 2 + 5 + 6 =
    // 13 bytes.
    const uint8_t list[] = {0, 2, 4, 'T', 'r', 'u', 'e', 5, 'F', 'a', 'l', 's', 'e'};
    Handle h = TbNewHandle(sizeof list);
    std::memcpy(*h, list, sizeof list);
    const int16_t count = 2;
    // The count is written over in the machine's own byte order, while the strings are single
    // bytes and need no change.
    std::memcpy(*h, &count, 2);
    // The handle now belongs to the open resource file, so the test does not dispose of it.
    TbAddResource(h, FourCC("STR#"), 145, nullptr);
    VIObj ctl;
    Setup(ctl, kPartBooleanPair, kKindField, nullptr, 1, kFlagEnabled);
    ctl.desc.bounds = Rect{20, 20, 40, 260};
    ctl.UpdateGeometry();
    // Choosing the button that is already chosen still counts as an accepted press, though the
    // value stays the same.
    EXPECT_TRUE(Press(ctl, {Point{30, 25}}));
    EXPECT_EQ(ctl.desc.value, 1) << "the first button, already chosen, keeps true";
    Drain();
    EXPECT_TRUE(Press(ctl, {Point{30, 230}}));
    EXPECT_EQ(ctl.desc.value, 0) << "the second button stands for false";
    EXPECT_EQ(ctl.desc.partCode, kPartBooleanPair);
    // The resource file is closed before it is deleted, and its labels are no longer needed by
    // then.
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

} // namespace
