/*
 * Gives tables and subtables one interface for moving through records, loading, adding and
 * deleting them; MakeTableContext picks the class from the definition's table number. The table
 * class works on the process's TableState and on a selection held by the server, so its changes go
 * out as requests and are followed by SyncSelectionStates before size or position is used again.
 * The subtable class works in memory on linked subrecords of the parent's current record, reached
 * through the field context block that holds the subtable field. Stamps and change counters in the
 * shared state record that a selection or a current subrecord changed.
 */
#include "db/TableContext.h"
#include "db/RecordKeys.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/StructureSync.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "structure/StructureWalkers.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/SetRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/base/BlockRoutines.h"
#include "framework/core/ByteSwap.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void ShowListAlert(int16_t list, int16_t item)
{
    unsigned char message[256] = {};
    TbGetIndString(message, list, item);
    ShowAttentionAlert(message);
}

// The member pointer chooses which group of the directory entry is checked, so creation and
// deletion share this function.
bool UserInGroup(int16_t table, int16_t TableDirectoryEntry::*group)
{
    const VStructure* structure = DatabaseStructure();
    const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
    return entry == nullptr || DbIsUserInGroup(entry->*group);
}

// Searches depth first and returns the block that has the subtable as a field, not the subtable's
// own block. The field number is written only on a match, so the caller sets it to 0 beforehand.
FieldContextBlock* SearchBlock(FieldContextBlock* block, const VTableDef* subtable, int16_t* field)
{
    if (block == nullptr || block->definition == nullptr)
        return nullptr;
    for (int16_t f = 1; f <= int16_t(block->entries.size()); ++f) {
        FieldContextEntry* entry = block->Entry(f);
        if (entry->child == nullptr)
            continue;
        if (block->definition->Subtable(f) == subtable) {
            *field = f;
            return block;
        }
        if (FieldContextBlock* found = SearchBlock(entry->child.get(), subtable, field))
            return found;
    }
    return nullptr;
}

// The record whose fields the block describes: the table's current record
// for a table's block, else the current subrecord of the entry holding it.
RecordBuffer* RecordOfBlock(FieldContextBlock* wanted, FieldContextBlock* block, RecordBuffer* record)
{
    if (block == nullptr)
        return nullptr;
    if (block == wanted)
        return record;
    // Each level down passes on that entry's current subrecord, so a level without one gives null
    // for the block wanted there.
    for (FieldContextEntry& entry : block->entries)
        if (entry.child != nullptr)
            if (RecordBuffer* found = RecordOfBlock(wanted, entry.child.get(), entry.currentSubrecord))
                return found;
    return nullptr;
}

} // namespace

// --- the base ---

VDBTableContext::VDBTableContext(const VTableDef* tableDefinition) : definition(tableDefinition)
{
    // For a subtable this is the table that owns it, whose state MarkOwnerModified later changes;
    // 0 when no owner is found.
    const VTableDef* owner = FindOwnerTableDef(DatabaseStructure(), tableDefinition);
    ownerTable = owner != nullptr ? owner->TableNumber() : 0;
}

VDBTableContext::~VDBTableContext() = default;

bool VDBTableContext::GetParent(FieldContextBlock** block, int16_t* parentField) const
{
    *block = nullptr;
    *parentField = 0;
    return false;
}

// --- tables ---

VDBTableContext_Table::VDBTableContext_Table(const VTableDef* tableDefinition)
    : VDBTableContext(tableDefinition)
{
    table = tableDefinition != nullptr ? tableDefinition->TableNumber() : 0;
    tableState = GetTableState(table);
}

int32_t VDBTableContext_Table::GetRecordCount() const
{
    return tableState != nullptr ? tableState->selectionSize : 0;
}

int32_t VDBTableContext_Table::GetSelectionStamp() const
{
    return tableState != nullptr ? tableState->selectionStamp : 0;
}

RecordBuffer* VDBTableContext_Table::GetCurrentRecord() const
{
    return tableState != nullptr ? tableState->record : nullptr;
}

int32_t VDBTableContext_Table::GetCurrentPosition() const
{
    if (tableState == nullptr)
        return -1;
    const int32_t position = tableState->selectionPosition;
    // The stored position can lie past the end after the selection shrank, so it is checked on
    // each read: a stored 5 with a size of 5 gives -1.
    return position >= 0 && position < tableState->selectionSize ? position : -1;
}

// Moves the position without loading the record there; LoadPosition does both.
void VDBTableContext_Table::SetCurrentPosition(int32_t position)
{
    if (tableState == nullptr || position == GetCurrentPosition())
        return;
    UnloadCurrentRecord(table);
    // The position stays at -1 unless the unload really left no current record, so a position is
    // not paired with a record from elsewhere in the selection.
    tableState->selectionPosition = -1;
    if (tableState->recordNumber == kNoRecord && position >= 0 && position < tableState->selectionSize)
        tableState->selectionPosition = position;
}

bool VDBTableContext_Table::LoadPosition(int32_t position, bool manyToOne, bool oneToMany)
{
    if (tableState == nullptr || position < 0 || position >= tableState->selectionSize)
        return false;
    // An equal position is not enough, since SetCurrentPosition can set one with no record loaded.
    if (position == GetCurrentPosition() && tableState->record != nullptr)
        return true;
    const bool loaded = LoadCurrentRecord(GetSelectedRecordNumber(position, table), table, manyToOne, oneToMany);
    // Set whether or not the load succeeded; the return value is what tells the caller about the
    // record.
    tableState->selectionPosition = position;
    return loaded;
}

bool VDBTableContext_Table::UnloadCurrent(bool keepPosition)
{
    if (tableState == nullptr)
        return false;
    UnloadCurrentRecord(table);
    // With keepPosition the place in the selection survives, so the same position can be loaded
    // again later.
    if (!keepPosition)
        tableState->selectionPosition = -1;
    return true;
}

// Works in two steps: the entry leaves the server's selection first, then the record itself is
// deleted. A failure of the second step leaves the record out of the selection although it still
// exists.
bool VDBTableContext_Table::DeleteAt(int32_t position, int16_t)
{
    if (tableState == nullptr || position < 0 || position >= tableState->selectionSize)
        return false;
    // Read before the removal, because afterwards the position names another record. With records
    // 10, 20, 30 and position 1 this gives 20; once the entry is removed, position 1 would be 30.
    const int32_t recordNumber = GetSelectedRecordNumber(position, table);
    // The key's number is the position in the selection here.
    const int16_t removeErr = SendRecordKeyRequest(kReqDeleteInSelection, position, table).Error();
    SyncSelectionStates(table);
    if (removeErr != 0) {
        // The record stays where it was: nothing is deleted that the
        // selection still shows.
        DbReportErrorWithDetail(kMessageRecordOperation, removeErr, table, -1);
        return false;
    }
    // Cleared first so that the error read below can only come from this deletion, and cleared
    // again at the end so that it is not taken for a save error later.
    SetLastSaveError(0);
    // its outcome is read from LastSaveError below
    (void)DeleteRecordOnServer(table, recordNumber, /*current=*/true);
    if (LastSaveError() == kErrRecordInUse)
        ShowListAlert(kDeleteAlertList, kDeleteAlertRecordInUse);
    const bool deleted = LastSaveError() == 0;
    SetLastSaveError(0);
    return deleted;
}

bool VDBTableContext_Table::AddNewRecord()
{
    if (tableState == nullptr)
        return false;
    // Comes first so that the group check and the new record buffer use definitions as recent as
    // the interval allows.
    SyncStructureDefinitions();
    if (!UserInGroup(table, &TableDirectoryEntry::createGroup)) {
        ShowListAlert(kCreateAlertList, kCreateAlertNotAllowed);
        return false;
    }
    // The sequence request only readies the table's next number; a server
    // that does not answer it fails the creation below, which reports.
    (void)SendTableNumberRequest(req_autosequence, int16_t(-table));
    if (!LoadCurrentRecord(kNewRecord, table, true, false))
        return false;
    // Fields are numbered from 1, so bit 0 belongs to none of them and serves as a mark on the
    // record as a whole. The subtable's AddNewRecord sets the same bit, and DeleteCurrentSubrecord
    // tests it.
    SetBitInBuffer(tableState->record->changedFields, 0, true);
    // Must run after the load, which was asked to follow the many-to-one relations, and before the
    // creation request, so that the copied values are in the buffer by then.
    FillFromRelatedRecords(table);
    (void)CreateRecordOnServer(table);   // its outcome is read from the record number below
    tableState->newRecordAdded = 1;
    // A number that is still kNewRecord means the server assigned none, so the buffer is dropped
    // and the creation reported as failed.
    if (tableState->recordNumber == kNewRecord) {
        UnloadCurrentRecord(table);
        return false;
    }
    // AddToSelection has already synchronised the size, so the added record is taken as the last
    // one: a size of 4 gives position 3. If the addition fails, the record still exists and is
    // current, and the result stays true.
    if (AddToSelection(tableState->recordNumber))
        tableState->selectionPosition = tableState->selectionSize - 1;
    return true;
}

bool VDBTableContext_Table::HasPrevious() const
{
    return GetCurrentPosition() > 0;
}

bool VDBTableContext_Table::HasNext() const
{
    const int32_t position = GetCurrentPosition();
    // The test for -1 is needed: without it -1 + 1 = 0 would be below the count of a filled
    // selection, and a context with no position would claim a next record.
    return position != -1 && position + 1 < GetRecordCount();
}

bool VDBTableContext_Table::AddToSelection(int32_t recordNumber)
{
    const bool added = SendRecordKeyRequest(kReqAddToSelection, recordNumber, table).Succeeded();
    // Synchronised after a failure too, so that the size reflects what the server holds rather
    // than what was asked for.
    SyncSelectionStates(table);
    return added;
}

bool VDBTableContext_Table::DeleteSetRecords(VUserSet& set)
{
    if (tableState == nullptr)
        return false;
    if (!UserInGroup(table, &TableDirectoryEntry::deleteGroup)) {
        DbReportErrorWithDetail(kMessageRecordOperation, kErrNotAllowed, table, -1);
        return false;
    }
    int32_t bitCount = 0;
    // The handle is owned here from now on and is released by Reset once its bytes are copied,
    // before the request is sent.
    OwnedHandle bits = set.TakeBits(&bitCount);
    const int32_t size = bits ? TbGetHandleSize(bits.Get()) : 0;
    // The bits copied out of the handle: no lock is held while the request
    // waits for the server. The request converts nothing: the codec writes
    // the trailer in the server's order.
    DeleteSetRequest request;
    request.table = table;
    if (size > 0) {
        HandleLockGuard lock(bits.Get());
        const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
        request.bits.assign(data, data + size);
    }
    bits.Reset();
    // Counting stops at the smaller of the stated bit count and the bits really present. With a
    // bitCount of 20 in 4 bytes, 20 bits are counted and the 12 spare ones ignored; an empty
    // handle gives 0.
    const int32_t members = CountBitsSet(request.bits.data(), std::min(bitCount, size * 8));
    request.members = members;
    const int16_t err = SendServerRequest(req_effsel, request).Error();
    if (err != 0)
        DbReportErrorWithDetail(kMessageRecordOperation, err, table, -1);
    SyncSelectionStates(table);
    // With a single member "some were not deleted" would say nothing beyond the error already
    // reported.
    if (err != 0 && members > 1)
        ShowListAlert(kDeleteAlertList, kDeleteAlertSomeNotDeleted);
    // Raised on failure as well, since part of the set may have been deleted before the error.
    ++tableState->selectionStamp;
    return err == 0;
}

// --- subtables ---

VDBTableContext_SubTable::VDBTableContext_SubTable(const VTableDef* subtableDefinition)
    : VDBTableContext(subtableDefinition)
{
    // Looked up once and held for the life of the context. When nothing is found the block is null
    // and field is 0, which the methods below have to allow for.
    parentBlock = FindSubtableFieldBlock(subtableDefinition, &field);
}

FieldContextEntry* VDBTableContext_SubTable::Entry() const
{
    return parentBlock != nullptr ? parentBlock->Entry(field) : nullptr;
}

const VTableDef* VDBTableContext_SubTable::ParentDefinition() const
{
    return parentBlock != nullptr ? parentBlock->definition : nullptr;
}

// Searched again on each call, because the record a block describes changes whenever a current
// record or subrecord above it does.
RecordBuffer* VDBTableContext_SubTable::ParentRecord() const
{
    if (parentBlock == nullptr)
        return nullptr;
    for (auto& state : CurrentDatabaseProcess().tables)
        if (RecordBuffer* record = RecordOfBlock(parentBlock, state->fieldContext.get(), state->record))
            return record;
    return nullptr;
}

RecordBuffer* VDBTableContext_SubTable::Subselection() const
{
    RecordBuffer* parent = ParentRecord();
    return parent != nullptr ? GetSubselection(ParentDefinition(), parent, field) : nullptr;
}

RecordBuffer* VDBTableContext_SubTable::SubrecordAt(int32_t position) const
{
    if (position < 0)
        return nullptr;
    RecordBuffer* node = Subselection();
    // Positions count from 0 and the links run forward only. In a chain of two, position 1 gives
    // the second node and position 2 runs off the end and gives null.
    for (int32_t i = 0; i < position && node != nullptr; ++i)
        node = node->nextInSubselection;
    return node;
}

// The counter goes up only on a real change, so making the same subrecord current again does not
// look like a move.
void VDBTableContext_SubTable::MakeCurrent(RecordBuffer* subrecord)
{
    FieldContextEntry* entry = Entry();
    if (entry != nullptr && entry->currentSubrecord != subrecord) {
        entry->currentSubrecord = subrecord;
        ++entry->subrecordChanges;
    }
}

// A subrecord has no state of its own; it is part of the owner table's record, so that record is
// the one marked.
void VDBTableContext_SubTable::MarkOwnerModified()
{
    if (TableState* owner = GetTableState(ownerTable))
        owner->modified = 1;
}

int32_t VDBTableContext_SubTable::GetRecordCount() const
{
    int32_t count = 0;
    // The subselection is a plain chain with no stored length, so each call walks all of it.
    for (RecordBuffer* node = Subselection(); node != nullptr; node = node->nextInSubselection)
        ++count;
    return count;
}

int32_t VDBTableContext_SubTable::GetSelectionStamp() const
{
    const FieldContextEntry* entry = Entry();
    return entry != nullptr ? entry->subrecordStamp : 0;
}

RecordBuffer* VDBTableContext_SubTable::GetCurrentRecord() const
{
    const FieldContextEntry* entry = Entry();
    return entry != nullptr ? entry->currentSubrecord : nullptr;
}

// The current subrecord may be missing from the subselection, for instance after DeleteAt cleared
// it; -1 then means "not in it", not "no current subrecord".
int32_t VDBTableContext_SubTable::GetCurrentPosition() const
{
    const RecordBuffer* current = GetCurrentRecord();
    if (current == nullptr)
        return -1;
    int32_t position = 0;
    for (RecordBuffer* node = Subselection(); node != nullptr; node = node->nextInSubselection, ++position)
        if (node == current)
            return position;
    return -1;
}

// A position outside the subselection leaves no current subrecord. Moving from one subrecord to
// another raises subrecordChanges by two, once for the clearing and once for the new one.
void VDBTableContext_SubTable::SetCurrentPosition(int32_t position)
{
    if (position == GetCurrentPosition())
        return;
    (void)UnloadCurrent(false);   // always true for a table
    MakeCurrent(SubrecordAt(position));
}

bool VDBTableContext_SubTable::LoadPosition(int32_t position, bool manyToOne, bool oneToMany)
{
    RecordBuffer* subrecord = SubrecordAt(position);
    if (subrecord == nullptr)
        return false;
    // Already current, so its relations are not run a second time.
    if (subrecord == GetCurrentRecord())
        return true;
    // Only the subrecord's relations run; the answer is about the owner's
    // record, which this leaves alone.
    (void)LoadCurrentRecord(kNewRecord, ownerTable, manyToOne, oneToMany, definition, subrecord, -1);
    MakeCurrent(subrecord);
    return true;
}

bool VDBTableContext_SubTable::UnloadCurrent(bool keepPosition)
{
    if (!keepPosition)
        MakeCurrent(nullptr);
    return true;
}

bool VDBTableContext_SubTable::DeleteAt(int32_t position, int16_t mode)
{
    RecordBuffer* subrecord = SubrecordAt(position);
    if (subrecord == nullptr)
        return true;
    // DeleteCurrentSubrecord takes no position and works on the entry's current subrecord, so the
    // target must be made current first. A mode other than 0 also empties the whole subselection.
    MakeCurrent(subrecord);
    DeleteCurrentSubrecord(ParentDefinition(), ParentRecord(), field, mode != 0);
    MarkOwnerModified();
    return true;
}

// A subrecord hangs in two chains: nextSubrecord links all those of the parent field,
// nextInSubselection those selected at present. The new one goes to the end of both and becomes
// current.
bool VDBTableContext_SubTable::AddNewRecord()
{
    RecordBuffer* parent = ParentRecord();
    FieldContextEntry* entry = Entry();
    if (parent == nullptr || entry == nullptr)
        return false;
    RecordBuffer* subrecord = NewRecordBuffer(definition);
    if (subrecord == nullptr)
        return false;
    // As in LoadPosition: only the new subrecord's relations run.
    (void)LoadCurrentRecord(kNewRecord, ownerTable, true, false, definition, subrecord, -1);
    ClearAssignedFields(definition, subrecord);
    // Marks the subrecord as new, so that DeleteCurrentSubrecord releases it outright instead of
    // keeping it among the deleted ones.
    SetBitInBuffer(subrecord->changedFields, 0, true);
    MarkOwnerModified();

    const VTableDef* parentDefinition = ParentDefinition();
    FieldValue chain;
    GetRecordFieldValue(parentDefinition, parent, field, &chain);
    if (chain.subrecords == nullptr) {
        chain.subrecords = subrecord;
        SetRecordFieldValue(parentDefinition, parent, field, chain);
    } else {
        RecordBuffer* last = chain.subrecords;
        while (last->nextSubrecord != nullptr)
            last = last->nextSubrecord;
        last->nextSubrecord = subrecord;
    }
    RecordBuffer* selected = GetSubselection(parentDefinition, parent, field);
    // An empty subselection has no last node to link from, so its head must be set instead.
    if (selected == nullptr) {
        SetSubselection(parentDefinition, parent, field, subrecord);
    } else {
        while (selected->nextInSubselection != nullptr)
            selected = selected->nextInSubselection;
        selected->nextInSubselection = subrecord;
    }
    entry->currentSubrecord = subrecord;
    // Both counters rise: the set of subrecords grew and the current one changed.
    ++entry->subrecordStamp;
    ++entry->subrecordChanges;
    return true;
}

bool VDBTableContext_SubTable::GetParent(FieldContextBlock** block, int16_t* parentField) const
{
    *block = parentBlock;
    *parentField = field;
    return true;
}

bool VDBTableContext_SubTable::HasPrevious() const
{
    const RecordBuffer* current = GetCurrentRecord();
    if (current == nullptr)
        return false;
    // The chain has no backward links, so the predecessor is found by walking from the head. The
    // first subrecord, or one outside the subselection, has none and gives false.
    for (RecordBuffer* node = Subselection(); node != nullptr; node = node->nextInSubselection)
        if (node->nextInSubselection == current)
            return true;
    return false;
}

bool VDBTableContext_SubTable::HasNext() const
{
    const RecordBuffer* current = GetCurrentRecord();
    return current != nullptr && current->nextInSubselection != nullptr;
}

// --- helpers ---

VDBTableContext* MakeTableContext(const VTableDef* definition)
{
    // The caller owns the context returned. Null means no definition or no memory.
    if (definition == nullptr)
        return nullptr;
    // Only a table has a number of its own; 0 marks a subtable.
    if (definition->TableNumber() != 0)
        return new (std::nothrow) VDBTableContext_Table(definition);
    return new (std::nothrow) VDBTableContext_SubTable(definition);
}

int32_t RecordStampOf(const VDBTableContext* context)
{
    const RecordBuffer* record = context != nullptr ? context->GetCurrentRecord() : nullptr;
    // Widened without a sign, so a stamp held as -1 comes out as 65535 and the result is never
    // negative. 0 also stands for "no record".
    return record != nullptr ? int32_t(uint16_t(record->stamp)) : 0;
}

FieldContextBlock* FindSubtableFieldBlock(const VTableDef* subtable, int16_t* field)
{
    *field = 0;
    if (subtable == nullptr)
        return nullptr;
    // Looks through the running process's tables only, so the block found belongs to that process.
    for (auto& state : CurrentDatabaseProcess().tables)
        if (FieldContextBlock* block = SearchBlock(state->fieldContext.get(), subtable, field))
            return block;
    return nullptr;
}

// Copies values from the current records of related tables into this table's current record. It
// loads nothing itself: a related table without a record is passed over, so the relations must
// have run before.
void FillFromRelatedRecords(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr)
        return;
    const VTableDef* definition = state->definition;
    for (int16_t f = 1; f <= definition->CountFields(); ++f) {
        const int16_t relatedTable = definition->RelatedTable(f);
        const int16_t relatedField = definition->RelatedField(f);
        // A field takes part only when bit 0 of its relation flags is set, its relation depth is 0
        // and it names both a related table and a related field.
        if (definition->FieldType(f) == kFieldSubtable || (definition->RelationFlags(f) & 1) == 0
            || definition->RelationDepth(f) != 0 || relatedTable <= 0 || relatedField <= 0)
            continue;
        TableState* related = GetTableState(relatedTable);
        // The types must match, because the value is stored as it was read, with no conversion.
        if (related == nullptr || related->record == nullptr
            || related->definition->FieldType(relatedField) != definition->FieldType(f))
            continue;
        FieldValue value;
        GetRecordFieldValue(related->definition, related->record, relatedField, &value);
        SetRecordFieldValue(definition, state->record, f, value);
    }
}

void DeleteCurrentSubrecord(const VTableDef* definition, RecordBuffer* record, int16_t field, bool clearSubselection)
{
    FieldContextBlock* block = TableContextOfDef(definition);
    FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
    // Leaves before any counter moves, so a call with nothing to delete does not look like a
    // change.
    if (record == nullptr || entry == nullptr || entry->currentSubrecord == nullptr)
        return;
    RecordBuffer* subrecord = entry->currentSubrecord;
    // Dropped first, so the entry does not point at the subrecord once it is released or moved to
    // the deleted list.
    entry->currentSubrecord = nullptr;
    ++entry->subrecordStamp;
    ++entry->subrecordChanges;

    // Assigning the chain again takes the before-image and counts the change.
    FieldValue chain;
    GetRecordFieldValue(definition, record, field, &chain);
    RecordBuffer* head = chain.subrecords;
    // The head has no predecessor, so the chain itself must start one further on. Otherwise the
    // node before is linked past it: from A, B, C without B, A then leads to C.
    if (head == subrecord) {
        chain.subrecords = subrecord->nextSubrecord;
    } else {
        for (RecordBuffer* node = head; node != nullptr; node = node->nextSubrecord)
            if (node->nextSubrecord == subrecord) {
                node->nextSubrecord = subrecord->nextSubrecord;
                break;
            }
    }
    SetRecordFieldValue(definition, record, field, chain);

    RecordBuffer* selected = GetSubselection(definition, record, field);
    // The subselection is a separate chain through the same nodes, so the subrecord must leave it
    // as well; a link left behind would lead to a released buffer.
    if (clearSubselection) {
        SetSubselection(definition, record, field, nullptr);
    } else if (selected == subrecord) {
        SetSubselection(definition, record, field, subrecord->nextInSubselection);
    } else {
        for (RecordBuffer* node = selected; node != nullptr; node = node->nextInSubselection)
            if (node->nextInSubselection == subrecord) {
                node->nextInSubselection = subrecord->nextInSubselection;
                break;
            }
    }
    // Cut only now, because the unlinking above still reads both links to find the successors.
    subrecord->nextSubrecord = nullptr;
    subrecord->nextInSubselection = nullptr;
    SetBitInBuffer(record->changedFields, field, true);

    // A subrecord marked new by AddNewRecord is released at once. Others go to the head of the
    // field's deleted list, which reuses nextSubrecord as its link, so they must have left the
    // live chain by this point.
    if (TestBitInBuffer(subrecord->changedFields, 0)) {
        ReleaseRecordBuffer(definition->Subtable(field), subrecord);
    } else {
        subrecord->nextSubrecord = GetDeletedSubrecords(definition, record, field);
        SetDeletedSubrecords(definition, record, field, subrecord);
    }
}
