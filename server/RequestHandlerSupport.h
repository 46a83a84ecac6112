// What every request handler of the development server shares: turning a
// store error into the request's error and setting the reply. The payload
// reader and reply writer are WireReader and WireWriter (WireBuffer.h).
#pragma once

#include "server/RequestDispatcher.h"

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

