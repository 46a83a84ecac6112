// The first watcher's commands and its process.
#include "language/commands/FirstWatcherCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EventWatcherCommands.h"
#include "language/commands/ProcessCommands.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"

#include <cstring>

namespace {

// The method the watcher calls (Pascal, empty: off) and its process (0: none).
unsigned char sFirstMethod[32] = {};
int16_t sFirstProcess = 0;

const unsigned char kFirstWatcherProcessName[] = "\x0d" "First watcher";

bool FirstWatcherOn()
{
    const taskuser* self = CurrentLanguageContext();
    return sFirstMethod[0] != 0 && !QuitRequested && (self == nullptr || !self->quitRequested)
        && sFirstProcess == CurrentProcessNumber();
}

// The watcher process: calls the method, pauses, and again, until the
// watcher is switched off or the session quits. The method is looked up
// at each call, so a new one installed meanwhile is the one called next.
void FirstWatcherBody(void*)
{
    sFirstProcess = CurrentProcessNumber();
    while (FirstWatcherOn()) {
        int16_t codeId = 0;
        int16_t group = 0;
        if (FindMethodByName(sFirstMethod, &codeId, &group) && codeId != 0)
            RunProjectMethod(codeId, 0, nullptr);
        // What the method left is the watcher's own.
        LastLanguageError = 0;
        if (!FirstWatcherOn())
            break;
        DelayProcess(CurrentProcessNumber(), kFirstWatcherPauseTicks);
        YieldNow();
    }
    if (sFirstProcess == CurrentProcessNumber())
        sFirstProcess = 0;
}

void CopyFirstWatcherName(const unsigned char* from, unsigned char* to)
{
    const uint8_t length = from[0] > 31 ? 31 : from[0];
    std::memset(to, 0, 32);
    to[0] = length;
    std::memcpy(to + 1, from + 1, length);
}

} // namespace

void CmdInstallFirstWatcher(CommandFrame* frame)
{
    unsigned char method[256] = {};
    GetArgPString(frame, 1, method);
    if (LastLanguageError != 0)
        return;
    CopyFirstWatcherName(method, sFirstMethod);
    if (sFirstMethod[0] == 0)
        return;   // the process sees the switch after its current call, and ends
    unsigned char name[256] = {};
    if (frame->argumentCount >= 2)
        GetArgPString(frame, 2, name);
    if (name[0] == 0)
        std::memcpy(name, kFirstWatcherProcessName, kFirstWatcherProcessName[0] + 1u);
    if (name[0] > 31)
        name[0] = 31;
    if (sFirstProcess != 0 && IsProcessInUse(sFirstProcess)) {
        if (taskuser* context = FindContextOfProcess(sFirstProcess); context != nullptr)
            CopyFirstWatcherName(name, context->name);
        return;
    }
    const int16_t context = NewLanguageProcess(&FirstWatcherBody, 1, kDefaultProcessStack, name, false,
        kInternalProcessKind, nullptr);
    const TaskUserBasic* basic = context != 0 ? GetBasicContext(context) : nullptr;
    if (basic == nullptr) {
        sFirstMethod[0] = 0;
        ReportRuntimeError(kMessageFirstWatcherNotStarted, kErrWatcherNotStarted);
        return;
    }
    // The process may not have run yet.
    sFirstProcess = basic->processNumber;
}

void CmdFirstWatcherName(CommandFrame* frame)
{
    unsigned char name[256] = {};
    std::memcpy(name, sFirstMethod, size_t(sFirstMethod[0]) + 1);
    SetResultString(frame, name);
}

void RegisterFirstWatcherCommands()
{
    RegisterCommand(kCommandInstallFirstWatcher, CmdInstallFirstWatcher);
    RegisterCommand(kCommandFirstWatcherName, CmdFirstWatcherName);
}
