// Launch external process in the built kqclient against the built kqserver
// serving the sample: the start-up's "OutsideCheck" runs /bin/echo with
// arguments holding spaces and quotes, /bin/cat with a short and a long
// input, a shell it names itself, a launch with an environment variable
// (and one after it, which no longer has it), a program that does not
// exist, and a start folder given as a launch option.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OutsideProgramsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    OutsideProgramsTest() { RunOnlyChecks({"OutsideCheck"}); }
};

TEST_F(OutsideProgramsTest, ProgramsGetTheirArgumentsWholeAndGiveBackTheirOutput)
{
    const std::vector<std::string> expected = {
        // No shell split or unquoted the words: echo got exactly four.
        "variable vEchoOut = two  words single \"quoted\" back slash",
        "variable vEchoOK = 1",
        "variable vEchoLast = 10",
        "variable vCatSame = True",
        "variable vCatErr = ",
        // 15,000 characters, written in pieces, come back whole.
        "variable vCatBig = 15000",
        "variable vCatBigSame = True",
        "variable vShOut = out\n",
        "variable vShErr = oops",
        "variable vEnvOut = probe value",
        "variable vEnvAgain = ",
        "variable vMissing = ",
        "variable vMissingOK = 0",
        "variable vPwdOut = /\n",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
