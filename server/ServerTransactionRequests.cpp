// The server side of transactions: a link starts one (request 11), and its
// saves and deletions then wait in the link's LinkTransaction, seen by that
// link alone, until it validates (12) or cancels (13). Validation applies
// every change in one store transaction, so the changes are stored wholly
// or not at all; cancelling, or the link's end, leaves nothing behind.
// Transactions do not nest: a start inside an open one changes nothing.
// An exclusive transaction keeps every other link from starting one.
//
// Numbers: records created in the transaction are numbered from
// kFirstTransactionRecord; validation gives them their stored numbers and
// answers, for each table, the link's current record under its new number.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/SessionRequests.h"
#include "protocol/VStructure.h"

#include <map>

namespace {

// The current record number a table reports when it has a record the
// client has not saved.
constexpr int32_t kUnsavedRecord = -3;

// 11: {s16 1 for an exclusive transaction, else 0}; no reply. Refused
// (kErrTransactionRefused) while another link holds an exclusive
// transaction, and for an exclusive one while another link has any open.
void StartTransaction(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    StartTransactionRequest request;
    if (records == nullptr || !PayloadRead(DecodeStartTransaction(*call.reader, call.length, &request), result))
        return;
    LinkTransaction& transaction = records->Link(call.client).transaction;
    if (transaction.open)
        return;
    if (records->OtherTransactionOpen(call.client, /*exclusiveOnly=*/!request.exclusive)) {
        result->error = kErrTransactionRefused;
        return;
    }
    transaction.open = true;
    transaction.exclusive = request.exclusive;
}

// 13: no payload, no reply; the transaction's changes are dropped.
void CancelTransaction(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records != nullptr)
        EndLinkTransaction(*records, call.client);
}

// The changes of the transaction as one batch: deletions first (their
// numbers may serve the new records), then updates, then the records
// created, in table order and order of creation. createdAt[(table, i)] is
// the batch index of the transaction's record i of the table.
std::vector<RecordChange> Batch(const LinkTransaction& transaction,
    std::map<std::pair<int16_t, int32_t>, size_t>* createdAt)
{
    std::vector<RecordChange> changes;
    for (const auto& [table, record] : transaction.deleted) {
        RecordChange change;
        change.kind = RecordChange::kDelete;
        change.table = table;
        change.record = record;
        changes.push_back(std::move(change));
    }
    for (const auto& [key, image] : transaction.updated) {
        RecordChange change;
        change.kind = RecordChange::kUpdate;
        change.table = key.first;
        change.record = key.second;
        change.image = image;
        changes.push_back(std::move(change));
    }
    for (const auto& [table, created] : transaction.created) {
        for (size_t i = 0; i < created.size(); ++i) {
            if (!created[i])
                continue;
            RecordChange change;
            change.kind = RecordChange::kCreate;
            change.table = table;
            change.image = *created[i];
            (*createdAt)[{ table, int32_t(i) }] = changes.size();
            changes.push_back(std::move(change));
        }
    }
    return changes;
}

// 12: {u32 kTransactionValidationMarker, one s32 per table: the link's
// current record number, plus kReadOnlyRecordOffset when it was delivered
// read-only}. The reply: s32 status (0: validated; else the store's error,
// or kRecordErrLockLost when the transaction's locks went with a lost
// database connection, and nothing was stored), then one s32 per table: the current record's
// number after validation (a record created in the transaction gets its
// stored number, or -3 when it was not stored).
void ValidateTransaction(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records == nullptr)
        return;
    const int16_t tables = records->structure->CountTables();
    ValidateTransactionRequest request;
    if (!PayloadRead(DecodeValidateTransaction(*call.reader, call.length, tables, &request), result))
        return;
    const std::vector<int32_t>& current = request.current;

    LinkRecordState& link = records->Link(call.client);
    std::map<std::pair<int16_t, int32_t>, size_t> createdAt;
    std::vector<int32_t> numbers;
    int16_t status = 0;
    if (link.transaction.open && link.transaction.lost) {
        // Its locks went with the database connection: another server's
        // clients may have changed its records since.
        status = kRecordErrLockLost;
    } else if (link.transaction.open) {
        const std::vector<RecordChange> changes = Batch(link.transaction, &createdAt);
        status = records->store->ApplyChanges(changes, &numbers);
        if (status == 0) {
            for (const RecordChange& change : changes) {
                if (change.kind == RecordChange::kDelete)
                    records->ForgetRecord(change.table, change.record);
            }
        }
    }
    // The stored number of a record created in the transaction, -3 when it
    // has none.
    auto storedNumber = [&](int16_t table, int32_t record) {
        auto at = createdAt.find({ table, record - kFirstTransactionRecord });
        return status == 0 && at != createdAt.end() ? numbers[at->second] : kUnsavedRecord;
    };
    // The link's selections keep the new records under their stored numbers.
    for (auto& [table, selection] : link.selections) {
        bool changed = false;
        for (int32_t& record : selection.records) {
            if (record >= kFirstTransactionRecord) {
                record = storedNumber(table, record);
                changed = true;
            }
        }
        if (changed) {
            std::erase(selection.records, kUnsavedRecord);
            selection.stamp = records->NextStamp();
        }
    }
    ValidateTransactionReply reply;
    reply.status = status;
    for (int16_t table = 1; table <= tables; ++table) {
        int32_t number = current[size_t(table - 1)];
        bool readOnly = false;
        if (number >= kReadOnlyRecordOffset + kUnsavedRecord) {
            number -= kReadOnlyRecordOffset;
            readOnly = true;
        }
        if (number >= kFirstTransactionRecord) {
            number = storedNumber(table, number);
            if (number >= 0 && !readOnly)
                // The new record stays the link's current record, locked as a
                // loaded one; no other link can hold a record stored just now.
                (void)records->TakeLock(call.client, table, number);
        }
        reply.current.push_back(number);
    }
    EndLinkTransaction(*records, call.client);
    WireWriter writer = dispatcher.NewReply();
    WriteValidateTransactionReply(reply, writer);
    SetReply(result, writer);
}

} // namespace

bool ServedRecords::OtherTransactionOpen(int16_t client, bool exclusiveOnly) const
{
    for (const auto& [link, state] : fLinks) {
        if (link != client && state.transaction.open && (state.transaction.exclusive || !exclusiveOnly))
            return true;
    }
    return false;
}

void RegisterTransactionRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_starttrans, &StartTransaction);
    dispatcher.SetHandler(req_fintrans, &ValidateTransaction);
    dispatcher.SetHandler(req_annultrans, &CancelTransaction);
}
