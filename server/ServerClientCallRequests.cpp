// The server side of the registered clients and of the methods started on
// the server.
//
// 173 registers the link under a name and 174 ends that registration, both
// with {32-byte Pascal user name, 32-byte Pascal registration name}; 175
// lists the registrations ({s16 count, then per client a 32-byte Pascal
// name and s32 number, the link's}); 176 queues a call for the client it
// names ({32-byte Pascal method name, 32-byte Pascal client name, 68 bytes,
// s16 parameter count, then the parameters}, kept as it came, in the wire
// order), and 177, from the registered link itself, hands over the oldest
// call waiting for it (an empty reply when none waits). The server only
// routes the calls: the registered client reads and runs them.
//
// 146 asks for a method to be run in a new process of the server. This
// server runs no methods of its own (it serves records and resources, and
// holds no interpreter), so it checks the request and answers 0: no
// process was started.
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServedClientCalls.h"
#include "server/ServerRecordRequests.h"

#include "protocol/ClientCallRequests.h"

#include <string>
#include <vector>

namespace {

// {user name, registration name}: the registration name, which must not be
// empty; false (the bad-payload error answered) otherwise.
bool ReadRegistration(const RequestCall& call, std::string* name, DispatchResult* result)
{
    ClientRegistrationRequest request;
    if (!PayloadRead(DecodeClientRegistration(*call.reader, call.length, &request) && !request.name.empty(), result))
        return false;
    *name = std::move(request.name);
    return true;
}

// 173: the link holds the name from now on (a name it held before is
// given up); a name another link holds is refused.
void RegisterClient(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    std::string name;
    if (!ReadRegistration(call, &name, result))
        return;
    ServedClientCalls& calls = dispatcher.ClientCalls();
    const auto held = calls.byName.find(name);
    if (held != calls.byName.end()) {
        if (held->second.link != call.client)
            result->error = kServerErrNameTaken;
        return;
    }
    calls.DropLink(call.client);
    calls.byName[name].link = call.client;
}

// 174: the link's registration under the name ends with its waiting calls;
// another link's stays.
void UnregisterClient(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    std::string name;
    if (!ReadRegistration(call, &name, result))
        return;
    ServedClientCalls& calls = dispatcher.ClientCalls();
    const auto held = calls.byName.find(name);
    if (held != calls.byName.end() && held->second.link == call.client)
        calls.byName.erase(held);
}

// 175: every registration, in the order of the names.
void ListRegisteredClients(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    RegisteredClientsRequest request;
    if (!PayloadRead(DecodeRegisteredClientsRequest(*call.reader, call.length, &request), result))
        return;
    const ServedClientCalls& calls = dispatcher.ClientCalls();
    std::vector<RegisteredClient> clients;
    for (const auto& [name, registration] : calls.byName)
        clients.push_back({name, registration.link});
    WireWriter writer = dispatcher.NewReply();
    WriteRegisteredClients(clients, writer);
    SetReply(result, writer);
}

// 176: the call waits for the client it names, as it came.
void QueueClientCall(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ClientCallRequest request;
    if (!PayloadRead(DecodeClientCall(*call.reader, call.length, &request) && !request.method.empty(), result))
        return;
    const std::string& clientName = request.client;
    ServedClientCalls& calls = dispatcher.ClientCalls();
    const auto target = calls.byName.find(clientName);
    if (target == calls.byName.end()) {
        result->error = kServerErrNoSuchClient;
        return;
    }
    ServedClientCalls::Registration& registration = target->second;
    const auto size = size_t(call.length);
    if (registration.calls.size() >= kMostWaitingCalls || registration.bytes + size > kMostWaitingBytes) {
        result->error = kServerErrCallsWaiting;
        return;
    }
    registration.calls.push_back({std::move(request), size});
    registration.bytes += size;
}

// 177: the oldest call waiting for the link's registration under the name,
// taken off the queue; an empty reply when none waits. Only the link that
// holds the name takes its calls.
void TakeClientCall(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    std::string name;
    if (!ReadRegistration(call, &name, result))
        return;
    ServedClientCalls& calls = dispatcher.ClientCalls();
    const auto held = calls.byName.find(name);
    if (held == calls.byName.end() || held->second.link != call.client) {
        result->error = kServerErrNoSuchClient;
        return;
    }
    ServedClientCalls::Registration& registration = held->second;
    if (registration.calls.empty()) {
        SetReply(result, std::vector<uint8_t>());
        return;
    }
    ServedClientCalls::Call next = std::move(registration.calls.front());
    registration.calls.pop_front();
    registration.bytes -= next.size;
    // Written in the taking client's byte order, which need not be the
    // caller's.
    WireWriter writer = dispatcher.NewReply();
    (void)WriteClientCall(next.request, writer);   // it was read whole: it writes whole
    SetReply(result, writer);
}

// 146: checked, then answered 0 (no server process was started).
void StartServerProcess(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServerProcessRequest request;
    if (!PayloadRead(DecodeServerProcess(*call.reader, call.length, &request) && !request.method.empty(), result))
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(0);
    SetReply(result, writer);
}

} // namespace

void RegisterClientCallRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_ExecOnServer, &StartServerProcess);
    dispatcher.SetHandler(req_registerclient, &RegisterClient);
    dispatcher.SetHandler(req_unregisterclient, &UnregisterClient);
    dispatcher.SetHandler(req_getregclients, &ListRegisteredClients);
    dispatcher.SetHandler(req_execonclient, &QueueClientCall);
    dispatcher.SetHandler(req_getproctoexec, &TakeClientCall);
}
