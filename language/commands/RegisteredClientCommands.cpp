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

constexpr int16_t req_ExecOnServer = 146;
constexpr int16_t req_registerclient = 173;
constexpr int16_t req_unregisterclient = 174;
constexpr int16_t req_getregclients = 175;
constexpr int16_t req_execonclient = 176;
constexpr int16_t req_getproctoexec = 177;

constexpr int32_t kNameField = 32;
// A server process's header: method name, process name, s32 stack, s32 1,
// s16 parameter count (-1 for none), u8 unique flag, u8 0.
constexpr int32_t kServerProcessHeaderSize = 76;
constexpr int32_t kServerProcessCountOffset = 72;
constexpr int32_t kServerProcessUniqueOffset = 74;
// A call on a registered client: method name, client name, 68 bytes not
// filled, s16 parameter count.
constexpr int32_t kCallHeaderSize = 134;
constexpr int32_t kCallCountOffset = 132;
// A registered client in the server's list: its name and its number.
constexpr int32_t kListedClientSize = 36;
// The user name and the registration name of requests 173, 174 and 177.
constexpr int32_t kRegistrationPayloadSize = 64;
// The station owner's name among the program's strings.
constexpr int16_t kOwnerNameResource = -16096;
// The process kind whose stack a registration process gets.
constexpr int16_t kRegistrationStackClass = 3;

// The one registration of this client.
struct Registration {
    unsigned char name[kNameField] = {};   // empty while none runs
    unsigned char user[kNameField] = {};
    int16_t process = 0;                   // the running registration process
    int16_t context = 0;                   // and its language context
    bool local = false;
    bool silentEnd = false;
    bool stopping = false;
    bool started = false;                  // registered, or gave up
    bool registered = false;
    int32_t pollTicks = kDefaultPollTicks;
};
Registration sRegistration;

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
            CutPString(text, out, std::min<int32_t>(kRemoteNameLimit, size - 1));
            return;
        }
    }
    const std::string login = NativeUserName();
    out[0] = uint8_t(std::min<size_t>(login.size(), size_t(kRemoteNameLimit)));
    std::memcpy(out + 1, login.data(), out[0]);
}

// A 32-byte Pascal name field appended to the buffer.
void PutNameField(ByteBuffer* buffer, const unsigned char* name)
{
    uint8_t field[kNameField] = {};
    CutPString(name, field, kRemoteNameLimit);
    (void)BufferAppend(buffer, field, kNameField);   // the sticky error is read after the run
}

// A parameter as a value descriptor: no name, no index, no element, kind 3,
// followed by its value. The buffer's error tells.
void PutParameter(ByteBuffer* buffer, const ValueCell* value)
{
    uint8_t descriptor[kVariableDescriptorSize] = {};
    const int32_t none = -1;
    std::memcpy(descriptor + 32, &none, 4);
    std::memcpy(descriptor + 36, &none, 4);
    descriptor[40] = 3;
    ValueCell undefined;
    ResetCell(&undefined);
    (void)BufferPutDescriptor(buffer, descriptor, value != nullptr ? value : &undefined);   // read after the run
}

// Writes an s16 into the buffer's bytes at offset, in the server's order.
void PatchWord(ByteBuffer* buffer, int32_t offset, int16_t value)
{
    auto* bytes = static_cast<uint8_t*>(BufferLock(buffer));
    if (bytes == nullptr || offset + 2 > buffer->used)
        return;
    auto raw = uint16_t(value);
    if (buffer->swap)
        raw = uint16_t(raw >> 8 | raw << 8);
    std::memcpy(bytes + offset, &raw, 2);
}

// Gives the other processes a turn, from a process or from the main fiber.
void YieldOnce()
{
    if (CurrentProcessNumber() == MainFiber)
        RunSchedulerStep(true);
    else
        YieldNow();
}

// --- the registration process ---

void RegistrationPayload(uint8_t* payload)
{
    std::memset(payload, 0, kRegistrationPayloadSize);
    CutPString(sRegistration.user, payload, kRemoteNameLimit);
    CutPString(sRegistration.name, payload + kNameField, kRemoteNameLimit);
}

bool ShouldStop()
{
    const taskuser* context = CurrentLanguageContext();
    return sRegistration.stopping || QuitInProgress || QuitRequested
        || (context != nullptr && (context->quitRequested || context->abortRequested));
}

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
    ByteBuffer buffer;
    BufferInitOnHandle(&buffer, SwapForServer(), reply);
    unsigned char method[kNameField] = {};
    uint8_t header[kCallHeaderSize] = {};
    if (BufferRead(&buffer, header, kCallHeaderSize) != 0)
        return;
    CutPString(header, method, kRemoteNameLimit);
    int16_t count = 0;
    std::memcpy(&count, header + kCallCountOffset, 2);
    if (buffer.swap)
        count = int16_t(uint16_t(count) >> 8 | uint16_t(count) << 8);
    if (count < 0)
        return;
    Handle cells = TbNewHandleClear(int32_t(sizeof(ValueCell)) * (int32_t(count) + 1));
    if (cells == nullptr)
        return;
    for (int16_t i = 0; i <= count; ++i)
        ResetCell(reinterpret_cast<ValueCell*>(*cells) + i);
    for (int16_t i = 1; i <= count; ++i) {
        uint8_t descriptor[kVariableDescriptorSize];
        ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + i;
        if (BufferReadDescriptor(&buffer, descriptor, cell) != 0) {
            ReleaseCells(cells, count);
            return;
        }
        cell->bytes[kCellArgumentKindOffset] = kValueArgument;
    }
    int16_t codeId = 0;
    int16_t group = 0;
    if (FindMethodByName(method, &codeId, &group) && codeId != 0)
        RunProjectMethod(codeId, count, cells);
    ReleaseCells(cells, count);
    // What the method left is the call's own.
    LastLanguageError = 0;
}

void WaitForNextPoll()
{
    const int16_t self = CurrentProcessNumber();
    DelayProcess(self, sRegistration.pollTicks);
    YieldNow();
    DelayProcess(self, 0);
}

void RegistrationBody(void* /*argument*/)
{
    const int16_t self = CurrentProcessNumber();
    sRegistration.process = self;
    uint8_t payload[kRegistrationPayloadSize];
    RegistrationPayload(payload);
    bool registered = false;
    if (sRegistration.user[0] != 0 && !ShouldStop()) {
        RequestResult answer = SendServerRequest(req_registerclient, payload, kRegistrationPayloadSize, 0, 0);
        registered = answer.Succeeded();
    }
    sRegistration.registered = registered;
    sRegistration.started = true;
    while (registered && !ShouldStop()) {
        RequestResult answer = SendServerRequest(req_getproctoexec, payload, kRegistrationPayloadSize, 0, 0);
        if (!answer.Succeeded()) {
            // The link is gone, or the server dropped the registration.
            registered = false;
            break;
        }
        Handle reply = answer.Reply();
        if (reply == nullptr || TbGetHandleSize(reply) == 0) {
            WaitForNextPoll();
            continue;
        }
        OwnedHandle call = answer.TakeReply();
        RunCall(call.Get());
    }
    if (registered && sRegistration.process == self && !sRegistration.silentEnd && !QuitInProgress
        && !QuitRequested)
        (void)SendServerRequest(req_unregisterclient, payload, kRegistrationPayloadSize, 0, 0);   // its answer changes nothing
    const int32_t poll = sRegistration.pollTicks;
    sRegistration = Registration();
    sRegistration.pollTicks = poll;
}

} // namespace

void CmdNewServerProcess(CommandFrame* frame)
{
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
    ByteBuffer buffer;
    BufferInit(&buffer, SwapForServer(), false);
    PutNameField(&buffer, method);
    PutNameField(&buffer, processName);
    (void)BufferPutLong(&buffer, stack);   // the sticky error is read after the run
    (void)BufferPutLong(&buffer, 1);
    (void)BufferPutWord(&buffer, -1);
    (void)BufferPutByte(&buffer, 0);
    (void)BufferPutByte(&buffer, 0);
    // The header is whole before the parameters follow it.
    if (buffer.error == 0 && buffer.used != kServerProcessHeaderSize)
        buffer.error = kBufferErrReadPast;
    int16_t count = 0;
    for (int16_t n = 4; n <= frame->argumentCount && buffer.error == 0; ++n) {
        if (IsMarker(frame, n)) {
            unique = true;
            continue;
        }
        PutParameter(&buffer, ArgValue(frame, n));
        ++count;
    }
    if (buffer.error != 0) {
        BufferDispose(&buffer);
        return;
    }
    PatchWord(&buffer, kServerProcessCountOffset, count > 0 ? count : int16_t(-1));
    static_cast<uint8_t*>(BufferLock(&buffer))[kServerProcessUniqueOffset] = unique ? 1 : 0;
    RequestResult answer = SendServerRequest(req_ExecOnServer, BufferLock(&buffer), buffer.used, 0, 0);
    BufferDispose(&buffer);
    const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(4) : nullptr;
    if (reply == nullptr)
        return;
    uint32_t number = 0;
    std::memcpy(&number, reply, 4);
    if (SwapForServer())
        number = (number >> 24) | ((number >> 8) & 0xFF00u) | ((number << 8) & 0xFF0000u) | (number << 24);
    SetResultLong(frame, -int32_t(number));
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
    CutPString(name, sRegistration.name, kRemoteNameLimit);
    CutPString(user, sRegistration.user, kRemoteNameLimit);
    sRegistration.local = local;
    sRegistration.silentEnd = false;
    sRegistration.stopping = false;
    sRegistration.started = false;
    sRegistration.registered = false;
    unsigned char processName[kNameField] = {};
    if (local) {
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
        sRegistration.name[0] = 0;
        UpdateOKVariable();
        return;
    }
    sRegistration.context = context;
    if (const TaskUserBasic* basic = GetBasicContext(context); basic != nullptr && sRegistration.name[0] != 0
        && sRegistration.process == 0)
        sRegistration.process = basic->processNumber;
    // The process registers before it first waits; its end means it gave up.
    for (;;) {
        const TaskUserBasic* basic = GetBasicContext(context);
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
    const int16_t process = sRegistration.process;
    if (process == 0 || sRegistration.stopping) {
        UpdateOKVariable();
        return;
    }
    sRegistration.silentEnd = false;
    sRegistration.stopping = true;
    SetOKStatus(1);
    if (QuitInProgress || CurrentProcessNumber() == process) {
        UpdateOKVariable();
        return;
    }
    ResumeProcess(process);
    DelayProcess(process, 0);
    const int16_t context = sRegistration.context;
    for (;;) {
        const TaskUserBasic* basic = GetBasicContext(context);
        if (sRegistration.process != process || basic == nullptr || basic->ended || !basic->alive)
            break;
        YieldOnce();
    }
    UpdateOKVariable();
}

void CmdGetRegisteredClients(CommandFrame* frame)
{
    SetOKStatus(0);
    const uint8_t none = 0;
    RequestResult answer = SendServerRequest(req_getregclients, &none, 1, 0, 0);
    std::vector<std::pair<std::vector<unsigned char>, int32_t>> clients;
    const bool swap = SwapForServer();
    bool answered = false;
    if (const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(2) : nullptr) {
        const int32_t size = TbGetHandleSize(answer.Reply());
        uint16_t raw = 0;
        std::memcpy(&raw, reply, 2);
        if (swap)
            raw = uint16_t(raw >> 8 | raw << 8);
        const auto count = int16_t(raw);
        if (count >= 0 && 2 + int64_t(count) * kListedClientSize <= size) {
            answered = true;
            for (int16_t i = 0; i < count; ++i) {
                const uint8_t* entry = reply + 2 + int32_t(i) * kListedClientSize;
                std::vector<unsigned char> name(kNameField, 0);
                CutPString(entry, name.data(), kRemoteNameLimit);
                uint32_t number = 0;
                std::memcpy(&number, entry + kNameField, 4);
                if (swap)
                    number = (number >> 24) | ((number >> 8) & 0xFF00u) | ((number << 8) & 0xFF0000u)
                        | (number << 24);
                clients.emplace_back(std::move(name), int32_t(number));
            }
        }
    }
    const auto count = int32_t(clients.size());
    PrepareStringArrayArg(frame, 1, count);
    if (LastLanguageError != 0)
        return;
    ValueCell numbers;
    ResetCell(&numbers);
    if (PrepareNumericArrayArg(frame, 2, count, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        SetScratchArrayString(i + 1, clients[size_t(i)].first.data());
        SetNumericArrayElement(&numbers, i + 1, clients[size_t(i)].second);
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
    ByteBuffer buffer;
    BufferInit(&buffer, SwapForServer(), false);
    PutNameField(&buffer, method);
    PutNameField(&buffer, client);
    const uint8_t unfilled[kCallCountOffset - 2 * kNameField] = {};
    (void)BufferAppend(&buffer, unfilled, sizeof unfilled);   // the sticky error is read after the run
    const auto count = int16_t(std::max<int16_t>(0, int16_t(frame->argumentCount - 2)));
    (void)BufferPutWord(&buffer, count);   // the sticky error is read after the run
    for (int16_t n = 3; n <= frame->argumentCount && buffer.error == 0; ++n)
        PutParameter(&buffer, ArgValue(frame, n));
    // A call whose parameters could not all be written is not sent.
    if (buffer.error == 0) {
        RequestResult answer = SendServerRequest(req_execonclient, BufferLock(&buffer), buffer.used, 0, 0);
        SetOKStatus(answer.Succeeded() ? 1 : 0);
    }
    BufferDispose(&buffer);
    UpdateOKVariable();
}

int16_t RegistrationProcessNumber()
{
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
