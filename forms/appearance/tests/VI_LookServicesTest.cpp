// The progress thermometer of the program's own windows: drawn through
// the current look as the same description with its settings filled by
// hand draws it, black on the face colour, the painter's colours and the
// description's settings left as they were found; nothing without a look.
#include "forms/appearance/VI_LookServices.h"

#include "forms/appearance/tests/LookTestSupport.h"

#include <cstring>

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

TEST(LookServices, WithoutALookNothingIsDrawn)
{
    VOffscreenPainter painter(16, 16, 32);
    VIObj thermometer;
    EXPECT_FALSE(DrawProgressThermometer(painter, thermometer, 0, 1, 0, 0, 0, nullptr));
}

} // namespace looksservices
