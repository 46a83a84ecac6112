// What the pseudo resource layer needs of the subsystems above it: the
// resource listeners. The application shell fills the table at start-up. An
// unset hook does nothing: listeners are not told. The layer's yields and
// delays go through the scheduler's table (framework/core/SchedulerHooks.h).
#pragma once

#include <cstdint>

struct PseudoResHooks {
    // Tells every resource listener (type, id, kind): 1 changed, 2 added, 3 removed.
    void (*notifyResListeners)(uint32_t type, int16_t id, int16_t kind, void* context);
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
