// The "Select Field" dialog.
#include "app/dialogs/SelectFieldDialog.h"

#include "app/dialogs/DialogLayer.h"

#include "language/runtime/HierFieldLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"

#include "framework/util/ValueCell.h"

namespace {

// A Pascal string: the leading octal 7 is the name's length and must change with it.
const unsigned char kListVariable[] = "\007tFields";

} // namespace

int16_t SelectFieldDialog(int16_t table, const std::string& title, int16_t whichCache)
{
    const VStructure* structure = OpenStructure();
    // Leaves before the list is set up, so there is nothing to dispose.
    if (structure == nullptr || !structure->IsValidTable(table))
        return 0;
    hier::HListRecord list;
    hier::HListInit(&list, 0, 31);
    list.dialogList = 0;
    hier::FieldListOptions options;
    options.customOrder = true;
    options.withIcons = true;
    options.whichCache = whichCache;
    hier::BuildFieldList(structure->TableDef(table), &list, options);

    int16_t chosen = 0;
    DialogRecord* preset = NewDialogVariables(/*ownVariables=*/true);
    if (preset != nullptr) {
        SetDialogText(preset, "vTitre", title);
        ValueCell reference;
        ResetCell(&reference);
        SetCellType(&reference, kCellLongint);
        // The dialog gets the list's reference number, not the list itself, so the list must live
        // until the dialog is closed.
        SetCellLong(&reference, kCellValueOffset, list.reference);
        // A dialog variable always takes a number.
        (void)preset->variables->SetValue(kListVariable, &reference);
        DialogRecord* record = OpenDialog(kSelectFieldDialogName, kDialogModal, preset);
        if (record == nullptr) {
            // A failed open leaves the preset to be closed here; after a successful one only the
            // record is closed.
            CloseDialog(preset);
        } else {
            bool cancelled = false;
            unsigned char object[32] = {};
            // The body is empty because RunDialog does the work on each pass; a stopping process
            // ends the loop too and counts as a cancel.
            while (!RunDialog(record, object, &cancelled) && !DialogProcessStopping()) {
            }
            if (!cancelled && !DialogProcessStopping()) {
                // Brings the list up to date before its selection is read. Without a selected item
                // the result stays 0.
                hier::HListUpdateIfDirty(&list);
                if (const hier::HListItem* item = hier::HListGetSelectedItem(&list))
                    chosen = item->kind;
            }
            CloseDialog(record);
        }
    }
    hier::HListDispose(&list);
    return chosen;
}
