// The clients registered with the server under a name, so that other
// clients can have methods run on them (requests 173 to 177), and the calls
// waiting for each. A registration belongs to the link that made it: only
// that link takes its calls or ends it, and it goes when the link ends
// (RequestDispatcher::DisconnectClient). A name held by one link is refused
// to the others.
#pragma once

#include "protocol/ClientCallRequests.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// No client is registered under the name a call names.
constexpr int16_t kServerErrNoSuchClient = -20015;
// Another link holds the name a registration asks for.
constexpr int16_t kServerErrNameTaken = -20016;
// The named client has too many calls (or bytes of calls) waiting.
constexpr int16_t kServerErrCallsWaiting = -20017;

// The most calls, and bytes of calls, that wait for one registered client.
constexpr size_t kMostWaitingCalls = 256;
constexpr size_t kMostWaitingBytes = size_t(16) << 20;

struct ServedClientCalls {
    // A call as it was read, and the bytes it came in (counted against the
    // waiting bytes).
    struct Call {
        ClientCallRequest request;
        size_t size = 0;
    };
    struct Registration {
        int16_t link = 0;
        std::deque<Call> calls;
        size_t bytes = 0;
    };
    // By registration name (the exact bytes of the name).
    std::map<std::string, Registration> byName;

    // Every registration of the link goes, with its waiting calls.
    void DropLink(int16_t link)
    {
        std::erase_if(byName, [link](const auto& entry) { return entry.second.link == link; });
    }
};

class RequestDispatcher;
// Sets the handlers of requests 146 and 173 to 177 (ServerClientCallRequests.cpp).
void RegisterClientCallRequests(RequestDispatcher& dispatcher);
