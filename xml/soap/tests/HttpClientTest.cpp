// The HTTP client through the TCP component: against nginx started by the
// test on free loopback ports (replies with Content-Length and chunked,
// with and without keep-alive, Basic authorisation from the URL and from
// the caller, a redirect, TLS on its secure port), through a CONNECT
// proxy the test starts (plain requests in absolute form, https through a
// tunnel, a refused tunnel that sends nothing in the clear), and against a
// loopback peer of the test's own that answers with broken replies: cut
// short, chunk sizes that lie, a 2 GB Content-Length, endless headers.
#include "xml/soap/HttpClient.h"

#include "net/NetComponents.h"
#include "net/tests/TlsTestSupport.h"
#include "transport/Security.h"

#include "platform/native/NativeSocket.h"
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

// Connects to the port until it answers (nginx has bound it) or 30 s pass.
bool WaitForListener(uint16_t port)
{
    // Each round uses a fresh socket, because one whose connection was refused is not tried again.
    for (int32_t i = 0; i < 3000; ++i) {
        const int32_t socket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        // A connect that does not block may first report that it is still under way, so the same
        // socket is asked up to ten times before the round counts as failed.
        for (int32_t j = 0; j < 10 && r == kNativeSocketWouldBlock; ++j)
            r = NativeSocketConnect(socket, 0x7F000001u, port);
        // The connection only proves that someone listens, so the socket is dropped on success as
        // well.
        NativeSocketAbort(socket);
        if (r == 0)
            return true;
        NetWaitForTraffic(NetFindComponent(kNetKindTcp), 10);
    }
    return false;
}

// Ends a child and waits up to ten seconds for it. The destructors call this without knowing
// whether the start succeeded, so a process without a positive id is left alone: signalling id 0
// or below would reach a whole group of processes.
void Stop(NativeChildProcess* process)
{
    if (process->ProcessId() <= 0)
        return;
    process->Signal(SIGTERM);
    int32_t status = 0;
    (void)process->WaitExit(10000, &status);   // ended by the signal
}

// Runs a real nginx on files written to the scratch folder. The constructor cannot return a
// failure, so a port of 0 means that the set-up failed, and a test must check the port before it
// uses the server. Tests declare the folder before this object, so the server is stopped before
// the folder object is destroyed.
class Nginx {
public:
    explicit Nginx(const ScratchFolder& folder)
    {
        const std::string dir = folder.Path();
        std::filesystem::create_directories(dir + "/www/chunked");
        std::filesystem::create_directories(dir + "/www/private");
        // Each of these temporary streams is closed at the end of its statement, so the files are
        // complete before the server starts.
        std::ofstream(dir + "/www/small.txt") << "small file\n";
        std::string big;
        // The 20000 lines make 308890 bytes, far more than one small read delivers. BigText must
        // build the same lines, or the comparisons of the bodies fail.
        for (int32_t i = 0; i < 20000; ++i)
            big += "line " + std::to_string(i) + " MARK\n";
        std::ofstream(dir + "/www/big.txt") << big;
        std::ofstream(dir + "/www/chunked/big.txt") << big;
        std::ofstream(dir + "/www/private/secret.txt") << "only for kq\n";
        std::string hash;
        // The hash keeps the line end that openssl prints, which also ends the line in the
        // password file. The password holds a ":" on purpose, to test how credentials are split.
        if (RunProgram({"openssl", "passwd", "-apr1", "pa:ss"}, &hash) != 0 || !MakeCertificate(dir + "/"))
            return;
        std::ofstream(dir + "/htpasswd") << "kq:" << hash;
        // A free port can be taken between the moment it is found and the moment nginx binds it,
        // so up to five pairs of ports are tried.
        for (int32_t attempt = 0; attempt < 5 && fPort == 0; ++attempt) {
            const uint16_t port = FreeLoopbackPort();
            const uint16_t securePort = FreeLoopbackPort();
            // Without a daemon and a master process the child started here is the server itself,
            // so the signal in Stop reaches it directly. The temporary paths lie in the scratch
            // folder, because the default ones may not be writable for the user running the test.
            // The sub_filter changes the body on its way out, so nginx cannot announce its length
            // and sends /chunked/ in chunks.
            std::ofstream(dir + "/nginx.conf")
                << "daemon off; master_process off; worker_processes 1; error_log " << dir << "/error.log;\n"
                << "pid " << dir << "/nginx.pid;\nevents { worker_connections 64; }\n"
                << "http { access_log off; client_body_temp_path " << dir << "/body; proxy_temp_path " << dir
                << "/proxy; fastcgi_temp_path " << dir << "/fcgi; uwsgi_temp_path " << dir << "/uwsgi; scgi_temp_path "
                << dir << "/scgi;\n"
                << " server { listen 127.0.0.1:" << port << "; listen 127.0.0.2:" << port << "; root " << dir << "/www;\n"
                << "  location /chunked/ { sub_filter 'MARK' 'mark'; sub_filter_once off; sub_filter_types *; }\n"
                << "  location /private/ { auth_basic \"kq\"; auth_basic_user_file " << dir << "/htpasswd; }\n"
                << "  location = /moved { return 302 http://127.0.0.1:" << port << "/small.txt; }\n"
                << "  location = /echo { client_max_body_size 1m; return 200 \"posted\"; }\n }\n"
                << " server { listen 127.0.0.1:" << securePort << " ssl; root " << dir << "/www; ssl_certificate "
                << dir << "/cert.pem; ssl_certificate_key " << dir << "/key.pem; }\n}\n";
            NativeSpawnRequest request;
            request.arguments = {"/usr/sbin/nginx", "-c", dir + "/nginx.conf", "-p", dir};
            request.pipeOutput = true;
            fProcess = std::make_unique<NativeChildProcess>();
            if (fProcess->Start(request) != 0)
                return;
            // A port taken meanwhile by another program ends this nginx: try others.
            if (WaitForListener(port) && WaitForListener(securePort)) {
                // The ports are stored only after both have answered. A port other than 0
                // therefore means that plain and secure requests can be sent at once, and it also
                // ends the loop.
                fPort = port;
                fSecurePort = securePort;
            } else {
                Stop(fProcess.get());
            }
        }
        fCertificate = dir + "/cert.pem";
    }
    ~Nginx()
    {
        // The pointer is still null when the constructor gave up before its first start, for
        // instance because openssl failed.
        if (fProcess != nullptr)
            Stop(fProcess.get());
    }
    uint16_t Port() const { return fPort; }
    uint16_t SecurePort() const { return fSecurePort; }
    const std::string& Certificate() const { return fCertificate; }

private:
    std::unique_ptr<NativeChildProcess> fProcess;
    uint16_t fPort = 0;
    uint16_t fSecurePort = 0;
    std::string fCertificate;
};

// Runs the Python proxy as a child and talks to it through its output: the first line is the port
// it listens on, and each later line is a request line it received. The port stays 0 when the
// start fails or no number arrives.
class ConnectProxy {
public:
    explicit ConnectProxy(uint16_t allowedPort)
    {
        NativeSpawnRequest request;
        request.arguments = {"/usr/bin/python3", std::string(KQ_TEST_DATA_DIR) + "/connect_proxy.py",
            std::to_string(allowedPort)};
        request.pipeOutput = true;
        if (fProcess.Start(request) != 0)
            return;
        std::string line = ReadLine();
        // An empty line, as after a timeout, gives 0 here, which the test's check of the port
        // catches.
        fPort = uint16_t(std::atoi(line.c_str()));
    }
    ~ConnectProxy() { Stop(&fProcess); }
    uint16_t Port() const { return fPort; }
    // The next request line the proxy was asked for.
    std::string ReadLine()
    {
        char buffer[256];
        // One read can bring part of a line or several lines, so bytes are gathered until a line
        // end is there. A read that fails, ends or brings nothing within 30 seconds stops the
        // wait, and whatever has arrived is returned.
        while (fPending.find('\n') == std::string::npos) {
            const int32_t n = fProcess.Read(kNativeChildOutput, buffer, sizeof buffer, 30000);
            if (n <= 0)
                break;
            fPending.append(buffer, size_t(n));
        }
        const size_t end = fPending.find('\n');
        std::string line = fPending.substr(0, end);
        // Text after the line end stays for the next call: from "A\nB\n" this call returns "A" and
        // leaves "B\n". Without a line end everything was returned, so everything is erased.
        fPending.erase(0, end == std::string::npos ? fPending.size() : end + 1);
        return line;
    }

private:
    NativeChildProcess fProcess;
    uint16_t fPort = 0;
    std::string fPending;
};

// A loopback peer that reads one request head and answers with the bytes
// given, then closes.
class CannedPeer {
public:
    explicit CannedPeer(std::string reply) : fReply(std::move(reply))
    {
        // Port 0 lets the system choose a free one. Listening starts before the thread does, so a
        // client can connect as soon as the constructor returns, even if the thread has not
        // reached its poll yet.
        fListener = NativeSocketListen(0x7F000001u, 0, 4);
        fPort = NativeSocketLocalPort(fListener);
        fThread = std::thread([this] { Serve(); });
    }
    ~CannedPeer()
    {
        // The thread uses the listener, so it must have ended before the listener is closed. If no
        // client ever connects, the poll in Serve limits this wait to a minute.
        fThread.join();
        NativeSocketAbort(fListener);
    }
    uint16_t Port() const { return fPort; }
    const std::string& Request() const { return fRequest; }

private:
    void Serve()
    {
        // The listener does not block: wait for the client's connection.
        pollfd ready {fListener, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1)
            return;
        const int socket = ::accept(fListener, nullptr, nullptr);
        if (socket < 0)
            return;
        const int flags = ::fcntl(socket, F_GETFL);
        (void)::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);   // a blocking peer keeps this simple
        char buffer[4096];
        // The replies are for GET requests, which have no body, so the empty line after the
        // headers ends the request.
        while (fRequest.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            fRequest.append(buffer, size_t(n));
        }
        for (size_t sent = 0; sent < fReply.size();) {
            // A send may take only part of the reply, hence the loop. The client may hang up early
            // on a reply it refuses, and MSG_NOSIGNAL turns that into an error result instead of a
            // SIGPIPE that would end the whole test program.
            const ssize_t n = ::send(socket, fReply.data() + sent, fReply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // The client closes first, so that no unread byte turns the close
        // into a reset that would lose the reply's end.
        ::shutdown(socket, SHUT_WR);
        while (::recv(socket, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(socket);
    }

    std::string fReply;
    std::string fRequest;
    int32_t fListener = -1;
    uint16_t fPort = 0;
    std::thread fThread;
};

// Loads the network components for each test and unloads them afterwards. The proxy settings are
// shared by the whole process and are reset on both sides of a test, so neither an earlier test
// nor the environment it read can send a later request through a proxy.
class HttpClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        ProxySettings() = HttpProxySettings();
    }
    void TearDown() override
    {
        ProxySettings() = HttpProxySettings();
        UnloadNetworkComponents();
    }

    // GET of the URL; the send's result.
    static int16_t Get(HTTP* http, Net_BufferPool* pool)
    {
        // The raw buffer has to come first, because the request head is written into the pool's
        // first node. The client holds a pointer to the pool, so the tests declare the pool before
        // the client and it is destroyed after it.
        pool->AddBuffer(Net_BufferPool::kRawBytes);
        http->SetBodyPool(pool);
        http->SetTimeout(30);
        return http->SendRequest(HTTP::kGet);
    }
};

// Rebuilds the text of big.txt: unmarked as it lies on disk, marked as it arrives after nginx has
// replaced each "MARK" by "mark".
std::string BigText(bool marked)
{
    std::string big;
    for (int32_t i = 0; i < 20000; ++i)
        big += "line " + std::to_string(i) + (marked ? " mark\n" : " MARK\n");
    return big;
}

TEST_F(HttpClientTest, RepliesOfNginxInEveryFraming)
{
    ScratchFolder folder;
    Nginx nginx(folder);
    ASSERT_NE(nginx.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port());
    // The framing is the way the reply's end is announced. An empty one, as for the 401, leaves
    // the length unchecked, since that page is nginx's own.
    struct Case {
        std::string path;
        bool keepAlive;
        int32_t status;
        std::string body;
        const char* framing;
    };
    const Case cases[] = {
        {"/small.txt", false, 200, "small file\n", "content-length"},
        {"/small.txt", true, 200, "small file\n", "content-length"},
        {"/big.txt", false, 200, BigText(false), "content-length"},
        {"/chunked/big.txt", false, 200, BigText(true), "chunked"},
        {"/chunked/big.txt", true, 200, BigText(true), "chunked"},
        {"/private/secret.txt", false, 401, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.keepAlive ? " keep-alive" : " close"));
        Net_BufferPool pool;
        HTTP http(base + c.path, false, nullptr, false, c.keepAlive, true);
        // The result tells only whether a reply was received. A 401 is a complete reply and also
        // gives 0, and the status code is checked separately.
        ASSERT_EQ(Get(&http, &pool), 0);
        EXPECT_EQ(http.GetStatusCode(), c.status);
        if (c.status == 200)
            EXPECT_EQ(http.ResponseBody(), c.body);
        // A chunked reply carries no Content-Length, which the function reports as -1. That also
        // proves that the reply really came in chunks and the case tests what it claims.
        if (std::string(c.framing) == "chunked")
            EXPECT_EQ(GetContentLength(http.ResponseText()), -1) << http.ResponseText();
        else if (std::string(c.framing) == "content-length")
            EXPECT_EQ(GetContentLength(http.ResponseText()), int64_t(c.body.size()));
    }
}

TEST_F(HttpClientTest, BasicAuthorisationRedirectAndPost)
{
    ScratchFolder folder;
    Nginx nginx(folder);
    ASSERT_NE(nginx.Port(), 0);
    const std::string port = std::to_string(nginx.Port());
    {
        // The user and password of the URL; ":" inside the password.
        Net_BufferPool pool;
        HTTP http("http://kq:pa:ss@127.0.0.1:" + port + "/private/secret.txt", false, nullptr, false, false, true);
        // The header is there before anything is sent, so the constructor has already taken the
        // credentials from the URL. The coded text is "kq:pa:ss": the user ends at the first ":",
        // and the second belongs to the password.
        EXPECT_NE(http.HeaderText().find("Authorization: Basic a3E6cGE6c3M=\r\n"), std::string::npos);
        ASSERT_EQ(Get(&http, &pool), 0);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(http.ResponseBody(), "only for kq\n");
    }
    {
        // The caller's, and a wrong one.
        for (const char* password : {"pa:ss", "wrong"}) {
            Net_BufferPool pool;
            HTTP http("http://127.0.0.1:" + port + "/private/secret.txt", false, nullptr, false, false, true);
            EXPECT_EQ(http.SetBasicAuthorization("kq", password), 0);
            ASSERT_EQ(Get(&http, &pool), 0);
            EXPECT_EQ(http.GetStatusCode(), std::string(password) == "pa:ss" ? 200 : 401);
        }
    }
    {
        Net_BufferPool pool;
        HTTP http("http://127.0.0.1:" + port + "/moved", false, nullptr, false, false, true);
        ASSERT_EQ(Get(&http, &pool), 0);
        // The client does not follow the redirect: the 302 itself is the result, and the caller
        // finds the new address in the header.
        EXPECT_EQ(http.GetStatusCode(), 302);
        std::string location;
        // The name is asked for in lower case while nginx sends "Location", so this also checks
        // that case does not matter.
        ASSERT_TRUE(http.GetHeaderValue("location", &location));
        EXPECT_EQ(location, "http://127.0.0.1:" + port + "/small.txt");
        EXPECT_EQ(http.GetStatusLine(), "HTTP/1.1 302 Moved Temporarily");
    }
    {
        Net_BufferPool pool;
        pool.AddBuffer(Net_BufferPool::kRawBytes);
        // In the Mac character set the byte 8E is an e with an acute accent, which takes two bytes
        // in UTF-8. The four bytes grow to five, the Content-Length expected below, so the
        // conversion must come before the send.
        pool.AddBuffer(Net_BufferPool::kMacText) = "caf\x8E";
        pool.ConvertTextToUtf8();
        HTTP http("http://127.0.0.1:" + port + "/echo", false, "text/plain", true, false, true);
        http.SetBodyPool(&pool);
        // The progress: each node sent, the request sent, the reply read;
        // the request counts as in progress while its link is open.
        std::string steps;
        int32_t during = 0;
        http.SetProgress([&](int32_t kind, int32_t value) {
            steps += std::to_string(kind) + ":" + std::to_string(value) + " ";
            // The callback runs several times and the link may be closed by the last one, so the
            // highest count is kept.
            during = std::max(during, HttpRequestsInProgress());
        });
        ASSERT_EQ(http.SendRequest(HTTP::kPost), 0);
        EXPECT_EQ(steps, "0:16 0:17 3:101 0:40 ");
        EXPECT_EQ(during, 1);
        EXPECT_EQ(HttpRequestsInProgress(), 0);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(http.ResponseBody(), "posted");
        const std::string* head = pool.First();
        ASSERT_NE(head, nullptr);
        EXPECT_NE(head->find("POST /echo HTTP/1.1\r\nUser-Agent: KQ built-in SOAP Client\r\nDate: "), std::string::npos);
        // The blank line directly after the length shows that Content-Length is the last header.
        // It counts the body alone, not the head that shares the pool with it.
        EXPECT_NE(head->find("\r\nContent-Length: 5\r\n\r\n"), std::string::npos) << *head;
    }
}

TEST_F(HttpClientTest, TlsDirectAndThroughAConnectTunnel)
{
    ScratchFolder folder;
    Nginx nginx(folder);
    ASSERT_NE(nginx.SecurePort(), 0);
    // The server's certificate was made by this test and no public authority vouches for it, so it
    // is named as the trust store itself. The setting outlasts the requests and is cleared at the
    // end of the test.
    SetTrustStorePath(nginx.Certificate().c_str());
    {
        Net_BufferPool pool;
        HTTP http("https://127.0.0.1:" + std::to_string(nginx.SecurePort()) + "/small.txt", false, nullptr, false,
            false, true);
        ASSERT_EQ(Get(&http, &pool), 0);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(http.ResponseBody(), "small file\n");
    }
    // The proxy is given the secure port as the one it may open a tunnel to. The refused case
    // further down relies on this by asking for the plain port.
    ConnectProxy proxy(nginx.SecurePort());
    ASSERT_NE(proxy.Port(), 0);
    // The proxy of the environment; "localhost" itself never goes through
    // it, the same name in capitals does.
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    ::setenv("no_proxy", "*.example.com, 10.*", 1);
    // The variables are read here and kept in ProxySettings, so they can be removed at once and do
    // not affect later tests.
    ReadSystemProxySettings();
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
    EXPECT_EQ(ProxySettings().port, proxy.Port());
    EXPECT_TRUE(IsBypassed("www.example.com", ProxySettings().bypass));
    EXPECT_FALSE(IsBypassed("LOCALHOST", ProxySettings().bypass));
    {
        Net_BufferPool pool;
        HTTP http("https://LOCALHOST:" + std::to_string(nginx.SecurePort()) + "/small.txt", false, nullptr, false,
            false, true);
        ASSERT_EQ(http.ProxyPort(), proxy.Port());
        ASSERT_EQ(Get(&http, &pool), 0);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(http.ResponseBody(), "small file\n");
        // The proxy gets the host name as written in the URL, capitals included. Each proxied
        // request leaves one line in its output, so every request here must be matched by one
        // ReadLine, or the later checks compare the wrong line.
        EXPECT_EQ(proxy.ReadLine(), "CONNECT LOCALHOST:" + std::to_string(nginx.SecurePort()) + " HTTP/1.0");
    }
    {
        Net_BufferPool pool;
        HTTP http("http://LOCALHOST:" + std::to_string(nginx.Port()) + "/small.txt", false, nullptr, false, false,
            true);
        ASSERT_EQ(Get(&http, &pool), 0);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(http.ResponseBody(), "small file\n");
        // A plain request has no tunnel, so its first line must carry the whole URL for the proxy
        // to know where to send it.
        EXPECT_EQ(proxy.ReadLine(),
            "GET http://LOCALHOST:" + std::to_string(nginx.Port()) + "/small.txt HTTP/1.1");
    }
    {
        // A tunnel the proxy refuses: the https request is not sent at all.
        Net_BufferPool pool;
        HTTP http("https://LOCALHOST:" + std::to_string(nginx.Port()) + "/small.txt", false, nullptr, false, false,
            true);
        // This port is not the one the proxy allows. The error shows that the client stops at the
        // refusal and does not try a direct connection.
        EXPECT_EQ(Get(&http, &pool), kHttpErrTunnelRefused);
        EXPECT_EQ(proxy.ReadLine(), "CONNECT LOCALHOST:" + std::to_string(nginx.Port()) + " HTTP/1.0");
        EXPECT_FALSE(http.HasResponseBody());
    }
    {
        HTTP http("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/small.txt", false, nullptr, false, false,
            true);
        // The loopback address goes direct although neither pattern in no_proxy covers it.
        EXPECT_TRUE(http.ProxyHost().empty());
    }
    ClearSecurityPaths();
}

TEST_F(HttpClientTest, BrokenRepliesGiveClearErrorsAndBoundedMemory)
{
    // One canned reply, with the result of the send and the body left afterwards. Some failures
    // keep a part: a broken chunked reply still holds the chunks that arrived whole, while a body
    // cut short of its Content-Length is given as empty.
    struct Case {
        const char* name;
        std::string reply;
        int16_t result;
        const char* body;
    };
    // The header line never ends and the peer then closes. At about 2000 bytes it stays below the
    // size limit, so the expected error is the closed connection.
    const std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(2000, 'x');
    std::string manyHeaders = "HTTP/1.1 200 OK\r\n";
    // The headers add up to 79907 bytes without a blank line to end them. This is above the
    // client's limit, so it must give up on size before it notices the close.
    for (int32_t i = 0; i < 3000; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": some value\r\n";
    // 2147483648 is one more than a signed 32-bit number holds. Chunk sizes are hexadecimal, so
    // "64" promises 100 bytes where five follow. A length of 90 digits is not taken as a number at
    // all, and the body then runs until the connection closes, as it does without a length.
    const Case cases[] = {
        {"content-length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..", kNetErrClosed, ""},
        {"2 GB content-length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc", kHttpErrTooLarge, ""},
        {"lying chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n64\r\nshort",
            kNetErrClosed, "hello"},
        {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\nabc",
            kHttpErrTooLarge, ""},
        {"chunk size no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc", kHttpErrBadReply,
            ""},
        {"chunk extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;name=v\r\nabc\r\n0\r\n\r\n", 0,
            "abc"},
        {"header cut short", "HTTP/1.1 200 OK\r\nContent-Le", kNetErrClosed, ""},
        {"endless header line", endless, kNetErrClosed, ""},
        {"header block too large", manyHeaders, kHttpErrTooLarge, ""},
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n", kHttpErrBadReply, ""},
        {"status 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok", 0, "ok"},
        {"long length text",
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(90, '1') + "\r\n\r\nuntil the end", 0,
            "until the end"},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nuntil closed", 0, "until closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer is declared before the client, so the client is destroyed first and the peer's
        // destructor does not wait for a connection that is still held.
        CannedPeer peer(c.reply);
        Net_BufferPool pool;
        HTTP http("http://127.0.0.1:" + std::to_string(peer.Port()) + "/x", false, nullptr, false, false, true);
        EXPECT_EQ(Get(&http, &pool), c.result);
        EXPECT_EQ(http.ResponseBody(), c.body);
        // The 100 is only an interim reply. The client must skip it and report the status line of
        // the reply that follows.
        if (std::string(c.name) == "status 100 first")
            EXPECT_EQ(http.GetStatusLine(), "HTTP/1.1 200 OK");
    }
}

TEST_F(HttpClientTest, UrlsSplitIntoHostPortPathAndCredentials)
{
    HTTP secure("https://ann:pw@host.example:8443/a/b", false, nullptr, false, false, true);
    EXPECT_EQ(secure.Host(), "host.example");
    EXPECT_EQ(secure.Port(), 8443);
    // The path is kept without its leading slash, which is put back when the request line is
    // written.
    EXPECT_EQ(secure.Path(), "a/b");
    EXPECT_TRUE(secure.Secure());
    EXPECT_NE(secure.HeaderText().find("Authorization: Basic " + Base64Encode("ann:pw") + "\r\n"), std::string::npos);
    HTTP bare("justahost", false, nullptr, false, false, true);
    EXPECT_EQ(bare.Host(), "justahost");
    // A text without a scheme or a slash is taken as the host alone. The request line below then
    // asks for "/".
    EXPECT_FALSE(bare.HasPath());
    Net_BufferPool pool;
    pool.AddBuffer(Net_BufferPool::kRawBytes);
    bare.SetBodyPool(&pool);
    bare.WriteRequestHead(HTTP::kPost, 0);
    EXPECT_EQ(pool.First()->rfind("POST / HTTP/1.1\r\n", 0), 0u);
    // A length of 0 leaves the header out entirely, instead of sending "Content-Length: 0".
    EXPECT_EQ(pool.First()->find("Content-Length"), std::string::npos);
    EXPECT_EQ(pool.First()->substr(pool.First()->size() - 4), "\r\n\r\n");
    // A status needs three digits, so a line cut off after two gives 0 and not 20.
    EXPECT_EQ(StatusCodeOf("HTTP/1.1 20"), 0);
    std::string bytes;
    // White space before the data is skipped. The four letters carry 24 bits, which are the three
    // bytes 1, 2 and 3.
    EXPECT_TRUE(Base64Decode("\t\r\nAQID", &bytes));
    EXPECT_EQ(bytes, "\x01\x02\x03");
    EXPECT_EQ(Base64Encode("\x01\x02\x03"), "AQID");
    // The language's encoder keeps the library's lines of 60 characters,
    // without a line feed after the last; the header's has none at all.
    struct Case {
        std::string plain;
        std::string coded;
    };
    for (const Case& c : {Case{"", ""}, Case{"N", "Tg=="}, Case{"No", "Tm8="}, Case{"Nor", "Tm9y"},
             Case{std::string("\0\xff\x10", 3), "AP8Q"}}) {
        EXPECT_EQ(Base64EncodeLines(c.plain), c.coded);
        EXPECT_TRUE(Base64Decode(c.coded, &bytes));
        EXPECT_EQ(bytes, c.plain);
    }
    const std::string longText(90, 'x');
    const std::string lines = Base64EncodeLines(longText);
    // 90 bytes become 120 characters, two full lines of 60, and the one line feed between them
    // makes 121. Cutting out position 60 must give the header's form.
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[60], '\n');
    EXPECT_EQ(Base64Encode(longText), lines.substr(0, 60) + lines.substr(61));
    EXPECT_TRUE(Base64Decode(lines, &bytes));
    EXPECT_EQ(bytes, longText);
    // The three are refused for different reasons: a character outside the alphabet, a single
    // character that cannot fill a byte, and data after the padding.
    for (const std::string bad : {"Tm9*", "T", "Tm=y"})
        EXPECT_FALSE(Base64Decode(bad, &bytes)) << bad;
    // Line breaks never reach the request: a URL holding one is refused
    // (no host, nothing sent), a header value loses them.
    HTTP injected("http://host.example/a\r\nX-Injected: 1", false, nullptr, false, false, true);
    // A constructor has no result to return, so the empty host is the sign of refusal. SetURL
    // reports the same case with 1.
    EXPECT_EQ(injected.Host(), "");
    EXPECT_EQ(injected.SetURL("http://host.example/a\nb", false), 1);
    injected.AddHeader("SoapAction", "\"a\r\nX-Injected: 1\"");
    // Only the carriage return and the line feed are dropped. The quotes and the rest of the value
    // stay, so the injected text ends up inside the SoapAction value and not on a line of its own.
    EXPECT_NE(injected.HeaderText().find("SoapAction: \"aX-Injected: 1\"\r\n"), std::string::npos);
    EXPECT_EQ(injected.HeaderText().find("\nX-Injected"), std::string::npos);
}

} // namespace
