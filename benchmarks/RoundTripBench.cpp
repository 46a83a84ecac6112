// Request round trips on loopback: the request channel and the built-in TCP
// component against the development server, beside a raw TCP ping-pong of
// the same bytes.
//   BM_RoundTrip_Ours/<n>: sendxrequest of req_writeres with a payload of n
//     data bytes (plus the 10-byte resource key) to a kqserver on a free
//     loopback port; the reply is the 6-byte final header. Each request is
//     framed, the server dispatches it and stores the resource.
//   BM_RoundTrip_Peer/<n>: the same bytes on a plain blocking socket
//     (TCP_NODELAY): a 6-byte header and the payload up, a 6-byte answer
//     down, to an echo thread that only reads and answers.
// Figures are wall-clock time per round trip (the work is shared between
// two processes or threads, so the client's CPU time says little).
#include "framework/files/ServerRequests.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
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

void BM_RoundTrip_Ours(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    kqtest::KqServer server({});
    if (server.Port() == 0) {
        state.SkipWithError("kqserver did not start");
        return;
    }
    RegisterRequestChannel();
    if (!LoadNetworkComponentsFrom("")) {
        state.SkipWithError("no network component");
        return;
    }
    SetConnectionComponent(NetFindComponent(kNetKindTcp));
    std::string text = "127.0.0.1:" + std::to_string(server.Port());
    unsigned char pascal[256];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    void* address = nullptr;
    if (OpenServerSession(pascal, &address, ConnectionComponent()) == 0) {
        SetServerAddress(address);
        ConnectToServer(address);
    }
    if (address == nullptr || GetClientError() != 0) {
        state.SkipWithError("could not connect to kqserver");
    } else {
        std::vector<uint8_t> payload(kResourceKeySize + size, 0x5A);
        int32_t ref = 1;
        uint32_t type = FourCC("BNCH");
        int16_t id = 128;
        std::memcpy(payload.data(), &ref, 4);
        std::memcpy(payload.data() + 4, &type, 4);
        std::memcpy(payload.data() + 8, &id, 2);
        for (auto _ : state) {
            OwnedHandle reply(sendxrequest(req_writeres, payload.data(), int32_t(payload.size()), 0, 0));
            if (GetClientError() != 0) {
                state.SkipWithError("the request failed");
                break;
            }
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
    }
    CloseServerConnection();
    if (address != nullptr)
        NetFreeAddress(address, ConnectionComponent());
    SetServerAddress(nullptr);
    UnloadNetworkComponents();
    MainConnectionRecord() = ConnectionRecord();
}

// Reads a 6-byte header (code, length) and its payload, answers 6 bytes.
void EchoLoop(int listener)
{
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    NoDelay(fd);
    std::vector<char> buffer;
    char header[6];
    const char answer[6] = {};
    while (ReceiveAll(fd, header, sizeof header)) {
        int32_t length;
        std::memcpy(&length, header + 2, 4);
        buffer.resize(size_t(length));
        if (!ReceiveAll(fd, buffer.data(), buffer.size()) || !SendAll(fd, answer, sizeof answer))
            break;
    }
    ::close(fd);
}

void BM_RoundTrip_Peer(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no listening socket");
        if (listener >= 0)
            ::close(listener);
        return;
    }
    std::thread echo(EchoLoop, listener);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("could not connect");
    } else {
        NoDelay(fd);
        std::vector<char> request(6 + kResourceKeySize + size, 0x5A);
        int16_t code = req_writeres;
        int32_t payloadLength = int32_t(kResourceKeySize + size);
        std::memcpy(request.data(), &code, 2);
        std::memcpy(request.data() + 2, &payloadLength, 4);
        char answer[6];
        for (auto _ : state) {
            if (!SendAll(fd, request.data(), request.size()) || !ReceiveAll(fd, answer, sizeof answer)) {
                state.SkipWithError("the ping-pong failed");
                break;
            }
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * payloadLength);
    }
    ::close(fd);
    echo.join();
    ::close(listener);
}

} // namespace

BENCHMARK(BM_RoundTrip_Ours)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_RoundTrip_Peer)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
