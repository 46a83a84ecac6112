// The frame iterator: depth-first pre-order forwards, its exact reverse
// backwards, the flat walk, filtering by Accept and the current frame.
#include "framework/ui/VFrameIterator.h"

#include "framework/ui/tests/FrameTestSupport.h"

#include <memory>

namespace frametest {

namespace VFrameIteratorTest_local {
namespace {

// view
//   a
//   b (view)
//     b1
//     b2 (view, empty)
//     b3 (view)
//       b3x
//   c
class VFrameIteratorTest : public testing::Test {
protected:
    // The names double as a map of the tree in the comment above. Frames are made in sibling
    // order, since a new frame joins the end of its parent's list, so reordering these calls
    // changes every expected walk below.
    VFrameIteratorTest()
    {
        fView = std::make_unique<TestRoot>(10, 10, nullptr);
        Make<ProbeFrame>(fView.get(), "a");
        auto* b = Make<ProbeView>(fView.get(), "b");
        Make<ProbeFrame>(b, "b1");
        Make<ProbeView>(b, "b2");
        auto* b3 = Make<ProbeView>(b, "b3");
        Make<ProbeFrame>(b3, "b3x");
        Make<ProbeFrame>(fView.get(), "c");
    }

    // Makes a frame without bounds or a log and records its name under its address. The raw
    // pointer needs no delete in the test, because a view deletes its children when it is
    // destroyed and all of these hang under fView.
    template <class T>
    T* Make(VView* parent, const char* name)
    {
        auto* frame = new T(parent, nullptr, name, nullptr);
        fNames[frame] = name;
        return frame;
    }

    // The lookup inserts an empty name for a frame that is not in the map. The root itself was not
    // entered, so a walk that wrongly returned it would show up as a blank word.
    std::string Name(VFrame* frame) { return frame == nullptr ? "end" : fNames[frame]; }

    // Every frame of a walk, then "end".
    std::string Walk(VFrameIterator& it, bool forward)
    {
        std::vector<std::string> names;
        VFrame* frame = forward ? it.First() : it.Last();
        // The guard ends a walk that runs in circles after 50 frames. The string then ends with a
        // frame's name instead of "end", so the test fails rather than hangs.
        for (int guard = 0; frame != nullptr && guard < 50; ++guard) {
            names.push_back(Name(frame));
            frame = forward ? it.Next() : it.Previous();
        }
        names.push_back(Name(frame));
        return Join(names);
    }

    std::unique_ptr<TestRoot> fView;
    std::map<VFrame*, std::string> fNames;
};

TEST_F(VFrameIteratorTest, RecursiveWalksArePreOrderAndItsReverse)
{
    VFrameIterator it(fView.get(), true);
    EXPECT_EQ(Walk(it, true), "a b b1 b2 b3 b3x c end");
    // The same iterator serves both walks: Last starts afresh from the back although the forward
    // walk has just run off the end.
    EXPECT_EQ(Walk(it, false), "c b3x b3 b2 b1 b a end");
}

TEST_F(VFrameIteratorTest, AFlatWalkStaysAmongTheChildren)
{
    VFrameIterator it(fView.get(), false);
    EXPECT_EQ(Walk(it, true), "a b c end");
    EXPECT_EQ(Walk(it, false), "c b a end");
}

TEST_F(VFrameIteratorTest, DirectionsCanBeMixed)
{
    VFrameIterator it(fView.get(), true);
    std::vector<std::string> steps;
    steps.push_back(Name(it.First()));      // a
    steps.push_back(Name(it.Next()));       // b
    steps.push_back(Name(it.Next()));       // b1
    steps.push_back(Name(it.Previous()));   // b
    steps.push_back(Name(it.Previous()));   // a
    steps.push_back(Name(it.Previous()));   // end
    // Stepping back past a leaves the iterator in front of the first frame, not finished for good,
    // so Next enters the walk again at a.
    steps.push_back(Name(it.Next()));       // a
    EXPECT_EQ(Join(steps), "a b b1 b a end a");

    steps.clear();
    steps.push_back(Name(it.Last()));       // c
    steps.push_back(Name(it.Previous()));   // b3x
    steps.push_back(Name(it.Next()));       // c
    steps.push_back(Name(it.Next()));       // end
    // A second Next at the end does not move any further, which is why a single Previous is enough
    // to return to c.
    steps.push_back(Name(it.Next()));       // end
    steps.push_back(Name(it.Previous()));   // c
    EXPECT_EQ(Join(steps), "c b3x c end end c");
}

TEST_F(VFrameIteratorTest, CurrentFollowsTheWalkAndStartsIt)
{
    VFrameIterator it(fView.get(), true);
    EXPECT_EQ(Name(it.Current()), "a") << "not begun: starts with First";
    // Current has already begun the walk at a, so these three steps go to b, b1 and b2. Had
    // Current left the walk unstarted, they would end at b1.
    it.Next();
    it.Next();
    it.Next();
    EXPECT_EQ(Name(it.Current()), "b2") << "inside the child view";
    it.Reset();
    EXPECT_EQ(Name(it.Next()), "a");
}

// Only the views.
class ViewsOnly : public VFrameIterator {
public:
    using VFrameIterator::VFrameIterator;
    // Decides for each frame whether the walk returns it. The iterator itself still handles the
    // moving, so a refusal drops a frame from the results without ending the walk.
    bool Accept(VFrame* frame) override { return frame->IsView(); }
};

TEST_F(VFrameIteratorTest, RefusedFramesAreSkippedButTheirChildrenVisited)
{
    ViewsOnly views(fView.get(), true);
    // The plain frames a, b1, b3x and c drop out. The walk must still descend into b to find b2
    // and b3.
    EXPECT_EQ(Walk(views, true), "b b2 b3 end");
    EXPECT_EQ(Walk(views, false), "b3 b2 b end");
}

TEST_F(VFrameIteratorTest, AnEmptyViewHasNothingToWalk)
{
    TestRoot empty(1, 1, nullptr);
    VFrameIterator it(&empty, true);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_EQ(it.Last(), nullptr);
    EXPECT_EQ(it.Current(), nullptr);
    // A null view is accepted and acts as an empty one, so callers need no check of their own
    // before walking.
    VFrameIterator none(nullptr, true);
    EXPECT_EQ(none.Next(), nullptr);
}

} // namespace
} // namespace VFrameIteratorTest_local

} // namespace frametest
