// VFocusMgr: the keyboard focus of one window or dockable plug-in view: the
// frame holding the focus, the Tab cycle of active frames, the default frame
// and the frames that listen to focus changes. Frames reach it only through
// the focus messages that climb their parent chain; the frame at the top
// hands them to HandleMessage. It lists frames without owning them; a frame
// leaves every list through message -999. Listener removals made while the
// listeners are being told wait until the notification has ended.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"

#include <cstdint>

class VFrame;
class VKeySwitch;
struct TbPortRecord;

// Answers of HandleKey beyond those of the frames' key chain.
constexpr int16_t kFocusKeyHandled = 0;
constexpr int16_t kFocusKeyLeaveForward = 2;
constexpr int16_t kFocusKeyLeaveBackward = 3;

// The key number of Tab.
constexpr int16_t kFocusTabKey = 9;

// How the manager reaches the port of a frame's window, once the window
// layer hands in its answer. The null one (and a null answer): keys and
// updates go to the focused frame without changing the current port.
class FocusWindowPorts {
public:
    virtual ~FocusWindowPorts() = default;
    virtual TbPortRecord* WindowPort(VFrame& frame) = 0;
};
class NullFocusWindowPorts final : public FocusWindowPorts {
public:
    TbPortRecord* WindowPort(VFrame&) override { return nullptr; }
};
// The answer must outlive its use; Reset returns to the null one.
void SetFocusWindowPorts(FocusWindowPorts& ports);
void ResetFocusWindowPorts();
FocusWindowPorts& CurrentFocusWindowPorts();

class VFocusMgr : public VObject {
public:
    // Share count 1, nothing focused, every list empty.
    explicit VFocusMgr(VFrame* owner);
    // Clears the current manager when it is this one.
    ~VFocusMgr() override;

    VFocusMgr(const VFocusMgr&) = delete;
    VFocusMgr& operator=(const VFocusMgr&) = delete;

    // The focus messages -2000 to -1989 and -999 (FrameMessages.h); false
    // for every other code. For -1999 the data is the manager to merge from.
    bool HandleMessage(VFrame* sender, int32_t code, intptr_t data);

    // The window gained the focus: this manager becomes current and, when
    // nothing is focused, the default frame gets the focus.
    void Activate();
    // The window lost the focus or closes: the focused frame loses it.
    void Deactivate();
    // The next active and shown frame of the cycle after the focused one,
    // wrapping to the start; always forward (backward is not used).
    void FocusNext(bool backward);
    // The focused frame's key chain first; then Tab moves the focus (cycle
    // inside) or asks the caller to move it out of this manager (2 forward,
    // 3 backward). kKeyNotHandled when nothing handled the key.
    int16_t HandleKey(const VKeySwitch& key, bool cycleInside);
    // A resumed window: the default frame, else the next frame, when
    // nothing is focused.
    void RestoreFocus();
    // Nothing is focused or the focused frame accepts to lose the focus.
    bool CanFocusLeave() const;
    void IdleFocused();
    void UpdateFocused();
    // Tells every listener not waiting for removal; removals made meanwhile
    // are carried out once the outermost notification ends.
    void NotifyFocusChange(VFrame* oldFocus, VFrame* newFocus);

    // The manager of the focused window, or null.
    static VFocusMgr* GetCurrent();

    VFrame* GetOwner() const { return fOwner; }
    int32_t GetShareCount() const { return fShareCount; }
    VFrame* GetFocused() const { return fFocused; }
    VFrame* GetDefault() const { return fDefault; }
    int32_t CountCycle() const { return fCycle.GetCount(); }
    // 1-based; null outside 1 to the count.
    VFrame* CycleAt(int32_t index) const { return fCycle.GetAt(index); }
    bool IsInCycle(VFrame* frame) const { return fCycle.IndexOf(frame) > 0; }
    bool IsListener(VFrame* frame) const { return fListeners.IndexOf(frame) > 0; }
    int32_t CountListeners() const { return fListeners.GetCount(); }

private:
    // Moves the focus from the focused frame to the new one (null: none):
    // listeners told, the old frame loses it, the new one gains it.
    void MoveFocus(VFrame* newFocus);
    // The focused frame loses the focus after the listeners were told.
    void DropFocus();
    void RemoveListener(VFrame* frame);
    void MergeFrom(VFocusMgr& other);
    // The frame that Tab moves to from the focused frame (may be it, or null).
    VFrame* FindNext() const;

    VFrame* fOwner;
    int32_t fShareCount = 1;
    int32_t fNotifying = 0;
    VFrame* fFocused = nullptr;
    VFrame* fDefault = nullptr;
    VChainListOf<VFrame*> fCycle;
    VChainListOf<VFrame*> fListeners;
    VChainListOf<VFrame*> fPendingRemovals;
};
