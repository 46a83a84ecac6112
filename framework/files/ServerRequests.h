// The server's requests as the foundation sees them: numbered requests to the
// database server and their replies, the peer's byte order, the last error of
// an exchange, the keep-alive state and the server's resource change notices.
// The request channel itself (framing, links, masking, conversion) belongs to
// the connection layer, which installs it here at its registration; with no
// channel installed every request fails with kRequestErrNotConnected and gives
// no reply.
#pragma once

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <string>

// --- request codes ---
constexpr int16_t req_getres = 24;
constexpr int16_t req_addres = 25;
constexpr int16_t req_writeres = 26;
constexpr int16_t req_rmveres = 29;
constexpr int16_t req_getindres = 30;
constexpr int16_t req_getresmap = 32;
constexpr int16_t req_uniqid = 33;
constexpr int16_t req_getresfilenum = 34;
constexpr int16_t req_hello = 41;
constexpr int16_t req_getreslock = 42;
constexpr int16_t req_unloadres = 43;
constexpr int16_t req_wholockedres = 45;
constexpr int16_t req_currenttime = 127;
constexpr int16_t req_xgetresid = 168;
constexpr int16_t req_xsetresname = 170;
constexpr int16_t req_ListPseudoResFiles = 194;
constexpr int16_t req_getallindres = 201;

// --- errors of an exchange besides the toolbox's and the server's own ---
constexpr int16_t kRequestErrNotConnected = -20001;   // no channel or transport is installed
constexpr int16_t kRequestErrBadReply = -20002;       // the reply is shorter than its layout
// The server's answer to a lock request when another client holds the lock.
constexpr int16_t kRequestErrLockedByOther = -4444;

// --- the peer ---

// -1 when the server uses this machine's byte order; otherwise payloads,
// replies and resources are converted (this is the swap flag handed to the
// converters).
extern int16_t ConnectionByteOrder;
constexpr int16_t kConnectionSameOrder = -1;
constexpr int16_t kConnectionOtherOrder = 0;
// The bounds of the session's version check (low, high) and this client's
// version number.
extern int16_t AcceptedVersionRange[2];
extern int16_t ClientVersion;
constexpr int16_t kDefaultClientVersion = 1;

// --- keep-alive state ---

// Tick count of the channel's last request. The pseudo resource layer
// compares it with its keep-alive interval (gPseudoKeepAliveInterval).
extern uint32_t gLastRequestTick;

// --- change notices ---

// A change of one resource on the server made by another client.
struct ResourceChangeNotice {
    uint32_t type;
    int16_t id;
    int32_t serverFileRef;
    int16_t kind;          // kResourceNoticeChanged, ...Added, ...Removed
};
constexpr int16_t kResourceNoticeChanged = 1;
constexpr int16_t kResourceNoticeAdded = 2;
constexpr int16_t kResourceNoticeRemoved = 3;

// --- resource requests ---

// The key of a resource request: the server file, the type, the id (or an
// index or a count, by the request) and two flag bytes that only the
// request of every resource of a type uses (its ids, its names wanted).
// The connection layer puts it on the wire.
struct ServerResourceKey {
    int32_t file = 0;
    uint32_t type = 0;
    int16_t id = 0;
    uint8_t flags[2] = {};
};

// A resource's name as requests 168 (its id asked by name) and 170 (the
// name set) carry it: the type, the id and the name's characters (at most
// 31 travel).
struct ServerResourceName {
    uint32_t type = 0;
    int16_t id = 0;
    std::string name;
};

// --- the channel ---

// What the connection layer hands in at its registration: its request
// channel. The null channel is the one of a client not connected: every
// request fails with kRequestErrNotConnected.
class ServerRequestChannel {
public:
    virtual ~ServerRequestChannel() = default;
    // Sends a request and waits for its reply (the channel's sendxrequest).
    virtual Handle Send(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
        int16_t replyDescription) = 0;
    // The error of the last exchange.
    virtual int16_t LastError() = 0;
    // Receives exactly length more bytes that follow the last reply.
    virtual int16_t Receive(void* buffer, int32_t length) = 0;
    // Sends a resource request: the key with its flags, or, for a resource
    // written (write), the key without them followed by length bytes of
    // data (in the server's order already; null when length is 0).
    virtual Handle SendResource(int16_t code, const ServerResourceKey& key, bool write, const void* data,
        int32_t length, int16_t replyDescription) = 0;
    // Sends a request whose payload is a resource's name.
    virtual Handle SendResourceName(int16_t code, const ServerResourceName& name, int16_t replyDescription) = 0;
    // Sends a keep-alive (req_hello), with the value word when withValue.
    virtual Handle SendKeepAlive(bool withValue, int16_t value) = 0;
    // Asks the server's clock (req_currenttime) with the word value.
    virtual Handle SendClockRequest(int16_t value, int16_t replyDescription) = 0;
};
class NullServerRequestChannel final : public ServerRequestChannel {
public:
    // Records the tick of the request; the request's error is then
    // kRequestErrNotConnected.
    Handle Send(int16_t, const void*, int32_t, int16_t, int16_t) override;
    // 0 until a request failed without a channel.
    int16_t LastError() override;
    int16_t Receive(void*, int32_t) override { return kRequestErrNotConnected; }
    // As Send, each of the typed requests.
    Handle SendResource(int16_t, const ServerResourceKey&, bool, const void*, int32_t, int16_t) override;
    Handle SendResourceName(int16_t, const ServerResourceName&, int16_t) override;
    Handle SendKeepAlive(bool, int16_t) override;
    Handle SendClockRequest(int16_t, int16_t) override;
};
// The channel must outlive its use; Reset returns to the null one.
void SetServerRequestChannel(ServerRequestChannel& channel);
void ResetServerRequestChannel();

// --- requests ---

// Sends request code with length bytes of payload through the installed
// channel (payload may be null when length is 0; the caller's bytes are left
// as they were). Answers the reply (owned by the caller) or null; the
// exchange's error is then ServerRequestError(). Records the tick of the
// request in gLastRequestTick. Without a channel every request fails with
// kRequestErrNotConnected. Callers take the reply into an OwnedHandle at
// once: OwnedHandle reply(ServerRequest(...)).
Handle ServerRequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription);
// Sends a resource request through the installed channel (see
// ServerRequestChannel::SendResource) and answers as ServerRequest does.
Handle ServerResourceRequest(int16_t code, const ServerResourceKey& key, bool write, const void* data,
    int32_t length, int16_t replyDescription);
// The channel's other typed requests, sent and answered the same way.
Handle ServerResourceNameRequest(int16_t code, const ServerResourceName& name, int16_t replyDescription);
Handle ServerKeepAlive(bool withValue, int16_t value);
Handle ServerClockRequest(int16_t value, int16_t replyDescription);
// The error of the last exchange: 0, a toolbox code or a server code.
int16_t ServerRequestError();
// Receives exactly length more bytes that follow the last reply into buffer.
[[nodiscard]] int16_t ServerReceive(void* buffer, int32_t length);
