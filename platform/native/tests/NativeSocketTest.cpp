// Waiting reads of a connected loopback socket: the wait and the read are
// one call, bounded by the socket's time; every other read and write on
// the socket still never waits; TLS's "never wait" comes back on request.
#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A connected pair over loopback: the client's socket and the accepted one.
class SocketPair : public testing::Test {
protected:
    void SetUp() override
    {
        const int32_t listener = NativeSocketListen(0x7F000001u, 0, 1);
        ASSERT_GE(listener, 0);
        fClient = NativeSocketOpenStream();
        int32_t connected = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 1000 && fServer < 0; ++i) {
            if (connected != 0)
                connected = NativeSocketConnect(fClient, 0x7F000001u, NativeSocketLocalPort(listener));
            fServer = NativeSocketAccept(listener, nullptr, nullptr);
            if (fServer < 0)
                NativeSocketWaitReadable(&listener, 1, 10);
        }
        for (int32_t i = 0; i < 1000 && connected == kNativeSocketWouldBlock; ++i)
            connected = NativeSocketConnect(fClient, 0x7F000001u, NativeSocketLocalPort(listener));
        NativeSocketAbort(listener);
        ASSERT_EQ(connected, 0);
        ASSERT_GE(fServer, 0);
    }
    void TearDown() override
    {
        NativeSocketAbort(fClient);
        NativeSocketAbort(fServer);
    }

    int32_t fClient = kNativeNoSocket;
    int32_t fServer = kNativeNoSocket;
};

TEST_F(SocketPair, AWaitingReadTakesWhatComesWithinItsTimeAndOnlyItWaits)
{
    ASSERT_TRUE(NativeSocketSetWaitingReads(fClient, 2000));
    char buffer[16] = {};
    // Nothing there: the other calls still answer at once.
    EXPECT_EQ(NativeSocketRead(fClient, buffer, sizeof buffer), kNativeSocketWouldBlock);
    // Bytes written while the read waits end it with them.
    std::thread writer([this] {
        NativeSocketWaitReadable(nullptr, 0, 50);
        EXPECT_EQ(NativeSocketWrite(fServer, "ping", 4), 4);
    });
    const uint64_t start = NativeMonotonicMilliseconds();
    EXPECT_EQ(NativeSocketReadWaiting(fClient, buffer, sizeof buffer), 4);
    writer.join();
    EXPECT_EQ(std::memcmp(buffer, "ping", 4), 0);
    EXPECT_LT(NativeMonotonicMilliseconds() - start, 2000u);
    // Nothing comes: the read ends after its time, as would-block.
    ASSERT_TRUE(NativeSocketSetWaitingReads(fClient, 30));
    EXPECT_EQ(NativeSocketReadWaiting(fClient, buffer, sizeof buffer), kNativeSocketWouldBlock);
    // The peer's end of stream ends it at once.
    NativeSocketShutdownWrite(fServer);
    EXPECT_EQ(NativeSocketReadWaiting(fClient, buffer, sizeof buffer), kNativeSocketClosed);
}

TEST_F(SocketPair, WaitingReadsCanBeTurnedOffAgain)
{
    const int flags = ::fcntl(fClient, F_GETFL);
    ASSERT_NE(flags & O_NONBLOCK, 0);
    ASSERT_TRUE(NativeSocketSetWaitingReads(fClient, 50));
    ASSERT_TRUE(NativeSocketSetWaitingReads(fClient, 0));
    EXPECT_NE(::fcntl(fClient, F_GETFL) & O_NONBLOCK, 0);
    // A socket not set up for waiting reads does not wait.
    char buffer[4];
    EXPECT_EQ(NativeSocketReadWaiting(fClient, buffer, sizeof buffer), kNativeSocketWouldBlock);
}

// Writes on a socket set up for waiting reads never wait: a full send
// buffer answers would-block.
TEST_F(SocketPair, WritesOnAWaitingSocketNeverWait)
{
    ASSERT_TRUE(NativeSocketSetWaitingReads(fClient, 1000));
    std::vector<char> block(1 << 20, 'x');
    int32_t result = 0;
    for (int32_t i = 0; i < 256 && result != kNativeSocketWouldBlock; ++i)
        result = NativeSocketWrite(fClient, block.data(), int32_t(block.size()));
    EXPECT_EQ(result, kNativeSocketWouldBlock);
}

} // namespace
