// The relation commands.
#include "language/commands/RelationCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

namespace {

// The kinds whose values a relation or a choice field can compare: not
// text, picture, subtable, BLOB nor the kinds above 11.
bool IsComparableType(uint8_t type)
{
    return type != kFieldText && type != kFieldPicture && type != kFieldSubtable && type <= 11;
}

bool UsesOldValue(int16_t command)
{
    return command == kCommandLoadOldRelatedOne || command == kCommandSelectOldRelatedMany;
}

// The field's value in its table's current record, current or old; false
// when the table has no record.
bool FieldValueOf(int16_t table, int16_t field, bool old, FieldValue* value)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr)
        return false;
    if (old)
        GetOldFieldValue(state->definition, state->record, field, value);
    else
        GetRecordFieldValue(state->definition, state->record, field, value);
    return true;
}

// Without a field: the default table's record reloaded with its automatic
// relations; language error 5 without a default table.
void ReloadDefaultWithRelations(const CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    // Only the relations run; errors are reported by the load.
    (void)LoadCurrentRecord(kRelationsOnly, table, true, false);
}

// The record of the table whose field holds the value: searched by key
// when the field is indexed, none otherwise.
int32_t FindByKey(int16_t table, int16_t field, FieldValue* value)
{
    if (!IsFieldIndexed(table, field))
        return kNoRecord;
    const int32_t found = FindKeyValue(value, FieldTypeOf(table, field), field, table);
    return found >= 0 ? found : kNoRecord;
}

// The related record becomes the related table's current record and its
// selection; none unloads it.
void MakeRelatedCurrent(int16_t table, int32_t record)
{
    (void)MakeRecordCurrent(record, table, record >= 0);   // a failed load is reported by the load
    if (TableState* state = GetTableState(table); state != nullptr && record >= 0)
        state->selectionPosition = 0;
}

// Argument 1 as a field with a relation whose related field lies in the
// related table itself: false (the error raised, or nothing to do for a
// subtable field) otherwise.
bool RelationArgument(const CommandFrame* frame, int16_t* table, int16_t* field, int16_t* relatedTable,
    int16_t* relatedField, bool* intoSubtable)
{
    if (!FieldArgument(frame, 1, table, field)) {
        RaiseCommandError(kErrNotAField);
        return false;
    }
    const TableState* state = GetTableState(*table);
    const VTableDef* definition = state->definition;
    if (definition->FieldType(*field) == kFieldSubtable)
        return false;
    *relatedTable = definition->RelatedTable(*field);
    *relatedField = definition->RelatedField(*field);
    if (*relatedTable <= 0 || *relatedField <= 0 || GetTableState(*relatedTable) == nullptr) {
        RaiseCommandError(kErrNoRelation);
        return false;
    }
    *intoSubtable = definition->RelationDepth(*field) > 0;
    return true;
}

} // namespace

void CmdLoadRelatedOne(CommandFrame* frame)
{
    if (frame->argumentCount < 1 || IsArgOmitted(frame, 1)) {
        ReloadDefaultWithRelations(frame);
        return;
    }
    int16_t table = 0, field = 0, relatedTable = 0, relatedField = 0;
    bool intoSubtable = false;
    if (!RelationArgument(frame, &table, &field, &relatedTable, &relatedField, &intoSubtable))
        return;
    // A related field inside a subtable is matched by the automatic
    // relations' own subrecord search.
    if (intoSubtable) {
        TableState* state = GetTableState(table);
        if (state->record != nullptr)
            // Only the relations run; errors are reported by the load.
            (void)LoadCurrentRecord(kRelationsOnly, table, true, false, state->definition, state->record, field);
        return;
    }
    int16_t searchField = relatedField;
    if (frame->argumentCount >= 2 && !IsArgOmitted(frame, 2)) {
        int16_t choiceTable = 0;
        int16_t choiceField = 0;
        if (!FieldArgument(frame, 2, &choiceTable, &choiceField)) {
            RaiseCommandError(kErrNotAField);
            return;
        }
        if (choiceTable != relatedTable) {
            RaiseCommandError(kErrChoiceFieldOtherTable);
            return;
        }
        if (!IsComparableType(FieldTypeOf(choiceTable, choiceField))) {
            RaiseCommandError(kErrChoiceFieldNotComparable);
            return;
        }
        searchField = choiceField;
    }
    if (!IsComparableType(FieldTypeOf(table, field)))
        return;
    FieldValue value;
    if (!FieldValueOf(table, field, UsesOldValue(frame->commandNumber), &value)) {
        MakeRelatedCurrent(relatedTable, kNoRecord);
        return;
    }
    const int32_t found = FindByKey(relatedTable, searchField, &value);
    MakeRelatedCurrent(relatedTable, found);
    if (searchField == relatedField || found < 0 || LastLanguageError != 0)
        return;
    // Found by the choice field: the field takes the related record's key.
    TableState* related = GetTableState(relatedTable);
    TableState* state = GetTableState(table);
    if (related->record == nullptr || state->record == nullptr)
        return;
    FieldValue key;
    GetRecordFieldValue(related->definition, related->record, relatedField, &key);
    // The store marks the field in both bit sets of the record.
    SetRecordFieldValue(state->definition, state->record, field, key);
    state->modified = 1;
}

void CmdLoadOrCreateRelatedOne(CommandFrame* frame)
{
    int16_t table = 0, field = 0, relatedTable = 0, relatedField = 0;
    bool intoSubtable = false;
    if (!RelationArgument(frame, &table, &field, &relatedTable, &relatedField, &intoSubtable))
        return;
    if (intoSubtable || !IsComparableType(FieldTypeOf(table, field)))
        return;
    FieldValue value;
    if (!FieldValueOf(table, field, false, &value))
        return;
    FieldValue key = value;
    const int32_t found = FindByKey(relatedTable, relatedField, &key);
    if (found >= 0) {
        MakeRelatedCurrent(relatedTable, found);
        return;
    }
    // None: a new related record holding the value, saved at once (a user
    // the table refuses has been told by the save).
    if (!LoadCurrentRecord(kNewRecord, relatedTable, false, false))
        return;
    TableState* related = GetTableState(relatedTable);
    SetRecordFieldValue(related->definition, related->record, relatedField, value);
    related->modified = 1;
    // A refused save is reported by the save.
    (void)SaveCurrentRecord(relatedTable, nullptr, false);
    if (related->recordNumber >= 0) {
        SelectOnlyRecord(relatedTable, related->recordNumber);
        related->selectionPosition = 0;
    } else {
        TruncateSelection(relatedTable, 0);
    }
}

void CmdSaveRelatedOneRecord(CommandFrame* frame)
{
    int16_t table = 0, field = 0, relatedTable = 0, relatedField = 0;
    bool intoSubtable = false;
    if (!RelationArgument(frame, &table, &field, &relatedTable, &relatedField, &intoSubtable))
        return;
    if (intoSubtable) {
        RaiseCommandError(kErrNoRelation);
        return;
    }
    TableState* related = GetTableState(relatedTable);
    if (related->record == nullptr)
        return;
    const bool wasNew = related->recordNumber == kNewRecord;
    if (!SaveCurrentRecord(relatedTable, nullptr, false) || !wasNew)
        return;
    if (related->recordNumber >= 0) {
        SelectOnlyRecord(relatedTable, related->recordNumber);
        related->selectionPosition = 0;
    } else {
        TruncateSelection(relatedTable, 0);
    }
}

void CmdSelectRelatedMany(CommandFrame* frame)
{
    if (frame->argumentCount < 1 || IsArgOmitted(frame, 1)) {
        ReloadDefaultWithRelations(frame);
        return;
    }
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldArgument(frame, 1, &table, &field)) {
        RaiseCommandError(kErrNotAField);
        return;
    }
    const uint8_t type = FieldTypeOf(table, field);
    if (type == kFieldPicture || type == kFieldSubtable || type == kFieldBlob)
        return;
    // The first field of the structure that relates to this one.
    for (int16_t manyTable = 1; manyTable < 32767; ++manyTable) {
        TableState* many = GetTableState(manyTable);
        if (many == nullptr)
            break;
        const VTableDef* definition = many->definition;
        for (int16_t manyField = 1; definition != nullptr && manyField <= definition->CountFields(); ++manyField) {
            if (definition->RelatedTable(manyField) != table || definition->RelatedField(manyField) != field
                || definition->RelationDepth(manyField) != 0)
                continue;
            FieldValue value;
            if (!FieldValueOf(table, field, UsesOldValue(frame->commandNumber), &value)) {
                UnloadCurrentRecord(manyTable);
                TruncateSelection(manyTable, 0);
                return;
            }
            if (definition->FieldType(manyField) != type)
                return;
            ClearQueryLines(manyTable);
            AddQueryLine(manyTable, manyTable, manyField, kQueryIsEqual, &value, kQueryFirstLine, type);
            (void)RunQuery(manyTable, 0);   // the query reports its own error
            TakeFirstRecordStep(manyTable);
            return;
        }
    }
}

void CmdSelectThroughRelation(CommandFrame* frame)
{
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldArgument(frame, 1, &table, &field)) {
        RaiseCommandError(kErrNotAField);
        return;
    }
    const VTableDef* definition = GetTableState(table)->definition;
    if (definition->RelationDepth(field) > 0) {
        RaiseCommandError(kErrRelationThroughSubtable);
        return;
    }
    if (definition->FieldType(field) == kFieldSubtable || definition->RelatedTable(field) <= 0
        || definition->RelatedField(field) <= 0) {
        RaiseCommandError(kErrNoEnabledRelation);
        return;
    }
    SetOKStatus(0);
    const int16_t error = RelateSelection(table, field);
    if (error != 0)
        ReportRuntimeError(kMessageRelationSelectionFailed, error);
    else
        SetOKStatus(1);
    TakeFirstRecordStep(table);
}

void CmdJoinSelection(CommandFrame* frame)
{
    int16_t sourceTable = 0, sourceField = 0, targetTable = 0, targetField = 0;
    if (!FieldArgument(frame, 1, &sourceTable, &sourceField) || !FieldArgument(frame, 2, &targetTable, &targetField)) {
        RaiseCommandError(kErrNotAField);
        return;
    }
    SetOKStatus(JoinSelection(sourceTable, targetTable) ? 1 : 0);
    TakeFirstRecordStep(targetTable);
}

void RegisterRelationCommands()
{
    RegisterCommand(kCommandLoadRelatedOne, CmdLoadRelatedOne);
    RegisterCommand(kCommandLoadOldRelatedOne, CmdLoadRelatedOne);
    RegisterCommand(kCommandLoadOrCreateRelatedOne, CmdLoadOrCreateRelatedOne);
    RegisterCommand(kCommandSaveRelatedOne, CmdSaveRelatedOneRecord);
    RegisterCommand(kCommandSaveOldRelatedOne, CmdSaveRelatedOneRecord);
    RegisterCommand(kCommandSelectRelatedMany, CmdSelectRelatedMany);
    RegisterCommand(kCommandSelectOldRelatedMany, CmdSelectRelatedMany);
    RegisterCommand(kCommandSelectThroughRelation, CmdSelectThroughRelation);
    RegisterCommand(kCommandJoinSelection, CmdJoinSelection);
}
