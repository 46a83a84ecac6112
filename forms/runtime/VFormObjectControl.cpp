// Fields and active objects: their own edit frames, entering and leaving
// them, and the combo box.
#include "forms/runtime/VFormObjectControl.h"

#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormContext.h"

#include "forms/appearance/VIObj.h"

#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/controls/VRTFTextEditor.h"
#include "framework/core/VText.h"

#include "framework/util/ValueCell.h"

#include "structure/FormObjects.h"

#include "platform/toolbox/TbCursor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The cursors of a splitter taller than wide and of one wider than tall.
constexpr int16_t kSplitterAcrossCursor = 500;
constexpr int16_t kSplitterAlongCursor = 352;

// A frame's text through the filter when there is one.
void PutFrameText(VFrameTextEdit& frame, VInputFilter* filter, const std::string& text)
{
    if (filter != nullptr) {
        // The value laid into the filter's mask: what it cannot take stays out.
        VText value;
        TextEditStringFromUnits(TextEditUnitsOfMacText(text), value);
        filter->SetEditFrameText(value, frame);
        return;
    }
    frame.SetCharacters(TextEditUnitsOfMacText(text), kTextEditReplaceAll);
}

bool IsComboBox(const FormObject& o)
{
    return o.kind == FormObjectKind::kActive && o.objectType == kKindComboBox;
}

} // namespace

VFormObject_Control::VFormObject_Control(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
}

bool VFormObject_Control::IsButtonKind() const
{
    if (Description()->kind != FormObjectKind::kActive)
        return false;
    switch (Description()->objectType) {
    case 2: case 7: case 8: case 16: case 21: case 25: case 26: case 28: case 30: case 31:
        return true;
    default:
        return false;
    }
}

VFormObject_Control::~VFormObject_Control()
{
    DisposeEditFrame();
}

// --- the edit frame ---

VFrameTextEdit* VFormObject_Control::CreateEditFrame(bool rowEditor, bool severalLines)
{
    if (fOwnFrame != nullptr || fRichEditor != nullptr)
        return rowEditor ? nullptr : fEditFrame;
    // A row's editor belongs to the list that lends it (SetEditFrame).
    if (rowEditor)
        return nullptr;
    if (severalLines) {
        fRichEditor = std::make_unique<VRTFTextEditor>(nullptr, nullptr, true, false);
        fEditFrame = &fRichEditor->Field();
    } else {
        fOwnFrame = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, nullptr, nullptr);
        fEditFrame = fOwnFrame.get();
    }
    if (IsHidden())
        fEditFrame->SetEditorVisibleQuietly(false);
    // The input method's composition shows in the object as it changes.
    fEditFrame->GetNativeEdit().SetRedrawHandler(
        [](void* self) {
            auto* object = static_cast<VFormObject_Control*>(self);
            object->MarkDirty(false);
            object->Invalidate(false);
        },
        this);
    return fEditFrame;
}

void VFormObject_Control::CreateVariableEditFrame(bool severalLines)
{
    if (CreateEditFrame(/*rowEditor=*/false, severalLines) == nullptr)
        return;
    ShowDisplayText();
    fEditFrame->ClearUndo();
    // The value's stamp as shown now: a refresh reloads only a change.
    (void)HasValueChanged(/*update=*/true);   // the answer is only the stamp's news
}

void VFormObject_Control::SetEditFrame(VFrameTextEdit* frame)
{
    if (frame != nullptr) {
        fRowEditor = frame;
        fEditFrame = frame;
        return;
    }
    fRowEditor = nullptr;
    fEditFrame = fRichEditor != nullptr ? &fRichEditor->Field() : fOwnFrame.get();
}

void VFormObject_Control::DisposeEditFrame()
{
    DisposeEntryFilter();
    fEditing = false;
    if (fRowEditor != nullptr && fEditFrame == fRowEditor) {
        // The row's editor is the list's: the object gets its own back.
        SetEditFrame(nullptr);
        return;
    }
    fEditFrame = nullptr;
    fRowEditor = nullptr;
    fOwnFrame.reset();
    fRichEditor.reset();
}

VFrameTextEdit* VFormObject_Control::MarkForRefresh()
{
    if (fEditFrame == nullptr)
        return nullptr;
    fNeedsReload = true;
    return fEditFrame;
}

void VFormObject_Control::SetEditEnterable(bool enterable)
{
    if (fEditFrame == nullptr)
        return;
    (void)fEditFrame->SetOption(kTextEditOptionReadOnly, !enterable);   // answers the old state only
}

void VFormObject_Control::RestoreSelection(int32_t oldLength, int32_t start, int32_t end, bool focused)
{
    if (fEditFrame == nullptr)
        return;
    const int32_t length = fEditFrame->GetTextLength();
    if (focused) {
        if (length == 0)
            fEditFrame->SetSelection(-1, -1);
        else if (start <= 0 && end >= oldLength)
            fEditFrame->SelectAll();
        else
            fEditFrame->SetSelection(std::min(start, length), std::min(end, length));
        return;
    }
    if (fRichEditor != nullptr) {
        fEditFrame->SetSelection(0, 0);
        fEditFrame->SetTopLine(0);
    }
}

// --- the text typed ---

bool VFormObject_Control::GetEditText(std::string* text) const
{
    text->clear();
    if (fEditFrame == nullptr)
        return false;
    if (fFilter != nullptr) {
        VText value;
        fFilter->GetEditFrameText(value, *fEditFrame);
        *text = MacTextOfTextEditUnits(TextEditUnitsOf(value));
        return true;
    }
    *text = MacTextOfTextEditUnits(fEditFrame->GetCharacters());
    return true;
}

void VFormObject_Control::SetEditText(const std::string& text)
{
    if (fEditFrame == nullptr)
        return;
    VNoDrawFrameTextEdit noDraw(fEditFrame);
    PutFrameText(*fEditFrame, fFilter.get(), text);
}

bool VFormObject_Control::IsModified() const
{
    return fEditFrame != nullptr ? fEditFrame->IsModifiedMark() : fModified;
}

void VFormObject_Control::SetModified(bool modified)
{
    fModified = modified;
    if (fEditFrame != nullptr)
        fEditFrame->SetModifiedMark(modified);
}

void VFormObject_Control::LoadEditText(bool selectAll)
{
    if (fEditFrame == nullptr)
        return;
    std::string text;
    // An undefined value shows nothing.
    (void)GetEditString(&text);
    const int32_t caret = fEditFrame->GetSelectionActive();
    {
        VNoDrawFrameTextEdit noDraw(fEditFrame);
        PutFrameText(*fEditFrame, fFilter.get(), text);
    }
    fNeedsReload = false;
    if (selectAll) {
        // Typing replaces the whole text (a filter with a mask keeps its
        // one-character selection on the first position).
        if (fFilter == nullptr || fFilter->GetMask().empty())
            fEditFrame->SetSelection(0, -1);
        return;
    }
    const int32_t at = std::min(fRichEditor != nullptr ? fRememberedCaret : caret, fEditFrame->GetTextLength());
    fEditFrame->SetSelection(at, at);
}

void VFormObject_Control::CompileEntryFilter()
{
    fFilter.reset();
    const FormObject& o = *Description();
    if (!o.entryFilter.empty())
        fFilter = std::make_unique<VCompositeInputFilter>(TextEditUnitsOfMacText(o.entryFilter));
}

void VFormObject_Control::DisposeEntryFilter()
{
    if (fEditFrame != nullptr && fEditFrame->GetInputFilter() == fFilter.get())
        fEditFrame->SetInputFilter(nullptr);
    fFilter.reset();
}

// --- entering and leaving ---

bool VFormObject_Control::OnGettingFocus(bool severalLines, bool selectAll)
{
    // An object grown to several lines, or shrunk to one, since its frame
    // was made edits in a frame of its new kind.
    if (fEditFrame != nullptr && fEditFrame != fRowEditor && (fRichEditor != nullptr) != severalLines)
        DisposeEditFrame();
    if (CreateEditFrame(/*rowEditor=*/false, severalLines) == nullptr)
        return false;
    CompileEntryFilter();
    fEditFrame->SetInputFilter(nullptr);
    LoadEditText(selectAll);
    if (fFilter != nullptr)
        fEditFrame->SetInputFilter(fFilter.get());
    // What was done to the text before it was entered is not undone.
    fEditFrame->ClearUndo();
    SetModified(false);
    if (fRichEditor != nullptr && fEditFrame == &fRichEditor->Field())
        fRichEditor->GainFocus();
    else
        fEditFrame->GainFocus();
    fEditing = true;
    // What the value is as the object takes the focus: a method's change
    // from now on reaches the frame.
    (void)HasValueChanged(/*update=*/true);   // only the stamp is wanted
    return true;
}

bool VFormObject_Control::OnLosingFocus()
{
    if (fEditFrame == nullptr || !fEditing)
        return true;
    fEditing = false;
    fRememberedCaret = fEditFrame->GetSelectionActive();
    const int32_t topLine = fEditFrame->GetTopLine();
    if (fRichEditor != nullptr && fEditFrame == &fRichEditor->Field())
        fRichEditor->LoseFocus(nullptr);
    else
        fEditFrame->LoseFocus(nullptr);
    DisposeEntryFilter();
    ShowDisplayText();
    if (fRichEditor != nullptr) {
        // A text of several lines keeps the lines it showed.
        const int32_t at = std::min(fRememberedCaret, fEditFrame->GetTextLength());
        fEditFrame->SetSelection(at, at);
        fEditFrame->SetTopLine(topLine);
    }
    MarkDirty(false);
    return true;
}

void VFormObject_Control::ShowDisplayText()
{
    if (fEditFrame == nullptr)
        return;
    std::string text;
    int16_t alignment = 0;
    // An undefined value shows nothing.
    if (IsComboBox(*Description()))
        (void)static_cast<const VFormObject_ComboBox*>(this)->GetDisplayText(&text);
    else
        (void)GetDisplayString(&text, &alignment);
    VNoDrawFrameTextEdit noDraw(fEditFrame);
    const std::u16string units = TextEditUnitsOfMacText(text);
    // The caret and the scroll stay when the text is the same.
    if (units != fEditFrame->GetCharacters())
        fEditFrame->SetCharacters(units, kTextEditReplaceAll);
    fNeedsReload = false;
}

// --- refresh ---

bool VFormObject_Control::UpdateDisplay(bool)
{
    return Description()->kind == FormObjectKind::kField ? RefreshField(-1) : RefreshVariable(-1);
}

bool VFormObject_Control::RefreshField(int32_t)
{
    return ReloadFromValue();
}

bool VFormObject_Control::RefreshVariable(int32_t)
{
    // A splitter's variable holds its offset from its place in the form:
    // a new offset is queued as a move by the difference.
    if (IsSplitterObject(Description(), nullptr)) {
        int32_t offset = 0;
        if (HasValueChanged(/*update=*/true) && GetSplitterVariable(*this, &offset))
            if (auto* input = dynamic_cast<saisierec*>(Context()))
                input->RecordSplitterMove(Description(),
                    int32_t(std::clamp<int64_t>(int64_t(offset) - SplitterOffset(), INT32_MIN, INT32_MAX)));
        return false;
    }
    return ReloadFromValue();
}

bool VFormObject_Control::ReloadFromValue()
{
    const bool changed = HasValueChanged(/*update=*/true);
    if (!changed && !fNeedsReload)
        return false;
    Invalidate(false);
    // A row's editor is the list's to load.
    if (fEditFrame == nullptr || fEditFrame == fRowEditor) {
        fNeedsReload = false;
        return true;
    }
    if (!fEditing) {
        ShowDisplayText();
        return true;
    }
    // The object typed into takes the value a method gave it, unless it
    // shows that text already.
    std::string now;
    std::string value;
    (void)GetEditText(&now);   // the frame is there: the text is read
    (void)GetEditString(&value);   // an undefined value edits as nothing
    fNeedsReload = false;
    if (now == value)
        return true;
    int32_t start = 0;
    int32_t end = 0;
    fEditFrame->GetSelection(&start, &end);
    const int32_t oldLength = fEditFrame->GetTextLength();
    SetEditText(value);
    RestoreSelection(oldLength, start, end, /*focused=*/true);
    if (auto* input = dynamic_cast<saisierec*>(Context()))
        input->EditFrameReloaded(this);
    return true;
}

void VFormObject_Control::RefreshInSubform()
{
    // The subforms round the object, from the outermost inwards.
    std::vector<std::pair<VFormContext*, Rect>> reveals;
    for (VFormContext* context = Context(); context != nullptr && context->Enclosing() != nullptr;
         context = context->Enclosing())
        if (const auto* list = dynamic_cast<const sousrec*>(context); list != nullptr && list->SubformObject() != nullptr)
            reveals.emplace_back(context->Enclosing(), list->SubformObject()->GetRect());
    for (auto it = reveals.rbegin(); it != reveals.rend(); ++it)
        (void)it->first->RevealRect(it->second);   // a subform already in view stays
    if (Context() != nullptr)
        (void)Context()->RevealRect(GetRect());   // an object already in view stays
}

void VFormObject_Control::AdjustCursor(Point) const
{
    const FormObject& o = *Description();
    bool vertical = false;
    if (IsSplitterObject(&o, &vertical)) {
        if (IsDisabled()) {
            TbSetArrowCursor();
            return;
        }
        const Rect r = GetRect();
        const bool tall = int32_t(r.bottom) - r.top > int32_t(r.right) - r.left;
        // A splitter's cursors come from the program's resources; without
        // them the arrow shows.
        TbSetCursor(TbGetCursor(tall ? kSplitterAcrossCursor : kSplitterAlongCursor));
        return;
    }
    bool text = false;
    if (fEditing && fEditFrame != nullptr)
        text = !fEditFrame->HasOption(kTextEditOptionReadOnly);
    else if (o.kind == FormObjectKind::kField)
        text = IsObjectEnterableFlag(*this) && NeedsLiveEdit();
    else if (o.kind == FormObjectKind::kActive && o.objectType == kDisplayEnterable)
        text = !IsDisabled() && NeedsLiveEdit();
    if (text)
        TbSetCursor(TbGetCursor(kTbIBeamCursor));
    else
        TbSetArrowCursor();
}

// --- what the object is ---

bool VFormObject_Control::NeedsLiveEdit() const
{
    ValueCell cell;
    bool owned = false;
    if (!GetValue(&cell, &owned))
        return Description()->kind == FormObjectKind::kActive;
    const uint8_t type = CellType(&cell);
    ReleaseValue(&cell, owned);
    return type != kCellPicture && type != kCellBoolean && type != kCellBlob;
}

bool VFormObject_Control::IsFieldEditable() const
{
    const FormObject& o = *Description();
    if (o.kind != FormObjectKind::kField || Context() == nullptr)
        return false;
    // A field whose entry byte forbids entry is shown only.
    if (!IsObjectEnterableFlag(*this))
        return false;
    if (const auto* input = dynamic_cast<const saisierec*>(Context()))
        return input->ModificationAllowed();
    return dynamic_cast<const VFormListContext*>(Context()) != nullptr;
}

int16_t VFormObject_Control::AlignmentToEditAlignment(int16_t code, bool rightToLeft)
{
    switch (code) {
    case 8:
        return 1;
    case 9:
        return 2;
    case 11:
        return 3;
    default:
        return rightToLeft ? 2 : 1;
    }
}

void VFormObject_Control::OnMoved(const Rect& oldRect, const Rect& newRect)
{
    VFormObject::OnMoved(oldRect, newRect);
    // The frame takes the object's new size as it is drawn; a text of one
    // line that left the focus shows its value again from its start.
    if (fEditFrame != nullptr && !fEditing && fEditFrame != fRowEditor)
        MarkForRefresh();
}

void VFormObject_Control::OnVisibilityChanged(bool hidden)
{
    VFormObject::OnVisibilityChanged(hidden);
    if (fEditFrame != nullptr && fEditFrame != fRowEditor) {
        VNoDrawFrameTextEdit noDraw(fEditFrame);
        fEditFrame->SetEditorVisibleQuietly(!hidden);
    }
}

// --- the combo box ---

VFormObject_ComboBox::VFormObject_ComboBox(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject_Control(context, description, page)
{
}

bool VFormObject_ComboBox::GetDisplayText(std::string* text) const
{
    text->clear();
    // The element as the pop-ups show it; an array without it shows nothing.
    return GetChoiceText(text);
}

int16_t VFormObject_ComboBox::GetTextAlignment() const
{
    const int16_t alignment = GetAlignment();
    return alignment != 0 ? alignment : int16_t(8);
}

VFormObject_Control* ControlOf(VFormObject* object)
{
    return dynamic_cast<VFormObject_Control*>(object);
}

const VFormObject_Control* ControlOf(const VFormObject* object)
{
    return dynamic_cast<const VFormObject_Control*>(object);
}
