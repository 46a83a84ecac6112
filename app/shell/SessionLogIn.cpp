/*
 * Answers the security layer's password passes: a pass either goes to the log-in dialog or fills
 * the state from --user and one line of the standard input. The count of lines read is shared by
 * the passes, which stop at the limit, and by the failure sentence, which looks at it afterwards,
 * so it is reset before an opening and not between its passes.
 */
#include "app/shell/SessionLogIn.h"

#include "app/dialogs/DialogAlerts.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/ShellProgram.h"

#include "db/session/DatabaseOpening.h"
#include "structure/UserAccess.h"

#include <iostream>

namespace {

// The log-in dialog's tries before it gives up.
constexpr int32_t kPasswordTries = 3;

int32_t sPasswordTries = 0;

void RunSessionPasswordPass(PasswordDialogState* state)
{
    const ShellOptions& options = CurrentShellOptions();
    if (options.user.empty() && !options.passwordFromInput && LogInDialogCanRun()) {
        // Nobody named the user: the log-in dialog asks.
        RunLogInDialogPass(state);
        return;
    }
    std::string password;
    // The read comes last, so no input is consumed when an earlier test already cancels the pass;
    // after three lines the fourth pass cancels without reading.
    if (options.user.empty() || !options.passwordFromInput || sPasswordTries >= kPasswordTries
        || !std::getline(std::cin, password)) {
        state->cancelled = true;
        return;
    }
    ++sPasswordTries;
    // getline removes only the newline, so a line ending in CR LF would otherwise leave the CR in
    // the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (state->form == "PassBootList") {
        // Stays -1 when the list lacks the user; the pass is accepted all the same.
        state->selected = -1;
        for (size_t i = 0; i < state->listNames.size(); ++i)
            if (state->listNames[i] == options.user)
                state->selected = int32_t(i);
    } else if (state->nameEnterable) {
        state->userName = options.user;
    }
    state->password = password;
    state->accepted = true;
}

class SessionLogInDialogDelegate final : public NullSecurityDialogDelegate {
public:
    void RunPasswordDialogPass(PasswordDialogState* state) override { RunSessionPasswordPass(state); }
    void Beep(int32_t) override
    {
        ReportLine("the password was refused");
        ShowLogInRefusedAlert();
    }
    // The access alerts of the password system are the program's alert.
    void Alert(const std::string& text) override { ShowAttentionAlert(text); }
};

} // namespace

SecurityDialogDelegate& SessionLogInDialogs()
{
    static SessionLogInDialogDelegate dialogs;
    return dialogs;
}

void ResetSessionPasswordTries()
{
    sPasswordTries = 0;
}

std::string DescribeSessionLogInFailure(int16_t error)
{
    if (error != kOpeningRefused || CurrentSecurityToken() != nullptr)
        return {};
    const ShellOptions& options = CurrentShellOptions();
    if (options.user.empty() || !options.passwordFromInput)
        return "no user logged in (without a log-in dialog, --user NAME --password-stdin logs in)";
    // Zero means that no line was read, for example at the end of the input.
    if (sPasswordTries == 0)
        return "no password was given on the standard input";
    return "the server refused the user name or password";
}
