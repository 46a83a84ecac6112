/*
 * Runs a tree of frames inside an area that a host program owns and drives with event records.
 * HandleAreaEvent turns each record into clicks, keys, focus changes, drags or redraws for the
 * frames, and writes the answer back into the same record. Messages from the frames arrive at
 * HandleMessage, which passes them to the focus manager, the focused frame or the dialog. Redraw
 * requests are gathered in one pending shape and flushed by a later idle event. What the view must
 * learn from the host, such as ticks or button state, it asks of a replaceable delegate.
 */
#include "framework/controls/VPlugIn.h"

#include "framework/controls/VDragDropDragger.h"

#include "framework/core/ShortcutResources.h"
#include "framework/core/StringLists.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VTip.h"
#include "framework/files/VResourceFile.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/VShortcut.h"
#include "framework/ui/VWindow.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

namespace {

// The items of the Undo and Redo texts: 1 and 2 when there is something to
// undo or redo, 3 and 4 when not.
constexpr int16_t kUndoItem = 1;
constexpr int16_t kRedoItem = 2;
constexpr int16_t kCannotUndoItem = 3;
constexpr int16_t kCannotRedoItem = 4;
// Further messages a plug-in view answers.
constexpr int32_t kMsgAreaStatus = -996;
constexpr int32_t kMsgSuspendViews = -993;
constexpr int32_t kMsgPassedToDialog = -994;
constexpr int32_t kMsgOpenToolbarsDialog = 33;
// A notch of the wheel in the message of a wheel event.
constexpr int16_t kWheelNotch = 120;

PlugInHostDelegate sNullDelegate;
// Points at the null delegate whenever no other is set, so callers use it without a null check.
PlugInHostDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kHostSlotListed = (RegisterDelegateSlot("PlugInHostDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

void ReadListText(VString& out, int16_t item)
{
    // Starts as an empty Pascal string (length byte 0) with room for the longest one, 255
    // characters.
    unsigned char text[256] = {};
    GetListString(text, kUndoRedoTitleList, item);
    out.FromPString(text, kSourceMacRoman);
}

} // namespace

// --- the host's side ---

PlugInHostDelegate::~PlugInHostDelegate() = default;
uint16_t PlugInHostDelegate::HostVersion()
{
    return 0;
}
int16_t PlugInHostDelegate::ApplicationLookKind()
{
    return kPlugInDialogLook;
}
bool PlugInHostDelegate::AllowsUnknownShortcuts()
{
    return false;
}
void PlugInHostDelegate::UpdateEditMenu(int32_t, const VString&, const VString&) {}
void PlugInHostDelegate::TellAreaState(VPlugIn&, int16_t) {}
int32_t PlugInHostDelegate::CurrentProcess()
{
    return 0;
}
uint32_t PlugInHostDelegate::Ticks()
{
    return TbTickCount();
}
bool PlugInHostDelegate::IsButtonDown()
{
    return TbIsButtonDown(0);
}
bool PlugInHostDelegate::IsKeyDown()
{
    // With this answer a pending key ends at the next idle event, even if no key-up event arrives.
    return false;
}

void SetPlugInHostDelegate(PlugInHostDelegate& delegate)
{
    // Only the address is kept: the delegate must outlive its use here, until it is reset or
    // another is set.
    sDelegate = &delegate;
}
void ResetPlugInHostDelegate()
{
    sDelegate = &sNullDelegate;
}
PlugInHostDelegate& CurrentPlugInHostDelegate()
{
    return *sDelegate;
}

// --- life ---

VPlugIn::VPlugIn(VDialKQ* dialog, const VString& areaName, const PlugInAreaParams* params)
    : VDockView(nullptr)
    , fDialog(dialog)
    , fStandalone(dialog == nullptr)
    , fFocus(new VFocusMgr(this))
    , fProcess(sDelegate->CurrentProcess())
{
    fAreaName.FromString(areaName);
    if (dialog != nullptr)
        dialog->AddPlugIn(this);
    fLastH = 0;
    fLastV = 0;
    // Without parameters the view has no window, number or area yet; it takes a provisional size
    // and stays unattached until the init event.
    if (params == nullptr) {
        fUnattached = true;
        Resize(200, 200, kInvalidateNone);
        return;
    }
    if (params->window != nullptr) {
        fWindow = VWindow::FindByNativeWindow(params->window);
        if (fWindow == nullptr) {
            // The native window has no wrapper yet, so one is made here and marked for the
            // destructor to delete.
            fWindow = new VWindow(nullptr, params->window);
            fCreatedWindow = true;
        }
        SetParent(fWindow);
    }
    // Number -1 is stored as number 0 with page -1, and either of these keeps page changes from
    // showing or hiding the view.
    fNumber = params->number == -1 ? int16_t(0) : params->number;
    fPage = params->number == -1 ? int16_t(-1) : params->page;
    if (fNumber != 0)
        fAreaText = params->text;
    fAreaRect = params->bounds;
    MoveTo(params->bounds.left, params->bounds.top, kInvalidateNone);
    // An unnumbered area is made one pixel taller than its bounds: top 10 and bottom 110 give a
    // height of 101, against 100 for a numbered one.
    Resize(params->bounds.right - params->bounds.left,
        params->bounds.bottom - params->bounds.top + (fNumber == 0 ? 1 : 0), kInvalidateNone);
}

VPlugIn::~VPlugIn()
{
    // A dialog that went with its process is not touched.
    if (fDialog != nullptr && VDialKQ::IsLive(fDialog))
        fDialog->RemovePlugIn(this);
    // The frames inside go first: they leave the focus manager's lists.
    Close();
    fHover = nullptr;
    // Preset to 1, so a focus manager that leaves the count untouched is taken as unshared and
    // deleted.
    int32_t shares = 1;
    (void)fFocus->HandleMessage(this, kFrameMsgGetFocusShareCount, reinterpret_cast<intptr_t>(&shares));   // answers into shares
    if (shares == 1)
        delete fFocus;
    else
        (void)fFocus->HandleMessage(this, kFrameMsgShareFocusManager, 0);   // one share less; the others keep it
    // From here HandleMessage answers 0 at once, so messages sent during the rest of the teardown
    // no longer reach the focus manager.
    fFocus = nullptr;
    fShortcuts.RemoveAll(/*keep=*/false);
    // The view leaves the window before the window may go.
    if (fWindow != nullptr) {
        SetParent(nullptr);
        // A window made by this view goes with it only when no other child is left inside; a
        // window found already wrapped is left alone.
        if (fCreatedWindow && fWindow->CountChildren() == 0)
            delete fWindow;
        fWindow = nullptr;
    }
}

// --- commands and shortcuts ---

void VPlugIn::LoadCommands(VResourceFile* file, int16_t id)
{
    fCommands.LoadFromResource(file, id);
}

bool VPlugIn::LoadShortcuts(VResourceFile& file, int16_t id)
{
    return LoadShortcutsFromXKEY(fShortcuts, file, id);
}

VCommand* VPlugIn::GetOrCreateCommand(int32_t index, const VString& name)
{
    // Answers a command only when it makes a new one: an index below 1 or one already in use gives
    // null.
    if (index <= 0 || fCommands.GetCommand(index) != nullptr)
        return nullptr;
    auto* command = new VCommand(index, name, /*isGroup=*/false);
    if (!fCommands.SetCommand(index, command)) {
        // The table did not take the command, so it still belongs to this method and is deleted
        // here.
        delete command;
        return nullptr;
    }
    return command;
}

void VPlugIn::DeleteCommand(int32_t index)
{
    if (index < 1 || index > fCommands.GetCount())
        return;
    // The manager deletes the command it held; a number inside the table
    // is always cleared.
    (void)fCommands.SetCommand(index, nullptr);
}

VShortcut* VPlugIn::FindShortcut(const VKeySwitch& key) const
{
    // Positions count from 1 and may be empty; the first shortcut that matches the key wins.
    for (int32_t i = 1; i <= fShortcuts.GetCount(); ++i) {
        VShortcut* shortcut = fShortcuts.GetAt(i);
        if (shortcut != nullptr && shortcut->Matches(key))
            return shortcut;
    }
    return nullptr;
}

VShortcut* VPlugIn::FindShortcut(int32_t id)
{
    for (int32_t i = 1; i <= fShortcuts.GetCount(); ++i) {
        VShortcut* shortcut = fShortcuts.GetAt(i);
        // The id is compared with the shortcut's command number, not with its position in the
        // list.
        if (shortcut != nullptr && shortcut->GetCommandNumber() == id)
            return shortcut;
    }
    return nullptr;
}

VCommand* VPlugIn::FindCommand(int32_t number)
{
    return fCommands.GetCommand(number);
}

VFrame* VPlugIn::FocusedFrame()
{
    VFrame* focused = nullptr;
    (void)fFocus->HandleMessage(this, kFrameMsgGetFocusedFrame, reinterpret_cast<intptr_t>(&focused));   // answers into focused
    return focused;
}

void VPlugIn::UpdateEditCommands(int16_t mode)
{
    // The frame asked is the focused one while this view has the focus, and otherwise the focus
    // manager's default frame.
    VFrame* target = nullptr;
    (void)fFocus->HandleMessage(this, IsFocused() ? kFrameMsgGetFocusedFrame : kFrameMsgGetDefaultFrame,
        reinterpret_cast<intptr_t>(&target));   // answers into target
    // Without a target no edit command is enabled, and both titles below become the "cannot"
    // texts.
    int32_t flags = target != nullptr ? target->GetEditCommandFlags() : 0;
    if ((flags & kEditFlagPaste) != 0) {
        // Paste stays enabled only if the target accepts at least one flavor on the clipboard; no
        // clipboard or no flavors switches it off. The target is not null here, since a flag was
        // set.
        bool accepted = false;
        if (gClipScrap != nullptr) {
            for (int32_t n = gClipScrap->CountFlavors(); n >= 1 && !accepted; --n)
                accepted = target->AcceptsScrapFlavor(gClipScrap->GetAvailableFlavor(n));
        }
        if (!accepted)
            flags &= ~kEditFlagPaste;
    }
    VStr<255> undo;
    VStr<255> redo;
    ReadListText(undo, (flags & kEditFlagUndo) != 0 ? kUndoItem : kCannotUndoItem);
    ReadListText(redo, (flags & kEditFlagRedo) != 0 ? kRedoItem : kCannotRedoItem);
    const bool changed = fCommands.SetEditCommands(flags, &undo, &redo, 0);
    // Mode 2, used on gaining the focus, tells the host even when nothing changed; mode 1 tells it
    // only about a change. An unfocused view updates its own commands but leaves the host's menu
    // alone.
    if (IsFocused() && (mode == 2 || changed))
        sDelegate->UpdateEditMenu(flags, undo, redo);
}

// --- frame operations ---

void VPlugIn::DrawContent(VPainter& painter)
{
    if (IsTransparent())
        return;
    // With a background set the base class paints; otherwise the whole view is filled with
    // whatever fill the painter currently has.
    if (fBackground) {
        VDockView::DrawContent(painter);
        return;
    }
    painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
}

void VPlugIn::PushRedrawTime()
{
    // Each call moves the deadline on, so a burst of requests is flushed once: requests at ticks
    // 100 and 105 wait until 105 plus the delay.
    fRedrawTime = sDelegate->Ticks() + kPlugInRedrawDelay;
}

void VPlugIn::RedrawRectLater(const VShape& rect)
{
    // The pending shape is in window coordinates, as RedrawFrameLater adds to it and IdleEvent
    // invalidates it, so the caller's shape must be too.
    fPending.UnionWithShape(rect);
    PushRedrawTime();
}

void VPlugIn::RedrawFrameLater(VFrame* frame)
{
    if (frame == nullptr)
        return;
    int32_t x = 0, y = 0;
    frame->GetWindowOrigin(&x, &y);
    fPending.UnionWithRect(x, y, frame->GetWidth(), frame->GetHeight());
    PushRedrawTime();
}

void VPlugIn::LoseFocus(VFrame*)
{
    fFocus->Deactivate();
    SetFocusedFlag(false);
}

void VPlugIn::GainFocus()
{
    // The flag comes first because UpdateEditCommands reads it, both to choose the focused frame
    // and to decide whether the host is told.
    SetFocusedFlag(true);
    fFocus->RestoreFocus();
    UpdateEditCommands(2);
}

void VPlugIn::SetActive(bool active)
{
    SetActiveFlag(active);
}

bool VPlugIn::CanLoseFocus() const
{
    return fFocus->CanFocusLeave();
}

bool VPlugIn::DispatchClick(VClic& click)
{
    VFrame* focused = fFocus->GetFocused();
    // Only a press can move the focus away, so releases skip this check, as does a focused frame
    // that sits in another window.
    if (focused != nullptr && focused != this && focused->GetWindow() == GetWindow() && !click.IsReleased()) {
        // The click in this view's coordinates against the focused frame's
        // rectangle in the same coordinates.
        VPoint point(click.X(), click.Y());
        ConvertPointTo(focused, point);
        const bool inside = point.X() >= 0 && point.Y() >= 0 && point.X() < focused->GetWidth()
            && point.Y() < focused->GetHeight();
        // The focused frame refuses to give up the focus, so the press is swallowed: true tells
        // the caller that it was taken.
        if (!inside && !focused->CanLoseFocus())
            return true;
    }
    return VDockView::DispatchClick(click);
}

uint8_t VPlugIn::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    return HandleMessage(sender, code, data);
}

uint8_t VPlugIn::HandleMessage(VFrame* sender, int32_t code, intptr_t data)
{
    if (fFocus == nullptr)   // going: the frames inside are gone
        return 0;
    if (code >= kFrameMsgGetFocusManager && code <= kFrameMsgLostFocus)
        return fFocus->HandleMessage(sender, code, data) ? 1 : 0;
    if (code >= kCommandUndo && code <= kCommandSelectAll) {
        VFrame* focused = FocusedFrame();
        // This view itself is left out as a target, since its SendMessage leads back here and the
        // call would never end.
        return focused != nullptr && focused != this ? focused->SendMessage(this, code, data) : 0;
    }
    switch (code) {
    case kMsgOpenToolbarsDialog: return VDockView::SendMessage(sender, code, data);
    case kFrameMsgRemoving:
        // Drops the pointer before the frame goes; otherwise the next mouse move or idle event
        // would call MouseLeave on a frame that no longer exists.
        if (sender == fHover)
            fHover = nullptr;
        return fFocus->HandleMessage(sender, code, data) ? 1 : 0;
    case kFrameMsgWindowDeactivated:
        // The mirror image of activation below: the focus leaves before the tree is made inactive,
        // and returns after the tree is active.
        LoseFocus(nullptr);
        ActivateTree(false);
        InvalidateAll(kInvalidateDrawNow);
        return uint8_t(data & 0xFF);
    case kFrameMsgWindowActivated:
        ActivateTree(true);
        GainFocus();
        InvalidateAll(kInvalidateDrawNow);
        return 0;
    case kMsgAreaStatus:
        // Reports 2 for an active and 1 for an inactive view, and only for a numbered, attached
        // view without the focus.
        if (!IsFocused() && !fUnattached && fNumber != 0)
            sDelegate->TellAreaState(*this, IsActive() ? int16_t(2) : int16_t(1));
        return IsFocused() ? 1 : 0;
    case kFrameMsgWindowHoldsFocus: return IsWindowHilited() ? 1 : 0;
    case kMsgSuspendViews: SuspendTree(true); return 0;
    // Here data is the address of a frame pointer, which receives the hovered frame or null.
    case kFrameMsgGetMouseOverFrame: *reinterpret_cast<VFrame**>(data) = fHover; return 1;
    case kFrameMsgDrawGrowBox:
        // A numbered area answers for itself; only an unnumbered one lets its window decide.
        if (fNumber != 0)
            return 1;
        return fWindow != nullptr ? fWindow->SendMessage(sender, code, data) : 0;
    default: break;
    }
    // Codes above the edit commands go to the dialog, or to HandleUnsentMessage when there is
    // none. Remaining codes are answered with 0.
    if (code == kMsgPassedToDialog || code > kCommandSelectAll) {
        if (fDialog != nullptr) {
            const bool handled = fDialog->HandlePlugInMessage(sender, code, data);
            // The dialog's form shows what its plug-in views changed.
            fDialog->CommitVarChanges();
            return handled ? 1 : 0;
        }
        return HandleUnsentMessage(sender, code, data) ? 1 : 0;
    }
    return 0;
}

// --- the area's events ---

void VPlugIn::TakeAreaRect(const Rect& area, bool oneLarger)
{
    // The larger form adds one pixel each way: left 10 and right 110 give a width of 101 instead
    // of 100.
    const int32_t grow = oneLarger ? 1 : 0;
    const int32_t width = area.right - area.left + grow;
    const int32_t height = area.bottom - area.top + grow;
    fAreaRect = area;
    int32_t x = 0, y = 0;
    GetPosition(&x, &y);
    // Most events carry the area's rectangle, so an unchanged one must end here or each of them
    // would redraw the view.
    if (x == area.left && y == area.top && width == GetWidth() && height == GetHeight())
        return;
    MoveTo(area.left, area.top, kInvalidateNone);
    Resize(width, height, kInvalidateNone);
    InvalidateAll(kInvalidateLater);
    // The whole view is already marked for redrawing, which covers any rectangle still waiting.
    fPending.SetEmpty();
}

void VPlugIn::HideTip()
{
    if (gTip != nullptr)
        gTip->SetShown(true);
}

VClic VPlugIn::ClickFromEvent(const AreaEventRecord& event, bool released) const
{
    const bool command = (event.modifiers & kToolboxModifierCommand) != 0;
    const bool shift = (event.modifiers & kToolboxModifierShift) != 0;
    const bool option = (event.modifiers & kToolboxModifierOption) != 0;
    const bool right = (event.modifiers & 0x1000) != 0;
    int32_t x = 0, y = 0;
    // Events come in window coordinates: whereH 150 with the view's origin at 100 becomes x 50.
    GetWindowOrigin(&x, &y);
    // The message of a click carries its count (1 a single click).
    const int16_t count = released ? int16_t(0) : int16_t(event.message > 0 ? event.message : 1);
    return VClic(event.whereH - x, event.whereV - y, uint32_t(event.when), released, right, command, option, shift,
        count, 0);
}

void VPlugIn::HandleAreaEvent(AreaEventRecord& event, const Rect& area)
{
    const bool unnumberedDocked = fNumber == 0 && fDialog == nullptr && !fStandalone;
    // Update and resize events take the rectangle in their own cases below, with their own choice
    // of size.
    if (event.what != kPlugInUpdate && event.what != kPlugInResize)
        TakeAreaRect(area, false);
    switch (event.what) {
    case kPlugInIdle: IdleEvent(event); break;
    case kPlugInMouseDown:
    case kPlugInMouseUp: {
        const bool up = event.what == kPlugInMouseUp;
        // The message field carries the click count on the way in and the answer on the way out,
        // so the click must be built before the field is overwritten.
        VClic click = ClickFromEvent(event, up);
        HideTip();
        fMouseDown = !up;
        (void)DispatchClick(click);   // a click nothing takes changes nothing
        // A release need not mean that the button is up now, so the host is asked for the present
        // state; MouseMoved builds its clicks from this flag.
        if (up)
            fMouseDown = sDelegate->IsButtonDown();
        PushRedrawTime();
        if (!up && fCursorState != 2 && fCursorState != 3) {
            event.message = kPlugInAnswerFormEvent;
            fCursorState = fSavedCursor;
        }
        break;
    }
    case kPlugInKeyDown:
    case kPlugInAutoKey: Key(event); break;
    case kPlugInKeyUp:
        fKeyPending = false;
        fFocus->UpdateFocused();
        break;
    case kPlugInUpdate:
        // Only an update with 0 in this field is carried out; others are handed back as not
        // handled.
        if (event.when != 0) {
            event.message = kPlugInAnswerNotHandled;
            break;
        }
        TakeAreaRect(area, unnumberedDocked);
        InvalidateAll(kInvalidateDrawNow);
        break;
    case kPlugInInit:
        SetLookKind(fDialog != nullptr || fStandalone ? kPlugInDialogLook : sDelegate->ApplicationLookKind());
        fUnattached = false;
        OnAreaInit(0, 0);
        ActivateTree(true);
        break;
    case kPlugInClose: {
        HideTip();
        fFocus->Deactivate();
        // Read before the message field can be overwritten with the refusal.
        const bool programCloses = event.message == kPlugInProgramCloses;
        // CanCloseArea is called in both cases, but when the program itself closes, a refusal is
        // overruled.
        if (CanCloseArea(!programCloses) || programCloses) {
            OnAreaClose();
            Close();
            fClosed = true;
        } else {
            event.message = kPlugInAnswerCloseRefused;
        }
        break;
    }
    case kPlugInMouseMoved: MouseMoved(event); break;
    case kPlugInFocusQuery:
        event.message = IsActive() && IsShown() ? kPlugInAnswerTakesFocus : kPlugInAnswerNone;
        break;
    case kPlugInSelect:
        HideTip();
        // Activation precedes the focus check because an inactive view is not given the focus.
        if (event.when == 1)
            ActivateTree(true);
        if (!IsFocused()) {
            if (IsActive() && IsShown())
                GainFocus();
            else
                event.message = kPlugInAnswerNotHandled;
        }
        break;
    case kPlugInDeselect:
        HideTip();
        if (event.when == 1)
            ActivateTree(false);
        if (CanLoseFocus()) {
            // With 1 in the message field the view decides through OnDeselectRequest what to do;
            // otherwise it loses the focus directly.
            if (event.message == 1)
                OnDeselectRequest();
            else
                LoseFocus(nullptr);
        } else {
            event.message = kPlugInAnswerKeepsFocus;
        }
        break;
    case kPlugInResize: TakeAreaRect(area, unnumberedDocked); break;
    case kPlugInUndo:
    case kPlugInRedo: {
        const int32_t number = event.what == kPlugInUndo ? kCommandUndo : kCommandRedo;
        // HandleMessage passes the command on to the focused frame; a disabled command is dropped
        // without changing the answer.
        if (fCommands.IsCommandEnabled(number))
            (void)HandleMessage(this, number, 0);   // the focused frame's own answer
        PushRedrawTime();
        break;
    }
    case kPlugInCut:
    case kPlugInCut + 1:
    case kPlugInCut + 2:
    case kPlugInCut + 3:
    case kPlugInSelectAll: {
        // Maps by distance from the cut event: kPlugInCut + 2 becomes kCommandCut + 2. Both sets
        // of constants must therefore keep the same order without gaps.
        const int32_t number = kCommandCut + (event.what - kPlugInCut);
        VFrame* focused = FocusedFrame();
        if (fCommands.IsCommandEnabled(number) && focused != nullptr)
            (void)focused->SendMessage(this, number, 0);   // the focused frame's own answer
        break;
    }
    case kPlugInFocusChange:
        if (event.modifiers == 1)
            GainFocus();
        else if (CanLoseFocus())
            LoseFocus(nullptr);
        else
            event.message = kPlugInAnswerKeepsFocus;
        break;
    case kPlugInWheel: {
        VClic click = ClickFromEvent(event, false);
        // The message carries the turn in 120ths of a notch; a part of a
        // notch scrolls as one.
        const int16_t turn = int16_t(event.message & 0xFFFF);
        // The division drops the remainder, and a result of 0 becomes one step in the direction of
        // the turn: 240 gives 2, 30 gives 1, -30 gives -1 and -180 gives -1.
        click.SetWheelDelta(int16_t(turn / kWheelNotch != 0 ? turn / kWheelNotch : (turn > 0 ? 1 : turn < 0 ? -1 : 0)));
        HideTip();
        (void)DispatchWheel(click);   // a turn nothing takes changes nothing
        PushRedrawTime();
        break;
    }
    case kPlugInEditMenu: UpdateEditCommands(1); break;
    case kPlugInFocusedIdle: fFocus->IdleFocused(); break;
    case kPlugInPageChange:
        if (fNumber != 0 && fPage != -1)
            SetVisible(fPage == event.when);
        break;
    // The two fields go in as the question, and the answer returns in modifiers rather than in
    // message.
    case kPlugInQuery: event.modifiers = AnswerQuery72(event.when, event.message) ? 1 : 0; break;
    case kPlugInDragTest:
    case kPlugInDrop:
    case kPlugInDragOver: Drag(event); break;
    case kPlugInDragNothing: break;
    default: event.message = kPlugInAnswerNotHandled; break;
    }
}

void VPlugIn::Drag(AreaEventRecord& event)
{
    // A host that old sends no drag descriptions a view can read; a view
    // without drag properties takes no drags.
    const uint16_t version = event.what == kPlugInDragTest ? kPlugInDragHostVersion : kPlugInDropHostVersion;
    if (sDelegate->HostVersion() < version || GetDragDropProperties() == nullptr)
        return;
    DragDescription* description = gAreaDragDescription;
    // A test or drop with 0 in the message field counts as having no drag; drag-over events are
    // not checked for that. Only a test needs an explicit refusal.
    if (description == nullptr || (event.what != kPlugInDragOver && event.message == 0)) {
        if (event.what == kPlugInDragTest)
            event.modifiers = kPlugInDragRefused;
        return;
    }
    VDragDropDragger dragger(*description);
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    // The drag's position is global, so the view's global origin is taken off.
    const VPoint point(description->where.h - x, description->where.v - y);
    switch (event.what) {
    case kPlugInDragTest:
        event.modifiers = AcceptsDrag(&dragger, point) ? kPlugInDragAccepted : kPlugInDragRefused;
        break;
    case kPlugInDrop: {
        const DragDropInfo info(0, false);
        PrepareDrop(description);
        Drop(&dragger, point, info);
        break;
    }
    default: {
        const DragDropInfo info(0, false);
        TrackDrag(&dragger, point, description->code, info);
        if (description->code != kDragLeft) {
            const VRect& source = dragger.GetSourceRect();
            // Hands the dragger's source rectangle back through the shared description, in the
            // order top, left, bottom, right: X 10, Y 20, width 30 and height 40 become 20, 10,
            // 60, 40. A drag that is leaving skips this.
            description->source = Rect{int16_t(source.Y()), int16_t(source.X()), int16_t(source.Y() + source.Height()),
                int16_t(source.X() + source.Width())};
        }
        event.modifiers = kPlugInDragAccepted;
        break;
    }
    }
}

void VPlugIn::IdleEvent(AreaEventRecord&)
{
    if (fKeyPending) {
        // While the key is held all other idle work waits too, including the pending redraw.
        if (sDelegate->IsKeyDown())
            return;
        fKeyPending = false;
        fFocus->UpdateFocused();
    }
    // The last known position lies outside the view, so the hovered frame is told that the mouse
    // left. Setting the position to -1 lets a later move back to the same point count as new.
    if (fHover != nullptr && (fLastH < 0 || fLastV < 0 || fLastH >= GetWidth() || fLastV >= GetHeight())) {
        fHover->MouseLeave();
        fHover = nullptr;
        fLastH = -1;
        fLastV = -1;
        fCursorState = 0;
    }
    if (IsFocused() && IsWindowHilited())
        fFocus->RestoreFocus();
    // Zero means that no redraw is due. The edit commands are refreshed at the same deadline, even
    // when no shape is pending.
    if (fRedrawTime != 0 && sDelegate->Ticks() >= fRedrawTime) {
        if (IsFocused())
            UpdateEditCommands(1);
        if (!fPending.IsEmpty()) {
            InvalidateInWindow(GetNativeWindow(), fPending, /*validate=*/false);
            fPending.SetEmpty();
        }
        fRedrawTime = 0;
    }
}

void VPlugIn::Key(AreaEventRecord& event)
{
    if (event.message == 0)
        return;
    TbEventRecord record{};
    record.what = uint16_t(event.what);
    record.message = uint32_t(event.message);
    record.when = uint32_t(event.when);
    // Point takes the vertical coordinate first.
    record.where = Point{event.whereV, event.whereH};
    record.modifiers = uint16_t(event.modifiers);
    VKeySwitch key;
    // An event that yields no key leaves the record as it came, with no answer written.
    if (!key.SetFromEvent(record, false))
        return;
    fKeyPending = true;
    HideTip();
    int16_t answer = fFocus->HandleKey(key, /*cycleInside=*/false);
    // The focus manager has the first say. Without the focus the view's own DoKey is tried next,
    // and a key it takes never reaches the shortcuts.
    if (answer == kKeyNotHandled && (IsFocused() || VFrame::DoKey(key) == kKeyNotHandled)) {
        if (VShortcut* shortcut = FindShortcut(key)) {
            const int32_t number = shortcut->GetCommandNumber();
            if (VCommand* command = fCommands.GetCommand(number)) {
                // A shortcut of a disabled command does nothing and leaves the key unhandled for
                // the host.
                if (command->IsEnabled()) {
                    (void)HandleMessage(this, number, 0);   // the command is carried out whatever it answers
                    answer = kFocusKeyHandled;
                }
            } else if (sDelegate->AllowsUnknownShortcuts() && HandleUnknownShortcut(number)) {
                answer = kFocusKeyHandled;
            }
        }
    }
    PushRedrawTime();
    // Translates the focus manager's answer for the host: leaving forward or backward becomes a
    // tab in that direction, so that the focus can move on beyond this area.
    if (answer == kKeyNotHandled)
        event.message = kPlugInAnswerNotHandled;
    else if (answer == kFocusKeyLeaveForward)
        event.message = kPlugInAnswerTabForward;
    else if (answer == kFocusKeyLeaveBackward)
        event.message = kPlugInAnswerTabBackward;
    else if (fCursorState != 2 && fCursorState != 4)
        event.message = kPlugInAnswerFormEvent;
    else
        event.message = kPlugInAnswerNone;
}

void VPlugIn::MouseMoved(AreaEventRecord& event)
{
    int32_t x = 0, y = 0;
    GetWindowOrigin(&x, &y);
    const int32_t h = event.whereH - x;
    const int32_t v = event.whereV - y;
    // A repeated position is ignored, so frames get no MouseOver while the mouse rests.
    if (h == fLastH && v == fLastV)
        return;
    fLastH = h;
    fLastV = v;
    VClic click(h, v, uint32_t(event.when), !fMouseDown);
    VFrame* under = (h >= 0 && v >= 0 && h < GetWidth() && v < GetHeight())
        ? FindFocusableAt(VPoint(h, v), /*focusableOnly=*/false)
        : nullptr;
    // Only frames inside count as hovered; the bare surface of the view counts as none.
    if (under == this)
        under = nullptr;
    if (under != nullptr && under == fHover) {
        under->MouseOver(click, /*entering=*/false);
    } else {
        if (fHover != nullptr)
            fHover->MouseLeave();
        // Stored before MouseOver runs, so that if the frame is removed during that call, the
        // removal message still clears the pointer.
        fHover = under;
        if (under != nullptr)
            under->MouseOver(click, /*entering=*/true);
    }
    // State 1 lasts for one move only: it is answered once and the saved state takes its place.
    if (fCursorState == 1) {
        event.message = kPlugInAnswerFormEvent;
        fCursorState = fSavedCursor;
    }
}
