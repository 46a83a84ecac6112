// Gauge geometry: the value's position along the track and the scale's
// steps, by table.
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "LookTestSupport.h"

#include <cstring>
#include <string>

namespace {

// Builds gauge information from a control's bounds, settings, value and flags, and checks the
// pixel positions that come out. Settings arrive either through a pointer or parsed from the
// control's title, and number labels are formatted from the resulting format text. The constructor
// does the measuring, so the control must be complete before it runs; ComputeScale and
// SetThumbSize then measure again after a change.
class GaugeTest : public LookTest {};

TEST_F(GaugeTest, PositionsAndScales)
{
    struct Case {
        const char* name;
        VI_GaugeSettings settings;
        double value;
        uint8_t flags;
        int16_t valuePos;
        uint8_t scaleValid;
        double stepCount;
        double pixelsPerStep;
    };
    // A 200-pixel horizontal ruler without a scale's room taken: the
    // format word 16 shows ticks, which take room; the settings below
    // give the track's own length where noted.
    const Case cases[] = {
        {"value in range", {0, 100, 0, 0, 0, {}}, 25, kFlagActive, 50, 0, 0, 0},
        {"value above the range", {0, 100, 0, 0, 0, {}}, 250, kFlagActive, 200, 0, 0, 0},
        {"value below the range", {0, 100, 0, 0, 0, {}}, -5, kFlagActive, 0, 0, 0, 0},
        {"max equal to min", {7, 7, 1, 0, 0, {}}, 7, kFlagActive, 0, 0, 0, 0},
        {"no value: the middle", {0, 100, 0, 0, 0, {}}, 0, 0, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VIObj ctl;
        ctl.desc.bounds = Rect{0, 0, 20, 200};
        ctl.UpdateGeometry();
        // The control holds a pointer to the settings, so they must outlive its use; here they
        // live in the table.
        ctl.desc.gaugeSettings = &c.settings;
        ctl.desc.realValue = c.value;
        ctl.desc.flags = c.flags;
        VI_ThermoRulerInfo info(ctl);
        EXPECT_EQ(info.valuePos, c.valuePos) << c.name;
        EXPECT_EQ(info.scaleValid, c.scaleValid) << c.name;
    }
}

TEST_F(GaugeTest, TenStepsOfTwentyPixels)
{
    VIObj ctl;
    ctl.desc.bounds = Rect{0, 0, 20, 200};
    ctl.UpdateGeometry();
    VI_GaugeSettings settings{0, 100, 10, 10, 0, {}};
    ctl.desc.gaugeSettings = &settings;
    VI_ThermoRulerInfo info(ctl);
    // The scale's room is not taken when neither ticks nor labels show; the
    // steps are measured on the whole track.
    info.showTicks = 1;
    // Format word 0 left the ticks off during construction, so the scale is worked out again: 100
    // / 10 is 10 steps, and 200 / 10 is 20 pixels each.
    info.ComputeScale();
    EXPECT_EQ(info.scaleValid, 1);
    EXPECT_DOUBLE_EQ(info.stepCount, 10);
    EXPECT_DOUBLE_EQ(info.pixelsPerStep, 20);
    // Ten steps have eleven ticks, because both ends of the track get one.
    EXPECT_EQ(int32_t(info.stepCount) + 1, 11) << "ticks";
    settings.step = 2;   // 4 pixels a step: too dense for a scale
    // A new object is built so that the changed step is read: 100 / 2 makes 50 steps on the 200
    // pixels.
    VI_ThermoRulerInfo dense(ctl);
    dense.showTicks = 1;
    dense.ComputeScale();
    EXPECT_EQ(dense.scaleValid, 0);
}

TEST_F(GaugeTest, TitlesParse)
{
    VI_GaugeSettings s;
    // The length byte 0x14 counts the 20 characters of six fields parted by semicolons, with the
    // format text last.
    ParseGaugeTitle(reinterpret_cast<const unsigned char*>("\x14" "-5;5;0.5;1;19;##0.00"), &s);
    EXPECT_DOUBLE_EQ(s.min, -5);
    EXPECT_DOUBLE_EQ(s.max, 5);
    EXPECT_DOUBLE_EQ(s.step, 0.5);
    EXPECT_DOUBLE_EQ(s.labelStep, 1);
    EXPECT_EQ(s.format, 19);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.formatText + 1), s.formatText[0]), "##0.00");
    // The same structure is parsed into again, so the empty fields must overwrite the earlier
    // maximum of 5.
    ParseGaugeTitle(reinterpret_cast<const unsigned char*>("\x04" ";;;;"), &s);
    EXPECT_DOUBLE_EQ(s.max, 0) << "empty fields count 0";
    unsigned char label[64];
    struct Label {
        double value;
        const char* format;
        const char* shown;
    };
    // An empty format shows the plain number. A 0 in the format forces a digit, so 7 becomes
    // 7.000, while a # without a digit shows nothing.
    for (const Label& l : {Label{2.5, "#0.0", "2.5"}, Label{2.5, "", "2.5"}, Label{1234.5, "###,##0.00", "1,234.50"},
             Label{-3, "", "-3"}, Label{7, "#0.000", "7.000"}}) {
        unsigned char format[64];
        format[0] = uint8_t(std::strlen(l.format));
        std::memcpy(format + 1, l.format, format[0]);
        FormatGaugeLabel(l.value, format, label);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 1), label[0]), l.shown) << l.format;
    }
}

TEST_F(GaugeTest, ATitlesFormatTextKeepsItsSeventyNineCharacters)
{
    // The decimals of a long number format sit beyond its 31st character.
    const std::string format = "###,###,###,###,###,###,###,###,##0.00";
    // The format is 38 characters long with its point at the 36th, so a cut at 31 would lose the
    // decimals.
    const std::string title = "0;100;10;10;18;" + format;
    unsigned char pascal[256];
    pascal[0] = uint8_t(title.size());
    std::memcpy(pascal + 1, title.data(), title.size());
    VIObj ctl;
    ctl.desc.bounds = Rect{0, 0, 60, 200};
    ctl.UpdateGeometry();
    // No settings pointer is given here, so the range and the format come from the title. The
    // buffer must stay alive while the control refers to it.
    ctl.desc.title = pascal;
    VI_ThermoRulerInfo info(ctl);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(info.formatText + 1), info.formatText[0]), format);
    unsigned char label[64];
    FormatGaugeLabel(10, info.formatText, label);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 1), label[0]), "10.00");
}

TEST_F(GaugeTest, TicksSpreadOverTheFullLengthWhileStepsLeaveTheThumbOut)
{
    const VI_GaugeSettings settings{0, 100, 10, 0, 16, {}};
    VIObj ctl;
    ctl.desc.bounds = Rect{0, 0, 20, 200};
    ctl.UpdateGeometry();
    ctl.desc.gaugeSettings = &settings;
    VI_ThermoRulerInfo info(ctl);
    // The thumb is 20 pixels long, and setting it measures the scale again, so the figures are
    // read afterwards.
    info.SetThumbSize(20, 10);
    ASSERT_EQ(info.scaleValid, 1);
    const double full = info.gaugeRect.right - info.gaugeRect.left;
    // With a full length of 200, for example, steps share 180 pixels and are 18 wide, while ticks
    // are 20 apart.
    EXPECT_DOUBLE_EQ(info.pixelsPerStep, 10 / (100 / (full - 20)));
    EXPECT_DOUBLE_EQ(info.pixelsPerTick, full / 10);
}

} // namespace
