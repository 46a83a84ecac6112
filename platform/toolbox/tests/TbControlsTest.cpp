/*
 * Drives a control record through hidden, visible and disposed states, using a draw callback that
 * counts its calls, so the counter shows which calls reached drawing.
 */
#include "platform/toolbox/TbControls.h"

#include <gtest/gtest.h>

namespace {

void CountDraw(TbControlRecord*, void* context)
{
    // The context pointer is the address of the test's draws variable, handed to TbNewControl.
    ++*static_cast<int*>(context);
}

TEST(TbControlsTest, OnlyVisibleControlsDrawAndShowingDrawsOnce)
{
    int draws = 0;
    // A length byte comes first, then the two characters.
    const unsigned char title[] = "\x02Go";
    TbControlRecord* control = TbNewControl(Rect{ 0, 0, 20, 60 }, title, /*visible=*/false, &CountDraw, &draws);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->title[0], 2);
    TbDrawControl(control);
    EXPECT_EQ(draws, 0) << "a hidden control draws nothing";
    TbSetControlVisibility(control, 1);
    EXPECT_EQ(control->visible, kTbControlVisible);
    EXPECT_EQ(draws, 1) << "becoming visible draws the control";
    TbSetControlVisibility(control, kTbControlVisible);
    EXPECT_EQ(draws, 1) << "an already visible control is not drawn again";
    TbDrawControl(control);
    EXPECT_EQ(draws, 2);
    TbSetControlVisibility(control, kTbControlHidden);
    EXPECT_FALSE(TbIsControlVisible(control));
    // Both calls must accept a null control.
    TbSetControlVisibility(nullptr, kTbControlVisible);
    TbDrawControl(nullptr);
    TbDisposeControl(control);
}

} // namespace
