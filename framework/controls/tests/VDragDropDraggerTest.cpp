// A drag between frames: the frames under the mouse that take the drag
// are told when it enters (0), leaves or is released (1) and moves over its
// own source area (2); the frame under the mouse at the release gets the
// drop and reads the flavours the source put in the drag's scrap. Frames
// that do not accept what is offered, or lie outside their margins, are
// passed over. The modifier keys are read at each step and at the release.
// The mouse is the headless frame's, driven by synthetic input.
#include "framework/controls/VDragDropDragger.h"

#include "framework/controls/VDragDropProperties.h"
#include "framework/controls/VDragScrap.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/graphics/VPoint.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dragdroptest {

using frametest::TestRoot;

constexpr uint32_t kTextType = FourCC("TEXT");
constexpr uint32_t kFormObjectKind = 0x400;
constexpr uint16_t kShiftKey = 16;   // the native virtual key

VStr<63> Name(const char* text)
{
    VStr<63> name;
    name.FromCString(text, 1);
    return name;
}

// A view with properties that logs what a drag tells it and keeps the
// text dropped on it.
class DropFrame : public VView {
public:
    DropFrame(VView* parent, const VRect& bounds, std::string name, std::vector<std::string>* log)
        : VView(parent, &bounds)
        , fName(std::move(name))
        , fLog(log)
    {
        fProperties.AddDragFlags(kFormObjectKind);
    }
    VDragDropProperties* GetDragDropProperties() const override
    {
        return const_cast<VDragDropProperties*>(&fProperties);
    }
    void TrackDrag(VDragDropDragger*, const VPoint& point, int32_t code, const DragDropInfo& info) override
    {
        fShiftSeen.push_back(info.IsShiftDown());
        fLog->push_back(fName + ":" + std::to_string(code) + "@" + std::to_string(point.X()) + ","
            + std::to_string(point.Y()));
    }
    void Drop(VDragDropDragger* drag, const VPoint& point, const DragDropInfo&) override
    {
        fLog->push_back(fName + ":drop@" + std::to_string(point.X()) + "," + std::to_string(point.Y()));
        OwnedHandle data = drag->GetDragScrap()->GetFlavorData(kTextType);
        if (!data)
            return;
        HandleLockGuard lock(data.Get());
        fDropped.assign(static_cast<const char*>(lock.Data()), size_t(TbGetHandleSize(data.Get())));
    }

    VDragDropProperties fProperties;
    std::string fDropped;
    std::vector<bool> fShiftSeen;   // at each thing told

private:
    std::string fName;
    std::vector<std::string>* fLog;
};

class VDragDropDraggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        RegisterDragDropHooks();
        TbResetInputState();
        TbResetEventQueue();
        fDisplay = HeadlessFrame::Open(300, 200);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        // The source at (10, 10) offers text; the target at (100, 10)
        // accepts it with a margin of 5 on each side; the other target
        // accepts only pictures.
        fSource = new DropFrame(&fRoot, VRect(10, 10, 50, 30), "source", &fLog);
        fTarget = new DropFrame(&fRoot, VRect(100, 10, 50, 30), "target", &fLog);
        fPictures = new DropFrame(&fRoot, VRect(10, 100, 50, 30), "pictures", &fLog);
        fSource->fProperties.AddFlavor(1, 0, Name("TEXT"));
        fTarget->fProperties.AddFlavor(0, 1, Name("TEXT"));
        fTarget->fProperties.SetParameters(5, 5, 10, 10);
        fPictures->fProperties.AddFlavor(0, 1, Name("PICT"));
    }
    void TearDown() override
    {
        UnregisterDragDropHooks();
        fDisplay.reset();
        if (fSystem != nullptr)
            gSystem = nullptr;
        TbResetInputState();
        TbResetEventQueue();
    }

    // The headless frame's mouse presses at the place (the dragged frame's
    // grab point), then moves through the places (v, h) and is released
    // at the last; the drag runs over that input.
    void Drag(VDragDropDragger& drag, Point press, const std::vector<Point>& places)
    {
        fDisplay->PostMouseMove(press.h, press.v);
        fDisplay->PostMouseButton(press.h, press.v, true);
        while (fDisplay->CountPendingInput() != 0)
            TbPumpInput(0);
        for (const Point& place : places)
            fDisplay->PostMouseMove(place.h, place.v);
        const Point last = places.empty() ? press : places.back();
        fDisplay->PostMouseButton(last.h, last.v, false);
        drag.Run();
    }

    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<HeadlessFrame> fDisplay;
    std::vector<std::string> fLog;
    TestRoot fRoot{300, 200, nullptr};
    DropFrame* fSource = nullptr;
    DropFrame* fTarget = nullptr;
    DropFrame* fPictures = nullptr;
};

TEST_F(VDragDropDraggerTest, TheFrameUnderTheReleaseGetsTheDropAndItsData)
{
    VDragDropDragger drag(fSource, 10, 10, kFormObjectKind);
    const char text[] = "dragged";
    ASSERT_TRUE(drag.GetDragScrap()->PutFlavorData(kTextType, text, 7));
    // Points are (v, h): over the pictures' frame, into the target's
    // margin, within the target, released there.
    Drag(drag, Point{20, 20}, {Point{110, 20}, Point{20, 97}, Point{30, 120}});
    const std::vector<std::string> expected = {
        "target:0@-3,10",            // the margin takes it
        "target:1@-3,10",            // moved on within the same frame
        "target:0@20,20",
        "target:1@20,20",            // released
        "target:drop@20,20",
    };
    EXPECT_EQ(fLog, expected);
    EXPECT_EQ(fTarget->fDropped, "dragged");
    EXPECT_TRUE(fPictures->fDropped.empty()) << "it accepts pictures only";
}

TEST_F(VDragDropDraggerTest, AMoveWithinTheSourceAreaTellsOnlyThatFrame)
{
    // The target is both the dragged frame and a taker of its own text.
    fTarget->fProperties.AddFlavor(1, 0, Name("TEXT"));
    VDragDropDragger drag(fTarget, 10, 10, kFormObjectKind);
    drag.SetSourceRect(VRect(100, 10, 50, 30));
    Drag(drag, Point{20, 110}, {Point{22, 112}, Point{60, 112}});
    const std::vector<std::string> expected = {
        "target:0@10,10",            // the press
        "target:2@12,12",            // still over its own area
        "target:1@12,12",            // left it
    };
    EXPECT_EQ(fLog, expected);
}

TEST_F(VDragDropDraggerTest, NoFrameTakesADragOfAnotherKind)
{
    VDragDropDragger drag(fSource, 10, 10, 0x200);
    Drag(drag, Point{20, 20}, {Point{20, 120}});
    EXPECT_TRUE(fLog.empty());
    EXPECT_TRUE(fTarget->fDropped.empty());
}

TEST_F(VDragDropDraggerTest, TheKeysAreReadAtEachStep)
{
    VDragDropDragger drag(fSource, 10, 10, kFormObjectKind);
    fDisplay->PostMouseMove(20, 20);
    fDisplay->PostMouseButton(20, 20, true);
    while (fDisplay->CountPendingInput() != 0)
        TbPumpInput(0);
    fDisplay->PostMouseMove(120, 20);                       // into the target
    fDisplay->PostKey(kShiftKey, /*down=*/true);
    fDisplay->PostMouseMove(121, 21);                       // Shift held
    fDisplay->PostKey(kShiftKey, /*down=*/false);
    fDisplay->PostMouseButton(121, 21, false);
    drag.Run();
    // Entered, then left and entered again with Shift, then released.
    EXPECT_EQ(fTarget->fShiftSeen, (std::vector<bool>{false, true, true, false}));
}

TEST_F(VDragDropDraggerTest, AScrapKeepsTheFirstDataOfAType)
{
    VDragDropDragger drag(fSource, 10, 10, kFormObjectKind);
    VDragScrap* scrap = drag.GetDragScrap();
    EXPECT_EQ(scrap, drag.GetDragScrap()) << "made once";
    ASSERT_TRUE(scrap->PutFlavorData(kTextType, "one", 3));
    ASSERT_TRUE(scrap->PutFlavorData(kTextType, "second", 6));
    ASSERT_TRUE(scrap->PutFlavorData(FourCC("PICT"), "p", 1));
    EXPECT_EQ(scrap->CountFlavors(), 3) << "two entries of the type";
    EXPECT_EQ(scrap->GetFlavorSize(kTextType), 3);
    EXPECT_EQ(scrap->GetFlavorSize(FourCC("NONE")), 0);
    EXPECT_FALSE(scrap->GetFlavorData(FourCC("NONE")));
    std::vector<uint32_t> list = {FourCC("PICT")};
    scrap->CopyFlavorList(list);
    EXPECT_EQ(list, (std::vector<uint32_t>{FourCC("PICT"), kTextType}));
}

} // namespace dragdroptest
