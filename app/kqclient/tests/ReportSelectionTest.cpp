// The report selection check and the database folder command in the built
// kqclient against the built kqserver serving the sample: with a file
// "kq-report-selection-check" in its temporary folder the start-up's
// "ReportSelectionCheck" runs the check on the cities' full selection
// (language error 51, caught by its handler, OK 0) and on an empty one (no
// error), and the database folder command, after which the method goes on.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace report_selection_test {

class ReportSelectionTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ReportSelectionTest() { RunOnlyChecks({"DataCommandsCheck", "ReportSelectionCheck"}); }
};

TEST_F(ReportSelectionTest, TheCheckRefusesASelectionWithRecordsAndPassesAnEmptyOne)
{
    std::ofstream(fFolder + "/kq-report-selection-check") << "report selection\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"vRsCount = True", "vRsFull = 51 0", "vRsEmpty = 0", "vRsFolder = went on"})
        EXPECT_NE(output.find(std::string("kqclient: variable ") + line + "\n"), std::string::npos) << line << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace report_selection_test
