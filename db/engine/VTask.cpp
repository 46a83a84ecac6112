/*
 * Runs a task as an engine process of its own, with a starter side and a process side that meet in
 * a runner. Run puts the runner on its own stack, asks the engine for a process and blocks;
 * EngineTaskProcessMain, in the new process, takes the task from the runner, runs Body, signals,
 * and then stays in one of the two loops until the task ends. The process number is the state both
 * sides share: non-zero means running, and Quit waits for it to return to 0. After the signal the
 * runner belongs to the starter's frame again, so the process side must not touch it.
 */
#include "db/engine/VTask.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineDelegate.h"
#include "db/engine/VEngineTasks.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VWindowLayerServices.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

namespace {

// The starter's current resource file, made current in the task's process.
int16_t sStarterResourceFile = -1;

// All sixteen mask bits set, so the event wait filters no kind by its mask; the cast is there
// because 0xFFFF does not fit a signed 16-bit value.
constexpr int16_t kEveryEvent = int16_t(0xFFFF);

bool HasHost()
{
    return gEngine != nullptr && gEngine->HostEntryPoint() != nullptr;
}

void HideTip()
{
    EngineDelegate().HideTip();
}

} // namespace

VTask::VTask(VObject* owner, const VString* name, int32_t stackSize, bool hidden)
    : VTask_Root(owner, stackSize != 0 ? stackSize : kDefaultTaskStackSize, /*flag=*/1)
{
    if (name != nullptr)
        taskName.FromString(*name);
    Init(hidden);
}

VTask::VTask(VObject* owner, const char* name, int32_t stackSize, bool hidden)
    : VTask_Root(owner, stackSize != 0 ? stackSize : kDefaultTaskStackSize, /*flag=*/1)
{
    if (name != nullptr)
        taskName.FromAnsiCString(name);
    Init(hidden);
}

void VTask::Init(bool hidden)
{
    hiddenProcess = hidden ? 1 : 0;
    if (gEngine != nullptr)
        creatorProcess = gEngine->GetCurrentProcess();
}

// The flag watched here is a local of EngineTaskProcessMain, which learns through it that AtEnd
// has already deleted the task.
VTask::~VTask()
{
    if (deletedFlag != nullptr)
        *deletedFlag = 1;
}

void VTask::Delay(int32_t milliseconds)
{
    SleepMilliseconds(milliseconds);
}

void VTask::SleepMilliseconds(int32_t milliseconds)
{
    // Sixty ticks make a second: 1000 ms gives 60. The division truncates, so 17 ms gives 1 tick
    // and 16 ms gives 0. The product is taken in 64 bits because milliseconds * 6 would overflow
    // 32 bits above about 357 million.
    if (gEngine != nullptr)
        gEngine->DelayProcess(int32_t(int64_t(milliseconds) * 6 / 100), GetProcess());
}

void VTask::Resume()
{
    if (gEngine != nullptr)
        gEngine->ResumeProcess(GetProcess());
}

void VTask::Pause()
{
    if (gEngine != nullptr)
        gEngine->PauseProcess(GetProcess());
}

bool VTask::Run()
{
    if (!HasHost() || GetProcess() != 0)
        return false;
    // Between the runner's construction and the first SetProcess the number is still 0, so the
    // test above cannot see a start under way; the runner can.
    VEngineTaskRunner* starting = VEngineTaskRunner::Current();
    if (starting != nullptr && starting->GetTask() == this)
        return false;
    sStarterResourceFile = TbCurResFile();
    // One task starts at a time: the runner waits for the one before.
    VEngineTaskRunner runner(this);
    // The runner has to exist before this call, as the new process finds its task only through it.
    const int32_t process = gEngine->NewProcess(&EngineTaskProcessMain, taskName, GetStackSize(), hiddenProcess != 0);
    if (process == 0)
        return false;
    SetProcess(process);
    runner.WaitSignal();
    return true;
}

void EngineTaskProcessMain()
{
    if (gEngine == nullptr)
        return;
    gEngine->CallHostRepeated(-1);
    VEngineTaskRunner* runner = VEngineTaskRunner::Current();
    VTask* task = runner != nullptr ? runner->GetTask() : nullptr;
    if (task == nullptr) {
        gEngine->EndCurrentProcess();
        return;
    }
    if (sStarterResourceFile != -1)
        TbUseResFile(sStarterResourceFile);
    // Set before Body, so that a Delay or Pause called from there already names this process.
    task->SetProcess(gEngine->GetCurrentProcess());
    GrafPtr port = TbGetPort();
    task->Body();
    TbSetPort(port);
    runner->Signal();

    if (task->RunsEventLoop())
        task->EventLoop();
    else
        task->StepLoop();

    // The finish operation may delete the task: it is not touched after
    // that, and never deleted twice.
    uint8_t deleted = 0;
    // The flag is a local of this frame. A task that outlives the frame must therefore stop
    // watching, or its destructor would later write into a dead stack.
    task->WatchDeletion(&deleted);
    task->AtEnd();
    if (deleted == 0) {
        task->StopWatchingDeletion();
        // This is what ends the waiting loop in Quit.
        task->SetProcess(0);
        if (task->DeletesWhenDone())
            delete task;
    }
    gEngine->EndCurrentProcess();
}

void VTask::EventLoop()
{
    // The state is tested before the first wait, so a task that Body has already quit waits for no
    // event.
    while (GetState() < kTaskStateQuit) {
        TbEventRecord event;
        std::memset(&event, 0, sizeof event);
        HostWaitNextEvent(kEveryEvent, &event, GetSleepTicks());
        // The engine's modeless dialogs take their events first.
        HostParamBlock routing = NewClearedHostBlock();
        routing.pointer = &event;
        routing.param1 = 0;
        CallHostEntry(kSelDialogEvent, routing);
        // The event was taken by a dialog. If the call fails, the event goes on to HandleEvent as
        // if no dialog wanted it.
        if (routing.error == 0 && routing.param2 != 0)
            continue;
        HandleEvent(event);
    }
}

void VTask::HandleEvent(const TbEventRecord& event)
{
    switch (event.what) {
    case kTbNullEvent:
        Idle();
        break;
    case kTbMouseDownEvent:
        HideTip();
        break;
    // Only this kind returns early; null and mouse-down events still reach the delegate after
    // their own treatment.
    case kTaskQuitEvent:
        HideTip();
        SetState(kTaskStateQuit);
        return;
    default:
        break;
    }
    EngineDelegate().TaskEvent(this, event);
}

void VTask::StepLoop()
{
    // The loop below tests its condition at the end, so without this a task already quit would
    // still run one step.
    if (GetState() >= kTaskStateQuit)
        return;
    bool more = false;
    do {
        gEngine->CallHostRepeated(1);
        more = Hook20();
        // The engine tells whether the process was asked to abort.
        HostParamBlock aborted = NewClearedHostBlock();
        aborted.param1 = 0;
        CallHostEntry(kSelProcessAborted, aborted);
        if (aborted.error == 0 && aborted.switch1 != 0)
            SetState(kTaskStateQuit);
    } while (more && GetState() < kTaskStateQuit);
}

void VTask::Quit()
{
    VTask_Root::Quit();
    // A task quitting from its own process must not wait below: the number it waits for is cleared
    // only after its own loop has returned.
    if (!HasHost() || GetProcess() == 0 || GetProcess() == gEngine->GetCurrentProcess())
        return;
    // A paused process would not get to test its state, and the wait below would not end.
    gEngine->ResumeProcess(GetProcess());
    while (GetProcess() != 0)
        gEngine->CallHostRepeated(-1);
}

void VTask::ShowWindows(bool show)
{
    VWindowLayerServices& windows = WindowLayerServices();
    for (int32_t i = 1; i <= Windows().GetCount(); ++i) {
        VObject* window = Windows().GetAt(i);
        // A window that does not answer visible is left alone, even when show is true.
        if (windows.TaskWindowVisible(window))
            windows.ShowTaskWindow(window, show);
    }
}

void VTask::AddWindow(VObject* window)
{
    VTask_Root::AddWindow(window);
    if (window == nullptr || gEngine == nullptr)
        return;
    gEngine->SetWindowProcess(WindowLayerServices().TaskToolboxWindow(window), GetProcess());
}

void VTask::ActivateTaskWindows()
{
    if (gEngine != nullptr)
        gEngine->ActivateProcessWindows(GetProcess());
}

// --- VFloaterTask ---

VFloaterTask::VFloaterTask(VObject* owner)
    : VTask(owner, static_cast<const VString*>(nullptr), kFloaterStackSize, /*hidden=*/true)
{
    // The title is read only now, after the base constructor ran without a name. That is early
    // enough, as Run hands the name to the engine. Without an owner or a title the name stays
    // unset.
    VStr<255> title;
    if (owner != nullptr && WindowLayerServices().TaskWindowTitle(owner, title))
        SetName(title);
    SetSleepTicks(kFloaterSleepTicks);
    SetEventLoop(true);
}
