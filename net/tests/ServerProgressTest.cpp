// The progress dial's entry points and the stop flag they share with the
// server progress exchange (the exchange itself crosses a real kqserver in
// the database layer's tests).
#include "net/ServerProgress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DialLog {
    std::vector<int16_t> opened;
    std::vector<std::pair<int32_t, int32_t>> updates;
    int32_t closed = 0;
    bool goOn = true;
};

class ServerProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        ProgressDialHooks hooks;
        hooks.open = [](const unsigned char*, int16_t kind, int16_t, int16_t, void* context) {
            static_cast<DialLog*>(context)->opened.push_back(kind);
        };
        hooks.update = [](int32_t value, int32_t maximum, int16_t, void* context) {
            auto* log = static_cast<DialLog*>(context);
            log->updates.emplace_back(value, maximum);
            return log->goOn;
        };
        hooks.close = [](void* context) { ++static_cast<DialLog*>(context)->closed; };
        hooks.context = &fLog;
        SetProgressDialHooks(hooks);
        SetServerStopFlag(false);
    }
    void TearDown() override
    {
        SetProgressDialHooks({});
        SetServerStopFlag(false);
    }

    DialLog fLog;
};

TEST_F(ServerProgressTest, NestedDialsCountTheirLevels)
{
    OpenProgress(nullptr, 12, 0, -1);
    OpenProgress(nullptr, 7, kProgressExchangeOptions, kProgressExchangeWindowStyle);
    EXPECT_EQ(ProgressNestingLevel(), 2);
    CloseProgress();
    CloseProgress();
    CloseProgress();
    EXPECT_EQ(ProgressNestingLevel(), 0) << "never below 0";
    EXPECT_EQ(fLog.opened, (std::vector<int16_t>{ 12, 7 }));
    EXPECT_EQ(fLog.closed, 3);
}

TEST_F(ServerProgressTest, UserStopRaisesTheStopFlag)
{
    EXPECT_TRUE(UpdateProgress(5, 10, 0));
    EXPECT_FALSE(ServerStopFlag());
    fLog.goOn = false;
    EXPECT_FALSE(UpdateProgress(6, 10, 0));
    EXPECT_TRUE(ServerStopFlag());
    EXPECT_EQ(fLog.updates.size(), 2u);
}

TEST_F(ServerProgressTest, WithoutADialUpdatesNeverStop)
{
    SetProgressDialHooks({});
    EXPECT_TRUE(UpdateProgress(1, 2, 0));
    EXPECT_FALSE(ServerStopFlag());
}

TEST_F(ServerProgressTest, ExchangeWithoutALinkEndsAtOnce)
{
    // No connection: the first read fails; the dial opened for the
    // exchange is closed again and the operation counts as not done.
    const uint32_t ended = EndedProgressExchanges();
    EXPECT_FALSE(RunServerProgressExchange(7, 100, nullptr));
    EXPECT_EQ(ProgressNestingLevel(), 0);
    EXPECT_EQ(fLog.opened, std::vector<int16_t>{ 7 });
    EXPECT_EQ(fLog.closed, 1);
    EXPECT_EQ(EndedProgressExchanges(), ended);
}

} // namespace
