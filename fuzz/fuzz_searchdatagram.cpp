// Fuzz target: a UDP datagram from the network, as a server's answering
// socket and as a client's search context read it. The input is sent over
// loopback to both; the server answers or ignores it and the search
// collects or ignores it. Nothing may crash or overrun, and the collected
// list must hold exactly three Pascal strings per counted entry.
#include "fuzz/FuzzSupport.h"

#include "transport/TcpDiscovery.h"

#include "platform/native/NativeSocket.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr size_t kLargestDatagram = 65507;

struct Peers {
    ServerAnnouncer announcer;
    std::unique_ptr<ServerSearch> search;
    int32_t sender = kNativeNoSocket;
    uint16_t announcerPort = 0;
    uint16_t searchPort = 0;
};

Peers* Setup()
{
    static Peers* peers = [] {
        auto* p = new Peers;
        if (p->announcer.Start(0x7F000001u, 0, kDefaultPublishedName, "Sales") != 0)
            std::abort();
        p->announcerPort = NativeSocketLocalPort(p->announcer.Socket());
        p->search = std::make_unique<ServerSearch>(kDefaultPublishedName, p->announcerPort);
        if (!p->search->Open())
            std::abort();
        p->searchPort = NativeSocketLocalPort(p->search->Socket());
        p->sender = NativeDatagramOpen(0x7F000001u, 0, false);
        if (p->sender < 0)
            std::abort();
        return p;
    }();
    return peers;
}

void Drain(int32_t socket)
{
    uint8_t buffer[256];
    while (NativeDatagramReceive(socket, buffer, sizeof buffer, nullptr, nullptr) >= 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Peers* peers = Setup();
    if (size > kLargestDatagram)
        size = kLargestDatagram;
    SearchDatagram parsed;
    if (ReadSearchDatagram(data, int32_t(size), &parsed)
        && (parsed.computer.size() > 31 || parsed.published.size() > 31 || parsed.server.size() > 31))
        std::abort();

    // Only a crash or a leak counts.
    (void)NativeDatagramSend(peers->sender, data, int32_t(size), 0x7F000001u, peers->announcerPort);
    peers->announcer.Answer(false);
    Drain(peers->sender);

    // Only a crash or a leak counts.
    (void)NativeDatagramSend(peers->sender, data, int32_t(size), 0x7F000001u, peers->searchPort);
    int32_t count = peers->search->Collect();
    const std::vector<uint8_t>& list = peers->search->List();
    size_t at = 0;
    for (int32_t i = 0; i < count * 3; ++i) {
        if (at >= list.size())
            std::abort();
        at += 1 + list[at];
    }
    if (at != list.size() || peers->search->Answers().size() != size_t(count))
        std::abort();
    return 0;
}
