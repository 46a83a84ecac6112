// A subrecord entered in a form of its subtable.
#include "forms/runtime/SubrecordEntry.h"

#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/FormWindow.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"

#include "process/WindowTable.h"

#include "db/TableContext.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbWindows.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// The window's title: the table's name and the subtable field's.
std::string SubrecordTitle(int16_t table, const VTableDef& definition, int16_t field)
{
    unsigned char tableName[32] = {};
    unsigned char fieldName[32] = {};
    if (VStructure* structure = OpenStructure())
        structure->TableName(table, tableName);
    definition.FieldName(field, fieldName);
    return std::string(reinterpret_cast<const char*>(tableName + 1), tableName[0]) + "."
        + std::string(reinterpret_cast<const char*>(fieldName + 1), fieldName[0]);
}

// The values a subrecord had before its entry come back into it; the node
// keeps its place in the chains and its before-image. The copy then holds
// the entered values and is the caller's to release.
void PutBackValues(RecordBuffer* node, RecordBuffer* copy)
{
    std::swap(*node, *copy);
    std::swap(node->nextSubrecord, copy->nextSubrecord);
    std::swap(node->nextInSubselection, copy->nextInSubselection);
    std::swap(node->beforeImage, copy->beforeImage);
}

// The copy kept to give a subrecord back its values is let go.
void DiscardSubrecordCopy(const VTableDef* subtable, RecordBuffer** copy)
{
    if (*copy != nullptr)
        ReleaseRecordBuffer(subtable, *copy);
    *copy = nullptr;
}

// An accepted entry keeps what was typed: the copy of the old values goes,
// the record holds a changed subtable field, and the entered subrecord is
// the field's current one (its change counted when it was not).
void CommitSubrecordEdit(const VTableDef* subtable, TableState* state, FieldContextEntry* entry, int16_t field,
    RecordBuffer* entered, RecordBuffer** copy)
{
    DiscardSubrecordCopy(subtable, copy);
    SetBitInBuffer(state->record->changedFields, field, true);
    state->modified = 1;
    if (entry->currentSubrecord != entered) {
        entry->currentSubrecord = entered;
        ++entry->subrecordChanges;
    }
}

} // namespace

bool AddNewSubrecord(const VTableDef* subtable)
{
    VDBTableContext* subtableContext = subtable != nullptr ? MakeTableContext(subtable) : nullptr;
    const bool added = subtableContext != nullptr && subtableContext->AddNewRecord();
    if (subtableContext != nullptr)
        subtableContext->Release();
    return added;
}

int16_t RunSubrecordForm(int16_t table, int16_t field, const unsigned char* formName, bool newSubrecord,
    bool* accepted, VFormListContext* maker)
{
    *accepted = false;
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    const VTableDef* definition = state->definition;
    if (!definition->IsValidField(field) || definition->FieldType(field) != kFieldSubtable
        || definition->Subtable(field) == nullptr || state->loaded == 0 || state->record == nullptr)
        return kErrSubrecordNoField;
    const VTableDef* subtable = definition->Subtable(field);
    FieldContextBlock* block = TableContextOfDef(definition);
    FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
    if (entry == nullptr)
        return kErrSubrecordNoField;
    if (!newSubrecord && entry->currentSubrecord == nullptr)
        return kErrSubrecordNone;

    // The form first: without it nothing changes.
    const bool modificationAllowed = state->readOnly == 0 && state->tableReadOnly == 0;
    auto context = std::make_unique<saisierec>(table, newSubrecord, modificationAllowed);
    context->ShowSubtable(field);
    const bool loaded = formName != nullptr && formName[0] != 0 ? context->LoadFormByName(formName)
                                                                : context->LoadForm(1);
    if (!loaded)
        return kErrEntryNoForm;

    // The subrecord: a new one at the end of the chains, or a copy of the
    // current one's values to give back on a cancel.
    const uint8_t wasModified = state->modified;
    const bool fieldWasChanged = TestBitInBuffer(state->record->changedFields, field);
    RecordBuffer* copy = nullptr;
    if (newSubrecord) {
        const bool added = maker != nullptr ? maker->NewRecordForInput() : AddNewSubrecord(subtable);
        if (!added)
            return kErrEntryNoRecord;
    } else {
        copy = CloneRecordBuffer(subtable, entry->currentSubrecord, /*deepSubrecords=*/true, /*deepBlocks=*/true);
        if (copy == nullptr)
            return kErrEntryNoRecord;
    }
    RecordBuffer* entered = entry->currentSubrecord;

    saisierec* input = context.get();
    int16_t error = 0;
    std::unique_ptr<VFormWindow> window =
        VFormWindow::Show(std::move(context), SubrecordTitle(table, *definition, field), &error);
    bool wasAccepted = false;
    const bool shown = window != nullptr;
    if (shown) {
        NewProcessWindow(window->Window());
        TbSelectWindow(window->Window());
        input->Start();
        window->Draw();
        CurrentInputFormDelegate().EntryReady(table);
        RunEntryInWindow(*input, *window);
        wasAccepted = !input->CancelRequested();
        input->Close();
        ForgetWindow(window->Window());
        window.reset();
    }

    if (wasAccepted) {
        CommitSubrecordEdit(subtable, state, entry, field, entered, &copy);
        *accepted = true;
        return 0;
    }
    // Cancelled (or never shown): the record is as it was.
    if (newSubrecord) {
        if (entry->currentSubrecord != entered) {
            entry->currentSubrecord = entered;
            ++entry->subrecordChanges;
        }
        DeleteCurrentSubrecord(definition, state->record, field, /*clearSubselection=*/false);
    } else {
        PutBackValues(entered, copy);
        DiscardSubrecordCopy(subtable, &copy);
        ++entry->subrecordChanges;
    }
    state->modified = wasModified;
    SetBitInBuffer(state->record->changedFields, field, fieldWasChanged);
    return shown ? int16_t(0) : kErrEntryNoWindow;
}

int16_t OpenNestedEntry(const NestedEntryRequest& request, bool* accepted, int32_t* record)
{
    *accepted = false;
    if (record != nullptr)
        *record = -1;
    // The form the entry is opened from hears when it is back in control.
    saisierec* parent = CurrentInputContext();
    int16_t error = 0;
    if (request.subtableField != 0) {
        error = RunSubrecordForm(request.table, request.subtableField, nullptr, request.newRecord, accepted,
            request.newRecord ? request.list : nullptr);
    } else {
        InputFormRequest input;
        input.table = request.table;
        input.newRecord = request.newRecord;
        input.preparedNewRecord = request.preparedNewRecord;
        input.position = request.newRecord ? -1 : request.position;
        input.modifiable = request.modifiable;
        // A record modified from a list whose form cannot end the entry
        // by itself gets the navigator's buttons.
        input.navigatorWithoutButtons = !request.newRecord;
        error = RunRecordInput(input, accepted);
        const TableState* state = GetTableState(request.table);
        if (record != nullptr && *accepted && state != nullptr && state->recordNumber >= 0)
            *record = state->recordNumber;
    }
    EndNestedEntry(request);
    if (parent != nullptr && parent == CurrentInputContext())
        (void)parent->Executor().ExecuteFormEvent(kFormEventCloseDetail, 0, nullptr, nullptr, true);   // a notice
    return error;
}

void EndNestedEntry(const NestedEntryRequest& request)
{
    if (request.subtableField == 0)
        UnloadCurrentRecord(request.table);
}
