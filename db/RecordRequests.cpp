#include "db/RecordRequests.h"
#include "db/RecordKeys.h"

#include "db/DatabaseClientHooks.h"
#include "db/QuerySettings.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "protocol/FieldTypes.h"
#include "protocol/FindKeyRequests.h"
#include "protocol/QueryRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/SessionRequests.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "protocol/WireBuffer.h"

#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/HandleHelpers.h"
#include "framework/util/BitFields.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kSwapLong = 66;

int32_t ReplyLong(const OwnedHandle& reply)
{
    if (!reply || *reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 4)
        return 0;
    return LoadI32(reinterpret_cast<const uint8_t*>(*reply.Get()));
}

int32_t FromServer32(const uint8_t* p)
{
    int32_t v = LoadI32(p);
    return ServerOrderDiffers() ? int32_t(SwapBytes32(uint32_t(v))) : v;
}

// The query's trailer: records found, records in the table, selection
// size, selection stamp.
int32_t ReadQueryTrailer(int16_t table, TableState& state)
{
    uint8_t trailer[16];
    if (ReceiveFromServer(trailer, sizeof trailer) != 0)
        return 0;
    const int32_t found = FromServer32(trailer);
    const int32_t records = FromServer32(trailer + 4);
    const int32_t size = FromServer32(trailer + 8);
    const int32_t stamp = FromServer32(trailer + 12);
    if (stamp != state.selectionStamp)
        (void)FlushSelectionCache(table);   // answers the bytes freed: not needed here
    SetTableRecordCount(table, records);
    state.selectionSize = size;
    state.selectionStamp = stamp;
    return found;
}

bool IsRelationKeyType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldTime:
    case kFieldInteger64:
        return true;
    default:
        return false;
    }
}

bool SearchRelationPath(const VStructure& structure, int16_t table, int16_t target, uint8_t* visited,
    std::vector<std::pair<int16_t, int16_t>>* pairs)
{
    BitFieldSet(visited, table, kBitField256Size);
    if (table == target)
        return true;
    const VTableDef* definition = structure.TableDef(table);
    if (definition == nullptr)
        return false;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const int16_t related = definition->RelatedTable(field);
        if (!IsRelationKeyType(definition->FieldType(field)) || related <= 0
            || definition->RelatedField(field) <= 0 || !structure.IsValidTable(related)
            || BitFieldTest(visited, related, kBitField256Size))
            continue;
        if (SearchRelationPath(structure, related, target, visited, pairs)) {
            pairs->emplace_back(related, definition->RelatedField(field));
            pairs->emplace_back(table, field);
            return true;
        }
    }
    return false;
}

bool InStoredRange(int32_t recordNumber)
{
    return recordNumber >= 0 && recordNumber < kFirstTransactionRecord;
}


// A pushed entry of the current record: a deep copy with its number, its
// changes count and its flags. The copy writes every field of the new
// buffer; that is no change of the current record, so its modified flag is
// kept as it was.
PushedRecord CaptureCurrentRecord(TableState& state)
{
    PushedRecord entry;
    const uint8_t modified = state.modified;
    entry.record = CloneRecordBuffer(state.definition, state.record, /*deepSubrecords=*/true,
        /*deepBlocks=*/true);
    state.modified = modified;
    entry.recordNumber = state.recordNumber;
    entry.recordChanges = state.recordChanges;
    entry.readOnly = state.readOnly;
    entry.modified = state.modified;
    return entry;
}

// The entry's record becomes current again; the subrecord cursors start
// afresh on it.
void RestoreCurrentRecord(TableState& state, const PushedRecord& entry)
{
    state.recordNumber = entry.recordNumber;
    state.record = entry.record;
    state.loaded = entry.record != nullptr ? 1 : 0;
    ResetSubrecordCursors(state.definition);
    state.readOnly = entry.readOnly;
    state.modified = entry.modified;
}

int16_t sLastSaveError = 0;
bool sRecordOperationFailed = false;

} // namespace

int16_t LastSaveError()
{
    return sLastSaveError;
}

void SetLastSaveError(int16_t error)
{
    sLastSaveError = error;
}

bool RecordOperationFailed()
{
    return sRecordOperationFailed;
}

void SetRecordOperationFailed(bool failed)
{
    sRecordOperationFailed = failed;
}

bool DeleteRecordOnServer(int16_t table, int32_t recordNumber, bool current)
{
    const int16_t err = SendRecordKeyRequest(kReqDeleteRecord, recordNumber, current ? int16_t(-table) : table).Error();
    SetLastSaveError(err);
    if (err != 0) {
        DbReportErrorWithDetail(kMessageRecordOperation, err, table, -1);
        SetRecordOperationFailed(true);
    }
    UnloadCurrentRecord(table);
    SyncSelectionStates(table);
    return err == 0;
}

int16_t SelectAllRecords(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return kErrSetRecordOutside;   // no such table
    const auto payload = TableNumberRequest{table};
    // A failed request leaves an empty selection (no reply): the table then
    // shows no records rather than a stale count.
    RequestResult answer = SendServerRequest(kReqSelectAll, payload, kSwapLong);
    OwnedHandle reply = answer.TakeReply();
    if (reply) {
        state->selectionSize = std::max<int32_t>(ReplyLong(reply), 0);
        reply.Reset();
        SyncSelectionStates(table);
    } else {
        state->selectionSize = 0;
    }
    state->selectionPosition = 0;
    if (state->selectionSize >= 1) {
        const int32_t first = GetSelectedRecordNumber(0, table);
        UnloadCurrentRecord(table);
        // A first record that does not load has been reported by the load;
        // the selection stands either way.
        (void)LoadCurrentRecord(first, table, false, false);
    }
    return answer.Error();
}

bool MakeRecordCurrent(int32_t recordNumber, int16_t table, bool selectOnlyIt, bool manyToOne)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return false;
    UnloadCurrentRecord(table);
    if (recordNumber == kNoRecord) {
        if (selectOnlyIt) {
            state->selectionPosition = 0;
            TruncateSelection(table, 0);
        }
        return LoadCurrentRecord(kNoRecord, table, false, false);
    }
    // The outcome is read from `loaded` below: a busy record is current
    // (read-only) though its load answered an error.
    (void)LoadCurrentRecord(recordNumber, table, manyToOne, false);
    if (selectOnlyIt) {
        state->selectionPosition = 0;
        if (state->loaded)
            SelectOnlyRecord(table, recordNumber);
        else
            TruncateSelection(table, 0);
    }
    return state->loaded != 0;
}

// --- the pending query ---

void ClearQueryLines(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    state->queryLineCount = 0;
    state->queryLines.Reset();
    state->queryExtension.Reset();
}

void AddQueryLine(int16_t table, int16_t tableOfField, int16_t field, uint8_t op, const FieldValue* value,
    uint8_t conjunction, uint8_t valueType)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->queryLineCount >= (INT16_MAX - kQueryHeaderSize) / kQueryLineSize)
        return;
    const int16_t count = state->queryLines ? int16_t(state->queryLineCount + 1) : int16_t(1);
    const int32_t size = kQueryHeaderSize + kQueryLineSize * count;
    if (!state->queryLines) {
        state->queryLines = OwnedHandle(TbNewHandleClear(size));
        if (!state->queryLines)
            return;
        StoreI16(reinterpret_cast<uint8_t*>(*state->queryLines.Get()) + 2, table);
    } else {
        TbSetHandleSize(state->queryLines.Get(), size);
        if (TbMemError() != 0)
            return;
    }
    state->queryLineCount = count;
    auto* block = reinterpret_cast<uint8_t*>(*state->queryLines.Get());
    StoreI16(block, count);
    uint8_t* line = block + kQueryHeaderSize + kQueryLineSize * (count - 1);
    std::memset(line, 0, kQueryLineSize);
    StoreI16(line + kQueryLineFieldOffset, field);
    StoreI16(line + kQueryLineTableOffset, tableOfField != 0 ? tableOfField : table);
    line[kQueryLineOperator] = op;
    line[kQueryLineTypeOffset] = valueType;
    line[kQueryLineConjunction] = conjunction;
    if (value != nullptr)
        PutFieldValueBytes(line + kQueryLineValueOffset, kQueryValueSize, *value, valueType, /*stored80=*/true);
}

bool PendingQueryBlock(TableState& state, QueryBlockRequest* request)
{
    if (!state.queryLines)
        return false;
    HandleLockGuard lock(state.queryLines.Get());
    const auto* block = reinterpret_cast<const uint8_t*>(*state.queryLines.Get());
    const int32_t size = TbGetHandleSize(state.queryLines.Get());
    // The lines are kept in this machine's order, the header's count plain.
    WireReader reader(block, size, /*swap=*/false);
    if (!DecodeQueryBlock(reader, size, request) || request->extended)
        return false;
    if (state.queryExtension) {
        request->extended = true;
        request->extension.assign(size_t(kQueryExtensionSize) * request->lines.size(), 0);
        const int32_t have = std::min<int32_t>(TbGetHandleSize(state.queryExtension.Get()),
            int32_t(request->extension.size()));
        std::memcpy(request->extension.data(), *state.queryExtension.Get(), size_t(have));
    }
    return true;
}

int32_t RunQuery(int16_t table, int16_t flag)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    TableState* state = GetTableState(table);
    process.okStatus = 1;
    if (state == nullptr || !state->queryLines) {
        DbUpdateOKVariable(process.okStatus);
        return 0;
    }
    QueryBlockRequest request;
    const bool send = PendingQueryBlock(*state, &request);
    if (!send)
        process.okStatus = 0;
    else if (flag == 0)
        request.table = int16_t(-request.table);
    int32_t found = 0;
    if (send) {
        // A refused setting leaves the link's: the query runs all the same.
        (void)SendQuerySettingsForQuery();
        DbAdjustBusyCount(0, false);
        RequestResult answer
            = SendServerRequest(process.queryInSelection ? req_searchinsel : req_search, request, kSwapLong);
        const int16_t err = answer.Error();
        OwnedHandle reply = answer.TakeReply();
        bool exchanged = true;
        bool reachedTrailer = true;
        if (err != 0)
            process.okStatus = 0;
        if (reply) {
            const int32_t maximum = ReplyLong(reply);
            reply.Reset();
            const uint32_t ended = EndedProgressExchanges();
            exchanged = DbRunServerProgressExchange(kProgressTitleQuery, maximum);
            if (!exchanged)
                process.okStatus = 0;
            // A stopped exchange that still read the server's final header
            // leaves the trailer on the link like a completed one.
            reachedTrailer = exchanged || EndedProgressExchanges() != ended;
        }
        // Without an exchange the trailer cannot be told from what the
        // server still has to say, so it is read only after one.
        if (err == 0 && reachedTrailer)
            found = ReadQueryTrailer(table, *state);
        if (process.okStatus == 0)
            found = 0;
        DbAdjustBusyCount(0, true);
    }
    ClearQueryLines(table);
    ReleaseConnection();
    if (send)
        FinishQueryDestination(table, found);
    DbUpdateOKVariable(process.okStatus);
    return found;
}

int16_t RelateSelection(int16_t table, int16_t field)
{
    const int16_t process = CurrentDatabaseProcess().process;
    DbAdjustBusyCount(process, false);
    RelateSelectionRequest request;
    request.field = field;
    request.table = table;
    RequestResult answer = SendServerRequest(req_selret, request, kSwapLong);
    int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (reply) {
        const int32_t maximum = ReplyLong(reply);
        reply.Reset();
        // A cancelled progress stops the server; the selection it left is read back
        // all the same, and the request's own error is what the caller sees.
        (void)DbRunServerProgressExchange(kProgressTitleRelate, maximum);
    }
    DbAdjustBusyCount(process, true);
    ReleaseConnection();
    SyncSelectionStates(table);
    LastToolboxError = err;
    return err;
}

bool JoinSelection(int16_t sourceTable, int16_t targetTable)
{
    TableState* target = GetTableState(targetTable);
    const int16_t process = CurrentDatabaseProcess().process;
    DbAdjustBusyCount(process, false);
    const auto payload = JoinSelectionRequest{sourceTable, targetTable};
    RequestResult answer = SendServerRequest(req_join, payload, kSwapLong);
    bool success = answer.Succeeded();
    OwnedHandle reply = answer.TakeReply();
    if (reply) {
        const int32_t maximum = ReplyLong(reply);
        reply.Reset();
        success = DbRunServerProgressExchange(kProgressTitleJoin, maximum);
    }
    if (success) {
        uint8_t trailer[12];
        success = ReceiveFromServer(trailer, sizeof trailer) == 0;
        if (success && target != nullptr) {
            target->selectionSize = FromServer32(trailer);
            SetTableRecordCount(targetTable, FromServer32(trailer + 4));
            target->selectionStamp = FromServer32(trailer + 8);
            (void)FlushSelectionCache(targetTable);   // answers the bytes freed: not needed here
        }
    }
    DbAdjustBusyCount(process, true);
    ReleaseConnection();
    return success;
}

bool FindRelationPath(int16_t fromTable, int16_t toTable, std::vector<std::pair<int16_t, int16_t>>* pairs)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || pairs == nullptr || !structure->IsValidTable(fromTable)
        || !structure->IsValidTable(toTable))
        return false;
    uint8_t visited[kBitField256Size] = {};
    pairs->clear();
    // no path leaves pairs empty, which the caller checks
    (void)SearchRelationPath(*structure, fromTable, toTable, visited, pairs);
    return pairs->size() > 1;
}

int32_t FindKeyValue(FieldValue* value, uint8_t type, int16_t index, int16_t table)
{
    if (value == nullptr)
        return -1;
    FindKeyRequest request;
    request.type = type;
    request.value = *value;
    request.field = index;
    request.table = table;
    // A failed search finds nothing (-1), as the caller's "not found" shows.
    OwnedHandle reply = SendServerRequest(req_findcle, request, kSwapLong).TakeReply();
    if (!reply || *reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 4)
        return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
    const int32_t size = TbGetHandleSize(reply.Get());
    const int32_t found = LoadI32(bytes);
    if (type == kFieldAlpha && size > 4) {
        const int32_t length = std::min<int32_t>({ bytes[4], size - 5, kQueryValueSize });
        value->alpha[0] = uint8_t(length);
        std::memcpy(value->alpha + 1, bytes + 5, size_t(length));
    }
    return found;
}

int16_t QueryWithArray(const uint8_t* fieldReference, int16_t table, ValueCell* array)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    TableState* state = GetTableState(table);
    if (fieldReference == nullptr || array == nullptr || state == nullptr)
        return kTbParamErr;
    const uint8_t type = array->bytes[kCellTypeOffset];
    if (type >= kCellArrayOfArrays && type <= kCellBooleanArray)
        DbSortArrayAscending(array);
    QueryWithArrayRequest request;
    static_assert(kFieldReferenceSize - 1 == kQueryArrayReferenceSize);
    std::memcpy(request.reference, fieldReference + 1, sizeof request.reference);
    int16_t err = CallValueOfCell(array, &request.keys);
    if (err == 0) {
        // A refused setting leaves the link's: the query runs all the same.
        (void)SendQuerySettingsForQuery();
        RequestResult answer = SendServerRequest(req_QueryWithArray, request, kSwapLong);
        err = answer.Error();
        OwnedHandle reply = answer.TakeReply();
        if (reply) {
            const int32_t found = ReplyLong(reply);
            FinishQueryDestination(table, err != 0 || found < 0 ? 0 : found);
        }
    }
    SyncSelectionStates(table);
    if (process.queryDestinationKind == kQueryDestinationSelection) {
        state->selectionPosition = 0;
        if (state->selectionSize < 1)
            UnloadCurrentRecord(table);
        else
            // The query's error is the answer; a first record that does not load has
            // been reported by the load.
            (void)MakeRecordCurrent(GetSelectedRecordNumber(0, table), table, false);
    }
    return err;
}

void SendExcludedTables()
{
    SendEnteredTablesIfChanged();
}

void SendEnteredTablesIfChanged()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    if (std::memcmp(process.excludedTables, process.excludedTablesSent, kBitField256Size) == 0)
        return;
    // Only tables the server has taken count as sent: after a failure the
    // next call sends them again.
    ExcludedTablesRequest request;
    static_assert(sizeof request.tables == kBitField256Size);
    std::memcpy(request.tables, process.excludedTables, sizeof request.tables);
    if (SendServerRequest(kReqSendExcludedTables, request).Succeeded())
        std::memcpy(process.excludedTablesSent, process.excludedTables, kBitField256Size);
}

// --- the record stack ---

bool PushRecord(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded)
        return false;
    state->pushedRecords.push_back(CaptureCurrentRecord(*state));
    state->pushedCount = int16_t(state->pushedRecords.size());
    if (InStoredRange(state->recordNumber) && !state->readOnly) {
        // The push only moves the record's lock onto the pushed copy; when it
        // fails the lock stays where it was, which the pop (or the release
        // of the stack) clears all the same.
        (void)SendRecordKeyRequest(kReqPushRecord, state->recordNumber, table);
        state->readOnly = 1;
    }
    ++state->recordChanges;
    return true;
}

void PopRecord(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->pushedRecords.empty())
        return;
    UnloadCurrentRecord(table);
    PushedRecord entry = state->pushedRecords.back();
    state->pushedRecords.pop_back();
    state->pushedCount = int16_t(state->pushedRecords.size());
    RestoreCurrentRecord(*state, entry);
    if (InStoredRange(entry.recordNumber) && !entry.readOnly && state->loaded)
        (void)SendRecordKeyRequest(kReqPopRecord, entry.recordNumber, table);   // as for the push
    // Only the restored record's relations run here; a related record that
    // does not load has been reported by the load itself.
    (void)LoadCurrentRecord(kRelationsOnly, table, true, false);
    ++state->recordChanges;
}

HeldRecord::~HeldRecord()
{
    Release();
}

void HeldRecord::Release()
{
    if (fRecord == nullptr)
        return;
    const TableState* state = GetTableState(fTable);
    ReleaseRecordBuffer(state != nullptr ? state->definition : nullptr, fRecord);
    fRecord = nullptr;
}

bool HeldRecord::Hold(int16_t table)
{
    Release();
    TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded || state->record == nullptr)
        return false;
    PushedRecord entry = CaptureCurrentRecord(*state);
    if (entry.record == nullptr)
        return false;
    fTable = table;
    fRecord = entry.record;
    fRecordNumber = entry.recordNumber;
    fModified = entry.modified;
    return true;
}

void HeldRecord::PutBack()
{
    TableState* state = GetTableState(fTable);
    if (fRecord == nullptr || state == nullptr)
        return;
    if (!InStoredRange(fRecordNumber)) {
        // A new record (or one of a transaction) holds no lock: its kept
        // copy is the record itself.
        UnloadCurrentRecord(fTable);
        PushedRecord entry;
        entry.record = fRecord;
        entry.recordNumber = fRecordNumber;
        entry.modified = fModified;
        fRecord = nullptr;
        RestoreCurrentRecord(*state, entry);
        // A related record that does not load has been reported by the load.
        (void)LoadCurrentRecord(kRelationsOnly, fTable, true, false);
        ++state->recordChanges;
        return;
    }
    if (!state->loaded || state->recordNumber != fRecordNumber) {
        UnloadCurrentRecord(fTable);
        // A record that does not load (deleted meanwhile) has been reported
        // by the load; nothing is current then.
        (void)LoadCurrentRecord(fRecordNumber, fTable, false, false);
    }
    if (fModified && state->loaded && state->recordNumber == fRecordNumber) {
        ReleaseRecordBuffer(state->definition, state->record);
        state->record = fRecord;
        fRecord = nullptr;
        ResetSubrecordCursors(state->definition);
        state->modified = fModified;
        ++state->recordChanges;
    }
    Release();
}

void ReleaseAllRecordBuffers()
{
    for (auto& state : CurrentDatabaseProcess().tables)
        ReleasePushedRecords(*state, /*releaseLocks=*/true);
}
