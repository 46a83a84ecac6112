// The program's alerts, confirmations and text questions, each one of its
// own forms opened by name through the dialog layer with its texts in the
// form's variables ("mess0" to "mess3", the answer in "Ent0"), run modally
// until an object ends it, and its outcome reported. Texts are Mac Roman,
// at most 255 characters (a question's answer 80 in the language's request
// command). A form that cannot be opened shows nothing and answers as a
// cancelled dialog. One thread: the calling process's fiber; the dialogs
// yield while they wait, so the other processes keep running.
#pragma once

#include <string>
#include <vector>

// The program's own form names.
extern const char* const kAttentionForm;        // "attention"
extern const char* const kAttention2Form;       // "attention2"
extern const char* const kAttention3Form;       // "attention3"
extern const char* const kConfirmForm;          // "daccord"
extern const char* const kAreYouSureForm;       // "areyousur"
extern const char* const kAskForm;              // "Ask2"
extern const char* const kInUseForm;            // "messdejaoccupe"
extern const char* const kLanguageAlertForm;    // "runAlert"
extern const char* const kLanguageConfirmForm;  // "doconfirm"
extern const char* const kLogInListForm;        // "PassBootList"
extern const char* const kLogInForm;            // "PassBootNoList"
extern const char* const kBusyServerForm;       // "busyserver"
extern const char* const kConnectionForm;       // "AssistantOpenClient"

// The message and OK (attention).
void ShowAttentionAlert(const std::string& text);
// The message and OK (attention) of a failure that ends the session: it
// closes by itself once the session is asked to end (a termination signal).
void ShowSessionFailureAlert(const std::string& text);
// Three lines (attention2).
void ShowAttention2(const std::string& a, const std::string& b, const std::string& c);
// A number as decimal text (attention3).
void ShowAttentionNumber(int32_t number);
// True when accepted (daccord).
bool AskOkCancel(const std::string& message);
// True when accepted (areyousur; the form carries its text).
bool ConfirmAreYouSure();
// The answer is preset and read back (Ask2); true when accepted. A
// cancelled question leaves *answer as it was.
bool AskText(const std::string& prompt, std::string* answer);
// Ask2 with an empty answer offered; *answer is the answer when accepted,
// else empty.
bool AskTextEmpty(const std::string& prompt, std::string* answer);
// The string lists of the record and structure alerts.
constexpr int16_t kRecordInUseList = 176;
constexpr int16_t kUserNamesList = 301;
// Why the table's current record could not be loaded for writing: a table
// kept read-only says so (item 1 of list 176); else the server is asked
// who holds the record: nobody known gives item 3, a holder the in-use
// alert with item 2 and what the server tells of the holder.
void ShowRecordInUseAlert(int16_t table);
// The in-use alert for the holder's link code: its user's name and its two
// names as the server tells them (request 46); without a code, or when
// the server cannot tell, only the description.
void ShowInUseByAlert(const std::string& description, int16_t userCode);
// A record another user holds (messdejaoccupe): the description, the
// holder's user name and the two names the server gives of the session.
void ShowInUseByAlert(const std::string& description, const std::string& user, const std::string& first,
    const std::string& second);

// The language's three conversations: the alert (runAlert) with an OK
// title, the confirmation (doconfirm) and the request for a line (Ask2),
// each title empty for the form's own. Confirm and request answer whether
// the dialog was accepted; the request's answer (cut to 80 characters) is
// read back into *answer only then.
void RunAlertDialog(const std::string& message, const std::string& okTitle);
bool RunConfirmDialog(const std::string& message, const std::string& okTitle, const std::string& cancelTitle);
bool RunRequestDialog(const std::string& message, std::string* answer, const std::string& okTitle,
    const std::string& cancelTitle);

// The size prompt of the property menus ("ChooseAnotherSize", its variable
// "Size" preset to the current size): the size typed, or -1000 when the
// prompt was cancelled, could not open, or was given no number.
int32_t AskForSize(int16_t current);

// Any of the program's forms by name with its texts in "mess0" to "mess3"
// (at most four; more are left out): true when accepted. *opened (or
// null) tells whether the form was there at all.
bool RunNamedDialog(const std::string& form, const std::vector<std::string>& texts, bool* opened);

// The log-in dialog (PassBootList or PassBootNoList): the user's name in
// "username" (preset from *userName; typed only when nameEnterable), the
// password in "password", a secret entry (its text never reaches a
// variable; the dialog shows bullets). The typing starts in the password
// when focusOnPassword. True when accepted: *userName and *password are
// then what was typed. The caller wipes *password once used.
bool RunLogInDialog(const std::string& form, std::string* userName, bool nameEnterable, bool focusOnPassword,
    std::string* password);

// The busy-server dialog (busyserver) naming the waiting process in
// "mess0", shown for at most ticks while the request waits to be sent
// again: true when the user cancelled (Cancel or Escape); false when the
// time ran out or the user asked to send again at once (OK or Return).
bool RunBusyServerDialog(const std::string& process, int32_t ticks);
