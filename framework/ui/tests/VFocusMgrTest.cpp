// Tests of the focus manager: the Tab cycle over a small frame tree (order
// of activation, frames that are not active or shown skipped, wrap-around),
// focus requests, listeners and their order of telling, deferred listener
// removal, frames going away, activation and the keys.
#include "framework/ui/VFocusMgr.h"

#include "framework/ui/FrameMessages.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VFocusMgrTest_local {

namespace {

// Collects events as short strings in the order they happen. The frames of a test share one Log,
// so a single comparison of Text checks the order between frames as well as the events of each; an
// empty log gives an empty string.
struct Log {
    std::vector<std::string> entries;
    void Add(const std::string& entry) { entries.push_back(entry); }
    std::string Text() const
    {
        std::string out;
        for (const std::string& entry : entries)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }
};

// Picks the messages a FocusArea hands to its manager. The first test is a numeric range, so any
// code given a value between the two ends is routed there too. kFrameMsgRemoving is named
// separately because the manager must hear of frames going away to drop them from its lists.
bool IsFocusCode(int32_t code)
{
    return (code >= kFrameMsgGetFocusManager && code <= kFrameMsgLostFocus) || code == kFrameMsgRemoving;
}

// A view that hands the focus messages of its subtree to its own manager,
// as a window or a plug-in area does.
class FocusArea : public VView {
public:
    // The manager is borrowed, not owned. It may be null, and the area then behaves like a plain
    // VView.
    FocusArea(VView* parent, VFocusMgr* manager)
        : VView(parent)
        , fManager(manager)
    {
    }
    // A focus message stops here even when the manager answers false; it is not passed on to the
    // parent. An outer manager therefore hears nothing of the focus inside a nested area, which
    // TabIntoNestedAreaDelegatesToItsManager builds on.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        if (fManager != nullptr && IsFocusCode(code))
            return fManager->HandleMessage(sender, code, data) ? 1 : 0;
        return VView::SendMessage(sender, code, data);
    }
    // Must outlive the area, because frames destroyed with it still report their removal through
    // SendMessage.
    VFocusMgr* fManager;
};

// Declared ahead because FocusFrame calls it, while its body needs the complete FocusFrame for the
// cast.
std::string NameOf(VFrame* frame);

// A frame that logs its focus events as "name:event".
class FocusFrame : public VFrame {
public:
    FocusFrame(VView* parent, std::string name, Log* log)
        : VFrame(parent, nullptr)
        , fName(std::move(name))
        , fLog(log)
    {
    }
    // Logs before calling the base, so this entry comes ahead of whatever the base call sets off.
    // That is why GainFocusDirectlyTakesItFromOldFrame expects c:gain before the listener's entry.
    void GainFocus() override
    {
        fLog->Add(fName + ":gain");
        VFrame::GainFocus();
    }
    // Also logs first: when called directly, the lose entry precedes the notification that the
    // base call leads to.
    void LoseFocus(VFrame* newFocus) override
    {
        fLog->Add(fName + ":lose>" + NameOf(newFocus));
        VFrame::LoseFocus(newFocus);
    }
    // Can withdraw from inside the call, while the manager is still going through its listeners,
    // to exercise removal at that moment.
    void OnFocusChanged(VFrame* oldFocus, VFrame* newFocus) override
    {
        fLog->Add(fName + ":told(" + NameOf(oldFocus) + "," + NameOf(newFocus) + ")");
        if (fStopListeningWhenTold)
            ListenToFocusChanges(false);
    }
    bool CanLoseFocus() const override { return fCanLose; }
    int16_t DoKey(const VKeySwitch& key) override
    {
        fLog->Add(fName + ":key" + std::to_string(key.GetKeyNumber()));
        return fKeyAnswer;
    }
    void Idle() override { fLog->Add(fName + ":idle"); }
    // Keeps the port that is current during the call, so a test can check afterwards that the
    // manager had switched to the window's port.
    void FocusedUpdate() override
    {
        fLog->Add(fName + ":update");
        fPortDuringUpdate = TbGetPort();
    }

    std::string fName;
    Log* fLog;
    bool fCanLose = true;
    bool fStopListeningWhenTold = false;
    // Not handled by default, so Tab passes through the frame and reaches the manager's own
    // cycling.
    int16_t fKeyAnswer = kKeyNotHandled;
    GrafPtr fPortDuringUpdate = nullptr;
};

// Gives "none" for null and "?" for a frame that is not a FocusFrame. The latter includes a
// FocusFrame whose own destructor has already run: the cast then sees only the base class, hence
// "?" in RemovingFocusedFrameClearsFocus.
std::string NameOf(VFrame* frame)
{
    auto* named = dynamic_cast<FocusFrame*>(frame);
    return frame == nullptr ? "none" : named != nullptr ? named->fName : "?";
}

VKeySwitch Key(int16_t number, bool shift = false)
{
    return VKeySwitch(0, number, false, false, shift);
}

// A window-like root with its manager and frames a, b, c, d, made active in
// the order c, a, d, b (so the Tab order is c a d b, not the tree order).
class FocusMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fManager = std::make_unique<VFocusMgr>(nullptr);
        fRoot = std::make_unique<FocusArea>(nullptr, fManager.get());
        // Creation order fixes the indices the tests use: F(0) is a, F(1) is b, F(2) is c and F(3)
        // is d.
        for (const char* name : {"a", "b", "c", "d"})
            fFrames.push_back(new FocusFrame(fRoot.get(), name, &fLog));
        for (int index : {2, 0, 3, 1})
            fFrames[index]->SetActive(true);
    }
    // The root goes first, while the manager still exists to receive the removal messages of the
    // frames. The window ports are reset because they are installed globally by one of the tests.
    void TearDown() override
    {
        fRoot.reset();
        fManager.reset();
        ResetFocusWindowPorts();
    }

    FocusFrame& F(int index) { return *fFrames[index]; }
    std::string Focused() const { return NameOf(fManager->GetFocused()); }
    // Concatenates the names in Tab order; CycleAt counts from 1, not 0.
    std::string CycleText() const
    {
        std::string out;
        for (int32_t index = 1; index <= fManager->CountCycle(); ++index)
            out += NameOf(fManager->CycleAt(index));
        return out;
    }

    Log fLog;
    std::unique_ptr<VFocusMgr> fManager;
    std::unique_ptr<FocusArea> fRoot;
    std::vector<FocusFrame*> fFrames;
};

TEST_F(FocusMgrTest, CycleFollowsActivationOrder)
{
    EXPECT_EQ(CycleText(), "cadb");
    // Deactivating takes a out of the cycle, and activating it again appends it at the end rather
    // than restoring its old place: cadb, cdb, cdba.
    F(0).SetActive(false);
    EXPECT_EQ(CycleText(), "cdb");
    F(0).SetActive(true);
    EXPECT_EQ(CycleText(), "cdba");
}

TEST_F(FocusMgrTest, TabWalksCycleAndWraps)
{
    std::vector<std::string> seen;
    // Five steps for four frames: the first Tab, with nothing focused, picks the head of the
    // cycle, and the fifth wraps from b back to c.
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(fManager->HandleKey(Key(kFocusTabKey), true), kFocusKeyHandled) << "step " << step;
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "a", "d", "b", "c"}));
    EXPECT_TRUE(F(2).IsFocused());
    EXPECT_FALSE(F(1).IsFocused());
}

TEST_F(FocusMgrTest, ShiftTabAlsoMovesForward)
{
    fManager->FocusNext(false);
    ASSERT_EQ(Focused(), "c");
    // In the cycle c a d b a backward step from c would wrap to b, so landing on a shows that
    // shift does not reverse the direction here.
    EXPECT_EQ(fManager->HandleKey(Key(kFocusTabKey, true), true), kFocusKeyHandled);
    EXPECT_EQ(Focused(), "a");
}

TEST_F(FocusMgrTest, SkipsFramesNotActiveOrNotShown)
{
    struct Case {
        const char* what;
        int index;
        void (*change)(FocusFrame&);
    };
    // Each case disables a, the frame right after c, so the next step has to pass over it and land
    // on d.
    const Case cases[] = {
        {"hidden", 0, [](FocusFrame& f) { f.SetHidden(true); }},
        {"invisible", 0, [](FocusFrame& f) { f.SetVisible(false); }},
        {"inactive", 0, [](FocusFrame& f) { f.SetActive(false); }},
    };
    for (const Case& c : cases) {
        // Rebuilds the fixture by hand for each case. fFrames must be emptied in between: SetUp
        // appends, so F(0) would otherwise still point to a frame destroyed with the old root.
        TearDown();
        fFrames.clear();
        SetUp();
        fManager->FocusNext(false);
        ASSERT_EQ(Focused(), "c") << c.what;
        c.change(F(c.index));
        fManager->FocusNext(false);
        EXPECT_EQ(Focused(), "d") << c.what;
    }
}

TEST_F(FocusMgrTest, NeverActiveFrameIsNotInCycle)
{
    new FocusFrame(fRoot.get(), "e", &fLog);
    // One step more than the four frames of the cycle, so a full round is seen without e.
    for (int step = 0; step < 5; ++step) {
        fManager->FocusNext(false);
        EXPECT_NE(Focused(), "e") << "step " << step;
    }
}

TEST_F(FocusMgrTest, TabWithOnlyFocusedFrameActiveKeepsFocus)
{
    for (int index : {0, 1, 3})
        F(index).SetActive(false);
    fManager->FocusNext(false);
    ASSERT_EQ(Focused(), "c");
    fLog.entries.clear();
    // With no other frame to go to, the key is reported as not handled and c is neither told to
    // lose nor to gain focus; the log holds only the key it was offered.
    EXPECT_EQ(fManager->HandleKey(Key(kFocusTabKey), true), kKeyNotHandled);
    EXPECT_EQ(Focused(), "c");
    EXPECT_EQ(fLog.Text(), "c:key9");
}

TEST_F(FocusMgrTest, TabWhenFocusedRefusesToLoseChangesNothing)
{
    fManager->FocusNext(false);
    F(2).fCanLose = false;
    EXPECT_EQ(fManager->HandleKey(Key(kFocusTabKey), true), kKeyNotHandled);
    EXPECT_EQ(Focused(), "c");
    EXPECT_FALSE(fManager->CanFocusLeave());
    // Even when Tab may leave the area, a refusal wins: the answer is not handled instead of one
    // of the leave codes, and c keeps the focus.
    EXPECT_EQ(fManager->HandleKey(Key(kFocusTabKey), false), kKeyNotHandled);
    EXPECT_EQ(Focused(), "c");
}

TEST_F(FocusMgrTest, MoveTellsListenersThenLoseThenGain)
{
    F(1).ListenToFocusChanges(true);
    F(3).ListenToFocusChanges(true);
    fManager->FocusNext(false);
    fLog.entries.clear();
    fManager->FocusNext(false);
    // Listeners are told first, in the order they registered, before either frame changes; then
    // the old frame loses and the new one gains.
    EXPECT_EQ(fLog.Text(), "b:told(c,a) d:told(c,a) c:lose>a a:gain");
    EXPECT_EQ(fManager->GetFocused(), &F(0));
    // Nothing here calls Activate; moving the focus is enough to make this manager the current
    // one.
    EXPECT_EQ(VFocusMgr::GetCurrent(), fManager.get());
}

TEST_F(FocusMgrTest, FocusRequest)
{
    F(1).ListenToFocusChanges(true);
    EXPECT_TRUE(F(3).TakeFocus());
    EXPECT_EQ(fLog.Text(), "b:told(none,d) d:gain");
    fLog.entries.clear();
    // Already focused: nothing more.
    EXPECT_FALSE(fManager->HandleMessage(&F(3), kFrameMsgRequestFocus, 0));
    EXPECT_EQ(fLog.Text(), "");
    // Refused when the focused frame keeps it.
    F(3).fCanLose = false;
    // The refusal comes before anyone is told, so the listener b logs nothing for a request that
    // fails.
    EXPECT_FALSE(F(0).TakeFocus());
    EXPECT_EQ(Focused(), "d");
    EXPECT_EQ(fLog.Text(), "");
    F(3).fCanLose = true;
    EXPECT_TRUE(F(0).TakeFocus());
    EXPECT_EQ(fLog.Text(), "b:told(d,a) d:lose>a a:gain");
    EXPECT_FALSE(F(3).IsFocused());
}

TEST_F(FocusMgrTest, GainFocusDirectlyTakesItFromOldFrame)
{
    F(1).ListenToFocusChanges(true);
    F(0).TakeFocus();
    fLog.entries.clear();
    // Goes straight to the frame instead of asking the manager. The manager learns of it from the
    // frame, then tells the listeners and takes the focus from a.
    F(2).GainFocus();
    EXPECT_EQ(fLog.Text(), "c:gain b:told(a,c) a:lose>c");
    EXPECT_EQ(Focused(), "c");
    EXPECT_FALSE(F(0).IsFocused());
}

TEST_F(FocusMgrTest, LostFocusClearsFocusedFrame)
{
    F(1).ListenToFocusChanges(true);
    F(0).TakeFocus();
    fLog.entries.clear();
    F(0).LoseFocus(nullptr);
    EXPECT_EQ(fLog.Text(), "a:lose>none b:told(a,none)");
    EXPECT_EQ(fManager->GetFocused(), nullptr);
    // A frame that is not focused changes nothing.
    fLog.entries.clear();
    // d logs its own call, but b is not told, because the manager ignores a loss reported by a
    // frame it does not hold as focused.
    F(3).LoseFocus(nullptr);
    EXPECT_EQ(fLog.Text(), "d:lose>none");
}

TEST_F(FocusMgrTest, ListenerWithdrawingWhileToldIsRemovedAfterwards)
{
    F(1).ListenToFocusChanges(true);
    F(3).ListenToFocusChanges(true);
    F(0).ListenToFocusChanges(true);
    F(1).fStopListeningWhenTold = true;
    // Called directly, so only listeners are told and no focus moves. b withdraws during its turn,
    // yet d and a after it must still be reached; afterwards two of the three listeners remain.
    fManager->NotifyFocusChange(nullptr, &F(2));
    EXPECT_EQ(fLog.Text(), "b:told(none,c) d:told(none,c) a:told(none,c)");
    EXPECT_FALSE(fManager->IsListener(&F(1)));
    EXPECT_EQ(fManager->CountListeners(), 2);
}

TEST_F(FocusMgrTest, ListenerWithdrawnByAnotherDuringNotificationIsSkipped)
{
    // b, told first, makes d withdraw: d is not told in this notification.
    class Withdrawer : public FocusFrame {
    public:
        using FocusFrame::FocusFrame;
        // Logs through the base first, then withdraws the other listener while the notification is
        // still running.
        void OnFocusChanged(VFrame* o, VFrame* n) override
        {
            FocusFrame::OnFocusChanged(o, n);
            if (fOther != nullptr)
                fOther->ListenToFocusChanges(false);
        }
        VFrame* fOther = nullptr;
    };
    auto* w = new Withdrawer(fRoot.get(), "w", &fLog);
    w->fOther = &F(3);
    // Registration order matters: w has to come before d so that d is withdrawn before its turn.
    w->ListenToFocusChanges(true);
    F(3).ListenToFocusChanges(true);
    fManager->NotifyFocusChange(nullptr, &F(0));
    EXPECT_EQ(fLog.Text(), "w:told(none,a)");
    EXPECT_FALSE(fManager->IsListener(&F(3)));
}

TEST_F(FocusMgrTest, RemovingFocusedFrameClearsFocus)
{
    F(1).ListenToFocusChanges(true);
    F(1).MakeDefault();
    F(0).TakeFocus();
    fLog.entries.clear();
    // Deleted directly while it has the focus. The listener is told, but a gets no lose call,
    // since it is already being destroyed.
    delete &F(0);
    EXPECT_EQ(fLog.Text(), "b:told(?,none)");
    EXPECT_EQ(fManager->GetFocused(), nullptr);
    EXPECT_EQ(CycleText(), "cdb");
    // The default frame and a listener going away.
    delete &F(1);
    // Deleting b alone clears three things: the default frame, the listener entry and its place in
    // the cycle.
    EXPECT_EQ(fManager->GetDefault(), nullptr);
    EXPECT_EQ(fManager->CountListeners(), 0);
    EXPECT_EQ(CycleText(), "cd");
    fFrames.clear();
}

TEST_F(FocusMgrTest, ReparentedFrameLeavesLists)
{
    F(3).ListenToFocusChanges(true);
    F(3).TakeFocus();
    VView other(nullptr);
    F(3).SetParent(&other);
    EXPECT_EQ(fManager->GetFocused(), nullptr);
    EXPECT_EQ(CycleText(), "cab");
    EXPECT_FALSE(fManager->IsListener(&F(3)));
    // Puts d back under the root before the local view goes out of scope, so d does not depend on
    // a parent that is about to be destroyed.
    F(3).SetParent(fRoot.get());
}

TEST_F(FocusMgrTest, DeactivateAndActivateMoveFocusToDefault)
{
    F(3).MakeDefault();
    F(1).ListenToFocusChanges(true);
    fManager->Activate();
    EXPECT_EQ(VFocusMgr::GetCurrent(), fManager.get());
    EXPECT_EQ(fLog.Text(), "b:told(none,d) d:gain");
    F(0).TakeFocus();
    fLog.entries.clear();
    // Deactivating also clears the focus, and here the listener is told before a loses it.
    fManager->Deactivate();
    EXPECT_EQ(VFocusMgr::GetCurrent(), nullptr);
    EXPECT_EQ(fLog.Text(), "b:told(a,none) a:lose>none");
    EXPECT_EQ(fManager->GetFocused(), nullptr);
    fLog.entries.clear();
    fManager->Activate();
    // The focus returns to the default frame d, not to a, which had it before deactivation.
    EXPECT_EQ(Focused(), "d");
    EXPECT_EQ(fLog.Text(), "b:told(none,d) d:gain");
}

TEST_F(FocusMgrTest, RestoreFocus)
{
    // Without default: the first frame of the cycle.
    fManager->RestoreFocus();
    EXPECT_EQ(Focused(), "c");
    // Nothing when a frame is focused.
    F(3).MakeDefault();
    // Having a default is not enough to move the focus: c keeps it, and d gets it only once
    // Deactivate has left nothing focused.
    fManager->RestoreFocus();
    EXPECT_EQ(Focused(), "c");
    fManager->Deactivate();
    fManager->RestoreFocus();
    EXPECT_EQ(Focused(), "d");
}

TEST_F(FocusMgrTest, KeysGoToFocusedFrameFirst)
{
    struct Case {
        int16_t keyNumber;
        int16_t frameAnswer;
        bool cycleInside;
        bool shift;
        int16_t expected;
        const char* focusedAfter;
    };
    // Shift matters only when Tab may leave the area: it then selects the backward instead of the
    // forward answer, and in both cases nothing stays focused.
    const Case cases[] = {
        {65, 0, true, false, 0, "c"},          // handled by the frame
        {65, kKeyNotHandled, true, false, kKeyNotHandled, "c"},
        {kFocusTabKey, 5, true, false, 5, "c"},  // the frame's own answer passed back
        {kFocusTabKey, kKeyNotHandled, true, false, kFocusKeyHandled, "a"},
        {kFocusTabKey, kKeyNotHandled, false, false, kFocusKeyLeaveForward, "none"},
        {kFocusTabKey, kKeyNotHandled, false, true, kFocusKeyLeaveBackward, "none"},
    };
    for (const Case& c : cases) {
        // Drops the focus left by the previous case, so each one starts with c taking it afresh.
        fManager->Deactivate();
        F(2).TakeFocus();
        F(2).fKeyAnswer = c.frameAnswer;
        EXPECT_EQ(fManager->HandleKey(Key(c.keyNumber, c.shift), c.cycleInside), c.expected)
            << "key " << c.keyNumber << " inside " << c.cycleInside << " shift " << c.shift;
        EXPECT_EQ(Focused(), c.focusedAfter) << "key " << c.keyNumber << " inside " << c.cycleInside;
    }
}

TEST_F(FocusMgrTest, KeyChainFollowsKeyLinks)
{
    F(2).SetKeyLink(&F(1));
    F(2).TakeFocus();
    fLog.entries.clear();
    EXPECT_EQ(fManager->HandleKey(Key(65), true), kKeyNotHandled);
    // c leaves the key unhandled, so it goes on to b through the link. As b does not handle it
    // either, the whole call answers not handled.
    EXPECT_EQ(fLog.Text(), "c:key65 b:key65");
}

TEST_F(FocusMgrTest, NoFocusedFrame)
{
    // Uses an ordinary key on purpose, since Tab with nothing focused would give the focus to c.
    EXPECT_EQ(fManager->HandleKey(Key(65), true), kKeyNotHandled);
    EXPECT_TRUE(fManager->CanFocusLeave());
    fManager->IdleFocused();
    fManager->UpdateFocused();
    EXPECT_EQ(fLog.Text(), "");
}

TEST_F(FocusMgrTest, IdleAndUpdateReachFocusedFrameInItsPort)
{
    // Static because the local class OnePort may not refer to automatic variables, and because the
    // installed ports object stays in use after the body ends, until TearDown resets it.
    static TbPortRecord windowPort = {};
    static TbPortRecord otherPort = {};
    TbOpenPort(&otherPort);
    TbOpenPort(&windowPort);
    windowPort.portRect = {0, 0, 20, 30};
    // Makes a different port current first, so the checks can see both the switch to the window's
    // port during the update and the return to this one afterwards.
    TbSetPort(&otherPort);
    struct OnePort final : FocusWindowPorts {
        TbPortRecord* WindowPort(VFrame&) override { return &windowPort; }
    };
    static OnePort ports;
    SetFocusWindowPorts(ports);

    F(0).TakeFocus();
    fLog.entries.clear();
    fManager->IdleFocused();
    fManager->UpdateFocused();
    EXPECT_EQ(fLog.Text(), "a:idle a:update");
    EXPECT_EQ(F(0).fPortDuringUpdate, &windowPort);
    EXPECT_EQ(TbGetPort(), &otherPort);
    // The clip must match portRect, whose fields run top, left, bottom, right: {0, 0, 20, 30}
    // gives bottom 20 and right 30.
    const Rect clip = TbRegionBounds(windowPort.clipRgn);
    EXPECT_EQ(clip.bottom, 20);
    EXPECT_EQ(clip.right, 30);
    TbClosePort(&windowPort);
    TbClosePort(&otherPort);
}

TEST_F(FocusMgrTest, DataMessages)
{
    VFocusMgr* manager = nullptr;
    EXPECT_EQ(F(0).GetFocusManager(), fManager.get());
    // For the messages that ask for something, the data argument carries the address where the
    // answer is stored.
    EXPECT_TRUE(fManager->HandleMessage(&F(0), kFrameMsgGetFocusManager, reinterpret_cast<intptr_t>(&manager)));
    EXPECT_EQ(manager, fManager.get());

    int32_t shares = 0;
    fManager->HandleMessage(nullptr, kFrameMsgShareFocusManager, 1);
    fManager->HandleMessage(nullptr, kFrameMsgShareFocusManager, 1);
    fManager->HandleMessage(nullptr, kFrameMsgShareFocusManager, 0);
    EXPECT_TRUE(fManager->HandleMessage(nullptr, kFrameMsgGetFocusShareCount, reinterpret_cast<intptr_t>(&shares)));
    // A manager starts with a share count of 1. Data 1 adds a share and data 0 removes one: 1 + 1
    // + 1 - 1 = 2.
    EXPECT_EQ(shares, 2);

    F(2).MakeDefault();
    EXPECT_EQ(F(0).GetDefaultFrame(), &F(2));
    F(1).TakeFocus();
    EXPECT_EQ(F(0).GetFocusedFrame(), &F(1));
    EXPECT_FALSE(fManager->HandleMessage(&F(0), kFrameMsgWindowActivated, 0));
    // A code the manager does not know is answered with false.
    EXPECT_FALSE(fManager->HandleMessage(&F(0), -1988, 0));
}

TEST_F(FocusMgrTest, MergeTakesOtherManagersLists)
{
    VFocusMgr other(nullptr);
    FocusArea otherRoot(nullptr, &other);
    auto* e = new FocusFrame(&otherRoot, "e", &fLog);
    e->SetActive(true);
    e->ListenToFocusChanges(true);
    // Leaves c d b, so the merged cycle shows e appended at the end.
    F(0).SetActive(false);
    EXPECT_TRUE(fManager->HandleMessage(nullptr, kFrameMsgMergeFocusManager, reinterpret_cast<intptr_t>(&other)));
    EXPECT_EQ(CycleText(), "cdbe");
    EXPECT_TRUE(fManager->IsListener(e));
    EXPECT_EQ(other.CountCycle(), 0);
    EXPECT_EQ(other.CountListeners(), 0);
    // Merging from itself changes nothing.
    EXPECT_TRUE(fManager->HandleMessage(nullptr, kFrameMsgMergeFocusManager,
        reinterpret_cast<intptr_t>(fManager.get())));
    EXPECT_EQ(CycleText(), "cdbe");
    // Lists are not owned: e must leave this manager before it is destroyed.
    fManager->HandleMessage(e, kFrameMsgRemoving, 0);
}

TEST_F(FocusMgrTest, TabIntoNestedAreaDelegatesToItsManager)
{
    VFocusMgr inner(nullptr);
    auto* area = new FocusArea(fRoot.get(), &inner);
    auto* x = new FocusFrame(area, "x", &fLog);
    auto* y = new FocusFrame(area, "y", &fLog);
    x->SetActive(true);
    y->SetActive(true);
    // The area hands this request to inner, so the outer manager does not learn of it and has to
    // be told by hand below.
    x->TakeFocus();
    // The outer manager's focused frame lies in the nested area.
    fManager->HandleMessage(x, kFrameMsgGainedFocus, 0);
    ASSERT_EQ(fManager->GetFocused(), x);
    // The outer manager finds its focused frame inside an area with a manager of its own and lets
    // that one advance, from x to y.
    fManager->FocusNext(false);
    EXPECT_EQ(inner.GetFocused(), y);
    // Done inside the test because inner is a local: left to TearDown, the area would be destroyed
    // after the manager its frames report to.
    delete area;
    fManager->HandleMessage(x, kFrameMsgRemoving, 0);
    EXPECT_EQ(fManager->GetFocused(), nullptr);
}

TEST(FocusMgrLifetime, DestructorClearsCurrent)
{
    auto manager = std::make_unique<VFocusMgr>(nullptr);
    manager->Activate();
    EXPECT_EQ(VFocusMgr::GetCurrent(), manager.get());
    EXPECT_EQ(manager->GetShareCount(), 1);
    // Destroying the manager that is current must clear the global pointer, or GetCurrent would
    // return a dead object.
    manager.reset();
    EXPECT_EQ(VFocusMgr::GetCurrent(), nullptr);
}

} // namespace

} // namespace VFocusMgrTest_local
