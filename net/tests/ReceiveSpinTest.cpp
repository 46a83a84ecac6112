// The spin of a waiting receive over a real loopback connection: it
// follows what the spins found.
#include "transport/SockGen.h"

#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    // A receive whose byte is there already; the byte is delivered.
    void ReceiveAByte()
    {
        const char byte = 'k';
        ASSERT_EQ(NativeSocketWrite(fWriter, &byte, 1), 1);
        ASSERT_EQ(fReader->ReceiveWithin(1000), kSockDone);
        char got = 0;
        ASSERT_EQ(fReader->ReadExactly(&got, 1), kSockDone);
        ASSERT_EQ(got, byte);
    }
    // Receives that find nothing until one leaves no spin (at most three:
    // 60, 30, 15 µs; fewer when another process took the processor
    // meanwhile, which ends the spin at once).
    int32_t ReceivesOfNothingUntilNoSpin()
    {
        for (int32_t count = 1; count <= 3; ++count) {
            ReceiveNothing(1);
            if (fReader->SpinMicroseconds() == 0)
                return count;
        }
        return -1;
    }
    // Receives with their byte there until one spins again.
    int32_t ReceivesUntilASpin()
    {
        for (int32_t count = 1; count <= 10000; ++count) {
            ReceiveAByte();
            if (fReader->SpinMicroseconds() > 0)
                return count;
        }
        return -1;
    }

    int32_t fListener = kNativeNoSocket;
    int32_t fWriter = kNativeNoSocket;
    std::unique_ptr<SockGen> fReader;
};

TEST_F(ReceiveSpinTest, TheSpinFollowsWhatSpinsFound)
{
    const int32_t longest = fReader->SpinMicroseconds();
    EXPECT_EQ(longest, 60);
    // Bytes that a spin finds keep it.
    ReceiveAByte();
    EXPECT_EQ(fReader->SpinMicroseconds(), longest);
    // Spins that run out shorten it down to none.
    ReceiveNothing(1);
    EXPECT_LT(fReader->SpinMicroseconds(), longest);
    if (fReader->SpinMicroseconds() > 0)
        EXPECT_GT(ReceivesOfNothingUntilNoSpin(), 0);
    // Without one, a receive now and then tries a short spin (every 16th
    // at first); a trial that finds its bytes brings the spin back, and
    // the next finds lengthen it again.
    const int32_t gap = fReader->ReceivesUntilTrial();
    EXPECT_GE(gap, 16);
    EXPECT_EQ(ReceivesUntilASpin(), gap);
    const int32_t tried = fReader->SpinMicroseconds();
    ReceiveAByte();
    EXPECT_GT(fReader->SpinMicroseconds(), tried);
    ReceiveAByte();
    ReceiveAByte();
    EXPECT_EQ(fReader->SpinMicroseconds(), longest);
    // Trials that fail come half as often each time.
    EXPECT_GT(ReceivesOfNothingUntilNoSpin(), 0);
    int32_t until = fReader->ReceivesUntilTrial();
    for (int32_t failed = 0; failed < 2; ++failed) {
        ReceiveNothing(until);
        EXPECT_EQ(fReader->SpinMicroseconds(), 0);
        EXPECT_EQ(fReader->ReceivesUntilTrial(), 2 * until);
        until = fReader->ReceivesUntilTrial();
    }
    EXPECT_EQ(ReceivesUntilASpin(), until);
}

} // namespace
