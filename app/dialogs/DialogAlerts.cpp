// The program's alerts, confirmations and text questions.
#include "app/dialogs/DialogAlerts.h"

#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/MessageDialogs.h"

#include "app/process/WindowActivation.h"
#include "app/process/WindowTable.h"

#include "db/RecordLocks.h"
#include "db/TableState.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/UserNameLookup.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Turns the plain alerts and questions into a ModalRun, a bundle of form name, preset texts and
// options, and hands it to RunModal, which fills the dialog's record, runs the dialog class given
// as template argument and reads one variable back after acceptance. The in-use alerts form a
// chain: the table version finds the holder's code, the code version asks the server for names,
// and the text version shows them. The named-form, log-in and busy-server dialogs drive their
// dialog directly, because they need what RunModal does not offer: whether the form opened, a
// secret entry, a time limit.
const char* const kAttentionForm = "attention";
const char* const kAttention2Form = "attention2";
const char* const kAttention3Form = "attention3";
const char* const kConfirmForm = "daccord";
const char* const kAreYouSureForm = "areyousur";
const char* const kAskForm = "Ask2";
const char* const kInUseForm = "messdejaoccupe";
const char* const kLanguageAlertForm = "runAlert";
const char* const kLanguageConfirmForm = "doconfirm";
const char* const kLogInListForm = "PassBootList";
const char* const kLogInForm = "PassBootNoList";
const char* const kBusyServerForm = "busyserver";
const char* const kConnectionForm = "AssistantOpenClient";

namespace {

// The request's texts are cut to this length for the dialog.
constexpr size_t kRequestTextLimit = 80;

// The form and the variable names are kept as bare pointers, so they must outlive the run, as
// string literals do; the texts are owned copies. Titles left empty are passed on as empty.
struct ModalRun {
    ModalRun(const char* formIn, std::vector<std::pair<const char*, std::string>> textsIn)
        : form(formIn), texts(std::move(textsIn))
    {
    }
    const char* form;
    std::vector<std::pair<const char*, std::string>> texts;
    std::string okTitle;
    std::string cancelTitle;
    // The variable read back after an accepted run (null: none).
    const char* answerVariable = nullptr;
    // Bring the front window back after the dialog.
    bool restoreFront = false;
    // The dialog closes once the session is asked to end.
    bool endsWithSession = false;
};

// Runs the dialog (one of the message dialogs) to its end; true when it
// was accepted. *answer gets the answer variable's text when asked for and
// accepted.
template <class Dialog>
bool RunModal(const ModalRun& run, std::string* answer)
{
    // Taken before the dialog runs, since its own window would otherwise be the one found in
    // front.
    ShellWindow front = run.restoreFront ? FindFrontVisibleWindow() : nullptr;
    Dialog dialog(run.form);
    DialogRecord* preset = dialog.Record();
    // Without a record there is nothing to preset or run: the caller gets the same false as for a
    // cancelled dialog, and *answer is untouched.
    if (preset == nullptr)
        return false;
    // The options, titles and texts must all be in place before Run, which does not return until
    // the dialog has ended.
    dialog.SetEndsWithSession(run.endsWithSession);
    preset->okTitle = run.okTitle;
    preset->cancelTitle = run.cancelTitle;
    for (const auto& [name, text] : run.texts)
        SetDialogText(preset, name, text);
    const bool accepted = dialog.Run() != 0;
    // The answer is read while the dialog object, and with it its record, still exists. After a
    // cancel *answer is not written, which is what lets AskText pass the caller's own string
    // straight through.
    if (accepted && run.answerVariable != nullptr && answer != nullptr)
        *answer = GetDialogText(dialog.Record(), run.answerVariable);
    // Other processes run while the dialog waits, so the remembered window may be gone by now; it
    // is checked before it is selected.
    if (front != nullptr && TbIsWindow(static_cast<WindowPtr>(front)))
        SelectProcessWindow(front);
    return accepted;
}

// Counts bytes, which are characters in Mac Roman. A text of exactly the limit is returned whole.
std::string Cut(const std::string& text, size_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

} // namespace

void ShowAttentionAlert(const std::string& text)
{
    ModalRun run{kAttentionForm, {{"mess0", text}}};
    run.restoreFront = true;
    (void)RunModal<VAlertDialog>(run, nullptr);   // the dialog gives its result through its own record
}

void ShowSessionFailureAlert(const std::string& text)
{
    ModalRun run{kAttentionForm, {{"mess0", text}}};
    // Without this the alert would go on waiting for a click while the session is being ended.
    run.endsWithSession = true;
    (void)RunModal<VAlertDialog>(run, nullptr);   // the dialog gives its result through its own record
}

void ShowAttention2(const std::string& a, const std::string& b, const std::string& c)
{
    // The dialog gives its result through its own record.
    (void)RunModal<VAlertDialog>({kAttention2Form, {{"mess0", a}, {"mess1", b}, {"mess2", c}}}, nullptr);
}

void ShowAttentionNumber(int32_t number)
{
    // The dialog gives its result through its own record.
    (void)RunModal<VAlertDialog>({kAttention3Form, {{"mess0", std::to_string(number)}}}, nullptr);
}

bool AskOkCancel(const std::string& message)
{
    return RunModal<VConfirmDialog>({kConfirmForm, {{"mess0", message}}}, nullptr);
}

bool ConfirmAreYouSure()
{
    ModalRun run{kAreYouSureForm, {}};
    run.restoreFront = true;
    return RunModal<VConfirmDialog>(run, nullptr);
}

bool AskText(const std::string& prompt, std::string* answer)
{
    // *answer is both the preset and the destination, so it must point to a string, even an empty
    // one.
    ModalRun run{kAskForm, {{"mess0", prompt}, {"Ent0", *answer}}};
    run.answerVariable = "Ent0";
    return RunModal<VAskDialog>(run, answer);
}

void ShowInUseByAlert(const std::string& description, const std::string& user, const std::string& first,
    const std::string& second)
{
    constexpr size_t kNameLimit = 80;
    // The dialog gives its result through its own record.
    (void)RunModal<VAlertDialog>({kInUseForm,
                       {{"mess0", Cut(description, kNameLimit)}, {"mess1", Cut(user, kNameLimit)},
                           {"mess2", Cut(first, kNameLimit)}, {"mess3", Cut(second, kNameLimit)}}},
        nullptr);
}

bool AskTextEmpty(const std::string& prompt, std::string* answer)
{
    // Cleared before the question, so a cancel, or a form that cannot open, leaves an empty string
    // and not the caller's old text.
    answer->clear();
    return AskText(prompt, answer);
}

namespace {

std::string ListItem(int16_t list, int16_t item)
{
    // Room for a length byte and 255 characters. Zeroed first, so if the call writes nothing the
    // result is an empty string.
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The first byte is the length and the characters follow. The bytes are unsigned, so lengths above
// 127 do not turn negative.
std::string PascalString(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace

void ShowInUseByAlert(const std::string& description, int16_t userCode)
{
    std::string user;
    std::string first;
    std::string second;
    unsigned char station[33] = {};
    unsigned char process[33] = {};
    int16_t number = 0;
    // Code 0 means no holder is known, and the server is not asked. In that case, or when the
    // request fails, the three names stay empty and the alert still appears with its description.
    if (userCode != 0 && AskLinkUserInfo(userCode, &number, station, process)) {
        unsigned char name[256] = {};
        if (number > 0)
            UserNameOfNumber(number, name);
        // User number 0, or number 1 without a name, is shown as item 1 of the user names list.
        // Number 5 shows the name looked up, even if that is empty, and a negative number leaves
        // the user line empty. The name buffer starts zeroed, so a lookup that writes nothing
        // counts as no name.
        if (number == 0 || (number == 1 && name[0] == 0))
            user = ListItem(kUserNamesList, 1);
        else if (number > 0)
            user = PascalString(name);
        first = PascalString(station);
        second = PascalString(process);
    }
    ShowInUseByAlert(description, user, first, second);
}

void ShowRecordInUseAlert(int16_t table)
{
    const TableState* state = GetTableState(table);
    // A table without a state shows no alert at all.
    if (state == nullptr)
        return;
    // A table kept read-only asks for no lock: nobody can be named.
    if (state->tableReadOnly != 0) {
        ShowAttentionAlert(ListItem(kRecordInUseList, 1));
        return;
    }
    // The lock is looked up by the table's current record number, so this must be called while the
    // refused record is still the current one.
    const int16_t holder = AskWhoLockedRecord(state->recordNumber, table);
    if (holder == kNobodyLocked) {
        ShowAttentionAlert(ListItem(kRecordInUseList, 3));
        return;
    }
    ShowInUseByAlert(ListItem(kRecordInUseList, 2), holder);
}

void RunAlertDialog(const std::string& message, const std::string& okTitle)
{
    ModalRun run{kLanguageAlertForm, {{"mess0", message}}};
    run.okTitle = okTitle;
    (void)RunModal<VAlertDialog>(run, nullptr);   // the dialog gives its result through its own record
}

bool RunConfirmDialog(const std::string& message, const std::string& okTitle, const std::string& cancelTitle)
{
    ModalRun run{kLanguageConfirmForm, {{"mess0", message}}};
    run.okTitle = okTitle;
    run.cancelTitle = cancelTitle;
    return RunModal<VConfirmDialog>(run, nullptr);
}

bool RunRequestDialog(const std::string& message, std::string* answer, const std::string& okTitle,
    const std::string& cancelTitle)
{
    // Both texts are cut on the way in: of a 100-character answer the first 80 are offered for
    // editing.
    ModalRun run{kAskForm, {{"mess0", Cut(message, kRequestTextLimit)}, {"Ent0", Cut(*answer, kRequestTextLimit)}}};
    run.okTitle = okTitle;
    run.cancelTitle = cancelTitle;
    run.answerVariable = "Ent0";
    // Read into a local string and copied only on acceptance, so a cancel leaves the caller's
    // answer uncut, even when it is longer than the limit.
    std::string read;
    const bool accepted = RunModal<VAskDialog>(run, &read);
    if (accepted)
        *answer = Cut(read, kRequestTextLimit);
    return accepted;
}

int32_t AskForSize(int16_t current)
{
    ModalRun run{"ChooseAnotherSize", {{"Size", std::to_string(current)}}};
    run.answerVariable = "Size";
    run.restoreFront = true;
    std::string typed;
    if (!RunModal<VAskDialog>(run, &typed))
        return -1000;
    int32_t size = 0;
    size_t digits = 0;
    // Accepts leading spaces and then one to four digits, leading zeros included: "  12" gives 12
    // and "0012" gives 12, while "12345", "-5" and "12 " give -1000. The limit of four digits
    // keeps the result at 9999 or below, so the sum cannot overflow.
    for (const char c : typed) {
        if (c == ' ' && digits == 0)
            continue;
        if (c < '0' || c > '9' || ++digits > 4)
            return -1000;
        size = size * 10 + (c - '0');
    }
    // An empty or all-blank entry has no digits and counts as no answer, not as size 0.
    return digits > 0 ? size : -1000;
}

bool RunNamedDialog(const std::string& form, const std::vector<std::string>& texts, bool* opened)
{
    static const char* const kTexts[] = {"mess0", "mess1", "mess2", "mess3"};
    VConfirmDialog dialog(form);
    if (opened != nullptr)
        *opened = false;
    DialogRecord* preset = dialog.Record();
    if (preset == nullptr)
        return false;
    for (size_t i = 0; i < texts.size() && i < 4; ++i)
        SetDialogText(preset, kTexts[i], texts[i]);
    // Opening and running are separate steps here, so that *opened can tell a form that did not
    // open from one the user cancelled; both return false.
    if (!dialog.OpenModal())
        return false;
    if (opened != nullptr)
        *opened = true;
    return dialog.RunModal() != 0;
}

namespace {

// The log-in dialog: the typing starts where the caller asked, and a
// name that may not be changed stays as it was preset.
class LogInDialog : public ADialKQ {
public:
    LogInDialog(const std::string& form, bool nameEnterable, bool focusOnPassword)
        : ADialKQ(form), fNameEnterable(nameEnterable), fFocusOnPassword(focusOnPassword)
    {
    }

protected:
    void AfterOpen() override
    {
        // When the name cannot be typed, the password is the only entry left to start in, whatever
        // the caller asked for.
        if (fFocusOnPassword || !fNameEnterable)
            // A form without the field keeps its own entry.
            (void)FocusDialogObject(Record(), "password");
    }
    // Every object that ends the dialog answers 1: accepted or not is the
    // run's cancelled flag.
    int32_t OnItemHit(const unsigned char*, bool, bool*) override { return 1; }

private:
    bool fNameEnterable;
    bool fFocusOnPassword;
};

} // namespace

bool RunLogInDialog(const std::string& form, std::string* userName, bool nameEnterable, bool focusOnPassword,
    std::string* password)
{
    LogInDialog dialog(form, nameEnterable, focusOnPassword);
    DialogRecord* preset = dialog.Record();
    if (preset == nullptr)
        return false;
    // Marked as secret before the dialog runs, so that the typed text is collected in the record's
    // secretText and not in the variable, which is preset empty.
    preset->secretVariable = "password";
    SetDialogText(preset, "username", *userName);
    SetDialogText(preset, "password", std::string());
    if (dialog.Run() == 0)
        return false;
    // A name that could not be edited is not read back, so the caller's string stays exactly as
    // passed.
    if (nameEnterable)
        *userName = GetDialogText(dialog.Record(), "username");
    // The old contents are wiped before the assignment, which may move the string to a new buffer
    // and leave the earlier one behind.
    WipeDialogSecret(password);
    *password = dialog.Record()->secretText;
    return true;
}

bool RunBusyServerDialog(const std::string& process, int32_t ticks)
{
    DialogRecord* preset = NewDialogVariables(true);
    if (preset == nullptr)
        return false;
    SetDialogText(preset, "mess0", process);
    DialogRecord* dialog = OpenDialog(kBusyServerForm, kDialogModal, preset);
    if (dialog == nullptr) {
        // After a failed open the preset record is still ours and has to be closed here; after a
        // successful one only the opened dialog is closed.
        CloseDialog(preset);
        return false;
    }
    unsigned char name[32] = {};
    bool cancelled = false;
    const bool finished = RunDialogFor(dialog, ticks, name, &cancelled);
    CloseDialog(dialog);
    // Both flags are needed: a run that used up its ticks is not finished, and one ended by OK is
    // finished but not cancelled.
    return finished && cancelled;
}
