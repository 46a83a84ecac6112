// The chooser of a stored choice list.
#include "app/dialogs/ChoiceListDialogs.h"

#include "app/dialogs/DialogLayer.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"

#include "framework/util/ValueCell.h"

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

void HideObject(DialogRecord* record, const std::string& name)
{
    FormObject* object = FindDialogObject(record, name);
    if (object == nullptr || record->context == nullptr)
        return;
    if (VFormObject* shown = record->context->ObjectOf(object))
        shown->SetHidden(true, /*noRedraw=*/false);
}

} // namespace choice_list_dialogs

bool ChooseFromChoiceList(int16_t id, std::string* text)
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
    DialogRecord* preset = NewDialogVariables(/*ownVariables=*/true);
    if (preset != nullptr) {
        SetDialogText(preset, "mess0", ChoiceListNameById(id));
        ValueCell reference;
        ResetCell(&reference);
        SetCellType(&reference, kCellLongint);
        SetCellLong(&reference, kCellValueOffset, list.reference);
        // A dialog variable always takes a number.
        (void)preset->variables->SetValue(kListVariable, &reference);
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
            }
            if (!cancelled && !DialogProcessStopping()) {
                hier::HListUpdateIfDirty(&list);
                if (const hier::HListItem* item = hier::HListGetSelectedItem(&list)) {
                    text->assign(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
                    if (text->size() > kChosenTextMax)
                        text->resize(kChosenTextMax);
                    chosen = true;
                }
            }
            record->handler = nullptr;
            CloseDialog(record);
        }
    }
    hier::HListDispose(&list);
    return chosen;
}
