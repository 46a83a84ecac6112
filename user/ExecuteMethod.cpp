#include "user/ExecuteMethod.h"

#include "user/PrintJobs.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/WindowServices.h"

#include "language/commands/WindowCommands.h"

#include "language/commands/ProcessCommands.h"
#include "language/commands/ProcessLinks.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ProcessWindowStack.h"

#include "net/RequestChannel.h"

#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"

#include "protocol/ClientCallRequests.h"

#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerRequests.h"

#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstring>

namespace {

// The stack class of method processes.
constexpr int16_t kMethodStackClass = 3;
constexpr int32_t kExecutedProcessKind = 3;

// The process window: the structure's place for it, else the default
// (top, left, bottom, right), and the least size it takes.
constexpr uint32_t kProcessWindowPlaceType = FourCC("KRec");
constexpr int16_t kProcessWindowPlaceId = 1;
constexpr Rect kDefaultProcessWindowPlace = {50, 50, 200, 350};
constexpr int16_t kProcessWindowMinWidth = 350;
constexpr int16_t kProcessWindowMinHeight = 200;
constexpr int16_t kScreenMargin = 5;
// The window's definition (a document window with zoom and grow boxes)
// and its layer: a document window, so that the process's alerts and
// dialogs come in front of it.
constexpr int32_t kProcessWindowType = 8;
constexpr int16_t kProcessWindowLayer = 1;
// Every table, for the selection states.
constexpr int16_t kEveryTable = -1;
// The turns a process that could not connect gives the others before it ends.
constexpr int kTurnsBeforeEnding = 3;

// Processes started by ExecuteMethod since the program started.
int32_t sStarted = 0;
MethodProcessStart sStart;

struct MethodEntry {
    std::string name;
    int16_t codeId = 0;
    int16_t group = 0;
};

bool FindMethodEntry(int32_t method, MethodEntry* entry)
{
    if (method < 1 || method > MethodTableCount || MethodTable == nullptr)
        return false;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(*MethodTable) + (method - 1) * kMethodEntrySize;
    const uint8_t length = std::min<uint8_t>(at[0], uint8_t(kClientCallNameLimit));
    entry->name.assign(reinterpret_cast<const char*>(at + 1), length);
    std::memcpy(&entry->codeId, at + kMethodEntryIdOffset, sizeof entry->codeId);
    std::memcpy(&entry->group, at + kMethodEntryGroupOffset, sizeof entry->group);
    return entry->codeId > 0;
}

bool StartMethodProcess(int32_t method, const MethodEntry& entry, bool debug)
{
    const std::string name = NextMethodProcessName();
    unsigned char pascal[32] = {};
    pascal[0] = uint8_t(std::min<size_t>(name.size(), 31));
    std::memcpy(pascal + 1, name.data(), pascal[0]);
    ++sStarted;
    // Set just before the process is made; its body clears them.
    SetMethodProcessStart(MethodProcessStart{entry.codeId, debug, 0, nullptr});
    const int16_t context = NewLanguageProcess(&MethodProcessBody, 1,
        GetDefaultStackSize(kMethodStackClass) + kProcessNativeStackMargin, pascal, false, kInternalProcessKind);
    if (context == 0) {
        sStart = MethodProcessStart();
        ReportLine("user environment: no process could be started for method " + std::to_string(method));
        return false;
    }
    SetProcessKind(context, kExecutedProcessKind);
    ReportOutputLine("user environment started process " + name + " for method " + entry.name);
    return true;
}

bool NameBeginsWithDollar(const taskuser* self)
{
    return self != nullptr && SharesMainLink(self->name);
}

std::string PascalName(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<uint8_t>(name[0], 31));
}

// The process's own window, titled with its name, hidden until the method
// shows something in it; null when none could be made.
WindowPtr OpenMethodProcessWindow(const taskuser& self)
{
    Rect kept = kDefaultProcessWindowPlace;
    Rect stored{};
    if (ReadResourceInto(kProcessWindowPlaceType, kProcessWindowPlaceId, &stored, int32_t(sizeof stored),
            /*pseudo=*/true)
        == 0)
        kept = stored;
    Rect screen{};
    GetScreenBounds(&screen, /*wholeDesktop=*/true);
    const Rect place = MethodProcessWindowPlace(kept, self.processNumber, MainToolbarHeight(), screen);
    unsigned char title[32] = {};
    std::memcpy(title, self.name, sizeof title);
    title[0] = std::min<uint8_t>(title[0], 31);
    return OpenHiddenProcessWindow(kProcessWindowType, place, kProcessWindowLayer, title);
}

} // namespace

Rect MethodProcessWindowPlace(const Rect& kept, int16_t processNumber, int16_t toolbarHeight, const Rect& screen)
{
    const int32_t across = 10 * (int32_t(processNumber) - 2);
    const int32_t down = 20 * (int32_t(processNumber) - 2) + toolbarHeight;
    int32_t left = kept.left + across;
    int32_t top = kept.top + down;
    int32_t right = kept.right + across;
    int32_t bottom = kept.bottom + down;
    if (const int32_t over = right - (screen.right - kScreenMargin); over > 0) {
        left -= over;
        right -= over;
    }
    if (const int32_t over = bottom - (screen.bottom - kScreenMargin); over > 0) {
        top -= over;
        bottom -= over;
    }
    left = std::min(left, right - kProcessWindowMinWidth);
    top = std::min(top, bottom - kProcessWindowMinHeight);
    const auto clamp = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return Rect{clamp(top), clamp(left), clamp(bottom), clamp(right)};
}

std::string NextMethodProcessName()
{
    return "P_" + std::to_string(sStarted + 1);
}

void SetMethodProcessStart(const MethodProcessStart& start)
{
    sStart = start;
}

bool ExecuteMethod(int32_t method, const ExecuteMethodTarget& target)
{
    MethodEntry entry;
    if (!FindMethodEntry(method, &entry)) {
        ReportLine("user environment: no method " + std::to_string(method) + " to execute");
        return false;
    }
    if (entry.group != 0 && !UserInGroup(entry.group)) {
        ReportRuntimeError(kMessageMethodNotAllowed, kMethodNotAllowedCode);
        return false;
    }
    if (target.onServer) {
        ServerProcessRequest request;
        request.method = entry.name;
        request.process = entry.name;
        request.stack = -1;
        request.count = 0;
        // The reply (the server's process) is not wanted.
        return SendServerRequest(req_ExecOnServer, request).Succeeded();
    }
    if (target.clientIndex >= 1) {
        const auto payload = ClientCallRequest{entry.name, target.clientName, {}};
        return SendServerRequest(req_execonclient, payload).Succeeded();
    }
    if (target.newProcess)
        return StartMethodProcess(method, entry, target.debug);
    // Here, in the calling process (no debugger: the debug flag is not used).
    RunProjectMethod(entry.codeId, 0, nullptr);
    return true;
}

void MethodProcessBody(void*)
{
    // The start parameters are this process's from here on.
    const MethodProcessStart start = sStart;
    sStart = MethodProcessStart();
    taskuser* self = CurrentLanguageContext();
    const bool shared = NameBeginsWithDollar(self);
    // A process of its own name talks to the server over a link of its own,
    // as the session's user. Without one it cannot work: it ends as it is
    // (its method not run), giving the others a few turns first.
    if (!ConnectProcessOfItsOwn(self != nullptr ? self->name : nullptr)) {
        ReportLine("user environment: process " + (self != nullptr ? PascalName(self->name) : std::string())
            + " could not connect to the server; its method does not run");
        if (self != nullptr)
            self->quitRequested = true;
        for (int turn = 0; turn < kTurnsBeforeEnding; ++turn)
            YieldNow();
        ReleaseMethodParameters(start.parameters, start.parameterCount);
        return;
    }
    const bool open = IsDatabaseOpenForMethods();
    if (open) {
        // The starter goes on first.
        YieldNow();
        SetDelimiterVariables(kDefaultFieldDelimiter, kDefaultRecordDelimiter);
        if (self != nullptr && OpenMethodProcessWindow(*self) == nullptr)
            ReportLine("user environment: no window for the process of method code " + std::to_string(start.methodId));
    }
    // A process on the main process's link sees the selections as that
    // process left them; any other reads where each table stands on its own.
    if (!shared && open)
        SyncSelectionStates(kEveryTable);
    if (start.methodId > 0)
        RunProjectMethod(start.methodId, start.parameterCount, start.parameters);
    ServiceDebugWindowIfOpen();
    // What the method left (its printing, its windows, its error) is the
    // process's own and ends with it; the scheduler disposes of its windows.
    CancelPrintingOfProcess();
    RestoreProcessWindowStack(1);
    // Its records go too (their locks given back): a process that takes
    // this one's number later starts with none of its tables' states.
    ReleaseProcessTableStates(CurrentDatabaseProcess().process);
    ReleaseMethodParameters(start.parameters, start.parameterCount);
    // Its link goes last: the server drops whatever the link still held.
    CloseOwnProcessLink();
    LastLanguageError = 0;
}

namespace {

class UserMethodProcesses final : public MethodProcessDelegate {
public:
    void (*Body())(void*) override { return &MethodProcessBody; }
    void SetStart(const MethodProcessParameters& start) override
    {
        SetMethodProcessStart(MethodProcessStart{start.codeId, false, start.parameterCount, start.parameters});
    }
};
UserMethodProcesses sUserMethodProcesses;

} // namespace

MethodProcessDelegate& MethodProcessesOfUserEnvironment()
{
    return sUserMethodProcesses;
}
