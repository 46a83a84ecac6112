// Starting programs with an argument vector, pipes, environment and start
// folder; the waits are bounded, and the programs used are the system's
// shell and its standard tools.
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Runs short shell scripts as child processes and checks the bytes and exit codes that come back.
// A test usually builds a request with Shell, starts it on its own NativeChildProcess, drains a
// stream with ReadAll and polls WaitExit for the code. Where a script reads its input to the end,
// the test closes the input before ReadAll, or the output would not end either.
constexpr int32_t kPatience = 60000;   // a bound, never reached by a sound run

// Everything the stream gives until its end.
std::string ReadAll(NativeChildProcess& child, int32_t stream)
{
    std::string text;
    char buffer[1000];
    for (;;) {
        // A negative count ends the loop, while zero appends nothing and reads again. A stream
        // that fails midway returns what came so far, so it shows as a mismatch in the caller's
        // comparison.
        const int32_t count = child.Read(stream, buffer, sizeof buffer, kPatience);
        if (count < 0)
            return text;
        text.append(buffer, size_t(count));
    }
}

int32_t WaitExit(NativeChildProcess& child)
{
    // Outside the range of real exit codes, so a child that never ends cannot pass for one that
    // did. 6000 rounds of at least 10 ms give it a minute or more.
    int32_t code = -999;
    for (int i = 0; i < 6000 && !child.CheckExit(&code); ++i) {
        char none;
        // With no room in the buffer this takes no bytes, so output is still there for a later
        // ReadAll.
        child.Read(kNativeChildOutput, &none, 0, 10);
        usleep(10000);
    }
    return code;
}

NativeSpawnRequest Shell(const std::string& script, std::vector<std::string> more = {})
{
    NativeSpawnRequest request;
    // The last "sh" becomes $0, so the strings in more start at $1 and "$@" expands to exactly
    // them.
    request.arguments = {"/bin/sh", "-c", script, "sh"};
    request.arguments.insert(request.arguments.end(), more.begin(), more.end());
    request.pipeInput = true;
    // This flag covers the error stream too: tests read kNativeChildError without setting anything
    // else.
    request.pipeOutput = true;
    return request;
}

TEST(NativeSpawn, ArgumentsReachTheProgramUnchanged)
{
    NativeChildProcess child;
    // Each of these would change if a shell parsed it again: split, unquoted, expanded, or, for
    // the empty one, dropped.
    const std::vector<std::string> arguments = {"two words", "\"quoted\"", "it's", "$HOME", "*", ""};
    ASSERT_EQ(child.Start(Shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done", arguments)), 0);
    EXPECT_EQ(ReadAll(child, kNativeChildOutput), "[two words][\"quoted\"][it's][$HOME][*][]");
    EXPECT_EQ(WaitExit(child), 0);
}

// A pause in the output longer than one read's wait is no end; the whole
// wait is bounded.
TEST(NativeSpawn, ReadToEndWaitsThroughPausesWithinItsBound)
{
    NativeChildProcess paused;
    ASSERT_EQ(paused.Start(Shell("printf a; sleep 1.5; printf b")), 0);
    std::string text;
    EXPECT_TRUE(paused.ReadToEnd(kNativeChildOutput, &text, kPatience));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(WaitExit(paused), 0);

    NativeChildProcess silent;
    // exec puts sleep in the shell's place, so the kill below hits the process that holds the pipe
    // open.
    ASSERT_EQ(silent.Start(Shell("printf c; exec sleep 60")), 0);
    text.clear();
    // Running out of time returns false but keeps the text already received.
    EXPECT_FALSE(silent.ReadToEnd(kNativeChildOutput, &text, 300));
    EXPECT_EQ(text, "c");
    EXPECT_TRUE(silent.Signal(SIGKILL));
    // Death by a signal is reported as the shell does it: 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(WaitExit(silent), 128 + SIGKILL);
}

TEST(NativeSpawn, FeedsInputAndSeparatesOutputFromErrors)
{
    NativeChildProcess child;
    ASSERT_EQ(child.Start(Shell("tr a-z A-Z; echo oops >&2; exit 3")), 0);
    ASSERT_EQ(child.Write("hello", 5, kPatience), 5);
    // tr ends only at the end of its input, so without this the script would never reach echo and
    // exit 3.
    child.CloseInput();
    EXPECT_FALSE(child.HasInput());
    EXPECT_EQ(child.Write("x", 1, 0), -1) << "the input is closed";
    EXPECT_EQ(ReadAll(child, kNativeChildOutput), "HELLO");
    EXPECT_EQ(ReadAll(child, kNativeChildError), "oops\n");
    EXPECT_EQ(WaitExit(child), 3);
}

TEST(NativeSpawn, AFullErrorPipeDoesNotStallTheOutput)
{
    // 300 KB of errors before the output: more than a pipe holds.
    NativeChildProcess child;
    ASSERT_EQ(child.Start(Shell("head -c 300000 /dev/zero >&2; echo done")), 0);
    // The script blocks in head until someone empties the error pipe, so reading the output must
    // also collect the errors and keep them for the next read.
    EXPECT_EQ(ReadAll(child, kNativeChildOutput), "done\n");
    EXPECT_EQ(ReadAll(child, kNativeChildError).size(), 300000u);
}

TEST(NativeSpawn, ALargeInputIsTakenWhileTheOutputIsDrained)
{
    // cat echoes while it reads: the caller writes everything before
    // reading anything.
    NativeChildProcess child;
    ASSERT_EQ(child.Start(Shell("cat")), 0);
    const std::string input(1 << 20, 'z');
    size_t written = 0;
    while (written < input.size()) {
        const int32_t count = child.Write(input.data() + written, int32_t(input.size() - written), kPatience);
        // A write may take only part of the block, and a count of zero would make this loop spin
        // forever.
        ASSERT_GT(count, 0);
        written += size_t(count);
    }
    child.CloseInput();
    EXPECT_EQ(ReadAll(child, kNativeChildOutput), input);
}

TEST(NativeSpawn, WritingToAProgramThatLeftFailsQuietly)
{
    NativeChildProcess child;
    ASSERT_EQ(child.Start(Shell("exec 0<&-; exit 0")), 0);
    // Once the child is gone the pipe has no reader left, so the write below fails for certain
    // instead of racing the exit.
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_EQ(child.Write("lost", 4, kPatience), -1) << "EPIPE, and no SIGPIPE ends this process";
    EXPECT_FALSE(child.HasInput());
}

TEST(NativeSpawn, EnvironmentAndFolderAreTheGivenOnes)
{
    const std::vector<std::string> environment = {"KQ_ONE=1", "KQ_TWO=two words"};
    // ${HOME-unset} prints "unset" only when HOME is missing, which proves that the given list
    // replaces the inherited environment instead of adding to it.
    NativeSpawnRequest request = Shell("printf '%s|%s|%s|' \"$KQ_ONE\" \"$KQ_TWO\" \"${HOME-unset}\"; pwd");
    // The request holds a pointer, so the vector must outlive Start.
    request.environment = &environment;
    request.folder = "/tmp";
    NativeChildProcess child;
    ASSERT_EQ(child.Start(request), 0);
    EXPECT_EQ(ReadAll(child, kNativeChildOutput), "1|two words|unset|/tmp\n");
}

TEST(NativeSpawn, WithoutPipesThereIsNothingToReadOrWrite)
{
    NativeSpawnRequest request;
    request.arguments = {"true"};   // looked up in PATH
    NativeChildProcess child;
    ASSERT_EQ(child.Start(request), 0);
    char buffer[4];
    EXPECT_EQ(child.Read(kNativeChildOutput, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(child.Write("x", 1, 0), -1);
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_EQ(child.Start(request), EINVAL) << "one program per object";
}

TEST(NativeSpawn, StartFailuresAreReported)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
        int32_t expected;
    };
    // Failures to find the program or enter the folder come back from Start as errno values, not
    // as an exit code later. A name with a slash is taken as a path, one without is searched for
    // in PATH.
    const Case cases[] = {
        {{"/nonexistent/program"}, "", ENOENT},
        {{"kq-no-such-program-anywhere"}, "", ENOENT},
        {{}, "", EINVAL},
        {{"true"}, "/nonexistent/folder", ENOENT},
    };
    for (const Case& c : cases) {
        NativeSpawnRequest request;
        request.arguments = c.arguments;
        request.folder = c.folder;
        request.pipeOutput = true;
        NativeChildProcess child;
        EXPECT_EQ(child.Start(request), c.expected) << (c.arguments.empty() ? "(none)" : c.arguments[0]) << " in "
                                                    << c.folder;
    }
}

} // namespace
