// The toolbox layer's selection highlight colour.
#include "platform/toolbox/TbHighlightColor.h"

#include <gtest/gtest.h>

namespace {

TEST(TbHighlightColorTest, SetAndBackToTheDefault)
{
    // Values unlike the default show that the getter overwrites them.
    RGBColor colour = {1, 2, 3};
    TbGetHighlightColor(&colour);
    EXPECT_EQ(colour.red, 0x9999);
    EXPECT_EQ(colour.green, 0xCCCC);
    EXPECT_EQ(colour.blue, 0xFFFF);

    const RGBColor black = {0, 0, 0};
    TbSetHighlightColor(&black);
    TbGetHighlightColor(&colour);
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.blue, 0);

    // Null as input drops the black set above and brings the default back, which also leaves the
    // shared colour unchanged for later tests.
    TbSetHighlightColor(nullptr);
    TbGetHighlightColor(&colour);
    EXPECT_EQ(colour.green, 0xCCCC);
    TbGetHighlightColor(nullptr);   // ignored
}

} // namespace
