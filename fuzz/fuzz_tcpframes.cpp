// Fuzz target: the bytes a peer sends to the TCP component's accepting side
// after its greeting: frame headers, link opens and closes, data frames of
// any announced length, keep-alives and reconnection frames. The input goes
// over loopback to a listening endpoint that hands out the links, reads
// every whole frame they hold and otherwise lets frames wait. Nothing may
// crash, overrun or hold more than the component's bounds allow.
#include "fuzz/FuzzSupport.h"

#include "transport/TcpComponent.h"
#include "server/tcp/TcpEndpoint.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kPumps = 64;

struct Listener {
    TcpEndpoint endpoint;
    uint16_t port = 0;
    std::vector<void*> links;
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

// One step: links handed out, whole frames read (the frame's own length).
void Pump(Listener* l)
{
    void* link = nullptr;
    void* connection = nullptr;
    while (l->endpoint.Accept(&link, &connection) == 0 && link != nullptr)
        l->links.push_back(link);
    for (size_t i = 0; i < l->links.size();) {
        NetParamBlock ask;
        std::memset(static_cast<void*>(&ask), 0, sizeof ask);
        ask.selector = kNetSelSomethingToRead;
        ask.link = l->links[i];
        l->endpoint.Call(&ask);
        if (ask.result < 0) {
            NetParamBlock close;
            std::memset(static_cast<void*>(&close), 0, sizeof close);
            close.selector = kNetSelClose;
            close.link = l->links[i];
            l->endpoint.Call(&close);
            l->links.erase(l->links.begin() + ptrdiff_t(i));
            continue;
        }
        if (ask.result > 0) {
            std::vector<uint8_t> frame(size_t(ask.result));
            NetParamBlock read;
            std::memset(static_cast<void*>(&read), 0, sizeof read);
            read.selector = kNetSelRead;
            read.link = l->links[i];
            read.data = frame.data();
            read.length = ask.result;
            l->endpoint.Call(&read);
        }
        ++i;
    }
    l->endpoint.WaitForTraffic(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    Listener* l = Setup();
    int32_t peer = NativeSocketOpenStream();
    int32_t r = kNativeSocketWouldBlock;
    for (int32_t tries = 0; tries < 1000 && r == kNativeSocketWouldBlock; ++tries) {
        r = NativeSocketConnect(peer, 0x7F000001u, l->port);
        Pump(l);
    }
    size_t at = 0;
    uint8_t sink[4096];
    for (int32_t pump = 0; r == 0 && pump < kPumps; ++pump) {
        if (at < size) {
            int32_t n = NativeSocketWrite(peer, data + at, int32_t(size - at));
            if (n > 0)
                at += size_t(n);
        }
        (void)NativeSocketRead(peer, sink, int32_t(sizeof sink));   // only a crash or a leak counts
        Pump(l);
    }
    NativeSocketAbort(peer);
    // The connection ends with the peer: its links end as closed.
    for (int32_t pump = 0; pump < kPumps && (!l->links.empty() || l->endpoint.CountConnections() > 0);
         ++pump)
        Pump(l);
    return 0;
}
