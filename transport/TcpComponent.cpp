// The built-in TCP component: connections, frames, links and the entry point.
//
// Connection states (txState/rxState): the connecting side goes 1/1
// (connecting) -> 2/2 (greeting expected) -> 3/3 (running); the accepting
// side 0/3 (greeting being written) -> 3/3. While running, txState moves
// between 3 (idle) and 8 (writing a link's frame) and rxState between 3
// (header), 7 (payload for rxLink) and 5 (skipping a frame of an unknown
// link); a closed connection has rxState 6. Step() makes every transition.
//
// Link states: 2 opening -> 0 open <-> 6 sending, 0 <-> 1 receive waiting;
// 0 -> 3 closing -> 4 closed; the peer's close frame gives 7, a failure 8,
// the loss of the connection 9 (released). Rules:
// 1. A link handed to a caller stays allocated until the caller closes it;
//    when its connection goes, it moves to the component's orphans.
// 2. A link's pending block is the caller's; the component writes its result
//    once and forgets it (EndOperation), so the caller may then drop it.
// 3. Every wait has an end: connects stop after 1200 ticks, keep-alives drop
//    a silent peer, and a caller's wait may abandon an operation.
#include "transport/TcpComponent.h"

#include "transport/PlainStreams.h"
#include "transport/Security.h"
#include "transport/ServerChoice.h"
#include "transport/SockGen.h"
#include "transport/TcpDiscovery.h"
#include "transport/TcpTimers.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/native/NativeReadySet.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeTls.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A link's frames are staged in one buffer and written with one call: a
// send's bytes are copied behind their frame header up to this size, the
// rest is written from the caller's buffer after them.
constexpr int32_t kStageLimit = 64 * 1024;
constexpr int32_t kSmallSendLimit = 127;
constexpr int32_t kCallerVersionWithTimeouts = 1648;
constexpr int32_t kReconnectLength = 0x00000457;   // 1111, sent little-endian
constexpr int32_t kStepTraffic = 44;
constexpr int32_t kStepIdle = 1;
constexpr int32_t kStepClosed = 0;
constexpr int32_t kStepFailed = 22;
constexpr int32_t kReadRounds = 64;
constexpr const char* kDefaultName = "KQ Server";
// A frame longer than this is taken for a corrupt stream: the connection closes.
constexpr int32_t kMaxFrameLength = 64 * 1024 * 1024;
// How long a connection dropped by its server waits to be taken over.
constexpr int32_t kTakeOverWaitTicks = 1200;
// A frame kept for a later read grows as its bytes arrive, by at most this
// many bytes a read: a header announcing a large frame costs nothing until
// the bytes come.
constexpr int32_t kGrowPiece = 64 * 1024;

struct TcpConnection;
struct TcpComponent;

// Keep-alive phases of a connection: none pending; the idle time-out
// expired (at keepAliveSince) and a keep-alive is to go out; one went out;
// one more period without traffic began.
constexpr int32_t kKeepAliveNone = 0;
constexpr int32_t kKeepAliveExpired = 1;
constexpr int32_t kKeepAliveSent = -1;
constexpr int32_t kKeepAliveOneMore = -2;

struct Chunk {
    int32_t length = 0;
    std::vector<uint8_t> own;     // grows as the frame's bytes arrive
    int32_t stored = 0;           // bytes of own received
    uint8_t* target = nullptr;    // the waiting caller's buffer
    bool discard = false;         // read and thrown away
    bool complete = false;
};

struct TcpLink {
    TcpConnection* connection = nullptr;
    int16_t rxState = 0;
    int16_t txState = 0;
    int16_t state = kTcpLinkOpen;
    std::vector<uint8_t> frame;   // the staged frames; staged bytes of it are used
    int32_t staged = 0;
    const uint8_t* rest = nullptr;
    int32_t remaining = 0;
    std::deque<Chunk> chunks;
    NetParamBlock* pending = nullptr;
    // The connection was replaced while no operation was in progress: what
    // the caller sent before may be lost with the old stream, so its next
    // operation ends with -10066 and the caller repeats the exchange.
    bool replacedIdle = false;
    int32_t savedTimeoutSeconds = 0;
    int32_t linkId = 0;
};

struct NetAddress {
    uint8_t bytes[32];
};

struct TcpConnection {
    TcpComponent* owner = nullptr;
    std::unique_ptr<SockGen> socket;
    uint8_t rxHeader[kTcpFrameHeaderSize] = {};
    int32_t rxSkip = 0;
    std::deque<TcpLink*> sendQueue;
    bool linksDirty = false;
    int16_t rxState = 0;
    int16_t txState = 0;
    int32_t activity = kStepIdle;
    int32_t nextLinkId = 0;
    int32_t timeoutTicks = 0;      // at most kTcpLongestTimeoutTicks
    int32_t lastActivity = 0;
    // The keep-alive phase (kKeepAlive...), and when the idle time-out
    // expired (the tick of kKeepAliveExpired).
    int32_t keepAlivePhase = 0;
    int32_t keepAliveSince = 0;
    bool outgoing = false;
    uint8_t txHeader[kTcpFrameHeaderSize] = {};
    TcpLink* txLink = nullptr;
    int32_t txPart = 0;            // 0 the staged bytes, 1 the caller's rest
    TcpLink* rxLink = nullptr;
    std::vector<std::unique_ptr<TcpLink>> pendingLinks;   // newest first
    std::vector<std::unique_ptr<TcpLink>> links;          // newest first
    uint8_t greeting[kTcpGreetingSize] = {};
    uint32_t ip = 0;
    uint16_t port = 0;
    uint32_t peerIp = 0;
    bool reconnected = false;
    bool keepAliveWriting = false;
    bool awaitingTakeOver = false;
    int32_t dropTick = 0;
    // Accepted connections: when the peer came, and whether the listener's
    // owner vouched for it (a logged-in client): a trusted connection is
    // never timed out nor evicted for a newcomer.
    int32_t acceptedTick = 0;
    bool trusted = false;
    // Bytes moved on the connection since the component last waited.
    bool trafficSinceWait = false;
    // In the component's active list: stepped by every poll.
    bool active = false;
};

// How long a listener that did not show itself readable goes without an
// accept attempt (a busy loop that never waits still takes new peers).
constexpr uint64_t kAcceptRetryMilliseconds = 10;
// A wait after traffic on the component's one connection first reads that
// connection for at most this long: its next request is read as it comes,
// the wait and the read one system call.
constexpr int32_t kBusyReadMilliseconds = 2;
// Those reads look at nothing else (the listener, the search socket, the
// wake socket): a wait over every socket comes at least this often.
constexpr uint64_t kFullWaitMilliseconds = 10;
// A busy component that does not wait asks the ready set at most this
// often (measured to the microsecond: the fraction of a millisecond a
// request's work takes never counts as one).
constexpr uint64_t kBusyHarvestMicroseconds = 1000;

struct TcpComponent {
    // The connections' sockets as the system watches them (first: the
    // sockets, which leave it as they close, go before it). Without it
    // every poll steps every connection.
    std::unique_ptr<NativeReadySet> ready;
    // The connections a poll steps: those the ready set reported, those
    // with work of their own (a frame to write, a connect, links to hand
    // out, bytes read and not delivered) and those whose timer is due. A
    // connection leaves the list after a step that found nothing to do, so
    // an idle connection costs no step and no system call.
    std::vector<TcpConnection*> active;
    // The room of the list a poll stepped, kept for the next one: the
    // active list is handed over to a poll whole and starts again in it, so
    // a request's polls allocate nothing.
    std::vector<TcpConnection*> spareActive;
    // When the ready set was last asked without a wait
    // (NativeMonotonicMicroseconds), and the tick of the last look at every
    // connection's timers; the soonest timer of the connections off the
    // active list (timerTick, when hasTimer).
    uint64_t lastHarvest = 0;
    int32_t sweptTick = 0;
    bool swept = false;
    bool hasTimer = false;
    int32_t timerTick = 0;
    // The links of the connections stepped since the owner last asked
    // (TcpComponentTakeTouchedLinks), kept once the owner asks.
    bool trackTouched = false;
    std::vector<void*> touched;
    std::unique_ptr<SockGen> listener;
    // Patterns of the peers the listener admits ('IPTa'); empty admits all.
    std::vector<std::string> addressFilter;
    // The last wait saw the listener readable, or an accept took a peer:
    // the next step tries to accept. Otherwise it tries only every
    // kAcceptRetryMilliseconds, which spares a failing call per step.
    bool listenerReady = true;
    uint64_t lastAcceptTry = 0;
    std::vector<std::unique_ptr<TcpConnection>> connections;
    std::vector<std::unique_ptr<TcpLink>> orphans;
    std::string serverName;
    char publishedName[32] = {};
    int16_t port = kTcpDefaultPort;
    int16_t timeSetting = 0;
    bool refusing = false;
    // TLS of accepted framed connections (a reference of its own), when on.
    NativeTlsConfig* framedTls = nullptr;
    // Bounds of the accepting side: links per connection ('lmax'),
    // connections at once ('cmax', 0 no bound) and the ticks an accepted
    // connection has to be trusted ('ltim', 0 no limit).
    int32_t maxLinks = kTcpDefaultMaxLinks;
    int32_t maxConnections = 0;
    int32_t trustTicks = 0;
    std::unique_ptr<ServerAnnouncer> announcer;
    // When the last wait over every socket ended; the sockets of the
    // waits, kept from one wait to the next.
    uint64_t lastFullWait = 0;
    std::vector<int32_t> waitSockets;
    // The owner's wake socket as the ready set watches it (-1: none): a
    // wait on the set alone then also ends when the owner is woken.
    int32_t watchedWake = -1;
    // The ready set watches the listener and the search socket.
    bool listenerWatched = false;
    std::string searchListName = kDefaultPublishedName;
    std::string findName = kDefaultPublishedName;
    bool broadcast = true;
    PlainStreamSet streams;
    int16_t webPort = kTcpDefaultWebPort;
    int16_t secureWebPort = kTcpDefaultSecureWebPort;
    uint32_t webAddress = 0;

    ~TcpComponent() { NativeTlsFreeConfig(framedTls); }
};

// Shared by every registration of the component.
int32_t sInstanceCount = 0;
int16_t sCallerVersion = 0;
bool sReconnectEnabled = false;
bool sReconnectedFlag = false;
bool sNoDelayDefault = false;
bool sExtendedReport = false;
// The SSL binding's object, as the last caller that passes one gave it.
Security* sSecurity = nullptr;

uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Writes an operation's final result into the caller's block and forgets it.
void EndOperation(TcpLink* link, int32_t result)
{
    if (link->pending != nullptr) {
        link->pending->result = result;
        link->pending = nullptr;
    }
}

// Makes room for n more staged bytes of the link; their start.
uint8_t* StageRoom(TcpLink* link, int32_t n)
{
    size_t needed = size_t(link->staged) + size_t(n);
    if (link->frame.size() < needed)
        link->frame.resize(needed);
    uint8_t* at = link->frame.data() + link->staged;
    link->staged += n;
    return at;
}

// Stages a frame header.
void StageHeader(TcpLink* link, uint8_t kind, int32_t length)
{
    WriteTcpFrameHeader(StageRoom(link, kTcpFrameHeaderSize), kind, link->linkId, length);
}

// A socket of a framed connection: its exact reads use the drained hint,
// since every wait for traffic goes through the component.
std::unique_ptr<SockGen> ConnectionSocket(int32_t socket)
{
    auto made = std::make_unique<SockGen>(socket);
    made->UseDrainedHint(true);
    return made;
}

void Touch(TcpConnection* c)
{
    c->lastActivity = TcpTicks();
    c->keepAlivePhase = kKeepAliveNone;
}

bool Running(const TcpConnection* c)
{
    return c->socket && c->socket->IsOpen();
}

// Puts the connection on the active list: the next poll steps it.
void Activate(TcpConnection* c)
{
    if (c->active)
        return;
    c->active = true;
    c->owner->active.push_back(c);
}

// The connection's socket is watched by the component's ready set (a new
// socket, or one taken over from another connection), and the connection
// is stepped next.
void WatchSocket(TcpConnection* c)
{
    if (c->owner->ready && c->socket && c->socket->IsOpen())
        c->socket->Watch(c->owner->ready.get(), c);
    Activate(c);
}

// The links of a stepped connection, for the owner to look at.
void NoteTouched(TcpConnection* c)
{
    if (!c->owner->trackTouched)
        return;
    for (const auto& link : c->links)
        c->owner->touched.push_back(link.get());
}

// The smallest positive id no link of the connection uses.
int32_t FreshLinkId(const TcpConnection* c)
{
    int32_t candidate = 1;
    bool found = true;
    while (found) {
        found = false;
        for (const auto& list : { &c->links, &c->pendingLinks }) {
            for (const auto& link : *list) {
                if (link->linkId == candidate) {
                    ++candidate;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    return candidate;
}

void Unqueue(TcpConnection* c, TcpLink* link)
{
    c->sendQueue.erase(std::remove(c->sendQueue.begin(), c->sendQueue.end(), link),
        c->sendQueue.end());
    if (c->txLink == link) {
        c->txLink = nullptr;
        c->txState = 3;
        c->txPart = 0;
    }
    if (c->rxLink == link) {
        // The rest of its payload is still on the wire: skip it.
        c->rxLink = nullptr;
        if (c->rxState == 7)
            c->rxState = 5;
    }
}

// A link leaves its connection: freed when nobody holds it, else kept as an
// orphan until its caller closes it.
void ReleaseLink(TcpComponent* component, TcpConnection* c, std::unique_ptr<TcpLink> link)
{
    if (component->trackTouched)
        component->touched.push_back(link.get());
    Unqueue(c, link.get());
    link->connection = nullptr;
    if (link->state == kTcpLinkClosed)
        return;
    component->orphans.push_back(std::move(link));
}

// Closes the connection's socket and releases its links.
void CloseConnection(TcpConnection* c)
{
    NoteTouched(c);
    Activate(c);
    if (c->socket)
        c->socket->Close();
    c->txState = 3;
    c->rxState = 6;
    c->txLink = nullptr;
    c->rxLink = nullptr;
    c->sendQueue.clear();
    for (auto& link : c->links) {
        switch (link->state) {
        case kTcpLinkOpen:
        case kTcpLinkClosedByPeer:
            link->state = kTcpLinkReleased;
            break;
        case kTcpLinkClosing:
            EndOperation(link.get(), 0);
            link->state = kTcpLinkClosed;
            break;
        case kTcpLinkClosed:
            break;
        default:
            link->state = kTcpLinkReleased;
            EndOperation(link.get(), kNetErrClosed);
            break;
        }
        link->connection = nullptr;
        if (link->state != kTcpLinkClosed)
            c->owner->orphans.push_back(std::move(link));
    }
    c->links.clear();
}

// Starts connecting the connection's socket to its address.
int32_t StartConnect(TcpConnection* c)
{
    if (!c->socket)
        c->socket = ConnectionSocket(kNativeNoSocket);
    if (c->socket->OpenStream() != 0)
        return kNetErrNoLink;
    WatchSocket(c);
    c->txState = c->rxState = 1;
    c->outgoing = true;
    if (c->timeoutTicks != 0)
        Touch(c);
    return 0;
}

// Replaces the socket of a broken outgoing connection; true when the new
// one is connected and announced itself with a reconnection frame. The
// links keep their ids; every operation in progress ends with -10066, and a
// link without one gets -10066 from its next operation (a request written
// just before the break waits for a reply that will never come).
bool Reconnect(TcpConnection* c)
{
    if (!c->outgoing || !sReconnectEnabled)
        return false;
    if (c->socket)
        c->socket->Abort();
    if (StartConnect(c) != 0)
        return false;
    int32_t result = kSockPending;
    while (result == kSockPending) {
        result = c->socket->ConnectCheck(c->ip, c->port);
        if (result == kSockPending)
            NativeSocketWaitReadable(nullptr, 0, 5);
    }
    if (result != kSockDone)
        return false;
    uint8_t header[kTcpFrameHeaderSize];
    header[0] = kTcpFrameReconnect;
    header[1] = 0;
    header[2] = 0;
    header[3] = 1;
    header[4] = uint8_t(kReconnectLength);
    header[5] = uint8_t(kReconnectLength >> 8);
    header[6] = 0;
    header[7] = 0;
    header[8] = 1;
    header[9] = 2;
    header[10] = 3;
    header[11] = 4;
    if (c->socket->Write(header, kTcpFrameHeaderSize) != kSockDone)
        return false;
    Touch(c);
    sReconnectedFlag = true;
    // The new stream starts at a frame boundary in both directions.
    c->rxState = c->txState = 3;
    c->txLink = c->rxLink = nullptr;
    c->txPart = 0;
    c->sendQueue.clear();
    c->keepAliveWriting = false;
    for (auto& link : c->links) {
        link->replacedIdle = link->pending == nullptr;
        EndOperation(link.get(), kNetErrReconnected);
        link->state = link->rxState = link->txState = 0;
        link->staged = 0;
        link->remaining = 0;
        link->rest = nullptr;
        link->chunks.clear();
    }
    return true;
}

// A read or write failed: reconnect when allowed, else close. False when the
// connection is closed.
bool RecoverOrClose(TcpConnection* c)
{
    if (Reconnect(c))
        return true;
    CloseConnection(c);
    return false;
}

// A link of the connection by id, handed out or still waiting to be: the
// peer may send on a link it opened before this side has taken it (a link
// that continues on a replacing connection gets no answer first), and those
// frames wait on the link.
TcpLink* FindLink(TcpConnection* c, int32_t id)
{
    for (const auto* list : { &c->links, &c->pendingLinks }) {
        for (const auto& link : *list) {
            if (link->linkId == id)
                return link.get();
        }
    }
    return nullptr;
}

// The older connection of the same peer takes over the socket of a
// replacing one; true when one did (the replacing connection is then empty
// and is deleted by its step).
bool TakeOver(TcpConnection* fresh)
{
    for (auto& other : fresh->owner->connections) {
        TcpConnection* old = other.get();
        if (old == fresh || !old->awaitingTakeOver || old->peerIp != fresh->peerIp)
            continue;
        old->socket = std::move(fresh->socket);
        WatchSocket(old);
        NoteTouched(old);
        old->awaitingTakeOver = false;
        old->rxState = old->txState = 3;
        old->txLink = nullptr;
        old->txPart = 0;
        old->sendQueue.clear();
        old->keepAliveWriting = false;
        if (old->rxLink != nullptr && !old->rxLink->chunks.empty()
            && !old->rxLink->chunks.back().complete)
            old->rxLink->chunks.pop_back();
        old->rxLink = nullptr;
        for (auto& link : old->links) {
            // Frames that were on their way are lost with the old socket.
            if (link->state == kTcpLinkSending || link->state == kTcpLinkOpening) {
                EndOperation(link.get(), kNetErrReconnected);
                link->state = kTcpLinkOpen;
            } else if (link->state == kTcpLinkClosing) {
                EndOperation(link.get(), 0);
                link->state = kTcpLinkClosed;
                old->linksDirty = true;
            }
            link->txState = 0;
            link->staged = 0;
            link->remaining = 0;
        }
        Touch(old);
        return true;
    }
    return false;
}

// The bytes of received frames the connection keeps for later reads.
int64_t HeldBytes(const TcpConnection* c)
{
    int64_t held = 0;
    for (const auto& link : c->links)
        for (const Chunk& chunk : link->chunks)
            held += int64_t(chunk.own.size());
    return held;
}

// Handles a complete header in rxHeader. False when the connection must be
// deleted (a dropped header on a connection without links).
bool ParseHeader(TcpConnection* c)
{
    c->rxLink = nullptr;
    TcpFrameHeader header;
    if (!ReadTcpFrameHeader(c->rxHeader, &header))
        return !(c->links.empty() && c->pendingLinks.empty());
    uint8_t kind = header.kind;
    if (kind != kTcpFrameKeepAlive && kind != kTcpFrameReconnect
        && (header.length < 0 || header.length > kMaxFrameLength))
        return false;
    if (kind == kTcpFrameReconnect) {
        c->reconnected = true;
        if (!c->outgoing && TakeOver(c))
            return false;
        kind = kTcpFrameOpen;
        header.linkId = 1;
        header.length = 0;
    }
    if (kind == kTcpFrameKeepAlive) {
        // The peer's time-out, clamped: a longer one than this side keeps
        // is taken as the longest.
        const int32_t announced = TcpTimeoutTicks(header.length);
        if (announced > 0 && (c->timeoutTicks == 0 || announced < c->timeoutTicks)) {
            const int32_t now = TcpTicks();
            c->timeoutTicks = announced;
            c->keepAlivePhase = kKeepAliveExpired;
            c->keepAliveSince = now;
            c->lastActivity = TcpTickAfter(now, -int64_t(announced));
        }
        return true;
    }
    TcpLink* link = FindLink(c, header.linkId);
    if (link != nullptr && kind == kTcpFrameClose) {
        EndOperation(link, kNetErrNoLink);
        link->state = link->txState = kTcpLinkClosedByPeer;
        c->linksDirty = true;
        c->rxState = 3;
        return true;
    }
    if (link != nullptr && kind != kTcpFrameOpen && header.length >= 0) {
        // A peer that sends frames its side never reads is cut off.
        if (int32_t(link->chunks.size()) >= kTcpMaxChunksPerLink) {
            CloseConnection(c);
            return false;
        }
        Chunk chunk;
        chunk.length = header.length;
        if (link->state == kTcpLinkReceiving && link->pending != nullptr) {
            if (link->pending->length == header.length)
                chunk.target = static_cast<uint8_t*>(link->pending->data);
            else
                chunk.discard = true;
        }
        link->chunks.push_back(std::move(chunk));
        link->rxState = 1;
    } else if (link == nullptr && kind == kTcpFrameOpen && header.linkId > 0) {
        // Links the peer opens are bounded: past the links waiting to be
        // accepted (on either side: a server may open links on a client's
        // connection too), or past the links an accepted connection may
        // hold, the connection closes.
        if (int32_t(c->pendingLinks.size()) >= kTcpMaxPendingLinks
            || (!c->outgoing
                && int32_t(c->links.size() + c->pendingLinks.size()) >= c->owner->maxLinks)) {
            CloseConnection(c);
            return false;
        }
        auto opened = std::make_unique<TcpLink>();
        opened->connection = c;
        opened->linkId = header.linkId;
        if (c->nextLinkId < header.linkId)
            c->nextLinkId = header.linkId;
        c->pendingLinks.insert(c->pendingLinks.begin(), std::move(opened));
        c->rxState = 3;
        return true;
    }
    if (header.length <= 0) {
        if (link != nullptr && !link->chunks.empty() && !link->chunks.back().complete) {
            c->rxLink = link;
            c->rxState = 7;
            return true;
        }
        c->rxState = 3;
    } else if (link != nullptr && kind != kTcpFrameOpen) {
        c->rxLink = link;
        c->rxState = 7;
    } else {
        c->rxSkip = header.length;
        c->rxState = 5;
    }
    return true;
}

// The payload of rxLink's newest chunk is complete: deliver it to a
// waiting receive.
void PayloadDone(TcpConnection* c)
{
    TcpLink* link = c->rxLink;
    Chunk& chunk = link->chunks.back();
    chunk.complete = true;
    link->rxState = 0;
    if (link->state == kTcpLinkReceiving && link->pending != nullptr) {
        NetParamBlock* block = link->pending;
        int32_t result = 0;
        if (chunk.discard || chunk.length != block->length) {
            result = kNetErrWrongLength;
        } else if (chunk.target == nullptr && chunk.length > 0) {
            std::memcpy(block->data, chunk.own.data(), size_t(chunk.length));
        }
        link->chunks.pop_back();
        link->state = kTcpLinkOpen;
        EndOperation(link, result);
    } else if (chunk.discard) {
        link->chunks.pop_back();
    }
    c->rxState = 3;
    c->rxLink = nullptr;
}

// Reads what the connection has; answers false when it must be deleted.
bool ReceiveSide(TcpConnection* c)
{
    for (int32_t round = 0; round < kReadRounds && Running(c); ++round) {
        if (c->rxState == 2) {
            int32_t r = c->socket->ReadExactly(c->greeting, kTcpGreetingSize);
            if (r == kSockPending)
                return true;
            if (r != kSockDone || !ReadTcpGreeting(c->greeting, kTcpGreetingSize, nullptr)) {
                CloseConnection(c);
                return false;
            }
            c->rxState = c->txState = 3;
            c->activity = kStepTraffic;
            Touch(c);
            continue;
        }
        if (c->rxState == 3) {
            int32_t r = c->socket->ReadExactly(c->rxHeader, kTcpFrameHeaderSize);
            if (r == kSockPending)
                return true;
            if (r == kSockFailed) {
                if (!RecoverOrClose(c))
                    return false;
                continue;
            }
            c->activity = kStepTraffic;
            Touch(c);
            if (!ParseHeader(c))
                return false;
            continue;
        }
        if (c->rxState == 7) {
            TcpLink* link = c->rxLink;
            Chunk& chunk = link->chunks.back();
            bool kept = chunk.target == nullptr && !chunk.discard;
            int32_t r;
            if (kept && chunk.length > 0) {
                // A kept frame is read piece by piece into a buffer that
                // grows with it, within the connection's bound.
                int32_t piece = std::min(kGrowPiece, chunk.length - chunk.stored);
                size_t needed = size_t(chunk.stored) + size_t(piece);
                if (chunk.own.size() < needed) {
                    if (HeldBytes(c) + int64_t(piece) > kTcpMaxPendingBytes) {
                        link->chunks.pop_back();
                        c->rxLink = nullptr;
                        CloseConnection(c);
                        return false;
                    }
                    chunk.own.resize(needed);
                }
                r = c->socket->ReadExactly(chunk.own.data() + chunk.stored, piece);
                if (r == kSockDone) {
                    chunk.stored += piece;
                    if (chunk.stored < chunk.length) {
                        c->activity = kStepTraffic;
                        Touch(c);
                        continue;
                    }
                }
            } else {
                uint8_t* target = chunk.target != nullptr ? chunk.target : nullptr;
                r = chunk.length == 0 ? kSockDone : c->socket->ReadExactly(target, chunk.length);
            }
            if (r == kSockPending) {
                if (c->socket->Delivered() > 0)
                    Touch(c);
                return true;
            }
            if (r == kSockFailed) {
                // The stream broke inside a frame: nothing more can be read
                // from it, so the connection closes now and every operation
                // on its links ends with -10002 (waiting for a keep-alive
                // check that may never be set would leave them waiting).
                link->rxState = 8;
                link->chunks.pop_back();
                c->rxLink = nullptr;
                CloseConnection(c);
                return false;
            }
            c->activity = kStepTraffic;
            Touch(c);
            PayloadDone(c);
            continue;
        }
        if (c->rxState == 5) {
            int32_t r = c->socket->ReadExactly(nullptr, c->rxSkip);
            if (r == kSockPending)
                return true;
            if (r == kSockFailed) {
                if (!RecoverOrClose(c))
                    return false;
                continue;
            }
            Touch(c);
            c->rxState = 3;
            continue;
        }
        if (c->rxState == 6) {
            c->activity = kStepClosed;
            return true;
        }
        return true;
    }
    return true;
}

// A link's frame was written completely.
void FrameWritten(TcpConnection* c, TcpLink* link)
{
    switch (link->txState) {
    case 2:
        link->state = kTcpLinkOpen;
        EndOperation(link, 0);
        break;
    case 3:
        link->linkId = 0;
        link->state = kTcpLinkClosed;
        c->linksDirty = true;
        EndOperation(link, 0);
        break;
    default:
        link->state = kTcpLinkOpen;
        EndOperation(link, 0);
        break;
    }
    link->txState = 0;
    link->staged = 0;
    link->rest = nullptr;
    link->remaining = 0;
}

// Writes queued frames; answers false when the connection must be deleted.
bool TransmitSide(TcpConnection* c, int32_t* report)
{
    for (int32_t round = 0; round < kReadRounds && Running(c); ++round) {
        if (c->txState == 0) {
            int32_t r = c->socket->Write(c->greeting, kTcpGreetingSize);
            if (r == kSockPending)
                return true;
            if (r == kSockFailed) {
                CloseConnection(c);
                *report = kStepClosed;
                return false;
            }
            c->rxState = c->txState = 3;
            c->activity = kStepTraffic;
            continue;
        }
        if (c->txState == 1) {
            int32_t r = c->socket->ConnectCheck(c->ip, c->port);
            if (r == kSockPending)
                return true;
            if (r == kSockDone) {
                c->txState = c->rxState = 2;
                c->activity = kStepTraffic;
                return true;
            }
            c->activity = kStepTraffic;
            CloseConnection(c);
            *report = kStepFailed;
            return false;
        }
        if (c->txState == 3) {
            if (c->keepAliveWriting || c->sendQueue.empty())
                return true;
            c->txLink = c->sendQueue.front();
            c->sendQueue.pop_front();
            c->txPart = 0;
            c->txState = 8;
        }
        if (c->txState == 8) {
            TcpLink* link = c->txLink;
            if (link == nullptr) {
                c->txState = 3;
                continue;
            }
            int32_t r = kSockDone;
            if (c->txPart == 0)
                r = c->socket->Write(link->frame.data(), link->staged);
            if (r == kSockDone) {
                c->txPart = 1;
                if (link->remaining > 0)
                    r = c->socket->Write(link->rest, link->remaining);
            }
            if (r == kSockPending)
                return true;
            if (r == kSockFailed) {
                link->txState = 8;
                link->state = kTcpLinkFailed;
                EndOperation(link, kNetErrClosed);
                c->txLink = nullptr;
                c->txState = 3;
                if (!RecoverOrClose(c)) {
                    *report = kStepClosed;
                    return false;
                }
                continue;
            }
            Touch(c);
            c->activity = kStepTraffic;
            c->txLink = nullptr;
            c->txState = 3;
            FrameWritten(c, link);
            continue;
        }
        return true;
    }
    return true;
}

// Sends keep-alives and drops a silent peer; false when it closed.
bool KeepAlive(TcpConnection* c)
{
    if (c->timeoutTicks == 0 || !Running(c) || c->rxState == 6 || c->txState < 3)
        return true;
    int32_t now = TcpTicks();
    if (TcpTicksSince(c->lastActivity, now) <= c->timeoutTicks && !c->keepAliveWriting)
        return true;
    if (c->keepAlivePhase == kKeepAliveNone) {
        c->keepAlivePhase = kKeepAliveExpired;
        c->keepAliveSince = now;
    }
    if (c->keepAlivePhase == kKeepAliveExpired) {
        if (c->txState != 3) {
            // A frame is stuck half-written: the peer does not read.
            if (TcpTicksSince(c->keepAliveSince, now) >= c->timeoutTicks) {
                CloseConnection(c);
                return false;
            }
            return true;
        }
        WriteTcpFrameHeader(c->txHeader, kTcpFrameKeepAliveSent, c->reconnected ? 1 : 0,
            c->timeoutTicks);
        int32_t r = c->socket->Write(c->txHeader, kTcpFrameHeaderSize);
        if (r == kSockDone) {
            c->keepAliveWriting = false;
            c->lastActivity = now;
            c->keepAlivePhase = kKeepAliveSent;
        } else if (r == kSockPending) {
            c->keepAliveWriting = true;
            if (TcpTicksSince(c->keepAliveSince, now) >= c->timeoutTicks) {
                CloseConnection(c);
                return false;
            }
        } else {
            CloseConnection(c);
            return false;
        }
        return true;
    }
    if (c->keepAlivePhase == kKeepAliveSent) {
        c->lastActivity = now;
        c->keepAlivePhase = kKeepAliveOneMore;
        return true;
    }
    CloseConnection(c);
    return false;
}

void Sweep(TcpConnection* c)
{
    if (!c->linksDirty)
        return;
    c->linksDirty = false;
    for (size_t i = 0; i < c->links.size();) {
        int16_t state = c->links[i]->state;
        if (state == kTcpLinkClosed || state == kTcpLinkClosedByPeer || state == kTcpLinkReleased) {
            std::unique_ptr<TcpLink> link = std::move(c->links[i]);
            c->links.erase(c->links.begin() + ptrdiff_t(i));
            ReleaseLink(c->owner, c, std::move(link));
        } else {
            ++i;
        }
    }
    if (c->links.empty() && c->pendingLinks.empty() && c->socket)
        c->socket->Close();
}

// One step of a connection: 1 nothing, 44 traffic, 0 closed, 22 failed
// connect; 2 when a pending link was handed out into block.
constexpr int32_t kStepHandedOut = 2;

int32_t Step(TcpConnection* c, NetParamBlock* acceptBlock)
{
    c->activity = kStepIdle;
    if (c->awaitingTakeOver) {
        if (TcpTicksSince(c->dropTick, TcpTicks()) <= kTakeOverWaitTicks)
            return kStepIdle;
        c->awaitingTakeOver = false;
        CloseConnection(c);
        return kStepClosed;
    }
    // An accepted peer that was not vouched for in time (it never logged
    // in) gives its descriptor back.
    if (!c->outgoing && !c->trusted && c->owner->trustTicks > 0
        && TcpTicksSince(c->acceptedTick, TcpTicks()) > c->owner->trustTicks) {
        CloseConnection(c);
        return kStepClosed;
    }
    if (acceptBlock != nullptr && !c->pendingLinks.empty()) {
        std::unique_ptr<TcpLink> link = std::move(c->pendingLinks.front());
        c->pendingLinks.erase(c->pendingLinks.begin());
        acceptBlock->link = link.get();
        acceptBlock->second = c;
        acceptBlock->result = 0;
        c->links.insert(c->links.begin(), std::move(link));
        return kStepHandedOut;
    }
    int32_t report = kStepIdle;
    if (!TransmitSide(c, &report))
        return report;
    if (c->rxState != 1 && !ReceiveSide(c))
        return kStepClosed;
    if (!TransmitSide(c, &report))
        return report;
    if (!KeepAlive(c))
        return kStepClosed;
    Sweep(c);
    if (!Running(c) && c->links.empty() && c->pendingLinks.empty())
        return kStepClosed;
    if (c->rxState == 6)
        return c->links.empty() ? kStepClosed : kStepIdle;
    return c->activity;
}

void DeleteConnection(TcpComponent* component, size_t index)
{
    TcpConnection* c = component->connections[index].get();
    if (c->rxState != 6)
        CloseConnection(c);
    NoteTouched(c);
    if (c->active) {
        auto& active = component->active;
        active.erase(std::remove(active.begin(), active.end(), c), active.end());
        c->active = false;
    }
    for (auto& link : c->links) {
        link->connection = nullptr;
        if (link->state != kTcpLinkClosed) {
            if (link->state != kTcpLinkReleased)
                EndOperation(link.get(), kNetErrClosed);
            link->state = kTcpLinkReleased;
            component->orphans.push_back(std::move(link));
        }
    }
    component->connections.erase(component->connections.begin() + ptrdiff_t(index));
}

// The index of a connection in the component's list.
size_t IndexOf(const TcpComponent* component, const TcpConnection* c)
{
    size_t i = 0;
    while (i < component->connections.size() && component->connections[i].get() != c)
        ++i;
    return i;
}

// The ticks from now to the connection's soonest timer (a take-over's
// end, the log-in time, the idle time-out, a connect under way);
// INT64_MAX when none is set.
int64_t TicksToTimer(const TcpConnection* c, int32_t now)
{
    int64_t soonest = INT64_MAX;
    if (c->awaitingTakeOver)
        soonest = std::min(soonest, TcpTicksUntil(c->dropTick, int64_t(kTakeOverWaitTicks) + 1, now));
    if (!c->outgoing && !c->trusted && c->owner->trustTicks > 0)
        soonest = std::min(soonest, TcpTicksUntil(c->acceptedTick, int64_t(c->owner->trustTicks) + 1, now));
    if (c->timeoutTicks > 0 && Running(c))
        soonest = std::min(soonest, TcpTicksUntil(c->lastActivity, int64_t(c->timeoutTicks) + 1, now));
    // A connect under way is checked until it completes or times out.
    if (c->outgoing && (c->rxState == 1 || c->txState == 1))
        soonest = std::min<int64_t>(soonest, 6);
    return soonest;
}

// A connection that goes off the active list keeps its timer in the
// component's soonest.
void KeepTimer(TcpComponent* component, const TcpConnection* c, int32_t now)
{
    const int64_t ticks = TicksToTimer(c, now);
    if (ticks == INT64_MAX)
        return;
    if (!component->hasTimer || ticks < int64_t(TcpTicksSince(now, component->timerTick))) {
        component->hasTimer = true;
        component->timerTick = TcpTickAfter(now, ticks);
    }
}

// Whether a connection may go off the active list after a step that moved
// nothing: everything it waits for comes on its socket (which the ready
// set watches) or by its timer.
bool Quiet(const TcpConnection* c)
{
    return Running(c) && c->txState == 3 && c->rxState != 1 && c->sendQueue.empty() && !c->keepAliveWriting
        && c->pendingLinks.empty() && !c->linksDirty && !c->awaitingTakeOver && c->socket->Buffered() == 0;
}

// The tags in the ready set of the sockets that are not connections: the
// listener and the search socket (either readable: the next step accepts
// and answers) and the owner's wake socket.
char sListenerTag;
char sWakeTag;

// Asks the ready set which sockets have bytes (waiting at most
// milliseconds) and puts their connections on the active list; true when
// the owner's wake socket was among them.
bool Harvest(TcpComponent* component, int32_t milliseconds)
{
    void* tags[256];
    const int32_t n = component->ready->Wait(milliseconds, tags, int32_t(std::size(tags)));
    component->lastHarvest = NativeMonotonicMicroseconds();
    bool woken = false;
    for (int32_t i = 0; i < n; ++i) {
        if (tags[i] == &sWakeTag) {
            woken = true;
            continue;
        }
        if (tags[i] == &sListenerTag) {
            component->listenerReady = true;
            continue;
        }
        auto* c = static_cast<TcpConnection*>(tags[i]);
        if (c->socket)
            c->socket->ForgetDrained();
        Activate(c);
    }
    return woken;
}

// Once per step of the tick clock, or when the soonest timer is due, every
// connection's timers are looked at: the due ones go on the active list
// and the soonest of the others is kept.
void SweepTimers(TcpComponent* component)
{
    const int32_t now = TcpTicks();
    const bool due = component->hasTimer && TcpTicksSince(component->timerTick, now) >= 0;
    if (component->swept && component->sweptTick == now && !due)
        return;
    component->swept = true;
    component->sweptTick = now;
    component->hasTimer = false;
    for (const auto& c : component->connections) {
        if (c->active)
            continue;
        if (TicksToTimer(c.get(), now) <= 0)
            Activate(c.get());
        else
            KeepTimer(component, c.get(), now);
    }
}

// Whether a poll asks the ready set first: a busy component that does not
// wait still sees the sockets that became readable meanwhile, once a
// millisecond. A poll of a link's wait (forLink: the link's connection)
// reads its own connection itself; the others wait for the next poll that
// is not a link's, unless the ready set went unasked for as long as the
// busy reads of a connection may go (kFullWaitMilliseconds). Alone in the
// component, the link's connection needs no harvest at all.
bool BusyHarvestDue(const TcpComponent* component, const TcpConnection* forLink)
{
    const uint64_t since = NativeMonotonicMicroseconds() - component->lastHarvest;
    if (since < kBusyHarvestMicroseconds)
        return false;
    if (forLink == nullptr)
        return true;
    const bool alone = component->connections.size() == 1 && !component->listener && !component->announcer;
    return !alone && since >= kFullWaitMilliseconds * 1000u;
}

// Polls the connections; false when nothing moved. Without a ready set,
// every connection in list order; with one, those on the active list.
// forLink: the poll of a wait for an operation on a link of that connection.
bool PollConnections(TcpComponent* component, NetParamBlock* acceptBlock,
    const TcpConnection* forLink = nullptr)
{
    bool traffic = false;
    if (!component->ready) {
        for (size_t i = 0; i < component->connections.size(); ++i) {
            int32_t result = Step(component->connections[i].get(), acceptBlock);
            NoteTouched(component->connections[i].get());
            if (result == kStepHandedOut)
                return true;
            if (result == kStepTraffic) {
                traffic = true;
                component->connections[i]->trafficSinceWait = true;
            }
            if (result == kStepClosed || result == kStepFailed) {
                if (result == kStepFailed)
                    traffic = true;
                DeleteConnection(component, i);
                break;
            }
        }
        return traffic;
    }
    if (BusyHarvestDue(component, forLink))
        Harvest(component, 0);
    SweepTimers(component);
    std::vector<TcpConnection*> stepping;
    stepping.swap(component->active);
    // A poll inside a step finds no spare room and makes its own.
    component->active.swap(component->spareActive);
    const auto keepRoom = [component, &stepping] {
        stepping.clear();
        if (stepping.capacity() > component->spareActive.capacity())
            component->spareActive.swap(stepping);
    };
    for (TcpConnection* c : stepping)
        c->active = false;
    const int32_t now = TcpTicks();
    for (size_t i = 0; i < stepping.size(); ++i) {
        TcpConnection* c = stepping[i];
        int32_t result = Step(c, acceptBlock);
        NoteTouched(c);
        const bool stop = result == kStepHandedOut || result == kStepClosed || result == kStepFailed;
        if (result == kStepTraffic) {
            traffic = true;
            c->trafficSinceWait = true;
        }
        if (result == kStepFailed)
            traffic = true;
        if (result == kStepClosed || result == kStepFailed) {
            DeleteConnection(component, IndexOf(component, c));
        } else if (result != kStepIdle || !Quiet(c)) {
            Activate(c);
        } else {
            KeepTimer(component, c, now);
        }
        if (stop) {
            // The connections not stepped are stepped by the next poll.
            for (size_t k = i + 1; k < stepping.size(); ++k)
                Activate(stepping[k]);
            keepRoom();
            return result == kStepHandedOut ? true : traffic;
        }
    }
    keepRoom();
    return traffic;
}

// --- selectors ---

void Init(NetParamBlock* block)
{
    static unsigned char name[64];
    sCallerVersion = int16_t(block->value);
    sExtendedReport = uint32_t(block->extra) == FourCC("MMMM");
    auto component = std::make_unique<TcpComponent>();
    component->ready = std::make_unique<NativeReadySet>();
    if (!component->ready->IsOpen())
        component->ready.reset();
    std::strncpy(component->publishedName, kDefaultName, sizeof component->publishedName - 1);
    int32_t probe = NativeSocketOpenStream();
    if (probe < 0) {
        block->result = -1;
        return;
    }
    NativeSocketAbort(probe);
    ++sInstanceCount;
    size_t length = std::strlen(kTcpComponentName);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, kTcpComponentName, length);
    block->componentData = component.release();
    block->name = name;
    block->value = kNetKindTcp;
    block->option = FourCC("NEWC");
    block->result = 0;
}

void DeInit(NetParamBlock* block)
{
    if (sInstanceCount <= 0)
        return;
    auto* component = static_cast<TcpComponent*>(block->componentData);
    while (!component->connections.empty())
        DeleteConnection(component, 0);
    component->orphans.clear();
    delete component;
    block->componentData = nullptr;
    --sInstanceCount;
}

void TakeSecurity(NetParamBlock* block)
{
    if (sCallerVersion >= kTcpCallerVersionWithSecurity)
        sSecurity = static_cast<Security*>(block->security);
}

void Publish(TcpComponent* component, NetParamBlock* block)
{
    TakeSecurity(block);
    if (component->listener) {
        block->result = 0;
        return;
    }
    const unsigned char* name = static_cast<const unsigned char*>(block->name);
    component->serverName = name != nullptr
        ? std::string(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 63))
        : std::string(kDefaultName);
    NativeTlsFreeConfig(component->framedTls);
    component->framedTls = nullptr;
    if (sSecurity != nullptr && sSecurity->SslForConnections()) {
        // Without a usable key and certificate no SSL connection can be taken.
        component->framedTls = sSecurity->ConnectionServerConfig();
        if (component->framedTls == nullptr) {
            block->result = kNetErrClosed;
            return;
        }
        NativeTlsRetainConfig(component->framedTls);
    }
    uint32_t ip = uint32_t(reinterpret_cast<uintptr_t>(block->address));
    int32_t socket = NativeSocketListen(ip, uint16_t(component->port), kNativeSocketMaxBacklog);
    if (socket < 0) {
        block->result = kNetErrClosed;
        return;
    }
    uint16_t port = NativeSocketLocalPort(socket);
    if (component->broadcast) {
        auto announcer = std::make_unique<ServerAnnouncer>();
        if (announcer->Start(ip, port, component->publishedName, component->serverName) != 0) {
            NativeSocketAbort(socket);
            block->result = kNetErrClosed;
            return;
        }
        component->announcer = std::move(announcer);
    }
    component->listener = std::make_unique<SockGen>(socket);
    // The set watches them from here on (closing them ends that); the
    // waits look at those it could not watch themselves.
    component->listenerWatched = component->ready && component->ready->Watch(socket, &sListenerTag)
        && (!component->announcer || component->ready->Watch(component->announcer->Socket(), &sListenerTag));
    block->value = port;
    block->result = 0;
}

// '*' matches any run (also none), '?' one character, anything else itself.
bool PatternMatches(const char* pattern, const char* text)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != 0) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern != 0 && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace

bool TcpAddressAdmitted(const std::vector<std::string>& filter, uint32_t peerIp)
{
    if (filter.empty())
        return true;
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", unsigned(peerIp >> 24), unsigned((peerIp >> 16) & 0xFF),
        unsigned((peerIp >> 8) & 0xFF), unsigned(peerIp & 0xFF));
    for (const std::string& pattern : filter) {
        if (pattern.empty() || (pattern[0] != '+' && pattern[0] != '-'))
            continue;
        if (PatternMatches(pattern.c_str() + 1, dotted))
            return pattern[0] == '+';
    }
    return false;
}

namespace {

// A refused peer reads two zero words where the greeting's length belongs
// and gives up; then the socket closes.
void RefusePeer(int32_t socket)
{
    const uint8_t zeros[8] = {};
    int32_t sent = 0;
    for (int32_t tries = 0; sent < 8 && tries < 100; ++tries) {
        int32_t n = NativeSocketWrite(socket, zeros + sent, 8 - sent);
        if (n > 0)
            sent += n;
        else if (n != kNativeSocketWouldBlock)
            break;
    }
    NativeSocketClose(socket);
}

// Whether one more accepted connection fits: at the bound, the oldest
// connection nobody vouched for goes to make room (those vouched for keep
// theirs); false when every one is vouched for.
bool MakeRoom(TcpComponent* component)
{
    if (component->maxConnections <= 0)
        return true;
    int32_t accepted = 0;
    for (const auto& c : component->connections)
        accepted += c->outgoing ? 0 : 1;
    if (accepted < component->maxConnections)
        return true;
    size_t oldest = component->connections.size();
    for (size_t i = 0; i < component->connections.size(); ++i) {
        const TcpConnection* c = component->connections[i].get();
        if (c->outgoing || c->trusted)
            continue;
        if (oldest == component->connections.size()
            || TcpTicksSince(component->connections[oldest]->acceptedTick, c->acceptedTick) < 0)
            oldest = i;
    }
    if (oldest == component->connections.size())
        return false;
    DeleteConnection(component, oldest);
    return true;
}

void Listen(TcpComponent* component, NetParamBlock* block)
{
    block->link = nullptr;
    block->second = nullptr;
    uint64_t now = component->listener ? NativeMonotonicMilliseconds() : 0;
    if (component->listener
        && (component->listenerReady || now - component->lastAcceptTry >= kAcceptRetryMilliseconds)) {
        if (component->announcer)
            component->announcer->Answer(component->refusing);
        uint32_t peerIp = 0;
        uint16_t peerPort = 0;
        component->lastAcceptTry = now;
        int32_t socket = NativeSocketAccept(component->listener->Socket(), &peerIp, &peerPort);
        component->listenerReady = socket >= 0;
        if (socket == kNativeSocketFailed) {
            component->listener.reset();
            block->result = kNetErrNoLink;
            return;
        }
        if (socket >= 0 && component->refusing) {
            NativeSocketClose(socket);
        } else if (socket >= 0 && !TcpAddressAdmitted(component->addressFilter, peerIp)) {
            RefusePeer(socket);
        } else if (socket >= 0 && !MakeRoom(component)) {
            RefusePeer(socket);
        } else if (socket >= 0) {
            if (sNoDelayDefault)
                (void)NativeSocketSetNoDelay(socket, true);   // only a latency setting
            auto c = std::make_unique<TcpConnection>();
            c->owner = component;
            c->socket = ConnectionSocket(socket);
            if (component->framedTls != nullptr
                && c->socket->StartTls(component->framedTls, /*accepting=*/true, peerIp) != kSockDone) {
                block->result = 0;
                block->status = PollConnections(component, block) ? 1 : 0;
                return;
            }
            c->txState = 0;
            c->rxState = 3;
            WriteTcpGreeting(c->greeting, component->serverName.c_str());
            c->timeoutTicks = component->timeSetting * 60;
            Touch(c.get());
            c->acceptedTick = TcpTicks();
            c->peerIp = peerIp;
            WatchSocket(c.get());
            component->connections.push_back(std::move(c));
            block->address = reinterpret_cast<void*>(uintptr_t(peerIp));
            block->value = peerPort;
        }
    }
    block->result = 0;
    block->status = PollConnections(component, block) ? 1 : 0;
}

void FindAddress(TcpComponent* component, NetParamBlock* block)
{
    if (block->option == FourCC("dele")) {
        delete static_cast<NetAddress*>(block->address);
        block->address = nullptr;
        block->result = 0;
        return;
    }
    const unsigned char* text = static_cast<const unsigned char*>(block->text);
    block->address = nullptr;
    if (text == nullptr || text[0] == 0) {
        block->result = kNetErrNoAddress;
        return;
    }
    std::string host(reinterpret_cast<const char*>(text + 1), text[0]);
    uint16_t port = uint16_t(component->port);
    size_t split = host.find(',');
    if (split == std::string::npos)
        split = host.find(':');
    if (split != std::string::npos) {
        std::string digits = host.substr(split + 1);
        host.resize(split);
        uint32_t value = 0;
        for (char ch : digits) {
            if (ch < '0' || ch > '9' || value > 65535)
                break;
            value = value * 10 + uint32_t(ch - '0');
        }
        if (value == 0 || value > 65535) {
            block->result = kNetErrNoAddress;
            return;
        }
        port = uint16_t(value);
    }
    uint32_t ip = 0;
    bool found = host.find('\t') == std::string::npos && NativeResolveHost(host.c_str(), &ip) && ip != 0;
    uint16_t senderPort = port;
    if (!found && component->broadcast && block->selector == kNetSelFindAddr) {
        // The text names a published server ("server" or "server TAB computer"):
        // the answer's sender is the address.
        port = uint16_t(component->port);
        found = FindServerByName(host, component->findName, port, &ip, &senderPort);
    }
    if (!found) {
        block->result = kNetErrNoAddress;
        return;
    }
    auto* address = new NetAddress;
    std::memset(address->bytes, 0, sizeof address->bytes);
    address->bytes[0] = 2;   // the family, in host order on the sending machine
    address->bytes[2] = uint8_t(senderPort >> 8);
    address->bytes[3] = uint8_t(senderPort);
    PutBE32(address->bytes + 4, ip);
    address->bytes[28] = uint8_t(port >> 8);
    address->bytes[29] = uint8_t(port);
    address->bytes[30] = 6;
    block->address = address;
    block->result = 0;
}

void PutPascal(unsigned char* out, const std::string& text)
{
    size_t length = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

NetAddress* NewAddress(uint32_t ip, uint16_t port)
{
    auto* address = new NetAddress;
    std::memset(address->bytes, 0, sizeof address->bytes);
    address->bytes[0] = 2;
    address->bytes[2] = uint8_t(port >> 8);
    address->bytes[3] = uint8_t(port);
    PutBE32(address->bytes + 4, ip);
    address->bytes[28] = uint8_t(port >> 8);
    address->bytes[29] = uint8_t(port);
    address->bytes[30] = 6;
    return address;
}

// Server choice with the component's dialog. +24 must be a 256-byte
// Pascal buffer; +28 receives a new 256-byte Pascal string (TbNewPtr) with
// the chosen label.
void SelectAddress(TcpComponent* component, NetParamBlock* block)
{
    block->address = nullptr;
    ServerChoiceView* view = GetServerChoiceView();
    if (view == nullptr) {
        block->result = kChoiceCancelled;
        return;
    }
    std::string heading = "Choose a server";
    if (block->option == FourCC("NDLG") && block->data != nullptr) {
        const auto* text = static_cast<const unsigned char*>(block->data);
        heading.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    int32_t broadcast = component->broadcast ? 1 : 0;
    ServerChoiceDialog dialog(*view, component->searchListName, uint16_t(component->port), broadcast,
        int32_t(block->value), heading);
    int32_t result = dialog.Run();
    auto* text = static_cast<unsigned char*>(block->text);
    if ((result != kChoiceNetwork && result != kChoiceKnown) || text == nullptr) {
        block->result = text == nullptr && result > 0 ? kNetErrNoAddress : result;
        return;
    }
    std::string label = result == kChoiceNetwork ? dialog.ChosenServer() : dialog.ChosenLabel();
    auto* labelOut = reinterpret_cast<unsigned char*>(TbNewPtrClear(256));
    if (labelOut != nullptr)
        PutPascal(labelOut, label);
    block->name = labelOut;
    if (result == kChoiceNetwork) {
        PutPascal(text, dialog.ChosenServer() + '\t' + dialog.ChosenComputer());
        const SearchAnswer* reply = dialog.ChosenReply();
        if (reply != nullptr) {
            block->address = NewAddress(reply->ip, reply->port);
            block->result = 0;
            return;
        }
    } else {
        PutPascal(text, dialog.ChosenAddressText());
    }
    // Resolved as an address text, without a network search.
    FindAddress(component, block);
}

void StartWebListeners(TcpComponent* component, NetParamBlock* block)
{
    TakeSecurity(block);
    int32_t secureResult = 0;
    int32_t result = component->streams.StartListening(sSecurity, component->webAddress,
        uint16_t(component->webPort), uint16_t(component->secureWebPort), &secureResult);
    block->result = result;
    if (result == 0 && secureResult != 0) {
        if (sExtendedReport)
            block->extraOut = secureResult;
        else
            block->result = secureResult;
    }
    // The ports listened on (the chosen ones when 0 was set).
    block->value = component->streams.WebPort();
    block->extra = component->streams.SecureWebPort();
}

void Open(TcpComponent* component, NetParamBlock* block)
{
    TakeSecurity(block);
    const auto* address = static_cast<const NetAddress*>(block->address);
    if (address == nullptr) {
        block->result = kNetErrNoLink;
        return;
    }
    uint32_t ip = GetBE32(address->bytes + 4);
    uint16_t port = uint16_t(address->bytes[2] << 8 | address->bytes[3]);
    TcpConnection* c = nullptr;
    size_t index = 0;
    for (; index < component->connections.size(); ++index) {
        TcpConnection* candidate = component->connections[index].get();
        if (candidate->outgoing && candidate->ip == ip && candidate->port == port
            && candidate->rxState != 6) {
            c = candidate;
            break;
        }
    }
    if (block->length == kNetOpenReestablish) {
        if (c == nullptr) {
            block->result = kNetErrNoLink;
            return;
        }
        bool saved = sReconnectEnabled;
        sReconnectEnabled = true;
        bool ok = Reconnect(c);
        sReconnectEnabled = saved;
        if (!ok) {
            DeleteConnection(component, index);
            block->result = kNetErrNoLink;
            return;
        }
        block->result = 0;
        return;
    }
    if (c == nullptr) {
        auto created = std::make_unique<TcpConnection>();
        created->owner = component;
        created->ip = ip;
        created->port = port;
        created->socket = ConnectionSocket(kNativeNoSocket);
        if (sSecurity != nullptr && sSecurity->SslForNextConnection()) {
            // Never fall back to a plain connection the caller did not ask for.
            NativeTlsConfig* config = sSecurity->ClientConfig();
            if (config == nullptr) {
                block->result = kNetErrNoLink;
                return;
            }
            created->socket->StartTlsOnConnect(config);
        }
        if (StartConnect(created.get()) != 0) {
            block->result = kNetErrNoLink;
            return;
        }
        c = created.get();
        component->connections.push_back(std::move(created));
    }
    c->timeoutTicks = component->timeSetting * 60;
    Touch(c);
    auto link = std::make_unique<TcpLink>();
    link->connection = c;
    link->linkId = FreshLinkId(c);
    link->state = kTcpLinkOpening;
    link->txState = 2;
    link->staged = 0;
    StageHeader(link.get(), kTcpFrameOpen, 0);
    link->pending = block;
    block->link = link.get();
    block->second = c;
    block->result = 1;
    c->sendQueue.push_back(link.get());
    c->links.insert(c->links.begin(), std::move(link));
    Activate(c);
}

TcpLink* LinkOf(TcpComponent* component, NetParamBlock* block)
{
    return static_cast<TcpLink*>(block->link);
}

void Send(TcpLink* link, NetParamBlock* block)
{
    TcpConnection* c = link->connection;
    bool staged = link->state == kTcpLinkSending && link->txState == 5;
    if (c == nullptr || (link->state != kTcpLinkOpen && !staged) || block->length < 0
        || (block->length > 0 && block->data == nullptr)) {
        block->result = kNetErrNoLink;
        return;
    }
    if (!staged)
        link->staged = 0;
    StageHeader(link, kTcpFrameData, block->length);
    int32_t copied = std::min(block->length, std::max(kStageLimit - link->staged, 0));
    if (copied > 0)
        std::memcpy(StageRoom(link, copied), block->data, size_t(copied));
    link->rest = static_cast<const uint8_t*>(block->data) + copied;
    link->remaining = block->length - copied;
    link->state = kTcpLinkSending;
    link->txState = 6;
    link->pending = block;
    block->result = 1;
    c->sendQueue.push_back(link);
}

// Stages the units as consecutive data frames, each unit's bytes copied
// behind its header; only the last unit's bytes beyond the staging size stay
// in the caller's buffer, written after the staged ones.
void SendUnits(TcpLink* link, const TcpSendUnit* units, int32_t count, NetParamBlock* block)
{
    TcpConnection* c = link->connection;
    bool valid = c != nullptr && link->state == kTcpLinkOpen && units != nullptr && count > 0;
    for (int32_t i = 0; valid && i < count; ++i)
        valid = units[i].length >= 0 && (units[i].length == 0 || units[i].data != nullptr);
    if (!valid) {
        block->result = kNetErrNoLink;
        return;
    }
    link->staged = 0;
    int32_t copied = 0;
    for (int32_t i = 0; i < count; ++i) {
        StageHeader(link, kTcpFrameData, units[i].length);
        copied = i + 1 < count ? units[i].length
                               : std::min(units[i].length, std::max(kStageLimit - link->staged, 0));
        if (copied > 0)
            std::memcpy(StageRoom(link, copied), units[i].data, size_t(copied));
    }
    const TcpSendUnit& last = units[count - 1];
    link->rest = static_cast<const uint8_t*>(last.data) + copied;
    link->remaining = last.length - copied;
    link->state = kTcpLinkSending;
    link->txState = 6;
    link->pending = block;
    block->result = 1;
    c->sendQueue.push_back(link);
}

// The first operation on a link replaced while idle ends with -10066.
bool EndedByReplacement(TcpLink* link, NetParamBlock* block)
{
    if (link == nullptr || !link->replacedIdle)
        return false;
    link->replacedIdle = false;
    block->result = kNetErrReconnected;
    return true;
}

void SmallSend(TcpLink* link, NetParamBlock* block)
{
    if (link->connection == nullptr || link->state != kTcpLinkOpen || block->length < 0
        || block->length > kSmallSendLimit || (block->length > 0 && block->data == nullptr)) {
        block->result = kNetErrNoLink;
        return;
    }
    link->staged = 0;
    StageHeader(link, kTcpFrameData, block->length);
    if (block->length > 0)
        std::memcpy(StageRoom(link, block->length), block->data, size_t(block->length));
    link->state = kTcpLinkSending;
    link->txState = 5;
    block->result = 0;
}

void Receive(TcpLink* link, NetParamBlock* block)
{
    TcpConnection* c = link->connection;
    if (c != nullptr && sCallerVersion >= kCallerVersionWithTimeouts) {
        int64_t seconds = block->status;
        if (seconds > 0) {
            if (link->savedTimeoutSeconds == 0)
                link->savedTimeoutSeconds = c->timeoutTicks / 60;
            c->timeoutTicks = TcpTimeoutTicksFromSeconds(seconds);
            Touch(c);
        } else if (seconds == 0 && link->savedTimeoutSeconds != 0) {
            c->timeoutTicks = TcpTimeoutTicksFromSeconds(link->savedTimeoutSeconds);
            link->savedTimeoutSeconds = 0;
            Touch(c);
        }
    }
    bool ended = link->state == kTcpLinkClosedByPeer || link->state == kTcpLinkFailed
        || link->state == kTcpLinkReleased || c == nullptr;
    bool ready = !link->chunks.empty() && link->chunks.front().complete;
    // Frames that arrived before the link ended are still delivered.
    if (ended && !ready) {
        block->result = kNetErrClosed;
        return;
    }
    if (!ended && link->state != kTcpLinkOpen) {
        block->result = kNetErrLinkBusy;
        return;
    }
    if (block->length < 0 || (block->length > 0 && block->data == nullptr)) {
        block->result = kNetErrNoLink;
        return;
    }
    if (!ready) {
        link->state = kTcpLinkReceiving;
        link->pending = block;
        block->result = 1;
        return;
    }
    Chunk& chunk = link->chunks.front();
    int32_t result = chunk.length == block->length ? 0 : kNetErrWrongLength;
    if (result == 0 && chunk.length > 0)
        std::memcpy(block->data, chunk.own.data(), size_t(chunk.length));
    link->chunks.pop_front();
    block->result = result;
}

void CloseLink(TcpComponent* component, TcpLink* link, NetParamBlock* block)
{
    if (link->connection == nullptr) {
        // Released or closed under its caller: freed now.
        auto& orphans = component->orphans;
        for (size_t i = 0; i < orphans.size(); ++i) {
            if (orphans[i].get() == link) {
                orphans.erase(orphans.begin() + ptrdiff_t(i));
                break;
            }
        }
        block->result = 0;
        return;
    }
    TcpConnection* c = link->connection;
    if (link->state == kTcpLinkClosedByPeer || link->state == kTcpLinkFailed) {
        link->state = kTcpLinkClosed;
        c->linksDirty = true;
        block->result = 0;
        return;
    }
    // An operation still in progress ends first: its caller gave up.
    EndOperation(link, kNetErrClosed);
    Unqueue(c, link);
    link->staged = 0;
    StageHeader(link, kTcpFrameClose, 0);
    link->rest = nullptr;
    link->remaining = 0;
    link->state = kTcpLinkClosing;
    link->txState = 3;
    link->pending = block;
    block->result = 1;
    c->sendQueue.push_back(link);
}

void SomethingToRead(TcpLink* link, NetParamBlock* block)
{
    if (!link->chunks.empty() && link->chunks.front().complete)
        block->result = link->chunks.front().length;
    else if (link->state == kTcpLinkClosedByPeer || link->state == kTcpLinkFailed
        || link->state == kTcpLinkReleased)
        block->result = -1;
    else
        block->result = 0;
}

// A name option's value: a Pascal string cut to 31 characters.
std::string PascalName(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 31));
}

void SetOption(TcpComponent* component, NetParamBlock* block)
{
    uint32_t option = block->option;
    int64_t value = block->value;
    block->result = 0;
    if (option == FourCC("port")) {
        component->port = int16_t(value);
    } else if (option == FourCC("time")) {
        // Seconds, kept in thirds: 0 (no keep-alives) to the longest an s16 holds.
        component->timeSetting = int16_t(std::clamp<int64_t>(value / 3, 0, INT16_MAX));
    } else if (option == FourCC("reco")) {
        sReconnectEnabled = value != 0;
    } else if (option == FourCC("ndel")) {
        auto* link = static_cast<TcpLink*>(block->link);
        if (link == nullptr) {
            sNoDelayDefault = value != 0;
        } else if (link->connection == nullptr || !Running(link->connection)) {
            block->result = kNetErrNoLink;
        } else {
            block->result = NativeSocketSetNoDelay(link->connection->socket->Socket(), value != 0);
        }
    } else if (option == FourCC("cryp")) {
        block->result = 0;
    } else if (option == FourCC("IPTa")) {
        // The list's null entries are kept (as empty patterns, which
        // match nothing).
        component->addressFilter.clear();
        const auto* const* patterns = static_cast<const char* const*>(block->data);
        for (int32_t i = 0; patterns != nullptr && i < block->length; ++i)
            component->addressFilter.emplace_back(patterns[i] != nullptr ? patterns[i] : "");
    } else if (option == FourCC("tpub")) {
        const unsigned char* name = static_cast<const unsigned char*>(block->data);
        if (name != nullptr) {
            size_t n = std::min<size_t>(name[0], 31);
            std::memset(component->publishedName, 0, sizeof component->publishedName);
            std::memcpy(component->publishedName, name + 1, n);
        }
    } else if (option == FourCC("tsel")) {
        if (block->data != nullptr)
            component->searchListName = PascalName(static_cast<const unsigned char*>(block->data));
    } else if (option == FourCC("tfin")) {
        if (block->value != 0)
            component->findName = PascalName(reinterpret_cast<const unsigned char*>(uintptr_t(block->value)));
    } else if (option == FourCC("brst")) {
        component->broadcast = uint8_t(value) != 0;
    } else if (option == FourCC("altp")) {
        component->webPort = int16_t(value);
    } else if (option == FourCC("sslp")) {
        component->secureWebPort = int16_t(value);
    } else if (option == FourCC("alta")) {
        component->webAddress = uint32_t(value);
    } else if (option == FourCC("altT")) {
        block->result = component->streams.SetTimeout(block->link, int32_t(value));
    } else if (option == FourCC("lmax")) {
        component->maxLinks = value > 0 ? int32_t(std::min<int64_t>(value, INT32_MAX)) : kTcpDefaultMaxLinks;
    } else if (option == FourCC("cmax")) {
        component->maxConnections = value > 0 ? int32_t(std::min<int64_t>(value, INT32_MAX)) : 0;
    } else if (option == FourCC("ltim")) {
        component->trustTicks = value > 0 ? int32_t(std::min<int64_t>(value, 86400)) * 60 : 0;
    } else {
        block->result = kNetErrUnknownOption;
    }
}

void GetOption(TcpComponent* component, NetParamBlock* block)
{
    uint32_t option = block->option;
    block->result = 0;
    if (option == FourCC("port")) {
        block->value = component->port;
    } else if (option == FourCC("time")) {
        block->value = component->timeSetting * 3;
    } else if (option == FourCC("ndel")) {
        auto* link = static_cast<TcpLink*>(block->link);
        if (link == nullptr) {
            block->value = sNoDelayDefault ? 1 : 0;
        } else if (link->connection == nullptr || !Running(link->connection)) {
            block->result = kNetErrNoLink;
        } else {
            bool on = false;
            block->result = NativeSocketGetNoDelay(link->connection->socket->Socket(), &on);
            block->value = on ? 1 : 0;
        }
    } else if (option == FourCC("ipcl")) {
        auto* link = static_cast<TcpLink*>(block->link);
        if (link != nullptr && link->connection != nullptr) {
            const TcpConnection* c = link->connection;
            uint32_t ip = c->outgoing ? c->ip : c->peerIp;
            block->value = int64_t(uint32_t((ip >> 24) | ((ip >> 8) & 0xFF00) | ((ip << 8) & 0xFF0000)
                | (ip << 24)));
        }
    } else if (option == FourCC("cryp")) {
        block->value = 0;
    } else if (option == FourCC("altp")) {
        block->value = component->webPort;
    } else if (option == FourCC("tpub") || option == FourCC("tsel") || option == FourCC("tfin")) {
        auto* out = reinterpret_cast<unsigned char*>(uintptr_t(block->value));
        std::string name = option == FourCC("tpub") ? std::string(component->publishedName)
            : option == FourCC("tsel")              ? component->searchListName
                                                    : component->findName;
        if (out != nullptr) {
            out[0] = uint8_t(name.size());
            std::memcpy(out + 1, name.data(), name.size());
        }
    } else {
        block->result = kNetErrUnknownOption;
    }
}

} // namespace

// --- the wire ---

bool ReadTcpFrameHeader(const uint8_t bytes[kTcpFrameHeaderSize], TcpFrameHeader* header)
{
    if (bytes[8] != 1 && bytes[9] != 2 && bytes[10] != 3 && bytes[11] != 4)
        return false;
    header->kind = bytes[0] == kTcpFrameKeepAliveSent ? kTcpFrameKeepAlive : bytes[0];
    header->linkId = int32_t(uint16_t(bytes[2] << 8 | bytes[3]));
    header->length = int32_t(GetBE32(bytes + 4));
    return true;
}

void WriteTcpFrameHeader(uint8_t bytes[kTcpFrameHeaderSize], uint8_t kind, int32_t linkId,
    int32_t length)
{
    bytes[0] = kind;
    bytes[1] = 0;
    bytes[2] = uint8_t(linkId >> 8);
    bytes[3] = uint8_t(linkId);
    PutBE32(bytes + 4, uint32_t(length));
    bytes[8] = 1;
    bytes[9] = 2;
    bytes[10] = 3;
    bytes[11] = 4;
}

bool ReadTcpGreeting(const uint8_t* bytes, int32_t size, unsigned char* name)
{
    if (bytes == nullptr || size < kTcpGreetingSize)
        return false;
    if (GetBE32(bytes) != uint32_t(kTcpGreetingSize)
        || GetBE32(bytes + 4) != uint32_t(kTcpProtocolVersion))
        return false;
    if (name != nullptr) {
        uint8_t length = std::min<uint8_t>(bytes[8], 63);
        name[0] = length;
        std::memcpy(name + 1, bytes + 9, length);
    }
    return true;
}

void WriteTcpGreeting(uint8_t bytes[kTcpGreetingSize], const char* serverName)
{
    std::memset(bytes, 0, kTcpGreetingSize);
    PutBE32(bytes, uint32_t(kTcpGreetingSize));
    PutBE32(bytes + 4, uint32_t(kTcpProtocolVersion));
    size_t length = serverName != nullptr ? std::min<size_t>(std::strlen(serverName), 63) : 0;
    bytes[8] = uint8_t(length);
    if (length > 0)
        std::memcpy(bytes + 9, serverName, length);
}

// --- the entry point ---

extern "C" void TcpComponentEntry(NetParamBlock* block)
{
    if (block == nullptr)
        return;
    block->result = 0;
    if (block->selector == kNetSelInit) {
        Init(block);
        return;
    }
    auto* component = static_cast<TcpComponent*>(block->componentData);
    if (component == nullptr)
        return;
    int32_t selector = block->selector;
    bool needsLink = selector == kNetSelClose || selector == kNetSelRead
        || selector == kNetSelWrite || selector == kNetSelSomethingToRead
        || selector == kNetSelWriteBegin;
    TcpLink* link = needsLink ? LinkOf(component, block) : nullptr;
    if (needsLink && link == nullptr) {
        block->result = kNetErrNoLink;
        return;
    }
    // An operation on a link has its connection stepped next.
    if (link != nullptr && link->connection != nullptr)
        Activate(link->connection);
    switch (selector) {
    case kNetSelIdle: {
        // A link given: the poll of a wait for an operation on it.
        const auto* waiting = static_cast<const TcpLink*>(block->link);
        bool traffic = PollConnections(component, nullptr, waiting != nullptr ? waiting->connection : nullptr);
        if (sSecurity != nullptr)
            traffic = component->streams.PollSecure() || traffic;
        if (sReconnectedFlag) {
            block->length = kNetIdleReconnected;
            sReconnectedFlag = false;
        }
        if (block->status == kNetIdleNoReport)
            block->status = traffic ? 1 : 0;
        break;
    }
    case kNetSelDeInit:
        DeInit(block);
        break;
    case kNetSelPublish:
        Publish(component, block);
        break;
    case kNetSelUnpublish:
        component->listener.reset();
        component->announcer.reset();
        break;
    case kNetSelListen:
        Listen(component, block);
        break;
    case kNetSelFindAddr:
        FindAddress(component, block);
        break;
    case kNetSelOpen:
        Open(component, block);
        break;
    case kNetSelClose:
        CloseLink(component, link, block);
        break;
    case kNetSelRead:
        if (!EndedByReplacement(link, block))
            Receive(link, block);
        break;
    case kNetSelWrite:
        if (!EndedByReplacement(link, block))
            Send(link, block);
        break;
    case kNetSelSetOption:
        SetOption(component, block);
        break;
    case kNetSelGetOption:
        GetOption(component, block);
        break;
    case kNetSelSomethingToRead:
        SomethingToRead(link, block);
        break;
    case kNetSelWriteBegin:
        if (!EndedByReplacement(link, block))
            SmallSend(link, block);
        break;
    case kNetSelSelectAddr:
        SelectAddress(component, block);
        break;
    case kNetSelAltListen:
        component->streams.Accept(block, sSecurity);
        break;
    case kNetSelAltIdle:
        component->streams.Poll(block, sSecurity != nullptr);
        break;
    case kNetSelAltClose:
        component->streams.Close(block);
        break;
    case kNetSelAltRead:
        component->streams.Read(block);
        break;
    case kNetSelAltWrite:
        component->streams.Write(block);
        break;
    case kNetSelAltPublish:
        StartWebListeners(component, block);
        break;
    case kNetSelAltUnpublish:
        component->streams.StopListening(sSecurity != nullptr);
        break;
    case kNetSelAltIsSecure:
        component->streams.IsSecure(block);
        break;
    case kNetSelInterfaceInfo: {
        char host[256] = {};
        NativeComputerName(host, int32_t(sizeof host));
        const std::vector<uint32_t> all = NativeResolveHostAll(host);
        auto* out = static_cast<uint32_t*>(block->data);
        int32_t written = 0;
        for (uint32_t ip : all) {
            if (out == nullptr || written >= block->length)
                break;
            out[written++] = ip;
        }
        block->extra = written;
        block->result = 0;
        break;
    }
    case kNetSelOpenBroadcast: {
        auto search = std::make_unique<ServerSearch>(component->searchListName, uint16_t(component->port));
        if (!search->Open()) {
            block->address = nullptr;
            block->result = -1;
            break;
        }
        block->address = search.release();
        break;
    }
    case kNetSelCloseBroadcast:
        // The context was made here, so it is freed here with its socket and list.
        delete static_cast<ServerSearch*>(block->address);
        block->address = nullptr;
        break;
    case kNetSelDoBroadcast:
        if (block->address != nullptr)
            block->result = static_cast<ServerSearch*>(block->address)->Send();
        break;
    case kNetSelReadBroadcast:
        if (block->address != nullptr) {
            auto* search = static_cast<ServerSearch*>(block->address);
            block->length = search->Collect();
            block->data = const_cast<uint8_t*>(search->List().data());
        }
        break;
    case kNetSelAltOpen:
        if (block->security != nullptr)
            sSecurity = static_cast<Security*>(block->security);
        component->streams.Connect(block, static_cast<Security*>(block->security), sSecurity);
        break;
    case kNetSelAltSwitchToSsl:
        if (block->security != nullptr)
            sSecurity = static_cast<Security*>(block->security);
        component->streams.SwitchToSsl(block, static_cast<Security*>(block->security));
        break;
    case 31:
        block->result = -1;
        break;
    case 32:
        component->refusing = block->value != 0;
        break;
    default:
        break;
    }
}

namespace {

// Milliseconds until the earliest of the connections' timers is due (a
// keep-alive, a time-out, a take-over's end), kNativeWaitForever when none
// is set. The clock moves in steps of 6 ticks: a timer is taken a step late
// rather than early.
int32_t MillisecondsToNextTimer(const TcpComponent* component)
{
    const int32_t now = TcpTicks();
    int64_t soonest = INT64_MAX;
    if (!component->ready) {
        for (const auto& c : component->connections)
            soonest = std::min(soonest, TicksToTimer(c.get(), now));
    } else {
        // The connections off the active list are in the soonest kept for
        // them (a step of the clock looks at them all again).
        if (component->hasTimer)
            soonest = TcpTicksSince(now, component->timerTick);
        for (const TcpConnection* c : component->active)
            soonest = std::min(soonest, TicksToTimer(c, now));
    }
    // Plain streams time out without traffic.
    if (component->streams.CountStreams() > 0)
        soonest = std::min<int64_t>(soonest, 60);
    if (soonest == INT64_MAX)
        return kNativeWaitForever;
    if (soonest <= 0)
        return 0;
    return int32_t(std::min<int64_t>((soonest + 6) * 100 / 6, INT32_MAX - 1));
}

} // namespace

namespace {

// Whether a wait may be a read of the connection: it is plain and
// connected, sends nothing and holds no received bytes not yet delivered.
bool WaitableByReading(const TcpConnection* c)
{
    return Running(c) && c->rxState != 1 && c->txState == 3 && c->sendQueue.empty() && !c->keepAliveWriting
        && !c->awaitingTakeOver && c->socket->CanReceiveWithin();
}

// The wait as a read of the connection, at most milliseconds: true when
// something came (or the connection failed: the next step finds it).
bool WaitByReading(TcpConnection* c, int32_t milliseconds)
{
    return c->socket->ReceiveWithin(milliseconds) != kSockPending;
}

void EndWait(TcpComponent* component)
{
    // Only a step sets the mark, and only an active connection is stepped
    // (the mark matters only to a component with one connection).
    if (!component->ready || component->connections.size() == 1) {
        for (const auto& c : component->connections)
            c->trafficSinceWait = false;
    }
    for (TcpConnection* c : component->active)
        c->trafficSinceWait = false;
}

// The read of the busy connection: 1 something came, 0 nothing came within
// the milliseconds it waited, -1 no such read (nothing waited).
int32_t ReadBusy(TcpComponent* component, int32_t milliseconds)
{
    if (component == nullptr || milliseconds <= 0 || component->connections.size() != 1
        || component->streams.CountStreams() != 0 || component->streams.Listening()
        || NativeMonotonicMilliseconds() - component->lastFullWait >= kFullWaitMilliseconds)
        return -1;
    TcpConnection* busy = component->connections.front().get();
    if (!busy->trafficSinceWait || !busy->pendingLinks.empty() || !WaitableByReading(busy))
        return -1;
    const bool came = WaitByReading(busy, std::min(milliseconds, kBusyReadMilliseconds));
    Activate(busy);
    // Nothing came in time: the connection is no longer taken for busy.
    EndWait(component);
    return came ? 1 : 0;
}

} // namespace

int32_t TcpComponentMillisecondsToNextTimer(void* data)
{
    auto* component = static_cast<TcpComponent*>(data);
    return component != nullptr ? MillisecondsToNextTimer(component) : kNativeWaitForever;
}

bool TcpComponentReadBusyConnection(void* data, int32_t milliseconds)
{
    return ReadBusy(static_cast<TcpComponent*>(data), milliseconds) > 0;
}

namespace {

// Has the ready set watch the owner's wake socket (-1: none); false when
// it cannot.
bool WatchWake(TcpComponent* component, int32_t wakeSocket)
{
    if (wakeSocket == component->watchedWake)
        return true;
    if (component->watchedWake >= 0)
        component->ready->Forget(component->watchedWake);
    component->watchedWake = -1;
    if (wakeSocket >= 0 && !component->ready->Watch(wakeSocket, &sWakeTag))
        return false;
    component->watchedWake = wakeSocket;
    return true;
}

// The wait over every socket when the ready set watches them all (the
// connections, the listener, the search socket and the wake socket): one
// system call, which also tells which connections to step. True when the
// wake socket woke it.
bool WaitOnReadySet(TcpComponent* component, int32_t milliseconds)
{
    // A connection with work that its socket does not show is stepped soon.
    for (const TcpConnection* c : component->active) {
        if (Running(c) && !(c->rxState != 1 && c->txState == 3 && c->sendQueue.empty() && c->socket->Buffered() == 0))
            milliseconds = std::min(milliseconds, 1);
    }
    const bool hadListenerReady = component->listenerReady;
    component->listenerReady = false;
    const bool woken = Harvest(component, milliseconds);
    if (component->listener && !component->listenerReady && !hadListenerReady) {
        // The set showed no peer waiting: the next accept is tried once
        // it shows one (or after the usual retry time).
        component->lastAcceptTry = component->lastHarvest / 1000u;   // in milliseconds
    }
    component->listenerReady = component->listenerReady || hadListenerReady;
    for (TcpConnection* c : component->active) {
        if (c->socket)
            c->socket->ForgetDrained();
    }
    return woken;
}

} // namespace

bool TcpComponentWaitForTraffic(void* data, int32_t milliseconds, int32_t wakeSocket)
{
    auto* component = static_cast<TcpComponent*>(data);
    std::vector<int32_t> none;
    std::vector<int32_t>& sockets = component != nullptr ? component->waitSockets : none;
    sockets.clear();
    int32_t leading = 0;
    if (wakeSocket >= 0)
        sockets.push_back(wakeSocket);
    int32_t firstListener = int32_t(sockets.size());
    if (component != nullptr && milliseconds == kTcpWaitForTimers)
        milliseconds = MillisecondsToNextTimer(component);
    else if (milliseconds < 0)
        milliseconds = 0;
    if (component != nullptr) {
        // Work that is ready without the sockets (a queued frame to write,
        // bytes already read) is done first; the wait is only for when
        // nothing is.
        // Links that wait to be handed out are handed out by the next
        // accept: no wait.
        // (Pending links, frames to write and bytes held keep a connection
        // on the active list.)
        const bool all = !component->ready;
        std::vector<TcpConnection*> every;
        if (all) {
            for (const auto& c : component->connections)
                every.push_back(c.get());
        }
        const std::vector<TcpConnection*>& candidates = all ? every : component->active;
        for (const TcpConnection* c : candidates) {
            if (!c->pendingLinks.empty())
                return false;
        }
        for (const TcpConnection* c : candidates) {
            if (Running(c) && (!c->sendQueue.empty() || c->socket->Buffered() > 0)) {
                if (PollConnections(component, nullptr))
                    return false;
                break;
            }
        }
        // The one connection of the component just carried traffic (a
        // request answered): its next request is read as it comes, for a
        // short while, before the wait over every socket.
        const int32_t reading = std::min(milliseconds, kBusyReadMilliseconds);
        const int32_t busy = ReadBusy(component, reading);
        if (busy > 0)
            return false;
        if (busy == 0 && milliseconds != kNativeWaitForever)
            milliseconds -= reading;
        component->lastFullWait = NativeMonotonicMilliseconds();
        EndWait(component);
        if (component->ready && component->streams.CountStreams() == 0 && !component->streams.Listening()
            && ((!component->listener && !component->announcer) || component->listenerWatched)
            && WatchWake(component, wakeSocket))
            return WaitOnReadySet(component, milliseconds);
        if (component->listener)
            sockets.push_back(component->listener->Socket());
        if (component->announcer)
            sockets.push_back(component->announcer->Socket());
        leading = int32_t(sockets.size());
        component->streams.Sockets(&sockets);
        if (component->ready) {
            // The ready set stands for every watched socket; a connection
            // with work that its socket does not show is stepped soon.
            sockets.push_back(component->ready->Descriptor());
            for (const TcpConnection* c : component->active) {
                if (Running(c) && !(c->rxState != 1 && c->txState == 3 && c->sendQueue.empty()
                    && c->socket->Buffered() == 0))
                    milliseconds = std::min(milliseconds, 1);
            }
        } else {
            for (const auto& c : component->connections) {
                if (Running(c.get()) && c->rxState != 1 && c->txState == 3 && c->sendQueue.empty()
                    && c->socket->Buffered() == 0)
                    sockets.push_back(c->socket->Socket());
                else if (Running(c.get()))
                    milliseconds = std::min(milliseconds, 1);
            }
        }
    }
    // The listener and the search socket come first: either being readable
    // means the next step accepts and answers.
    int32_t firstReadable = -1;
    const bool readable = NativeSocketWaitReadable(sockets.data(), int32_t(sockets.size()), milliseconds,
        &firstReadable);
    const bool woken = wakeSocket >= 0 && firstReadable == 0;
    if (component == nullptr)
        return woken;
    if (firstReadable >= firstListener && firstReadable < leading)
        component->listenerReady = true;
    // Whatever came during the wait is read by the next step.
    if (component->ready) {
        if (readable)
            Harvest(component, 0);
        for (TcpConnection* c : component->active) {
            if (c->socket)
                c->socket->ForgetDrained();
        }
    } else {
        for (const auto& c : component->connections) {
            if (c->socket)
                c->socket->ForgetDrained();
        }
    }
    return woken;
}

namespace {

// Whether a wait for what the link's connection c awaits may be a read of
// that connection (see TcpComponentWaitForLink).
bool LinkWaitableByReading(const TcpComponent* component, const TcpConnection* c)
{
    return component != nullptr && c != nullptr && !component->listener && !component->announcer
        && component->streams.CountStreams() == 0 && !component->streams.Listening() && c->pendingLinks.empty()
        && WaitableByReading(c);
}

// Whether another connection has work ready that goes on before a wait.
bool OtherWorkReady(const TcpComponent* component)
{
    for (const auto& other : component->connections) {
        if (Running(other.get()) && (!other->sendQueue.empty() || other->socket->Buffered() > 0))
            return true;
    }
    return false;
}

} // namespace

bool TcpComponentWaitForLink(void* data, void* opaque, int32_t milliseconds)
{
    auto* component = static_cast<TcpComponent*>(data);
    auto* link = static_cast<TcpLink*>(opaque);
    TcpConnection* c = link != nullptr ? link->connection : nullptr;
    if (milliseconds <= 0 || !LinkWaitableByReading(component, c))
        return TcpComponentWaitForTraffic(data, milliseconds);
    // Another connection with work ready goes on first.
    if (OtherWorkReady(component) && PollConnections(component, nullptr))
        return false;
    // A timer due sooner than the wait ends it sooner.
    const int32_t timers = MillisecondsToNextTimer(component);
    if (timers == 0)
        return false;
    WaitByReading(c, std::min(milliseconds, timers));
    // What the read took is delivered by the next step.
    Activate(c);
    return false;
}

bool TcpComponentReadForLink(void* data, void* opaque, int32_t milliseconds)
{
    auto* component = static_cast<TcpComponent*>(data);
    auto* link = static_cast<TcpLink*>(opaque);
    TcpConnection* c = link != nullptr ? link->connection : nullptr;
    if (milliseconds <= 0 || !LinkWaitableByReading(component, c) || OtherWorkReady(component))
        return false;
    const int32_t timers = MillisecondsToNextTimer(component);
    if (timers == 0)
        return false;
    WaitByReading(c, std::min(milliseconds, timers));
    Activate(c);
    return true;
}

bool TcpComponentWriteForLink(void* data, void* opaque)
{
    auto* link = static_cast<TcpLink*>(opaque);
    TcpConnection* c = link != nullptr ? link->connection : nullptr;
    // Only a running connection whose sending side is free or in a frame
    // (not connecting, greeting, or writing a keep-alive).
    if (data == nullptr || c == nullptr || !Running(c) || c->rxState < 3 || (c->txState != 3 && c->txState != 8)
        || c->keepAliveWriting)
        return false;
    const int32_t activity = c->activity;
    c->activity = kStepIdle;
    int32_t report = kStepIdle;
    const bool running = TransmitSide(c, &report);
    const bool moved = c->activity == kStepTraffic;
    c->activity = activity;
    if (!running) {
        // The write closed the connection: it goes as a poll's step would
        // take it away (its links stay their callers' until closed).
        auto* component = static_cast<TcpComponent*>(data);
        DeleteConnection(component, IndexOf(component, c));
        return moved;
    }
    if (moved) {
        c->trafficSinceWait = true;
        NoteTouched(c);
    }
    Activate(c);
    return moved;
}

void TcpComponentSendUnits(NetParamBlock* block, const TcpSendUnit* units, int32_t count)
{
    auto* link = static_cast<TcpLink*>(block->link);
    if (link == nullptr) {
        block->result = kNetErrNoLink;
        return;
    }
    if (link->connection != nullptr)
        Activate(link->connection);
    if (!EndedByReplacement(link, block))
        SendUnits(link, units, count, block);
}

void TcpComponentDropConnection(void* opaque)
{
    auto* link = static_cast<TcpLink*>(opaque);
    if (link == nullptr || link->connection == nullptr || link->connection->outgoing)
        return;
    TcpConnection* c = link->connection;
    if (c->socket)
        c->socket->Abort();
    // What arrived on the dropped stream is lost with it: the client sends
    // every request again on the replacing connection.
    for (auto& each : c->links) {
        if (each->rxState == 1 && !each->chunks.empty() && each->chunks.back().target != nullptr
            && each->pending != nullptr)
            each->chunks.back().target = nullptr;
        each->chunks.clear();
        each->rxState = 0;
    }
    c->rxLink = nullptr;
    c->rxState = 3;
    c->awaitingTakeOver = true;
    c->dropTick = TcpTicks();
    Activate(c);
}

void TcpComponentAbandon(void* data, void* opaque)
{
    auto* link = static_cast<TcpLink*>(opaque);
    if (link == nullptr)
        return;
    TcpConnection* c = link->connection;
    EndOperation(link, kNetErrTimedOut);
    if (c != nullptr) {
        Activate(c);
        Unqueue(c, link);
        for (auto& chunk : link->chunks)
            chunk.target = nullptr, chunk.discard = true;
    }
    link->state = kTcpLinkFailed;
}

void TcpComponentTrustConnection(void* opaque)
{
    auto* link = static_cast<TcpLink*>(opaque);
    if (link != nullptr && link->connection != nullptr)
        link->connection->trusted = true;
}

void TcpComponentTakeTouchedLinks(void* data, std::vector<void*>* links)
{
    auto* component = static_cast<TcpComponent*>(data);
    links->clear();
    if (component == nullptr)
        return;
    component->trackTouched = true;
    links->swap(component->touched);
}

int32_t TcpComponentCountConnections(void* data)
{
    auto* component = static_cast<TcpComponent*>(data);
    return component != nullptr ? int32_t(component->connections.size()) : 0;
}

int32_t TcpLinkId(const void* link)
{
    return link != nullptr ? static_cast<const TcpLink*>(link)->linkId : 0;
}

bool TcpLinkReconnected(const void* link)
{
    const auto* l = static_cast<const TcpLink*>(link);
    return l != nullptr && l->connection != nullptr && l->connection->reconnected;
}

int16_t TcpLinkState(const void* link)
{
    return link != nullptr ? static_cast<const TcpLink*>(link)->state : kTcpLinkReleased;
}

uint32_t TcpLinkPeer(const void* link)
{
    const auto* l = static_cast<const TcpLink*>(link);
    return l != nullptr && l->connection != nullptr ? l->connection->peerIp : 0;
}
