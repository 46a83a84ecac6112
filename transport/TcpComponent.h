// The built-in TCP network component: one entry point that carries out the
// selectors of the component interface (NetParamBlock.h). Towards one
// server address it keeps one TCP connection and multiplexes logical links
// over it with 12-byte frame headers; the same code serves the connecting
// side (the client) and the accepting side (the development server).
// Nothing blocks and nothing runs on a thread: every socket is non-blocking
// and all progress happens when the component is polled.
#pragma once

#include "transport/NetParamBlock.h"

#include <cstdint>
#include <string>
#include <vector>

// The component's name and kind.
constexpr const char* kTcpComponentName = "ZIR/OD a2004";
constexpr int16_t kTcpDefaultPort = 19813;
constexpr int16_t kTcpDefaultWebPort = 80;
constexpr int16_t kTcpDefaultSecureWebPort = 443;

// Selectors of the plain streams and of the server search (the others are
// in NetParamBlock.h).
constexpr int32_t kNetSelAltListen = 14;      // accept a plain stream
constexpr int32_t kNetSelAltIdle = 15;        // poll the plain streams
constexpr int32_t kNetSelAltClose = 16;
constexpr int32_t kNetSelAltRead = 17;
constexpr int32_t kNetSelAltWrite = 18;
constexpr int32_t kNetSelAltPublish = 21;     // start the web listeners
constexpr int32_t kNetSelAltUnpublish = 22;
constexpr int32_t kNetSelAltIsSecure = 24;
// This computer's IPv4 addresses: up to length of them into the array at
// data (host order), the number written in extra.
constexpr int32_t kNetSelInterfaceInfo = 25;
constexpr int32_t kNetSelOpenBroadcast = 27;
constexpr int32_t kNetSelCloseBroadcast = 28;
constexpr int32_t kNetSelDoBroadcast = 29;
constexpr int32_t kNetSelReadBroadcast = 30;
constexpr int32_t kNetSelAltOpen = 33;        // connect a plain stream
constexpr int32_t kNetSelAltSwitchToSsl = 34;
// The caller version from which the block carries the security object.
constexpr int32_t kTcpCallerVersionWithSecurity = 1648;

// An idle call (kNetSelIdle) with a link in block->link is the poll of a
// wait for an operation on that link: the link's wait reads its own
// connection, so the poll asks the ready set about the others only when it
// went unasked for long (a busy component's other polls ask it every
// millisecond).
extern "C" void TcpComponentEntry(NetParamBlock* block);

// Waits at most milliseconds for one of the component's sockets, or the
// wake socket when given, to become readable (the pause of a caller's wait
// when nothing moved). kTcpWaitForTimers waits until traffic comes or the
// component's next timer is due, with no limit when none is set. True when
// the wake socket was seen readable (it is then the caller's to drain).
// After traffic on the component's only connection (a server answering
// its one client), the wait first reads that connection for up to 2 ms
// (TcpComponentReadBusyConnection).
bool TcpComponentWaitForTraffic(void* component, int32_t milliseconds,
    int32_t wakeSocket = -1);
constexpr int32_t kTcpWaitForTimers = -1;
// The first part of a wait after traffic on the component's only
// connection (a server answering its one client): reads that connection
// for at most milliseconds (2 at most), its next request read as it comes,
// the wait and the read one system call. True when something came (the
// next step takes it); false when nothing did, or when there is no such
// connection (the component has others, serves plain streams, or has not
// waited over every socket for 10 ms: the listener, the search socket and
// a wake socket are not looked at meanwhile).
bool TcpComponentReadBusyConnection(void* component, int32_t milliseconds);
// Waits at most milliseconds (ended sooner by a timer of the component)
// for what the link awaits (a reply): where its connection is plain and
// has nothing to send, and the component neither listens nor serves plain
// streams, the wait is a read of that connection, the wait and the read
// one system call, and the component's other connections are looked at by
// the next step; otherwise as TcpComponentWaitForTraffic. False (nothing
// to drain).
bool TcpComponentWaitForLink(void* component, void* link, int32_t milliseconds);
// The first look of a wait for what the link awaits (a reply): where
// TcpComponentWaitForLink would read the link's connection and nothing else
// is ready first (another connection's work, a timer due), reads it for at
// most milliseconds at once, without a poll before (the link's own read
// sees its socket; the other connections are looked at by the next step).
// True when it read; false when it did nothing (the caller polls).
bool TcpComponentReadForLink(void* component, void* link, int32_t milliseconds);
// Writes what the link's connection has queued now (a send just asked on
// the link), where its sending side is free: no poll, no look at the other
// connections or at anything received. A send the socket takes whole then
// ends before the caller waits. True when bytes went.
bool TcpComponentWriteForLink(void* component, void* link);
// Milliseconds until the component's next timer is due (a keep-alive, an
// idle time-out, a log-in time, a dropped connection's take-over), 0 when
// one is due now, kNativeWaitForever when none is set.
int32_t TcpComponentMillisecondsToNextTimer(void* component);
// Ends the operation in progress on a link with kNetErrTimedOut and marks
// the link failed: the component no longer holds the caller's block.
void TcpComponentAbandon(void* component, void* link);

// One unit of a gathered send: the peer reads it as one frame.
struct TcpSendUnit {
    const void* data = nullptr;
    int32_t length = 0;
};
// Sends count units on the block's link (block->link) as consecutive data
// frames staged together, so that they leave in one write (what of the last
// unit does not fit 64 KiB of staging goes in a second); the peer reads each unit exactly as
// if each had been sent alone. The block follows a send (kNetSelWrite):
// result 1 while in progress, then 0 or the error (-10001 for a link that
// cannot send); the units' bytes stay the caller's until then.
void TcpComponentSendUnits(NetParamBlock* block, const TcpSendUnit* units, int32_t count);

// The accepting side drops the TCP connection of a link at once, without
// closing its links: the connection waits 1200 ticks for the peer's
// replacing connection (a reconnection frame from the same address), which
// it then takes over; otherwise it closes.
void TcpComponentDropConnection(void* link);

// Bounds of the accepting side. A peer that passes one loses its
// connection (its links end as closed): frames received on a link and not
// yet read; links opened and not yet accepted; bytes of received frames the
// connection keeps for later reads (a frame's buffer grows as its bytes
// arrive, so an announced length costs nothing by itself). Options of the
// component set the others: 'lmax' the links of one connection (default
// kTcpDefaultMaxLinks), 'cmax' the connections accepted at once (0: no
// bound; at the bound the oldest connection not vouched for makes room, and
// a peer is refused when all are vouched for), 'ltim' the seconds an
// accepted connection has to be vouched for before it is closed (0: no
// limit).
constexpr int32_t kTcpMaxChunksPerLink = 64;
constexpr int32_t kTcpMaxPendingLinks = 64;
constexpr int64_t kTcpMaxPendingBytes = 96 * 1024 * 1024;
constexpr int32_t kTcpDefaultMaxLinks = 256;
// The accepting side vouches for the connection of a link (its client
// logged in): it keeps its descriptor whatever the bounds and time-outs of
// the connections not vouched for.
void TcpComponentTrustConnection(void* link);
// The links whose connections the component stepped (or closed) since the
// last call, into *links (a link may come more than once; one freed since
// may come too, so they are keys to look up, not links to use). The first
// call starts the record. The links not there moved on no block of theirs.
void TcpComponentTakeTouchedLinks(void* component, std::vector<void*>* links);
// The connections the component holds (accepted and its own).
int32_t TcpComponentCountConnections(void* component);

// What the accepting side asks about a link it was handed.
int32_t TcpLinkId(const void* link);
// True when the link's connection began with a reconnection frame (it
// replaces a broken connection: no greeting answer is due on it).
bool TcpLinkReconnected(const void* link);
// The link's state (kTcpLink...).
int16_t TcpLinkState(const void* link);
// The IPv4 address of the link's peer (host order); 0 on this side's own
// connections.
uint32_t TcpLinkPeer(const void* link);
// Whether the listener admits a peer (IPv4, host order) under the address
// filter: an empty filter admits all; otherwise the first pattern that
// matches the dotted address decides, '+' admitting and '-' refusing (other
// patterns are skipped), and an address no pattern matches is refused. In
// a pattern '*' matches any run of characters and '?' one character.
bool TcpAddressAdmitted(const std::vector<std::string>& filter, uint32_t peerIp);

constexpr int16_t kTcpLinkOpen = 0;
constexpr int16_t kTcpLinkReceiving = 1;
constexpr int16_t kTcpLinkOpening = 2;
constexpr int16_t kTcpLinkClosing = 3;
constexpr int16_t kTcpLinkClosed = 4;
constexpr int16_t kTcpLinkSending = 6;
constexpr int16_t kTcpLinkClosedByPeer = 7;
constexpr int16_t kTcpLinkFailed = 8;
constexpr int16_t kTcpLinkReleased = 9;

// --- the wire ---

constexpr int32_t kTcpFrameHeaderSize = 12;
constexpr int32_t kTcpGreetingSize = 72;
constexpr int32_t kTcpProtocolVersion = 2;
constexpr uint8_t kTcpFrameOpen = 1;
constexpr uint8_t kTcpFrameClose = 2;
constexpr uint8_t kTcpFrameData = 3;
constexpr uint8_t kTcpFrameKeepAlive = 7;
constexpr uint8_t kTcpFrameKeepAliveSent = 249;
constexpr uint8_t kTcpFrameReconnect = 66;

struct TcpFrameHeader {
    uint8_t kind;
    int32_t linkId;
    int32_t length;
};
// Parses a 12-byte frame header: false when none of its four marker bytes
// holds its value (the header is then dropped). A keep-alive sent as 249 is
// read as 7.
bool ReadTcpFrameHeader(const uint8_t bytes[kTcpFrameHeaderSize], TcpFrameHeader* header);
void WriteTcpFrameHeader(uint8_t bytes[kTcpFrameHeaderSize], uint8_t kind, int32_t linkId,
    int32_t length);
// Checks a 72-byte greeting (length 72, version 2) and copies its server
// name (at most 63 characters, Pascal) into name (64 bytes) when given.
bool ReadTcpGreeting(const uint8_t* bytes, int32_t size, unsigned char* name);
void WriteTcpGreeting(uint8_t bytes[kTcpGreetingSize], const char* serverName);
