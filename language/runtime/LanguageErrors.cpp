// Runtime error reporting: the reporters, the alert's message and the texts
// of error codes.
//
// Every command reporter takes the same four steps:
// 1. with the handler test, when the process has an error handler: the
//    handler's code is stored and nothing is shown;
// 2. otherwise, when dialogs are allowed and the reporter's showing word is
//    0 (or it has none): the dialog is shown with the showing word set to
//    the code, and the handler is tested again afterwards (other processes
//    ran meanwhile and may have installed one);
// 3. the code is stored in the last language-error word (or the word the
//    reporter's row names).
#include "language/runtime/LanguageErrors.h"

#include "language/runtime/MethodExecution.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

// Zero silences both the error dialog and the language-error alert; codes are still stored.
// StopErrorReporting also relies on it so that a dialog still open at that moment does not
// allocate the memory reserve again.
int16_t ErrorDialogsAllowed = 0;
// Non-zero makes the two detail reporters show kRecordLoadSubstitute in place of
// kRecordLoadMessage; other message indexes are unaffected.
int16_t MessageSubstitutionFlag = 0;

namespace {

NullLanguageErrorDelegate sNullDelegate;
// Never null: it starts at the null delegate, and ResetLanguageErrorDelegate puts that one back,
// so callers use it without a test.
LanguageErrorDelegate* sDelegate = &sNullDelegate;
// Held while reporting is on and given up just before a dialog is shown, so that the dialog has
// this memory to draw on. Null means that it is released or could not be allocated.
Handle sMemoryReserve = nullptr;

// The showing words of the reporters that have one.
int16_t sShowingRuntimeError = 0;
int16_t sShowingRuntimeErrorText = 0;
int16_t sShowingXmlError = 0;
int16_t sShowingErrorMessage = 0;
int16_t sShowingErrorMessageOrEmpty = 0;

// Counted in characters. TableDetail applies it to prefix and number together, ShowErrorWithText
// to the caller's text alone.
constexpr int32_t kMaxDetail = 80;
constexpr int16_t kTextPrefixItem = 1;
constexpr int16_t kNumberPrefixItem = 6;
constexpr int16_t kTablePrefixItem = 7;
constexpr int16_t kRecordPrefixItem = 8;
constexpr int16_t kNoteItem = 5;
constexpr int16_t kExpectedOpenItem = 3;
constexpr int16_t kExpectedCloseItem = 4;
constexpr int16_t kExpectedSeparatorItem = 5;
constexpr int16_t kUnknownCodeItem = 1;
// Component codes 9851 to 9869 share one text, with the code minus 9850
// in its placeholder.
constexpr int32_t kComponentCodeBase = 9850;
constexpr int32_t kLastComponentCode = 9869;
constexpr int16_t kComponentCodeItem = 3;
// The record error that the detail reporter stores negated.
constexpr int16_t kRecordDetailCode = 9999;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("LanguageErrorDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

bool HandlerInstalled()
{
    // Asked anew on each call, because the answer can change while a dialog is open.
    return sDelegate->ErrorHandlerInstalled();
}

void StoreHandlerCode(int16_t code)
{
    sDelegate->SetHandlerErrorCode(code);
}

bool ProcessWasAborted()
{
    return sDelegate->ProcessAborted();
}

// Folds negative syntax codes into the positive range above kSyntaxErrorBase: -12 becomes
// kSyntaxErrorBase + 12. Zero and positive codes pass unchanged.
int16_t StoredForm(int16_t code)
{
    return code < 0 ? int16_t(kSyntaxErrorBase - code) : code;
}

// Appends a Pascal string, cut to limit characters in all.
void Append(unsigned char* out, const unsigned char* more, int32_t limit = 255)
{
    // The limit counts the whole result, not the added part. With 70 characters present and a
    // limit of 80, at most 10 more are copied; when the string is already at or past the limit,
    // room is zero or negative and nothing is added.
    int32_t room = limit - out[0];
    int32_t n = more[0] < room ? more[0] : (room > 0 ? room : 0);
    std::memcpy(out + 1 + out[0], more + 1, size_t(n));
    out[0] = uint8_t(out[0] + n);
}

void AppendItem(unsigned char* out, int16_t list, int16_t item, int32_t limit = 255)
{
    unsigned char text[256];
    GetListString(text, list, item);
    Append(out, text, limit);
}

void AppendNumber(unsigned char* out, int32_t number, int32_t limit = 255)
{
    unsigned char digits[256];
    PStrFromLong(digits, number);
    Append(out, digits, limit);
}

void TableName(int16_t table, unsigned char* name)
{
    // Emptied first, so a delegate that writes nothing leaves an empty name rather than
    // uninitialised bytes.
    name[0] = 0;
    sDelegate->TableName(table, name);
}

void Message(int16_t list, int16_t item, unsigned char* out)
{
    out[0] = 0;
    AppendItem(out, list, item);
}

// Steps 1 to 3 of the reporters.
void Report(int16_t shownCode, const unsigned char* message, const unsigned char* second,
    const unsigned char* third, bool handlerTest, int16_t* showing, int16_t handlerCode)
{
    // handlerCode can differ from shownCode: some reporters hand the handler a negated code while
    // the dialog shows the plain one.
    if (handlerTest && HandlerInstalled()) {
        StoreHandlerCode(handlerCode);
        return;
    }
    // A non-zero showing word means that this reporter's dialog is already open, so a second
    // report made meanwhile does not stack another one. This return also skips the second handler
    // test; the caller still stores its own error word afterwards.
    if (ErrorDialogsAllowed == 0 || (showing != nullptr && *showing != 0))
        return;
    if (showing != nullptr)
        *showing = shownCode;
    (void)ShowErrorDialog(message, second, third, shownCode);   // shown or not, the code is kept
    // Cleared even when ShowErrorDialog declined to show anything; otherwise this reporter would
    // stay silent from then on.
    if (showing != nullptr)
        *showing = 0;
    if (handlerTest && HandlerInstalled())
        StoreHandlerCode(handlerCode);
}

const unsigned char kEmpty[1] = {0};

// The second text of a table detail: list 92 item 7 and the table's name,
// then, for a record number of 0 and above, the detail (list 92 item 8 and
// the number, 80 characters at most).
void TableDetail(int16_t table, int32_t record, bool withRecord, unsigned char* out)
{
    // The string must start empty because AppendItem adds to what is there.
    out[0] = 0;
    AppendItem(out, kDetailPrefixList, kTablePrefixItem);
    unsigned char name[256];
    TableName(table, name);
    Append(out, name);
    // A negative record number means that there is no record to name, so the text ends after the
    // table's name. Record 0 is still printed.
    if (withRecord && record >= 0) {
        // Built in its own buffer so that the 80-character cap covers only the record part,
        // however long the table name before it is.
        unsigned char detail[256] = {0};
        AppendItem(detail, kDetailPrefixList, kRecordPrefixItem, kMaxDetail);
        AppendNumber(detail, record, kMaxDetail);
        Append(out, detail);
    }
}

// Replaces the first "%i" or "%S" of the text by the number.
void ReplacePlaceholder(unsigned char* text, int32_t number)
{
    // Stops one short of the last character because a placeholder needs two. In "Error %i." the
    // match is at 7: the head is the 6 characters before it, the tail is 9 - 8 = 1 character, and
    // the number 5 gives "Error 5.". A text without a placeholder is left as it is.
    for (int32_t i = 1; i < text[0]; ++i) {
        if (text[i] != '%' || (text[i + 1] != 'i' && text[i + 1] != 'S'))
            continue;
        // Assembled apart from the source, since the number may be longer than the two characters
        // it replaces; Append cuts the result at 255.
        unsigned char result[256] = {0};
        unsigned char head[256];
        head[0] = uint8_t(i - 1);
        std::memcpy(head + 1, text + 1, size_t(i - 1));
        Append(result, head);
        AppendNumber(result, number);
        unsigned char tail[256];
        tail[0] = uint8_t(text[0] - (i + 1));
        std::memcpy(tail + 1, text + i + 2, tail[0]);
        Append(result, tail);
        std::memcpy(text, result, size_t(result[0]) + 1);
        return;
    }
}

// A run of consecutive codes, both ends included. Ascending runs add the distance from first to
// item, descending runs subtract it.
struct CodeRange {
    int32_t first;
    int32_t last;
    int16_t list;
    int16_t item;   // of the first code; the rest follow in order
};

// Codes whose texts follow one another in their list.
const CodeRange kCodeRanges[] = {
    {17, 17, kErrorCodeList, 21},
    {27, 27, kErrorCodeList, 22},
    {33, 34, kErrorCodeList, 2},
    {35, 35, kErrorCodeList, 49},
    {36, 37, kErrorCodeList, 4},
    {38, 38, kErrorCodeList, 50},
    {39, 40, kErrorCodeList, 6},
    {42, 45, kErrorCodeList, 8},
    {46, 46, kErrorCodeList, 10},
    {47, 48, kErrorCodeList, 12},
    {49, 49, kErrorCodeList, 12},
    {51, 51, kErrorCodeList, 51},
    {54, 54, kErrorCodeList, 52},
    {108, 108, kErrorCodeList, 23},
    {120, 120, kErrorCodeList, 53},
    {124, 124, kErrorCodeList, 54},
    {128, 128, kErrorCodeList, 24},
    {200, 201, kErrorCodeList, 47},
    {4100, 4101, kErrorCodeList, 25},
    {8150, 8151, kErrorCodeList, 27},
    {9750, 9758, kNetworkCodeList, 1},
    {9759, 9759, kConnectionCodeList, 10},
    {9760, 9760, kNetworkCodeList, 12},
    {9850, 9850, kComponentCodeList, 2},
    {9910, 9914, kErrorCodeList, 94},
    {9915, 9921, kErrorCodeList, 101},
    {9922, 9923, kErrorCodeList, 109},
    {9924, 9924, kErrorCodeList, 114},
    {9925, 9935, kErrorCodeList, 83},
    {9938, 9938, kErrorCodeList, 59},
    {9948, 9948, kErrorCodeList, 58},
    {9949, 9949, kErrorCodeList, 57},
    {9950, 9950, kErrorCodeList, 56},
    {9955, 9955, kErrorCodeList, 55},
    {9956, 9956, kErrorCodeList, 46},
    {9958, 9958, kErrorCodeList, 45},
    {9976, 9976, kErrorCodeList, 44},
    {9977, 9977, kErrorCodeList, 43},
    {9983, 9983, kErrorCodeList, 42},
    {9984, 9984, kErrorCodeList, 41},
    {9985, 9985, kErrorCodeList, 40},
    {9987, 9987, kErrorCodeList, 39},
    {9998, 9999, kErrorCodeList, 14},
    {10500, 10504, kErrorCodeList, 34},
    {10505, 10507, kErrorCodeList, 111},
};

// Codes whose texts run backwards in their list.
const CodeRange kDescendingRanges[] = {
    {9989, 9993, kErrorCodeList, 33},
    {9994, 9997, kErrorCodeList, 19},
};

} // namespace

// The running process's own state answers unless a delegate stands in for it.
bool NullLanguageErrorDelegate::ErrorHandlerInstalled()
{
    // Reads the state of whichever process is current at the time of the call, so the answer
    // follows a process switch.
    return CurrentProcessState()->errorHandlerInstalled != 0;
}

void NullLanguageErrorDelegate::SetHandlerErrorCode(int16_t code)
{
    CurrentProcessState()->handlerErrorCode = code;
}

bool NullLanguageErrorDelegate::ProcessAborted()
{
    return CurrentProcessState()->aborted != 0;
}

// Only the address is kept, so the delegate must outlive its use here or be taken out with
// ResetLanguageErrorDelegate before it is destroyed.
void SetLanguageErrorDelegate(LanguageErrorDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetLanguageErrorDelegate()
{
    sDelegate = &sNullDelegate;
}

void StartErrorReporting()
{
    ErrorDialogsAllowed = 1;
    // A repeated start keeps the reserve already held instead of leaking it.
    if (sMemoryReserve == nullptr)
        sMemoryReserve = NewHandleQuiet(kErrorReserveSize);
}

void StopErrorReporting()
{
    // Cleared before the reserve is freed; ShowErrorDialog tests this word before it allocates a
    // new one.
    ErrorDialogsAllowed = 0;
    if (sMemoryReserve != nullptr)
        TbDisposeHandle(sMemoryReserve);
    sMemoryReserve = nullptr;
}

// --- texts of codes ---

ErrorCodeTextPlace ErrorCodeTextItem(int16_t code)
{
    // Widened before the sign is dropped, because the absolute value of -32768 does not fit in 16
    // bits. Texts are therefore looked up without regard to sign: -34 and 34 both fall in the run
    // 33 to 34, which starts at item 2, and give item 3.
    int32_t value = std::abs(int32_t(code));
    for (const CodeRange& range : kCodeRanges)
        if (value >= range.first && value <= range.last)
            return {range.list, int16_t(range.item + (value - range.first)), false, false};
    // These runs count down from the item of the first code: 9991 is two past 9989, so it takes
    // item 33 - 2 = 31.
    for (const CodeRange& range : kDescendingRanges)
        if (value >= range.first && value <= range.last)
            return {range.list, int16_t(range.item - (value - range.first)), false, false};
    // The base itself is excluded, since 9850 has its own row in kCodeRanges. The first flag
    // returned asks for a placeholder to be filled, the second for the code to be added at the
    // end.
    if (value > kComponentCodeBase && value <= kLastComponentCode)
        return {kComponentCodeList, kComponentCodeItem, true, false};
    return {kErrorCodeList, kUnknownCodeItem, false, true};
}

void ErrorCodeText(int16_t code, unsigned char* out)
{
    ErrorCodeTextPlace place = ErrorCodeTextItem(code);
    Message(place.list, place.item, out);
    // Code 9855 puts 5 into the shared text.
    if (place.placeholder)
        ReplacePlaceholder(out, std::abs(int32_t(code)) - kComponentCodeBase);
    // Unknown codes get the general text with the code after it, with its sign as passed in.
    if (place.followedByCode)
        AppendNumber(out, code);
}

// --- the language-error path ---

void LanguageErrorMessage(int16_t code, int16_t table, const uint8_t* expected, int16_t count, unsigned char* out)
{
    out[0] = 0;
    // A token list takes over the whole message; code and table are then not looked at.
    if (expected != nullptr) {
        AppendItem(out, kExpectedTokensList, kExpectedOpenItem);
        int32_t added = 0;
        for (int16_t i = 0; i < count; ++i) {
            if (added > 0)
                AppendItem(out, kExpectedTokensList, kExpectedSeparatorItem);
            if (expected[i] != 0) {
                AppendItem(out, kTokenNameList, expected[i]);
                ++added;
            }
        }
        AppendItem(out, kExpectedTokensList, kExpectedCloseItem);
        return;
    }
    // The sign selects the list: positive codes index kLanguageErrorList directly, the others
    // index kSyntaxErrorList by their negated value. Only the latter can carry a table name.
    if (code > 0) {
        AppendItem(out, kLanguageErrorList, code);
        return;
    }
    AppendItem(out, kSyntaxErrorList, int16_t(-code));
    if (table == 0)
        return;
    unsigned char name[256];
    TableName(table, name);
    unsigned char text[256];
    // The text must be copied out before out is emptied, because the message is rebuilt into the
    // same buffer.
    std::memcpy(text, out, size_t(out[0]) + 1);
    int32_t at = 0;
    // Finds the first '^', which marks where the table name goes; later ones stay as text. In "No
    // ^ here" it is at 4, so 3 characters go before the name and 9 - 4 = 5 after it. Zero means no
    // mark, and the name is then put in front of the whole text.
    for (int32_t i = 1; i <= text[0] && at == 0; ++i)
        if (text[i] == '^')
            at = i;
    out[0] = 0;
    if (at == 0) {
        Append(out, name);
        Append(out, text);
        return;
    }
    unsigned char part[256];
    part[0] = uint8_t(at - 1);
    std::memcpy(part + 1, text + 1, size_t(at - 1));
    Append(out, part);
    Append(out, name);
    part[0] = uint8_t(text[0] - at);
    std::memcpy(part + 1, text + at + 1, part[0]);
    Append(out, part);
}

int16_t ShowRuntimeErrorAlert(int16_t code, int16_t table, Handle statement, int16_t position, const uint8_t* expected,
    int16_t count)
{
    // The first error wins: while one is stored, later calls show nothing and return it, so the
    // word must be zero before a new error can be reported here. A negative stored value is first
    // converted to the form that new codes get.
    if (LastLanguageError != 0) {
        if (LastLanguageError < 0)
            LastLanguageError = StoredForm(LastLanguageError);
        return LastLanguageError;
    }
    int16_t result = StoredForm(code);
    // With a handler installed, a process that is not interactive or dialogs turned off, the code
    // is only recorded and returned. The handler is not given the code here, unlike in Report.
    if (HandlerInstalled() || !sDelegate->ProcessInteractive() || ErrorDialogsAllowed == 0) {
        LastLanguageError = result;
        return result;
    }
    unsigned char message[256];
    LanguageErrorMessage(code, table, expected, count, message);
    if (sDelegate->ServingWebRequest()) {
        // No alert while a browser waits: the browser is told instead.
        sDelegate->KeepWebMessage(message);
        LastLanguageError = result;
        return result;
    }
    // The delegate receives the converted code and its answer replaces it, so the alert decides
    // what is finally stored and returned.
    result = sDelegate->ShowLanguageErrorAlert(message, statement, position, result);
    LastLanguageError = result;
    return result;
}

// --- the runtime error dialog ---

bool ShowErrorDialog(const unsigned char* message, const unsigned char* second, const unsigned char* third,
    int16_t code)
{
    // False tells that no dialog was shown. Report ignores it, so the code is stored all the same.
    if (sDelegate->RunningInternalDialogCode() || ProcessWasAborted())
        return false;
    if (sDelegate->ServingWebRequest()) {
        // No dialog while a browser waits: the browser is told instead.
        if (message != nullptr)
            sDelegate->KeepWebMessage(message);
        return false;
    }
    unsigned char texts[3][256];
    const unsigned char* given[3] = {message, second, third};
    // Null texts become empty strings, and the copies free the delegate from the callers' buffers
    // while the dialog is open.
    for (int i = 0; i < 3; ++i)
        std::memcpy(texts[i], given[i] != nullptr ? given[i] : kEmpty, size_t((given[i] != nullptr ? given[i] : kEmpty)[0]) + 1);
    // The pointer is cleared together with the release, so that a nested dialog or
    // StopErrorReporting cannot dispose the same handle twice.
    if (sMemoryReserve != nullptr) {
        TbDisposeHandle(sMemoryReserve);
        sMemoryReserve = nullptr;
    }
    unsigned char codeText[256];
    ErrorCodeText(code, codeText);
    bool closed = sDelegate->ShowErrorDialog(texts[0], texts[1], texts[2], codeText);
    // Tested again because other code may run while the dialog is open: a nested dialog may have
    // restored the reserve already, and StopErrorReporting may have turned reporting off.
    if (sMemoryReserve == nullptr && ErrorDialogsAllowed != 0)
        sMemoryReserve = NewHandleQuiet(kErrorReserveSize);
    return closed;
}

// --- the command reporters ---

void ReportRuntimeError(int16_t messageIndex, int16_t code)
{
    unsigned char message[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Report(code, message, kEmpty, kEmpty, /*handlerTest=*/true, &sShowingRuntimeError, code);
    // Stored after Report on each path, whether the handler took the error, the dialog was shown
    // or nothing was.
    LastLanguageError = code;
}

// Display only: no handler test, no showing word, and LastLanguageError is left alone.
void ShowErrorText(int16_t messageIndex, int16_t code)
{
    unsigned char message[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Report(code, message, kEmpty, kEmpty, /*handlerTest=*/false, nullptr, code);
}

void ReportVariableSetError(int16_t messageIndex, int16_t code)
{
    ShowErrorText(messageIndex, code);
    // Stores a fixed marker rather than the code, which appears only in the dialog.
    LastLanguageError = kLanguageErrorReported;
}

void ShowErrorWithText(int16_t messageIndex, int16_t code, const unsigned char* text)
{
    unsigned char message[256];
    unsigned char second[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Message(kDetailPrefixList, kTextPrefixItem, second);
    // The prefix length is added because Append's limit covers the whole string: after a
    // 10-character prefix the limit is 90, which leaves 80 for the text.
    Append(second, text != nullptr ? text : kEmpty, second[0] + kMaxDetail);
    Report(code, message, second, kEmpty, /*handlerTest=*/false, nullptr, code);
}

void ShowErrorWithNumber(int16_t messageIndex, int16_t code, int32_t number)
{
    unsigned char message[256];
    unsigned char second[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Message(kDetailPrefixList, kNumberPrefixItem, second);
    AppendNumber(second, number);
    Report(code, message, second, kEmpty, /*handlerTest=*/false, nullptr, code);
}

void ReportErrorWithText(int16_t messageIndex, int16_t code, const unsigned char* text)
{
    unsigned char message[256];
    unsigned char second[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Message(kDetailPrefixList, kTextPrefixItem, second);
    Append(second, text != nullptr ? text : kEmpty);
    Report(code, message, second, kEmpty, /*handlerTest=*/true, nullptr, code);
    LastLanguageError = code;
}

void ReportRuntimeErrorText(int16_t messageIndex, int16_t code, const unsigned char* second)
{
    unsigned char message[256];
    Message(kRuntimeMessageList, messageIndex, message);
    Report(code, message, second != nullptr ? second : kEmpty, kEmpty, /*handlerTest=*/true,
        &sShowingRuntimeErrorText, code);
    LastLanguageError = code;
}

void ReportErrorWithDetail(int16_t messageIndex, int16_t code, int16_t table, int32_t record)
{
    if (messageIndex == kRecordLoadMessage && MessageSubstitutionFlag != 0)
        messageIndex = kRecordLoadSubstitute;
    unsigned char message[256];
    unsigned char second[256];
    Message(kRuntimeMessageList, messageIndex, message);
    TableDetail(table, record, /*withRecord=*/true, second);
    // Only 9999 changes sign, and only in what is stored: the dialog shows 9999 while both the
    // handler and LastLanguageError get -9999.
    int16_t stored = code == kRecordDetailCode ? int16_t(-kRecordDetailCode) : code;
    Report(code, message, second, kEmpty, /*handlerTest=*/true, nullptr, stored);
    LastLanguageError = stored;
}

void ReportErrorWithDetailNote(int16_t messageIndex, int16_t code, int16_t table, int32_t record)
{
    // Unlike ReportErrorWithDetail, the substitute message also drops the record number and the
    // note, and 9999 is stored with its sign unchanged.
    bool substituted = messageIndex == kRecordLoadMessage && MessageSubstitutionFlag != 0;
    unsigned char message[256];
    unsigned char second[256];
    unsigned char third[256] = {0};
    Message(kRuntimeMessageList, substituted ? kRecordLoadSubstitute : messageIndex, message);
    TableDetail(table, record, /*withRecord=*/!substituted, second);
    if (!substituted)
        Message(kErrorNoteList, kNoteItem, third);
    // Put back after Report, so that toolbox calls made while the dialog is up do not replace the
    // error that the caller may still want to read.
    int16_t savedToolboxError = LastToolboxError;
    Report(code, message, second, third, /*handlerTest=*/true, nullptr, code);
    LastToolboxError = savedToolboxError;
    LastLanguageError = code;
}

void ReportXmlCommandError(int16_t messageIndex, int16_t code, const unsigned char* text)
{
    // The code goes to the handler and the dialog only; LastLanguageError keeps its value.
    unsigned char message[256];
    Message(kXmlMessageList, messageIndex, message);
    Report(code, message, text != nullptr ? text : kEmpty, kEmpty, /*handlerTest=*/true, &sShowingXmlError, code);
}

// The handler gets the negated code, while the dialog and LastLanguageError get it as passed: for
// 54 the handler sees -54.
void ReportErrorMessage(int16_t code, const unsigned char* message)
{
    Report(code, message != nullptr ? message : kEmpty, kEmpty, kEmpty, /*handlerTest=*/true, &sShowingErrorMessage,
        int16_t(-code));
    LastLanguageError = code;
}

// Works as ReportErrorMessage does but has its own showing word, so an open dialog of one does not
// silence the other.
void ReportErrorMessageOrEmpty(int16_t code, const unsigned char* message)
{
    Report(code, message != nullptr ? message : kEmpty, kEmpty, kEmpty, /*handlerTest=*/true,
        &sShowingErrorMessageOrEmpty, int16_t(-code));
    LastLanguageError = code;
}

// The caller supplies the showing word, which must stay valid until the dialog closes; with null,
// nothing keeps a second dialog from opening during the first.
void ReportErrorTexts(int16_t code, const unsigned char* message, const unsigned char* second,
    const unsigned char* third, int16_t* showing)
{
    Report(code, message != nullptr ? message : kEmpty, second != nullptr ? second : kEmpty,
        third != nullptr ? third : kEmpty, /*handlerTest=*/true, showing, code);
    LastLanguageError = code;
}

bool IsErrorHandlerInstalled()
{
    return HandlerInstalled();
}
