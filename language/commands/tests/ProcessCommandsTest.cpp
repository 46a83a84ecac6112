// The process, outside-program, shortcut and channel commands from method
// text, on the main fiber without a scheduler: the forms a method writes
// them in reach their handlers with the arguments where they belong.
#include "language/commands/tests/MethodTextFixture.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ProcessCommandsTextTest : public MethodTextFixture {};

TEST_F(ProcessCommandsTextTest, StatementsReachTheirHandlers)
{
    struct Case {
        std::vector<std::string> lines;
        const char* variable;
        const char* want;
    };
    const Case cases[] = {
        {{"v:=0", "w:=2", "While((w<3) & (v<5))", "v:=v+1", "End while"}, "v", "5"},
        {{"v:=Current process"}, "v", "0"},
        {{"v:=Process state(0)"}, "v", "-100"},
        {{"v:=Process number(\"none\")"}, "v", "0"},
        {{"v:=New process(\"No such method\";32000;\"P\")"}, "v", "0"},
        {{"v:=New process(\"No such method\";32000;\"P\";*)"}, "v", "0"},
        {{"v:=New process(\"No such method\";32000;\"P\";1;*)"}, "v", "0"},
        {{"Get process properties(0;v;w;$t)"}, "w", "-100"},
        {{"Pause process(Current process)", "v:=1"}, "v", "1"},
        {{"Delay process(Current process;1)", "v:=1"}, "v", "1"},
        {{"Set channel(11)", "v:=OK"}, "v", "1"},
        // No channel is open: nothing to send to.
        {{"v:=0", "Send process variables(0;v;5)"}, "v", "0"},
        {{"Set channel timeout(2)", "v:=1"}, "v", "1"},
        {{"$none:=\"\"", "v:=\"\"", "Launch external process(\"/bin/echo hi\";$none;v)"}, "v", "hi\n"},
        // A text input goes in the system's character set: the program
        // reads the two bytes of e-acute, given back as they are.
        {{"$in:=Character(142)", "v:=\"\"", "Launch external process(\"/usr/bin/od -An -tx1\";$in;v)"}, "v", " c3 a9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        ReleaseProcessVariables(CurrentProcessVariables());
        EXPECT_EQ(Run(c.lines), 0);
        EXPECT_EQ(Text(c.variable), c.want);
    }
}

} // namespace

namespace {

// Shortcuts are symbolic links named with ".lnk": made once (an existing
// one is never replaced), resolved with or without the extension, refused
// for a target that does not exist.
TEST_F(ProcessCommandsTextTest, ShortcutsAreLinksThatResolveToTheirTarget)
{
    char pattern[] = "/tmp/kq-shortcut-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string target = folder + "/target.txt";
    FILE* file = std::fopen(target.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct Case {
        std::vector<std::string> lines;
        const char* variable;
        std::string want;
    };
    const Case cases[] = {
        {{"Create shortcut(\"" + target + "\";\"" + folder + "/link\")", "v:=OK"}, "v", "1"},
        {{"Create shortcut(\"" + target + "\";\"" + folder + "/link.lnk\")", "v:=OK"}, "v", "0"},
        {{"Create shortcut(\"" + folder + "/none\";\"" + folder + "/other\")", "v:=OK"}, "v", "0"},
        {{"v:=\"\"", "Resolve shortcut(\"" + folder + "/link\";v)"}, "v", target},
        {{"v:=\"\"", "Resolve shortcut(\"" + folder + "/link.lnk\";v)", "w:=OK"}, "w", "1"},
        {{"v:=\"x\"", "Resolve shortcut(\"" + folder + "/other\";v)", "w:=OK"}, "w", "0"},
        {{"v:=\"x\"", "Resolve shortcut(\"" + folder + "/other\";v)"}, "v", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        ReleaseProcessVariables(CurrentProcessVariables());
        EXPECT_EQ(Run(c.lines), 0);
        EXPECT_EQ(Text(c.variable), c.want);
    }
    std::filesystem::remove_all(folder);
}

// A document channel carries typed values: sent into a new document,
// received back from it after reopening; a receive asking for more values
// than the document holds fills what it can and leaves OK at 0. Mode 12
// replaces the document, mode 13 keeps it (and creates one that is
// missing).
TEST_F(ProcessCommandsTextTest, DocumentChannelsCarryTheValuesSentToThem)
{
    char pattern[] = "/tmp/kq-channel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string document = "\"" + folder + "/values.txt\"";
    struct Case {
        std::vector<std::string> lines;
        const char* variable;
        std::string want;
    };
    const Case cases[] = {
        {{"Set channel(12;" + document + ")", "v:=OK"}, "v", "1"},
        {{"Set channel(12;" + document + ")", "a:=1234", "b:=\"to the document\"", "Send variable(a;b)", "v:=OK",
             "Set channel(11)"},
            "v", "1"},
        {{"Set channel(13;" + document + ")", "a:=0", "b:=\"\"", "c:=5", "Receive variable(a;b)",
             "v:=Value to text(OK)+\" \"+Value to text(a)+\" \"+b", "Set channel(11)"},
            "v", "1 1234 to the document"},
        {{"Set channel(10;" + document + ")", "a:=0", "b:=\"\"", "c:=5", "Receive variable(a;b;c)",
             "v:=Value to text(OK)+\" \"+Value to text(a)+\" \"+b+\" \"+Value to text(c)", "Set channel(11)"},
            "v", "0 1234 to the document 5"},
        {{"Set channel(12;" + document + ")", "Set channel(11)", "Set channel(13;" + document + ")", "a:=7",
             "Receive variable(a)", "v:=Value to text(OK)+\" \"+Value to text(a)", "Set channel(11)"},
            "v", "0 7"},
        {{"Set channel(13;\"" + folder + "/new.txt\")", "v:=OK", "Set channel(11)"}, "v", "1"},
        {{"Set channel(11)", "v:=OK"}, "v", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front() + " ... " + c.lines.back());
        ReleaseProcessVariables(CurrentProcessVariables());
        EXPECT_EQ(Run(c.lines), 0);
        EXPECT_EQ(Text(c.variable), c.want);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/new.txt"));
    std::filesystem::remove_all(folder);
}

} // namespace
