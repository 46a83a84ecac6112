// Request round trips on loopback: the request channel and the built-in TCP
// component against the development server, beside a raw TCP ping-pong
// doing the same exchange. Both sides send the same bytes up, get the same
// bytes down, do work of the same size per request and check every reply.
//   BM_RoundTripPing_Ours: request 127 (the server's time): a 6-byte
//     header up, the header and 4 bytes down. Peer: a plain blocking socket
//     (TCP_NODELAY) to a process of its own, as kqserver is one, that reads
//     the header with blocking reads and answers the header and its clock's
//     seconds. The reply must be the time of day, within a few seconds of
//     the client's.
//   BM_RoundTrip_Ours/<n>: request 24 reading a resource of n bytes stored
//     once before the timing: the 10-byte resource key up, the data and its
//     4-byte stamp down. Peer: the same key up to the process, which looks
//     the data up in a map of its own and answers it with a stamp. The data
//     must be the bytes stored, on both sides.
// Figures are wall-clock time per round trip (the work is shared between
// two processes or threads, so the client's CPU time says little).
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kResourceKeySize = 10;

bool SendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool ReceiveAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void NoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The one place the benchmark sends a request through the channel: the
// reply (null on failure) and the client error.
OwnedHandle Request(int16_t code, const void* payload, int32_t length, int16_t* error)
{
    OwnedHandle reply(sendxrequest(code, payload, length, 0, 0));
    *error = GetClientError();
    return reply;
}

std::vector<uint8_t> ResourceData(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 131 + 7);
    return data;
}

std::vector<uint8_t> ResourceKey()
{
    std::vector<uint8_t> key(kResourceKeySize);
    int32_t ref = 1;
    uint32_t type = FourCC("BNCH");
    int16_t id = 128;
    std::memcpy(key.data(), &ref, 4);
    std::memcpy(key.data() + 4, &type, 4);
    std::memcpy(key.data() + 8, &id, 2);
    return key;
}

bool NearNow(uint32_t seconds)
{
    const uint32_t now = PseudoClockSeconds();
    return seconds + 5 >= now && seconds <= now + 5;
}

// A kqserver and the client's connection to it, for one benchmark.
class ServerSession {
public:
    ServerSession()
    {
        if (fServer.Port() == 0) {
            fError = "kqserver did not start";
            return;
        }
        RegisterRequestChannel();
        if (!LoadNetworkComponentsFrom("")) {
            fError = "no network component";
            return;
        }
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        if (kqtest::ConnectToKqServer(fServer.Port(), &fAddress) != 0 || GetClientError() != 0)
            fError = "could not connect to kqserver";
    }
    ~ServerSession()
    {
        CloseServerConnection();
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
    }
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    const char* Error() const { return fError; }

private:
    kqtest::KqServer fServer { {} };
    void* fAddress = nullptr;
    const char* fError = nullptr;
};

void BM_RoundTripPing_Ours(benchmark::State& state)
{
    ServerSession session;
    if (session.Error() != nullptr) {
        state.SkipWithError(session.Error());
        return;
    }
    for (auto _ : state) {
        int16_t error = 0;
        OwnedHandle reply = Request(req_currenttime, nullptr, 0, &error);
        uint32_t seconds = 0;
        if (error != 0 || !reply || TbGetHandleSize(reply.Get()) != 4) {
            state.SkipWithError("the request failed");
            break;
        }
        std::memcpy(&seconds, *reply.Get(), 4);
        if (!NearNow(seconds)) {
            state.SkipWithError("the reply is not the time of day");
            break;
        }
    }
}

void BM_RoundTrip_Ours(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    ServerSession session;
    if (session.Error() != nullptr) {
        state.SkipWithError(session.Error());
        return;
    }
    const std::vector<uint8_t> key = ResourceKey();
    const std::vector<uint8_t> data = ResourceData(size);
    std::vector<uint8_t> store = key;
    store.insert(store.end(), data.begin(), data.end());
    int16_t error = 0;
    // Clean-up or set-up: the figures check their own results.
    (void)Request(req_writeres, store.data(), int32_t(store.size()), &error);
    if (error != 0) {
        state.SkipWithError("the resource was not stored");
        return;
    }
    for (auto _ : state) {
        OwnedHandle reply = Request(req_getres, key.data(), int32_t(key.size()), &error);
        if (error != 0 || !reply || TbGetHandleSize(reply.Get()) != int32_t(size + 4)
            || std::memcmp(*reply.Get(), data.data(), size) != 0) {
            state.SkipWithError("the reply is not the resource stored");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The peer's server: reads a 6-byte header (code, length) and its payload,
// answers a 6-byte header and the reply of the request: 127 its clock's
// seconds, 24 the data stored under the 10-byte key and a stamp. It runs in
// a process of its own, forked: its buffers are sized before the fork, so
// that it allocates nothing there.
struct EchoBuffers {
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> answer;
};

void EchoLoop(int fd, const std::map<std::vector<uint8_t>, std::vector<uint8_t>>* resources, EchoBuffers* buffers)
{
    std::vector<uint8_t>& buffer = buffers->buffer;
    std::vector<uint8_t>& answer = buffers->answer;
    uint8_t header[6];
    while (ReceiveAll(fd, header, sizeof header)) {
        int16_t code;
        int32_t length;
        std::memcpy(&code, header, 2);
        std::memcpy(&length, header + 2, 4);
        if (length < 0 || size_t(length) > buffer.capacity())
            break;
        buffer.resize(size_t(length));
        if (!ReceiveAll(fd, buffer.data(), buffer.size()))
            break;
        answer.assign(6, 0);
        if (code == req_currenttime) {
            const uint32_t now = PseudoClockSeconds();
            answer.insert(answer.end(), reinterpret_cast<const uint8_t*>(&now),
                reinterpret_cast<const uint8_t*>(&now) + 4);
        } else {
            auto found = resources->find(buffer);
            if (found != resources->end())
                answer.insert(answer.end(), found->second.begin(), found->second.end());
            const uint32_t stamp = 1;
            answer.insert(answer.end(), reinterpret_cast<const uint8_t*>(&stamp),
                reinterpret_cast<const uint8_t*>(&stamp) + 4);
        }
        const auto replyLength = int32_t(answer.size() - 6);
        std::memcpy(answer.data() + 2, &replyLength, 4);
        if (!SendAll(fd, answer.data(), answer.size()))
            break;
    }
}

// A connected socket to an echo process.
class PeerSession {
public:
    explicit PeerSession(const std::map<std::vector<uint8_t>, std::vector<uint8_t>>* resources)
    {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            fError = "no listening socket";
            if (listener >= 0)
                ::close(listener);
            return;
        }
        fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int accepted = -1;
        if (fSocket < 0 || ::connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || (accepted = ::accept(listener, nullptr, nullptr)) < 0) {
            fError = "could not connect";
            ::close(listener);
            return;
        }
        ::close(listener);
        NoDelay(fSocket);
        NoDelay(accepted);
        size_t largest = 0;
        for (const auto& entry : *resources)
            largest = std::max(largest, entry.second.size());
        EchoBuffers buffers;
        buffers.buffer.reserve(64 * 1024);
        buffers.answer.reserve(largest + 16);
        fEcho = ::fork();
        if (fEcho == 0) {
            ::close(fSocket);
            EchoLoop(accepted, resources, &buffers);
            ::_exit(0);
        }
        ::close(accepted);
        if (fEcho < 0)
            fError = "the echo process did not start";
    }
    ~PeerSession()
    {
        if (fSocket >= 0)
            ::close(fSocket);
        if (fEcho > 0) {
            int status = 0;
            // The process ends when it reads the end of the stream.
            (void)::waitpid(fEcho, &status, 0);
        }
    }
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;

    const char* Error() const { return fError; }
    // Sends the request, reads the reply's payload.
    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>* reply)
    {
        uint8_t header[6];
        if (!SendAll(fSocket, request.data(), request.size()) || !ReceiveAll(fSocket, header, sizeof header))
            return false;
        int32_t length;
        std::memcpy(&length, header + 2, 4);
        reply->resize(size_t(length));
        return ReceiveAll(fSocket, reply->data(), reply->size());
    }

private:
    int fSocket = -1;
    pid_t fEcho = -1;
    const char* fError = nullptr;
};

std::vector<uint8_t> Framed(int16_t code, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> request(6);
    const auto length = int32_t(payload.size());
    std::memcpy(request.data(), &code, 2);
    std::memcpy(request.data() + 2, &length, 4);
    request.insert(request.end(), payload.begin(), payload.end());
    return request;
}

void BM_RoundTripPing_Peer(benchmark::State& state)
{
    const std::map<std::vector<uint8_t>, std::vector<uint8_t>> resources;
    PeerSession session(&resources);
    if (session.Error() != nullptr) {
        state.SkipWithError(session.Error());
        return;
    }
    const std::vector<uint8_t> request = Framed(req_currenttime, {});
    std::vector<uint8_t> reply;
    for (auto _ : state) {
        uint32_t seconds = 0;
        if (!session.Exchange(request, &reply) || reply.size() != 4) {
            state.SkipWithError("the ping-pong failed");
            break;
        }
        std::memcpy(&seconds, reply.data(), 4);
        if (!NearNow(seconds)) {
            state.SkipWithError("the reply is not the time of day");
            break;
        }
    }
}

void BM_RoundTrip_Peer(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    const std::vector<uint8_t> key = ResourceKey();
    const std::vector<uint8_t> data = ResourceData(size);
    const std::map<std::vector<uint8_t>, std::vector<uint8_t>> resources { { key, data } };
    PeerSession session(&resources);
    if (session.Error() != nullptr) {
        state.SkipWithError(session.Error());
        return;
    }
    const std::vector<uint8_t> request = Framed(req_getres, key);
    std::vector<uint8_t> reply;
    for (auto _ : state) {
        if (!session.Exchange(request, &reply) || reply.size() != size + 4
            || std::memcmp(reply.data(), data.data(), size) != 0) {
            state.SkipWithError("the reply is not the data stored");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(BM_RoundTripPing_Ours)->UseRealTime();
BENCHMARK(BM_RoundTripPing_Peer)->UseRealTime();
BENCHMARK(BM_RoundTrip_Ours)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_RoundTrip_Peer)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
