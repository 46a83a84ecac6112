// Editing the current record in its input form in the built kqclient
// against the built kqserver serving the sample: with a file
// "kq-edit-in-form-check" in its temporary folder the start-up's
// "EditInFormCheck" opens the first customer in the customer form, which
// the scripted input accepts unchanged: the form's load events ran, no
// save (nor its validation events) followed, and OK stays as the method
// left it.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace edit_in_form_test {

class EditInFormTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    EditInFormTest() { RunOnlyChecks({"EditInFormCheck"}); }
};

TEST_F(EditInFormTest, TheCurrentRecordRunsInTheInputForm)
{
    std::ofstream(fFolder + "/kq-edit-in-form-check") << "edit in form\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {},
                  {"TMPDIR=" + fFolder, "KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output)) << output;
    SendInput("key 13 13\n");
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    SendInput("keydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    // Loaded, then the form clicked by Return; the record accepted as it
    // was is not saved again, so no save event validates it.
    EXPECT_NE(output.find("kqclient: variable vEifEvents =  name:load form:load form:change\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: variable vEifOK = 7\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace edit_in_form_test
