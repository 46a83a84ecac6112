// Input through the frame tree: hit tests (the last child first), clicks
// and wheel turns dispatched to the right frame in its own coordinates,
// keystrokes along the key links, the message chain with its answers, the
// focus and activation messages, cursors, drop targets and the tree-wide
// activation and suspension.
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/ui/ControlsLayer.h"

#include "framework/graphics/VPoint.h"

#include "framework/core/VCursor.h"

#include <algorithm>
#include <memory>

namespace frametest {

namespace VFrameEventsTest_local {
namespace {

using VFrameEventsTest = FrameTest;

// root 16 x 12
//   a  (1, 1, 8, 6)  view
//     a1 (1, 1, 3, 3)
//   b  (5, 3, 8, 6)  overlaps a where x 5..8, y 3..6
class Tree : public FrameTest {
protected:
    // The base fixture is set up first because the tree writes to its log. The order of creation
    // matters: b is made after a and therefore lies on top of it where they overlap.
    void SetUp() override
    {
        FrameTest::SetUp();
        fRoot = std::make_unique<TestRoot>(16, 12, &fLog);
        fA = new ProbeView(fRoot.get(), Bounds(VRect(1, 1, 8, 6)), "a", &fLog);
        fA1 = new ProbeFrame(fA, Bounds(VRect(1, 1, 3, 3)), "a1", &fLog);
        fB = new ProbeFrame(fRoot.get(), Bounds(VRect(5, 3, 8, 6)), "b", &fLog);
        // Building the tree may itself send messages and write to the log. Both are emptied so
        // that each test sees only what it caused.
        fRoot->fMessages.clear();
        fLog.Clear();
    }
    void TearDown() override
    {
        // Only the root is released here; the frames made with new are left to the tree. It goes
        // before the base fixture is torn down, the reverse of SetUp.
        fRoot.reset();
        FrameTest::TearDown();
    }

    std::unique_ptr<TestRoot> fRoot;
    // Plain pointers into the tree, valid only as long as fRoot holds it.
    ProbeView* fA = nullptr;
    ProbeFrame* fA1 = nullptr;
    ProbeFrame* fB = nullptr;
};

using HitTest = Tree;

TEST_F(HitTest, FindFrameAtAnswersTheTopmostShownFrame)
{
    struct Row {
        int32_t x, y;
        const char* expected;
    };
    // The far edges are exclusive. In the window a1 covers x 2..4, y 2..4 and b covers x 5..12, y
    // 3..8, so (12, 8) is still b and (13, 8) is already the root. With a width of 16, x = 16 lies
    // outside everything.
    const Row rows[] = {
        {0, 0, "root"},
        {2, 2, "a1"},
        {4, 4, "a1"},
        {5, 2, "a"},     // a1 ends before x = 5, b starts at y = 3
        {6, 4, "b"},     // overlap: the later child
        {12, 8, "b"},
        {13, 8, "root"},
        {15, 11, "root"},
        {16, 11, "none"},
        {-1, 0, "none"},
    };
    for (const Row& row : rows) {
        VFrame* found = fRoot->FindFrameAt(VPoint(row.x, row.y));
        const char* name = found == nullptr                   ? "none"
            : found == fRoot.get()                            ? "root"
            : found == fA                                     ? "a"
            : found == fA1                                    ? "a1"
            : found == fB                                     ? "b"
                                                              : "?";
        EXPECT_STREQ(name, row.expected) << "row " << (&row - rows);
    }
    // With b out of the way (6, 4) falls on a, at (5, 3) in its coordinates, which is beyond a1.
    fB->SetVisible(false);
    EXPECT_EQ(fRoot->FindFrameAt(VPoint(6, 4)), fA) << "a hidden frame is skipped";
    fA->SetVisible(false);
    EXPECT_EQ(fRoot->FindFrameAt(VPoint(2, 2)), fRoot.get()) << "and so is a hidden view's subtree";
    // A hidden view that is asked directly answers null, neither itself nor its child.
    EXPECT_EQ(fA->FindFrameAt(VPoint(1, 1)), nullptr);
}

TEST_F(HitTest, FindFocusableAtCanSkipFramesThatTakeNoFocus)
{
    // The flag decides whether focusability counts. With false a1 is still found; with true the
    // search settles for the nearest focusable frame around it, first a and, once a is switched
    // off too, the root.
    fA1->SetFocusable(false);
    EXPECT_EQ(fRoot->FindFocusableAt(VPoint(2, 2), false), fA1);
    EXPECT_EQ(fRoot->FindFocusableAt(VPoint(2, 2), true), fA) << "the view holding it instead";
    fA->SetFocusable(false);
    EXPECT_EQ(fRoot->FindFocusableAt(VPoint(2, 2), true), fRoot.get());
    EXPECT_EQ(fRoot->FindFocusableAt(VPoint(6, 4), true), fB);
    fB->SetVisible(false);
    // Visibility counts even when the flag is false and the frame itself is asked.
    EXPECT_EQ(fB->FindFocusableAt(VPoint(0, 0), false), nullptr) << "not shown";
}

using ClickDispatch = Tree;

TEST_F(ClickDispatch, AClickGoesToTheTopmostChildInItsCoordinates)
{
    struct Row {
        int32_t x, y;
        bool released, right;
        const char* expected;
    };
    // Expected positions are local to the receiver: (3, 3) less a1's window position (2, 2) is (1,
    // 1), and (6, 4) less b's (5, 3) is (1, 1) too. The point (14, 10) misses both children and
    // stays as it is for the root.
    const Row rows[] = {
        {2, 2, false, false, "a1:down@0,0"},
        {3, 3, true, false, "a1:up@1,1"},
        {3, 3, false, true, "a1:rdown@1,1"},
        {3, 3, true, true, "a1:rup@1,1"},
        {6, 4, false, false, "b:down@1,1"},
        {14, 10, false, false, "root:down@14,10"},
    };
    for (const Row& row : rows) {
        fLog.Clear();
        VClic click(row.x, row.y, 0, row.released);
        click.SetRightButton(row.right);
        EXPECT_TRUE(fRoot->DispatchClick(click)) << "row " << (&row - rows);
        EXPECT_EQ(fLog.Text(), row.expected) << "row " << (&row - rows);
        // Dispatching moves the click's current position into the receiver's coordinates, while
        // the start position keeps the root coordinates it was made with.
        int32_t startX = 0, startY = 0;
        click.GetStartPosition(&startX, &startY);
        EXPECT_EQ(startX, row.x) << "the start position stays; row " << (&row - rows);
    }
}

TEST_F(ClickDispatch, ARefusedClickFallsToTheNextChildAndThenTheView)
{
    // The same point is (1, 1) in b and (5, 3) in a. Within a it lies outside a1, which covers
    // 1..3 both ways, so a1 is not asked.
    fB->fTakesClicks = false;
    VClic click(6, 4, 0);
    EXPECT_TRUE(fRoot->DispatchClick(click));
    EXPECT_EQ(fLog.Text(), "b:down@1,1 a:down@5,3") << "b refuses, a lies below";
    // The click is changed in place: after success it keeps a's coordinates, 6 - 1 = 5. A caller
    // that needs the original position must save it.
    EXPECT_EQ(click.X(), 5) << "left in the coordinates of the frame that took it";

    fLog.Clear();
    fA->fTakesClicks = false;
    fRoot->fTakesClicks = false;
    // Each refusal has to undo its own offset before the next frame is tried. Otherwise a would
    // see b's coordinates, and the root would not get (6, 4) back.
    VClic refused(6, 4, 0);
    EXPECT_FALSE(fRoot->DispatchClick(refused));
    EXPECT_EQ(fLog.Text(), "b:down@1,1 a:down@5,3 root:down@6,4");
    EXPECT_EQ(refused.X(), 6) << "moved back after each refusal";
    EXPECT_EQ(refused.Y(), 4);
}

TEST_F(ClickDispatch, FramesThatTakeNoFocusOrAreHiddenGetNoClicks)
{
    // Unlike a frame that refuses, one that takes no focus is not even called: b leaves no entry
    // in the log.
    fB->SetFocusable(false);
    VClic click(6, 4, 0);
    fRoot->DispatchClick(click);
    EXPECT_EQ(fLog.Text(), "a:down@5,3");
    fLog.Clear();
    // Hiding a also shuts off a1, which is itself visible and lies under (2, 2), so the click ends
    // at the root.
    fA->SetVisible(false);
    VClic again(2, 2, 0);
    fRoot->DispatchClick(again);
    EXPECT_EQ(fLog.Text(), "root:down@2,2");
}

// No frame of this tree handles the scroll messages, so they climb to the root, which records
// them. The begin and end messages bracket the one scroll message, and their order is part of the
// check.
TEST_F(ClickDispatch, TheWheelScrollsUpTheChainOfTheFrameUnderIt)
{
    VClic click(6, 4, 0);
    click.SetWheelDelta(2);
    EXPECT_TRUE(fRoot->DispatchWheel(click));
    ASSERT_EQ(fRoot->fMessages.size(), 3u);
    EXPECT_EQ(fRoot->Codes(), (std::vector<int32_t>{kFrameMsgBeginScrollBatch, kFrameMsgScrollVertically,
                                  kFrameMsgEndScrollBatch}));
    EXPECT_EQ(fRoot->fMessages[1].sender, fB) << "sent by the frame under the wheel";
    EXPECT_EQ(fRoot->fMessages[1].data, -96) << "2 notches x -48 pixels";
    EXPECT_EQ(click.X(), 6) << "the position is restored";

    fRoot->fMessages.clear();
    // Shift turns the wheel sideways. The point (7, 2) is above b's top at y = 3 and right of a1,
    // so a is the sender, and -1 notch x -48 gives 48.
    VClic sideways(7, 2, 0);
    sideways.SetWheelDelta(-1);
    sideways.SetShiftKey(true);
    fRoot->DispatchWheel(sideways);
    ASSERT_EQ(fRoot->fMessages.size(), 3u);
    EXPECT_EQ(fRoot->fMessages[1].code, kFrameMsgScrollHorizontally);
    EXPECT_EQ(fRoot->fMessages[1].data, 48);
    EXPECT_EQ(fRoot->fMessages[1].sender, fA);

    fRoot->fMessages.clear();
    // Made last, this frame is on top at (3, 11). It is 5 pixels high, and the wheel is not passed
    // on to the root behind it either. As a local it is destroyed before TearDown releases the
    // tree.
    VFrame thin(fRoot.get(), Bounds(VRect(0, 10, 16, 5)));
    VClic overThin(3, 11, 0);
    overThin.SetWheelDelta(1);
    EXPECT_FALSE(fRoot->DispatchWheel(overThin)) << "a frame lower than 6 pixels ignores the wheel";
    EXPECT_TRUE(fRoot->fMessages.empty());
}

// A view between the frame and the root that handles the scroll messages.
class ScrollingView : public VView {
public:
    using VView::VView;
    // A nonzero answer ends the climb here. Other codes must go to the base class, which passes
    // them on to the parent; without that call they would never reach the root.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        if (code == kFrameMsgScrollVertically) {
            fScrolled += int32_t(data);
            return 1;
        }
        return VView::SendMessage(sender, code, data);
    }
    int32_t fScrolled = 0;
};

TEST_F(VFrameEventsTest, MessagesClimbUntilAFrameHandlesThem)
{
    TestRoot root(16, 12, &fLog);
    ScrollingView scroller(&root);
    VView middle(&scroller);
    VFrame leaf(&middle, nullptr);
    root.fMessages.clear();

    // The message passes middle, which does not handle it, and stops at scroller, so the root
    // records nothing.
    EXPECT_EQ(leaf.SendMessage(&leaf, kFrameMsgScrollVertically, -48), 1);
    EXPECT_EQ(scroller.fScrolled, -48);
    EXPECT_TRUE(root.fMessages.empty()) << "handled on the way";
    EXPECT_EQ(leaf.SendMessage(&leaf, kFrameMsgWindowHoldsFocus, 0), 0) << "unhandled: the root's answer";
    ASSERT_EQ(root.fMessages.size(), 1u);
    // The sender stays the leaf that sent the message, however many views it climbs through.
    EXPECT_EQ(root.fMessages[0].sender, &leaf);

    VFrame lone(nullptr, nullptr);
    EXPECT_EQ(lone.SendMessage(&lone, kFrameMsgScrollVertically, 1), 0) << "nothing above a lone frame";
}

TEST_F(VFrameEventsTest, FocusOperationsAskTheFocusManagerThroughMessages)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, nullptr);
    VFrame other(&root, nullptr);
    root.fMessages.clear();

    // TakeFocus asks by message, and the root's answer decides whether the frame becomes focused.
    // The refusal and the grant each cost one request; the third call finds the focus already
    // held, so two codes are expected.
    root.fGrantFocus = false;
    EXPECT_FALSE(frame.TakeFocus());
    EXPECT_FALSE(frame.IsFocused());
    root.fGrantFocus = true;
    EXPECT_TRUE(frame.TakeFocus());
    EXPECT_TRUE(frame.IsFocused());
    EXPECT_TRUE(frame.TakeFocus());
    EXPECT_EQ(root.Codes(), (std::vector<int32_t>{kFrameMsgRequestFocus, kFrameMsgRequestFocus}))
        << "a focused frame asks no more";

    root.fMessages.clear();
    frame.LoseFocus(&other);
    EXPECT_FALSE(frame.IsFocused());
    // GainFocus marks the frame focused without asking for permission; it reports the change with
    // a message of its own.
    frame.GainFocus();
    EXPECT_TRUE(frame.IsFocused());
    frame.ListenToFocusChanges(true);
    frame.MakeDefault();
    // The first call switches the frame on, the second changes nothing and the third switches it
    // off. That makes two messages, with data 1 and then 0.
    frame.SetActive(true);
    frame.SetActive(true);
    frame.SetActive(false);
    EXPECT_EQ(root.Codes(), (std::vector<int32_t>{kFrameMsgLostFocus, kFrameMsgGainedFocus, kFrameMsgListenToFocus,
                                kFrameMsgMakeDefault, kFrameMsgSetActive, kFrameMsgSetActive}))
        << "SetActive speaks only on a change";
    EXPECT_EQ(root.fMessages[0].data, reinterpret_cast<intptr_t>(&other)) << "the new focus";
    EXPECT_EQ(root.fMessages[2].data, 1);
    EXPECT_EQ(root.fMessages[4].data, 1);
    EXPECT_EQ(root.fMessages[5].data, 0);
    for (const SentMessage& message : root.fMessages)
        EXPECT_EQ(message.sender, &frame);

    // The getters hold no state of their own here: they return what the root answers, whichever
    // frame asks.
    root.fFocusedAnswer = &other;
    root.fDefaultAnswer = &frame;
    EXPECT_EQ(frame.GetFocusedFrame(), &other);
    EXPECT_EQ(other.GetDefaultFrame(), &frame);
    EXPECT_NE(frame.GetFocusManager(), nullptr);
    VFrame lone(nullptr, nullptr);
    EXPECT_EQ(lone.GetFocusManager(), nullptr) << "no answer, no manager";
    EXPECT_EQ(lone.GetFocusedFrame(), nullptr);

    // The frame was left inactive above, so being visible is not enough. Then each of the two
    // conditions is switched in turn, and only both together give true.
    frame.SetVisible(true);
    EXPECT_FALSE(frame.IsActiveAndShown());
    frame.SetActive(true);
    EXPECT_TRUE(frame.IsActiveAndShown());
    frame.SetVisible(false);
    EXPECT_FALSE(frame.IsActiveAndShown());
}

TEST_F(VFrameEventsTest, KeystrokesFollowTheKeyLinksUntilOneIsHandled)
{
    TestRoot root(16, 12, &fLog);
    ProbeFrame first(&root, nullptr, "first", &fLog);
    ProbeFrame second(&root, nullptr, "second", &fLog);
    ProbeFrame third(&root, nullptr, "third", &fLog);
    first.SetKeyLink(&second);
    second.SetKeyLink(&third);
    // The log shows the second code given here: 'A' is 65, hence key65.
    const VKeySwitch key('a', 'A', false, false, false);

    struct Row {
        int16_t secondAnswer, thirdAnswer;
        int16_t expected;
        const char* log;
    };
    // Only kKeyNotHandled passes the key on. An answer of 0 counts as handled, so the second row
    // stops before third, and the answer of the handling frame is what DoKeyChain returns.
    const Row rows[] = {
        {kKeyNotHandled, kKeyNotHandled, kKeyNotHandled, "first:key65 second:key65 third:key65"},
        {0, kKeyNotHandled, 0, "first:key65 second:key65"},
        {kKeyNotHandled, 5, 5, "first:key65 second:key65 third:key65"},
    };
    for (const Row& row : rows) {
        fLog.Clear();
        second.fKeyAnswer = row.secondAnswer;
        third.fKeyAnswer = row.thirdAnswer;
        EXPECT_EQ(VFrame::DoKeyChain(&first, key), row.expected) << "row " << (&row - rows);
        EXPECT_EQ(fLog.Text(), row.log) << "row " << (&row - rows);
    }

    fLog.Clear();
    third.fKeyAnswer = kKeyNotHandled;
    second.fKeyAnswer = kKeyNotHandled;
    // The links now form a ring. The walk has to notice that it is back at its first frame;
    // otherwise an unhandled key would go round without end.
    third.SetKeyLink(&first);
    EXPECT_EQ(VFrame::DoKeyChain(&first, key), kKeyNotHandled);
    EXPECT_EQ(fLog.Text(), "first:key65 second:key65 third:key65") << "a ring of links ends at its start";
    // A null start is allowed and counts as an unhandled key.
    EXPECT_EQ(VFrame::DoKeyChain(nullptr, key), kKeyNotHandled);
    VFrame plain(&root, nullptr);
    EXPECT_EQ(plain.DoKey(key), kKeyNotHandled);
}

TEST_F(VFrameEventsTest, TheCursorOverAFrameIsItsStoredOne)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, nullptr);
    frame.SetCursorId(9003);
    VClic click(1, 1, 0);
    frame.AdjustCursor(click);   // no cursor object: nothing happens

    VCursor cursor;
    // gCursor is global and is about to point at a local object, so the old value is put back
    // before the test ends. The checks between are EXPECTs, which do not return early and skip
    // that.
    VCursor* saved = gCursor;
    gCursor = &cursor;
    frame.MouseOver(click, true);
    EXPECT_EQ(cursor.GetShape(), 9003);
    frame.SetCursorId(9004);
    frame.MouseOver(click, false);
    EXPECT_EQ(cursor.GetShape(), 9004) << "outside: the same cursor by default";
    EXPECT_EQ(frame.GetStoredCursorId(), 9004);
    gCursor = saved;
}

TEST_F(VFrameEventsTest, ActivationReachesTheWholeTreeSuspensionOnlyShownViews)
{
    TestRoot root(16, 12, &fLog);
    ProbeView view(&root, nullptr, "view", &fLog);
    ProbeFrame leaf(&view, nullptr, "leaf", &fLog);
    ProbeView hidden(&root, nullptr, "hidden", &fLog);
    ProbeFrame inside(&hidden, nullptr, "inside", &fLog);
    hidden.SetVisible(false);
    // Making and hiding the views may have written to the log already.
    fLog.Clear();

    // Activation runs parent first and ignores visibility, so a hidden view and its child are told
    // as well.
    root.ActivateTree(true);
    EXPECT_EQ(fLog.Text(), "root:activate view:activate leaf:activate hidden:activate inside:activate");
    fLog.Clear();
    // Suspension leaves out the hidden view itself along with its child.
    root.SuspendTree(true);
    EXPECT_EQ(fLog.Text(), "root:suspend view:suspend leaf:suspend") << "a hidden view passes nothing on";
}

// A frame with drag-and-drop properties: margins and acceptance come from
// the registered questions.
class DropFrame : public VFrame {
public:
    using VFrame::VFrame;
    // The address of an int serves as a non-null handle. There is no real properties object behind
    // it, so it must only be passed along; the DropTargets layer below never looks at it.
    VDragDropProperties* GetDragDropProperties() const override
    {
        return fHasProperties ? reinterpret_cast<VDragDropProperties*>(const_cast<int*>(&fProperties)) : nullptr;
    }
    bool fHasProperties = true;
    int fProperties = 0;
};

struct DropAnswers {
    // The first two values move the test rectangle left and up; the last two are added to the full
    // width and height. They are not the right and bottom margins alone.
    int32_t margins[4] = {2, 1, 4, 2};
    bool switchedOn = true;
    bool accepts = true;
};

TEST_F(VFrameEventsTest, ADropTargetIsFoundWithinItsMargins)
{
    TestRoot root(40, 40, &fLog);
    VView view(&root, Bounds(VRect(10, 10, 20, 20)));
    DropFrame target(&view, Bounds(VRect(5, 5, 6, 4)));
    DropAnswers answers;
    struct DropTargets final : NullControlsLayer {
        DropAnswers* self = nullptr;
        // The result tells whether the properties are switched on, apart from the margins, which
        // are filled in either way.
        bool DropMargins(const VDragDropProperties&, int32_t margins[4]) override
        {
            std::copy(self->margins, self->margins + 4, margins);
            return self->switchedOn;
        }
        bool AcceptsDrag(const VDragDropProperties&, VDragDropDragger*) override { return self->accepts; }
    } targets;
    targets.self = &answers;
    SetControlsLayer(targets);

    // The test rectangle starts at (-2, -1) and measures (6 + 4, 4 + 2).
    struct Row {
        int32_t x, y;    // in the root
        bool found;
    };
    // The target lies at (10 + 5, 10 + 5) = (15, 15) in the root. Widened, it accepts local x
    // -2..7 and y -1..4, so (22, 19) is local (7, 4) and hits, while (23, 19) and (22, 20) are one
    // pixel too far.
    const Row rows[] = {
        {15, 15, true},
        {13, 14, true},    // (-2, -1)
        {12, 14, false},
        {22, 19, true},    // (7, 4): inside the widened rectangle
        {23, 19, false},
        {22, 20, false},
    };
    for (const Row& row : rows) {
        // A miss gives null, not the view or root under the point, since neither offers drop
        // properties. The null dragger is fine here because AcceptsDrag ignores it.
        VFrame* found = root.FindDropTargetAt(nullptr, VPoint(row.x, row.y));
        EXPECT_EQ(found, row.found ? &target : nullptr) << "row " << (&row - rows);
    }
    // From here one condition fails at a time and is restored before the next, so each null has a
    // single cause.
    answers.accepts = false;
    EXPECT_EQ(root.FindDropTargetAt(nullptr, VPoint(15, 15)), nullptr) << "the data is refused";
    answers.accepts = true;
    answers.switchedOn = false;
    EXPECT_EQ(root.FindDropTargetAt(nullptr, VPoint(15, 15)), nullptr) << "the properties are off";
    answers.switchedOn = true;
    target.fHasProperties = false;
    EXPECT_EQ(root.FindDropTargetAt(nullptr, VPoint(15, 15)), nullptr) << "no properties";
    ResetControlsLayer();
    // The properties are put back so that the missing layer alone explains the last null.
    target.fHasProperties = true;
    EXPECT_EQ(root.FindDropTargetAt(nullptr, VPoint(15, 15)), nullptr) << "no drag-and-drop layer";
}

TEST_F(VFrameEventsTest, EditCommandsAreOffByDefault)
{
    // Without a parent there is no window to ask, so the window queries have to cope and answer
    // null or false.
    VFrame frame(nullptr, nullptr);
    EXPECT_EQ(frame.GetEditCommandFlags(), 0);
    EXPECT_FALSE(frame.HandlesEditCommands());
    EXPECT_FALSE(frame.AcceptsScrapFlavor(FourCC("TEXT")));
    EXPECT_FALSE(frame.WantsClicks());
    EXPECT_EQ(frame.FindCommand(3), nullptr);
    EXPECT_EQ(frame.FindShortcut(3), nullptr);
    EXPECT_EQ(frame.GetWindow(), nullptr);
    EXPECT_EQ(frame.GetNativeWindow(), nullptr);
    EXPECT_FALSE(frame.IsWindowHilited());
}

} // namespace
} // namespace VFrameEventsTest_local

} // namespace frametest
