// The development server on TCP: it listens through the built-in TCP
// component (the accepting side of the same frames and links the client
// uses), answers each new link with the byte-order word, reads requests
// (a 6-byte header frame, then the payload frame), hands them to the
// dispatcher and writes each unit the client reads as its own frame: the
// announcements (notices, progress, messages), the final reply header, the
// reply body and the bytes that follow it, all queued units leaving together
// in one write; a long operation's progress exchange reads the client's
// answers between. The component keeps what arrived on a link (a request's
// header and payload frames, and the next request's) from one receive, so a
// read that finds its frame there costs no system call. Per-link state goes when its
// link or connection ends. Step() does all the work and never blocks
// longer than the wait it is given.
#pragma once

#include "server/tcp/TcpEndpoint.h"

#include "platform/native/NativeSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class RequestDispatcher;

struct TcpServerOptions {
    uint32_t listenAddress = 0x7F000001u;   // host order; 127.0.0.1
    uint16_t port = 19813;                  // 0: a free port
    std::string name = "KQ Server";
    uint32_t maskWord = 0;                  // payload masking word of every link
    int32_t timeSeconds = 0;                // idle time-out of connections (keep-alives)
    // Test aids: answer "busy" to this many requests first; announce
    // progress and a message before every reply; drop the TCP connection
    // when the request after this many arrives (-1 never).
    int32_t busyReplies = 0;
    // TLS of every connection: the PEM certificate and private key files
    // (both empty: plain TCP). When neither file exists, a new key (owner
    // only) and a self-signed certificate are made there.
    std::string certificatePath;
    std::string keyPath;
    // Answer server searches (UDP, on the listening port).
    bool answerSearches = true;
    std::string publishedName;   // empty: "KQ Server"
    // The peers admitted ("+pattern" / "-pattern", '*' and '?' wildcards on
    // the dotted address); empty admits every peer.
    std::vector<std::string> addressFilter;
    bool announce = false;
    int32_t dropAfter = -1;
    // Bounds: connections served at once (0: no bound; at the bound the
    // oldest connection whose client has not logged in makes room), links
    // of one connection, and the seconds a connection has to log in (0: no
    // limit; on a server without users, identifying is enough).
    int32_t maxConnections = 0;
    int32_t maxLinks = 256;
    int32_t logInSeconds = 120;   // room for a person at the log-in dialog
};

class TcpServer {
public:
    TcpServer(RequestDispatcher& dispatcher, const TcpServerOptions& options);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Registers the TCP component and starts listening; 0 or the error.
    [[nodiscard]] int16_t Start();
    // The port listened on (the chosen one when asked for 0).
    uint16_t Port() const { return fPort; }
    // Accepts, reads, dispatches and writes what can be done now, waiting
    // at most milliseconds for traffic when nothing moved (kWaitForTimers:
    // until traffic comes, a timer is due or Wake() is called). Before it
    // waits, the record store sends what it holds back for its next
    // statement (RecordStore::SendHeldBack), or the wait ends when that is due.
    void Step(int32_t milliseconds);
    static constexpr int32_t kWaitForTimers = -1;
    // Ends the wait of Step() at once; a signal handler may call it.
    void Wake() const { fWake.Post(); }
    int32_t CountConnections() const { return fEndpoint.CountConnections(); }
    // Closes every link and stops listening.
    void Stop();
    int32_t CountLinks() const { return int32_t(fLinks.size()); }

    // A server message record of the announcements (50 bytes).
    static constexpr int32_t kMessageSize = 50;

private:
    struct Link;
    bool Progress(Link& link, bool* waiting);
    void MarkDue(Link& link);
    bool NextRequestArrived(Link& link);
    void Dispatch(Link& link);
    void Queue(Link& link, std::vector<uint8_t> frame);
    void QueueHeader(Link& link, int16_t kind, int32_t value);
    void QueueTrailing(Link& link, std::vector<uint8_t>&& trailing);
    void QueueNextProgress(Link& link);
    void TakeAnswer(Link& link);
    void EndLink(Link& link, const char* why);
    void RemoveLink(Link& link);
    void Admit(Link& link);

    RequestDispatcher& fDispatcher;
    TcpServerOptions fOptions;
    TcpEndpoint fEndpoint;
    NativeWakePipe fWake;
    uint16_t fPort = 0;
    int32_t fRequests = 0;
    int32_t fBusyLeft = 0;
    std::vector<std::unique_ptr<Link>> fLinks;
    // The links by their component link, and those a step moves on: new
    // ones, those whose connection the component stepped, and those with
    // work of their own. A link that waits on the component is left alone
    // until its connection moves, so an idle link costs nothing per step.
    std::unordered_map<void*, Link*> fByLink;
    std::vector<Link*> fDue;
    std::vector<Link*> fStepping;   // the room of the due links the last step moved on
    std::vector<void*> fTouched;
};
