// Reporters of errors whose texts come from outside the runtime's message
// lists (database drivers, the XSLT transformer, the SOAP client and
// natively compiled methods), and the notice window that shows a one-line
// text without waiting. The first three follow the command reporters'
// rules (LanguageErrors.h): the error-handler test, the dialogs-allowed
// switch, one showing word each and the last language-error word. The
// compiled-code message is shown whatever those say, unless the process
// is being aborted. The windows (the "MessageComp" dialog, the notice
// dialog) and the running compiled method's position come from the layers
// above through the NoticeWindowDelegate; the null one shows nothing and
// every word is still set. Texts are Pascal strings of at most 255 characters.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Codes and string lists of these reporters.
constexpr int16_t kOdbcDriverError = 9900;
constexpr int16_t kFirstOdbcListedError = 9902;
constexpr int16_t kLastOdbcListedError = 9911;
constexpr int16_t kOdbcListBase = 9901;
constexpr int16_t kXsltError = 9980;
constexpr int16_t kOdbcMessageList = 49;
constexpr int16_t kSoapMessageList = 94;
constexpr int16_t kCompiledNoNameList = 158;
constexpr int16_t kCompiledMessageList = 159;
// A compiled-code error code n is left in the last language-error word as
// kCompiledErrorBase - n.
constexpr int32_t kCompiledErrorBase = -20000;
// The notice window: its kind number, its beep, and the items of the web
// server's start notices (list 90).
constexpr int16_t kNoticeWindowKind = 19;
constexpr int16_t kNoticeBeepTicks = 8;
constexpr int16_t kNoticeFirstItem = 69;
constexpr int16_t kNoticeSecondItem = 67;
// The longest second and third texts of the XSLT reporter.
constexpr int32_t kMaxXsltText = 80;

// What the reporters ask of the windows of compiled code and of the notice
// window. The null delegate answers as a program without them: no compiled
// method ran, no message dialog is shown and no notice opens.
class NoticeWindowDelegate {
public:
    virtual ~NoticeWindowDelegate() = default;
    // The modal "MessageComp" dialog with its variables mess0, mess1 and
    // mess2, run until it ends; the caller's drawing port is restored.
    virtual void ShowCompiledMessage(const unsigned char* mess0, const unsigned char* mess1,
        const unsigned char* mess2) = 0;
    // The running compiled method's name (as stored, bit 7 of its length
    // set) and line; false before any compiled method ran.
    virtual bool CompiledPosition(unsigned char* name, int16_t* line) = 0;
    // Opens the notice dialog (toolbox dialog 301) in front of every
    // window with the text in its item 2 and in the first of the four
    // substitution texts (the others empty), of kind kNoticeWindowKind,
    // shown and selected; answers it, or null when it cannot be made.
    virtual void* OpenNotice(const unsigned char* text) = 0;
};
class NullNoticeWindowDelegate final : public NoticeWindowDelegate {
public:
    void ShowCompiledMessage(const unsigned char*, const unsigned char*, const unsigned char*) override {}
    bool CompiledPosition(unsigned char*, int16_t*) override { return false; }
    void* OpenNotice(const unsigned char*) override { return nullptr; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetNoticeWindowDelegate(NoticeWindowDelegate& delegate);
void ResetNoticeWindowDelegate();

// code 9900: "ODBC error" with the driver's message from message and the
// SQL state and native error as third text; 9902 to 9911: "KQ ODBC error"
// with list 49's text, which also replaces message's contents when given;
// any other code: "KQ ODBC error" alone.
void ReportOdbcError(int16_t code, Handle message, const char* sqlState, int32_t nativeError);
// Nothing at all when flag is 0; else code 9980 with "XSLT Error", the
// transformer's message and, for a line other than 0, its line and column.
void ReportXsltError(int16_t flag, Handle message, int32_t line, int32_t column);
// text := list 94's item + " : " + the detail's characters (the caller
// reads it back from text, whose lock state is kept), then reported with
// the item as message and the text as second text.
void ReportSoapClientError(int16_t messageIndex, int16_t code, const char* detail, int32_t detailLength,
    Handle text);
// A negative code is a warning (message -code, the error word unchanged);
// otherwise the error word becomes -20000 - code. The message is shown
// with the method's name and line, or without a name list 158's text.
void ShowCompiledCodeError(int16_t code, const unsigned char* methodName, int16_t line);
// The same at the running compiled method's name and line.
void ReportCompiledErrorHere(int16_t code);
// Opens the notice window with the text and does not wait; the caller
// closes it (TbDisposeDialog of the window layer). Null when it could not
// be opened.
void* OpenNoticeWindow(const unsigned char* text, bool beep);
// For show not 0: the list's item 69 (which) or 67 (!which) in a notice
// window without a beep; null when show is 0 or the item is empty.
void* ShowListNotice(int16_t listId, int16_t show, bool which);
