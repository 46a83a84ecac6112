// The error alerts of the ODBC, XSLT and SOAP services and of compiled code, and the notice window.
#include "language/runtime/ServiceErrorReporters.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbSystem.h"

#include <cstring>

namespace {

NullNoticeWindowDelegate sNullDelegate;
// Never null: it starts at the null delegate and a reset returns it there, so the reporters call
// through it without a test.
NoticeWindowDelegate* sDelegate = &sNullDelegate;

// ReportErrorTexts gets the address of one of these words, so each service's alert has its own
// state.
int16_t sShowingOdbcError = 0;
int16_t sShowingXsltError = 0;
int16_t sShowingSoapError = 0;

constexpr int16_t kCompiledNoNameItem = 1;
// Set in the length byte of a stored name: 0x85 is a name of 5 characters.
constexpr uint8_t kStoredNameFlag = 0x80;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("NoticeWindowDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// Appends length characters, cut to limit characters in all.
void AppendChars(unsigned char* out, const void* characters, int32_t length, int32_t limit = 255)
{
    // The limit covers what out already holds: with 75 characters there and a limit of 80, 5 more
    // fit. It must not exceed 255, the most a length byte can count.
    int32_t room = limit - out[0];
    int32_t n = length < room ? length : room;
    // Also catches a negative length and a string already at or past its limit, before the size is
    // converted to unsigned.
    if (n <= 0)
        return;
    std::memcpy(out + 1 + out[0], characters, size_t(n));
    out[0] = uint8_t(out[0] + n);
}

void AppendText(unsigned char* out, const char* text, int32_t limit = 255)
{
    AppendChars(out, text, int32_t(std::strlen(text)), limit);
}

void AppendPString(unsigned char* out, const unsigned char* text, int32_t limit = 255)
{
    AppendChars(out, text + 1, text[0], limit);
}

// The first characters of a handle, at most limit.
void HandleText(Handle h, unsigned char* out, int32_t limit)
{
    // Emptied first, so a null or purged handle gives an empty string and the append starts from a
    // valid length.
    out[0] = 0;
    if (h == nullptr || *h == nullptr)
        return;
    AppendChars(out, *h, TbGetHandleSize(h), limit);
}

void SetText(unsigned char* out, const char* text)
{
    // The append reads out[0], which callers leave uninitialised, so it must be zeroed before.
    out[0] = 0;
    AppendText(out, text);
}

} // namespace

void SetNoticeWindowDelegate(NoticeWindowDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetNoticeWindowDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- the reporters ---

void ReportOdbcError(int16_t code, Handle message, const char* sqlState, int32_t nativeError)
{
    unsigned char title[256];
    unsigned char second[256] = {0};
    unsigned char third[256] = {0};
    if (code == kOdbcDriverError) {
        SetText(title, "ODBC error");
        HandleText(message, second, 255);
        // Gives two lines, such as "SQLState : 08001" and "Native Error : 17"; a null state leaves
        // its place empty.
        AppendText(third, "SQLState : ");
        AppendText(third, sqlState != nullptr ? sqlState : "");
        AppendText(third, "\r\nNative Error : ");
        unsigned char number[256];
        PStrFromLong(number, nativeError);
        AppendPString(third, number);
    } else {
        SetText(title, "KQ ODBC error");
        if (code >= kFirstOdbcListedError && code <= kLastOdbcListedError) {
            // Code 9902 takes item 1 of the list and 9911 takes item 10.
            GetListString(second, kOdbcMessageList, int16_t(code - kOdbcListBase));
            // A handle that cannot take the text keeps its old contents.
            if (message != nullptr && SetHandleSizeKeepErr(message, second[0]) == 0 && second[0] > 0)
                std::memcpy(*message, second + 1, second[0]);
        }
    }
    ReportErrorTexts(code, title, second, third, &sShowingOdbcError);
}

void ReportXsltError(int16_t flag, Handle message, int32_t line, int32_t column)
{
    if (flag == 0)
        return;
    unsigned char title[256];
    unsigned char second[256];
    unsigned char third[256] = {0};
    SetText(title, "XSLT Error");
    HandleText(message, second, kMaxXsltText);
    if (line != 0) {
        unsigned char number[256];
        AppendText(third, "Line : ", kMaxXsltText);
        PStrFromLong(number, line);
        AppendPString(third, number, kMaxXsltText);
        AppendText(third, ", Column : ", kMaxXsltText);
        PStrFromLong(number, column);
        AppendPString(third, number, kMaxXsltText);
    }
    // The flag only decides whether to report; the code reported is the same for every flag value.
    ReportErrorTexts(kXsltError, title, second, third, &sShowingXsltError);
}

void ReportSoapClientError(int16_t messageIndex, int16_t code, const char* detail, int32_t detailLength,
    Handle text)
{
    unsigned char title[256];
    GetListString(title, kSoapMessageList, messageIndex);
    // From here on a null detail goes with length 0, which keeps the size sum and both copies
    // below valid.
    if (detail == nullptr || detailLength < 0)
        detailLength = 0;
    unsigned char second[256] = {0};
    AppendPString(second, title);
    AppendText(second, " : ");
    // Only this alert text is cut to 255 characters; the handle gets the whole detail. With a
    // title of 10 and a detail of 300, the alert shows 242 of the detail and the handle holds 313
    // bytes.
    AppendChars(second, detail, detailLength);
    if (text != nullptr) {
        int32_t full = int32_t(title[0]) + 3 + detailLength;
        // When the handle cannot be resized nothing is written to it, but the error is still
        // reported.
        if (SetHandleSizeKeepErr(text, full) == 0) {
            // Read before locking, so that a handle the caller had already locked is still locked
            // afterwards. The lock keeps the block in place during the copies.
            int8_t state = TbGetHandleState(text);
            TbLockHandle(text);
            std::memcpy(*text, title + 1, title[0]);
            std::memcpy(*text + title[0], " : ", 3);
            if (detailLength > 0)
                std::memcpy(*text + title[0] + 3, detail, size_t(detailLength));
            TbSetHandleState(text, state);
        }
    }
    ReportErrorTexts(code, title, second, nullptr, &sShowingSoapError);
}

void ShowCompiledCodeError(int16_t code, const unsigned char* methodName, int16_t line)
{
    int16_t messageNumber = code;
    if (code < 0) {
        // Negated as 32 bits because -32768 has no positive 16-bit counterpart; it becomes 32767.
        // Code -5 picks message 5.
        messageNumber = int16_t(-int32_t(code) > 32767 ? 32767 : -int32_t(code));
    } else {
        // Code 5 is stored as -20005. Codes above 12768 would pass the 16-bit range and all stay
        // at -32768.
        int32_t stored = kCompiledErrorBase - code;
        LastLanguageError = int16_t(stored < -32768 ? -32768 : stored);
    }
    // Tested after the error word is set, so an aborting process still records the error and only
    // the message is dropped.
    if (CurrentProcessState()->aborted != 0)
        return;
    unsigned char mess0[256];
    unsigned char mess1[256];
    unsigned char mess2[256] = {0};
    if (methodName != nullptr) {
        // Copies the length byte with the characters, so that byte must be a plain count without
        // the stored-name flag.
        std::memcpy(mess0, methodName, size_t(methodName[0]) + 1);
        GetListString(mess1, kCompiledMessageList, messageNumber);
        PStrFromLong(mess2, line);
    } else {
        // Without a name the line number is dropped too, and mess2 stays empty.
        GetListString(mess0, kCompiledNoNameList, kCompiledNoNameItem);
        GetListString(mess1, kCompiledMessageList, messageNumber);
    }
    sDelegate->ShowCompiledMessage(mess0, mess1, mess2);
}

void ReportCompiledErrorHere(int16_t code)
{
    unsigned char name[256] = {0};
    int16_t line = 0;
    bool known = sDelegate->CompiledPosition(name, &line);
    if (!known) {
        ShowCompiledCodeError(code, nullptr, 0);
        return;
    }
    // Left in place, the flag would make a length of 5 read as 133 and drag stray bytes into the
    // message.
    name[0] = uint8_t(name[0] & ~kStoredNameFlag);
    ShowCompiledCodeError(code, name, line);
}

// --- the notice window ---

void* OpenNoticeWindow(const unsigned char* text, bool beep)
{
    void* dialog = sDelegate->OpenNotice(text);
    // The beep goes only with a window that really opened, so the null delegate stays silent.
    if (dialog != nullptr && beep)
        TbSysBeep(kNoticeBeepTicks);
    return dialog;
}

void* ShowListNotice(int16_t listId, int16_t show, bool which)
{
    if (show == 0)
        return nullptr;
    unsigned char text[256];
    GetListString(text, listId, which ? kNoticeFirstItem : kNoticeSecondItem);
    // An empty text ends here, before the delegate is asked for a window.
    if (text[0] == 0)
        return nullptr;
    return OpenNoticeWindow(text, /*beep=*/false);
}
