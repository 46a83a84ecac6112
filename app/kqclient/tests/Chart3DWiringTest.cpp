// Three-dimensional charts through kqclient against the built kqserver
// serving the sample: a method makes a chart of each of the six
// three-dimensional types from arrays in an offscreen area (three series
// over four quarters), saves the area as a chart document, opens it into a
// second area and saves that one: the two files are the same but for the
// selection flags of the charts made. A surface of one series and a
// line of one category are refused with the module's errors (29 and 27).
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart3d_wiring_test {

std::string Structure(const std::string& folder)
{
    return "\n" + kqtest::ChartPluginLine(27,
               { { 2, "ChartOpenDocument" }, { 3, "ChartSaveDocument" }, { 10, "ChartNewOffscreenArea" },
                   { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" }, { 27, "ChartFromArrays" } }) + R"(
method "Chart 3D check"
    String array(20;aQuarters;4)
    aQuarters{1}:="Q1"
    aQuarters{2}:="Q2"
    aQuarters{3}:="Q3"
    aQuarters{4}:="Q4"
    String array(20;aRegions;3)
    aRegions{1}:="North"
    aRegions{2}:="South"
    aRegions{3}:="East"
    Real array(aSales;12)
    For ($i;1;12)
        aSales{$i}:=$i*3+($i%4)*5
    End for
    String array(20;aOne;1)
    aOne{1}:="North"
    Real array(aFour;4)
    For ($i;1;4)
        aFour{$i}:=$i*2
    End for
    String array(20;aFirst;1)
    aFirst{1}:="Q1"
    Real array(aThree;3)
    For ($i;1;3)
        aThree{$i}:=$i
    End for
    vText:=""
    vArea:=ChartNewOffscreenArea
    $made:=""
    For ($type;100;105)
        vChart:=ChartFromArrays(vArea;$type;1;aQuarters;aRegions;aSales)
        $made:=$made+" "+Value to text(ChartLastError(vText))
    End for
    vChart:=ChartFromArrays(vArea;103;1;aQuarters;aOne;aFour)
    $surface:=ChartLastError(vText)
    vChart:=ChartFromArrays(vArea;101;1;aFirst;aRegions;aThree)
    $line:=ChartLastError(vText)
    ChartSaveDocument(vArea;")" + folder + R"(/first.ctdc";"CTDC";0)
    $saved:=ChartLastError(vText)
    vOther:=ChartNewOffscreenArea
    ChartOpenDocument(vOther;")" + folder + R"(/first.ctdc";0)
    $opened:=ChartLastError(vText)
    ChartSaveDocument(vOther;")" + folder + R"(/second.ctdc";"CTDC";0)
    $again:=ChartLastError(vText)
    ChartDeleteOffscreenArea(vArea)
    ChartDeleteOffscreenArea(vOther)
    $shown:="Charts 3D: made"+$made+" surface "+Value to text($surface)+" line "+Value to text($line)
    $shown:=$shown+" saved "+Value to text($saved)+" opened "+Value to text($opened)+" again "+Value to text($again)
    Show alert($shown)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart 3D check"
)";
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/kq-chart3d-XXXXXX";
    return mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

std::vector<char> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Chart3DWiringTest : public ServedSampleTest {
protected:
    Chart3DWiringTest() : fDocuments(MakeFolder()) { fStructureOptions = Structure(fDocuments); }
    ~Chart3DWiringTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(fDocuments, error);
    }
    std::string fDocuments;
};

TEST_F(Chart3DWiringTest, EveryThreeDimensionalTypeIsMadeFromArraysAndKeptInADocument)
{
    ASSERT_FALSE(fDocuments.empty());
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output,
        { "alert: Charts 3D: made 0 0 0 0 0 0 surface 29 line 27 saved 0 opened 0 again 0" });
    const std::vector<char> first = Contents(fDocuments + "/first.ctdc");
    const std::vector<char> second = Contents(fDocuments + "/second.ctdc");
    ASSERT_GT(first.size(), 6 * 1000u);
    ASSERT_EQ(first.size(), second.size());
    // The charts just made are selected, which a reader forgets: only
    // that bit (0x0002 of each object's flags word) may differ.
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == second[i])
            continue;
        ++differing;
        EXPECT_EQ(first[i] & ~0x02, second[i]) << "at " << i;
    }
    EXPECT_LE(differing, 6u);
}

} // namespace chart3d_wiring_test
