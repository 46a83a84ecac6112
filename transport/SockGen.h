// A non-blocking socket of the TCP component with a 30000-byte receive
// buffer, exact-length reads that resume where they stopped, and writes
// that the caller repeats with the same data until they finish. A socket
// may run through TLS (its session is made when the socket is taken over,
// or when its connect completes); reads and writes then go through the
// session. Nothing here waits: the callers poll.
#pragma once

#include "transport/ReceiveSpin.h"

#include <cstdint>
#include <memory>

// Results of the operations below.
constexpr int32_t kSockDone = 0;
constexpr int32_t kSockPending = 1;     // in progress, or nothing yet
constexpr int32_t kSockFailed = -1;     // failed, or the peer closed
constexpr int32_t kSockTimedOut = 2;    // a connect passed its limit (then closed)

// Ticks of the component's clock: (milliseconds / 100) * 6, so the clock
// advances in steps of 6 ticks every 100 ms. It reads the system's coarse
// monotonic clock (a few milliseconds' resolution, far finer than its
// steps), which costs a fraction of a precise reading: every frame read or
// written reads it.
int32_t TcpTicks();

class NativeReadySet;
struct NativeTlsConfig;
struct NativeTlsSession;

class SockGen {
public:
    // Takes over a connected or listening socket (kNativeNoSocket for none).
    explicit SockGen(int32_t socket);
    ~SockGen();
    SockGen(const SockGen&) = delete;
    SockGen& operator=(const SockGen&) = delete;

    int32_t Socket() const { return fSocket; }
    bool IsOpen() const { return fSocket >= 0; }

    // A new non-blocking stream socket with TCP no-delay; 0 or -10001.
    int32_t OpenStream();
    // Asks whether the connect to ip:port finished: kSockDone,
    // kSockPending, kSockFailed, or kSockTimedOut 1200 ticks after the
    // first check (the socket is then closed).
    int32_t ConnectCheck(uint32_t ip, uint16_t port);
    // Reads exactly n bytes into buffer (null: drops them). kSockDone when
    // all n are delivered; kSockPending after delivering what there was
    // (the next call with the same n goes on); kSockFailed when the peer
    // closed or the read failed.
    int32_t ReadExactly(void* buffer, int32_t n);
    // Bytes of the current exact read delivered so far.
    int32_t Delivered() const { return fDelivered; }
    // Bytes read from the socket and not yet delivered: a wait on the socket
    // would not see them.
    // Bytes a TLS session holds count too.
    int32_t Buffered() const;
    // Writes data from the progress of the previous call on: kSockDone when
    // everything went, kSockPending when some remains, kSockFailed.
    int32_t Write(const void* data, int32_t n);
    // The drained hint of exact reads (off unless switched on; plain sockets
    // only): a receive that would block, or that took less than the buffer
    // holds, shows the system has nothing more for now, so exact reads
    // answer kSockPending without asking it again until ForgetDrained() (a
    // wait that looked at the socket ended) or kDrainedHintMilliseconds
    // have passed. A poller that calls often then costs no system call.
    void UseDrainedHint(bool on) { fUseDrainedHint = on; }
    void ForgetDrained() { fDrained = false; }
    static constexpr uint64_t kDrainedHintMilliseconds = 2;
    // Whether ReceiveWithin can wait on the socket: a plain connected
    // socket (no TLS) with nothing received and not yet delivered.
    bool CanReceiveWithin() const;
    // Waits at most milliseconds (at least 1) for bytes and takes what came
    // into the receive buffer in the same system call, where a wait for
    // the socket and a read after it would be two; the next exact reads
    // deliver them. kSockDone when bytes came, kSockPending when none came
    // in time (or a signal came, or the socket cannot wait so), kSockFailed
    // when the peer closed or the read failed (the next exact read reports
    // it too).
    int32_t ReceiveWithin(int32_t milliseconds);
    // How long ReceiveWithin reads before it sleeps. The spin follows what
    // spins found: one that the bytes ended keeps or lengthens it, one that
    // ran out or lost the processor to another process shortens it, down
    // to none; then a short trial spin now and then, rarer while they keep
    // failing, finds out whether spinning pays again.
    const ReceiveSpin& Spin() const { return fSpin; }
    // Watches the socket in set with tag (a socket watched before gets the
    // new tag); the socket leaves the set when it closes. The set outlives
    // the socket.
    void Watch(NativeReadySet* set, void* tag);
    // Closes with an orderly end; Abort closes at once.
    void Close();
    void Abort();

    // --- TLS ---

    // Runs the open socket through TLS from now on (accepting: the server
    // side). kSockDone, or kSockFailed (the socket is then unchanged).
    int32_t StartTls(NativeTlsConfig* config, bool accepting, uint32_t peerIp);
    // The client side of TLS starts when a later connect completes.
    void StartTlsOnConnect(NativeTlsConfig* config);
    bool IsSecure() const { return fTls != nullptr || fTlsOnConnect != nullptr; }

    // --- plain streams ---

    // Delivers what is buffered, or receives once when nothing is: at most
    // limit bytes into buffer, *count of them (0 when nothing came and the
    // socket would block). kSockDone, or kSockFailed when the peer closed.
    int32_t ReadAvailable(void* buffer, int32_t limit, int32_t* count);
    // Collects one line ending in carriage return and line feed into
    // buffer behind the bytes collected so far (Delivered()): kSockDone
    // with *count = the line's length (end included), kSockPending, or
    // kSockFailed when the peer closed or no line end came within capacity
    // bytes.
    int32_t ReadLine(void* buffer, int32_t capacity, int32_t* count);
    // Would-block tracking: when on, a read or write that found the socket
    // would block sets the mark, which the caller reads and clears.
    void SetTrackWouldBlock(bool on) { fTrackWouldBlock = on; }
    bool WouldBlock() const { return fWouldBlock; }
    void ClearWouldBlock() { fWouldBlock = false; }
    // Bytes received and sent so far (progress of the plain streams).
    int64_t Moved() const { return fMoved; }

private:
    int32_t Receive(void* buffer, int32_t capacity);
    void Unwatch();
    bool DrainedHintHolds() const;
    int32_t Send(const void* data, int32_t length);
    void EndTls();

    int32_t fSocket;
    std::unique_ptr<uint8_t[]> fBuffer;
    int32_t fStart = 0;
    int32_t fBuffered = 0;
    int32_t fDelivered = 0;
    int32_t fWriteProgress = 0;
    int32_t fConnectStart = 0;
    bool fConnectStarted = false;
    NativeTlsSession* fTls = nullptr;
    NativeTlsConfig* fTlsOnConnect = nullptr;   // a reference of its own
    bool fTrackWouldBlock = false;
    bool fWouldBlock = false;
    int64_t fMoved = 0;
    bool fUseDrainedHint = false;
    bool fDrained = false;
    uint64_t fDrainedAt = 0;
    // The wait the socket's waiting reads are set to (milliseconds; 0: the
    // socket is non-blocking), and a failure a waiting read found.
    int32_t fWaitingReads = 0;
    bool fReadFailed = false;
    ReceiveSpin fSpin;
    NativeReadySet* fWatcher = nullptr;
};
