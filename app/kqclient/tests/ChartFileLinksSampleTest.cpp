// Chart file links through kqclient against the built kqserver serving the
// sample: the sample's "Chart file links" method, run in a folder of the
// test's own, publishes a chart as a picture file, adds a rectangle to its
// link, selects the link's objects by name, opens picture and tab-delimited
// text files into linked objects and removes the links; the alerts show
// each step's error code and the answers read back. Damaged, huge, missing
// and unnamed files, a bad area and a bad object give the module's codes,
// and an id that cannot be given reads -32000. The picture file left
// behind is 512 zero bytes and the picture of the rectangle, its size word
// and frame big-endian.
#include "app/kqclient/tests/AnsweredDialogTest.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_file_links_sample_test {

class ChartFileLinksSampleTest : public kqtest::AnsweredDialogTest {
protected:
    ChartFileLinksSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart file links\"";
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(fClientWorkingFolder + "/" + name, std::ios::binary);
        out << bytes;
    }
    static std::string PictureFile(int16_t top, int16_t left, int16_t bottom, int16_t right)
    {
        std::string bytes(512, '\0');
        for (int16_t word : { int16_t(14), top, left, bottom, right }) {
            bytes.push_back(char(uint16_t(word) >> 8));
            bytes.push_back(char(word & 0xFF));
        }
        return bytes + std::string("\x00\x11\x01\xFF", 4);
    }
};

TEST_F(ChartFileLinksSampleTest, ObjectsArePublishedLinkedSelectedAndOpenedFromFiles)
{
    fClientWorkingFolder = fFolder + "/links";
    std::filesystem::create_directories(fClientWorkingFolder);
    Write("lnk-table.txt", "\tSales\tCosts\rJan\t1\t2\rFeb\t3\t4.5\rMar\t5\t6\r");
    Write("lnk-ragged.txt", "\tA\tB\rx\t1\r");
    Write("lnk-words.txt", "\tA\rx\tone\ry\ttwo\r");
    Write("lnk-huge.txt", std::string((8 << 20) + 1, '1'));
    Write("lnk-reversed.pict", PictureFile(10, 0, 0, 10));
    Write("lnk-square.pict", PictureFile(0, 0, 0, 0));
    std::string huge = PictureFile(0, 0, 10, 10);
    huge.resize((16 << 20) + 1);
    Write("lnk-huge.pict", huge);
    fQuickStart = true;
    // Without a name the file dialog asks: the text file typed, then
    // cancelled.
    const std::string shown = "kqclient: dialog shown: OpenFile ";
    const std::string chosen = fClientWorkingFolder + "/lnk-table.txt";
    // The publish-name dialog and the publication chooser asked for the
    // names not given: both cancelled.
    const std::string output = RunAnswering({}, "ct_HLPublish", {
        { "kqclient: dialog shown: ct_HLPublish ",
            [&](const kqtest::DialogWindow&, const std::string&) { return std::string(kqtest::kEscapeKey); } },
        { "kqclient: dialog shown: ct_HLChoose ",
            [&](const kqtest::DialogWindow&, const std::string&) { return std::string(kqtest::kEscapeKey); } },
        { shown, [&](const kqtest::DialogWindow&, const std::string&) { return kqtest::TypedKeys(chosen) + kqtest::kReturnKey; } },
        { shown, [&](const kqtest::DialogWindow&, const std::string&) { return std::string(kqtest::kEscapeKey); } },
        { "kqclient: start-up methods done", [&](const kqtest::DialogWindow&, const std::string&) {
            return std::string(kqtest::kQuitWhenIdle);
        } },
    }, "Carla");
    ExpectLinesAndNoError(output, {
        // The chart published (0), again under the name now in use (37),
        // under the name of the text file (37: no file is replaced), under
        // a name that names no file of the folder (5), without a name
        // (20), an object that is none (12); the rectangle under a second
        // name. The rectangle added to the first link (its name's case
        // ignored), to a link the area has not (5). The first link's name
        // selects the chart and the rectangle, the second's the rectangle;
        // an unknown name selects nothing and is no error.
        "alert: publish 0 37 37 5 20 12 0; add 0 5; select 0 2 1 0 1; "
        // The published file opened as a picture object (id 3, type 3) of
        // the chart's size; a picture without a frame is a 72-point
        // square; the picture object takes its content from the first link
        // (22); the square's file has no link of the area (5). The text
        // file is a column chart (type 2) of its own, selected by its
        // file's name, the fifth object.
        "picture 0 3 3 978 978 of 978 978 0 72 72 22 5; table 0 5 2 1 5",
        // A ragged text (57), a series of words (56), a text past 8 MB
        // (57), a reversed picture frame (21), a picture file past 16 MB
        // (21), a missing file (5): no id, no object. No area (1). The
        // first link removed, then no more (5), no name (20); its name now
        // selects only the picture object linked to the file.
        "alert: bad 57 -32000 56 -32000 57 -32000 21 -32000 21 -32000 5 -32000; area 1 -32000 5; unlink 0 5 20 1; "
        // The file chosen in the dialog is a sixth object, a column chart;
        // the dialog cancelled (20) gives no id.
        "chosen 0 6 2 20 -32000"});
    // The unlinked picture file is gone; the rectangle's stays.
    EXPECT_FALSE(std::filesystem::exists(fClientWorkingFolder + "/lnk-chart.pict"));
    std::ifstream in(fClientWorkingFolder + "/lnk-kept.pict", std::ios::binary);
    const std::vector<unsigned char> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(kept.size(), 522u);
    EXPECT_EQ(std::vector<unsigned char>(kept.begin(), kept.begin() + 512), std::vector<unsigned char>(512, 0));
    const std::vector<unsigned char> frame(kept.begin() + 514, kept.begin() + 522);
    EXPECT_EQ(frame, (std::vector<unsigned char>{ 0, 0, 0, 0, 0, 50, 0, 100 }));   // 100 by 50 points
}

} // namespace chart_file_links_sample_test
