// The focus manager: the focus messages of a window's frames, the Tab cycle,
// activation and the notification of focus listeners. When the focus moves,
// the listeners are told first, then the old frame loses the focus, then
// the new one gains it; the manager's own record changes before the frames
// are called so that their messages back do not tell the listeners twice.
#include "framework/ui/VFocusMgr.h"

#include "framework/ui/FrameMessages.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"

namespace {

// Set by Activate and by the gained-focus message, cleared by Deactivate and by the destructor, so
// it does not outlive the manager it points to.
VFocusMgr* gCurrentFocusMgr = nullptr;
NullFocusWindowPorts gNullPorts;
// Points to the null ports rather than to nothing, so the callers need no null test.
FocusWindowPorts* gPorts = &gNullPorts;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kPortsSlotListed = (RegisterDelegateSlot("FocusWindowPorts",
    [](const void*) { return gPorts != &gNullPorts; }, nullptr), true);

// Makes the frame's window port current, clipped to its port rectangle,
// for the life of the guard, when it is not current already.
class WindowPortGuard {
public:
    // A null port, or one that is already current, leaves fChanged false, and the destructor then
    // restores nothing.
    explicit WindowPortGuard(VFrame& frame)
    {
        GrafPtr port = gPorts->WindowPort(frame);
        if (port == nullptr || port == TbGetPort())
            return;
        fSaved = TbGetPort();
        fChanged = true;
        TbSetPort(port);
        // The clip belongs to the current port, so the port has to be switched first.
        TbClipRect(port->portRect);
    }
    ~WindowPortGuard()
    {
        if (fChanged)
            TbSetPort(fSaved);
    }
    WindowPortGuard(const WindowPortGuard&) = delete;
    WindowPortGuard& operator=(const WindowPortGuard&) = delete;

private:
    GrafPtr fSaved = nullptr;
    bool fChanged = false;
};

// Leaves a message's answer at the address that its data carries. Zero means no place was given
// and nothing is written; T must be the exact type the sender keeps there.
template <typename T>
void Store(intptr_t data, T value)
{
    if (data != 0)
        *reinterpret_cast<T*>(data) = value;
}

} // namespace

void SetFocusWindowPorts(FocusWindowPorts& ports)
{
    gPorts = &ports;
}

void ResetFocusWindowPorts()
{
    gPorts = &gNullPorts;
}

FocusWindowPorts& CurrentFocusWindowPorts()
{
    return *gPorts;
}

VFocusMgr::VFocusMgr(VFrame* owner)
    : fOwner(owner)
{
    fCycle.SetUnique(true);
    fListeners.SetUnique(true);
    fPendingRemovals.SetUnique(true);
}

VFocusMgr::~VFocusMgr()
{
    // Another manager may have become current since, and that one must stay.
    if (gCurrentFocusMgr == this)
        gCurrentFocusMgr = nullptr;
}

VFocusMgr* VFocusMgr::GetCurrent()
{
    return gCurrentFocusMgr;
}

// The meaning of data depends on the code: an address to fill, a yes/no flag or a manager to merge
// from. Apart from an unknown code, false comes only from a focus request that was not carried
// out; a null sender is otherwise ignored and answered true.
bool VFocusMgr::HandleMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kFrameMsgGetFocusManager:
        Store<VFocusMgr*>(data, this);
        return true;
    case kFrameMsgMergeFocusManager:
        if (data != 0)
            MergeFrom(*reinterpret_cast<VFocusMgr*>(data));
        return true;
    case kFrameMsgShareFocusManager:
        // Nonzero data adds a sharer and zero takes one away: from the initial 1, a share gives 2
        // and the matching release gives 1 again. The count is only kept and reported; reaching 0
        // triggers nothing here.
        fShareCount += data != 0 ? 1 : -1;
        return true;
    case kFrameMsgGetFocusShareCount:
        Store<int32_t>(data, fShareCount);
        return true;
    case kFrameMsgSetActive:
        if (sender != nullptr) {
            if (data != 0)
                fCycle.AddTail(sender);
            else
                fCycle.Remove(sender, true);
        }
        return true;
    case kFrameMsgListenToFocus:
        if (sender != nullptr) {
            if (data != 0) {
                // A listener may leave and come back during one notification. Its waiting removal
                // has to be cancelled, or the end of the notification would drop it again.
                fPendingRemovals.Remove(sender, true);
                fListeners.AddTail(sender);
            } else {
                RemoveListener(sender);
            }
        }
        return true;
    case kFrameMsgMakeDefault:
        fDefault = sender;
        return true;
    case kFrameMsgGetDefaultFrame:
        Store<VFrame*>(data, fDefault);
        return true;
    case kFrameMsgRequestFocus:
        // The frame that already holds the focus also gets false, as nothing moves.
        if (sender == nullptr || sender == fFocused)
            return false;
        // Asked before the listeners hear anything, so a refusal leaves the focus and its record
        // as they were.
        if (fFocused != nullptr && !fFocused->CanLoseFocus())
            return false;
        MoveFocus(sender);
        return true;
    case kFrameMsgGetFocusedFrame:
        Store<VFrame*>(data, fFocused);
        return true;
    case kFrameMsgGainedFocus:
        if (sender == nullptr)
            return true;
        // Applies when a frame took the focus without MoveFocus, which records the new frame
        // beforehand and so skips this block. With A focused and B reporting, the listeners hear A
        // to B, B is recorded, and A's own lost-focus message then no longer matches fFocused.
        if (fFocused != nullptr && fFocused != sender) {
            VFrame* old = fFocused;
            NotifyFocusChange(old, sender);
            fFocused = sender;
            old->LoseFocus(sender);
        }
        gCurrentFocusMgr = this;
        fFocused = sender;
        return true;
    case kFrameMsgLostFocus:
        if (sender != nullptr && sender == fFocused) {
            NotifyFocusChange(sender, nullptr);
            // A listener may have moved the focus during the call; the newer holder is then kept.
            if (fFocused == sender)
                fFocused = nullptr;
        }
        return true;
    case kFrameMsgRemoving:
        if (sender == nullptr)
            return true;
        // The frame may be in its destructor, so it is neither asked whether it can lose the focus
        // nor told that it did; only the listeners hear of it.
        if (sender == fFocused) {
            NotifyFocusChange(sender, nullptr);
            if (fFocused == sender)
                fFocused = nullptr;
        }
        if (fDefault == sender)
            fDefault = nullptr;
        fCycle.Remove(sender, true);
        RemoveListener(sender);
        return true;
    default:
        return false;
    }
}

void VFocusMgr::RemoveListener(VFrame* frame)
{
    // Taking an entry out during the walk would shift the rest: with A, B, C and the walk at 1,
    // removing A puts B at 1, the walk goes on at 2 with C, and B is missed. The entry therefore
    // stays and is queued. Positions are 1-based, so only a listed frame is queued.
    if (fNotifying > 0) {
        if (fListeners.IndexOf(frame) > 0)
            fPendingRemovals.AddTail(frame);
    } else {
        fListeners.Remove(frame, true);
    }
}

// Takes over the Tab cycle and the listeners, appended after this manager's own: A, B merged with
// C, D cycles as A, B, C, D. The focused frame, default frame and share count of both managers
// stay as they are.
void VFocusMgr::MergeFrom(VFocusMgr& other)
{
    // Merging a manager with itself would end by emptying its own listener list.
    if (&other == this)
        return;
    while (other.fCycle.GetCount() > 0) {
        VFrame* frame = other.fCycle.GetFirst();
        fCycle.AddTail(frame);
        other.fCycle.RemoveAt(1, true);
    }
    // Listeners waiting for removal in the other manager are not carried over.
    for (int32_t index = 1; index <= other.fListeners.GetCount(); ++index) {
        VFrame* frame = other.fListeners.GetAt(index);
        if (other.fPendingRemovals.IndexOf(frame) <= 0)
            fListeners.AddTail(frame);
    }
    if (other.fNotifying > 0) {
        // The other manager is walking its listener list: empty it afterwards.
        for (int32_t index = 1; index <= other.fListeners.GetCount(); ++index)
            other.fPendingRemovals.AddTail(other.fListeners.GetAt(index));
    } else {
        other.fListeners.RemoveAll(true);
    }
}

// Can nest: a listener that moves the focus starts an inner notification. The inner one brings
// fNotifying back to 1, not 0, so the waiting removals are left for the outer walk, which still
// relies on its positions.
void VFocusMgr::NotifyFocusChange(VFrame* oldFocus, VFrame* newFocus)
{
    if (fListeners.GetCount() > 0) {
        ++fNotifying;
        // By index: listeners added meanwhile are told too; none is taken
        // out of the list while the walk runs.
        for (int32_t index = 1; index <= fListeners.GetCount(); ++index) {
            VFrame* listener = fListeners.GetAt(index);
            // A listener waiting for removal may already be destroyed, so it is looked up by
            // address and not called.
            if (listener != nullptr && fPendingRemovals.IndexOf(listener) <= 0)
                listener->OnFocusChanged(oldFocus, newFocus);
        }
        --fNotifying;
    }
    if (fNotifying == 0) {
        while (fPendingRemovals.GetCount() > 0) {
            VFrame* frame = fPendingRemovals.GetFirst();
            fPendingRemovals.RemoveAt(1, true);
            fListeners.Remove(frame, true);
        }
    }
}

// Does not ask the old frame whether it can lose the focus; callers must do so first, as the focus
// request and FocusNext do. A null new frame leaves nothing focused.
void VFocusMgr::MoveFocus(VFrame* newFocus)
{
    VFrame* old = fFocused;
    NotifyFocusChange(old, newFocus);
    // Cleared before the old frame is told, so that its lost-focus message
    // does not tell the listeners a second time.
    fFocused = nullptr;
    if (old != nullptr)
        old->LoseFocus(newFocus);
    if (newFocus != nullptr) {
        fFocused = newFocus;
        newFocus->GainFocus();
    }
}

void VFocusMgr::DropFocus()
{
    if (fFocused == nullptr)
        return;
    VFrame* old = fFocused;
    NotifyFocusChange(old, nullptr);
    // If a listener moved the focus on, the old frame has already been dealt with and must not
    // lose it a second time.
    if (fFocused != old)
        return;
    fFocused = nullptr;
    old->LoseFocus(nullptr);
}

void VFocusMgr::Activate()
{
    gCurrentFocusMgr = this;
    if (fFocused != nullptr || fDefault == nullptr)
        return;
    VFrame* frame = fDefault;
    NotifyFocusChange(nullptr, frame);
    // The listeners may have focused another frame, or the default frame may have been removed,
    // which clears fDefault. Both are checked before the pointer is used. fFocused is left to the
    // gained-focus message.
    if (fFocused == nullptr && fDefault == frame)
        frame->GainFocus();
}

void VFocusMgr::Deactivate()
{
    // Cleared before the focus is dropped, so listeners asking for the current manager no longer
    // get this one.
    if (gCurrentFocusMgr == this)
        gCurrentFocusMgr = nullptr;
    DropFocus();
}

// Unlike Activate, this does not make the manager current. An existing default frame ends the
// search even when it does not take the focus; the cycle is tried only without a default.
void VFocusMgr::RestoreFocus()
{
    if (fFocused != nullptr)
        return;
    if (fDefault != nullptr) {
        VFrame* frame = fDefault;
        NotifyFocusChange(nullptr, frame);
        if (fFocused == nullptr && fDefault == frame)
            frame->GainFocus();
        return;
    }
    FocusNext(false);
}

// With four frames and the third focused, 4 is tried first, then 1, 2, 3 and 4. The second pass
// can thus come back to the focused frame itself. With nothing focused, or a focused frame outside
// the cycle, the first pass is skipped.
VFrame* VFocusMgr::FindNext() const
{
    const int32_t count = fCycle.GetCount();
    const int32_t at = fFocused != nullptr ? fCycle.IndexOf(fFocused) : 0;
    for (int32_t index = at + 1; at > 0 && index <= count; ++index) {
        VFrame* frame = fCycle.GetAt(index);
        if (frame != nullptr && frame->IsActiveAndShown())
            return frame;
    }
    for (int32_t index = 1; index <= count; ++index) {
        VFrame* frame = fCycle.GetAt(index);
        if (frame != nullptr && frame->IsActiveAndShown())
            return frame;
    }
    return nullptr;
}

void VFocusMgr::FocusNext(bool backward)
{
    if (fFocused != nullptr) {
        if (!fFocused->CanLoseFocus())
            return;
        // A focused frame with a manager of its own keeps the Tab movement inside that manager.
        VFocusMgr* inner = fFocused->GetFocusManager();
        if (inner != nullptr && inner != this) {
            inner->FocusNext(backward);
            return;
        }
    }
    VFrame* next = FindNext();
    // A null result takes the focus away altogether, since no frame of the cycle is active and
    // shown; getting the same frame back changes nothing.
    if (next != fFocused)
        MoveFocus(next);
}

bool VFocusMgr::CanFocusLeave() const
{
    return fFocused == nullptr || fFocused->CanLoseFocus();
}

int16_t VFocusMgr::HandleKey(const VKeySwitch& key, bool cycleInside)
{
    if (fFocused != nullptr) {
        int16_t answer = kKeyNotHandled;
        {
            // The inner block ends the guard before Tab is handled, so the former port is current
            // again when the focus moves.
            WindowPortGuard port(*fFocused);
            answer = VFrame::DoKeyChain(fFocused, key);
        }
        if (answer != kKeyNotHandled)
            return answer;
    }
    if (key.GetKeyNumber() != kFocusTabKey)
        return kKeyNotHandled;
    if (cycleInside) {
        // Read after the key chain, which may itself have moved the focus.
        VFrame* before = fFocused;
        FocusNext(key.IsShiftDown());
        return fFocused != before ? kFocusKeyHandled : kKeyNotHandled;
    }
    if (!CanFocusLeave())
        return kKeyNotHandled;
    // The focus is given up before the caller is told where to take it: Tab answers 2, Shift-Tab
    // 3.
    Deactivate();
    return key.IsShiftDown() ? kFocusKeyLeaveBackward : kFocusKeyLeaveForward;
}

void VFocusMgr::IdleFocused()
{
    if (fFocused != nullptr)
        fFocused->Idle();
}

void VFocusMgr::UpdateFocused()
{
    if (fFocused == nullptr)
        return;
    // Drawing goes to the current port, so the frame's window port is put in place for the update;
    // idling does without it.
    WindowPortGuard port(*fFocused);
    fFocused->FocusedUpdate();
}
