// The process, outside-program and channel commands from method text, on
// the main fiber without a scheduler: the forms a method writes them in
// reach their handlers with the arguments where they belong.
#include "language/commands/tests/MethodTextFixture.h"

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        ReleaseProcessVariables(CurrentProcessVariables());
        EXPECT_EQ(Run(c.lines), 0);
        EXPECT_EQ(Text(c.variable), c.want);
    }
}

} // namespace
