// The TCP component's plain streams on loopback: web listeners, lines split
// over segments, limited reads, time-outs, busy and closed streams, and a
// secure web listener reached through TLS by the component's own connect.
#include "net/NetComponents.h"
#include "transport/PlainStreams.h"
#include "transport/Security.h"
#include "transport/TcpComponent.h"
#include "net/tests/TlsTestSupport.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Publishes the component's web listener on loopback for each test and offers both ends of a
// stream: fPeer is a raw socket outside the component, while the stream from AcceptPeer is driven
// by parameter blocks. The component makes progress only as the test calls it, so waiting means
// polling.
class PlainStreamsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fComponent = NetFindComponent(kNetKindTcp);
        SetOption("altp", 0);
        SetOption("sslp", 0);
        SetOption("alta", int64_t(0x7F000001u));
        NetParamBlock start = Block(kNetSelAltPublish);
        CallNetworkComponent(&start, fComponent);
        ASSERT_EQ(start.result, 0);
        // The component hands back the port it listens on in the block's value, and the peers
        // connect to that.
        fWebPort = uint16_t(start.value);
        ASSERT_NE(fWebPort, 0);
    }
    void TearDown() override
    {
        NativeSocketAbort(fPeer);
        NetParamBlock stop = Block(kNetSelAltUnpublish);
        CallNetworkComponent(&stop, fComponent);
        UnloadNetworkComponents();
    }

    // The array type accepts only four-character codes, a wrong length failing to compile. Without
    // a stream the link is null and the option is set on the component; with one it concerns that
    // stream.
    void SetOption(const char (&code)[5], int64_t value, void* stream = nullptr)
    {
        NetParamBlock option = Block(kNetSelSetOption);
        option.option = FourCC(code);
        option.value = value;
        option.link = stream;
        CallNetworkComponent(&option, fComponent);
        EXPECT_EQ(option.result, 0) << code;
    }

    // A raw peer connects to the web port; the component accepts it.
    void* AcceptPeer()
    {
        // The connect does not block, so it is repeated while it would block, at most 500 times.
        // The wait on no sockets serves as a short pause between the tries.
        fPeer = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 500 && r == kNativeSocketWouldBlock; ++i) {
            r = NativeSocketConnect(fPeer, 0x7F000001u, fWebPort);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(nullptr, 0, 2);
        }
        EXPECT_EQ(r, 0);
        for (int32_t i = 0; i < 500; ++i) {
            NetParamBlock accept = Block(kNetSelAltListen);
            CallNetworkComponent(&accept, fComponent);
            if (accept.link != nullptr) {
                EXPECT_EQ(accept.result, 0);
                // The address comes in network byte order: the bytes 7F 00 00 01 read as a
                // little-endian number are 0x0100007F.
                EXPECT_EQ(accept.address, reinterpret_cast<void*>(uintptr_t(0x0100007Fu)));
                return accept.link;
            }
            NativeSocketWaitReadable(nullptr, 0, 2);
        }
        // Null after 500 empty polls; the tests assert on it before they use the stream.
        return nullptr;
    }

    void Send(const std::string& bytes)
    {
        EXPECT_EQ(NativeSocketWrite(fPeer, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    }

    // Starts a read (mode as the block's length) and polls it to its end.
    std::string Read(void* stream, int32_t mode, int32_t* result)
    {
        // Every call refills fBuffer, so the text of an earlier read is gone unless it was copied,
        // and an exact mode must not exceed kPlainStreamLineLimit.
        fBuffer.assign(kPlainStreamLineLimit, 0);
        NetParamBlock read = Block(kNetSelAltRead);
        read.link = stream;
        read.data = fBuffer.data();
        // Mode 0 reads one line, a positive mode exactly that many bytes, and a negative mode
        // whatever has arrived, up to its absolute value.
        read.length = mode;
        CallNetworkComponent(&read, fComponent);
        // The block lives on this stack frame and the component writes its result there later, so
        // a pending read has to end before the return.
        if (read.result == 1)
            Finish(&read, fComponent);
        *result = read.result;
        // An exact read delivers the count that was asked for; the other modes take it from
        // length. Mode 3 gives 3, and mode -100 with 15 bytes waiting gives 15.
        int32_t count = mode > 0 ? mode : read.length;
        // A failed read also gives an empty string, so only *result tells it from a successful
        // read of no bytes.
        return read.result == 0 ? std::string(fBuffer.data(), size_t(count)) : std::string();
    }

    int16_t fComponent = 0;
    uint16_t fWebPort = 0;
    int32_t fPeer = kNativeNoSocket;
    std::vector<char> fBuffer;
};

TEST_F(PlainStreamsTest, LineSplitOverTwoSegmentsIsDeliveredWhole)
{
    void* stream = AcceptPeer();
    ASSERT_NE(stream, nullptr);
    NetParamBlock read = Block(kNetSelAltRead);
    fBuffer.assign(kPlainStreamLineLimit, 0);
    read.link = stream;
    read.data = fBuffer.data();
    read.length = 0;
    CallNetworkComponent(&read, fComponent);
    ASSERT_EQ(read.result, 1);
    Send("GET / HTTP/1.0\r");
    NetParamBlock poll = Block(kNetSelAltIdle);
    // Twenty polls with only the carriage return received must leave the read pending: a line ends
    // at the line feed.
    for (int32_t i = 0; i < 20; ++i) {
        CallNetworkComponent(&poll, fComponent);
        NativeSocketWaitReadable(nullptr, 0, 2);
    }
    EXPECT_EQ(read.result, 1);
    // This segment finishes the first line and carries the whole second one. The first read must
    // stop after its 16 bytes, and the rest must be kept for the next read.
    Send("\nHost: x\r\n");
    Finish(&read, fComponent);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(std::string(fBuffer.data(), size_t(read.length)), "GET / HTTP/1.0\r\n");
    int32_t result = 0;
    EXPECT_EQ(Read(stream, 0, &result), "Host: x\r\n");
}

TEST_F(PlainStreamsTest, AvailableReadsTakeAtMostTheirLimit)
{
    void* stream = AcceptPeer();
    ASSERT_NE(stream, nullptr);
    Send("0123456789abcdefghijklmno");
    // Gives the 25 bytes time to arrive, since an available read does not wait for more: the first
    // call then takes 10 and the second the other 15.
    NativeSocketWaitReadable(nullptr, 0, 50);
    int32_t result = 0;
    EXPECT_EQ(Read(stream, -10, &result), "0123456789");
    EXPECT_EQ(Read(stream, -100, &result), "abcdefghijklmno");
    // Nothing waits: done at once with no bytes.
    EXPECT_EQ(Read(stream, -100, &result), "");
    EXPECT_EQ(result, 0);
    // An exact read waits for all its bytes.
    Send("xyz");
    EXPECT_EQ(Read(stream, 3, &result), "xyz");
}

TEST_F(PlainStreamsTest, SilentPeerTimesOutAndTricklingPeerDoesNot)
{
    void* stream = AcceptPeer();
    ASSERT_NE(stream, nullptr);
    // Sets the time-out on this stream only.
    SetOption("altT", 2, stream);
    fBuffer.assign(16, 0);
    NetParamBlock read = Block(kNetSelAltRead);
    read.link = stream;
    read.data = fBuffer.data();
    read.length = 4;
    CallNetworkComponent(&read, fComponent);
    // One byte a second keeps the read going past its 2-second time-out.
    for (int32_t i = 0; i < 4; ++i) {
        Send(std::string(1, char('a' + i)));
        // The bytes leave about a second apart, so the fourth comes some 3 seconds after the
        // first. The read outlives its 2 seconds only because each byte starts the time-out anew.
        uint64_t until = NativeMonotonicMilliseconds() + 1000;
        while (NativeMonotonicMilliseconds() < until && read.result == 1) {
            NetParamBlock poll = Block(kNetSelAltIdle);
            CallNetworkComponent(&poll, fComponent);
            NativeSocketWaitReadable(nullptr, 0, 20);
        }
    }
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(std::string(fBuffer.data(), 4), "abcd");

    uint64_t start = NativeMonotonicMilliseconds();
    int32_t result = 0;
    (void)Read(stream, 4, &result);   // the result word is what is checked
    EXPECT_EQ(result, kNetErrClosed);
    // The lower bound shows that the error came from waiting and not at once.
    EXPECT_GE(NativeMonotonicMilliseconds() - start, 1000u);
    // The stream is gone.
    NetParamBlock option = Block(kNetSelSetOption);
    // Built by hand because SetOption expects result 0, while here the error is the point.
    option.option = FourCC("altT");
    option.link = stream;
    option.value = 5;
    CallNetworkComponent(&option, fComponent);
    EXPECT_EQ(option.result, kNetErrClosed);
}

TEST_F(PlainStreamsTest, BusyAndClosedStreamsAnswerTheirErrors)
{
    void* stream = AcceptPeer();
    ASSERT_NE(stream, nullptr);
    fBuffer.assign(16, 0);
    NetParamBlock read = Block(kNetSelAltRead);
    read.link = stream;
    read.data = fBuffer.data();
    read.length = 4;
    CallNetworkComponent(&read, fComponent);
    ASSERT_EQ(read.result, 1);
    // A copy, so that the refusal lands in its own block and the first read stays pending.
    NetParamBlock again = read;
    CallNetworkComponent(&again, fComponent);
    EXPECT_EQ(again.result, kNetErrStreamReadBusy);
    NetParamBlock write = Block(kNetSelAltWrite);
    write.link = stream;
    write.data = fBuffer.data();
    write.length = 4;
    CallNetworkComponent(&write, fComponent);
    // No write is under way: the pending read alone makes the stream refuse one.
    EXPECT_EQ(write.result, kNetErrStreamWriteBusy);

    NetParamBlock secure = Block(kNetSelAltIsSecure);
    secure.link = stream;
    CallNetworkComponent(&secure, fComponent);
    // The question about security is answered even while a read is pending.
    EXPECT_EQ(secure.result, 0);
    EXPECT_EQ(secure.value, 0);

    // The peer closes: the pending read fails and the stream goes.
    NativeSocketAbort(fPeer);
    // Forgets the aborted socket so that TearDown does not abort the same handle a second time.
    fPeer = kNativeNoSocket;
    Finish(&read, fComponent);
    EXPECT_EQ(read.result, kNetErrClosed);
    for (int32_t selector : { kNetSelAltRead, kNetSelAltWrite, kNetSelAltClose }) {
        NetParamBlock late = Block(selector);
        late.link = stream;
        late.data = fBuffer.data();
        late.length = 1;
        CallNetworkComponent(&late, fComponent);
        EXPECT_EQ(late.result, kNetErrClosed) << selector;
    }
    // The 7 shows that the call clears the value itself. For a stream that is gone this selector
    // answers 1, unlike the three above, which answer kNetErrClosed.
    secure.value = 7;
    CallNetworkComponent(&secure, fComponent);
    EXPECT_EQ(secure.result, 1);
    EXPECT_EQ(secure.value, 0);
}

TEST_F(PlainStreamsTest, ConnectedStreamWritesToTheWebListener)
{
    std::string text = "127.0.0.1:" + std::to_string(fWebPort);
    unsigned char pascal[64];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    void* address = nullptr;
    ASSERT_EQ(OpenServerSession(pascal, &address, fComponent), 0);
    NetParamBlock connect = Block(kNetSelAltOpen);
    connect.address = address;
    CallNetworkComponent(&connect, fComponent);
    Finish(&connect, fComponent);
    ASSERT_EQ(connect.result, 0);
    void* client = connect.link;

    void* server = nullptr;
    for (int32_t i = 0; i < 500 && server == nullptr; ++i) {
        NetParamBlock accept = Block(kNetSelAltListen);
        CallNetworkComponent(&accept, fComponent);
        server = accept.link;
        if (server == client)
            server = nullptr;   // a connecting stream is never reported
        NativeSocketWaitReadable(nullptr, 0, 2);
    }
    ASSERT_NE(server, nullptr);
    const char message[] = "POST /soap HTTP/1.1\r\n";
    NetParamBlock write = Block(kNetSelAltWrite);
    write.link = client;
    write.data = const_cast<char*>(message);
    // Leaves out the terminating zero: 21 of the array's 22 bytes are sent.
    write.length = int32_t(sizeof message - 1);
    CallNetworkComponent(&write, fComponent);
    Finish(&write, fComponent);
    ASSERT_EQ(write.result, 0);
    int32_t result = 0;
    EXPECT_EQ(Read(server, 0, &result), message);
    NetFreeAddress(address, fComponent);
}

// Repeats the base's set-up instead of calling it, because the certificate, the security library
// and the web setting have to be in place before the listeners are published. The same certificate
// serves as the trust store, so the component's own client accepts it.
class SecureWebTest : public PlainStreamsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeCertificate(fFolder / ""));
        ASSERT_TRUE(LoadSecurityLibrary());
        SetSecurityPaths((fFolder / "cert.pem").c_str(), (fFolder / "key.pem").c_str());
        SetTrustStorePath((fFolder / "cert.pem").c_str());
        SetSslForWeb(true);
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fComponent = NetFindComponent(kNetKindTcp);
        SetOption("altp", 0);
        SetOption("sslp", 0);
        SetOption("alta", int64_t(0x7F000001u));
        NetParamBlock start = Block(kNetSelAltPublish);
        start.security = GetSecurity();
        CallNetworkComponent(&start, fComponent);
        ASSERT_EQ(start.result, 0);
        fWebPort = uint16_t(start.value);
        // One publish opens both listeners: value holds the plain port and extra the secure one.
        fSecurePort = uint16_t(start.extra);
        ASSERT_NE(fSecurePort, 0);
    }
    void TearDown() override
    {
        // The base goes first, so the streams and the component are gone before the security
        // library they use is unloaded. The settings are undone because they outlast the fixture.
        PlainStreamsTest::TearDown();
        SetSslForWeb(false);
        SetTrustStorePath(nullptr);
        ClearSecurityPaths();
        UnloadSecurityLibrary();
    }

    ScratchFolder fFolder;
    uint16_t fSecurePort = 0;
};

TEST_F(SecureWebTest, SecurePortServesTlsAndTheWebPortIsAcceptedFirst)
{
    // A plain peer on the web port and a TLS stream of the component on the
    // secure port wait at the same time.
    fPeer = NativeSocketOpenStream();
    int32_t r = kNativeSocketWouldBlock;
    for (int32_t i = 0; i < 500 && r == kNativeSocketWouldBlock; ++i) {
        r = NativeSocketConnect(fPeer, 0x7F000001u, fWebPort);
        if (r == kNativeSocketWouldBlock)
            NativeSocketWaitReadable(nullptr, 0, 2);
    }
    ASSERT_EQ(r, 0);
    std::string text = "127.0.0.1:" + std::to_string(fSecurePort);
    unsigned char pascal[64];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    void* address = nullptr;
    ASSERT_EQ(OpenServerSession(pascal, &address, fComponent), 0);
    NetParamBlock connect = Block(kNetSelAltOpen);
    connect.address = address;
    // The security given here is what makes this stream speak TLS; the plain test leaves it out.
    connect.security = GetSecurity();
    CallNetworkComponent(&connect, fComponent);
    Finish(&connect, fComponent);
    ASSERT_EQ(connect.result, 0);
    // Lets both connections reach their listeners, so the order seen below is the component's
    // choice and not that of arrival.
    NativeSocketWaitReadable(nullptr, 0, 50);

    NetParamBlock first = Block(kNetSelAltListen);
    first.security = GetSecurity();
    CallNetworkComponent(&first, fComponent);
    ASSERT_NE(first.link, nullptr);
    NetParamBlock isSecure = Block(kNetSelAltIsSecure);
    isSecure.link = first.link;
    CallNetworkComponent(&isSecure, fComponent);
    EXPECT_EQ(isSecure.value, 0);

    void* secureServer = nullptr;
    // The secure stream may need several listen calls before it is reported, so null only means to
    // try again.
    for (int32_t i = 0; i < 500 && secureServer == nullptr; ++i) {
        NetParamBlock next = Block(kNetSelAltListen);
        next.security = GetSecurity();
        CallNetworkComponent(&next, fComponent);
        secureServer = next.link;
        NativeSocketWaitReadable(nullptr, 0, 2);
    }
    ASSERT_NE(secureServer, nullptr);
    isSecure.link = secureServer;
    CallNetworkComponent(&isSecure, fComponent);
    EXPECT_EQ(isSecure.value, 1);

    const char message[] = "sealed line\r\n";
    NetParamBlock write = Block(kNetSelAltWrite);
    write.link = connect.link;
    write.data = const_cast<char*>(message);
    write.length = int32_t(sizeof message - 1);
    CallNetworkComponent(&write, fComponent);
    // The write may still be pending here. Both ends belong to the same component, so the polls of
    // this read can carry the write along, and its result is checked only afterwards.
    int32_t result = 0;
    EXPECT_EQ(Read(secureServer, 0, &result), message);
    Finish(&write, fComponent);
    EXPECT_EQ(write.result, 0);
    NetFreeAddress(address, fComponent);
}

} // namespace
