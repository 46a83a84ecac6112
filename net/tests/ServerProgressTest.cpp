// The progress dial's entry points and the stop flag they share with the
// server progress exchange (the exchange itself crosses a real kqserver in
// the database layer's tests).
#include "net/ServerProgress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DialLog {
    std::vector<int16_t> opened;
    // Options and window style of each opening.
    std::vector<std::pair<int16_t, int16_t>> styles;
    std::vector<std::pair<int32_t, int32_t>> updates;
    int32_t closed = 0;
    bool goOn = true;
};

// The dial, keeping what it was asked.
class LoggingDial final : public ServerProgressDial {
public:
    explicit LoggingDial(DialLog* log) : fLog(log) {}
    void Open(const unsigned char*, int16_t kind, int16_t options, int16_t style) override
    {
        fLog->opened.push_back(kind);
        fLog->styles.emplace_back(options, style);
    }
    bool Update(int32_t value, int32_t maximum, int16_t) override
    {
        fLog->updates.emplace_back(value, maximum);
        return fLog->goOn;
    }
    void Close() override { ++fLog->closed; }

private:
    DialLog* fLog;
};

class ServerProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetServerProgressDial(fDial);
        SetServerStopFlag(false);
    }
    void TearDown() override
    {
        ResetServerProgressDial();
        SetServerStopFlag(false);
    }

    DialLog fLog;
    LoggingDial fDial{&fLog};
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

// A kind's dial takes the structure's window style; kind 1 opens near the
// screen's corner with the window flag (options 3), every other kind centred.
TEST_F(ServerProgressTest, AKindsDialTakesItsOptionsAndTheStructuresStyle)
{
    const struct {
        int16_t kind;
        int16_t options;
    } cases[] = {{1, 3}, {12, 0}, {0, 0}, {7, 0}};
    for (const auto& c : cases) {
        fLog = DialLog();
        OpenProgressForKind(nullptr, c.kind);
        CloseProgress();
        ASSERT_EQ(fLog.opened, (std::vector<int16_t>{c.kind}));
        EXPECT_EQ(fLog.styles[0], std::make_pair(c.options, int16_t(-1))) << c.kind;
    }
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
    ResetServerProgressDial();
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
