/*
 * Sends a table's current record to the server, as a creation or an update, and brings the table
 * state in line with the reply. The two entry points for a current record clear the language error
 * and the failure flag, then go through CreateRecordOnServer or UpdateRecord, which check the
 * user's group and meet in SaveRecordToServer. Failures travel mainly through the shared
 * record-operation failure flag, so a caller must read it before another save resets it. Related
 * records are saved by a recursive walk over automatic many-to-one relations, with a set of
 * visited tables.
 */
#include "db/RecordSave.h"

#include "db/DatabaseClientHooks.h"
#include "db/DatabaseHostDelegate.h"
#include "db/RecordPlaceholders.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/StructureSync.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/RecordKeyRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Counts bytes, despite the name: it sizes the local table set and its memcpy, with one bit per
// table inside.
constexpr int32_t kTableBits = kBitField256Size;

bool LanguageErrorPending()
{
    return DatabaseHost().LanguageError() != 0;
}

void ClearLanguageError()
{
    DatabaseHost().ClearLanguageError();
}

// The member pointer chooses which right is checked, createGroup or modifyGroup. A table without a
// directory entry has no group to check, so the answer is true.
bool UserInGroup(int16_t table, int16_t TableDirectoryEntry::*group)
{
    const VStructure* structure = DatabaseStructure();
    const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
    return entry == nullptr || DbIsUserInGroup(entry->*group);
}

// Sets the flag as well as reporting, because callers decide from the flag whether the record may
// count as stored.
void Fail(int16_t message, int16_t error, int16_t table, int32_t record)
{
    SetRecordOperationFailed(true);
    DbReportErrorWithDetail(message, error, table, record);
}

// How an update ended.
enum class UpdateOutcome {
    // The table has no state or no loaded record, so no access check was made and no error
    // reported.
    kNotLoaded,
    kSent,               // sent, or refused by the server or the access check
    kRefusedReadOnly,    // the record was delivered read-only: nothing sent
};

UpdateOutcome UpdateRecord(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded)
        return UpdateOutcome::kNotLoaded;
    // Comes before the group check and the packing, since both depend on the structure
    // definitions.
    SyncStructureDefinitions();
    UpdateOutcome outcome = UpdateOutcome::kSent;
    if (!UserInGroup(table, &TableDirectoryEntry::modifyGroup)) {
        Fail(kMessageModifyNotAllowed, kErrNotAllowed, table, -1);
    } else if (state->readOnly) {
        // Another link holds the record's lock: what was typed into it
        // cannot be stored, and must not pass for stored.
        Fail(kMessageSaveFailed, kErrRecordBusy, table, state->recordNumber);
        // Kept apart from kSent so that the callers leave the modified mark on a record whose
        // typed values exist only in the client.
        outcome = UpdateOutcome::kRefusedReadOnly;
    } else {
        const int32_t size = ComputePackedRecordSize(state->definition, state->record, -2);
        SaveRecordToServer(state->definition, state->record, *state, table, size);
    }
    if (!RecordOperationFailed())
        state->modified = 0;
    EndRecordOperation();
    return outcome;
}

// Saves a loaded record, new or stored; answers how an update ended
// (kSent for a creation).
UpdateOutcome SaveLoadedRecord(int16_t table, TableState& state)
{
    if (state.recordNumber == kNewRecord) {
        // The creation reports its own error and leaves the record new, which the
        // caller reads from the table state.
        (void)CreateRecordOnServer(table);
        return UpdateOutcome::kSent;
    }
    return UpdateRecord(table);
}

// The record of the server's reply to -4444 replaces the client's: the
// record keeps its stamp and the change counters of the fields both have.
void TakeStoredRecord(const VTableDef* definition, RecordBuffer* record, TableState& state, uint8_t* reply,
    int32_t size)
{
    // The image starts after the 4-byte record number. A 16-bit 1 written in the other byte order
    // reads as 256 (0x0100), which tells that the image must be swapped first. The size test keeps
    // the read inside the reply.
    if (size - 4 >= 2 && LoadI16(reply + 4) == 256)
        // a template it cannot follow leaves the bytes, which the reader then refuses
        (void)SwapByTemplate(reply + 4, size - 4, false);
    RecordBuffer* stored = nullptr;
    int32_t position = 4;
    if (ReadRecordImage(definition, reply, size, &position, false, &stored) != 0 || stored == nullptr) {
        SetRecordOperationFailed(true);
        DbReportErrorWithDetail(kMessageSaveFailed, kErrBadRecordImage, state.table, state.recordNumber);
        return;
    }
    const int16_t stamp = record->stamp;
    // Swapping contents keeps the caller's RecordBuffer pointer valid. From here on, stored holds
    // the client's old contents, which is why the change counters are copied back from it.
    std::swap(*record, *stored);
    record->stamp = stamp;
    // The two field tables may differ in length, so the copy stops at the shorter: with 12 and 10
    // fields, counters 0 to 9 are carried over.
    const size_t common = std::min(record->fieldTable.size(), stored->fieldTable.size());
    for (size_t i = 0; i < common; ++i)
        record->fieldTable[i].changes = stored->fieldTable[i].changes;
    // stored now holds the client's old contents, which go.
    ReleaseRecordBuffer(definition, stored);
    // The swap brought in other subrecord buffers, so cursors still pointing at the released ones
    // must be found again.
    UpdateSubrecordCursors(definition, record);
}

// Points each subtable field's context entry at the subrecord marked current, then does the same
// one level down inside that subrecord. If none is marked, the cursor becomes null and the
// recursion returns at once.
void UpdateCursors(const VTableDef* definition, RecordBuffer* record, FieldContextBlock* block)
{
    if (definition == nullptr || record == nullptr || block == nullptr)
        return;
    for (int16_t field = 1; field <= definition->CountFields() && field <= record->fieldCount; ++field) {
        if (definition->FieldType(field) != kFieldSubtable)
            continue;
        FieldContextEntry* entry = block->Entry(field);
        if (entry == nullptr)
            continue;
        RecordBuffer* current = nullptr;
        // The loop runs to the end of the chain, so if several nodes carry the mark, the last one
        // wins.
        for (RecordBuffer* node = GetSubselection(definition, record, field); node != nullptr;
             node = node->nextInSubselection)
            if ((node->changedFields[63] & kIsCurrentMark) != 0)
                current = node;
        entry->currentSubrecord = current;
        // Both counters rise even when the cursor ends on the same node, so a comparison with an
        // earlier value shows that the entry was refreshed.
        ++entry->subrecordStamp;
        ++entry->subrecordChanges;
        UpdateCursors(definition->Subtable(field), current, entry->child.get());
    }
}

} // namespace

int16_t AppendRequestBytes(RequestBuffer& buffer, int32_t count, const void* source)
{
    // Compares the count with the room left instead of adding it to the position, which could
    // overflow. With capacity 100 and position 90, a count of 10 fits and 11 is refused, leaving
    // the buffer unchanged.
    if (count < 0 || buffer.position < 0 || buffer.capacity - buffer.position < count)
        return kErrImageDoesNotFit;
    if (count > 0)
        std::memcpy(buffer.data + buffer.position, source, size_t(count));
    buffer.position += count;
    return 0;
}

// --- saving ---

bool SaveCurrentRecord(int16_t table, void* formContext, bool withRelated)
{
    SyncStructureDefinitions();
    ClearLanguageError();
    SetRecordOperationFailed(false);
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return true;
    bool wentAhead = false;
    UpdateOutcome outcome = UpdateOutcome::kNotLoaded;
    if (state->loaded) {
        // Remembered because handling the form event may change the current record; the save goes
        // ahead only if the same number is still loaded afterwards.
        const int32_t number = state->recordNumber;
        if (formContext != nullptr)
            DatabaseHost().BroadcastFormEvent(formContext, kFormEventRecordSave);
        // A record the form rejected, or whose save event ended in an error,
        // stays as it is, unsaved and modified.
        if (formContext != nullptr && DatabaseHost().SaveRejected(formContext))
            return false;
        if (formContext != nullptr && LanguageErrorPending())
            return false;
        if (state->recordNumber == number && state->loaded) {
            wentAhead = true;
            outcome = SaveLoadedRecord(table, *state);
        }
    }
    // A read-only refusal keeps the modified mark, so the typed values still show as unsaved.
    if (outcome != UpdateOutcome::kRefusedReadOnly)
        state->modified = 0;
    if (!LanguageErrorPending() && state->loaded && wentAhead && withRelated) {
        uint8_t saved[kTableBits];
        // Works on a copy, so marking visited tables does not alter the process's own set.
        // Excluded tables start out marked and are therefore skipped by the walk.
        std::memcpy(saved, CurrentDatabaseProcess().excludedTables, kTableBits);
        BitFieldSet(saved, table, kTableBits);
        SaveRelatedRecords(state->definition, saved);
    }
    return !RecordOperationFailed();
}

// Answers true on failure, the reverse of SaveNewRecord. The record must already be loaded and is
// sent with the number it has in the table state.
bool CreateRecordOnServer(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded)
        return RecordOperationFailed();
    SyncStructureDefinitions();
    if (!UserInGroup(table, &TableDirectoryEntry::createGroup)) {
        Fail(kMessageCreateNotAllowed, kErrNotAllowed, table, -1);
    } else if (state->loaded) {
        const int32_t size = ComputePackedRecordSize(state->definition, state->record, -2);
        SaveRecordToServer(state->definition, state->record, *state, table, size);
        if (!RecordOperationFailed()) {
            // Counts the records created inside a transaction; a refused creation is not counted.
            if (CurrentDatabaseProcess().inTransaction)
                ++state->newRecordCount;
            state->modified = 0;
        }
    }
    ++state->recordChanges;
    // SaveRecordToServer may already have stored the number from the reply before a later step
    // failed, so the record is put back to new.
    if (RecordOperationFailed())
        state->recordNumber = kNewRecord;
    return RecordOperationFailed();
}

void UpdateRecordOnServer(int16_t table)
{
    (void)UpdateRecord(table);   // The update reports its own error (LastSaveError holds it).
}

bool SaveNewRecord(int16_t table, int32_t)
{
    return !CreateRecordOnServer(table);
}

void SaveExistingRecord(int16_t table)
{
    UpdateRecordOnServer(table);
}

bool SaveCurrentRecordForPlugin(int16_t table)
{
    SyncStructureDefinitions();
    ClearLanguageError();
    SetRecordOperationFailed(false);
    TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded)
        return true;
    // Unlike SaveCurrentRecord, this path sends no form event and saves no related records, but
    // after a creation it also adjusts the selection.
    if (state->recordNumber == kNewRecord) {
        // A refusal is reported by the save and read below from the record.
        (void)SaveNewRecord(table, -1);
        // The number tells the result: still new means the creation failed and the selection is
        // emptied, otherwise the selection becomes just the created record, at position 0.
        if (state->recordNumber == kNewRecord) {
            TruncateSelection(table, 0);
        } else {
            state->selectionPosition = 0;
            SetSelectionToRecord(table, state->recordNumber);
        }
    } else {
        SaveExistingRecord(table);
    }
    return !RecordOperationFailed();
}

void SaveRelatedRecords(const VTableDef* definition, uint8_t savedTables[32])
{
    if (definition == nullptr)
        return;
    // Follows a field only when it names both a related table and a related field, has relation
    // depth 0 and is an automatic many-to-one relation. Tables already in the set are passed over.
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const int16_t related = definition->RelatedTable(field);
        if (definition->FieldType(field) == kFieldSubtable || related <= 0 || definition->RelatedField(field) <= 0
            || definition->RelationDepth(field) != 0 || !IsAutoManyToOne(definition, field))
            continue;
        if (!BitFieldTest(savedTables, related, kTableBits))
            SaveRelatedRecord(related, savedTables);
    }
}

void SaveRelatedRecord(int16_t table, uint8_t savedTables[32])
{
    // Marked before anything is saved or followed, which ends the recursion on circular relations:
    // if table 1 relates to 2 and 2 back to 1, the second visit to 1 is skipped.
    BitFieldSet(savedTables, table, kTableBits);
    if (LanguageErrorPending())
        return;
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    UpdateOutcome outcome = UpdateOutcome::kNotLoaded;
    if (state->loaded && state->modified) {
        if (state->recordNumber == kNewRecord) {
            if (UserInGroup(table, &TableDirectoryEntry::createGroup))
                // The creation reports its own error and leaves the record new, which the
                // caller reads from the table state.
                (void)CreateRecordOnServer(table);
            else
                Fail(kMessageCreateNotAllowed, kErrNotAllowed, table, -1);
        } else if (UserInGroup(table, &TableDirectoryEntry::modifyGroup)) {
            outcome = UpdateRecord(table);
        } else {
            Fail(kMessageModifyNotAllowed, kErrNotAllowed, table, -1);
        }
    }
    if (outcome != UpdateOutcome::kRefusedReadOnly)
        state->modified = 0;
    // The walk goes on through a loaded record even if it was unmodified, since a record further
    // along may have changes. A pending language error stops it.
    if (!LanguageErrorPending() && state->loaded)
        SaveRelatedRecords(state->definition, savedTables);
}

void SaveRecordToServer(const VTableDef* definition, RecordBuffer* record, TableState& state, int16_t table,
    int32_t imageSize)
{
    // Each send starts with a clear flag, so the callers' later test speaks of this send and not
    // of an earlier one.
    SetRecordOperationFailed(false);
    if (record == nullptr)
        return;
    // A placeholder lacks the record's contents, so they are loaded before packing; one that stays
    // a placeholder is not sent.
    if (record->IsPlaceholder())
        LoadPlaceholderRecord(definition, record);
    if (record->IsPlaceholder())
        return;

    // A negative size must stop here, because the cast to size_t below would turn it into an
    // enormous allocation.
    if (imageSize < 0) {
        Fail(kMessageSaveFailed, kErrImageDoesNotFit, table, state.recordNumber);
        return;
    }
    // A plain block rather than a handle: no lock is held while the
    // request waits for the server.
    SaveRecordRequest request;
    request.key = {state.recordNumber, table};
    request.image.resize(size_t(imageSize));
    int32_t packed = 0;
    int16_t err = PackRecord(definition, record, state.recordNumber, request.image.data(), imageSize, &packed);
    if (err != 0) {
        Fail(kMessageSaveFailed, err, table, state.recordNumber);
        return;
    }
    // The computed size is the room offered to PackRecord; the image is cut to the bytes actually
    // written so that no unused tail is sent.
    request.image.resize(size_t(packed));
    RequestResult answer = SendServerRequest(kReqSaveRecord, request, kSwapSaveReply);
    err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    SetLastSaveError(err);
    // Frees the image, which may be large, before the reply is handled.
    request.image = {};
    // kSaveErrStoredChanged is not treated as a failure: its reply carries the record as stored,
    // which replaces the client's below.
    if (err != 0 && err != kSaveErrStoredChanged) {
        Fail(kMessageSaveFailed, err, table, state.recordNumber);
        return;
    }
    if (!reply || TbGetHandleSize(reply.Get()) < 4) {
        Fail(kMessageSaveFailed, kRequestErrBadReply, table, state.recordNumber);
        return;
    }
    // The lock must last until the function ends, since TakeStoredRecord still reads through the
    // pointer.
    HandleLockGuard lock(reply.Get());
    auto* bytes = reinterpret_cast<uint8_t*>(lock.Data());
    // The reply begins with the record number, which is how a new record gets its own.
    state.recordNumber = LoadI32(bytes);
    if (err == kSaveErrStoredChanged)
        TakeStoredRecord(definition, record, state, bytes, TbGetHandleSize(reply.Get()));
}

void UpdateSubrecordCursors(const VTableDef* definition, RecordBuffer* record)
{
    UpdateCursors(definition, record, TableContextOfDef(definition));
}

void EndRecordOperation()
{
    // UpdateRecord calls this last, after the failure flag has been read and the modified mark
    // settled.
    SchedulerCheckTimeSlice();
}
