// The real kqclient, headless against kqserver serving the tests' order
// book: a second process asks the server for its date over and over and
// never looks at the quit, so the quit ends it by force while it waits for
// a reply. The operation it waited for lets go of its stack, the link it
// shared with the main process is replaced, and the program closes the
// session and ends cleanly. The same for a web process that runs such a
// loop for a browser's request: its connection closes with it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"
#include "app/kqclient/tests/WebServerFixture.h"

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

const char* const kWebSpinStructure = R"(
method "Web spin" web
    BLOB variables($mark)
    Text to BLOB("spinning";$mark;3)
    BLOB to document(Temporary folder+"kq-web-spin";$mark)
    Repeat
        $day:=Current date(*)
    Until (False)
end method
)";

class WebQuitForceEndTest : public webserver::WebServerFixture {
protected:
    WebQuitForceEndTest() { fStructureOptions = kWebSpinStructure; }
};

TEST_F(WebQuitForceEndTest, AWebProcessLoopingOnTheServerIsEndedByForceWithItsConnection)
{
    ASSERT_TRUE(StartWithWebServer());
    NativeChildProcess browser;
    NativeSpawnRequest request;
    request.arguments = {"curl", "-s", "-i", "-L", "--max-time", "120", "http://127.0.0.1:" + std::to_string(fPort)
        + "/KQMethod/Web%20spin"};
    request.pipeOutput = true;
    request.joinError = true;
    ASSERT_EQ(browser.Start(request), 0);
    if (!WaitUntilThere(fFolder + "/tmp/kq-web-spin")) {
        std::string reply;
        char buffer[4096];
        int32_t n;
        while ((n = browser.Read(kNativeChildOutput, buffer, sizeof buffer, 1000)) > 0)
            reply.append(buffer, size_t(n));
        FAIL() << "the method did not start\n" << reply << "\n" << fOutput;
    }
    // The quit asks the web process to end, then ends it by force.
    SendInput(kQuitKeys);
    int32_t status = -1;
    fOutput += ReadToEnd(&fClient, &status);
    fPort = 0;   // the fixture has nothing left to end
    EXPECT_EQ(status, 0) << fOutput;
    EXPECT_NE(fOutput.find("kqclient: the session closed for good\n"), std::string::npos) << fOutput;
    EXPECT_EQ(fOutput.find("connection to the server"), std::string::npos) << fOutput;
    // Its connection closed with it: the browser is not left waiting.
    std::string reply;
    char buffer[4096];
    int32_t n;
    while ((n = browser.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
        reply.append(buffer, size_t(n));
    int32_t exit = -1;
    EXPECT_TRUE(browser.WaitExit(60000, &exit));
    EXPECT_NE(exit, 28) << "curl timed out: " << reply;
}

} // namespace quit_force_end_test
