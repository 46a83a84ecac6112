// The classic scheme's colours, metrics and interface fonts.
#include "platform/native/NativeSystemColors.h"

#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares the colour, metric and font lookups with fixed expected values, including indexes that
// have no entry. The lookups are plain calls without set-up, except that the screen size depends
// on display metrics held for the whole process. The test that changes those metrics puts them
// back before it ends.
TEST(NativeSystemColorsTest, ColoursOfTheStandardScheme)
{
    struct Case {
        int32_t index;
        uint32_t colour;
    };
    // Colours are 0x00BBGGRR, red in the lowest byte: 0x6A240A is red 0x0A, green 0x24, blue 0x6A.
    // An index without a colour gives 0, the same value as black, so callers cannot tell the two
    // apart.
    const Case cases[] = {
        {kSysColorScrollBar, 0xC8D0D4},
        {kSysColorMenu, 0xC8D0D4},
        {kSysColorWindow, 0xFFFFFF},
        {kSysColorMenuText, 0x000000},
        {kSysColorWindowText, 0x000000},
        {kSysColorCaptionText, 0xFFFFFF},
        {kSysColorHighlight, 0x6A240A},
        {kSysColorHighlightText, 0xFFFFFF},
        {kSysColorButtonFace, 0xC8D0D4},
        {kSysColorButtonShadow, 0x808080},
        {kSysColorGrayText, 0x808080},
        {kSysColorButtonText, 0x000000},
        {kSysColorButtonHighlight, 0xFFFFFF},
        {kSysColor3DDarkShadow, 0x404040},
        {kSysColor3DLight, 0xC8D0D4},
        {kSysColorInfoText, 0x000000},
        {kSysColorInfoBackground, 0xE1FFFF},
        {kSysColorMenuBar, 0xC8D0D4},
        {25, 0},
        {31, 0},
        {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSystemColor(c.index), c.colour) << "index " << c.index;
}

TEST(NativeSystemColorsTest, MetricsAtNinetySixPixelsPerInch)
{
    struct Case {
        int32_t index;
        int32_t value;
    };
    // The last three rows show that an unknown index, negative or large, gives 0.
    const Case cases[] = {
        {kSysMetricVScrollWidth, 16},
        {kSysMetricHScrollHeight, 16},
        {kSysMetricVThumbHeight, 16},
        {kSysMetricHThumbWidth, 16},
        {kSysMetricHScrollArrowWidth, 16},
        {kSysMetricMenuHeight, 19},
        {kSysMetricEdgeWidth, 2},
        {kSysMetricMenuCheckWidth, 13},
        {17, 0},
        {-5, 0},
        {1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSystemMetric(c.index), c.value) << "index " << c.index;
}

TEST(NativeSystemColorsTest, ScreenSizeFollowsTheDisplay)
{
    const NativeDisplayMetrics metrics = {800, 600, 211, 158, 96, 96};
    ASSERT_TRUE(NativeSetDisplayMetrics(&metrics));
    EXPECT_EQ(NativeSystemMetric(kSysMetricScreenWidth), 800);
    EXPECT_EQ(NativeSystemMetric(kSysMetricScreenHeight), 600);
    // Null brings back the headless metrics. Without this call the 800 by 600 screen would stay
    // for tests that run later in the same process.
    NativeSetDisplayMetrics(nullptr);
    EXPECT_EQ(NativeSystemMetric(kSysMetricScreenWidth), kHeadlessDisplayMetrics.horzRes);
}

TEST(NativeSystemColorsTest, InterfaceFontsAreEightPointTahoma)
{
    for (NativeSystemFontKind kind :
        {NativeSystemFontKind::kMenu, NativeSystemFontKind::kMessage, NativeSystemFontKind::kIconTitle}) {
        NativeSystemFont font = {};
        ASSERT_TRUE(NativeGetSystemFont(kind, &font)) << int32_t(kind);
        EXPECT_STREQ(font.faceName, "Tahoma");
        // A negative height measures the characters without internal leading: 8 points at 96
        // pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11.
        EXPECT_EQ(font.height, -11);
        EXPECT_EQ(font.weight, 400);
        EXPECT_FALSE(font.italic);
    }
    // An unknown kind must fail without touching the caller's struct, so it is filled with
    // recognisable values first.
    NativeSystemFont untouched = {"x", 1, 2, true};
    EXPECT_FALSE(NativeGetSystemFont(NativeSystemFontKind(7), &untouched));
    EXPECT_STREQ(untouched.faceName, "x");
    EXPECT_FALSE(NativeGetSystemFont(NativeSystemFontKind::kMenu, nullptr));
}

} // namespace
