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

#include <string>

namespace {

constexpr int16_t req_ExecOnServer = 146;
constexpr int16_t req_registerclient = 173;
constexpr int16_t req_unregisterclient = 174;
constexpr int16_t req_getregclients = 175;
constexpr int16_t req_execonclient = 176;
constexpr int16_t req_getproctoexec = 177;

constexpr int32_t kNameField = 32;
constexpr int32_t kNameLimit = 31;
// The header of a call: method name, client name, 68 bytes the caller does
// not fill, the parameter count at this offset.
constexpr int32_t kCallCountOffset = 132;
// The header of a server process: method name, process name, s32 stack,
// s32 1, s16 parameter count (-1 for none), u8 unique flag, u8 0.
constexpr int32_t kServerProcessHeaderSize = 76;

// A 32-byte Pascal name field; false for a length above the limit.
bool ReadNameField(const uint8_t* field, std::string* name)
{
    if (field[0] > kNameLimit)
        return false;
    name->assign(reinterpret_cast<const char*>(field + 1), field[0]);
    return true;
}

// {user name, registration name}: the registration name, which must not be
// empty; false (the bad-payload error answered) otherwise.
bool ReadRegistration(const RequestCall& call, std::string* name, DispatchResult* result)
{
    uint8_t user[kNameField] = {};
    uint8_t registration[kNameField] = {};
    if (!PayloadRead(call.reader->GetBytes(user, kNameField) && call.reader->GetBytes(registration, kNameField),
            result))
        return false;
    std::string userName;
    if (!ReadNameField(user, &userName) || !ReadNameField(registration, name) || name->empty()) {
        result->error = kServerErrBadPayload;
        return false;
    }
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
void ListRegisteredClients(RequestDispatcher& dispatcher, const RequestCall& /*call*/, DispatchResult* result)
{
    const ServedClientCalls& calls = dispatcher.ClientCalls();
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(int16_t(calls.byName.size()));
    for (const auto& [name, registration] : calls.byName) {
        uint8_t field[kNameField] = {};
        field[0] = uint8_t(name.size());
        name.copy(reinterpret_cast<char*>(field + 1), name.size());
        writer.PutBytes(field, kNameField);
        writer.PutS32(registration.link);
    }
    SetReply(result, writer);
}

// 176: the call waits for the client it names, as it came.
void QueueClientCall(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    uint8_t method[kNameField] = {};
    uint8_t client[kNameField] = {};
    int16_t count = 0;
    if (!PayloadRead(call.reader->GetBytes(method, kNameField) && call.reader->GetBytes(client, kNameField)
                && call.reader->Skip(kCallCountOffset - 2 * kNameField) && call.reader->GetS16(&count),
            result))
        return;
    std::string methodName;
    std::string clientName;
    if (!ReadNameField(method, &methodName) || methodName.empty() || !ReadNameField(client, &clientName) || count < 0) {
        result->error = kServerErrBadPayload;
        return;
    }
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
    registration.calls.emplace_back(call.payload, call.payload + call.length);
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
    std::vector<uint8_t> next = std::move(registration.calls.front());
    registration.calls.pop_front();
    registration.bytes -= next.size();
    SetReply(result, std::move(next));
}

// 146: checked, then answered 0 (no server process was started).
void StartServerProcess(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    uint8_t method[kNameField] = {};
    uint8_t process[kNameField] = {};
    if (!PayloadRead(call.reader->GetBytes(method, kNameField) && call.reader->GetBytes(process, kNameField)
                && call.length >= kServerProcessHeaderSize,
            result))
        return;
    std::string methodName;
    std::string processName;
    if (!ReadNameField(method, &methodName) || methodName.empty() || !ReadNameField(process, &processName)) {
        result->error = kServerErrBadPayload;
        return;
    }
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
