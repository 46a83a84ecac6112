// The request for a line (163) runs its dialog with the user's interrupt
// cleared, and gives a stop asked for before it back afterwards.
#include "language/commands/SessionCommands.h"

#include "language/commands/CommandDialogs.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "net/ServerProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers every request with "Ann" and notes the interrupt it ran under.
class NotingDialogs final : public CommandDialogs {
public:
    void ShowAlert(const std::string&, const std::string&) override {}
    bool Confirm(const std::string&, const std::string&, const std::string&) override { return true; }
    bool RequestText(const std::string&, std::string* answer, const std::string&, const std::string&) override
    {
        interruptDuring = ServerStopFlag();
        *answer = "Ann";
        return true;
    }
    bool interruptDuring = true;
};

TEST(SessionCommandsTest, TheRequestRunsWithTheInterruptClearedAndGivesItBack)
{
    TestVariables variables;
    NotingDialogs dialogs;
    SetCommandDialogs(dialogs);
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "a stop asked for before" : "no stop");
        SetServerStopFlag(before);
        dialogs.interruptDuring = true;
        std::vector<TestArgument> arguments;
        arguments.push_back(TestArgument::Text("Your name?"));
        TestFrame frame(std::move(arguments));
        CmdRequestText(frame.Frame());
        EXPECT_FALSE(dialogs.interruptDuring);
        EXPECT_EQ(ServerStopFlag(), before);
    }
    SetServerStopFlag(false);
    ResetCommandDialogs();
}

} // namespace
