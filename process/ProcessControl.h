// The operations by process number through which the rest of the client
// asks about processes and steers them: state, pause and resume, delays and
// waits, hiding, busy counts, the active and the default process. Every
// operation checks the number first (1..count); the queries answer 0, null,
// false, -100 or -1 for a bad one. None of them switches fibers: the waits
// only set a field and leave the yielding to the caller.
#pragma once

#include <cstdint>

class VKQEvent;
class taskuser;

// What EnterWindowProcessContext saves for LeaveWindowProcessContext.
struct WindowProcessContextSave {
    taskuser* context = nullptr;
    int16_t toolboxError = 0;
    int16_t process = 0;
};

// Answers of GetProcessState.
constexpr int16_t kProcessStateInvalid = -100;
constexpr int16_t kProcessStateFree = -1;
constexpr int16_t kProcessStateRunning = 0;
constexpr int16_t kProcessStateDelayed = 1;
constexpr int16_t kProcessStateWaitingForEvent = 2;
constexpr int16_t kProcessStateWaitingForIo = 3;
constexpr int16_t kProcessStateWaitingOnFlag = 4;
constexpr int16_t kProcessStatePaused = 5;
constexpr int16_t kProcessStateHidden = 6;
// HideProcess: the process shows a dialog.
constexpr int16_t kErrProcessShowsDialog = -9948;
// GetProcessTime's modes that read the recent time without resetting it,
// and that read nothing more.
constexpr int32_t kProcessTimeKeepRecent = -2;
constexpr int32_t kProcessTimeTotalOnly = -1;
// The application event that tells process 1 the default process changed.
constexpr uint32_t kDefaultProcessChangedMessage = 0x43485442;   // 'CHTB'

// --- queries ---
int16_t GetProcessState(int16_t n);
bool IsProcessHidden(int16_t n);
uint32_t GetProcessTime(int16_t n, int32_t* mode);
uint32_t GetProcessDelayStart(int16_t n);
int16_t GetProcessPriorityClass(int16_t n);
taskuser* GetProcessContext(int16_t n);
uint32_t GetProcessUniqueId(int16_t n);
int32_t GetProcessKind(int16_t n);
VKQEvent* GetCurrentProcessEvent();
// The current internal-dialog record of process n's context; null for a
// free slot or an ended context.
void* GetProcessDialogRecord(int16_t n);
bool IsProcessInCallIn(int16_t n);
int16_t GetActiveProcess();
// 0 no button, 1 the primary, 2 the secondary, 3 both (the display layer
// delivers them as the user's settings map them).
int16_t MouseButtonState();
// The click flags: set together while a click made with the secondary
// button is handled, cleared by the input form after it; index 0 is the
// contextual-click flag, 1 the right-click flag.
extern uint8_t ContextualClickFlags[2];
void SetContextualClickFlags(bool on);
int16_t GetDefaultProcess(bool recompute);

// --- control ---
void PauseProcess(int16_t n);
// n > 0: unpaused and its delay ended; n < 0: process -n unpaused only.
void ResumeProcess(int16_t n);
void DelayProcess(int16_t n, int32_t ticks);
void SetProcessIoWait(const int32_t* status);
void SetProcessWaitFlag(const int16_t* flag);
// Stores value into the wait flag of a process in use whose flag is
// expected (any flag when expected is null); false for a free slot or
// another flag.
bool SignalProcessWaitFlag(int16_t n, int16_t value, const int16_t* expected);
void ClearProcessWaitFlag(int16_t n);
void AdjustProcessBusyCount(int16_t n, bool decrement);
void AdjustEventPollSuspend(bool decrement);
// Sets or clears the alert-shown flag of a context (0: the current one)
// and keeps AlertingProcessCount equal to the contexts with the flag.
int16_t SetProcessAlertFlag(int16_t contextNumber, bool on);
// Hides every window of process n (not for 0 or 1); LastToolboxError is
// kErrProcessShowsDialog, with nothing hidden, when one is a dialog.
void HideProcess(int16_t n);
// Shows the windows of process n that are not kept hidden.
void ShowProcess(int16_t n);
void ClearProcessErrors(int16_t n);
void SetActiveProcess(int16_t n);
void SetDefaultProcess(int16_t n);
int16_t RecomputeDefaultProcess();
// Told after the default (front) process changed, with its number: the
// shell shows that process's menu bar. The null listener tells nobody.
class DefaultProcessListener {
public:
    virtual ~DefaultProcessListener() = default;
    virtual void DefaultProcessChanged(int16_t process) = 0;
};
class NullDefaultProcessListener final : public DefaultProcessListener {
public:
    void DefaultProcessChanged(int16_t) override {}
};
// The listener must outlive its use; Reset returns to the null one.
void SetDefaultProcessListener(DefaultProcessListener& listener);
void ResetDefaultProcessListener();
// A process was disposed of: the listener hears of the default process
// as it is now (its bar may have to go).
void NoteDefaultProcessAfterDisposal();
// Draws a window in its owner's context: Enter saves the current process
// and its globals and loads those of the window's process; Leave writes
// them back to that process and restores the saved ones.
void EnterWindowProcessContext(WindowProcessContextSave* save, void* window);
void LeaveWindowProcessContext(const WindowProcessContextSave* save);

// --- between the scheduler's units ---
void ResetProcessControl();
// Clears the active and the default process when they are n.
void ForgetProcessInControl(int16_t n);
