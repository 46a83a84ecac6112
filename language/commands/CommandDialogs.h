// The dialogs the command library's handlers show, as the program provides
// them: the library declares what it needs and the program's composition
// root hands it an implementation (SetCommandDialogs). Until then, and after
// ResetCommandDialogs, NullCommandDialogs stands in: no dialog is shown and
// each call answers as if the user closed it at once. The object handed in
// stays the caller's and must outlive its use. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CommandDialogs {
public:
    virtual ~CommandDialogs() = default;

    // The modal alert ("runAlert") with the message and the OK button's
    // title (empty: the form's own); returns once it is closed.
    virtual void ShowAlert(const std::string& message, const std::string& okTitle) = 0;
    // The confirmation ("doconfirm"): true when the user accepted.
    virtual bool Confirm(const std::string& message, const std::string& okTitle, const std::string& cancelTitle) = 0;
    // The request for a line ("Ask2") with *answer preset: true when the
    // user accepted, and *answer is then what was typed.
    virtual bool RequestText(const std::string& message, std::string* answer, const std::string& okTitle,
        const std::string& cancelTitle) = 0;
    // The choice of documents ("Select documents"), starting in the folder
    // given (byKey false) or in the one remembered under the key, offering
    // the types of the list (items separated by ";"), with the title and
    // the options (bit 0: several documents). True when documents of those
    // types were chosen: their full paths are then in *paths, in order.
    virtual bool SelectDocuments(bool /*byKey*/, int32_t /*key*/, const std::string& /*folder*/,
        const std::string& /*types*/, const std::string& /*title*/, int32_t /*options*/,
        std::vector<std::string>* /*paths*/)
    {
        return false;
    }
    // The database settings dialog opened at a page (1-based); true when
    // it was accepted.
    virtual bool OpenSettingsAtPage(int16_t /*page*/) { return false; }
};

// No dialogs: nothing is shown.
class NullCommandDialogs : public CommandDialogs {
public:
    void ShowAlert(const std::string&, const std::string&) override {}
    // Closed at once: cancelled, the answer untouched.
    bool Confirm(const std::string&, const std::string&, const std::string&) override { return false; }
    bool RequestText(const std::string&, std::string*, const std::string&, const std::string&) override
    {
        return false;
    }
};

void SetCommandDialogs(CommandDialogs& dialogs);
void ResetCommandDialogs();
CommandDialogs& CurrentCommandDialogs();
