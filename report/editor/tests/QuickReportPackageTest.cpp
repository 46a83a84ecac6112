// The quick report package's entry: made by the start selectors and
// destroyed by the stop ones; an area initialisation makes a builder area
// only without a status word and with a create count, its reference goes
// into the area's private data and the area commands' registry knows it;
// the area's end releases it; selectors other than the area's are ignored.
#include "report/editor/QuickReportPackage.h"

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
