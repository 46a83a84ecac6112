// The delimited and fixed-width text layouts: documents read into columns
// and records, recognised, and written back with their padding; a value
// wider than its fixed-width column is refused before anything is written.
#include "importexport/TextFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextFormatsTest_local {

namespace textformatstest {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct DelimitedCase {
    const char* name;
    std::string document;
    bool titles;
    std::vector<std::vector<std::string>> rows;
};

} // namespace textformatstest

using namespace textformatstest;

TEST(TextFormatsTest, DelimitedDocumentsReadIntoOneTextPerColumn)
{
    TextLayout layout;   // PC: tab and CR LF
    layout.platform = kPlatformMac;   // no character conversion in these cases
    // Where a line is too short or too long, the first line's two fields set the columns: "2" gets
    // an empty second value and the "x" after "Lima" is lost. In the last case the lone line feed
    // in "Ro\nme" ends no record; it is dropped from the value.
    const DelimitedCase cases[] = {
        {"a last delimiter makes no extra record", "1\tOslo\r\n2\tRome\r\n", false, {{"1", "Oslo"}, {"2", "Rome"}}},
        {"a last line without delimiter is a record", "1\tOslo\r\n2\tRome", false, {{"1", "Oslo"}, {"2", "Rome"}}},
        {"an empty line is a record of empty values", "1\tOslo\r\n\r\n2\tRome\r\n", false,
            {{"1", "Oslo"}, {"", ""}, {"2", "Rome"}}},
        {"a short line leaves columns empty, extra fields are dropped", "1\tOslo\r\n2\r\n3\tLima\tx\r\n", false,
            {{"1", "Oslo"}, {"2", ""}, {"3", "Lima"}}},
        {"titles name the columns, data from line 2", "Number\tName\r\n7\tBern\r\n", true, {{"7", "Bern"}}},
        {"a CR delimiter matches CR LF lines without line feeds", "1\tOslo\r\n2\tRo\nme\r\n", false,
            {{"1", "Oslo"}, {"2", "Rome"}}},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One layout serves all the cases, so the flag must be set for each of them or a case
        // would inherit the one before.
        layout.columnTitles = c.titles;
        ImportedDocument document;
        ASSERT_EQ(TEXT_IE::AnalyseDocument(Bytes(c.document), layout, &document), 0);
        EXPECT_EQ(document.rows, c.rows);
        if (c.titles) {
            ASSERT_EQ(document.columns.size(), 2u);
            EXPECT_EQ(document.columns[0].name, "Number");
            // The kind comes from the value "7" on the second line, not from the title, which is
            // letters.
            EXPECT_EQ(document.columns[0].type, kColumnReal);
        }
    }
}

TEST(TextFormatsTest, LongFieldsAndDocumentsWithoutRecordDelimiter)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    layout.recordDelimiter = "\r";
    ImportedDocument document;
    // Without a single record delimiter the text is taken for another format, not for a document
    // of one record.
    EXPECT_EQ(TEXT_IE::AnalyseDocument(Bytes("no line end here"), layout, &document), kReadNotThisFormat);
    // 300 characters come whole; of 40,000 the first 32,767 go to their
    // column and the rest to the next one.
    const std::string whole(300, 'a');
    const std::string longer(40000, 'b');
    // The short first line makes three columns, which leaves the overflow of the second value
    // somewhere to go.
    ASSERT_EQ(TEXT_IE::AnalyseDocument(Bytes("x\ty\tz\r" + whole + "\t" + longer + "\r"), layout, &document), 0);
    ASSERT_EQ(document.rows.size(), 2u);
    EXPECT_EQ(document.rows[1][0], whole);
    EXPECT_EQ(document.rows[1][1].size(), size_t(kMaxLongField));
    // 40,000 - 32,767 = 7,233 characters continue in the third column; nothing is lost as long as
    // a column follows.
    EXPECT_EQ(document.rows[1][2].size(), 40000u - kMaxLongField);
}

TEST(TextFormatsTest, FixedWidthIsRecognisedFromEnoughLinesOfOneLength)
{
    TextLayout layout;
    // An empty field delimiter is what a fixed-width layout has; these tests clear the default tab
    // before calling the fixed-width functions.
    layout.fieldDelimiter.clear();
    // Builds the sample after an optional first line: each line repeats one letter, so the lines
    // differ in content but agree in length.
    const auto lines = [](int count, size_t length, const std::string& first) {
        std::string text = first;
        for (int i = 0; i < count; ++i)
            text += std::string(length, char('a' + i % 26)) + "\r\n";
        return Bytes(text);
    };
    bool header = false;
    // Fifty lines of one length are too few to decide, and the answer asks for more data instead
    // of rejecting the format; 102 lines are enough.
    EXPECT_EQ(FxTEXT_IE::RecogniseFixedWidth(lines(50, 20, ""), layout, &header), kReadEndOfData);
    EXPECT_EQ(FxTEXT_IE::RecogniseFixedWidth(lines(102, 20, ""), layout, &header), 0);
    EXPECT_FALSE(header);
    // Equal lengths do not suffice: lines of 300 characters are refused where lines of 20 pass.
    EXPECT_EQ(FxTEXT_IE::RecogniseFixedWidth(lines(102, 300, ""), layout, &header), kReadNotThisFormat);
    // A first line of 9 characters before lines of 20 does not spoil the recognition; its
    // differing length makes it a header, reported through the last argument.
    EXPECT_EQ(FxTEXT_IE::RecogniseFixedWidth(lines(102, 20, "Name Town\r\n"), layout, &header), 0);
    EXPECT_TRUE(header);
}

TEST(TextFormatsTest, FixedWidthTitlesGiveWidthsAndLinesAreCutByThem)
{
    TextLayout layout;
    layout.fieldDelimiter.clear();
    layout.platform = kPlatformMac;
    layout.columnTitles = true;
    ImportedDocument document;
    // A title and the blanks after it make up a column: "Name" with 6 blanks is 10 wide, "Town"
    // likewise, and "Zip" at the end of the line gets 3. The lines below are cut at 0, 10 and 20.
    ASSERT_EQ(FxTEXT_IE::AnalyseDocument(
                  Bytes("Name      Town      Zip\r\nAda       Oslo      123\r\nBob       Rome\r\n"), layout, &document),
        0);
    ASSERT_EQ(document.columns.size(), 3u);
    // A title keeps its padding in the name, unlike the values, which lose theirs.
    EXPECT_EQ(document.columns[0].name, "Name      ");
    EXPECT_EQ(document.columns[0].width, 10);
    EXPECT_EQ(document.columns[1].width, 10);
    EXPECT_EQ(document.columns[2].width, 3);
    ASSERT_EQ(document.rows.size(), 2u);
    // The padding after a value is not the value's.
    EXPECT_EQ(document.rows[0], (std::vector<std::string>{"Ada", "Oslo", "123"}));
    // A short line leaves the trailing column without a value.
    EXPECT_EQ(document.rows[1][1], "Rome");
    // "Bob       Rome" has 14 characters and the third column starts at 20, so there is nothing to
    // cut. hasValue records that, which an empty text in rows could not tell from a value that is
    // empty.
    EXPECT_FALSE(document.hasValue[1][2]);
}

TEST(TextFormatsTest, WritersPadAlignAndRefuseWhatDoesNotFit)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    layout.recordDelimiter = "\r";
    const std::vector<ExportColumnLayout> columns = {
        {"Name", kColumnAlpha, 10}, {"Count", kColumnLongint, 5}, {"Photo", kColumnPicture, 0}};
    std::string delimited;
    // The picture adds no text but keeps its place: the tab before it is still written, so the
    // number of fields per record stays the same.
    TEXT_IE::WriteRecord(layout, columns, {"a\tb", "42", ""}, 1, &delimited);
    EXPECT_EQ(delimited, "a b\t42\t\r");   // a tab inside a value becomes a space
    // With printable delimiters, on the PC platform: the delimiters' first
    // characters become spaces, the program's letters ANSI ones.
    TextLayout pc = layout;
    pc.platform = kPlatformPC;
    pc.fieldDelimiter = ",";
    pc.recordDelimiter = ";\r\n";
    // In "caf\x8E, ok" the comma becomes a space beside the one already there, hence two, and 0x8E
    // becomes 0xE9. "=2*3" gains an apostrophe, which keeps a spreadsheet from reading it as a
    // formula.
    const std::pair<std::string, std::string> cases[] = {{"a,b;c", "a b c"}, {"caf\x8E, ok", "caf\xE9  ok"},
        {"=2*3", "'=2*3"}, {"plain", "plain"}};
    for (const auto& [value, written] : cases) {
        std::string line;
        TEXT_IE::WriteRecord(pc, columns, {value, "7", ""}, 1, &line);
        // Between the last comma and the record delimiter lies the picture's empty field.
        EXPECT_EQ(line, written + ",7,;\r\n") << value;
    }
    layout.fieldDelimiter.clear();
    std::string fixed;
    std::string problem;
    // Letters are aligned left and numbers right: "abc" takes 7 blanks to fill 10, and "42" has 3
    // before it to fill 5, so 10 blanks stand between them.
    ASSERT_TRUE(FxTEXT_IE::WriteRecord(layout, columns, {"abc", "42", ""}, 1, &fixed, &problem));
    EXPECT_EQ(fixed, "abc          42\r");   // a picture contributes nothing
    const std::string before = fixed;
    EXPECT_FALSE(FxTEXT_IE::WriteRecord(layout, columns, {"abcdefghijk", "1", ""}, 2, &fixed, &problem));
    EXPECT_EQ(fixed, before);
    EXPECT_NE(problem.find("wider than its 10 characters"), std::string::npos) << problem;
    // Here the first value fits and the second, 6 digits in 5, does not. The buffer still does not
    // change, so a refusal leaves no half-written record behind.
    EXPECT_FALSE(FxTEXT_IE::WriteRecord(layout, columns, {"x", "123456", ""}, 3, &fixed, &problem));
    EXPECT_EQ(fixed, before);
}

TEST(TextFormatsTest, KindsAreGuessedFromSampleValues)
{
    // An empty text gives no hint and counts as letters. A blank between digits also makes letters
    // here, and "0:00" is not enough for a time, while "12:30:05" is.
    const std::pair<const char*, int16_t> cases[] = {{"-12,5", kColumnReal}, {"1 000", kColumnAlpha},
        {"12a", kColumnAlpha}, {"True", kColumnBoolean}, {"", kColumnAlpha}, {"12:30:05", kColumnTime},
        {"12/05/2024", kColumnDate}, {"0:00", kColumnAlpha}};
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(GuessKind(text, ' ', "True", "False"), kind) << text;
    // The readers guess with the language's own texts of true and false.
    TextLayout layout;
    layout.trueText = "Vrai";
    layout.falseText = "Faux";
    ImportedDocument document;
    ASSERT_EQ(TEXT_IE::AnalyseDocument(Bytes("Faux\tTrue\r\n"), layout, &document), 0);
    ASSERT_EQ(document.columns.size(), 2u);
    EXPECT_EQ(document.columns[0].type, kColumnBoolean);
    // With "Vrai" and "Faux" set, the English "True" is an ordinary word.
    EXPECT_EQ(document.columns[1].type, kColumnAlpha);
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;P\r\nC;Y1;X1;K\"Vrai\"\r\nE\r\n"), layout, &document), 0);
    ASSERT_EQ(document.columns.size(), 1u);
    EXPECT_EQ(document.columns[0].type, kColumnBoolean);
}

TEST(TextFormatsTest, DIFHeadersAreCheckedAndVectorsCountTheRecords)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    // Each topic takes three lines: its name, a pair whose second number is the count, and a text.
    // VECTORS gives 1 record here and TUPLES 2 cells in each.
    const std::string header = "TABLE\r0,1\r\"x\"\rVECTORS\r0,1\r\"\"\rTUPLES\r0,2\r\"\"\rDATA\r0,0\r\"\"\r";
    // The pair "-1,0" with BOT opens a record. A cell is then two lines: "0,20" and V for a
    // number, or "1,0" and the text in quotes.
    const std::string tuple = "-1,0\rBOT\r0,20\rV\r1,0\r\"Rome\"\r";
    ImportedDocument document;
    // The first document has the whole valid header, but behind another topic; the second lacks
    // the topic that gives the cells per record.
    const std::pair<const char*, std::string> refused[] = {
        {"another first topic", "VECTORS\r0,1\r\"\"\r" + header},
        {"no TUPLES", "TABLE\r0,1\r\"x\"\rVECTORS\r0,1\r\"\"\rDATA\r0,0\r\"\"\r" + tuple},
    };
    for (const auto& [name, text] : refused)
        EXPECT_EQ(DIF_IE::AnalyseDocument(Bytes(text), layout, &document), kReadNotThisFormat) << name;
    // Two tuples follow a VECTORS of 1: one record.
    ASSERT_EQ(DIF_IE::AnalyseDocument(Bytes(header + tuple + tuple + "-1,0\rEOD\r"), layout, &document), 0);
    ASSERT_EQ(document.columns.size(), 2u);
    EXPECT_EQ(document.columns[0].type, kColumnReal);
    EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{{"20", "Rome"}}));
    // On the PC platform an e with an acute accent is 0x82.
    std::string pc;
    layout.platform = kPlatformPC;
    // The delimited writer turns this same 0x8E into 0xE9 on the PC platform; DIF uses a different
    // character set, so the two conversions must not be shared.
    DIF_IE::WriteRecord(layout, {{"Name", kColumnAlpha, 0}}, {"\x8E"}, &pc);
    EXPECT_EQ(pc, "-1,0\r\nBOT\r\n1,0\r\n\"\x82\"\r\n");
}

TEST(TextFormatsTest, SYLKCellsGatherIntoRowsByTheirY)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    ImportedDocument document;
    // This document has no closing E line, and that alone makes it another format: "ID;P" is
    // accepted where an E follows.
    EXPECT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;P\rC;Y1;X1;K1\r"), layout, &document), kReadNotThisFormat);
    // A cell without a Y belongs to the row of the cell before it, so a Y is needed just where a
    // row begins. The second row gives its columns out of order, 1, 3 and then 2.
    const std::string sylk = "ID;PX\rC;Y1;X1;K1,234.5\rC;X2;K\"Oslo\"\rC;X3;K\"x\"\r"
                             "C;Y2;X1;K7\rC;X3;K\"far\"\rC;X2;K\"back\"\rE\r";
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes(sylk), layout, &document), 0);
    // As many columns as the furthest cell of any row reaches.
    ASSERT_EQ(document.columns.size(), 4u);
    EXPECT_EQ(document.columns[0].type, kColumnReal);
    ASSERT_EQ(document.rows.size(), 2u);
    // The comma in "1,234.5" comes back as a blank because the number also has a decimal point.
    // The fourth value is empty text that hasValue marks as absent.
    EXPECT_EQ(document.rows[0], (std::vector<std::string>{"1 234.5", "Oslo", "x", ""}));
    EXPECT_FALSE(document.hasValue[0][3]);
    // X 3 skips column 2; a later X 2 does not move back.
    EXPECT_EQ(document.rows[1][0], "7");
    EXPECT_FALSE(document.hasValue[1][1]);
    EXPECT_EQ(document.rows[1][2], "far");
    EXPECT_EQ(document.rows[1][3], "back");
    // A spreadsheet leaves empty cells out, the first row's as well.
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;PX\nC;X2;Y1;K\"-\"\nC;X3;Y1;K\"d\"\nC;X1;Y2;K\"a\"\nE\n"), layout, &document),
        0);
    EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{{"", "-", "d"}, {"a", "", ""}}));
    std::string out;
    // The record number becomes the Y and is written on the first cell alone, the form the reader
    // above relies on. A picture leaves an empty K, and the comma of "3,5" becomes a point.
    SYLK_IE::WriteRecord(layout, {{"A", kColumnReal, 0}, {"B", kColumnPicture, 0}}, {"3,5", ""}, 4, &out);
    EXPECT_EQ(out, "C;Y4;X1;K3.5\rC;X2;K\r");
}

TEST(TextFormatsTest, FormulasAndLineBreaksAreNotWrittenForASpreadsheetToRun)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    layout.recordDelimiter = "\r";
    // The widths serve the fixed-width writer alone; 12 has room for the longest guarded value,
    // "'@SUM(A1)" with 9 characters.
    const std::vector<ExportColumnLayout> columns = {{"Name", kColumnAlpha, 12}, {"Amount", kColumnReal, 6}};
    // Written value (letters column), and the value read back.
    const std::pair<std::string, std::string> cases[] = {{"=1+1", "'=1+1"}, {"+3", "'+3"}, {"-x", "'-x"},
        {"@SUM(A1)", "'@SUM(A1)"}, {"'=x", "''=x"}, {"''+y", "'''+y"}, {"'plain", "'plain"}, {"plain", "plain"},
        {"-", "'-"}, {"", ""}};
    // A value starting with =, +, - or @ gets an apostrophe, and so does one whose leading
    // apostrophes are followed by such a character. The reader can then remove exactly one: "''=x"
    // gives "'=x" again, while "'plain" was never guarded and keeps its own.
    for (const auto& [value, written] : cases) {
        SCOPED_TRACE(value);
        std::string out;
        TEXT_IE::WriteRecord(layout, columns, {value, "-5"}, 1, &out);
        EXPECT_EQ(out, written + "\t-5\r");   // a number is written as it is
        ImportedDocument document;
        ASSERT_EQ(TEXT_IE::AnalyseDocument(Bytes(out), layout, &document), 0);
        ASSERT_EQ(document.rows.size(), 1u);
        EXPECT_EQ(document.rows[0], (std::vector<std::string>{value, "-5"}));
        TextLayout fixed = layout;
        fixed.fieldDelimiter.clear();
        std::string line;
        std::string problem;
        ASSERT_TRUE(FxTEXT_IE::WriteRecord(fixed, columns, {value, "-5"}, 1, &line, &problem));
        // Compares the start of the line alone, because padding and the second column follow.
        EXPECT_EQ(line.substr(0, written.size()), written);
        // DIF strings too; SYLK values are texts between quotes already.
        std::string dif;
        // The counts, 1 record of 2 cells, must match what is written next, as the reader checks
        // them against the data.
        DIF_IE::WriteHeader(layout, 1, 2, &dif);
        DIF_IE::WriteRecord(layout, columns, {value, "-5"}, &dif);
        DIF_IE::WriteTrailer(layout, &dif);
        EXPECT_NE(dif.find("1,0\r\"" + written + "\"\r0,-5\rV\r"), std::string::npos) << dif;
        ASSERT_EQ(DIF_IE::AnalyseDocument(Bytes(dif), layout, &document), 0);
        EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{{value, "-5"}}));
        std::string sylk;
        SYLK_IE::WriteRecord(layout, columns, {value, "-5"}, 1, &sylk);
        // No apostrophe here: the quotes already make the cell a text, and an added character
        // would become part of the value.
        EXPECT_EQ(sylk, "C;Y1;X1;K\"" + value + "\"\rC;X2;K-5\r");
    }
    // Line breaks inside a value become spaces in every text-like format,
    // so that no value starts a line (a record or a cell) of its own.
    std::string delimited, sylk, dif;
    TEXT_IE::WriteRecord(layout, columns, {"a\nb\rc", "1"}, 1, &delimited);
    EXPECT_EQ(delimited, "a b c\t1\r");
    // The value tries to open a cell with a formula on its own line. The line feed becomes a blank
    // and each semicolon is doubled, so it remains text inside the first cell.
    SYLK_IE::WriteRecord(layout, columns, {"x\nC;Y9;X1;EWEB()", "1"}, 1, &sylk);
    EXPECT_EQ(sylk, "C;Y1;X1;K\"x C;;Y9;;X1;;EWEB()\"\rC;X2;K1\r");
    // Written raw, this value would put an end-of-data mark in the middle of the record; with
    // blanks for line feeds it stays on the one quoted line.
    DIF_IE::WriteRecord(layout, columns, {"x\n-1,0\nEOD", "1"}, &dif);
    EXPECT_EQ(dif, "-1,0\rBOT\r1,0\r\"x -1,0 EOD\"\r0,1\rV\r");
}

// A number column holds what its variable holds: a value that is no number
// is guarded like letters in text, and goes as a string cell in DIF and
// SYLK, never raw into the cell's number line.
TEST(TextFormatsTest, NumberColumnsHoldingNoNumberAreWrittenAsGuardedTexts)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    layout.recordDelimiter = "\r";
    const std::vector<ExportColumnLayout> columns = {{"Amount", kColumnReal, 12}, {"Count", kColumnLongint, 12}};
    struct Case {
        std::string value;
        bool number;   // written as a number
    };
    // Signs, a decimal comma, an exponent and a blank between digits are all accepted as numbers.
    // "1e" lacks the exponent's digits, and "-1+1" is an expression although it starts like "-5".
    const Case cases[] = {{"-5", true}, {"+5", true}, {"3,5", true}, {"-1.5e+20", true}, {"1 234", true},
        {"", true}, {"-1+1", false}, {"=1+1", false}, {"@A1", false}, {"-x", false}, {"1e", false},
        {"1\r-1,0\rEOD", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // An empty value is the exception: it is no number for PlainNumber, yet DIF and SYLK write
        // it as an empty number cell and not as a text.
        EXPECT_EQ(PlainNumber(c.value), c.number && !c.value.empty());
        std::string out;
        TEXT_IE::WriteRecord(layout, columns, {c.value, "7"}, 1, &out);
        // The expected text: each carriage return becomes a blank, which is not undone on reading.
        const std::string cleaned = [&] {
            std::string t = c.value;
            for (char& ch : t)
                if (ch == '\r')
                    ch = ' ';
            return t;
        }();
        // Both conditions are needed: "-5" starts like a formula but is a number and stays bare,
        // whereas "-1+1" becomes "'-1+1".
        const bool guarded = !c.number && StartsFormula(c.value);
        EXPECT_EQ(out, std::string(guarded ? "'" : "") + cleaned + "\t7\r");
        ImportedDocument document;
        ASSERT_EQ(TEXT_IE::AnalyseDocument(Bytes(out), layout, &document), 0);
        ASSERT_EQ(document.rows.size(), 1u);
        // The reader takes the guard off again, so what comes back is the cleaned value and not
        // the written one.
        EXPECT_EQ(document.rows[0][0], cleaned);
        std::string dif;
        DIF_IE::WriteRecord(layout, columns, {c.value, "7"}, &dif);
        // A number goes on the pair's own line as it stands, so "3,5" gives "0,3,5" with its
        // comma. Anything else moves to a quoted line, where a carriage return in it cannot split
        // the cell.
        const std::string cell = c.number ? "0," + c.value + "\rV\r" : std::string("1,0\r\"") + (guarded ? "'" : "") + cleaned + "\"\r";
        EXPECT_EQ(dif, "-1,0\rBOT\r" + cell + "0,7\rV\r");
        std::string sylk;
        SYLK_IE::WriteRecord(layout, columns, {c.value, "7"}, 1, &sylk);
        std::string doubled;
        for (char ch : cleaned)
            doubled += ch == ';' ? std::string(";;") : std::string(1, ch);
        std::string real = c.value;   // a real's decimal comma is written as a point
        // The comma is replaced just when there is no point as well; otherwise it could not be the
        // decimal sign.
        if (const size_t comma = real.find(','); comma != std::string::npos && real.find('.') == std::string::npos)
            real[comma] = '.';
        EXPECT_EQ(sylk, "C;Y1;X1;K" + (c.number ? real : "\"" + doubled + "\"") + "\rC;X2;K7\r");
    }
}

TEST(TextFormatsTest, QuotesAndSemicolonsInSpreadsheetCellsComeBack)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    const std::vector<ExportColumnLayout> columns = {{"Name", kColumnAlpha, 0}, {"Count", kColumnLongint, 0}};
    // Holds both characters the formats treat differently: SYLK doubles the semicolon and leaves
    // the quotes, DIF doubles the quotes and leaves the semicolon. Each reader has to undo its own
    // rule and no other.
    const std::vector<std::string> values = {"say \"hi\"; bye", "3"};
    std::string sylk;
    SYLK_IE::WriteHeader(layout, &sylk);
    SYLK_IE::WriteRecord(layout, columns, values, 1, &sylk);
    // The trailer is part of the round trip: SYLK without its E line is not recognised, and DIF
    // without its EOD counts as damaged.
    SYLK_IE::WriteTrailer(layout, &sylk);
    EXPECT_NE(sylk.find("K\"say \"hi\";; bye\""), std::string::npos) << sylk;
    std::string dif;
    DIF_IE::WriteHeader(layout, 1, 2, &dif);
    DIF_IE::WriteRecord(layout, columns, values, &dif);
    DIF_IE::WriteTrailer(layout, &dif);
    EXPECT_NE(dif.find("\"say \"\"hi\"\"; bye\""), std::string::npos) << dif;
    ImportedDocument document;
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes(sylk), layout, &document), 0);
    EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{values}));
    ASSERT_EQ(DIF_IE::AnalyseDocument(Bytes(dif), layout, &document), 0);
    EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{values}));
    // Documents of a spreadsheet: lines ended by line feeds alone, DIF
    // counts the other way round (VECTORS the columns, TUPLES the rows).
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;PCALCOOO32\nC;X1;Y1;K\"A;;b\"c\"\nC;X2;Y1;K3\nC;X1;Y2;K2;E1+1\n"
                                     "C;X2;Y2;K4.5\nE\n"),
                  layout, &document),
        0);
    // In "K2;E1+1" the value is 2, and the formula after it is ignored.
    EXPECT_EQ(document.rows, (std::vector<std::vector<std::string>>{{"A;b\"c", "3"}, {"2", "4.5"}}));
    // Here VECTORS says 2 and TUPLES 3 for three rows of two cells, the reverse of what this
    // program writes. The reader accepts the counts either way round, provided the data agree with
    // one of them.
    const std::string spreadsheetDif = "TABLE\n0,1\n\"t\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,3\n\"\"\nDATA\n0,0\n\"\"\n"
                                       "-1,0\nBOT\n1,0\n\"Name\"\n1,0\n\"Age\"\n-1,0\nBOT\n1,0\n\"A;b\"\"c\"\n0,3\nV\n"
                                       "-1,0\nBOT\n0,2\nV\n0,4.5\nV\n-1,0\nEOD\n";
    ASSERT_EQ(DIF_IE::AnalyseDocument(Bytes(spreadsheetDif), layout, &document), 0);
    EXPECT_EQ(document.rows,
        (std::vector<std::vector<std::string>>{{"Name", "Age"}, {"A;b\"c", "3"}, {"2", "4.5"}}));
}

TEST(TextFormatsTest, DamagedSpreadsheetDocumentsGiveNoRecordsAndSayWhy)
{
    TextLayout layout;
    layout.platform = kPlatformMac;
    // Both counts are 2, so swapping them cannot rescue a wrong document: it must hold two records
    // of two cells.
    const std::string header = "TABLE\r0,1\r\"x\"\rVECTORS\r0,2\r\"\"\rTUPLES\r0,2\r\"\"\rDATA\r0,0\r\"\"\r";
    const std::string tuple = "-1,0\rBOT\r0,20\rV\r1,0\r\"Rome\"\r";
    // 300 characters over the limit. The delimited reader carries such a rest into the next
    // column; in DIF and SYLK it makes the document damaged.
    const std::string huge(kMaxLongField + 300, 'h');
    // Each document starts with a valid header and record and then breaks one rule. The first even
    // has both its records, but without the EOD it may have been cut, so it is refused too.
    const std::pair<std::string, const char*> difs[] = {
        {header + tuple + tuple, "ends before its EOD, after 2 records"},
        {header + tuple + "-1,0\rEOD\r", "gives 2 records of 2 cells, the data hold 1 records"},
        {header + tuple + "-1,0\rBOT\r0,1\rV\r-1,0\rEOD\r", "record 2 holds 1 cells, not 2"},
        {header + tuple + "-1,0\rBOT\r1,0\r\"" + huge + "\"\r0,1\rV\r-1,0\rEOD\r", "longer than"},
        {header + tuple + "-1,0\rNOPE\r-1,0\rEOD\r", "special cell \"NOPE\""},
    };
    ImportedDocument document;
    for (const auto& [text, problem] : difs) {
        // Damage is told apart from kReadNotThisFormat: the header was recognised, so the caller
        // gets a reason and no rows, not even the good first record.
        EXPECT_EQ(DIF_IE::AnalyseDocument(Bytes(text), layout, &document), kReadDamaged) << problem;
        EXPECT_TRUE(document.rows.empty());
        EXPECT_NE(document.problem.find(problem), std::string::npos) << document.problem;
    }
    EXPECT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;PX\rC;Y1;X1;K\"" + huge + "\"\rE\r"), layout, &document), kReadDamaged);
    EXPECT_TRUE(document.rows.empty());
    EXPECT_NE(document.problem.find("longer than"), std::string::npos) << document.problem;
    // A value of the longest field comes whole.
    const std::string longest(kMaxLongField, 'l');
    // The limit itself is allowed: exactly kMaxLongField characters between the quotes still make
    // one value, and the quotes do not count towards it.
    ASSERT_EQ(SYLK_IE::AnalyseDocument(Bytes("ID;PX\rC;Y1;X1;K\"" + longest + "\"\rE\r"), layout, &document), 0);
    ASSERT_EQ(document.rows.size(), 1u);
    EXPECT_EQ(document.rows[0][0], longest);
}

} // namespace TextFormatsTest_local
