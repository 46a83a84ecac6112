#include "server/PgRecordStore.h"

#include "server/RecordStore.h"
#include "server/StoreValues.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

extern char** environ;

using store_values::EscapedName;
using store_values::FitsDefinition;
using store_values::FoldInto;
using store_values::HasColumn;
using store_values::IsEmptyValue;
using store_values::Lower;
using store_values::PascalToString;

namespace {

constexpr const char* kRecordColumn = "kq_record";
constexpr const char* kImageColumn = "kq_image";
constexpr const char* kNumbersTable = "kq_record_numbers";
constexpr const char* kFreeTable = "kq_free_numbers";
// PostgreSQL keeps at most this many bytes of an identifier.
constexpr size_t kLongestIdentifier = 63;
// Integers of at most this magnitude convert to double and back exactly.
constexpr double kExactIntegerLimit = 9007199254740992.0;   // 2^53

// The type oids of the parameters bound.
constexpr Oid kOidBytea = 17;
constexpr Oid kOidInt8 = 20;
constexpr Oid kOidInt4 = 23;
constexpr Oid kOidText = 25;
constexpr Oid kOidFloat8 = 701;
constexpr Oid kOidInt4Array = 1007;

// At most this many records are asked for in one statement of a batched load.
constexpr size_t kMostBatched = 4096;
// A lost connection is tried again at most this often (milliseconds).
constexpr int64_t kReconnectPause = 1000;
// A statement follows those sent without waiting in their pipeline only
// this soon after them (milliseconds): after a pause their answers are read
// first, so that a connection the database ended meanwhile is found, and
// made again, before the statement goes out (it never goes out on a
// connection known to be lost).
constexpr int64_t kPipelineWindow = 100;
// A reading's COMMIT is held back this long (milliseconds) for the next
// statement to carry it; a lock's release goes out before the server waits.
constexpr int32_t kCommitHold = 2;

// Advisory lock keys: the first word of a record's lock names the store
// and the table, the second the record; the set-up of the tables takes
// one of its own; a semaphore's key is a hash of its name.
constexpr int32_t kRecordLockClass = 0x4B510000;
constexpr int64_t kSetUpLock = 0x4B51'5345'5455'5000;   // "KQSETUP"
constexpr int32_t kUniqueLockClass = 0x4B520000;

// SQLSTATE of a check constraint's refusal: a record number past the range.
constexpr const char* kCheckViolation = "23514";

const char* ColumnType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: return "bytea";
    case kFieldReal: return "double precision";
    case kFieldInteger64: return "bigint";
    default: return "integer";
    }
}

uint64_t FnvHash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The binary parameters of one statement, in the network order.
class Params {
public:
    void Int4(int32_t v) { Put(kOidInt4, Big(uint64_t(uint32_t(v)), 4)); }
    void Int8(int64_t v) { Put(kOidInt8, Big(uint64_t(v), 8)); }
    void Float8(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        Put(kOidFloat8, Big(bits, 8));
    }
    void Bytes(const void* data, size_t size)
    {
        Put(kOidBytea, std::string(static_cast<const char*>(data), size));
    }
    void Text(const std::string& text) { Put(kOidText, text); }
    // A one-dimensional int4[] of the numbers, in the binary array format.
    void Int4Array(const int32_t* numbers, size_t count)
    {
        std::string out;
        out.reserve(20 + 8 * count);
        out += Big(1, 4);              // dimensions
        out += Big(0, 4);              // no nulls
        out += Big(kOidInt4, 4);       // element type
        out += Big(count, 4);          // length
        out += Big(1, 4);              // lower bound
        for (size_t i = 0; i < count; ++i) {
            out += Big(4, 4);
            out += Big(uint32_t(numbers[i]), 4);
        }
        Put(kOidInt4Array, std::move(out));
    }
    void Null(Oid type)
    {
        fTypes.push_back(type);
        fValues.emplace_back();
        fNull.push_back(true);
    }
    // A field's value as its column holds it: alpha as its bytes, dates as
    // yyyymmdd, numbers as numbers (a NaN real as NULL: it does not order).
    void Column(uint8_t type, const FieldValue& value)
    {
        switch (type) {
        case kFieldAlpha: Bytes(value.alpha + 1, value.alpha[0]); break;
        case kFieldReal:
            if (std::isnan(value.real))
                Null(kOidFloat8);
            else
                Float8(value.real);
            break;
        case kFieldDate: Int4(int32_t(value.date[2]) * 10000 + int32_t(value.date[1]) * 100 + value.date[0]); break;
        case kFieldBoolean:
        case kFieldInteger: Int4(value.word); break;
        case kFieldLongInteger:
        case kFieldTime: Int4(value.longValue); break;
        case kFieldInteger64: Int8(value.integer64); break;
        default: Null(kOidInt4); break;
        }
    }

    // Room for count parameters, so that a statement's are not moved as they are added.
    void Reserve(size_t count)
    {
        fTypes.reserve(count);
        fValues.reserve(count);
        fNull.reserve(count);
    }

    int Count() const { return int(fTypes.size()); }
    const Oid* Types() const { return fTypes.data(); }
    // Fills Count() entries of each array.
    void Pointers(const char** values, int* lengths, int* formats) const
    {
        for (size_t i = 0; i < fValues.size(); ++i) {
            values[i] = fNull[i] ? nullptr : fValues[i].data();
            lengths[i] = int(fValues[i].size());
            formats[i] = 1;
        }
    }

private:
    static std::string Big(uint64_t v, int bytes)
    {
        std::string out(size_t(bytes), '\0');
        for (int i = bytes - 1; i >= 0; --i) {
            out[size_t(i)] = char(v & 0xFF);
            v >>= 8;
        }
        return out;
    }
    void Put(Oid type, std::string value)
    {
        fTypes.push_back(type);
        fValues.push_back(std::move(value));
        fNull.push_back(false);
    }
    std::vector<Oid> fTypes;
    std::vector<std::string> fValues;
    std::vector<bool> fNull;
};

// A result, cleared at the end of its scope.
class Result {
public:
    explicit Result(PGresult* result = nullptr) : fResult(result) {}
    ~Result() { PQclear(fResult); }
    Result(Result&& other) noexcept : fResult(other.fResult) { other.fResult = nullptr; }
    Result& operator=(Result&& other) noexcept
    {
        std::swap(fResult, other.fResult);
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    PGresult* Get() const { return fResult; }
    bool Ok() const
    {
        const ExecStatusType status = PQresultStatus(fResult);
        return fResult != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
    }
    int Rows() const { return PQntuples(fResult); }
    bool IsNull(int row, int column) const { return PQgetisnull(fResult, row, column) != 0; }
    const uint8_t* Bytes(int row, int column) const
    {
        return reinterpret_cast<const uint8_t*>(PQgetvalue(fResult, row, column));
    }
    int Length(int row, int column) const { return PQgetlength(fResult, row, column); }
    // An integer of the binary format (2, 4 or 8 bytes, network order).
    int64_t Integer(int row, int column) const
    {
        const uint8_t* bytes = Bytes(row, column);
        const int length = Length(row, column);
        // Record numbers, read once per row, are the common case.
        if (length == 4)
            return int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        uint64_t v = 0;
        for (int i = 0; i < length; ++i)
            v = v << 8 | bytes[i];
        if (length == 2)
            return int16_t(v);
        return int64_t(v);
    }
    double Float(int row, int column) const
    {
        const uint64_t bits = uint64_t(Integer(row, column));
        double v = 0;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string SqlState() const
    {
        const char* state = PQresultErrorField(fResult, PG_DIAG_SQLSTATE);
        return state != nullptr ? state : "";
    }
    int64_t ChangedRows() const
    {
        const char* count = PQcmdTuples(fResult);
        return count != nullptr && *count != 0 ? std::atoll(count) : 0;
    }

private:
    PGresult* fResult;
};

struct TableSchema {
    std::string name;                 // quoted
    std::string key;                  // the table's name among the record numbers' rows
    std::vector<int16_t> fields;      // the fields with columns, in order
    std::vector<std::string> columns; // their quoted names
    std::vector<bool> indexed;        // whether each column has an index
    std::vector<std::string> folded;  // the folded column of an indexed alpha field (quoted), else empty
    bool unique = false;              // some indexed field is unique
    std::string insertSql;
    std::string insertLockSql;  // the same, with the new record's shared lock tried
    std::string insertLockReleaseSql;   // the same, with a lock held back for release let go
    std::string updateSql;
    // The reads made often, written once.
    std::string loadSql;        // the image of one record
    std::string loadLockSql;    // the same, with the record's shared lock tried
    std::string loadLockReleaseSql;     // the same, with a lock held back for release let go
    std::string loadManySql;    // the numbers and images of the records of an array
    std::string loadRangeSql;   // the same for the records of a range of numbers
    std::string rangeSql;
    std::string countSql;
    bool countByNumbers = false;   // countSql reads the record numbers' rows ($1 the key), not the table
    // The count (null where it needs a pass over the table) and the range in one row, $1 the key.
    std::string figuresSql;
};

class PgRecordStore : public RecordStore, public SharedServerLocks {
public:
    PgRecordStore(PGconn* connection, const VStructure& structure) : fConnection(connection), fStructure(structure)
    {
        fRecordColumn = Quote(kRecordColumn);
        fImageColumn = Quote(kImageColumn);
        fNumbersName = Quote(kNumbersTable);
        fFreeName = Quote(kFreeTable);
    }
    ~PgRecordStore() override { PQfinish(fConnection); }

    int16_t Prepare(std::string* errorText);

    SharedServerLocks* SharedLocks() override { return this; }

    // A copy of the database as it stands at one moment, by the database's
    // own tool: a second session opens a read-only repeatable-read
    // transaction and exports its snapshot, and pg_dump (a custom-format
    // archive, for pg_restore) reads that snapshot while the transaction
    // stays open. The store's session is left alone (it may be inside a
    // client's transaction). The server waits for the dump.
    int16_t WriteBackup(const std::string& path) override;

    [[nodiscard]] int16_t CreateRecord(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber) override;
    [[nodiscard]] int16_t SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image,
        int32_t size) override;
    [[nodiscard]] int16_t CreateRecordAndLock(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber, bool* locked) override;
    [[nodiscard]] int16_t LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image) override;
    [[nodiscard]] int16_t LoadRecords(int16_t table, const std::vector<int32_t>& numbers,
        const RecordVisitor& visit) override;
    [[nodiscard]] int16_t LoadRecordAndLock(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image,
        bool* locked) override;
    [[nodiscard]] int16_t FindIndexedRecordsSplit(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* matching, std::vector<int32_t>* unsure) override;
    [[nodiscard]] int16_t DeleteRecord(int16_t table, int32_t recordNumber) override;
    [[nodiscard]] int16_t CountRecords(int16_t table, int32_t* count) override;
    [[nodiscard]] int16_t RecordNumbers(int16_t table, std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
        std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindIndexedRecords(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t ForEachRecord(int16_t table, const RecordVisitor& visit) override;
    [[nodiscard]] int16_t ForEachFieldValue(int16_t table, int16_t field, const FieldValueVisitor& visit) override;
    [[nodiscard]] int16_t BeginReading() override;
    void EndReading() override;
    void SendHeldBack() override;
    [[nodiscard]] int32_t HeldBackDue() const override;
    [[nodiscard]] int16_t RecordRange(int16_t table, int32_t* range) override;
    [[nodiscard]] int16_t ApplyChanges(const std::vector<RecordChange>& changes,
        std::vector<int32_t>* numbers) override;

    [[nodiscard]] bool TryLockRecord(int16_t table, int32_t record) override;
    void UnlockRecord(int16_t table, int32_t record) override;
    [[nodiscard]] bool RecordLockedElsewhere(int16_t table, int32_t record) override;
    [[nodiscard]] bool TrySemaphore(const std::string& name) override;
    void ReleaseSemaphore(const std::string& name) override;
    [[nodiscard]] bool SemaphoreHeldElsewhere(const std::string& name) override;
    [[nodiscard]] uint32_t ConnectionLosses() override
    {
        (void)ConnectionLost();   // only to count a loss not noticed yet
        return fLosses;
    }

private:
    // Whether the connection is lost; the first time it is found so, every
    // lock and semaphore held on it is forgotten (the database let them go
    // with the session) and the loss counted (ConnectionLosses).
    bool ConnectionLost();
    // Runs the statement, prepared once per text and kept, with binary
    // parameters and results. A connection PostgreSQL dropped is made
    // again first, where no transaction of the store's was open on it.
    Result Run(const std::string& sql, const Params& params);
    // One statement of several sent together.
    struct Statement {
        const std::string* sql;
        const Params* params;
    };
    // Runs the statements as Run does, all sent before the first answer is
    // read (libpq's pipeline: one round trip for them all), each its own
    // result in order. A reading's BEGIN that waits goes first.
    std::vector<Result> RunAll(std::initializer_list<Statement> statements)
    {
        std::vector<Result> results = SendAndRead(statements);
        // A loss is noted at once, so that nothing taken on the connection
        // is believed held after it.
        (void)ConnectionLost();
        return results;
    }
    std::vector<Result> SendAndRead(std::initializer_list<Statement> statements);
    // Sends a prepared statement (binary parameters and results); false when libpq refuses it.
    bool SendPrepared(const std::string& name, const Params& params);
    // The statement's name, prepared on first use; null when it does not prepare.
    const std::string* Prepared(const std::string& sql, const Params& params);
    // Holds back a statement whose answer nobody waits for (the release of
    // a lock; first: a reading's COMMIT, which goes before everything
    // else): it goes out with the next statement, in its pipeline (the
    // COMMIT first, the releases after that statement), or on its own
    // when the server is about to wait (SendHeldBack: in the pipeline with
    // a sync of its own, its result read with the next statement's, which
    // goes out behind it without waiting). false when it could not be
    // prepared (a lost connection: the lock went with it).
    bool HoldBack(const std::string& sql, const Params& params, bool first);
    // Forgets what is held back: its connection is lost, and with it its
    // locks and its reading's transaction.
    void DropHeldBack()
    {
        fHeldBack.clear();
        fCommitHeld = false;
    }
    // Reads the results of the statements sent without waiting and leaves the pipeline.
    void Drain();
    // Reads (and drops) the results of the statements sent without
    // waiting, through each one's sync.
    void ReadPending();
    // Out of the pipeline, once every result is read.
    void LeavePipeline();
    bool IsPrepared(const std::string& sql) const { return fPrepared.count(sql) != 0; }
    PGTransactionStatusType TransactionStatus()
    {
        Drain();
        const PGTransactionStatusType status = PQtransactionStatus(fConnection);
        // A held COMMIT ends the last reading's transaction before anything else goes out.
        return fCommitHeld && status == PQTRANS_INTRANS ? PQTRANS_IDLE : status;
    }
    // Makes a dropped connection again (at most once in kReconnectPause);
    // false while the database cannot be reached. Nothing held on the old
    // connection is taken again: another server may have held it between.
    bool Reconnect();
    // The locks and semaphores this server holds on its connection, named
    // on the error stream when the connection is lost.
    struct HeldLock {
        int32_t first = 0;
        int32_t second = 0;
        int64_t single = 0;
        bool pair = true;
        bool operator<(const HeldLock& o) const
        {
            return std::tie(pair, first, second, single) < std::tie(o.pair, o.first, o.second, o.single);
        }
    };
    std::map<HeldLock, int32_t> fHeld;   // key -> times taken
    uint32_t fLosses = 0;
    bool fLossNoted = false;   // the current connection's loss is counted
    Result Run(const std::string& sql) { return Run(sql, Params()); }
    int16_t Exec(const std::string& sql) { return Run(sql).Ok() ? 0 : kStoreErrDatabase; }
    std::string Quote(const std::string& name) const;
    bool Flag(const std::string& sql, const Params& params);
    int16_t CollectNumbers(const std::string& sql, const Params& params, std::vector<int32_t>* numbers);
    // The condition of an indexed search on the field's column (or folded
    // column, named in *column), with its parameters.
    int16_t IndexedCondition(int16_t table, int16_t field, const IndexedSearch& search, std::string* column,
        std::string* condition, Params* params);
    int32_t ColumnOf(const TableSchema& schema, int16_t field) const;
    // Reads and checks an image for the table; the bound parameters
    // (image first, then the columns and the folded columns).
    int16_t BindImage(int16_t table, int64_t record, const uint8_t* image, int32_t size, Params* params);
    int16_t CheckUnique(int16_t table, int64_t record, RecordBuffer* buffer);
    // With locked, the new record's shared lock is tried in the same statement.
    int16_t Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber, bool* locked = nullptr);
    int16_t Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size);
    int16_t Remove(int16_t table, int32_t recordNumber);
    // A change on its own: a single statement is its own transaction; a
    // table with a unique field checks and writes in one of its own, with
    // the table's unique lock, so that two servers never both pass the check.
    template <typename Change> int16_t Single(int16_t table, Change change);
    int16_t Begin()
    {
        const int16_t err = Exec("BEGIN");
        fInTransaction = err == 0;
        return err;
    }
    int16_t End(int16_t err);
    const TableSchema* Schema(int16_t table) const
    {
        return fStructure.IsValidTable(table) ? &fTables[size_t(table - 1)] : nullptr;
    }

    PGconn* fConnection;
    const VStructure& fStructure;
    std::vector<TableSchema> fTables;
    std::unordered_map<std::string, std::string> fPrepared;   // SQL text -> statement name
    std::string fRecordColumn;   // the quoted names of the store's own columns
    std::string fImageColumn;
    std::string fNumbersName;    // and tables
    std::string fFreeName;
    // The table's figures as two columns: the count (null where it needs
    // a pass over the table) and the range; the key is parameter $key.
    std::string FiguresColumns(const TableSchema& schema, int key) const;
    // The statements held back (HoldBack), prepared already; a held COMMIT is the first.
    struct HeldStatement {
        std::string name;
        Params params;
        bool release = false;   // a record lock's release, of the key below
        int32_t first = 0;
        int32_t second = 0;
    };
    // Takes out of what is held back a record lock's release that is all
    // there is, for the statement about to go out to carry in its own row
    // (its key in *first and *second); false when there is none such. Only
    // on a connection with nothing else under way, so that the statement
    // runs where the lock is held (a connection found lost is made again
    // without the locks released on the old one).
    bool TakeLoneRelease(int32_t* first, int32_t* second)
    {
        if (fHeldBack.size() != 1 || fCommitHeld || !fHeldBack.front().release || fPendingSyncs != 0
            || PQstatus(fConnection) != CONNECTION_OK)
            return false;
        *first = fHeldBack.front().first;
        *second = fHeldBack.front().second;
        fHeldBack.clear();
        return true;
    }
    // Holds back a record lock's release again (one a statement was to carry, which did not run).
    void HoldRelease(int32_t first, int32_t second);
    std::vector<HeldStatement> fHeldBack;
    bool fCommitHeld = false;
    std::chrono::steady_clock::time_point fHeldSince{};   // when the first of them was held back
    int32_t fPendingSyncs = 0;    // statements sent without waiting whose results are still to be read
    std::chrono::steady_clock::time_point fPendingSince{};   // when the first of them went out
    // Whether a statement may go out behind those sent without waiting,
    // without reading their answers first.
    bool MayContinue() const
    {
        return fPendingSyncs > 0 && PQstatus(fConnection) == CONNECTION_OK
            && PQpipelineStatus(fConnection) == PQ_PIPELINE_ON
            && std::chrono::steady_clock::now() - fPendingSince < std::chrono::milliseconds(kPipelineWindow);
    }
    bool fInTransaction = false;  // a transaction of the store's is open (a lost connection loses it)
    std::chrono::steady_clock::time_point fLastReconnect{};
    int32_t fReadingDepth = 0;
    bool fReadingBegun = false;
    // The reading's BEGIN is sent with its first statement, not on its own.
    bool fBeginWaiting = false;
    // A table's record count and number range as the reading's snapshot
    // has them, read once per reading (with another statement where one
    // goes out anyway).
    struct Figures {
        bool counted = false;
        int32_t count = 0;
        int32_t range = 0;
    };
    std::map<int16_t, Figures> fFigures;
    bool Snapshot() const { return fReadingDepth > 0 && (fReadingBegun || fBeginWaiting); }
    // Whether the reading wants the table's figures and has not read them.
    bool WantsFigures(int16_t table) const { return Snapshot() && fFigures.count(table) == 0; }
    // Keeps the figures a result of the table's figuresSql holds (or its
    // row's columns from column on).
    void KeepFigures(int16_t table, const TableSchema& schema, const Result& result, int row = 0, int column = 0);
    // The table's figures in the reading's snapshot; false when they could not be read.
    bool ReadFigures(int16_t table, Figures* figures);
};

std::string PgRecordStore::Quote(const std::string& name) const
{
    char* quoted = PQescapeIdentifier(fConnection, name.data(), name.size());
    if (quoted == nullptr)
        return "\"\"";   // never for the ASCII names made here
    std::string out = quoted;
    PQfreemem(quoted);
    return out;
}

const std::string* PgRecordStore::Prepared(const std::string& sql, const Params& params)
{
    auto found = fPrepared.find(sql);
    if (found == fPrepared.end()) {
        const std::string name = "kq" + std::to_string(fPrepared.size());
        Result prepared(PQprepare(fConnection, name.c_str(), sql.c_str(), params.Count(), params.Types()));
        if (!prepared.Ok())
            return nullptr;
        found = fPrepared.emplace(sql, name).first;
    }
    return &found->second;
}

void PgRecordStore::ReadPending()
{
    bool between = false;
    while (fPendingSyncs > 0) {
        PGresult* result = PQgetResult(fConnection);
        if (result == nullptr) {
            // One null ends each statement's results; a second in a row
            // (or a lost connection) means nothing more will come.
            if (between || PQstatus(fConnection) != CONNECTION_OK) {
                fPendingSyncs = 0;
                break;
            }
            between = true;
            continue;
        }
        between = false;
        if (PQresultStatus(result) == PGRES_PIPELINE_SYNC)
            --fPendingSyncs;
        PQclear(result);
    }
}

void PgRecordStore::LeavePipeline()
{
    for (int attempt = 0; attempt < 8 && PQpipelineStatus(fConnection) != PQ_PIPELINE_OFF
         && PQexitPipelineMode(fConnection) != 1;
         ++attempt) {
        if (PGresult* rest = PQgetResult(fConnection))
            PQclear(rest);
        else if (PQstatus(fConnection) != CONNECTION_OK)
            break;
    }
}

void PgRecordStore::Drain()
{
    ReadPending();
    LeavePipeline();
}

bool PgRecordStore::ConnectionLost()
{
    if (PQstatus(fConnection) == CONNECTION_OK)
        return false;
    if (fLossNoted)
        return true;
    fLossNoted = true;
    ++fLosses;
    fPendingSyncs = 0;
    DropHeldBack();
    for (const auto& [held, times] : fHeld) {
        if (held.pair)
            std::fprintf(stderr, "kqserver: the lock of record %d of table %d was lost with the database connection\n",
                held.second, held.first & 0xFFFF);
        else
            std::fprintf(stderr, "kqserver: a semaphore was lost with the database connection\n");
    }
    fHeld.clear();
    return true;
}

bool PgRecordStore::Reconnect()
{
    const auto now = std::chrono::steady_clock::now();
    if (fLastReconnect != std::chrono::steady_clock::time_point{}
        && now - fLastReconnect < std::chrono::milliseconds(kReconnectPause))
        return false;
    fLastReconnect = now;
    fPendingSyncs = 0;
    DropHeldBack();
    PQreset(fConnection);
    if (PQstatus(fConnection) != CONNECTION_OK)
        return false;
    fLastReconnect = {};
    fLossNoted = false;
    fPrepared.clear();
    return true;
}

Result PgRecordStore::Run(const std::string& sql, const Params& params)
{
    std::vector<Result> results = RunAll({ Statement{ &sql, &params } });
    return std::move(results.front());
}

namespace {

// The pointers libpq takes for a statement's parameters.
class ParamPointers {
public:
    explicit ParamPointers(const Params& params)
    {
        const auto count = size_t(params.Count());
        fValues.resize(count);
        fLengths.resize(count);
        fFormats.resize(count);
        params.Pointers(fValues.data(), fLengths.data(), fFormats.data());
    }
    const char* const* Values() const { return fValues.data(); }
    const int* Lengths() const { return fLengths.data(); }
    const int* Formats() const { return fFormats.data(); }

private:
    std::vector<const char*> fValues;
    std::vector<int> fLengths;
    std::vector<int> fFormats;
};

constexpr const char* kBeginReading = "BEGIN ISOLATION LEVEL REPEATABLE READ";

} // namespace

bool PgRecordStore::SendPrepared(const std::string& name, const Params& params)
{
    const ParamPointers pointers(params);
    return PQsendQueryPrepared(fConnection, name.c_str(), params.Count(), pointers.Values(), pointers.Lengths(),
               pointers.Formats(), 1)
        == 1;
}

std::vector<Result> PgRecordStore::SendAndRead(std::initializer_list<Statement> statements)
{
    std::vector<Result> results;
    results.reserve(statements.size());
    auto failed = [&] {
        while (results.size() < statements.size())
            results.emplace_back();
        return std::move(results);
    };
    // Statements sent without waiting stay in the pipeline, the new ones
    // behind them, where every statement is prepared already (preparing
    // waits for its answer, outside the pipeline).
    bool continuing = MayContinue() && (!fBeginWaiting || IsPrepared(kBeginReading));
    for (const Statement& statement : statements)
        continuing = continuing && IsPrepared(*statement.sql);
    if (!continuing)
        Drain();
    // A connection lost inside a transaction stays failed until the
    // transaction ends: its statements never run on a new one. A reading
    // whose BEGIN has not gone out yet has read nothing on it.
    if (ConnectionLost()) {
        if (fInTransaction || (fReadingDepth > 0 && !fBeginWaiting) || !Reconnect())
            return failed();
    }
    static const std::string beginSql = kBeginReading;
    const std::string* begin = nullptr;
    if (fBeginWaiting && (begin = Prepared(beginSql, Params())) == nullptr)
        return failed();
    std::vector<const std::string*> names;
    for (const Statement& statement : statements) {
        names.push_back(Prepared(*statement.sql, *statement.params));
        if (names.back() == nullptr)
            return failed();
    }
    if (begin == nullptr && statements.size() == 1 && !continuing && fHeldBack.empty()) {
        const Params& params = *statements.begin()->params;
        const ParamPointers pointers(params);
        results.emplace_back(PQexecPrepared(fConnection, names.front()->c_str(), params.Count(), pointers.Values(),
            pointers.Lengths(), pointers.Formats(), 1));
        return results;
    }
    // Everything goes out, then the answers are read: a failed BEGIN (or
    // statement) makes the statements after it fail (aborted) with it.
    if (!continuing && PQenterPipelineMode(fConnection) != 1)
        return failed();
    // What was held back goes with them: a reading's COMMIT before
    // everything, the releases of locks after the statements (an advisory
    // lock's release holds whatever becomes of the transaction it ran in).
    std::vector<HeldStatement> held = std::move(fHeldBack);
    fHeldBack.clear();
    const size_t releases = fCommitHeld ? 1 : 0;   // the first release's place among them
    fCommitHeld = false;
    bool sent = true;
    for (size_t i = 0; i < releases; ++i)
        sent = sent && SendPrepared(held[i].name, held[i].params);
    sent = sent && (begin == nullptr || SendPrepared(*begin, Params()));
    size_t at = 0;
    for (const Statement& statement : statements)
        sent = sent && SendPrepared(*names[at++], *statement.params);
    for (size_t i = releases; i < held.size(); ++i)
        sent = sent && SendPrepared(held[i].name, held[i].params);
    sent = sent && PQpipelineSync(fConnection) == 1;
    // The results of the statements sent before come first.
    ReadPending();
    // One statement's result, then the null that ends it.
    auto next = [&] {
        Result result(sent ? PQgetResult(fConnection) : nullptr);
        if (result.Get() != nullptr && PQresultStatus(result.Get()) != PGRES_PIPELINE_SYNC) {
            while (PGresult* more = PQgetResult(fConnection))
                PQclear(more);
        }
        return result;
    };
    for (size_t i = 0; i < releases; ++i)
        (void)next();   // a reading's COMMIT: whether a commit or a rollback, the reading changed nothing
    if (begin != nullptr) {
        const Result began = next();
        fBeginWaiting = false;
        fReadingBegun = began.Ok();
    }
    for (size_t i = 0; i < statements.size(); ++i)
        results.push_back(next());
    // A release that did not run (a statement before it failed) goes with
    // the next statement; on a lost connection the lock went with it.
    for (size_t i = releases; i < held.size(); ++i) {
        const Result released = next();
        if (!released.Ok() && PQstatus(fConnection) == CONNECTION_OK)
            fHeldBack.push_back(std::move(held[i]));
    }
    if (!fHeldBack.empty())
        fHeldSince = std::chrono::steady_clock::now();
    // The sync's own result, then out of the pipeline.
    LeavePipeline();
    for (Result& result : results) {
        if (result.Get() != nullptr && PQresultStatus(result.Get()) != PGRES_COMMAND_OK
            && PQresultStatus(result.Get()) != PGRES_TUPLES_OK && PQresultStatus(result.Get()) != PGRES_FATAL_ERROR)
            result = Result();   // aborted with an earlier one
    }
    return results;
}

bool PgRecordStore::HoldBack(const std::string& sql, const Params& params, bool first)
{
    if (PQstatus(fConnection) != CONNECTION_OK || !IsPrepared(sql))
        Drain();   // preparing waits for its answer, outside the pipeline
    if (PQstatus(fConnection) != CONNECTION_OK)
        return false;
    const std::string* name = Prepared(sql, params);
    if (name == nullptr)
        return false;
    if (fHeldBack.empty())
        fHeldSince = std::chrono::steady_clock::now();
    HeldStatement statement{ *name, params };
    if (first)
        fHeldBack.insert(fHeldBack.begin(), std::move(statement));
    else
        fHeldBack.push_back(std::move(statement));
    return true;
}

void PgRecordStore::HoldRelease(int32_t first, int32_t second)
{
    Params params;
    params.Int4(first);
    params.Int4(second);
    if (!HoldBack("SELECT pg_advisory_unlock($1, $2)", params, false))
        return;   // the lock went with the connection
    HeldStatement& held = fHeldBack.back();
    held.release = true;
    held.first = first;
    held.second = second;
}

int32_t PgRecordStore::HeldBackDue() const
{
    if (fHeldBack.empty())
        return -1;
    if (fHeldBack.size() > (fCommitHeld ? 1u : 0u))
        return 0;   // a lock's release: other servers wait for it
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - fHeldSince).count();
    return held >= kCommitHold ? 0 : int32_t(kCommitHold - held);
}

// What was held back goes out in the pipeline with a sync of its own; its
// results are read with the next statement's.
void PgRecordStore::SendHeldBack()
{
    if (fHeldBack.empty())
        return;
    std::vector<HeldStatement> held = std::move(fHeldBack);
    DropHeldBack();
    if (PQstatus(fConnection) != CONNECTION_OK)
        return;   // the locks and the reading's transaction went with the connection
    if (PQpipelineStatus(fConnection) == PQ_PIPELINE_OFF && PQenterPipelineMode(fConnection) != 1)
        return;
    bool sent = true;
    for (const HeldStatement& statement : held)
        sent = sent && SendPrepared(statement.name, statement.params);
    if (sent && PQpipelineSync(fConnection) == 1) {
        if (fPendingSyncs++ == 0)
            fPendingSince = std::chrono::steady_clock::now();
        return;
    }
    // Not sent whole: the pipeline is left as it stands.
    Drain();
}

bool PgRecordStore::Flag(const std::string& sql, const Params& params)
{
    Result result = Run(sql, params);
    return result.Ok() && result.Rows() == 1 && !result.IsNull(0, 0) && result.Length(0, 0) == 1
        && result.Bytes(0, 0)[0] != 0;
}

int16_t PgRecordStore::CollectNumbers(const std::string& sql, const Params& params, std::vector<int32_t>* numbers)
{
    Result result = Run(sql, params);
    if (!result.Ok())
        return kStoreErrDatabase;
    std::vector<int32_t> found(size_t(result.Rows()));
    for (int row = 0; row < result.Rows(); ++row)
        found[size_t(row)] = int32_t(result.Integer(row, 0));
    *numbers = std::move(found);
    return 0;
}

int32_t PgRecordStore::ColumnOf(const TableSchema& schema, int16_t field) const
{
    auto it = std::find(schema.fields.begin(), schema.fields.end(), field);
    return it == schema.fields.end() ? -1 : int32_t(it - schema.fields.begin());
}

int16_t PgRecordStore::Prepare(std::string* errorText)
{
    // Notices (an index that exists already) are not the server's output.
    PQsetNoticeProcessor(fConnection, [](void*, const char*) {}, nullptr);
    int16_t err = Exec("BEGIN");
    // Two servers starting together make the tables one after the other.
    Params setUp;
    setUp.Int8(kSetUpLock);
    if (err == 0 && !Run("SELECT pg_advisory_xact_lock($1)", setUp).Ok())
        err = kStoreErrDatabase;
    if (err == 0)
        err = Exec("CREATE TABLE IF NOT EXISTS " + Quote(kNumbersTable)
            + " (table_name text PRIMARY KEY, next integer NOT NULL)");
    if (err == 0)
        err = Exec("CREATE TABLE IF NOT EXISTS " + Quote(kFreeTable)
            + " (table_name text NOT NULL, number integer NOT NULL, PRIMARY KEY (table_name, number))");
    const std::string record = Quote(kRecordColumn);
    const std::string imageColumn = Quote(kImageColumn);
    std::set<std::string> tableNames;
    for (int16_t table = 1; table <= fStructure.CountTables() && err == 0; ++table) {
        unsigned char name[32];
        fStructure.TableName(table, name);
        std::string base = EscapedName(PascalToString(name));
        // The store's own tables and PostgreSQL's prefix are kept apart.
        const std::string lower = Lower(base);
        if (base.empty() || lower.rfind("kq_", 0) == 0 || lower.rfind("pg_", 0) == 0 || tableNames.count(lower) != 0)
            base += "#" + std::to_string(table);
        if (base.size() > kLongestIdentifier)
            base = "kq_table#" + std::to_string(table);
        tableNames.insert(Lower(base));
        TableSchema schema;
        schema.name = Quote(base);
        schema.key = base;

        err = Exec("CREATE TABLE IF NOT EXISTS " + schema.name + " (" + record + " integer PRIMARY KEY CHECK ("
            + record + " >= 0 AND " + record + " < " + std::to_string(kFirstTransactionRecord) + "), " + imageColumn
            + " bytea NOT NULL)");
        std::set<std::string> existing;
        if (err == 0) {
            Params which;
            which.Text(schema.name);
            Result columns = Run("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
                                 "AND NOT attisdropped", which);
            if (!columns.Ok())
                err = kStoreErrDatabase;
            for (int row = 0; err == 0 && row < columns.Rows(); ++row)
                existing.insert(Lower(std::string(reinterpret_cast<const char*>(columns.Bytes(row, 0)),
                    size_t(columns.Length(row, 0)))));
        }
        const VTableDef* definition = fStructure.TableDef(table);
        std::set<std::string> used = { kRecordColumn, kImageColumn };
        for (int16_t field = 1; field <= definition->CountFields() && err == 0; ++field) {
            const uint8_t type = definition->FieldType(field);
            if (!HasColumn(type))
                continue;
            definition->FieldName(field, name);
            std::string column = EscapedName(PascalToString(name));
            if (column.empty() || used.count(Lower(column)) != 0)
                column += "#" + std::to_string(field);
            if (column.size() > kLongestIdentifier)
                column = "kq_field#" + std::to_string(field);
            used.insert(Lower(column));
            const std::string quoted = Quote(column);
            if (existing.count(Lower(column)) == 0)
                err = Exec("ALTER TABLE " + schema.name + " ADD COLUMN " + quoted + " " + ColumnType(type));
            const bool indexed = (definition->FieldOptions(field) & kFieldOptionIndexed) != 0;
            if (err == 0 && indexed)
                err = Exec("CREATE INDEX IF NOT EXISTS " + Quote("kq_index." + std::to_string(table) + "." + std::to_string(field))
                    + " ON " + schema.name + " (" + quoted + ")");
            if (indexed && (definition->FieldFlags(field) & kFieldUnique) != 0)
                schema.unique = true;
            schema.fields.push_back(field);
            schema.columns.push_back(quoted);
            schema.indexed.push_back(indexed);
            schema.folded.emplace_back();
        }
        for (size_t i = 0; i < schema.fields.size() && err == 0; ++i) {
            const int16_t field = schema.fields[i];
            if (!schema.indexed[i] || definition->FieldType(field) != kFieldAlpha)
                continue;
            definition->FieldName(field, name);
            std::string column = "kq_fold." + EscapedName(PascalToString(name));
            while (used.count(Lower(column)) != 0) {
                column += '#';
                column += std::to_string(field);
            }
            if (column.size() > kLongestIdentifier)
                column = "kq_fold#" + std::to_string(field);
            used.insert(Lower(column));
            const std::string quoted = Quote(column);
            if (existing.count(Lower(column)) == 0)
                err = Exec("ALTER TABLE " + schema.name + " ADD COLUMN " + quoted + " bytea");
            // Records written before the column existed (or by another
            // writer) get their folded value: a-z as A-Z, through the escape
            // form, whose escapes hold no letters.
            if (err == 0)
                err = Exec("UPDATE " + schema.name + " SET " + quoted + " = decode(translate(encode(" + schema.columns[i]
                    + ", 'escape'), 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'), 'escape') WHERE "
                    + quoted + " IS NULL AND " + schema.columns[i] + " IS NOT NULL");
            if (err == 0)
                err = Exec("CREATE INDEX IF NOT EXISTS "
                    + Quote("kq_index." + std::to_string(table) + "." + std::to_string(field) + ".folded") + " ON "
                    + schema.name + " (" + quoted + ")");
            schema.folded[i] = quoted;
        }
        // The table's next record number, past every record it holds.
        if (err == 0) {
            Params key;
            key.Text(schema.key);
            if (!Run("INSERT INTO " + Quote(kNumbersTable) + " (table_name, next) SELECT $1, COALESCE(MAX(" + record
                        + ") + 1, 0) FROM " + schema.name + " ON CONFLICT (table_name) DO NOTHING",
                    key)
                     .Ok())
                err = kStoreErrDatabase;
        }

        // A new record takes the lowest freed number, else the table's next.
        std::string columns = record + ", " + imageColumn;
        std::string values = "$2";
        std::string update = "UPDATE " + schema.name + " SET " + imageColumn + " = $1";
        int parameter = 2;
        auto add = [&](const std::string& column) {
            ++parameter;
            columns += ", " + column;
            values += ", $" + std::to_string(parameter);
            update += ", " + column + " = $" + std::to_string(parameter - 1);
        };
        for (const std::string& column : schema.columns)
            add(column);
        for (const std::string& column : schema.folded) {
            if (!column.empty())
                add(column);
        }
        const std::string numbers = Quote(kNumbersTable);
        const std::string free = Quote(kFreeTable);
        schema.insertSql = "WITH freed AS (DELETE FROM " + free + " WHERE table_name = $1 AND number = (SELECT MIN(number) FROM "
            + free + " WHERE table_name = $1) RETURNING number), fresh AS (UPDATE " + numbers
            + " SET next = next + 1 WHERE table_name = $1 AND NOT EXISTS (SELECT 1 FROM freed) RETURNING next - 1 AS number) "
              "INSERT INTO " + schema.name + " (" + columns + ") SELECT number, " + values
            + " FROM (SELECT number FROM freed UNION ALL SELECT number FROM fresh) AS chosen RETURNING " + record;
        schema.insertLockSql = schema.insertSql + ", pg_try_advisory_lock($" + std::to_string(parameter + 1) + ", "
            + record + ")";
        schema.insertLockReleaseSql = schema.insertLockSql + ", pg_advisory_unlock($" + std::to_string(parameter + 2)
            + ", $" + std::to_string(parameter + 3) + ")";
        schema.updateSql = update + " WHERE " + record + " = $" + std::to_string(parameter);
        schema.loadSql = "SELECT " + imageColumn + " FROM " + schema.name + " WHERE " + record + " = $1";
        // The lock is tried only for a record that is there.
        schema.loadLockSql = "SELECT " + imageColumn + ", pg_try_advisory_lock($1, $2) FROM " + schema.name + " WHERE "
            + record + " = $2";
        schema.loadLockReleaseSql = "SELECT " + imageColumn + ", pg_try_advisory_lock($1, $2), pg_advisory_unlock($3, $4) FROM "
            + schema.name + " WHERE " + record + " = $2";
        schema.loadManySql = "SELECT " + record + ", " + imageColumn + " FROM " + schema.name + " WHERE " + record
            + " = ANY($1)";
        schema.loadRangeSql = "SELECT " + record + ", " + imageColumn + " FROM " + schema.name + " WHERE " + record
            + " BETWEEN $1 AND $2";
        schema.rangeSql = "SELECT COALESCE(MAX(" + record + ") + 1, 0) FROM " + schema.name;
        schema.countSql = "SELECT COUNT(*) FROM " + schema.name;
        // Every record number below the table's next is either a record's
        // or free: the count is then the next number less the free ones,
        // which needs no pass over the table. Tables written otherwise
        // (the invariant does not hold) are counted.
        if (err == 0) {
            Params key;
            key.Text(schema.key);
            const std::string byNumbers = "SELECT n.next - (SELECT COUNT(*) FROM " + free
                + " f WHERE f.table_name = $1) FROM " + numbers + " n WHERE n.table_name = $1";
            Result derived = Run(byNumbers, key);
            Result counted = Run(schema.countSql);
            if (!derived.Ok() || !counted.Ok())
                err = kStoreErrDatabase;
            else if (derived.Rows() == 1 && counted.Rows() == 1 && derived.Integer(0, 0) == counted.Integer(0, 0)) {
                schema.countSql = byNumbers;
                schema.countByNumbers = true;
            }
        }
        // A count that would pass over the table is left to CountRecords.
        schema.figuresSql = "SELECT " + FiguresColumns(schema, 1);
        fTables.push_back(std::move(schema));
    }
    if (err == 0)
        err = Exec("COMMIT");
    if (err != 0) {
        *errorText = PQerrorMessage(fConnection);
        // The first error is the one reported; a failed rollback ends the
        // transaction with the connection all the same.
        (void)Exec("ROLLBACK");
    }
    return err;
}

int16_t PgRecordStore::CheckUnique(int16_t table, int64_t record, RecordBuffer* buffer)
{
    const VTableDef* definition = fStructure.TableDef(table);
    const TableSchema* schema = Schema(table);
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        const int16_t field = schema->fields[i];
        if (!schema->indexed[i] || (definition->FieldFlags(field) & kFieldUnique) == 0)
            continue;
        FieldValue value;
        GetRecordFieldValue(definition, buffer, field, &value);
        if (IsEmptyValue(definition->FieldType(field), value))
            continue;
        std::vector<int32_t> holders;
        const int16_t err = FindRecordsByValue(table, field, value, &holders);
        if (err != 0)
            return err;
        for (int32_t holder : holders) {
            if (holder != record)
                return kStoreErrDuplicate;
        }
    }
    return 0;
}

int16_t PgRecordStore::BindImage(int16_t table, int64_t recordNumber, const uint8_t* image, int32_t size,
    Params* params)
{
    const VTableDef* definition = fStructure.TableDef(table);
    const TableSchema* schema = Schema(table);
    int32_t position = 0;
    RecordBuffer* record = nullptr;
    if (image == nullptr || size <= 0 || ReadRecordImage(definition, image, size, &position, false, &record) != 0
        || record == nullptr || position != size || !FitsDefinition(definition, record)) {
        ReleaseRecordBuffer(definition, record);
        return kStoreErrBadImage;
    }
    const int16_t unique = schema->unique ? CheckUnique(table, recordNumber, record) : int16_t(0);
    if (unique != 0) {
        ReleaseRecordBuffer(definition, record);
        return unique;
    }
    params->Bytes(image, size_t(size));
    std::vector<FieldValue> values(schema->fields.size());
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        GetRecordFieldValue(definition, record, schema->fields[i], &values[i]);
        params->Column(definition->FieldType(schema->fields[i]), values[i]);
    }
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        if (schema->folded[i].empty())
            continue;
        std::string folded;
        FoldInto(values[i].alpha + 1, values[i].alpha[0], &folded);
        params->Bytes(folded.data(), folded.size());
    }
    ReleaseRecordBuffer(definition, record);
    return 0;
}

int16_t PgRecordStore::Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber, bool* locked)
{
    fFigures.erase(table);
    const TableSchema* schema = Schema(table);
    Params params;
    // The key, the image, the columns and folded columns, the lock and a release.
    params.Reserve(2 + 2 * schema->fields.size() + 3);
    params.Text(schema->key);
    int16_t err = BindImage(table, -1, image, size, &params);
    if (err != 0)
        return err;
    // A lock held back for release is let go in the new record's row.
    int32_t releaseFirst = 0;
    int32_t releaseSecond = 0;
    const bool releasing = locked != nullptr && TakeLoneRelease(&releaseFirst, &releaseSecond);
    if (locked != nullptr)
        params.Int4(kRecordLockClass | int32_t(uint16_t(table)));
    if (releasing) {
        params.Int4(releaseFirst);
        params.Int4(releaseSecond);
    }
    Result result = Run(releasing ? schema->insertLockReleaseSql
            : locked != nullptr   ? schema->insertLockSql
                                  : schema->insertSql,
        params);
    if (releasing && (!result.Ok() || result.Rows() != 1))
        HoldRelease(releaseFirst, releaseSecond);   // no row: the release did not run
    if (!result.Ok())
        return result.SqlState() == kCheckViolation ? kStoreErrTableFull : kStoreErrDatabase;
    if (result.Rows() != 1)
        return kStoreErrDatabase;
    *recordNumber = int32_t(result.Integer(0, 0));
    if (locked != nullptr) {
        // A lock taken on a connection lost before the answer was read went with it.
        *locked = !result.IsNull(0, 1) && result.Length(0, 1) == 1 && result.Bytes(0, 1)[0] != 0 && !ConnectionLost();
        if (*locked)
            ++fHeld[HeldLock{ kRecordLockClass | int32_t(uint16_t(table)), *recordNumber, 0, true }];
    }
    return 0;
}

int16_t PgRecordStore::Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size)
{
    fFigures.erase(table);
    const TableSchema* schema = Schema(table);
    Params params;
    int16_t err = BindImage(table, recordNumber, image, size, &params);
    if (err != 0)
        return err;
    params.Int4(recordNumber);
    Result result = Run(schema->updateSql, params);
    if (!result.Ok())
        return kStoreErrDatabase;
    return result.ChangedRows() == 1 ? 0 : kStoreErrNoRecord;
}

int16_t PgRecordStore::Remove(int16_t table, int32_t recordNumber)
{
    fFigures.erase(table);
    const TableSchema* schema = Schema(table);
    Params params;
    params.Int4(recordNumber);
    params.Text(schema->key);
    // The number goes back among the table's free ones with the record.
    Result result = Run("WITH gone AS (DELETE FROM " + schema->name + " WHERE " + fRecordColumn + " = $1 RETURNING "
            + fRecordColumn + ") INSERT INTO " + Quote(kFreeTable) + " (table_name, number) SELECT $2, "
            + fRecordColumn + " FROM gone",
        params);
    if (!result.Ok())
        return kStoreErrDatabase;
    return result.ChangedRows() == 1 ? 0 : kStoreErrNoRecord;
}

int16_t PgRecordStore::End(int16_t err)
{
    fInTransaction = false;
    if (err == 0 && Exec("COMMIT") == 0)
        return 0;
    // The error that ended the transaction is reported, not the rollback's.
    (void)Exec("ROLLBACK");
    return err != 0 ? err : kStoreErrDatabase;
}

template <typename Change> int16_t PgRecordStore::Single(int16_t table, Change change)
{
    if (!Schema(table)->unique || TransactionStatus() != PQTRANS_IDLE)
        return change();
    int16_t err = Begin();
    if (err != 0)
        return err;
    Params lock;
    lock.Int4(kUniqueLockClass);
    lock.Int4(table);
    if (!Run("SELECT pg_advisory_xact_lock($1, $2)", lock).Ok())
        return End(kStoreErrDatabase);
    return End(change());
}

int16_t PgRecordStore::CreateRecord(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber)
{
    if (Schema(table) == nullptr || recordNumber == nullptr)
        return kStoreErrNoTable;
    int32_t number = 0;
    const int16_t err = Single(table, [&] { return Insert(table, image, size, &number); });
    if (err == 0)
        *recordNumber = number;
    return err;
}

// The new record's lock is tried by the statement that inserts it. Where
// the insertion runs in a transaction of its own (a table with a unique
// field) and that transaction does not commit, the lock is let go again:
// an advisory lock outlives the transaction that took it.
int16_t PgRecordStore::CreateRecordAndLock(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber,
    bool* locked)
{
    if (Schema(table) == nullptr || recordNumber == nullptr || locked == nullptr)
        return kStoreErrNoTable;
    int32_t number = 0;
    bool taken = false;
    const int16_t err = Single(table, [&] { return Insert(table, image, size, &number, &taken); });
    if (err != 0 && taken)
        UnlockRecord(table, number);
    if (err != 0)
        return err;
    *recordNumber = number;
    *locked = taken;
    return 0;
}

int16_t PgRecordStore::SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size)
{
    if (Schema(table) == nullptr)
        return kStoreErrNoTable;
    return Single(table, [&] { return Update(table, recordNumber, image, size); });
}

int16_t PgRecordStore::DeleteRecord(int16_t table, int32_t recordNumber)
{
    if (Schema(table) == nullptr)
        return kStoreErrNoTable;
    return Remove(table, recordNumber);
}

int16_t PgRecordStore::ApplyChanges(const std::vector<RecordChange>& changes, std::vector<int32_t>* numbers)
{
    if (numbers == nullptr)
        return kStoreErrDatabase;
    std::set<int16_t> uniqueTables;
    for (const RecordChange& change : changes) {
        if (Schema(change.table) == nullptr)
            return kStoreErrNoTable;
        if (Schema(change.table)->unique)
            uniqueTables.insert(change.table);
    }
    int16_t err = Begin();
    if (err != 0)
        return err;
    for (int16_t table : uniqueTables) {
        Params lock;
        lock.Int4(kUniqueLockClass);
        lock.Int4(table);
        if (!Run("SELECT pg_advisory_xact_lock($1, $2)", lock).Ok())
            return End(kStoreErrDatabase);
    }
    std::vector<int32_t> result;
    for (const RecordChange& change : changes) {
        int32_t number = change.record;
        const int32_t size = int32_t(change.image.size());
        switch (change.kind) {
        case RecordChange::kCreate: err = Insert(change.table, change.image.data(), size, &number); break;
        case RecordChange::kUpdate: err = Update(change.table, change.record, change.image.data(), size); break;
        case RecordChange::kDelete: err = Remove(change.table, change.record); break;
        }
        if (err != 0)
            break;
        result.push_back(number);
    }
    err = End(err);
    if (err == 0)
        *numbers = std::move(result);
    return err;
}

// --- reading ---

// The reading's BEGIN waits for its first statement and goes out with it;
// its COMMIT goes out without waiting for the answer (read before the
// next statement): a reading costs no round trip of its own.
int16_t PgRecordStore::BeginReading()
{
    if (fReadingDepth == 0) {
        fReadingBegun = false;
        // Behind statements sent without waiting (a reading's COMMIT, a
        // lock's release) the connection is idle unless a transaction of
        // the store's is open: their results are not waited for here. A
        // held COMMIT ends the last reading before the new one begins.
        if (fCommitHeld)
            fBeginWaiting = true;
        else if (MayContinue())
            fBeginWaiting = !fInTransaction;
        else
            fBeginWaiting = TransactionStatus() == PQTRANS_IDLE || PQstatus(fConnection) != CONNECTION_OK;
        fFigures.clear();
    }
    ++fReadingDepth;
    return 0;
}

void PgRecordStore::EndReading()
{
    if (fReadingDepth == 0 || --fReadingDepth > 0)
        return;
    fFigures.clear();
    fBeginWaiting = false;
    if (!fReadingBegun)
        return;
    fReadingBegun = false;
    // A reading changed nothing: whether its COMMIT is answered with a
    // commit or a rollback, the next statement starts afresh. It is held
    // back for the next statement (or until the server waits a while).
    fCommitHeld = HoldBack("COMMIT", Params(), true);
}

int16_t PgRecordStore::LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || image == nullptr)
        return kStoreErrNoTable;
    Params params;
    params.Int4(recordNumber);
    Result result = Run(schema->loadSql, params);
    if (!result.Ok())
        return kStoreErrDatabase;
    if (result.Rows() == 0)
        return kStoreErrNoRecord;
    image->assign(result.Bytes(0, 0), result.Bytes(0, 0) + result.Length(0, 0));
    return 0;
}

// One statement reads the record and tries its lock, where a load and a
// lock of their own would be two round trips.
int16_t PgRecordStore::LoadRecordAndLock(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image,
    bool* locked)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || image == nullptr || locked == nullptr)
        return kStoreErrNoTable;
    Params params;
    params.Int4(kRecordLockClass | int32_t(uint16_t(table)));
    params.Int4(recordNumber);
    // A lock held back for release is let go in the record's row.
    int32_t releaseFirst = 0;
    int32_t releaseSecond = 0;
    const bool releasing = TakeLoneRelease(&releaseFirst, &releaseSecond);
    if (releasing) {
        params.Int4(releaseFirst);
        params.Int4(releaseSecond);
    }
    Result result = Run(releasing ? schema->loadLockReleaseSql : schema->loadLockSql, params);
    if (releasing && (!result.Ok() || result.Rows() == 0))
        HoldRelease(releaseFirst, releaseSecond);   // no row: the release did not run
    if (!result.Ok())
        return kStoreErrDatabase;
    if (result.Rows() == 0)
        return kStoreErrNoRecord;
    image->assign(result.Bytes(0, 0), result.Bytes(0, 0) + result.Length(0, 0));
    // A lock taken on a connection lost before the answer was read went with it.
    *locked = !result.IsNull(0, 1) && result.Length(0, 1) == 1 && result.Bytes(0, 1)[0] != 0 && !ConnectionLost();
    if (*locked)
        ++fHeld[HeldLock{ kRecordLockClass | int32_t(uint16_t(table)), recordNumber, 0, true }];
    return 0;
}

// The records are asked for in batches, each in one statement.
int16_t PgRecordStore::LoadRecords(int16_t table, const std::vector<int32_t>& numbers, const RecordVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    std::vector<int32_t> sorted(numbers);
    // A window of a selection in the order of the numbers comes sorted.
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](int32_t a, int32_t b) { return a >= b; }) != sorted.end()) {
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    }
    for (size_t first = 0; first < sorted.size(); first += kMostBatched) {
        const size_t count = std::min(kMostBatched, sorted.size() - first);
        // Numbers that follow each other (a window of a whole selection)
        // are asked for as their range: a range scan of the index, and no
        // array to send and search.
        const bool range = int64_t(sorted[first + count - 1]) - sorted[first] + 1 == int64_t(count);
        Params params;
        if (range) {
            params.Int4(sorted[first]);
            params.Int4(sorted[first + count - 1]);
        } else {
            params.Int4Array(sorted.data() + first, count);
        }
        const std::string& sql = range ? schema->loadRangeSql : schema->loadManySql;
        // A reading asks for the table's figures with its first batch.
        Result result;
        if (WantsFigures(table)) {
            Params key;
            key.Text(schema->key);
            std::vector<Result> both = RunAll({ Statement{ &sql, &params }, Statement{ &schema->figuresSql, &key } });
            KeepFigures(table, *schema, both[1]);
            result = std::move(both[0]);
        } else {
            result = Run(sql, params);
        }
        if (!result.Ok())
            return kStoreErrDatabase;
        for (int row = 0; row < result.Rows(); ++row) {
            const int16_t err = visit(int32_t(result.Integer(row, 0)), result.Bytes(row, 1), result.Length(row, 1));
            if (err != 0)
                return err;
        }
    }
    return 0;
}

void PgRecordStore::KeepFigures(int16_t table, const TableSchema&, const Result& result, int row, int column)
{
    if (!Snapshot() || !result.Ok() || row >= result.Rows() || result.IsNull(row, column + 1))
        return;
    Figures figures;
    figures.counted = !result.IsNull(row, column);
    figures.count = figures.counted ? int32_t(result.Integer(row, column)) : 0;
    figures.range = int32_t(result.Integer(row, column + 1));
    fFigures[table] = figures;
}

std::string PgRecordStore::FiguresColumns(const TableSchema& schema, int key) const
{
    const std::string k = "$" + std::to_string(key);
    const std::string count = schema.countByNumbers
        ? "(SELECT n.next - (SELECT COUNT(*) FROM " + fFreeName + " f WHERE f.table_name = " + k + ") FROM "
            + fNumbersName + " n WHERE n.table_name = " + k + ")"
        : "CASE WHEN " + k + " IS NULL THEN 0 END::bigint";
    return count + ", (" + schema.rangeSql + ")";
}

bool PgRecordStore::ReadFigures(int16_t table, Figures* figures)
{
    auto kept = fFigures.find(table);
    if (kept == fFigures.end()) {
        const TableSchema* schema = Schema(table);
        Params key;
        key.Text(schema->key);
        KeepFigures(table, *schema, Run(schema->figuresSql, key));
        kept = fFigures.find(table);
        if (kept == fFigures.end())
            return false;
    }
    *figures = kept->second;
    return true;
}

int16_t PgRecordStore::CountRecords(int16_t table, int32_t* count)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || count == nullptr)
        return kStoreErrNoTable;
    Figures figures;
    if (Snapshot() && ReadFigures(table, &figures) && figures.counted) {
        *count = figures.count;
        return 0;
    }
    Params key;
    if (schema->countByNumbers)
        key.Text(schema->key);
    Result result = Run(schema->countSql, key);
    if (!result.Ok() || result.Rows() != 1)
        return kStoreErrDatabase;
    *count = int32_t(result.Integer(0, 0));
    return 0;
}

int16_t PgRecordStore::RecordNumbers(int16_t table, std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    return CollectNumbers("SELECT " + fRecordColumn + " FROM " + schema->name + " ORDER BY 1", Params(), numbers);
}

int16_t PgRecordStore::RecordRange(int16_t table, int32_t* range)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || range == nullptr)
        return kStoreErrNoTable;
    Figures figures;
    if (Snapshot() && ReadFigures(table, &figures)) {
        *range = figures.range;
        return 0;
    }
    Result result = Run(schema->rangeSql);
    if (!result.Ok() || result.Rows() != 1)
        return kStoreErrDatabase;
    *range = int32_t(result.Integer(0, 0));
    return 0;
}

int16_t PgRecordStore::FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
    std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    const int32_t at = ColumnOf(*schema, field);
    if (at < 0)
        return kStoreErrNoTable;
    Params params;
    params.Column(fStructure.TableDef(table)->FieldType(field), value);
    return CollectNumbers("SELECT " + fRecordColumn + " FROM " + schema->name + " WHERE "
            + schema->columns[size_t(at)] + " = $1 ORDER BY 1",
        params, numbers);
}

// As on SQLite, the records whose column holds nothing come too (a NaN
// real, a column added after the record was written). An integer column
// is compared with an integer bound, so that its index serves.
int16_t PgRecordStore::IndexedCondition(int16_t table, int16_t field, const IndexedSearch& search,
    std::string* columnOut, std::string* conditionOut, Params* paramsOut)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr)
        return kStoreErrNoTable;
    const int32_t at = ColumnOf(*schema, field);
    if (at < 0 || !schema->indexed[size_t(at)])
        return kStoreErrNoIndex;
    const uint8_t type = fStructure.TableDef(table)->FieldType(field);
    const bool text = type == kFieldAlpha;
    if (text && schema->folded[size_t(at)].empty())
        return kStoreErrNoIndex;
    if (!text && (std::isnan(search.number) || search.kind == IndexedSearch::kBeginsWith))
        return kStoreErrNoIndex;
    if (type == kFieldInteger64 && !(std::fabs(search.number) < kExactIntegerLimit))
        return kStoreErrNoIndex;
    const std::string& column = text ? schema->folded[size_t(at)] : schema->columns[size_t(at)];
    Params& params = *paramsOut;
    std::string& condition = *conditionOut;
    *columnOut = column;
    if (text) {
        params.Bytes(search.text.data(), search.text.size());
        switch (search.kind) {
        case IndexedSearch::kEqual: condition = column + " = $1"; break;
        case IndexedSearch::kLess: condition = column + " < $1"; break;
        case IndexedSearch::kLessOrEqual: condition = column + " <= $1"; break;
        case IndexedSearch::kGreater: condition = column + " > $1"; break;
        case IndexedSearch::kGreaterOrEqual: condition = column + " >= $1"; break;
        case IndexedSearch::kBeginsWith: {
            // The range ends before the prefix with its last byte below
            // 0xFF raised by one; all 0xFF: no end.
            std::string end = search.text;
            while (!end.empty() && uint8_t(end.back()) == 0xFF)
                end.pop_back();
            condition = column + " >= $1";
            if (!end.empty()) {
                end.back() = char(uint8_t(end.back()) + 1);
                params.Bytes(end.data(), end.size());
                condition += " AND " + column + " < $2";
            }
            break;
        }
        }
    } else if (type == kFieldReal) {
        params.Float8(search.number);
        const char* op = search.kind == IndexedSearch::kEqual ? " = "
            : search.kind == IndexedSearch::kLess             ? " < "
            : search.kind == IndexedSearch::kLessOrEqual      ? " <= "
            : search.kind == IndexedSearch::kGreater          ? " > "
                                                              : " >= ";
        condition = column + op + "$1";
    } else {
        // The bound made an integer with the same answer: x < 2.5 is
        // x < 3, x <= 2.5 is x <= 2; an equality with a fraction finds none.
        const double limit = 4611686018427387904.0;   // 2^62: past every column's values
        const double n = std::clamp(search.number, -limit, limit);
        int64_t bound = 0;
        switch (search.kind) {
        case IndexedSearch::kEqual:
            if (n != std::floor(n))
                condition = "false";
            bound = int64_t(n);
            if (condition.empty())
                condition = column + " = $1";
            break;
        case IndexedSearch::kLess: bound = int64_t(std::ceil(n)); condition = column + " < $1"; break;
        case IndexedSearch::kLessOrEqual: bound = int64_t(std::floor(n)); condition = column + " <= $1"; break;
        case IndexedSearch::kGreater: bound = int64_t(std::floor(n)); condition = column + " > $1"; break;
        default: bound = int64_t(std::ceil(n)); condition = column + " >= $1"; break;
        }
        if (condition == "false")
            condition = column + " <> " + column + " AND $1 = $1";
        params.Int8(bound);
    }
    return 0;
}

int16_t PgRecordStore::FindIndexedRecords(int16_t table, int16_t field, const IndexedSearch& search,
    std::vector<int32_t>* numbers)
{
    if (numbers == nullptr)
        return kStoreErrNoTable;
    std::string column;
    std::string condition;
    Params params;
    const int16_t err = IndexedCondition(table, field, search, &column, &condition, &params);
    if (err != 0)
        return err;
    return CollectNumbers("SELECT " + fRecordColumn + " FROM " + Schema(table)->name + " WHERE (" + condition + ") OR "
            + column + " IS NULL ORDER BY 1",
        params, numbers);
}

// One statement: each record found says whether its column held nothing.
int16_t PgRecordStore::FindIndexedRecordsSplit(int16_t table, int16_t field, const IndexedSearch& search,
    std::vector<int32_t>* matching, std::vector<int32_t>* unsure)
{
    if (matching == nullptr || unsure == nullptr)
        return kStoreErrNoTable;
    std::string column;
    std::string condition;
    Params params;
    const int16_t err = IndexedCondition(table, field, search, &column, &condition, &params);
    if (err != 0)
        return err;
    const TableSchema& schema = *Schema(table);
    const std::string sql = "SELECT " + fRecordColumn + ", " + column + " IS NULL FROM " + schema.name + " WHERE ("
        + condition + ") OR " + column + " IS NULL ORDER BY 1";
    // A reading asks for the table's figures (the query's count and range)
    // with the search, as a statement of its own in the same pipeline:
    // cheaper for PostgreSQL than one more row of the search's own
    // statement, which would have to sort the two together.
    Result result;
    if (WantsFigures(table)) {
        Params key;
        key.Text(schema.key);
        std::vector<Result> both = RunAll({ Statement{ &sql, &params }, Statement{ &schema.figuresSql, &key } });
        KeepFigures(table, schema, both[1]);
        result = std::move(both[0]);
    } else {
        result = Run(sql, params);
    }
    if (!result.Ok())
        return kStoreErrDatabase;
    matching->clear();
    unsure->clear();
    for (int row = 0; row < result.Rows(); ++row) {
        const bool empty = result.Length(row, 1) == 1 && result.Bytes(row, 1)[0] != 0;
        (empty ? unsure : matching)->push_back(int32_t(result.Integer(row, 0)));
    }
    return 0;
}

int16_t PgRecordStore::ForEachRecord(int16_t table, const RecordVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    Result result = Run("SELECT " + fRecordColumn + ", " + fImageColumn + " FROM " + schema->name
        + " ORDER BY 1");
    if (!result.Ok())
        return kStoreErrDatabase;
    for (int row = 0; row < result.Rows(); ++row) {
        const int16_t err = visit(int32_t(result.Integer(row, 0)), result.Bytes(row, 1), result.Length(row, 1));
        if (err != 0)
            return err;
    }
    return 0;
}

int16_t PgRecordStore::ForEachFieldValue(int16_t table, int16_t field, const FieldValueVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    const int32_t at = ColumnOf(*schema, field);
    if (at < 0)
        return kStoreErrNoTable;
    const std::string& column = schema->columns[size_t(at)];
    Result result = Run("SELECT " + fRecordColumn + ", " + column + ", CASE WHEN " + column + " IS NULL THEN "
        + fImageColumn + " END FROM " + schema->name + " ORDER BY 1");
    if (!result.Ok())
        return kStoreErrDatabase;
    const uint8_t type = fStructure.TableDef(table)->FieldType(field);
    for (int row = 0; row < result.Rows(); ++row) {
        StoredFieldValue value;
        if (result.IsNull(row, 1)) {
            value.image = result.Bytes(row, 2);
            value.imageSize = result.Length(row, 2);
        } else if (type == kFieldAlpha) {
            value.text = result.Bytes(row, 1);
            value.textSize = result.Length(row, 1);
        } else if (type == kFieldReal) {
            value.number = result.Float(row, 1);
        } else {
            value.number = double(result.Integer(row, 1));
        }
        const int16_t err = visit(int32_t(result.Integer(row, 0)), value);
        if (err != 0)
            return err;
    }
    return 0;
}

// --- the locks shared with other servers ---

bool PgRecordStore::TryLockRecord(int16_t table, int32_t record)
{
    Params params;
    params.Int4(kRecordLockClass | int32_t(uint16_t(table)));
    params.Int4(record);
    if (!Flag("SELECT pg_try_advisory_lock($1, $2)", params) || ConnectionLost())
        return false;
    ++fHeld[HeldLock{ kRecordLockClass | int32_t(uint16_t(table)), record, 0, true }];
    return true;
}

// The release is held back for the next statement, or sent before the
// server waits, without waiting for its answer: nothing follows from it here.
void PgRecordStore::UnlockRecord(int16_t table, int32_t record)
{
    auto held = fHeld.find(HeldLock{ kRecordLockClass | int32_t(uint16_t(table)), record, 0, true });
    if (held != fHeld.end() && --held->second <= 0)
        fHeld.erase(held);
    HoldRelease(kRecordLockClass | int32_t(uint16_t(table)), record);
}

// Held elsewhere when this server cannot take it (taken, it is let go at once).
bool PgRecordStore::RecordLockedElsewhere(int16_t table, int32_t record)
{
    Params params;
    params.Int4(kRecordLockClass | int32_t(uint16_t(table)));
    params.Int4(record);
    return Flag("SELECT CASE WHEN pg_try_advisory_lock($1, $2) THEN NOT pg_advisory_unlock($1, $2) ELSE true END",
        params);
}

bool PgRecordStore::TrySemaphore(const std::string& name)
{
    Params params;
    params.Int8(int64_t(FnvHash(name)));
    if (!Flag("SELECT pg_try_advisory_lock($1)", params) || ConnectionLost())
        return false;
    ++fHeld[HeldLock{ 0, 0, int64_t(FnvHash(name)), false }];
    return true;
}

// The release is waited for: a semaphore its holder cleared is free
// through every other server once the clear is answered.
void PgRecordStore::ReleaseSemaphore(const std::string& name)
{
    auto held = fHeld.find(HeldLock{ 0, 0, int64_t(FnvHash(name)), false });
    if (held != fHeld.end() && --held->second <= 0)
        fHeld.erase(held);
    Params params;
    params.Int8(int64_t(FnvHash(name)));
    (void)Run("SELECT pg_advisory_unlock($1)", params);   // a lost connection drops the lock with it
}

bool PgRecordStore::SemaphoreHeldElsewhere(const std::string& name)
{
    Params params;
    params.Int8(int64_t(FnvHash(name)));
    return Flag("SELECT CASE WHEN pg_try_advisory_lock($1) THEN NOT pg_advisory_unlock($1) ELSE true END", params);
}

} // namespace

bool IsPostgresLocation(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

namespace {

// The connection's parameters as a conninfo string for the database's
// tools; the password is left out (they take it where the server took it:
// PGPASSWORD or a .pgpass file), so that it never shows in a command line.
std::string ToolConnectionString(PGconn* connection)
{
    std::string text;
    PQconninfoOption* options = PQconninfo(connection);
    if (options == nullptr)
        return text;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr || option->val[0] == '\0' || std::strcmp(option->keyword, "password") == 0)
            continue;
        std::string value;
        for (const char* c = option->val; *c != '\0'; ++c) {
            if (*c == '\'' || *c == '\\')
                value += '\\';
            value += *c;
        }
        text += std::string(text.empty() ? "" : " ") + option->keyword + "='" + value + "'";
    }
    PQconninfoFree(options);
    return text;
}

bool Succeeded(PGconn* connection, const char* sql)
{
    PGresult* result = PQexec(connection, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return ok;
}

// Runs the program with the arguments, without a shell; true when it exits 0.
bool RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int16_t PgRecordStore::WriteBackup(const std::string& path)
{
    const std::string connectionString = ToolConnectionString(fConnection);
    if (connectionString.empty())
        return kStoreErrDatabase;
    PGconn* holder = PQconnectdb(connectionString.c_str());
    bool ok = holder != nullptr && PQstatus(holder) == CONNECTION_OK
        && Succeeded(holder, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    std::string snapshot;
    if (ok) {
        PGresult* result = PQexec(holder, "SELECT pg_export_snapshot()");
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            snapshot = PQgetvalue(result, 0, 0);
        PQclear(result);
        ok = !snapshot.empty();
    }
    if (ok)
        ok = RunTool({"pg_dump", "--no-password", "--format=custom", "--snapshot=" + snapshot, "--file=" + path,
            "--dbname=" + connectionString});
    if (holder != nullptr)
        (void)Succeeded(holder, "COMMIT");   // a read-only transaction: nothing to keep
    PQfinish(holder);
    if (!ok) {
        (void)std::remove(path.c_str());   // a copy that is not there is fine
        return kStoreErrDatabase;
    }
    return 0;
}

int16_t OpenPgRecordStore(const std::string& url, const VStructure& structure, std::unique_ptr<RecordStore>* store,
    std::string* errorText)
{
    std::string ignored;
    if (errorText == nullptr)
        errorText = &ignored;
    if (store == nullptr || !IsPostgresLocation(url)) {
        *errorText = "not a postgresql:// URL";
        return kStoreErrDatabase;
    }
    // libpq's own reading of the URL: a password in it is refused, so that
    // it never shows in the process list or a shell's history.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &parseError);
    if (options == nullptr) {
        *errorText = parseError != nullptr ? parseError : "the URL does not read";
        PQfreemem(parseError);
        return kStoreErrDatabase;
    }
    bool hasPassword = false;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr)
            hasPassword = true;
    }
    PQconninfoFree(options);
    if (hasPassword) {
        *errorText = "the URL carries a password; give it in PGPASSWORD or a .pgpass file instead";
        return kStoreErrDatabase;
    }
    // A host that does not answer ends the wait after 10 seconds unless
    // the URL says otherwise (its own values come after these).
    const char* keywords[] = { "connect_timeout", "application_name", "dbname", nullptr };
    const char* values[] = { "10", "kqserver", url.c_str(), nullptr };
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        *errorText = connection != nullptr ? PQerrorMessage(connection) : "out of memory";
        while (!errorText->empty() && (errorText->back() == '\n' || errorText->back() == ' '))
            errorText->pop_back();
        PQfinish(connection);
        return kStoreErrDatabase;
    }
    auto opened = std::make_unique<PgRecordStore>(connection, structure);
    const int16_t err = opened->Prepare(errorText);
    if (err != 0)
        return err;
    *store = std::move(opened);
    return 0;
}
