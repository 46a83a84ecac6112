// The host's tip request: the request record's layout (rectangle, Pascal
// text, 'WHER' and point), the place of a real frame (its window origin and
// size, the point moved into window coordinates) as the host receives it
// through VTip::Show, and that nothing is asked without a frame or a bridge.
#include "db/engine/VEngineTips.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineBridge.h"
#include "framework/ui/tests/FrameTestSupport.h"
#include "framework/graphics/VPoint.h"
#include "framework/core/VText.h"
#include "framework/core/VTip.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace frametest {
namespace {

TEST(HostTipRequestTest, TheRecordIsLaidOutAsTheHostReadsIt)
{
    // The host reads the record by byte offset, so the members must follow each other without
    // padding. The rectangle takes 8 bytes and the text 256, which puts the marker at 8 + 256 =
    // 264 and the point at 264 + 4 = 268.
    EXPECT_EQ(offsetof(HostTipRequest, frame), 0u);
    EXPECT_EQ(offsetof(Rect, top), 0u);
    EXPECT_EQ(offsetof(Rect, left), 2u);
    EXPECT_EQ(offsetof(Rect, bottom), 4u);
    EXPECT_EQ(offsetof(Rect, right), 6u);
    EXPECT_EQ(offsetof(HostTipRequest, text), 8u);
    EXPECT_EQ(offsetof(HostTipRequest, marker), 264u);
    EXPECT_EQ(offsetof(HostTipRequest, where), 268u);
    // The four bytes are the letters W, H, E and R, with the first letter in the highest byte.
    EXPECT_EQ(kHostTipPointMarker, 0x57484552u);
}

TEST(HostTipRequestTest, PlacesAndTextsAreFilledIn)
{
    struct Row {
        const char* name;
        // The place gives left, top, width and height, then whether there is a point, then the
        // point as horizontal and vertical. The expected rectangle is in the order top, left,
        // bottom, right, and the expected point has its vertical part first.
        VTipPlace place;
        std::string text;
        Rect rect;
        uint32_t marker;
        Point where;
        size_t textLength;
    };
    const std::string longText(300, 'x');
    // In the first row the right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60, and the 99s
    // must not come through without a point. The last row shows that edges are added up before
    // they are held: the right edge is -40000 + 1000 = -39000, held at -32768, where adding to an
    // already held left edge would give -31768. The bottom, 32000 + 1000 = 33000, is held at
    // 32767.
    const Row rows[] = {
        {"no point", {10, 20, 30, 40, false, 99, 99}, "Save", {20, 10, 60, 40}, 0, {0, 0}, 4},
        {"with point", {10, 20, 30, 40, true, 15, 25}, "Save", {20, 10, 60, 40}, kHostTipPointMarker,
            {25, 15}, 4},
        {"empty text", {0, 0, 5, 5, false, 0, 0}, "", {0, 0, 5, 5}, 0, {0, 0}, 0},
        {"long text cut", {0, 0, 5, 5, false, 0, 0}, longText, {0, 0, 5, 5}, 0, {0, 0}, 255},
        {"held at 16 bits", {-40000, 32000, 1000, 1000, true, 70000, -70000}, "a",
            {32000, -32768, 32767, -32768}, kHostTipPointMarker, {-32768, 32767}, 1},
    };
    for (const Row& row : rows) {
        VText text;
        text.FromAnsiCString(row.text.c_str());
        HostTipRequest request;
        MakeHostTipRequest(text, row.place, &request);
        EXPECT_EQ(request.frame.top, row.rect.top) << row.name;
        EXPECT_EQ(request.frame.left, row.rect.left) << row.name;
        EXPECT_EQ(request.frame.bottom, row.rect.bottom) << row.name;
        EXPECT_EQ(request.frame.right, row.rect.right) << row.name;
        EXPECT_EQ(request.marker, row.marker) << row.name;
        EXPECT_EQ(request.where.v, row.where.v) << row.name;
        EXPECT_EQ(request.where.h, row.where.h) << row.name;
        // The length byte can hold 255 at most, which is where the text of 300 characters is cut.
        // The check is fatal because the next one reads as many bytes as it says.
        ASSERT_EQ(request.text[0], row.textLength) << row.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.text + 1), request.text[0]),
            row.text.substr(0, row.textLength)) << row.name;
    }
}

// The request is kept by value, since the host is handed a pointer and the tests look at the
// record after the call has returned.
struct TipCall {
    int16_t selector;
    HostTipRequest request;
};
std::vector<TipCall> sTipCalls;

// Selectors other than the tip request are refused, so the bridge starts without any help from
// this host. A tip request without a record is accepted but not recorded.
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
        // The tip object reaches the bridge through the engine services,
        // as in the program.
        SetEngineServices(&fBridge);
        fBridge.StartBridge(TipHost);
    }
    // The services pointer is cleared while fBridge still exists, so that nothing global points to
    // it once the fixture is destroyed. The base class goes last, as it was set up first.
    void TearDown() override
    {
        fBridge.StopBridge();
        SetEngineServices(nullptr);
        gHostEntryPoint = nullptr;
        FrameTest::TearDown();
    }

    VEngineBridge fBridge;
};

TEST_F(VTipFrameTest, TheHostGetsTheFramesWindowRectangleTextAndPoint)
{
    TestRoot root(200, 100, &fLog);
    VView view(&root, Bounds(VRect(30, 20, 120, 60)));
    // The view starts at (30, 20) and the button at (5, 4) inside it, so in the window the button
    // is at left 35 and top 24. Its size of 24 by 18 puts the right edge at 59 and the bottom at
    // 42.
    VFrame button(&view, Bounds(VRect(5, 4, 24, 18)));
    VText text;
    text.FromAnsiCString("Print (Ctrl+P)");
    VTip tip;

    tip.Show(text, &button, nullptr);
    // The point is relative to the button: 35 + 3 = 38 across and 24 + 7 = 31 down in the window.
    VPoint point(3, 7);
    tip.Show(text, &button, &point);

    ASSERT_EQ(sTipCalls.size(), 2u);
    for (const TipCall& call : sTipCalls) {
        EXPECT_EQ(call.selector, -305);
        EXPECT_EQ(call.request.frame.top, 24);
        EXPECT_EQ(call.request.frame.left, 35);
        EXPECT_EQ(call.request.frame.bottom, 42);
        EXPECT_EQ(call.request.frame.right, 59);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.request.text + 1), call.request.text[0]),
            "Print (Ctrl+P)");
    }
    EXPECT_EQ(sTipCalls[0].request.marker, 0u) << "no point";
    EXPECT_EQ(sTipCalls[1].request.marker, FourCC("WHER"));
    EXPECT_EQ(sTipCalls[1].request.where.h, 38) << "the point in window coordinates";
    EXPECT_EQ(sTipCalls[1].request.where.v, 31);
}

TEST_F(VTipFrameTest, WithoutAFrameOrABridgeNothingIsAsked)
{
    TestRoot root(50, 50, &fLog);
    VFrame frame(&root, Bounds(VRect(1, 1, 10, 10)));
    VText text;
    text.FromAnsiCString("tip");
    // The bridge is still running here, so the refusal comes from the missing frame alone.
    EXPECT_EQ(HostShowTip(text, nullptr, nullptr), kHostErrUnknownSelector);
    // TearDown stops the bridge once more, so StopBridge has to bear being called twice.
    fBridge.StopBridge();
    EXPECT_EQ(HostShowTip(text, &frame, nullptr), kHostErrUnknownSelector);
    VTip tip;
    tip.Show(text, &frame, nullptr);
    // The record covers the whole test: neither the two direct requests nor the one through VTip
    // may have reached the host.
    EXPECT_TRUE(sTipCalls.empty());
}

} // namespace
} // namespace frametest
