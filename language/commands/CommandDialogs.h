// The dialogs the command library's handlers show, as the program provides
// them: the library declares what it needs and the program's composition
// root hands it an implementation (SetCommandDialogs). Until then, and after
// ResetCommandDialogs, NullCommandDialogs stands in: no dialog is shown and
// each call answers as if the user closed it at once. The object handed in
// stays the caller's and must outlive its use. One thread.
#pragma once

#include <string>

class CommandDialogs {
public:
    virtual ~CommandDialogs() = default;

    // The modal alert ("runAlert") with the message and the OK button's
    // title (empty: the form's own); returns once it is closed.
    virtual void ShowAlert(const std::string& message, const std::string& okTitle) = 0;
};

// No dialogs: nothing is shown.
class NullCommandDialogs : public CommandDialogs {
public:
    void ShowAlert(const std::string&, const std::string&) override {}
};

void SetCommandDialogs(CommandDialogs& dialogs);
void ResetCommandDialogs();
CommandDialogs& CurrentCommandDialogs();
