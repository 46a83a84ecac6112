// Buffered exact reads and resumable writes over the native sockets.
#include "transport/SockGen.h"

#include "transport/NetParamBlock.h"
#include "transport/TcpTimers.h"

#include "platform/native/NativeReadySet.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeTls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

constexpr int32_t kReceiveBufferSize = 30000;
constexpr int32_t kConnectLimitTicks = 1200;
// How long a waiting receive reads at most before it sleeps: briefly (a
// few microseconds). A reply that comes at once is taken without a
// wake-up; past the spin the receive sleeps in the kernel until the bytes
// come, and their arrival wakes it. A longer spin (one of 60 µs once) made
// each end burn the processor for the whole wait of every request, as much
// as the request took, where a sleeping wait costs the wake-up alone. Between its reads it gives up the
// processor: the process it waits for is often queued on this same
// processor (the kernel wakes a process where its waker runs), and a
// reader that kept it would hold the reply back for the whole spin (on a
// busy machine a round trip took 150-180 µs that way, 7 µs yielding).
//
// On a busy machine the processor given up goes to another process for
// its whole time slice (a millisecond or so) while the reply waits: a
// sleeping reader is woken at once instead. So the spin follows what
// spins find (ReceiveSpin): the whole spin while the processor stays ours
// (a spin its bytes end, or one that runs out without losing the
// processor), none once giving up the processor took longer than
// ReceiveSpin::kDisplacedNanoseconds (another process ran). Without a spin
// a receive now and then tries a short one, first every kFirstTrialGap-th;
// a trial that loses the processor doubles the gap up to kLastTrialGap, so
// that on a machine that stays busy the trials cost next to nothing, and
// one that keeps it brings the whole spin back and halves the gap. Bytes
// there before any spin tell nothing: a trial that finds them leaves the
// trial to the next receive.
int64_t SpinClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int32_t TcpTicks()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return int32_t((milliseconds / 100u) * 6u);
}

SockGen::SockGen(int32_t socket)
    : fSocket(socket), fBuffer(new uint8_t[kReceiveBufferSize])
{
}

SockGen::~SockGen()
{
    Close();
    NativeTlsFreeConfig(fTlsOnConnect);
}

int32_t SockGen::Receive(void* buffer, int32_t capacity)
{
    if (fReadFailed)
        return kNativeSocketFailed;
    int32_t got = fTls != nullptr ? NativeTlsRead(fTls, buffer, capacity)
                                  : NativeSocketRead(fSocket, buffer, capacity);
    if (got == kNativeSocketWouldBlock && fTrackWouldBlock)
        fWouldBlock = true;
    if (got > 0)
        fMoved += got;
    return got;
}

int32_t SockGen::Send(const void* data, int32_t length)
{
    int32_t sent = fTls != nullptr ? NativeTlsWrite(fTls, data, length)
                                   : NativeSocketWrite(fSocket, data, length);
    if (sent == kNativeSocketWouldBlock && fTrackWouldBlock)
        fWouldBlock = true;
    if (sent > 0)
        fMoved += sent;
    return sent;
}

void SockGen::EndTls()
{
    NativeTlsFree(fTls);
    fTls = nullptr;
}

int32_t SockGen::StartTls(NativeTlsConfig* config, bool accepting, uint32_t peerIp)
{
    if (fSocket < 0 || fTls != nullptr || config == nullptr)
        return kSockFailed;
    // TLS reads and writes the socket itself: it must never wait there.
    if (fWaitingReads != 0) {
        if (!NativeSocketSetWaitingReads(fSocket, 0))
            return kSockFailed;
        fWaitingReads = 0;
    }
    fTls = NativeTlsAttach(config, fSocket, accepting, peerIp);
    return fTls != nullptr ? kSockDone : kSockFailed;
}

void SockGen::StartTlsOnConnect(NativeTlsConfig* config)
{
    NativeTlsRetainConfig(config);
    NativeTlsFreeConfig(fTlsOnConnect);
    fTlsOnConnect = config;
}

int32_t SockGen::ReadAvailable(void* buffer, int32_t limit, int32_t* count)
{
    *count = 0;
    if (fSocket < 0)
        return kSockFailed;
    if (fBuffered == 0) {
        fStart = 0;
        int32_t got = Receive(fBuffer.get(), kReceiveBufferSize);
        if (got == kNativeSocketWouldBlock)
            return kSockDone;
        if (got <= 0)
            return kSockFailed;
        fBuffered = got;
    }
    int32_t take = std::min(limit, fBuffered);
    if (take > 0 && buffer != nullptr)
        std::memcpy(buffer, fBuffer.get() + fStart, size_t(take));
    fStart += take;
    fBuffered -= take;
    *count = take;
    return kSockDone;
}

int32_t SockGen::ReadLine(void* buffer, int32_t capacity, int32_t* count)
{
    *count = 0;
    if (fSocket < 0 || buffer == nullptr)
        return kSockFailed;
    auto* out = static_cast<uint8_t*>(buffer);
    for (;;) {
        if (fBuffered == 0) {
            fStart = 0;
            int32_t got = Receive(fBuffer.get(), kReceiveBufferSize);
            if (got == kNativeSocketWouldBlock)
                return kSockPending;
            if (got <= 0) {
                fDelivered = 0;
                return kSockFailed;
            }
            fBuffered = got;
        }
        while (fBuffered > 0) {
            if (fDelivered >= capacity) {
                fDelivered = 0;
                return kSockFailed;
            }
            uint8_t byte = fBuffer[size_t(fStart)];
            out[fDelivered++] = byte;
            ++fStart;
            --fBuffered;
            if (byte == '\n' && fDelivered >= 2 && out[fDelivered - 2] == '\r') {
                *count = fDelivered;
                fDelivered = 0;
                return kSockDone;
            }
        }
    }
}

int32_t SockGen::OpenStream()
{
    Abort();   // also leaves the ready set
    fSocket = NativeSocketOpenStream();
    if (fSocket < 0)
        return kNetErrNoLink;
    (void)NativeSocketSetNoDelay(fSocket, true);   // only a latency setting
    fConnectStarted = false;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
    fDrained = false;
    fWaitingReads = 0;
    fReadFailed = false;
    return 0;
}

int32_t SockGen::ConnectCheck(uint32_t ip, uint16_t port)
{
    if (fSocket < 0)
        return kSockFailed;
    int32_t now = TcpTicks();
    if (!fConnectStarted) {
        fConnectStarted = true;
        fConnectStart = now;
    } else if (TcpTicksSince(fConnectStart, now) > kConnectLimitTicks) {
        Abort();
        return kSockTimedOut;
    }
    int32_t result = NativeSocketConnect(fSocket, ip, port);
    if (result == 0 && fTlsOnConnect != nullptr && fTls == nullptr) {
        if (StartTls(fTlsOnConnect, /*accepting=*/false, ip) != kSockDone) {
            Abort();
            return kSockFailed;
        }
    }
    if (result == 0)
        return kSockDone;
    return result == kNativeSocketWouldBlock ? kSockPending : kSockFailed;
}

int32_t SockGen::Buffered() const
{
    if (fBuffered > 0)
        return fBuffered;
    return fTls != nullptr && NativeTlsHasBuffered(fTls) ? 1 : 0;
}

bool SockGen::CanReceiveWithin() const
{
    return fSocket >= 0 && fTls == nullptr && fTlsOnConnect == nullptr && fBuffered == 0 && !fReadFailed;
}

int32_t SockGen::ReceiveWithin(int32_t milliseconds)
{
    if (!CanReceiveWithin())
        return kSockPending;
    milliseconds = std::max(milliseconds, 1);
    if (fWaitingReads != milliseconds) {
        if (!NativeSocketSetWaitingReads(fSocket, milliseconds))
            return kSockPending;
        fWaitingReads = milliseconds;
    }
    fStart = 0;
    int32_t got = kNativeSocketWouldBlock;
    const int64_t spin = fSpin.Begin();
    if (spin > 0) {
        got = NativeSocketRead(fSocket, fBuffer.get(), kReceiveBufferSize);
        ReceiveSpin::Outcome outcome = ReceiveSpin::Outcome::kThereBefore;
        if (got == kNativeSocketWouldBlock) {
            outcome = ReceiveSpin::Outcome::kRanOut;
            const int64_t start = SpinClockNanoseconds();
            for (;;) {
                const int64_t now = SpinClockNanoseconds();
                if (now - start >= spin)
                    break;
                NativeSocketYieldProcessor();
                // Another process had the processor meanwhile: sleeping
                // would have been woken sooner. What came is taken all the same.
                const bool displaced = SpinClockNanoseconds() - now >= ReceiveSpin::kDisplacedNanoseconds;
                got = NativeSocketRead(fSocket, fBuffer.get(), kReceiveBufferSize);
                if (displaced) {
                    outcome = ReceiveSpin::Outcome::kDisplaced;
                    break;
                }
                if (got != kNativeSocketWouldBlock) {
                    outcome = ReceiveSpin::Outcome::kFound;
                    break;
                }
            }
        }
        fSpin.End(outcome);
    }
    if (got == kNativeSocketWouldBlock)
        got = NativeSocketReadWaiting(fSocket, fBuffer.get(), kReceiveBufferSize);
    if (got > 0)
        fMoved += got;
    if (got == kNativeSocketWouldBlock || (got > 0 && got < kReceiveBufferSize)) {
        fDrained = true;
        fDrainedAt = NativeMonotonicMilliseconds();
    }
    if (got == kNativeSocketWouldBlock)
        return kSockPending;
    if (got <= 0) {
        fReadFailed = true;
        return kSockFailed;
    }
    fBuffered = got;
    return kSockDone;
}

bool SockGen::DrainedHintHolds() const
{
    return fDrained && NativeMonotonicMilliseconds() - fDrainedAt < kDrainedHintMilliseconds;
}

int32_t SockGen::ReadExactly(void* buffer, int32_t n)
{
    if (fSocket < 0)
        return kSockFailed;
    while (fDelivered < n) {
        if (fBuffered == 0) {
            fStart = 0;
            const bool hinted = fUseDrainedHint && fTls == nullptr;
            if (hinted && DrainedHintHolds())
                return kSockPending;
            int32_t got = Receive(fBuffer.get(), kReceiveBufferSize);
            // A short receive emptied the system's buffer: the next one would block.
            if (hinted && (got == kNativeSocketWouldBlock || (got > 0 && got < kReceiveBufferSize))) {
                fDrained = true;
                fDrainedAt = NativeMonotonicMilliseconds();
            }
            if (got == kNativeSocketWouldBlock)
                return kSockPending;
            if (got <= 0) {
                fDelivered = 0;
                return kSockFailed;
            }
            fBuffered = got;
        }
        int32_t take = n - fDelivered;
        if (take > fBuffered)
            take = fBuffered;
        if (buffer != nullptr)
            std::memcpy(static_cast<uint8_t*>(buffer) + fDelivered, fBuffer.get() + fStart,
                size_t(take));
        fStart += take;
        fBuffered -= take;
        fDelivered += take;
    }
    fDelivered = 0;
    return kSockDone;
}

int32_t SockGen::Write(const void* data, int32_t n)
{
    if (fSocket < 0)
        return kSockFailed;
    while (fWriteProgress < n) {
        int32_t sent = Send(static_cast<const uint8_t*>(data) + fWriteProgress, n - fWriteProgress);
        if (sent == kNativeSocketWouldBlock)
            return kSockPending;
        if (sent < 0) {
            fWriteProgress = 0;
            return kSockFailed;
        }
        fWriteProgress += sent;
    }
    fWriteProgress = 0;
    return kSockDone;
}

void SockGen::Watch(NativeReadySet* set, void* tag)
{
    if (set == nullptr || fSocket < 0)
        return;
    if (fWatcher != nullptr && fWatcher != set)
        Unwatch();
    // Not watched: the socket is found by its owner's other steps.
    fWatcher = set->Watch(fSocket, tag) ? set : nullptr;
}

void SockGen::Unwatch()
{
    // Closing the socket would do as much, unless a child process shares it.
    if (fWatcher != nullptr)
        fWatcher->Forget(fSocket);
    fWatcher = nullptr;
}

void SockGen::Close()
{
    Unwatch();
    EndTls();
    NativeSocketClose(fSocket);
    fSocket = kNativeNoSocket;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
    fDrained = false;
    fWaitingReads = 0;
    fReadFailed = false;
}

void SockGen::Abort()
{
    Unwatch();
    EndTls();
    NativeSocketAbort(fSocket);
    fSocket = kNativeNoSocket;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
    fDrained = false;
    fWaitingReads = 0;
    fReadFailed = false;
}

int64_t ReceiveSpin::Begin()
{
    fTrial = fNanoseconds == 0 && --fUntilTrial <= 0;
    if (!fTrial)
        return fNanoseconds;
    fUntilTrial = fTrialGap;
    return kTrialNanoseconds;
}

void ReceiveSpin::End(Outcome outcome)
{
    switch (outcome) {
    case Outcome::kThereBefore:
        if (fTrial)
            fUntilTrial = 1;
        break;
    case Outcome::kFound:
    case Outcome::kRanOut:
        // The processor was ours all along: spinning kept no other process
        // waiting, and a reader that sleeps is woken tens of microseconds
        // late on an idle machine, so the whole spin comes back (a spin
        // that ran out only met a peer slower than it).
        if (fTrial || outcome == Outcome::kFound)
            fTrialGap = std::max(kFirstTrialGap, fTrialGap / 2);
        fNanoseconds = kLongestNanoseconds;
        break;
    case Outcome::kDisplaced:
        fNanoseconds = 0;
        fTrialGap = std::min(kLastTrialGap, fTrialGap * 2);
        fUntilTrial = fTrialGap;
        break;
    }
    fTrial = false;
}
