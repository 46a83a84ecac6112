// The built kqclient, headless, against the built kqserver serving the
// sample application: what the sample's methods observe of the running
// program. Its start-up method calls "WiringCheck", which counts the open
// database's tables and takes, tests and releases server semaphores, and
// "PictureCheck", which scales a picture of the structure with the picture
// operators and reads the results' sizes; the
// database's exit method "On Exit" runs at quit in a process of its own and
// asks for the semaphore the start-up's process still holds. A second run
// on the same server finds that semaphore free again: it went with the
// first client's link.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <string>

namespace {

class KqClientWiringTest : public ServedSampleTest {
protected:
    // Runs kqclient as the user to its end; its output.
    std::string RunClient(const std::string& user, const std::string& password)
    {
        int32_t status = -1;
        const std::string output = ServedSampleTest::RunClient(user, password, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

size_t Find(const std::string& output, const std::string& line)
{
    return output.find("kqclient: " + line + "\n");
}

TEST_F(KqClientWiringTest, TheSampleMethodsSeeTheDatabaseTheServerSemaphoresAndTheExitMethod)
{
    const std::vector<std::string> startup = {
        "variable vTables = 4",
        "variable vSemaphore = obtained",
        "variable vSpareAfterRelease = free",
        // A new record's fields, assigned and read back.
        "variable vCityName = Oslo",
        "variable vCityNumber = 43",
        "variable vNameChangedBefore = False",
        "variable vNameChangedAfter = True",
        // The structure's 20 x 10 picture, scaled by 2 both ways and by 3
        // across only.
        "variable vScaledWidth = 40",
        "variable vScaledHeight = 20",
        "variable vWideWidth = 60",
        "variable vWideHeight = 10",
        // Written to a picture document and read back whole.
        "variable vBackWidth = 20",
        "variable vBackHeight = 10",
        "variable vBackSize = True",
        // Compressed as a JPEG picture, of the same size.
        "variable vJpegWidth = 20",
        "variable vJpegHeight = 10",
        "variable vJpegChanged = True",
    };
    const std::vector<std::string> quit = {
        "exit method On Exit ran (error 0)",
        "alert: On Exit: Wiring is held by another process",
    };
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(std::string(run) + " run");
        const std::string output = RunClient("Alice", "alice-pw");
        for (const std::string& line : startup)
            EXPECT_NE(Find(output, line), std::string::npos) << line << "\n" << output;
        for (const std::string& line : quit)
            EXPECT_NE(Find(output, line), std::string::npos) << line << "\n" << output;
        // The exit method runs once, at quit: after the start-up's report
        // and before the session closes.
        const size_t exitAt = Find(output, quit[0]);
        EXPECT_LT(Find(output, "start-up methods done (mode 2)"), exitAt) << output;
        EXPECT_GT(Find(output, "the session closed for good"), exitAt) << output;
        EXPECT_EQ(output.find(quit[0], exitAt + quit[0].size()), std::string::npos) << "ran twice\n" << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

// The server goes away under a client waiting at its ready line; quitting
// then runs the exit method, whose requests find the connection lost: the
// program says so once and ends with the code of a lost server.
TEST_F(KqClientWiringTest, ALostConnectionShowsItsAlert)
{
    fQuickStart = true;
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << output;
    EXPECT_EQ(output.find("connection to the server failed"), std::string::npos) << output;
    EXPECT_EQ(fServer->Stop(), 0);
    fServer.reset();
    ASSERT_TRUE(client.Signal(SIGTERM));
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 5) << output;   // the server was lost
    const std::string lost = "kqclient: the connection to the server was lost (error ";
    const size_t at = output.find(lost);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(lost, at + 1), std::string::npos) << "said once\n" << output;
}

// The client tells the server that it goes (req_hello with the value 1)
// before it closes its link: the server's line for the connection says so.
TEST_F(KqClientWiringTest, TheServerHearsTheClientsQuitNoticeBeforeTheLinkCloses)
{
    fQuickStart = true;
    const std::string output = RunClient("Alice", "alice-pw");
    EXPECT_NE(Find(output, "the session closed for good"), std::string::npos) << output;
    EXPECT_TRUE(fServer->LogShows("closed after its quit notice")) << fServer->Log();
}

} // namespace
