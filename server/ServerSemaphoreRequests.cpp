// The server side of the language's global semaphores: request 14 sets
// (mode 1) or tests (mode 0) a name, request 15 clears it (mode 2). A
// semaphore belongs to the link that set it: setting a held name is refused
// whoever holds it (the reply 1, "already set"), only its holder clears it,
// and a link that ends drops every semaphore it held
// (ServedRecords::DropLink). Over a record store that other servers share,
// a name is also held in the database, so that a name set through one
// server is refused through the others (the test answers
// kLinkOfOtherServer for such a holder), and a name held through a
// database connection that was lost is nobody's any more.
//
// The wait a set request may carry is not served here: this server answers
// every request at once from one loop, and holding a reply back would stall
// every other client. The set answers at once; a method that wants to wait
// asks again, as the language's wait loops do.
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"

#include "protocol/SemaphoreRequests.h"
#include "protocol/SharedRequestCodes.h"

#include <string>
#include <utility>

namespace {

// The reply to a set of a name already held.
constexpr int16_t kSemaphoreAlreadySet = 1;

// The request (SemaphoreRequests.h); false (the bad-payload error
// answered) when short, or for an empty or overlong name.
bool ReadSemaphoreRequest(const RequestCall& call, std::string* name, int16_t* mode, DispatchResult* result)
{
    SemaphoreRequest request;
    if (!PayloadRead(DecodeSemaphore(*call.reader, call.length, &request), result))
        return false;
    *name = std::move(request.name);
    *mode = request.mode;
    return true;
}

// 14: mode 1 sets the name for the link unless it is held (reply 0 when
// obtained, 1 when already set); mode 0 answers the holder's link number,
// 0 when the name is free.
void SetSemaphore(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    std::string name;
    int16_t mode = 0;
    if (!ReadSemaphoreRequest(call, &name, &mode, result))
        return;
    if (mode != kSemaphoreModeSet && mode != kSemaphoreModeTest) {
        result->error = kServerErrBadPayload;
        return;
    }
    ServedRecords& records = dispatcher.Records();
    int16_t answer = 0;
    if (mode == kSemaphoreModeTest)
        answer = records.SemaphoreHolder(name);
    else if (!records.SetSemaphore(call.client, name))
        answer = kSemaphoreAlreadySet;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(answer);
    SetReply(result, writer);
}

// 15: the holder's clear frees the name; anyone else's changes nothing.
// The holder of a name that went with a lost database connection gets
// kRecordErrLockLost.
void ClearSemaphore(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    std::string name;
    int16_t mode = 0;
    if (!ReadSemaphoreRequest(call, &name, &mode, result))
        return;
    result->error = dispatcher.Records().ClearSemaphore(call.client, name);
}

} // namespace

void RequestDispatcher::RegisterSemaphoreRequests()
{
    SetHandler(req_setsemaphore, &SetSemaphore);
    SetHandler(req_clearsemaphore, &ClearSemaphore);
}
