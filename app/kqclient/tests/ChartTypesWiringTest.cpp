// Every two-dimensional chart type through kqclient against the built
// kqserver serving the sample: a method makes a chart of each type code
// (pie 6, XY 8, XY with shared x values 80, line 4, markers 5, area 1,
// polar 7) from the same arrays of six months' sales and costs in an
// offscreen area, saves the area as a chart document, opens it into a
// second area and saves that one, and that file once more through a third
// area: each type's document is the same after every reading. Data that
// a type cannot plot is refused with the module's errors (an XY chart of
// one series 29, an area chart of one category 27, shared x values that
// are texts 66), and no chart is made.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_types_wiring_test {

const char* const kTypes[] = { "6", "8", "80", "4", "5", "1", "7" };

std::string Structure(const std::string& folder)
{
    std::string structure = "\n" + kqtest::ChartPluginLine(87,
               { { 2, "ChartOpenDocument" }, { 3, "ChartSaveDocument" }, { 10, "ChartNewOffscreenArea" },
                   { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" }, { 27, "ChartFromArrays" },
                   { 86, "ChartGetOptions" }, { 87, "ChartSetOptions" } }) + R"(
method "Chart of type"
    vTypeArea:=ChartNewOffscreenArea
    vTypeChart:=ChartFromArrays(vTypeArea;$1;1;aTypeMonths;aTypeSeries;aTypeValues)
    vTypeText:=""
    $made:=ChartLastError(vTypeText)
    ChartSaveDocument(vTypeArea;")" + folder + R"(/type"+Value to text($1)+"-first.ctdc";"CTDC";0)
    $saved:=ChartLastError(vTypeText)
    vTypeOther:=ChartNewOffscreenArea
    ChartOpenDocument(vTypeOther;")" + folder + R"(/type"+Value to text($1)+"-first.ctdc";0)
    $opened:=ChartLastError(vTypeText)
    ChartSaveDocument(vTypeOther;")" + folder + R"(/type"+Value to text($1)+"-second.ctdc";"CTDC";0)
    vTypeThird:=ChartNewOffscreenArea
    ChartOpenDocument(vTypeThird;")" + folder + R"(/type"+Value to text($1)+"-second.ctdc";0)
    ChartSaveDocument(vTypeThird;")" + folder + R"(/type"+Value to text($1)+"-third.ctdc";"CTDC";0)
    $again:=ChartLastError(vTypeText)
    ChartDeleteOffscreenArea(vTypeArea)
    ChartDeleteOffscreenArea(vTypeOther)
    ChartDeleteOffscreenArea(vTypeThird)
    vTypeShown:=vTypeShown+" "+Value to text($1)+":"+Value to text($made)+Value to text($saved)+Value to text($opened)+Value to text($again)
end method

method "Chart types check"
    Real array(aTypeMonths;6)
    String array(20;aTypeSeries;2)
    aTypeSeries{1}:="Sales"
    aTypeSeries{2}:="Costs"
    Real array(aTypeValues;12)
    For($i;1;6)
        aTypeMonths{$i}:=$i
    End for
    aTypeValues{1}:=12
    aTypeValues{2}:=30
    aTypeValues{3}:=18
    aTypeValues{4}:=25
    aTypeValues{5}:=15
    aTypeValues{6}:=20
    aTypeValues{7}:=8
    aTypeValues{8}:=14
    aTypeValues{9}:=11
    aTypeValues{10}:=16
    aTypeValues{11}:=9
    aTypeValues{12}:=13
    vTypeShown:="Types:"
)";
    for (const char* type : kTypes)
        structure += std::string("    Chart of type(") + type + ")\n";
    structure += R"(    String array(20;aTypeOne;1)
    aTypeOne{1}:="Sales"
    Real array(aTypeSingle;6)
    Real array(aTypeFirst;1)
    aTypeFirst{1}:=1
    String array(20;aTypeNames;6)
    vTypeArea:=ChartNewOffscreenArea
    vTypeChart:=ChartFromArrays(vTypeArea;8;1;aTypeMonths;aTypeOne;aTypeSingle)
    vTypeShown:=vTypeShown+" 8:"+Value to text(ChartLastError(vTypeText))
    Real array(aTypeSingle;1)
    vTypeChart:=ChartFromArrays(vTypeArea;1;1;aTypeFirst;aTypeOne;aTypeSingle)
    vTypeShown:=vTypeShown+" 1:"+Value to text(ChartLastError(vTypeText))
    Real array(aTypeSingle;6)
    vTypeChart:=ChartFromArrays(vTypeArea;80;1;aTypeNames;aTypeOne;aTypeSingle)
    vTypeShown:=vTypeShown+" 80:"+Value to text(ChartLastError(vTypeText))
    vTypeChart:=ChartFromArrays(vTypeArea;6;1;aTypeMonths;aTypeSeries;aTypeValues)
    Integer array(aTypeOptions;0)
    ChartGetOptions(vTypeArea;vTypeChart;aTypeOptions)
    vTypeShown:=vTypeShown+"; options "+Value to text(ChartLastError(vTypeText))+" "+Value to text(Array size(aTypeOptions))+" "+Value to text(aTypeOptions{1})
    aTypeOptions{1}:=1
    ChartSetOptions(vTypeArea;vTypeChart;aTypeOptions)
    Integer array(aTypeOptions;0)
    ChartGetOptions(vTypeArea;vTypeChart;aTypeOptions)
    vTypeShown:=vTypeShown+" "+Value to text(Array size(aTypeOptions))+" "+Value to text(aTypeOptions{1})
    ChartDeleteOffscreenArea(vTypeArea)
    Show alert(vTypeShown)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart types check"

method "Chart options of"
    vOptArea:=ChartNewOffscreenArea
    vOptChart:=ChartFromArrays(vOptArea;$1;1;aTypeMonths;aTypeSeries;aTypeValues)
    vOptShown:=vOptShown+" "+Value to text($1)+":"
    Integer array(aOptRead;0)
    ChartGetOptions(vOptArea;vOptChart;aOptRead)
    For($i;1;Array size(aOptRead))
        vOptShown:=vOptShown+Value to text(aOptRead{$i})+","
    End for
    ChartSetOptions(vOptArea;vOptChart;aOptSet)
    vOptShown:=vOptShown+" set "+Value to text(ChartLastError(vOptText))+" "
    Integer array(aOptRead;0)
    ChartGetOptions(vOptArea;vOptChart;aOptRead)
    For($i;1;Array size(aOptRead))
        vOptShown:=vOptShown+Value to text(aOptRead{$i})+","
    End for
    If(Array size(aOptAgain)>0)
        ChartSetOptions(vOptArea;vOptChart;aOptAgain)
        vOptShown:=vOptShown+" again "
        Integer array(aOptRead;0)
        ChartGetOptions(vOptArea;vOptChart;aOptRead)
        For($i;1;Array size(aOptRead))
            vOptShown:=vOptShown+Value to text(aOptRead{$i})+","
        End for
    End if
    ChartDeleteOffscreenArea(vOptArea)
end method

method "Chart options check"
    Real array(aTypeMonths;3)
    String array(20;aTypeSeries;2)
    aTypeSeries{1}:="Sales"
    aTypeSeries{2}:="Costs"
    Real array(aTypeValues;6)
    For($i;1;3)
        aTypeMonths{$i}:=$i
        aTypeValues{$i}:=10*$i
        aTypeValues{$i+3}:=4*$i
    End for
    vOptText:=""
    vOptShown:="Options:"
    Integer array(aOptAgain;0)
)";
    // Each type's list: read, set from aOptSet (and aOptAgain when it has
    // elements), read back.
    const struct {
        const char* type;
        std::vector<int> set;
        std::vector<int> again;
    } optionCases[] = {
        { "2", { 5, 1, -1, 100 }, { 0, 0, 101, 101 } },
        { "3", { 1, 2, 50, 100, 0, 1, 2, 3 }, { -1, 3, -1, 101, 3, -1, 0, 2 } },
        { "4", { 0, 1, 0 }, { 1, 2, 258 } },
        { "1", { 1, 3 }, { 0, 2 } },
    };
    for (const auto& c : optionCases) {
        const auto fill = [&](const char* name, const std::vector<int>& values) {
            structure += std::string("    Integer array(") + name + ";" + std::to_string(values.size()) + ")\n";
            for (size_t i = 0; i < values.size(); ++i)
                structure += std::string("    ") + name + "{" + std::to_string(i + 1) + "}:=" + std::to_string(values[i]) + "\n";
        };
        fill("aOptSet", c.set);
        fill("aOptAgain", c.again);
        structure += std::string("    Chart options of(") + c.type + ")\n";
    }
    structure += R"(    Show alert(vOptShown)
end method

user Dora password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart options check"
)";
    return structure;
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/kq-chart-types-XXXXXX";
    return mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

std::vector<char> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ChartTypesWiringTest : public ServedSampleTest {
protected:
    ChartTypesWiringTest() : fDocuments(MakeFolder()) { fStructureOptions = Structure(fDocuments); }
    ~ChartTypesWiringTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(fDocuments, error);
    }
    std::string fDocuments;
};

TEST_F(ChartTypesWiringTest, EveryTypeIsMadeFromArraysAndReadsBackFromItsDocument)
{
    ASSERT_FALSE(fDocuments.empty());
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output,
        // The column chart's options come back whole into the method's
        // array, and the option set there reads back.
        { "alert: Types: 6:0000 8:0000 80:0000 4:0000 5:0000 1:0000 7:0000 8:29 1:27 80:66; options 0 1 0 1 1" });
    for (const char* type : kTypes) {
        const std::string stem = fDocuments + "/type" + type;
        const std::vector<char> first = Contents(stem + "-first.ctdc");
        const std::vector<char> second = Contents(stem + "-second.ctdc");
        ASSERT_GT(first.size(), 800u) << type;
        EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "CDTC") << type;
        ASSERT_EQ(first.size(), second.size()) << type;
        EXPECT_EQ(Contents(stem + "-third.ctdc"), second) << "type " << type << " reads back unchanged";
    }
}

// The options lists of the column, picture, line and area charts through
// ChartGetOptions and ChartSetOptions: each reads its words, takes the
// values in its ranges and keeps its option for the others. The column
// chart: horizontal is any word not negative (5 sets it), stacking 0..2,
// overlap and gap 0..100 (-1 and 101 refused); the picture chart the same
// with its four picture options 0..2 and its stacking; the line chart its
// stacking 0 or 1 and the low byte of the markers word as it is (258
// gives 2); the area chart its stacking 0..2.
TEST_F(ChartTypesWiringTest, TheOptionsListsOfTheBarLineAndAreaChartsTakeTheirRanges)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Dora", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output,
        { "alert: Options: 2:0,0,0,25, set 0 1,1,0,100, again 0,0,0,100,"
          " 3:0,0,0,25,1,2,0,1, set 0 1,2,50,100,0,1,2,1, again 1,2,50,100,0,1,0,2,"
          " 4:0,0,1, set 0 0,1,0, again 1,1,2,"
          " 1:0,0, set 0 1,0, again 0,2," });
}

} // namespace chart_types_wiring_test
