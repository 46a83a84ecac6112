// Tips of real frames: the place the window layer answers for a frame (its
// window origin and size, the point moved into window coordinates) and the
// request the host receives through VTip::Show.
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VEngine.h"
#include "framework/core/VEngineTips.h"
#include "framework/core/VText.h"
#include "framework/core/VTip.h"
#include "framework/graphics/VPoint.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace frametest {
namespace {

// The request is held by value, so a test can still read it after the call that carried it has
// returned.
struct TipCall {
    int16_t selector;
    HostTipRequest request;
};
// The host entry point is a plain function with no object behind it, so the calls are gathered in
// a global that SetUp empties before each test.
std::vector<TipCall> sTipCalls;

// Plays the host. A tip request succeeds and is recorded if it carries a pointer, and any other
// selector is answered with the unknown selector error.
int32_t TipHost(int16_t selector, HostParamBlock* block)
{
    block->error = 0;
    if (selector == kHostSelectorShowTip && block->pointer != nullptr)
        sTipCalls.push_back({selector, *static_cast<const HostTipRequest*>(block->pointer)});
    else if (selector != kHostSelectorShowTip)
        block->error = kHostErrUnknownSelector;
    return 0;
}

class VTipFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        sTipCalls.clear();
        // The frame layer's start-up registered its reader of a frame's
        // tip place; the tests below may clear it.
        fSavedEngine = gEngine;
        fEngine = std::make_unique<VEngine>(TipHost);
        gEngine = fEngine.get();
    }
    void TearDown() override
    {
        // The global goes back to the saved engine before the test's engine is destroyed, so it
        // never points at a deleted object.
        gEngine = fSavedEngine;
        fEngine.reset();
        gHostEntryPoint = nullptr;
        // Puts back the tip hooks that a test may have emptied with SetTipFrameHooks, since they
        // are shared by the whole program.
        RegisterFrameLayerHooks();
        FrameTest::TearDown();
    }

    std::unique_ptr<VEngine> fEngine;
    VEngine* fSavedEngine = nullptr;
};

TEST_F(VTipFrameTest, TheHostGetsTheFramesWindowRectangleTextAndPoint)
{
    TestRoot root(200, 100, &fLog);
    VView view(&root, Bounds(VRect(30, 20, 120, 60)));
    // The window rectangle adds up the nested places: left 30 + 5 = 35, top 20 + 4 = 24, right 35
    // + 24 = 59 and bottom 24 + 18 = 42.
    VFrame button(&view, Bounds(VRect(5, 4, 24, 18)));
    VText text;
    text.FromAnsiCString("Print (Ctrl+P)");
    VTip tip;

    tip.Show(text, &button, nullptr);
    VPoint point(3, 7);
    tip.Show(text, &button, &point);

    ASSERT_EQ(sTipCalls.size(), 2u);
    for (const TipCall& call : sTipCalls) {
        EXPECT_EQ(call.selector, -305);
        EXPECT_EQ(call.request.frame.top, 24);
        EXPECT_EQ(call.request.frame.left, 35);
        EXPECT_EQ(call.request.frame.bottom, 42);
        EXPECT_EQ(call.request.frame.right, 59);
        // The request's text is a Pascal string, with its length in byte 0 and the characters from
        // byte 1.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.request.text + 1), call.request.text[0]),
            "Print (Ctrl+P)");
    }
    EXPECT_EQ(sTipCalls[0].request.marker, 0u) << "no point";
    EXPECT_EQ(sTipCalls[1].request.marker, FourCC("WHER"));
    // The point is given in the button's own coordinates: 35 + 3 = 38 across and 24 + 7 = 31 down.
    EXPECT_EQ(sTipCalls[1].request.where.h, 38) << "the point in window coordinates";
    EXPECT_EQ(sTipCalls[1].request.where.v, 31);
}

TEST_F(VTipFrameTest, WithoutAPlaceReaderNothingIsAsked)
{
    TestRoot root(50, 50, &fLog);
    VFrame frame(&root, Bounds(VRect(1, 1, 10, 10)));
    SetTipFrameHooks({});
    VText text;
    text.FromAnsiCString("tip");
    // TipHost answers a tip request with error 0, so this error comes from HostShowTip itself,
    // before the host is asked.
    EXPECT_EQ(HostShowTip(text, &frame, nullptr), kHostErrUnknownSelector);
    EXPECT_TRUE(sTipCalls.empty());
}

} // namespace
} // namespace frametest
