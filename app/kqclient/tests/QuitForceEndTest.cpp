// The real kqclient, headless against kqserver serving the tests' order
// book: a second process asks the server for its date over and over and
// never looks at the quit, so the quit ends it by force while it waits for
// a reply. The operation it waited for lets go of its stack, the link it
// shared with the main process is replaced, and the program closes the
// session and ends cleanly.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace quit_force_end_test {

using kqtest::kQuitKeys;

const char* const kWaiterStructure = R"(
method "Waiter asks"
    Repeat
        $day:=Current date(*)
    Until (False)
end method

method "Waiter start"
    $waiter:=New process("Waiter asks";32000;"Waiter")
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Waiter start"
)";

class QuitForceEndTest : public ServedSampleTest {
protected:
    QuitForceEndTest() { fStructureOptions = kWaiterStructure; }
};

TEST_F(QuitForceEndTest, AProcessWaitingOnTheServerIsEndedByForceAndTheProgramEndsCleanly)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: the session closed for good\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("connection to the server"), std::string::npos) << output;
}

} // namespace quit_force_end_test
