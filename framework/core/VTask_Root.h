// The framework's handle on a piece of work that runs in a language process
// of its own: the task's windows, the messages posted to it (taken in the
// order they were posted), its state, its process and the pacing of its idle
// calls. The process operations are the engine bridge's (VTask); this base
// keeps the lists and the defaults. The lists never own what they hold:
// windows and messages outlive their membership.
//
// The windows are the window layer's objects, known here as VObject
// pointers; what the task asks of them (visible?, idle, show or hide, the
// toolbox window) goes through the window layer's services
// (framework/core/VWindowLayerServices.h). Without them no window counts as
// visible, so idling and showing touch none.
#pragma once

#include "framework/core/VObject.h"

#include <memory>

template <typename T>
class VChainListPtrOf;
class VMessage;
class VString;


// Task states.
constexpr int32_t kTaskStateCreated = 0;
constexpr int32_t kTaskStateDefault = 2;
constexpr int32_t kTaskStateQuit = 5;

class VTask_Root : public VObject {
public:
    // State 2, no owner, stack size 0, flag 1.
    VTask_Root();
    // State 0.
    VTask_Root(VObject* owner, int32_t stackSize, uint8_t flag);
    // Destroys both lists without deleting their elements.
    ~VTask_Root() override;

    VTask_Root(const VTask_Root&) = delete;
    VTask_Root& operator=(const VTask_Root&) = delete;

    // --- the process (the engine bridge's task implements these) ---
    virtual void Delay(int32_t milliseconds) = 0;
    virtual void Resume() = 0;
    // Creates and runs the task's process; true when it runs.
    virtual bool Run() = 0;
    virtual void Pause() = 0;
    // Asks the task to end: state 5.
    virtual void Quit();
    virtual int32_t GetStackSize() const;
    virtual int32_t HandleMessage(VMessage* message);
    virtual bool Hook14(VObject* object, int32_t value);
    // Appends to the message list; the message stays the sender's.
    virtual void PostMessage(VMessage* message);
    virtual bool CallHook14(VObject* object, int32_t value, int32_t extra);
    virtual int32_t GetState() const;
    virtual void ShowWindows(bool show);
    // The task's work, run in its process.
    virtual void Body();
    virtual bool Hook20();
    virtual bool AfterIdle();
    virtual void AtEnd();
    virtual void AddWindow(VObject* window);
    virtual void RemoveWindow(VObject* window);
    // The idle call (argument 0) to every visible window of the task.
    virtual void Idle();

    // The first posted message, removed from the list; null when none.
    VMessage* PopMessage();
    // When more ticks than the idle interval have passed since the last
    // idle pass (in whichever direction the difference is not negative):
    // records the ticks, runs Idle and AfterIdle, answers true.
    bool IdleTick();

    VObject* GetOwner() const { return fOwner; }
    int32_t GetProcess() const { return taskProcess; }
    uint8_t GetFlag() const { return fFlag; }
    int32_t CountWindows() const;
    int32_t CountMessages() const;
    bool HasWindow(VObject* window) const;
    uint32_t GetIdleInterval() const { return fIdleInterval; }
    // The sleep time of the task's event wait, in ticks.
    int32_t GetSleepTicks() const { return sleepTicks; }
    // The task runs the window event loop (otherwise the step loop).
    bool RunsEventLoop() const { return eventLoop != 0; }
    // The task is deleted once its process has finished.
    bool DeletesWhenDone() const { return deleteWhenDone != 0; }

protected:
    void SetState(int32_t state) { taskState = state; }
    void SetProcess(int32_t process) { taskProcess = process; }
    void SetSleepTicks(int32_t ticks) { sleepTicks = ticks; }
    void SetEventLoop(bool on) { eventLoop = on ? 1 : 0; }
    void SetDeleteWhenDone(bool on) { deleteWhenDone = on ? 1 : 0; }
    VChainListPtrOf<VObject*>& Windows() const { return *fWindows; }

private:
    void Init();

    std::unique_ptr<VChainListPtrOf<VObject*>> fWindows;
    VObject* fOwner = nullptr;
    std::unique_ptr<VChainListPtrOf<VObject*>> fMessages;
    int32_t taskState = kTaskStateCreated;
    int32_t taskProcess = 0;
    uint8_t fFlag = 0;
    int32_t fStackSize = 0;
    uint32_t fLastIdle = 0;
    uint32_t fIdleInterval = 0;
    int32_t sleepTicks = 0;
    uint8_t eventLoop = 0;
    uint8_t deleteWhenDone = 0;
};
