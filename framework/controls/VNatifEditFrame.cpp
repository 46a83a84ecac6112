// The editing field of the edit box and the text drop-down.
#include "framework/controls/VNatifEditFrame.h"

#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VControl.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VCursor.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"

#include "platform/native/NativeFont.h"

namespace {

constexpr int16_t kFieldFont = 5;
constexpr int32_t kMargin = 1;
constexpr uint32_t kScrapText = FourCC("TEXT");

// The look's font for edit fields, made for the field (null when the look
// names none): the size in points at the screen's 96 pixels per inch, as an
// em height.
NativeFont* FieldFont(const VFrame& frame)
{
    // Without a look, a font for the field or a positive size the answer is null, and the
    // constructor then leaves the edit frame's font alone.
    VLookHandler* look = frame.GetEffectiveLookHandler();
    VStr<63> name;
    int16_t size = 0;
    uint8_t bold = 0, italic = 0;
    if (look == nullptr || !look->GetFont(nullptr, kFieldFont, &name, &size, &bold, &italic) || size <= 0)
        return nullptr;
    NativeFontDescription description;
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points give (1056 + 36) / 72 = 15, so
    // the height is -15.
    description.height = -((int32_t(size) * 96 + 36) / 72);
    description.weight = bold != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = italic;
    name.ToCString(description.faceName, int32_t(sizeof description.faceName), kCharSetAnsi);
    return NativeFontCreate(description);
}

} // namespace

// Builds the field first and the edit frame inside it, since the edit frame takes its size from
// the field.
VNatifEditFrame::VNatifEditFrame(VView* parent, const VRect* bounds)
    : VFrame(parent, bounds)
{
    SetCursorId(kCursorIBeam);
    // Calls the base directly: this class's own Resize would reach for fEdit, which does not exist
    // yet.
    if (bounds == nullptr)
        VFrame::Resize(5, 5, kInvalidateLater);
    const VRect inside(0, 0, GetWidth(), GetHeight());
    // The text-edit frame is the field's own: it draws and takes input
    // through the field, at the field's place.
    fEdit = std::make_unique<VFrameTextEdit>(nullptr, kNatifEditFrameFlags, &inside, nullptr);
    if (NativeFont* font = FieldFont(*this)) {
        fEdit->SetTextFont(font);
        // The field made this font and gives it up here, once the edit frame has been handed it.
        NativeFontRelease(font);
    }
    fEdit->SetMargins(kMargin, kMargin);
    // Active just while alignment and selection are set up; the field starts out inactive.
    fEdit->SetActive(true);
    fEdit->SetAlignment(NativeRichAlign::kLeft, kTextEditScopeAll);
    fEdit->SetSelection(0, 0);
    fEdit->SetActive(false);
}

VNatifEditFrame::~VNatifEditFrame()
{
    if (fFilterOwned)
        delete fFilter;
}

// The common condition for keys, selection changes, losing the focus and activation: a field that
// fails it leaves its edit frame as it is.
bool VNatifEditFrame::IsShownAndFocused() const
{
    return IsVisible() && !IsHidden() && IsFocused();
}

// --- frame operations ---

void VNatifEditFrame::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    VFrame::MoveTo(x, y, redraw);
}

void VNatifEditFrame::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VFrame::Resize(width, height, redraw);
    // Takes the size the base actually settled on, and asks for no redraw because the base call
    // has already dealt with it.
    fEdit->Resize(GetWidth(), GetHeight(), kInvalidateNone);
}

void VNatifEditFrame::DrawContent(VPainter& painter)
{
    if (!IsVisible() || IsHidden())
        return;
    fEdit->DrawContent(painter);
}

bool VNatifEditFrame::OnMouseDown(VClic& click)
{
    // With a filter the click goes to it, and the filter decides whether HandleClick sees it. The
    // answer is true either way, so the click goes no further.
    if (fFilter != nullptr)
        fFilter->OnNativeClick(click, *this);
    else
        (void)HandleClick(click);   // swallowed or taken, the click is handled
    return true;
}

// A hidden field answers true to swallow the click, while an unfocused or invisible one answers
// false because it did not take it.
bool VNatifEditFrame::HandleClick(VClic& click)
{
    if (IsHidden())
        return true;
    if (!IsFocused() || !IsVisible())
        return false;
    fEdit->ForwardClick(click);
    InvalidateAll(kInvalidateLater);
    return true;
}

int16_t VNatifEditFrame::DoKey(const VKeySwitch& key)
{
    if (fFilter != nullptr)
        return fFilter->OnNativeKey(key, *this);
    return HandleKey(key);
}

// The keys refused here are left to the parent, for example Tab to move on or Enter. A refused key
// never reaches the edit frame and leaves fModified alone.
int16_t VNatifEditFrame::HandleKey(const VKeySwitch& key)
{
    if (key.IsCommandDown() || !IsShownAndFocused())
        return kKeyNotHandled;
    const int16_t number = key.GetKeyNumber();
    const uint16_t character = key.GetCharacter();
    if (number == kKeyTab || character == u'\t' || number == kKeyUp || number == kKeyDown || number == kKeyEnter)
        return kKeyNotHandled;
    // Return is recognized by its key number or, when there is no number, by its character.
    if ((number == kEditCharReturn || (number == 0 && character == u'\r')) && !fReturnTakesLine)
        return kKeyNotHandled;
    // Cleared before the key so that IsChanged afterwards speaks of this key alone.
    fEdit->SetChanged(false);
    fEdit->DoKey(key);
    // A key that changed nothing (a move of the caret) leaves the flag.
    if (fEdit->IsChanged())
        fModified = true;
    InvalidateAll(kInvalidateLater);
    return 0;
}

int32_t VNatifEditFrame::GetCursorId(const VClic& click) const
{
    return fEdit->GetCursorId(click);
}

void VNatifEditFrame::Idle()
{
    // The focus manager's hook for plug-in areas: the field counts as changed.
    fModified = true;
}

void VNatifEditFrame::GainFocus()
{
    if (IsHidden() || !IsVisible())
        return;
    fEdit->GainFocus();
    VFrame::GainFocus();
}

void VNatifEditFrame::LoseFocus(VFrame* newFocus)
{
    // Tested before the base call, while the field still counts as focused; a field without the
    // focus ignores the message.
    if (!IsShownAndFocused())
        return;
    fEdit->LoseFocus(newFocus);
    VFrame::LoseFocus(newFocus);
}

void VNatifEditFrame::OnActivate(bool active)
{
    fEdit->OnActivate(active);
}

void VNatifEditFrame::ActivateTree(bool active)
{
    // Only the focused field follows, so activating a window does not wake the edit frames of its
    // other fields.
    if (IsShownAndFocused())
        fEdit->SetActive(active);
}

void VNatifEditFrame::SuspendTree(bool suspend)
{
    if (IsShownAndFocused())
        fEdit->OnSuspendResume(suspend);
}

uint8_t VNatifEditFrame::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kEditMsgUndo:
        // Undo goes back to the value of the parent control's command, not to the previous typing
        // step.
        RevertToCommandValue();
        break;
    case kEditMsgRedo:
        break;   // the separator's place
    case kEditMsgCut:
        fEdit->Cut();
        fModified = true;
        break;
    case kEditMsgCopy:
        fEdit->Copy();
        break;
    case kEditMsgPaste:
        fEdit->Paste();
        fModified = true;
        break;
    case kEditMsgClear:
        // Clear empties the whole field, not just the selection, so everything is selected first.
        fEdit->SelectAll();
        fEdit->Clear(false);
        fModified = true;
        break;
    case kEditMsgSelectAll:
        fEdit->SelectAll();
        break;
    default:
        // Codes the field does not know go to the parent with the sender unchanged; without a
        // parent the answer is 0.
        return GetParent() != nullptr ? GetParent()->SendMessage(sender, code, data) : 0;
    }
    InvalidateAll(kInvalidateLater);
    return 1;
}

bool VNatifEditFrame::AcceptsScrapFlavor(uint32_t type) const
{
    return type == kScrapText;
}

int32_t VNatifEditFrame::GetEditCommandFlags() const
{
    // A text of 5 characters selected from 0 to 5 offers paste, clear, cut and copy but not select
    // all. With the caret at 2 it offers paste, clear and select all.
    int32_t flags = kEditFlagPaste;
    const int32_t length = fEdit->GetTextLength();
    if (length > 0) {
        int32_t start = 0, end = 0;
        fEdit->GetSelection(&start, &end);
        flags |= kEditFlagClear;
        if (start != 0 || end != length)
            flags |= kEditFlagSelectAll;
        if (start != end)
            flags |= kEditFlagCut | kEditFlagCopy;
    }
    if (fModified)
        flags |= kEditFlagUndo;
    return flags;
}

// --- the field ---

void VNatifEditFrame::SetInputFilter(VInputFilter* filter, bool owned)
{
    // The old filter is deleted only if it was owned and is really being replaced, so setting the
    // same filter again just changes its ownership.
    if (fFilterOwned && fFilter != filter)
        delete fFilter;
    fFilter = filter;
    fFilterOwned = owned && filter != nullptr;
}

bool VNatifEditFrame::IsModified() const
{
    if (fModified)
        return true;
    // An open composition is completed first, because its text would otherwise be missed. This
    // changes the edit frame although the method is const.
    if (fEdit->GetNativeEdit().FinishComposition())
        fEdit->SetModifiedMark(true);
    return fEdit->IsModifiedMark();
}

void VNatifEditFrame::SetModified(bool modified)
{
    // Both flags are set together: IsModified answers true if either one is set.
    fModified = modified;
    fEdit->SetModifiedMark(modified);
}

void VNatifEditFrame::SetValue(const VString& value)
{
    // SetText goes straight to the edit frame; a filter gets the field itself so that it can put
    // in the text it has made of the value.
    if (fFilter != nullptr)
        fFilter->SetNativeText(value, *this);
    else
        SetText(value);
}

void VNatifEditFrame::GetValue(VString& value) const
{
    if (fFilter != nullptr)
        fFilter->GetNativeText(value, *this);
    else
        GetText(value);
}

void VNatifEditFrame::SetText(const VString& value)
{
    fEdit->SetText(value, kTextEditReplaceAll);
    InvalidateAll(kInvalidateLater);
}

void VNatifEditFrame::GetText(VString& value) const
{
    fEdit->GetText(value, 0, -1);
}

void VNatifEditFrame::RevertToCommandValue()
{
    auto* control = dynamic_cast<VControl*>(GetParent());
    VCommand* command = control != nullptr ? control->GetCommand() : nullptr;
    if (command != nullptr) {
        VStr<255> text;
        command->GetTextValue(text);
        SetValue(text);
    }
    // Last, so that marks left by putting the value back are cleared too. Without a control or
    // command the text stays and only the flags are cleared.
    SetModified(false);
}

void VNatifEditFrame::SetSelection(int32_t start, int32_t end)
{
    // Ignored unless the field is shown and focused, whereas SelectAll below works in any state.
    if (IsShownAndFocused())
        fEdit->SetSelection(start, end);
}

void VNatifEditFrame::GetSelection(int32_t* start, int32_t* end) const
{
    fEdit->GetSelection(start, end);
}

void VNatifEditFrame::SelectAll()
{
    fEdit->SelectAll();
}
