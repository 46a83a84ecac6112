// The server side of the connection's own requests: the identity and
// version exchange of a new link (196) and the keep-alive (41).
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "server/ServerResourceStore.h"
#include "server/WireBuffer.h"

#include "protocol/RequestFrames.h"


namespace {

// The identity request: four 32-byte Pascal strings and a zero word.
constexpr int32_t kIdentitySize = 130;

// 196: checks the payload's size and answers the versions; this server
// distributes no client builds and does not check them.
void Identity(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    if (call.length < kIdentitySize) {
        result->error = kServerErrBadPayload;
        return;
    }
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(0);
    writer.PutU32(dispatcher.ServerVersion());
    writer.PutU32(dispatcher.OldestClientVersion());
    for (int32_t i = 0; i < 6; ++i)
        writer.PutU8(0);
    writer.PutU32(0);   // the client build it distributes
    writer.PutU32(0);   // the lowest build accepted
    writer.PutU32(0);   // the highest build accepted
    writer.PutU8(0);    // no build check
    writer.PutU8(0);
    SetReply(result, writer);
}

} // namespace

void RequestDispatcher::SetVersions(uint32_t serverVersion, uint32_t oldestClientVersion)
{
    fServerVersion = serverVersion;
    fOldestClientVersion = oldestClientVersion;
}

void RequestDispatcher::RegisterConnectionRequests()
{
    SetHandler(req_sendid2, &Identity);
    // Keeps the link alive: nothing to answer.
    SetHandler(req_hello, [](RequestDispatcher&, const RequestCall&, DispatchResult*) {});
}
