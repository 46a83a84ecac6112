/*
 * Joins three things: the command's value, its choice list, and a text field that exists only
 * while an editable control has the focus. GainFocus makes the field from the value, Commit writes
 * changed text back and asks the parent to accept it, and LoseFocus removes the field. Keys and
 * clicks drop the list through DropAndChoose, which settles the outcome after the list has closed.
 * The committed and cancelled flags tie these paths together: they decide whether a value is still
 * to be sent and whether the focus may leave.
 */
#include "framework/controls/VTextDropDown.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VDropWindow.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VNatifEditFrame.h"
#include "framework/controls/VInputFilter.h"
#include "framework/controls/VTextDropDownList.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VClic.h"
#include "framework/core/VCursor.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VValue.h"
#include "framework/files/VResourceFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kChoicesFontNames = 0x464E5454;   // 'FNTT'
constexpr uint32_t kChoicesFontList = 0x464F4E54;    // 'FONT'
constexpr uint32_t kChoicesLongs = 0x4C4F4E47;       // 'LONG'
constexpr uint32_t kChoicesReals = 0x5245414C;       // 'REAL'
constexpr uint32_t kChoicesTexts = 0x54455854;       // 'TEXT'
constexpr uint32_t kChoicesStringList = 0x53545223;  // 'STR#'
constexpr uint32_t kChoicesResourceNames = 0x52455323; // 'RES#'

constexpr int16_t kKeyTab = 9;
constexpr int16_t kKeyReturnNumber = 13;
constexpr int16_t kKeyEnterNumber = 152;
constexpr int16_t kKeyEscapeNumber = 153;

// Key numbers 142 and 143 are left out on purpose, so DoKey passes them on to the edit field
// instead of dropping the list.
bool OpensTheList(int16_t key)
{
    return key == kKeyTab || (key >= 138 && key <= 141) || key == 144 || key == 145;
}

// Items are Pascal strings, so the text starts after the length byte. The item must hold at least
// that byte.
std::string ItemText(const std::vector<unsigned char>& item)
{
    return std::string(item.begin() + 1, item.end());
}

} // namespace

VTextDropDown::VTextDropDown(VView* parent, int32_t commandNumber)
    : VDropDown(parent, commandNumber)
{
}

VTextDropDown::VTextDropDown(VView* parent, VPainter*, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VDropDown(parent, commandNumber)
{
    SetTag(id);
    ControlDescription description;
    if (ReadDescription(file, kControlResourceDropDown, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    Resize(description.place.width, description.place.height, kInvalidateNone);
    SetEditable((description.flags & kDropDownFlagEditable) != 0);
    SetMaximumRows(description.maximumRows);
    SetFilter(MakeInputFilter(description.filterKind));
    VFrame::SetActive(true);
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    VArrayValue* list = nullptr;
    // Set for the system's font list, which this control must not delete; the command is told the
    // same when it receives the list.
    bool shared = false;
    switch (description.choiceKind) {
    case kChoicesFontNames:
    case kChoicesFontList:
        if (gSystem != nullptr) {
            list = gSystem->GetFontNameList(description.choiceKind == kChoicesFontList);
            shared = true;
        }
        break;
    case kChoicesLongs: {
        // Array positions count from 1, so item 0 goes to position 1. Text that is not a number is
        // stored as 0.
        auto* longs = new VArrayLong(int32_t(description.items.size()));
        for (size_t i = 0; i < description.items.size(); ++i)
            longs->SetLong(int32_t(std::strtol(ItemText(description.items[i]).c_str(), nullptr, 10)), int32_t(i + 1));
        list = longs;
        break;
    }
    case kChoicesReals: {
        auto* reals = new VArrayReal(int32_t(description.items.size()));
        for (size_t i = 0; i < description.items.size(); ++i)
            reals->SetReal(std::strtod(ItemText(description.items[i]).c_str(), nullptr), int32_t(i + 1));
        list = reals;
        break;
    }
    case kChoicesTexts: {
        auto* texts = new VArrayString(int32_t(description.items.size()));
        for (size_t i = 0; i < description.items.size(); ++i) {
            VStr<255> text;
            file->ResolveStringRef(&text, description.items[i].data());
            texts->FromVString(text, int32_t(i + 1));
        }
        list = texts;
        break;
    }
    case kChoicesStringList:
        // The first item names the list: its id, or, when that is not a
        // number, its resource name.
        if (!description.items.empty()) {
            const std::string first = ItemText(description.items[0]);
            const int16_t listId = int16_t(std::atoi(first.c_str()));
            // atoi gives 0 for text that does not start with a number, so 0 selects the search by
            // name.
            if (listId != 0) {
                auto* texts = new VArrayString();
                file->AppendStringList(listId, texts);
                list = texts;
            } else {
                VStr<255> name;
                name.FromMacPString(description.items[0].data());
                list = file->NewStringListByName(&name);
            }
        }
        break;
    case kChoicesResourceNames:
        // The names of the file's resources of the type the first item
        // spells in its first four characters.
        if (!description.items.empty() && description.items[0].size() >= 5) {
            const std::vector<unsigned char>& item = description.items[0];
            const uint32_t type = (uint32_t(item[1]) << 24) | (uint32_t(item[2]) << 16)
                | (uint32_t(item[3]) << 8) | uint32_t(item[4]);
            list = file->GetResourceNames(type);
        }
        break;
    default:
        break;
    }
    // The first choice becomes the starting value. It is passed without adoption because the
    // string lives on this stack.
    if (list != nullptr && list->GetCount() > 0) {
        list->SetCurrentIndex(1);
        command->SetChoiceList(list, shared);
        VStr<255> first;
        list->GetText(first, nullptr, 1);
        command->SetValue(this, &first, /*adopt=*/false, /*notify=*/1);
        return;
    }
    // No command has taken an empty list, so it is freed here unless it is shared. The control's
    // own text then serves as the value.
    if (list != nullptr && !shared)
        delete list;
    VStr<255> title;
    if (const VString* text = GetText())
        title.FromVString(*text);
    command->SetValue(this, &title, /*adopt=*/false, /*notify=*/1);
}

VTextDropDown::~VTextDropDown()
{
    DeleteEditFrame();
}

void VTextDropDown::Close()
{
    DeleteEditFrame();
    VDropDown::Close();
}

void VTextDropDown::SetFilter(std::unique_ptr<VInputFilter> filter)
{
    // The assignment destroys the former filter, so an open field is handed the new one straight
    // away.
    fFilter = std::move(filter);
    if (fField != nullptr)
        fField->SetInputFilter(fFilter.get(), false);
}

// --- choices ---

bool VTextDropDown::HasChoices() const
{
    VCommand* command = GetCommand();
    return command != nullptr && command->GetChoiceList() != nullptr && command->GetChoiceList()->GetCount() > 0;
}

// Choices count from 1; any n outside the list leaves the text untouched and returns false.
bool VTextDropDown::ChoiceText(int32_t n, VString& out) const
{
    VCommand* command = GetCommand();
    VArrayValue* list = command != nullptr ? command->GetChoiceList() : nullptr;
    if (list == nullptr || n < 1 || n > list->GetCount())
        return false;
    list->GetText(out, nullptr, n);
    return true;
}

int32_t VTextDropDown::GetListHeight(int32_t available) const
{
    if (!HasChoices())
        return 0;
    const int32_t count = GetCommand()->GetChoiceList()->GetCount();
    // The smallest of the rows that fit, the row limit and the number of choices wins. If 6 rows
    // fit, the limit is 8 and there are 3 choices, the height is 3 rows. A negative space gives 0.
    const int32_t rows = std::min(available / kDropDownRowHeight, std::min<int32_t>(fMaximumRows, count));
    return kDropDownRowHeight * std::max(rows, 0);
}

// Makes sure the command's value is a string, because TakeListChoice writes into that object
// directly. Another kind of value is replaced by its text, and a missing one by the current
// choice, or by an empty string if there are no choices.
void VTextDropDown::EnsureValue()
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    const VValueSingle* value = command->GetValue();
    if (value != nullptr && dynamic_cast<const VString*>(value) != nullptr)
        return;
    auto* text = new VStr<255>();
    if (value != nullptr) {
        command->GetTextValue(*text);
    } else if (VArrayValue* list = command->GetChoiceList(); list != nullptr && list->GetCount() > 0) {
        // The clamp turns a current index of 0, or one past the end, into a row that exists.
        list->GetText(*text, nullptr, std::clamp(list->GetCurrentIndex(), 1, list->GetCount()));
    }
    // Adoption hands the heap string over to the command, so it is not deleted here.
    command->SetValue(this, text, /*adopt=*/true, /*notify=*/1);
}

void VTextDropDown::DrawValue(VPainter& painter, const VRect& rect)
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    VStr<255> text;
    command->GetTextValue(text);
    if (text.GetLength() == 0)
        return;
    DrawLookElement(painter, kLookElementTextCell, IsCommandEnabled() ? kLookStateNormal : kLookStateDisabled, &text,
        &rect, nullptr);
}

// --- the list ---

VFrame* VTextDropDown::GetListFrame() const
{
    return fList;
}

void VTextDropDown::CreateList(VDropWindow& window)
{
    if (GetCommand() == nullptr || !HasChoices())
        return;
    VArrayValue* list = GetCommand()->GetChoiceList();
    fList = new VTextDropDownList(&window, list, kDropDownRowHeight);
    fList->Resize(window.GetWidth(), window.GetHeight(), kInvalidateNone);
    fList->Select(list->GetCurrentIndex());
}

void VTextDropDown::DeleteList()
{
    delete fList;
    fList = nullptr;
}

// Copies the list's current row into the value and into an open field. Marking the field as
// modified matters: Commit sends nothing for an unmodified one.
void VTextDropDown::TakeListChoice()
{
    EnsureValue();
    VCommand* command = GetCommand();
    VArrayValue* list = command != nullptr ? command->GetChoiceList() : nullptr;
    auto* value = command != nullptr ? dynamic_cast<VString*>(command->GetValue()) : nullptr;
    if (list == nullptr || value == nullptr)
        return;
    VStr<255> text;
    list->GetText(text, nullptr, list->GetCurrentIndex());
    value->FromVString(text);
    if (fField != nullptr) {
        fField->SetText(text);
        fField->SelectAll();
        fField->SetModified(true);
    }
}

void VTextDropDown::DropAndChoose(VClic& click)
{
    if (GetParent() == nullptr)
        return;
    VCommand* command = GetCommand();
    VArrayValue* list = command != nullptr ? command->GetChoiceList() : nullptr;
    if (list == nullptr)
        return;
    if (fField != nullptr)
        fField->SelectAll();
    // Kept so that a cancelled list can return to the row it started from; without a value that is
    // row 1.
    int32_t index = 1;
    if (command->GetValue() != nullptr)
        index = command->GetChoiceIndex();
    list->SetCurrentIndex(index);
    RunList(click);
    // Return was pressed in the open list. The commit waits until RunList is back, so the parent
    // is not called from inside the list's own loop.
    if (fCommitTyped) {
        fCommitTyped = false;
        Commit();
    }
    // Fetched again, since running the list and committing both call out to other code that may
    // have changed the command or its list.
    command = GetCommand();
    list = command != nullptr ? command->GetChoiceList() : nullptr;
    if (list == nullptr)
        return;
    // A cancelled list gets its old row back and sends nothing. Otherwise the chosen row becomes
    // the value and the parent is told, unless a commit has already done so.
    if (IsCancelled()) {
        list->SetCurrentIndex(index);
    } else if (!IsCommitted()) {
        SetCommitted(true);
        VStr<255> text;
        list->GetText(text, nullptr, list->GetCurrentIndex());
        command->SetValue(this, &text, /*adopt=*/false, /*notify=*/1);
        VDropDown::SendMessage(this, command->GetNumber(), 0);
    }
    InvalidateAll(kInvalidateLater);
}

bool VTextDropDown::OnMouseWheel(VClic& click)
{
    if (fList == nullptr || !IsOpen())
        return true;
    const int32_t notches = click.GetWheelDelta();
    // Moves from the first visible row, not from the selected one: with row 5 on top, a delta of 2
    // selects row 3. The result stays between 1 and the row count, and is 1 for an empty list.
    fList->Select(std::clamp(fList->GetFirstVisibleRow() - notches, 1, std::max(1, fList->CountRows())));
    return true;
}

uint8_t VTextDropDown::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // To the outside the focus belongs to the drop-down, so the inner field's focus messages are
    // answered here and go no further.
    if (fField != nullptr && sender == fField.get()
        && (code == kFrameMsgGainedFocus || code == kFrameMsgLostFocus || code == kFrameMsgRequestFocus))
        return 1;
    // Edit commands from elsewhere go to the field. Those sent by the field itself are excluded,
    // as they would only come back to it, and go on to the base class.
    if (code >= kEditMsgUndo && code <= kEditMsgSelectAll && sender != this && sender != fField.get())
        return fField != nullptr ? fField->SendMessage(sender, code, data) : 0;
    return VDropDown::SendMessage(sender, code, data);
}

// --- editing ---

void VTextDropDown::CreateEditFrame()
{
    if (fField != nullptr)
        return;
    VRect text;
    GetTextRect(text);
    fField = std::make_unique<VNatifEditFrame>(this, &text);
    // Points into the field and is valid only as long as the field, so both are cleared together
    // in DeleteEditFrame.
    fEdit = &fField->EditFrame();
    fField->SetInputFilter(fFilter.get(), false);
    // Comes before the text is read, so that the field opens with the value the command ends up
    // with.
    EnsureValue();
    VStr<255> value;
    if (GetCommand() != nullptr)
        GetCommand()->GetTextValue(value);
    fField->SetText(value);
    // Filling the field is not an edit; from here on the flag tells Commit whether the text was
    // changed.
    fField->SetModified(false);
    fField->InvalidateAll(kInvalidateDrawNow);
}

void VTextDropDown::DeleteEditFrame()
{
    if (fField == nullptr)
        return;
    // The member is emptied before Close, so calls that arrive during closing find no field and a
    // second DeleteEditFrame returns at once. The local then destroys the field.
    std::unique_ptr<VNatifEditFrame> field = std::move(fField);
    fEdit = nullptr;
    field->Close();
}

void VTextDropDown::GainFocus()
{
    VDropDown::GainFocus();
    if (IsEditable()) {
        CreateEditFrame();
        fField->GainFocus();
        fField->SelectAll();
    }
    // Each time the focus arrives, a new round of editing starts with nothing cancelled or
    // committed.
    SetCancelled(false);
    SetCommitted(false);
}

void VTextDropDown::LoseFocus(VFrame* newFocus)
{
    VDropDown::LoseFocus(newFocus);
    if (fField != nullptr)
        fField->LoseFocus(newFocus);
    DeleteEditFrame();
    if (IsShown())
        InvalidateAll(kInvalidateLater);
}

// The question itself commits: a value the parent refuses keeps the focus here, while a cancelled
// edit may leave without sending anything.
bool VTextDropDown::CanLoseFocus() const
{
    return IsCancelled() || const_cast<VTextDropDown*>(this)->Commit();
}

// Returns true when the value stands and the focus may leave. With the value "12" and "15" typed,
// the command is set to "15" and the parent asked; if it answers 0, the command goes back to "12"
// while the field keeps "15" for correction.
bool VTextDropDown::Commit()
{
    SuppressTip();
    VCommand* command = GetCommand();
    if (GetParent() == nullptr || command == nullptr)
        return false;
    if (IsCommitted())
        return true;
    // Set before the message goes out, so that a handler which leads back here does not send it a
    // second time.
    SetCommitted(true);
    if (fField == nullptr)
        return VDropDown::SendMessage(this, command->GetNumber(), 0) != 0;
    if (!fField->IsModified())
        return true;
    VStr<255> oldText;
    command->GetTextValue(oldText);
    VStr<255> newText;
    fField->GetValue(newText);
    command->SetValue(this, &newText, /*adopt=*/false, /*notify=*/1);
    const bool accepted = VDropDown::SendMessage(this, command->GetNumber(), 0) != 0;
    // The parent's handler may have changed the command, so the earlier pointer is not used again.
    command = GetCommand();
    if (!accepted) {
        if (command != nullptr)
            command->SetTextValue(this, oldText, /*notify=*/1);
        // Cleared so that the corrected text is sent by the next commit.
        SetCommitted(false);
        if (fField != nullptr)
            fField->GainFocus();
        return false;
    }
    // The field shows the text as the command now gives it, which may differ from what was typed,
    // and counts as unmodified again.
    if (fField != nullptr && command != nullptr) {
        VStr<255> shown;
        command->GetTextValue(shown);
        fField->SetText(shown);
        fField->SetModified(false);
    }
    return true;
}

// Returns 0 for a key that was used and kKeyNotHandled for one the caller may pass on. List keys
// and Return are dealt with before the field sees them.
int16_t VTextDropDown::DoKey(const VKeySwitch& key)
{
    if (IsHidden() || !IsVisible())
        return kKeyNotHandled;
    SuppressTip();
    // Any key reopens the round, so a later Commit sends again.
    SetCommitted(false);
    const int16_t number = key.GetKeyNumber();
    if (OpensTheList(number)) {
        // With the list closed and no choices, the key does nothing but still counts as used.
        if (!IsOpen() && HasChoices()) {
            // Stands in for the mouse click that DropAndChoose and RunList expect.
            VClic away(kDropDownKeyClick, kDropDownKeyClick, 0);
            DropAndChoose(away);
        } else if (IsOpen() && fList != nullptr) {
            fList->DoKey(key);
        }
        return 0;
    }
    if (number == kKeyReturnNumber || number == kKeyEnterNumber) {
        if (IsOpen()) {
            // DropAndChoose is still waiting in RunList; the flag tells it to commit once the list
            // has closed.
            fCommitTyped = true;
            CloseList(/*cancelled=*/false);
        } else {
            Commit();
        }
        return 0;
    }
    if (number == kKeyEscapeNumber) {
        CloseList(/*cancelled=*/true);
        return 0;
    }
    if (fField != nullptr) {
        const int16_t answer = fField->DoKey(key);
        // Only a key the field has used can have changed the text, so the search below is left out
        // for others and while the list is closed.
        if (answer != 0 || !IsOpen())
            return answer;
        VCommand* command = GetCommand();
        VArrayValue* list = command != nullptr ? command->GetChoiceList() : nullptr;
        if (list != nullptr && fList != nullptr) {
            VStr<255> typed;
            fEdit->GetText(typed, 0, -1);
            // Selects the first choice that begins with the typed text. With "Arial", "Courier"
            // and "Times", typing "Co" cuts the second to "Co" and gives row 2; shorter choices
            // are passed over, and 0 goes to Select when none matches.
            int32_t found = 0;
            for (int32_t i = 1; i <= list->GetCount() && found == 0; ++i) {
                VStr<255> choice;
                list->GetText(choice, nullptr, i);
                if (choice.GetLength() >= typed.GetLength()) {
                    choice.KeepRange(1, typed.GetLength());
                    if (choice.CompareTo(typed) == 0)
                        found = i;
                }
            }
            fList->Select(found);
        }
        return 0;
    }
    // Without a field, an open list receives the remaining keys.
    if (IsOpen() && fList != nullptr) {
        fList->DoKey(key);
        return 0;
    }
    return kKeyNotHandled;
}
