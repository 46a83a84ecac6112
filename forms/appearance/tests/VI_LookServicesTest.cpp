// The look services of the program's own windows. The progress
// thermometer: drawn through the current look as the same description with
// its settings filled by hand draws it, black on the face colour, the
// painter's colours and the description's settings left as they were
// found. Single look elements (the separator and the area frame in variant
// 4): drawn by the current look, compared for each look with the golden
// image tests/data/look-parts.png, the painter left black on white.
// Nothing is drawn without a look.
#include "forms/appearance/VI_LookServices.h"

#include "forms/appearance/tests/LookTestSupport.h"

#include "PngTestSupport.h"

#include <cstring>
#include <string>

namespace looksservices {

class LookServicesTest : public LookTest {};

TEST_F(LookServicesTest, TheProgressThermometerIsTheLooksThermometerBlackOnTheFace)
{
    const Rect bounds = At(4, 4, 120, 14);
    const auto describe = [&](VIObj& ctl) {
        ctl.desc.bounds = bounds;
        ctl.desc.kind = kKindThermometer;
        ctl.desc.partCode = kPartThermometer;
        ctl.desc.flags |= kFlagActive | kFlagEnabled;
    };
    auto served = NewPainter(128, 24);
    served->SetTextColor(0x123456);
    served->SetBackColor(0xFEDCBA);
    VIObj thermometer;
    describe(thermometer);
    unsigned char longText[64];
    longText[0] = 40;
    std::memset(longText + 1, '#', 40);
    ASSERT_TRUE(DrawProgressThermometer(*served, thermometer, 0, 200, 0, 50, 0, longText));
    EXPECT_EQ(served->GetTextColor(), 0x123456u) << "the painter's colours come back";
    EXPECT_EQ(served->GetBackColor(), 0xFEDCBAu);
    EXPECT_EQ(thermometer.desc.gaugeSettings, nullptr) << "the settings lived for the drawing only";

    auto byHand = NewPainter(128, 24);
    byHand->SetTextColor(0x000000);
    byHand->SetBackColor(kLookFaceColor);
    VIObj same;
    describe(same);
    same.UpdateGeometry();
    same.desc.realValue = 50;
    same.desc.foreColorCode = -1;
    same.desc.backColorCode = -2;
    VI_GaugeSettings settings;
    settings.min = 0;
    settings.max = 200;
    settings.formatText[0] = 31;   // the format text is cut to 31 characters
    std::memset(settings.formatText + 1, '#', 31);
    same.desc.gaugeSettings = &settings;
    DrawControl(*byHand, same, LookManager()->GetHandler(-1));
    int32_t drawn = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 128; ++x)
            drawn += served->GetPixel(x, y) != served->GetPixel(0, 0) ? 1 : 0;
    EXPECT_GT(drawn, 100) << "the thermometer shows";
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 128; ++x)
            ASSERT_EQ(served->GetPixel(x, y), byHand->GetPixel(x, y)) << x << "," << y;
}

TEST_F(LookServicesTest, LookPartsOfEachLookMatchTheGoldenImage)
{
    // One row a look: a separator, then an area frame around a face.
    const int32_t looks[] = {1, 2, 3, 4};
    constexpr int32_t kRow = 40;
    auto painter = NewPainter(160, kRow * 4);
    painter->SetBackColor(0xFFFFFF);
    painter->EraseRectXYWH(0, 0, 160, kRow * 4);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(LookManager()->SetCurrentLook(looks[i]), looks[i]);
        const int32_t top = i * kRow;
        painter->SetTextColor(0x123456);
        painter->SetBackColor(0xFEDCBA);
        ASSERT_TRUE(DrawLookSeparator(*painter, At(8, top + 8, 60, 0))) << "look " << looks[i];
        EXPECT_EQ(painter->GetTextColor(), 0x000000u) << "black on white after the part, look " << looks[i];
        EXPECT_EQ(painter->GetBackColor(), 0xFFFFFFu) << "look " << looks[i];
        ASSERT_TRUE(DrawLookFrameStyle4(*painter, At(80, top + 4, 72, 32))) << "look " << looks[i];
    }
    // A pixel differs when a channel moves by more than 16; none may.
    constexpr ImageTolerance kTolerance = {16, 0.0};
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/look-parts.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(painter->GetBitmap(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "look-parts");
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter->GetBitmap(), expected, kTolerance.channelDelta);
    EXPECT_TRUE(comparison.Within(kTolerance))
        << comparison.differing << " of " << comparison.total << " pixels differ; see "
        << WriteMismatch(painter->GetBitmap(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "look-parts");
}

TEST(LookServices, WithoutALookNothingIsDrawn)
{
    VOffscreenPainter painter(16, 16, 32);
    VIObj thermometer;
    EXPECT_FALSE(DrawProgressThermometer(painter, thermometer, 0, 1, 0, 0, 0, nullptr));
    EXPECT_FALSE(DrawLookPart(painter, Rect{0, 0, 8, 8}, kPartAreaFrame, 4));
}

} // namespace looksservices
