// The native format's header and records: what this program writes reads
// back; another format version is refused; the header's record count stops
// the reading; a record running past the document, or fewer records than
// the header counts, make a damaged document that gives no records.
#include "importexport/NativeFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NativeFormatTest_local {

namespace nativeformattest {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace nativeformattest

using nativeformattest::Bytes;

TEST(NativeFormatTest, HeadersAndRecordsReadBackAndCountsAreKept)
{
    const std::vector<NativeColumn> columns = {{"Number", 9}, {"", 0}, {"Photo", 3}};
    std::string empty;
    _KQ_IE::WriteHeader(0, columns, &empty);
    EXPECT_EQ(empty.size(), 20u + (1 + 6 + 2) + (1 + 0 + 2) + (1 + 5 + 2));
    EXPECT_EQ(empty[12], 1) << "values in this program's order";
    std::string two;
    _KQ_IE::WriteHeader(2, columns, &two);
    const uint8_t values[] = {9, 0, 0, 0, 20};
    for (int i = 0; i < 3; ++i)   // a third record past the count
        _KQ_IE::WriteRecord(values, sizeof values, &two);
    NativeDocument document;
    ASSERT_EQ(_KQ_IE::AnalyseDocument(Bytes(two), &document), 0);
    EXPECT_FALSE(document.swapValues);
    ASSERT_EQ(document.columns.size(), 3u);
    EXPECT_EQ(document.columns[0].name, "Number");
    EXPECT_EQ(document.columns[2].type, 3);
    EXPECT_EQ(document.records.size(), 2u);
    EXPECT_EQ(document.records[1], std::vector<uint8_t>(values, values + sizeof values));
    const std::pair<const char*, std::string> damaged[] = {
        {"cut short", two.substr(0, two.size() - 2 * (4 + sizeof values) - 2)},
        {"holds 1 of the 2", two.substr(0, two.size() - 2 * (4 + sizeof values))},
        {"column descriptions", two.substr(0, 24)},
    };
    for (const auto& [problem, bytes] : damaged) {
        EXPECT_EQ(_KQ_IE::AnalyseDocument(Bytes(bytes), &document), kNativeDamaged) << problem;
        EXPECT_TRUE(document.records.empty());
        EXPECT_NE(document.problem.find(problem), std::string::npos) << document.problem;
    }
    // Format version 65538, or another magic, is not the native format.
    std::string other = two;
    other[11] = 2;
    EXPECT_EQ(_KQ_IE::AnalyseDocument(Bytes(other), &document), -1);
    EXPECT_EQ(_KQ_IE::AnalyseDocument(Bytes("KQIF" + two.substr(4)), &document), -1);
}

} // namespace NativeFormatTest_local
