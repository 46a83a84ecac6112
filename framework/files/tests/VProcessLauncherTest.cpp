// Launching programs: arguments reach them unchanged, input in blocks with
// turns of the host, output and errors read to their end, exit status,
// environment and start folder, and the failures of each step. The programs
// are the system's shell and standard tools.
#include "framework/files/VProcessLauncher.h"

#include "FileTestSupport.h"
#include "framework/core/VArrayString.h"
#include "framework/core/SchedulerHooks.h"

#include <cstdlib>
#include <sstream>

namespace {

// Everything ReadOutput (or ReadError) gives until -1.
std::string ReadAll(VProcessLauncher& launcher, bool errors = false)
{
    // Only a negative count ends the loop; a count of 0 adds nothing and reads again. The buffer
    // is small on purpose of the long test: 20000 bytes take at least 29 reads, so the order of
    // the pieces matters.
    std::string text;
    char buffer[700];
    for (;;) {
        const int32_t count = errors ? launcher.ReadError(buffer, sizeof buffer)
                                     : launcher.ReadOutput(buffer, sizeof buffer);
        if (count < 0)
            return text;
        text.append(buffer, size_t(count));
    }
}

void SetCommand(VProcessLauncher& launcher, const std::string& utf8)
{
    // The text is gone when this returns, but Launch comes later, so SetCommandLine must take what
    // it needs during the call.
    VText text = Text(utf8);
    launcher.SetCommandLine(&text);
}

// Counts the host's turns while it lives.
class HostTurns {
public:
    HostTurns()
    {
        SchedulerHooks hooks;
        hooks.yieldNow = Count;
        // The hooks hold the address of this object's counter. That is why copying is deleted and
        // why the destructor has to take the hooks out.
        hooks.context = &fTurns;
        SetSchedulerHooks(hooks);
    }
    // This installs empty hooks and does not bring back earlier ones, so two of these objects must
    // not overlap.
    ~HostTurns() { SetSchedulerHooks({}); }
    HostTurns(const HostTurns&) = delete;
    HostTurns& operator=(const HostTurns&) = delete;
    int Turns() const { return fTurns; }

private:
    static void Count(void* context) { ++*static_cast<int*>(context); }
    int fTurns = 0;
};

TEST(VProcessLauncherTest, CommandLinesSplitIntoWordsWithNothingExpanded)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quoted pieces that touch join into one word, and empty quotes still make a word. Inside
    // double quotes a backslash is removed before a quote or another backslash but stays before
    // the n. Characters special to a shell, such as $ and *, remain plain text.
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a \n", {"prog", "a"}},
        {"prog 'two words' \"and more\"", {"prog", "two words", "and more"}},
        {"prog \"say \\\"hi\\\" \\\\ \\n\"", {"prog", "say \"hi\" \\ \\n"}},
        {"prog 'it''s' a\\ b", {"prog", "its", "a b"}},
        {"prog '' \"\"", {"prog", "", ""}},
        {"prog $HOME * ; | `x` $(y)", {"prog", "$HOME", "*", ";", "|", "`x`", "$(y)"}},
        {"prog pre'fix'\"ed\"", {"prog", "prefixed"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The old entry shows that the list is replaced. An empty line succeeds with no words, so
        // callers must check for that apart from the result.
        std::vector<std::string> words {"stale"};
        EXPECT_TRUE(VProcessLauncher::SplitCommandLine(c.line, &words)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    // An open quote or a backslash with nothing after it fails the whole line.
    for (const char* bad : {"prog 'open", "prog \"open", "prog end\\"}) {
        std::vector<std::string> words;
        EXPECT_FALSE(VProcessLauncher::SplitCommandLine(bad, &words)) << bad;
    }
}

TEST(VProcessLauncherTest, ArgumentsReachTheProgramUnchanged)
{
    VProcessLauncher launcher;
    // With -c, the shell takes the word after the script as $0, here "sh", and "$@" starts with
    // the next one. The brackets make word limits visible, so a split or lost argument changes the
    // output.
    SetCommand(launcher, "/bin/sh -c 'for a in \"$@\"; do printf \"[%s]\" \"$a\"; done' sh \"from the line\"");
    // Added arguments follow the words of the command line in order. They are not split or
    // unquoted, and the empty one still counts, printing "[]".
    for (const char* argument : {"two words", "\"double\" and 'single'", "$HOME; rm -rf *", "back\\slash", ""})
        launcher.AddArgument(Text(argument));
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    EXPECT_EQ(ReadAll(launcher), "[from the line][two words][\"double\" and 'single'][$HOME; rm -rf *][back\\slash][]");
    EXPECT_EQ(ReadAll(launcher, true), "");
    EXPECT_EQ(launcher.GetStatus(), 0);
}

TEST(VProcessLauncherTest, InputGoesInBlocksAndOutputErrorsAndStatusComeBack)
{
    // Declared before the launcher, so it is destroyed after it and the hooks stay valid for the
    // launcher's whole life.
    HostTurns host;
    VProcessLauncher launcher;
    SetCommand(launcher, "/bin/sh -c 'cat; echo trouble >&2; exit 5'");
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    // 20000 bytes are two blocks of 8192 and a rest of 3616. The pattern repeats every 23 bytes,
    // which does not divide 8192, so swapped blocks would not compare equal.
    std::string input(20000, '\0');
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = char('a' + i % 23);
    EXPECT_EQ(launcher.WriteInput(input.data(), int32_t(input.size())), 20000);
    EXPECT_GE(host.Turns(), 3) << "once before, and after each of the two whole blocks";
    // The closing matters to the program too: cat ends only when its input does, and without that
    // the reads below would never reach their end.
    EXPECT_EQ(launcher.WriteInput("more", 4), -1) << "the input is closed after the first write";
    launcher.BeforeReading();
    EXPECT_EQ(ReadAll(launcher), input) << "the blocks and the last 3616 bytes arrive in order";
    EXPECT_EQ(ReadAll(launcher, true), "trouble\n");
    EXPECT_EQ(launcher.GetStatus(), 5);
}

TEST(VProcessLauncherTest, MacTextIsConverted)
{
    VProcessLauncher launcher;
    // In Mac Roman 8E is é, 95 is ï and 8F is è. The program gets them as UTF-8, and the space
    // inside the added argument does not split it.
    launcher.SetCommandLineMac("/bin/echo caf\x8E");
    launcher.AddArgumentMac("na\x95ve \x8F");
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    EXPECT_EQ(ReadAll(launcher), "café naïve è\n");
}

TEST(VProcessLauncherTest, EnvironmentEntriesOverrideInheritedOnes)
{
    setenv("KQ_LAUNCHER_INHERITED", "old", 1);
    VArrayString names;
    VArrayString values;
    // The last entry for a name wins and an empty value is kept. An empty name or one containing
    // "=" is left out, since "=" ends the name in an environment entry.
    const char* pairs[][2] = {
        {"KQ_LAUNCHER_INHERITED", "new"},
        {"KQ_LAUNCHER_TWICE", "first"},
        {"KQ_LAUNCHER_TWICE", "second"},
        {"KQ_LAUNCHER_EMPTY", ""},
        {"", "no name"},
        {"KQ_LAUNCHER_A=B", "bad name"},
    };
    for (const auto& pair : pairs) {
        // Names and values belong together by position, so both arrays must grow in step.
        names.AppendString(Text(pair[0]), false);
        values.AppendString(Text(pair[1]), false);
    }
    VProcessLauncher launcher;
    SetCommand(launcher, "/usr/bin/env");
    launcher.SetEnvironment(names, values);
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    std::istringstream lines(ReadAll(launcher));
    std::vector<std::string> ours;
    bool sawPath = false;
    for (std::string line; std::getline(lines, line);) {
        // The prefix also catches "KQ_LAUNCHER_A=B", so a bad name that got through would show up
        // in the comparison.
        if (line.rfind("KQ_LAUNCHER", 0) == 0)
            ours.push_back(line);
        sawPath = sawPath || line.rfind("PATH=", 0) == 0;
    }
    // The order in which env prints its entries is not part of the test, so the lines are sorted
    // first.
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, (std::vector<std::string> {"KQ_LAUNCHER_EMPTY=", "KQ_LAUNCHER_INHERITED=new",
                        "KQ_LAUNCHER_TWICE=second"}));
    EXPECT_EQ(sawPath, std::getenv("PATH") != nullptr) << "the rest is inherited";
    EXPECT_EQ(Utf8(*names.GetStringElement(1)), "KQ_LAUNCHER_INHERITED") << "the caller's arrays stay";

    // Arrays of different sizes: the caller's environment as it is.
    values.DeleteElements(1, 1);
    // Now six names face five values. No pair is applied, not even those that still have a
    // partner, so the program sees "old" and not "new".
    VProcessLauncher inherits;
    SetCommand(inherits, "/bin/sh -c 'printf %s \"$KQ_LAUNCHER_INHERITED\"'");
    inherits.SetEnvironment(names, values);
    ASSERT_EQ(inherits.Launch(), kLaunchStarted);
    EXPECT_EQ(ReadAll(inherits), "old");
    // The variable was set in the test's own process, and later programs would inherit it.
    unsetenv("KQ_LAUNCHER_INHERITED");
}

TEST(VProcessLauncherTest, TheProgramStartsInTheGivenFolder)
{
    VProcessLauncher launcher;
    // A name without a slash is looked up in the search path, and the start folder applies to a
    // program found that way as well.
    SetCommand(launcher, "pwd");
    launcher.SetCurrentDirectory(Text("/tmp"));
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    EXPECT_EQ(ReadAll(launcher), "/tmp\n");
}

TEST(VProcessLauncherTest, WithoutPipesThereIsNothingToReadOrWrite)
{
    VProcessLauncher launcher;
    SetCommand(launcher, "true");
    launcher.SetRedirectInput(false);
    // This one switch covers both the output and the error stream, so both reads give -1 at once.
    launcher.SetRedirectOutput(false);
    ASSERT_EQ(launcher.Launch(), kLaunchStarted);
    char buffer[8];
    EXPECT_EQ(launcher.ReadOutput(buffer, sizeof buffer), -1);
    EXPECT_EQ(launcher.ReadError(buffer, sizeof buffer), -1);
    EXPECT_EQ(launcher.WriteInput("x", 1), -1);
}

TEST(VProcessLauncherTest, FailuresAreReported)
{
    // The same launcher goes through every failure, so a failed launch must leave it ready for a
    // new command line.
    VProcessLauncher launcher;
    char buffer[8];
    EXPECT_EQ(launcher.ReadOutput(buffer, sizeof buffer), -1) << "not launched";
    EXPECT_EQ(launcher.WriteInput("x", 1), -1) << "not launched";
    EXPECT_EQ(launcher.Launch(), kLaunchFailed) << "no command line";
    for (const char* line : {"", "   ", "/bin/echo 'unclosed", "/nonexistent/program", "kq-no-such-program"}) {
        SetCommand(launcher, line);
        EXPECT_EQ(launcher.Launch(), kLaunchFailed) << line;
    }
    // This command starts without trouble in the test above, so the failure comes from the folder.
    SetCommand(launcher, "true");
    launcher.SetCurrentDirectory(Text("/nonexistent/folder"));
    EXPECT_EQ(launcher.Launch(), kLaunchFailed) << "missing start folder";
    launcher.SetCommandLine(nullptr);
    EXPECT_EQ(launcher.Launch(), kLaunchFailed) << "cleared";
}

TEST(VProcessLauncherTest, OptionBytesAreKept)
{
    VProcessLauncher launcher;
    EXPECT_EQ(launcher.GetOption(0), 0);
    EXPECT_EQ(launcher.GetOption(3), 1);
    launcher.SetOption(2, 9);
    EXPECT_EQ(launcher.GetOption(2), 9);
    // Valid indexes are 0 to 3. Writing past them is ignored and reading past them gives 0.
    launcher.SetOption(4, 9);
    EXPECT_EQ(launcher.GetOption(4), 0) << "there are four";
    // Both redirections are on from the start, which the tests that read output without setting
    // them rely on.
    EXPECT_TRUE(launcher.GetRedirectInput());
    EXPECT_TRUE(launcher.GetRedirectOutput());
    EXPECT_FALSE(launcher.GetHideWindow());
}

} // namespace
