// The TCP component against a raw loopback peer that writes exactly the
// bytes a test gives it.
#include "net/NetComponents.h"
#include "net/TcpComponent.h"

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
    // link is open and ends its stream.
    void* OpenLinkTo(const std::string& bytes)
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
            (void)NetIdle(fIndex);
            fPeer = NativeSocketAccept(fListener, nullptr, nullptr);
            if (fPeer < 0)
                NativeSocketWaitReadable(nullptr, 0, 2);
        }
        EXPECT_GE(fPeer, 0);
        std::string greeting = Greeting();
        EXPECT_EQ(NativeSocketWrite(fPeer, greeting.data(), kTcpGreetingSize), kTcpGreetingSize);
        WaitNetCompletion(&open, fIndex);
        EXPECT_EQ(open.result, 0);
        EXPECT_EQ(NativeSocketWrite(fPeer, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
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
        (void)NetIdle(fIndex);
        NativeSocketWaitReadable(nullptr, 0, 2);
    }
    uint64_t start = NativeMonotonicMilliseconds();
    char buffer[100];
    EXPECT_EQ(NetReceive(link, buffer, 100, fIndex), kNetErrClosed);
    EXPECT_LT(NativeMonotonicMilliseconds() - start, 2000u);
    EXPECT_EQ(NetCloseLink(link, fIndex), 0) << "the released link is freed";
    NetFreeAddress(fAddress, fIndex);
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
        (void)NetIdle(fIndex);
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
