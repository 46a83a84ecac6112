// Runtime error reporting: the last language-error word that every method,
// statement, command and evaluation leaves behind, the language-error alert
// and the command reporters that fill it, and the texts of error codes.
// The windows (the alert, the error dialog) and the state of the running
// process (its error handler, whether it may show anything) come from the
// layers above through the LanguageErrorDelegate; with the null one
// nothing is shown and no handler is installed, and every code is still
// stored. The error word and the edit request are the running process's
// (words of its context), the others the program's; one thread; every reporter keeps to 255-character texts.
#pragma once

#include "process/ProcessContext.h"
#include "platform/toolbox/TbTypes.h"

// The last language-error word: 0 while no error is pending. A word of the
// running process's context: each process has its own.
struct LastLanguageErrorAccess {
    static int16_t& Of(ProcessContext& context) { return context.languageError; }
};
inline constexpr ProcessContextWord<int16_t, LastLanguageErrorAccess> LastLanguageError{};
// 0 until StartErrorReporting, then 1: no reporter shows anything before.
extern int16_t ErrorDialogsAllowed;
// Set by the alert's Edit button; the statement loop reads and clears it.
// The running process's.
struct EditRequestFlagAccess {
    static int16_t& Of(ProcessContext& context) { return context.interpreter.editRequestFlag; }
};
inline constexpr ProcessContextWord<int16_t, EditRequestFlagAccess> EditRequestFlag{};
// Set while commands load a table's records: message 22 reads as 78.
extern int16_t MessageSubstitutionFlag;

// Special values of the last language-error word.
constexpr int16_t kLanguageAbort = -1000;
constexpr int16_t kLanguageAbortCommand = 2000;
constexpr int16_t kLanguageEditRequested = 2001;
constexpr int16_t kLanguageErrorReported = 10001;
constexpr int16_t kLanguageStackExhausted = -9996;
// A negative (syntax-level) code is kept as 1000 - code.
constexpr int16_t kSyntaxErrorBase = 1000;

// String lists of the reporters.
constexpr int16_t kLanguageErrorList = 29;
constexpr int16_t kSyntaxErrorList = 35;
constexpr int16_t kErrorCodeList = 90;
constexpr int16_t kRuntimeMessageList = 91;
constexpr int16_t kDetailPrefixList = 92;
constexpr int16_t kXmlMessageList = 93;
constexpr int16_t kExpectedTokensList = 142;
constexpr int16_t kTokenNameList = 143;
constexpr int16_t kErrorNoteList = 144;
constexpr int16_t kNetworkCodeList = 196;
constexpr int16_t kConnectionCodeList = 600;
constexpr int16_t kComponentCodeList = 14903;
// Messages of list 91 that change meaning.
constexpr int16_t kRecordLoadMessage = 22;
constexpr int16_t kRecordLoadSubstitute = 78;
// The memory kept for the error dialog to be built when memory is short.
constexpr int32_t kErrorReserveSize = 10000;

// What the reporters need of the running process and of the window layer.
class LanguageErrorDelegate {
public:
    virtual ~LanguageErrorDelegate() = default;
    // The current process's state.
    virtual bool ErrorHandlerInstalled() = 0;
    virtual void SetHandlerErrorCode(int16_t code) = 0;
    virtual bool ProcessAborted() = 0;
    virtual bool ProcessInteractive() = 0;
    virtual bool ServingWebRequest() = 0;
    // The process runs the code of one of the program's internal dialogs.
    virtual bool RunningInternalDialogCode() = 0;
    // The language-error alert with its message, the statement (code and
    // token position, or null) and the result it starts with; answers the
    // result (0 after Trace or Continue) and sets EditRequestFlag for Edit.
    virtual int16_t ShowLanguageErrorAlert(const unsigned char* message, Handle code, int16_t position,
        int16_t result) = 0;
    // The runtime error dialog ("ErrorRuntime" with a third text, else
    // "ErrorAction"); true when closed without cancelling.
    virtual bool ShowErrorDialog(const unsigned char* message, const unsigned char* second,
        const unsigned char* third, const unsigned char* codeText) = 0;
    // The name of a table (a Pascal string), empty when there is none.
    virtual void TableName(int16_t table, unsigned char* name) = 0;
    // The message of an alert or an error dialog that a process serving a
    // web request does not show (a Pascal string): the web layer keeps it
    // for the browser. Without one nothing keeps it.
    virtual void KeepWebMessage(const unsigned char* /*message*/) {}
};
// Without windows: the running process's own state (MethodExecution.h)
// answers, no process is interactive or serves a web request, nothing is
// shown and no table has a name. Not final: a layer that gives a few of
// the answers overrides those.
class NullLanguageErrorDelegate : public LanguageErrorDelegate {
public:
    bool ErrorHandlerInstalled() override;
    void SetHandlerErrorCode(int16_t code) override;
    bool ProcessAborted() override;
    bool ProcessInteractive() override { return false; }
    bool ServingWebRequest() override { return false; }
    bool RunningInternalDialogCode() override { return false; }
    int16_t ShowLanguageErrorAlert(const unsigned char*, Handle, int16_t, int16_t result) override { return result; }
    bool ShowErrorDialog(const unsigned char*, const unsigned char*, const unsigned char*,
        const unsigned char*) override
    {
        return false;
    }
    void TableName(int16_t, unsigned char*) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetLanguageErrorDelegate(LanguageErrorDelegate& delegate);
void ResetLanguageErrorDelegate();

// The runtime's start-up of error reporting: dialogs allowed, the memory
// reserve made. StopErrorReporting releases the reserve.
void StartErrorReporting();
void StopErrorReporting();

// --- the language-error path ---

// Stores code (1000 - code when negative) unless an error is pending, and
// shows the alert when the process is interactive, has no error handler and
// serves no web request. expected, when given, holds count token bytes that
// were expected instead. Answers the word left.
int16_t ShowRuntimeErrorAlert(int16_t code, int16_t table, Handle statement, int16_t position, const uint8_t* expected,
    int16_t count);
// The alert's message (at most 255 characters) for the same arguments.
void LanguageErrorMessage(int16_t code, int16_t table, const uint8_t* expected, int16_t count, unsigned char* out);

// Whether the running process has an error handler installed.
bool IsErrorHandlerInstalled();

// --- the command reporters (message index of list 91, code) ---
void ReportRuntimeError(int16_t messageIndex, int16_t code);
void ShowErrorText(int16_t messageIndex, int16_t code);
void ReportVariableSetError(int16_t messageIndex, int16_t code);
void ShowErrorWithText(int16_t messageIndex, int16_t code, const unsigned char* text);
void ShowErrorWithNumber(int16_t messageIndex, int16_t code, int32_t number);
void ReportErrorWithText(int16_t messageIndex, int16_t code, const unsigned char* text);
void ReportRuntimeErrorText(int16_t messageIndex, int16_t code, const unsigned char* second);
void ReportErrorWithDetail(int16_t messageIndex, int16_t code, int16_t table, int32_t record);
void ReportErrorWithDetailNote(int16_t messageIndex, int16_t code, int16_t table, int32_t record);
// Message of list 93; the last language-error word is left alone.
void ReportXmlCommandError(int16_t messageIndex, int16_t code, const unsigned char* text);
void ReportErrorMessage(int16_t code, const unsigned char* message);
void ReportErrorMessageOrEmpty(int16_t code, const unsigned char* message);

// The runtime error dialog for the texts and the code; false when it was
// cancelled or could not be shown.
bool ShowErrorDialog(const unsigned char* message, const unsigned char* second, const unsigned char* third,
    int16_t code);

// --- texts of codes ---

// Where the text of a code lies: list and item, and whether the code's
// value (minus 9850) replaces the first "%i" or "%S" of the item. An
// unknown code gives list 90 item 1, to be followed by the code itself.
struct ErrorCodeTextPlace {
    int16_t list;
    int16_t item;
    bool placeholder;
    bool followedByCode;
};
ErrorCodeTextPlace ErrorCodeTextItem(int16_t code);
void ErrorCodeText(int16_t code, unsigned char* out);

// The reporters' steps for texts that come from elsewhere (driver,
// transformer and server messages): the handler test, the runtime error
// dialog under the given showing word (null: none), and code left in the
// last language-error word.
void ReportErrorTexts(int16_t code, const unsigned char* message, const unsigned char* second,
    const unsigned char* third, int16_t* showing);
