// Label documents: a new one's defaults, the label size from the sheet,
// the units, a document written and read back (either byte order), the
// descriptions a reader stops at, older elements and records, standard
// formats, the start place of the first label, and damaged files refused.
#include "user/LabelDocument.h"
#include "user/LabelPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises label documents in memory. Most tests start from Sheet, a page of 842 by 595 points
// with a printable area 14 points inside it. Its list holds just the template in slot 0, which
// ObjectCount leaves out, so a document's own objects start at index 1. Files come from
// WriteLabelDocument, are patched at fixed offsets where a test needs damage, and are read into a
// second Sheet. The patches rely on the little-endian order in which these files are written.
LabelDocument Sheet()
{
    LabelDocument d;
    d.paper = LabelRect{0, 0, 842, 595};
    d.page = LabelRect{14, 14, 828, 581};
    d.objects.assign(1, LabelTemplateObject());
    return d;
}

// Builds a field object 14 points high and 146 wide, placed relative to the label's origin. Text
// and format are filled so that a comparison after reading covers them too.
LabelObject FieldObject(int16_t top, std::vector<LabelFieldRef> fields)
{
    LabelObject o = LabelTemplateObject();
    o.kind = kLabelField;
    o.bounds = LabelRect{int16_t(kLabelOriginTop + top), int16_t(kLabelOriginLeft + 4),
        int16_t(kLabelOriginTop + top + 14), int16_t(kLabelOriginLeft + 150)};
    o.fields = std::move(fields);
    o.text = "Name";
    o.format = "###";
    return o;
}

// The little-endian file turned into the other byte order, chunk by chunk.
std::vector<uint8_t> BigEndianCopy(const std::vector<uint8_t>& little)
{
    // The walk reads ids and lengths from the untouched input while it swaps the copy, so a chunk
    // already turned round can't mislead it.
    std::vector<uint8_t> big = little;
    auto swap32 = [&](size_t at) {
        std::swap(big[at], big[at + 3]);
        std::swap(big[at + 1], big[at + 2]);
    };
    auto swap16 = [&](size_t at) { std::swap(big[at], big[at + 1]); };
    // The group's id, length and form type are each one 32-bit word, ids included: "MROF" becomes
    // "FORM".
    swap32(0);
    swap32(4);
    swap32(8);
    size_t at = 12;
    while (at + 8 <= big.size()) {
        const std::string id(reinterpret_cast<const char*>(&little[at]), 4);
        uint32_t length = 0;
        std::memcpy(&length, &little[at + 4], 4);
        swap32(at);
        swap32(at + 4);
        const size_t data = at + 8;
        if (id == "cseD") {
            swap16(data);
            swap16(data + 2);
        } else if (id == "colB") {
            // Only the ranges that hold numbers are swapped: 28 words, 16 words from byte 60, and
            // four 32-bit values from byte 218. Bytes between them stay as they are, so a change
            // in the writer's layout must be followed here.
            for (size_t i = 0; i < 56; i += 2)
                swap16(data + i);
            for (size_t i = 60; i < 92; i += 2)
                swap16(data + i);
            for (size_t i = 218; i < 234; i += 4)
                swap32(data + i);
        } else if (id == "TCIP") {
            // A picture's first five words follow the file's byte order; the rest of its data
            // doesn't. The minimum keeps a short picture's swap from running into the next chunk.
            for (size_t i = 0; i < std::min<size_t>(10, length); i += 2)
                swap16(data + i);
        } else if (id == "STFF") {
            for (size_t i = 0; i < length; i += 2)
                swap16(data + i);
        } else if (id == "melE") {
            for (size_t i = 0; i < 8; i += 2)
                swap16(data + i);
            // The element is packed without alignment, so this word lies at an odd offset and the
            // record is 151 bytes long.
            swap16(data + 25);
            for (size_t i = 111; i < 135; i += 2)
                swap16(data + i);
            for (size_t i = 135; i < 151; i += 4)
                swap32(data + i);
        }
        // IFF chunks start at even offsets: an odd length is followed by one pad byte that the
        // length doesn't count.
        at = data + length + (length % 2);
    }
    return big;
}

TEST(LabelDocumentTest, ANewDocumentHasTwoBySevenLabelsWithThePrintersMargins)
{
    LabelDocument& d = NewLabelDocument();
    // The sizes and counts are fixed, but the margins are compared with the document's own paper
    // and page, since those depend on the printer.
    EXPECT_EQ(d.labelsAcross, 2);
    EXPECT_EQ(d.labelsDown, 7);
    EXPECT_EQ(d.labelWidth, 255);
    EXPECT_EQ(d.labelHeight, 113);
    EXPECT_EQ(d.firstLabel, 1);
    EXPECT_EQ(d.unit, 1);
    EXPECT_EQ(d.formNumber, -1);
    EXPECT_EQ(d.ObjectCount(), 0);
    EXPECT_EQ(d.topMargin, d.page.top - d.paper.top);
    EXPECT_EQ(d.rightMargin, d.paper.right - d.page.right);
    EXPECT_EQ(d.objects[0].kind, kLabelText);
    EXPECT_EQ(d.objects[0].size, 9);
    // Disposal comes last because d refers to the shared current document, which is gone
    // afterwards.
    DisposeLabelDocument();
    EXPECT_EQ(CurrentLabelDocument(), nullptr);
}

TEST(LabelDocumentTest, TheLabelSizeFollowsTheSheet)
{
    LabelDocument d = Sheet();
    d.labelsAcross = 3;
    d.labelsDown = 8;
    d.topMargin = d.bottomMargin = 21;
    d.leftMargin = d.rightMargin = 10;
    d.horizontalGap = 5;
    d.verticalGap = 0;
    d.firstLabel = 30;
    // Upright, the height is 800 / 8 = 100 and the width 565 / 3 = 188, as three columns have two
    // gaps of 5 between them. The first label, 30, is pulled back to 24, the number of labels on
    // the sheet.
    ComputeLabelSize(d, true);
    EXPECT_EQ(d.labelHeight, (842 - 42) / 8);
    EXPECT_EQ(d.labelWidth, (595 - 20 - 10) / 3);
    EXPECT_EQ(d.firstLabel, 24);
    // The paper rectangle isn't turned; the calculation exchanges its sides, and each pair of
    // margins stays with its side. The height becomes 575 / 8 = 71 and the width 790 / 3 = 263.
    d.landscape = 1;
    ComputeLabelSize(d, true);
    EXPECT_EQ(d.labelHeight, (595 - 20) / 8);
    EXPECT_EQ(d.labelWidth, (842 - 42 - 10) / 3);
}

TEST(LabelDocumentTest, UnitsConvertAsTheEditorShowsThem)
{
    // Conversion to points rounds, so 12.6 gives 13, while conversion back cuts: 100 / 72 is 1.388
    // and shows as 1.38. A value can therefore change on a round trip, as 10 of unit 2 become 28
    // points and then 9.8. An unknown unit gives 0.
    EXPECT_EQ(LabelUnitToPoints(10, 2), 28);
    EXPECT_NEAR(PointsToLabelUnit(28, 2), 9.8, 1e-9);
    EXPECT_NEAR(PointsToLabelUnit(100, 4), 1.38, 1e-9);
    EXPECT_EQ(LabelUnitToPoints(1, 4), 72);
    EXPECT_EQ(LabelUnitToPoints(12.6, 1), 13);
    EXPECT_EQ(PointsToLabelUnit(10, 9), 0);
}

TEST(LabelDocumentTest, ADocumentWrittenReadsBackTheSameInEitherByteOrder)
{
    LabelDocument d = Sheet();
    d.labelsAcross = 3;
    d.labelsDown = 8;
    d.unit = 2;
    d.methodName = "Label method";
    d.formName = "Report";
    d.documentName = "customers.kqet";
    // Five bytes, an odd length, so the reader must also step over a pad byte.
    d.printRecord = {1, 2, 3, 4, 5};
    d.objects.push_back(FieldObject(4, {{1, 1}, {1, -2}}));
    LabelObject text = LabelTemplateObject();
    text.kind = kLabelText;
    text.text = "Dear customer";
    text.bounds = LabelRect{30, 80, 44, 200};
    d.objects.push_back(text);
    LabelObject picture = LabelTemplateObject();
    picture.kind = kLabelPicture;
    picture.picture = {0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0xAA, 0xBB};
    d.objects.push_back(picture);
    d.objects[1].selected = 1;

    const std::vector<uint8_t> bytes = WriteLabelDocument(d);
    ASSERT_GT(bytes.size(), 12u);
    // Ids are written as 32-bit words, so in a little-endian file their letters stand in reverse.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MROF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "KITE");
    for (const std::vector<uint8_t>& file : {bytes, BigEndianCopy(bytes)}) {
        LabelDocument back = Sheet();
        std::string reason;
        ASSERT_EQ(ReadLabelDocument(file.data(), file.size(), &back, &reason), 0) << reason;
        EXPECT_EQ(back.labelsAcross, 3);
        EXPECT_EQ(back.labelsDown, 8);
        EXPECT_EQ(back.unit, 2);
        EXPECT_EQ(back.methodName, "Label method");
        EXPECT_EQ(back.formName, "Report");
        EXPECT_EQ(back.documentName, "customers.kqet");
        EXPECT_EQ(back.printRecord, d.printRecord);
        // The editing state is at its starting values after a read, whatever the editor was doing
        // when the document was written.
        EXPECT_EQ(back.currentTool, 1);
        EXPECT_EQ(back.dropHighlight, -1);
        EXPECT_EQ(back.lastClicked, -1);
        EXPECT_EQ(back.previewScale, 1.0);
        ASSERT_EQ(back.ObjectCount(), 3);
        // The selection belongs to the editor, so an object written while selected comes back
        // unselected; everything else must match.
        LabelObject expected = d.objects[1];
        expected.selected = 0;
        EXPECT_EQ(back.objects[1], expected);
        EXPECT_EQ(back.objects[2], d.objects[2]);
        // The picture's first ten bytes are words in the writer's order.
        EXPECT_EQ(back.objects[3].picture, picture.picture);
    }
}

TEST(LabelDocumentTest, AnUnknownVersionOrTooManyObjectsLeaveTheDocumentAsItWas)
{
    LabelDocument d = Sheet();
    d.objects.push_back(FieldObject(4, {{1, 1}}));
    struct Case {
        int16_t version;
        int16_t count;
    };
    // Each case breaks one value: version 66 comes with the true count of 1, and the count of 500
    // with version 67.
    for (const Case c : {Case{66, 1}, Case{67, 500}}) {
        std::vector<uint8_t> bytes = WriteLabelDocument(d);
        // 'Desc' is the first chunk: its data start at 20.
        std::memcpy(&bytes[20], &c.version, 2);
        std::memcpy(&bytes[22], &c.count, 2);
        LabelDocument back = Sheet();
        // A mark on the target: a reader that stored settings before it had checked the file would
        // overwrite it.
        back.labelsAcross = 5;
        std::string reason;
        EXPECT_NE(ReadLabelDocument(bytes.data(), bytes.size(), &back, &reason), 0);
        EXPECT_EQ(back.labelsAcross, 5);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(LabelDocumentTest, DamagedFilesAreRefusedWithAReason)
{
    LabelDocument d = Sheet();
    d.objects.push_back(FieldObject(4, {{1, 1}, {1, 2}}));
    const std::vector<uint8_t> good = WriteLabelDocument(d);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not IFF", std::vector<uint8_t>(40, 'x')});
    std::vector<uint8_t> wrongType = good;
    std::memcpy(&wrongType[8], "TSIL", 4);
    cases.push_back({"another form type", wrongType});
    std::vector<uint8_t> longGroup = good;
    // The group's length leaves out its own 8-byte header, so the whole file's size is 8 too many.
    const uint32_t tooLong = uint32_t(good.size());
    std::memcpy(&longGroup[4], &tooLong, 4);
    cases.push_back({"group longer than the file", longGroup});
    std::vector<uint8_t> longChunk = good;
    const uint32_t chunkTooLong = 100000;
    // The first chunk's header starts at 12, after the group's header and type, which puts its
    // length at 16.
    std::memcpy(&longChunk[16], &chunkTooLong, 4);
    cases.push_back({"chunk past the end", longChunk});
    // The header still gives the full length, but only 200 bytes follow through.
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + 200)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelDocument back = Sheet();
        back.labelsDown = 4;
        std::string reason;
        EXPECT_NE(ReadLabelDocument(c.bytes.data(), c.bytes.size(), &back, &reason), 0);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(back.labelsDown, 4);
    }
}

TEST(LabelDocumentTest, AFieldCountBeyondItsListIsCutToTheList)
{
    LabelDocument d = Sheet();
    d.objects.push_back(FieldObject(4, {{1, 1}, {1, 2}}));
    std::vector<uint8_t> bytes = WriteLabelDocument(d);
    // The element's field count is its last word before the reserved values.
    const size_t elem = bytes.size() - 1 - 151;
    // The element chunk ends the file with 151 data bytes and one pad byte, which is how its start
    // is found from the end. Two fields were written and the count now claims 9; the reader must
    // keep the two and not run past them.
    const int16_t count = 9;
    std::memcpy(&bytes[elem + 133], &count, 2);
    LabelDocument back = Sheet();
    std::string reason;
    ASSERT_EQ(ReadLabelDocument(bytes.data(), bytes.size(), &back, &reason), 0) << reason;
    ASSERT_EQ(back.ObjectCount(), 1);
    EXPECT_EQ(back.objects[1].fields.size(), 2u);
}

TEST(LabelDocumentTest, AnOlderRecordOfThreeLinesGivesTwoFieldObjects)
{
    LabelDocument d = Sheet();
    std::vector<uint8_t> record(kOldLabelRecordShort, 0);
    // Older records hold their words high byte first, whatever the machine's own order.
    auto word = [&](size_t at, int16_t value) {
        record[at] = uint8_t(uint16_t(value) >> 8);
        record[at + 1] = uint8_t(value);
    };
    word(0, 3);
    word(134, 7);
    word(136, 2);
    word(126, 99);   // the record's own margins are not used
    // Line 1: two fields of table 1; line 2: none; line 3: one.
    word(138, 2);
    // A line is 42 bytes: its count, then field numbers from byte 2 and table numbers from byte
    // 22. Words 140 and 160 thus make the pair {1, 1}, and 142 and 162 make {1, 2}.
    word(140, 1);
    word(142, 2);
    word(160, 1);
    word(162, 1);
    // The third line starts two lines on, at 138 + 2 * 42. The second keeps its count of zero and
    // gives no object, so this one becomes objects[2].
    word(138 + 84, 1);
    word(138 + 84 + 2, 3);
    word(138 + 84 + 22, 1);
    std::string reason;
    ASSERT_EQ(ReadLabelDocument(record.data(), record.size(), &d, &reason), 0) << reason;
    EXPECT_EQ(d.labelsDown, 7);
    EXPECT_EQ(d.labelsAcross, 2);
    // The margin comes from the sheet already in d, 14 points between paper and page, which also
    // makes the label height 814 / 7 = 116.
    EXPECT_EQ(d.leftMargin, 14);
    ASSERT_EQ(d.ObjectCount(), 2);
    EXPECT_EQ(d.objects[1].fields, (std::vector<LabelFieldRef>{{1, 1}, {1, 2}}));
    EXPECT_EQ(d.objects[2].fields, (std::vector<LabelFieldRef>{{1, 3}}));
    EXPECT_LT(d.objects[1].bounds.top, d.objects[2].bounds.top);
    EXPECT_EQ(d.labelHeight, (828 - 14) / 7);
    // The same record with 40 labels across is out of range and refused.
    word(136, 40);
    EXPECT_NE(ReadLabelDocument(record.data(), record.size(), &d, &reason), 0);
}

TEST(LabelDocumentTest, AStandardFormatSetsTheSheet)
{
    uint8_t bytes[22] = {};
    // In order: labels down, labels across, width, height, left margin and top margin.
    const int16_t words[8] = {8, 3, 198, 100, 10, 21, 0, 0};
    std::memcpy(bytes, words, sizeof words);
    // The name is a length byte and its characters. The literal is split because a hex escape
    // takes every hex digit after it and would swallow the "A4".
    std::memcpy(bytes + 16, "\x05" "A4 24", 6);
    StandardLabelFormat format;
    ASSERT_TRUE(ReadStandardLabelFormat(bytes, sizeof bytes, &format));
    EXPECT_EQ(format.name, "A4 24");
    LabelDocument d = Sheet();
    ApplyStandardLabelFormat(format, &d);
    EXPECT_EQ(d.labelsAcross, 3);
    EXPECT_EQ(d.labelsDown, 8);
    EXPECT_EQ(d.labelWidth, 198);
    // The right and bottom margins are what the labels leave over, not values from the format. The
    // right one isn't held at zero: 595 - 10 - 594 is -9.
    EXPECT_EQ(d.rightMargin, 595 - 10 - 3 * 198);
    EXPECT_EQ(d.bottomMargin, 842 - 21 - 800);
    EXPECT_FALSE(ReadStandardLabelFormat(bytes, 10, &format));
}

TEST(LabelDocumentTest, TheFirstLabelsPlaceFollowsTheFillingOrder)
{
    LabelDocument d = Sheet();
    d.labelsAcross = 2;
    d.labelsDown = 7;
    int16_t column = 0;
    int16_t row = 0;
    // Across first, labels 1 and 2 fill row 1, so label 4 is second in row 2. Down first, it is
    // fourth in column 1. A number below 1 counts as the first place.
    LabelStartPlace(d, 4, &column, &row);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    d.fillDownFirst = 1;
    LabelStartPlace(d, 4, &column, &row);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
    LabelStartPlace(d, 0, &column, &row);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
}

} // namespace

namespace {

TEST(LabelDocumentTest, ADocumentWithoutObjectsReadsItsSettings)
{
    LabelDocument d = Sheet();
    d.labelsAcross = 4;
    d.printRecord = {9, 9};
    const std::vector<uint8_t> bytes = WriteLabelDocument(d);
    LabelDocument back = Sheet();
    std::string reason;
    // The template in slot 0 isn't written as an object, so a file with no element chunks is still
    // complete.
    ASSERT_EQ(ReadLabelDocument(bytes.data(), bytes.size(), &back, &reason), 0) << reason;
    EXPECT_EQ(back.labelsAcross, 4);
    EXPECT_EQ(back.printRecord, d.printRecord);
    EXPECT_EQ(back.ObjectCount(), 0);
}

} // namespace

namespace {

// A document whose file has an older record's size reads as the document.
TEST(LabelDocumentTest, ADocumentOfAnOlderRecordsSizeReadsAsADocument)
{
    LabelDocument d = Sheet();
    d.labelsAcross = 3;
    const size_t bare = WriteLabelDocument(d).size();
    ASSERT_LT(bare, kOldLabelRecordShort);
    d.documentName = "x";
    LabelObject text = LabelTemplateObject();
    // The text fills the file up to the older record's size: 8 bytes are its chunk header, and 160
    // the element chunk with header, 151 data bytes and pad.
    text.text = std::string(kOldLabelRecordShort - bare - 8 - 160, 'a');
    d.objects.push_back(text);
    const std::vector<uint8_t> bytes = WriteLabelDocument(d);
    // Without the exact size the test would prove nothing. With it, a reader that went by size
    // alone would take this document for an older record, so the group header has to decide.
    ASSERT_EQ(bytes.size(), kOldLabelRecordShort);
    LabelDocument back = Sheet();
    std::string reason;
    ASSERT_EQ(ReadLabelDocument(bytes.data(), bytes.size(), &back, &reason), 0) << reason;
    EXPECT_EQ(back.labelsAcross, 3);
    ASSERT_EQ(back.ObjectCount(), 1);
    EXPECT_EQ(back.objects[1].text, text.text);
}

} // namespace
