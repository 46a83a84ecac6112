// Fuzz target: keep-alives and time-outs as a peer and a caller give them.
// The input is a run of 5-byte steps {operation, s32 value big-endian}: a
// keep-alive frame of either kind announcing the value as its time-out, a
// receive on the link with the value as its time-out in seconds, or the
// value as the listener's 'time' option; after each the listening endpoint
// steps and its next timer is asked for, which must be a wait of 0 to a
// day. The tick arithmetic under them is checked against the value taken
// as a clock reading near any point of its wrap. Nothing may overflow or
// crash (the sanitizers report an overflow as a failure).
#include "fuzz/FuzzSupport.h"

#include "transport/TcpComponent.h"
#include "transport/TcpTimers.h"
#include "server/tcp/TcpEndpoint.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kStepSize = 5;
constexpr int32_t kPumps = 8;
// The longest wait a timer may ask for: a day of ticks, and the clock's step.
constexpr int64_t kLongestWaitMilliseconds = (int64_t(kTcpLongestTimeoutTicks) + 12) * 100 / 6;

struct Listener {
    TcpEndpoint endpoint;
    uint16_t port = 0;
    void* link = nullptr;
    NetParamBlock read;
    uint8_t buffer[16] = {};
};

Listener* Setup()
{
    static Listener* listener = [] {
        auto* l = new Listener;
        if (l->endpoint.Open() != 0 || l->endpoint.SetOption(FourCC("port"), 0) != 0
            || l->endpoint.SetOption(FourCC("brst"), 0) != 0)
            std::abort();
        unsigned char name[] = "\x04" "Fuzz";
        NetParamBlock block;
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        block.selector = kNetSelPublish;
        block.name = name;
        block.address = reinterpret_cast<void*>(uintptr_t(0x7F000001u));
        l->endpoint.Call(&block);
        if (block.result != 0)
            std::abort();
        l->port = uint16_t(block.value);
        return l;
    }();
    return listener;
}

void Clear(NetParamBlock* block, int32_t selector)
{
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->selector = selector;
}

// One step of the endpoint, then its next timer.
void Pump(Listener* l)
{
    void* link = nullptr;
    void* connection = nullptr;
    while (l->endpoint.Accept(&link, &connection) == 0 && link != nullptr) {
        if (l->link == nullptr)
            l->link = link;
    }
    l->endpoint.WaitForTraffic(0);
    const int32_t wait = l->endpoint.MillisecondsToNextTimer();
    if (wait < 0 || (wait != kNativeWaitForever && wait > kLongestWaitMilliseconds))
        std::abort();
}

// A receive on the link with its time-out in seconds; the one before is
// let go of first (it waits for a frame that never comes).
void Receive(Listener* l, int32_t seconds)
{
    if (l->link == nullptr)
        return;
    if (l->read.result > 0)
        l->endpoint.Abandon(l->link);
    if (TcpLinkState(l->link) != kTcpLinkOpen)
        return;
    Clear(&l->read, kNetSelRead);
    l->read.link = l->link;
    l->read.data = l->buffer;
    l->read.length = int32_t(sizeof l->buffer);
    l->read.status = seconds;
    l->endpoint.Call(&l->read);
}

// The tick arithmetic around a clock reading: a timer set any span after
// the reading is due that span later, however the clock wraps.
void CheckTicks(int32_t now, int32_t value)
{
    const int32_t span = TcpTimeoutTicks(value);
    if (span < 0 || span > kTcpLongestTimeoutTicks)
        std::abort();
    const int32_t later = TcpTickAfter(now, span);
    if (TcpTicksSince(now, later) != span || TcpTicksUntil(now, span, later) != 0
        || TcpTicksUntil(now, int64_t(span) + 1, now) != int64_t(span) + 1)
        std::abort();
    const int32_t seconds = TcpTimeoutTicksFromSeconds(value);
    if (seconds < 0 || seconds > kTcpLongestTimeoutTicks)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    Listener* l = Setup();
    (void)l->endpoint.SetOption(FourCC("time"), 0);
    int32_t peer = NativeSocketOpenStream();
    int32_t r = kNativeSocketWouldBlock;
    for (int32_t tries = 0; tries < 1000 && r == kNativeSocketWouldBlock; ++tries) {
        r = NativeSocketConnect(peer, 0x7F000001u, l->port);
        Pump(l);
    }
    uint8_t open[kTcpFrameHeaderSize];
    WriteTcpFrameHeader(open, kTcpFrameOpen, 1, 0);
    if (r == 0)
        (void)NativeSocketWrite(peer, open, kTcpFrameHeaderSize);
    uint8_t sink[4096];
    for (size_t at = 0; r == 0 && at + kStepSize <= size; at += kStepSize) {
        const uint8_t operation = data[at];
        const int32_t value = int32_t(uint32_t(data[at + 1]) << 24 | uint32_t(data[at + 2]) << 16
            | uint32_t(data[at + 3]) << 8 | uint32_t(data[at + 4]));
        switch (operation % 4) {
        case 0:
        case 1: {
            uint8_t frame[kTcpFrameHeaderSize];
            WriteTcpFrameHeader(frame, operation % 4 == 0 ? kTcpFrameKeepAlive : kTcpFrameKeepAliveSent,
                operation >> 2, value);
            (void)NativeSocketWrite(peer, frame, kTcpFrameHeaderSize);
            break;
        }
        case 2:
            Receive(l, value);
            break;
        default:
            (void)l->endpoint.SetOption(FourCC("time"), value);
            break;
        }
        CheckTicks(int32_t(uint32_t(value) * 2654435761u), value);
        for (int32_t pump = 0; pump < kPumps; ++pump) {
            (void)NativeSocketRead(peer, sink, int32_t(sizeof sink));   // the component's keep-alives
            Pump(l);
        }
    }
    if (l->link != nullptr && l->read.result > 0)
        l->endpoint.Abandon(l->link);
    NativeSocketAbort(peer);
    for (int32_t pump = 0; pump < 64 && l->endpoint.CountConnections() > 0; ++pump)
        Pump(l);
    if (l->link != nullptr) {
        NetParamBlock close;
        Clear(&close, kNetSelClose);
        close.link = l->link;
        l->endpoint.Call(&close);
        l->link = nullptr;
    }
    return 0;
}
