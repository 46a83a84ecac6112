// A window of the structure editor as a drop target: its kind's handler
// finds the item under the mouse (action 11; no item, no drop), draws the
// feedback for the item (action 12, the item kept when the drag leaves)
// and answers the drop position; a drop leaves the drag record in the
// window's state with the item as the target. Another window has no state,
// and a drag that offers no form object's flavour is refused.
#include "app/dialogs/StructureDragDrop.h"

#include "app/dialogs/WindowKinds.h"

#include "app/process/ProcessScheduler.h"
#include "app/process/WindowActivation.h"
#include "app/process/WindowTable.h"
#include "app/process/tests/ShellTestSupport.h"

#include "forms/runtime/FormDragDrop.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace structure_drag_drop_test {

// What the handler saw in one call of its track action.
struct Track {
    int16_t kind;
    int32_t item;
};
// The handler is a plain function without a place for test data, so it records here. SetUp clears
// the list, which outlives a test.
std::vector<Track> sTracks;

// Item 7 fills the window's top 50 pixels; the feedback is a row there.
int16_t StructureHandler(WindowPtr window, intptr_t, int16_t action, void* first, void*)
{
    auto* state = static_cast<StructureDragState*>(first);
    // The point is compared with the content's top in screen coordinates: 20 pixels down the
    // window lies within the top 50 and gives item 7, 70 pixels down gives 0, no item.
    const Rect content = TbGetWindowContentRect(window);
    if (action == kStructureActionFindItem)
        state->answer = state->point.v < content.top + 50 ? 7 : 0;
    // The answers are fixed, so that the position 3 can be recognised later, both in the frame and
    // in the drag record.
    if (action == kStructureActionTrack) {
        sTracks.push_back(Track{state->kind, state->item});
        state->feedback = Rect{10, 10, 30, 100};
        state->dropPosition = 3;
    }
    return 0;
}

// A frame whose drags offer the flavour, or not.
class Source : public VView {
public:
    Source(VView* parent, bool offers) : VView(parent, &kBounds)
    {
        fProperties.AddDragFlags(kFormObjectDragKind);
        VStr<63> name;
        // Both sources offer the same drag kind and differ in the flavour's name alone, so a
        // refusal can come from nothing else.
        name.FromCString(offers ? kFormObjectFlavor : "OTHER", 1);
        (void)fProperties.AddFlavor(1, 0, name);
    }
    VDragDropProperties* GetDragDropProperties() const override
    {
        // The method is const but must hand out a pointer that can be changed.
        return const_cast<VDragDropProperties*>(&fProperties);
    }

private:
    // Static, because its address goes to the base constructor, which runs before the members of
    // this object exist.
    static inline const VRect kBounds{0, 0, 10, 10};
    VDragDropProperties fProperties;
};

// Results gathered inside the process and checked by the test once the process has ended. Several
// fields start at a value the test rejects, such as -1 for otherWindowItem where 0 is expected, so
// a step that did not run shows.
struct Seen {
    bool accepted = false;
    bool refusedBelow = true;
    bool refusedOther = true;
    int32_t dropPosition = 0;
    std::vector<Track> tracks;
    uint8_t delivered = 0;
    int32_t target = 0;
    int32_t dropped = 0;
    bool otherWindowHasState = true;
    int32_t otherWindowItem = -1;
};
Seen* sSeen = nullptr;

int32_t Long(const DragRecord& record, int32_t offset)
{
    // Copied byte by byte, since a field at an offset of the record need not be aligned for a
    // 32-bit read.
    int32_t v = 0;
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

void Steps()
{
    Seen& seen = *sSeen;
    // The title is a Pascal string of length 1.
    WindowPtr window = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01S"),
        /*visible=*/true, 0, TbInFront(), false, 0);
    RegisterWindow(kWindowClassDocument, window, CurrentProcessNumber(), false);
    (void)SetWindowKindCode(window, kStructureWindowKind);
    WindowPtr other = TbNewWindow(nullptr, Rect{200, 40, 300, 240}, reinterpret_cast<const unsigned char*>("\x01O"),
        /*visible=*/true, 0, TbInFront(), false, 0);
    RegisterWindow(kWindowClassDocument, other, CurrentProcessNumber(), false);
    seen.otherWindowHasState = StructureWindowDragState(other) != nullptr;
    const Rect content = TbGetWindowContentRect(other);
    seen.otherWindowItem = FindStructureDropItem(other, Point{int16_t(content.top + 5), int16_t(content.left + 5)});

    // The common parent, large enough that its bounds don't cut the points used below.
    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    auto* offering = new Source(&desk, true);
    auto* otherFlavor = new Source(&desk, false);
    auto* frame = new FrameKQStruct(&desk, window);
    VDragDropDragger drag(offering, 1, 1, kFormObjectDragKind);
    VDragDropDragger refused(otherFlavor, 1, 1, kFormObjectDragKind);
    seen.accepted = frame->AcceptsDrag(&drag, VPoint(20, 20));
    // 70 pixels down is below the item's 50, so the handler answers 0 and the frame must refuse.
    seen.refusedBelow = !frame->AcceptsDrag(&drag, VPoint(20, 70));
    seen.refusedOther = !frame->AcceptsDrag(&refused, VPoint(20, 20));
    const DragDropInfo info(0, false);
    frame->TrackDrag(&drag, VPoint(20, 20), kDragEntered, info);
    seen.dropPosition = frame->GetDropPosition();
    // The drag leaves at a point without an item. The handler must still be called with item 7, so
    // that it can wipe the feedback it drew for that item.
    frame->TrackDrag(&drag, VPoint(20, 70), kDragLeft, info);
    // Copied before the drop, so that the count covers the two calls above and nothing the drop
    // may add.
    seen.tracks = sTracks;
    // No point is passed here: the target and the position in the record come from what the
    // tracking left in the window's state.
    frame->DeliverDrop(drag, nullptr);
    const StructureDragState* state = StructureWindowDragState(window);
    // Without a state the three fields stay 0 and the test fails on them instead of reading
    // through null.
    if (state != nullptr) {
        seen.delivered = state->drag[kDragDelivered];
        seen.target = Long(state->drag, kDragTargetRef);
        seen.dropped = Long(state->drag, kDragDropPosition);
    }
    // Comes last, as the state pointer read above belongs to what is forgotten here.
    ForgetStructureWindowDragState(window);
}

void Body(void*)
{
    // The work has its own function so that its draggers and views on the stack are destroyed
    // before the process is ended.
    Steps();
    EndCurrentProcess();
}

class StructureDragDropTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, since the rest works on top of its
        // scheduler.
        SchedulerTest::SetUp();
        SetShellWindowSystem(ToolboxWindowSystem());
        InitWindowKindTable();
        ASSERT_TRUE(SetWindowKindHandler(kStructureWindowKind, &StructureHandler, false));
        // Set after the kind's handler is in place; TearDown takes them away in the opposite
        // order.
        InstallStructureDropHost();
        sTracks.clear();
    }
    void TearDown() override
    {
        SetStructureWindowHost(nullptr);
        (void)SetWindowKindHandler(kStructureWindowKind, nullptr, false);
        TbDisposeAllWindows();
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }
};

TEST_F(StructureDragDropTest, TheWindowsHandlerFindsTheItemDrawsTheFeedbackAndKeepsTheDrop)
{
    Seen seen;
    // The record lives on the test's stack, so the pointer is set just for the time the process
    // runs.
    sSeen = &seen;
    ASSERT_EQ(CreateProcessFiber(&Body, 1, 0, true), 1);
    // The limit of 50 keeps a process that does not end from hanging the test run.
    for (int steps = 0; steps < 50 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sSeen = nullptr;
    EXPECT_TRUE(seen.accepted);
    EXPECT_TRUE(seen.refusedBelow) << "no item there";
    EXPECT_TRUE(seen.refusedOther) << "another flavour";
    EXPECT_EQ(seen.dropPosition, 3);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(seen.tracks.size(), 2u);
    EXPECT_EQ(seen.tracks[0].kind, kDragEntered);
    EXPECT_EQ(seen.tracks[0].item, 7);
    EXPECT_EQ(seen.tracks[1].kind, kDragLeft);
    EXPECT_EQ(seen.tracks[1].item, 7) << "leaving keeps the item drawn for";
    EXPECT_EQ(seen.delivered, 1);
    EXPECT_EQ(seen.target, 7);
    EXPECT_EQ(seen.dropped, 3);
    EXPECT_FALSE(seen.otherWindowHasState);
    EXPECT_EQ(seen.otherWindowItem, 0);
}

} // namespace structure_drag_drop_test
