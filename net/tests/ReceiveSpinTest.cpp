// The spin of a waiting receive over a real loopback connection: it
// follows what the spins found.
#include "transport/SockGen.h"

#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kLongest = int32_t(ReceiveSpin::kLongestNanoseconds / 1000);

class ReceiveSpinTest : public testing::Test {
protected:
    void SetUp() override
    {
        fListener = NativeSocketListen(0x7F000001u, 0, 1);
        ASSERT_GE(fListener, 0);
        fWriter = NativeSocketOpenStream();
        ASSERT_GE(fWriter, 0);
        int32_t connected = NativeSocketConnect(fWriter, 0x7F000001u, NativeSocketLocalPort(fListener));
        int32_t accepted = kNativeNoSocket;
        for (int32_t i = 0; i < 1000 && accepted < 0; ++i) {
            if (connected != 0)
                connected = NativeSocketConnect(fWriter, 0x7F000001u, NativeSocketLocalPort(fListener));
            accepted = NativeSocketAccept(fListener, nullptr, nullptr);
            if (accepted < 0)
                NativeSocketWaitReadable(&fListener, 1, 5);
        }
        ASSERT_GE(accepted, 0);
        fReader = std::make_unique<SockGen>(accepted);
    }
    void TearDown() override
    {
        fReader.reset();
        NativeSocketAbort(fWriter);
        NativeSocketAbort(fListener);
    }

    // A receive that finds nothing: it waits its millisecond out.
    void ReceiveNothing(int32_t times)
    {
        for (int32_t i = 0; i < times; ++i)
            ASSERT_EQ(fReader->ReceiveWithin(1), kSockPending);
    }
    // A receive whose byte is written before it starts.
    void ReceiveAByteThere()
    {
        const char byte = 'k';
        ASSERT_EQ(NativeSocketWrite(fWriter, &byte, 1), 1);
        ASSERT_EQ(fReader->ReceiveWithin(1000), kSockDone);
        char got = 0;
        ASSERT_EQ(fReader->ReadExactly(&got, 1), kSockDone);
        ASSERT_EQ(got, byte);
    }
    int32_t fListener = kNativeNoSocket;
    int32_t fWriter = kNativeNoSocket;
    std::unique_ptr<SockGen> fReader;
};

// A receive over a real socket: the spin ends as its bytes say.
TEST_F(ReceiveSpinTest, ASocketsSpinEndsAsItsBytesSay)
{
    const ReceiveSpin& spin = fReader->Spin();
    EXPECT_EQ(spin.Microseconds(), kLongest);
    // Bytes there before any spin tell nothing.
    ReceiveAByteThere();
    EXPECT_EQ(spin.Microseconds(), kLongest);
    // A spin that runs out keeps the whole spin, unless another process
    // took the processor meanwhile (a loaded machine), which ends it.
    ReceiveNothing(1);
    if (spin.Microseconds() == 0) {
        EXPECT_GE(spin.ReceivesUntilTrial(), 2 * ReceiveSpin::kFirstTrialGap);
        return;
    }
    EXPECT_EQ(spin.Microseconds(), kLongest);
    ReceiveAByteThere();
    EXPECT_EQ(spin.Microseconds(), kLongest);
}

// The spin's course: receives in a row, and what it is after each.
struct SpinStep {
    char what;          // F found, R ran out, D displaced, T bytes there before, N receives without a spin
    int32_t times;
    int32_t micros;     // the spin after them
    int32_t untilTrial; // the receives until the next trial after them
};

struct SpinCourse {
    const char* name;
    std::vector<SpinStep> steps;
};

TEST(ReceiveSpinCourseTest, TheSpinFollowsWhatSpinsFound)
{
    const std::vector<SpinCourse> courses = {
        { "a spin its bytes end keeps the longest", { { 'F', 5, kLongest, 0 }, { 'T', 3, kLongest, 0 } } },
        { "spins that run out on a free processor keep it", { { 'R', 3, kLongest, 0 }, { 'F', 1, kLongest, 0 } } },
        { "a spin that lost the processor drops it and doubles the gap", { { 'D', 1, 0, 32 } } },
        { "no trial before its turn; one its bytes end brings the whole spin back",
            { { 'D', 1, 0, 32 }, { 'N', 31, 0, 1 }, { 'F', 1, kLongest, 0 }, { 'R', 2, kLongest, 0 } } },
        { "trials that lose the processor come half as often, down to every 4096th",
            { { 'D', 1, 0, 32 }, { 'N', 31, 0, 1 }, { 'D', 1, 0, 64 }, { 'N', 63, 0, 1 }, { 'D', 1, 0, 128 },
                { 'N', 127, 0, 1 }, { 'D', 1, 0, 256 }, { 'N', 255, 0, 1 }, { 'D', 1, 0, 512 }, { 'N', 511, 0, 1 },
                { 'D', 1, 0, 1024 }, { 'N', 1023, 0, 1 }, { 'D', 1, 0, 2048 }, { 'N', 2047, 0, 1 },
                { 'D', 1, 0, 4096 }, { 'N', 4095, 0, 1 }, { 'D', 1, 0, 4096 } } },
        { "a trial whose bytes were there leaves the trial to the next receive",
            { { 'D', 1, 0, 32 }, { 'N', 31, 0, 1 }, { 'T', 1, 0, 1 }, { 'T', 1, 0, 1 }, { 'F', 1, kLongest, 0 } } },
        { "a trial that runs out on a free processor brings the spin back and halves the gap",
            { { 'D', 1, 0, 32 }, { 'N', 31, 0, 1 }, { 'D', 1, 0, 64 }, { 'N', 63, 0, 1 }, { 'R', 1, kLongest, 0 },
                { 'D', 1, 0, 64 } } },
    };
    for (const SpinCourse& course : courses) {
        SCOPED_TRACE(course.name);
        ReceiveSpin spin;
        int32_t index = 0;
        for (const SpinStep& step : course.steps) {
            SCOPED_TRACE(index++);
            for (int32_t i = 0; i < step.times; ++i) {
                const int64_t length = spin.Begin();
                if (step.what == 'N') {
                    ASSERT_EQ(length, 0);
                    continue;
                }
                ASSERT_GT(length, 0);
                spin.End(step.what == 'F' ? ReceiveSpin::Outcome::kFound
                        : step.what == 'R' ? ReceiveSpin::Outcome::kRanOut
                        : step.what == 'D' ? ReceiveSpin::Outcome::kDisplaced
                                           : ReceiveSpin::Outcome::kThereBefore);
            }
            EXPECT_EQ(spin.Microseconds(), step.micros);
            EXPECT_EQ(spin.ReceivesUntilTrial(), step.untilTrial);
        }
    }
}

} // namespace
