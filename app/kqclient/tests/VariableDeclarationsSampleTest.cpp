// Declared variables and other processes' variables in the built kqclient
// against the built kqserver serving the sample: the start-up's
// "VarDeclCheck" declares variables (a real made a longint, a string of
// three characters) and then reads and sets variables of a holder process
// it started, while the holder waits paused; the holder sends back what it
// was given once resumed.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VariableDeclarationsSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    VariableDeclarationsSampleTest() { RunOnlyChecks({"VarDeclCheck"}); }
};

TEST_F(VariableDeclarationsSampleTest, DeclaredTypesHoldAndProcessesExchangeVariables)
{
    const std::vector<std::string> expected = {
        // 2.5 declared a longint is 2 (ties to even); 2 + 0.6 stays a
        // longint; the string keeps three characters.
        "variable vDeclLong = 3",
        "variable vDeclCut = abc",
        // Read from the holder while it was paused.
        "variable vDeclGot = held",
        // Set in the holder: 41 became its declared longint, plus one; the
        // text came back as it was set.
        "variable vDeclEcho = 42",
        "variable vDeclBack = from held",
        // Process 0 is no process: nothing was read.
        "variable vDeclNone = untouched",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
