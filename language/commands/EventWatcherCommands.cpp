// The event watcher's command and its process.
#include "language/commands/EventWatcherCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/ProcessLinks.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/WindowTable.h"

#include "net/RequestChannel.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace {

// The method the watcher runs (Pascal, empty: off) and its process (0: none).
unsigned char sMethod[32] = {};
int16_t sProcess = 0;

constexpr uint8_t kFunctionKeyCharacter = 16;
// The turns a watcher that could not connect gives the others before it ends.
constexpr int kTurnsBeforeEnding = 3;
const unsigned char kDefaultProcessName[] = "\x0d" "Event watcher";

bool StillWatching()
{
    const taskuser* self = CurrentLanguageContext();
    return sMethod[0] != 0 && !QuitRequested && (self == nullptr || !self->quitRequested)
        && sProcess == CurrentProcessNumber();
}

void SetProcessLong(const char* name, int32_t value)
{
    unsigned char pascal[32];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    constexpr uint8_t kProcessVariableKind = 1;
    // A process variable of the watcher: always settable.
    (void)SetVarRefValue(kProcessVariableKind, pascal, &cell, 0);
}

// The watcher's variables for the event.
void DescribeEvent(const TbEventRecord& record)
{
    if (record.what == kTbMouseDownEvent) {
        WindowPtr window = nullptr;
        (void)TbFindWindow(record.where, &window);   // no window there leaves it null
        int32_t x = record.where.h;
        int32_t y = record.where.v;
        if (window != nullptr) {
            const Rect content = TbGetWindowContentRect(window);
            x -= content.left;
            y -= content.top;
        }
        SetProcessLong("Mousex", x);
        SetProcessLong("Mousey", y);
        SetProcessLong("Mouseproc", window != nullptr ? GetWindowProcess(window) : 0);
        SetProcessLong("Mousedown", 1);
        SetProcessLong("Keycode", 0);
    } else {
        SetProcessLong("Mousedown", 0);
        const uint8_t character = uint8_t(record.message & 0xFF);
        const int32_t keyCode = int32_t((record.message >> 8) & 0xFF);
        SetProcessLong("Keycode", character == kFunctionKeyCharacter ? -keyCode : character);
    }
    SetProcessLong("Modifiers", record.modifiers);
}

// The watcher's window: a process window of the default place moved far
// off the screen, never shown, so that what its method draws or asks of
// the process's window goes nowhere seen.
constexpr int16_t kOffScreen = -10000;
constexpr int16_t kDocumentWindow = 0;
constexpr Rect kWatcherWindowRect = {int16_t(50 + kOffScreen), int16_t(50 + kOffScreen), int16_t(200 + kOffScreen),
    int16_t(350 + kOffScreen)};

WindowPtr OpenWatcherWindow()
{
    const taskuser* self = CurrentLanguageContext();
    unsigned char title[32] = {};
    if (self != nullptr)
        std::memcpy(title, self->name, sizeof title);
    WindowPtr window = TbNewWindow(nullptr, kWatcherWindowRect, title, /*visible=*/false, kDocumentWindow,
        TbInFront(), false, 0);
    if (window != nullptr)
        NewProcessWindow(window);
    return window;
}

// A process whose name begins with "$" has no link of its own: it shares
// the main process's. A request another process has under way there is
// asked to give way (the record's interrupt word), and the method waits
// until the link is free before it runs; the word is cleared after.
void GiveWaySharedLink()
{
    const taskuser* self = CurrentLanguageContext();
    if (self == nullptr || self->name[0] == 0 || self->name[1] != '$')
        return;
    ConnectionRecord& shared = MainConnectionRecord();
    if (!shared.reserved)
        return;
    shared.yieldRequest = kYieldRequested;
    while (shared.reserved && StillWatching())
        YieldNow();
    shared.yieldRequest = 0;
}

// The event-call process: each watched event is described, the method
// run and the event handed on, until the watcher is switched off or
// replaced, or the session quits.
void EventCallProcessBody(void*)
{
    // The watch starts at once: the events that come while the process
    // connects wait for it.
    sProcess = CurrentProcessNumber();
    SetEventWatcher(sProcess);
    // Its own link, as the method processes have, unless its name shares
    // the main one; without one it watches nothing and ends.
    taskuser* self = CurrentLanguageContext();
    if (!ConnectProcessOfItsOwn(self != nullptr ? self->name : nullptr)) {
        if (self != nullptr)
            self->quitRequested = true;
        if (EventWatcher() == CurrentProcessNumber())
            SetEventWatcher(0);
        for (int turn = 0; turn < kTurnsBeforeEnding; ++turn)
            YieldNow();
        if (sProcess == CurrentProcessNumber())
            sProcess = 0;
        return;
    }
    // The method reads and writes texts with the usual delimiters.
    SetDelimiterVariables(kDefaultFieldDelimiter, kDefaultRecordDelimiter);
    WindowPtr window = OpenWatcherWindow();
    while (StillWatching()) {
        TbEventRecord record{};
        int16_t destination = 0;
        if (!TakeWatchedEvent(&record, &destination)) {
            TbEventRecord none{};
            // Only waits: the event comes through the watch.
            (void)ProcessWaitNextEvent(kEveryProcessEventMask, &none, kWatcherSleepTicks);
            continue;
        }
        DescribeEvent(record);
        GiveWaySharedLink();
        int16_t codeId = 0;
        int16_t group = 0;
        if (FindMethodByName(sMethod, &codeId, &group) && codeId != 0)
            RunProjectMethod(codeId, 0, nullptr);
        // What the method left is the watcher's own.
        LastLanguageError = 0;
        // A full process queue drops the event, as the toolbox's would.
        (void)DeliverProcessEvent(record, destination);
    }
    if (window != nullptr) {
        ForgetWindow(window);
        TbDisposeWindow(window);
    }
    if (EventWatcher() == CurrentProcessNumber())
        SetEventWatcher(0);
    if (sProcess == CurrentProcessNumber())
        sProcess = 0;
    CloseOwnProcessLink();
}

} // namespace

void CmdInstallEventWatcher(CommandFrame* frame)
{
    unsigned char method[256] = {};
    GetArgPString(frame, 1, method);
    if (method[0] > 31)
        method[0] = 31;
    std::memcpy(sMethod, method, method[0] + 1u);
    if (sMethod[0] == 0) {
        // The process sees the switch at its next look, and ends.
        SetEventWatcher(0);
        return;
    }
    if (sProcess != 0 && IsProcessInUse(sProcess))
        return;
    unsigned char name[256] = {};
    if (frame->argumentCount >= 2)
        GetArgPString(frame, 2, name);
    if (name[0] == 0)
        std::memcpy(name, kDefaultProcessName, kDefaultProcessName[0] + 1u);
    if (name[0] > 31)
        name[0] = 31;
    const int16_t context = NewLanguageProcess(&EventCallProcessBody, 1, kDefaultProcessStack, name, false,
        kInternalProcessKind, nullptr);
    const TaskUserBasic* basic = context != 0 ? GetBasicContext(context) : nullptr;
    if (basic == nullptr) {
        sMethod[0] = 0;
        ReportRuntimeError(kMessageWatcherNotStarted, kErrWatcherNotStarted);
        return;
    }
    // The process may not have run yet.
    sProcess = basic->processNumber;
}

std::string EventWatcherMethod()
{
    return std::string(reinterpret_cast<const char*>(sMethod + 1), sMethod[0]);
}

void RegisterEventWatcherCommands()
{
    RegisterCommand(kCommandInstallEventWatcher, CmdInstallEventWatcher);
}
