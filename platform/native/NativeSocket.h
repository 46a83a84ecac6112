// Non-blocking IPv4 sockets for the connection layer: stream sockets that
// connect, listen and accept, reads and writes that never wait, TCP
// no-delay, name lookup and a bounded wait for readable sockets. Every
// socket made here is non-blocking and closed on exec; a socket is the
// system's descriptor, -1 for none. Addresses and ports are in host order.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kNativeNoSocket = -1;

// Results of reads, writes, connects and accepts besides a byte count.
constexpr int32_t kNativeSocketWouldBlock = -2;   // nothing to do now; try again later
constexpr int32_t kNativeSocketFailed = -1;       // an error; the socket is unusable
constexpr int32_t kNativeSocketClosed = 0;        // a read found the peer's end of stream

// A new non-blocking TCP socket, or kNativeNoSocket.
int32_t NativeSocketOpenStream();
// Starts or checks a connection to ip:port. 0 connected, kNativeSocketWouldBlock
// still in progress, kNativeSocketFailed refused or failed. Call it again with
// the same address until it answers 0 or fails.
int32_t NativeSocketConnect(int32_t socket, uint32_t ip, uint16_t port);
// A non-blocking listening TCP socket bound to ip:port (ip 0 = every local
// address, port 0 = one the system chooses), with address reuse; or
// kNativeNoSocket. A backlog of kNativeSocketMaxBacklog asks for the
// system's longest queue of connections not yet accepted.
int32_t NativeSocketListen(uint32_t ip, uint16_t port, int32_t backlog);
constexpr int32_t kNativeSocketMaxBacklog = 0;
// The local port a socket is bound to, 0 when unknown.
uint16_t NativeSocketLocalPort(int32_t socket);
// Takes one waiting connection: its new non-blocking socket with the peer's
// address, kNativeSocketWouldBlock when none waits, kNativeSocketFailed on an
// error of the listener.
int32_t NativeSocketAccept(int32_t listener, uint32_t* peerIp, uint16_t* peerPort);
// Reads at most capacity bytes: the count read, kNativeSocketClosed at the
// peer's end of stream, kNativeSocketWouldBlock or kNativeSocketFailed.
int32_t NativeSocketRead(int32_t socket, void* buffer, int32_t capacity);
// Waiting reads of a connected stream socket: with milliseconds > 0,
// NativeSocketReadWaiting waits at most that long for the first byte, and
// the wait and the read are one system call; every other call on the
// socket still never waits. 0 makes the socket's reads never wait again
// (before TLS takes the socket over). Not for a socket whose connect is
// still under way. False when the system refuses.
bool NativeSocketSetWaitingReads(int32_t socket, int32_t milliseconds);
// Reads at most capacity bytes, waiting for them as set above (a socket
// not set up for it does not wait): NativeSocketRead's answers, and
// kNativeSocketWouldBlock when the time passed or a signal came first.
int32_t NativeSocketReadWaiting(int32_t socket, void* buffer, int32_t capacity);
// Lets another process ready on this processor run before the caller goes
// on: a reader that polls a socket without sleeping calls it between its
// reads, so that the process that is to answer is not kept waiting behind it.
void NativeSocketYieldProcessor();
// Writes at most length bytes: the count written (possibly fewer),
// kNativeSocketWouldBlock or kNativeSocketFailed. Never raises SIGPIPE.
int32_t NativeSocketWrite(int32_t socket, const void* data, int32_t length);
// Closes a socket: the sending side is shut down first and what already
// waits is read and dropped, so that the peer sees an orderly end.
void NativeSocketClose(int32_t socket);
// Closes a socket at once, without the orderly end (the peer's next read
// may fail).
void NativeSocketAbort(int32_t socket);
// TCP no-delay: 0 or the system's error number.
int32_t NativeSocketSetNoDelay(int32_t socket, bool on);
int32_t NativeSocketGetNoDelay(int32_t socket, bool* on);
// The first IPv4 address of a host name or dotted text (host order); false
// when there is none.
bool NativeResolveHost(const char* name, uint32_t* ip);
// Every IPv4 address of a host name (host order, in the resolver's order);
// empty when there is none.
std::vector<uint32_t> NativeResolveHostAll(const char* name);
// The machine's own IPv4 addresses (host order, in the order the system
// lists its interfaces, each once; 0.0.0.0 left out); empty when they
// cannot be read.
std::vector<uint32_t> NativeLocalAddresses();
// Waits until one of the sockets can be read or the time passes (at most
// milliseconds, kNativeWaitForever for no limit; count may be 0 to sleep).
// True when one is readable; firstReadable, when given, receives the index
// of the first readable socket (-1 for none). A signal ends the wait early.
bool NativeSocketWaitReadable(const int32_t* sockets, int32_t count, int32_t milliseconds,
    int32_t* firstReadable = nullptr);
constexpr int32_t kNativeWaitForever = INT32_MAX;
// The descriptors this process may have open (its soft limit), INT32_MAX
// when unlimited.
int32_t NativeDescriptorLimit();

// A pipe that wakes a wait on sockets: its read end is waited on like a
// socket, and Post(), which a signal handler may call, makes it readable
// until Drain().
class NativeWakePipe {
public:
    NativeWakePipe();
    ~NativeWakePipe();
    NativeWakePipe(const NativeWakePipe&) = delete;
    NativeWakePipe& operator=(const NativeWakePipe&) = delete;

    int32_t ReadEnd() const { return fRead; }
    void Post() const;
    void Drain() const;

private:
    int32_t fRead = kNativeNoSocket;
    int32_t fWrite = kNativeNoSocket;
};
// Milliseconds of a monotonic clock.
uint64_t NativeMonotonicMilliseconds();
// The same clock to the microsecond.
uint64_t NativeMonotonicMicroseconds();
// Ends the sending side only: the peer reads what was sent, then the end of
// the stream; this side may still read.
void NativeSocketShutdownWrite(int32_t socket);

// --- datagrams and names ---

// A non-blocking UDP socket bound to ip:port (0 and 0: any address, a free
// port), broadcasts allowed when asked; or kNativeNoSocket.
int32_t NativeDatagramOpen(uint32_t ip, uint16_t port, bool broadcast);
// Sends one datagram to ip:port: the count sent, kNativeSocketWouldBlock
// or kNativeSocketFailed.
int32_t NativeDatagramSend(int32_t socket, const void* data, int32_t length, uint32_t ip,
    uint16_t port);
// Takes one waiting datagram (at most capacity bytes; a longer one is
// reported with its full length, so that it can be told apart): its length,
// kNativeSocketWouldBlock when none waits, kNativeSocketFailed.
int32_t NativeDatagramReceive(int32_t socket, void* buffer, int32_t capacity, uint32_t* ip,
    uint16_t* port);
// The IPv4 address a socket is bound or connected to locally, 0 when unknown.
uint32_t NativeSocketLocalAddress(int32_t socket);
// This computer's host name, cut to size - 1 characters; empty on failure.
void NativeComputerName(char* out, int32_t size);
