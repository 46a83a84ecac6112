// The built kqclient against the built kqserver serving the sample
// application, as scripts/run.sh runs them: headless, the user named on
// the command line and the passwords on the standard input, the database
// shown and the session ended.
#include "net/tests/KqServerProcess.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// kqclient's exit codes (its --help lists them).
constexpr int32_t kExitNoServer = 3;
constexpr int32_t kExitDatabaseRefused = 4;

class KqClientSampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-sample-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::create_directories(fFolder + "/served/files");
        for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
            fs::copy_file(std::string(KQ_CHECKS_FOLDER) + "/" + name, fFolder + "/served/" + name);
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

    // Runs kqclient to its end with the input (against the server at the
    // address, or the test's own); all it wrote (its error stream, then its
    // output), its exit status in *status, its error stream (the reports)
    // in fErrors and its output (what --show prints) in fOutput.
    std::string RunClient(const std::string& user, const std::string& input, int32_t* status,
        const std::string& server = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0)
                environment.push_back(text);
        }
        // The client's caches, settings and single-copy socket stay in the
        // test's folder.
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--verbose", "--server",
            server.empty() ? "127.0.0.1:" + std::to_string(fServer->Port()) : server, "--user", user,
            "--password-stdin", "--show"};
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        NativeChildProcess client;
        if (client.Start(request) != 0)
            return "<not started>";
        (void)client.Write(input.data(), int32_t(input.size()), 5000);   // the output tells what the client read
        client.CloseInput();
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        *status = -1;
        EXPECT_TRUE(client.WaitExit(30000, status));
        fErrors.clear();
        while ((n = client.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            fErrors.append(buffer, size_t(n));
        EXPECT_EQ(fErrors.find("Sanitizer"), std::string::npos) << fErrors;
        fOutput = output;
        return fErrors + output;
    }

    std::string fOutput;
    std::string fErrors;
    std::string fFolder;
    std::unique_ptr<kqtest::KqServer> fServer;
};

bool Has(const std::string& output, const std::string& line)
{
    return output.find("kqclient: " + line + "\n") != std::string::npos;
}

TEST_F(KqClientSampleTest, EachUserOpensTheSampleRunsItsStartUpMethodsAndSeesWhatTheServerAllows)
{
    struct Case {
        const char* user;
        const char* password;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"Alice", "alice-pw",
            {"database Sample opened as user 3", "start-up method On Startup ran (error 0)",
                "start-up method Welcome Alice ran (error 0)", "start-up methods done (mode 2)",
                "variable vOpenings = 6", "variable vWelcome = Hello, Alice: you see the salaries",
                "table Salaries: 0 records", "table Customers: 0 records", "  field City longint -> Cities",
                "    field Quantity integer", "  form Input", "method Count cities"},
            {"refused by the server"}},
        // Bob's start-up method sees what the database's one left.
        {"Bob", "bob-pw",
            {"database Sample opened as user 4", "start-up method Welcome Bob ran (error 0)",
                "variable vWelcome = Hello, Bob", "table Salaries: refused by the server (error -9991)",
                "table Orders: 0 records", "method On Startup"},
            {"Welcome Alice ran"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        int32_t status = -1;
        const std::string output = RunClient(c.user, std::string(c.password) + "\n", &status);
        EXPECT_EQ(status, 0) << output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
        for (const std::string& text : c.absent)
            EXPECT_EQ(output.find(text), std::string::npos) << text << "\n" << output;
        EXPECT_TRUE(Has(output, "ended")) << output;
    }
}

TEST_F(KqClientSampleTest, ThreeWrongPasswordsEndTheLogIn)
{
    int32_t status = -1;
    // The right password comes fourth: too late.
    const std::string output = RunClient("Alice", "secret\nAlice-pw\nbob-pw\nalice-pw\n", &status);
    EXPECT_EQ(status, kExitDatabaseRefused) << output;
    size_t refusals = 0;
    for (size_t at = fErrors.find("the password was refused"); at != std::string::npos;
         at = fErrors.find("the password was refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3u) << fErrors;
    EXPECT_EQ(output.find("opened as user"), std::string::npos) << output;
    EXPECT_EQ(output.find("start-up method"), std::string::npos) << output;
}

// The server makes a name wait only after three failures in a row, so a
// fresh server lets a wrong password be followed by the right one at once.
TEST_F(KqClientSampleTest, AWrongPasswordThenTheRightOneOpens)
{
    int32_t status = -1;
    const std::string second = RunClient("Alice", "wrong\nalice-pw\n", &status);
    EXPECT_TRUE(Has(fErrors, "the password was refused")) << fErrors;
    EXPECT_TRUE(Has(second, "database Sample opened as user 3")) << second;
    EXPECT_EQ(status, 0) << fErrors;
}

// A failed session ends with its exit code and, on the error stream, a
// sentence a user understands with the error's number; nothing of it goes
// to the standard output.
TEST_F(KqClientSampleTest, FailuresEndWithTheirCodeAndASentenceOnTheErrorStream)
{
    // A port nothing listens on: bound by a socket that never listens and
    // stays open through the cases, so that no server of a test running
    // beside this one can take it meanwhile (a connection to it is refused).
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int32_t freePort = ntohs(address.sin_port);
    const std::string nowhere = "127.0.0.1:" + std::to_string(freePort);
    struct Case {
        const char* name;
        const char* user;
        const char* input;
        std::string server;
        int32_t status;
        std::string sentence;
    };
    const Case cases[] = {
        {"wrong passwords", "Alice", "one\ntwo\nthree\n", {}, kExitDatabaseRefused,
            "the server refused the user name or password (error 3)"},
        {"unknown user", "Mallory", "alice-pw\nbob-pw\nx\n", {}, kExitDatabaseRefused,
            "the server refused the user name or password (error 3)"},
        {"no password given", "Alice", "", {}, kExitDatabaseRefused,
            "no password was given on the standard input (error 3)"},
        {"no server", "Alice", "alice-pw\n", nowhere, kExitNoServer,
            "no server answers at " + nowhere + " (error -10002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        const std::string output = RunClient(c.user, c.input, &status, c.server);
        EXPECT_EQ(status, c.status) << output << fErrors;
        EXPECT_TRUE(Has(fErrors, c.sentence)) << fErrors;
        EXPECT_TRUE(fOutput.empty()) << fOutput;
        EXPECT_EQ(output.find("opened as user"), std::string::npos) << output;
    }
    ::close(holder);
}

// The sample's database method installs an error handler and raises an
// error (Array size of a variable that is no array, 52): the handler runs,
// finds the code in ERROR, and the method goes on after the failed line.
TEST_F(KqClientSampleTest, AnInstalledErrorHandlerCatchesTheErrorWithItsCodeInERROR)
{
    int32_t status = -1;
    const std::string output = RunClient("Bob", "bob-pw\n", &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"start-up method On Startup ran (error 0)", "variable vHandler = Catch error",
             "variable vCaught = 52", "variable ERROR = 52", "variable vAfterError = the method went on"})
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    EXPECT_EQ(output.find("variable vSize"), std::string::npos) << "the failed line assigns nothing\n" << output;
}

} // namespace
