// The frame's input and messages: clicks, wheel turns and keystrokes with
// their dispatch, focus and activation through messages to the focus
// manager, the message chain itself, cursors, hit tests, drop targets and
// the edit-command defaults.
#include "framework/ui/VFrame.h"

#include "framework/ui/ControlsLayer.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VPoint.h"

#include "framework/core/StringLists.h"
#include "framework/core/VClic.h"
#include "framework/core/VCursor.h"
#include "framework/core/VString.h"

namespace {

constexpr int16_t kUndoTitleItem = 1;
constexpr int16_t kRedoTitleItem = 2;

void ReadListText(VString& out, int16_t list, int16_t item)
{
    // One length byte and up to 255 characters. The zero fill makes the text empty if the list
    // call writes nothing.
    unsigned char text[256] = {};
    GetListString(text, list, item);
    out.FromPString(text, kSourceMacRoman);
}

} // namespace

// --- messages ---

uint8_t VFrame::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The sender is passed on unchanged, so the frame that handles the message sees who sent it,
    // not the last forwarder. An answer of 0 can mean a refusal or that no frame handled it.
    return fParent != nullptr ? fParent->SendMessage(sender, code, data) : 0;
}

bool VFrame::IsWindowHilited() const
{
    return fParent != nullptr && fParent->IsWindowHilited();
}

VShortcut* VFrame::FindShortcut(int32_t id)
{
    return fParent != nullptr ? fParent->FindShortcut(id) : nullptr;
}

VCommand* VFrame::FindCommand(int32_t number)
{
    return fParent != nullptr ? fParent->FindCommand(number) : nullptr;
}

// --- clicks and wheel ---

bool VFrame::HandleClick(VClic& click)
{
    // The release test comes before the button test, so each of the four handlers gets exactly one
    // combination.
    if (click.IsReleased())
        return click.IsRightButton() ? OnRightMouseUp(click) : OnMouseUp(click);
    return click.IsRightButton() ? OnRightMouseDown(click) : OnMouseDown(click);
}

bool VFrame::DispatchClick(VClic& click)
{
    return HandleClick(click);
}

bool VFrame::OnMouseDown(VClic&)
{
    return false;
}

bool VFrame::OnMouseUp(VClic&)
{
    return false;
}

bool VFrame::OnRightMouseDown(VClic&)
{
    return false;
}

bool VFrame::OnRightMouseUp(VClic&)
{
    return false;
}

bool VFrame::DispatchWheel(VClic& click)
{
    return OnMouseWheel(click);
}

bool VFrame::OnMouseWheel(VClic& click)
{
    if (fHeight < kWheelMinimumFrameHeight)
        return false;
    // The factor is negative, so the sign turns over: a delta of 2 gives -96 pixels.
    const int32_t pixels = int32_t(click.GetWheelDelta()) * kWheelPixelsPerNotch;
    // The scroll message must stay between the begin and end messages, which bracket it as one
    // batch. The answers are ignored: the wheel turn counts as handled even when no ancestor
    // scrolls.
    SendMessage(this, kFrameMsgBeginScrollBatch, 0);
    SendMessage(this, click.IsShiftKey() ? kFrameMsgScrollHorizontally : kFrameMsgScrollVertically, pixels);
    SendMessage(this, kFrameMsgEndScrollBatch, 0);
    return true;
}

bool VFrame::WantsClicks() const
{
    return false;
}

void VFrame::OnClickAt(const VPoint&) {}

void VFrame::DispatchClickAt(const VPoint& point)
{
    OnClickAt(point);
}

// --- keys ---

int16_t VFrame::DoKey(const VKeySwitch&)
{
    return kKeyNotHandled;
}

int16_t VFrame::DoKeyChain(VFrame* frame, const VKeySwitch& key)
{
    int16_t answer = kKeyNotHandled;
    for (VFrame* next = frame; next != nullptr;) {
        // With links A to B to A, A and B are each asked once and the walk ends on returning to A.
        // A null start skips the loop and answers kKeyNotHandled.
        answer = next->DoKey(key);
        if (answer != kKeyNotHandled)
            break;
        // The link is read only after an unhandled answer; once a frame has handled the key, the
        // walk does not touch it again.
        next = next->fKeyLink;
        if (next == frame)
            break;
    }
    return answer;
}

void VFrame::Idle() {}

// --- focus and activation ---

void VFrame::GainFocus()
{
    // The flag changes before the message goes out, so a receiver that asks IsFocused gets the new
    // state. LoseFocus keeps the same order.
    fFocused = true;
    SendMessage(this, kFrameMsgGainedFocus, 0);
}

void VFrame::LoseFocus(VFrame* newFocus)
{
    fFocused = false;
    // The next focus travels as an address in the data word, and a receiver has to cast it back to
    // VFrame*.
    SendMessage(this, kFrameMsgLostFocus, reinterpret_cast<intptr_t>(newFocus));
}

void VFrame::OnFocusChanged(VFrame*, VFrame*) {}

void VFrame::ListenToFocusChanges(bool listen)
{
    SendMessage(this, kFrameMsgListenToFocus, listen ? 1 : 0);
}

bool VFrame::CanLoseFocus() const
{
    return true;
}

bool VFrame::IsActiveAndShown() const
{
    // Stricter than IsShown, which does not ask for the active flag.
    return fVisible && fActive && !fHidden;
}

bool VFrame::TakeFocus()
{
    // A frame that already has the focus sends no request. Otherwise the answer becomes the flag,
    // so a refusal, or a chain in which nobody answers, leaves it false.
    if (!fFocused)
        fFocused = SendMessage(this, kFrameMsgRequestFocus, 0) != 0;
    return fFocused;
}

void VFrame::SetActive(bool active)
{
    if (active == fActive)
        return;
    // Sent before the flag is stored, so during the message IsActive still gives the old value,
    // unlike in GainFocus. The early return above keeps repeated calls from sending it twice.
    SendMessage(this, kFrameMsgSetActive, active ? 1 : 0);
    fActive = active;
}

VFocusMgr* VFrame::GetFocusManager()
{
    VFocusMgr* manager = nullptr;
    // The data word carries the address of the local variable, and the handler writes its result
    // through it. The address is valid only during the call; if no frame handles the message, the
    // result stays null. GetDefaultFrame and GetFocusedFrame work the same way.
    SendMessage(this, kFrameMsgGetFocusManager, reinterpret_cast<intptr_t>(&manager));
    return manager;
}

void VFrame::MakeDefault()
{
    SendMessage(this, kFrameMsgMakeDefault, 0);
}

VFrame* VFrame::GetDefaultFrame()
{
    VFrame* frame = nullptr;
    SendMessage(this, kFrameMsgGetDefaultFrame, reinterpret_cast<intptr_t>(&frame));
    return frame;
}

VFrame* VFrame::GetFocusedFrame()
{
    VFrame* frame = nullptr;
    SendMessage(this, kFrameMsgGetFocusedFrame, reinterpret_cast<intptr_t>(&frame));
    return frame;
}

void VFrame::OnSuspendResume(bool) {}

void VFrame::OnActivate(bool) {}

void VFrame::ActivateTree(bool active)
{
    // A plain frame is a tree of one, so it notifies just itself; SuspendTree does likewise.
    OnActivate(active);
}

void VFrame::SuspendTree(bool suspend)
{
    OnSuspendResume(suspend);
}

void VFrame::FocusedUpdate() {}

// --- cursor ---

void VFrame::MouseOver(VClic& click, bool entering)
{
    if (entering)
        AdjustCursor(click);
    else
        AdjustCursorOutside(click);
}

void VFrame::MouseLeave() {}

void VFrame::AdjustCursor(VClic& click)
{
    if (gCursor != nullptr)
        gCursor->SetShape(int16_t(GetCursorId(click)));
}

void VFrame::AdjustCursorOutside(VClic& click)
{
    // By default the cursor is the same outside as inside; a frame that wants another one
    // overrides this.
    AdjustCursor(click);
}

int32_t VFrame::GetCursorId(const VClic&) const
{
    return fCursorId;
}

int32_t VFrame::GetStoredCursorId() const
{
    return fCursorId;
}

void VFrame::SetCursorId(int32_t id)
{
    fCursorId = id;
}

// --- hit testing and drops ---

VFrame* VFrame::FindFrameAt(const VPoint& point)
{
    return IsShown() && ContainsLocalPoint(point) ? this : nullptr;
}

VFrame* VFrame::FindFocusableAt(const VPoint&, bool focusableOnly)
{
    // The point is not tested, so a caller must already know that it lies in the frame.
    return IsShown() && (!focusableOnly || IsFocusable()) ? this : nullptr;
}

VFrame* VFrame::FindDropTargetAt(VDragDropDragger* drag, const VPoint& point)
{
    if (!IsShown())
        return nullptr;
    const VDragDropProperties* properties = GetDragDropProperties();
    int32_t margins[4] = {};
    // GetDragDropProperties gives null by default, so a frame becomes a drop target only once its
    // class overrides that method.
    if (properties == nullptr || !CurrentControlsLayer().DropMargins(*properties, margins))
        return nullptr;
    const int64_t left = -int64_t(margins[0]);
    const int64_t top = -int64_t(margins[1]);
    // Counted from the left edge already moved out, so margins[2] is the whole widening: margins
    // 4, 4, 8, 8 on a 100 x 20 frame accept x from -4 to 103 and y from -4 to 23. The 64-bit sums
    // cannot overflow.
    const int64_t right = left + fWidth + margins[2];
    const int64_t bottom = top + fHeight + margins[3];
    const bool inside = point.X() >= left && point.X() < right && point.Y() >= top && point.Y() < bottom;
    // AcceptsDrag is asked only for a point inside the widened area.
    return inside && AcceptsDrag(drag, point) ? this : nullptr;
}

void VFrame::TrackDrag(VDragDropDragger*, const VPoint&, int32_t, const DragDropInfo&) {}

bool VFrame::AcceptsDrag(VDragDropDragger* drag, const VPoint&)
{
    const VDragDropProperties* properties = GetDragDropProperties();
    return properties != nullptr && CurrentControlsLayer().AcceptsDrag(*properties, drag);
}

void VFrame::Drop(VDragDropDragger*, const VPoint&, const DragDropInfo&) {}

VDragDropProperties* VFrame::GetDragDropProperties() const
{
    return nullptr;
}

// --- edit commands ---

bool VFrame::AcceptsScrapFlavor(uint32_t) const
{
    return false;
}

int32_t VFrame::GetEditCommandFlags() const
{
    // No bit set means that the frame offers none of the edit commands.
    return 0;
}

bool VFrame::HandlesEditCommands() const
{
    return false;
}

void VFrame::GetUndoTitle(VString& out) const
{
    // The default title comes from a fixed list entry and does not depend on what was last done; a
    // frame that names its actions overrides this and GetRedoTitle.
    ReadListText(out, kUndoRedoTitleList, kUndoTitleItem);
}

void VFrame::GetRedoTitle(VString& out) const
{
    ReadListText(out, kUndoRedoTitleList, kRedoTitleItem);
}
