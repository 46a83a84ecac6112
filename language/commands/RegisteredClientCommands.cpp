// Server processes and registered clients over the request channel.
#include "language/commands/RegisteredClientCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/ProcessCommands.h"

#include "language/runtime/CodeCalls.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "net/RequestChannel.h"

#include "protocol/ClientCallRequests.h"
#include "protocol/WireBuffer.h"

#include "framework/files/ByteBuffer.h"
#include "framework/files/ServerRequests.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"
#include "platform/native/NativeHostInfo.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts methods on the server and lets this client run methods that other clients ask for. Apart
// from the registration itself, each command builds a request, sends it over the channel and turns
// the answer into a result, arrays or OK. A registration lives in the shared sRegistration:
// CmdRegisterClient fills it and then creates a process whose body registers, polls for calls,
// runs them through RunCall and finally resets the record. The commands and that process meet only
// through its flags, so the names must be in place before the process starts, and the waiting
// commands must yield for it to advance.
constexpr int32_t kNameField = kClientCallNameField;
// The station owner's name among the program's strings.
constexpr int16_t kOwnerNameResource = -16096;
// The process kind whose stack a registration process gets.
constexpr int16_t kRegistrationStackClass = 3;

// The one registration of this client.
struct Registration {
    unsigned char name[kNameField] = {};   // empty while none runs
    // The owner's name, sent beside the registration name; the body does not register when it is
    // empty.
    unsigned char user[kNameField] = {};
    // Zero means that no registration runs; CmdRegisterClient refuses a second one while it is
    // set.
    int16_t process = 0;                   // the running registration process
    int16_t context = 0;                   // and its language context
    bool local = false;
    bool silentEnd = false;
    // Set by CmdUnregisterClient and read by ShouldStop; the process ends itself, it is not
    // killed.
    bool stopping = false;
    bool started = false;                  // registered, or gave up
    // The outcome CmdRegisterClient reports as OK; meaningful once started is set.
    bool registered = false;
    int32_t pollTicks = kDefaultPollTicks;
};
Registration sRegistration;

// Copies a length-prefixed string cut to limit characters, so the destination needs limit + 1
// bytes. With a limit of 31, a source of 40 characters gives a length byte of 31 and 31
// characters, 32 bytes in all. No terminator is written.
void CutPString(const unsigned char* source, unsigned char* destination, int32_t limit)
{
    const uint8_t length = uint8_t(std::min<int32_t>(source[0], limit));
    destination[0] = length;
    std::memcpy(destination + 1, source + 1, length);
}

// The unique-process marker: an omitted argument, or an undefined value
// where the syntax takes an expression.
bool IsMarker(const CommandFrame* frame, int16_t n)
{
    if (IsArgOmitted(frame, n))
        return true;
    const ValueCell* value = ArgValue(frame, n);
    return value != nullptr && CellType(value) == kCellUndefined;
}

// Passed to each WireReader here, so that numbers in a reply are swapped when the server's byte
// order differs from ours.
bool SwapForServer()
{
    return ConnectionByteOrder != kConnectionSameOrder;
}

// The station owner's name: the program's string when it has one, else
// the login name of the user the program runs for; at most 31 characters.
void OwnerName(unsigned char* out)
{
    out[0] = 0;
    if (Handle h = TbGetResource(FourCC("STR "), kOwnerNameResource); h != nullptr && *h != nullptr) {
        const int32_t size = TbGetHandleSize(h);
        const auto* text = reinterpret_cast<const unsigned char*>(*h);
        if (size > 0 && text[0] > 0) {
            // The length byte may claim more than the resource holds, so the copy is also bound by
            // size - 1: an 11-byte resource whose length byte says 20 gives 10 characters.
            CutPString(text, out, std::min<int32_t>(kRemoteNameLimit, size - 1));
            return;
        }
    }
    const std::string login = NativeUserName();
    // An empty login leaves an empty name, which makes CmdRegisterClient refuse the registration.
    out[0] = uint8_t(std::min<size_t>(login.size(), size_t(kRemoteNameLimit)));
    std::memcpy(out + 1, login.data(), out[0]);
}

// A Pascal name as the requests' text, at most kRemoteNameLimit characters.
std::string NameText(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<int32_t>(name[0], kRemoteNameLimit));
}

// A value as a call's parameter (a missing one as an undefined value);
// false when the cell cannot be sent.
bool AddParameter(const ValueCell* value, std::vector<CallParameter>* parameters)
{
    ValueCell undefined;
    ResetCell(&undefined);
    CallParameter parameter;
    // Zero is success here. On failure nothing is appended, and both callers then give up the
    // whole request instead of sending it with a parameter short.
    if (CallValueOfCell(value != nullptr ? value : &undefined, &parameter.value) != 0)
        return false;
    parameters->push_back(std::move(parameter));
    return true;
}

// Gives the other processes a turn, from a process or from the main fiber.
void YieldOnce()
{
    // Everything shares one thread, so a loop waiting for the registration process would never end
    // without this turn. The main fiber runs a scheduler step; a process yields.
    if (CurrentProcessNumber() == MainFiber)
        RunSchedulerStep(true);
    else
        YieldNow();
}

// --- the registration process ---

ClientRegistrationRequest RegistrationPayload()
{
    // The register, poll and unregister requests all carry this same pair, owner first and then
    // registration name.
    return {NameText(sRegistration.user), NameText(sRegistration.name)};
}

// Tested before registering and before each poll, so a stop asked for while a call runs takes
// effect once that call's method returns. The context may be null and is checked before its flags
// are read.
bool ShouldStop()
{
    const taskuser* context = CurrentLanguageContext();
    return sRegistration.stopping || QuitInProgress || QuitRequested
        || (context != nullptr && (context->quitRequested || context->abortRequested));
}

// Here count is the highest index, not the number of cells: count + 1 cells are cleared before
// their block goes. Each must have been reset or filled beforehand.
void ReleaseCells(Handle cells, int16_t count)
{
    if (cells == nullptr)
        return;
    for (int16_t i = 0; i <= count; ++i)
        ClearValue(reinterpret_cast<ValueCell*>(*cells) + i);
    TbDisposeHandle(cells);
}

// Reads a call (header and parameters) and runs its method in this
// process. A call that cannot be read, or names no project method, is
// dropped.
void RunCall(Handle reply)
{
    if (reply == nullptr || *reply == nullptr)
        return;
    WireReader reader(reinterpret_cast<const uint8_t*>(*reply), TbGetHandleSize(reply), SwapForServer());
    ClientCallRequest request;
    if (!DecodeClientCall(reader, TbGetHandleSize(reply), &request))
        return;
    unsigned char method[kNameField] = {};
    method[0] = uint8_t(std::min<size_t>(request.method.size(), size_t(kRemoteNameLimit)));
    std::memcpy(method + 1, request.method.data(), method[0]);
    const auto count = int16_t(request.parameters.size());
    // One cell more than there are parameters: parameter 1 goes into cell 1 and cell 0 stays as
    // reset. Two parameters take three cells.
    Handle cells = TbNewHandleClear(int32_t(sizeof(ValueCell)) * (int32_t(count) + 1));
    if (cells == nullptr)
        return;
    // All cells are reset before any is filled, so that ReleaseCells can clear the whole block
    // even when a later parameter fails to convert.
    for (int16_t i = 0; i <= count; ++i)
        ResetCell(reinterpret_cast<ValueCell*>(*cells) + i);
    for (int16_t i = 1; i <= count; ++i) {
        ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + i;
        if (!CellOfCallValue(request.parameters[size_t(i - 1)].value, cell)) {
            ReleaseCells(cells, count);
            return;
        }
        cell->bytes[kCellArgumentKindOffset] = kValueArgument;
    }
    int16_t codeId = 0;
    int16_t group = 0;
    // An unknown name runs nothing. The cells still belong to this function after the run and are
    // released on either path.
    if (FindMethodByName(method, &codeId, &group) && codeId != 0)
        RunProjectMethod(codeId, count, cells);
    ReleaseCells(cells, count);
    // What the method left is the call's own.
    LastLanguageError = 0;
}

void WaitForNextPoll()
{
    const int16_t self = CurrentProcessNumber();
    // The delay makes the following yield last one polling period. CmdUnregisterClient cuts it
    // short by setting the delay to zero, and it is zeroed again here on waking.
    DelayProcess(self, sRegistration.pollTicks);
    YieldNow();
    DelayProcess(self, 0);
}

void RegistrationBody(void* /*argument*/)
{
    const int16_t self = CurrentProcessNumber();
    sRegistration.process = self;
    // Built once, so the final unregister names the same registration as the first request.
    const ClientRegistrationRequest payload = RegistrationPayload();
    bool registered = false;
    if (sRegistration.user[0] != 0 && !ShouldStop()) {
        RequestResult answer = SendServerRequest(req_registerclient, payload);
        registered = answer.Succeeded();
    }
    sRegistration.registered = registered;
    // Set on refusal too, since CmdRegisterClient waits for a decision and not for success.
    sRegistration.started = true;
    while (registered && !ShouldStop()) {
        RequestResult answer = SendServerRequest(req_getproctoexec, payload);
        if (!answer.Succeeded()) {
            // The link is gone, or the server dropped the registration.
            registered = false;
            break;
        }
        Handle reply = answer.Reply();
        // An empty reply means no call is waiting. Only then does the process sleep; after a call
        // it asks again at once, so queued calls run back to back.
        if (reply == nullptr || TbGetHandleSize(reply) == 0) {
            WaitForNextPoll();
            continue;
        }
        // The reply is taken out of the answer and held while the call runs, because RunCall reads
        // its bytes in place.
        OwnedHandle call = answer.TakeReply();
        RunCall(call.Get());
    }
    // The server is told only when the registration still stands there: not after a refusal or a
    // failed poll, and not while the program quits.
    if (registered && sRegistration.process == self && !sRegistration.silentEnd && !QuitInProgress
        && !QuitRequested)
        (void)SendServerRequest(req_unregisterclient, payload);   // its answer changes nothing
    // The reset empties the names, process number and flags, which allows a new registration; the
    // polling period alone is carried over.
    const int32_t poll = sRegistration.pollTicks;
    sRegistration = Registration();
    sRegistration.pollTicks = poll;
}

} // namespace

void CmdNewServerProcess(CommandFrame* frame)
{
    // Set first, so that every early return below leaves 0, meaning no process was started.
    SetResultLong(frame, 0);
    unsigned char method[256] = {};
    GetArgPString(frame, 1, method);
    const int32_t stack = GetArgLong(frame, 2);
    bool unique = false;
    unsigned char processName[256] = {};
    if (frame->argumentCount >= 3) {
        if (IsMarker(frame, 3))
            unique = true;
        else
            GetArgPString(frame, 3, processName);
    }
    ServerProcessRequest request;
    for (int16_t n = 4; n <= frame->argumentCount; ++n) {
        // A marker at any position from the fourth on asks for a unique process and is not sent.
        // Arguments 4 and 5 given as 12 and * send one parameter, with unique set.
        if (IsMarker(frame, n)) {
            unique = true;
            continue;
        }
        if (!AddParameter(ArgValue(frame, n), &request.parameters))
            return;
    }
    request.method = NameText(method);
    request.process = NameText(processName);
    request.stack = stack;
    // No parameters at all is sent as -1, not 0.
    request.count = request.parameters.empty() ? int16_t(-1) : int16_t(request.parameters.size());
    request.unique = unique;
    RequestResult answer = SendServerRequest(req_ExecOnServer, request);
    const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(4) : nullptr;
    if (reply == nullptr)
        return;
    WireReader reader(reply, 4, SwapForServer());
    int32_t number = 0;
    (void)reader.GetS32(&number);   // four bytes are there
    // The sign marks a server process: the server's number 7 is returned as -7.
    SetResultLong(frame, -number);
}

void CmdRegisterClient(CommandFrame* frame)
{
    SetOKStatus(0);
    unsigned char name[256] = {};
    GetArgPString(frame, 1, name);
    bool local = false;
    if (frame->argumentCount >= 2) {
        if (IsMarker(frame, 2)) {
            local = true;
        } else {
            const int32_t seconds = GetArgLong(frame, 2);
            // Computed in 64 bits because the product can pass the 32-bit range. 2 seconds give
            // 120 ticks; 0 or a negative period falls below the shortest and gives the default 60,
            // as does 35791395, whose 2147483700 ticks exceed INT32_MAX.
            const int64_t ticks = int64_t(seconds) * 60;
            sRegistration.pollTicks = ticks < kShortestPollTicks || ticks > INT32_MAX
                ? kDefaultPollTicks : int32_t(ticks);
        }
    }
    if (frame->argumentCount >= 3 && IsMarker(frame, 3))
        local = true;
    unsigned char user[kNameField] = {};
    OwnerName(user);
    if (name[0] == 0 || sRegistration.process != 0 || user[0] == 0) {
        UpdateOKVariable();
        return;
    }
    // The record is filled before the process is created, as the body reads the names and flags as
    // soon as it runs.
    CutPString(name, sRegistration.name, kRemoteNameLimit);
    CutPString(user, sRegistration.user, kRemoteNameLimit);
    sRegistration.local = local;
    sRegistration.silentEnd = false;
    sRegistration.stopping = false;
    sRegistration.started = false;
    sRegistration.registered = false;
    unsigned char processName[kNameField] = {};
    if (local) {
        // The "$" counts towards the limit: "Paris" becomes "$Paris" with length 6, while a name
        // of 31 characters loses its last one. Only the process name is cut; the server gets the
        // full registration name.
        processName[0] = uint8_t(std::min<int32_t>(sRegistration.name[0] + 1, kRemoteNameLimit));
        processName[1] = '$';
        std::memcpy(processName + 2, sRegistration.name + 1, processName[0] - 1);
    } else {
        CutPString(sRegistration.name, processName, kRemoteNameLimit);
    }
    const int16_t context = NewLanguageProcess(&RegistrationBody, 1,
        GetDefaultStackSize(kRegistrationStackClass) + kProcessNativeStackMargin, processName, false,
        kInternalProcessKind, nullptr);
    if (context == 0) {
        // An empty name puts the record back to the state of no registration; the process number
        // is still 0.
        sRegistration.name[0] = 0;
        UpdateOKVariable();
        return;
    }
    sRegistration.context = context;
    // Records the number if the body has not yet run to do so itself. An empty name means the body
    // has already ended and reset the record, and storing a number then would block later
    // registrations.
    if (const TaskUserBasic* basic = GetBasicContext(context); basic != nullptr && sRegistration.name[0] != 0
        && sRegistration.process == 0)
        sRegistration.process = basic->processNumber;
    // The process registers before it first waits; its end means it gave up.
    for (;;) {
        const TaskUserBasic* basic = GetBasicContext(context);
        // A refused process resets started as it ends, so the process state must be tested as
        // well; the flag alone could be missed and the loop would not finish.
        if (sRegistration.started || basic == nullptr || basic->ended || !basic->alive)
            break;
        YieldOnce();
    }
    SetOKStatus(sRegistration.registered ? 1 : 0);
    UpdateOKVariable();
}

void CmdUnregisterClient(CommandFrame* /*frame*/)
{
    SetOKStatus(0);
    // Kept in a local because the ending process zeroes the record; the wait below compares
    // against this copy.
    const int16_t process = sRegistration.process;
    if (process == 0 || sRegistration.stopping) {
        UpdateOKVariable();
        return;
    }
    sRegistration.silentEnd = false;
    // Must be set before the process is woken, or it would find no reason to stop and poll again.
    sRegistration.stopping = true;
    SetOKStatus(1);
    // A method run by a call may unregister its own client. Waiting here for its own process would
    // never end, so it returns with OK 1 and the body stops after the method.
    if (QuitInProgress || CurrentProcessNumber() == process) {
        UpdateOKVariable();
        return;
    }
    // Wakes the process if it is paused, then ends its polling delay, so the wait does not last a
    // whole period.
    ResumeProcess(process);
    DelayProcess(process, 0);
    const int16_t context = sRegistration.context;
    for (;;) {
        const TaskUserBasic* basic = GetBasicContext(context);
        // Either sign is enough: the body's reset changes the number, or the process is gone.
        if (sRegistration.process != process || basic == nullptr || basic->ended || !basic->alive)
            break;
        YieldOnce();
    }
    UpdateOKVariable();
}

void CmdGetRegisteredClients(CommandFrame* frame)
{
    SetOKStatus(0);
    const auto payload = RegisteredClientsRequest{};
    RequestResult answer = SendServerRequest(req_getregclients, payload);
    std::vector<RegisteredClient> clients;
    bool answered = false;
    if (const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(2) : nullptr) {
        WireReader reader(reply, TbGetHandleSize(answer.Reply()), SwapForServer());
        answered = DecodeRegisteredClients(reader, &clients);
    }
    // When the request fails the count is 0, so both arrays are still prepared, with no elements,
    // and OK stays 0.
    const auto count = int32_t(clients.size());
    PrepareStringArrayArg(frame, 1, count);
    if (LastLanguageError != 0)
        return;
    ValueCell numbers;
    ResetCell(&numbers);
    // True means failure here, so the cell is cleared and nothing is stored.
    if (PrepareNumericArrayArg(frame, 2, count, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const RegisteredClient& client = clients[size_t(i)];
        unsigned char name[kNameField] = {};
        name[0] = uint8_t(std::min<size_t>(client.name.size(), size_t(kRemoteNameLimit)));
        std::memcpy(name + 1, client.name.data(), name[0]);
        // Array elements count from 1, so client 0 goes to element 1 of both arrays; a name and
        // its number share an index.
        SetScratchArrayString(i + 1, name);
        SetNumericArrayElement(&numbers, i + 1, client.link);
    }
    StoreScratchArrayToVarArg(frame, 1);
    StoreArrayToVarArg(frame, 2, &numbers);
    SetOKStatus(answered ? 1 : 0);
    UpdateOKVariable();
}

void CmdRunOnRegisteredClient(CommandFrame* frame)
{
    SetOKStatus(0);
    unsigned char client[256] = {};
    unsigned char method[256] = {};
    GetArgPString(frame, 1, client);
    GetArgPString(frame, 2, method);
    ClientCallRequest request{NameText(method), NameText(client), {}};
    bool whole = true;
    // Omitted or undefined arguments are not markers here, unlike in CmdNewServerProcess: each
    // goes through AddParameter and keeps its position. The loop stops at the first that cannot be
    // sent.
    for (int16_t n = 3; n <= frame->argumentCount && whole; ++n)
        whole = AddParameter(ArgValue(frame, n), &request.parameters);
    // A call whose parameters could not all be taken is not sent.
    if (whole) {
        RequestResult answer = SendServerRequest(req_execonclient, request);
        // OK 1 says the server took the request, not that the method has run; a registered client
        // fetches its calls when it polls.
        SetOKStatus(answer.Succeeded() ? 1 : 0);
    }
    UpdateOKVariable();
}

int16_t RegistrationProcessNumber()
{
    // Falls back to 0 when the body resets the record at its end.
    return sRegistration.process;
}

void RegisterRegisteredClientCommands()
{
    RegisterCommand(kCommandNewServerProcess, CmdNewServerProcess);
    RegisterCommand(kCommandRegisterClient, CmdRegisterClient);
    RegisterCommand(kCommandUnregisterClient, CmdUnregisterClient);
    RegisterCommand(kCommandGetRegisteredClients, CmdGetRegisteredClients);
    RegisterCommand(kCommandRunOnRegisteredClient, CmdRunOnRegisteredClient);
}
