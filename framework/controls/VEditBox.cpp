/*
 * Shows a command's text and edits it in a field that exists only for the time of editing.
 * GainFocus makes the field and loads the text, Commit writes it back on a commit key or when
 * CanLoseFocus is asked, and LoseFocus deletes the field. fEdit points into fField, so both are
 * set and cleared together; a null fField means that nothing is being edited.
 */
#include "framework/controls/VEditBox.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/controls/VNatifEditFrame.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VCursor.h"
#include "framework/core/VStr.h"
#include "framework/core/VValue.h"

#include <cstring>

namespace {

constexpr int32_t kInset = 2;
constexpr int16_t kFieldFont = 5;
constexpr int16_t kKeyReturn = 13;
constexpr int16_t kKeyEnter = 152;

// A key without a number still counts when its character is a carriage return.
bool IsCommitKey(const VKeySwitch& key)
{
    const int16_t number = key.GetKeyNumber();
    return number == kKeyReturn || number == kKeyEnter || (number == 0 && key.GetCharacter() == '\r');
}

} // namespace

std::unique_ptr<VInputFilter> MakeInputFilter(int16_t kind)
{
    switch (kind) {
    case kFilterKindInteger:
        return std::make_unique<VIntegerInputFilter>();
    case kFilterKindPositiveInteger:
        return std::make_unique<VPositiveIntegerInputFilter>();
    case kFilterKindReal:
        return std::make_unique<VRealInputFilter>();
    case kFilterKindPositiveReal:
        return std::make_unique<VPositiveRealInputFilter>();
    default:
        return nullptr;
    }
}

VEditBox::VEditBox(VView* parent, VPainter*, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    SetTag(id);
    SetCursorId(kCursorIBeam);
    VFrame::SetActive(true);
    ValueChanged(kInvalidateNone);
    ControlDescription description;
    // Only a description that was read sets the size and the filter here; otherwise fFilter stays
    // null.
    if (ReadDescription(file, kControlResourceEditBox, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    Resize(description.place.width, description.place.height, kInvalidateNone);
    SetFilter(MakeInputFilter(description.filterKind));
}

// The field was handed a plain pointer to the filter. Members are destroyed in reverse order,
// which would delete fFilter first, so the field is removed here.
VEditBox::~VEditBox()
{
    DeleteEditFrame();
}

// The box keeps ownership and the field gets a plain pointer, so it has to be told of each change,
// a change to null included.
void VEditBox::SetFilter(std::unique_ptr<VInputFilter> filter)
{
    fFilter = std::move(filter);
    if (fField != nullptr)
        fField->SetInputFilter(fFilter.get(), false);
}

// Makes sure the command holds a string, which Commit and DrawContent rely on. A value of another
// type is replaced by its text, a missing one by a new string; without a command nothing happens.
void VEditBox::EnsureValue()
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    const VValueSingle* value = command->GetValue();
    if (value != nullptr && dynamic_cast<const VString*>(value) != nullptr)
        return;
    auto* text = new VStr<255>();
    if (value != nullptr)
        command->GetTextValue(*text);
    // The command adopts the new string, so it is not deleted here.
    command->SetValue(this, text, /*adopt=*/true, /*notify=*/1);
}

// --- the edit frame ---

void VEditBox::CreateEditFrame()
{
    if (fField != nullptr)
        return;
    // A box of 60 x 20 gets a field of 56 x 16 at (2, 2).
    const VRect inside(kInset, kInset, GetWidth() - 2 * kInset, GetHeight() - 2 * kInset);
    fField = std::make_unique<VNatifEditFrame>(this, &inside);
    fEdit = &fField->EditFrame();
    fField->SetInputFilter(fFilter.get(), false);
    // fEdit must be set by now, since LoadEditText does nothing while it is null.
    LoadEditText();
    fField->InvalidateAll(kInvalidateDrawNow);
}

void VEditBox::LoadEditText()
{
    if (fEdit == nullptr || GetCommand() == nullptr)
        return;
    VStr<255> text;
    GetCommand()->GetTextValue(text);
    fField->SetValue(text);
    // Loaded text counts as unmodified, so Commit has nothing to store until the user edits it.
    fField->SetModified(false);
}

// The edit frame draws only when asked: its text, caret and selection
// show again after each key and click.
void VEditBox::RedrawEditFrame()
{
    if (fField != nullptr)
        fField->InvalidateAll(kInvalidateLater);
}

void VEditBox::DeleteEditFrame()
{
    if (fField == nullptr)
        return;
    // fField is emptied before Close, so a call coming back into the box meanwhile finds no field.
    std::unique_ptr<VNatifEditFrame> field = std::move(fField);
    fEdit = nullptr;
    field->Close();
}

// --- committing ---

bool VEditBox::Commit()
{
    SuppressTip();
    VCommand* command = GetCommand();
    // Having nothing to store counts as success, so the focus may leave.
    if (command == nullptr || fField == nullptr || !fField->IsModified())
        return true;
    EnsureValue();
    auto* value = dynamic_cast<VString*>(command->GetValue());
    if (value == nullptr)
        return true;
    VStr<255> oldText;
    oldText.FromVString(*value);
    VStr<255> newText;
    fField->GetValue(newText);
    // The value changes before the message goes out, so the owner judges the new text.
    value->FromVString(newText);
    const bool accepted = VControl::SendMessage(this, command->GetNumber(), 0) != 0;
    // The owner may have replaced or removed the value.
    command = GetCommand();
    // Example: the value is "12" and the user typed "99". On a refusal the value becomes "12"
    // again, while the field keeps "99" for correction.
    if (!accepted) {
        if (command != nullptr) {
            if (auto* current = dynamic_cast<VString*>(command->GetValue()))
                current->FromVString(oldText);
        }
        if (fField != nullptr)
            fField->GainFocus();
        return false;
    }
    // Shows what the owner left in the value, which may differ from the typed text, and clears the
    // modified flag.
    LoadEditText();
    return true;
}

// --- focus ---

void VEditBox::GainFocus()
{
    VControl::GainFocus();
    if (fField == nullptr) {
        CreateEditFrame();
        // The field has just loaded the current value, so the next draw need not load it again.
        ClearValueChanged();
    }
    if (fField != nullptr) {
        fField->GainFocus();
        fField->SelectAll();
    }
}

void VEditBox::LoseFocus(VFrame* newFocus)
{
    VControl::LoseFocus(newFocus);
    if (fField != nullptr)
        fField->LoseFocus(newFocus);
    // Nothing is committed here; text not stored by an earlier Commit goes with the field.
    DeleteEditFrame();
    ValueChanged(kInvalidateLater);
}

bool VEditBox::CanLoseFocus() const
{
    // Asking has a side effect: the typed text is stored now, and a refusal by the owner keeps the
    // focus here.
    return const_cast<VEditBox*>(this)->Commit();
}

// --- frame operations ---

void VEditBox::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VControl::Resize(width, height, redraw);
    if (fField != nullptr) {
        fField->MoveTo(kInset, kInset, redraw);
        fField->Resize(width - 2 * kInset, height - 2 * kInset, redraw);
    }
}

void VEditBox::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    VControl::SetVisible(visible);
    // Hiding a focused box does not ask CanLoseFocus, so it commits nothing; the parents learn of
    // it through the message.
    if (!visible && IsFocused()) {
        SetFocusedFlag(false);
        VControl::SendMessage(this, kFrameMsgLostFocus, 0);
    }
}

void VEditBox::SetActive(bool active)
{
    VControl::SetActive(active);
    SetCursorId(active ? kCursorIBeam : kCursorArrow);
}

void VEditBox::Close()
{
    // The field is closed before the box that is its parent.
    DeleteEditFrame();
    VControl::Close();
}

void VEditBox::Idle()
{
    if (fField != nullptr)
        fField->Idle();
}

void VEditBox::OnActivate(bool active)
{
    if (fField != nullptr)
        fField->OnActivate(active);
}

bool VEditBox::AcceptsScrapFlavor(uint32_t type) const
{
    return fField != nullptr && fField->AcceptsScrapFlavor(type);
}

int32_t VEditBox::GetEditCommandFlags() const
{
    return fField != nullptr ? fField->GetEditCommandFlags() : 0;
}

bool VEditBox::HandlesEditCommands() const
{
    return fField != nullptr && fField->IsModified();
}

uint8_t VEditBox::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    if (fField != nullptr && sender == fField.get()) {
        // The field's own focus moves are the box's business.
        if (code == kFrameMsgGainedFocus || code == kFrameMsgLostFocus || code == kFrameMsgRequestFocus)
            return 1;
        return VControl::SendMessage(sender, code, data);
    }
    // Edit commands from elsewhere go to the field and are answered with 0 when there is none.
    if (code >= kEditMsgUndo && code <= kEditMsgSelectAll && sender != this)
        return fField != nullptr ? fField->SendMessage(sender, code, data) : 0;
    return VControl::SendMessage(sender, code, data);
}

// --- mouse and keys ---

bool VEditBox::OnMouseDown(VClic& click)
{
    if (!IsActive() || !IsCommandEnabled())
        return true;
    if (!IsFocused()) {
        if (!TakeFocus())
            return true;
        // TakeFocus may already have led to GainFocus; a second call would only select everything
        // again.
        if (fField == nullptr)
            GainFocus();
    }
    if (fField == nullptr)
        return true;
    // The field measures from its own corner: (10, 8) in the box is (8, 6) there. The click is
    // shifted back afterwards for the caller.
    click.Offset(-kInset, -kInset);
    fField->OnMouseDown(click);
    click.Offset(kInset, kInset);
    RedrawEditFrame();
    return true;
}

int16_t VEditBox::DoKey(const VKeySwitch& key)
{
    if (IsHidden() || !IsVisible() || !IsFocused() || fField == nullptr)
        return kKeyNotHandled;
    SuppressTip();
    if (IsCommitKey(key)) {
        // With modifier bit 0x01 set nothing is committed, but the key is still used up. A refusal
        // needs no handling here, as Commit has already restored the value.
        if ((key.GetModifierFlags() & 0x01) == 0 && fField->IsModified())
            Commit();
        RedrawEditFrame();
        return 0;
    }
    return fField->DoKey(key);
}

// --- drawing ---

void VEditBox::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    painter.UseStandardFont(kFieldFont);
    const VRect whole = Bounds();
    // The neutral mode shows the empty frame without the value.
    if (mode == kControlDrawNeutral) {
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, &whole, nullptr);
        return;
    }
    VCommand* command = GetCommand();
    if (command == nullptr || !IsCommandEnabled()) {
        DrawLookElement(painter, kLookElementEditFrame, kLookStateDisabled, &whole, nullptr);
        return;
    }
    if (fField != nullptr) {
        // A value changed from outside replaces the text in the field, including typing not yet
        // committed.
        if (IsValueChanged()) {
            ClearValueChanged();
            EnsureValue();
            LoadEditText();
        }
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, &whole, nullptr);
        return;
    }
    EnsureValue();
    // Fetched again because EnsureValue may have set a new value, and the owner may have reacted
    // to that.
    command = GetCommand();
    const auto* text = command != nullptr ? dynamic_cast<const VString*>(command->GetValue()) : nullptr;
    if (text != nullptr)
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, text, &whole, nullptr);
    else
        DrawLookElement(painter, kLookElementEditFrame, kLookStateDisabled, &whole, nullptr);
    ClearValueChanged();
}
