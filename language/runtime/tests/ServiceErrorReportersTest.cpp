#include "language/runtime/ServiceErrorReporters.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "framework/core/StringLists.h"
#include "framework/files/tests/ResourceFileTestSupport.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ServiceErrorReportersTest_local {

namespace {

// A Pascal string's characters.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
}

// "prefix1" to "prefixN": each item of a test list says its own number.
std::vector<std::string> Items(const std::string& prefix, int count)
{
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i)
        items.push_back(prefix + std::to_string(i));
    return items;
}

// What the reporters showed, and how the test's hooks answer them.
struct Shown {
    // Each error dialog's three texts: the title, the message, the detail.
    std::vector<std::vector<std::string>> dialogs;
    // Each compiled-code message's three texts: the method, the message, the line.
    std::vector<std::vector<std::string>> compiled;
    // Each notice window's text.
    std::vector<std::string> notices;
    // Whether a method has installed an error handler, and the code it was given.
    bool handler = false;
    int16_t handlerCode = 0;
    // Whether a compiled method has run: its position is then "Method",
    // line 33.
    bool known = true;
    // Run while an error dialog is up.
    void (*duringDialog)() = nullptr;
};
Shown* sShown = nullptr;

// The error dialogs, recorded instead of shown, and the handler.
class RecordedErrors final : public NullLanguageErrorDelegate {
public:
    bool ErrorHandlerInstalled() override { return sShown->handler; }
    void SetHandlerErrorCode(int16_t code) override { sShown->handlerCode = code; }
    bool ShowErrorDialog(const unsigned char* message, const unsigned char* second, const unsigned char* third,
        const unsigned char*) override
    {
        sShown->dialogs.push_back({Text(message), Text(second), Text(third)});
        if (sShown->duringDialog != nullptr)
            sShown->duringDialog();
        return true;
    }
};

// The compiled-code messages and notices, recorded instead of drawn.
class RecordedNotices final : public NoticeWindowDelegate {
public:
    void ShowCompiledMessage(const unsigned char* a, const unsigned char* b, const unsigned char* c) override
    {
        sShown->compiled.push_back({Text(a), Text(b), Text(c)});
    }
    bool CompiledPosition(unsigned char* name, int16_t* line) override
    {
        if (!sShown->known)
            return false;
        // As the structure stores it: bit 7 of the length set.
        std::string stored = "Method";
        name[0] = uint8_t(0x80 | stored.size());
        std::memcpy(name + 1, stored.data(), stored.size());
        *line = 33;
        return true;
    }
    void* OpenNotice(const unsigned char* text) override
    {
        sShown->notices.push_back(Text(text));
        return sShown;
    }
};

// The web server's list of start notices.
constexpr int16_t kWebNoticeList = 90;

// The reporters' string lists come from a small resource file of the
// test's own, each item saying its list and number; what they show is
// recorded instead of drawn.
class ServiceErrorReportersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-error-reporters-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        constexpr uint32_t kList = FourCC("STR#");
        WriteTestResourceFile(fFolder + "/lists", {
            {kList, kOdbcMessageList, "", TestStringList(10, Items("odbc ", 10))},
            {kList, kSoapMessageList, "", TestStringList(3, Items("soap ", 3))},
            {kList, kCompiledNoNameList, "", TestStringList(1, {"no method"})},
            {kList, kCompiledMessageList, "", TestStringList(12, Items("compiled ", 12))},
            {kList, kWebNoticeList, "", TestStringList(kNoticeFirstItem, Items("web ", kNoticeFirstItem))},
        });
        fSaved = TbCurResFile();
        fFile = TbOpenResFile((fFolder + "/lists").c_str());
        ASSERT_NE(fFile, -1);
        ForgetStringListCache();
        sShown = &fShown;
        SetLanguageErrorDelegate(fErrors);
        SetNoticeWindowDelegate(fNotices);
        StartErrorReporting();
        LastLanguageError = 0;
        TbResetBeepCount();
    }
    void TearDown() override
    {
        StopErrorReporting();
        ResetNoticeWindowDelegate();
        ResetLanguageErrorDelegate();
        TbCloseResFile(fFile);
        if (fSaved != -1)
            TbUseResFile(fSaved);
        ForgetStringListCache();
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
        ASSERT_FALSE(error) << fFolder << ": " << error.message();
        LastLanguageError = 0;
        sShown = nullptr;
    }
    std::string fFolder;
    int16_t fSaved = -1;
    int16_t fFile = -1;
    Shown fShown;
    RecordedNotices fNotices;
    RecordedErrors fErrors;
};

TEST_F(ServiceErrorReportersTest, OdbcDriverErrorShowsTheDriverTexts)
{
    OwnedHandle message(TestHandleOf("[driver] connection refused"));
    ReportOdbcError(9900, message.Get(), "08001", 10061);
    ASSERT_EQ(fShown.dialogs.size(), 1u);
    EXPECT_EQ(fShown.dialogs[0][0], "ODBC error");
    EXPECT_EQ(fShown.dialogs[0][1], "[driver] connection refused");
    EXPECT_EQ(fShown.dialogs[0][2], "SQLState : 08001\r\nNative Error : 10061");
    EXPECT_EQ(LastLanguageError, 9900);
}

// 9902 to 9911 show item code - 9901 of the ODBC list and leave it in the
// message handle; the codes around them show the title alone.
TEST_F(ServiceErrorReportersTest, ListedOdbcErrorsShowTheirListItemAndLeaveItInTheHandle)
{
    struct Case {
        int16_t code;
        const char* second;
        const char* handle;
    };
    const Case cases[] = {
        {9902, "odbc 1", "odbc 1"},
        {9905, "odbc 4", "odbc 4"},
        {9911, "odbc 10", "odbc 10"},
        {9901, "", "unchanged"},
        {9912, "", "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fShown.dialogs.clear();
        OwnedHandle message(TestHandleOf("unchanged"));
        ReportOdbcError(c.code, message.Get(), nullptr, 0);
        ASSERT_EQ(fShown.dialogs.size(), 1u);
        EXPECT_EQ(fShown.dialogs[0][0], "KQ ODBC error");
        EXPECT_EQ(fShown.dialogs[0][1], c.second);
        EXPECT_EQ(fShown.dialogs[0][2], "");
        EXPECT_EQ(TestBytesOf(message.Get()), c.handle);
        EXPECT_EQ(LastLanguageError, c.code);
    }
}

TEST_F(ServiceErrorReportersTest, AnInstalledHandlerGetsTheCodeAndNothingIsShown)
{
    fShown.handler = true;
    ReportOdbcError(9903, nullptr, nullptr, 0);
    ReportXsltError(1, nullptr, 0, 0);
    EXPECT_TRUE(fShown.dialogs.empty());
    EXPECT_EQ(fShown.handlerCode, kXsltError);
    EXPECT_EQ(LastLanguageError, kXsltError);
}

TEST_F(ServiceErrorReportersTest, AnXsltErrorShowsItsMessageCutAndItsPositionWhenKnown)
{
    LastLanguageError = 0;
    ReportXsltError(0, nullptr, 4, 5);
    EXPECT_TRUE(fShown.dialogs.empty());
    EXPECT_EQ(LastLanguageError, 0);

    OwnedHandle message(TestHandleOf(std::string(100, 'm')));
    ReportXsltError(1, message.Get(), 0, 9);
    ASSERT_EQ(fShown.dialogs.size(), 1u);
    EXPECT_EQ(fShown.dialogs[0][0], "XSLT Error");
    EXPECT_EQ(fShown.dialogs[0][1], std::string(80, 'm'));
    EXPECT_EQ(fShown.dialogs[0][2], "");   // no position: the dialog without a detail
    EXPECT_EQ(LastLanguageError, kXsltError);

    ReportXsltError(1, nullptr, 12, 7);
    ASSERT_EQ(fShown.dialogs.size(), 2u);
    EXPECT_EQ(fShown.dialogs[1][2], "Line : 12, Column : 7");
}

TEST_F(ServiceErrorReportersTest, AReportWhileAnErrorDialogIsUpShowsNothing)
{
    fShown.duringDialog = [] { ReportOdbcError(9904, nullptr, nullptr, 0); };
    ReportOdbcError(9903, nullptr, nullptr, 0);
    EXPECT_EQ(fShown.dialogs.size(), 1u);
}

// The handle gets the list item and the server's detail in full; the
// dialog shows them cut to a Pascal string.
TEST_F(ServiceErrorReportersTest, ASoapErrorJoinsItsListItemAndTheServersDetail)
{
    OwnedHandle text(TbNewHandle(0));
    std::string detail = "server said no";
    ReportSoapClientError(2, 9911, detail.data(), int32_t(detail.size()), text.Get());
    EXPECT_EQ(TestBytesOf(text.Get()), "soap 2 : server said no");
    EXPECT_EQ(TbGetHandleState(text.Get()) & 0x80, 0);
    ASSERT_EQ(fShown.dialogs.size(), 1u);
    EXPECT_EQ(fShown.dialogs[0][0], "soap 2");
    EXPECT_EQ(fShown.dialogs[0][1], "soap 2 : server said no");
    EXPECT_EQ(LastLanguageError, 9911);

    std::string longDetail(400, 'd');
    ReportSoapClientError(1, 9911, longDetail.data(), int32_t(longDetail.size()), text.Get());
    EXPECT_EQ(TbGetHandleSize(text.Get()), int32_t(std::string("soap 1 : ").size() + 400));
    EXPECT_EQ(fShown.dialogs[1][1].size(), 255u);
}

TEST_F(ServiceErrorReportersTest, CompiledCodeMessagesNameTheMethodAndLineAndSetTheErrorUnlessAWarning)
{
    LastLanguageError = 7;
    unsigned char name[] = "\x04Name";
    ShowCompiledCodeError(-4, name, 12);
    EXPECT_EQ(LastLanguageError, 7);   // a warning
    ShowCompiledCodeError(11, nullptr, 0);
    EXPECT_EQ(LastLanguageError, -20011);
    ASSERT_EQ(fShown.compiled.size(), 2u);
    EXPECT_EQ(fShown.compiled[0], (std::vector<std::string>{"Name", "compiled 4", "12"}));
    EXPECT_EQ(fShown.compiled[1], (std::vector<std::string>{"no method", "compiled 11", ""}));

    ReportCompiledErrorHere(3);
    ASSERT_EQ(fShown.compiled.size(), 3u);
    EXPECT_EQ(fShown.compiled[2], (std::vector<std::string>{"Method", "compiled 3", "33"}));

    // Shown whatever the handler says, but not for an aborted process.
    fShown.handler = true;
    ShowCompiledCodeError(2, nullptr, 0);
    EXPECT_EQ(fShown.compiled.size(), 4u);
    CurrentProcessState()->aborted = 1;
    ShowCompiledCodeError(2, nullptr, 0);
    CurrentProcessState()->aborted = 0;
    EXPECT_EQ(fShown.compiled.size(), 4u);
    EXPECT_EQ(LastLanguageError, -20002);
}

// The web server's start notices are the list's last item and the one two
// before it.
TEST_F(ServiceErrorReportersTest, NoticeWindowsShowOneOfTheListsTwoNoticesOrAGivenTextWithABeep)
{
    EXPECT_EQ(ShowListNotice(kWebNoticeList, 0, true), nullptr);
    EXPECT_TRUE(fShown.notices.empty());
    EXPECT_NE(ShowListNotice(kWebNoticeList, 1, true), nullptr);
    EXPECT_NE(ShowListNotice(kWebNoticeList, 1, false), nullptr);
    EXPECT_EQ(fShown.notices, (std::vector<std::string>{"web 69", "web 67"}));
    EXPECT_EQ(TbBeepCount(), 0);
    EXPECT_EQ(ShowListNotice(kWebNoticeList + 1, 1, true), nullptr);   // no such list: nothing opens
    unsigned char text[] = "\x05hello";
    EXPECT_NE(OpenNoticeWindow(text, true), nullptr);
    EXPECT_EQ(TbBeepCount(), 1);
}

} // namespace

} // namespace ServiceErrorReportersTest_local
