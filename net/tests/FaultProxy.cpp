/*
 * Relays TCP bytes between clients and a server on loopback and damages them as the plan says. The
 * constructor opens the listener and starts one thread, which runs Run and alone owns the pairs of
 * sockets; the destructor raises fStop, joins that thread and only then closes the listener. Each
 * round of Run rebuilds the poll list, then either accepts one client or moves one piece per
 * readable side. A piece is received, spoiled if its connection and direction are the faulty ones,
 * and written to the other side.
 */
#include "net/tests/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// One client connection and its connection to the server.
struct Pair {
    int side[2] = { -1, -1 };      // 0 the client, 1 the server
    int64_t passed[2] = { 0, 0 };  // bytes forwarded from each side
    std::string tail[2];           // the last bytes of each side, for a pattern split between pieces
    bool faulty = false;
    bool open = true;
};

void CloseHard(int fd)
{
    if (fd < 0)
        return;
    linger hard { 1, 0 };   // a reset, as a broken network would give
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

void NoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One send may take only part of the data, so it repeats until nothing is left. MSG_NOSIGNAL turns
// a closed receiver into an error return instead of a SIGPIPE that would end the test process.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int ConnectLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0)
        NoDelay(fd);
    return fd;
}

} // namespace

FaultProxy::FaultProxy(uint16_t serverPort, FaultPlan plan)
    : fServerPort(serverPort)
    , fPlan(plan)
{
    fListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fListener, 8) != 0
        || ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // The bind asked for port 0, so the system picked the port and getsockname is what tells it.
    // The early return above leaves fPort 0 and no thread, which is why the destructor asks
    // joinable first.
    fPort = ntohs(address.sin_port);
    fThread = std::thread(&FaultProxy::Run, this);
}

FaultProxy::~FaultProxy()
{
    fStop = true;
    if (fThread.joinable())
        fThread.join();
    if (fListener >= 0)
        ::close(fListener);
}

void FaultProxy::Run()
{
    std::vector<Pair> pairs;
    std::vector<uint8_t> buffer(65536);
    while (!fStop) {
        std::vector<pollfd> fds;
        fds.push_back({ fListener, POLLIN, 0 });
        for (const Pair& pair : pairs) {
            // A closed pair keeps its two places as -1, which poll skips with revents 0. Pair i
            // therefore stays at entries 1 + 2 * i and 2 + 2 * i; pair 1 has entries 3 and 4.
            for (int fd : pair.side)
                fds.push_back({ pair.open ? fd : -1, POLLIN, 0 });
        }
        // The 20 ms limit lets an idle loop notice fStop.
        if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0)
            continue;
        if (fds[0].revents != 0) {
            int client = ::accept(fListener, nullptr, nullptr);
            if (client >= 0) {
                Pair pair;
                pair.side[0] = client;
                pair.side[1] = ConnectLoopback(fServerPort);
                NoDelay(client);
                int32_t number = ++fConnections;
                // With faultyConnections 1, connection 1 is spoiled and connection 2 is not; a
                // negative count spoils every one.
                pair.faulty = fPlan.faultyConnections < 0 || number <= fPlan.faultyConnections;
                if (pair.side[1] < 0) {
                    ::close(client);
                } else {
                    pairs.push_back(pair);
                }
            }
            continue;   // the list of descriptors changed
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = pairs[i];
            for (int from = 0; from < 2 && pair.open; ++from) {
                if (fds[1 + 2 * i + size_t(from)].revents == 0)
                    continue;
                bool spoiled = pair.faulty && (from == 1) == fPlan.towardsClient;
                size_t wanted = buffer.size();
                if (spoiled && fPlan.kind == FaultKind::kSplit)
                    wanted = 1;
                ssize_t n = ::recv(pair.side[from], buffer.data(), wanted, 0);
                if (n <= 0) {
                    // One side ended: so does the other.
                    ::close(pair.side[0]);
                    ::close(pair.side[1]);
                    pair.open = false;
                    break;
                }
                auto count = size_t(n);
                int64_t start = pair.passed[from];
                if (spoiled && fPlan.kind == FaultKind::kDelay)
                    std::this_thread::sleep_for(std::chrono::milliseconds(fPlan.delayMilliseconds));
                // With `at` 5, 3 bytes already passed and 4 in this piece, the piece covers
                // offsets 3 to 6 and the byte at index 2 is inverted.
                if (spoiled && fPlan.kind == FaultKind::kCorrupt && fPlan.at >= start
                    && fPlan.at < start + int64_t(count))
                    buffer[size_t(fPlan.at - start)] ^= 0xFF;
                bool cut = spoiled && fPlan.kind == FaultKind::kCut && start + int64_t(count) >= fPlan.at;
                // With `at` 10, 8 bytes passed and 5 received, only 2 more go out before the
                // reset.
                if (cut)
                    count = size_t(std::max<int64_t>(0, fPlan.at - start));
                if (spoiled && fPlan.kind == FaultKind::kCutAfter && !fPlan.pattern.empty()) {
                    std::string& seen = pair.tail[from];
                    seen.append(reinterpret_cast<const char*>(buffer.data()), count);
                    cut = seen.find(fPlan.pattern) != std::string::npos;
                    // Keeps one byte less than the pattern: enough to complete a match with the
                    // next piece, too little to match alone.
                    if (seen.size() >= fPlan.pattern.size())
                        seen.erase(0, seen.size() - (fPlan.pattern.size() - 1));
                }
                bool sent = WriteAll(pair.side[1 - from], buffer.data(), count);
                pair.passed[from] += int64_t(count);
                if (cut || !sent) {
                    CloseHard(pair.side[0]);
                    CloseHard(pair.side[1]);
                    pair.open = false;
                }
            }
        }
    }
    for (Pair& pair : pairs) {
        if (pair.open) {
            ::close(pair.side[0]);
            ::close(pair.side[1]);
        }
    }
}
