// Tab-delimited text read as chart data: the counts of rows and cells, the
// kinds the columns take, and the texts refused.
#include "chart/objects/ChartTextTable.h"

#include "chart/charts/ChartData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace chart_text_table_test {

using namespace plotwell;

// The pointer borrows the string's own storage, so the string has to outlive the call it is passed
// to. The length is handed over separately at each call.
const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The counts include the row that breaks the width, and the column count is that row's. For
// "a\tb\tc\r1\t2\r3\t4\t5\r" the first row has 3 cells and the second 2, so the result is false
// with 2 columns and 2 rows; the third row is not counted, although its width matches the first
// again.
TEST(ChartTextTableTest, CountsRowsAndCellsUpToTheFirstRowOfAnotherWidth)
{
    struct Case {
        const char* name;
        std::string text;
        bool consistent;
        int32_t columns;
        int32_t rows;
    };
    const Case cases[] = {
        { "two by two ending with a CR", "a\tb\r1\t2\r", true, 2, 2 },
        { "a CR LF pair is one row end", "a\tb\r\n1\t2\r\n3\t4", true, 2, 3 },
        { "a lone line feed ends a row", "a\tb\n1\t2\n", true, 2, 2 },
        { "a row with one tab fewer", "a\tb\tc\r1\t2\r3\t4\t5\r", false, 2, 2 },
        { "one row", "a\tb\tc", true, 3, 1 },
        { "empty cells count", "\t\r\t\r", true, 2, 2 },
        { "nothing", "", false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that the call writes both counts even for the empty text, where 0
        // and 0 are expected.
        int32_t columns = -1;
        int32_t rows = -1;
        EXPECT_EQ(CountTextTable(Bytes(c.text), int32_t(c.text.size()), &columns, &rows), c.consistent);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(ChartTextTableTest, SeriesTakeTheNarrowestKindHoldingTheirColumns)
{
    // The text ends with a second row end, which must not become a fourth value: line by line
    // there is a header row, three months and then an empty row. The last column has a name but no
    // value in the three rows.
    const std::string text = "Month\tSales\tCosts\tSmall\tNone\r"
                             "Jan\t1\t1\t-3\t\r"
                             "Feb\t2.5\t70000\t32767\t\r"
                             "Mar\t70000\t\t9\t\r\r";
    Handle series = nullptr;
    Handle categories = nullptr;
    Handle names = nullptr;
    // An assertion rather than an expectation, because the lines below dereference the handles and
    // would crash on null ones.
    ASSERT_EQ(ReadTextTableAsSeries(Bytes(text), int32_t(text.size()), &series, &categories, &names), 0);
    ASSERT_EQ(SeriesCount(series), 4);
    // 1, 2.5 and 70000 real; 1 and 70000 long; a column of small whole
    // numbers integer; a column without a value integer too.
    const int16_t kinds[] = { kValueReal, kValueLong, kValueInteger, kValueInteger };
    for (int16_t s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        const SeriesEntry* entry = SeriesAt(series, s);
        // Column 1 holds the categories, so series 1 comes from column 2, and series s from column
        // s + 1.
        EXPECT_EQ(entry->source, s + 1) << "the column is the series' field";
        EXPECT_EQ(ValueType(entry->values), kinds[s - 1]);
        EXPECT_EQ(ValueCount(entry->values), 3);
    }
    EXPECT_DOUBLE_EQ(GetValueAsReal(kScaleLinear, 2, SeriesAt(series, 1)->values), 2.5);
    EXPECT_DOUBLE_EQ(GetValueAsReal(kScaleLinear, 2, SeriesAt(series, 2)->values), 70000);
    // The third value of the second series is the empty cell between the two tabs in the "Mar"
    // row.
    EXPECT_DOUBLE_EQ(GetValueAsReal(kScaleLinear, 3, SeriesAt(series, 2)->values), 0) << "an empty cell is 0";
    EXPECT_DOUBLE_EQ(GetValueAsReal(kScaleLinear, 1, SeriesAt(series, 3)->values), -3);
    // The categories and names are the first column's and row's texts.
    ASSERT_EQ(ValueCount(categories), 3);
    ASSERT_EQ(ValueCount(names), 4);
    // Labels come back as a length byte followed by the characters, up to 255 of them, hence 256
    // bytes. The text starts at label + 1 and label[0] gives its length.
    unsigned char label[256];
    ValueElementText(categories, 3, label);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(label + 1), label[0]), "Mar");
    ValueElementText(names, 2, label);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(label + 1), label[0]), "Costs");
    // A successful read leaves the three handles with the caller, so the test releases them
    // itself.
    DisposeSeriesTable(&series);
    DisposeValueArray(&categories);
    DisposeValueArray(&names);
}

// Two kinds of refusal are told apart: a shape that is no table (fewer than two rows or columns,
// or uneven widths) and a cell that does not fit its column. The last two cases mix numbers and
// dates in both orders, so that neither the first nor a later value may decide the column's kind
// alone.
TEST(ChartTextTableTest, TextsThatAreNoTableOrHoldWordsAmongValuesAreRefused)
{
    struct Case {
        const char* name;
        std::string text;
        int16_t error;
    };
    const Case cases[] = {
        { "a single row", "a\tb\tc\r", kChartErrTextTable },
        { "a single column", "a\r1\r2\r", kChartErrTextTable },
        { "rows of other widths", "a\tb\r1\t2\t3\r", kChartErrTextTable },
        { "a word among the values", "a\tb\r1\t2\r3\tfour\r", kChartErrTextSeries },
        { "a number past the reals", "a\tb\r1\tinf\r", kChartErrTextSeries },
        { "nothing but row ends", "\r\r\r", kChartErrTextTable },
        { "a date after a number", "a\tb\r1\t2\r3\t4/5/2026\r", kChartErrTextSeries },
        { "a number after a date", "a\tb\r1\t4/5/2026\r3\t2\r", kChartErrTextSeries },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle series = nullptr;
        Handle categories = nullptr;
        Handle names = nullptr;
        EXPECT_EQ(ReadTextTableAsSeries(Bytes(c.text), int32_t(c.text.size()), &series, &categories, &names), c.error);
        // After a refusal the handles must still be null, so a caller has nothing to dispose of on
        // the error path.
        EXPECT_EQ(series, nullptr);
        EXPECT_EQ(categories, nullptr);
        EXPECT_EQ(names, nullptr);
    }
}

TEST(ChartTextTableTest, CellsAreCutTo255Characters)
{
    // 300 characters are more than a length byte can express; the label must stop at 255 instead
    // of wrapping round to 300 - 256 = 44.
    const std::string longLabel(300, 'x');
    const std::string text = "a\tb\r" + longLabel + "\t1\r";
    Handle series = nullptr;
    Handle categories = nullptr;
    Handle names = nullptr;
    ASSERT_EQ(ReadTextTableAsSeries(Bytes(text), int32_t(text.size()), &series, &categories, &names), 0);
    unsigned char label[256];
    ValueElementText(categories, 1, label);
    EXPECT_EQ(label[0], 255);
    DisposeSeriesTable(&series);
    DisposeValueArray(&categories);
    DisposeValueArray(&names);
}

// Dates in the month-day-year order: a column of dates is a date series,
// a first column of dates date categories; a two-digit year is of the
// 1900s; cells that are no dates in a date column are the date 0-0-0.
TEST(ChartTextTableTest, DatesMakeDateSeriesAndCategories)
{
    // 31 and 14 cannot be months, which fixes the order of the parts: "1/31/2026" must read as day
    // 31 of month 1. The second row has a two-digit year in its first column and an empty cell in
    // its second.
    const std::string text = "Day\tShipped\r1/31/2026\t2/14/2026\r2/1/26\t\r";
    Handle series = nullptr;
    Handle categories = nullptr;
    Handle names = nullptr;
    ASSERT_EQ(ReadTextTableAsSeries(Bytes(text), int32_t(text.size()), &series, &categories, &names), 0);
    ASSERT_EQ(SeriesCount(series), 1);
    Handle values = SeriesAt(series, 1)->values;
    ASSERT_EQ(ValueType(values), kValueDate);
    ASSERT_EQ(ValueType(categories), kValueDate);
    // The element is copied out with memcpy, so its alignment in the array does not matter.
    // Elements count from 1, and the text is built as day-month-year, unlike the input.
    const auto dateAt = [](Handle array, int32_t n) {
        ChartDate date{};
        std::memcpy(&date, ValueElement(array, n), sizeof date);
        return std::to_string(date.day) + "-" + std::to_string(date.month) + "-" + std::to_string(date.year);
    };
    EXPECT_EQ(dateAt(values, 1), "14-2-2026");
    EXPECT_EQ(dateAt(values, 2), "0-0-0");
    EXPECT_EQ(dateAt(categories, 1), "31-1-2026");
    EXPECT_EQ(dateAt(categories, 2), "1-2-1926");
    DisposeSeriesTable(&series);
    DisposeValueArray(&categories);
    DisposeValueArray(&names);
}

// Exactly two slashes with digits in all three runs are accepted, and a year of 16 digits is
// refused. The parser is judged by its return value alone here, so "1/2/3" says nothing about the
// date it yields.
TEST(ChartTextTableTest, DateTextsAreThreeRunsOfDigits)
{
    struct Case {
        const char* text;
        bool date;
    };
    const Case cases[] = {
        { "12/31/1999", true }, { "1/2/3", true }, { "1//3", false }, { "1/2/3/4", false }, { "1/2/", false },
        { "/1/2", false }, { "1/2/x", false }, { "1-2-3", false }, { "1/2/1234567890123456", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char pascal[256];
        // The parser takes a length byte and characters without a terminator. The longest case has
        // 20 characters, well within what the byte can hold.
        pascal[0] = uint8_t(std::strlen(c.text));
        std::memcpy(pascal + 1, c.text, pascal[0]);
        ChartDate date{};
        EXPECT_EQ(ParseDateText(pascal, &date), c.date);
    }
}

} // namespace chart_text_table_test
