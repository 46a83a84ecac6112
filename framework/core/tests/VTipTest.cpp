// The tip object: its flag, and a tip shown while no engine services are
// installed.
#include "framework/core/VTip.h"

#include "framework/core/VText.h"

#include <gtest/gtest.h>

namespace VTipTest_local {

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

TEST(VTipTest, ShowingWithoutEngineServicesIsHarmless)
{
    VText text;
    text.FromAnsiCString("tip");
    VTip tip;
    tip.Show(text, nullptr, nullptr);
    EXPECT_FALSE(tip.IsShown()) << "the flag belongs to the callers";
}

} // namespace

} // namespace VTipTest_local
