// The built kqclient, headless, against the built kqserver serving the
// sample: its start-up method's assignments of plain values run from their
// lines' decoded form (a sum, a text grown in place, array elements, Reals
// with modulo into a Real array's elements); the
// variables they leave must be what the language computes.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class InterpreterWiringTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    InterpreterWiringTest() { RunOnlyChecks({"InterpreterCheck"}); }
};

TEST_F(InterpreterWiringTest, DecodedLinesComputeWhatTheLanguageComputes)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    const std::vector<std::string> expected = {
        "variable vLoopSum = 500500",
        "variable vBuilt = abababababababababab",
        "variable vSquares = 55",
        // Sums of Reals in parentheses, with signs, over loops stepping up
        // and down; the loop variable ends one step past the end.
        "variable vOddSum = 10000",
        "variable vCountDown = 110",
        "variable vPastEnd = 0",
        // A Real array filled from a generator of Reals and modulo, its
        // elements stored from the decoded line, then summed.
        "variable vModSum = 486703",
    };
    for (const std::string& line : expected)
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace
