#include "server/SqliteRecordStore.h"

#include "server/RecordStore.h"
#include "server/StoreValues.h"

#include "protocol/RecordBuffer.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <vector>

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
constexpr const char* kFoldFunction = "kq_fold";
// Integers of at most this magnitude convert to double and back exactly.
constexpr double kExactIntegerLimit = 9007199254740992.0;   // 2^53

// kq_fold(blob): the folded bytes, for filling a folded column in SQL.
void FoldFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_value_blob(arguments[0]));
    std::string folded;
    FoldInto(bytes, sqlite3_value_bytes(arguments[0]), &folded);
    sqlite3_result_blob(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// A field's value as its column holds it: alpha texts as their bytes, dates
// as yyyymmdd, numbers as numbers; a type without a column binds nothing
// (NULL).
void BindColumnValue(sqlite3_stmt* statement, int parameter, uint8_t type, const FieldValue& value)
{
    switch (type) {
    case kFieldAlpha:
        sqlite3_bind_blob(statement, parameter, value.alpha + 1, value.alpha[0], SQLITE_TRANSIENT);
        break;
    case kFieldReal:
        sqlite3_bind_double(statement, parameter, value.real);
        break;
    case kFieldDate:
        sqlite3_bind_int64(statement, parameter,
            int64_t(value.date[2]) * 10000 + int64_t(value.date[1]) * 100 + value.date[0]);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        sqlite3_bind_int(statement, parameter, value.word);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        sqlite3_bind_int(statement, parameter, value.longValue);
        break;
    case kFieldInteger64:
        sqlite3_bind_int64(statement, parameter, value.integer64);
        break;
    default:
        sqlite3_bind_null(statement, parameter);
        break;
    }
}

const char* ColumnType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: return "BLOB";
    case kFieldReal: return "REAL";
    default: return "INTEGER";
    }
}

// A prepared statement, finalised at the end of its scope.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &fStatement, nullptr) != SQLITE_OK)
            fStatement = nullptr;
    }
    ~Statement() { sqlite3_finalize(fStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return fStatement != nullptr; }
    sqlite3_stmt* Get() const { return fStatement; }

private:
    sqlite3_stmt* fStatement = nullptr;
};

// A statement of the store's cache, reset (and its values unbound) at the
// end of its use so that no read stays open between calls.
class CachedUse {
public:
    explicit CachedUse(sqlite3_stmt* statement) : fStatement(statement) {}
    ~CachedUse()
    {
        if (fStatement != nullptr) {
            sqlite3_reset(fStatement);
            sqlite3_clear_bindings(fStatement);
        }
    }
    CachedUse(const CachedUse&) = delete;
    CachedUse& operator=(const CachedUse&) = delete;

    explicit operator bool() const { return fStatement != nullptr; }
    sqlite3_stmt* Get() const { return fStatement; }

private:
    sqlite3_stmt* fStatement;
};

struct TableSchema {
    std::string name;                 // quoted
    std::vector<int16_t> fields;      // the fields with columns, in order
    std::vector<std::string> columns; // their quoted names
    std::vector<bool> indexed;        // whether each column has an index
    // The folded column of each indexed alpha field (quoted), empty for
    // the other fields: the index the queries' text comparison can use.
    std::vector<std::string> folded;
    // The statements every record change uses, made once.
    std::string insertSql;
    std::string updateSql;
    sqlite3_stmt* insert = nullptr;   // insertSql and updateSql prepared, on first use (the cache owns them)
    sqlite3_stmt* update = nullptr;
    std::string loadSql;   // the image of one record
    sqlite3_stmt* load = nullptr;   // loadSql prepared, on first use (the cache owns it)
    // The start of a search for record numbers ("SELECT <number> FROM
    // <table> WHERE "), and the table's number range, prepared on first use.
    std::string numbersWhere;
    std::string rangeSql;
    sqlite3_stmt* range = nullptr;
    // By column: every record of the table was found holding something
    // there, so an indexed search skips its search for the records holding
    // nothing. It holds for the database file as it stood at the data
    // version found with it (which any change to the file moves on, ours or
    // another writer's), and is forgotten by our own insertions and updates
    // of the table and by a rolled-back transaction all the same.
    std::vector<bool> noneEmpty;
    unsigned int noneEmptyVersion = 0;
};

// The record numbers not in use of a table, as ranges [first, end): kept
// once known so that a new record finds the lowest without a scan. The
// last range is open (it ends at the largest 64-bit value) and starts at
// the highest number in use + 1. While known and no number in use is
// negative, the numbers in use are exactly those between the ranges, so
// that the list of a table's numbers and its number range need no scan.
struct FreeNumbers {
    bool known = false;
    bool negatives = false;   // a record with a negative number was found
    std::map<int64_t, int64_t> ranges;
    int64_t count = -1;   // the table's records, -1 until counted
};

class SqliteRecordStore : public RecordStore {
public:
    // The online backup: the store's pages as one read transaction sees
    // them (those still in the write-ahead log included), copied in one
    // step, so the copy is the database as it stood at one moment, in a
    // single file. A copy that fails is removed.
    int16_t WriteBackup(const std::string& path) override
    {
        sqlite3* copy = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(copy, "main", fDb, "main");
            if (backup == nullptr) {
                rc = sqlite3_errcode(copy);
            } else {
                rc = sqlite3_backup_step(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (rc == SQLITE_DONE)
                    rc = finished;
            }
        }
        // The copy is one file: it keeps no write-ahead log of its own.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(copy);
        if (rc != SQLITE_OK) {
            (void)std::remove(path.c_str());   // a copy that is not there is fine
            return kStoreErrDatabase;
        }
        return 0;
    }
    SqliteRecordStore(sqlite3* db, const VStructure& structure) : fDb(db), fStructure(structure) {}
    ~SqliteRecordStore() override
    {
        for (auto& [sql, statement] : fCache)
            sqlite3_finalize(statement);
        sqlite3_close(fDb);
    }

    int16_t Prepare();

    [[nodiscard]] int16_t CreateRecord(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber) override;
    [[nodiscard]] int16_t SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image,
        int32_t size) override;
    [[nodiscard]] int16_t LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image) override;
    [[nodiscard]] int16_t LoadRecords(int16_t table, const std::vector<int32_t>& numbers,
        const RecordVisitor& visit) override;
    [[nodiscard]] int16_t DeleteRecord(int16_t table, int32_t recordNumber) override;
    [[nodiscard]] int16_t CountRecords(int16_t table, int32_t* count) override;
    [[nodiscard]] int16_t RecordNumbers(int16_t table, std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
        std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindIndexedRecords(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindIndexedRecordsSplit(int16_t table, int16_t field, const IndexedSearch& search,
        std::vector<int32_t>* matching, std::vector<int32_t>* unsure) override;
    [[nodiscard]] int16_t ForEachRecord(int16_t table, const RecordVisitor& visit) override;
    [[nodiscard]] int16_t ForEachFieldValue(int16_t table, int16_t field, const FieldValueVisitor& visit) override;
    [[nodiscard]] int16_t ForEachFieldValues(int16_t table, const std::vector<int16_t>& fields,
        const FieldValuesVisitor& visit) override;
    [[nodiscard]] int16_t BeginReading() override;
    void EndReading() override;
    [[nodiscard]] int16_t RecordRange(int16_t table, int32_t* range) override;
    [[nodiscard]] int16_t ApplyChanges(const std::vector<RecordChange>& changes,
        std::vector<int32_t>* numbers) override;

private:
    // The prepared statement of the SQL text, made on first use and kept;
    // null when SQLite refuses it.
    sqlite3_stmt* Cached(const std::string& sql);
    // The lowest free record number of the table (its free ranges read
    // once), and the bookkeeping of a number taken or given back.
    int16_t LowestFree(int16_t table, int64_t* number);
    void TakeNumber(int16_t table, int64_t number);
    void GiveBackNumber(int16_t table, int64_t number);
    // An indexed search; with unsure, the records whose column holds
    // nothing go there and the others to numbers.
    int16_t FindIndexed(int16_t table, int16_t field, const IndexedSearch& search, std::vector<int32_t>* numbers,
        std::vector<int32_t>* unsure);
    // Runs a statement whose first column is a record number; the numbers.
    int16_t CollectNumbers(sqlite3_stmt* statement, std::vector<int32_t>* numbers);
    // The position of a field among the table's columns, -1 when it has none.
    int32_t ColumnOf(const TableSchema& schema, int16_t field) const;
    // The changes themselves, each run inside a transaction of the caller.
    int16_t Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber);
    int16_t Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size);
    int16_t Remove(int16_t table, int32_t recordNumber);
    // Ends the transaction begun by Begin: commits when err is 0, else
    // rolls back; the error (a failed commit's included).
    int16_t Begin() { return Transaction("BEGIN IMMEDIATE"); }
    int16_t End(int16_t err);
    int16_t Exec(const std::string& sql);
    // A transaction's statement, prepared once (every request's reading
    // begins and ends one).
    int16_t Transaction(const char* sql);
    int16_t BindImage(int16_t table, int64_t record, sqlite3_stmt* statement, const uint8_t* image, int32_t size,
        int first);
    int16_t CheckUnique(int16_t table, int64_t record, const RecordBuffer* buffer);
    const TableSchema* Schema(int16_t table) const
    {
        return fStructure.IsValidTable(table) ? &fTables[size_t(table - 1)] : nullptr;
    }

    sqlite3* fDb;
    const VStructure& fStructure;
    std::vector<TableSchema> fTables;
    std::map<std::string, sqlite3_stmt*> fCache;
    // The transaction statements (Transaction), by their constant text; the cache owns them.
    std::vector<std::pair<const char*, sqlite3_stmt*>> fTransactions;
    std::vector<FreeNumbers> fFree;   // by table - 1
    int32_t fReadingDepth = 0;
    bool fReadingBegun = false;       // BeginReading opened the transaction
};

int16_t SqliteRecordStore::BeginReading()
{
    if (fReadingDepth == 0) {
        fReadingBegun = false;
        if (sqlite3_get_autocommit(fDb) != 0) {
            if (Transaction("BEGIN") != 0)
                return kStoreErrDatabase;
            fReadingBegun = true;
        }
    }
    ++fReadingDepth;
    return 0;
}

void SqliteRecordStore::EndReading()
{
    if (fReadingDepth == 0 || --fReadingDepth > 0 || !fReadingBegun)
        return;
    fReadingBegun = false;
    if (Transaction("COMMIT") != 0)
        // A read-only transaction has nothing to lose: a failed commit is
        // rolled back.
        (void)Transaction("ROLLBACK");
}

sqlite3_stmt* SqliteRecordStore::Cached(const std::string& sql)
{
    auto found = fCache.find(sql);
    if (found != fCache.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(fDb, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    fCache[sql] = statement;
    return statement;
}

int32_t SqliteRecordStore::ColumnOf(const TableSchema& schema, int16_t field) const
{
    auto it = std::find(schema.fields.begin(), schema.fields.end(), field);
    return it == schema.fields.end() ? -1 : int32_t(it - schema.fields.begin());
}

int16_t SqliteRecordStore::CollectNumbers(sqlite3_stmt* statement, std::vector<int32_t>* numbers)
{
    std::vector<int32_t> result;
    // A query's few records are taken without growing the list one by one.
    result.reserve(16);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        result.push_back(sqlite3_column_int(statement, 0));
    if (step != SQLITE_DONE)
        return kStoreErrDatabase;
    *numbers = std::move(result);
    return 0;
}

int16_t SqliteRecordStore::Exec(const std::string& sql)
{
    return sqlite3_exec(fDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::Transaction(const char* sql)
{
    // Every change begins and ends one: the few statements are kept by
    // their text, found without building a string or searching the cache.
    sqlite3_stmt* kept = nullptr;
    for (const auto& [text, statement] : fTransactions) {
        if (std::strcmp(text, sql) == 0) {
            kept = statement;
            break;
        }
    }
    if (kept == nullptr && (kept = Cached(sql)) != nullptr)
        fTransactions.emplace_back(sql, kept);
    CachedUse statement(kept);
    if (!statement)
        return Exec(sql);
    return sqlite3_step(statement.Get()) == SQLITE_DONE ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::Prepare()
{
    if (sqlite3_create_function_v2(fDb, kFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            &FoldFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return kStoreErrDatabase;
    // WAL keeps readers going while a save writes; FULL syncs every commit.
    int16_t err = Exec("PRAGMA journal_mode=WAL");
    if (err == 0)
        err = Exec("PRAGMA synchronous=FULL");
    // Pages read stay in the connection's cache (up to 64 MiB) from one
    // read transaction to the next while nothing changes them, so that a
    // table walked chunk by chunk, or again, is not read from the file
    // each time (the default keeps about 2 MiB).
    if (err == 0)
        err = Exec("PRAGMA cache_size=-65536");
    if (err == 0)
        err = Exec("BEGIN");
    std::set<std::string> tableNames;
    for (int16_t table = 1; table <= fStructure.CountTables() && err == 0; ++table) {
        unsigned char name[32];
        fStructure.TableName(table, name);
        std::string base = EscapedName(PascalToString(name));
        if (base.empty() || base.rfind("sqlite_", 0) == 0 || tableNames.count(Lower(base)) != 0)
            base += "#" + std::to_string(table);
        tableNames.insert(Lower(base));
        TableSchema schema;
        schema.name = QuoteSqlIdentifier(base);

        const VTableDef* definition = fStructure.TableDef(table);
        std::set<std::string> used = {kRecordColumn, kImageColumn};
        std::string sql = "CREATE TABLE IF NOT EXISTS " + schema.name + " (" + QuoteSqlIdentifier(kRecordColumn)
            + " INTEGER PRIMARY KEY, " + QuoteSqlIdentifier(kImageColumn) + " BLOB NOT NULL)";
        err = Exec(sql);
        std::set<std::string> existing;
        {
            Statement info(fDb, "SELECT name FROM pragma_table_info(?)");
            if (!info)
                err = kStoreErrDatabase;
            else {
                sqlite3_bind_text(info.Get(), 1, base.c_str(), int(base.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(info.Get()) == SQLITE_ROW)
                    existing.insert(Lower(reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 0))));
            }
        }
        for (int16_t field = 1; field <= definition->CountFields() && err == 0; ++field) {
            uint8_t type = definition->FieldType(field);
            if (!HasColumn(type))
                continue;
            definition->FieldName(field, name);
            std::string column = EscapedName(PascalToString(name));
            if (column.empty() || used.count(Lower(column)) != 0)
                column += "#" + std::to_string(field);
            used.insert(Lower(column));
            std::string quoted = QuoteSqlIdentifier(column);
            if (existing.count(Lower(column)) == 0)
                err = Exec("ALTER TABLE " + schema.name + " ADD COLUMN " + quoted + " " + ColumnType(type));
            const bool indexed = (definition->FieldOptions(field) & kFieldOptionIndexed) != 0;
            if (err == 0 && indexed)
                err = Exec("CREATE INDEX IF NOT EXISTS " + QuoteSqlIdentifier(base + "." + column) + " ON "
                    + schema.name + " (" + quoted + ")");
            schema.fields.push_back(field);
            schema.columns.push_back(quoted);
            schema.indexed.push_back(indexed);
            schema.folded.emplace_back();
        }
        // The folded columns come after every field's, so that they never
        // take a name a field column would have had.
        for (size_t i = 0; i < schema.fields.size() && err == 0; ++i) {
            const int16_t field = schema.fields[i];
            if (!schema.indexed[i] || definition->FieldType(field) != kFieldAlpha)
                continue;
            definition->FieldName(field, name);
            std::string column = "kq_fold." + EscapedName(PascalToString(name));
            // Piece by piece: g++ 12 warns falsely (-Wrestrict) on a literal
            // added before a temporary string.
            while (used.count(Lower(column)) != 0) {
                column += '#';
                column += std::to_string(field);
            }
            used.insert(Lower(column));
            const std::string quoted = QuoteSqlIdentifier(column);
            if (existing.count(Lower(column)) == 0)
                err = Exec("ALTER TABLE " + schema.name + " ADD COLUMN " + quoted + " BLOB");
            // Records written before the column existed (or by another
            // writer) get their folded value.
            if (err == 0)
                err = Exec("UPDATE " + schema.name + " SET " + quoted + " = " + kFoldFunction + "("
                    + schema.columns[i] + ") WHERE " + quoted + " IS NULL AND " + schema.columns[i] + " IS NOT NULL");
            if (err == 0)
                err = Exec("CREATE INDEX IF NOT EXISTS " + QuoteSqlIdentifier(base + "." + column) + " ON "
                    + schema.name + " (" + quoted + ")");
            schema.folded[i] = quoted;
        }
        const std::string number = QuoteSqlIdentifier(kRecordColumn);
        std::string insert = "INSERT INTO " + schema.name + " (" + number + ", " + QuoteSqlIdentifier(kImageColumn);
        std::string values = ") VALUES (?, ?";
        std::string update = "UPDATE " + schema.name + " SET " + QuoteSqlIdentifier(kImageColumn) + " = ?";
        for (const std::string& column : schema.columns) {
            insert += ", " + column;
            values += ", ?";
            update += ", " + column + " = ?";
        }
        for (const std::string& column : schema.folded) {
            if (column.empty())
                continue;
            insert += ", " + column;
            values += ", ?";
            update += ", " + column + " = ?";
        }
        schema.insertSql = insert + values + ")";
        schema.loadSql = "SELECT " + QuoteSqlIdentifier(kImageColumn) + " FROM " + schema.name + " WHERE "
            + QuoteSqlIdentifier(kRecordColumn) + " = ?";
        schema.updateSql = update + " WHERE " + number + " = ?";
        schema.numbersWhere = "SELECT " + number + " FROM " + schema.name + " WHERE ";
        schema.rangeSql = "SELECT COALESCE(MAX(" + number + ") + 1, 0) FROM " + schema.name;
        fTables.push_back(schema);
    }
    fFree.resize(fTables.size());
    if (err == 0)
        err = Exec("COMMIT");
    else
        // The first error is the one answered; a failed rollback ends with the connection anyway.
        (void)Exec("ROLLBACK");
    return err;
}

// Binds the image (parameter first) and the values of the field columns
// (the parameters after it), read from the image with the table's definition.
namespace {

} // namespace

// Another record of the table (than record; -1 none) holding the record's
// value of an indexed unique field, unless that value is empty:
// kStoreErrDuplicate.
int16_t SqliteRecordStore::CheckUnique(int16_t table, int64_t record, const RecordBuffer* buffer)
{
    const VTableDef* definition = fStructure.TableDef(table);
    const TableSchema* schema = Schema(table);
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        const int16_t field = schema->fields[i];
        if (!schema->indexed[i] || (definition->FieldFlags(field) & kFieldUnique) == 0)
            continue;
        FieldValue value;
        GetRecordFieldValue(definition, const_cast<RecordBuffer*>(buffer), field, &value);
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

int16_t SqliteRecordStore::BindImage(int16_t table, int64_t recordNumber, sqlite3_stmt* statement,
    const uint8_t* image, int32_t size, int first)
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
    const int16_t unique = CheckUnique(table, recordNumber, record);
    if (unique != 0) {
        ReleaseRecordBuffer(definition, record);
        return unique;
    }
    // The caller's image outlives the statement's run: bound without a copy.
    sqlite3_bind_blob(statement, first, image, size, SQLITE_STATIC);
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        int16_t field = schema->fields[i];
        int parameter = int(i) + first + 1;
        FieldValue value;
        GetRecordFieldValue(definition, record, field, &value);
        BindColumnValue(statement, parameter, definition->FieldType(field), value);
    }
    int parameter = int(schema->fields.size()) + first + 1;
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        if (schema->folded[i].empty())
            continue;
        FieldValue value;
        GetRecordFieldValue(definition, record, schema->fields[i], &value);
        std::string folded;
        FoldInto(value.alpha + 1, value.alpha[0], &folded);
        sqlite3_bind_blob(statement, parameter++, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
    }
    ReleaseRecordBuffer(definition, record);
    return 0;
}

// The count of parameters BindImage fills.
int BoundValues(const TableSchema& schema)
{
    int count = 1 + int(schema.fields.size());
    for (const std::string& column : schema.folded)
        count += column.empty() ? 0 : 1;
    return count;
}

int16_t SqliteRecordStore::End(int16_t err)
{
    if (err == 0 && Transaction("COMMIT") == 0)
        return 0;
    // The commit's error is the one answered; a failed rollback ends with the connection anyway.
    (void)Transaction("ROLLBACK");
    // The numbers taken or given back inside the transaction are void, and
    // so is what was found of the columns' values.
    for (FreeNumbers& free : fFree)
        free = FreeNumbers();
    for (TableSchema& schema : fTables)
        schema.noneEmpty.clear();
    return err != 0 ? err : kStoreErrDatabase;
}

int16_t SqliteRecordStore::CreateRecord(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber)
{
    if (Schema(table) == nullptr || recordNumber == nullptr)
        return kStoreErrNoTable;
    int16_t err = Begin();
    if (err != 0)
        return err;
    int32_t number = 0;
    err = End(Insert(table, image, size, &number));
    if (err == 0)
        *recordNumber = number;
    return err;
}

int16_t SqliteRecordStore::SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size)
{
    if (Schema(table) == nullptr)
        return kStoreErrNoTable;
    int16_t err = Begin();
    return err != 0 ? err : End(Update(table, recordNumber, image, size));
}

int16_t SqliteRecordStore::DeleteRecord(int16_t table, int32_t recordNumber)
{
    if (Schema(table) == nullptr)
        return kStoreErrNoTable;
    int16_t err = Begin();
    return err != 0 ? err : End(Remove(table, recordNumber));
}

int16_t SqliteRecordStore::ApplyChanges(const std::vector<RecordChange>& changes, std::vector<int32_t>* numbers)
{
    if (numbers == nullptr)
        return kStoreErrDatabase;
    for (const RecordChange& change : changes) {
        if (Schema(change.table) == nullptr)
            return kStoreErrNoTable;
    }
    int16_t err = Begin();
    if (err != 0)
        return err;
    std::vector<int32_t> result;
    for (const RecordChange& change : changes) {
        int32_t number = change.record;
        const int32_t size = int32_t(change.image.size());
        switch (change.kind) {
        case RecordChange::kCreate:
            err = Insert(change.table, change.image.data(), size, &number);
            break;
        case RecordChange::kUpdate:
            err = Update(change.table, change.record, change.image.data(), size);
            break;
        case RecordChange::kDelete:
            err = Remove(change.table, change.record);
            break;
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

// --- record numbers ---

// The free ranges are read once from the record numbers (ascending) and
// then kept in step by every insertion and deletion; a rolled-back
// transaction drops them (End), so they are read again.
int16_t SqliteRecordStore::LowestFree(int16_t table, int64_t* number)
{
    FreeNumbers& free = fFree[size_t(table - 1)];
    if (!free.known) {
        CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + " FROM " + Schema(table)->name
            + " ORDER BY 1"));
        if (!select)
            return kStoreErrDatabase;
        std::map<int64_t, int64_t> ranges;
        int64_t next = 0;
        bool negatives = false;
        int step;
        while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
            const int64_t used = sqlite3_column_int64(select.Get(), 0);
            if (used < 0) {
                negatives = true;
                continue;
            }
            if (used > next)
                ranges[next] = used;
            next = used + 1;
        }
        if (step != SQLITE_DONE)
            return kStoreErrDatabase;
        ranges[next] = std::numeric_limits<int64_t>::max();
        free.ranges = std::move(ranges);
        free.negatives = negatives;
        free.known = true;
    }
    *number = free.ranges.begin()->first;
    return 0;
}

void SqliteRecordStore::TakeNumber(int16_t table, int64_t number)
{
    FreeNumbers& free = fFree[size_t(table - 1)];
    if (!free.known)
        return;
    auto it = free.ranges.upper_bound(number);
    if (it == free.ranges.begin())
        return;
    --it;
    const int64_t first = it->first;
    const int64_t end = it->second;
    if (number >= end)
        return;
    free.ranges.erase(it);
    if (first < number)
        free.ranges[first] = number;
    if (number + 1 < end)
        free.ranges[number + 1] = end;
}

void SqliteRecordStore::GiveBackNumber(int16_t table, int64_t number)
{
    FreeNumbers& free = fFree[size_t(table - 1)];
    if (!free.known || number < 0)
        return;
    int64_t first = number;
    int64_t end = number + 1;
    auto after = free.ranges.find(end);
    if (after != free.ranges.end()) {
        end = after->second;
        free.ranges.erase(after);
    }
    auto before = free.ranges.lower_bound(number);
    if (before != free.ranges.begin()) {
        --before;
        if (before->second == number) {
            first = before->first;
            free.ranges.erase(before);
        }
    }
    free.ranges[first] = end;
}

// --- changes ---

int16_t SqliteRecordStore::Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber)
{
    // The lowest free number: a deleted record's number is taken again,
    // which keeps the table's record-number range tight.
    int64_t free = 0;
    int16_t err = LowestFree(table, &free);
    if (err != 0)
        return err;
    if (free < 0 || free >= kFirstTransactionRecord)
        return kStoreErrTableFull;
    // The statement is looked up once per table, not by its text per record.
    TableSchema& inserting = fTables[size_t(table - 1)];
    inserting.noneEmpty.clear();
    if (inserting.insert == nullptr)
        inserting.insert = Cached(inserting.insertSql);
    CachedUse insert(inserting.insert);
    if (!insert)
        return kStoreErrDatabase;
    err = BindImage(table, free, insert.Get(), image, size, 2);
    if (err != 0)
        return err;
    sqlite3_bind_int64(insert.Get(), 1, free);
    if (sqlite3_step(insert.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    TakeNumber(table, free);
    if (fFree[size_t(table - 1)].count >= 0)
        ++fFree[size_t(table - 1)].count;
    *recordNumber = int32_t(free);
    return 0;
}

int16_t SqliteRecordStore::Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size)
{
    const TableSchema* schema = Schema(table);
    TableSchema& updating = fTables[size_t(table - 1)];
    updating.noneEmpty.clear();
    if (updating.update == nullptr)
        updating.update = Cached(updating.updateSql);
    CachedUse update(updating.update);
    if (!update)
        return kStoreErrDatabase;
    int16_t err = BindImage(table, recordNumber, update.Get(), image, size, 1);
    if (err != 0)
        return err;
    sqlite3_bind_int(update.Get(), BoundValues(*schema) + 1, recordNumber);
    if (sqlite3_step(update.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    return sqlite3_changes(fDb) == 1 ? 0 : kStoreErrNoRecord;
}

int16_t SqliteRecordStore::Remove(int16_t table, int32_t recordNumber)
{
    const TableSchema* schema = Schema(table);
    CachedUse remove(
        Cached("DELETE FROM " + schema->name + " WHERE " + QuoteSqlIdentifier(kRecordColumn) + " = ?"));
    if (!remove)
        return kStoreErrDatabase;
    sqlite3_bind_int(remove.Get(), 1, recordNumber);
    if (sqlite3_step(remove.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    if (sqlite3_changes(fDb) != 1)
        return kStoreErrNoRecord;
    GiveBackNumber(table, recordNumber);
    if (fFree[size_t(table - 1)].count > 0)
        --fFree[size_t(table - 1)].count;
    return 0;
}

// --- reading ---

int16_t SqliteRecordStore::LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || image == nullptr)
        return kStoreErrNoTable;
    // The statement is looked up once per table, not by its text per record.
    TableSchema& loading = fTables[size_t(table - 1)];
    if (loading.load == nullptr)
        loading.load = Cached(loading.loadSql);
    CachedUse select(loading.load);
    if (!select)
        return kStoreErrDatabase;
    sqlite3_bind_int(select.Get(), 1, recordNumber);
    int step = sqlite3_step(select.Get());
    if (step == SQLITE_DONE)
        return kStoreErrNoRecord;
    if (step != SQLITE_ROW)
        return kStoreErrDatabase;
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.Get(), 0));
    int count = sqlite3_column_bytes(select.Get(), 0);
    image->assign(bytes, bytes + count);
    return 0;
}

// Close numbers are read as runs, each in one pass over its range of
// numbers (the images visited where SQLite holds them); a number far from
// the others is read on its own.
int16_t SqliteRecordStore::LoadRecords(int16_t table, const std::vector<int32_t>& numbers, const RecordVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    // Gaps a run passes over, and the fewest numbers worth a pass.
    constexpr int32_t kMostGap = 8;
    constexpr size_t kShortestRun = 4;
    std::vector<int32_t> sorted(numbers);
    // A window of a selection in the order of the numbers comes sorted.
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](int32_t a, int32_t b) { return a >= b; }) != sorted.end()) {
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    }
    std::vector<uint8_t> image;
    for (size_t first = 0; first < sorted.size();) {
        size_t end = first + 1;
        while (end < sorted.size() && int64_t(sorted[end]) - sorted[end - 1] <= kMostGap)
            ++end;
        if (end - first < kShortestRun) {
            for (; first < end; ++first) {
                int16_t err = LoadRecord(table, sorted[first], &image);
                if (err == kStoreErrNoRecord)
                    continue;
                if (err == 0)
                    err = visit(sorted[first], image.data(), int32_t(image.size()));
                if (err != 0)
                    return err;
            }
            continue;
        }
        CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + ", " + QuoteSqlIdentifier(kImageColumn)
            + " FROM " + schema->name + " WHERE " + QuoteSqlIdentifier(kRecordColumn) + " BETWEEN ?1 AND ?2 ORDER BY 1"));
        if (!select)
            return kStoreErrDatabase;
        sqlite3_bind_int(select.Get(), 1, sorted[first]);
        sqlite3_bind_int(select.Get(), 2, sorted[end - 1]);
        size_t at = first;
        int step;
        while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
            const int32_t record = sqlite3_column_int(select.Get(), 0);
            while (at < end && sorted[at] < record)
                ++at;
            if (at == end || sorted[at] != record)
                continue;
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.Get(), 1));
            const int16_t err = visit(record, bytes, sqlite3_column_bytes(select.Get(), 1));
            if (err != 0)
                return err;
        }
        if (step != SQLITE_DONE)
            return kStoreErrDatabase;
        first = end;
    }
    return 0;
}

int16_t SqliteRecordStore::CountRecords(int16_t table, int32_t* count)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || count == nullptr)
        return kStoreErrNoTable;
    // Counted once, then kept in step by insertions and deletions.
    FreeNumbers& kept = fFree[size_t(table - 1)];
    if (kept.count < 0) {
        CachedUse select(Cached("SELECT COUNT(*) FROM " + schema->name));
        if (!select || sqlite3_step(select.Get()) != SQLITE_ROW)
            return kStoreErrDatabase;
        kept.count = sqlite3_column_int64(select.Get(), 0);
    }
    *count = int32_t(kept.count);
    return 0;
}

int16_t SqliteRecordStore::RecordNumbers(int16_t table, std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    // The numbers between the free ranges, ascending.
    int64_t lowest = 0;
    const FreeNumbers& free = fFree[size_t(table - 1)];
    if (LowestFree(table, &lowest) == 0 && !free.negatives) {
        std::vector<int32_t> used;
        if (free.count >= 0)
            used.reserve(size_t(free.count));
        int64_t next = 0;
        for (const auto& [first, end] : free.ranges) {
            for (int64_t number = next; number < first; ++number)
                used.push_back(int32_t(number));
            next = end;
        }
        *numbers = std::move(used);
        return 0;
    }
    CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + " FROM " + schema->name + " ORDER BY 1"));
    if (!select)
        return kStoreErrDatabase;
    return CollectNumbers(select.Get(), numbers);
}

// The search binds the value as BindImage stores it in the field's column.
int16_t SqliteRecordStore::FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
    std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    const int32_t at = ColumnOf(*schema, field);
    if (at < 0)
        return kStoreErrNoTable;
    CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + " FROM " + schema->name + " WHERE "
        + schema->columns[size_t(at)] + " = ? ORDER BY 1"));
    if (!select)
        return kStoreErrDatabase;
    BindColumnValue(select.Get(), 1, fStructure.TableDef(table)->FieldType(field), value);
    return CollectNumbers(select.Get(), numbers);
}

// The search runs on the field's column (numbers) or its folded column
// (alpha), and keeps the records whose column holds nothing: a real NaN is
// stored as NULL and compares equal to everything in the queries, and a
// column added after a record was written holds NULL for it.
int16_t SqliteRecordStore::FindIndexedRecords(int16_t table, int16_t field, const IndexedSearch& search,
    std::vector<int32_t>* numbers)
{
    if (numbers == nullptr)
        return kStoreErrNoTable;
    return FindIndexed(table, field, search, numbers, nullptr);
}

int16_t SqliteRecordStore::FindIndexedRecordsSplit(int16_t table, int16_t field, const IndexedSearch& search,
    std::vector<int32_t>* matching, std::vector<int32_t>* unsure)
{
    if (matching == nullptr || unsure == nullptr)
        return kStoreErrNoTable;
    return FindIndexed(table, field, search, matching, unsure);
}

int16_t SqliteRecordStore::FindIndexed(int16_t table, int16_t field, const IndexedSearch& search,
    std::vector<int32_t>* numbers, std::vector<int32_t>* unsure)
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
    // Beyond 2^53 the queries' doubles no longer tell integers apart.
    if (type == kFieldInteger64 && !(std::fabs(search.number) < kExactIntegerLimit))
        return kStoreErrNoIndex;
    const std::string& column = text ? schema->folded[size_t(at)] : schema->columns[size_t(at)];

    // A prefix's range ends before the prefix with its last byte below 0xFF
    // raised by one (the bytes after it dropped); all 0xFF: no end.
    std::string prefixEnd;
    bool bounded = false;
    if (search.kind == IndexedSearch::kBeginsWith) {
        prefixEnd = search.text;
        while (!prefixEnd.empty() && uint8_t(prefixEnd.back()) == 0xFF)
            prefixEnd.pop_back();
        if (!prefixEnd.empty()) {
            prefixEnd.back() = char(uint8_t(prefixEnd.back()) + 1);
            bounded = true;
        }
    }
    std::string condition;
    switch (search.kind) {
    case IndexedSearch::kEqual: condition = column + " = ?1"; break;
    case IndexedSearch::kLess: condition = column + " < ?1"; break;
    case IndexedSearch::kLessOrEqual: condition = column + " <= ?1"; break;
    case IndexedSearch::kGreater: condition = column + " > ?1"; break;
    case IndexedSearch::kGreaterOrEqual: condition = column + " >= ?1"; break;
    case IndexedSearch::kBeginsWith:
        condition = column + " >= ?1" + (bounded ? " AND " + column + " < ?2" : std::string());
        break;
    }
    // Two index searches, each without a sort of SQLite's: the condition's
    // records, and those whose column holds nothing. An equality's records
    // come in the index's order, which is the records' own; the others are
    // put in order here.
    std::vector<int32_t> matching;
    {
        CachedUse select(Cached(schema->numbersWhere + condition));
        if (!select)
            return kStoreErrDatabase;
        if (text) {
            // Blobs compare bytewise, as the queries compare folded texts.
            sqlite3_bind_blob(select.Get(), 1, search.text.data(), int(search.text.size()), SQLITE_TRANSIENT);
            if (bounded)
                sqlite3_bind_blob(select.Get(), 2, prefixEnd.data(), int(prefixEnd.size()), SQLITE_TRANSIENT);
        } else {
            // SQLite compares an integer column with a double exactly.
            sqlite3_bind_double(select.Get(), 1, search.number);
        }
        const int16_t err = CollectNumbers(select.Get(), &matching);
        if (err != 0)
            return err;
    }
    std::vector<int32_t> empty;
    // The file's data version as the search above read it: where it is
    // the one the column was found full at, no record has been written since.
    TableSchema& searched = fTables[size_t(table - 1)];
    unsigned int version = 0;
    const bool versioned = sqlite3_file_control(fDb, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
    if (!versioned || searched.noneEmpty.size() != schema->columns.size() || searched.noneEmptyVersion != version) {
        searched.noneEmpty.assign(schema->columns.size(), false);
        searched.noneEmptyVersion = version;
    }
    if (!searched.noneEmpty[size_t(at)]) {
        CachedUse select(Cached(schema->numbersWhere + column + " IS NULL"));
        if (!select)
            return kStoreErrDatabase;
        const int16_t err = CollectNumbers(select.Get(), &empty);
        if (err != 0)
            return err;
        searched.noneEmpty[size_t(at)] = versioned && empty.empty();
    }
    for (std::vector<int32_t>* found : { &matching, &empty }) {
        if (!std::is_sorted(found->begin(), found->end()))
            std::sort(found->begin(), found->end());
    }
    if (unsure != nullptr) {
        *numbers = std::move(matching);
        *unsure = std::move(empty);
        return 0;
    }
    // A record whose column holds nothing never meets the condition: the two are apart.
    numbers->clear();
    numbers->reserve(matching.size() + empty.size());
    std::merge(matching.begin(), matching.end(), empty.begin(), empty.end(), std::back_inserter(*numbers));
    return 0;
}

int16_t SqliteRecordStore::ForEachRecord(int16_t table, const RecordVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + ", " + QuoteSqlIdentifier(kImageColumn)
        + " FROM " + schema->name + " ORDER BY 1"));
    if (!select)
        return kStoreErrDatabase;
    int step;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.Get(), 1));
        const int16_t err = visit(sqlite3_column_int(select.Get(), 0), bytes, sqlite3_column_bytes(select.Get(), 1));
        if (err != 0)
            return err;
    }
    return step == SQLITE_DONE ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::ForEachFieldValue(int16_t table, int16_t field, const FieldValueVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit)
        return kStoreErrNoTable;
    const int32_t at = ColumnOf(*schema, field);
    if (at < 0)
        return kStoreErrNoTable;
    const std::string& column = schema->columns[size_t(at)];
    // The pass reads the number and the column alone; a record whose
    // column holds nothing (one saved before the column was made) is read
    // from its image, fetched by its number.
    CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + ", " + column + " FROM " + schema->name
        + " ORDER BY 1"));
    if (!select)
        return kStoreErrDatabase;
    sqlite3_stmt* imageOf = nullptr;
    const bool text = fStructure.TableDef(table)->FieldType(field) == kFieldAlpha;
    int step;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        StoredFieldValue value;
        sqlite3_stmt* row = select.Get();
        const int type = sqlite3_column_type(row, 1);
        const auto record = int32_t(sqlite3_column_int64(row, 0));
        if (type == SQLITE_NULL) {
            if (imageOf == nullptr)
                imageOf = Cached("SELECT " + QuoteSqlIdentifier(kImageColumn) + " FROM " + schema->name + " WHERE "
                    + QuoteSqlIdentifier(kRecordColumn) + " = ?");
            if (imageOf == nullptr)
                return kStoreErrDatabase;
            CachedUse image(imageOf);
            sqlite3_bind_int64(imageOf, 1, record);
            if (sqlite3_step(imageOf) != SQLITE_ROW)
                return kStoreErrDatabase;
            value.image = static_cast<const uint8_t*>(sqlite3_column_blob(imageOf, 0));
            value.imageSize = sqlite3_column_bytes(imageOf, 0);
            const int16_t err = visit(record, value);
            if (err != 0)
                return err;
            continue;
        }
        if (text) {
            value.text = static_cast<const uint8_t*>(sqlite3_column_blob(row, 1));
            value.textSize = sqlite3_column_bytes(row, 1);
        } else if (type == SQLITE_INTEGER) {
            value.number = double(sqlite3_column_int64(row, 1));
        } else {
            value.number = sqlite3_column_double(row, 1);
        }
        const int16_t err = visit(record, value);
        if (err != 0)
            return err;
    }
    return step == SQLITE_DONE ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::ForEachFieldValues(int16_t table, const std::vector<int16_t>& fields,
    const FieldValuesVisitor& visit)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || !visit || fields.empty())
        return kStoreErrNoTable;
    std::string columns;
    std::vector<bool> text(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const int32_t at = ColumnOf(*schema, fields[i]);
        if (at < 0)
            return kStoreErrNoTable;
        columns += ", " + schema->columns[size_t(at)];
        text[i] = fStructure.TableDef(table)->FieldType(fields[i]) == kFieldAlpha;
    }
    // One pass over the number and the columns, as ForEachFieldValue
    // makes over one: a record with a column that holds nothing comes with
    // its image in that field's place.
    CachedUse select(Cached("SELECT " + QuoteSqlIdentifier(kRecordColumn) + columns + " FROM " + schema->name
        + " ORDER BY 1"));
    if (!select)
        return kStoreErrDatabase;
    sqlite3_stmt* imageOf = nullptr;
    std::vector<StoredFieldValue> values(fields.size());
    int step;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.Get();
        const auto record = int32_t(sqlite3_column_int64(row, 0));
        bool missing = false;
        for (size_t i = 0; i < fields.size(); ++i) {
            const int column = int(i) + 1;
            StoredFieldValue& value = values[i];
            value = StoredFieldValue();
            const int type = sqlite3_column_type(row, column);
            if (type == SQLITE_NULL) {
                missing = true;
            } else if (text[i]) {
                value.text = static_cast<const uint8_t*>(sqlite3_column_blob(row, column));
                value.textSize = sqlite3_column_bytes(row, column);
            } else if (type == SQLITE_INTEGER) {
                value.number = double(sqlite3_column_int64(row, column));
            } else {
                value.number = sqlite3_column_double(row, column);
            }
        }
        if (!missing) {
            const int16_t err = visit(record, values.data());
            if (err != 0)
                return err;
            continue;
        }
        if (imageOf == nullptr)
            imageOf = Cached("SELECT " + QuoteSqlIdentifier(kImageColumn) + " FROM " + schema->name + " WHERE "
                + QuoteSqlIdentifier(kRecordColumn) + " = ?");
        if (imageOf == nullptr)
            return kStoreErrDatabase;
        CachedUse image(imageOf);
        sqlite3_bind_int64(imageOf, 1, record);
        if (sqlite3_step(imageOf) != SQLITE_ROW)
            return kStoreErrDatabase;
        for (size_t i = 0; i < fields.size(); ++i)
            if (sqlite3_column_type(row, int(i) + 1) == SQLITE_NULL) {
                values[i].image = static_cast<const uint8_t*>(sqlite3_column_blob(imageOf, 0));
                values[i].imageSize = sqlite3_column_bytes(imageOf, 0);
            }
        const int16_t err = visit(record, values.data());
        if (err != 0)
            return err;
    }
    return step == SQLITE_DONE ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::RecordRange(int16_t table, int32_t* range)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || range == nullptr)
        return kStoreErrNoTable;
    // The start of the last free range, once the ranges are known.
    int64_t lowest = 0;
    const FreeNumbers& free = fFree[size_t(table - 1)];
    if (LowestFree(table, &lowest) == 0 && !free.negatives && !free.ranges.empty()) {
        *range = int32_t(std::prev(free.ranges.end())->first);
        return 0;
    }
    // The statement is looked up once per table, not by its text per call.
    TableSchema& ranging = fTables[size_t(table - 1)];
    if (ranging.range == nullptr)
        ranging.range = Cached(ranging.rangeSql);
    CachedUse select(ranging.range);
    if (!select || sqlite3_step(select.Get()) != SQLITE_ROW)
        return kStoreErrDatabase;
    *range = int32_t(sqlite3_column_int64(select.Get(), 0));
    return 0;
}

} // namespace

std::string QuoteSqlIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

int16_t OpenSqliteRecordStore(const char* path, const VStructure& structure, std::unique_ptr<RecordStore>* store)
{
    if (path == nullptr || store == nullptr)
        return kStoreErrDatabase;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return kStoreErrDatabase;
    }
    auto result = std::make_unique<SqliteRecordStore>(db, structure);
    int16_t err = result->Prepare();
    if (err != 0)
        return err;
    *store = std::move(result);
    return 0;
}
