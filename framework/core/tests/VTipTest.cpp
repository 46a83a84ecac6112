// The tip object and the host's tip request: the tip flag, the request
// record's layout (rectangle, Pascal text, 'WHER' and point), and that no
// request is made when the frame cannot be placed.
#include "framework/core/VTip.h"

#include "framework/core/VEngine.h"
#include "framework/core/VEngineTips.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(VTipTest, TheTipFlagStartsClearAndKeepsWhatIsSet)
{
    VTip tip;
    EXPECT_FALSE(tip.IsShown());
    tip.SetShown(true);
    EXPECT_TRUE(tip.IsShown());
    EXPECT_TRUE(tip.IsShowing());
    tip.SetShown(false);
    EXPECT_FALSE(tip.IsShown());
}

TEST(HostTipRequestTest, TheRecordIsLaidOutAsTheHostReadsIt)
{
    EXPECT_EQ(offsetof(HostTipRequest, frame), 0u);
    EXPECT_EQ(offsetof(Rect, top), 0u);
    EXPECT_EQ(offsetof(Rect, left), 2u);
    EXPECT_EQ(offsetof(Rect, bottom), 4u);
    EXPECT_EQ(offsetof(Rect, right), 6u);
    EXPECT_EQ(offsetof(HostTipRequest, text), 8u);
    EXPECT_EQ(offsetof(HostTipRequest, marker), 264u);
    EXPECT_EQ(offsetof(HostTipRequest, where), 268u);
    EXPECT_EQ(kHostTipPointMarker, 0x57484552u);
}

TEST(HostTipRequestTest, PlacesAndTextsAreFilledIn)
{
    struct Row {
        const char* name;
        VTipPlace place;
        std::string text;
        Rect rect;
        uint32_t marker;
        Point where;
        size_t textLength;
    };
    const std::string longText(300, 'x');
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
        ASSERT_EQ(request.text[0], row.textLength) << row.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.text + 1), request.text[0]),
            row.text.substr(0, row.textLength)) << row.name;
    }
}

TEST(HostTipRequestTest, NothingIsAskedWithoutAFramePlace)
{
    SetTipFrameHooks({});
    VText text;
    text.FromAnsiCString("tip");
    VEngine* saved = gEngine;
    gEngine = nullptr;
    EXPECT_EQ(HostShowTip(text, nullptr, nullptr), kHostErrUnknownSelector);
    gEngine = saved;
    VTip tip;
    tip.Show(text, nullptr, nullptr);   // harmless without an engine or a frame
    EXPECT_FALSE(tip.IsShown()) << "the flag belongs to the callers";
}

} // namespace
