// The program's output carries only what was asked for: the shipped sample
// used without --show or --verbose, its customer list opened and the
// program ended by SIGTERM, leaves its output empty (its reports go to the
// error stream) and ends with code 0.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quiet_output_test {

// Runs the client headless as a child process with its output and error streams kept apart. The
// error stream tells the test when the form is up and is then drained to its end; the output is
// read only after the exit and must be empty.
class QuietOutputTest : public ServedSampleTest {
protected:
    QuietOutputTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }
};

TEST_F(QuietOutputTest, ARunWithoutShowOrVerbosePrintsNothingOnItsOutput)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    // Settings, data and temporary files stay under the test's own folder. The request takes only
    // this vector's address, so it must outlive Start.
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + fFolder,
        "XDG_CONFIG_HOME=" + fFolder + "/config", "XDG_DATA_HOME=" + fFolder + "/data", "TMPDIR=" + fFolder + "/tmp",
        "PATH=/usr/bin:/bin"};
    NativeChildProcess client;
    NativeSpawnRequest request;
    request.arguments = {fProgram, "--headless", "--server", "127.0.0.1:" + std::to_string(fServer->Port()), "--user",
        "Alice", "--password-stdin"};
    request.environment = &environment;
    request.pipeInput = true;
    request.pipeOutput = true;
    ASSERT_EQ(client.Start(request), 0);
    const std::string password = "alice-pw\n";
    (void)client.Write(password.data(), int32_t(password.size()), 5000);
    client.CloseInput();
    std::string errors;
    char buffer[4096];
    // The whole text gathered so far is searched, so a marker split between two reads is still
    // found.
    for (int32_t quiet = 0; errors.find("kqclient: form ready: Customers\n") == std::string::npos;) {
        const int32_t n = client.Read(kNativeChildError, buffer, sizeof buffer, 1000);
        // The quiet count is never reset: the 60th empty read in total fails the test, even if
        // text arrived in between.
        ASSERT_FALSE(n < 0 || (n == 0 && ++quiet >= 60)) << errors;
        if (n > 0)
            errors.append(buffer, size_t(n));
    }
    ASSERT_TRUE(client.Signal(SIGTERM));
    // Drained before the wait, since a child blocked on a full pipe could not exit.
    for (int32_t n; (n = client.Read(kNativeChildError, buffer, sizeof buffer, 30000)) > 0;)
        errors.append(buffer, size_t(n));
    int32_t status = -1;
    ASSERT_TRUE(client.WaitExit(30000, &status)) << errors;
    EXPECT_EQ(status, 0) << errors;
    std::string output;
    for (int32_t n; (n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 100)) > 0;)
        output.append(buffer, size_t(n));
    EXPECT_TRUE(output.empty()) << output;
    // Variable reports must not turn up on the error stream either.
    EXPECT_EQ(errors.find("kqclient: variable "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

} // namespace quiet_output_test
