/*
 * Connects a view to a command shared with other controls and times the control's tool tip. Number
 * and value are read through the command pointer, and code here that replaces the pointer detaches
 * from the old command and attaches to the new, so that the command's list of controls stays
 * right. The tip runs as a small state machine: AdjustCursor starts the wait, OnSuspendResume
 * shows the tip when the delay has passed and hides it when it has stood too long, and MouseLeave
 * goes back to idle. The tip window gTip is shared, so fTipState tells whether this control is the
 * one showing it.
 */
#include "framework/controls/VControl.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VShortcut.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"

#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VTip.h"
#include "framework/core/VValue.h"
#include "framework/files/VResourceFile.h"
#include "platform/toolbox/TbEventQueue.h"

namespace {

// A tip shown this many delays is hidden even while the mouse stays.
constexpr uint32_t kTipLifetimeDelays = 10;

} // namespace

VControl::VControl(VView* parent, int32_t commandNumber)
    : VView(parent, nullptr)
{
    // Runs after the base has placed the view under its parent, because the command is looked up
    // through the view chain.
    SetCommand(commandNumber);
}

VControl::~VControl()
{
    // Without this the command would keep a pointer to a destroyed control.
    if (fCommand != nullptr)
        fCommand->DetachControl(this);
    fCommand = nullptr;
}

// --- binding ---

void VControl::SetCommand(int32_t commandNumber)
{
    // Detaching comes before the lookup, so a number that finds no command leaves the control
    // unbound, not on its old command.
    if (fCommand != nullptr)
        fCommand->DetachControl(this);
    fCommand = nullptr;
    if (commandNumber == 0)
        return;
    VCommand* command = FindCommand(commandNumber);
    if (command == nullptr)
        return;
    fCommand = command;
    command->AttachControl(this);
    // The control keeps its own copy of the enabled flag; it must be fetched here or it would
    // still be the previous command's.
    SetCommandEnabled(command->IsEnabled(), kInvalidateLater);
}

int32_t VControl::GetCommandNumber() const
{
    return fCommand != nullptr ? fCommand->GetNumber() : 0;
}

int32_t VControl::CommandLong() const
{
    return fCommand != nullptr ? fCommand->GetLongValue() : 0;
}

void VControl::WriteTemporaryLong(int32_t value)
{
    if (fCommand == nullptr)
        return;
    VValueSingle* current = fCommand->GetValue();
    // There is no long to write into yet, so the command makes one, with notify 0.
    if (current == nullptr || current->GetValueKind() != kValueLong) {
        fCommand->SetLongValue(this, value, /*notify=*/0);
        return;
    }
    current->SetNull(false);
    current->SetLong(value);
}

// --- value protocol ---

void VControl::EnsureValue()
{
    if (fCommand != nullptr && fCommand->GetValue() == nullptr)
        fCommand->SetLongValue(nullptr, 0, /*notify=*/1);
}

void VControl::GetValueText(VString& out)
{
    if (fCommand == nullptr) {
        out.Clear();
        return;
    }
    EnsureValue();
    // Tested again because EnsureValue is virtual and sets a value with notification, which may
    // unbind the control.
    if (fCommand != nullptr)
        fCommand->GetTextValue(out);
}

void VControl::ValueChanged(int16_t mode)
{
    // Set even when the control is hidden, so the change is still known later; the redraw is what
    // depends on being shown.
    fValueChanged = true;
    if (!IsHidden() && IsVisible() && IsEnabled())
        InvalidateAll(mode);
}

void VControl::SetCommandEnabled(bool enabled, int16_t mode)
{
    if (enabled == fCommandEnabled)
        return;
    fCommandEnabled = enabled;
    // IsEnabled is not asked here, unlike in ValueChanged: the change to disabled has to be drawn
    // too.
    if (IsVisible() && !IsHidden())
        InvalidateAll(mode);
}

// --- frame operations ---

void VControl::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    VView::SetVisible(visible);
    // Follows the base call, so IsVisible() is already the new state: appearing redraws the
    // control, disappearing just sets the flag.
    ValueChanged(kInvalidateLater);
}

bool VControl::OnMouseDown(VClic&)
{
    // The control does not change the value on a click; it sends the command's number and leaves
    // the rest to the receiver.
    if (fCommand != nullptr && GetParent() != nullptr)
        SendMessage(this, fCommand->GetNumber(), 0);
    SuppressTip();
    return true;
}

bool VControl::IsActiveAndShown() const
{
    return IsVisible() && fCommandEnabled && IsActive() && !IsHidden();
}

bool VControl::IsControl() const
{
    return true;
}

void VControl::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VView::CopyFrom(newParent, source, flag);
    const auto* other = dynamic_cast<const VControl*>(&source);
    // A source that is no control, or an unbound one, leaves the present binding as it is.
    if (other == nullptr || other->fCommand == nullptr)
        return;
    if (fCommand != nullptr)
        fCommand->DetachControl(this);
    // Takes the source's command itself, with no lookup through newParent, so both controls share
    // one command.
    fCommand = other->fCommand;
    fCommand->AttachControl(this);
    SetCommandEnabled(fCommand->IsEnabled(), kInvalidateLater);
}

// --- descriptions ---

ControlDescriptionResult VControl::ReadDescription(VResourceFile* file, uint32_t type, int16_t id,
    int32_t commandNumber, ControlDescription* out, int32_t defaultWidth, int32_t defaultHeight)
{
    if (file == nullptr || id == 0)
        return ControlDescriptionResult::kNone;
    std::vector<uint8_t> bytes;
    // The bytes are parsed only if they could be loaded; either failure leads to the default
    // place.
    if (!LoadControlResourceBytes(file, type, id, &bytes)
        || !ReadControlDescription(type, bytes.data(), int64_t(bytes.size()), out)) {
        MoveTo(0, 0, kInvalidateNone);
        Resize(defaultWidth, defaultHeight, kInvalidateNone);
        return ControlDescriptionResult::kMissing;
    }
    // A number given by the caller wins over the one in the resource.
    if (commandNumber == 0 && out->place.command != 0)
        SetCommand(out->place.command);
    if (out->title[0] != 0) {
        VStr<255> title;
        file->ResolveStringRef(&title, out->title);
        SetText(title);
    }
    MoveTo(out->place.x, out->place.y, kInvalidateNone);
    return ControlDescriptionResult::kRead;
}

int32_t VControl::TitleWidth(VPainter* painter, int16_t fontKind) const
{
    const VString* title = GetText();
    if (painter == nullptr || title == nullptr || title->GetLength() == 0)
        return 0;
    // The painter is left with this font.
    painter->UseStandardFont(fontKind);
    return int32_t(painter->GetTextWidth(*title));
}

int32_t VControl::LineHeight(VPainter* painter, int16_t fontKind) const
{
    if (painter == nullptr)
        return 0;
    painter->UseStandardFont(fontKind);
    return painter->GetLineHeight();
}

// --- tips ---

uint8_t VControl::SetTipsEnabled(bool enabled)
{
    fTipState = enabled ? kTipIdle : kTipsOff;
    return fTipState;
}

void VControl::SuppressTip()
{
    if (fTipState != kTipsOff)
        fTipState = kTipSuppressed;
}

void VControl::AdjustCursor(VClic& click)
{
    VView::AdjustCursor(click);
    const uint32_t now = VSystem::GetTicks();
    const bool tipShown = gTip != nullptr && gTip->IsShown();
    // With no tip on screen the start is set one delay back, so the wait is already over: at tick
    // 1000 with a delay of 50 it becomes 950. With a tip on screen the full delay runs from now,
    // and a tip of this control's lives longer with each such call.
    fTipStart = tipShown ? now : now - VSystem::GetTipDelay();
    if (fTipState != kTipShown && fTipState != kTipsOff)
        fTipState = kTipWaiting;
}

void VControl::AdjustCursorOutside(VClic& click)
{
    // The qualified call skips a subclass's override. The start is then moved to now, so the full
    // delay has to pass.
    VControl::AdjustCursor(click);
    if (fTipState == kTipWaiting)
        fTipStart = VSystem::GetTicks();
}

void VControl::MouseLeave()
{
    VView::MouseLeave();
    // Hides the shared tip only if this control put it up.
    if (fTipState == kTipShown && gTip != nullptr)
        gTip->SetShown(false);
    if (fTipState != kTipsOff)
        fTipState = kTipIdle;
}

void VControl::OnSuspendResume(bool suspend)
{
    VView::OnSuspendResume(suspend);
    const uint32_t delay = VSystem::GetTipDelay();
    // Unsigned subtraction stays right when the tick counter wraps round to 0.
    const uint32_t elapsed = VSystem::GetTicks() - fTipStart;
    if (!suspend && fTipState == kTipWaiting && fCommand != nullptr
        && SendMessage(this, kFrameMsgWindowHoldsFocus, 0) != 0 && elapsed >= delay) {
        VStr<255> text;
        text.FromVString(fCommand->GetName());
        if (VShortcut* shortcut = FindShortcut(fCommand->GetNumber())) {
            VStr<63> keys;
            shortcut->GetText(keys);
            if (keys.GetLength() > 0) {
                // Makes "Name (keys)". Text positions are 1-based, so inserting at length + 1
                // appends.
                text.AppendCString(" (", kSourceAnsi);
                text.Insert(keys, text.GetLength() + 1);
                text.AppendCString(")", kSourceAnsi);
            }
        }
        // If there is nothing to show or no tip window, the state stays waiting and the next call
        // tries again.
        if (text.GetLength() > 0 && gTip != nullptr) {
            gTip->Show(text, this, nullptr);
            fTipState = kTipShown;
        }
        return;
    }
    if (fTipState == kTipShown) {
        if (!MouseInside(/*inclusive=*/true)) {
            if (gTip != nullptr)
                gTip->SetShown(false);
            // Idle lets a new wait begin; the branch below suppresses the tip instead, because the
            // mouse is still inside.
            fTipState = kTipIdle;
        } else if (elapsed > kTipLifetimeDelays * delay) {
            if (gTip != nullptr)
                gTip->SetShown(false);
            fTipState = kTipSuppressed;
        }
    }
}

// --- mouse ---

bool VControl::MouseStillDown()
{
    return TbHasInputSource() && TbMouseStillDown();
}

bool VControl::MouseInside(bool inclusive) const
{
    int32_t x = 0, y = 0;
    GetMouseLocal(&x, &y);
    // Accepts x equal to the width and y equal to the height, one past the last pixel.
    if (inclusive)
        return x >= 0 && x <= GetWidth() && y >= 0 && y <= GetHeight();
    return ContainsLocalPoint(VPoint(x, y));
}

