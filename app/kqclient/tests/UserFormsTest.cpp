// The user form commands in the built kqclient against the built kqserver
// serving the sample: with a file "kq-user-forms-check" in its temporary
// folder the start-up's "UserFormsCheck" makes two user forms of the
// cities' People form, lists them, removes them, and meets the refusals
// (their codes caught by its handler). The second run finds the user form
// file the first one left, empty again.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace user_forms_test {

class UserFormsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    UserFormsTest() { RunOnlyChecks({"UserFormsCheck"}); }
};

TEST_F(UserFormsTest, UserFormsAreMadeListedAndRemoved)
{
    std::ofstream(fFolder + "/kq-user-forms-check") << "user forms\n";
    const std::vector<VariableValue> cases = {
        {"vUfAtFirst", "0 1"},
        {"vUfMade", "1"},
        // Names are told apart without regard to case: the user form exists.
        {"vUfAgain", "0 -9758"},
        {"vUfNames", "Mine,Second"},
        {"vUfDeleted", "1"},
        {"vUfGone", "0 -9757"},
        {"vUfNoForm", "-9753"},
        {"vUfNoName", "-9755"},
        {"vUfLeft", "1 Second"},
    };
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(std::string(run) + " run");
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
        EXPECT_EQ(status, 0) << output;
        ExpectVariables(output, cases);
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace user_forms_test
