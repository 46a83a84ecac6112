// The dragger: it follows the toolbox's mouse until the button goes up,
// scrolls its scroll target while the mouse is outside it (a line within 32
// pixels, a page beyond, nothing past either end), reports each step's
// movement and drop frame to its subclass, and takes a change of a watched
// modifier with the mouse still as a step of no movement.
#include "framework/controls/VDragger.h"

#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VSystem.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace draggertest {

using frametest::Bounds;
using frametest::TestRoot;

struct DragStep {
    VFrame* drop;
    int32_t dx;
    int32_t dy;
};

class RecordingDragger final : public VDragger {
public:
    using VDragger::VDragger;
    void Begin() override { fBegun = true; }
    void Move(VFrame*, VFrame* current, int32_t dx, int32_t dy) override { fSteps.push_back({current, dx, dy}); }
    void End(VFrame* drop) override { fEnded = drop; }

    bool fBegun = false;
    VFrame* fEnded = nullptr;
    std::vector<DragStep> fSteps;
};

// Each wait call of the drag's loop takes the next entry: a mouse place
// (v, h), a modifier state, or the release.
struct DragScript {
    struct Entry {
        Point where;
        bool shift;
        bool release;
    };
    std::vector<Entry> entries;
    size_t next = 0;

    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<DragScript*>(context);
        if (s->next >= s->entries.size())
            return;
        const Entry& e = s->entries[s->next++];
        if (e.release) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(e.where);
        TbSetKeyDown(kTbVirtualKeyShift, e.shift);
    }
};

class VDraggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
    }
    void TearDown() override
    {
        if (fSystem != nullptr)
            gSystem = nullptr;
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetInputState();
        TbResetEventQueue();
    }

    std::unique_ptr<VSystem> fSystem;
};

TEST_F(VDraggerTest, OutsideTheTargetTheDragScrollsByLinesThenPages)
{
    TestRoot root(500, 400, nullptr);
    // The view lies at (100, 100), 200 x 100, over 1000 x 1000.
    auto* scroller = new VViewScroller(&root, Bounds(VRect(100, 100, 216, 116)), true, true, false);
    auto* view = new VScrolledView(nullptr);
    view->SetContentSize(1000, 1000, /*notify=*/false, kInvalidateNone);
    scroller->SetScrolledView(view, true);
    view->SetScrollPosition(100, 100, /*notify=*/true, kInvalidateNone);

    DragScript script;
    script.entries = {
        {Point{150, 90}, false, false},    // 10 left: a line left
        {Point{150, 40}, false, false},    // 60 left: a page left, cut at 0
        {Point{150, 30}, false, false},    // at 0 already: nothing
        {Point{205, 150}, false, false},   // 5 below: a line down
        {Point{205, 150}, true, false},   // Shift alone: a step of no movement
        {Point{150, 150}, false, false},  // back inside
        {Point{150, 150}, false, true},
    };
    TbSetInputWaitHooks(TbInputWaitHooks{&DragScript::Step, &script});
    TbSetMouseLocation(Point{150, 150});
    TbSetButtonDown(kTbLeftButton, true);

    RecordingDragger drag(view, 50, 50);
    drag.SetNotifyTarget(view, false, false);
    drag.SetWatchedModifiers(false, false, true);
    drag.Run();

    EXPECT_TRUE(drag.fBegun);
    ASSERT_GE(drag.fSteps.size(), 5u);
    EXPECT_EQ(drag.fSteps[0].dx, -60);
    EXPECT_EQ(drag.fSteps[0].dy, 0);
    EXPECT_EQ(drag.fSteps[3].dx, 120);
    EXPECT_EQ(drag.fSteps[4].dx, 0);
    EXPECT_EQ(drag.fSteps[4].dy, 0) << "the watched modifier's step";
    EXPECT_EQ(view->GetScrollH(), 0) << "a line (20), then a page (190) cut at the start";
    EXPECT_EQ(view->GetScrollV(), 140) << "a line down at the move, another at the Shift step";
    EXPECT_EQ(drag.fEnded, view) << "released over the view";
}

} // namespace draggertest
