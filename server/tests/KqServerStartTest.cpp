// kqserver's start: a folder without a structure is refused unless asked to
// make one, a port another program holds is named as such, and -h, --help
// and --version answer on the output and end.
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace KqServerStartTest_local {

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the name it made over the six X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/kqserver-start-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~ScratchFolder()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(fPath, error);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// One kqserver run: its first line of output ("listening on ..." when it
// started), then, when it ended by itself, its exit code and error stream.
struct ServerRun {
    NativeChildProcess process;
    std::string firstLine;
    std::string errors;
    int32_t status = -1;
    bool ended = false;
};

// Leaves the program running when a first line came; without one, waits for its exit and collects
// the error stream. A failed ASSERT leaves only this function, so the tests still check the run
// themselves.
void StartServer(const std::vector<std::string>& options, ServerRun* run)
{
    NativeSpawnRequest request;
    request.arguments = {KQ_SERVER_PROGRAM, "--no-search"};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.pipeOutput = true;
    ASSERT_EQ(run->process.Start(request), 0);
    char c = 0;
    // One byte at a time, so that reading stops at the newline and does not wait for more from a
    // server that keeps running. A closed output or a timeout ends the loop too.
    while (run->firstLine.size() < 200 && run->process.Read(kNativeChildOutput, &c, 1, 10000) == 1 && c != '\n')
        run->firstLine += c;
    if (run->firstLine.empty()) {
        run->ended = run->process.WaitExit(10000, &run->status);
        char buffer[1024];
        int32_t n;
        // The exit was waited for first, so the reads find the message already written; zero or a
        // negative count ends them.
        while ((n = run->process.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            run->errors.append(buffer, size_t(n));
    }
}

void Stop(ServerRun* run)
{
    if (run->ended)
        return;
    run->process.Signal(SIGTERM);
    EXPECT_TRUE(run->process.WaitExit(10000, &run->status));
    EXPECT_EQ(run->status, 0);
    run->ended = true;
}

TEST(KqServerStart, AFolderWithoutAStructureIsRefusedUnlessAskedToMakeOne)
{
    ScratchFolder scratch;
    const std::string empty = scratch.Path() + "/empty";
    const std::string made = scratch.Path() + "/made";
    fs::create_directory(empty);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool starts;
        std::string structure;   // the structure file there afterwards, or none
    };
    // The order matters: the third case makes the folder that the second must find missing, and
    // the fourth serves what the third left.
    const Case cases[] = {
        {"an empty folder", {"--port", "0", "--folder", empty}, false, {}},
        {"a missing folder", {"--port", "0", "--folder", made}, false, {}},
        {"a missing folder, asked to make it", {"--port", "0", "--folder", made, "--create"}, true,
            made + "/Structure"},
        {"then served as it is", {"--port", "0", "--folder", made}, true, made + "/Structure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRun run;
        StartServer(c.options, &run);
        if (c.starts) {
            // rfind from position 0 can match only at the very start, so this asks whether the
            // line begins with the text.
            EXPECT_EQ(run.firstLine.rfind("listening on 127.0.0.1:", 0), 0u) << run.firstLine << run.errors;
            // Ended before the file is looked at, and before the next case serves the same folder.
            Stop(&run);
            EXPECT_TRUE(fs::is_regular_file(c.structure));
            continue;
        }
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("holds no structure"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("--create"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(empty + "/Structure")) << "nothing is written into a refused folder";
        EXPECT_FALSE(fs::exists(made));
    }
}

TEST(KqServerStart, APortInUseIsNamedAsSuch)
{
    ScratchFolder scratch;
    ServerRun first;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed number;
    // the first line tells which one it was.
    StartServer({"--port", "0", "--folder", scratch.Path() + "/first", "--create"}, &first);
    const std::string prefix = "listening on 127.0.0.1:";
    // Asserted, since substr below throws when the line is shorter than the prefix.
    ASSERT_EQ(first.firstLine.rfind(prefix, 0), 0u) << first.firstLine << first.errors;
    const std::string port = first.firstLine.substr(prefix.size());

    ServerRun second;
    StartServer({"--port", port, "--folder", scratch.Path() + "/second", "--create"}, &second);
    EXPECT_TRUE(second.ended) << second.firstLine;
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.errors.find("the port " + port + " on 127.0.0.1 is in use"), std::string::npos)
        << second.errors;
    // The first server has to hold the port until the second has ended.
    Stop(&first);
}

// The help lists the options for tests apart from the others; -h is
// --help; --version names the program.
TEST(KqServerStart, HelpListsTheTestOptionsApartAndVersionNamesTheProgram)
{
    for (const char* asked : {"-h", "--help", "--version"}) {
        SCOPED_TRACE(asked);
        NativeChildProcess process;
        NativeSpawnRequest request;
        request.arguments = {KQ_SERVER_PROGRAM, asked};
        request.pipeOutput = true;
        ASSERT_EQ(process.Start(request), 0);
        std::string output;
        // Read to the end before waiting for the exit: a child that fills the pipe while nobody
        // reads could not end.
        EXPECT_TRUE(process.ReadToEnd(kNativeChildOutput, &output, 600000)) << output;
        int32_t status = -1;
        ASSERT_TRUE(process.WaitExit(60000, &status));
        EXPECT_EQ(status, 0);
        if (std::string(asked) == "--version") {
            EXPECT_EQ(output.rfind("kqserver ", 0), 0u) << output;
            continue;
        }
        const size_t apart = output.find("Options for tests only");
        ASSERT_NE(apart, std::string::npos) << output;
        // find gives npos, the largest size_t, for an option the help lacks, so an absent one
        // fails here as a misplaced one does.
        for (const char* option : {"--port N", "--folder PATH", "--version", "-h, --help"})
            EXPECT_LT(output.find(option), apart) << option;
        for (const char* option : {"--busy N", "--announce", "--drop-after N", "--fail-request CODE"})
            EXPECT_GT(output.find(option), apart) << option;
    }
}

} // namespace

} // namespace KqServerStartTest_local
