/*
 * Runs a task as a process of the engine. Run puts the task in a single shared slot and asks for a
 * process on ProcessMain, which takes no argument and so fetches the task from that slot, empties
 * it and calls Body and AtEnd. A nonzero process number marks a task as started: Run refuses such
 * a task, and Quit waits for the number to return to 0. Both waits are loops that keep calling the
 * host.
 */
#include "framework/core/VTask.h"

#include "framework/core/VChainListOf.h"
#include "framework/core/VEngine.h"

namespace {

// The task whose process has been asked for and has not picked it up yet.
VTask* sStartingTask = nullptr;

bool HasHost()
{
    return gEngine != nullptr && gEngine->HostEntryPoint() != nullptr;
}

} // namespace

VTask::VTask(VObject* owner, const VString* name, int32_t stackSize, bool hidden)
    : VTask_Root(owner, stackSize != 0 ? stackSize : kDefaultTaskStackSize, /*flag=*/1)
    , fHidden(hidden)
{
    if (name != nullptr)
        fName.FromString(*name);
    if (gEngine != nullptr)
        fCreatorProcess = gEngine->GetCurrentProcess();
}

VTask::~VTask()
{
    // Empties the slot so that a process starting late finds null and returns instead of using a
    // destroyed task.
    if (sStartingTask == this)
        sStartingTask = nullptr;
}

void VTask::Delay(int32_t milliseconds)
{
    // 1000 milliseconds become 60 ticks, and anything under 17 becomes 0. The product is formed in
    // 64 bits because long delays would overflow 32.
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
    if (!HasHost() || GetProcess() != 0 || sStartingTask == this)
        return false;
    // One task starts at a time: wait until the one before has been picked up.
    while (sStartingTask != nullptr)
        gEngine->CallHostRepeated(-1);
    sStartingTask = this;
    const int32_t process = gEngine->NewProcess(ProcessMain, fName, GetStackSize(), fHidden);
    if (process == 0) {
        if (sStartingTask == this)
            sStartingTask = nullptr;
        return false;
    }
    // If the slot is already empty, the process has picked the task up and may even have ended.
    // Storing the number then could make a finished task look as if it were running.
    if (sStartingTask == this) {
        // The engine runs the process later: it has its number from now on.
        SetProcess(process);
        while (sStartingTask == this)
            gEngine->CallHostRepeated(-1);
    }
    return true;
}

void VTask::ProcessMain()
{
    VTask* task = sStartingTask;
    // Emptied before Body runs, which ends the wait in Run and lets Body start other tasks.
    sStartingTask = nullptr;
    if (task == nullptr)
        return;
    if (gEngine != nullptr)
        task->SetProcess(gEngine->GetCurrentProcess());
    task->Body();
    task->AtEnd();
    // Must stay the last step, as it ends the wait in Quit.
    task->SetProcess(0);
}

void VTask::Quit()
{
    VTask_Root::Quit();
    // A task that quits from its own process must not wait here, since the number it waits for is
    // cleared only after Body returns.
    if (!HasHost() || GetProcess() == 0 || GetProcess() == gEngine->GetCurrentProcess())
        return;
    gEngine->ResumeProcess(GetProcess());
    while (GetProcess() != 0)
        gEngine->CallHostRepeated(-1);
}

void VTask::ShowWindows(bool show)
{
    const VTaskWindowHooks& hooks = TaskWindowHooks();
    if (hooks.isVisible == nullptr || hooks.show == nullptr)
        return;
    for (int32_t i = 1; i <= Windows().GetCount(); ++i) {
        VObject* window = Windows().GetAt(i);
        if (hooks.isVisible(window, hooks.context))
            hooks.show(window, show, hooks.context);
    }
}

void VTask::AddWindow(VObject* window)
{
    VTask_Root::AddWindow(window);
    if (window == nullptr || gEngine == nullptr)
        return;
    const VTaskWindowHooks& hooks = TaskWindowHooks();
    void* toolboxWindow = hooks.toolboxWindow != nullptr ? hooks.toolboxWindow(window, hooks.context) : nullptr;
    gEngine->SetWindowProcess(toolboxWindow, GetProcess());
}
