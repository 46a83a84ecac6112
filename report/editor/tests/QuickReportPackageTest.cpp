// The quick report package's entry: made by the start selectors and
// destroyed by the stop ones; an area initialisation makes a builder area
// only without a status word and with a create count, its reference goes
// into the area's private data and the area commands' registry knows it;
// the area's end releases it; selectors other than the area's are ignored.
// The package stopping with areas still open warns in the message alert,
// which shows although the program suppresses alerts, and the suppression
// is back afterwards; without open areas it stops silently.
#include "report/editor/QuickReportPackage.h"

#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbResources.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct AreaCase {
    const char* what;
    int32_t status;
    int16_t createCount;
    bool made;
};

class QuickReportPackageTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (fData != nullptr)
            QuickReportPackageEntry(kPackageSelectorStop, nullptr, &fData);
    }

    void Send(int16_t code, int32_t* privateData, int32_t message = 0, int16_t modifiers = 1, int32_t selector = 1)
    {
        AreaEventRecord event;
        event.what = code;
        event.message = message;
        event.when = 3;   // the form's table
        event.modifiers = modifiers;
        QuickReportAreaCall call;
        call.event = &event;
        call.rect = {0, 0, 100, 300};
        call.privateData = privateData;
        QuickReportPackageEntry(selector, &call, &fData);
    }

    void* fData = nullptr;
};

TEST_F(QuickReportPackageTest, StartAndStopMakeAndDestroyThePackage)
{
    QuickReportPackageEntry(kPackageSelectorArea, nullptr, &fData);
    EXPECT_EQ(fData, nullptr) << "no package before the start";
    QuickReportPackageEntry(kPackageSelectorInit, nullptr, &fData);
    ASSERT_NE(fData, nullptr);
    EXPECT_EQ(fData, QuickReportPackage());
    QuickReportPackageEntry(kPackageSelectorContextOpened, nullptr, &fData);
    EXPECT_EQ(QuickReportPackage()->OpenContexts(), 1);
    QuickReportPackageEntry(kPackageSelectorContextClosed, nullptr, &fData);
    EXPECT_EQ(QuickReportPackage()->OpenContexts(), 0);
    QuickReportPackageEntry(kPackageSelectorDeinit, nullptr, &fData);
    EXPECT_EQ(fData, nullptr);
    EXPECT_EQ(QuickReportPackage(), nullptr);
}

TEST_F(QuickReportPackageTest, AnAreaLivesFromItsInitialisationToItsEnd)
{
    QuickReportPackageEntry(kPackageSelectorStart, nullptr, &fData);
    const AreaCase cases[] = {
        {"a status word", 5, 1, false},
        {"no create count", 0, 0, false},
        {"an area to make", 0, 1, true},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t privateData = 0;
        Send(16, &privateData, c.status, c.createCount);
        EXPECT_EQ(privateData != 0, c.made);
        EXPECT_EQ(QuickReportPackage()->AreaCount(), c.made ? 1u : 0u);
        // Another selector than the area's reaches no area.
        Send(17, &privateData, 0, 0, /*selector=*/2);
        EXPECT_EQ(QuickReportPackage()->AreaCount(), c.made ? 1u : 0u);
        Send(17, &privateData);
        EXPECT_EQ(privateData, 0);
        EXPECT_EQ(QuickReportPackage()->AreaCount(), 0u);
    }
}

} // namespace

namespace {

int32_t sMessages = 0;
int16_t sSuppressionSeen = -1;
std::string sMessage;

} // namespace

TEST_F(QuickReportPackageTest, StoppingWithAreasStillOpenWarnsInTheMessageAlert)
{
    const AlertHooks before = CurrentAlertHooks();
    AlertHooks hooks{};
    hooks.showMessage = [](const unsigned char* message, void*) {
        sMessage.assign(reinterpret_cast<const char*>(message + 1), message[0]);
        ++sMessages;
        sSuppressionSeen = AlertSuppressionWord();
    };
    SetAlertHooks(hooks);
    AlertSuppressionWord() = 1;
    // The warning's text is the program's.
    const int16_t saved = TbCurResFile();
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(program, -1) << KQ_PROGRAM_RESOURCE_FILE;
    const struct {
        const char* what;
        bool areaOpen;
        int32_t messages;
    } cases[] = {
        {"no area open", false, 0},
        {"an area still open", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sMessages = 0;
        sSuppressionSeen = -1;
        QuickReportPackageEntry(kPackageSelectorStart, nullptr, &fData);
        int32_t privateData = 0;
        if (c.areaOpen)
            Send(16, &privateData);
        QuickReportPackageEntry(kPackageSelectorStop, nullptr, &fData);
        EXPECT_EQ(fData, nullptr);
        EXPECT_EQ(sMessages, c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(sSuppressionSeen, 0) << "the alert shows whatever the suppression";
            EXPECT_EQ(sMessage,
                "Quick report areas are still open: the reports they show are lost unless they were saved.");
        }
        EXPECT_EQ(AlertSuppressionWord(), 1) << "the suppression is back";
    }
    AlertSuppressionWord() = 0;
    SetAlertHooks(before);
    TbCloseResFile(program);
    TbUseResFile(saved);
}
