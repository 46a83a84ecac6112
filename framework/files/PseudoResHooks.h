// What the pseudo resource layer needs of the subsystems above it: the
// resource listeners, a delegate the web wiring hands in at start-up. The
// null listeners do nothing: listeners are not told. The layer's yields and
// delays go through the scheduler's table (framework/core/SchedulerHooks.h).
#pragma once

#include <cstdint>

// Kinds of a resource notice.
constexpr int16_t kResNoticeChanged = 1;
constexpr int16_t kResNoticeAdded = 2;
constexpr int16_t kResNoticeRemoved = 3;

class PseudoResListeners {
public:
    virtual ~PseudoResListeners() = default;
    // Tells every resource listener (type, id, kind): 1 changed, 2 added, 3 removed.
    virtual void NotifyResListeners(uint32_t type, int16_t id, int16_t kind) = 0;
};
class NullPseudoResListeners final : public PseudoResListeners {
public:
    void NotifyResListeners(uint32_t, int16_t, int16_t) override {}
};
// The listeners must outlive their use; Reset returns to the null ones.
void SetPseudoResListeners(PseudoResListeners& listeners);
void ResetPseudoResListeners();

// The listeners as a call.
void NotifyResListeners(uint32_t type, int16_t id, int16_t kind);
