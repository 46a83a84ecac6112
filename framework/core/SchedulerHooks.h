// The one table through which the layers below the application shell reach
// the process scheduler: the current and the front process, yielding, the
// time-slice check, delays, wait flags, a process's state and the busy flag.
// The shell registers it at start-up (RegisterSchedulerHooks). Unset, the
// program is a single process: the current and the front process are both
// kSchedulerDefaultProcess, a yield, a time-slice check or a delay returns at
// once, no wait flag is kept, no other process exists and the scheduler is
// never busy. Each entry has its default beside it.
//
// It stays a table of routines rather than a delegate: its callers are the
// foundation's free routines (pseudo resource files, the server message
// queue, folders, the painting layer, handle helpers) and the layers below
// the process layer, which hold no service object the composition root
// could hand a delegate to.
#pragma once

#include <cstdint>

// The process of a program without the scheduler.
constexpr int16_t kSchedulerDefaultProcess = 1;

struct SchedulerHooks {
    // The running process; 0 on the scheduler's own (main) fiber.
    // Unset: kSchedulerDefaultProcess.
    int16_t (*currentProcess)(void* context) = nullptr;
    // The process whose windows are in front. Unset: kSchedulerDefaultProcess.
    int16_t (*frontProcess)(void* context) = nullptr;
    // Gives the other processes a turn (a step of the scheduler when called
    // on the main fiber). Unset: returns at once.
    void (*yieldNow)(void* context) = nullptr;
    // Yields once the running process's time slice is used up. Unset: nothing.
    void (*checkTimeSlice)(void* context) = nullptr;
    // Keeps the process from running for that many ticks (it still runs
    // early for a matching event or a wait flag). Unset: nothing.
    void (*delayProcess)(int16_t process, int32_t ticks, void* context) = nullptr;
    // Registers a 16-bit wake flag for the current process (null removes
    // it): while registered, the process runs again once the flag reads 0.
    // Unset: nothing.
    void (*setProcessWaitFlag)(int16_t* flag, void* context) = nullptr;
    // Whether the process exists; then whether it has ended and whether it
    // carries the scheduler's active (in-use) mark. Unset: no process exists.
    bool (*processState)(int16_t process, bool* ended, bool* activeMark, void* context) = nullptr;
    // Whether the scheduler is inside one of its own steps and must not be
    // interrupted. Unset: false.
    bool (*isBusy)(void* context) = nullptr;
    void* context = nullptr;
};

// Replaces the whole table; {} restores the single-process answers.
void SetSchedulerHooks(const SchedulerHooks& hooks);
const SchedulerHooks& CurrentSchedulerHooks();

// The table's entries as calls, with the defaults above.
int16_t SchedulerCurrentProcess();
int16_t SchedulerFrontProcess();
void SchedulerYieldNow();
// The time-slice check sits before every interpreted line, so its common
// answer (the slice goes on) must cost no call and no clock reading: the
// scheduler lets a running process take that many checks before the next
// one asks it (and reads the clock). At 1 or below, every check asks; the
// scheduler sets it back to 1 at every switch between processes.
extern int32_t gSchedulerChecksBeforeClock;
void SchedulerCheckTimeSliceNow();
inline void SchedulerCheckTimeSlice()
{
    if (gSchedulerChecksBeforeClock > 1) {
        --gSchedulerChecksBeforeClock;
        return;
    }
    SchedulerCheckTimeSliceNow();
}
void SchedulerDelayProcess(int16_t process, int32_t ticks);
void SchedulerDelayCurrentProcess(int32_t ticks);
void SchedulerSetProcessWaitFlag(int16_t* flag);
bool SchedulerProcessState(int16_t process, bool* ended, bool* activeMark);
bool SchedulerIsBusy();
// Whether a yield can let another process run (a scheduler is registered).
bool SchedulerCanYield();
// The turns that long walks of the file layer give the rest of the program:
// count >= 1 makes that many time-slice checks, below 1 one yield.
void SchedulerTakeTurns(int32_t count);
