// The server side of the record and selection requests: loading a record
// (with its lock), deleting one, releasing a lock, and each link's
// selections (all records, one record, by position, truncated, counted).
// Every payload is read against its length; the records themselves are
// read and deleted through the RecordStore interface only. A link's
// selections and locks go when the link ends.
#include "server/ServerRecordRequests.h"

#include "protocol/RecordKeyRequests.h"
#include "protocol/SelectionRequests.h"
#include "protocol/SessionRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServedUsers.h"
#include "server/ServerResourceStore.h"
#include "server/PgRecordStore.h"
#include "server/SqliteRecordStore.h"

#include "protocol/StructureFormat.h"
#include "protocol/PasswordRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"

#include <algorithm>
#include <cstring>

// --- the served database ---

ServedDatabase::ServedDatabase() = default;
ServedDatabase::~ServedDatabase() = default;
ServedDatabase::ServedDatabase(ServedDatabase&&) noexcept = default;
ServedDatabase& ServedDatabase::operator=(ServedDatabase&&) noexcept = default;

namespace {

// The structure's resources as the resource store holds them.
class StoreStructureSource : public VStructureSource {
public:
    StoreStructureSource(ServerResourceStore& files, int32_t ref) : fFiles(files), fRef(ref) {}
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        uint32_t stamp = 0;
        return fFiles.Get(fRef, type, id, data, &stamp) == 0 ? int16_t(0) : kErrStructureMissing;
    }

private:
    ServerResourceStore& fFiles;
    int32_t fRef;
};

} // namespace

int16_t OpenServedDatabase(ServerResourceStore& files, int32_t structureRef,
    const std::string& databasePath, ServedDatabase* out, std::string* errorText)
{
    StoreStructureSource source(files, structureRef);
    ServedDatabase opened;
    int16_t err = VStructure::Load(source, &opened.structure);
    if (err == 0 && IsPostgresLocation(databasePath))
        err = OpenPgRecordStore(databasePath, *opened.structure, &opened.store, errorText);
    else if (err == 0)
        err = OpenSqliteRecordStore(databasePath.c_str(), *opened.structure, &opened.store);
    if (err == 0)
        *out = std::move(opened);
    return err;
}

// --- the links' record state ---

void ServedRecords::DropLink(int16_t client)
{
    DropLostLocks();
    fLinks.erase(client);
    SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
    for (auto it = fLocks.begin(); it != fLocks.end();) {
        if (it->second.client == client) {
            if (shared != nullptr)
                shared->UnlockRecord(it->first.first, it->first.second);
            it = fLocks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = fSemaphores.begin(); it != fSemaphores.end();) {
        if (it->second == client) {
            if (shared != nullptr)
                shared->ReleaseSemaphore(it->first);
            it = fSemaphores.erase(it);
        } else {
            ++it;
        }
    }
}

bool ServedRecords::CallerMayUseTable(int16_t table) const
{
    const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
    if (entry == nullptr || entry->loadGroup == 0 || fUsers == nullptr)
        return true;
    const int16_t user = fUsers->ActingUser(fCallingClient);
    return user != 0 && fUsers->IsMember(user, entry->loadGroup);
}

int16_t ServedRecords::CallerUser() const
{
    return fUsers != nullptr ? fUsers->ActingUser(fCallingClient) : int16_t(1);
}

// A lock this server believes held after its connection was lost is held
// by nobody in the database: another server may have taken it since, and a
// save under it would overwrite that server's client's changes. So no lock
// survives a loss, not even one that could be taken again: its holder may
// have missed changes meanwhile. Its holder learns it at its next use.
void ServedRecords::DropLostLocks()
{
    SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
    if (shared == nullptr)
        return;
    const uint32_t losses = shared->ConnectionLosses();
    if (losses == fSeenLosses)
        return;
    fSeenLosses = losses;
    for (const auto& [key, lock] : fLocks)
        fLinks[lock.client].lostLocks.insert(key);
    fLocks.clear();
    for (const auto& [name, holder] : fSemaphores)
        fLinks[holder].lostSemaphores.insert(name);
    fSemaphores.clear();
    for (auto& [client, link] : fLinks) {
        if (link.transaction.open && !link.transaction.locks.empty())
            link.transaction.lost = true;
    }
}

// Over a store that other servers share, the first of this server's
// takes of a record's lock takes it in the database too, and the last
// release lets it go there.
bool ServedRecords::TakeLock(int16_t client, int16_t table, int32_t record)
{
    DropLostLocks();
    auto it = fLocks.find({ table, record });
    if (it == fLocks.end()) {
        SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
        if (shared != nullptr && !shared->TryLockRecord(table, record)) {
            DropLostLocks();
            return false;
        }
        DropLostLocks();
        it = fLocks.emplace(std::make_pair(table, record), Lock()).first;
    }
    Lock& lock = it->second;
    if (lock.client != 0 && lock.client != client)
        return false;
    lock.client = client;
    ++lock.count;
    Link(client).lostLocks.erase({ table, record });
    return true;
}

void ServedRecords::ReleaseLock(int16_t client, int16_t table, int32_t record)
{
    DropLostLocks();
    auto link = fLinks.find(client);
    if (link != fLinks.end())
        link->second.lostLocks.erase({ table, record });
    auto it = fLocks.find({ table, record });
    if (it != fLocks.end() && it->second.client == client && --it->second.count <= 0) {
        fLocks.erase(it);
        if (SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr)
            shared->UnlockRecord(table, record);
    }
}

int16_t ServedRecords::LoadAndLock(int16_t client, int16_t table, int32_t record, std::vector<uint8_t>* image,
    bool* locked)
{
    DropLostLocks();
    const LinkTransaction& transaction = Link(client).transaction;
    const bool inTransaction = transaction.open
        && (transaction.deleted.count({ table, record }) != 0 || transaction.updated.count({ table, record }) != 0);
    if (store->SharedLocks() == nullptr || fLocks.count({ table, record }) != 0 || inTransaction || record < 0
        || record >= kFirstTransactionRecord) {
        const int16_t err = LinkRecordImage(*this, client, table, record, image);
        if (err == 0)
            *locked = TakeLock(client, table, record);
        return err;
    }
    bool shared = false;
    const int16_t err = store->LoadRecordAndLock(table, record, image, &shared);
    DropLostLocks();
    if (err != 0)
        return err;
    *locked = shared;
    if (shared) {
        fLocks[{ table, record }] = Lock{ client, 1 };
        Link(client).lostLocks.erase({ table, record });
    }
    return 0;
}

int16_t ServedRecords::CreateLocked(int16_t client, int16_t table, const uint8_t* image, int32_t size,
    int32_t* record)
{
    DropLostLocks();
    bool shared = false;
    const int16_t err = store->CreateRecordAndLock(table, image, size, record, &shared);
    DropLostLocks();
    if (err != 0)
        return err;
    SharedServerLocks* sharedLocks = store->SharedLocks();
    // A record created just now has no other holder, so the lock is this link's to take.
    if (sharedLocks == nullptr) {
        (void)TakeLock(client, table, *record);   // cannot be refused (above)
        return 0;
    }
    if (!shared)
        return 0;   // another server holds the number's lock, as TakeLock would have found
    if (fLocks.count({ table, *record }) != 0) {
        // This server counted the lock already: the database holds it once for it.
        sharedLocks->UnlockRecord(table, *record);
        (void)TakeLock(client, table, *record);   // this link's count goes up: never refused
        return 0;
    }
    fLocks[{ table, *record }] = Lock{ client, 1 };
    Link(client).lostLocks.erase({ table, *record });
    return 0;
}

int32_t ServedRecords::LockCount(int16_t client, int16_t table, int32_t record)
{
    DropLostLocks();
    auto it = fLocks.find({ table, record });
    return it == fLocks.end() || it->second.client != client ? 0 : it->second.count;
}

std::vector<int32_t> ServedRecords::LockedRecords(int16_t client, int16_t table)
{
    DropLostLocks();
    std::vector<int32_t> numbers;
    for (auto it = fLocks.lower_bound({ table, INT32_MIN }); it != fLocks.end() && it->first.first == table; ++it) {
        if (it->second.client == client)
            numbers.push_back(it->first.second);
    }
    return numbers;
}

int16_t ServedRecords::LockHolder(int16_t table, int32_t record)
{
    DropLostLocks();
    auto it = fLocks.find({ table, record });
    if (it != fLocks.end())
        return it->second.client;
    SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
    return shared != nullptr && shared->RecordLockedElsewhere(table, record) ? kLinkOfOtherServer : int16_t(0);
}

bool ServedRecords::LockLost(int16_t client, int16_t table, int32_t record)
{
    DropLostLocks();
    auto link = fLinks.find(client);
    return link != fLinks.end() && link->second.lostLocks.count({ table, record }) != 0;
}

void ServedRecords::ForgetRecord(int16_t table, int32_t record)
{
    DropLostLocks();
    if (fLocks.erase({ table, record }) != 0) {
        if (SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr)
            shared->UnlockRecord(table, record);
    }
    for (auto& [client, link] : fLinks) {
        link.lostLocks.erase({ table, record });
        auto selection = link.selections.find(table);
        if (selection == link.selections.end())
            continue;
        std::vector<int32_t>& records = selection->second.records;
        auto end = std::remove(records.begin(), records.end(), record);
        if (end != records.end()) {
            records.erase(end, records.end());
            selection->second.stamp = NextStamp();
        }
    }
}

// --- the server semaphores ---

bool ServedRecords::SetSemaphore(int16_t client, const std::string& name)
{
    DropLostLocks();
    if (fSemaphores.count(name) != 0)
        return false;
    SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
    const bool taken = shared == nullptr || shared->TrySemaphore(name);
    DropLostLocks();
    if (!taken)
        return false;
    fSemaphores.emplace(name, client);
    Link(client).lostSemaphores.erase(name);
    return true;
}

int16_t ServedRecords::SemaphoreHolder(const std::string& name)
{
    DropLostLocks();
    const auto at = fSemaphores.find(name);
    if (at != fSemaphores.end())
        return at->second;
    SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr;
    return shared != nullptr && shared->SemaphoreHeldElsewhere(name) ? kLinkOfOtherServer : int16_t(0);
}

int16_t ServedRecords::ClearSemaphore(int16_t client, const std::string& name)
{
    DropLostLocks();
    auto link = fLinks.find(client);
    if (link != fLinks.end() && link->second.lostSemaphores.erase(name) != 0)
        return kRecordErrLockLost;
    const auto at = fSemaphores.find(name);
    if (at == fSemaphores.end() || at->second != client)
        return 0;
    fSemaphores.erase(at);
    if (SharedServerLocks* shared = store != nullptr ? store->SharedLocks() : nullptr)
        shared->ReleaseSemaphore(name);
    return 0;
}

// --- what a link sees through its transaction ---

int16_t LinkRecordImage(ServedRecords& records, int16_t client, int16_t table, int32_t record,
    std::vector<uint8_t>* image)
{
    const LinkTransaction& transaction = records.Link(client).transaction;
    if (record >= kFirstTransactionRecord) {
        auto created = transaction.created.find(table);
        const int64_t index = int64_t(record) - kFirstTransactionRecord;
        if (!transaction.open || created == transaction.created.end() || index >= int64_t(created->second.size())
            || !created->second[size_t(index)])
            return kStoreErrNoRecord;
        *image = *created->second[size_t(index)];
        return 0;
    }
    if (record < 0)
        return kStoreErrNoRecord;
    if (transaction.open) {
        if (transaction.deleted.count({ table, record }) != 0)
            return kStoreErrNoRecord;
        auto updated = transaction.updated.find({ table, record });
        if (updated != transaction.updated.end()) {
            *image = updated->second;
            return 0;
        }
    }
    return records.store->LoadRecord(table, record, image);
}

int16_t LinkRecordNumbers(ServedRecords& records, int16_t client, int16_t table, std::vector<int32_t>* numbers)
{
    std::vector<int32_t> result;
    int16_t err = records.store->RecordNumbers(table, &result);
    if (err != 0)
        return err;
    const LinkTransaction& transaction = records.Link(client).transaction;
    if (transaction.open) {
        result.erase(std::remove_if(result.begin(), result.end(),
                         [&](int32_t n) { return transaction.deleted.count({ table, n }) != 0; }),
            result.end());
        auto created = transaction.created.find(table);
        if (created != transaction.created.end()) {
            for (size_t i = 0; i < created->second.size(); ++i) {
                if (created->second[i])
                    result.push_back(kFirstTransactionRecord + int32_t(i));
            }
        }
    }
    *numbers = std::move(result);
    return 0;
}

void EndLinkTransaction(ServedRecords& records, int16_t client)
{
    LinkRecordState& link = records.Link(client);
    for (const auto& [table, record] : link.transaction.locks)
        records.ReleaseLock(client, table, record);
    for (auto& [table, selection] : link.selections) {
        auto end = std::remove_if(selection.records.begin(), selection.records.end(),
            [](int32_t n) { return n >= kFirstTransactionRecord; });
        if (end != selection.records.end()) {
            selection.records.erase(end, selection.records.end());
            selection.stamp = records.NextStamp();
        }
    }
    link.transaction = LinkTransaction();
}

// --- the requests ---

ServedRecords* ServedRecordsOf(RequestDispatcher& dispatcher, DispatchResult* result)
{
    ServedRecords& records = dispatcher.Records();
    if (records.Serving())
        return &records;
    result->error = kRecordErrNoDatabase;
    return nullptr;
}

bool RecordTableOf(const ServedRecords& records, int16_t sent, int16_t* table, DispatchResult* result)
{
    const int32_t number = sent < 0 ? -int32_t(sent) : int32_t(sent);
    if (number < 1 || number > records.structure->CountTables()) {
        result->error = kStoreErrNoTable;
        return false;
    }
    if (!records.CallerMayUseTable(int16_t(number))) {
        result->error = kErrNotAllowed;
        return false;
    }
    *table = int16_t(number);
    return true;
}

bool ReadRecordKey(const RequestCall& call, int32_t* record, int16_t* sentTable,
    DispatchResult* result)
{
    RecordKeyRequest key;
    if (!PayloadRead(DecodeRecordKey(*call.reader, call.length, &key), result))
        return false;
    *record = key.record;
    *sentTable = key.table;
    return true;
}

namespace {

LinkRecordState::Selection& SelectionOf(ServedRecords& records, int16_t client, int16_t table)
{
    return records.Link(client).selections[table];
}

void ReplyS32(RequestDispatcher& dispatcher, int32_t value, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(value);
    SetReply(result, writer);
}

// 2 and 3: {s32 record, s16 table}; the reply is the s16 lock status
// (not 0: delivered read-only) and the record image as stored (as the
// link's open transaction left it). A negated table asks for the record
// read-only: no lock is taken. A record locked by another link comes
// read-only with kRecordErrBusy.
void LoadRecord(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &record, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    std::vector<uint8_t> image;
    // A record the link's transaction created is the link's alone.
    int16_t lockStatus = record >= kFirstTransactionRecord ? 0 : 1;
    if (sent > 0 && record < kFirstTransactionRecord) {
        bool locked = false;
        if (Failed(records->LoadAndLock(call.client, table, record, &image, &locked), result))
            return;
        if (locked)
            lockStatus = 0;
        else
            result->error = kRecordErrBusy;
    } else if (Failed(LinkRecordImage(*records, call.client, table, record, &image), result)) {
        return;
    }
    // The image goes out in the server's order, as the rest of the reply.
    if (dispatcher.WireOrder() != HostByteOrder())
        // The image was built by this server for a known table, so its fields swap whole.
        (void)SwapImageToOtherOrder(image.data(), int32_t(image.size()));
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(lockStatus);
    writer.PutBytes(image.data(), int32_t(image.size()));
    SetReply(result, writer);
}

// 8: {s32 record, s16 table (negated for the current record)}; no reply.
// A record another link holds locked is not deleted, nor one whose lock
// the link lost with the database connection (kRecordErrLockLost). Inside the link's
// transaction the record goes when the transaction is validated.
void DeleteRecord(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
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
    const int16_t holder = records->LockHolder(table, record);
    if (holder != 0 && holder != call.client) {
        result->error = kRecordErrInUse;
        return;
    }
    LinkRecordState& link = records->Link(call.client);
    LinkTransaction& transaction = link.transaction;
    if (records->LockLost(call.client, table, record) || (transaction.open && transaction.lost)) {
        result->error = kRecordErrLockLost;
        return;
    }
    if (!transaction.open) {
        if (Failed(records->store->DeleteRecord(table, record), result))
            return;
        records->ForgetRecord(table, record);
        return;
    }
    // Inside a transaction the deletion waits for the validation; the
    // record stays locked for the link until then.
    if (record >= kFirstTransactionRecord) {
        transaction.created[table][size_t(record - kFirstTransactionRecord)].reset();
    } else {
        transaction.updated.erase({ table, record });
        transaction.deleted.insert({ table, record });
        if (transaction.locks.insert({ table, record }).second)
            // The holder was checked above, so the lock is this link's to take.
            (void)records->TakeLock(call.client, table, record);
    }
    auto selection = link.selections.find(table);
    if (selection != link.selections.end()) {
        std::vector<int32_t>& numbers = selection->second.records;
        auto end = std::remove(numbers.begin(), numbers.end(), record);
        if (end != numbers.end()) {
            numbers.erase(end, numbers.end());
            selection->second.stamp = records->NextStamp();
        }
    }
}

// 10: {s32 record, s16 table}; releases the link's lock. A pushed record's
// lock comes with its number complemented (-n - 1). A lock the link does
// not hold is left alone; there is no reply.
void ReleaseRecord(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !ReadRecordKey(call, &record, &sent, result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    if (record < 0)
        record = -(record + 1);
    records->ReleaseLock(call.client, table, record);
}

// 136 and 137: {s32 record, s16 table}. The lock of a pushed record stays
// with the link while it is on the client's stack; its release comes with
// request 10, so only the payload is checked here.
void MoveRecordLock(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t record = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records != nullptr && ReadRecordKey(call, &record, &sent, result))
        // A refused table number is left in result, which the caller answers.
        (void)RecordTableOf(*records, sent, &table, result);
}

// 17: {s16 table}; the selection becomes every record, the reply is its
// size (s32).
void SelectAll(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    std::vector<int32_t> numbers;
    if (Failed(LinkRecordNumbers(*records, call.client, table, &numbers), result))
        return;
    LinkRecordState::Selection& selection = SelectionOf(*records, call.client, table);
    selection.records = std::move(numbers);
    selection.stamp = records->NextStamp();
    ReplyS32(dispatcher, int32_t(selection.records.size()), result);
}

// 22: {s32 0, s16 table, s32 record}; the selection becomes that record.
void SelectOne(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SelectionPlaceRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSelectionPlace(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int32_t record = request.record;
    std::vector<uint8_t> image;
    if (Failed(LinkRecordImage(*records, call.client, table, record, &image), result))
        return;
    LinkRecordState::Selection& selection = SelectionOf(*records, call.client, table);
    selection.records.assign(1, record);
    selection.stamp = records->NextStamp();
}

// 5: {s32 position, s16 table}; the reply is the record number there.
void RecordAtPosition(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t position = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(call.reader->GetS32(&position) && call.reader->GetS16(&sent), result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    const std::vector<int32_t>& numbers = SelectionOf(*records, call.client, table).records;
    if (position < 0 || position >= int32_t(numbers.size())) {
        result->error = kStoreErrNoRecord;
        return;
    }
    ReplyS32(dispatcher, numbers[size_t(position)], result);
}

// 37: {s16 table, s32 first position, s32 count}; the reply is the record
// numbers of those positions, which must lie in the selection.
void RecordsAtPositions(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SelectionBlockRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSelectionBlock(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int32_t first = request.first;
    const int32_t count = request.count;
    const std::vector<int32_t>& numbers = SelectionOf(*records, call.client, table).records;
    const int64_t size = int64_t(numbers.size());
    if (first < 0 || count < 0 || int64_t(first) + count > size) {
        result->error = kStoreErrNoRecord;
        return;
    }
    WireWriter writer = dispatcher.NewReply();
    for (int32_t i = 0; i < count; ++i)
        writer.PutS32(numbers[size_t(first + i)]);
    SetReply(result, writer);
}

// 7: {s16 table (0: every table), s32 count}; the selection keeps its
// first count records (every table's selection empties for table 0).
void TruncateSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TruncateSelectionRequest request;
    if (records == nullptr || !PayloadRead(DecodeTruncateSelection(*call.reader, call.length, &request), result))
        return;
    const int16_t sent = request.table;
    const int32_t count = request.count;
    if (count < 0) {
        result->error = kServerErrBadPayload;
        return;
    }
    LinkRecordState& link = records->Link(call.client);
    if (sent == 0) {
        for (auto& [table, selection] : link.selections) {
            if (!selection.records.empty()) {
                selection.records.clear();
                selection.stamp = records->NextStamp();
            }
        }
        return;
    }
    int16_t table = 0;
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    LinkRecordState::Selection& selection = link.selections[table];
    if (size_t(count) < selection.records.size()) {
        selection.records.resize(size_t(count));
        selection.stamp = records->NextStamp();
    }
}

// 40: {s32 position, s16 table}; the record at that position leaves the
// selection (the record itself stays).
void RemoveFromSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int32_t position = 0;
    int16_t sent = 0;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(call.reader->GetS32(&position) && call.reader->GetS16(&sent), result)
        || !RecordTableOf(*records, sent, &table, result))
        return;
    LinkRecordState::Selection& selection = SelectionOf(*records, call.client, table);
    if (position < 0 || position >= int32_t(selection.records.size())) {
        result->error = kStoreErrNoRecord;
        return;
    }
    selection.records.erase(selection.records.begin() + position);
    selection.stamp = records->NextStamp();
}

// 23: {s16 table}. One table: s32 record count, s32 selection size, two
// words 0, s32 selection stamp. -1: for every table from 1 the record
// counts, then the selection sizes, then the stamps (three arrays of s32),
// zeros for the tables the link may not use.
// The record count is the size of the table's record-number range (the
// highest number + 1), which the client's bit tables of the table cover;
// with deleted records it is more than the records stored.
void SelectionStates(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result))
        return;
    const int16_t sent = request.table;
    WireWriter writer = dispatcher.NewReply();
    if (sent == -1) {
        const int16_t tables = records->structure->CountTables();
        // A table the link may not use answers as an empty one.
        std::vector<int32_t> counts(size_t(tables), 0);
        // The ranges of one snapshot, in one read transaction of the store.
        const StoreReadingGuard reading(records->store);
        for (int16_t t = 1; t <= tables; ++t) {
            if (records->CallerMayUseTable(t) && Failed(records->store->RecordRange(t, &counts[size_t(t - 1)]), result))
                return;
        }
        for (int32_t count : counts)
            writer.PutS32(count);
        for (int16_t t = 1; t <= tables; ++t)
            writer.PutS32(records->CallerMayUseTable(t) ? int32_t(SelectionOf(*records, call.client, t).records.size()) : 0);
        for (int16_t t = 1; t <= tables; ++t)
            writer.PutS32(records->CallerMayUseTable(t) ? SelectionOf(*records, call.client, t).stamp : 0);
        SetReply(result, writer);
        return;
    }
    int16_t table = 0;
    if (sent < 0) {
        result->error = kStoreErrNoTable;
        return;
    }
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    int32_t count = 0;
    if (Failed(records->store->RecordRange(table, &count), result))
        return;
    const LinkRecordState::Selection& selection = SelectionOf(*records, call.client, table);
    writer.PutS32(count);
    writer.PutS32(int32_t(selection.records.size()));
    writer.PutS32(0);
    writer.PutS32(0);
    writer.PutS32(selection.stamp);
    SetReply(result, writer);
}

// 130: the link's 32-byte excluded-tables set; no reply.
void ExcludedTables(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    ExcludedTablesRequest request;
    if (records == nullptr || !PayloadRead(DecodeExcludedTables(*call.reader, call.length, &request), result))
        return;
    static_assert(sizeof request.tables == sizeof records->Link(call.client).excludedTables);
    std::memcpy(records->Link(call.client).excludedTables, request.tables, sizeof request.tables);
}

} // namespace

void RequestDispatcher::SetRecordStore(const VStructure* structure, RecordStore* store)
{
    *fRecords = ServedRecords();
    fRecords->SetUsers(fUsers.get());
    fRecords->structure = structure;
    fRecords->store = store;
}

void RequestDispatcher::RegisterRecordRequests()
{
    SetHandler(req_accesfiche, &LoadRecord);
    SetHandler(req_accesfiche_select, &LoadRecord);
    SetHandler(req_getfic, &RecordAtPosition);
    SetHandler(req_fixfic, &TruncateSelection);
    SetHandler(req_supfich, &DeleteRecord);
    SetHandler(req_liberefiche, &ReleaseRecord);
    SetHandler(req_selectall, &SelectAll);
    SetHandler(req_put1fic, &SelectOne);
    SetHandler(req_nbfic, &SelectionStates);
    SetHandler(req_getcachefic, &RecordsAtPositions);
    SetHandler(req_deldanstabfic, &RemoveFromSelection);
    SetHandler(req_sendpeutloadrec, &ExcludedTables);
    SetHandler(req_changesurpousse, &MoveRecordLock);
    SetHandler(req_changesurpull, &MoveRecordLock);
    RegisterSaveRequests(*this);
    RegisterTransactionRequests(*this);
    RegisterQueryRequests(*this);
    RegisterSetRequests(*this);
    RegisterArrayRequests(*this);
    RegisterPrefetchRequests(*this);
    RegisterTableCountRequests(*this);
    RegisterParameterRequests(*this);
    RegisterAggregateRequests(*this);
}
