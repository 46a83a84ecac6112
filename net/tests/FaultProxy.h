// A TCP proxy on a free loopback port that stands between a client and a
// server and spoils the bytes on their way: it cuts a stream, delays it,
// hands it over one byte at a time, flips a byte, or cuts it once a given
// text has passed. Tests use it to play a bad network.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

enum class FaultKind {
    kNone,
    kCut,       // forwards `at` bytes of the faulty direction, then resets both sides
    kDelay,     // waits delayMilliseconds before forwarding each piece
    kSplit,     // forwards one byte at a time
    kCorrupt,   // inverts the byte at offset `at` of the faulty direction
    kCutAfter,  // forwards the faulty direction until `pattern` has passed (the piece holding its
                // end whole), then resets both sides: a request answered by a closed link
};

struct FaultPlan {
    FaultKind kind = FaultKind::kNone;
    bool towardsClient = true;   // the faulty direction: server to client, else client to server
    int64_t at = 0;
    int32_t delayMilliseconds = 0;
    int32_t faultyConnections = 1;   // the first n connections are spoiled; later ones are clean
    std::string pattern;             // kCutAfter's text
};

class FaultProxy {
public:
    FaultProxy(uint16_t serverPort, FaultPlan plan);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // 0 when the proxy could not listen.
    uint16_t Port() const { return fPort; }
    // Connections accepted so far.
    int32_t Connections() const { return fConnections.load(); }

private:
    void Run();

    uint16_t fServerPort;
    FaultPlan fPlan;
    int fListener = -1;
    uint16_t fPort = 0;
    std::atomic<bool> fStop { false };
    std::atomic<int32_t> fConnections { 0 };
    std::thread fThread;
};
