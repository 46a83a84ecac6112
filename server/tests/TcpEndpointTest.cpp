// The bounds of the TCP component's accepting side, against a peer on a
// plain loopback socket that sends what no client would: more frames than
// a link holds, more links than wait to be accepted, more bytes than a
// connection may keep. The peer loses its connection; the component goes
// on greeting others.
#include "transport/TcpComponent.h"
#include "server/tcp/TcpEndpoint.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace TcpEndpointTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kWaitMilliseconds = 20000;

Bytes Frame(uint8_t kind, int32_t linkId, int32_t length, size_t bytes)
{
    Bytes frame(kTcpFrameHeaderSize);
    WriteTcpFrameHeader(frame.data(), kind, linkId, length);
    frame.resize(frame.size() + bytes, 0x5A);
    return frame;
}

class TcpEndpointTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(fEndpoint.Open(), 0);
        ASSERT_EQ(fEndpoint.SetOption(FourCC("port"), 0), 0);
        ASSERT_EQ(fEndpoint.SetOption(FourCC("brst"), 0), 0);
        unsigned char name[] = "\x04Test";
        NetParamBlock block;
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        block.selector = kNetSelPublish;
        block.name = name;
        block.address = reinterpret_cast<void*>(uintptr_t(0x7F000001u));
        fEndpoint.Call(&block);
        ASSERT_EQ(block.result, 0);
        fPort = uint16_t(block.value);
    }

    // One step of the accepting side: hands out the links the peer opened
    // when accepting, else only moves the bytes.
    void Pump(bool accepting)
    {
        if (accepting) {
            void* link = nullptr;
            void* connection = nullptr;
            while (fEndpoint.Accept(&link, &connection) == 0 && link != nullptr)
                ++fAccepted;
        } else {
            NetParamBlock idle;
            std::memset(static_cast<void*>(&idle), 0, sizeof idle);
            idle.selector = kNetSelIdle;
            fEndpoint.Call(&idle);
        }
        fEndpoint.WaitForTraffic(1);
    }

    // A peer connected and greeted (the listener accepts while pumping).
    int32_t Connect()
    {
        int32_t socket = NativeSocketOpenStream();
        uint8_t greeting[kTcpGreetingSize];
        int32_t got = 0;
        uint64_t start = NativeMonotonicMilliseconds();
        while (got < kTcpGreetingSize && NativeMonotonicMilliseconds() - start < kWaitMilliseconds) {
            int32_t r = NativeSocketConnect(socket, 0x7F000001u, fPort);
            if (r == 0) {
                int32_t n = NativeSocketRead(socket, greeting + got, kTcpGreetingSize - got);
                if (n > 0)
                    got += n;
                else if (n != kNativeSocketWouldBlock)
                    break;
            }
            Pump(true);
        }
        EXPECT_EQ(got, kTcpGreetingSize);
        return socket;
    }

    // Sends the bytes while the component runs; true when the peer's
    // connection ended (its end of stream, or a failed write) in the wait.
    bool SendUntilEnded(int32_t socket, const Bytes& bytes, bool accepting)
    {
        size_t at = 0;
        uint64_t start = NativeMonotonicMilliseconds();
        uint8_t sink[4096];
        while (NativeMonotonicMilliseconds() - start < kWaitMilliseconds) {
            if (at < bytes.size()) {
                int32_t n = NativeSocketWrite(socket, bytes.data() + at,
                    int32_t(std::min<size_t>(bytes.size() - at, 1 << 20)));
                if (n == kNativeSocketFailed)
                    return true;
                if (n > 0)
                    at += size_t(n);
            }
            int32_t r = NativeSocketRead(socket, sink, int32_t(sizeof sink));
            if (r == kNativeSocketClosed || r == kNativeSocketFailed)
                return true;
            Pump(accepting);
        }
        return false;
    }

    TcpEndpoint fEndpoint;
    uint16_t fPort = 0;
    int32_t fAccepted = 0;
};

TEST_F(TcpEndpointTest, APeerPastABoundLosesItsConnection)
{
    struct Case {
        const char* name;
        bool accepting;
        Bytes bytes;
    };
    Bytes chunks = Frame(kTcpFrameOpen, 1, 0, 0);
    for (int32_t i = 0; i <= kTcpMaxChunksPerLink; ++i) {
        Bytes frame = Frame(kTcpFrameData, 1, 3, 3);
        chunks.insert(chunks.end(), frame.begin(), frame.end());
    }
    Bytes pending;
    for (int32_t id = 1; id <= kTcpMaxPendingLinks + 1; ++id) {
        Bytes frame = Frame(kTcpFrameOpen, id, 0, 0);
        pending.insert(pending.end(), frame.begin(), frame.end());
    }
    // Two whole frames, kept for reads that never come, pass the bytes a
    // connection may keep.
    const int32_t big = int32_t(kTcpMaxPendingBytes / 2) + 1;
    Bytes held = Frame(kTcpFrameOpen, 1, 0, 0);
    for (int32_t id : { 2 }) {
        Bytes open = Frame(kTcpFrameOpen, id, 0, 0);
        held.insert(held.end(), open.begin(), open.end());
    }
    for (int32_t id : { 1, 2 }) {
        Bytes frame = Frame(kTcpFrameData, id, big, size_t(big));
        held.insert(held.end(), frame.begin(), frame.end());
    }
    const Case cases[] = {
        { "frames a link never reads", true, chunks },
        { "links never accepted", false, pending },
        { "bytes never read", true, held },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t peer = Connect();
        EXPECT_TRUE(SendUntilEnded(peer, c.bytes, c.accepting));
        NativeSocketAbort(peer);
        // The component still greets a newcomer.
        NativeSocketAbort(Connect());
    }
}

// Frames within the bounds are kept whole for the reads that come later,
// however large: the buffer that grows with a frame holds all its bytes.
TEST_F(TcpEndpointTest, AKeptFrameGrowsToItsWholeLength)
{
    int32_t peer = Connect();
    const int32_t length = 3 * 1024 * 1024 + 17;
    Bytes bytes = Frame(kTcpFrameOpen, 1, 0, 0);
    Bytes frame = Frame(kTcpFrameData, 1, length, 0);
    for (int32_t i = 0; i < length; ++i)
        frame.push_back(uint8_t(i * 13 + i / 997));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    void* link = nullptr;
    size_t at = 0;
    uint64_t start = NativeMonotonicMilliseconds();
    int32_t ready = 0;
    while (ready <= 0 && NativeMonotonicMilliseconds() - start < kWaitMilliseconds) {
        if (at < bytes.size()) {
            int32_t n = NativeSocketWrite(peer, bytes.data() + at, int32_t(bytes.size() - at));
            if (n > 0)
                at += size_t(n);
        }
        void* connection = nullptr;
        void* accepted = nullptr;
        if (fEndpoint.Accept(&accepted, &connection) == 0 && accepted != nullptr)
            link = accepted;
        if (link != nullptr) {
            NetParamBlock ask;
            std::memset(static_cast<void*>(&ask), 0, sizeof ask);
            ask.selector = kNetSelSomethingToRead;
            ask.link = link;
            fEndpoint.Call(&ask);
            ready = ask.result;
        }
        fEndpoint.WaitForTraffic(1);
    }
    ASSERT_EQ(ready, length);
    Bytes received(static_cast<size_t>(length));
    NetParamBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    block.selector = kNetSelRead;
    block.link = link;
    block.data = received.data();
    block.length = length;
    fEndpoint.Call(&block);
    EXPECT_EQ(block.result, 0);
    EXPECT_TRUE(std::equal(received.begin(), received.end(), frame.begin() + kTcpFrameHeaderSize));
    NativeSocketAbort(peer);
}

} // namespace

} // namespace TcpEndpointTest_local
