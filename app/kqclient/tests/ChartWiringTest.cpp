// The chart module in the built kqclient against the built kqserver serving
// the sample: the plug-in list names the built-in "Plotwell", and a method
// drives the module's entry through its commands: it makes an offscreen
// area, sets and reads it, deletes it, and meets the module's error for an
// area that no longer exists, through the last error and through the error
// method the module calls with the area, the code and its text.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_wiring_test {

const std::string kChartStructure = "\n"
    + kqtest::ChartPluginLine(18,
        { { 10, "ChartNewOffscreenArea" }, { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" },
            { 14, "ChartSetErrorMethod" }, { 15, "ChartSetEventMask" }, { 16, "ChartSetEventMethod" },
            { 17, "ChartLastEvent" }, { 18, "ChartSetMenuMethod" } }) + R"(
method "Chart error catch"
    vChartCaught:=Value to text($2)+" ["+$3+"]"
end method

method "Chart check"
    Plugin list(aChartIds;aChartNames)
    $list:=""
    For($i;1;Array size(aChartIds))
        $list:=$list+Value to text(aChartIds{$i})+" "+aChartNames{$i}+";"
    End for
    vChartArea:=ChartNewOffscreenArea
    $made:="none"
    If (vChartArea>0)
        $made:="made"
    End if
    ChartSetEventMask(vChartArea;5)
    $event:=ChartLastEvent(vChartArea)
    vChartText:="x"
    $code:=ChartLastError(vChartText)
    $first:=vChartText
    $kept:=vChartArea
    ChartDeleteOffscreenArea(vChartArea)
    vChartCaught:=""
    ChartSetErrorMethod("Chart error catch")
    $gone:=ChartLastEvent($kept)
    $code2:=ChartLastError(vChartText)
    $shown:="Charts: "+$list+" area "+$made+" event "+Value to text($event)+" error "+Value to text($code)
    $shown:=$shown+" ["+$first+"] deleted "+Value to text(vChartArea)+" gone "+Value to text($gone)
    $shown:=$shown+" error "+Value to text($code2)+" ["+vChartText+"] caught "+vChartCaught
    Show alert($shown)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart check"
)";

class ChartWiringTest : public ServedSampleTest {
protected:
    ChartWiringTest() { fStructureOptions = kChartStructure; }
};

TEST_F(ChartWiringTest, PlotwellIsListedAndItsEntryAnswersAMethodsCommands)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {"alert: Charts: 14500 Plotwell;14950 \tOle Tools;14900 KQ Quick; area made event 0 error 0 []"
                                   " deleted 0 gone -32000 error 1 [The chart area does not exist.]"
                                   " caught 1 [The chart area does not exist.]"});
}

} // namespace chart_wiring_test
