// The development server's TCP loop over the built-in component.
#include "server/tcp/TcpServer.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerRecordRequests.h"
#include "server/ServedUsers.h"

#include "transport/Security.h"
#include "transport/TcpComponent.h"
#include "server/tcp/TcpEndpoint.h"

#include "protocol/RequestFrames.h"
#include "protocol/SessionRequests.h"
#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ServerMessages.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>

namespace {

constexpr int32_t kRequestHeaderSize = 6;
constexpr int32_t kMaxPayload = 64 * 1024 * 1024;
// The client reads the bytes that follow a map reply in units of this size.
constexpr int32_t kTrailingUnit = 10240;
constexpr int32_t kProgressRounds = 16;
// The queued units written together as one gathered send: units are added
// while those before come to less than this many bytes (the last may be
// long: the component writes its bytes past the staging from here), and at
// most this many units.
constexpr size_t kBatchBytes = 60 * 1024;
constexpr size_t kBatchUnits = 64;
// A client's next request is read as it comes for at most this long after
// its reply went out, before the wait over every socket.
constexpr int32_t kBusyReadMilliseconds = 2;

void ClearBlock(NetParamBlock* block, int32_t selector)
{
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->selector = selector;
}

std::string Dotted(uint32_t ip)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
        ip & 0xFF);
    return text;
}

} // namespace

struct TcpServer::Link {
    void* link = nullptr;
    bool due = false;   // in fDue
    int16_t client = 0;
    uint32_t peer = 0;
    int32_t requests = 0;
    // The client said it goes (req_hello with the value 1) before closing.
    bool quitNotice = false;
    bool inPayload = false;
    bool admitted = false;       // logged in (identified, on a server without users)
    int32_t payloadLength = 0;   // announced by the request's header
    bool reading = false;
    bool writing = false;
    bool closing = false;
    NetParamBlock read;
    NetParamBlock write;
    NetParamBlock close;
    uint8_t header[kRequestHeaderSize] = {};
    int16_t code = 0;
    std::vector<uint8_t> payload;
    std::deque<std::vector<uint8_t>> outbox;
    // The front units of the outbox being written, and their descriptions.
    size_t batch = 0;
    std::vector<TcpSendUnit> units;
    // The progress exchange of the last request, while it runs: the values
    // still to send, whether the client stopped it, whether the final header
    // went out, and the client's answer being read.
    bool answering = false;
    std::vector<int32_t> progress;
    size_t progressAt = 0;
    bool stopped = false;
    bool finalSent = false;
    std::function<void(bool, std::vector<uint8_t>*)> finish;
    uint8_t answer[2] = {};
};

TcpServer::TcpServer(RequestDispatcher& dispatcher, const TcpServerOptions& options)
    : fDispatcher(dispatcher), fOptions(options), fBusyLeft(options.busyReplies)
{
}

TcpServer::~TcpServer()
{
    Stop();
}

int16_t TcpServer::Start()
{
    int16_t err = fEndpoint.Open();
    if (err != 0)
        return err;
    err = fEndpoint.SetOption(FourCC("port"), int16_t(fOptions.port));
    if (err == 0 && !fOptions.addressFilter.empty()) {
        std::vector<const char*> patterns;
        for (const std::string& pattern : fOptions.addressFilter)
            patterns.push_back(pattern.c_str());
        err = fEndpoint.SetOption(FourCC("IPTa"), 0, nullptr, patterns.data(),
            int32_t(patterns.size()));
    }
    if (err == 0 && fOptions.timeSeconds > 0)
        err = fEndpoint.SetOption(FourCC("time"), fOptions.timeSeconds);
    if (err == 0)
        err = fEndpoint.SetOption(FourCC("lmax"), fOptions.maxLinks);
    if (err == 0)
        err = fEndpoint.SetOption(FourCC("cmax"), fOptions.maxConnections);
    if (err == 0)
        err = fEndpoint.SetOption(FourCC("ltim"), fOptions.logInSeconds);
    if (err != 0)
        return err;
    NetParamBlock option;
    ClearBlock(&option, kNetSelSetOption);
    option.option = FourCC("brst");
    option.value = fOptions.answerSearches ? 1 : 0;
    fEndpoint.Call(&option);
    if (!fOptions.publishedName.empty()) {
        unsigned char published[32];
        size_t length = std::min<size_t>(fOptions.publishedName.size(), 31);
        published[0] = uint8_t(length);
        std::memcpy(published + 1, fOptions.publishedName.data(), length);
        ClearBlock(&option, kNetSelSetOption);
        option.option = FourCC("tpub");
        option.data = published;
        fEndpoint.Call(&option);
    }
    bool secure = !fOptions.certificatePath.empty() || !fOptions.keyPath.empty();
    if (secure) {
        if (fOptions.certificatePath.empty() || fOptions.keyPath.empty())
            return kNetErrClosed;
        // Loading the security object does not fail; the listener reports a bad certificate or key.
        (void)LoadSecurityLibrary();
        SetSecurityPaths(fOptions.certificatePath.c_str(), fOptions.keyPath.c_str());
        SetSslForConnections(true);
    }
    unsigned char name[64];
    size_t length = std::min<size_t>(fOptions.name.size(), 63);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, fOptions.name.data(), length);
    NetParamBlock block;
    ClearBlock(&block, kNetSelPublish);
    block.name = name;
    block.address = reinterpret_cast<void*>(uintptr_t(fOptions.listenAddress));
    block.security = secure ? GetSecurity() : nullptr;
    fEndpoint.Call(&block);
    if (block.result != 0)
        return int16_t(block.result);
    fPort = uint16_t(block.value);
    return 0;
}

void TcpServer::Stop()
{
    for (auto& link : fLinks) {
        if (!link->closing)
            std::fprintf(stderr, "kqserver: client %d from %s: %d requests, server stopped\n",
                int(link->client), Dotted(link->peer).c_str(), int(link->requests));
        fDispatcher.DisconnectClient(link->client);
    }
    if (fEndpoint.IsOpen()) {
        // Closing ends every operation in progress: the links' blocks go after it.
        fEndpoint.Unpublish();
        fEndpoint.Close();
    }
    fByLink.clear();
    fDue.clear();
    fLinks.clear();
}

void TcpServer::QueueHeader(Link& link, int16_t kind, int32_t value)
{
    bool swap = fDispatcher.WireOrder() != HostByteOrder();
    uint16_t a = uint16_t(kind);
    uint32_t b = uint32_t(value);
    if (swap) {
        a = SwapBytes16(a);
        b = SwapBytes32(b);
    }
    std::vector<uint8_t> frame(kRequestHeaderSize);
    std::memcpy(frame.data(), &a, 2);
    std::memcpy(frame.data() + 2, &b, 4);
    Queue(link, std::move(frame));
}

void TcpServer::Queue(Link& link, std::vector<uint8_t> frame)
{
    link.outbox.push_back(std::move(frame));
}

void TcpServer::Dispatch(Link& link)
{
    ++fRequests;
    ++link.requests;
    // The identity exchange of a new link is never masked: the client clears
    // its masking word when it opens a link.
    uint32_t mask = link.code == req_sendid2 ? 0 : fOptions.maskWord;
    if (mask != 0)
        XorMaskBuffer(link.payload.data(), int32_t(link.payload.size()), mask);
    if (fBusyLeft > 0 && link.code != req_sendid2) {
        --fBusyLeft;
        QueueHeader(link, kClientErrServerBusy, 0);
        return;
    }
    if (link.code == req_hello) {
        WireReader reader(link.payload.data(), int32_t(link.payload.size()), fDispatcher.WireOrder() != HostByteOrder());
        HelloRequest hello;
        if (DecodeHello(reader, int32_t(link.payload.size()), &hello) && hello.hasValue)
            link.quitNotice = hello.value == kHelloQuitNotice;
    }
    DispatchResult result;
    fDispatcher.Dispatch(link.client, link.code, link.payload.data(), int32_t(link.payload.size()),
        &result);
    link.payload = std::vector<uint8_t>();
    if (!link.admitted && result.error >= 0)
        Admit(link);

    bool swap = fDispatcher.WireOrder() != HostByteOrder();
    if (fOptions.announce) {
        QueueHeader(link, kReplyKindProgress, 50);
        QueueHeader(link, kReplyKindMessages, kMessageSize);
        // A message of an unknown type: the client queues it and its
        // dispatcher drops it.
        ServerMessage message = MakeServerMessage(0, 50, 0);
        Queue(link, std::vector<uint8_t>(message.bytes, message.bytes + kMessageSize));
        QueueHeader(link, kReplyKindProgress, -1);
        // A notice for a language process (method 7, message 1005) and one
        // without action, which the client skips.
        uint8_t notices[2 * kResourceNoticeSize] = {};
        uint16_t messageNumber = 1005;
        uint16_t method = 7;
        if (swap) {
            messageNumber = SwapBytes16(messageNumber);
            method = SwapBytes16(method);
        }
        std::memcpy(notices + 4, &messageNumber, 2);
        std::memcpy(notices + 6, &method, 2);
        notices[10] = kNoticeActionMessage;
        QueueHeader(link, kReplyKindNotices, int32_t(sizeof notices));
        Queue(link, std::vector<uint8_t>(notices, notices + sizeof notices));
    }
    std::vector<uint8_t> notices;
    ResourceChangeNotice notice;
    while (fDispatcher.NextNotice(link.client, &notice)) {
        uint32_t type = notice.type;
        uint16_t id = uint16_t(notice.id);
        uint32_t ref = uint32_t(notice.serverFileRef);
        if (swap) {
            type = SwapBytes32(type);
            id = SwapBytes16(id);
            ref = SwapBytes32(ref);
        }
        uint8_t record[kResourceNoticeSize] = {};
        std::memcpy(record, &type, 4);
        std::memcpy(record + 4, &id, 2);
        std::memcpy(record + 6, &ref, 4);
        record[10] = uint8_t(notice.kind);
        notices.insert(notices.end(), record, record + kResourceNoticeSize);
    }
    if (!notices.empty()) {
        QueueHeader(link, kReplyKindNotices, int32_t(notices.size()));
        Queue(link, std::move(notices));
    }

    int32_t size = result.hasReply ? int32_t(result.reply.size()) : 0;
    QueueHeader(link, result.error < 0 ? result.error : 0, size);
    if (size > 0) {
        if (mask != 0)
            XorMaskBuffer(result.reply.data(), size, mask);
        Queue(link, std::move(result.reply));
    }
    QueueTrailing(link, std::move(result.trailing));
    if (result.finish) {
        link.finish = std::move(result.finish);
        link.progress = std::move(result.progress);
        link.progressAt = 0;
        link.stopped = false;
        QueueNextProgress(link);
    }
}

// A link whose client logged in vouches for its connection, which then
// keeps its descriptor. On a server without users nobody logs in: a
// successful identification is enough there.
void TcpServer::Admit(Link& link)
{
    ServedUsers& users = fDispatcher.Users();
    bool noUsers = users.Tables().users[0].empty() && users.Tables().users[1].empty();
    if (users.LoggedUser(link.client) == 0 && !(noUsers && link.code == req_sendid2))
        return;
    link.admitted = true;
    fEndpoint.Trust(link.link);
}

void TcpServer::QueueTrailing(Link& link, std::vector<uint8_t>&& trailing)
{
    // Bytes that fit one unit go as they are.
    if (trailing.size() <= size_t(kTrailingUnit)) {
        if (!trailing.empty())
            Queue(link, std::move(trailing));
        return;
    }
    for (size_t at = 0; at < trailing.size(); at += kTrailingUnit) {
        size_t n = std::min(trailing.size() - at, size_t(kTrailingUnit));
        Queue(link, std::vector<uint8_t>(trailing.begin() + ptrdiff_t(at), trailing.begin() + ptrdiff_t(at + n)));
    }
}

// The next header of the progress exchange; the client's answer is read next.
// The outcome is settled once the final header goes (the answer to it
// changes nothing), so the trailer follows it in the same write: the
// client finds it there after answering, without another round trip.
void TcpServer::QueueNextProgress(Link& link)
{
    link.finalSent = link.stopped || link.progressAt >= link.progress.size();
    QueueHeader(link, 0, link.finalSent ? -1 : link.progress[link.progressAt++]);
    link.answering = true;
    if (!link.finalSent)
        return;
    std::vector<uint8_t> trailing;
    auto finish = std::move(link.finish);
    link.finish = nullptr;
    link.progress.clear();
    if (finish)
        finish(!link.stopped, &trailing);
    QueueTrailing(link, std::move(trailing));
}

// The client's answer to a progress header: a stop skips to the final
// header; the answer to the final one ends the exchange.
void TcpServer::TakeAnswer(Link& link)
{
    uint16_t word;
    std::memcpy(&word, link.answer, 2);
    if (fDispatcher.WireOrder() != HostByteOrder())
        word = SwapBytes16(word);
    link.answering = false;
    if (!link.finalSent) {
        if (int16_t(word) != 0)
            link.stopped = true;
        QueueNextProgress(link);
    }
}

// Whether the link's next request (its header, or the payload it
// announced) is there whole to be read, while what is queued is small
// enough to wait for its reply. Not during a progress exchange, whose
// headers go out as they come.
bool TcpServer::NextRequestArrived(Link& link)
{
    if (link.answering || link.finish || link.outbox.size() + 4 > kBatchUnits)
        return false;
    size_t bytes = 0;
    for (const std::vector<uint8_t>& unit : link.outbox)
        bytes += unit.size();
    if (bytes >= kBatchBytes)
        return false;
    NetParamBlock ask;
    ClearBlock(&ask, kNetSelSomethingToRead);
    ask.link = link.link;
    fEndpoint.Call(&ask);
    return ask.result == (link.inPayload ? link.payloadLength : kRequestHeaderSize);
}

void TcpServer::MarkDue(Link& link)
{
    if (link.due)
        return;
    link.due = true;
    fDue.push_back(&link);
}

// Moves the link on; false when it ended. *waiting tells a link that can
// move only when the component moves its blocks or bytes.
bool TcpServer::Progress(Link& link, bool* waiting)
{
    *waiting = false;
    if (link.closing) {
        *waiting = true;
        return link.close.result > 0;
    }
    int16_t state = TcpLinkState(link.link);
    if (state == kTcpLinkClosedByPeer || state == kTcpLinkFailed || state == kTcpLinkReleased)
        return false;
    for (int32_t round = 0; round < kProgressRounds; ++round) {
        bool moved = false;
        if (link.writing && link.write.result <= 0) {
            int32_t result = link.write.result;
            link.writing = false;
            link.outbox.erase(link.outbox.begin(), link.outbox.begin() + ptrdiff_t(link.batch));
            link.batch = 0;
            // A frame lost with a replaced connection is not resent: the
            // client asks again.
            if (result < 0 && result != kNetErrReconnected)
                return false;
            moved = true;
        }
        // A request that arrived whole behind the one answered (a client's
        // posted request and the one after it come in one write) is
        // answered first, so that both replies leave in one write.
        const bool answerNext = !link.writing && !link.outbox.empty() && NextRequestArrived(link);
        if (!link.writing && !link.outbox.empty() && !answerNext) {
            // Everything queued goes out together: a reply's header, body and
            // the units after them leave in one write, each still its own
            // frame for the client.
            link.units.clear();
            size_t bytes = 0;
            for (const std::vector<uint8_t>& unit : link.outbox) {
                if (link.units.size() == kBatchUnits || bytes >= kBatchBytes)
                    break;
                bytes += unit.size();
                link.units.push_back(TcpSendUnit { unit.data(), int32_t(unit.size()) });
            }
            link.batch = link.units.size();
            ClearBlock(&link.write, kNetSelWrite);
            link.write.link = link.link;
            TcpComponentSendUnits(&link.write, link.units.data(), int32_t(link.units.size()));
            // The reply goes out now, not at the next poll: the step after
            // it finds the link waiting for its next request.
            if (link.write.result > 0)
                (void)fEndpoint.WriteForLink(link.link);   // the block tells what went
            link.writing = true;
            moved = true;
        }
        // One operation at a time on a link: the next read starts when
        // everything queued has gone out.
        if (!link.reading && !link.writing && (link.outbox.empty() || answerNext)) {
            ClearBlock(&link.read, kNetSelRead);
            link.read.link = link.link;
            link.read.status = -1;
            if (link.answering) {
                link.read.data = link.answer;
                link.read.length = 2;
            } else if (link.inPayload) {
                // The payload is taken once its frame has arrived whole: a
                // header announcing a large payload costs nothing until its
                // bytes come, and they are kept as they arrive.
                NetParamBlock ask;
                ClearBlock(&ask, kNetSelSomethingToRead);
                ask.link = link.link;
                fEndpoint.Call(&ask);
                if (ask.result < 0 || (ask.result > 0 && ask.result != link.payloadLength))
                    return false;
                if (ask.result == 0) {
                    *waiting = true;
                    break;
                }
                link.payload.assign(size_t(link.payloadLength), 0);
                link.read.data = link.payload.data();
                link.read.length = link.payloadLength;
            } else {
                link.read.data = link.header;
                link.read.length = kRequestHeaderSize;
            }
            fEndpoint.Call(&link.read);
            link.reading = true;
            moved = true;
        }
        if (link.reading && link.read.result <= 0) {
            link.reading = false;
            if (link.read.result < 0)
                return false;
            moved = true;
            if (link.answering) {
                TakeAnswer(link);
                continue;
            }
            if (link.inPayload) {
                link.inPayload = false;
                Dispatch(link);
                continue;
            }
            uint16_t code;
            uint32_t length;
            std::memcpy(&code, link.header, 2);
            std::memcpy(&length, link.header + 2, 4);
            if (fDispatcher.WireOrder() != HostByteOrder()) {
                code = SwapBytes16(code);
                length = SwapBytes32(length);
            }
            if (fOptions.dropAfter >= 0 && fRequests >= fOptions.dropAfter) {
                fOptions.dropAfter = -1;
                TcpComponentDropConnection(link.link);
                continue;
            }
            link.code = int16_t(code);
            if (int32_t(length) < 0 || int32_t(length) > kMaxPayload)
                return false;
            link.payload.clear();
            link.payloadLength = int32_t(length);
            if (length > 0)
                link.inPayload = true;
            else
                Dispatch(link);
        }
        if (!moved) {
            *waiting = true;
            break;
        }
    }
    return true;
}

void TcpServer::RemoveLink(Link& link)
{
    fByLink.erase(link.link);
    fDue.erase(std::remove(fDue.begin(), fDue.end(), &link), fDue.end());
    for (size_t i = 0; i < fLinks.size(); ++i) {
        if (fLinks[i].get() == &link) {
            fLinks.erase(fLinks.begin() + ptrdiff_t(i));
            break;
        }
    }
}

void TcpServer::EndLink(Link& link, const char* why)
{
    std::fprintf(stderr, "kqserver: client %d from %s: %d requests, %s%s\n", int(link.client),
        Dotted(link.peer).c_str(), int(link.requests), why, link.quitNotice ? " after its quit notice" : "");
    fDispatcher.DisconnectClient(link.client);
    if (!link.closing) {
        // Ends the link's operations and frees a link its connection lost.
        ClearBlock(&link.close, kNetSelClose);
        link.close.link = link.link;
        fEndpoint.Call(&link.close);
        if (link.close.result > 0) {
            link.closing = true;
            return;
        }
    }
    RemoveLink(link);
}

void TcpServer::Step(int32_t milliseconds)
{
    if (!fEndpoint.IsOpen())
        return;
    bool moved = false;
    for (;;) {
        void* accepted = nullptr;
        void* connection = nullptr;
        if (fEndpoint.Accept(&accepted, &connection) != 0 || accepted == nullptr)
            break;
        moved = true;
        // A reply goes out in one write, but the units of a long
        // operation's exchange follow one another: without no-delay a small
        // one waits for the client's delayed acknowledgement of the one
        // before, some 40 ms.
        (void)fEndpoint.SetOption(FourCC("ndel"), 1, accepted);
        auto link = std::make_unique<Link>();
        link->link = accepted;
        link->client = fDispatcher.ConnectClient();
        link->peer = TcpLinkPeer(accepted);
        fDispatcher.SetClientAddress(link->client, link->peer);
        if (link->client == 0) {
            // Every client number is taken: the link is closed unanswered
            // (its peer sees the link refused).
            std::fprintf(stderr, "kqserver: a link from %s refused: %d clients served already\n",
                Dotted(link->peer).c_str(), int(fDispatcher.CountClients()));
            ClearBlock(&link->close, kNetSelClose);
            link->close.link = accepted;
            fEndpoint.Call(&link->close);
            if (link->close.result > 0) {
                link->closing = true;
                fByLink[accepted] = link.get();
                fLinks.push_back(std::move(link));
            }
            continue;
        }
        // A link that continues on a replacing connection already had its answer.
        if (!TcpLinkReconnected(accepted)) {
            int16_t answer = -1;   // the dispatcher writes in this machine's order
            if (fDispatcher.WireOrder() != HostByteOrder())
                answer = 0;
            std::vector<uint8_t> frame(2);
            std::memcpy(frame.data(), &answer, 2);
            Queue(*link, std::move(frame));
        }
        fByLink[accepted] = link.get();
        MarkDue(*link);
        fLinks.push_back(std::move(link));
    }
    fEndpoint.TakeTouchedLinks(&fTouched);
    for (void* touched : fTouched) {
        auto found = fByLink.find(touched);
        if (found != fByLink.end())
            MarkDue(*found->second);
    }
    // The list is handed over whole; the room of the one before is kept
    // for the next, so a step allocates nothing.
    std::vector<Link*> due = std::move(fStepping);
    due.clear();
    due.swap(fDue);
    for (Link* link : due)
        link->due = false;
    for (size_t i = 0; i < due.size(); ++i) {
        Link& link = *due[i];
        if (link.closing) {
            if (link.close.result <= 0)
                RemoveLink(link);
            continue;
        }
        size_t before = link.outbox.size();
        bool waiting = false;
        if (!Progress(link, &waiting)) {
            EndLink(link, "closed");   // frees only this link of those due
            continue;
        }
        if (link.outbox.size() != before)
            moved = true;
        if (!waiting) {
            // Its rounds ran out with work left (requests that arrived whole
            // while the write before them ended): the next step goes on at
            // once. A wait here would wait for bytes the client has sent
            // already, and it waits for the replies.
            MarkDue(link);
            moved = true;
        }
    }
    due.clear();
    fStepping = std::move(due);
    // Work the dispatcher left for a quiet moment (a reply worked out ahead
    // of its request) comes before the wait; the links are looked at again
    // after it.
    if (!moved && fDispatcher.RunIdleWork())
        return;
    if (!moved) {
        // What the record store holds back for its next statement (a lock's
        // release, the end of a reading) goes out before the wait, or the
        // wait ends when it is due. A busy client's next request, read as
        // it comes first (at most kBusyReadMilliseconds), takes it along in
        // its own statement.
        int32_t wait = milliseconds;
        RecordStore* store = fDispatcher.Records().store;
        const int32_t due = store != nullptr ? store->HeldBackDue() : -1;
        if (due > 0 && (wait < 0 || wait > due))
            wait = due;
        if (wait != 0 && fEndpoint.ReadBusyConnection(wait < 0 ? kBusyReadMilliseconds : std::min(wait, kBusyReadMilliseconds)))
            return;
        if (due == 0)
            store->SendHeldBack();
        // The wake pipe is read only when it woke the wait.
        if (fEndpoint.WaitForTraffic(wait, fWake.ReadEnd()))
            fWake.Drain();
    }
}
