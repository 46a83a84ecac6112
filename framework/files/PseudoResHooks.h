// What the pseudo resource layer needs of the subsystems above it: the
// resource listeners, the scheduler's yield and delay, and the current
// process. The application shell fills the table at start-up. An unset hook
// does nothing: listeners are not told, a yield or a delay returns at once,
// and the current process is 0.
#pragma once

#include <cstdint>

struct PseudoResHooks {
    // Tells every resource listener (type, id, kind): 1 changed, 2 added, 3 removed.
    void (*notifyResListeners)(uint32_t type, int16_t id, int16_t kind, void* context);
    // Gives up the processor once.
    void (*yieldNow)(void* context);
    // Makes the process sleep for that many ticks.
    void (*delayProcess)(int16_t process, int32_t ticks, void* context);
    int16_t (*currentProcessNumber)(void* context);
    void* context;
};

// Kinds of a resource notice.
constexpr int16_t kResNoticeChanged = 1;
constexpr int16_t kResNoticeAdded = 2;
constexpr int16_t kResNoticeRemoved = 3;

// Replaces the whole table.
void SetPseudoResHooks(const PseudoResHooks& hooks);
const PseudoResHooks& CurrentPseudoResHooks();

// The hooks as calls.
void NotifyResListeners(uint32_t type, int16_t id, int16_t kind);
void PseudoYieldNow();
void PseudoDelayCurrentProcess(int32_t ticks);
