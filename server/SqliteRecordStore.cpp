#include "server/SqliteRecordStore.h"

#include "server/RecordStore.h"

#include "db/RecordBuffer.h"
#include "structure/FieldTypes.h"
#include "structure/StructureFormat.h"
#include "structure/VStructure.h"
#include "structure/VTableDef.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr const char* kRecordColumn = "kq_record";
constexpr const char* kImageColumn = "kq_image";

std::string PascalToString(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Bytes outside printable ASCII become %HH, so that every identifier is
// valid UTF-8 and two different names never meet.
std::string EscapedName(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '%') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool HasColumn(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: case kFieldReal: case kFieldDate: case kFieldBoolean: case kFieldInteger:
    case kFieldLongInteger: case kFieldTime: case kFieldInteger64:
        return true;
    default:
        return false;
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

struct TableSchema {
    std::string name;                 // quoted
    std::vector<int16_t> fields;      // the fields with columns, in order
    std::vector<std::string> columns; // their quoted names
};

class SqliteRecordStore : public RecordStore {
public:
    SqliteRecordStore(sqlite3* db, const VStructure& structure) : fDb(db), fStructure(structure) {}
    ~SqliteRecordStore() override { sqlite3_close(fDb); }

    int16_t Prepare();

    [[nodiscard]] int16_t CreateRecord(int16_t table, const uint8_t* image, int32_t size,
        int32_t* recordNumber) override;
    [[nodiscard]] int16_t SaveRecord(int16_t table, int32_t recordNumber, const uint8_t* image,
        int32_t size) override;
    [[nodiscard]] int16_t LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image) override;
    [[nodiscard]] int16_t DeleteRecord(int16_t table, int32_t recordNumber) override;
    [[nodiscard]] int16_t CountRecords(int16_t table, int32_t* count) override;
    [[nodiscard]] int16_t RecordNumbers(int16_t table, std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
        std::vector<int32_t>* numbers) override;
    [[nodiscard]] int16_t RecordRange(int16_t table, int32_t* range) override;
    [[nodiscard]] int16_t ApplyChanges(const std::vector<RecordChange>& changes,
        std::vector<int32_t>* numbers) override;

private:
    // The changes themselves, each run inside a transaction of the caller.
    int16_t Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber);
    int16_t Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size);
    int16_t Remove(int16_t table, int32_t recordNumber);
    // Ends the transaction begun by Begin: commits when err is 0, else
    // rolls back; the error (a failed commit's included).
    int16_t Begin() { return Exec("BEGIN IMMEDIATE"); }
    int16_t End(int16_t err);
    int16_t Exec(const std::string& sql);
    int16_t BindImage(int16_t table, sqlite3_stmt* statement, const uint8_t* image, int32_t size, int first);
    const TableSchema* Schema(int16_t table) const
    {
        return fStructure.IsValidTable(table) ? &fTables[size_t(table - 1)] : nullptr;
    }

    sqlite3* fDb;
    const VStructure& fStructure;
    std::vector<TableSchema> fTables;
};

int16_t SqliteRecordStore::Exec(const std::string& sql)
{
    return sqlite3_exec(fDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : kStoreErrDatabase;
}

int16_t SqliteRecordStore::Prepare()
{
    // WAL keeps readers going while a save writes; FULL syncs every commit.
    int16_t err = Exec("PRAGMA journal_mode=WAL");
    if (err == 0)
        err = Exec("PRAGMA synchronous=FULL");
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
            if (err == 0 && (definition->FieldOptions(field) & kFieldOptionIndexed) != 0)
                err = Exec("CREATE INDEX IF NOT EXISTS " + QuoteSqlIdentifier(base + "." + column) + " ON "
                    + schema.name + " (" + quoted + ")");
            schema.fields.push_back(field);
            schema.columns.push_back(quoted);
        }
        fTables.push_back(schema);
    }
    if (err == 0)
        err = Exec("COMMIT");
    else
        (void)Exec("ROLLBACK");
    return err;
}

// Binds the image (parameter first) and the values of the field columns
// (the parameters after it), read from the image with the table's definition.
int16_t SqliteRecordStore::BindImage(int16_t table, sqlite3_stmt* statement, const uint8_t* image, int32_t size,
    int first)
{
    const VTableDef* definition = fStructure.TableDef(table);
    const TableSchema* schema = Schema(table);
    int32_t position = 0;
    RecordBuffer* record = nullptr;
    if (image == nullptr || size <= 0 || ReadRecordImage(definition, image, size, &position, false, &record) != 0
        || record == nullptr || position != size) {
        ReleaseRecordBuffer(definition, record);
        return kStoreErrBadImage;
    }
    sqlite3_bind_blob(statement, first, image, size, SQLITE_TRANSIENT);
    for (size_t i = 0; i < schema->fields.size(); ++i) {
        int16_t field = schema->fields[i];
        int parameter = int(i) + first + 1;
        FieldValue value;
        GetRecordFieldValue(definition, record, field, &value);
        switch (definition->FieldType(field)) {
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
    ReleaseRecordBuffer(definition, record);
    return 0;
}

int16_t SqliteRecordStore::End(int16_t err)
{
    if (err == 0 && Exec("COMMIT") == 0)
        return 0;
    (void)Exec("ROLLBACK");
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

int16_t SqliteRecordStore::Insert(int16_t table, const uint8_t* image, int32_t size, int32_t* recordNumber)
{
    const TableSchema* schema = Schema(table);
    // The lowest free number: 0 when free, else the lowest number after a
    // record whose successor is free. Numbers of deleted records are so
    // taken again, which keeps the table's record-number range tight.
    const std::string number = QuoteSqlIdentifier(kRecordColumn);
    Statement next(fDb, "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM " + schema->name + " WHERE " + number
        + " = 0) THEN 0 ELSE (SELECT MIN(a." + number + ") + 1 FROM " + schema->name + " AS a WHERE NOT EXISTS "
        "(SELECT 1 FROM " + schema->name + " AS b WHERE b." + number + " = a." + number + " + 1)) END");
    if (!next || sqlite3_step(next.Get()) != SQLITE_ROW)
        return kStoreErrDatabase;
    const sqlite3_int64 free = sqlite3_column_int64(next.Get(), 0);
    if (free < 0 || free >= kFirstTransactionRecord)
        return kStoreErrTableFull;

    std::string sql = "INSERT INTO " + schema->name + " (" + number + ", " + QuoteSqlIdentifier(kImageColumn);
    for (const std::string& column : schema->columns)
        sql += ", " + column;
    sql += ") VALUES (?";
    for (size_t i = 0; i <= schema->columns.size(); ++i)
        sql += ", ?";
    sql += ")";
    Statement insert(fDb, sql);
    if (!insert)
        return kStoreErrDatabase;
    int16_t err = BindImage(table, insert.Get(), image, size, 2);
    if (err != 0)
        return err;
    sqlite3_bind_int64(insert.Get(), 1, free);
    if (sqlite3_step(insert.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    *recordNumber = int32_t(free);
    return 0;
}

int16_t SqliteRecordStore::Update(int16_t table, int32_t recordNumber, const uint8_t* image, int32_t size)
{
    const TableSchema* schema = Schema(table);
    std::string sql = "UPDATE " + schema->name + " SET " + QuoteSqlIdentifier(kImageColumn) + " = ?";
    for (size_t i = 0; i < schema->columns.size(); ++i)
        sql += ", " + schema->columns[i] + " = ?";
    sql += " WHERE " + QuoteSqlIdentifier(kRecordColumn) + " = ?";
    Statement update(fDb, sql);
    if (!update)
        return kStoreErrDatabase;
    int16_t err = BindImage(table, update.Get(), image, size, 1);
    if (err != 0)
        return err;
    sqlite3_bind_int(update.Get(), int(schema->columns.size()) + 2, recordNumber);
    if (sqlite3_step(update.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    return sqlite3_changes(fDb) == 1 ? 0 : kStoreErrNoRecord;
}

int16_t SqliteRecordStore::LoadRecord(int16_t table, int32_t recordNumber, std::vector<uint8_t>* image)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || image == nullptr)
        return kStoreErrNoTable;
    Statement select(fDb, "SELECT " + QuoteSqlIdentifier(kImageColumn) + " FROM " + schema->name + " WHERE "
        + QuoteSqlIdentifier(kRecordColumn) + " = ?");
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

int16_t SqliteRecordStore::Remove(int16_t table, int32_t recordNumber)
{
    const TableSchema* schema = Schema(table);
    Statement remove(fDb, "DELETE FROM " + schema->name + " WHERE " + QuoteSqlIdentifier(kRecordColumn) + " = ?");
    if (!remove)
        return kStoreErrDatabase;
    sqlite3_bind_int(remove.Get(), 1, recordNumber);
    if (sqlite3_step(remove.Get()) != SQLITE_DONE)
        return kStoreErrDatabase;
    return sqlite3_changes(fDb) == 1 ? 0 : kStoreErrNoRecord;
}

int16_t SqliteRecordStore::CountRecords(int16_t table, int32_t* count)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || count == nullptr)
        return kStoreErrNoTable;
    Statement select(fDb, "SELECT COUNT(*) FROM " + schema->name);
    if (!select || sqlite3_step(select.Get()) != SQLITE_ROW)
        return kStoreErrDatabase;
    *count = int32_t(sqlite3_column_int64(select.Get(), 0));
    return 0;
}

int16_t SqliteRecordStore::RecordNumbers(int16_t table, std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    Statement select(fDb, "SELECT " + QuoteSqlIdentifier(kRecordColumn) + " FROM " + schema->name + " ORDER BY 1");
    if (!select)
        return kStoreErrDatabase;
    std::vector<int32_t> result;
    int step;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW)
        result.push_back(sqlite3_column_int(select.Get(), 0));
    if (step != SQLITE_DONE)
        return kStoreErrDatabase;
    *numbers = std::move(result);
    return 0;
}

// The search binds the value as BindImage stores it in the field's column.
int16_t SqliteRecordStore::FindRecordsByValue(int16_t table, int16_t field, const FieldValue& value,
    std::vector<int32_t>* numbers)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || numbers == nullptr)
        return kStoreErrNoTable;
    auto it = std::find(schema->fields.begin(), schema->fields.end(), field);
    if (it == schema->fields.end())
        return kStoreErrNoTable;
    const std::string& column = schema->columns[size_t(it - schema->fields.begin())];
    Statement select(fDb, "SELECT " + QuoteSqlIdentifier(kRecordColumn) + " FROM " + schema->name + " WHERE "
        + column + " = ? ORDER BY 1");
    if (!select)
        return kStoreErrDatabase;
    switch (fStructure.TableDef(table)->FieldType(field)) {
    case kFieldAlpha:
        sqlite3_bind_blob(select.Get(), 1, value.alpha + 1, value.alpha[0], SQLITE_TRANSIENT);
        break;
    case kFieldReal:
        sqlite3_bind_double(select.Get(), 1, value.real);
        break;
    case kFieldDate:
        sqlite3_bind_int64(select.Get(), 1,
            int64_t(value.date[2]) * 10000 + int64_t(value.date[1]) * 100 + value.date[0]);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        sqlite3_bind_int(select.Get(), 1, value.word);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        sqlite3_bind_int(select.Get(), 1, value.longValue);
        break;
    default:
        sqlite3_bind_int64(select.Get(), 1, value.integer64);
        break;
    }
    std::vector<int32_t> result;
    int step;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW)
        result.push_back(sqlite3_column_int(select.Get(), 0));
    if (step != SQLITE_DONE)
        return kStoreErrDatabase;
    *numbers = std::move(result);
    return 0;
}

int16_t SqliteRecordStore::RecordRange(int16_t table, int32_t* range)
{
    const TableSchema* schema = Schema(table);
    if (schema == nullptr || range == nullptr)
        return kStoreErrNoTable;
    Statement select(fDb, "SELECT COALESCE(MAX(" + QuoteSqlIdentifier(kRecordColumn) + ") + 1, 0) FROM " + schema->name);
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
