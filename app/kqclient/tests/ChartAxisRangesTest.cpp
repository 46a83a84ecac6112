// The value axis's scale through kqclient against the built kqserver
// serving the sample: a method makes a column chart of each range of data
// from arrays in an offscreen area, gives it a 378 by 278 chart rectangle
// (a plot about 255 pixels high) and reads its value scale back: 0 to 97
// gets 0 to 100 by 5, 0.003 to 0.7 gets 0 to 0.7 by 0.05, -40 to 60 keeps
// its bounds by 5, and five equal values get 5 to 6 by 0.1; every bound
// and step is automatic.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chart_axis_ranges_test {

const std::vector<std::vector<const char*>> kRanges = {
    { "0", "40", "97", "12", "55" },
    { "0.003", "0.2", "0.7", "0.45", "0.05" },
    { "-40", "10", "60", "-5", "25" },
    { "5", "5", "5", "5", "5" },
};

std::string Structure()
{
    std::string structure = "\n" + kqtest::ChartPluginLine(111,
               { { 10, "ChartNewOffscreenArea" }, { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" },
                   { 27, "ChartFromArrays" }, { 40, "ChartGetValueScale" }, { 111, "ChartSetFrame" } }) + R"(
method "Scale of range"
    vRangeArea:=ChartNewOffscreenArea
    vRangeChart:=ChartFromArrays(vRangeArea;2;1;aRangeNames;aRangeSeries;aRangeValues)
    vRangeText:=""
    $made:=ChartLastError(vRangeText)
    ChartSetFrame(vRangeArea;vRangeChart;0;0;378;278)
    $framed:=ChartLastError(vRangeText)
    vRange1:=0
    vRange2:=0
    vRange3:=0
    vRange4:=0
    vRangeLow:=0
    vRangeHigh:=0
    vRangeMajor:=0
    vRangeMinor:=0
    ChartGetValueScale(vRangeArea;vRangeChart;vRange1;vRange2;vRange3;vRange4;vRangeLow;vRangeHigh;vRangeMajor;vRangeMinor)
    $read:=ChartLastError(vRangeText)
    ChartDeleteOffscreenArea(vRangeArea)
    vRangeShown:=vRangeShown+"; "+Value to text($made)+Value to text($framed)+Value to text($read)+" "+Value to text(vRange1)+Value to text(vRange2)+Value to text(vRange3)+" "+Value to text(vRangeLow)+" "+Value to text(vRangeHigh)+" "+Value to text(vRangeMajor)
end method

method "Axis ranges check"
    String array(20;aRangeNames;5)
    aRangeNames{1}:="A"
    aRangeNames{2}:="B"
    aRangeNames{3}:="C"
    aRangeNames{4}:="D"
    aRangeNames{5}:="E"
    String array(20;aRangeSeries;1)
    aRangeSeries{1}:="Values"
    Real array(aRangeValues;5)
    vRangeShown:="Ranges"
)";
    for (const std::vector<const char*>& range : kRanges) {
        for (size_t k = 0; k < range.size(); ++k)
            structure += "    aRangeValues{" + std::to_string(k + 1) + "}:=" + range[k] + "\n";
        structure += "    Scale of range\n";
    }
    structure += R"(    Show alert(vRangeShown)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Axis ranges check"
)";
    return structure;
}

class ChartAxisRangesTest : public ServedSampleTest {
protected:
    ChartAxisRangesTest() { fStructureOptions = Structure(); }
};

TEST_F(ChartAxisRangesTest, EachRangeOfDataGetsTheBoundsAndStepOfItsScale)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    // Per range: the errors of making, framing and reading (0 0 0), the
    // automatic flags of the minimum, maximum and major step (1 1 1), the
    // bounds and the major step.
    ExpectLinesAndNoError(output,
        { "alert: Ranges; 000 111 0 100 5; 000 111 0 0.7 0.05; 000 111 -40 60 5; 000 111 5 6 0.1" });
}

} // namespace chart_axis_ranges_test
