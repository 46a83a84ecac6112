/*
 * Keeps, for each process, a state per table: the current record with its number and lock status,
 * the selection's size and position, and a tree of field contexts that mirrors the table's
 * subtables. States are made when a process first asks for them and point into the structure given
 * to SetDatabaseStructure, so that call comes first. Loads run through LoadCurrentRecordWith,
 * which drops the old record, asks the server for the new one and follows the automatic relations
 * by calling itself for related tables. A shared bit set of excluded tables ends relation cycles.
 * When the structure changes, the refit functions rebuild the trees and carry over what still
 * fits.
 */
#include "db/TableState.h"
#include "db/RecordKeys.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordPlaceholders.h"
#include "db/QuerySettings.h"
#include "db/RecordRequests.h"
#include "db/RelatedLookup.h"
#include "db/SelectionCache.h"
#include "db/UserSets.h"

#include "net/RequestChannel.h"

#include "protocol/RelationRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/core/TextCompare.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace {

// Borrowed, not owned: nothing here frees it. The table states keep definition pointers taken from
// it, so it has to outlive them.
const VStructure* sStructure = nullptr;
// Held by pointer, so a process keeps its address until its entry is erased; sLastProcess and the
// references handed out by CurrentDatabaseProcess rely on that.
std::map<int16_t, std::unique_ptr<DatabaseProcess>> sProcesses;
// The process found last, by its number (null: look it up): every table
// access asks for it. Cleared wherever sProcesses loses an entry.
DatabaseProcess* sLastProcess = nullptr;

// The bytes of one entry of request 89's trailer.
constexpr int32_t kRelatedEntrySize = 12;
// The passes of the many-to-one relations, one per relation depth.
constexpr int16_t kRelationPasses = kMaxRelationDepth + 1;

// Makes one entry per field, field n at index n - 1, and recurses for subtable fields. A table of
// 5 fields whose field 3 is a subtable gets 5 entries, of which entries[2] has a child; a null
// child therefore means the field is no subtable. The definition must not be null.
std::unique_ptr<FieldContextBlock> BuildTableFieldTree(const VTableDef* definition)
{
    auto block = std::make_unique<FieldContextBlock>();
    block->definition = definition;
    block->entries.resize(size_t(definition->CountFields()));
    for (int16_t field = 1; field <= definition->CountFields(); ++field)
        if (const VTableDef* subtable = definition->Subtable(field))
            block->entries[size_t(field - 1)].child = BuildTableFieldTree(subtable);
    return block;
}

// Depth-first search that compares definitions by address, not by content: a definition from a
// replaced structure finds nothing unless the tree still points to it. The null test lets the loop
// pass the empty child of an ordinary field without a check of its own.
FieldContextBlock* FindBlock(FieldContextBlock* block, const VTableDef* definition)
{
    if (block == nullptr)
        return nullptr;
    if (block->definition == definition)
        return block;
    for (FieldContextEntry& entry : block->entries)
        if (FieldContextBlock* found = FindBlock(entry.child.get(), definition))
            return found;
    return nullptr;
}

// The path of subtable fields from the table's block down to block; true
// when found.
bool PathTo(FieldContextBlock* from, const FieldContextBlock* block, std::vector<int16_t>* path)
{
    // The block itself adds no step, so a field of the table proper ends with an empty path.
    if (from == block)
        return true;
    for (size_t i = 0; i < from->entries.size(); ++i) {
        FieldContextBlock* child = from->entries[i].child.get();
        if (child == nullptr)
            continue;
        // Pushed before the descent and popped again when it fails, so on success the path holds
        // just the fields that lead to the block. A block under subtable field 2 inside subtable
        // field 4 gives 4, 2.
        path->push_back(int16_t(i + 1));
        if (PathTo(child, block, path))
            return true;
        path->pop_back();
    }
    return false;
}

// The process's records of the tables after first, up to the structure's
// table count: each with its field tree and its user set.
void InitProcessTableRecords(DatabaseProcess& process, int16_t first)
{
    // States are appended in table order because GetTableState finds table t at index t - 1; first
    // must therefore equal the number of states already there. With 3 states and a structure of 5
    // tables, tables 4 and 5 go to indexes 3 and 4. Existing states are not touched, so pointers
    // to them stay good.
    for (int16_t table = int16_t(first + 1); table <= sStructure->CountTables(); ++table) {
        auto state = std::make_unique<TableState>();
        state->table = table;
        state->definition = sStructure->TableDef(table);
        state->inputForm.SetTable(state->definition);
        state->outputForm.SetTable(state->definition);
        // A table number without a definition still takes its place in the list, to keep the
        // indexes right, but has no field tree. Code that reads fieldContext has to reckon with
        // null.
        if (state->definition != nullptr)
            state->fieldContext = BuildTableFieldTree(state->definition);
        state->userSet.reset(new VUserSet(table));
        process.tables.push_back(std::move(state));
    }
}

// The process's table records, made on its first use.
void AttachProcessTableRecords(DatabaseProcess& process)
{
    // An empty list stands for "not made yet". Without a structure the process exists but has no
    // tables, and GetTableState then answers null for every number.
    if (sStructure == nullptr || !process.tables.empty())
        return;
    process.tables.reserve(size_t(sStructure->CountTables()));
    InitProcessTableRecords(process, 0);
}

// Numbers in a reply stand in the server's byte order and are swapped one by one as they are read.
// The bytes of 5 read in the wrong order give 0x0500, which the swap turns back into 5.
int16_t ReplyS16(const uint8_t* p)
{
    int16_t v = LoadI16(p);
    return ServerOrderDiffers() ? int16_t(SwapBytes16(uint16_t(v))) : v;
}

// Swaps a local copy and leaves the reply as it is, so the same bytes can be read again; the
// trailer of request 89 is walked twice and depends on this.
int32_t ReplyS32(const uint8_t* p)
{
    int32_t v = LoadI32(p);
    if (ServerOrderDiffers())
        Swap32At(reinterpret_cast<uint8_t*>(&v));
    return v;
}

// Used when a load fails, so that the table has an empty buffer in place of the old values. The
// record number and the loaded flag stay as the caller set them.
void GiveEmptyRecord(TableState& state)
{
    ReleaseRecordBuffer(state.definition, state.record);
    state.record = NewRecordBuffer(state.definition);
}

// Reads the record image at the cursor into the table's record; reports a
// failure with message 22. False when no record was read.
bool ReadStateRecord(TableState& state, ReplyCursor& cursor, int32_t recordNumber)
{
    // The image is read into a local buffer, and the table's old record is released only after the
    // read has succeeded. The position is a copy too: on failure both the state and the cursor are
    // as they were.
    RecordBuffer* record = nullptr;
    int32_t position = cursor.position;
    int16_t err = ReadRecordImage(state.definition, cursor.data, cursor.end, &position, false, &record);
    if (err != 0) {
        if (err == kErrOutOfMemory)
            DbReportErrorWithDetail(kMessageRecordLoad, err, state.table, recordNumber);
        else
            DbReportTableError(kMessageRecordLoad, err, state.table, recordNumber);
        return false;
    }
    cursor.position = position;
    ReleaseRecordBuffer(state.definition, state.record);
    state.record = record;
    return true;
}

// The image starts at offset start of bytes; a marker that reads 256 says
// it comes in the other order: it is flipped in place up to end.
void FlipImageWhenForeign(uint8_t* bytes, int32_t start, int32_t end)
{
    // 256 is 0x0100, a 1 with its two bytes exchanged. The length is tested first because the
    // marker itself takes two bytes.
    if (end - start >= 2 && LoadI16(bytes + start) == 256)
        (void)SwapByTemplate(bytes + start, end - start, false);   // the image reader refuses bytes left unswapped
}

// Requests 2 and 3: the lock status and the image. Answers the exchange's
// error, which has been reported unless the record was busy.
int16_t FetchRecord(TableState& state, int32_t recordNumber, int16_t code)
{
    // Cleared before the exchange, so a busy mark from an earlier load cannot be taken for this
    // one's.
    state.recordBusy = 0;
    // A table that is read-only for this process goes out with its number negated: table 7 is sent
    // as -7.
    RequestResult answer
        = SendRecordKeyRequest(code, recordNumber, state.tableReadOnly ? int16_t(-state.table) : state.table);
    const int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    // The reply is looked at before the error because a busy record can still come with its image:
    // the record is then shown, with recordBusy set. Only when there is no reply at all does the
    // error alone decide what happens.
    if (reply && *reply.Get() != nullptr) {
        if (err == kErrRecordBusy)
            state.recordBusy = 1;
        HandleLockGuard lock(reply.Get());
        auto* bytes = reinterpret_cast<uint8_t*>(lock.Data());
        // The reply begins with the two-byte lock status, so the image is read from offset 2. The
        // status is only compared with zero, which gives the same answer in either byte order.
        ReplyCursor cursor{ bytes, TbGetHandleSize(reply.Get()), 2 };
        bool read = false;
        if (cursor.end >= 2) {
            state.readOnly = LoadI16(bytes) != 0 ? 1 : 0;
            FlipImageWhenForeign(bytes, 2, cursor.end);
            read = ReadStateRecord(state, cursor, recordNumber);
        } else {
            DbReportTableError(kMessageRecordLoad, kErrBadRecordImage, state.table, recordNumber);
        }
        // The subrecord cursors may point into a record that is gone; they are reset once the new
        // record is in place, so that none refers to a released subrecord.
        if (read)
            ResetSubrecordCursors(state.definition);
        else
            GiveEmptyRecord(state);
        return err;
    }
    if (err == kErrRecordBusy)
        state.recordBusy = 1;
    else if (err == kErrOutOfMemory)
        DbReportErrorWithDetail(kMessageRecordLoad, err, state.table, recordNumber);
    else
        DbReportTableError(kMessageRecordLoad, err, state.table, recordNumber);
    // Marked read-only because no lock was obtained. UnloadCurrentRecord sends a release for a
    // record that is not read-only, and would otherwise release a lock this process does not hold.
    GiveEmptyRecord(state);
    state.readOnly = 1;
    return err;
}

// Applies one entry of request 89's trailer (the tables were unloaded).
void ApplyRelatedEntry(const uint8_t* entry)
{
    // An entry takes 12 bytes: the table at offset 0 (2 bytes), the record number at 2 (4), the
    // lock status at 6 (2) and the selection size at 8 (4).
    const int16_t table = ReplyS16(entry);
    const int32_t recordNumber = ReplyS32(entry + 2);
    const int16_t lockStatus = ReplyS16(entry + 6);
    const int32_t selectionSize = ReplyS32(entry + 8);
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    // The stamp rises and the cached selection is dropped before the new size is stored, so
    // nothing read for the old selection is taken for part of the new one.
    ++state->selectionStamp;
    (void)FlushSelectionCache(table);   // answers the bytes freed: not needed here
    state->selectionPosition = 0;
    state->selectionSize = selectionSize < 0 ? 0 : selectionSize;
    const TableDirectoryEntry* directory = sStructure->DirectoryEntry(table);
    // The selection is taken over in any case; only the current record is left out, when the
    // server names none (a negative number) or the user is not in the table's load group.
    if (recordNumber < 0 || (directory != nullptr && !DbIsUserInGroup(directory->loadGroup)))
        return;
    // A reply naming a table twice: the later entry replaces the earlier one.
    if (state->loaded) {
        ReleaseRecordBuffer(state->definition, state->record);
        state->record = nullptr;
        state->loaded = 0;
    }
    // The entry brings no image, only a number and a lock status, so the table gets a placeholder
    // that keeps them in link and selectionLink. Its fieldCount is set but its field table is not
    // filled here, which is why RelateIntoSubtable asks IsPlaceholder before it indexes the field
    // table.
    InstallRecordPlaceholderDelegate();
    auto* placeholder = new (std::nothrow) RecordBuffer;
    // With memory short, the table keeps its new selection and simply has no current record.
    if (placeholder == nullptr)
        return;
    placeholder->fieldCount = state->definition->CountFields();
    placeholder->link = recordNumber;
    placeholder->selectionLink = lockStatus;
    placeholder->state = kRecordPlaceholder;
    state->record = placeholder;
    state->loaded = 1;
    ++state->recordChanges;
    state->recordNumber = recordNumber;
    state->modified = 0;
    state->readOnly = lockStatus != 0 ? 1 : 0;
}

// Request 89: the record with the related tables' records and selections.
void FetchWithRelations(TableState& state, int32_t recordNumber, const LoadOptions& options)
{
    state.recordBusy = 0;
    LoadWithRelationsRequest request;
    request.key = {recordNumber, state.tableReadOnly ? int16_t(-state.table) : state.table};
    request.manyToOne = options.manyToOne;
    request.oneToMany = options.oneToMany;
    // The server gets the tables this load must leave alone. The table being loaded is already
    // among them, as LoadCurrentRecordWith marks it first.
    std::memcpy(request.excludedTables, options.excludedTables, sizeof request.excludedTables);
    RequestResult answer = SendServerRequest(req_loadrec, request);
    const int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (err == kErrRecordBusy)
        state.recordBusy = 1;
    if (!reply || *reply.Get() == nullptr) {
        if (err != kErrRecordBusy) {
            if (err == kErrOutOfMemory)
                DbReportErrorWithDetail(kMessageRecordLoad, err, state.table, recordNumber);
            else
                DbReportTableError(kMessageRecordLoad, err, state.table, recordNumber);
        }
        GiveEmptyRecord(state);
        state.readOnly = 1;
        return;
    }
    HandleLockGuard lock(reply.Get());
    auto* bytes = reinterpret_cast<uint8_t*>(lock.Data());
    const int32_t size = TbGetHandleSize(reply.Get());
    // The reply is the lock status (2 bytes), the trailer's length (4 bytes), the image from
    // offset 6, and the trailer at the very end. A reply too short for the first two parts counts
    // as a bad length.
    const int32_t trailer = size >= 6 ? ReplyS32(bytes + 2) : -1;
    // The length must be whole entries and fit behind the 6 header bytes. In a reply of 100 bytes
    // a trailer of 24 is accepted, with the image at 6 to 76 and entries at 76 and 88; 96 is a
    // multiple of 12 but exceeds 94 and is refused.
    if (trailer < 0 || trailer % kRelatedEntrySize != 0 || trailer > size - 6) {
        DbReportTableError(kMessageRecordLoad, kErrBadRecordImage, state.table, recordNumber);
        GiveEmptyRecord(state);
        state.readOnly = 1;
        return;
    }
    state.readOnly = LoadI16(bytes) != 0 ? 1 : 0;
    // The end stops short of the trailer, so neither the image reader nor the flip runs into it.
    // The trailer's numbers are swapped on their own by ReplyS16 and ReplyS32; flipped here as
    // well, they would come out wrong.
    ReplyCursor cursor{ bytes, size - trailer, 6 };
    FlipImageWhenForeign(bytes, 6, cursor.end);
    if (ReadStateRecord(state, cursor, recordNumber))
        ResetSubrecordCursors(state.definition);
    else
        GiveEmptyRecord(state);

    const uint8_t* entries = bytes + size - trailer;
    const int32_t count = trailer / kRelatedEntrySize;
    // Every named table is unloaded before any entry is applied. In a single pass, a table named
    // twice would have its fresh record unloaded by the second entry, and the lock that came with
    // it released. The loaded table's own entry is skipped in both passes, since its record has
    // just been read.
    for (int32_t i = 0; i < count; ++i) {
        const int16_t table = ReplyS16(entries + i * kRelatedEntrySize);
        if (table == state.table)
            continue;
        if (TableState* related = GetTableState(table)) {
            UnloadCurrentRecord(table);
            ResetSubrecordCursors(related->definition);
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (ReplyS16(entries + i * kRelatedEntrySize) != state.table)
            ApplyRelatedEntry(entries + i * kRelatedEntrySize);
}

// A table without a directory entry is open to everyone; the group test applies only where the
// directory has an entry.
bool LoadAllowed(int16_t table)
{
    const TableDirectoryEntry* directory = sStructure != nullptr ? sStructure->DirectoryEntry(table) : nullptr;
    return directory == nullptr || DbIsUserInGroup(directory->loadGroup);
}

// A relation needs both a related table and a related field above zero. Subtable fields are ruled
// out first, so their related numbers do not count.
bool HasRelation(const VTableDef* definition, int16_t field)
{
    return definition->FieldType(field) != kFieldSubtable && definition->RelatedTable(field) > 0
        && definition->RelatedField(field) > 0;
}

// Whether two values of a type are equal for a relation inside a subtable.
bool RelatedValuesEqual(uint8_t type, const FieldValue& a, const FieldValue& b)
{
    // The type is that of the relating field and picks the member compared in both values, so the
    // related field has to be of the same type. Alpha values start with a length byte, hence the +
    // 1. Types not listed, such as pictures, never match.
    switch (type) {
    case kFieldAlpha:
        return CompareTextOrdered(a.alpha + 1, b.alpha + 1, a.alpha[0], b.alpha[0]) == 0;
    case kFieldReal:
        return RealsEqual(a.real, b.real);
    case kFieldDate:
        return a.date[0] == b.date[0] && a.date[1] == b.date[1] && a.date[2] == b.date[2];
    case kFieldBoolean:
    case kFieldInteger:
        return a.word == b.word;
    case kFieldLongInteger:
    case kFieldTime:
        return a.longValue == b.longValue;
    default:
        return false;
    }
}

// A relation whose related field lies depth levels down in the related
// table's subtables: the first subrecord holding the value becomes current.
void RelateIntoSubtable(const VTableDef* definition, RecordBuffer* record, int16_t field)
{
    // Walks the relation's path through the related table's subtables. With depth 2 and path 4, 2,
    // the first step enters the current subrecord of field 4 and the second searches the
    // subrecords of field 2 within it. The related table's record must already be current: nothing
    // is loaded here.
    const int16_t relatedTable = definition->RelatedTable(field);
    TableState* related = GetTableState(relatedTable);
    if (related == nullptr || related->fieldContext == nullptr)
        return;
    FieldValue value;
    GetRecordFieldValue(definition, record, field, &value);
    const int16_t depth = definition->RelationDepth(field);
    FieldContextBlock* block = related->fieldContext.get();
    const VTableDef* level = related->definition;
    RecordBuffer* holder = related->record;
    for (int16_t i = 0; i < depth && block != nullptr && level != nullptr; ++i) {
        const int16_t subtableField = definition->RelationPathAt(field, i);
        FieldContextEntry* entry = block->Entry(subtableField);
        const VTableDef* subtable = level->Subtable(subtableField);
        if (entry == nullptr || subtable == nullptr)
            return;
        // Above the last level no search takes place: the subrecord that is already current is
        // followed. When there is none, holder becomes null and the last level finds no match.
        if (i + 1 < depth) {
            holder = entry->currentSubrecord;
            block = entry->child.get();
            level = subtable;
            continue;
        }
        RecordBuffer* match = nullptr;
        if (holder != nullptr && !holder->IsPlaceholder() && subtableField <= holder->fieldCount) {
            const int16_t relatedField = definition->RelatedField(field);
            for (RecordBuffer* node = holder->fieldTable[size_t(subtableField - 1)].subrecords; node != nullptr;
                 node = node->nextSubrecord) {
                FieldValue candidate;
                GetRecordFieldValue(subtable, node, relatedField, &candidate);
                if (RelatedValuesEqual(definition->FieldType(field), value, candidate)) {
                    match = node;
                    break;
                }
            }
        }
        // Stored even when nothing matched: the old cursor must not go on showing a subrecord that
        // belongs to another value. The count rises either way so that readers look again.
        entry->currentSubrecord = match;
        ++entry->subrecordChanges;
    }
}

} // namespace

// --- the structure and the processes ---

FieldContextEntry* FieldContextBlock::Entry(int16_t field)
{
    // Field numbers start at 1; 0 and numbers past the last field answer null.
    return field >= 1 && field <= int16_t(entries.size()) ? &entries[size_t(field - 1)] : nullptr;
}

// Frees memory only. Locks are given back by ReleaseProcessTableStates before it drops a process.
// The buffers are released by way of the definition, which must still exist at this point.
TableState::~TableState()
{
    ReleasePushedRecords(*this, /*releaseLocks=*/false);
    ReleaseRecordBuffer(definition, record);
}

// Drops the states of all processes, and their destructors still use the old definitions. The
// caller must therefore keep the old structure alive until this returns. No record locks are
// released on the server on this path.
void SetDatabaseStructure(const VStructure* structure)
{
    sLastProcess = nullptr;
    sProcesses.clear();
    ForgetTableRecordCounts();
    sStructure = structure;
}

const VStructure* DatabaseStructure()
{
    return sStructure;
}

// Makes the process's entry on first demand, so the answer is always usable. The reference holds
// until that process is released or the structure is set anew; it should not be kept across
// either.
DatabaseProcess& CurrentDatabaseProcess()
{
    const int16_t number = SchedulerCurrentProcess();
    if (sLastProcess == nullptr || sLastProcess->process != number) {
        std::unique_ptr<DatabaseProcess>& process = sProcesses[number];
        if (process == nullptr) {
            process = std::make_unique<DatabaseProcess>();
            process->process = number;
        }
        sLastProcess = process.get();
    }
    AttachProcessTableRecords(*sLastProcess);
    return *sLastProcess;
}

TableState* GetTableState(int16_t table)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    if (table < 1 || table > int16_t(process.tables.size()))
        return nullptr;
    return process.tables[size_t(table - 1)].get();
}

// Looks only in the running process: two processes have separate blocks, with separate cursors and
// overrides, for the same definition. The search goes through every table's tree, which is why
// UnloadCurrentRecord avoids it when it can.
FieldContextBlock* TableContextOfDef(const VTableDef* definition)
{
    if (definition == nullptr)
        return nullptr;
    for (auto& state : CurrentDatabaseProcess().tables)
        if (FieldContextBlock* block = FindBlock(state->fieldContext.get(), definition))
            return block;
    return nullptr;
}

// Works on the process named, which need not be the running one, so it goes to the map directly
// and not through GetTableState. Locks are released for pushed records and for current records
// that were loaded writable, before the states that know their numbers are erased.
void ReleaseProcessTableStates(int16_t process)
{
    auto it = sProcesses.find(process);
    if (it == sProcesses.end())
        return;
    for (auto& state : it->second->tables) {
        ReleasePushedRecords(*state, /*releaseLocks=*/true);
        if (state->loaded && state->recordNumber >= 0 && !state->readOnly)
            ReleaseRecordLock(state->recordNumber, state->table);
    }
    if (sLastProcess == it->second.get())
        sLastProcess = nullptr;
    sProcesses.erase(it);
}

// --- loading and unloading ---

int16_t ReadReplyBytes(ReplyCursor& cursor, int32_t count, void* destination)
{
    // The bounds are compared by subtraction, so a huge count cannot overflow a sum; that needs
    // position to be at most end, which is tested first. At position 10 of 16, a count of 8 is
    // refused because 6 is less than 8, and the cursor stays at 10.
    if (count < 0 || cursor.position < 0 || cursor.position > cursor.end || cursor.end - cursor.position < count)
        return kErrBadRecordImage;
    std::memcpy(destination, cursor.data + cursor.position, size_t(count));
    cursor.position += count;
    return 0;
}

void ReleaseRecordLock(int32_t recordNumber, int16_t table)
{
    // A release that fails leaves nothing to mend here: the server drops a
    // connection's locks when it closes, and a lock still held shows to the
    // next writer as a busy record. So its reply is not waited for: the
    // release leaves in one write with the next request (the next record's
    // load, a new record's save), whose exchange reads its reply first.
    PostRecordKeyRequest(kReqReleaseRecord, recordNumber, table);
}

namespace {

void ResetBlockCursors(FieldContextBlock* block)
{
    if (block == nullptr)
        return;
    for (FieldContextEntry& entry : block->entries) {
        if (entry.child == nullptr)
            continue;
        // The pointers are dropped, not freed: subrecords belong to the record that holds them.
        // Stamp and count rise even if no subrecord was current, so a reader that compares them
        // looks again.
        entry.currentSubrecord = nullptr;
        ++entry.subrecordStamp;
        ++entry.subrecordChanges;
        // Deeper levels are found again by definition in the running process, so this suits only
        // blocks of that process.
        ResetSubrecordCursors(entry.child->definition);
    }
}

} // namespace

void ResetSubrecordCursors(const VTableDef* definition)
{
    ResetBlockCursors(TableContextOfDef(definition));
}

// A negative table number unloads the record but keeps its lock on the server: -3 unloads table 3
// without a release. The selection and its position are not changed.
void UnloadCurrentRecord(int16_t table)
{
    const bool keepLock = table < 0;
    TableState* state = GetTableState(keepLock ? int16_t(-table) : table);
    if (state == nullptr)
        return;
    if (state->loaded) {
        ReleaseRecordBuffer(state->definition, state->record);
        // A release is sent only for a stored record that came writable; new records and read-only
        // ones have no lock to give back. It must come before the number is overwritten below.
        if (state->recordNumber >= 0 && !state->readOnly && !keepLock)
            ReleaseRecordLock(state->recordNumber, state->table);
        state->recordNumber = kNoRecord;
        state->loaded = 0;
        state->record = nullptr;
        state->readOnly = 0;
        ++state->recordChanges;
    }
    state->modified = 0;
    // The table's own block is the one its definition finds.
    if (state->fieldContext != nullptr && state->fieldContext->definition == state->definition)
        ResetBlockCursors(state->fieldContext.get());
    else
        ResetSubrecordCursors(state->definition);
}

bool LoadCurrentRecord(int32_t recordNumber, int16_t table, bool manyToOne, bool oneToMany,
    const VTableDef* subtableDefinition, RecordBuffer* subrecord, int16_t mode)
{
    DbSyncStructureDefinitions();
    LoadOptions options;
    // The load adds every table it visits to this set, so it works on a copy and the process's own
    // exclusions stay as they were. The 32 bytes are 256 bits, one per table number.
    std::memcpy(options.excludedTables, CurrentDatabaseProcess().excludedTables, 32);
    options.manyToOne = manyToOne;
    options.oneToMany = oneToMany;
    // Given all three, the call reloads nothing and only follows the relation of this one field of
    // the subrecord. With one missing, it is an ordinary load.
    if (subtableDefinition != nullptr && subrecord != nullptr && mode != 0) {
        options.targetField = mode;
        options.targetDefinition = subtableDefinition;
        options.targetRecord = subrecord;
    }
    return LoadCurrentRecordWith(recordNumber, table, manyToOne, oneToMany, false, options);
}

bool LoadCurrentRecordWith(int32_t recordNumber, int16_t table, bool manyToOne, bool oneToMany,
    bool relatedMode, LoadOptions& options)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return false;
    state->recordBusy = 0;
    // Marked before any relation is followed: if table A relates to B and B back to A, the second
    // step finds A excluded and stops. The mark stays for the whole load, so when fields 3 and 5
    // both relate to table 2, field 3's record is kept and field 5 is passed over.
    BitFieldSet(options.excludedTables, table, kBitField256Size);
    // Read and cleared at once, so calls made from inside this one know they are nested. Only the
    // outermost call reports a refused access and clears the target field at the end.
    const bool topLevel = options.topLevel;
    options.topLevel = false;
    options.changed = true;
    options.manyToOne = manyToOne;
    options.oneToMany = oneToMany;
    const bool relationsOnly = topLevel && options.targetField != 0;

    bool usedLoadWithRelations = false;
    if (!relationsOnly) {
        // With kRelationsOnly the current record stays and only its relations are followed anew. A
        // number that is neither new nor 0 or above just leaves the table without a record.
        if (recordNumber != kRelationsOnly)
            UnloadCurrentRecord(table);
        if (recordNumber == kNewRecord) {
            state->loaded = 1;
            state->recordNumber = kNewRecord;
            state->record = NewRecordBuffer(state->definition);
            state->modified = 1;
            state->readOnly = 0;
        } else if (recordNumber >= 0) {
            if (!LoadAllowed(table)) {
                if (topLevel)
                    DbSetLanguageError(kErrNotAllowed);
            } else {
                // Set before the fetch, because UnloadCurrentRecord frees the buffer only of a
                // table marked loaded; a failed fetch relies on that to clear up.
                state->loaded = 1;
                state->recordNumber = recordNumber;
                state->modified = 0;
                // When relations are wanted, the server sends everything in one exchange and the
                // passes further down are skipped. They run for a new record, for kRelationsOnly,
                // and when no record was fetched; in that last case the many sides' selections are
                // emptied.
                if (manyToOne || oneToMany) {
                    usedLoadWithRelations = true;
                    FetchWithRelations(*state, recordNumber, options);
                } else {
                    const int16_t err =
                        FetchRecord(*state, recordNumber, relatedMode ? kReqLoadRelatedRecord : kReqLoadRecord);
                    // A busy record is not an error here: it stays current, read-only or empty,
                    // and recordBusy tells the caller.
                    if (err != 0 && err != kErrRecordBusy)
                        UnloadCurrentRecord(table);
                }
            }
        }
    }
    if (manyToOne && !usedLoadWithRelations) {
        if (relationsOnly) {
            const bool changed = options.changed;
            LoadAutoManyToOne(options.targetDefinition, options.targetRecord, options);
            options.changed = changed;
        } else if (state->record != nullptr) {
            LoadAutoManyToOne(state->definition, state->record, options);
        }
    }
    if (oneToMany && !usedLoadWithRelations)
        LoadAutoOneToMany(table, options);
    if (topLevel)
        options.targetField = 0;
    // UnloadCurrentRecord may have counted already, so one load can raise this by two. Compare the
    // number for a difference; it does not count loads.
    if (recordNumber != kRelationsOnly && options.changed)
        ++state->recordChanges;
    // Says that the table has a record buffer, not that the server gave the record: a busy record
    // that came without an image leaves an empty one. Callers that care look at recordBusy too.
    return state->record != nullptr;
}

// --- automatic relations ---

bool IsAutoManyToOne(const VTableDef* definition, int16_t field)
{
    // Three sources in falling rank: the process-wide switch, the field's override in this
    // process, then the structure's flag. The switch can only turn relations on; an override
    // decides either way, so a field overridden to manual stays manual though the structure says
    // automatic.
    if (CurrentDatabaseProcess().allManyToOne)
        return true;
    FieldContextBlock* block = TableContextOfDef(definition);
    FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
    if (entry != nullptr && entry->manyToOneOverride != kRelationDefault)
        return entry->manyToOneOverride == kRelationAutomatic;
    return (definition->RelationFlags(field) & kRelationAutoManyToOne) != 0;
}

// Same ranking for the other direction. The field is the relating one, on the many side, not the
// field of the one side that it points to.
bool IsAutoOneToMany(const VTableDef* definition, int16_t field)
{
    if (CurrentDatabaseProcess().allOneToMany)
        return true;
    FieldContextBlock* block = TableContextOfDef(definition);
    FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
    if (entry != nullptr && entry->oneToManyOverride != kRelationDefault)
        return entry->oneToManyOverride == kRelationAutomatic;
    return (definition->RelationFlags(field) & kRelationAutoOneToMany) != 0;
}

bool FindOneToManyOverride(int16_t table, int16_t field, const VTableDef* definition)
{
    if (definition == nullptr)
        return false;
    for (int16_t f = 1; f <= definition->CountFields(); ++f) {
        if (const VTableDef* subtable = definition->Subtable(f)) {
            if (FindOneToManyOverride(table, field, subtable))
                return true;
            continue;
        }
        // The first field of this definition that relates to the target settles the answer, even
        // if that answer is no. Subtables differ: a no from one lets the search go on.
        if (definition->RelatedTable(f) == table && definition->RelatedField(f) == field)
            return IsAutoOneToMany(definition, f);
    }
    return false;
}

bool IsRelatedManyAutomatic(int16_t table, int16_t field)
{
    if (sStructure == nullptr || !sStructure->IsValidTable(table))
        return true;
    TableState* state = GetTableState(table);
    if (state == nullptr || (state->definition->RelationFlags(field) & kRelationTarget) == 0)
        return false;
    // Asked before the cache, so the process-wide switch never gets stored in it and switching it
    // off needs no clearing.
    if (CurrentDatabaseProcess().allOneToMany)
        return true;
    FieldContextEntry* entry = state->fieldContext->Entry(field);
    if (entry == nullptr)
        return false;
    // 0 means not known, 1 no, 2 yes. The scan goes through the fields of all tables, so its
    // result is kept per field; 1 is written first and stands unless the scan finds an automatic
    // relation.
    if (entry->isTargetCache == 0) {
        entry->isTargetCache = 1;
        for (int16_t t = 1; t <= sStructure->CountTables(); ++t)
            if (FindOneToManyOverride(table, field, sStructure->TableDef(t))) {
                entry->isTargetCache = 2;
                break;
            }
    }
    return entry->isTargetCache == 2;
}

namespace {

bool CanCarryAutoRelations(const VTableDef* definition, int16_t field)
{
    if (!definition->IsValidField(field))
        return false;
    const uint8_t type = definition->FieldType(field);
    return type != kFieldSubtable && type != kFieldPicture && definition->RelatedTable(field) > 0
        && definition->RelatedField(field) > 0;
}

// Stores the overrides of one field; true when one of them was given.
bool StoreOverrides(FieldContextBlock* block, int16_t field, uint8_t manyToOne, uint8_t oneToMany)
{
    // The field must have passed CanCarryAutoRelations, as the entry is used without a null test.
    // An override of 0 means "leave as it is".
    FieldContextEntry* entry = block->Entry(field);
    if (manyToOne != 0)
        entry->manyToOneOverride = manyToOne;
    // The related field's cached answer depends on this override. Automatic makes it a certain yes
    // (2). Anything else makes it unknown (0), not no, because a field of another table may still
    // relate to it automatically; the next question scans again.
    if (oneToMany != 0 && entry->oneToManyOverride != oneToMany) {
        entry->oneToManyOverride = oneToMany;
        const int16_t relatedTable = block->definition->RelatedTable(field);
        if (TableState* related = GetTableState(relatedTable))
            if (FieldContextEntry* target = related->fieldContext->Entry(block->definition->RelatedField(field)))
                target->isTargetCache = oneToMany == kRelationAutomatic ? 2 : 0;
    }
    return manyToOne != 0 || oneToMany != 0;
}

// Request 128: the overrides of a field (0: every field) of the block.
void SendAutoRelations(FieldContextBlock* block, int16_t field, uint8_t manyToOne, uint8_t oneToMany)
{
    int16_t table = 0;
    std::vector<int16_t> path;
    // The block does not know its table, so it is searched for in each tree, which also yields the
    // path of subtable fields the request needs.
    for (auto& state : CurrentDatabaseProcess().tables) {
        path.clear();
        if (state->fieldContext != nullptr && PathTo(state->fieldContext.get(), block, &path)) {
            table = state->table;
            break;
        }
    }
    AutoRelationsRequest request;
    request.manyToOne = int16_t(manyToOne);
    request.oneToMany = int16_t(oneToMany);
    request.table = table;
    request.field = field;
    request.path = path;
    // The client keeps the overrides itself and applies them on its own
    // loads; when the server misses them, its loads with relations follow
    // the structure's settings, which is how it answered before the change.
    (void)SendServerRequest(req_autolien, request);
}

} // namespace

// The switches leave the fields' overrides alone: when they go off again, each field follows its
// own setting as before.
void SetProcessAutoRelations(bool manyToOne, bool oneToMany)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.allManyToOne = manyToOne;
    process.allOneToMany = oneToMany;
    AutoRelationsRequest request;
    request.allRelations = true;
    request.manyToOne = manyToOne ? 1 : 0;
    request.oneToMany = oneToMany ? 1 : 0;
    // The client applies the flags on its own loads; a server that missed
    // them answers its loads with relations by the fields' settings.
    (void)SendServerRequest(req_autolien, request);
}

// On false neither answer is written, so the caller has to test the result before it reads them.
bool GetFieldRelationStates(FieldContextBlock* fieldContext, int16_t field, bool fromStructure, int16_t* manyToOne,
    int16_t* oneToMany)
{
    if (fieldContext == nullptr || fieldContext->definition == nullptr
        || !CanCarryAutoRelations(fieldContext->definition, field))
        return false;
    const VTableDef* definition = fieldContext->definition;
    if (fromStructure) {
        const uint8_t flags = definition->RelationFlags(field);
        *manyToOne = (flags & kRelationAutoManyToOne) != 0 ? 3 : 2;
        *oneToMany = (flags & kRelationAutoOneToMany) != 0 ? 3 : 2;
        return true;
    }
    const FieldContextEntry* entry = fieldContext->Entry(field);
    *manyToOne = int16_t((entry != nullptr ? entry->manyToOneOverride : kRelationDefault) + 1);
    *oneToMany = int16_t((entry != nullptr ? entry->oneToManyOverride : kRelationDefault) + 1);
    return true;
}

bool SetFieldAutoRelations(FieldContextBlock* fieldContext, int16_t field, uint8_t manyToOne, uint8_t oneToMany)
{
    if (fieldContext == nullptr || fieldContext->definition == nullptr
        || !CanCarryAutoRelations(fieldContext->definition, field) || manyToOne > kRelationAutomatic
        || oneToMany > kRelationAutomatic)
        return false;
    // whether anything changed does not matter: the field is sent either way
    (void)StoreOverrides(fieldContext, field, manyToOne, oneToMany);
    SendAutoRelations(fieldContext, field, manyToOne, oneToMany);
    return true;
}

void SetAllFieldAutoRelations(FieldContextBlock* fieldContext, uint8_t manyToOne, uint8_t oneToMany)
{
    if (fieldContext == nullptr || fieldContext->definition == nullptr || (manyToOne == 0 && oneToMany == 0)
        || manyToOne > kRelationAutomatic || oneToMany > kRelationAutomatic)
        return;
    bool changed = false;
    // StoreOverrides stands to the left of the "or" on purpose: the other way round, it would no
    // longer be called once one field had reported a change. One request with field 0 then covers
    // all the fields.
    for (int16_t field = 1; field <= fieldContext->definition->CountFields(); ++field)
        if (CanCarryAutoRelations(fieldContext->definition, field))
            changed = StoreOverrides(fieldContext, field, manyToOne, oneToMany) || changed;
    if (changed)
        SendAutoRelations(fieldContext, 0, manyToOne, oneToMany);
}

void LoadAutoManyToOne(const VTableDef* definition, RecordBuffer* record, LoadOptions& options)
{
    if (definition == nullptr || record == nullptr)
        return;
    const bool allManyToOne = CurrentDatabaseProcess().allManyToOne;
    // The limit to one field holds only for the definition it was given for; related records
    // loaded on the way follow all their own many-to-one fields.
    const bool oneField = options.targetField > 0 && definition == options.targetDefinition;
    bool deeper = true;
    // One pass per relation depth, shallow ones first, because a deep relation steps through
    // subrecords that a shallower one makes current. With fields of depth 0 and 2, pass 0 handles
    // the first and notes that something deeper remains, pass 1 does nothing but note it again,
    // and pass 2 handles the second.
    for (int16_t depth = 0; depth < kRelationPasses && deeper; ++depth) {
        deeper = false;
        for (int16_t field = 1; field <= definition->CountFields(); ++field) {
            if (!HasRelation(definition, field) || (!allManyToOne && !IsAutoManyToOne(definition, field)))
                continue;
            if (oneField && field != options.targetField)
                continue;
            const int16_t relatedTable = definition->RelatedTable(field);
            if (BitFieldTest(options.excludedTables, relatedTable, kBitField256Size))
                continue;
            const int16_t relationDepth = definition->RelationDepth(field);
            if (relationDepth != depth) {
                deeper = deeper || relationDepth > depth;
                continue;
            }
            if (relationDepth > 0) {
                RelateIntoSubtable(definition, record, field);
                continue;
            }
            FieldValue value;
            GetRecordFieldValue(definition, record, field, &value);
            const int16_t relatedField = definition->RelatedField(field);
            // When a single field is being related and has a display field, the search uses that
            // option, and the field afterwards takes the value stored in the record found, which
            // may differ from the one searched for.
            const int16_t wordOption = definition->DisplayField(field);
            const bool copyBack = options.targetField > 0 && oneField && wordOption != 0;
            // The related record is the one the related-record search finds:
            // none when the related field is not marked for that search.
            const int16_t searchOption = copyBack ? wordOption : -1;
            int32_t found = DbFindRecordByFieldValue(relatedTable, relatedField, value, searchOption);
            // -2 passes the search on to the second function. Any other negative result means no
            // record; the related table is then loaded with kNoRecord, which empties it, so it
            // does not go on showing the record of an earlier value.
            if (found == -2)
                found = FindRelatedRecordForLoad(relatedTable, relatedField, value, searchOption, nullptr);
            // A related record that does not load has been reported by the load and
            // leaves the relation empty; the main record stays current.
            (void)LoadCurrentRecordWith(found >= 0 ? found : kNoRecord, relatedTable, options.manyToOne,
                options.oneToMany, true, options);
            if (copyBack && found >= 0)
                if (TableState* related = GetTableState(relatedTable); related != nullptr && related->record) {
                    FieldValue stored;
                    GetRecordFieldValue(related->definition, related->record, relatedField, &stored);
                    SetRecordFieldValue(definition, record, field, stored);
                }
        }
    }
    // The subrecords that are current carry relations too. They come after the record's own
    // fields, with the same options, so tables already loaded are not loaded again.
    FieldContextBlock* block = TableContextOfDef(definition);
    if (block == nullptr)
        return;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        FieldContextEntry* entry = block->Entry(field);
        if (entry != nullptr && entry->currentSubrecord != nullptr)
            LoadAutoManyToOne(definition->Subtable(field), entry->currentSubrecord, options);
    }
}

namespace {

// The many side's selection becomes the records related to the one side's
// current record through manyField (empty when the one side has none).
void RelateManyForField(TableState& one, int16_t oneField, TableState& many, int16_t manyField)
{
    const VTableDef* definition = one.definition;
    const VTableDef* manyDefinition = many.definition;
    if (one.record == nullptr) {
        UnloadCurrentRecord(many.table);
        TruncateSelection(many.table, 0);
        many.selectionPosition = 0;
    } else if (manyDefinition->FieldType(manyField) == definition->FieldType(oneField)
        && (manyDefinition->FieldFlags(manyField) & kFieldMarked) != 0) {
        // Reached only when both fields have the same type and the many side's field is marked;
        // otherwise that table's selection stays as it was. Old query lines are cleared first, as
        // the query is to consist of this one comparison.
        FieldValue value;
        GetRecordFieldValue(definition, one.record, oneField, &value);
        ClearQueryLines(many.table);
        AddQueryLine(many.table, many.table, manyField, kQueryIsEqual, &value, kQueryFirstLine,
            definition->FieldType(oneField));
        PlainQueryScope plain;   // related records go to the selection, whatever the process's settings
        (void)RunQuery(many.table, 0);   // the query reports its own error and leaves an empty selection
        // The former current record need not belong to the new selection, so the stamp tells
        // readers to look again and the record is unloaded.
        ++many.selectionStamp;
        UnloadCurrentRecord(many.table);
    }
}

} // namespace

void LoadAutoOneToMany(int16_t table, LoadOptions& options)
{
    TableState* state = GetTableState(table);
    // A target field of -1 turns off the one-to-many direction altogether; a positive one limits
    // it to that field.
    if (state == nullptr || options.targetField == -1 || sStructure == nullptr)
        return;
    const VTableDef* definition = state->definition;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        if (definition->FieldType(field) == kFieldSubtable || (options.targetField > 0 && field != options.targetField)
            || !IsRelatedManyAutomatic(table, field))
            continue;
        for (int16_t many = 1; many <= sStructure->CountTables(); ++many) {
            // Tables visited in this load keep their record and selection. That includes the
            // loaded table itself, so a table related to itself does not replace its own
            // selection.
            if (BitFieldTest(options.excludedTables, many, kBitField256Size))
                continue;
            TableState* manyState = GetTableState(many);
            const VTableDef* manyDefinition = manyState->definition;
            // Each other table is related through its first automatic field only: if fields 3 and
            // 7 both point here, 3 is used and 7 has no effect.
            int16_t found = 0;
            for (int16_t f = 1; f <= manyDefinition->CountFields() && found == 0; ++f)
                if (manyDefinition->RelatedTable(f) == table && manyDefinition->RelatedField(f) == field
                    && manyDefinition->FieldType(f) != kFieldSubtable && IsAutoOneToMany(manyDefinition, f))
                    found = f;
            if (found == 0)
                continue;
            RelateManyForField(*state, field, *manyState, found);
        }
    }
}

// The lock of a pushed record is released under the number -n - 1, so record 12 goes out as -13
// and record 0 as -1, which keeps even 0 apart from a plain record number. With releaseLocks false
// only the memory goes.
void ReleasePushedRecords(TableState& state, bool releaseLocks)
{
    for (PushedRecord& entry : state.pushedRecords) {
        if (entry.record == nullptr)
            continue;
        ReleaseRecordBuffer(state.definition, entry.record);
        entry.record = nullptr;
        // Only a push announced with request 136 holds a lock on the server;
        // a record that was new when pushed has none to release.
        if (releaseLocks && !entry.readOnly && entry.recordNumber >= 0
            && entry.recordNumber < kFirstTransactionRecord)
            ReleaseRecordLock(-entry.recordNumber - 1, state.table);
    }
    state.pushedRecords.clear();
    state.pushedCount = 0;
}

// --- structure changes ---

namespace {

// A block for the definition that keeps what the old block said of the
// fields both know.
std::unique_ptr<FieldContextBlock> RefitBlock(const FieldContextBlock* old, const VTableDef* definition)
{
    std::unique_ptr<FieldContextBlock> block = BuildTableFieldTree(definition);
    if (old == nullptr)
        return block;
    // Fields are matched by number. If a table grows from 5 fields to 7, the first 5 keep their
    // overrides and the last two start with the defaults. The isTargetCache answer is not carried
    // over, since the new structure may change it.
    const size_t common = std::min(block->entries.size(), old->entries.size());
    for (size_t i = 0; i < common; ++i) {
        FieldContextEntry& entry = block->entries[i];
        const FieldContextEntry& was = old->entries[i];
        entry.manyToOneOverride = was.manyToOneOverride;
        entry.oneToManyOverride = was.oneToManyOverride;
        // A cursor survives only where the field was a subtable and still is one. Stamp and count
        // go one up, so whoever compares them reads the subrecords again. The child made by the
        // plain build is replaced by a refitted one.
        if (entry.child != nullptr && was.child != nullptr) {
            entry.currentSubrecord = was.currentSubrecord;
            entry.subrecordStamp = was.subrecordStamp + 1;
            entry.subrecordChanges = was.subrecordChanges + 1;
            entry.child = RefitBlock(was.child.get(), definition->Subtable(int16_t(i + 1)));
        }
    }
    return block;
}

} // namespace

void RefitTableStates(int16_t table)
{
    if (sStructure == nullptr)
        return;
    // The structure is shared, so every process is refitted, not only the running one. A process
    // without states is left out: it will build them from the new structure when it first needs
    // them.
    for (auto& [number, process] : sProcesses) {
        if (process->tables.empty())
            continue;
        // Adds states for tables that are new in the structure; this takes place even when only
        // one table was asked for.
        InitProcessTableRecords(*process, int16_t(process->tables.size()));
        for (auto& state : process->tables)
            if (table == 0 || state->table == table)
                RefitTableState(*state);
    }
}

void RefitTableState(TableState& state)
{
    if (sStructure == nullptr)
        return;
    state.definition = sStructure->TableDef(state.table);
    state.inputForm.SetTable(state.definition);
    state.outputForm.SetTable(state.definition);
    // The old block is read while the new one is built and is freed by the assignment, so a
    // FieldContextBlock pointer obtained earlier must be looked up again. The current record is
    // not converted or unloaded here.
    if (state.definition != nullptr)
        state.fieldContext = RefitBlock(state.fieldContext.get(), state.definition);
}
