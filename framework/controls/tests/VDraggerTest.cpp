// The dragger: it follows the toolbox's mouse until the button goes up,
// scrolls its scroll target while the mouse is outside it (a line within 32
// pixels, a page beyond, nothing past either end), reports each step's
// movement and drop frame to its subclass, and takes a change of a watched
// modifier with the mouse still as a step of no movement; it hands out its
// grab and drop points from each kind of origin and shows its drag cursor
// while it runs, giving the start's cursor back when it ends over nothing.
#include "framework/controls/VDragger.h"

#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"
#include "framework/ui/VView.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VCursor.h"
#include "framework/core/VSystem.h"
#include "platform/toolbox/TbCursor.h"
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

// Shows cursor 700 from its start and notes the cursor of each step.
class CursorDragger final : public VDragger {
public:
    using VDragger::VDragger;
    void Begin() override { SetDragCursor(700); }
    void Move(VFrame*, VFrame*, int32_t, int32_t) override { fShown.push_back(gCursor->GetCursorId()); }
    std::vector<int32_t> fShown;
};

TEST_F(VDraggerTest, PointsComeFromEachOriginAndTheDragCursorShowsWhileItRuns)
{
    struct Case {
        const char* name;
        Point release;          // (v, h)
        bool overTheView;
        VPoint dropGlobal;
        int32_t cursorAfter;
    };
    const Case cases[] = {
        {"released over the view", Point{160, 170}, true, VPoint(170, 160), 700},
        {"released outside the window", Point{160, 620}, false, VPoint(620, 160), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TbResetCursorState();
        VCursor cursor;
        VCursor* savedCursor = gCursor;
        gCursor = &cursor;
        cursor.SetCursorId(5);
        TestRoot root(500, 400, nullptr);
        // The view lies at (100, 100), 200 x 100.
        auto* view = new VView(&root, Bounds(VRect(100, 100, 300, 200)));
        DragScript script;
        script.entries = {{Point{150, 150}, false, false}, {c.release, false, false}, {c.release, false, true}};
        TbSetInputWaitHooks(TbInputWaitHooks{&DragScript::Step, &script});
        TbSetMouseLocation(Point{150, 150});
        TbSetButtonDown(kTbLeftButton, true);

        CursorDragger drag(view, 50, 50);
        EXPECT_TRUE(drag.HasOutlineOption());
        drag.SetOutline(new VRegion(0, 0, 10, 10));
        drag.SetOutline(new VRegion(0, 0, 20, 20));
        ASSERT_NE(drag.GetOutline(), nullptr);
        EXPECT_EQ(drag.GetOutline()->Width(), 20) << "the later outline replaces the first";
        drag.Run();

        ASSERT_FALSE(drag.fShown.empty());
        EXPECT_EQ(drag.fShown.back(), 700) << "the drag cursor while the mouse moves";
        EXPECT_EQ(cursor.GetCursorId(), c.cursorAfter);
        for (int32_t kind : {kDragOriginWindow, kDragOriginTopWindow, kDragOriginGlobal}) {
            // A window at the screen's corner: every origin is the same.
            VPoint grab, drop;
            drag.GetGrabPointIn(grab, kind);
            drag.GetDropPointIn(drop, kind);
            EXPECT_EQ(grab.X(), 150) << kind;
            EXPECT_EQ(grab.Y(), 150) << kind;
            EXPECT_EQ(drop.X(), c.dropGlobal.X()) << kind;
            EXPECT_EQ(drop.Y(), c.dropGlobal.Y()) << kind;
        }
        int32_t x = 0, y = 0;
        EXPECT_EQ(drag.GetDropFrame(&x, &y) == view, c.overTheView);
        gCursor = savedCursor;
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetCursorState();
    }
}

} // namespace draggertest
