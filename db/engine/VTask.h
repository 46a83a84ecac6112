// The engine bridge's task: a VTask_Root whose process operations go to the
// engine through the host entry point (pause, resume, delay, the window's
// process, a new process for the task's body). Run starts the task's
// process and waits, through a VEngineTaskRunner, until that process has
// run the task's start operation (Body). The process then runs the task's
// loop (EngineTaskProcessMain): the window event loop or the step loop,
// until the state reaches 5, then the finish operation (AtEnd); its number
// is known while it runs and cleared when it ends.
//
// What the event loop asks of the window layer (which window an event
// belongs to, clicks, keys, drawing, the tip window) goes through the
// engine delegate (VEngineDelegate.h); the null one lets events other than
// the null event and the quit event go.
#pragma once

#include "framework/core/VStr.h"
#include "framework/core/VTask_Root.h"

struct TbEventRecord;

// The event kinds the loop treats itself.
constexpr int16_t kTaskQuitEvent = 33;
// A floater task's process: its stack and the sleep of its event wait.
constexpr int32_t kFloaterStackSize = 16000;
constexpr int32_t kFloaterSleepTicks = 10;

class VTask;

class VTask : public VTask_Root {
public:
    // A stack size of 0 means kDefaultTaskStackSize; the name may be null.
    // Records the engine's current process as the task's creator.
    VTask(VObject* owner, const VString* name, int32_t stackSize, bool hidden);
    // The same with the name as a zero-terminated string (may be null).
    VTask(VObject* owner, const char* name, int32_t stackSize, bool hidden);
    // Stores 1 where WatchDeletion points.
    ~VTask() override;

    // The process sleeps for the milliseconds, in ticks (x 6 / 100).
    void Delay(int32_t milliseconds) override;
    void SleepMilliseconds(int32_t milliseconds);
    void Resume() override;
    // Starts the task's process through the engine and waits until that
    // process has run the start operation (a task being started just
    // before is waited for first); false when the engine started none or
    // the task runs already.
    bool Run() override;
    void Pause() override;
    // State 5; unless the task's process is the current one, resumes it and
    // gives up the processor until the process has ended.
    void Quit() override;
    // Shows or hides every window of the task that answers visible.
    void ShowWindows(bool show) override;
    // Also attaches the window's toolbox window to the task's process.
    void AddWindow(VObject* window) override;
    // Brings the windows of the task's process to the front.
    void ActivateTaskWindows();

    // The byte at flag becomes 1 when the task is deleted (null: nobody
    // watches).
    void WatchDeletion(uint8_t* flag) { deletedFlag = flag; }
    void StopWatchingDeletion() { deletedFlag = nullptr; }

    const VString& GetName() const { return taskName; }
    int32_t GetCreatorProcess() const { return creatorProcess; }
    bool IsHidden() const { return hiddenProcess != 0; }

protected:
    void SetName(const VString& name) { taskName.FromString(name); }

private:
    friend void EngineTaskProcessMain();
    void Init(bool hidden);
    // The loops of the task's process, once the start operation has run.
    void EventLoop();
    void StepLoop();
    void HandleEvent(const TbEventRecord& event);

    VStr<255> taskName;
    int32_t creatorProcess = 0;
    uint8_t hiddenProcess = 0;
    uint8_t* deletedFlag = nullptr;
};

// The body of every task's process: takes the task from the runner in
// place, runs its start operation, signals the starter, runs its loop and
// its finish operation (deleting the task when it asks so), and ends the
// process.
void EngineTaskProcessMain();

// A task of a floating window: named after its owner's title, with a
// hidden process, a stack of 16000 bytes and a sleep of 10 ticks in its
// event loop.
class VFloaterTask : public VTask {
public:
    explicit VFloaterTask(VObject* owner);
};
