/*
 * Keeps the state of one user command (number, name, enabled flag, value and list of choices) and
 * passes changes on to the controls, menus and menu bars linked to it. Changes of value or enabled
 * state go through Notify, which tells the controls and then calls TellMenus; a new name goes to
 * TellMenus alone. A command can also be a group or belong to one, and SetValue keeps the group's
 * choice and the members' on/off states in step. Group and member point at each other, so the
 * destructor and CopyFrom must undo both sides. The lists are counted from 1.
 */
#include "framework/ui/VCommand.h"

#include "framework/ui/ControlsLayer.h"

#include "framework/core/VArrayValue.h"
#include "framework/core/VLong.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// Sizes the buffer for two UTF-16 units per counted character plus two spare, so a length of 3
// gives 8 units, then cuts it to the number ToUniChars reports. An empty text or a failed
// conversion gives an empty string.
std::u16string UnitsOf(const VString& text)
{
    int32_t length = text.GetLength();
    if (length <= 0)
        return {};
    std::u16string units(size_t(length) * 2 + 2, u'\0');
    int32_t n = text.ToUniChars(reinterpret_cast<UniChar*>(units.data()), 0, int32_t(units.size()));
    units.resize(n > 0 ? size_t(n) : 0);
    return units;
}

// Compares the lengths first, which spares two conversions when they differ. The match is exact,
// so a change of case counts as a new text.
bool SameText(const VString& a, const VString& b)
{
    return a.GetLength() == b.GetLength() && UnitsOf(a) == UnitsOf(b);
}

// Clone returns the base type, so the copy is held by a unique_ptr until the cast has succeeded; a
// copy that is not a VValueSingle is freed and null returned.
std::unique_ptr<VValueSingle> CloneSingle(const VValueSingle* value)
{
    if (value == nullptr)
        return nullptr;
    std::unique_ptr<VValue> copy(value->Clone());
    auto* single = dynamic_cast<VValueSingle*>(copy.get());
    if (single == nullptr)
        return nullptr;
    copy.release();
    return std::unique_ptr<VValueSingle>(single);
}

} // namespace


// The link lists are made unique before anything can be added to them.
VCommand::VCommand(int32_t number, const VString& name, bool isGroup)
    : fNumber(number)
    , fIsGroup(isGroup)
{
    fName.FromVString(name);
    fControls.SetUnique(true);
    fMenus.SetUnique(true);
    fMenuBars.SetUnique(true);
    fMembers.SetUnique(true);
}

VCommand::VCommand(int32_t number)
    : VCommand(number, VStr<1>(), false)
{
}

// Unlinks the command from its controls, menus and group before its own data goes.
VCommand::~VCommand()
{
    ControlsLayer& layer = CurrentControlsLayer();
    for (int32_t i = 1; i <= fControls.GetCount(); ++i)
        layer.SetControlCommandLink(fControls.GetAt(i), nullptr);
    for (int32_t i = 1; i <= fMenus.GetCount(); ++i)
        layer.SetMenuCommandLink(fMenus.GetAt(i), nullptr);
    // Neither the group nor the members may keep a pointer to a deleted command.
    if (fGroup != nullptr)
        fGroup->fMembers.Remove(this, /*keep=*/true);
    for (int32_t i = 1; i <= fMembers.GetCount(); ++i) {
        VCommand* member = fMembers.GetAt(i);
        if (member != nullptr && member->fGroup == this)
            member->fGroup = nullptr;
    }
    // The choice list is a raw pointer, deleted only when this command owns it; a shared list
    // belongs to someone else.
    fValue.reset();
    if (!fChoicesShared)
        delete fChoices;
}

// --- reading ---

int32_t VCommand::GetLongValue() const
{
    // A missing value also reads as 0; IsValueNull tells the two apart.
    return fValue != nullptr ? fValue->GetLong() : 0;
}

bool VCommand::IsValueNull() const
{
    return fValue == nullptr || fValue->IsNull();
}

void VCommand::GetTextValue(VString& out) const
{
    if (fValue == nullptr) {
        out.ClearChars(/*shrink=*/false);
        return;
    }
    fValue->GetText(out);
}

// A null argument means the command's own value. The result counts from 1, and 0 stands for no
// match, no list or no value.
int32_t VCommand::GetChoiceIndex(const VValueSingle* value) const
{
    if (value == nullptr)
        value = fValue.get();
    if (fChoices == nullptr || value == nullptr)
        return 0;
    int32_t index = fChoices->FindValue(*value, 1, /*forward=*/true, 0);
    return index > 0 ? index : 0;
}

// --- changing ---

void VCommand::ReplaceValue(std::unique_ptr<VValueSingle> value)
{
    fValue = std::move(value);
}

// With adopt the command takes ownership of value, otherwise it stores a clone. A group spreads
// the number over its members; a member set to non-zero takes over the group's choice; a member
// set to 0 only stores its value and leaves siblings and group alone.
void VCommand::SetValue(VControl* sender, VValueSingle* value, bool adopt, int16_t notify)
{
    (void)sender;
    Notify(nullptr, notify);
    int32_t asLong = value != nullptr ? value->GetLong() : 0;
    VLong memberOn(kCommandMemberOn);
    if (fIsGroup) {
        for (int32_t i = 1; i <= fMembers.GetCount(); ++i) {
            VCommand* member = fMembers.GetAt(i);
            if (member == nullptr)
                continue;
            // SetLong needs a long value to write to, so a missing one or one of another kind is
            // replaced first.
            if (member->fValue == nullptr || member->fValue->GetValueKind() != kValueLong)
                member->ReplaceValue(std::make_unique<VLong>(0));
            // The group's value is the number of the chosen member: with members 101, 102 and 103,
            // the value 102 turns 102 on and the others off, while kCommandGroupMixed marks all
            // three as mixed.
            int32_t state = asLong == kCommandGroupMixed ? kCommandMemberMixed
                : member->fNumber == asLong                ? kCommandMemberOn
                                                           : kCommandMemberOff;
            member->fValue->SetLong(state);
        }
    } else if (fGroup != nullptr && asLong != 0) {
        // A member turned on stores 1, turns its siblings off and names
        // itself as the group's choice.
        if (adopt && value != fValue.get())
            delete value;
        value = &memberOn;
        // memberOn lives on the stack, so it must be cloned and not adopted.
        adopt = false;
        for (int32_t i = 1; i <= fGroup->fMembers.GetCount(); ++i) {
            VCommand* other = fGroup->fMembers.GetAt(i);
            if (other == nullptr || other == this)
                continue;
            if (other->fValue == nullptr || other->fValue->GetValueKind() != kValueLong)
                other->ReplaceValue(std::make_unique<VLong>(0));
            other->fValue->SetLong(kCommandMemberOff);
            other->Notify(nullptr, 1);
        }
        if (fGroup->fValue == nullptr || fGroup->fValue->GetValueKind() != kValueLong)
            fGroup->ReplaceValue(std::make_unique<VLong>(0));
        fGroup->fValue->SetLong(fNumber);
    }
    // A caller may pass the command's own value; replacing it with itself would destroy it or copy
    // it needlessly.
    if (value != fValue.get()) {
        if (adopt)
            ReplaceValue(std::unique_ptr<VValueSingle>(value));
        else
            ReplaceValue(CloneSingle(value));
        if (notify != 0)
            Notify(nullptr, notify);
    }
}

// Groups and members take the SetValue path so that the other side follows; the temporary is
// cloned there. A plain command changes its long in place, and a null value is set even when its
// number already matches.
void VCommand::SetLongValue(VControl* sender, int32_t value, int16_t notify)
{
    if (fIsGroup || fGroup != nullptr) {
        if (GetLongValue() == value)
            return;
        VLong temporary(value);
        SetValue(sender, &temporary, /*adopt=*/false, notify);
        return;
    }
    if (fValue != nullptr && fValue->GetValueKind() != kValueLong)
        ReplaceValue(nullptr);
    if (fValue != nullptr && !fValue->IsNull() && fValue->GetLong() == value)
        return;
    if (fValue != nullptr) {
        fValue->SetNull(false);
        fValue->SetLong(value);
    } else {
        fValue = std::make_unique<VLong>(value);
    }
    Notify(sender, notify);
}

void VCommand::SetTextValue(VControl* sender, const VString& text, int16_t notify)
{
    auto* current = dynamic_cast<VString*>(fValue.get());
    // The existing string is reused only if the new text fits its capacity; otherwise it is
    // dropped and a clone of the text takes its place.
    if (fValue != nullptr && (current == nullptr || current->Capacity() < text.GetLength())) {
        ReplaceValue(nullptr);
        current = nullptr;
    }
    if (current != nullptr && !current->IsNull() && SameText(*current, text))
        return;
    if (current != nullptr)
        current->FromVString(text);
    else
        ReplaceValue(CloneSingle(&text));
    Notify(sender, notify);
}

// An index outside 1 to the list's count is ignored without notice. The value is first made the
// same kind as the list's elements so that CopyToSingle can fill it.
void VCommand::SelectChoice(VControl* sender, int32_t index, int16_t notify)
{
    if (fChoices == nullptr || index < 1 || index > fChoices->GetCount())
        return;
    int32_t kind = fChoices->GetElementKind();
    if (fValue != nullptr && fValue->GetValueKind() != kind)
        ReplaceValue(nullptr);
    if (fValue == nullptr) {
        std::unique_ptr<VValue> made(NewValueOfKind(kind));
        auto* single = dynamic_cast<VValueSingle*>(made.get());
        if (single == nullptr)
            return;
        made.release();
        fValue.reset(single);
    }
    fChoices->CopyToSingle(*fValue, index);
    Notify(sender, notify);
}

// The value object stays and is only marked null, so its kind survives for the next setter.
void VCommand::ClearValue(VControl* sender, int16_t notify)
{
    if (fValue == nullptr || fValue->IsNull())
        return;
    fValue->SetNull(true);
    Notify(sender, notify);
}

void VCommand::SetEnabled(bool enabled, int16_t notify)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    // The controls get the new state directly; Notify then follows with no sender, so none is left
    // out.
    for (int32_t i = 1; i <= fControls.GetCount(); ++i)
        CurrentControlsLayer().ControlSetEnabled(fControls.GetAt(i), enabled);
    Notify(nullptr, notify);
}

void VCommand::SetName(const VString& name, int16_t flag)
{
    (void)flag;
    if (SameText(fName, name))
        return;
    fName.FromVString(name);
    TellMenus();
}

void VCommand::SetChoiceList(VArrayValue* list, bool shared)
{
    if (list == fChoices)
        return;
    if (!fChoicesShared)
        delete fChoices;
    fChoices = list;
    fChoicesShared = shared;
}

// Changes only the group's list. The member's fGroup is not set here; CopyFrom assigns it before
// calling.
void VCommand::AddLinkedCommand(VCommand* member)
{
    if (member != nullptr)
        fMembers.AddTail(member);
}

// Copies the state but not the links to controls, menus and menu bars, and notifies nobody. An
// owned choice list is cloned, a shared one is shared again.
void VCommand::CopyFrom(const VCommand& other)
{
    if (&other == this)
        return;
    fNumber = other.fNumber;
    fName.FromVString(other.fName);
    fEnabled = other.fEnabled;
    fIsGroup = other.fIsGroup;
    ReplaceValue(CloneSingle(other.fValue.get()));
    VArrayValue* choices = other.fChoices;
    if (choices != nullptr && !other.fChoicesShared)
        choices = dynamic_cast<VArrayValue*>(choices->Clone());
    SetChoiceList(nullptr, false);
    fChoices = choices;
    fChoicesShared = other.fChoicesShared;
    // Leaves the old group before fGroup is overwritten, or that group would keep a member that no
    // longer points back to it.
    if (fGroup != nullptr && fGroup != other.fGroup)
        fGroup->fMembers.Remove(this, /*keep=*/true);
    fGroup = other.fGroup;
    if (fGroup != nullptr)
        fGroup->AddLinkedCommand(this);
}

// --- notification ---

void VCommand::TellMenus()
{
    ControlsLayer& layer = CurrentControlsLayer();
    for (int32_t i = 1; i <= fMenus.GetCount(); ++i)
        layer.MenuCommandChanged(fMenus.GetAt(i), this);
    for (int32_t i = 1; i <= fMenuBars.GetCount(); ++i)
        layer.MenuBarUpdateItem(fMenuBars.GetAt(i), this);
}

// The sender is skipped because it is the control that made the change; menus and menu bars are
// told in any case.
void VCommand::Notify(VControl* sender, int16_t flag)
{
    for (int32_t i = 1; i <= fControls.GetCount(); ++i) {
        VControl* control = fControls.GetAt(i);
        if (control != sender)
            CurrentControlsLayer().ControlValueChanged(control, flag);
    }
    TellMenus();
}
