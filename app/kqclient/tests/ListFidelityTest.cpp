// The real kqclient, headless against kqserver serving the sample with the
// statements of tests/data/list-fidelity.structure: a list box whose
// columns' arrays differ in length shows the rows of the shortest, sorts
// every column (and the selection) together, fits its selection array to
// its rows and measures its best size from them.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace list_fidelity_test {

using namespace kqtest;

// The statements of the data file, "@N" made the number of its Nth method.
std::string ListFidelityStructure()
{
    std::ifstream in(std::string(KQ_TEST_DATA_DIR) + "/list-fidelity.structure");
    std::stringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    const int first = ServedSampleTest::FirstAddedMethod();
    for (size_t at = 0; (at = out.find('@', at)) != std::string::npos;) {
        size_t end = at + 1;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            ++end;
        if (end == at + 1) {
            ++at;   // a comment's "@N"
            continue;
        }
        out.replace(at, end - at, std::to_string(first + std::stoi(out.substr(at + 1, end - at - 1))));
    }
    return out;
}

class ListFidelityTest : public stepped_sample_test::SteppedSampleTest {
protected:
    ListFidelityTest() { fStructureOptions = ListFidelityStructure(); }
};

// The form's window lies at (20, 60) on the screen, its list box at (8, 8)
// in it: the Age header's middle.
const std::string kAgeHeader = "click 158 76\n";

TEST_F(ListFidelityTest, ArraysOfThreeAndFiveShowThreeRowsSortedTogether)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string input;   // once the form shows
        const char* after;   // the selection and the arrays after the entry
    };
    const Case cases[] = {
        // The method's sort by age: the names follow (those past the rows
        // stay where they were) and the selected row with them; the
        // selection array is cut to the rows once the list box shows.
        {"sorted by the method", "", "selection 3: 3 after ABCXY 10 20 30"},
        // A click on the Age header sorts the other way, the names and the
        // selection carried along.
        {"sorted by the header", kAgeHeader, "selection 3: 1 after CBAXY 30 20 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool allRan = false;
        const std::string output = RunSteps(
            {
                {"kqclient: form ready: ListChecks\n", kIdle + c.input + kIdle + kEscapeKey},
                {"kqclient: alert: List checks", kQuitWhenIdle},
            },
            "Lia", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        // Three rows, whose best height is the header's and three rows'
        // (17 each).
        ExpectLinesAndNoError(output,
            {std::string("alert: List checks: rows=3 sorted=ABCXY 10 20 30 height=68 ") + c.after});
        TearDown();
        SetUp();
    }
}

// Command 64 takes each field with "=" and a value or "+/-" and two
// values; a formula's query keeps a record created in the transaction.
TEST_F(ListFidelityTest, SearchesByIndexAndFormulaFindWhatTheirArgumentsSay)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Qia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {"alert: Query checks: equal=1N20 range=2 both=1N30 formula=2"});
}

} // namespace list_fidelity_test
