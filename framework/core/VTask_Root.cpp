/*
 * Keeps a task's state, its windows and its waiting messages, and supplies plain defaults for the
 * operations subclasses override. Messages join at the tail and leave from the head, so they come
 * out in the order posted. IdleTick drives the periodic work: once the interval has passed it
 * calls Idle, which reaches the visible windows through the window layer's services, and then
 * AfterIdle. Neither list owns its elements.
 */
#include "framework/core/VTask_Root.h"

#include "framework/core/VChainListOf.h"
#include "framework/core/VMessage.h"
#include "framework/core/VSystem.h"
#include "framework/core/VWindowLayerServices.h"

#include <vector>

namespace {

bool IsVisibleWindow(VObject* window)
{
    return window != nullptr && WindowLayerServices().TaskWindowVisible(window);
}

} // namespace

// --- life ---

VTask_Root::VTask_Root()
    : taskState(kTaskStateDefault)
    , fFlag(1)
{
    Init();
}

VTask_Root::VTask_Root(VObject* owner, int32_t stackSize, uint8_t flag)
    : fOwner(owner)
    , taskState(kTaskStateCreated)
    , fFlag(flag)
    , fStackSize(stackSize)
{
    Init();
}

void VTask_Root::Init()
{
    fWindows = std::make_unique<VChainListPtrOf<VObject*>>();
    fMessages = std::make_unique<VChainListPtrOf<VObject*>>();
    fIdleInterval = VSystem::GetCaretTicks();
    // With 0 here the first IdleTick measures the whole tick count, so it normally idles at once.
    fLastIdle = 0;
}

VTask_Root::~VTask_Root()
{
    // A list's destructor leaves its elements alive.
    fWindows.reset();
    fMessages.reset();
}

// --- defaults of the virtual operations ---

void VTask_Root::Quit()
{
    taskState = kTaskStateQuit;
}

int32_t VTask_Root::GetStackSize() const
{
    return fStackSize;
}

int32_t VTask_Root::HandleMessage(VMessage* message)
{
    return 0;
}

bool VTask_Root::Hook14(VObject* object, int32_t value)
{
    return false;
}

void VTask_Root::PostMessage(VMessage* message)
{
    if (message != nullptr)
        fMessages->AddTail(message);
}

bool VTask_Root::CallHook14(VObject* object, int32_t value, int32_t extra)
{
    return Hook14(object, value);
}

int32_t VTask_Root::GetState() const
{
    return taskState;
}

void VTask_Root::ShowWindows(bool show)
{
}

void VTask_Root::Body()
{
}

bool VTask_Root::Hook20()
{
    return false;
}

bool VTask_Root::AfterIdle()
{
    return false;
}

void VTask_Root::AtEnd()
{
}

void VTask_Root::AddWindow(VObject* window)
{
    if (window != nullptr)
        fWindows->AddTail(window);
}

void VTask_Root::RemoveWindow(VObject* window)
{
    fWindows->Remove(window, /*keep=*/true);
}

void VTask_Root::Idle()
{
    // A window's idle call may remove it from the task: walk a snapshot.
    std::vector<VObject*> snapshot;
    for (int32_t i = 1; i <= fWindows->GetCount(); ++i)
        snapshot.push_back(fWindows->GetAt(i));
    for (VObject* window : snapshot) {
        // Membership is tested first, by pointer alone, because an earlier window's idle call may
        // have removed and destroyed this one.
        if (fWindows->IndexOf(window) > 0 && IsVisibleWindow(window))
            WindowLayerServices().TaskWindowIdle(window, 0);
    }
}

// --- messages and idling ---

VMessage* VTask_Root::PopMessage()
{
    if (fMessages->IsEmpty())
        return nullptr;
    VObject* first = fMessages->GetFirst();
    // Keeping the element leaves the message alive for the caller.
    fMessages->RemoveAt(1, /*keep=*/true);
    return static_cast<VMessage*>(first);
}

bool VTask_Root::IdleTick()
{
    const uint32_t now = VSystem::GetTicks();
    // The difference is taken in whichever direction is positive. If the tick count falls from 100
    // to 5 the result is 95, not a huge unsigned value.
    const uint32_t elapsed = now >= fLastIdle ? now - fLastIdle : fLastIdle - now;
    // The interval must be exceeded: at 30, an elapsed 30 does nothing and 31 idles.
    if (elapsed <= fIdleInterval)
        return false;
    // Stamped before Idle, so a nested IdleTick from a window's idle call does not start another
    // round straight away.
    fLastIdle = now;
    Idle();
    AfterIdle();
    return true;
}

int32_t VTask_Root::CountWindows() const
{
    return fWindows->GetCount();
}

int32_t VTask_Root::CountMessages() const
{
    return fMessages->GetCount();
}

bool VTask_Root::HasWindow(VObject* window) const
{
    return fWindows->IndexOf(window) > 0;
}
