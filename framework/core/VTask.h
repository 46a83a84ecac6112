// The engine bridge's task: a VTask_Root whose process operations go to the
// engine through the host entry point (pause, resume, delay, the window's
// process, a new process for the task's body). Subclasses do their work in
// Body, which runs in the task's own process; the process number is known
// while that process runs and cleared when it ends.
#pragma once

#include "framework/core/VStr.h"
#include "framework/core/VTask_Root.h"

class VTask : public VTask_Root {
public:
    // A stack size of 0 means kDefaultTaskStackSize; the name may be null.
    // Records the engine's current process as the task's creator.
    VTask(VObject* owner, const VString* name, int32_t stackSize, bool hidden);
    ~VTask() override;

    // The process sleeps for the milliseconds, in ticks (x 6 / 100).
    void Delay(int32_t milliseconds) override;
    void Resume() override;
    // Starts the task's process through the engine and waits until that
    // process has picked the task up (a task started just before is waited
    // for first); false when the engine started none or the task runs.
    bool Run() override;
    void Pause() override;
    // State 5; unless the task's process is the current one, resumes it and
    // gives up the processor until the process has ended.
    void Quit() override;
    // Shows or hides every window of the task that answers visible.
    void ShowWindows(bool show) override;
    // Also attaches the window's toolbox window to the task's process.
    void AddWindow(VObject* window) override;

    const VString& GetName() const { return fName; }
    int32_t GetCreatorProcess() const { return fCreatorProcess; }
    bool IsHidden() const { return fHidden; }

private:
    // The body of the task's process: Body, then AtEnd.
    static void ProcessMain();

    VStr<255> fName;
    int32_t fCreatorProcess = 0;
    bool fHidden = false;
};
