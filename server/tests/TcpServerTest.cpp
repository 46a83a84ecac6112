// kqserver's reading of requests and writing of replies, against the built
// server over loopback, spoken frame by frame from a plain socket so that a
// test decides how the bytes arrive: whole, a byte at a time, two requests
// in one write, cut by a close, or larger than every buffer on the way; a
// client that reads a large reply slowly leaves the server's writes partial.
// Malformed requests still end their link.
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"

#include "framework/files/ServerRequests.h"
#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

} // namespace
