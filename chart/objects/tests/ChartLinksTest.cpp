// File links of chart documents: picture files written from a page's
// objects read back with their frame and chart data; damaged and huge
// picture files refused with the module's error (21) whatever they are cut
// to; link records appended, found by kind and name (case ignored) and
// removed; an object's file link record kept after its fixed part; the
// types of files and the names that name no file.
#include "chart/objects/ChartLinks.h"

#include "chart/objects/ChartDocument.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace plotwell {
namespace {

// Runs picture files, link records and whole documents through writing and reading, using a
// temporary folder as the module folder. Each test starts with a new folder and a prepared area;
// records and objects put into the area are released by TearDown, while pictures, blocks and
// second areas are released by the test that made them. Names travel as length-prefixed strings
// from P, which hands out four static buffers in turn, so a fifth call overwrites the first
// result. P's text must fit in 255 bytes.
const unsigned char* P(const char* text)
{
    static unsigned char buffers[4][256];
    static int next = 0;
    unsigned char* b = buffers[next++ % 4];
    b[0] = uint8_t(std::strlen(text));
    std::memcpy(b + 1, text, b[0]);
    return b;
}

// Builds a picture file by hand: 512 zero bytes, five big-endian words (size, then the frame's
// top, left, bottom, right) and a body of counting bytes. The size word covers the words and body
// but not the 512 bytes, so a body of 4 gives 14. It is 16 bits wide, which limits how large a
// body it can describe.
std::vector<uint8_t> PictureFile(int16_t top, int16_t left, int16_t bottom, int16_t right, size_t body)
{
    std::vector<uint8_t> bytes(512 + 10 + body, 0);
    const int16_t words[5] = { int16_t(10 + body), top, left, bottom, right };
    for (int i = 0; i < 5; ++i) {
        bytes[512 + 2 * i] = uint8_t(uint16_t(words[i]) >> 8);
        bytes[512 + 2 * i + 1] = uint8_t(words[i]);
    }
    for (size_t i = 0; i < body; ++i)
        bytes[522 + i] = uint8_t(i);
    return bytes;
}

class ChartLinksTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/kq-chart-links-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        // LinkedFilePath resolves names against this folder, so it must be set before a test looks
        // a name up.
        SetModuleFolder(fFolder);
        PrepareSampleArea(fArea);
    }
    void TearDown() override
    {
        DisposeLinkRecords(fArea);
        DisposeObjectList(fArea, &fArea.objects);
        ChartDisposeHandle(fArea.printRecord);
        std::system(("rm -rf " + fFolder).c_str());
        // The module folder outlives the fixture; clearing it keeps later tests from resolving
        // names in the deleted folder.
        SetModuleFolder("");
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(fFolder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string fFolder;
    ChartArea fArea{};
};

TEST_F(ChartLinksTest, APictureFileOfObjectsReadsBackWithItsFrameAndChartData)
{
    ASSERT_TRUE(MakeSamplePage(fArea));
    std::vector<Handle> objects;
    // Handle lists count from 1, hence the inclusive upper bound.
    for (int16_t n = 1; n <= HandleListCount(fArea.objects); ++n)
        objects.push_back(HandleListAt(fArea.objects, n));
    const std::string path = fFolder + "/page.pict";
    Write("page.pict", { 1, 2, 3 });   // an older file of the name is replaced
    ASSERT_EQ(SavePictureFile(fArea, path, objects), 0);
    EXPECT_EQ(LinkedFileType(path), kLinkTypePicture);
    EXPECT_TRUE(LinkedNameInUse(P("page.pict"), kLinkTypePicture));
    // A name is taken only for its own type: the same file does not block a text link.
    EXPECT_FALSE(LinkedNameInUse(P("page.pict"), kLinkTypeText));
    Handle picture = nullptr;
    ASSERT_EQ(OpenPictFile(path, &picture), 0);
    Rect frame = {};
    // The frame follows the 2-byte size word at the start of the picture.
    std::memcpy(&frame, *picture + 2, sizeof frame);
    DocRect bounds = {};
    ASSERT_TRUE(GetListBounds(fArea, fArea.objects, &bounds));
    EXPECT_EQ(frame.right - frame.left, (bounds.right - bounds.left) / kDocUnitsPerPoint);
    // Document y grows upward, so top is above bottom in value; the picture frame grows downward.
    EXPECT_EQ(frame.bottom - frame.top, std::abs(bounds.top - bounds.bottom) / kDocUnitsPerPoint);
    // The picture carries the objects: they read back from it.
    Handle read = nullptr;
    ASSERT_EQ(ReadChartDataTable(fArea, reinterpret_cast<const uint8_t*>(*picture), TbGetHandleSize(picture), &read), 0);
    EXPECT_EQ(HandleListCount(read), HandleListCount(fArea.objects));
    DisposeObjectList(fArea, &read);
    ChartDisposeHandle(picture);
}

TEST_F(ChartLinksTest, DamagedAndHugePictureFilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t error;
    };
    std::vector<uint8_t> huge = PictureFile(0, 0, 10, 10, 0);
    // One byte over the limit. The size word and frame are valid, so the length alone must cause
    // the refusal.
    huge.resize(size_t(kMostPictureFileBytes) + 1);
    const Case cases[] = {
        { "empty", {}, kChartErrNotLinkable },
        { "header only", std::vector<uint8_t>(512, 0), kChartErrNotLinkable },
        { "frame cut", std::vector<uint8_t>(521, 0), kChartErrNotLinkable },
        { "reversed frame", PictureFile(10, 0, 0, 10, 4), kChartErrNotLinkable },
        { "wider than a document", PictureFile(0, 0, 10, 8000, 4), kChartErrNotLinkable },
        { "huge", huge, kChartErrNotLinkable },
        { "no frame", PictureFile(0, 0, 0, 0, 4), 0 },
        { "framed", PictureFile(5, 6, 105, 206, 4), 0 },
    };
    for (const Case& c : cases) {
        Handle picture = nullptr;
        // The shortest readable file is 512 + 10 = 522 bytes, which is why 521 counts as cut. A
        // frame of all zeros is accepted, while a reversed one is not.
        EXPECT_EQ(ReadPictFileData(c.bytes.data(), int64_t(c.bytes.size()), &picture), c.error) << c.what;
        EXPECT_EQ(picture == nullptr, c.error != 0) << c.what;
        if (picture != nullptr) {
            // The 512 leading bytes are dropped: 526 in the file leave a handle of 14.
            EXPECT_EQ(TbGetHandleSize(picture), int32_t(c.bytes.size()) - 512) << c.what;
            int16_t words[5];
            std::memcpy(words, *picture, sizeof words);
            // Both accepted cases have a 4-byte body, so the size is 10 + 4. Left in file order,
            // the word would read as 3584 on a little-endian machine.
            EXPECT_EQ(words[0], 14) << c.what;   // made native
            ChartDisposeHandle(picture);
        }
    }
    // Through the file: a huge one is refused before its bytes are kept, a
    // missing one is the file system's error.
    Write("huge.pict", huge);
    Handle picture = nullptr;
    EXPECT_EQ(OpenPictFile(fFolder + "/huge.pict", &picture), kChartErrNotLinkable);
    EXPECT_EQ(OpenPictFile(fFolder + "/none.pict", &picture), kTbFileNotFoundErr);
    // Neither failure may leave a handle behind, since the caller would have to dispose it.
    EXPECT_EQ(picture, nullptr);
    // Every cut of a good file is refused or read, never more.
    const std::vector<uint8_t> good = PictureFile(5, 6, 105, 206, 40);
    for (size_t n = 0; n <= good.size(); ++n) {
        const int16_t err = ReadPictFileData(good.data(), int64_t(n), &picture);
        // From 522 bytes on, the data is accepted even when the size word promises more: at n =
        // 522 it still says 50 although only 10 bytes follow the header. A short body is therefore
        // no error here.
        EXPECT_EQ(err, n < 522 ? kChartErrNotLinkable : 0) << n;
        ChartDisposeHandle(picture);
        // The next pass must not start with a handle that was just disposed.
        picture = nullptr;
    }
}

TEST_F(ChartLinksTest, LinkRecordsAreFoundByKindAndNameAndRemoved)
{
    const char* names[] = { "Sales", "Costs", "Plan" };
    for (const char* name : names) {
        Handle record = nullptr;
        ASSERT_EQ(NewLinkRecord(0, &record), 0);
        ASSERT_EQ(SetLinkName(P(name), record), 0);
        // The record's id holds the link's kind, and lookups compare it together with the name.
        LinkOf(record)->id = int32_t(kLinkTypePicture);
        ASSERT_EQ(SetLinkMembers(record, { 1, 2 }), 0);
        // From here the area's chain holds the record, and TearDown disposes it with the chain.
        AppendLinkRecord(fArea, record);
    }
    Handle costs = FindLinkRecord(fArea, int32_t(kLinkTypePicture), P("COSTS"));
    ASSERT_NE(costs, nullptr);
    EXPECT_EQ(FindLinkRecord(fArea, int32_t(kLinkTypeText), P("Costs")), nullptr);
    // The whole name has to match; a prefix is not enough.
    EXPECT_EQ(FindLinkRecord(fArea, int32_t(kLinkTypePicture), P("Cost")), nullptr);
    int32_t id = 0;
    unsigned char name[256];
    GetLinkIdName(costs, &id, name);
    EXPECT_EQ(id, int32_t(kLinkTypePicture));
    // The name comes back in the case it was stored with, not the case used for the search. Byte 0
    // is the length and the text starts at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Costs");
    EXPECT_EQ(LinkMembers(costs), (std::vector<int32_t>{ 1, 2 }));
    // One more than the 32700 entries a list may hold.
    EXPECT_EQ(SetLinkMembers(costs, std::vector<int32_t>(32701, 1)), kChartErrTooManyObjects);
    RemoveLinkRecord(fArea, costs);
    EXPECT_EQ(FindLinkRecord(fArea, int32_t(kLinkTypePicture), P("Costs")), nullptr);
    ASSERT_NE(fArea.links, nullptr);
    // With the middle record gone, Sales must link straight to Plan; name[1] is the first letter.
    EXPECT_EQ(LinkOf(LinkOf(fArea.links)->next)->name[1], 'P');   // order kept
    EXPECT_EQ(LinkOf(LinkOf(fArea.links)->next)->next, nullptr);
}

TEST_F(ChartLinksTest, AnObjectKeepsItsFileLinkAfterItsFixedPart)
{
    ASSERT_TRUE(MakeSamplePage(fArea));
    Handle object = HandleListAt(fArea.objects, 1);
    // Kept so the end of the test can show that clearing the link gives back the bytes it added.
    const int32_t size = TbGetHandleSize(object);
    ObjectFileLink link;
    EXPECT_FALSE(GetObjectFileLink(object, &link));
    // Too large for 32 bits, so a time cut to that width would fail the comparison below.
    link.modified = 1234567890123;
    link.type = kLinkTypeText;
    // Ten bytes are the length byte and the nine letters of the name.
    std::memcpy(link.name, P("sales.txt"), 10);
    ASSERT_EQ(SetObjectFileLink(object, link), 0);
    ObjectFileLink read;
    ASSERT_TRUE(GetObjectFileLink(object, &read));
    EXPECT_EQ(read.modified, link.modified);
    EXPECT_EQ(read.type, kLinkTypeText);
    EXPECT_TRUE(SameLinkName(read.name, P("SALES.TXT")));
    ClearObjectFileLink(object);
    EXPECT_FALSE(GetObjectFileLink(object, &read));
    EXPECT_EQ(TbGetHandleSize(object), size);
}

TEST_F(ChartLinksTest, FilesHaveTheTypeStoredOrOfTheirExtensionAndNamesStayInTheFolder)
{
    Write("a.TXT", { 'x' });
    Write("b.pct", { 'x' });
    Write("c.doc", { 'x' });
    // The extension is compared without regard to case.
    EXPECT_EQ(LinkedFileType(LinkedFilePath(P("a.TXT"))), kLinkTypeText);
    EXPECT_EQ(LinkedFileType(LinkedFilePath(P("b.pct"))), kLinkTypePicture);
    // 0 stands for no linkable type, and a missing file gives the same answer as an unknown
    // extension.
    EXPECT_EQ(LinkedFileType(LinkedFilePath(P("c.doc"))), 0u);
    EXPECT_EQ(LinkedFileType(LinkedFilePath(P("missing.txt"))), 0u);
    EXPECT_EQ(LinkedFilePath(P("a.TXT")), fFolder + "/a.TXT");
    // An empty path is the refusal. It covers empty and dot names, anything with a separator,
    // which could lead out of the folder, and a name of 34 characters, which is too long.
    for (const char* bad : { "", ".", "..", "../a.TXT", "x/y", "0123456789012345678901234567890123" })
        EXPECT_EQ(LinkedFilePath(P(bad)), "") << bad;
}

} // namespace
} // namespace plotwell

namespace plotwell {
namespace {

TEST_F(ChartLinksTest, ADocumentKeepsItsLinksAndRefusesOnesNamingMissingObjects)
{
    ASSERT_TRUE(MakeSamplePage(fArea));
    const int32_t first = ObjectOf(HandleListAt(fArea.objects, 1))->id;
    const int32_t second = ObjectOf(HandleListAt(fArea.objects, 2))->id;
    Handle record = nullptr;
    ASSERT_EQ(NewLinkRecord(0, &record), 0);
    ASSERT_EQ(SetLinkName(P("Quarterly.pict"), record), 0);
    LinkOf(record)->id = int32_t(kLinkTypePicture);
    // Listed against page order, so a reader that sorted the members would be caught.
    ASSERT_EQ(SetLinkMembers(record, { second, first }), 0);
    AppendLinkRecord(fArea, record);
    Handle empty = nullptr;   // a link without members
    ASSERT_EQ(NewNamedLinkRecord(int32_t(kLinkTypePicture), P("Empty"), {}, &empty), 0);
    AppendLinkRecord(fArea, empty);
    for (bool otherOrder : { false, true }) {
        Handle block = ChartNewHandle(0);
        ASSERT_EQ(WriteChartDocument(fArea, block, 0, otherOrder), 0);
        ChartArea read{};
        PrepareSampleArea(read);
        // The reader is not told which order the block was written in; it has to find out from the
        // block.
        ASSERT_EQ(ReadChartDocument(read, block, 0), 0) << otherOrder;
        ASSERT_NE(read.links, nullptr) << otherOrder;
        ASSERT_NE(LinkOf(read.links)->next, nullptr);
        // The second record is the one without members, so both the chain's order and an empty
        // member list survive.
        EXPECT_TRUE(LinkMembers(LinkOf(read.links)->next).empty());
        EXPECT_EQ(LinkOf(read.links)->id, int32_t(kLinkTypePicture)) << otherOrder;
        EXPECT_TRUE(SameLinkName(LinkOf(read.links)->name, P("quarterly.pict")));
        EXPECT_EQ(LinkMembers(read.links), (std::vector<int32_t>{ second, first })) << otherOrder;
        ReleaseAreaDocument(read);
        ChartDisposeHandle(read.printRecord);
        ChartDisposeHandle(block);
    }
    // A member that is no object of the document: refused, nothing kept.
    ASSERT_EQ(SetLinkMembers(record, { 99999 }), 0);
    Handle block = ChartNewHandle(0);
    // Writing does not check members against the objects; the refusal comes on reading.
    ASSERT_EQ(WriteChartDocument(fArea, block, 0), 0);
    ChartArea read{};
    PrepareSampleArea(read);
    EXPECT_EQ(ReadChartDocument(read, block, 0), kDocErrUnknownLinkMember);
    EXPECT_EQ(read.links, nullptr);
    // The objects are given up along with the links, so only the print record remains to be
    // disposed.
    EXPECT_EQ(read.objects, nullptr);
    ChartDisposeHandle(read.printRecord);
    ChartDisposeHandle(block);
}

} // namespace
} // namespace plotwell
