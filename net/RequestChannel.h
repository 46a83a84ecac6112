// The request channel: every exchange with the database server goes through
// sendxrequest. It writes the 6-byte request header (code, length) and the
// payload (converted to the server's byte order and masked), sends both on
// the connection record's link through the network component, then reads
// reply headers: resource-change notices, server progress and server
// messages are handled on the way, and the final header announces the reply
// body or an error. A lost and replaced link repeats the request once; a
// busy server is waited for and asked again. The channel also opens links
// (ConnectToServer: the byte-order answer and the version check) and keeps
// the client error word.
//
// A test or a tool may hand in a transport that passes each request to a
// server in the same process (RequestTransport); the network is then not
// used. The program never does.
#pragma once

#include "net/RequestResult.h"

#include "protocol/RequestFrames.h"
#include "protocol/RequestMessage.h"

#include "framework/files/ServerRequests.h"

#include "platform/toolbox/TbProcessWords.h"

#include <cstdint>
#include <vector>

// --- request codes besides those of the foundation and of the frames ---
constexpr int16_t kRequestCodeCount = 203;

// --- client errors of the connection ---
constexpr int16_t kClientErrServerFailed = -9800;     // the server answered -1
constexpr int16_t kClientErrIdentity = -9956;         // identity or version check failed
constexpr int16_t kClientErrBuiltOnly = -10505;       // the server accepts only built clients
constexpr int16_t kClientErrNoMemory = -108;
constexpr int16_t kClientErrConnectionInUse = -20003; // the connection stayed reserved too long
constexpr int16_t kClientErrBadReply = kRequestErrBadReply;

// Version numbers of this client (compared low half first, then high half).
constexpr uint32_t kClientVersionNumber = 0xF0010808u;
constexpr uint32_t kOldestServerVersion = 0xF0010805u;

// The yield-request word of a connection record: a process waits for the
// record and asks its holder to give it a turn at the end of the exchange.
constexpr int16_t kYieldRequested = -12;

// The connection fields of a process context.
struct ConnectionRecord {
    void* link = nullptr;          // the link on the network component; null = none
    void* secondLink = nullptr;
    uint32_t maskWord = 0;         // payload masking word; 0 = none; cleared when a link opens
    bool reserved = false;         // in use by a request or the exchange that follows it
    int16_t holder = 0;            // the process that reserved it (while reserved)
    bool inRequest = false;
    uint64_t requestCount = 0;
    int16_t processNumber = 0;
    unsigned char processName[32] = {};
    int16_t yieldRequest = 0;      // kYieldRequested: a process waits for the record
    bool inConnectionAlert = false;
    // A process's own link being opened: the process shows no alert for
    // its failures, which its opener reports.
    bool opening = false;
    int32_t receiveTimeout = -1;   // seconds handed to the component's read; -1 none
    // Requests posted on the link whose replies are still to come, oldest
    // first, each as it went out (header and payload): every reply is read
    // and dropped before anything else the link reads, but the one its
    // poster collects (PostServerRequestForLater) when nothing read the
    // link before.
    struct PostedRequest {
        std::vector<uint8_t> frame;
        uint64_t ticket = 0;   // not 0: its poster may collect the reply
    };
    std::vector<PostedRequest> postedRequests;
    // How many of the last posted requests wait on the client, not yet
    // written (PostServerRequest): they leave ahead of whatever the link
    // sends next, in the same write.
    size_t unsentPosted = 0;
    // The answer to the final header of a progress exchange, held on the
    // client to leave ahead of the next bytes the link sends, in the same
    // write (HoldAnswerToServer).
    uint8_t heldAnswer[2] = {};
    bool answerHeld = false;
};

// What the application shell provides to the channel (server messages go
// to the foundation's queue, ServerMessages.h). The composition root hands
// the channel its delegate; the null one below is the channel without a
// shell: progress and notices for processes are dropped, the
// connection-error alert is not shown, a busy server is waited for 120
// ticks and asked again, and every request uses the main connection record.
class ConnectionShellDelegate {
public:
    virtual ~ConnectionShellDelegate() = default;
    // The running process's connection record; null for the main one.
    virtual ConnectionRecord* CurrentRecord() = 0;
    virtual void ShowServerProgress(int32_t value) = 0;
    virtual void CloseServerProgress() = 0;
    virtual void ShowServerNotice(int16_t methodId, int16_t messageNumber) = 0;
    // Shows the connection-error alert; true when the process is to stop.
    virtual bool ConnectionErrorAlert(int16_t error) = 0;
    // The server is busy: waits a while; true when the user cancelled.
    virtual bool BusyServerWait(const ConnectionRecord& record) = 0;
    // A lost connection was re-established under the client.
    virtual void Reconnected() = 0;
};
class NullConnectionShellDelegate : public ConnectionShellDelegate {
public:
    ConnectionRecord* CurrentRecord() override { return nullptr; }
    void ShowServerProgress(int32_t) override {}
    void CloseServerProgress() override {}
    void ShowServerNotice(int16_t, int16_t) override {}
    bool ConnectionErrorAlert(int16_t) override { return false; }
    // Waits kBusyWaitTicks, letting other processes run; never cancelled.
    bool BusyServerWait(const ConnectionRecord& record) override;
    void Reconnected() override {}
};
// The delegate the channel calls; it must outlive the channel's use of it.
// ResetConnectionShellDelegate returns to the null one.
void SetConnectionShellDelegate(ConnectionShellDelegate& delegate);
void ResetConnectionShellDelegate();

// A transport in the same process: each request goes straight to a server.
class RequestTransport {
public:
    virtual ~RequestTransport() = default;
    // Sends one request (the payload already in the peer's order, null when
    // length is 0) and waits for its reply. Answers the exchange's error and
    // puts into *reply (empty on entry) the reply's new handle, or nothing.
    virtual int16_t Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply) = 0;
    // Receives exactly length more bytes that follow the last reply; by
    // default there are none to receive (kRequestErrNotConnected).
    virtual int16_t Receive(void* buffer, int32_t length);
    // The next change notice waiting for this client; by default none.
    virtual bool NextNotice(ResourceChangeNotice* notice);
};
// Hands in a transport, which must outlive its use; null goes back to the
// network.
void SetRequestTransport(RequestTransport* transport);
bool HasRequestTransport();

// Installs the channel into the foundation's server requests. Called once by
// the connection layer's start-up (and by tests).
void RegisterRequestChannel();

// --- requests ---

// Sends request code with the message (protocol/RequestMessage.h), encoded
// for the link's byte order, and answers the exchange's error together with
// the reply body, converted by replyDescription. A message that does not
// encode is not sent: the result is the encoder's error. Codes 35, 36, 93,
// 97 and 122 leave the connection reserved for the exchange that follows;
// its caller ends it with ReleaseConnection. Every layer above the channel
// sends this way.
template <RequestMessage Message>
RequestResult SendServerRequest(int16_t code, const Message& message, int16_t replyDescription = 0);
// A method's own request: its bytes as they are, converted by the send
// description it names.
RequestResult SendServerRequest(int16_t code, const OpaqueRequest& request, int16_t replyDescription = 0);

// The byte form under the typed sends, for the channel, the connection
// layer and their tests: length bytes of payload (null when length is 0),
// never changed, already in the server's order unless sendDescription
// names a conversion.
RequestResult SendServerRequestBytes(int16_t code, const void* payload, int32_t length,
    int16_t sendDescription, int16_t replyDescription);

// Sends a request whose reply changes nothing for the caller (a record
// lock's release) without waiting for it: over the network it waits on the
// client and leaves ahead of the next bytes the link sends, in one write
// with them (the next request, an answer of an exchange), or when the
// client goes idle (SendWaitingToServer); its reply is read and dropped
// before the next one the link reads. So the request adds no round trip,
// no write and no read of its own: a lock's release followed by the next
// record's load or save costs the server and the client one write each,
// not two. A busy server's answer sends it again. Through an installed
// transport or interceptor, on a reserved record or one of a process's
// own, and while the request log runs, it is an ordinary exchange whose
// result is dropped; where the component does not gather writes it is
// written at once.
template <RequestMessage Message>
void PostServerRequest(int16_t code, const Message& message);
// Its byte form, as SendServerRequestBytes.
void PostServerRequestBytes(int16_t code, const void* payload, int32_t length, int16_t sendDescription);

// Sends a request at once whose reply its caller collects later with
// CollectPostedReply, so that the server answers it while the caller does
// other work (a list's next window of rows while it draws this one). Only a
// request that changes nothing on the server may go this way: its reply
// is used only when no other exchange read the link in between, and is
// otherwise read and dropped as a posted request's. Answers the request's
// ticket, or 0 when it could not be posted (through an installed transport
// or interceptor, on a record held for an exchange, while the request log
// runs, with many replies outstanding, or a failed write): the caller then
// sends it the ordinary way when it needs the answer.
// followedBy: the caller posts another request right after this one, which
// takes this one along in its write (one write for both).
template <RequestMessage Message>
[[nodiscard]] uint64_t PostServerRequestForLater(int16_t code, const Message& message, bool followedBy = false);
// Its byte form, as SendServerRequestBytes.
[[nodiscard]] uint64_t PostServerRequestBytesForLater(int16_t code, const void* payload, int32_t length,
    int16_t sendDescription, bool followedBy = false);
// The reply of the request posted with the ticket, read now (the replies of
// requests posted before it read and dropped first). False when it is no
// longer to be had (another exchange read the link since, the link was
// lost or replaced, the server was busy or failed to answer): the caller
// sends the request again the ordinary way, which answers as always.
[[nodiscard]] bool CollectPostedReply(uint64_t ticket, int16_t replyDescription, RequestResult* result);

// Writes what waits on the main connection record's client for the link's
// next bytes (posted requests, a held answer) unless an exchange has the
// link: the scheduler calls it each time it polls the network between its
// steps, so that nothing waits on a client that has gone idle (a released
// lock stays with the server only while the process that released it runs
// on). A failed write shows on the link's next exchange.
void SendWaitingToServer();

// The channel's own form of the same exchange, as the connection layer and
// its tests use it: answers the reply body (owned by the caller) or null and
// leaves the error in GetClientError().
Handle sendxrequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription);
// The client error word: the last exchange's error. The scheduler keeps it
// per process; a caller of SendServerRequest has its error in the result.
// Both words are the running process's (TbProcessWords.h).
inline int16_t GetClientError() { return gTbProcessWords->clientError; }

// A stand-in for the server on chosen requests, for tests and fuzz targets
// that drive the database layer with replies of their own. It sees every
// request sent through the sends above (and the foundation's requests),
// the payload as the caller gave it, and may answer it in place of the
// server; it may also supply the bytes that follow a reply.
class RequestInterceptor {
public:
    virtual ~RequestInterceptor() = default;
    // True when *result is the answer; false sends the request as usual.
    virtual bool Intercept(int16_t code, const void* payload, int32_t length, RequestResult* result) = 0;
    // True when the length bytes following the last reply were supplied
    // (*error is then the outcome); false receives them from the server.
    virtual bool InterceptReceive(void* /*buffer*/, int32_t /*length*/, int16_t* /*error*/) { return false; }
};
// Installs the interceptor (not owned; null removes it).
void SetRequestInterceptor(RequestInterceptor* interceptor);

// The request statistics the runtime explorer shows: while switched on,
// requests are counted in windows of 180 ticks; each finished window leaves
// its request count and the byte totals sent and received as the snapshot
// (requests per second = requests / 3).
struct RequestStatisticsSnapshot {
    int64_t requests = 0;
    int64_t bytesSent = 0;
    int64_t bytesReceived = 0;
};
void SetRequestStatistics(bool on);
bool RequestStatisticsOn();
RequestStatisticsSnapshot LastRequestStatistics();
// The second error word shared with the database client layer; the
// connection opening leaves its result there too.
inline int16_t GetSecondClientError() { return gTbProcessWords->secondClientError; }
// Puts both error words back as a process left them: the scheduler keeps
// them per process and restores them when the process resumes.
inline void SetClientErrors(int16_t first, int16_t second)
{
    gTbProcessWords->clientError = first;
    gTbProcessWords->secondClientError = second;
}
// Receives exactly length bytes from the connection record's link outside
// any request frame (or from the installed transport); the result also goes
// into the client error word.
[[nodiscard]] int16_t ReceiveFromServer(void* buffer, int32_t length);
// Sends exactly length bytes (already in the server's order) on the
// connection record's link outside any request frame, as the answers of the
// progress exchange go; the result also goes into the client error word. An
// installed transport carries no such bytes (kRequestErrNotConnected).
[[nodiscard]] int16_t SendToServer(const void* buffer, int32_t length);
// The answer to the final header of a progress exchange (2 bytes, in the
// server's order): nothing the server does waits on it, so where the
// component gathers writes it waits on the client and leaves with the next
// bytes the link sends, in one write with them (a request, another answer),
// sparing the server a read and the client a write of their own, or when
// the client goes idle (SendWaitingToServer); elsewhere it is sent as
// SendToServer sends.
[[nodiscard]] int16_t HoldAnswerToServer(const uint8_t answer[2]);
// Reads a reply header of a continuing exchange (buffer: 6 bytes), handling
// notices, progress and messages the server sends in between; the final
// header is left in the buffer (in host order).
[[nodiscard]] int16_t ReceiveHeaderSkippingNotices(uint8_t buffer[6]);
// Ends the reservation of a continuing exchange.
void ReleaseConnection();
// Hands every change notice waiting in the installed transport to the
// pseudo resource layer; answers how many.
int32_t ReceiveServerNotices();
int16_t AbsWord(int16_t value);
// The name of a request code ("req_..."), "" for an unknown one.
const char* RequestName(int16_t code);

// --- connection records ---

// The main process's record (the one every process without a link uses).
ConnectionRecord& MainConnectionRecord();
// The record a request of the running process uses.
ConnectionRecord& CurrentConnectionRecord();

// --- opening a connection ---

// The resolved address of the server (a record of the connection's
// component, OpenServerSession); kept, not owned.
void SetServerAddress(void* address);
void* ServerAddress();
// Gives the current process's record a link to the server: opens it, reads
// the byte-order answer and checks the versions with request 196. Answers
// the result, which also goes into both client error words (the scheduler
// keeps them per process). The link stays open after a failed version
// check; the caller decides.
int16_t ConnectToServer(void* address);
// Sends this client's identity (request 196) on the current link; true on success.
bool SendClientIdentity();
// Closes the current process's link: a process with a link of its own
// closes only that one.
void CloseServerConnection();

// --- a process's link of its own ---

// Opens a link of its own for the running process (processName: its
// Pascal name, sent with its identity) and checks the versions on it; its
// requests go over it from then on. Answers the result (also in both
// client error words); on a failure the process has no link and keeps
// using the main one. With a transport installed, or no server address
// set, every process shares what the main one uses: nothing is opened and
// the answer is 0.
int16_t OpenProcessLink(const unsigned char* processName);
// True while process n has a link of its own.
bool ProcessHasOwnLink(int16_t process);
// Closes process n's own link, if any, and forgets its record (the end of
// the process, normal or by force); the server lets go of what the link
// held: its locks, its selections, its semaphores.
void CloseProcessLink(int16_t process);

// Compares two versions, low 16 bits first: <0, 0, >0.
int32_t CompareVersions(uint32_t a, uint32_t b);

// --- used by the network component calls ---

// Lets other processes run (the yield hook), once.
void RequestChannelYield();
// Process n ends without being resumed (AbandonProcessNetWaits): a
// connection record it holds is released, and its link, whose exchange
// was cut short, closed; the next request opens a new one.
void ReleaseRecordsHeldBy(int16_t process);
// The connection-error alert; true when the process is to stop. -10066
// shows nothing.
bool ShowConnectionErrorAlert(int16_t error);
// The component re-established a lost connection.
void NotifyConnectionReestablished();

// --- the typed sends, encoding for the link's byte order ---

// True when the server's byte order is not this machine's.
inline bool LinkOrderDiffers()
{
    return ConnectionByteOrder != kConnectionSameOrder;
}

template <RequestMessage Message>
RequestResult SendServerRequest(int16_t code, const Message& message, int16_t replyDescription)
{
    std::vector<uint8_t> payload;
    if (const int16_t err = EncodeRequestMessage(message, LinkOrderDiffers(), &payload); err != 0)
        return RequestResult::Failure(err);
    return SendServerRequestBytes(code, payload.empty() ? nullptr : payload.data(), int32_t(payload.size()), 0,
        replyDescription);
}

template <RequestMessage Message>
void PostServerRequest(int16_t code, const Message& message)
{
    std::vector<uint8_t> payload;
    if (EncodeRequestMessage(message, LinkOrderDiffers(), &payload) != 0)
        return;
    PostServerRequestBytes(code, payload.empty() ? nullptr : payload.data(), int32_t(payload.size()), 0);
}

template <RequestMessage Message>
uint64_t PostServerRequestForLater(int16_t code, const Message& message, bool followedBy)
{
    std::vector<uint8_t> payload;
    if (EncodeRequestMessage(message, LinkOrderDiffers(), &payload) != 0)
        return 0;
    return PostServerRequestBytesForLater(code, payload.empty() ? nullptr : payload.data(),
        int32_t(payload.size()), 0, followedBy);
}
