// The DBF format: its header and record lengths, names cut to ten
// characters, deleted records left out, memo files refused, a value wider
// than its field refused before anything is written.
#include "importexport/DbfFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DbfFormatTest_local {

namespace dbfformattest {

// Goes through unsigned bytes, so a char such as 0x83 or an embedded zero reaches the reader
// unchanged.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace dbfformattest

using dbfformattest::Bytes;

TEST(DbfFormatTest, ColumnsRecordsAndWhatDoesNotFit)
{
    TextLayout layout;
    const std::vector<ExportColumnLayout> columns = {
        {"Temperature", kColumnReal, 0}, {"Measured", kColumnDate, 0}, {"Valid", kColumnBoolean, 0}};
    // Declared lengths of 0 leave the width to the column's kind: 16 for the real, 8 for the date
    // and 1 for the boolean, as the record below shows.
    const std::vector<int16_t> declared = {0, 0, 0};
    const int32_t today[3] = {2026, 12, 16};
    std::string dbf;
    std::string problem;
    ASSERT_TRUE(DBF_IE::WriteHeader(columns, declared, 3, today, &dbf, &problem));
    // 32 bytes of file header, 3 descriptors of 32 bytes and one closing byte: 32 + 96 + 1 = 129.
    ASSERT_EQ(dbf.size(), 129u);
    // The casts matter: 129 does not fit a signed char and would come out negative. The record
    // length checked next is one flag byte and the widths, 1 + 16 + 8 + 1 = 26.
    EXPECT_EQ(uint8_t(dbf[8]) | uint8_t(dbf[9]) << 8, 129);
    EXPECT_EQ(uint8_t(dbf[10]) | uint8_t(dbf[11]) << 8, 26);
    // The explicit length 11 keeps the closing zero in the comparison; the eleventh letter of
    // "Temperature" gives way to it.
    EXPECT_EQ(dbf.substr(32, 11), std::string("Temperatur\0", 11));
    ASSERT_TRUE(DBF_IE::WriteRecord(layout, columns, declared, {"3,5", "20261216", "True"}, &dbf, &problem));
    EXPECT_EQ(dbf.substr(129), " " + std::string(13, ' ') + "3.520261216T");
    ASSERT_TRUE(DBF_IE::WriteRecord(layout, columns, declared, {"-1", "", "False"}, &dbf, &problem));
    // Offset 155 is the flag byte that starts the second record. The record keeps its place and
    // still counts among the header's 3, but the reader gives two rows.
    dbf[129 + 26] = '*';   // the second record deleted
    ASSERT_TRUE(DBF_IE::WriteRecord(layout, columns, declared, {"7", "20000101", "False"}, &dbf, &problem));
    const std::string before = dbf;
    // Seventeen digits against a width of 16. The two other values fit, yet none of the record is
    // appended, so the records already in the buffer stay usable.
    EXPECT_FALSE(DBF_IE::WriteRecord(layout, columns, declared, {std::string(17, '9'), "", "True"}, &dbf, &problem));
    EXPECT_EQ(dbf, before);
    EXPECT_NE(problem.find("DBF field of 16"), std::string::npos) << problem;
    DBF_IE::WriteTrailer(&dbf);
    ImportedDocument document;
    ASSERT_EQ(DBF_IE::AnalyseDocument(Bytes(dbf), layout, &document), 0);
    ASSERT_EQ(document.columns.size(), 3u);
    EXPECT_EQ(document.columns[0].name, "Temperatur");
    EXPECT_EQ(document.columns[1].type, kColumnDate);
    EXPECT_EQ(document.columns[2].type, kColumnBoolean);
    EXPECT_EQ(document.rows,
        (std::vector<std::vector<std::string>>{{"3.5", "20261216", "True"}, {"7", "20000101", "False"}}));
    // A dBASE file with memo fields is not read.
    std::string memo = dbf;
    memo[0] = char(0x83);
    EXPECT_EQ(DBF_IE::AnalyseDocument(Bytes(memo), layout, &document), kReadNotThisFormat);
    // Descriptors that run past the bytes.
    EXPECT_EQ(DBF_IE::AnalyseDocument(Bytes(dbf.substr(0, 100)), layout, &document), kReadEndOfData);
    // Header sizes that lie: nothing is read, and the problem says what.
    const auto lying = [&dbf](size_t at, uint32_t value, int size) {
        // Works on a copy and writes the value lowest byte first, so 9 over 4 bytes becomes 09 00
        // 00 00.
        std::string bytes = dbf;
        for (int i = 0; i < size; ++i)
            bytes[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
        return bytes;
    };
    // Offset 4 holds the record count, 8 the header length and 10 the record length. 27 disagrees
    // with the 26 the widths add up to, 64 is less than the descriptors need, and 65535 lies past
    // the data. Cutting 20 bytes leaves the third record of 26 incomplete.
    const std::pair<std::string, const char*> damaged[] = {
        {lying(4, 9, 4), "holds 3 of the 9 records"},
        {lying(4, 0xFFFFFFFF, 4), "of the 4294967295 records"},
        {lying(10, 27, 2), "records of 27 bytes"},
        {lying(10, 1, 2), "records of 1 bytes"},
        {lying(8, 64, 2), "header length 64"},
        {lying(8, 0xFFFF, 2), "header length 65535"},
        {dbf.substr(0, dbf.size() - 20), "holds 2 of the 3"},
    };
    for (const auto& [bytes, problem] : damaged) {
        EXPECT_EQ(DBF_IE::AnalyseDocument(Bytes(bytes), layout, &document), kReadDamaged) << problem;
        // The document is reused from one read to the next, so this also shows that rows of an
        // earlier read do not linger.
        EXPECT_TRUE(document.rows.empty());
        EXPECT_NE(document.problem.find(problem), std::string::npos) << document.problem;
    }
}

} // namespace DbfFormatTest_local
