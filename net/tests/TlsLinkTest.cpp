// TLS on the wire: kqserver taking framed connections through TLS (checked
// with openssl s_client and with the client's own TCP component), and the
// component's streams against openssl s_server. Certificates are made with
// the openssl command for each test.
#include "net/NetComponents.h"
#include "transport/PlainStreams.h"
#include "net/RequestChannel.h"
#include "transport/Security.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "net/tests/TlsTestSupport.h"

#include "framework/files/ServerRequests.h"
#include "platform/native/NativeFileSecurity.h"
#include "platform/toolbox/OwnedHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kqtest::KqServer;

class TlsLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, yet TearDown still runs, so it has to cope
        // with a half-built fixture.
        ASSERT_FALSE(fFolder.Path().empty());
        ASSERT_TRUE(MakeCertificate(fFolder / "server-"));
        ASSERT_TRUE(MakeCertificate(fFolder / "other-", "somebody else"));
        ASSERT_TRUE(LoadSecurityLibrary());
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fComponent = NetFindComponent(kNetKindTcp);
        SetNetWaitLimit(20000);
    }
    void TearDown() override
    {
        // The address goes back to the component that made it, so this comes before the components
        // are unloaded.
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, fComponent);
        UnloadNetworkComponents();
        // OpenTlsLink sets this process-wide switch; it is cleared here so that no later test
        // inherits it.
        SetSslForNextConnection(false);
        SetTrustStorePath(nullptr);
        UnloadSecurityLibrary();
        SetNetWaitLimit(5 * 60 * 1000);
    }

    std::string Cert(const char* who = "server-") { return fFolder / (std::string(who) + "cert.pem"); }
    std::string Key(const char* who = "server-") { return fFolder / (std::string(who) + "key.pem"); }

    // Call it once per test: the fixture keeps a single address, which TearDown frees, and a
    // second call would overwrite the pointer to the first.
    void* Address(uint16_t port)
    {
        std::string text = "127.0.0.1:" + std::to_string(port);
        unsigned char pascal[64];
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        EXPECT_EQ(OpenServerSession(pascal, &fAddress, fComponent), 0);
        return fAddress;
    }

    // Opens a framed link through TLS; the open's result.
    int32_t OpenTlsLink(uint16_t port, void** link)
    {
        // The switch applies to the next connection, so it has to be set before the open is
        // issued.
        SetSslForNextConnection(true);
        NetParamBlock open = Block(kNetSelOpen);
        open.address = Address(port);
        open.security = GetSecurity();
        CallNetworkComponent(&open, fComponent);
        // The open may still be under way when the call returns; its link and result are read only
        // after this wait.
        WaitNetCompletion(&open, fComponent);
        *link = open.link;
        return open.result;
    }

    // Being a member, the folder outlives TearDown, so the certificate files exist for as long as
    // the libraries are loaded.
    ScratchFolder fFolder;
    int16_t fComponent = 0;
    // Null while there is no address to free; TearDown relies on that.
    void* fAddress = nullptr;
};

TEST_F(TlsLinkTest, OpensslClientVerifiesTheServersCertificate)
{
    KqServer server({ "--cert", Cert(), "--key", Key() });
    ASSERT_NE(server.Port(), 0);
    std::string connect = "127.0.0.1:" + std::to_string(server.Port());
    std::string output;
    // The certificate is self-signed, so it serves as its own CA file. The option
    // -verify_return_error turns a failed check into a failed run, and -verify_ip compares with
    // the IP address that MakeCertificate puts into the certificate.
    EXPECT_EQ(RunProgram({ "openssl", "s_client", "-connect", connect, "-CAfile", Cert(),
                  "-verify_return_error", "-verify_ip", "127.0.0.1", "-brief" },
                  &output),
        0)
        << output;
    // Against a trust store that does not hold the server's certificate the
    // handshake is refused.
    EXPECT_NE(RunProgram({ "openssl", "s_client", "-connect", connect, "-CAfile", Cert("other-"),
                  "-verify_return_error", "-brief" }),
        0);
    // A clean exit status here also shows that the refused handshake did not bring the server
    // down.
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(TlsLinkTest, ServerWithoutKeyFilesMakesAnOwnerOnlyKeyOnFirstUse)
{
    // Neither file exists yet in the new scratch folder, so the server has to make both.
    std::string cert = fFolder / "made-cert.pem";
    std::string key = fFolder / "made-key.pem";
    KqServer server({ "--cert", cert, "--key", key });
    ASSERT_NE(server.Port(), 0);
    NativeFileSecurityInfo info;
    ASSERT_EQ(NativeGetFileSecurity(key.c_str(), &info), 0);
    // The mask keeps the nine permission bits; 0600 is read and write for the owner and nothing
    // for group and others.
    EXPECT_EQ(info.permissions & 0777u, 0600u);
    std::string connect = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(RunProgram({ "openssl", "s_client", "-connect", connect, "-CAfile", cert,
                  "-verify_return_error", "-verify_ip", "127.0.0.1", "-brief" }),
        0);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(TlsLinkTest, ComponentOpensAVerifiedTlsLinkToTheServer)
{
    KqServer server({ "--cert", Cert(), "--key", Key() });
    ASSERT_NE(server.Port(), 0);
    // The trust store is chosen before the open, since the handshake checks the server against it.
    SetTrustStorePath(Cert().c_str());
    void* link = nullptr;
    ASSERT_EQ(OpenTlsLink(server.Port(), &link), 0);
    // The server's first frame on a new link is its 2-byte byte-order answer.
    uint8_t order[2] = { 9, 9 };
    EXPECT_EQ(NetReceive(link, order, 2, fComponent), 0);
    // The buffer starts as 9, 9, which is neither answer, so a receive that reports success
    // without writing anything would fail here.
    EXPECT_TRUE(order[0] == 0 || order[0] == 0xFF);
    EXPECT_EQ(NetCloseLink(link, fComponent), 0);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(TlsLinkTest, ComponentRefusesAServerItsTrustStoreDoesNotVouchFor)
{
    KqServer server({ "--cert", Cert(), "--key", Key() });
    ASSERT_NE(server.Port(), 0);
    SetTrustStorePath(Cert("other-").c_str());
    void* link = nullptr;
    // Only the trust store differs from the test that succeeds, so a negative result comes from
    // the certificate check. No link was opened, so none is closed.
    EXPECT_LT(OpenTlsLink(server.Port(), &link), 0);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(TlsLinkTest, PlainClientGetsNoGreetingFromATlsServer)
{
    KqServer server({ "--cert", Cert(), "--key", Key() });
    ASSERT_NE(server.Port(), 0);
    // Each side waits for the other to speak first: the wait runs out.
    SetNetWaitLimit(2000);
    // Block zeroes the parameter block, so it carries no security, and the switch for the next
    // connection stays off: this is a plain open.
    NetParamBlock open = Block(kNetSelOpen);
    open.address = Address(server.Port());
    CallNetworkComponent(&open, fComponent);
    WaitNetCompletion(&open, fComponent);
    EXPECT_LT(open.result, 0);
    EXPECT_EQ(server.Stop(), 0);
}

// openssl s_server on a free port, its standard input piped.
class OpensslServer {
public:
    // The port is picked first, because the command line needs it. A process that does not start
    // sets it to 0, which skips the probing and which the tests check through Port.
    OpensslServer(const std::string& cert, const std::string& key) : fPort(FreeLoopbackPort())
    {
        NativeSpawnRequest request;
        // With -crlf the server turns the line feed typed to it into CR LF, and -quiet keeps
        // session details out of the output that Printed searches.
        request.arguments = { "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(fPort),
            "-cert", cert, "-key", key, "-crlf", "-quiet" };
        request.pipeInput = true;
        request.pipeOutput = true;
        if (fProcess.Start(request) != 0)
            fPort = 0;
        // Ready once it accepts connections (a probe that it drops).
        for (int32_t i = 0; i < 200 && fPort != 0; ++i) {
            int32_t probe = NativeSocketOpenStream();
            int32_t r = kNativeSocketWouldBlock;
            // The connect does not block, so the same socket is asked again until it has connected
            // or failed. The wait without sockets is just a short pause.
            for (int32_t j = 0; j < 50 && r == kNativeSocketWouldBlock; ++j) {
                r = NativeSocketConnect(probe, 0x7F000001u, fPort);
                if (r == kNativeSocketWouldBlock)
                    NativeSocketWaitReadable(nullptr, 0, 2);
            }
            // Each round uses a new socket, and this one is dropped whether it connected or not.
            NativeSocketAbort(probe);
            if (r == 0)
                break;
            NativeSocketWaitReadable(nullptr, 0, 50);
        }
    }
    ~OpensslServer()
    {
        // The server would go on accepting connections by itself, so it has to be told to end.
        fProcess.Signal(SIGTERM);
        int32_t status = 0;
        (void)fProcess.WaitExit(5000, &status);   // ended on purpose: its status says nothing
    }
    uint16_t Port() const { return fPort; }
    // Waits up to rounds * 0.2 s for the text in what the server printed.
    bool Printed(const std::string& text, int32_t rounds = 50)
    {
        char buffer[512];
        // The text is looked for before each read, so something already collected is found without
        // waiting. A read that brings nothing just uses up a round.
        for (int32_t i = 0; i < rounds && fOutput.find(text) == std::string::npos; ++i) {
            int32_t n = fProcess.Read(kNativeChildOutput, buffer, sizeof buffer, 200);
            if (n > 0)
                fOutput.append(buffer, size_t(n));
        }
        return fOutput.find(text) != std::string::npos;
    }
    void Type(const std::string& text) { (void)fProcess.Write(text.data(), int32_t(text.size()), 2000); }   // the peer's answer tells

private:
    NativeChildProcess fProcess;
    uint16_t fPort;
    // Everything read so far is kept, so a text split over two reads is still found, and a later
    // call can find what an earlier one read.
    std::string fOutput;
};

TEST_F(TlsLinkTest, StreamTalksToOpensslServerThroughVerifiedTls)
{
    OpensslServer peer(Cert(), Key());
    ASSERT_NE(peer.Port(), 0);
    SetTrustStorePath(Cert().c_str());
    NetParamBlock connect = Block(kNetSelAltOpen);
    connect.address = Address(peer.Port());
    // The security in the block is all that this test supplies to ask for TLS; the switch for the
    // next connection is not used.
    connect.security = GetSecurity();
    CallNetworkComponent(&connect, fComponent);
    // The operation goes on after the call returns and reports through the block, so the block,
    // and any buffer it points to, must stay alive until Finish is done.
    Finish(&connect, fComponent);
    ASSERT_EQ(connect.result, 0);
    void* stream = connect.link;

    NetParamBlock secure = Block(kNetSelAltIsSecure);
    secure.link = stream;
    CallNetworkComponent(&secure, fComponent);
    EXPECT_EQ(secure.result, 0);
    // The value of 1 is the stream's own word that it is secure; the result only says that the
    // question was answered.
    EXPECT_EQ(secure.value, 1);

    const char hello[] = "hello over tls\r\n";
    NetParamBlock write = Block(kNetSelAltWrite);
    write.link = stream;
    write.data = const_cast<char*>(hello);
    // The terminating zero is not sent: the array has 17 bytes, the message 16.
    write.length = int32_t(sizeof hello - 1);
    CallNetworkComponent(&write, fComponent);
    Finish(&write, fComponent);
    ASSERT_EQ(write.result, 0);
    EXPECT_TRUE(peer.Printed("hello over tls"));

    peer.Type("pong\n");
    // The read's length goes in as 0, so the block does not tell the component how much room there
    // is; the buffer therefore takes the longest line a stream can give.
    std::vector<char> line(kPlainStreamLineLimit);
    NetParamBlock read = Block(kNetSelAltRead);
    read.link = stream;
    read.data = line.data();
    read.length = 0;
    CallNetworkComponent(&read, fComponent);
    Finish(&read, fComponent);
    ASSERT_EQ(read.result, 0);
    // After the read, length holds the number of bytes received: 6 here, with the CR that -crlf
    // added on the server's side.
    EXPECT_EQ(std::string(line.data(), size_t(read.length)), "pong\r\n");

    NetParamBlock close = Block(kNetSelAltClose);
    close.link = stream;
    CallNetworkComponent(&close, fComponent);
    EXPECT_EQ(close.result, 0);
}

TEST_F(TlsLinkTest, StreamRefusesAnOpensslServerItDoesNotTrust)
{
    OpensslServer peer(Cert(), Key());
    ASSERT_NE(peer.Port(), 0);
    SetTrustStorePath(Cert("other-").c_str());
    NetParamBlock connect = Block(kNetSelAltOpen);
    connect.address = Address(peer.Port());
    connect.security = GetSecurity();
    CallNetworkComponent(&connect, fComponent);
    Finish(&connect, fComponent);
    ASSERT_EQ(connect.result, 0);   // the TCP connection; the handshake comes with the first bytes
    const char hello[] = "secret\r\n";
    NetParamBlock write = Block(kNetSelAltWrite);
    write.link = connect.link;
    write.data = const_cast<char*>(hello);
    write.length = int32_t(sizeof hello - 1);
    CallNetworkComponent(&write, fComponent);
    Finish(&write, fComponent);
    // The certificate is refused during the handshake that this write sets off, so the failure
    // appears here and not at the open.
    EXPECT_EQ(write.result, kNetErrClosed);
    // Absence can only be watched for a limited time: 5 rounds are at most one second.
    EXPECT_FALSE(peer.Printed("secret", 5));
}

// An address written with a leading '^' takes the request channel through
// TLS to a server that speaks it; to one that does not, the connection fails
// instead of going on in the clear.
TEST_F(TlsLinkTest, ACaretAddressTakesTheRequestChannelThroughTls)
{
    KqServer secure({ "--cert", Cert(), "--key", Key() });
    KqServer plain({});
    ASSERT_NE(secure.Port(), 0);
    ASSERT_NE(plain.Port(), 0);
    SetTrustStorePath(Cert().c_str());
    RegisterRequestChannel();
    SetConnectionComponent(fComponent);
    // The same steps run against both servers, so the outcome differs only by whether the server
    // speaks TLS.
    for (KqServer* server : { &secure, &plain }) {
        const bool speaksTls = server == &secure;
        std::string text = "^127.0.0.1:" + std::to_string(server->Port());
        unsigned char pascal[64];
        // Address writes no caret, so the Pascal string is built here; with the caret it has at
        // most 16 characters.
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        ASSERT_EQ(OpenServerSession(pascal, &fAddress, fComponent), 0);
        SetServerAddress(fAddress);
        ConnectToServer(fAddress);
        if (speaksTls) {
            EXPECT_EQ(GetClientError(), 0);
            int16_t one = 1;
            // A real request shows that the channel carries data in both directions after the
            // handshake. The 2 is the size in bytes of the 16-bit argument.
            OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
            EXPECT_EQ(GetClientError(), 0);
            EXPECT_TRUE(time);
        } else {
            EXPECT_NE(GetClientError(), 0) << "no plain connection when TLS was asked for";
        }
        // The connection is closed and the channel's pointer cleared before the address is freed,
        // as both use that same address. Setting fAddress to null keeps TearDown from freeing it
        // again.
        CloseServerConnection();
        SetServerAddress(nullptr);
        NetFreeAddress(fAddress, fComponent);
        fAddress = nullptr;
    }
    // The connection record is global to the process, so it is put back to its blank state for the
    // tests that follow.
    MainConnectionRecord() = ConnectionRecord();
    EXPECT_EQ(secure.Stop(), 0);
    EXPECT_EQ(plain.Stop(), 0);
}

} // namespace
