// POSIX sockets behind the connection layer's socket calls.
#include "platform/native/NativeSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

sockaddr_in AddressOf(uint32_t ip, uint16_t port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    return address;
}

// EINTR belongs here because an interrupted call moved no data: the caller simply tries again
// later, as it does for a socket that is not ready.
bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

int32_t NativeSocketOpenStream()
{
    // SOCK_CLOEXEC is set in the same call that makes the socket, so a program started by another
    // thread at that moment cannot inherit it.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd < 0 ? kNativeNoSocket : fd;
}

// Made to be called again until it stops answering kNativeSocketWouldBlock. On a non-blocking
// socket the first call usually gives EINPROGRESS, calls during the handshake give EALREADY, and
// once connected the answer is 0, whether connect succeeds or reports EISCONN.
int32_t NativeSocketConnect(int32_t socket, uint32_t ip, uint16_t port)
{
    sockaddr_in address = AddressOf(ip, port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return 0;
    switch (errno) {
    case EISCONN:
        return 0;
    case EINPROGRESS:
    case EALREADY:
    case EINTR:
    case EAGAIN:
        return kNativeSocketWouldBlock;
    default:
        return kNativeSocketFailed;
    }
}

int32_t NativeSocketListen(uint32_t ip, uint16_t port, int32_t backlog)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return kNativeNoSocket;
    int one = 1;
    // Without address reuse the listener still works; only a quick restart may find the port taken.
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // With port 0 the system picks a free port, which NativeSocketLocalPort then tells.
    sockaddr_in address = AddressOf(ip, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, backlog == kNativeSocketMaxBacklog ? SOMAXCONN : backlog) != 0) {
        ::close(fd);
        return kNativeNoSocket;
    }
    return fd;
}

uint16_t NativeSocketLocalPort(int32_t socket)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    // The 0 given on failure is also what a socket without a port yet reports.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int32_t NativeSocketAccept(int32_t listener, uint32_t* peerIp, uint16_t* peerPort)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    // On Linux an accepted socket does not take over the listener's non-blocking state, so it is
    // asked for here.
    int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
        SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // A shortage of descriptors or memory, or a caller that gave up before being accepted,
        // says nothing against the listener. It is reported as "nothing now" so that the caller
        // keeps listening, whereas kNativeSocketFailed means the listener itself failed.
        if (WouldBlock(error) || error == ENOBUFS || error == ENOMEM || error == ECONNABORTED
            || error == EMFILE || error == ENFILE)
            return kNativeSocketWouldBlock;
        return kNativeSocketFailed;
    }
    if (peerIp != nullptr)
        *peerIp = ntohl(address.sin_addr.s_addr);
    if (peerPort != nullptr)
        *peerPort = ntohs(address.sin_port);
    return fd;
}

namespace {

// Every read and write says it does not wait, so that a socket set up for
// waiting reads (no longer non-blocking) waits only in NativeSocketReadWaiting.
int32_t ReceiveAnswer(ssize_t n)
{
    if (n > 0)
        return int32_t(n);
    if (n == 0)
        return kNativeSocketClosed;
    // errno is still that of the recv whose result was passed in; no other system call may come
    // between the two.
    return WouldBlock(errno) ? kNativeSocketWouldBlock : kNativeSocketFailed;
}

} // namespace

int32_t NativeSocketRead(int32_t socket, void* buffer, int32_t capacity)
{
    // recv with no room would return 0, which ReceiveAnswer would take for a closed connection.
    if (capacity <= 0)
        return kNativeSocketWouldBlock;
    return ReceiveAnswer(::recv(socket, buffer, size_t(capacity), MSG_DONTWAIT));
}

// Switches a socket between the two ways of reading: a positive time makes NativeSocketReadWaiting
// wait at most about that long, zero or less makes the socket non-blocking again. Both ways change
// only O_NONBLOCK and keep the other flags.
bool NativeSocketSetWaitingReads(int32_t socket, int32_t milliseconds)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0)
        return false;
    if (milliseconds <= 0)
        return (flags & O_NONBLOCK) != 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
    // The receive time-out bounds the wait (a zero one would mean no bound).
    timeval limit;
    limit.tv_sec = milliseconds / 1000;
    // The rest below a second goes in as microseconds: 1500 ms gives 1 s and 500000 us.
    limit.tv_usec = (milliseconds % 1000) * 1000;
    // The time-out is set before O_NONBLOCK is removed. In the other order, a failure here would
    // leave a socket whose reads wait without a bound.
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
        return false;
    return (flags & O_NONBLOCK) == 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int32_t NativeSocketReadWaiting(int32_t socket, void* buffer, int32_t capacity)
{
    if (capacity <= 0)
        return kNativeSocketWouldBlock;
    // When the time-out runs out, recv fails with EAGAIN, so the caller gets
    // kNativeSocketWouldBlock just as from a read that does not wait.
    return ReceiveAnswer(::recv(socket, buffer, size_t(capacity), 0));
}

void NativeSocketYieldProcessor()
{
    sched_yield();
}

int32_t NativeSocketWrite(int32_t socket, const void* data, int32_t length)
{
    if (length <= 0)
        return 0;
    // The system may take fewer bytes than length; the caller must send the rest itself.
    // MSG_NOSIGNAL turns a lost peer into an error instead of a SIGPIPE.
    ssize_t n = ::send(socket, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        return int32_t(n);
    return WouldBlock(errno) ? kNativeSocketWouldBlock : kNativeSocketFailed;
}

void NativeSocketClose(int32_t socket)
{
    if (socket < 0)
        return;
    // The socket is closed whatever the shutdown answers; the peer may be gone already.
    (void)::shutdown(socket, SHUT_WR);
    // Closing a TCP socket that still has unread input sends a reset, which can cost the peer data
    // it has not read yet. So what has already arrived is thrown away first, without waiting for
    // more.
    char drain[512];
    while (::recv(socket, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    ::close(socket);
}

// Closes at once, without the orderly end and the emptying of input that NativeSocketClose does
// first.
void NativeSocketAbort(int32_t socket)
{
    if (socket >= 0)
        ::close(socket);
}

int32_t NativeSocketSetNoDelay(int32_t socket, bool on)
{
    int value = on ? 1 : 0;
    // Failure is answered with the errno value itself, not with one of the kNativeSocket codes;
    // NativeSocketGetNoDelay does the same.
    return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : errno;
}

int32_t NativeSocketGetNoDelay(int32_t socket, bool* on)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0)
        return errno;
    *on = value != 0;
    return 0;
}

bool NativeResolveHost(const char* name, uint32_t* ip)
{
    if (name == nullptr || *name == 0)
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            *ip = ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            // Only the first IPv4 entry counts. The address with all bits set is the usual "no
            // address" value and is answered as a failure, although *ip has been written by then.
            ok = *ip != 0xFFFFFFFFu;
            break;
        }
    }
    ::freeaddrinfo(found);
    return ok;
}

std::vector<uint32_t> NativeResolveHostAll(const char* name)
{
    std::vector<uint32_t> all;
    if (name == nullptr || *name == 0)
        return all;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return all;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET)
            continue;
        const uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        // Leaves out repeats while keeping the resolver's order, so the first entry stays its
        // first choice.
        if (std::find(all.begin(), all.end(), ip) == all.end())
            all.push_back(ip);
    }
    ::freeaddrinfo(found);
    return all;
}

bool NativeSocketWaitReadable(const int32_t* sockets, int32_t count, int32_t milliseconds,
    int32_t* firstReadable)
{
    // The waits of a server and of a client waiting for a reply come often:
    // a few sockets are listed on the stack, more in a list kept for the
    // next wait. A socket of -1 is left out by the system itself.
    constexpr int32_t kOnStack = 16;
    pollfd local[kOnStack];
    // One list per thread, so that waits running at the same time do not overwrite each other's
    // entries.
    static thread_local std::vector<pollfd> sMany;
    pollfd* fds = local;
    // A negative count is treated as none, and the call then just sleeps for the given time.
    const int32_t listed = std::max<int32_t>(count, 0);
    if (listed > kOnStack) {
        sMany.resize(size_t(listed));
        fds = sMany.data();
    }
    for (int32_t i = 0; i < listed; ++i)
        fds[i] = { sockets[i] >= 0 ? sockets[i] : -1, POLLIN, 0 };
    // poll takes any negative time as endless. Only kNativeWaitForever may mean that, so other
    // negative values become 0, a look without waiting.
    int n = ::poll(listed == 0 ? nullptr : fds, nfds_t(listed),
        milliseconds == kNativeWaitForever ? -1 : milliseconds < 0 ? 0 : milliseconds);
    if (firstReadable != nullptr) {
        *firstReadable = -1;
        // The entries are searched only when poll reported something; after a time-out or an error
        // the index stays -1.
        for (int32_t k = 0; n > 0 && k < listed; ++k) {
            // Any event counts, errors and hang-ups included, so that the caller goes on to read
            // the socket and learns of the failure there.
            if (fds[k].revents != 0) {
                *firstReadable = k;
                break;
            }
        }
    }
    return n > 0;
}

int32_t NativeDescriptorLimit()
{
    rlimit limit;
    // INT32_MAX stands for "no usable limit": the query failed, there is no limit, or it does not
    // fit the result.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(INT32_MAX))
        return INT32_MAX;
    return int32_t(limit.rlim_cur);
}

NativeWakePipe::NativeWakePipe()
{
    int ends[2];
    // Both ends must be non-blocking: Post must not hang on a full pipe, and Drain relies on a
    // failing read to notice that the pipe is empty.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        fRead = ends[0];
        fWrite = ends[1];
    }
}

NativeWakePipe::~NativeWakePipe()
{
    if (fRead >= 0)
        ::close(fRead);
    if (fWrite >= 0)
        ::close(fWrite);
}

void NativeWakePipe::Post() const
{
    // Only write(2): safe in a signal handler. A full pipe is awake already.
    const char byte = 1;
    // A signal handler can run between a failed call and the interrupted code's look at errno, so
    // the old value is put back afterwards.
    int saved = errno;
    if (fWrite >= 0)
        // A full pipe holds a wake-up already.
        (void)!::write(fWrite, &byte, 1);
    errno = saved;
}

void NativeWakePipe::Drain() const
{
    char bytes[64];
    // Empties the pipe, so any number of posts become one wake-up: after 100 posts the reads give
    // 64 and 36 bytes, and the next finds nothing and ends the loop.
    while (fRead >= 0 && ::read(fRead, bytes, sizeof bytes) > 0) {
    }
}

uint64_t NativeMonotonicMilliseconds()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts from an unspecified start and is not moved when the wall clock is set, so only
    // differences mean anything. Fractions are cut off: 5 s and 250900000 ns give 5250.
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

uint64_t NativeMonotonicMicroseconds()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

void NativeSocketShutdownWrite(int32_t socket)
{
    // Ends only the sending direction; the socket stays open and can still be read.
    if (socket >= 0)
        // A peer that is gone already has nothing more to read; the close reports the rest.
        (void)::shutdown(socket, SHUT_WR);
}

// --- datagrams and names ---

int32_t NativeDatagramOpen(uint32_t ip, uint16_t port, bool broadcast)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return kNativeNoSocket;
    int one = 1;
    if (broadcast)
        // A refused broadcast switch shows when the first send to a broadcast address fails.
        (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Address 0 stands for all local addresses, and port 0 lets the system choose one.
    sockaddr_in address = AddressOf(ip, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return kNativeNoSocket;
    }
    return fd;
}

int32_t NativeDatagramSend(int32_t socket, const void* data, int32_t length, uint32_t ip,
    uint16_t port)
{
    // A negative length would become a huge size_t. Zero is allowed, since an empty datagram is
    // valid.
    if (length < 0)
        return kNativeSocketFailed;
    sockaddr_in address = AddressOf(ip, port);
    ssize_t n = ::sendto(socket, data, size_t(length), MSG_NOSIGNAL,
        reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (n >= 0)
        return int32_t(n);
    return WouldBlock(errno) ? kNativeSocketWouldBlock : kNativeSocketFailed;
}

int32_t NativeDatagramReceive(int32_t socket, void* buffer, int32_t capacity, uint32_t* ip,
    uint16_t* port)
{
    if (capacity < 0)
        return kNativeSocketFailed;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    socklen_t length = sizeof address;
    // With MSG_TRUNC the result is the datagram's real length, even when it did not fit: 600 bytes
    // received with a capacity of 512 fill the buffer and return 600. Callers must compare the
    // result with their capacity before using it as a count.
    ssize_t n = ::recvfrom(socket, buffer, size_t(capacity), MSG_TRUNC,
        reinterpret_cast<sockaddr*>(&address), &length);
    if (n < 0)
        return WouldBlock(errno) ? kNativeSocketWouldBlock : kNativeSocketFailed;
    if (ip != nullptr)
        *ip = ntohl(address.sin_addr.s_addr);
    if (port != nullptr)
        *port = ntohs(address.sin_port);
    // Unlike in NativeSocketRead, 0 here means an empty datagram, not a closed connection.
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(n);
}

uint32_t NativeSocketLocalAddress(int32_t socket)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    // 0 is the answer on failure, but also for a socket bound to all local addresses.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohl(address.sin_addr.s_addr);
}

void NativeComputerName(char* out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return;
    char name[256];
    if (::gethostname(name, sizeof name) != 0)
        name[0] = 0;
    // gethostname need not end a name that it had to cut, so the last byte is set here.
    name[sizeof name - 1] = 0;
    std::snprintf(out, size_t(size), "%s", name);
}

std::vector<uint32_t> NativeLocalAddresses()
{
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        // An interface can be listed without an address, so the null check must come before the
        // family is read.
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in inet{};
        std::memcpy(&inet, at->ifa_addr, sizeof inet);
        const uint32_t address = ntohl(inet.sin_addr.s_addr);
        // Several interfaces may carry the same address; it is listed once, in the order found.
        // Loopback addresses are not filtered out.
        if (address != 0 && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    freeifaddrs(list);
    return addresses;
}
