// The TCP component's plain streams: unframed TCP byte streams accepted on
// the web ports for the web server, or opened to other hosts for the SOAP
// client, optionally through TLS (always on the secure web port). Streams
// live in two lists (web and secure); a stream named by a caller is looked
// up in them first, so a closed or deleted stream answers -10002 and is
// never touched. Every operation starts and returns; Poll() moves the bytes.
//
// Stream states: 0 accepted, not yet reported -> 1 idle; 1 -> 2 reading
// (Read) -> 1; 1 -> 3 writing (Write) -> 1; 5 connecting (Connect) -> 1. A
// failed step, a peer's close or a time-out without progress ends the
// pending operation with -10002 and deletes the stream (Step).
#pragma once

#include "transport/NetParamBlock.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class Security;
class SockGen;

// Plain-stream results.
constexpr int16_t kNetErrStreamReadBusy = -10030;
constexpr int16_t kNetErrStreamWriteBusy = -10031;
constexpr int32_t kPlainStreamLineLimit = 30000;
constexpr int32_t kDefaultStreamTimeoutSeconds = 15;

struct PlainStream {
    int16_t state = 0;
    std::unique_ptr<SockGen> socket;
    bool secure = false;
    NetParamBlock* pendingBlock = nullptr;
    int32_t lastProgress = 0;      // seconds since start; 0 right after an operation ended
    uint32_t ip = 0;               // where a connecting stream goes (host order)
    uint16_t port = 0;
    bool connecting = false;       // opened by Connect: never reported by a poll
    int32_t timeoutSeconds = kDefaultStreamTimeoutSeconds;
    int32_t lineLength = 0;        // bytes of the line being collected

    PlainStream();
    ~PlainStream();
};

// The default time-out of new streams (process-wide).
void SetPlainStreamDefaultTimeout(int32_t seconds);

class PlainStreamSet {
public:
    PlainStreamSet();
    ~PlainStreamSet();
    PlainStreamSet(const PlainStreamSet&) = delete;
    PlainStreamSet& operator=(const PlainStreamSet&) = delete;

    // Starts the web listener (address, webPort; 0 chooses a free port) and,
    // with a security object whose web switch is on, the secure one. The web
    // listener's result, and the secure one's in *secureResult. The bound
    // ports are kept (WebPort(), SecureWebPort()).
    int32_t StartListening(Security* security, uint32_t address, uint16_t webPort,
        uint16_t securePort, int32_t* secureResult);
    void StopListening(bool secureToo);
    uint16_t WebPort() const { return fWebPort; }
    uint16_t SecureWebPort() const { return fSecurePort; }

    void Accept(NetParamBlock* block, Security* security);
    // Polls the web streams, and the secure ones when withSecure; the last
    // poll's result counts. True when bytes moved.
    bool Poll(NetParamBlock* block, bool withSecure);
    // The component's idle poll of the secure streams: new streams are left
    // to be reported by Poll() or Accept(). True when bytes moved.
    bool PollSecure();
    void Read(NetParamBlock* block);
    void Write(NetParamBlock* block);
    void Close(NetParamBlock* block);
    void IsSecure(NetParamBlock* block);
    // connectionDefault: the security object that says whether a plain
    // connect goes through TLS (null: it does not).
    void Connect(NetParamBlock* block, Security* security, Security* connectionDefault);
    void SwitchToSsl(NetParamBlock* block, Security* security);
    // The 'altT' option: 0 or -10002 for an unknown stream.
    int32_t SetTimeout(void* stream, int32_t seconds);
    // The sockets a wait for traffic should watch.
    void Sockets(std::vector<int32_t>* sockets) const;
    int32_t CountStreams() const { return int32_t(fWeb.size() + fSecure.size()); }
    // Whether a web listener is open (its socket is among Sockets()).
    bool Listening() const { return fWebListener != nullptr || fSecureListener != nullptr; }

private:
    using List = std::list<std::unique_ptr<PlainStream>>;
    struct Found {
        List* list = nullptr;
        List::iterator at;
    };
    Found Find(void* stream);
    // 1 nothing to report, 0 a stream reported into block (null: new
    // streams are not stepped); *traffic when bytes moved.
    int32_t PollList(List& list, NetParamBlock* block, bool* traffic);
    // false when the stream is to be deleted.
    bool Step(PlainStream& stream, bool* traffic);
    void AcceptOn(SockGen* listener, List& list, bool secure, Security* security,
        NetParamBlock* block, bool* failed);

    std::unique_ptr<SockGen> fWebListener;
    std::unique_ptr<SockGen> fSecureListener;
    uint16_t fWebPort = 0;
    uint16_t fSecurePort = 0;
    List fWeb;
    List fSecure;
};
