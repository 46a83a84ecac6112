// The built kqclient, headless, against the built kqserver serving the
// sample: its start-up method "FunctionsCheck" computes with the numeric,
// string and date functions, and the program prints what it found.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using FunctionsTest = ServedSampleTest;

TEST_F(FunctionsTest, TheSampleComputesWithNumbersTextsAndDates)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    const char* const lines[] = {
        "variable vRound = 2.68",
        "variable vTruncate = -1.3",
        "variable vModulo = -1",
        "variable vLog = 2",
        "variable vLabel = x4",
        "variable vSpaced = a b",
        "variable vReplaced = bxxnxxna",
        "variable vCased = KQclient",
        "variable vFound = 3",
        "variable vNumber = 25",
        "variable vLeapDay = 29",
        "variable vDays = 29",
        "variable vWeekday = 3",
        "variable vThisCentury = True",
        "variable vClock = 13:05:09",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// "TablesCheck" lists the sample's tables and a subtable's fields, gives
// the cities' fields titles of its own, and has a title list with a field
// number beyond the table refused (error 53) without a change, the
// fields of a field that holds no subtable refused (error 6), relation
// modes set on a related field and on a table (a field without relation:
// error 16; a mode outside 0 to 3: error 48), and a new record's field
// whose loaded value is still empty.
TEST_F(FunctionsTest, TheSampleListsItsTablesAndFieldsWithTheirTitles)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    const char* const lines[] = {
        "variable vTableList = Customers,Cities,Orders,Salaries",
        "variable vLineFields = Item,Quantity,Price",
        "variable vCityFields = Town=2,Code=1",
        "variable vTitleError = 53061648",
        "variable vFieldModesOK = 1",
        "variable vTableModesOK = 1",
        "variable vOldName = <>",
        "variable vCityFieldsKept = Town,Code",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
}

} // namespace
