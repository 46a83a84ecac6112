// The frame tree: construction under a parent, the child list and the
// parent chain, re-parenting, destruction and closing, texts, the shown
// state, enabling, copying and cloning, look kinds and the frame readers
// registered for the drawing library.
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/graphics/GraphicsWindowLayer.h"

#include "framework/core/VStr.h"

#include <memory>

namespace frametest {

namespace VFrameTest_local {
namespace {

std::string TextOf(const VFrame& frame)
{
    const VString* text = frame.GetText();
    if (text == nullptr)
        return "<none>";
    char buffer[300] = {};
    // GetUniChar counts from 1, hence i + 1. Stopping at 299 leaves the last of the 300 zeroed
    // bytes as the terminator.
    for (int32_t i = 0; i < text->GetLength() && i < 299; ++i)
        buffer[i] = char(text->GetUniChar(i + 1));
    return buffer;
}

using VFrameTreeTest = FrameTest;

TEST_F(VFrameTreeTest, ConstructionTakesBoundsOrTheParentsSize)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(3, 2, 10, 8)));
    VFrame withBounds(&view, Bounds(VRect(1, 4, 5, 2)));
    // Null bounds mean position (0, 0) and the size of the parent, so this frame fills view. With
    // neither bounds nor parent, as for empty below, the size is zero.
    VFrame withoutBounds(&view, nullptr);

    int32_t x = 0, y = 0;
    withBounds.GetWindowOrigin(&x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6) << "the parent's window origin plus the position";
    withoutBounds.GetPosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(withoutBounds.GetWidth(), 10) << "the parent's size";
    EXPECT_EQ(withoutBounds.GetHeight(), 8);

    VFrame lone(nullptr, Bounds(VRect(7, 5, 3, 3)));
    lone.GetWindowOrigin(&x, &y);
    EXPECT_EQ(x, 7) << "a root starts with its bounds' position as window origin";
    EXPECT_EQ(y, 5);
    VFrame empty(nullptr, nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);

    EXPECT_TRUE(withBounds.IsShown());
    EXPECT_TRUE(withBounds.IsEnabled());
    EXPECT_TRUE(withBounds.IsFocusable());
    EXPECT_FALSE(withBounds.IsActive());
    // The look kind starts out as inherit, which sends GetEffectiveLookKind up the parent chain.
    EXPECT_EQ(withBounds.GetLookKind(), kLookKindInherit);
    EXPECT_EQ(withBounds.GetText(), nullptr);
    int32_t cx = 0, cy = 0;
    withBounds.GetCompositionPoint(&cx, &cy);
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, -1);
}

TEST_F(VFrameTreeTest, AFrameInsideANativeWindowIsInvalidatedWhenMade)
{
    TestRoot root(16, 12, &fLog);
    // Making the root may have been recorded too, so the record is emptied to leave just what the
    // next constructor does.
    fWindow.Clear();
    VFrame frame(&root, Bounds(VRect(2, 3, 4, 2)));
    EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(2, 3, 4, 2)));

    // The window is found through the root, so switching it off there affects each frame made
    // below it from now on.
    root.fHasWindow = false;
    fWindow.Clear();
    VFrame outside(&root, Bounds(VRect(2, 3, 4, 2)));
    EXPECT_EQ(fWindow.calls, 0) << "no native window, nothing to invalidate";
}

TEST_F(VFrameTreeTest, ChildrenKeepTheirOrderAndAppearOnce)
{
    TestRoot root(16, 12, &fLog);
    VFrame a(&root, nullptr);
    VView b(&root);
    VFrame c(&root, nullptr);
    ASSERT_EQ(root.CountChildren(), 3);
    // Child positions count from 1, and asking beyond the last gives null rather than failing.
    EXPECT_EQ(root.ChildAt(1), &a);
    EXPECT_EQ(root.ChildAt(2), &b);
    EXPECT_EQ(root.ChildAt(3), &c);
    EXPECT_EQ(root.ChildAt(4), nullptr);

    root.AddChild(&a);
    EXPECT_EQ(root.CountChildren(), 3) << "a frame is in the list at most once";
    root.RemoveChild(&b);
    EXPECT_EQ(root.CountChildren(), 2);
    // As positions start at 1, IndexOfChild can use 0 for a frame that is not in the list. Removal
    // closes the gap, so c moves from 3 to 2.
    EXPECT_EQ(root.IndexOfChild(&b), 0);
    EXPECT_EQ(root.IndexOfChild(&c), 2);
    // RemoveChild takes a frame out of the list without deleting it, so the same b can go back in.
    // It does not get its old place back.
    root.AddChild(&b);
    EXPECT_EQ(root.IndexOfChild(&b), 3) << "added again at the end";

    {
        VFrame temporary(&root, nullptr);
        EXPECT_EQ(root.CountChildren(), 4);
    }
    EXPECT_EQ(root.CountChildren(), 3) << "a destroyed frame leaves the list";
}

TEST_F(VFrameTreeTest, TheParentChainAnswersAncestors)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root);
    VFrame leaf(&view, nullptr);
    VFrame other(&root, nullptr);

    EXPECT_EQ(leaf.GetParent(), &view);
    EXPECT_EQ(view.GetParent(), &root);
    EXPECT_EQ(root.GetParent(), nullptr);
    struct Row {
        const VFrame* ancestor;
        const VFrame* frame;
        bool directOnly;
        bool expected;
    };
    // A frame does not count as its own ancestor, and null has no ancestors. The second and third
    // rows ask about the same pair, grandparent and grandchild, and differ only in directOnly.
    const Row rows[] = {
        {&view, &leaf, true, true},
        {&root, &leaf, true, false},
        {&root, &leaf, false, true},
        {&leaf, &view, false, false},
        {&other, &leaf, false, false},
        {&leaf, &leaf, false, false},
        {&root, nullptr, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.ancestor->IsAncestorOf(row.frame, row.directOnly), row.expected)
            << "row " << (&row - rows);
    }
}

TEST_F(VFrameTreeTest, ReparentingTellsTheOldChainAndInvalidatesBothPlaces)
{
    TestRoot root(16, 12, &fLog);
    VView left(&root, Bounds(VRect(0, 0, 8, 12)));
    VView right(&root, Bounds(VRect(8, 2, 8, 10)));
    VFrame frame(&left, Bounds(VRect(1, 1, 2, 2)));
    root.fMessages.clear();
    fWindow.Clear();

    // The removing message travels up the old chain while the frame is leaving left, and reaches
    // the root once. The position (1, 1) is kept relative to the new parent, so the window origin
    // becomes (8 + 1, 2 + 1).
    frame.SetParent(&right);
    ASSERT_EQ(root.fMessages.size(), 1u);
    EXPECT_EQ(root.fMessages[0].code, kFrameMsgRemoving);
    EXPECT_EQ(root.fMessages[0].sender, &frame);
    EXPECT_EQ(left.CountChildren(), 0);
    EXPECT_EQ(right.ChildAt(1), &frame);
    EXPECT_EQ(frame.GetParent(), &right);
    int32_t x = 0, y = 0;
    frame.GetWindowOrigin(&x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 3);
    VRegion both(1, 1, 2, 2);
    both.UnionWithRect(9, 3, 2, 2);
    EXPECT_EQ(Area(fWindow.invalidated), Area(both)) << "the old place and the new one";

    root.fMessages.clear();
    fWindow.Clear();
    frame.SetParent(&right);
    EXPECT_TRUE(root.fMessages.empty()) << "the same parent: nothing";
    EXPECT_EQ(fWindow.calls, 0);

    // Does the same change of lists and window origins as SetParent, but the caller takes on the
    // telling and the redrawing.
    frame.SetParentQuiet(&left);
    EXPECT_TRUE(root.fMessages.empty()) << "quietly: no message";
    EXPECT_EQ(fWindow.calls, 0) << "and no redraw";
    EXPECT_EQ(left.ChildAt(1), &frame);
    EXPECT_EQ(right.CountChildren(), 0);
    frame.GetWindowOrigin(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);

    frame.SetParent(nullptr);
    EXPECT_EQ(left.CountChildren(), 0);
    EXPECT_EQ(frame.GetParent(), nullptr);
}

TEST_F(VFrameTreeTest, DestructionTellsTheChainAndDeletesTheChildren)
{
    TestRoot root(16, 12, &fLog);
    // Both frames are on the heap because deleting a view deletes its children. Leaf must not be
    // deleted by the test as well.
    auto* view = new ProbeView(&root, nullptr, "V", &fLog);
    auto* leaf = new ProbeFrame(view, nullptr, "L", &fLog);
    root.fMessages.clear();

    delete view;
    // The parent is logged first because the destructor of the derived class runs before that of
    // VView, which deletes the children. The removal messages come in the other order: the leaf
    // has left before the view itself does.
    EXPECT_EQ(fLog.Text(), "V:deleted L:deleted");
    ASSERT_EQ(root.fMessages.size(), 2u);
    EXPECT_EQ(root.fMessages[0].sender, leaf) << "each frame says it is being removed";
    EXPECT_EQ(root.fMessages[0].code, kFrameMsgRemoving);
    // Both frames are gone by now. Their addresses are merely compared, not followed.
    EXPECT_EQ(root.fMessages[1].sender, static_cast<VFrame*>(view));
    EXPECT_EQ(root.CountChildren(), 0);
}

TEST_F(VFrameTreeTest, ClosingAViewDeletesItsChildrenDeepestFirst)
{
    TestRoot root(16, 12, &fLog);
    // Nothing here deletes these frames: Close does, and keeping one of the pointers beyond it
    // would leave it dangling.
    auto* a = new ProbeView(&root, nullptr, "A", &fLog);
    new ProbeFrame(a, nullptr, "A1", &fLog);
    auto* a2 = new ProbeView(a, nullptr, "A2", &fLog);
    new ProbeFrame(a2, nullptr, "A2x", &fLog);
    new ProbeFrame(&root, nullptr, "B", &fLog);

    // Each child is closed and then deleted before its next sibling is touched, so A1 is gone
    // before A2 begins to close, and A goes after all that it holds. The root closes but is not
    // deleted, as its owner is the test.
    root.Close();
    EXPECT_EQ(fLog.Text(),
        "root:close A:close A1:close A1:deleted A2:close A2x:close A2x:deleted A2:deleted A:deleted "
        "B:close B:deleted");
    EXPECT_EQ(root.CountChildren(), 0);
    EXPECT_TRUE(root.IsClosing());
}

TEST_F(VFrameTreeTest, TextsAreMadeOnFirstUseAndRedrawAShownFrame)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(1, 1, 3, 3)));
    EXPECT_EQ(TextOf(frame), "<none>");
    fWindow.Clear();

    // The first byte is the length, so there is no terminating zero. SetTextP must take three
    // characters and stop.
    const unsigned char pascal[] = {3, 'a', 'b', 'c'};
    frame.SetTextP(pascal);
    EXPECT_EQ(TextOf(frame), "abc");
    EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(1, 1, 3, 3)));
    frame.SetTextC("hello");
    EXPECT_EQ(TextOf(frame), "hello");
    VStr<255> value;
    value.FromCString("x y", kSourceAnsi);
    frame.SetText(value);
    EXPECT_EQ(TextOf(frame), "x y");
    frame.SetTextC(nullptr);
    EXPECT_EQ(TextOf(frame), "") << "null sets the empty text";
    frame.SetTextP(pascal);
    frame.SetTextP(nullptr);
    EXPECT_EQ(TextOf(frame), "");

    frame.SetVisible(false);
    // Hiding invalidates the frame by itself, so that entry has to go before the silent text
    // change can be seen.
    fWindow.Clear();
    frame.SetTextC("quiet");
    EXPECT_EQ(TextOf(frame), "quiet");
    EXPECT_EQ(fWindow.calls, 0) << "a frame not shown is not redrawn";
}

TEST_F(VFrameTreeTest, HidingAViewHidesItsSubtreeAndShowingRestoresIt)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root);
    VFrame shownChild(&view, nullptr);
    VFrame ownChoice(&view, nullptr);
    VView inner(&view);
    VFrame deep(&inner, nullptr);
    // Made invisible before the view is, so that the frame has a choice of its own to remember
    // while the whole view is hidden.
    ownChoice.SetVisible(false);

    view.SetVisible(false);
    const VFrame* all[] = {&view, &shownChild, &ownChoice, &inner, &deep};
    for (const VFrame* frame : all) {
        EXPECT_FALSE(frame->IsShown()) << "hidden with the view: " << frame;
        EXPECT_TRUE(frame->IsHidden()) << frame;
    }
    // IsVisible gives the frame's own setting, IsShown the result together with its ancestors.
    // Keeping the two apart is what lets the view restore the right children when it is shown
    // again.
    EXPECT_TRUE(shownChild.IsVisible()) << "visible by its own choice";

    view.SetVisible(true);
    EXPECT_TRUE(view.IsShown());
    EXPECT_TRUE(shownChild.IsShown());
    EXPECT_TRUE(deep.IsShown());
    EXPECT_FALSE(ownChoice.IsShown()) << "made invisible on its own, it stays so";
    ownChoice.SetVisible(true);
    EXPECT_TRUE(ownChoice.IsShown());
}

TEST_F(VFrameTreeTest, SetVisibleInvalidatesOnlyOnAChange)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(4, 4, 2, 2)));
    fWindow.Clear();
    // A new frame is visible already, so this call changes nothing and must not cause a redraw.
    frame.SetVisible(true);
    EXPECT_EQ(fWindow.calls, 0);
    frame.SetVisible(false);
    EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(4, 4, 2, 2)));
}

TEST_F(VFrameTreeTest, EnablingAViewReachesEveryDescendantAndRedraws)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(2, 2, 6, 6)));
    VView inner(&view);
    VFrame leaf(&inner, nullptr);
    fWindow.Clear();

    // For a view the call goes down through all levels, here to a grandchild. The invalidated
    // region is still just the view's own rectangle, as the descendants add nothing outside it.
    view.SetEnabled(false);
    EXPECT_FALSE(view.IsEnabled());
    EXPECT_FALSE(inner.IsEnabled());
    EXPECT_FALSE(leaf.IsEnabled());
    EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(2, 2, 6, 6)));
    // A frame may be enabled while its ancestors are not: the setting is stored per frame, not
    // worked out from the chain as the shown state is.
    leaf.SetEnabled(true);
    EXPECT_TRUE(leaf.IsEnabled());
    EXPECT_FALSE(inner.IsEnabled()) << "a plain frame changes only itself";
}

TEST_F(VFrameTreeTest, CloningCopiesTheStateAndTheSubtree)
{
    TestRoot root(16, 12, &fLog);
    VView source(&root, Bounds(VRect(2, 3, 8, 6)));
    // These values differ from what a new frame starts with, so a field forgotten by the copying
    // shows up as its default.
    source.SetCursorId(7);
    source.SetFocusable(false);
    source.SetTag(42);
    source.SetLookKind(4);
    source.SetEnabled(false);
    source.SetTextC("title");
    VFrame first(&source, Bounds(VRect(1, 1, 2, 2)));
    first.SetTextC("one");
    VView second(&source, Bounds(VRect(3, 1, 4, 4)));
    VFrame grandchild(&second, Bounds(VRect(0, 0, 1, 1)));
    source.SetActive(true);
    // Activating the source has sent messages of its own. Clearing them makes the first message
    // checked below one that the clone caused.
    root.fMessages.clear();

    VView target(&root, nullptr);
    // The copy is on the heap and joins the list of target, which deletes it later, so the test
    // does not. It keeps the source's position (2, 3) relative to its new parent.
    VFrame* copy = source.Clone(&target, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), &target);
    EXPECT_EQ(target.ChildAt(1), copy);
    EXPECT_TRUE(copy->IsView());
    int32_t x = 0, y = 0;
    copy->GetPosition(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(copy->GetWidth(), 8);
    EXPECT_EQ(copy->GetStoredCursorId(), 7);
    EXPECT_FALSE(copy->IsFocusable());
    EXPECT_EQ(copy->GetTag(), 42);
    EXPECT_EQ(copy->GetLookKind(), 4);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(TextOf(*copy), "title");
    ASSERT_FALSE(root.fMessages.empty());
    EXPECT_EQ(root.fMessages[0].code, kFrameMsgSetActive) << "the focus manager hears of the active copy";
    EXPECT_EQ(root.fMessages[0].sender, copy);

    // The cast relies on the IsView check above. The children are tested for their kind in turn,
    // since a clone must be of the same kind as its source: a plain frame first, then a view with
    // one child.
    auto* view = static_cast<VView*>(copy);
    ASSERT_EQ(view->CountChildren(), 2);
    EXPECT_EQ(TextOf(*view->ChildAt(1)), "one");
    EXPECT_FALSE(view->ChildAt(1)->IsView());
    ASSERT_TRUE(view->ChildAt(2)->IsView());
    EXPECT_EQ(static_cast<VView*>(view->ChildAt(2))->CountChildren(), 1);
}

TEST_F(VFrameTreeTest, AViewClonedIntoItselfCopiesOnlyItsOwnChildren)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root);
    VFrame child(&view, nullptr);
    // The copy is added to the very list that is being copied. Taking it in as a child to be
    // copied would go on without end, so only the children from before count: view ends with child
    // and the copy, and the copy holds one child.
    view.Clone(&view, false);
    ASSERT_EQ(view.CountChildren(), 2);
    EXPECT_EQ(static_cast<VView*>(view.ChildAt(2))->CountChildren(), 1);
}

TEST_F(VFrameTreeTest, FramesSortByRowThenColumn)
{
    struct Row {
        int32_t ax, ay, bx, by;
        int16_t expected;
    };
    // The row is compared first and the column only breaks a tie: (5, 1) comes before (0, 2)
    // although it lies further right. The result is -1, 0 or 1, as a sort function needs.
    const Row rows[] = {
        {5, 1, 0, 2, -1},
        {0, 2, 5, 1, 1},
        {1, 3, 2, 3, -1},
        {2, 3, 1, 3, 1},
        {4, 4, 4, 4, 0},
    };
    for (const Row& row : rows) {
        VFrame a(nullptr, Bounds(VRect(row.ax, row.ay, 1, 1)));
        VFrame b(nullptr, Bounds(VRect(row.bx, row.by, 1, 1)));
        EXPECT_EQ(CompareFramesByPosition(a, b), row.expected) << "row " << (&row - rows);
    }
}

TEST_F(VFrameTreeTest, TheEffectiveLookIsTheFirstSetOneUpTheChain)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root);
    VFrame leaf(&view, nullptr);
    EXPECT_EQ(leaf.GetEffectiveLookKind(), kLookKindInherit) << "nothing set up to the root";
    root.SetLookKind(6);
    EXPECT_EQ(leaf.GetEffectiveLookKind(), 6);
    // The root still says 6, yet the search must stop at the view. Taking any negative kind for
    // "not set" would wrongly give 6 here.
    view.SetLookKind(-1);
    EXPECT_EQ(leaf.GetEffectiveLookKind(), -1) << "-1 is a kind of its own";
    leaf.SetLookKind(2);
    EXPECT_EQ(leaf.GetEffectiveLookKind(), 2);
}

TEST_F(VFrameTreeTest, ShapesReadTheFramesGeometry)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(3, 2, 10, 8)));
    VFrame frame(&view, Bounds(VRect(1, 4, 5, 2)));
    // Clears the hooks before registering the frame's own, so the values read below come from this
    // registration and not from an earlier test. The VRect constructor gets at a frame's geometry
    // through these hooks, so they must be in place first.
    ResetGraphicsWindowLayer();
    RegisterFrameLayerHooks();
    const VRect rect(frame);
    // In the window the frame lies at (3 + 1, 2 + 4) = (4, 6), so a hook that handed out the
    // window origin would fail here.
    EXPECT_EQ(rect.X(), 1) << "the position in the parent";
    EXPECT_EQ(rect.Y(), 4);
    EXPECT_EQ(rect.Width(), 5);
    EXPECT_EQ(rect.Height(), 2);
}

} // namespace
} // namespace VFrameTest_local

} // namespace frametest
