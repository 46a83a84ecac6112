// What every request handler of the development server shares: turning a
// store error into the request's error, reading a payload's fields or
// answering a bad payload, and setting the reply. The dispatcher hands each
// handler the payload's reader (RequestCall::reader) and makes its reply
// writers (RequestDispatcher::NewReply).
#pragma once

#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"

#include "protocol/ResourceRequests.h"

#include <vector>

// A store error becomes the request's error; true when there was one.
inline bool Failed(int16_t err, DispatchResult* result)
{
    if (err == 0)
        return false;
    result->error = err;
    return true;
}

inline void SetReply(DispatchResult* result, std::vector<uint8_t>&& bytes)
{
    result->reply = std::move(bytes);
    result->hasReply = true;
}


inline void SetReply(DispatchResult* result, WireWriter& writer)
{
    SetReply(result, std::move(writer.Bytes()));
}

// Answers the bad-payload error unless every read succeeded; true when
// they did: if (!PayloadRead(reader.GetS32(&ref) && reader.GetU32(&type), result)).
inline bool PayloadRead(bool allRead, DispatchResult* result)
{
    if (!allRead)
        result->error = kServerErrBadPayload;
    return allRead;
}

// A handler that starts with the resource key: the key is read once here,
// and a payload too short for it is answered with the bad-payload error.
template <void (RequestDispatcher::*Handler)(const RequestCall&, const ResourceKeyFields&,
    DispatchResult*)>
void WithResourceKey(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServerResourceKey read;
    if (PayloadRead(DecodeResourceKey(*call.reader, call.length, &read), result))
        (dispatcher.*Handler)(call, ResourceKeyFields{read.file, read.type, read.id}, result);
}

// A handler that reads its own payload.
template <void (RequestDispatcher::*Handler)(const RequestCall&, DispatchResult*)>
void WithPayload(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    (dispatcher.*Handler)(call, result);
}
