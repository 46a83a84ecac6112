// The registry of network components and the calls through it: component
// libraries found in the extensions folder and the built-in TCP component,
// each called by selector through a parameter block (NetParamBlock.h); the
// wrappers the request channel and the connection opening use; the polling
// of components and the wait for an operation a component completes later.
// Components are numbered from 1; 0 means none.
//
// Safety: a component library is loaded only from the program's own
// extensions folder, and only when neither its group nor other users may
// write it (nor the folder that holds it); such a file is refused.
#pragma once

#include "transport/NetParamBlock.h"

#include <cstdint>

// --- registry ---

// Loads the component libraries of the extensions folder and registers the
// built-in TCP component when none of them is of the TCP kind. True when at
// least one component is registered; answers from the count when
// components are registered already.
bool LoadNetworkComponents();
// The same from a given folder (the tests' extensions folder).
bool LoadNetworkComponentsFrom(const char* folder);
// Sends deinit to every component, unloads the libraries, empties the registry.
void UnloadNetworkComponents();
// Registers an entry point (library: the loaded library it lives in, taken
// over; null for the built-in component). 0, the component's own init
// error, or kNetErrDuplicateKind when a component of its kind is there.
int16_t RegisterNetworkComponent(NetComponentEntry entry, int16_t componentClass, void* library);
constexpr int16_t kNetErrDuplicateKind = -2;

int16_t NetCountComponents();
// The first component of that kind, 0 when none.
int16_t NetFindComponent(int16_t kind);
// The name as a zero-terminated text cut to size; empty for a bad index.
void NetComponentName(int16_t index, char* out, int32_t size);
int16_t NetComponentKind(int16_t index);
// The kind itself when a component of that kind is registered, else the
// kind of component 1 (0 when none is registered).
int16_t NetChooseComponentKind(int16_t kind);
// Why the last library was refused at loading (empty when none was).
const char* NetLastRefusal();
// The registry's check of a library file before it is loaded, for every
// library the program loads: a regular file owned by the running user or
// root that neither its group nor other users may write, in a folder that
// they may not write either. False records the reason (NetLastRefusal).
bool NetLibraryMayLoad(const char* path, const char* folder);


// --- calls ---

// Calls the component at index with the block; a bad index stores 0 as the
// result and calls nothing.
void CallNetworkComponent(NetParamBlock* block, int16_t index);
// The component that carries the server connection (0 when none).
void SetConnectionComponent(int16_t index);
int16_t ConnectionComponent();

// Resolves an address text ("host", "host:port", "host,port"; a leading '^'
// is dropped) into *address, a record the component owns until
// NetFreeAddress. kNetErrNoAddress when nothing is found.
[[nodiscard]] int16_t OpenServerSession(const unsigned char* addressText, void** address,
    int16_t index);
void NetFreeAddress(void* address, int16_t index);
// Opens a link to the address record; waits.
[[nodiscard]] int16_t NetOpenLink(void* address, void** link, void** second, int16_t index,
    bool reestablish);
[[nodiscard]] int16_t NetCloseLink(void* link, int16_t index);
// Reads exactly count bytes (the next frame of the link); waits. timeout:
// the process's receive time-out in seconds (0 restores the connection's).
[[nodiscard]] int16_t NetReceive(void* link, void* buffer, int32_t count, int16_t index,
    int32_t timeoutSeconds = -1);
// Writes count bytes; waits.
[[nodiscard]] int16_t NetSend(void* link, const void* data, int32_t count, int16_t index);
// Stages a small block (under 128 bytes) to leave with the next send.
// An index of 0 or less only counts the bytes and answers 0.
[[nodiscard]] int16_t NetQueueSmallSend(void* link, const void* data, int32_t count,
    int16_t index);
// Writes the blocks as consecutive frames of the link, together in one
// write; waits. Only the built-in component sends so
// (NetSendsGathered): another answers kNetErrNoLink and sends nothing.
struct NetGatheredBlock {
    const void* data = nullptr;
    int32_t length = 0;
};
bool NetSendsGathered(int16_t index);
[[nodiscard]] int16_t NetSendGathered(void* link, const NetGatheredBlock* blocks, int32_t count,
    int16_t index);
// Starts listening for framed connections under a server name, on the port
// set by NetSetServerPort (the accepting side).
[[nodiscard]] int16_t NetPublish(const unsigned char* serverName, int16_t index);
void NetUnpublish(int16_t index);
// One accept and poll step of the accepting side: *link gets a link the
// peer opened (its connection in *connection), or null.
[[nodiscard]] int16_t NetAcceptLink(void** link, void** connection, int16_t index);

// Options of the TCP component.
[[nodiscard]] int16_t NetSetServerPort(int16_t port);
[[nodiscard]] int16_t NetGetServerPort(int16_t* port);
void NetSetAutoReconnect(bool on);
[[nodiscard]] int16_t NetSetConnectionTime(int32_t seconds);
[[nodiscard]] int16_t NetSetNoDelay(void* link, bool on);
// The peers the listener admits ('IPTa'): count patterns such as
// "+127.0.0.*" or "-10.1.?.*"; a count of 0 admits every peer.
[[nodiscard]] int16_t NetSetAddressFilter(const char* const* patterns, int32_t count);
// The class of servers the listener announces and answers searches for, and
// the name a search looks for (Pascal strings); whether searches are answered.
[[nodiscard]] int16_t NetSetPublishedName(const unsigned char* name);
[[nodiscard]] int16_t NetSetSearchName(const unsigned char* name);
[[nodiscard]] int16_t NetSetBroadcast(bool on);
// Whether the component answers the encryption option with success.
bool NetCanEncrypt();
// The link's peer address (network order reversed: host order).
[[nodiscard]] int16_t NetGetPeerAddress(void* link, uint32_t* ip);

// The display names of selectors 0 to 33 (34 has none).
extern const char* const NetSelectorNames[34];

// Timing of the component calls, kept while the request statistics are on
// (RequestChannel.h): per selector, the calls and the microseconds spent in
// the component in the current window of 180 ticks; each finished window
// becomes the snapshot.
struct NetTimingSnapshot {
    int64_t calls[kNetSelCount] = {};
    int64_t microseconds[kNetSelCount] = {};
};
NetTimingSnapshot NetLastTiming();

// Bytes sent and received through NetSend and NetReceive.
int64_t NetBytesSent();
int64_t NetBytesReceived();

// --- polling and waiting ---

void SetNetPollInterval(int32_t microseconds);
int32_t GetNetPollInterval();
// 0 when skipped by the poll interval, else NetIdle's answer.
int32_t PollNetComponents(int16_t index);
// 2 when the component reported activity, 0 when it did not report, 1 otherwise.
int32_t NetIdle(int16_t index);
// PollNetComponents for the connection's component; 1 without one.
int32_t PollConnectionComponent();
// Returns when the block's result is 0 or negative. While waiting it lets
// other processes run (the request channel's yield hook), polls the
// component and waits on its sockets briefly. A wait longer than the wait
// limit closes the block's link, which ends the operation, and answers
// kNetErrTimedOut in the block.
void WaitNetCompletion(NetParamBlock* block, int16_t index);
// The wait limit in milliseconds (default five minutes).
void SetNetWaitLimit(int32_t milliseconds);
int32_t NetWaitLimit();

// --- the waits of processes ---
// A process that waits for a component's operation keeps the operation's
// block on its own stack, and the component holds on to it until it writes
// the final result. A process ended by force is never resumed: before its
// stack goes, the scheduler abandons the process's waits
// (AbandonProcessNetWaits), so that no component keeps a block of it and no
// connection record stays reserved by it.
enum class NetWaitKind : uint8_t {
    kLink,     // an operation on a link of the component (WaitNetCompletion)
    kStream,   // an operation on a plain stream (the SOAP client's reads and writes)
};
// Registers the block's wait under the running process for the scope's
// life (nothing on the scheduler's own fiber, whose waits always end).
class NetWaitScope {
public:
    NetWaitScope(NetParamBlock* block, int16_t index, NetWaitKind kind);
    ~NetWaitScope();
    NetWaitScope(const NetWaitScope&) = delete;
    NetWaitScope& operator=(const NetWaitScope&) = delete;

private:
    NetParamBlock* fBlock;
};
// Ends every operation process n waits for: on the built-in component the
// link forgets the block and fails (its exchange is cut short), a plain
// stream is closed, a loaded component is asked to close the link. The
// connection record the process held for an exchange is released and its
// link, out of step, replaced by a new one at the next request.
void AbandonProcessNetWaits(int16_t process);
// Ends what is in progress on the link and closes it without waiting for
// the component (the link may not be used again).
void NetAbandonLink(void* link, int16_t index);
// The waits registered for process n.
int32_t CountProcessNetWaits(int16_t process);


// Waits at most milliseconds for traffic on the component's sockets.
void NetWaitForTraffic(int16_t index, int32_t milliseconds);
// The idle wait of a program that also waits for something else: at most
// milliseconds (kNativeWaitForever: no limit) until the connection
// component's sockets or the descriptor are readable, ended sooner when one
// of the component's timers (a keep-alive, a time-out) is due. True when the
// descriptor was seen readable.
bool NetWaitForTrafficOr(int32_t descriptor, int32_t milliseconds);
