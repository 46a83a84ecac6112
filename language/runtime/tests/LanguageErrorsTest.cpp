/*
 * Checks how the runtime's error reporters choose between showing a dialog, passing a code to an
 * installed handler and staying silent, and what they leave in LastLanguageError. A delegate
 * answers the reporters' questions from a FakeProcess and records there what it is asked to show,
 * so a test sets the flags, calls a reporter and reads the records back. The delegate reaches the
 * FakeProcess through sProcess, which the fixture sets before reporting starts. The last tests
 * look up texts by error code and check the runtime's start-up and shutdown.
 */
#include "language/runtime/LanguageErrors.h"

#include "language/runtime/LanguageRuntime.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LanguageErrorsTest_local {

namespace {

// The running process and the windows as the reporters see them. No string
// list is open here, so every list item reads as empty: the texts the
// dialogs receive are the parts the reporters add themselves.
struct FakeProcess {
    bool handler = false;
    bool interactive = true;
    bool aborted = false;
    bool web = false;
    bool internalDialog = false;
    int16_t handlerCode = 0;
    int alerts = 0;
    int16_t alertResult = -1;   // -1: hand back the result given
    bool pressEdit = false;
    std::vector<std::string> dialogs;   // second texts of the dialogs shown
    std::vector<std::string> thirds;
    // A plain function pointer, so the lambdas stored here can capture nothing and reach the
    // running test through sProcess or globals.
    void (*duringDialog)() = nullptr;
    size_t heapDuringDialog = 0;
};
// Points at the fixture's fProcess from SetUp to TearDown. The delegate reads it without a null
// check, so no reporter may call the delegate outside that span.
FakeProcess* sProcess = nullptr;

std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
}

// The test's process and what it was shown.
class TestProcessErrors final : public LanguageErrorDelegate {
public:
    bool ErrorHandlerInstalled() override { return sProcess->handler; }
    void SetHandlerErrorCode(int16_t code) override { sProcess->handlerCode = code; }
    bool ProcessAborted() override { return sProcess->aborted; }
    bool ProcessInteractive() override { return sProcess->interactive; }
    bool ServingWebRequest() override { return sProcess->web; }
    bool RunningInternalDialogCode() override { return sProcess->internalDialog; }
    int16_t ShowLanguageErrorAlert(const unsigned char*, Handle, int16_t, int16_t result) override
    {
        ++sProcess->alerts;
        if (sProcess->pressEdit) {
            EditRequestFlag = 1;
            return result;
        }
        return sProcess->alertResult < 0 ? result : sProcess->alertResult;
    }
    bool ShowErrorDialog(const unsigned char*, const unsigned char* second, const unsigned char* third,
        const unsigned char*) override
    {
        sProcess->dialogs.push_back(Text(second));
        sProcess->thirds.push_back(Text(third));
        // Sampled before the callback runs, so that what the callback allocates does not count.
        sProcess->heapDuringDialog = TbHeapUsed();
        if (sProcess->duringDialog != nullptr)
            sProcess->duringDialog();
        return true;
    }
    void TableName(int16_t table, unsigned char* name) override
    {
        std::string text = table == 3 ? "Invoices" : "";
        name[0] = uint8_t(text.size());
        std::copy(text.begin(), text.end(), name + 1);
    }
};

void Install()
{
    static TestProcessErrors errors;
    SetLanguageErrorDelegate(errors);
}

class LanguageErrorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sProcess = &fProcess;
        Install();
        LastLanguageError = 0;
        EditRequestFlag = 0;
        // One test leaves this flag at 1 and TearDown does not touch it, so the next test relies
        // on this line.
        MessageSubstitutionFlag = 0;
        StartErrorReporting();
    }
    void TearDown() override
    {
        StopErrorReporting();
        ResetLanguageErrorDelegate();
        LastLanguageError = 0;
        EditRequestFlag = 0;
        sProcess = nullptr;
    }
    FakeProcess fProcess;
};

TEST_F(LanguageErrorsTest, APendingErrorIsKeptAndTheAlertNotShown)
{
    // A negative pending code n is turned into 1000 - n, here 1000 + 5 = 1005, and the new code 7
    // is dropped.
    LastLanguageError = -5;
    EXPECT_EQ(ShowRuntimeErrorAlert(7, 0, nullptr, -1, nullptr, 0), 1005);
    EXPECT_EQ(LastLanguageError, 1005);
    EXPECT_EQ(fProcess.alerts, 0);
}

TEST_F(LanguageErrorsTest, TheAlertsButtonsDecideWhatIsLeft)
{
    fProcess.alertResult = 0;   // Continue
    EXPECT_EQ(ShowRuntimeErrorAlert(-12, 0, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(fProcess.alerts, 1);
    EXPECT_EQ(LastLanguageError, 0);

    fProcess.alertResult = -1;
    fProcess.pressEdit = true;
    EXPECT_EQ(ShowRuntimeErrorAlert(-12, 0, nullptr, -1, nullptr, 0), 1012);
    EXPECT_EQ(EditRequestFlag, 1);
    LastLanguageError = 0;

    fProcess.pressEdit = false;
    // Zero and positive codes are not moved by 1000: 0 stays 0 and 9 stays 9.
    EXPECT_EQ(ShowRuntimeErrorAlert(0, 0, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(ShowRuntimeErrorAlert(9, 0, nullptr, -1, nullptr, 0), 9);
}

TEST_F(LanguageErrorsTest, TheAlertStaysHiddenWhereNobodyCanAnswerIt)
{
    struct Case {
        const char* what;
        bool handler, interactive, web, allowed;
    };
    const Case cases[] = {
        {"an error handler", true, true, false, true},
        {"a process that is not interactive", false, false, false, true},
        {"a web request", false, true, true, true},
        {"before the start-up", false, true, false, false},
    };
    for (const Case& c : cases) {
        fProcess.handler = c.handler;
        fProcess.interactive = c.interactive;
        fProcess.web = c.web;
        ErrorDialogsAllowed = c.allowed ? 1 : 0;
        // Cleared for each case, as a code left by the case before would count as pending and hide
        // the alert by itself.
        LastLanguageError = 0;
        EXPECT_EQ(ShowRuntimeErrorAlert(-3, 0, nullptr, -1, nullptr, 0), 1003) << c.what;
        EXPECT_EQ(fProcess.alerts, 0) << c.what;
    }
}

TEST_F(LanguageErrorsTest, AnErrorHandlerReceivesTheCodeInsteadOfADialog)
{
    fProcess.handler = true;
    ReportRuntimeError(15, -43);
    EXPECT_TRUE(fProcess.dialogs.empty());
    EXPECT_EQ(fProcess.handlerCode, -43);
    EXPECT_EQ(LastLanguageError, -43);

    // Here the two codes differ in sign: the handler gets -12 while LastLanguageError keeps 12.
    ReportErrorMessage(12, nullptr);
    EXPECT_EQ(fProcess.handlerCode, -12);
    EXPECT_EQ(LastLanguageError, 12);
}

// Each row's second text shows what its reporter adds itself: for table 3 and record 12 the name
// and number join to Invoices12, while record -1 adds no number. Detail 9999 is stored as -9999.
TEST_F(LanguageErrorsTest, ReportersStoreTheCodesTheirRowsName)
{
    struct Case {
        const char* what;
        void (*report)();
        int16_t stored;
        std::string second;
    };
    const Case cases[] = {
        {"runtime error", [] { ReportRuntimeError(3, -36); }, -36, ""},
        {"plain text", [] { ShowErrorText(3, -36); }, 77, ""},
        {"variable set", [] { ReportVariableSetError(3, -36); }, kLanguageErrorReported, ""},
        {"with a number", [] { ShowErrorWithNumber(3, -36, 42); }, 77, "42"},
        {"with a text", [] { ShowErrorWithText(3, -36, reinterpret_cast<const unsigned char*>("\x03" "abc")); }, 77,
            "abc"},
        {"detail 9999", [] { ReportErrorWithDetail(22, 9999, 3, 12); }, -9999, "Invoices12"},
        {"detail without record", [] { ReportErrorWithDetail(22, -1, 3, -1); }, -1, "Invoices"},
        {"xml", [] { ReportXmlCommandError(2, -5, nullptr); }, 77, ""},
        {"message", [] { ReportErrorMessageOrEmpty(8, nullptr); }, 8, ""},
    };
    for (const Case& c : cases) {
        fProcess.dialogs.clear();
        // A marker that no reporter in the table is given: where 77 is expected, the reporter
        // shows its dialog and leaves LastLanguageError alone.
        LastLanguageError = 77;
        c.report();
        EXPECT_EQ(LastLanguageError, c.stored) << c.what;
        ASSERT_EQ(fProcess.dialogs.size(), 1u) << c.what;
        EXPECT_EQ(fProcess.dialogs[0], c.second) << c.what;
    }
}

TEST_F(LanguageErrorsTest, TheDetailNoteKeepsTheToolboxErrorAndAddsNoRecordUnderSubstitution)
{
    LastToolboxError = -39;
    // Stands for toolbox calls made while the dialog is up; the reporter has to put -39 back after
    // them.
    fProcess.duringDialog = [] { LastToolboxError = -108; };
    ReportErrorWithDetailNote(22, -4, 3, 8);
    EXPECT_EQ(LastToolboxError, -39);
    EXPECT_EQ(fProcess.dialogs.back(), "Invoices8");
    MessageSubstitutionFlag = 1;
    ReportErrorWithDetailNote(22, -4, 3, 8);
    EXPECT_EQ(fProcess.dialogs.back(), "Invoices");
    LastToolboxError = 0;
}

TEST_F(LanguageErrorsTest, AReporterDoesNotNestItsDialog)
{
    fProcess.duringDialog = [] { ReportRuntimeError(5, -2); };
    ReportRuntimeError(4, -1);
    EXPECT_EQ(fProcess.dialogs.size(), 1u);
    EXPECT_EQ(LastLanguageError, -1);   // the outer report stores last

    // A handler installed while the dialog was up receives the code.
    fProcess.dialogs.clear();
    // No handler exists when the report starts, so the dialog is shown; the reporter must ask
    // again afterwards for -7 to reach the handler.
    fProcess.duringDialog = [] { sProcess->handler = true; };
    ReportRuntimeError(4, -7);
    EXPECT_EQ(fProcess.dialogs.size(), 1u);
    EXPECT_EQ(fProcess.handlerCode, -7);
}

TEST_F(LanguageErrorsTest, NothingIsShownWhereNobodyCanAnswer)
{
    // One flag at a time, so each is enough to suppress the dialog on its own; the code is stored
    // all the same.
    for (bool* flag : {&fProcess.aborted, &fProcess.web, &fProcess.internalDialog}) {
        *flag = true;
        ReportRuntimeError(1, -1);
        *flag = false;
    }
    EXPECT_TRUE(fProcess.dialogs.empty());
    EXPECT_EQ(LastLanguageError, -1);
    StopErrorReporting();
    ReportRuntimeError(1, -2);
    EXPECT_TRUE(fProcess.dialogs.empty());
    EXPECT_EQ(LastLanguageError, -2);
}

TEST_F(LanguageErrorsTest, TheMemoryReserveIsFreedWhileTheDialogIsUp)
{
    // Taken after SetUp has started reporting, so the reserve is already part of this figure.
    size_t before = TbHeapUsed();
    ReportRuntimeError(1, -1);
    // Adding on the left side avoids a subtraction that could wrap below zero in size_t. The
    // equality after it shows that the reserve is taken again once the dialog closes.
    EXPECT_LE(fProcess.heapDuringDialog + size_t(kErrorReserveSize), before);
    EXPECT_EQ(TbHeapUsed(), before);
}

TEST_F(LanguageErrorsTest, TheMessageNamesTheTable)
{
    unsigned char message[256];
    LanguageErrorMessage(-4, 3, nullptr, 0, message);
    EXPECT_EQ(Text(message), "Invoices");
    LanguageErrorMessage(-4, 0, nullptr, 0, message);
    EXPECT_EQ(Text(message), "");
}

// The sign does not matter for 43 and -43, which share item 9 of list 90. Codes without an entry
// of their own, such as 5, fall back to item 1 with the code written after it; -32768 is a case of
// its own because its positive value does not fit an int16_t.
TEST(ErrorCodeTextTest, CodesFindTheirTexts)
{
    struct Case {
        int16_t code;
        int16_t list;
        int16_t item;
        bool placeholder;
        bool followedByCode;
    };
    const Case cases[] = {
        {-43, 90, 9, false, false},
        {43, 90, 9, false, false},
        {46, 90, 10, false, false},
        {49, 90, 12, false, false},
        {9760, 196, 12, false, false},
        {9759, 600, 10, false, false},
        {9750, 196, 1, false, false},
        {9758, 196, 9, false, false},
        {-9851, 14903, 3, true, false},
        {9850, 14903, 2, false, false},
        {9989, 90, 33, false, false},
        {9993, 90, 29, false, false},
        {9994, 90, 19, false, false},
        {9997, 90, 16, false, false},
        {9999, 90, 15, false, false},
        {10507, 90, 113, false, false},
        {5, 90, 1, false, true},
        {-32768, 90, 1, false, true},
    };
    for (const Case& c : cases) {
        ErrorCodeTextPlace place = ErrorCodeTextItem(c.code);
        EXPECT_EQ(place.list, c.list) << c.code;
        EXPECT_EQ(place.item, c.item) << c.code;
        EXPECT_EQ(place.placeholder, c.placeholder) << c.code;
        EXPECT_EQ(place.followedByCode, c.followedByCode) << c.code;
    }
    unsigned char text[256];
    // The list item reads as empty, so only the appended code 5 is left; -120 has no code appended
    // and gives an empty text.
    ErrorCodeText(5, text);
    EXPECT_EQ(Text(text), "5");
    ErrorCodeText(-120, text);
    EXPECT_EQ(Text(text), "");
}

} // namespace

namespace {

TEST(LanguageRuntimeTest, StartUpAllowsDialogsAndResetsTheTolerance)
{
    ComparisonTolerance = 0.001;
    LanguageRuntimeStartup();
    EXPECT_EQ(ErrorDialogsAllowed, 1);
    EXPECT_EQ(ComparisonTolerance, kDefaultComparisonTolerance);
    EXPECT_NE(CurrentValueCellHooks().clearValue, nullptr);
    LanguageRuntimeShutdown();
    EXPECT_EQ(ErrorDialogsAllowed, 0);
    // Empties the value hooks found set above, so they do not stay for later tests.
    SetValueCellHooks({});
}

} // namespace

} // namespace LanguageErrorsTest_local
