// The data commands in the built kqclient against the built kqserver
// serving the sample: the start-up's "DataCommandsCheck" makes four cities
// once, counts them on the server, queries them by a field value and by a
// formula (one query finding nothing), walks a selection sorted descending,
// moves to the first, last and previous records of a selection sorted
// ascending, sorts on two fields, by a formula and by an index, and queries
// with two criteria joined by "or" and by a formula within a selection. A second run finds
// the records the first one saved and answers the same. "RequestsCheck"
// sends requests as a method gives them, reads a form's look property and
// calls a command the command table gives no handler.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class DataCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    DataCommandsTest() { RunOnlyChecks({"DataCommandsCheck", "RequestsCheck"}); }
};

TEST_F(DataCommandsTest, TheSampleQueriesWalksAndSortsTheCities)
{
    const std::vector<std::string> expected = {
        "variable vDataTable = Cities",
        "variable vDataCount = 4",
        "variable vDataAll = 4",
        "variable vDataByField = 2",
        "variable vDataNone = 0",
        "variable vDataNoneEmpty = True",
        "variable vDataByFormula = 3",
        // Numbers 40, 30, 20: descending on one field.
        "variable vDataWalk = Oslo,Lima,Rome,",
        "variable vDataFirst = 10",
        "variable vDataLast = 40",
        "variable vDataPosition = 3",
        // Name ascending, then number descending: Lima 30, Oslo 40, Oslo 10, Rome 20.
        "variable vDataTwo = 30401020",
        // By 100 - Number ascending, on the client.
        "variable vDataByFormulaSort = 40",
        // Two criteria joined by "or", the first kept pending by "*".
        "variable vDataEither = 3",
        // Those three by the index of Number, descending.
        "variable vDataByIndex = 40",
        // A formula within that selection: 10 and 30.
        "variable vDataWithin = 2",
    };
    ExpectOutputOnEveryRun(expected);
}

// Alice's requests are answered; Bob's count of Salaries is refused by the
// server, as every request on that table is. A length beyond the data and
// a query are refused before anything is sent (48); a text variable for
// the look property is error 7, command 175 error 60.
TEST_F(DataCommandsTest, AMethodsRequestsAreAnsweredAsTheServerAllowsThem)
{
    ExpectOutputOnEveryRun({
        "variable vRequestName = True",
        "variable vSentOK = 1",
        "variable vRequestCount = True",
        "variable vLookInput = 1",
        "variable vLookUnchanged = 5",
        "variable vRequestErrors = 48;48;7;60;",
    });
    int32_t status = -1;
    const std::string bob = RunClient("Bob", "bob-pw", &status);
    EXPECT_EQ(status, 0) << bob;
    for (const char* line : {"variable vSentOK = 0", "variable vRequestErrors = -9991;48;48;7;60;"})
        EXPECT_NE(bob.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << bob;
    EXPECT_EQ(bob.find("variable vRequestCount"), std::string::npos) << bob;
}

} // namespace
