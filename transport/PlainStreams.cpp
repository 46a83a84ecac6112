// Plain streams of the TCP component: web listeners, accepted and opened
// streams, and their non-blocking steps.
#include "transport/PlainStreams.h"

#include "transport/Security.h"
#include "transport/SockGen.h"

#include "platform/native/NativeSocket.h"

#include <cstring>

namespace {

// Read by the PlainStream constructor only: a change reaches streams made afterwards, while
// existing ones keep their own timeoutSeconds.
int32_t sDefaultTimeout = kDefaultStreamTimeoutSeconds;
constexpr int32_t kStreamBacklog = kNativeSocketMaxBacklog;
// These two values go straight into block->result, so 0 tells the caller that a stream was
// reported and 1 that there is nothing yet.
constexpr int32_t kPollReported = 0;
constexpr int32_t kPollNothing = 1;

// Never returns 0, because 0 in lastProgress marks a stream whose operation has ended. The first
// second of the clock therefore counts as 1.
int32_t NowSeconds()
{
    int32_t now = int32_t(NativeMonotonicMilliseconds() / 1000u);
    return now != 0 ? now : 1;
}

// An IPv4 address as the block carries it: the four bytes in network order.
void* NetworkOrder(uint32_t ip)
{
    uint8_t bytes[4] = { uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip) };
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return reinterpret_cast<void*>(uintptr_t(value));
}

uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Finishes the pending operation, if there is one. The pointer is dropped with the result, since
// the caller may reuse or free the block once it no longer reads as pending. Anything else the
// caller gets, such as the count in length, has to be stored before this call.
void End(PlainStream& stream, int32_t result)
{
    if (stream.pendingBlock != nullptr) {
        stream.pendingBlock->result = result;
        stream.pendingBlock = nullptr;
    }
}

// True when the operation in progress ran out of time. Bytes that moved in
// this step are progress; otherwise a socket that would block counts
// against the time-out.
bool TimedOut(PlainStream& stream, int64_t movedBefore)
{
    bool out = false;
    // With a time-out of 15 and the last progress at second 100, a blocked step at 114 goes on
    // waiting and one at 115 ends the operation. movedBefore has to be taken before the socket
    // call, or progress made in the step would not be seen.
    if (stream.socket->Moved() != movedBefore || !stream.socket->WouldBlock())
        stream.lastProgress = NowSeconds();
    else
        out = NowSeconds() - stream.lastProgress >= stream.timeoutSeconds;
    // Cleared after each check so that the next step is judged by its own socket calls and not by
    // an earlier block.
    stream.socket->ClearWouldBlock();
    return out;
}

} // namespace

PlainStream::PlainStream() : timeoutSeconds(sDefaultTimeout) {}

// Defined here and not in the header, where SockGen is only declared: unique_ptr needs the
// complete type to delete it.
PlainStream::~PlainStream() = default;

void SetPlainStreamDefaultTimeout(int32_t seconds)
{
    // Zero or a negative value brings back the built-in 15 seconds.
    sDefaultTimeout = seconds > 0 ? seconds : kDefaultStreamTimeoutSeconds;
}

PlainStreamSet::PlainStreamSet() = default;

// The callers' blocks of operations still in progress may be gone by now:
// they are not written.
PlainStreamSet::~PlainStreamSet() = default;

// --- listeners ---

int32_t PlainStreamSet::StartListening(Security* security, uint32_t address, uint16_t webPort,
    uint16_t securePort, int32_t* secureResult)
{
    *secureResult = 0;
    // A listener that is already open is kept and the address and port given now are ignored, so a
    // repeated call can add the secure listener alone.
    if (!fWebListener) {
        int32_t socket = NativeSocketListen(address, webPort, kStreamBacklog);
        if (socket < 0)
            return kNetErrClosed;
        fWebListener = std::make_unique<SockGen>(socket);
        // Read back from the socket because a requested port of 0 lets the system choose one.
        fWebPort = NativeSocketLocalPort(socket);
    }
    if (security != nullptr && security->SslForWeb() && !fSecureListener) {
        // Without the web key and certificate the secure listener cannot serve.
        if (security->WebServerConfig() == nullptr) {
            *secureResult = kNetErrClosed;
            // The web listener is up at this point, so the call still succeeds; the secure side's
            // failure is told in *secureResult alone.
            return 0;
        }
        int32_t socket = NativeSocketListen(address, securePort, kStreamBacklog);
        if (socket < 0) {
            *secureResult = kNetErrClosed;
            return 0;
        }
        fSecureListener = std::make_unique<SockGen>(socket);
        fSecurePort = NativeSocketLocalPort(socket);
    }
    return 0;
}

void PlainStreamSet::StopListening(bool secureToo)
{
    // Only the listeners close. Streams already accepted stay in their lists and go on working.
    fWebListener.reset();
    fWebPort = 0;
    if (secureToo) {
        fSecureListener.reset();
        fSecurePort = 0;
    }
}

// --- streams ---

PlainStreamSet::Found PlainStreamSet::Find(void* stream)
{
    // Compares addresses and never follows the caller's pointer, so a stream deleted earlier is
    // simply not found. The iterator means something only when list is set; Close erases through
    // it and SwitchToSsl moves the stream with it.
    Found found;
    for (List* list : { &fWeb, &fSecure }) {
        for (auto at = list->begin(); at != list->end(); ++at) {
            if (at->get() == stream) {
                found.list = list;
                found.at = at;
                return found;
            }
        }
    }
    return found;
}

void PlainStreamSet::AcceptOn(SockGen* listener, List& list, bool secure, Security* security,
    NetParamBlock* block, bool* failed)
{
    *failed = false;
    if (listener == nullptr)
        return;
    uint32_t peerIp = 0;
    int32_t socket = NativeSocketAccept(listener->Socket(), &peerIp, nullptr);
    // Only this value counts as a broken listener, which Accept then drops. Other negative values
    // leave the listener open and add no stream.
    if (socket == kNativeSocketFailed) {
        *failed = true;
        return;
    }
    if (socket < 0)
        return;
    auto stream = std::make_unique<PlainStream>();
    stream->socket = std::make_unique<SockGen>(socket);
    // TimedOut depends on this tracking: without a would-block mark each step would count as
    // progress.
    stream->socket->SetTrackWouldBlock(true);
    if (secure) {
        NativeTlsConfig* config = security != nullptr ? security->WebServerConfig() : nullptr;
        if (stream->socket->StartTls(config, /*accepting=*/true, peerIp) != kSockDone)
            return;   // the socket closes with the stream
        stream->secure = true;
    }
    // Only the addresses are filled in here. The stream joins the list in state 0, and the
    // PollList call that follows in Accept puts it into link and second.
    block->address = NetworkOrder(peerIp);
    block->text = NetworkOrder(NativeSocketLocalAddress(socket));
    list.push_back(std::move(stream));
}

void PlainStreamSet::Accept(NetParamBlock* block, Security* security)
{
    // Cleared first because link is tested below to see whether the web poll reported a stream.
    block->link = nullptr;
    block->second = nullptr;
    bool failed = false;
    AcceptOn(fWebListener.get(), fWeb, false, security, block, &failed);
    if (failed) {
        // Dropping the listener lets a later StartListening open a new one.
        fWebListener.reset();
        block->result = kNetErrNoLink;
        return;
    }
    bool traffic = false;
    block->result = PollList(fWeb, block, &traffic);
    // The block has room for one stream, so after a web stream is reported the secure port is left
    // for the next call.
    if (block->link != nullptr || security == nullptr)
        return;
    AcceptOn(fSecureListener.get(), fSecure, true, security, block, &failed);
    if (failed) {
        fSecureListener.reset();
        block->result = kNetErrNoLink;
        return;
    }
    block->result = PollList(fSecure, block, &traffic);
}

bool PlainStreamSet::PollSecure()
{
    bool traffic = false;
    (void)PollList(fSecure, nullptr, &traffic);   // only the traffic flag is wanted here
    return traffic;
}

bool PlainStreamSet::Poll(NetParamBlock* block, bool withSecure)
{
    bool traffic = false;
    // A caller asks for the activity report by presetting status to 42; it then gets 0 or 1 there.
    // Any other value is left as it is.
    bool report = block->status == kNetIdleNoReport;
    if (report)
        block->status = 0;
    block->result = PollList(fWeb, block, &traffic);
    // Skipped once a web stream was reported, since a second poll would overwrite the block's
    // result and could replace the stream.
    if (withSecure && block->result != kPollReported)
        block->result = PollList(fSecure, block, &traffic);
    if (report && traffic)
        block->status = 1;
    return traffic;
}

int32_t PlainStreamSet::PollList(List& list, NetParamBlock* block, bool* traffic)
{
    bool moved = true;
    // Goes over the list again until a whole pass moves no bytes, or until a new stream is
    // reported.
    while (moved) {
        moved = false;
        for (auto at = list.begin(); at != list.end();) {
            PlainStream& stream = **at;
            bool wasNew = stream.state == 0;
            // Without a block to report into, a new stream waits for a poll that has one.
            if (wasNew && block == nullptr) {
                ++at;
                continue;
            }
            bool stepTraffic = false;
            if (!Step(stream, &stepTraffic)) {
                // Step has already given the pending block its result, so the stream can go.
                // erase() returns the next entry, which keeps the loop valid.
                at = list.erase(at);
                continue;
            }
            if (stepTraffic) {
                moved = true;
                *traffic = true;
            }
            // Step has moved the stream from 0 to 1, so it is reported once. Further new streams
            // stay in state 0 for later polls.
            if (wasNew && !stream.connecting) {
                block->link = &stream;
                block->second = &stream;
                return kPollReported;
            }
            ++at;
        }
    }
    return kPollNothing;
}

// Advances one stream by one non-blocking step. It never erases the stream itself: false tells
// PollList to do that, after End has written the failure.
bool PlainStreamSet::Step(PlainStream& stream, bool* traffic)
{
    SockGen& socket = *stream.socket;
    NetParamBlock* block = stream.pendingBlock;
    const int64_t movedBefore = socket.Moved();
    switch (stream.state) {
    case 0:
        stream.state = 1;
        return true;
    case 2: {
        // The sign of length picks the kind of read: 512 waits for exactly 512 bytes, 0 reads a
        // line within the line limit, and -4096 takes what is there, up to 4096 bytes.
        int32_t mode = block->length;
        int32_t r = kSockFailed;
        int32_t count = 0;
        if (mode > 0) {
            r = socket.ReadExactly(block->data, mode);
        } else if (mode == 0) {
            r = socket.ReadLine(block->data, kPlainStreamLineLimit, &count);
        } else {
            r = socket.ReadAvailable(block->data, -mode, &count);
        }
        if (r == kSockDone) {
            // Line and available reads return their byte count in length, replacing the mode. An
            // exact read leaves length alone, as it already is the count.
            if (mode <= 0)
                block->length = count;
            stream.state = 1;
            stream.lastProgress = 0;
            *traffic = *traffic || count > 0 || mode > 0;
            End(stream, 0);
            return true;
        }
        if (r == kSockPending && !TimedOut(stream, movedBefore))
            return true;
        End(stream, kNetErrClosed);
        return false;
    }
    case 3: {
        // The block's data and length are passed again at each step, so the caller must leave both
        // unchanged while the result is pending.
        int32_t r = socket.Write(block->data, block->length);
        if (r == kSockDone) {
            stream.state = 1;
            stream.lastProgress = 0;
            *traffic = true;
            End(stream, 0);
            return true;
        }
        if (r == kSockPending && !TimedOut(stream, movedBefore))
            return true;
        End(stream, kNetErrClosed);
        return false;
    }
    case 5: {
        // Finishing a connect does not set the traffic flag; the caller learns of it from its
        // block's result.
        int32_t r = socket.ConnectCheck(stream.ip, stream.port);
        if (r == kSockPending)
            return true;
        stream.state = 1;
        if (r == kSockDone) {
            stream.lastProgress = 0;
            End(stream, 0);
            return true;
        }
        End(stream, kNetErrClosed);
        return false;
    }
    // An idle stream's socket is not touched, so a close by the peer shows only when a later
    // operation runs.
    default:
        return true;
    }
}

void PlainStreamSet::Read(NetParamBlock* block)
{
    Found found = Find(block->link);
    if (found.list == nullptr) {
        block->result = kNetErrClosed;
        return;
    }
    PlainStream& stream = **found.at;
    // One operation at a time: a stream that is reading, writing, connecting or not yet reported
    // refuses the read.
    if (stream.state != 1) {
        block->result = kNetErrStreamReadBusy;
        return;
    }
    if (block->data == nullptr && block->length != 0) {
        block->result = kNetErrNoLink;
        return;
    }
    stream.state = 2;
    stream.lineLength = 0;
    // The block is kept by address and written by a later poll, so it and its data buffer must
    // outlive this call until the result leaves 1.
    stream.pendingBlock = block;
    stream.lastProgress = NowSeconds();
    block->result = 1;
}

void PlainStreamSet::Write(NetParamBlock* block)
{
    Found found = Find(block->link);
    if (found.list == nullptr) {
        block->result = kNetErrClosed;
        return;
    }
    PlainStream& stream = **found.at;
    if (stream.state != 1) {
        block->result = kNetErrStreamWriteBusy;
        return;
    }
    // A write of zero bytes is accepted even without a data pointer.
    if (block->length < 0 || (block->length > 0 && block->data == nullptr)) {
        block->result = kNetErrNoLink;
        return;
    }
    // Nothing is sent here; the next poll that reaches this stream does the first step.
    stream.state = 3;
    stream.pendingBlock = block;
    stream.lastProgress = NowSeconds();
    block->result = 1;
}

void PlainStreamSet::Close(NetParamBlock* block)
{
    Found found = Find(block->link);
    if (found.list == nullptr) {
        block->result = kNetErrClosed;
        return;
    }
    // An operation still in progress ends: its caller gave up.
    End(**found.at, kNetErrClosed);
    // Erased only after End, because the pointer to the pending block lives in the stream.
    found.list->erase(found.at);
    block->result = 0;
}

void PlainStreamSet::IsSecure(NetParamBlock* block)
{
    // The answer is in value, and result tells whether the stream was found: 0 when it was, 1 when
    // not.
    Found found = Find(block->link);
    if (found.list == nullptr) {
        block->value = 0;
        block->result = 1;
        return;
    }
    block->value = (*found.at)->secure ? 1 : 0;
    block->result = 0;
}

void PlainStreamSet::Connect(NetParamBlock* block, Security* security, Security* connectionDefault)
{
    const auto* address = static_cast<const uint8_t*>(block->address);
    if (address == nullptr) {
        block->result = kNetErrNoLink;
        return;
    }
    auto stream = std::make_unique<PlainStream>();
    stream->socket = std::make_unique<SockGen>(kNativeNoSocket);
    stream->socket->SetTrackWouldBlock(true);
    // The record holds the port in bytes 2 and 3 and the address in bytes 4 to 7, high byte first:
    // 00 50 gives port 80, and C0 A8 01 02 gives 192.168.1.2.
    stream->ip = GetBE32(address + 4);
    stream->port = uint16_t(address[2] << 8 | address[3]);
    bool tls = security != nullptr
        || (connectionDefault != nullptr && connectionDefault->SslForNextConnection());
    Security* tlsSource = security != nullptr ? security : connectionDefault;
    // A socket that cannot be made fails the connect at the next poll.
    if (stream->socket->OpenStream() == 0 && tls)
        stream->socket->StartTlsOnConnect(tlsSource->ClientConfig());
    // Only an explicit security object makes the stream secure. One that uses TLS through
    // connectionDefault still counts as plain and goes into the web list.
    stream->secure = security != nullptr;
    stream->connecting = true;
    stream->state = 5;
    stream->pendingBlock = block;
    stream->lastProgress = NowSeconds();
    // Set before the poll below, which may already finish the connect and put the final result in
    // its place.
    block->result = 1;
    // Given out while still connecting, so the caller can close the stream before the connect
    // ends.
    block->link = stream.get();
    if (security != nullptr)
        block->second = stream.get();
    List& list = security != nullptr ? fSecure : fWeb;
    list.push_back(std::move(stream));
    bool traffic = false;
    (void)PollList(list, nullptr, &traffic);   // only the traffic flag is wanted here
}

void PlainStreamSet::SwitchToSsl(NetParamBlock* block, Security* security)
{
    if (security == nullptr) {
        block->result = -1;
        return;
    }
    Found found = Find(block->link);
    if (found.list == nullptr) {
        block->result = kNetErrClosed;
        return;
    }
    PlainStream& stream = **found.at;
    if (stream.socket->StartTls(security->ClientConfig(), /*accepting=*/false, stream.ip) != kSockDone) {
        block->result = kNetErrClosed;
        return;
    }
    stream.secure = true;
    // splice() moves the list node without moving the stream, so the pointer the caller holds
    // stays valid while the stream is now polled with the secure ones.
    if (found.list != &fSecure)
        fSecure.splice(fSecure.end(), *found.list, found.at);
    block->result = 0;
}

int32_t PlainStreamSet::SetTimeout(void* stream, int32_t seconds)
{
    // Takes effect at the next check, also for an operation in progress. The value is stored as
    // given: with 0, the first step that blocks without moving bytes ends the operation.
    Found found = Find(stream);
    if (found.list == nullptr)
        return kNetErrClosed;
    (*found.at)->timeoutSeconds = seconds;
    return 0;
}

void PlainStreamSet::Sockets(std::vector<int32_t>* sockets) const
{
    // Sockets are appended and the vector is not cleared, so a caller can gather several sources
    // in one list.
    for (const SockGen* listener : { fWebListener.get(), fSecureListener.get() }) {
        if (listener != nullptr)
            sockets->push_back(listener->Socket());
    }
    for (const List* list : { &fWeb, &fSecure }) {
        for (const auto& stream : *list) {
            // A connecting stream whose socket could not be made is still in its list until a poll
            // removes it, and has nothing to watch.
            if (stream->socket->IsOpen())
                sockets->push_back(stream->socket->Socket());
        }
    }
}
