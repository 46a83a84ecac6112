#include "framework/controls/VEditBox.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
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
#include "platform/native/NativeFont.h"

#include <cstring>

namespace {

constexpr int32_t kInset = 2;
constexpr int16_t kFieldFont = 5;
constexpr int16_t kKeyReturn = 13;
constexpr int16_t kKeyEnter = 152;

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
    if (ReadDescription(file, kControlResourceEditBox, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    Resize(description.place.width, description.place.height, kInvalidateNone);
    SetFilter(MakeInputFilter(description.filterKind));
}

VEditBox::~VEditBox()
{
    DeleteEditFrame();
}

void VEditBox::SetFilter(std::unique_ptr<VInputFilter> filter)
{
    fFilter = std::move(filter);
    if (fEdit != nullptr)
        fEdit->SetInputFilter(fFilter.get());
}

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
    command->SetValue(this, text, /*adopt=*/true, /*notify=*/1);
}

// --- the edit frame ---

void VEditBox::CreateEditFrame()
{
    if (fEdit != nullptr)
        return;
    const VRect inside(kInset, kInset, GetWidth() - 2 * kInset, GetHeight() - 2 * kInset);
    fEdit = std::make_unique<VFrameTextEdit>(this, kTextEditCreateVisible, &inside, nullptr);
    fEdit->SetTextFont(FieldFont());
    fEdit->SetModifiedMark(false);
    LoadEditText();
    fEdit->SetInputFilter(fFilter.get());
    fEdit->InvalidateAll(kInvalidateDrawNow);
}

void VEditBox::FontDeleter::operator()(NativeFont* font) const
{
    NativeFontDelete(font);
}

NativeFont* VEditBox::FieldFont()
{
    if (fFont != nullptr)
        return fFont.get();
    VLookHandler* look = GetEffectiveLookHandler();
    VStr<63> name;
    int16_t size = 0;
    uint8_t bold = 0, italic = 0;
    if (look == nullptr || !look->GetFont(nullptr, kFieldFont, &name, &size, &bold, &italic) || size <= 0)
        return nullptr;
    NativeFontDescription description;
    // Points at the screen's 96 pixels per inch, as an em height.
    description.height = -((int32_t(size) * 96 + 36) / 72);
    description.weight = bold != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = italic;
    name.ToCString(description.faceName, int32_t(sizeof description.faceName), kCharSetAnsi);
    fFont.reset(NativeFontCreate(description));
    return fFont.get();
}

void VEditBox::LoadEditText()
{
    if (fEdit == nullptr || GetCommand() == nullptr)
        return;
    VStr<255> text;
    GetCommand()->GetTextValue(text);
    if (fFilter != nullptr)
        fFilter->SetEditFrameText(text, *fEdit);
    else
        fEdit->SetText(text, kTextEditReplaceAll);
    fEdit->SetModifiedMark(false);
}

// The edit frame draws only when asked: its text, caret and selection
// show again after each key and click.
void VEditBox::RedrawEditFrame()
{
    if (fEdit != nullptr)
        fEdit->InvalidateAll(kInvalidateLater);
}

void VEditBox::DeleteEditFrame()
{
    if (fEdit == nullptr)
        return;
    std::unique_ptr<VFrameTextEdit> edit = std::move(fEdit);
    edit->Close();
}

// --- committing ---

bool VEditBox::Commit()
{
    SuppressTip();
    VCommand* command = GetCommand();
    if (command == nullptr || fEdit == nullptr || !fEdit->IsModifiedMark())
        return true;
    EnsureValue();
    auto* value = dynamic_cast<VString*>(command->GetValue());
    if (value == nullptr)
        return true;
    VStr<255> oldText;
    oldText.FromVString(*value);
    VStr<255> newText;
    if (fFilter != nullptr)
        fFilter->GetEditFrameText(newText, *fEdit);
    else
        fEdit->GetText(newText, 0, -1);
    value->FromVString(newText);
    const bool accepted = VControl::SendMessage(this, command->GetNumber(), 0) != 0;
    // The owner may have replaced or removed the value.
    command = GetCommand();
    if (!accepted) {
        if (command != nullptr) {
            if (auto* current = dynamic_cast<VString*>(command->GetValue()))
                current->FromVString(oldText);
        }
        if (fEdit != nullptr)
            fEdit->GainFocus();
        return false;
    }
    LoadEditText();
    return true;
}

// --- focus ---

void VEditBox::GainFocus()
{
    VControl::GainFocus();
    if (fEdit == nullptr) {
        CreateEditFrame();
        ClearValueChanged();
    }
    if (fEdit != nullptr) {
        fEdit->GainFocus();
        fEdit->SelectAll();
    }
}

void VEditBox::LoseFocus(VFrame* newFocus)
{
    VControl::LoseFocus(newFocus);
    if (fEdit != nullptr)
        fEdit->LoseFocus(newFocus);
    DeleteEditFrame();
    ValueChanged(kInvalidateLater);
}

bool VEditBox::CanLoseFocus() const
{
    return const_cast<VEditBox*>(this)->Commit();
}

// --- frame operations ---

void VEditBox::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VControl::Resize(width, height, redraw);
    if (fEdit != nullptr) {
        fEdit->MoveTo(kInset, kInset, redraw);
        fEdit->Resize(width - 2 * kInset, height - 2 * kInset, redraw);
    }
}

void VEditBox::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    VControl::SetVisible(visible);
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
    DeleteEditFrame();
    VControl::Close();
}

void VEditBox::Idle()
{
    if (fEdit != nullptr)
        fEdit->Idle();
}

void VEditBox::OnActivate(bool active)
{
    if (fEdit != nullptr)
        fEdit->OnActivate(active);
}

bool VEditBox::AcceptsScrapFlavor(uint32_t type) const
{
    return fEdit != nullptr && fEdit->AcceptsScrapFlavor(type);
}

int32_t VEditBox::GetEditCommandFlags() const
{
    return fEdit != nullptr ? fEdit->GetEditCommandFlags() : 0;
}

bool VEditBox::HandlesEditCommands() const
{
    return fEdit != nullptr && fEdit->IsModifiedMark();
}

uint8_t VEditBox::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    if (fEdit != nullptr && sender == fEdit.get()) {
        // The edit frame's own focus moves are the box's business.
        if (code == kFrameMsgGainedFocus || code == kFrameMsgLostFocus || code == kFrameMsgRequestFocus)
            return 1;
        return VControl::SendMessage(sender, code, data);
    }
    if (code >= kEditMsgUndo && code <= kEditMsgSelectAll && sender != this)
        return fEdit != nullptr ? fEdit->SendMessage(sender, code, data) : 0;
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
        if (fEdit == nullptr)
            GainFocus();
    }
    if (fEdit == nullptr)
        return true;
    click.Offset(-kInset, -kInset);
    fEdit->ForwardClick(click);
    click.Offset(kInset, kInset);
    RedrawEditFrame();
    return true;
}

int16_t VEditBox::DoKey(const VKeySwitch& key)
{
    if (IsHidden() || !IsVisible() || !IsFocused() || fEdit == nullptr)
        return kKeyNotHandled;
    SuppressTip();
    if (IsCommitKey(key)) {
        if ((key.GetModifierFlags() & 0x01) == 0 && fEdit->IsModifiedMark())
            Commit();
        RedrawEditFrame();
        return 0;
    }
    const int16_t answer = fEdit->DoKey(key);
    if (fEdit != nullptr && fEdit->IsChanged())
        fEdit->SetModifiedMark(true);
    RedrawEditFrame();
    return answer;
}

// --- drawing ---

void VEditBox::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    painter.UseStandardFont(kFieldFont);
    const VRect whole = Bounds();
    if (mode == kControlDrawNeutral) {
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, &whole, nullptr);
        return;
    }
    VCommand* command = GetCommand();
    if (command == nullptr || !IsCommandEnabled()) {
        DrawLookElement(painter, kLookElementEditFrame, kLookStateDisabled, &whole, nullptr);
        return;
    }
    if (fEdit != nullptr) {
        if (IsValueChanged()) {
            ClearValueChanged();
            EnsureValue();
            LoadEditText();
        }
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, &whole, nullptr);
        return;
    }
    EnsureValue();
    command = GetCommand();
    const auto* text = command != nullptr ? dynamic_cast<const VString*>(command->GetValue()) : nullptr;
    if (text != nullptr)
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, text, &whole, nullptr);
    else
        DrawLookElement(painter, kLookElementEditFrame, kLookStateDisabled, &whole, nullptr);
    ClearValueChanged();
}
