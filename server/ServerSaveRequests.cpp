// The server side of saving records and of the record-lock requests: a
// record image saved as a new record or over a stored one (request 4), a
// record added to the link's selection (131), the lock requests (125,
// 135, 178), the deletion of a set's records (39) and the tables'
// sequence numbers (88). An image comes in the client's byte order, its marker telling
// which; it is kept in this machine's order and must read whole with the
// table's definition before anything is stored. Inside the link's open
// transaction a save only changes the transaction (ServerTransactionRequests.cpp).
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/RecordKeyRequests.h"
#include "protocol/SessionRequests.h"
#include "protocol/SetRequests.h"
#include "protocol/VStructure.h"

#include <algorithm>
#include <cstring>

namespace {

// The record number a client sends for a record it has not saved yet.
constexpr int32_t kNewRecordNumber = -3;
// The image marker as a machine of the other byte order wrote it.
constexpr int16_t kImageMarker = 1;
constexpr int16_t kSwappedImageMarker = 256;

// Brings the image to this machine's order and checks that it is one whole
// record image of the table; kStoreErrBadImage otherwise.
int16_t TakeImage(const ServedRecords& records, int16_t table, const uint8_t* bytes, int32_t size,
    std::vector<uint8_t>* image)
{
    if (size < 2)
        return kStoreErrBadImage;
    image->assign(bytes, bytes + size);
    int16_t marker = 0;
    std::memcpy(&marker, image->data(), 2);
    if (marker == kSwappedImageMarker) {
        if (SwapByTemplate(image->data(), size, false) != 0)
            return kStoreErrBadImage;
    } else if (marker != kImageMarker) {
        return kStoreErrBadImage;
    }
    const VTableDef* definition = records.structure->TableDef(table);
    RecordBuffer* record = nullptr;
    int32_t position = 0;
    int16_t err = ReadRecordImage(definition, image->data(), size, &position, false, &record);
    const bool whole = err == 0 && record != nullptr && position == size;
    ReleaseRecordBuffer(definition, record);
    return whole ? int16_t(0) : kStoreErrBadImage;
}

void ReplyS32(RequestDispatcher& dispatcher, int32_t value, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(value);
    SetReply(result, writer);
}

// Saves inside the link's open transaction: a new record gets the next
// number of the transaction's range, a stored one is locked for the link
// until the transaction ends.
int16_t SaveInTransaction(ServedRecords& records, int16_t client, int16_t table, int32_t record,
    std::vector<uint8_t>&& image, int32_t* saved)
{
    LinkTransaction& transaction = records.Link(client).transaction;
    if (record == kNewRecordNumber) {
        auto& created = transaction.created[table];
        if (int64_t(kFirstTransactionRecord) + int64_t(created.size()) >= INT32_MAX)
            return kStoreErrTableFull;
        created.emplace_back(std::move(image));
        *saved = kFirstTransactionRecord + int32_t(created.size() - 1);
        return 0;
    }
    std::vector<uint8_t> current;
    int16_t err = LinkRecordImage(records, client, table, record, &current);
    if (err != 0)
        return err;
    if (record >= kFirstTransactionRecord) {
        transaction.created[table][size_t(record - kFirstTransactionRecord)] = std::move(image);
    } else {
        transaction.updated[{ table, record }] = std::move(image);
        if (transaction.locks.insert({ table, record }).second)
            // The holder was checked by the caller, so the lock is this link's to take.
            (void)records.TakeLock(client, table, record);
    }
    *saved = record;
    return 0;
}

// 4: {s32 record number (-3: a new record), s16 table, the record image};
// the reply is the s32 number the record is stored under. A new record
// takes the lowest free number and is locked for the saving link, as a
// loaded record is; a record another link holds locked is refused with
// kRecordErrBusy, one whose lock the link lost with the database
// connection with kRecordErrLockLost.
void SaveRecord(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SaveRecordRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSaveRecord(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.key.table, &table, result))
        return;
    const int32_t record = request.key.record;
    if (record != kNewRecordNumber && record < 0) {
        result->error = kStoreErrNoRecord;
        return;
    }
    std::vector<uint8_t> image;
    if (Failed(TakeImage(*records, table, request.image.data(), int32_t(request.image.size()), &image), result))
        return;
    int32_t saved = record;
    if (Failed(SaveLinkRecord(*records, call.client, table, record, std::move(image), &saved), result))
        return;
    ReplyS32(dispatcher, saved, result);
}

// 131: {s32 record, s16 table}; the record (stored, or created in the
// link's transaction) joins the end of the link's selection; no reply.
void AddToSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &record, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    std::vector<uint8_t> image;
    if (Failed(LinkRecordImage(*records, call.client, table, record, &image), result))
        return;
    LinkRecordState::Selection& selection = records->Link(call.client).selections[table];
    selection.records.push_back(record);
    selection.stamp = records->NextStamp();
}

// 125: {s32 record, s16 table}; the reply is the s16 code of the link that
// holds the record's lock (its client number here), -1 when nobody does.
void WhoLockedRecord(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &record, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    const int16_t holder = records->LockHolder(table, record);
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(holder == 0 ? int16_t(-1) : holder);
    SetReply(result, writer);
}

// 135: {s32 record, s16 table}; the link takes the record's lock, which
// another link's lock refuses with kRecordErrBusy; no reply.
void SetRecordLock(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &record, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    if (record >= kFirstTransactionRecord) {
        result->error = kStoreErrNoRecord;
        return;
    }
    std::vector<uint8_t> image;
    if (Failed(LinkRecordImage(*records, call.client, table, record, &image), result))
        return;
    if (!records->TakeLock(call.client, table, record))
        result->error = kRecordErrBusy;
}

// 178: {s32 record or -1, s16 table}; the link lets go of every lock it
// holds on the table's records but that record's (its current record);
// the locks its open transaction needs stay. No reply.
void UnlockRecords(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t keep = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &keep, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    const LinkTransaction& transaction = records->Link(call.client).transaction;
    for (int32_t record : records->LockedRecords(call.client, table)) {
        if (record == keep)
            continue;
        // Down to the transaction's own count, or to none.
        const int32_t left = transaction.locks.count({ table, record }) != 0 ? 1 : 0;
        while (records->LockCount(call.client, table, record) > left)
            records->ReleaseLock(call.client, table, record);
    }
}

// 39: {the bits of a set (bit n: record n, bit n & 7 of byte n / 8), s32
// the number of bits set, s16 table}; each record whose bit is set is
// deleted as request 8 deletes one (inside the link's transaction, only
// there). A record another link holds stays, and the request ends with
// kRecordErrInUse; a bit of a record that no longer exists is passed over.
// No reply.
void DeleteSetRecords(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records == nullptr)
        return;
    DeleteSetRequest request;
    int16_t table = 0;
    if (!PayloadRead(DecodeDeleteSet(*call.reader, call.reader->Remaining(), &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const std::vector<uint8_t>& bits = request.bits;
    const int32_t bitBytes = int32_t(bits.size());
    const int64_t limit = std::min<int64_t>(int64_t(bitBytes) * 8, kFirstTransactionRecord);
    for (int32_t record = 0; record < limit; ++record) {
        if (((bits[size_t(record / 8)] >> (record & 7)) & 1) == 0)
            continue;
        const std::vector<uint8_t> key = EncodeRecordKey({record, table}, call.reader->Swaps());
        DispatchResult deletion;
        dispatcher.Dispatch(call.client, req_supfich, key.data(), int32_t(key.size()), &deletion);
        if (deletion.error != 0 && deletion.error != kStoreErrNoRecord && result->error == 0)
            result->error = deletion.error;
    }
}

// 88: {s16 table, negated when a record of the table is about to be
// created}; the reply is the table's s32 sequence number, which a negated
// table first advances. The numbers live as long as the server runs.
void SequenceNumber(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    int32_t& number = records->sequenceNumbers[table];
    if (request.table < 0) {
        if (number == INT32_MAX) {
            result->error = kStoreErrTableFull;
            return;
        }
        ++number;
    }
    ReplyS32(dispatcher, number, result);
}

} // namespace

int16_t SaveLinkRecord(ServedRecords& records, int16_t client, int16_t table, int32_t record,
    std::vector<uint8_t>&& image, int32_t* saved)
{
    if (record != kNewRecordNumber && record < kFirstTransactionRecord) {
        const int16_t holder = records.LockHolder(table, record);
        if (holder != 0 && holder != client)
            return kRecordErrBusy;
        // A lock lost with the database connection may have been another
        // server's since: the image saved here could overwrite its changes.
        if (records.LockLost(client, table, record))
            return kRecordErrLockLost;
    }
    const LinkTransaction& transaction = records.Link(client).transaction;
    if (transaction.open && transaction.lost)
        return kRecordErrLockLost;
    if (transaction.open)
        return SaveInTransaction(records, client, table, record, std::move(image), saved);
    if (record == kNewRecordNumber)
        return records.CreateLocked(client, table, image.data(), int32_t(image.size()), saved);
    if (record >= kFirstTransactionRecord)
        return kStoreErrNoRecord;
    *saved = record;
    return records.store->SaveRecord(table, record, image.data(), int32_t(image.size()));
}

void RegisterSaveRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_saverec, &SaveRecord);
    dispatcher.SetHandler(req_addtotabfic, &AddToSelection);
    dispatcher.SetHandler(req_wholockedrec, &WhoLockedRecord);
    dispatcher.SetHandler(req_setlocke, &SetRecordLock);
    dispatcher.SetHandler(req_UnlockRecords, &UnlockRecords);
    dispatcher.SetHandler(req_autosequence, &SequenceNumber);
    dispatcher.SetHandler(req_effsel, &DeleteSetRecords);
}
