// The server's record store: the records of every table of a structure,
// kept as record images in the wire layout (host order) under their record
// numbers. This is the one interface the server's record requests use; the
// embedded implementation keeps the records in SQLite (SqliteRecordStore.h)
// and a store on another database can stand in for it, so nothing above
// this interface depends on SQLite.
#pragma once

#include "protocol/SharedRequestCodes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FieldValue;

// Errors of a store.
constexpr int16_t kStoreErrNoTable = -10511;    // no such table in the structure
constexpr int16_t kStoreErrNoRecord = -10503;   // no record of that number
constexpr int16_t kStoreErrBadImage = -10502;   // the image does not read with the table's definition
constexpr int16_t kStoreErrDatabase = -10520;   // the database refused or failed the operation
constexpr int16_t kStoreErrTableFull = -10521;  // no record number below the transaction range is free
constexpr int16_t kStoreErrNoIndex = -10522;    // the field has no index that can answer the search
constexpr int16_t kStoreErrDuplicate = -10523;  // another record holds the value of a unique indexed field
constexpr int16_t kStoreErrNoBackup = -10524;   // the store makes no copies of its own (its database's tools do)

// Stored records are numbered 0 .. kFirstTransactionRecord - 1; the numbers
// from there on stand for records created inside an open transaction.

// One change of a batch applied at once (RecordStore::ApplyChanges).
struct RecordChange {
    enum Kind : uint8_t { kCreate, kUpdate, kDelete };
    Kind kind = kCreate;
    int16_t table = 0;
    int32_t record = 0;              // update and delete
    std::vector<uint8_t> image;      // create and update
};

// A search through the index of a field (RecordStore::FindIndexedRecords),
// in the queries' comparison: numbers as doubles (dates as yyyymmdd),
// alpha values with a-z folded to A-Z, compared bytewise (unsigned, a
// prefix first).
struct IndexedSearch {
    enum Kind : uint8_t { kEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kBeginsWith };
    Kind kind = kEqual;
    double number = 0;     // numeric fields
    std::string text;      // alpha fields, folded
};

// A field's value as its column holds it (RecordStore::ForEachFieldValue).
// A record whose column holds nothing (a value that does not order, such
// as a real NaN, or a column added after the record was written) comes
// with its image instead, to be read by the caller.
struct StoredFieldValue {
    double number = 0;                 // numeric fields
    const uint8_t* text = nullptr;     // alpha fields: the bytes as stored (not folded)
    int32_t textSize = 0;
    const uint8_t* image = nullptr;    // set when the column holds nothing
    int32_t imageSize = 0;
};

// The state several servers over one database share: record locks and the
// server's semaphores, held by the server (its connection to the database)
// until released or until the server's connection ends. Within one server
// its links still share them as before; this only keeps two servers apart.
class SharedServerLocks {
public:
    virtual ~SharedServerLocks() = default;
    // Takes the record's lock for this server; false when another server
    // holds it (or the database cannot tell).
    [[nodiscard]] virtual bool TryLockRecord(int16_t table, int32_t record) = 0;
    virtual void UnlockRecord(int16_t table, int32_t record) = 0;
    // Whether a server other than this one holds the record's lock.
    [[nodiscard]] virtual bool RecordLockedElsewhere(int16_t table, int32_t record) = 0;
    // The same for a semaphore's name.
    [[nodiscard]] virtual bool TrySemaphore(const std::string& name) = 0;
    virtual void ReleaseSemaphore(const std::string& name) = 0;
    [[nodiscard]] virtual bool SemaphoreHeldElsewhere(const std::string& name) = 0;
    // How often the database connection that holds them was found lost.
    // A loss takes every lock and semaphore this server held with it (the
    // database lets them go with the session) and none is taken again: one
    // taken before the count last changed is nobody's any more, whoever
    // believes to hold it. Asking notes a loss not noticed yet.
    [[nodiscard]] virtual uint32_t ConnectionLosses() = 0;
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // The locks shared with other servers over the same database; null
    // (the default) for a store only this server uses, whose locks and
    // semaphores live in the server alone.
    virtual SharedServerLocks* SharedLocks() { return nullptr; }
    // Writes a whole copy of the records, consistent at one moment, into a
    // new file at the path; 0, kStoreErrDatabase when it fails, or
    // kStoreErrNoBackup for a store whose database keeps its own backups.
    [[nodiscard]] virtual int16_t WriteBackup(const std::string& path)
    {
        (void)path;
        return kStoreErrNoBackup;
    }

    // A record image is stored only when it reads with the table's
    // definition (its fields, at most the table's, of the types the table
    // gives them; else kStoreErrBadImage) and no other record of the table
    // holds its value of a field that is indexed and unique (else
    // kStoreErrDuplicate; an empty value, which several records may leave
    // there, is not checked).
    // Stores a new record under the lowest free number (a deleted record's
    // number is taken again), in *recordNumber.
    [[nodiscard]] virtual int16_t CreateRecord(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber) = 0;
    // Replaces an existing record.
    [[nodiscard]] virtual int16_t SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image,
        int32_t size) = 0;
    [[nodiscard]] virtual int16_t LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image) = 0;
    // Loads the record and takes its lock shared with other servers
    // (SharedLocks) in the same read where the store can: *locked says
    // whether the lock was taken (always, for a store without shared
    // locks). Without the record no lock is taken.
    [[nodiscard]] virtual int16_t LoadRecordAndLock(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image,
        bool* locked)
    {
        const int16_t err = LoadRecord(table, recordNumber, image);
        if (err == 0 && locked != nullptr) {
            SharedServerLocks* shared = SharedLocks();
            *locked = shared == nullptr || shared->TryLockRecord(table, recordNumber);
        }
        return err;
    }
    // Creates the record as CreateRecord does and takes its lock shared
    // with other servers (SharedLocks) in the same statement where the
    // store can: *locked says whether the lock was taken (always, for a
    // store without shared locks). Without a new record no lock is taken.
    [[nodiscard]] virtual int16_t CreateRecordAndLock(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber, bool* locked)
    {
        const int16_t err = CreateRecord(table, image, size, recordNumber);
        if (err == 0 && locked != nullptr) {
            SharedServerLocks* shared = SharedLocks();
            *locked = shared == nullptr || shared->TryLockRecord(table, *recordNumber);
        }
        return err;
    }
    [[nodiscard]] virtual int16_t DeleteRecord(int16_t table, int32_t recordNumber) = 0;
    [[nodiscard]] virtual int16_t CountRecords(int16_t table, int32_t* count) = 0;
    // Every record number of the table, ascending.
    [[nodiscard]] virtual int16_t RecordNumbers(int16_t table, std::vector<int32_t>* numbers) = 0;
    // The numbers of the records whose field (of fixed width: alpha, real,
    // date, boolean, integer, long integer, time, integer 64) holds the
    // value, ascending. kStoreErrNoTable for a table or field outside the
    // structure or a field of another type.
    [[nodiscard]] virtual int16_t FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
        std::vector<int32_t>* numbers) = 0;

    // A superset, ascending, of the records whose field compares with the
    // search's value as IndexedSearch says, found through the field's
    // index: it also holds every record whose column holds nothing (see
    // StoredFieldValue), so the caller tests the records it gets.
    // kStoreErrNoIndex when the field has no index, or none that orders as
    // the search compares (an integer 64 beyond 2^53, a NaN).
    [[nodiscard]] virtual int16_t FindIndexedRecords(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* numbers) = 0;
    // The same search split in two, for a caller that needs only the
    // numbers: *matching holds the records whose column holds a value that
    // compares as the search says (for a numeric field exactly the records
    // a query's line accepts), *unsure those whose column holds nothing,
    // whose images the caller reads to test them. Both ascending. A store
    // that cannot tell them apart leaves *matching empty and gives the
    // whole superset in *unsure.
    [[nodiscard]] virtual int16_t FindIndexedRecordsSplit(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* matching, std::vector<int32_t>* unsure)
    {
        if (matching == nullptr)
            return kStoreErrNoTable;
        matching->clear();
        return FindIndexedRecords(table, field, search, unsure);
    }
    // Calls visit with every record of the table in ascending number order,
    // in one pass; a nonzero code from visit stops the pass and is returned.
    // The image is valid during the call only.
    using RecordVisitor = std::function<int16_t(int32_t record, const uint8_t* image, int32_t size)>;
    [[nodiscard]] virtual int16_t ForEachRecord(int16_t table, const RecordVisitor& visit) = 0;
    // The same for a field of fixed width, visiting its column's values.
    using FieldValueVisitor = std::function<int16_t(int32_t record, const StoredFieldValue& value)>;
    [[nodiscard]] virtual int16_t ForEachFieldValue(int16_t table, int16_t field, const FieldValueVisitor& visit) = 0;
    // The same for several fields in one pass: values[i] is fields[i]'s (a
    // record whose column holds nothing has its image there). A store that
    // reads no columns so answers kStoreErrNoTable without a visit: the
    // caller then passes over each field's column on its own.
    using FieldValuesVisitor = std::function<int16_t(int32_t record, const StoredFieldValue* values)>;
    [[nodiscard]] virtual int16_t ForEachFieldValues(int16_t /*table*/, const std::vector<int16_t>& /*fields*/,
        const FieldValuesVisitor& /*visit*/)
    {
        return kStoreErrNoTable;
    }

    // Calls visit with the image of each record of numbers that the table
    // holds, in one read where the store can (a store on a database server
    // asks for them all in one statement); the records come in any order,
    // each once, and a number without a record is passed over. A nonzero
    // code from visit stops the reading and is returned. The image is
    // valid during the call only.
    [[nodiscard]] virtual int16_t LoadRecords(int16_t table, const std::vector<int32_t>& numbers,
        const RecordVisitor& visit)
    {
        std::vector<int32_t> sorted(numbers);
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::vector<uint8_t> image;
        for (int32_t number : sorted) {
            int16_t err = LoadRecord(table, number, &image);
            if (err == kStoreErrNoRecord)
                continue;
            if (err == 0)
                err = visit(number, image.data(), int32_t(image.size()));
            if (err != 0)
                return err;
        }
        return 0;
    }

    // Statements a store on a database server holds back, to go out with
    // its next statement instead of on their own (a lock's release, the
    // end of a reading): SendHeldBack sends them now, without waiting for
    // their answers. HeldBackDue says when that is due, in milliseconds
    // from now (0: at once), or -1 when nothing is held back. The server
    // calls them before it waits for traffic, so that nothing held back
    // waits for a client's next request.
    virtual void SendHeldBack() {}
    [[nodiscard]] virtual int32_t HeldBackDue() const { return -1; }

    // Reads between BeginReading and EndReading share one snapshot of the
    // records and one read transaction, so that many loads do not each
    // open their own; nothing may be changed between them. They nest.
    [[nodiscard]] virtual int16_t BeginReading() = 0;
    virtual void EndReading() = 0;

    // The size of the table's record-number range: the highest record
    // number + 1, 0 for an empty table. A bit table of the table's records
    // needs this many bits.
    [[nodiscard]] virtual int16_t RecordRange(int16_t table, int32_t* range) = 0;
    // Applies every change or none (one database transaction). (*numbers)[i]
    // is the record number of change i: the new number of a created record.
    [[nodiscard]] virtual int16_t ApplyChanges(const std::vector<RecordChange>& changes,
        std::vector<int32_t>* numbers) = 0;
};

// Reads of a store within one read transaction (RecordStore::BeginReading)
// for the guard's scope; without a store, or when the store cannot begin
// one, the reads go on each in its own.
class StoreReadingGuard {
public:
    explicit StoreReadingGuard(RecordStore* store) : fStore(store)
    {
        if (fStore != nullptr && fStore->BeginReading() != 0)
            fStore = nullptr;
    }
    ~StoreReadingGuard()
    {
        if (fStore != nullptr)
            fStore->EndReading();
    }
    StoreReadingGuard(const StoreReadingGuard&) = delete;
    StoreReadingGuard& operator=(const StoreReadingGuard&) = delete;

private:
    RecordStore* fStore;
};
