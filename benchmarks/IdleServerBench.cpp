// An idle server: what kqserver costs while nothing happens, beside a
// minimal epoll server holding the same connections.
//   BM_IdleServer_Ours/<n>: kqserver on a free loopback port with n
//     connections, each greeted, with one link open and answered, then left
//     silent (no keep-alive time is set, and the log-in time is off so that
//     no timer is due).
//   BM_IdleServer_Peer/<n>: a child process that accepts the same n
//     connections in an epoll loop, answers each peer's first bytes, and
//     otherwise waits in epoll_wait without a time-out.
//   BM_CrowdedServer_Start/<n> and BM_CrowdedServer_Request/<n>: kqserver
//     with n idle connections as above (each greeted, its link answered)
//     while one more client comes: Start times a new connection from its
//     connect to the answer of its first request (greeting, link open, the
//     byte-order answer, the server's time), Request a request for the
//     server's time on a link already open.
//   BM_CrowdedServer_LogIn/<n>: the same server on a copy of the sample's
//     folder, and a new client that connects, identifies its link and logs
//     in as Bob with his password (request 196, checked against the stored
//     hash and counted by the log-in throttle), then asks the time as Bob.
//   The figure with n idle connections is compared with the one with none
//   (goal: within 2x at 5,000); the open-files limit is raised as far as
//   allowed.
// Each idle iteration leaves the server alone for 3 s and reads, from /proc, its
// voluntary context switches (each a return from a wait that slept: a
// wake-up) and the CPU time it used. Counters: wakeups (per second) and
// cpu_ms (per second). Both sides are measured the same way; the goal is 0
// wake-ups and CPU that does not grow with the connections.
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "protocol/PasswordScramble.h"
#include "protocol/RequestFrames.h"
#include "protocol/PasswordRequests.h"

#include "platform/native/NativeSocket.h"

#include <benchmark/benchmark.h>

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kIdleMilliseconds = 3000;

struct ProcessUse {
    int64_t wakeups = 0;
    int64_t cpuTicks = 0;
};

ProcessUse Use(int32_t pid)
{
    ProcessUse use;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0)
            use.wakeups = std::stoll(line.substr(24));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(all.substr(close + 2));
        std::string field;
        // Fields from the state on: utime and stime are the 12th and 13th.
        for (int32_t i = 1; i <= 13 && fields >> field; ++i) {
            if (i == 12 || i == 13)
                use.cpuTicks += std::stoll(field);
        }
    }
    return use;
}

// Connects n peers that read the greeting (when greeted) and send an open
// frame, then wait for the first answer; false when one fails.
bool ConnectPeers(uint16_t port, int32_t n, bool framed, std::vector<int32_t>* sockets)
{
    for (int32_t i = 0; i < n; ++i) {
        int32_t socket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t tries = 0; tries < 5000 && r == kNativeSocketWouldBlock; ++tries) {
            r = NativeSocketConnect(socket, 0x7F000001u, port);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(nullptr, 0, 1);
        }
        if (r != 0)
            return false;
        sockets->push_back(socket);
        uint8_t buffer[256];
        auto readAtLeast = [&](int32_t want) {
            int32_t got = 0;
            for (int32_t tries = 0; tries < 5000 && got < want; ++tries) {
                int32_t k = NativeSocketRead(socket, buffer + got, int32_t(sizeof buffer) - got);
                if (k > 0)
                    got += k;
                else if (k != kNativeSocketWouldBlock)
                    return false;
                else
                    NativeSocketWaitReadable(&socket, 1, 2);
            }
            return got >= want;
        };
        if (framed && !readAtLeast(kTcpGreetingSize))
            return false;
        uint8_t open[kTcpFrameHeaderSize];
        WriteTcpFrameHeader(open, kTcpFrameOpen, 1, 0);
        if (NativeSocketWrite(socket, open, kTcpFrameHeaderSize) != kTcpFrameHeaderSize)
            return false;
        // kqserver answers the link with its byte order (a 2-byte data
        // frame); the peer with 2 bytes.
        if (!readAtLeast(framed ? kTcpFrameHeaderSize + 2 : 2))
            return false;
    }
    return true;
}

void MeasureIdle(benchmark::State& state, int32_t pid)
{
    ProcessUse total;
    int64_t rounds = 0;
    for (auto _ : state) {
        ProcessUse before = Use(pid);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMilliseconds));
        ProcessUse after = Use(pid);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        total.wakeups += after.wakeups - before.wakeups;
        total.cpuTicks += after.cpuTicks - before.cpuTicks;
        ++rounds;
    }
    const double seconds = double(rounds) * kIdleMilliseconds / 1000.0;
    state.counters["wakeups"] = double(total.wakeups) / seconds;
    state.counters["cpu_ms"] = double(total.cpuTicks) * 1000.0 / double(::sysconf(_SC_CLK_TCK)) / seconds;
}

void BM_IdleServer_Ours(benchmark::State& state)
{
    kqtest::KqServer server({ "--login-time", "0", "--no-search" });
    if (server.Port() == 0) {
        state.SkipWithError("kqserver did not start");
        return;
    }
    std::vector<int32_t> sockets;
    if (!ConnectPeers(server.Port(), int32_t(state.range(0)), true, &sockets)) {
        state.SkipWithError("a connection failed");
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        MeasureIdle(state, server.ProcessId());
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
}

// The peer: accepts, answers each connection's first bytes with 2 bytes,
// and otherwise sleeps in epoll_wait.
[[noreturn]] void RunEpollServer(int32_t listener)
{
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = listener;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    epoll_event ready[64];
    for (;;) {
        int n = ::epoll_wait(epoll, ready, 64, -1);
        for (int i = 0; i < n; ++i) {
            int fd = ready[i].data.fd;
            if (fd == listener) {
                int32_t socket;
                while ((socket = NativeSocketAccept(listener, nullptr, nullptr)) >= 0) {
                    epoll_event added {};
                    added.events = EPOLLIN;
                    added.data.fd = socket;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &added);
                }
                continue;
            }
            uint8_t buffer[4096];
            int32_t got = NativeSocketRead(fd, buffer, int32_t(sizeof buffer));
            if (got > 0) {
                const uint8_t answer[2] = { 0xFF, 0xFF };
                // Clean-up or set-up: the figures check their own results.
                (void)NativeSocketWrite(fd, answer, 2);
            } else if (got != kNativeSocketWouldBlock) {
                ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
            }
        }
    }
}

void BM_IdleServer_Peer(benchmark::State& state)
{
    int32_t listener = NativeSocketListen(0x7F000001u, 0, kNativeSocketMaxBacklog);
    uint16_t port = NativeSocketLocalPort(listener);
    pid_t child = ::fork();
    if (child == 0)
        RunEpollServer(listener);
    NativeSocketAbort(listener);
    std::vector<int32_t> sockets;
    if (child < 0 || !ConnectPeers(port, int32_t(state.range(0)), false, &sockets)) {
        state.SkipWithError("the peer server failed");
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        MeasureIdle(state, int32_t(child));
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

// --- a server crowded with idle connections ---

// Raises the open-files limit to what is allowed (the server started after
// inherits it); the limit reached.
rlim_t RaiseOpenFiles()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    limit.rlim_cur = limit.rlim_max;
    // Not raised: the figure reports the connections it could open.
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
    (void)::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// One client spoken frame by frame over a plain blocking socket.
class FrameClient {
public:
    ~FrameClient() { NativeSocketAbort(fSocket); }

    // Connects, reads the greeting, opens link 1 and reads its answer.
    bool Start(uint16_t port)
    {
        fSocket = NativeSocketOpenStream();
        int32_t r = kNativeSocketWouldBlock;
        while (r == kNativeSocketWouldBlock) {
            r = NativeSocketConnect(fSocket, 0x7F000001u, port);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(nullptr, 0, 0);
        }
        uint8_t greeting[kTcpGreetingSize];
        uint8_t open[kTcpFrameHeaderSize];
        WriteTcpFrameHeader(open, kTcpFrameOpen, 1, 0);
        uint8_t answer[kTcpFrameHeaderSize + 2];
        return r == 0 && Read(greeting, sizeof greeting) && ReadTcpGreeting(greeting, kTcpGreetingSize, nullptr)
            && Write(open, sizeof open) && Read(answer, sizeof answer);
    }

    // Request 127 (the server's time): the reply's 4 bytes of seconds.
    bool AskTime(uint32_t* seconds)
    {
        uint8_t request[kTcpFrameHeaderSize + 6];
        WriteTcpFrameHeader(request, kTcpFrameData, 1, 6);
        const int16_t code = 127;
        const int32_t length = 0;
        std::memcpy(request + kTcpFrameHeaderSize, &code, 2);
        std::memcpy(request + kTcpFrameHeaderSize + 2, &length, 4);
        uint8_t reply[2 * kTcpFrameHeaderSize + 6 + 4];
        if (!Write(request, sizeof request) || !Read(reply, sizeof reply))
            return false;
        int16_t kind = 0;
        std::memcpy(&kind, reply + kTcpFrameHeaderSize, 2);
        std::memcpy(seconds, reply + 2 * kTcpFrameHeaderSize + 6, 4);
        return kind == 0;
    }

    // Request 196: the link's first identification (the client's marker),
    // then the log-in as user with password; true when both are accepted.
    bool LogIn(const std::string& user, const std::string& password)
    {
        uint8_t payload[kIdentityPayloadSize] = {};
        std::memcpy(payload + kIdentityUserOffset, kClientIdentityMarker, 4);
        if (Send(req_sendid2, payload, sizeof payload) != 0)
            return false;
        std::memset(payload, 0, sizeof payload);
        payload[kIdentityUserOffset] = uint8_t(user.size());
        std::memcpy(payload + kIdentityUserOffset + 1, user.data(), user.size());
        unsigned char clear[256];
        unsigned char scrambled[256];
        clear[0] = uint8_t(password.size());
        std::memcpy(clear + 1, password.data(), password.size());
        ScramblePassword(clear, scrambled);
        std::memcpy(payload + kIdentityPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
        return Send(req_sendid2, payload, sizeof payload) == 0;
    }

private:
    // Sends a request with its payload and reads the reply past the frames
    // that come before its final header; the reply's kind (0 success), or
    // -1 when the link failed.
    int16_t Send(int16_t code, const uint8_t* payload, int32_t length)
    {
        uint8_t request[kTcpFrameHeaderSize + 6];
        WriteTcpFrameHeader(request, kTcpFrameData, 1, 6);
        std::memcpy(request + kTcpFrameHeaderSize, &code, 2);
        std::memcpy(request + kTcpFrameHeaderSize + 2, &length, 4);
        std::vector<uint8_t> bytes(request, request + sizeof request);
        if (length > 0) {
            uint8_t header[kTcpFrameHeaderSize];
            WriteTcpFrameHeader(header, kTcpFrameData, 1, length);
            bytes.insert(bytes.end(), header, header + sizeof header);
            bytes.insert(bytes.end(), payload, payload + length);
        }
        if (!Write(bytes.data(), bytes.size()))
            return -1;
        std::vector<uint8_t> frame;
        for (;;) {
            if (!ReadFrame(&frame) || frame.size() != 6)
                return -1;
            int16_t kind = 0;
            int32_t size = 0;
            std::memcpy(&kind, frame.data(), 2);
            std::memcpy(&size, frame.data() + 2, 4);
            const bool before = kind == kReplyKindNotices || kind == kReplyKindMessages || kind == kReplyKindProgress;
            if (size > 0 && kind != kReplyKindProgress && !ReadFrame(&frame))
                return -1;
            if (!before)
                return kind;
        }
    }

    // The next data frame of link 1, keep-alives read past.
    bool ReadFrame(std::vector<uint8_t>* data)
    {
        for (;;) {
            uint8_t header[kTcpFrameHeaderSize];
            TcpFrameHeader frame {};
            if (!Read(header, sizeof header) || !ReadTcpFrameHeader(header, &frame))
                return false;
            if (frame.kind == kTcpFrameKeepAlive)
                continue;
            if (frame.kind != kTcpFrameData || frame.linkId != 1 || frame.length < 0 || frame.length > (1 << 20))
                return false;
            data->resize(size_t(frame.length));
            return frame.length == 0 || Read(data->data(), data->size());
        }
    }

    bool Write(const uint8_t* bytes, size_t size)
    {
        while (size > 0) {
            const int32_t n = NativeSocketWrite(fSocket, bytes, int32_t(size));
            if (n == kNativeSocketWouldBlock) {
                NativeSocketWaitReadable(nullptr, 0, 0);
                continue;
            }
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    bool Read(uint8_t* bytes, size_t size)
    {
        while (size > 0) {
            const int32_t n = NativeSocketRead(fSocket, bytes, int32_t(size));
            if (n == kNativeSocketWouldBlock) {
                NativeSocketWaitReadable(&fSocket, 1, 1000);
                continue;
            }
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    int32_t fSocket = kNativeNoSocket;
};

// kqserver with n idle connections; false (the state told) when it failed.
bool Crowd(benchmark::State& state, kqtest::KqServer& server, std::vector<int32_t>* sockets)
{
    const auto n = int32_t(state.range(0));
    if (server.Port() == 0) {
        state.SkipWithError("kqserver did not start");
        return false;
    }
    if (!ConnectPeers(server.Port(), n, true, sockets)) {
        state.SkipWithError("an idle connection failed (the open-files limit?)");
        return false;
    }
    return true;
}

void BM_CrowdedServer_Start(benchmark::State& state)
{
    RaiseOpenFiles();
    std::vector<int32_t> sockets;
    {
        kqtest::KqServer server({ "--login-time", "0", "--no-search", "--max-clients", "8000" });
        if (Crowd(state, server, &sockets)) {
            for (auto _ : state) {
                FrameClient client;
                uint32_t seconds = 0;
                if (!client.Start(server.Port()) || !client.AskTime(&seconds)) {
                    state.SkipWithError("the new client was not answered");
                    break;
                }
            }
        }
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
}

void BM_CrowdedServer_Request(benchmark::State& state)
{
    RaiseOpenFiles();
    std::vector<int32_t> sockets;
    {
        kqtest::KqServer server({ "--login-time", "0", "--no-search", "--max-clients", "8000" });
        FrameClient client;
        if (Crowd(state, server, &sockets)) {
            if (!client.Start(server.Port())) {
                state.SkipWithError("the client was not answered");
            } else {
                for (auto _ : state) {
                    uint32_t seconds = 0;
                    if (!client.AskTime(&seconds)) {
                        state.SkipWithError("the request was not answered");
                        break;
                    }
                }
            }
        }
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
}

// A copy of the sample's served folder (its structure and its users), removed
// when done.
class SampleFolder {
public:
    SampleFolder()
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/kq-bench-crowded-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        std::error_code error;
        for (const char* name : { "Structure", "Structure.users" })
            fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/" + name, std::string(pattern) + "/" + name, error);
        if (!error)
            fPath = pattern;
    }
    ~SampleFolder()
    {
        std::error_code error;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, error);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

void BM_CrowdedServer_LogIn(benchmark::State& state)
{
    RaiseOpenFiles();
    SampleFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("the sample's folder could not be copied");
        return;
    }
    std::vector<int32_t> sockets;
    {
        kqtest::KqServer server(
            { "--folder", folder.Path(), "--login-time", "0", "--no-search", "--max-clients", "8000" });
        if (Crowd(state, server, &sockets)) {
            for (auto _ : state) {
                FrameClient client;
                uint32_t seconds = 0;
                if (!client.Start(server.Port()) || !client.LogIn("Bob", "bob-pw") || !client.AskTime(&seconds)) {
                    state.SkipWithError("the new client was not logged in");
                    break;
                }
            }
        }
    }
    for (int32_t socket : sockets)
        NativeSocketAbort(socket);
}

BENCHMARK(BM_CrowdedServer_LogIn)->Arg(0)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedServer_Start)->Arg(0)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedServer_Request)->Arg(0)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_IdleServer_Ours)->Arg(0)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleServer_Peer)->Arg(0)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
