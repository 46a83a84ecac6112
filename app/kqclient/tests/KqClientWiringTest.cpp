// The built kqclient, headless, against the built kqserver serving the
// sample application: what the sample's methods observe of the running
// program. Its start-up method calls "WiringCheck", which counts the open
// database's tables and takes, tests and releases server semaphores; the
// database's exit method "On Exit" runs at quit in a process of its own and
// asks for the semaphore the start-up's process still holds. A second run
// on the same server finds that semaphore free again: it went with the
// first client's link.
#include "net/tests/KqServerProcess.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class KqClientWiringTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-wiring-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::create_directories(fFolder + "/served/files");
        for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
            fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/" + name, fFolder + "/served/" + name);
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }
    void TearDown() override
    {
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
        }
        std::error_code error;
        fs::remove_all(fFolder, error);
    }

    // Runs kqclient as the user to its end; its output.
    std::string RunClient(const std::string& user, const std::string& password)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0)
                environment.push_back(text);
        }
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--server",
            "127.0.0.1:" + std::to_string(fServer->Port()), "--user", user, "--password-stdin", "--show"};
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        NativeChildProcess client;
        if (client.Start(request) != 0)
            return "<not started>";
        const std::string input = password + "\n";
        (void)client.Write(input.data(), int32_t(input.size()), 5000);
        client.CloseInput();
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        int32_t status = -1;
        EXPECT_TRUE(client.WaitExit(30000, &status));
        EXPECT_EQ(status, 0) << output;
        std::string errors;
        while ((n = client.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            errors.append(buffer, size_t(n));
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        return output;
    }

    std::string fFolder;
    std::unique_ptr<kqtest::KqServer> fServer;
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

} // namespace
