// Buffered exact reads and resumable writes over the native sockets.
#include "net/SockGen.h"

#include "net/NetParamBlock.h"

#include "platform/native/NativeSocket.h"

#include <cstring>

namespace {

constexpr int32_t kReceiveBufferSize = 30000;
// Counted in TcpTicks units, 60 to the second, so a connection gets 20 seconds.
constexpr int32_t kConnectLimitTicks = 1200;

} // namespace

int32_t TcpTicks()
{
    // Dividing first makes the count move in steps of 6 every 100 ms: 250 ms gives 2 * 6 = 12, not
    // 15.
    return int32_t((NativeMonotonicMilliseconds() / 100u) * 6u);
}

SockGen::SockGen(int32_t socket)
    : fSocket(socket), fBuffer(new uint8_t[kReceiveBufferSize])
{
}

SockGen::~SockGen()
{
    Close();
}

int32_t SockGen::OpenStream()
{
    Abort();
    fSocket = NativeSocketOpenStream();
    if (fSocket < 0)
        return kNetErrNoLink;
    (void)NativeSocketSetNoDelay(fSocket, true);
    fConnectStarted = false;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
    return 0;
}

int32_t SockGen::ConnectCheck(uint32_t ip, uint16_t port)
{
    if (fSocket < 0)
        return kSockFailed;
    int32_t now = TcpTicks();
    // The first check after OpenStream starts the clock; later calls repeat the connect on the
    // same socket until it succeeds, fails or passes the limit.
    if (!fConnectStarted) {
        fConnectStarted = true;
        fConnectStart = now;
    } else if (now - fConnectStart > kConnectLimitTicks) {
        Abort();
        return kSockTimedOut;
    }
    int32_t result = NativeSocketConnect(fSocket, ip, port);
    if (result == 0)
        return kSockDone;
    return result == kNativeSocketWouldBlock ? kSockPending : kSockFailed;
}

// Resumes across calls: fDelivered holds how much of this read is already copied, so after
// kSockPending the caller must return with the same buffer and n. With n = 10 and 4 bytes arrived,
// the next call goes on at offset 4. Bytes beyond n stay buffered for the next read; a null buffer
// skips n bytes.
int32_t SockGen::ReadExactly(void* buffer, int32_t n)
{
    if (fSocket < 0)
        return kSockFailed;
    while (fDelivered < n) {
        if (fBuffered == 0) {
            fStart = 0;
            int32_t got = NativeSocketRead(fSocket, fBuffer.get(), kReceiveBufferSize);
            if (got == kNativeSocketWouldBlock)
                return kSockPending;
            // A read of 0 means the peer ended the stream, which fails an exact read that still
            // lacks bytes.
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

// Retries after kSockPending must pass the same data, because fWriteProgress is an offset into it.
int32_t SockGen::Write(const void* data, int32_t n)
{
    if (fSocket < 0)
        return kSockFailed;
    while (fWriteProgress < n) {
        int32_t sent = NativeSocketWrite(fSocket, static_cast<const uint8_t*>(data) + fWriteProgress,
            n - fWriteProgress);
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

void SockGen::Close()
{
    NativeSocketClose(fSocket);
    fSocket = kNativeNoSocket;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
}

void SockGen::Abort()
{
    NativeSocketAbort(fSocket);
    fSocket = kNativeNoSocket;
    fStart = fBuffered = fDelivered = fWriteProgress = 0;
}
