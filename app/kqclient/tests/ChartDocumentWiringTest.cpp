// Chart documents through kqclient against the built kqserver serving the
// sample: a method makes a column chart in an offscreen area, saves the
// area as a chart document file, opens the file into a second area and
// saves that one, and that file once more through a third area: the
// documents are the same but for the selection, which a document does not
// keep. Saving
// under an export type and opening a file that is no chart document give
// the module's errors; a damaged document opened into the area that holds
// the chart is refused and leaves the chart and its settings as they were. The document comes back unchanged from a picture
// of it with its data (the language's handle, another area, a picture
// field of a record, the clipboard); the page and the menu commands' state
// answer the area's.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_document_wiring_test {

std::string Structure(const std::string& folder)
{
    return "\n" + kqtest::ChartPluginLine(88,
               { { 2, "ChartOpenDocument" }, { 3, "ChartSaveDocument" }, { 5, "ChartLoadFromField" },
                   { 6, "ChartCopyArea" }, { 7, "ChartLoadFromHandle" }, { 8, "ChartSaveToField" },
                   { 9, "ChartSaveToHandle" }, { 10, "ChartNewOffscreenArea" }, { 11, "ChartDeleteOffscreenArea" },
                   { 12, "ChartGetPageRect" }, { 13, "ChartLastError" }, { 20, "ChartGetCommandState" },
                   { 21, "ChartSetMenuRestriction" }, { 22, "ChartSetCommandEnabled" }, { 27, "ChartFromArrays" },
                   { 65, "ChartGetObjectType" }, { 82, "ChartPutPicture" }, { 83, "ChartPictureFromScrap" },
                   { 88, "ChartCountObjects" } }) + R"(
table Charts
    field Name alpha length 20
    field Drawing picture
end

method "Chart document check"
    String array(20;aDocCustomers;3)
    aDocCustomers{1}:="Ada"
    aDocCustomers{2}:="Bo"
    aDocCustomers{3}:="Cy"
    String array(20;aDocSeries;1)
    aDocSeries{1}:="Totals"
    Real array(aDocTotals;3)
    aDocTotals{1}:=97
    aDocTotals{2}:=12.5
    aDocTotals{3}:=40
    vDocArea:=ChartNewOffscreenArea
    vDocChart:=ChartFromArrays(vDocArea;2;1;aDocCustomers;aDocSeries;aDocTotals)
    vDocText:=""
    $made:=ChartLastError(vDocText)
    ChartSaveDocument(vDocArea;")" + folder + R"(/first.ctdc";"CTDC";0)
    $saved:=ChartLastError(vDocText)
    vDocOther:=ChartNewOffscreenArea
    ChartOpenDocument(vDocOther;")" + folder + R"(/first.ctdc";0)
    $opened:=ChartLastError(vDocText)
    ChartSaveDocument(vDocOther;")" + folder + R"(/second.ctdc";"";0)
    $again:=ChartLastError(vDocText)
    vDocThird:=ChartNewOffscreenArea
    ChartOpenDocument(vDocThird;")" + folder + R"(/second.ctdc";0)
    ChartSaveDocument(vDocThird;")" + folder + R"(/third.ctdc";"CTDC";0)
    $third:=ChartLastError(vDocText)
    ChartSaveDocument(vDocOther;")" + folder + R"(/third.pict";"PICT";0)
    $export:=ChartLastError(vDocText)
    ChartOpenDocument(vDocOther;")" + folder + R"(/plain.txt";0)
    $plain:=ChartLastError(vDocText)
    vDocFolder:=")" + folder + R"("
    $r:=""
    Picture variables(vDocPict;vDocBack)
    vDocPict:=ChartSaveToHandle(vDocOther;-2)
    $r:=$r+"handle "+Value to text(ChartLastError(vDocText))+" "+Value to text(Picture size(vDocPict)>1000)
    vDocFourth:=ChartNewOffscreenArea
    ChartLoadFromHandle(vDocFourth;vDocPict)
    $r:=$r+"; load "+Value to text(ChartLastError(vDocText))
    ChartSaveDocument(vDocFourth;vDocFolder+"/fourth.ctdc";"CTDC";0)
    vDocFifth:=ChartNewOffscreenArea
    ChartCopyArea(vDocOther;vDocFifth;3)
    $r:=$r+"; copy "+Value to text(ChartLastError(vDocText))
    ChartSaveDocument(vDocFifth;vDocFolder+"/fifth.ctdc";"CTDC";0)
    ChartCopyArea(vDocOther;vDocFifth;4)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    Prepare new record([Charts])
    [Charts]Name:="Totals"
    ChartSaveToField(vDocOther;-3;5;2;3)
    $r:=$r+"; field "+Value to text(ChartLastError(vDocText))
    ChartSaveToField(vDocOther;-2;5;2;3)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    Save record([Charts])
    Select all records([Charts])
    First record([Charts])
    vDocSixth:=ChartNewOffscreenArea
    ChartLoadFromField(vDocSixth;5;2)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    ChartSaveDocument(vDocSixth;vDocFolder+"/sixth.ctdc";"CTDC";0)
    Picture variables(vDocDrawn;vDocSource)
    vDocDrawn:=ChartSaveToHandle(vDocSixth;-3)
    vDocSource:=ChartSaveToHandle(vDocOther;-3)
    $r:=$r+" drawn "+Value to text((Picture size(vDocDrawn)=Picture size(vDocSource)) & (Picture size(vDocDrawn)>1000))
    ChartSaveToField(vDocOther;-2;5;2;2)
    ChartLoadFromField(vDocSixth;5;2)
    $r:=$r+" data "+Value to text(ChartLastError(vDocText))
    ChartSaveDocument(vDocSixth;vDocFolder+"/eighth.ctdc";"CTDC";0)
    ChartSaveToField(vDocOther;-2;5;2;1)
    ChartLoadFromField(vDocSixth;5;2)
    ChartGetObjectType(vDocSixth;-1;vDocType)
    $r:=$r+" picture "+Value to text(ChartLastError(vDocText))+" "+Value to text(ChartCountObjects(vDocSixth;-1))+" "+Value to text(vDocType)
    ChartLoadFromField(vDocSixth;5;1)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    ChartLoadFromField(vDocSixth;0;2)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    ChartPutPicture(vDocPict)
    ChartPictureFromScrap(vDocBack)
    $r:=$r+"; scrap "+Value to text(ChartLastError(vDocText))
    vDocSeventh:=ChartNewOffscreenArea
    ChartLoadFromHandle(vDocSeventh;vDocBack)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))
    ChartSaveDocument(vDocSeventh;vDocFolder+"/seventh.ctdc";"CTDC";0)
    ChartGetPageRect(vDocOther;0;vDocLeft;vDocTop;vDocRight;vDocBottom)
    $r:=$r+"; page "+Value to text(vDocLeft)+" "+Value to text(vDocTop)+" "+Value to text(vDocRight>vDocLeft)+" "+Value to text(vDocBottom>vDocTop)
    ChartGetCommandState(vDocOther;1;vDocChecked;vDocEnabled;vDocText)
    $r:=$r+"; arrow "+Value to text(vDocChecked)+" "+Value to text(vDocEnabled)
    ChartSetMenuRestriction(vDocOther;1)
    vDocSwitch:=-1
    ChartSetMenuRestriction(vDocOther;vDocSwitch)
    $r:=$r+"; restricted "+Value to text(vDocSwitch)
    vDocSwitch:=-1
    ChartSetCommandEnabled(vDocOther;3;vDocSwitch)
    $r:=$r+"; allowed "+Value to text(vDocSwitch)
    ChartSetCommandEnabled(vDocOther;3;1)
    vDocSwitch:=-1
    ChartSetCommandEnabled(vDocOther;3;vDocSwitch)
    $r:=$r+" "+Value to text(vDocSwitch)
    vDocSwitch:=-1
    ChartSetCommandEnabled(vDocOther;60000;vDocSwitch)
    $r:=$r+" "+Value to text(ChartLastError(vDocText))+" "+Value to text(vDocSwitch)
    ChartDeleteOffscreenArea(vDocFourth)
    ChartDeleteOffscreenArea(vDocFifth)
    ChartDeleteOffscreenArea(vDocSixth)
    ChartDeleteOffscreenArea(vDocSeventh)
    Show alert("Pictures: "+$r)
    ChartOpenDocument(vDocArea;vDocFolder+"/damaged.ctdc";0)
    $damaged:=ChartLastError(vDocText)
    $kept:=ChartCountObjects(vDocArea;-1)
    ChartSaveDocument(vDocArea;vDocFolder+"/kept.ctdc";"CTDC";0)
    ChartDeleteOffscreenArea(vDocArea)
    ChartDeleteOffscreenArea(vDocOther)
    ChartDeleteOffscreenArea(vDocThird)
    $shown:="Documents: made "+Value to text($made)+" saved "+Value to text($saved)+" opened "+Value to text($opened)
    $shown:=$shown+" again "+Value to text($again)+" third "+Value to text($third)+" export "+Value to text($export)+" plain "+Value to text($plain)
    $shown:=$shown+" damaged "+Value to text($damaged)+" kept "+Value to text($kept)
    Show alert($shown)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart document check"
)";
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/kq-chart-documents-XXXXXX";
    return mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

std::vector<char> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ChartDocumentWiringTest : public ServedSampleTest {
protected:
    ChartDocumentWiringTest() : fDocuments(MakeFolder()) { fStructureOptions = Structure(fDocuments); }
    ~ChartDocumentWiringTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(fDocuments, error);
    }
    std::string fDocuments;
};

TEST_F(ChartDocumentWiringTest, AnAreaIsSavedOpenedAndSavedAgainUnchanged)
{
    ASSERT_FALSE(fDocuments.empty());
    {
        std::ofstream plain(fDocuments + "/plain.txt");
        plain << "a text file, not a chart document\n";
    }
    // A chart document whose header and settings read and whose one object
    // is of no kind: opened into the area that holds the chart, it is
    // refused and the area keeps its chart.
    {
        std::vector<char> damaged;
        auto put = [&](const void* bytes, size_t count) {
            damaged.insert(damaged.end(), static_cast<const char*>(bytes), static_cast<const char*>(bytes) + count);
        };
        const int32_t header[2] = { 0x43544443, 9 };
        const int16_t words[3] = { 1, 0, 0 };
        const int32_t settings = 762;
        const int16_t noPrintRecord = 0;
        const int16_t objects = 1;
        const int32_t record = 64;
        std::vector<char> bytes(record, 0);
        bytes[0] = 10;   // no kind of object
        put(header, sizeof header);
        put(words, sizeof words);
        put(&settings, sizeof settings);
        damaged.insert(damaged.end(), size_t(settings), '\x07');
        put(&noPrintRecord, sizeof noPrintRecord);
        put(&objects, sizeof objects);
        put(&record, sizeof record);
        put(bytes.data(), bytes.size());
        std::ofstream(fDocuments + "/damaged.ctdc", std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
    }
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {"alert: Pictures: handle 0 1; load 0; copy 0 1; field 11 0 0 drawn 1 data 0 picture 0 1 3 54 6; scrap 0 0; "
                                   "page 0 0 1 1; arrow 1 0; restricted 1; allowed 1 0 3 -32000",
                                      "alert: Documents: made 0 saved 0 opened 0 again 0 third 0 export 17 plain 17 damaged 17 kept 1"});
    const std::vector<char> first = Contents(fDocuments + "/first.ctdc");
    const std::vector<char> second = Contents(fDocuments + "/second.ctdc");
    ASSERT_GT(first.size(), 800u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "CDTC");   // 'CTDC' in this machine's order
    // The chart just made is selected: the first file keeps that in its
    // object's flags word (its bit 0x0002), which a reader forgets; the
    // rest is the same, and a document read and saved again is unchanged.
    ASSERT_EQ(first.size(), second.size());
    const size_t flags = 14 + 4 + 762 + 2 + 2 + 4 + 2;   // no print record in an offscreen area
    for (size_t i = 0; i < first.size(); ++i)
        if (i != flags)
            ASSERT_EQ(first[i], second[i]) << "at " << i;
    EXPECT_EQ(first[flags] & ~0x02, second[flags]);
    EXPECT_EQ(Contents(fDocuments + "/third.ctdc"), second);
    // The document comes back unchanged from its picture, from another
    // area, from the picture field (picture and data, data alone) and from
    // the clipboard; a field holding the picture alone gives a picture
    // object.
    for (const char* name : { "fourth", "fifth", "sixth", "seventh", "eighth" })
        EXPECT_EQ(Contents(fDocuments + "/" + name + ".ctdc"), second) << name;
    EXPECT_FALSE(std::filesystem::exists(fDocuments + "/third.pict"));
    // The damaged document left the first area's chart and settings as
    // they were saved first.
    EXPECT_EQ(Contents(fDocuments + "/kept.ctdc"), first);
}

} // namespace chart_document_wiring_test
