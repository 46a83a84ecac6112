// The chooser of a stored choice list.
#include "app/dialogs/ChoiceListDialogs.h"

#include "app/dialogs/DialogLayer.h"

#include "forms/runtime/HierListView.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>

namespace choice_list_dialogs {

const unsigned char kListVariable[] = "\012MyEnumList";
// The longest text the chooser hands back.
constexpr size_t kChosenTextMax = 80;

// Tab takes the selected item as OK does.
class ChooserKeys final : public DialogEventHandler {
public:
    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t) override
    {
        if (character != 9)
            return false;
        EndDialog(record, /*cancel=*/false);
        return true;
    }
};

// While an item is being typed the list takes every key: Return (or
// Enter) ends the typing, Escape drops it.
class EditorKeys final : public DialogEventHandler {
public:
    explicit EditorKeys(hier::HListRecord& list) : fList(list) {}
    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t modifiers) override
    {
        if (fList.editorOpen == 0)
            return false;
        if (character == 13 || character == 3)
            hier::HListEndItemEdit(&fList);
        else if (character == 27)
            hier::HListCancelItemEdit(&fList);
        else
            // A key the typing does not take is dropped.
            (void)hier::HListKey(&fList, character, modifiers, TbTickCount());
        RedrawDialog(record);
        return true;
    }

private:
    hier::HListRecord& fList;
};

// Sets the dialog's list variable to the list and its title to the text.
DialogRecord* PresetListDialog(hier::HListRecord& list, const std::string& title)
{
    DialogRecord* preset = NewDialogVariables(/*ownVariables=*/true);
    if (preset == nullptr)
        return nullptr;
    SetDialogText(preset, "mess0", title);
    ValueCell reference;
    ResetCell(&reference);
    SetCellType(&reference, kCellLongint);
    SetCellLong(&reference, kCellValueOffset, list.reference);
    // A dialog variable always takes a number.
    (void)preset->variables->SetValue(kListVariable, &reference);
    return preset;
}

// The selected item's text, cut to what the callers take; empty without one.
std::string SelectedText(hier::HListRecord& list)
{
    hier::HListUpdateIfDirty(&list);
    const hier::HListItem* item = hier::HListGetSelectedItem(&list);
    if (item == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(item->text + 1), std::min<size_t>(item->text[0], kChosenTextMax));
}

// A new empty item the user may type into, placed before the item given
// (null: after the last), selected and opened for typing.
void AddItemForTyping(hier::HListRecord& list, hier::HListItem* before)
{
    const unsigned char empty[1] = {0};
    hier::HListItem* item = hier::HListNewItem(&list, empty, 0, 0, 0, 0, 0, 0);
    if (item == nullptr)
        return;   // memory is short: nothing is added
    item->enterable = 1;
    if (before != nullptr) {
        hier::HListInsertBefore(&list, before, item);
    } else if (list.lastItem != nullptr) {
        list.lastItem->next = item;
        list.lastItem = item;
    } else {
        list.firstItem = item;
        list.lastItem = item;
    }
    list.dirty = 1;
    hier::HListUpdateIfDirty(&list);
    // The item was just made: selecting and editing it cannot miss.
    (void)hier::HListSelectItem(&list, item, 0, hier::HListNoScrollAnchor());
    (void)hier::HListEditSelectedItem(&list);
}

void HideObject(DialogRecord* record, const std::string& name)
{
    FormObject* object = FindDialogObject(record, name);
    if (object == nullptr || record->context == nullptr)
        return;
    if (VFormObject* shown = record->context->ObjectOf(object))
        shown->SetHidden(true, /*noRedraw=*/false);
}

} // namespace choice_list_dialogs

bool ChooseFromValueList(int16_t id, std::string* text)
{
    using namespace choice_list_dialogs;
    text->clear();
    hier::HListRecord list;
    hier::HListInit(&list, 0, 255);
    list.dialogList = 0;
    if (id <= 0 || LoadChoiceListIntoHList(id, &list, /*takeEditable=*/true) != 0) {
        hier::HListDispose(&list);
        return false;
    }
    bool chosen = false;
    bool modify = false;
    DialogRecord* preset = PresetListDialog(list, ChoiceListNameById(id));
    if (preset != nullptr) {
        DialogRecord* record = OpenDialog(kChoiceListChooserName, kDialogModal, preset);
        if (record == nullptr) {
            CloseDialog(preset);
        } else {
            ChooserKeys keys;
            record->handler = &keys;
            // A list the user may not modify offers no way to.
            if (list.editable == 0) {
                HideObject(record, "bModify");
                RedrawDialog(record);
            }
            bool cancelled = false;
            unsigned char object[32] = {};
            while (!RunDialog(record, object, &cancelled) && !DialogProcessStopping()) {
                if (list.editable != 0 && object[0] == 7 && std::memcmp(object + 1, "bModify", 7) == 0) {
                    modify = true;
                    break;
                }
            }
            if (!modify && !cancelled && !DialogProcessStopping()) {
                *text = SelectedText(list);
                chosen = hier::HListGetSelectedItem(&list) != nullptr;
            }
            record->handler = nullptr;
            CloseDialog(record);
        }
    }
    hier::HListDispose(&list);
    if (modify) {
        int16_t edited = id;
        return EditChoiceList(&edited, text);
    }
    return chosen;
}

bool ChooseFromTexts(const std::string& title, const std::vector<std::string>& texts, std::string* text)
{
    using namespace choice_list_dialogs;
    text->clear();
    hier::HListRecord list;
    hier::HListInit(&list, 0, 255);
    list.dialogList = 0;
    int16_t number = 0;
    for (const std::string& item : texts) {
        if (number == INT16_MAX)
            break;   // the list numbers its items in 16 bits
        unsigned char pascal[256] = {};
        pascal[0] = uint8_t(std::min<size_t>(item.size(), 255));
        std::memcpy(pascal + 1, item.data(), pascal[0]);
        ++number;
        (void)hier::HListAppendItem(&list, pascal, number, 0, 0, 0, 0, 0, &list.firstItem,
            &list.lastItem);   // a list short of memory offers fewer items
    }
    hier::HListRebuildVisible(&list);
    bool chosen = false;
    DialogRecord* preset = PresetListDialog(list, title);
    if (preset != nullptr) {
        DialogRecord* record = OpenDialog(kChoiceListChooserName, kDialogModal, preset);
        if (record == nullptr) {
            CloseDialog(preset);
        } else {
            ChooserKeys keys;
            record->handler = &keys;
            HideObject(record, "bModify");
            RedrawDialog(record);
            bool cancelled = false;
            unsigned char object[32] = {};
            while (!RunDialog(record, object, &cancelled) && !DialogProcessStopping()) {
            }
            if (!cancelled && !DialogProcessStopping()) {
                *text = SelectedText(list);
                chosen = hier::HListGetSelectedItem(&list) != nullptr;
            }
            record->handler = nullptr;
            CloseDialog(record);
        }
    }
    hier::HListDispose(&list);
    return chosen;
}

bool EditChoiceList(int16_t* id, std::string* text)
{
    using namespace choice_list_dialogs;
    text->clear();
    const std::string name = ChoiceListNameById(*id);
    hier::HListRecord list;
    hier::HListInit(&list, 0, 255);
    list.dialogList = 0;
    if (*id <= 0 || name.empty() || LoadChoiceListIntoHList(*id, &list, /*takeEditable=*/true) != 0) {
        *id = -1;
        hier::HListDispose(&list);
        return false;
    }
    bool saved = false;
    DialogRecord* preset = PresetListDialog(list, name);
    if (preset != nullptr) {
        DialogRecord* record = OpenDialog(kChoiceListEditorName, kDialogModal, preset);
        if (record == nullptr) {
            CloseDialog(preset);
        } else {
            EditorKeys keys(list);
            record->handler = &keys;
            // An empty list starts with an item to type.
            if (list.firstItem == nullptr) {
                AddItemForTyping(list, nullptr);
                RedrawDialog(record);
            }
            bool cancelled = false;
            unsigned char object[32] = {};
            while (!RunDialog(record, object, &cancelled) && !DialogProcessStopping()) {
                const std::string hit(reinterpret_cast<const char*>(object + 1), object[0]);
                // A press on a button ends the typing of an item first.
                hier::HListEndItemEdit(&list);
                hier::HListUpdateIfDirty(&list);
                if (hit == "bInsert") {
                    // Before the selected item; first when none, the first
                    // or one beyond the rows is selected.
                    hier::HListItem* selected = hier::HListGetSelectedItem(&list);
                    const bool first = selected == nullptr || list.selected <= 1 || list.selected > list.visibleCount;
                    AddItemForTyping(list, first ? list.firstItem : selected);
                } else if (hit == "bAppend") {
                    AddItemForTyping(list, nullptr);
                } else if (hit == "bSort") {
                    hier::HListSort(&list, /*ascending=*/true);
                } else if (hit == "bDelete") {
                    hier::HListDeleteSelected(&list);
                }
                list.dirty = 1;
                RedrawDialog(record);
            }
            hier::HListEndItemEdit(&list);
            if (!cancelled && !DialogProcessStopping()) {
                *text = SelectedText(list);
                if (SaveHListAsChoiceList(*id, &list) == 0)
                    saved = true;
                else
                    *id = -1;
            }
            record->handler = nullptr;
            CloseDialog(record);
        }
    }
    hier::HListDispose(&list);
    if (!saved)
        text->clear();
    return saved;
}
