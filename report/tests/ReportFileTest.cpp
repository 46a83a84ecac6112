// The report document file: a document written in this machine's order and
// in big-endian order reads back to the same document from either; the
// preface, the chunk order and the optional chunks are as stored; the two
// old layouts read; damaged and cut files give an error and never a crash.
#include "report/CQR_Document.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_FileOutput.h"
#include "report/ReportChunks.h"
#include "report/tests/OldReportFiles.h"
#include "report/tests/ReportTestStructure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture for the document file's tests. Fill builds a document whose settings mostly differ from
// a new one's, a test writes it to bytes and reads them into a second document, and ExpectSame
// compares the two. A setting lost on the way then shows up as a difference instead of matching a
// default by luck. The tests that need damaged input change a copy of the written bytes.
class ReportFileTest : public testing::Test {
protected:
    // A document with every kind of content: two sorted columns with
    // break lines, fonts, borders, a hidden column, header and footer with a
    // picture, margins and a text file output.
    void Fill(CQR_Document& doc)
    {
        // The documents read back are constructed with table 1, so only a table number taken from
        // the file can make them equal to this one.
        doc.SetTableNumber(2);
        // Table and field must exist in ReportTestStructure, which has tables 1 to 2 with fields 1
        // to 4. The three sources cover a field of the document's own table, a variable and a
        // field of another table. A failed ASSERT leaves only Fill, and the calling test goes on
        // with a half-filled document.
        ASSERT_TRUE(doc.InsertColumn(0, new CQR_Data_Field_Ref(2, 1, 0)));
        ASSERT_TRUE(doc.InsertColumn(1, new CQR_Data_Var_Ref("vTotal")));
        ASSERT_TRUE(doc.InsertColumn(2, new CQR_Data_Field_Ref(1, 4, 0)));
        // This has to come before the break settings below, which index breakLines up to 2 and so
        // need three lines in a column. The negative entry also checks that the sign survives the
        // file.
        doc.SetSortOrder({1, -2});
        doc.SetColumnTitle(0, "Customer");
        doc.SetColumnTitle(1, "Total \x8E");   // a Mac Roman letter
        doc.SetColumnFormat(1, "###,##0.00");
        doc.SetColumnHidden(2, true);
        doc.SetColumnWidth(1, 88);
        doc.SetBreakOperators(1, 0, kSummarySum | kSummaryAverage);
        doc.SetBreakText(0, 1, "Total of #: ##S");
        doc.ColumnAt(1)->breakLines[1].spacing = 12;
        doc.ColumnAt(1)->breakLines[2].hidden = true;
        doc.ColumnAt(0)->titleFont.name = "Liberation Sans";
        doc.ColumnAt(0)->titleFont.textColour = 0x0000FF;
        doc.ColumnAt(0)->titleFont.alternate = 0x00EEEEEE;
        // The colour's bytes all differ, so a value read in the wrong byte order cannot look right
        // by accident.
        doc.ColumnAt(0)->dataBorders.entries[3] = {2, 0x00123456};
        doc.ColumnAt(1)->showRepeatedValues = true;
        doc.SetMargin(0, 10);
        doc.SetMargin(1, 20);
        doc.SetMargin(2, 30);
        doc.SetMargin(3, -4);
        doc.HeaderFooter(true).texts[1] = "Orders";
        doc.HeaderFooter(false).texts[2] = "page #P";
        doc.HeaderFooter(false).height = 40;
        doc.HeaderFooter(true).pictureMode = 2;
        // The values run from 0 to 29 * 7 = 203, so some bytes lie above 127 and would show a
        // mix-up of signed and unsigned bytes.
        for (int i = 0; i < 30; ++i)
            doc.HeaderFooter(true).picture.push_back(uint8_t(i * 7));
        doc.SetWithFrame(false);
        auto* output = new CQR_FileOutput(&doc, "/tmp/x.txt");
        output->SetDelimiters(';', 10);
        doc.SetOutput(output);
    }

    // Expects a to have an output, as Fill gives it, while b's is checked first. The ASSERT lines
    // guard the indexing and dereferencing after them, but end only this function, not the test
    // that called it.
    static void ExpectSame(const CQR_Document& a, const CQR_Document& b)
    {
        EXPECT_EQ(a.GetReportKind(), b.GetReportKind());
        EXPECT_EQ(a.GetTableNumber(), b.GetTableNumber());
        EXPECT_EQ(a.GetBreakLevelCount(), b.GetBreakLevelCount());
        EXPECT_EQ(a.GetSortOrder(), b.GetSortOrder());
        EXPECT_EQ(a.GetWithFrame(), b.GetWithFrame());
        for (int16_t side = 0; side < 4; ++side)
            EXPECT_EQ(a.Margin(side), b.Margin(side)) << side;
        for (bool header : {true, false}) {
            const CQR_HeaderFooter& x = a.HeaderFooter(header);
            const CQR_HeaderFooter& y = b.HeaderFooter(header);
            EXPECT_EQ(x.height, y.height);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(x.texts[i], y.texts[i]);
            EXPECT_EQ(x.font, y.font);
            EXPECT_EQ(x.picture, y.picture);
            // The picture mode counts only where there is a picture. Fill gives one to the header
            // and none to the footer, so the footer's mode is not compared.
            if (!x.picture.empty())
                EXPECT_EQ(x.pictureMode, y.pictureMode);
        }
        // The counts must agree before the loop, because it takes a's count and dereferences the
        // same column index in b.
        ASSERT_EQ(a.CountColumns(), b.CountColumns());
        for (int16_t c = 0; c < a.CountColumns(); ++c) {
            SCOPED_TRACE(c);
            const CQR_Column& x = *a.ColumnAt(c);
            const CQR_Column& y = *b.ColumnAt(c);
            EXPECT_EQ(x.title, y.title);
            EXPECT_EQ(x.format, y.format);
            EXPECT_EQ(x.titleFont, y.titleFont);
            EXPECT_EQ(x.dataFont, y.dataFont);
            EXPECT_EQ(x.titleBorders, y.titleBorders);
            EXPECT_EQ(x.dataBorders, y.dataBorders);
            EXPECT_EQ(x.fixedWidth, y.fixedWidth);
            EXPECT_EQ(x.autoWidth, y.autoWidth);
            EXPECT_EQ(x.hidden, y.hidden);
            EXPECT_EQ(x.showRepeatedValues, y.showRepeatedValues);
            EXPECT_EQ(x.hideTitleRow, y.hideTitleRow);
            EXPECT_EQ(x.hideDetailRows, y.hideDetailRows);
            ASSERT_EQ(x.breakLines.size(), y.breakLines.size());
            for (size_t k = 0; k < x.breakLines.size(); ++k) {
                EXPECT_EQ(x.breakLines[k].text, y.breakLines[k].text) << k;
                EXPECT_EQ(x.breakLines[k].operators, y.breakLines[k].operators) << k;
                EXPECT_EQ(x.breakLines[k].hidden, y.breakLines[k].hidden) << k;
                EXPECT_EQ(x.breakLines[k].spacing, y.breakLines[k].spacing) << k;
                EXPECT_EQ(x.breakLines[k].font, y.breakLines[k].font) << k;
                EXPECT_EQ(x.breakLines[k].borders, y.breakLines[k].borders) << k;
            }
            // Either both columns have a source or neither does; after that, testing x.source
            // alone is enough to dereference both.
            ASSERT_EQ(bool(x.source), bool(y.source));
            if (x.source) {
                EXPECT_EQ(x.source->GetTable(), y.source->GetTable());
                EXPECT_EQ(x.source->GetText(1, true), y.source->GetText(1, true));
            }
        }
        ASSERT_NE(b.GetOutput(), nullptr);
        // Only the kind of output is compared here; the delimiters belong to CQR_FileOutput and
        // are checked by the test that reads them back.
        EXPECT_EQ(a.GetOutput()->GetKind(), b.GetOutput()->GetKind());
    }

    // As a member it is built before each test's body and destroyed after the body's documents, so
    // the structure hooks stay in place for as long as those documents exist.
    ReportTestStructure fStructure;
};

// Does no bounds check: the caller must have four bytes from at. The bytes 00 00 00 0D give 13
// with big set and 0x0D000000 without. The casts come before the shifts because a byte of 0x80 or
// more, promoted to int, would be shifted into the sign bit.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at, bool big)
{
    const uint8_t* p = bytes.data() + at;
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(ReportFileTest, BothByteOrdersReadBackToTheSameDocument)
{
    CQR_Document doc(nullptr, 1);
    Fill(doc);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "this machine's order");
        std::vector<uint8_t> bytes;
        ASSERT_EQ(doc.WriteToBytes(&bytes, big), 0);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x80, 0x1A, 0, 2}));
        EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), big ? "FORM" : "MROF");
        CQR_Document back(nullptr, 1);
        // ReadFromBytes is not told the byte order, so it has to come from the bytes themselves:
        // the preface is the same in both, and the group id reads FORM or, reversed, MROF.
        ASSERT_EQ(back.ReadFromBytes(bytes), 0);
        ExpectSame(doc, back);
        EXPECT_FALSE(back.IsModified());
        auto* file = dynamic_cast<CQR_FileOutput*>(back.GetOutput());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->FieldDelimiter(), ';');
        EXPECT_EQ(file->RecordDelimiter(), 10);
    }
}

// The document's chunks in order, their sizes, and the optional ones.
TEST_F(ReportFileTest, ChunksAreLaidOutAsStored)
{
    CQR_Document doc(nullptr, 1);
    ASSERT_TRUE(doc.InsertColumn(0, new CQR_Data_Field_Ref(1, 2, 0)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(doc.WriteToBytes(&bytes, true), 0);
    std::vector<std::string> ids;
    size_t infoSize = 0;
    size_t at = 16;   // preface, FORM, size, REPT
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
        const uint32_t size = Read32(bytes, at + 4, true);
        // A nested group has the id FORM too; its own type follows the size, at offset 8, and that
        // is the name listed.
        ids.push_back(id == "FORM" ? std::string(bytes.begin() + long(at) + 8, bytes.begin() + long(at) + 12) : id);
        if (id == "Info")
            infoSize = size;
        // The stored size leaves out the 8 bytes of id and size and the padding byte after odd
        // data. Info with 13 bytes therefore advances by 8 + 13 + 1 = 22.
        at += 8 + size + size % 2;
    }
    // Equality shows that the sizes add up to the whole file: a stray tail would leave at short,
    // and a missing last padding byte would put it past the end.
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(ids, (std::vector<std::string>{"Vers", "Mrgn", "Head", "Futr", "Info", "Col ", "Outp"}));
    EXPECT_EQ(infoSize, 13u);
}

TEST_F(ReportFileTest, OldLayoutsRead)
{
    for (int32_t version : {0, 1}) {
        for (int16_t flags : {int16_t(-1), int16_t(0)}) {
            SCOPED_TRACE("version " + std::to_string(version) + " flags " + std::to_string(flags));
            // Table 2 is not the number the other tests construct with, so the table checks below
            // show that the document's own number is kept.
            CQR_Document doc(nullptr, 2);
            ASSERT_EQ(doc.ReadFromBytes(OldReportFile(version, flags)), 0);
            EXPECT_EQ(doc.GetTableNumber(), 2);   // an old file does not set the table
            EXPECT_EQ(doc.HeaderFooter(true).height, 30);
            EXPECT_EQ(doc.HeaderFooter(false).height, 22);
            EXPECT_EQ(doc.Margin(0), 5);
            EXPECT_EQ(doc.Margin(2), 6);
            EXPECT_EQ(doc.HeaderFooter(true).texts[1], "Title");
            EXPECT_EQ(doc.GetSortOrder(), std::vector<int16_t>{1});
            ASSERT_EQ(doc.CountColumns(), 2);
            EXPECT_EQ(doc.ColumnAt(0)->title, "Name");
            EXPECT_EQ(doc.ColumnAt(0)->fixedWidth, 77);
            // Both files store 1 in the column's hidden byte, yet it takes effect only with the
            // header flags at -1; with flags 0 the column is shown.
            EXPECT_EQ(doc.ColumnAt(0)->hidden, flags < 0);
            EXPECT_TRUE(doc.ColumnAt(0)->hideDetailRows);
            EXPECT_EQ(doc.ColumnAt(0)->source->GetTable(), 2);
            ASSERT_EQ(doc.ColumnAt(0)->breakLines.size(), 2u);
            // The file stores 0x3F for each break line; bit 0x20 is not among the operators read,
            // which leaves 0x1F.
            EXPECT_EQ(doc.ColumnAt(0)->breakLines[0].operators, 0x1F);
            EXPECT_TRUE(doc.ColumnAt(0)->breakLines[1].hidden);
            EXPECT_FALSE(doc.ColumnAt(0)->breakLines[0].hidden);
            // The formula number comes from the text "C7" in the second column's record.
            EXPECT_EQ(doc.ColumnAt(1)->source->GetFormulaNumber(), 7);
        }
    }
}

// Every cut of each layout is refused with an error and leaves an empty
// document; bytes changed one at a time give an error or a document, never
// a crash or an overrun; a chunk running past its group is refused.
TEST_F(ReportFileTest, DamagedFilesAreRefusedWhole)
{
    CQR_Document doc(nullptr, 1);
    Fill(doc);
    std::vector<uint8_t> current;
    ASSERT_EQ(doc.WriteToBytes(&current, false), 0);
    std::vector<uint8_t> big;
    ASSERT_EQ(doc.WriteToBytes(&big, true), 0);
    for (const std::vector<uint8_t>& whole : {current, big, OldReportFile(0, -1), OldReportFile(1, 0)}) {
        // Cuts run from the empty file to one byte short of the whole, so even the loss of the
        // last byte has to be noticed. The checks on columns and sort order make sure nothing read
        // before the error stays behind.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
            CQR_Document back(nullptr, 1);
            EXPECT_LT(back.ReadFromBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))), 0);
            EXPECT_EQ(back.CountColumns(), 0);
            EXPECT_TRUE(back.GetSortOrder().empty());
        }
    }
    // Starts after the four preface bytes. The XOR mask is not zero, so each pass really changes
    // its byte, and each starts from a fresh copy so that damage does not add up. The result is
    // ignored because an error and a document are both allowed.
    for (size_t at = 4; at < current.size(); ++at) {
        std::vector<uint8_t> damaged = current;
        damaged[at] ^= 0xA5;
        CQR_Document back(nullptr, 1);
        (void)back.ReadFromBytes(damaged);
    }
    std::vector<uint8_t> bad = current;
    // Bytes 8 to 11 hold the outer group's size. In little-endian order these two are its low
    // half, which makes the size at least 65535, more than this small document takes.
    bad[8] = 0xFF;
    bad[9] = 0xFF;
    CQR_Document back(nullptr, 1);
    EXPECT_LT(back.ReadFromBytes(bad), 0);
    EXPECT_EQ(back.CountColumns(), 0);
}

TEST_F(ReportFileTest, ACrossTableDocumentReadsAListReportAsItIs)
{
    CQR_Document list(nullptr, 1);
    ASSERT_TRUE(list.InsertColumn(0, new CQR_Data_Field_Ref(1, 2, 0)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(list.WriteToBytes(&bytes), 0);
    CQR_Document cross(nullptr, 1);
    cross.SetReportKind(1);
    ASSERT_EQ(cross.ReadFromBytes(bytes), 0);
    // The kind stored in the file replaces the one set before reading, and no columns are added to
    // a list report.
    EXPECT_EQ(cross.GetReportKind(), 0);
    EXPECT_EQ(cross.CountColumns(), 1);
    // And a cross-table file of one column gets new columns up to three.
    cross.SetReportKind(1);
    cross.RemoveColumn(2);
    // The vector still holds the list report, so writing has to replace its contents; the kind
    // checked below would be 0 if the old bytes were read again.
    ASSERT_EQ(cross.WriteToBytes(&bytes), 0);
    CQR_Document back(nullptr, 1);
    ASSERT_EQ(back.ReadFromBytes(bytes), 0);
    EXPECT_EQ(back.GetReportKind(), 1);
    EXPECT_EQ(back.CountColumns(), 3);
    EXPECT_EQ(back.GetBreakLevelCount(), 3);
}

TEST_F(ReportFileTest, ABadTableOrOutputIsRefused)
{
    CQR_Document doc(nullptr, 1);
    ASSERT_TRUE(doc.InsertColumn(0, new CQR_Data_Field_Ref(1, 2, 0)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(doc.WriteToBytes(&bytes, true), 0);
    // Returns the offset of the first match in the unchanged bytes, which also fits the copies
    // patched below. Zero can mean "not found" because the file starts with the preface, never
    // with a chunk id.
    const auto find = [&bytes](const char* id) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, id, 4) == 0)
                return i;
        return size_t(0);
    };
    std::vector<uint8_t> table = bytes;
    // Info's table (after its id, size and kind) names table 9.
    const size_t info = find("Info");
    ASSERT_NE(info, 0u);
    // The file was written big-endian, so the last byte of a four-byte number, at + 3, is its low
    // one; setting it to 9 gives table 9, and the structure has only two.
    table[info + 8 + 4 + 3] = 9;
    CQR_Document a(nullptr, 1);
    EXPECT_EQ(a.ReadFromBytes(table), -1);
    std::vector<uint8_t> output = bytes;
    const size_t outp = find("Outp");
    ASSERT_NE(outp, 0u);
    // 2320 is 0x0910: the 9 above the low byte stays as written and only the low byte changes.
    output[outp + 8 + 3] = 0x10;   // kind 2320
    CQR_Document b(nullptr, 1);
    EXPECT_EQ(b.ReadFromBytes(output), kReportErrBadOutput);
    std::vector<uint8_t> field = bytes;
    const size_t fild = find("Fild");
    ASSERT_NE(fild, 0u);
    // Here the table is the chunk's first number, so no kind has to be skipped. A bad table in a
    // column's source gives its own error, unlike the -1 for the document's table.
    field[fild + 8 + 3] = 7;   // table 7
    CQR_Document c(nullptr, 1);
    EXPECT_EQ(c.ReadFromBytes(field), kReportErrBadSource);
}

} // namespace
