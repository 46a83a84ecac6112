// The TCP component against a raw loopback peer that writes exactly the
// bytes a test gives it.
#include "net/NetComponents.h"
#include "transport/TcpComponent.h"

#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Greeting()
{
    uint8_t bytes[kTcpGreetingSize];
    WriteTcpGreeting(bytes, "KQ Server");
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

class TcpComponentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fIndex = NetFindComponent(kNetKindTcp);
        fListener = NativeSocketListen(0x7F000001u, 0, 1);
        ASSERT_GE(fListener, 0);
    }
    void TearDown() override
    {
        UnloadNetworkComponents();
        NativeSocketAbort(fPeer);
        NativeSocketAbort(fListener);
        SetNetWaitLimit(5 * 60 * 1000);
    }

    // Opens a link to the peer, which greets, then sends bytes once the
    // link is open and ends its stream (unless told to keep it).
    void* OpenLinkTo(const std::string& bytes, bool endStream = true)
    {
        std::string text = "127.0.0.1:" + std::to_string(NativeSocketLocalPort(fListener));
        unsigned char pascal[64];
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        EXPECT_EQ(OpenServerSession(pascal, &fAddress, fIndex), 0);
        NetParamBlock open = {};
        open.selector = kNetSelOpen;
        open.address = fAddress;
        CallNetworkComponent(&open, fIndex);
        for (int32_t i = 0; i < 500 && fPeer < 0; ++i) {
            (void)NetIdle(fIndex);   // idles the component; what it did is read below
            fPeer = NativeSocketAccept(fListener, nullptr, nullptr);
            if (fPeer < 0)
                NativeSocketWaitReadable(nullptr, 0, 2);
        }
        EXPECT_GE(fPeer, 0);
        std::string greeting = Greeting();
        EXPECT_EQ(NativeSocketWrite(fPeer, greeting.data(), kTcpGreetingSize), kTcpGreetingSize);
        WaitNetCompletion(&open, fIndex);
        EXPECT_EQ(open.result, 0);
        if (!bytes.empty()) {
            EXPECT_EQ(NativeSocketWrite(fPeer, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
        }
        if (endStream)
            NativeSocketShutdownWrite(fPeer);
        return open.link;
    }

    int16_t fIndex = 0;
    int32_t fListener = kNativeNoSocket;
    int32_t fPeer = kNativeNoSocket;
    void* fAddress = nullptr;
};

std::string Header(uint8_t kind, int32_t link, int32_t length)
{
    uint8_t bytes[kTcpFrameHeaderSize];
    WriteTcpFrameHeader(bytes, kind, link, length);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

TEST_F(TcpComponentTest, FramesOfALinkArriveOneByOne)
{
    std::string stream = Header(kTcpFrameData, 1, 2) + "ab"
        + Header(kTcpFrameData, 7, 3) + "xyz"   // a link that is not open: skipped
        + Header(kTcpFrameData, 1, 0)           // an empty frame
        + Header(kTcpFrameData, 1, 4) + "1234";
    void* link = OpenLinkTo(stream);
    ASSERT_NE(link, nullptr);
    char buffer[8] = {};
    ASSERT_EQ(NetReceive(link, buffer, 2, fIndex), 0);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(NetReceive(link, buffer, 0, fIndex), 0);
    EXPECT_EQ(NetReceive(link, buffer, 3, fIndex), kNetErrWrongLength) << "the frame holds 4 bytes";
    EXPECT_EQ(NetCloseLink(link, fIndex), 0);
    NetFreeAddress(fAddress, fIndex);
}

// Found by fuzzing: a stream that ended inside a frame while no receive was
// waiting left the next receive waiting until the caller's wait limit.
TEST_F(TcpComponentTest, StreamEndingInsideAFrameEndsTheNextReceiveAtOnce)
{
    SetNetWaitLimit(20000);
    void* link = OpenLinkTo(Header(kTcpFrameData, 1, 100) + "only ten b");
    ASSERT_NE(link, nullptr);
    for (int32_t i = 0; i < 50; ++i) {
        (void)NetIdle(fIndex);   // idles the component; what it did is read below
        NativeSocketWaitReadable(nullptr, 0, 2);
    }
    uint64_t start = NativeMonotonicMilliseconds();
    char buffer[100];
    EXPECT_EQ(NetReceive(link, buffer, 100, fIndex), kNetErrClosed);
    EXPECT_LT(NativeMonotonicMilliseconds() - start, 2000u);
    EXPECT_EQ(NetCloseLink(link, fIndex), 0) << "the released link is freed";
    NetFreeAddress(fAddress, fIndex);
}

// A receive that found nothing is not repeated until a wait looked at the
// socket; a caller that polls without ever waiting through the component
// must still get what arrives.
TEST_F(TcpComponentTest, APollerThatNeverWaitsThroughTheComponentStillReceives)
{
    void* link = OpenLinkTo("", /*endStream=*/false);
    ASSERT_NE(link, nullptr);
    char buffer[5] = {};
    NetParamBlock read = {};
    read.selector = kNetSelRead;
    read.link = link;
    read.data = buffer;
    read.length = 5;
    CallNetworkComponent(&read, fIndex);
    ASSERT_EQ(read.result, 1);
    for (int32_t i = 0; i < 5; ++i)
        (void)NetIdle(fIndex);   // idles the component; what it did is read below
    std::string frame = Header(kTcpFrameData, 1, 5) + "hello";
    ASSERT_EQ(NativeSocketWrite(fPeer, frame.data(), int32_t(frame.size())), int32_t(frame.size()));
    uint64_t start = NativeMonotonicMilliseconds();
    while (read.result > 0 && NativeMonotonicMilliseconds() - start < 2000) {
        (void)NetIdle(fIndex);   // idles the component; what it did is read below
        NativeSocketWaitReadable(nullptr, 0, 1);
    }
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_LT(NativeMonotonicMilliseconds() - start, 1000u);
    EXPECT_EQ(NetCloseLink(link, fIndex), 0);
    NetFreeAddress(fAddress, fIndex);
}

// Units sent together arrive as consecutive frames of their own, whatever
// their sizes: a last one longer than the staging follows from the caller's
// buffer, an earlier long one is staged whole.
TEST_F(TcpComponentTest, UnitsSentTogetherArriveAsFramesOfTheirOwn)
{
    std::string big(100000, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 23);
    const std::vector<std::vector<std::string>> cases = {
        { "abc" },
        { "header", "", "body" },
        { "abc", "", big },
        { big, "tail" },
        { big, big },
    };
    void* link = OpenLinkTo("", /*endStream=*/false);
    ASSERT_NE(link, nullptr);
    // The link's opening frame comes first.
    std::string opening;
    char byte = 0;
    for (int32_t i = 0; i < 1000 && opening.size() < size_t(kTcpFrameHeaderSize); ++i) {
        if (NativeSocketRead(fPeer, &byte, 1) == 1)
            opening += byte;
        else
            NativeSocketWaitReadable(&fPeer, 1, 5);
    }
    ASSERT_EQ(opening, Header(kTcpFrameOpen, 1, 0));
    for (const std::vector<std::string>& units : cases) {
        std::vector<TcpSendUnit> described;
        std::string expected;
        for (const std::string& unit : units) {
            described.push_back(TcpSendUnit { unit.data(), int32_t(unit.size()) });
            expected += Header(kTcpFrameData, 1, int32_t(unit.size())) + unit;
        }
        NetParamBlock send = {};
        send.selector = kNetSelWrite;
        send.link = link;
        TcpComponentSendUnits(&send, described.data(), int32_t(described.size()));
        ASSERT_EQ(send.result, 1);
        std::string got;
        std::vector<char> buffer(65536);
        uint64_t start = NativeMonotonicMilliseconds();
        while (got.size() < expected.size() && NativeMonotonicMilliseconds() - start < 5000) {
            (void)NetIdle(fIndex);   // idles the component; what it did is read below
            int32_t n = NativeSocketRead(fPeer, buffer.data(), int32_t(buffer.size()));
            if (n > 0)
                got.append(buffer.data(), size_t(n));
            else
                NativeSocketWaitReadable(&fPeer, 1, 1);
        }
        (void)NetIdle(fIndex);   // idles the component; what it did is read below
        EXPECT_EQ(send.result, 0);
        EXPECT_TRUE(got == expected) << units.size() << " units: " << got.size() << " bytes of "
                                     << expected.size();
    }
    // A unit without bytes where it claims some, and no units, are refused.
    TcpSendUnit broken { nullptr, 4 };
    NetParamBlock send = {};
    send.link = link;
    TcpComponentSendUnits(&send, &broken, 1);
    EXPECT_EQ(send.result, kNetErrNoLink);
    TcpComponentSendUnits(&send, &broken, 0);
    EXPECT_EQ(send.result, kNetErrNoLink);
    EXPECT_EQ(NetCloseLink(link, fIndex), 0);
    NetFreeAddress(fAddress, fIndex);
}

// A server that sends what the client never asked for loses the
// connection: links it opens on the client's connection and frames the
// client does not read are bounded like those of an accepted connection.
TEST_F(TcpComponentTest, AServerPastABoundLosesTheConnection)
{
    struct Case {
        const char* name;
        std::string stream;
    };
    std::string opens;
    for (int32_t id = 100; id <= 100 + kTcpMaxPendingLinks; ++id)
        opens += Header(kTcpFrameOpen, id, 0);
    std::string frames;
    for (int32_t i = 0; i <= kTcpMaxChunksPerLink; ++i)
        frames += Header(kTcpFrameData, 1, 3) + "abc";
    const Case cases[] = {
        { "links never accepted", opens },
        { "frames never read", frames },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* link = OpenLinkTo(c.stream, false);
        ASSERT_NE(link, nullptr);
        // The client ends the TCP connection: the server's side sees the
        // end of its stream.
        bool ended = false;
        char sink[4096];
        for (int32_t i = 0; i < 2000 && !ended; ++i) {
            (void)NetIdle(fIndex);   // idles the component; what it did is read below
            int32_t got = NativeSocketRead(fPeer, sink, int32_t(sizeof sink));
            ended = got == kNativeSocketClosed || got == kNativeSocketFailed;
            if (!ended)
                NativeSocketWaitReadable(&fPeer, 1, 5);
        }
        EXPECT_TRUE(ended);
        (void)NetCloseLink(link, fIndex);   // the peer ended the link first
        NetFreeAddress(fAddress, fIndex);
        NativeSocketAbort(fPeer);
        fPeer = kNativeNoSocket;
    }
}

TEST_F(TcpComponentTest, RefusingPeerEndsTheOpening)
{
    // A server that refuses the address writes two zero words and closes.
    std::string text = "127.0.0.1:" + std::to_string(NativeSocketLocalPort(fListener));
    unsigned char pascal[64];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    ASSERT_EQ(OpenServerSession(pascal, &fAddress, fIndex), 0);
    NetParamBlock open = {};
    open.selector = kNetSelOpen;
    open.address = fAddress;
    CallNetworkComponent(&open, fIndex);
    for (int32_t i = 0; i < 500 && fPeer < 0; ++i) {
        (void)NetIdle(fIndex);   // idles the component; what it did is read below
        fPeer = NativeSocketAccept(fListener, nullptr, nullptr);
        if (fPeer < 0)
            NativeSocketWaitReadable(nullptr, 0, 2);
    }
    ASSERT_GE(fPeer, 0);
    const char zeros[8] = {};
    EXPECT_EQ(NativeSocketWrite(fPeer, zeros, 8), 8);
    NativeSocketShutdownWrite(fPeer);
    WaitNetCompletion(&open, fIndex);
    EXPECT_EQ(open.result, kNetErrClosed);
    EXPECT_EQ(NetCloseLink(open.link, fIndex), 0);
    NetFreeAddress(fAddress, fIndex);
}

// This computer's addresses: those its name resolves to, as many as the
// caller's array holds.
TEST_F(TcpComponentTest, LocalAddressesAreThoseOfTheComputersName)
{
    char host[256] = {};
    NativeComputerName(host, int32_t(sizeof host));
    const std::vector<uint32_t> expected = NativeResolveHostAll(host);
    uint32_t addresses[8] = {};
    NetParamBlock block = {};
    block.selector = kNetSelInterfaceInfo;
    block.data = addresses;
    block.length = 8;
    block.extra = -1;
    CallNetworkComponent(&block, fIndex);
    EXPECT_EQ(block.result, 0);
    ASSERT_EQ(block.extra, int32_t(std::min<size_t>(expected.size(), 8)));
    for (int32_t i = 0; i < block.extra; ++i)
        EXPECT_EQ(addresses[i], expected[size_t(i)]);

    block.length = 0;
    block.extra = -1;
    CallNetworkComponent(&block, fIndex);
    EXPECT_EQ(block.extra, 0) << "an array of none gets none";
}

} // namespace
