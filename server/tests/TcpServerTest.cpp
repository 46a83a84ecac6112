// kqserver's reading of requests and writing of replies, against the built
// server over loopback, spoken frame by frame from a plain socket so that a
// test decides how the bytes arrive: whole, a byte at a time, two requests
// in one write, cut by a close, or larger than every buffer on the way; a
// client that reads a large reply slowly leaves the server's writes partial.
// Malformed requests still end their link. A server of the test's own
// process, stepped by the test, shows what happens between two steps.
#include "net/RequestChannel.h"
#include "transport/SockGen.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "server/tcp/TcpServer.h"
#include "server/tests/ServerTestSupport.h"

#include "framework/files/ServerRequests.h"
#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TcpServerTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kLinkId = 1;
constexpr int32_t kStructureRef = 1;   // the first file the server opens
constexpr uint32_t kTestType = FourCC("TEST");
constexpr int32_t kWaitMilliseconds = 10000;

Bytes Frame(uint8_t kind, const Bytes& data)
{
    Bytes frame(kTcpFrameHeaderSize);
    WriteTcpFrameHeader(frame.data(), kind, kLinkId, int32_t(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

constexpr int64_t kPayloadLength = -1;

// A request as the client sends it: the 6-byte header frame, then the
// payload frame (none when empty). Numbers in this machine's order. The
// header announces the payload's length unless another is given.
Bytes Request(int16_t code, const Bytes& payload, int64_t announced = kPayloadLength)
{
    Bytes header(6);
    int32_t length = announced == kPayloadLength ? int32_t(payload.size()) : int32_t(announced);
    std::memcpy(header.data(), &code, 2);
    std::memcpy(header.data() + 2, &length, 4);
    Bytes bytes = Frame(kTcpFrameData, header);
    if (!payload.empty()) {
        Bytes body = Frame(kTcpFrameData, payload);
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return bytes;
}

Bytes ResourceKey(int16_t id)
{
    Bytes key(12, 0);
    int32_t ref = kStructureRef;
    uint32_t type = kTestType;
    std::memcpy(key.data(), &ref, 4);
    std::memcpy(key.data() + 4, &type, 4);
    std::memcpy(key.data() + 8, &id, 2);
    return key;
}

Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// One link to the server over its own plain socket.
class RawLink {
public:
    ~RawLink() { NativeSocketAbort(fSocket); }

    // Ends the stream in order (the peer reads what was sent, then its end).
    void Close()
    {
        NativeSocketClose(fSocket);
        fSocket = kNativeNoSocket;
    }

    // Connects, reads the greeting, opens link 1 and reads the byte-order
    // answer (-1: this machine's order).
    bool Open(uint16_t port)
    {
        fSocket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 1000 && r == kNativeSocketWouldBlock; ++i) {
            r = NativeSocketConnect(fSocket, 0x7F000001u, port);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(nullptr, 0, 2);
        }
        Bytes greeting;
        if (r != 0 || !ReadExactly(kTcpGreetingSize, &greeting)
            || !ReadTcpGreeting(greeting.data(), kTcpGreetingSize, nullptr))
            return false;
        if (!Write(Frame(kTcpFrameOpen, {})))
            return false;
        Bytes answer;
        int16_t order = 0;
        if (!ReadFrame(&answer) || answer.size() != 2)
            return false;
        std::memcpy(&order, answer.data(), 2);
        return order == -1;
    }

    // Writes the bytes whole, or in pieces of the given size with a short
    // pause after each (the server sees them arrive apart).
    bool Write(const Bytes& bytes, size_t piece = 0)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
            int32_t sent = NativeSocketWrite(fSocket, bytes.data() + at, int32_t(n));
            if (sent == kNativeSocketWouldBlock) {
                NativeSocketWaitReadable(nullptr, 0, 1);
                continue;
            }
            if (sent <= 0)
                return false;
            at += size_t(sent);
            if (piece != 0)
                NativeSocketWaitReadable(nullptr, 0, 0);
        }
        return true;
    }

    // Reads exactly n bytes (appended to *out); false on the end of the
    // stream, an error or after the wait.
    bool ReadExactly(size_t n, Bytes* out, size_t piece = 65536)
    {
        size_t target = out->size() + n;
        uint64_t start = NativeMonotonicMilliseconds();
        Bytes buffer(piece);
        while (out->size() < target) {
            int32_t got = NativeSocketRead(fSocket, buffer.data(),
                int32_t(std::min(buffer.size(), target - out->size())));
            if (got > 0) {
                out->insert(out->end(), buffer.begin(), buffer.begin() + got);
                continue;
            }
            if (got != kNativeSocketWouldBlock
                || NativeMonotonicMilliseconds() - start > uint64_t(kWaitMilliseconds))
                return false;
            NativeSocketWaitReadable(&fSocket, 1, 10);
        }
        return true;
    }

    // Reads the next data frame of the link (skipping keep-alives); false
    // for any other frame or the end of the stream. *closed tells a close
    // frame of the link.
    bool ReadFrame(Bytes* data, bool* closed = nullptr, size_t piece = 65536)
    {
        for (;;) {
            Bytes header;
            if (!ReadExactly(kTcpFrameHeaderSize, &header))
                return false;
            TcpFrameHeader frame;
            if (!ReadTcpFrameHeader(header.data(), &frame))
                return false;
            if (frame.kind == kTcpFrameKeepAlive)
                continue;
            if (closed != nullptr)
                *closed = frame.kind == kTcpFrameClose;
            if (frame.kind != kTcpFrameData || frame.linkId != kLinkId)
                return false;
            data->clear();
            return ReadExactly(size_t(frame.length), data, piece);
        }
    }

    // Reads a reply: the final header (kind, length) and the body frame.
    bool ReadReply(int16_t* kind, Bytes* body, size_t piece = 65536)
    {
        Bytes header;
        if (!ReadFrame(&header) || header.size() != 6)
            return false;
        int32_t length = 0;
        std::memcpy(kind, header.data(), 2);
        std::memcpy(&length, header.data() + 2, 4);
        body->clear();
        if (length <= 0)
            return length == 0;
        return ReadFrame(body, nullptr, piece) && body->size() == size_t(length);
    }

    // True when the server ends the link: its close frame or the end of
    // the stream comes before any data frame.
    bool Ended()
    {
        Bytes data;
        bool closed = false;
        return !ReadFrame(&data, &closed) || closed;
    }

    // Connects and reads the greeting only (a connection that opens no link).
    bool Connect(uint16_t port)
    {
        fSocket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 1000 && r == kNativeSocketWouldBlock; ++i) {
            r = NativeSocketConnect(fSocket, 0x7F000001u, port);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(nullptr, 0, 2);
        }
        Bytes greeting;
        return r == 0 && ReadExactly(kTcpGreetingSize, &greeting)
            && ReadTcpGreeting(greeting.data(), kTcpGreetingSize, nullptr);
    }

    // True when the server ended the TCP connection: its end of stream comes
    // (whatever frames came before it are skipped).
    bool StreamEnds()
    {
        uint64_t start = NativeMonotonicMilliseconds();
        uint8_t buffer[4096];
        for (;;) {
            int32_t got = NativeSocketRead(fSocket, buffer, int32_t(sizeof buffer));
            if (got == kNativeSocketClosed || got == kNativeSocketFailed)
                return true;
            if (got == kNativeSocketWouldBlock) {
                if (NativeMonotonicMilliseconds() - start > uint64_t(kWaitMilliseconds))
                    return false;
                NativeSocketWaitReadable(&fSocket, 1, 10);
            }
        }
    }

private:
    int32_t fSocket = kNativeNoSocket;
};

class TcpServerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(fServer.Port(), 0); }

    // A fresh link is answered: the server still serves.
    void ExpectServing()
    {
        RawLink link;
        ASSERT_TRUE(link.Open(fServer.Port()));
        ASSERT_TRUE(link.Write(Request(req_currenttime, { 1, 0 })));
        int16_t kind = -1;
        Bytes body;
        ASSERT_TRUE(link.ReadReply(&kind, &body));
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(body.size(), 4u);
    }

    kqtest::KqServer fServer { {} };
};

// However the bytes of requests arrive, each is answered once, in order.
TEST_F(TcpServerTest, RequestsAreAnsweredHoweverTheirBytesArrive)
{
    struct Case {
        const char* name;
        size_t piece;       // 0: each request in one write
        bool together;      // both requests in one write
    };
    const Case cases[] = {
        { "each request whole", 0, false },
        { "a byte at a time", 1, false },
        { "in pieces of 5 bytes", 5, false },
        { "two requests in one write", 0, true },
        { "two requests a byte at a time", 1, true },
    };
    const Bytes time = Request(req_currenttime, { 1, 0 });
    const Bytes hello = Request(req_hello, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawLink link;
        ASSERT_TRUE(link.Open(fServer.Port()));
        if (c.together) {
            Bytes both = time;
            both.insert(both.end(), hello.begin(), hello.end());
            ASSERT_TRUE(link.Write(both, c.piece));
        } else {
            ASSERT_TRUE(link.Write(time, c.piece));
        }
        int16_t kind = -1;
        Bytes body;
        ASSERT_TRUE(link.ReadReply(&kind, &body));
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(body.size(), 4u) << "the server's time";
        if (!c.together) {
            ASSERT_TRUE(link.Write(hello, c.piece));
        }
        ASSERT_TRUE(link.ReadReply(&kind, &body));
        EXPECT_EQ(kind, 0);
        EXPECT_TRUE(body.empty());
    }
}

// A request and a reply larger than every buffer on the way (the sockets',
// the component's receive buffer and its staging) arrive whole, and a
// client that takes the reply slowly, in small reads, gets all of it.
TEST_F(TcpServerTest, LargeRequestsAndRepliesCrossWhole)
{
    struct Case {
        size_t size;
        size_t readPiece;
    };
    const Case cases[] = { { 100000, 65536 }, { 3 * 1024 * 1024, 997 } };
    int16_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RawLink link;
        ASSERT_TRUE(link.Open(fServer.Port()));
        Bytes data = Pattern(c.size);
        Bytes payload = ResourceKey(id);
        payload.resize(10);
        payload.insert(payload.end(), data.begin(), data.end());
        ASSERT_TRUE(link.Write(Request(req_addres, payload)));
        int16_t kind = -1;
        Bytes body;
        ASSERT_TRUE(link.ReadReply(&kind, &body));
        ASSERT_EQ(kind, 0);
        ASSERT_TRUE(link.Write(Request(req_getres, ResourceKey(id))));
        // The server writes while nobody reads.
        NativeSocketWaitReadable(nullptr, 0, 200);
        ASSERT_TRUE(link.ReadReply(&kind, &body, c.readPiece));
        EXPECT_EQ(kind, 0);
        ASSERT_EQ(body.size(), data.size() + 4) << "the data, then its stamp";
        EXPECT_TRUE(std::equal(data.begin(), data.end(), body.begin()));
        ++id;
    }
}

// A client that sends its requests one after another, as fast as it can,
// has the server read its connection as they come; a second client that
// connects meanwhile is still greeted and answered while the first goes
// on, and the first gets every answer.
TEST_F(TcpServerTest, ABusyClientKeepsNoOtherWaiting)
{
    RawLink busy;
    ASSERT_TRUE(busy.Open(fServer.Port()));
    std::atomic<bool> othersServed { false };
    std::atomic<bool> busyFailed { false };
    std::atomic<int32_t> answered { 0 };
    std::thread loop([&] {
        // Bounded, far past the time the other client is given.
        for (int32_t i = 0; i < 2000000 && !othersServed; ++i) {
            int16_t kind = -1;
            Bytes body;
            if (!busy.Write(Request(req_currenttime, { 1, 0 })) || !busy.ReadReply(&kind, &body) || kind != 0
                || body.size() != 4) {
                busyFailed = true;
                return;
            }
            ++answered;
        }
    });
    while (answered < 200 && !busyFailed)
        NativeSocketWaitReadable(nullptr, 0, 1);
    ExpectServing();
    const bool busyWentOn = !busyFailed && answered >= 200;
    othersServed = true;
    loop.join();
    EXPECT_TRUE(busyWentOn);
    EXPECT_FALSE(busyFailed);
}

// A server waiting on its idle links takes a new one, answers it, and
// answers the idle ones when they ask again, in any order.
TEST_F(TcpServerTest, NewAndIdleLinksAreAnsweredWhileOthersWait)
{
    std::vector<std::unique_ptr<RawLink>> links;
    const auto ask = [&](RawLink& link) {
        int16_t kind = -1;
        Bytes body;
        return link.Write(Request(req_currenttime, { 1, 0 })) && link.ReadReply(&kind, &body) && kind == 0
            && body.size() == 4;
    };
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        links.push_back(std::make_unique<RawLink>());
        ASSERT_TRUE(links.back()->Open(fServer.Port()));
        EXPECT_TRUE(ask(*links.back())) << "the new link";
        for (auto& link : links)
            EXPECT_TRUE(ask(*link)) << "a link that waited";
    }
}

// A request cut by the client's close, anywhere, ends only its link: the
// server reports it and goes on serving.
TEST_F(TcpServerTest, ARequestCutByACloseEndsOnlyItsLink)
{
    const Bytes request = Request(req_currenttime, { 1, 0 });
    struct Case {
        size_t cut;
        bool orderly;   // else the connection is reset
    };
    const Case cases[] = {
        { 5, true },
        { kTcpFrameHeaderSize, false },
        { kTcpFrameHeaderSize + 6, true },
        { kTcpFrameHeaderSize + 6, false },
        { request.size() - 1, true },
    };
    int32_t closed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        {
            RawLink link;
            ASSERT_TRUE(link.Open(fServer.Port()));
            ASSERT_TRUE(link.Write(Bytes(request.begin(), request.begin() + ptrdiff_t(c.cut))));
            NativeSocketWaitReadable(nullptr, 0, 20);
            if (c.orderly)
                link.Close();
        }
        ++closed;
        ExpectServing();
        ++closed;
    }
    for (int32_t client = 1; client <= closed; ++client) {
        std::string line = "client " + std::to_string(client) + " from 127.0.0.1: "
            + (client % 2 == 1 ? "0 requests, closed" : "1 requests, closed");
        EXPECT_TRUE(fServer.LogShows(line)) << line << "\n" << fServer.Log();
    }
}

// Malformed requests end their link as before: a header frame of another
// size, a negative length, a length past the limit.
TEST_F(TcpServerTest, MalformedRequestsEndTheirLink)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "a header frame of 5 bytes", Frame(kTcpFrameData, { 127, 0, 2, 0, 0 }) },
        { "a negative length", Request(req_currenttime, {}, -2) },
        { "a length past 64 MiB", Request(req_currenttime, {}, 64 * 1024 * 1024 + 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawLink link;
        ASSERT_TRUE(link.Open(fServer.Port()));
        ASSERT_TRUE(link.Write(c.bytes));
        EXPECT_TRUE(link.Ended());
        ExpectServing();
    }
}

// --- what one peer may make the server hold ---

Bytes FrameOn(uint8_t kind, int32_t linkId, const Bytes& data, int32_t announced = -1)
{
    Bytes frame(kTcpFrameHeaderSize);
    WriteTcpFrameHeader(frame.data(), kind, linkId, announced < 0 ? int32_t(data.size()) : announced);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// A figure of the server's process from /proc (kB for the memory lines).
int64_t ProcessFigure(int32_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stoll(line.substr(name.size() + 1));
    }
    return -1;
}

class TcpServerBoundsTest : public testing::Test {
protected:
    void Start(const std::vector<std::string>& options)
    {
        fServer = std::make_unique<kqtest::KqServer>(options);
        ASSERT_NE(fServer->Port(), 0);
    }

    void ExpectServing()
    {
        RawLink link;
        ASSERT_TRUE(link.Open(fServer->Port()));
        ASSERT_TRUE(link.Write(Request(req_currenttime, { 1, 0 })));
        int16_t kind = -1;
        Bytes body;
        ASSERT_TRUE(link.ReadReply(&kind, &body));
        EXPECT_EQ(kind, 0);
    }

    std::unique_ptr<kqtest::KqServer> fServer;
};

// A peer that opens more links than a connection may hold loses its
// connection, and the server goes on serving everybody else (a flood of
// link-open frames once made it search forever for a client number).
TEST_F(TcpServerBoundsTest, AFloodOfLinksLosesItsConnection)
{
    Start({ "--max-links", "8" });
    Bytes opens;
    for (int32_t id = 2; id < 40000; ++id) {
        Bytes frame = FrameOn(kTcpFrameOpen, id, {});
        opens.insert(opens.end(), frame.begin(), frame.end());
    }
    RawLink link;
    ASSERT_TRUE(link.Open(fServer->Port()));
    ASSERT_TRUE(link.Write(opens));
    EXPECT_TRUE(link.StreamEnds());
    ExpectServing();
}

// Clients are bounded per server: past the bound a new link is closed
// unanswered, and a number given back is served again.
TEST_F(TcpServerBoundsTest, LinksPastTheClientBoundAreRefused)
{
    Start({ "--max-clients", "3" });
    std::vector<std::unique_ptr<RawLink>> links;
    for (int32_t i = 0; i < 3; ++i) {
        links.push_back(std::make_unique<RawLink>());
        ASSERT_TRUE(links.back()->Open(fServer->Port()));
    }
    RawLink refused;
    EXPECT_FALSE(refused.Open(fServer->Port()));
    EXPECT_TRUE(fServer->LogShows("clients served already"));
    links.front()->Close();
    links.erase(links.begin());
    ASSERT_TRUE(fServer->LogShows("requests, closed"));
    ExpectServing();
}

// A header announcing a large payload costs nothing until its bytes come:
// twenty connections announcing 64 MiB each (and the payload frame's
// header too) leave the server's memory where it was.
TEST_F(TcpServerBoundsTest, AnnouncedPayloadsAreNotAllocatedAhead)
{
    Start({});
    int64_t before = ProcessFigure(fServer->ProcessId(), "VmRSS");
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<RawLink>> links;
    const int32_t announced = 64 * 1024 * 1024;
    for (int32_t i = 0; i < 20; ++i) {
        links.push_back(std::make_unique<RawLink>());
        ASSERT_TRUE(links.back()->Open(fServer->Port()));
        Bytes bytes = Request(req_currenttime, {}, announced);
        Bytes payload = FrameOn(kTcpFrameData, kLinkId, { 1, 2, 3, 4 }, announced);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        ASSERT_TRUE(links.back()->Write(bytes));
    }
    ExpectServing();
    int64_t after = ProcessFigure(fServer->ProcessId(), "VmRSS");
    EXPECT_LT(after - before, 64 * 1024) << "kB grown: " << (after - before);
}

// Silent connections give their descriptors back: one that does not log in
// within the log-in time is closed, and at the bound of connections the
// oldest silent one makes room for a newcomer.
TEST_F(TcpServerBoundsTest, SilentConnectionsGiveTheirDescriptorsBack)
{
    Start({ "--max-connections", "4", "--login-time", "2" });
    std::vector<std::unique_ptr<RawLink>> silent;
    for (int32_t i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<RawLink>());
        ASSERT_TRUE(silent.back()->Connect(fServer->Port()));
    }
    // The fifth is served; the oldest silent one made room.
    ExpectServing();
    EXPECT_TRUE(silent.front()->StreamEnds());
    // The others pass their log-in time.
    for (size_t i = 1; i < silent.size(); ++i)
        EXPECT_TRUE(silent[i]->StreamEnds());
}

// Many peers connecting at once are all greeted: the listener's queue is
// the system's longest.
TEST_F(TcpServerBoundsTest, ManySimultaneousConnectsAreAllGreeted)
{
    Start({});
    constexpr int32_t kPeers = 100;
    std::vector<int32_t> sockets;
    for (int32_t i = 0; i < kPeers; ++i) {
        int32_t socket = NativeSocketOpenStream();
        ASSERT_GE(socket, 0);
        int32_t r = NativeSocketConnect(socket, 0x7F000001u, fServer->Port());
        ASSERT_TRUE(r == 0 || r == kNativeSocketWouldBlock);
        sockets.push_back(socket);
    }
    int32_t greeted = 0;
    uint64_t start = NativeMonotonicMilliseconds();
    std::vector<int32_t> got(size_t(kPeers), 0);
    while (greeted < kPeers && NativeMonotonicMilliseconds() - start < 10000) {
        for (int32_t i = 0; i < kPeers; ++i) {
            if (got[size_t(i)] >= kTcpGreetingSize)
                continue;
            (void)NativeSocketConnect(sockets[size_t(i)], 0x7F000001u, fServer->Port());   // the greeting read below tells
            uint8_t buffer[kTcpGreetingSize];
            int32_t n = NativeSocketRead(sockets[size_t(i)], buffer, kTcpGreetingSize - got[size_t(i)]);
            if (n > 0) {
                got[size_t(i)] += n;
                if (got[size_t(i)] == kTcpGreetingSize)
                    ++greeted;
            }
        }
        NativeSocketWaitReadable(sockets.data(), int32_t(sockets.size()), 10);
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
    EXPECT_EQ(greeted, kPeers);
}

// A keep-alive announcing any time-out, however long, is taken without
// harm: before and after log-in, as either keep-alive kind (the longest
// once overflowed the server's timer sums and ended it).
TEST_F(TcpServerBoundsTest, AnyKeepAliveTimeOutLeavesTheServerServing)
{
    Start({});
    struct Case {
        uint8_t kind;
        int32_t ticks;
        bool link;   // sent on a connection that opened its link
    };
    const Case cases[] = {
        { kTcpFrameKeepAlive, 0x7FFFFFFF, false },
        { kTcpFrameKeepAliveSent, 0x7FFFFFFF, true },
        { kTcpFrameKeepAlive, 0x7FFFFFFE, true },
        { kTcpFrameKeepAliveSent, 0x40000000, false },
        { kTcpFrameKeepAliveSent, 7 * 24 * 3600 * 60, true },
        { kTcpFrameKeepAlive, 1, true },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(each.kind) << ", ticks " << each.ticks);
        RawLink link;
        ASSERT_TRUE(each.link ? link.Open(fServer->Port()) : link.Connect(fServer->Port()));
        Bytes bytes = FrameOn(each.kind, 0, {}, each.ticks);
        if (each.link) {
            // The link still answers on the connection that sent it (the
            // request in the same write: a short time-out drops a peer that
            // answers no keep-alive).
            Bytes request = Request(req_currenttime, { 1, 0 });
            bytes.insert(bytes.end(), request.begin(), request.end());
        }
        ASSERT_TRUE(link.Write(bytes));
        if (each.link) {
            int16_t kind = -1;
            Bytes body;
            ASSERT_TRUE(link.ReadReply(&kind, &body));
            EXPECT_EQ(kind, 0);
        }
        ExpectServing();
    }
    EXPECT_EQ(fServer->Stop(), 0);
}

// An idle server sleeps: with no connection and with idle ones, it does
// not wake while nothing happens (it once woke some 50 times a second).
TEST_F(TcpServerBoundsTest, AnIdleServerDoesNotWake)
{
    Start({});
    std::vector<std::unique_ptr<RawLink>> idle;
    for (int32_t connections : { 0, 20 }) {
        SCOPED_TRACE(connections);
        while (int32_t(idle.size()) < connections) {
            idle.push_back(std::make_unique<RawLink>());
            ASSERT_TRUE(idle.back()->Open(fServer->Port()));
        }
        // Let the last greetings and answers go out.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int64_t before = ProcessFigure(fServer->ProcessId(), "voluntary_ctxt_switches");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int64_t after = ProcessFigure(fServer->ProcessId(), "voluntary_ctxt_switches");
        ASSERT_GE(before, 0);
        EXPECT_LE(after - before, 2);
    }
}

// The server of the test's own process, stepped by the test: what it reads,
// answers and writes in a step is then known, and a client's bytes arrive
// between two steps.
class TcpServerStepsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        TcpServerOptions options;
        options.port = 0;
        options.answerSearches = false;
        fServer = std::make_unique<TcpServer>(*fDispatcher, options);
        ASSERT_EQ(fServer->Start(), 0);
    }
    void TearDown() override
    {
        if (fSocket != kNativeNoSocket)
            NativeSocketAbort(fSocket);
        fServer.reset();
        ServerTest::TearDown();
    }

    // Steps the server without waiting until the client has received
    // count bytes more (appended to *got), at most a bounded number of
    // steps; false when they did not come.
    bool StepUntilReceived(size_t count, Bytes* got)
    {
        const size_t target = got->size() + count;
        uint8_t buffer[4096];
        for (int32_t step = 0; step < 1000 && got->size() < target; ++step) {
            fServer->Step(0);
            for (;;) {
                int32_t n = NativeSocketRead(fSocket, buffer, int32_t(std::min(sizeof buffer, target - got->size())));
                if (n <= 0)
                    break;
                got->insert(got->end(), buffer, buffer + n);
            }
        }
        return got->size() == target;
    }

    // Connects, takes the greeting, opens link 1 and takes the byte-order
    // answer, the server stepped between.
    void Open()
    {
        fSocket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 1000 && r == kNativeSocketWouldBlock; ++i) {
            r = NativeSocketConnect(fSocket, 0x7F000001u, fServer->Port());
            fServer->Step(0);
        }
        ASSERT_EQ(r, 0);
        Bytes greeting;
        ASSERT_TRUE(StepUntilReceived(kTcpGreetingSize, &greeting));
        ASSERT_TRUE(ReadTcpGreeting(greeting.data(), kTcpGreetingSize, nullptr));
        Write(Frame(kTcpFrameOpen, {}));
        Bytes answer;
        ASSERT_TRUE(StepUntilReceived(kTcpFrameHeaderSize + 2, &answer));
    }

    void Write(const Bytes& bytes)
    {
        ASSERT_EQ(NativeSocketWrite(fSocket, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    }

    std::unique_ptr<TcpServer> fServer;
    int32_t fSocket = kNativeNoSocket;
};

// A burst of requests that the server finds whole as the write of the
// replies before it ends is answered to its end, by steps that wait for
// traffic as the program's loop does: the server's turns on a link ran out
// with the burst answered but its replies not yet written, and the next
// step waited for traffic from a client that waited for those replies
// (a client's posted requests, written in batches of eight, met it).
TEST_F(TcpServerStepsTest, ABurstAnsweredAsTheWriteBeforeItEndsIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    constexpr int32_t kBurst = 8;
    constexpr size_t kReplyBytes = 2 * kTcpFrameHeaderSize + 6 + 4;   // the final header and the time
    Bytes burst;
    for (int32_t i = 0; i < kBurst; ++i) {
        Bytes request = Request(req_currenttime, { 1, 0 });
        burst.insert(burst.end(), request.begin(), request.end());
    }
    // The first burst's replies come in one write: the step that wrote them
    // has not yet seen the write end when the second burst arrives.
    Write(burst);
    Bytes replies;
    ASSERT_TRUE(StepUntilReceived(kBurst * kReplyBytes, &replies));
    Write(burst);
    // The component takes a socket it found empty for empty a moment
    // longer, on its own clock; once that clock has passed the moment the
    // next step reads the second burst before the server looks at its link.
    const uint64_t drained = NativeMonotonicMilliseconds();
    while (NativeMonotonicMilliseconds() - drained <= SockGen::kDrainedHintMilliseconds)
        std::this_thread::yield();

    // The loop's steps wait as long as they like; a watch wakes the server
    // when the replies do not come, and the test fails.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool late = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!answered.wait_for(lock, std::chrono::milliseconds(kWaitMilliseconds), [&] { return done; })) {
            late = true;
            while (!done) {
                fServer->Wake();
                answered.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
            }
        }
    });
    replies.clear();
    uint8_t buffer[4096];
    while (replies.size() < kBurst * kReplyBytes) {
        fServer->Step(TcpServer::kWaitForTimers);
        int32_t n;
        while ((n = NativeSocketRead(fSocket, buffer, int32_t(sizeof buffer))) > 0)
            replies.insert(replies.end(), buffer, buffer + n);
        std::lock_guard<std::mutex> lock(mutex);
        if (late)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    answered.notify_all();
    watch.join();
    EXPECT_FALSE(late) << "the server waited with the replies unwritten";
    EXPECT_EQ(replies.size(), kBurst * kReplyBytes);
}

} // namespace

} // namespace TcpServerTest_local
