// The related-record checks' dialogs: several related records found are
// offered in "Select Record", whose rows are read from the server as they are
// drawn, and a missing related record is offered for creation with the
// "CreateLinkedRecord" dialog and its table's input form.
#include "app/dialogs/RelatedEntryDialogs.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"
#include "db/RelatedLookup.h"
#include "forms/runtime/EntryChecks.h"
#include "forms/runtime/HierListView.h"
#include "forms/runtime/InputContext.h"
#include "framework/core/StringLists.h"
#include "framework/graphics/VComputingPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/util/ValueCell.h"
#include "language/commands/PrintCommands.h"
#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VKQVariables.h"
#include "structure/StructureLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The texts of the next dialog, preset when it opens.
std::vector<std::pair<std::string, std::string>> sNextTexts;

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

void SetVariable(const char* name, const unsigned char* text, void*)
{
    sNextTexts.emplace_back(name, PascalText(text));
}

// A dialog whose buttons all end it: accepted unless it was cancelled.
class LinkedRecordDialog : public ADialKQ {
public:
    using ADialKQ::ADialKQ;

protected:
    int32_t OnItemHit(const unsigned char*, bool, bool*) override { return 1; }
};

// --- "Select Record" ---

// The list of the dialog's form and its rows' font (the form's "tRecords"
// object is drawn in it).
const unsigned char kRecordsVariable[] = "\010tRecords";
const unsigned char kRowFontName[] = "\017Liberation Sans";
constexpr int16_t kRowFontSize = 9;

// The painter of the row being drawn: the rows are measured and drawn in
// it; null outside a row's drawing.
VPainter* sRowPainter = nullptr;

int16_t MeasuredWidth(VPainter& painter, const unsigned char* text, int16_t length)
{
    const double width = painter.MeasureText(text, length, 0, 1.0);
    return int16_t(std::clamp<double>(std::ceil(width), 0, INT16_MAX));
}

int16_t RowTextWidth(const unsigned char* text, int16_t length, void*)
{
    if (length <= 0)
        return 0;
    if (sRowPainter != nullptr)
        return MeasuredWidth(*sRowPainter, text, length);
    VComputingPainter painter;
    hier::HListUseFont(painter, kRowFontName, kRowFontSize);
    return MeasuredWidth(painter, text, length);
}

void DrawRowImage(const SelectRecordRowImage& row, void*)
{
    if (sRowPainter == nullptr)
        return;
    VPainter& painter = *sRowPainter;
    if (row.keyText[0] != 0) {
        painter.MovePenTo(row.h, row.v, true);
        painter.DrawChars(row.keyText + 1, row.keyText[0], 0, 1.0);
    }
    if (row.hasDisplay && row.displayText[0] != 0) {
        painter.MovePenTo(row.displayH, row.v, true);
        painter.DrawChars(row.displayText + 1, row.displayText[0], 0, 1.0);
    }
}

// The dialog's rows: item n of the shown list is row n of the search's
// list; each is read from the server when it is drawn.
struct ShownRecords {
    SelectRecordDialog* dialog = nullptr;
    hier::HListRecord list;
};

void DrawShownRow(hier::HListRecord*, hier::HListItem* item, VPainter& painter, const hier::HListRowFrame& frame,
    void* context)
{
    auto* shown = static_cast<ShownRecords*>(context);
    HListRecord* rows = shown->dialog->list;
    if (item->data < 1 || size_t(item->data) > rows->visible.size())
        return;
    ::HListItem* row = rows->visible[size_t(item->data - 1)];
    VPainter* saved = sRowPainter;
    sRowPainter = &painter;
    DrawSelectRecordRow(*shown->dialog, row, frame.highlighted, int16_t(std::clamp<int32_t>(frame.left, 0, INT16_MAX)),
        int16_t(std::clamp<int32_t>(frame.baseline, 0, INT16_MAX)));
    sRowPainter = saved;
    // The text the row showed is what typing searches.
    unsigned char text[256];
    const size_t length = std::min<size_t>(row->text.size(), 255);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, row->text.data(), length);
    if (std::memcmp(text, item->text, size_t(length) + 1) != 0)
        hier::HListSetItemText(&shown->list, item, text);
}

// Return typed in the list accepts the highlighted row.
class SelectRecordKeys : public DialogEventHandler {
public:
    explicit SelectRecordKeys(SelectRecordDialog& dialog) : fDialog(dialog) {}

    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t) override
    {
        if (record->list == nullptr)
            return false;
        fDialog.acceptRequested = false;
        SelectRecordReturnKey(fDialog, "tRecords", character);
        if (!fDialog.acceptRequested)
            return false;
        EndDialog(record, /*cancel=*/false);
        return true;
    }

private:
    SelectRecordDialog& fDialog;
};

bool RunSelectRecord(SelectRecordDialog& dialog, const std::vector<std::pair<std::string, std::string>>& texts)
{
    if (dialog.list == nullptr)
        return false;
    ShownRecords shown;
    shown.dialog = &dialog;
    hier::HListInit(&shown.list, 0, 255);
    shown.list.dialogList = 0;
    const unsigned char empty[1] = {0};
    bool complete = true;
    for (size_t n = 1; n <= dialog.list->visible.size() && complete; ++n)
        complete = hier::HListAppendItem(&shown.list, empty, 0, 0, int32_t(n), 0, 0, 0, &shown.list.firstItem,
                       &shown.list.lastItem)
            != nullptr;
    hier::HListSetRowDrawer(&shown.list, DrawShownRow, &shown);

    bool accepted = false;
    SelectRecordKeys keys(dialog);
    DialogRecord* preset = complete ? NewDialogVariables(/*ownVariables=*/true) : nullptr;
    if (preset != nullptr) {
        for (const auto& [name, text] : texts)
            SetDialogText(preset, name, text);
        ValueCell reference;
        ResetCell(&reference);
        SetCellType(&reference, kCellLongint);
        SetCellLong(&reference, kCellValueOffset, shown.list.reference);
        // The preset's own variable set: a number always fits.
        (void)preset->variables->SetValue(kRecordsVariable, &reference);
        preset->handler = &keys;
        DialogRecord* record = OpenDialog(kSelectRecordForm, kDialogModal, preset);
        if (record == nullptr) {
            CloseDialog(preset);
        } else {
            bool cancelled = false;
            unsigned char object[32] = {};
            while (!RunDialog(record, object, &cancelled) && !DialogProcessStopping()) {
            }
            accepted = !cancelled && !DialogProcessStopping();
            record->handler = nullptr;
            CloseDialog(record);
        }
    }
    // The chosen line of the search's list: the shown list's selected row.
    hier::HListUpdateIfDirty(&shown.list);
    dialog.list->current = accepted ? shown.list.selected : 0;
    hier::HListSetRowDrawer(&shown.list, nullptr, nullptr);
    hier::HListDispose(&shown.list);
    return accepted;
}

bool RunModalDialog(const char* form, int16_t, SelectRecordDialog* selectRecord, void*)
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.swap(sNextTexts);
    if (selectRecord != nullptr)
        return std::strcmp(form, kSelectRecordForm) == 0 && RunSelectRecord(*selectRecord, texts);
    if (std::strcmp(form, kCreateLinkedRecordForm) != 0)
        return false;
    LinkedRecordDialog dialog(form);
    DialogRecord* record = dialog.Record();
    if (record == nullptr)
        return false;
    for (const auto& [name, text] : texts)
        SetDialogText(record, name, text);
    return dialog.Run() != 0;
}

void Alert(int16_t list, int16_t item, void*)
{
    unsigned char text[256] = {};
    GetListString(text, list, item);
    CurrentInputFormDelegate().AttentionAlert(PascalText(text));
}

} // namespace

RelatedEntryHooks RelatedEntryDialogHooks()
{
    RelatedEntryHooks hooks = FormRelatedEntryHooks();
    hooks.setVariable = SetVariable;
    hooks.runModalDialog = RunModalDialog;
    hooks.alert = Alert;
    hooks.listTextSize = [](void*) { return kRowFontSize; };
    hooks.textWidth = RowTextWidth;
    hooks.drawRow = DrawRowImage;
    hooks.clearLanguageError = [](void*) { LastLanguageError = 0; };
    // A job the process left open ends cancelled.
    hooks.cancelPrintingOfProcess = [](int16_t process, void*) { (void)AbortPrintJobOfProcess(process); };
    return hooks;
}

void ForgetRelatedEntryTexts()
{
    sNextTexts.clear();
}
