#include "user/ExecuteMethod.h"

#include "user/PrintJobs.h"

#include "app/shell/Diagnostics.h"

#include "language/commands/ProcessCommands.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"

#include "net/RequestChannel.h"

#include "process/LanguageProcess.h"

#include "protocol/ClientCallRequests.h"

#include "framework/files/ServerRequests.h"

#include <algorithm>
#include <cstring>

namespace {

// The stack class of method processes.
constexpr int16_t kMethodStackClass = 3;
constexpr int32_t kExecutedProcessKind = 3;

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
    SetMethodProcessStart(MethodProcessStart{entry.codeId, debug});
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

} // namespace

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
    if (start.methodId > 0)
        RunProjectMethod(start.methodId, 0, nullptr);
    // What the method left (its printing, its error) is the process's own
    // and ends with it.
    CancelPrintingOfProcess();
    LastLanguageError = 0;
}
