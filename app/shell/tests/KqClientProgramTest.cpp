// The built kqclient program, started as a child process with the headless
// frame and a runtime folder of its own (so that its single-copy socket
// meets only the copies of the same test).
#include "app/shell/ShellProgram.h"

#include "process/ProcessEvents.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace KqClientProgramTest_local {

namespace {

// A private runtime folder, removed with what is left in it.
class RuntimeFolder {
public:
    // If mkdtemp fails, the path stays empty and the destructor removes nothing. The tests declare
    // the folder before their clients, so the clients are destroyed first and the folder goes
    // after them.
    RuntimeFolder()
    {
        char pattern[] = "/tmp/kqclient-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~RuntimeFolder()
    {
        std::error_code ignored;   // a folder already gone is fine
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// One running kqclient; its output collected as it is read.
class Client {
public:
    // Starts the program at once with the inherited environment, except for three XDG variables
    // that are pointed at the test's folder. A failed start is not raised here: tests ask
    // Started() before anything else.
    Client(const RuntimeFolder& runtime, std::vector<std::string> options)
    {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            // A result of 0 from rfind with start position 0 means the text begins with that
            // prefix. The inherited entries are left out rather than followed by a second one,
            // because a lookup could find the first of two equal names.
            if (text.rfind("XDG_RUNTIME_DIR=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0
                && text.rfind("XDG_DATA_HOME=", 0) != 0)
                fEnvironment.push_back(text);
        }
        fEnvironment.push_back("XDG_RUNTIME_DIR=" + runtime.Path());
        // The user's own KQ.INI stays out of the tests, and so do the
        // caches a database opening makes.
        fEnvironment.push_back("XDG_CONFIG_HOME=" + runtime.Path());
        fEnvironment.push_back("XDG_DATA_HOME=" + runtime.Path());
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM};
        request.arguments.insert(request.arguments.end(), options.begin(), options.end());
        // The request holds a pointer, not a copy, so the list is a member and lives as long as
        // the client.
        request.environment = &fEnvironment;
        request.pipeOutput = true;
        fStarted = fProcess.Start(request) == 0;
    }
    // Reached with the child still running when a test stops early at a failed ASSERT. Killing it
    // keeps it from outliving its runtime folder.
    ~Client()
    {
        if (fStarted && !fEnded) {
            fProcess.Signal(SIGKILL);
            int32_t status = 0;
            // Ended on purpose: its status says nothing.
            (void)fProcess.WaitExit(5000, &status);
        }
    }

    bool Started() const { return fStarted; }
    int32_t Pid() const { return fProcess.ProcessId(); }

    // Reads the error stream (the program's reports) until it holds text;
    // false after waitMs.
    bool WaitForReport(const std::string& text, int32_t waitMs = 20000)
    {
        // The text is looked for before the clock, so a report already collected succeeds at once,
        // even with a short wait. Reports accumulate and are never cleared, so a second wait for
        // the same text matches the earlier one. Reading in steps of 100 ms keeps the deadline
        // checked between reads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (fErrors.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Collect(100);
        }
        return true;
    }
    // The exit code, -1 when it did not end within waitMs.
    int32_t Exit(int32_t waitMs = 20000)
    {
        int32_t status = -1;
        const bool ended = fProcess.WaitExit(waitMs, &status);
        // Fetches what the child wrote up to its end, so that tests can search the full text after
        // Exit returns. It runs after a timeout too, which gives the failure message something to
        // show.
        Collect(0);
        if (!ended)
            return -1;
        // Set just when the child has really ended. After a timeout it stays false, and the
        // destructor still kills the process.
        fEnded = true;
        return status;
    }
    void Signal(int number) { (void)fProcess.Signal(number); }   // one that has ended hears nothing
    const std::string& Output() const { return fOutput; }
    const std::string& Errors() const { return fErrors; }

private:
    // Waits on the error stream alone, because the reports arrive there; standard output is then
    // emptied without waiting. The wait applies to each read, so a child that keeps writing can
    // hold this longer than waitMs. A result of 0 or less ends either loop.
    void Collect(int32_t waitMs)
    {
        char buffer[512];
        int32_t n;
        while ((n = fProcess.Read(kNativeChildError, buffer, sizeof buffer, waitMs)) > 0)
            fErrors.append(buffer, size_t(n));
        while ((n = fProcess.Read(kNativeChildOutput, buffer, sizeof buffer, 0)) > 0)
            fOutput.append(buffer, size_t(n));
    }

    std::vector<std::string> fEnvironment;
    NativeChildProcess fProcess;
    bool fStarted = false;
    bool fEnded = false;
    std::string fOutput;
    std::string fErrors;
};

// User and system time of a process, in clock ticks (/proc/PID/stat).
long CpuTicks(int32_t pid)
{
    // Gives -1 when the file cannot be read, as for a process that is gone, so a caller can tell
    // that from a process with no time used.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or a ')'. Searching
    // from the end finds the one that closes it.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the ')' and the blank after it, so the first word read is the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stol(field);
        if (index == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

TEST(KqClientOptions, ParsesTheServerAndRefusesBadValues)
{
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        std::string host;
        uint16_t port;
    };
    // Ports must lie between 1 and 65535 and consist of digits alone, and the host may not be
    // empty. So 1 and 19813 pass, while 0, 65536 and 12a are refused.
    const Case cases[] = {
        {{"kqclient"}, true, "", 0},
        {{"kqclient", "--server", "db.example:19813"}, true, "db.example", 19813},
        {{"kqclient", "--headless", "--server", "127.0.0.1:1"}, true, "127.0.0.1", 1},
        {{"kqclient", "--server"}, false, "", 0},
        {{"kqclient", "--server", "host"}, false, "", 0},
        {{"kqclient", "--server", ":80"}, false, "", 0},
        {{"kqclient", "--server", "host:0"}, false, "", 0},
        {{"kqclient", "--server", "host:65536"}, false, "", 0},
        {{"kqclient", "--server", "host:12a"}, false, "", 0},
        {{"kqclient", "--verbose"}, true, "", 0},
        {{"kqclient", "--frobnicate"}, false, "", 0},
        {{"kqclient", "-"}, false, "", 0},
    };
    ShellOptions withDocuments;
    std::string error;
    // Arguments that are not options are documents, wherever they stand among the options, and
    // keep their order.
    ASSERT_TRUE(ParseShellOptions({"kqclient", "Orders.KQB", "--headless", "Stock.KQB"}, &withDocuments, &error));
    EXPECT_EQ(withDocuments.documents, (std::vector<std::string>{"Orders.KQB", "Stock.KQB"}));
    // The program's own dialogs to show: repeatable, in order; a name of 1
    // to 31 characters before the texts.
    ShellOptions withDialogs;
    ASSERT_TRUE(ParseShellOptions({"kqclient", "--show-dialog", "attention;One;Two", "--show-dialog", "areyousur"},
        &withDialogs, &error));
    EXPECT_EQ(withDialogs.showDialogs, (std::vector<std::string>{"attention;One;Two", "areyousur"}));
    // Names of length 0, 0 and 32: the first text is empty, the second starts with its separator,
    // and the third is one character over the limit.
    for (const char* bad : {"", ";text", "a-name-of-thirty-two-characters!;x"}) {
        ShellOptions refused;
        EXPECT_FALSE(ParseShellOptions({"kqclient", "--show-dialog", bad}, &refused, &error)) << bad;
    }
    ShellOptions missing;
    EXPECT_FALSE(ParseShellOptions({"kqclient", "--show-dialog"}, &missing, &error));
    // The web server's port: 0 lets the system choose; without the option
    // the structure's setting decides.
    ShellOptions web;
    // The value before parsing must differ from 0, because 0 is a valid request here, unlike in
    // --server.
    EXPECT_EQ(web.webPort, -1);
    ASSERT_TRUE(ParseShellOptions({"kqclient", "--web-port", "0"}, &web, &error));
    EXPECT_EQ(web.webPort, 0);
    // Parsing into the same structure again replaces the earlier value, 0 becoming 8080.
    ASSERT_TRUE(ParseShellOptions({"kqclient", "--web-port", "8080"}, &web, &error));
    EXPECT_EQ(web.webPort, 8080);
    for (const char* bad : {"", "-1", "65536", "80x"}) {
        ShellOptions refused;
        EXPECT_FALSE(ParseShellOptions({"kqclient", "--web-port", bad}, &refused, &error)) << bad;
        EXPECT_FALSE(ParseShellOptions({"kqclient", "--web-secure-port", bad}, &refused, &error)) << bad;
    }
    ASSERT_TRUE(ParseShellOptions({"kqclient", "--web-secure-port", "0", "--web-certificate", "c.pem",
        "--web-key", "k.pem"}, &web, &error));
    EXPECT_EQ(web.webSecurePort, 0);
    EXPECT_EQ(web.webCertificate, "c.pem");
    EXPECT_EQ(web.webKey, "k.pem");
    EXPECT_FALSE(ParseShellOptions({"kqclient", "--web-key"}, &web, &error));

    for (const Case& c : cases) {
        // Fresh for each case, so that the empty host and port 0 expected without --server are the
        // defaults and not left over from the case before.
        ShellOptions options;
        std::string error;
        const bool ok = ParseShellOptions(c.arguments, &options, &error);
        EXPECT_EQ(ok, c.ok) << c.arguments.back();
        if (ok) {
            EXPECT_EQ(options.serverHost, c.host);
            EXPECT_EQ(options.serverPort, c.port);
        } else {
            // A refusal must come with a message, since the error text is what can tell the user
            // which argument was wrong.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(KqClientSession, TheFramesCloseRequestAndTheQuitEventEndTheSession)
{
    // Empties the queue first, so that the event fetched below is the one just posted and not one
    // left by another test.
    TbFlushEvents(0xFFFF, 0);
    TbPostQuitRequest();
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(0xFFFF, &event));
    EXPECT_TRUE(IsSessionQuitEvent(event));

    TbEventRecord other{};
    other.what = kApplicationEvent;
    other.message = FourCC("QUIT");
    EXPECT_TRUE(IsSessionQuitEvent(other));
    // The same kind of event with another message must not quit: the kind alone does not decide.
    other.message = FourCC("OPEN");
    EXPECT_FALSE(IsSessionQuitEvent(other));
    other.what = kTbHighLevelEvent;
    other.message = kTbAppleEventClass;
    // A high-level event carries its class in message and its identifier in where, split into two
    // 16-bit halves: 0x6F64 in the first coordinate and 0x6F63 in the second. A request to open
    // documents shares its class with the quit request, so the identifier has to be compared as
    // well.
    other.where = Point{int16_t(0x6F64), int16_t(0x6F63)};   // 'odoc'
    EXPECT_FALSE(IsSessionQuitEvent(other));
}

TEST(KqClientProgram, HelpListsTheOptionsAndUnknownOptionsExitWithTwo)
{
    RuntimeFolder runtime;
    for (const char* asked : {"--help", "-h"}) {
        SCOPED_TRACE(asked);
        Client help(runtime, {asked});
        ASSERT_TRUE(help.Started());
        EXPECT_EQ(help.Exit(), 0);
        for (const char* option : {"--server HOST:PORT", "--headless", "--quit", "-h, --help", "--version", "--verbose"})
            EXPECT_NE(help.Output().find(option), std::string::npos) << option;
        EXPECT_TRUE(help.Errors().empty()) << help.Errors();
    }
    Client version(runtime, {"--version"});
    ASSERT_TRUE(version.Started());
    EXPECT_EQ(version.Exit(), 0);
    // Position 0 means the output starts with the program's name; the version after it is left
    // open.
    EXPECT_EQ(version.Output().rfind("kqclient ", 0), 0u) << version.Output();
    EXPECT_TRUE(version.Errors().empty()) << version.Errors();

    Client unknown(runtime, {"--frobnicate"});
    ASSERT_TRUE(unknown.Started());
    // Exit code 2 sets a wrong command line apart from a normal end, which gives 0.
    EXPECT_EQ(unknown.Exit(), 2);
    EXPECT_NE(unknown.Errors().find("unknown option --frobnicate"), std::string::npos) << unknown.Errors();
}

TEST(KqClientProgram, HeadlessRunsUntilSigtermAndEndsCleanly)
{
    RuntimeFolder runtime;
    Client client(runtime, {"--headless"});
    ASSERT_TRUE(client.Started());
    // The signal may go out only once the session is up; sent earlier, it could meet the program
    // before it handles termination, and the ordered quit would not be tested.
    ASSERT_TRUE(client.WaitForReport("kqclient: ready\n")) << client.Errors() << client.Errors();
    EXPECT_NE(client.Errors().find("kqclient: no server is configured\n"), std::string::npos);
    client.Signal(SIGTERM);
    EXPECT_EQ(client.Exit(), 0) << client.Errors();
    // SIGTERM ends the user's session: the quit sequence closes it for good.
    const std::string& output = client.Errors();
    // The positions are compared below to prove the order. Each is also checked against npos by
    // itself: npos is the largest value, so a missing last report would otherwise pass as coming
    // after the others.
    const size_t signal = output.find("kqclient: termination signal: quitting\n");
    const size_t closed = output.find("kqclient: the session closed for good\n");
    const size_t ended = output.find("kqclient: ended\n");
    EXPECT_NE(signal, std::string::npos) << output;
    EXPECT_NE(closed, std::string::npos) << output;
    EXPECT_NE(ended, std::string::npos) << output;
    EXPECT_TRUE(signal < closed && closed < ended) << output;
    // Nobody asked for output (--show): the reports are all on the error stream.
    EXPECT_TRUE(client.Output().empty()) << client.Output();
    EXPECT_NE(client.Errors().find("frame: headless"), std::string::npos) << client.Errors();
    // In a build with sanitizers their findings are printed to the error stream, so a memory error
    // or a leak shows up as text here.
    EXPECT_EQ(client.Errors().find("ERROR: AddressSanitizer"), std::string::npos) << client.Errors();
    EXPECT_EQ(client.Errors().find("LeakSanitizer"), std::string::npos) << client.Errors();
}

TEST(KqClientProgram, ASecondCopyHandsItsRequestToTheFirst)
{
    // All three clients share this folder, which is what lets the later copies find the first one.
    RuntimeFolder runtime;
    Client first(runtime, {"--headless"});
    ASSERT_TRUE(first.Started());
    // The second copy must not start before this, or it could find no first copy and run a session
    // itself.
    ASSERT_TRUE(first.WaitForReport("kqclient: ready\n")) << first.Errors() << first.Errors();

    // The last argument begins with an escape byte. The first copy's report must show it as '?',
    // giving ?[2J, so that a request cannot send control sequences to a terminal.
    Client second(runtime, {"--headless", "Orders.KQB", "\x1b[2J"});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Exit(), 0);
    EXPECT_NE(second.Errors().find("another copy runs from this folder"), std::string::npos) << second.Errors();
    EXPECT_EQ(second.Errors().find("ready"), std::string::npos) << "the second copy ran a session";
    // Waited for, not just searched: the second copy's exit does not prove that the first has
    // already written its report.
    EXPECT_TRUE(first.WaitForReport("request from another copy: open --headless Orders.KQB ?[2J\n"))
        << first.Errors();

    // A quit command from a third copy ends the first.
    Client quit(runtime, {"--quit"});
    ASSERT_TRUE(quit.Started());
    EXPECT_EQ(quit.Exit(), 0);
    EXPECT_NE(quit.Errors().find("another copy runs from this folder"), std::string::npos) << quit.Errors();
    // No signal is sent here; the first copy has to end through the request alone. Exit also
    // collects its last reports, which the next check searches.
    EXPECT_EQ(first.Exit(), 0) << first.Errors();
    EXPECT_NE(first.Errors().find("request from another copy: quit --quit\n"), std::string::npos)
        << first.Errors();
    EXPECT_EQ(first.Errors().find("Sanitizer"), std::string::npos) << first.Errors();
}

TEST(KqClientProgram, AnIdleCopyBarelyUsesTheProcessor)
{
    RuntimeFolder runtime;
    Client client(runtime, {"--headless"});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForReport("kqclient: ready\n")) << client.Errors() << client.Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // start-up settles
    const long before = CpuTicks(client.Pid());
    const auto start = std::chrono::steady_clock::now();
    // Measures over three seconds of rest. The time that really passed is taken from the steady
    // clock, because a sleep may last longer than asked.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long after = CpuTicks(client.Pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(before, 0);
    // Also catches a process that ended meanwhile: its -1 is below the first reading, which is
    // known to be 0 or more.
    ASSERT_GE(after, before);
    // Ticks divided by ticks per second give processor seconds, and these are set against the
    // elapsed time. With 100 ticks per second, 3 ticks over 3 seconds make 1 percent, and the
    // limit of 5 is reached at 15 ticks.
    const double percent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle kqclient: %.2f%% of one processor over %.1f s\n", percent, seconds);
    RecordProperty("idle_cpu_percent", std::to_string(percent));
    EXPECT_LT(percent, 5.0);
    client.Signal(SIGTERM);
    EXPECT_EQ(client.Exit(), 0);
}

TEST(KqClientProgram, AServerThatDoesNotAnswerEndsTheSession)
{
    RuntimeFolder runtime;
    // Port 1 of the loopback: nothing listens there.
    Client client(runtime, {"--headless", "--server", "127.0.0.1:1"});
    ASSERT_TRUE(client.Started());
    // An unreachable server has its own exit code, and the program must give up by itself within
    // 30 seconds. The missing "ready" report below shows that no session was begun.
    EXPECT_EQ(client.Exit(30000), kExitNoServer) << client.Errors();
    EXPECT_NE(client.Errors().find("kqclient: no server answers at 127.0.0.1:1 (error -10002)\n"),
        std::string::npos)
        << client.Errors();
    EXPECT_TRUE(client.Output().empty()) << client.Output();
    EXPECT_EQ(client.Errors().find("ready"), std::string::npos);
}

TEST(KqClientProgram, ConnectsToTheServerAndReportsThatNoDatabaseCanBeOpened)
{
    NativeSpawnRequest request;
    // Port 0 lets the system pick a free port, so the test cannot collide with another server. The
    // port chosen is then read from the server's first line.
    request.arguments = {KQ_SERVER_PROGRAM, "--port", "0"};
    request.pipeOutput = true;
    NativeChildProcess server;
    ASSERT_EQ(server.Start(request), 0);
    std::string line;
    char c = 0;
    // Reads single bytes to stop exactly at the line's end. The limits of 200 characters and 10
    // seconds per byte keep a silent or talkative server from holding the test; a cut or empty
    // line is then judged by the prefix check.
    while (line.size() < 200 && server.Read(kNativeChildOutput, &c, 1, 10000) == 1 && c != '\n')
        line += c;
    const std::string prefix = "listening on ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;

    RuntimeFolder runtime;
    // What follows the prefix is handed on unchanged as the --server value, so the server's own
    // wording of its address must be one the client's parser accepts.
    Client client(runtime, {"--headless", "--server", line.substr(prefix.size())});
    ASSERT_TRUE(client.Started());
    // The connection succeeds and the opening of the database fails, so the code must differ from
    // the one for a server that does not answer.
    EXPECT_EQ(client.Exit(30000), kExitDatabaseRefused) << client.Errors();
    EXPECT_NE(client.Errors().find("connected to the server " + line.substr(prefix.size())), std::string::npos)
        << client.Errors();
    EXPECT_NE(client.Errors().find("the database cannot be opened"), std::string::npos) << client.Errors();
    EXPECT_EQ(client.Errors().find("Sanitizer"), std::string::npos) << client.Errors();

    // The server is not wrapped in Client, so the test stops it itself and expects an orderly end
    // with status 0.
    server.Signal(SIGTERM);
    int32_t status = -1;
    EXPECT_TRUE(server.WaitExit(10000, &status));
    EXPECT_EQ(status, 0);
}

} // namespace

} // namespace KqClientProgramTest_local
