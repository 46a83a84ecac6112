// The embedded record store on SQLite: one SQL table per structure table
// (named after it), the record number as the row id, the record image in
// the wire layout, and one column per field of fixed width (alpha, real,
// date, boolean, integer, long integer, time, integer 64) holding its value
// for searching, indexed when the field is; an indexed alpha field also
// has a column of its value folded as the queries compare (a-z as A-Z),
// indexed, filled on opening for records written without it. Statements
// are prepared once and kept; each table's free record numbers are read
// once and then kept in step. The database runs in WAL mode
// with synchronous FULL and every change (or batch of changes) is one
// transaction, so a save that returned survives a crash and a crash never
// leaves half a batch.
// Statements bind every value; table and field names are always quoted as
// identifiers (bytes outside ASCII written as %HH).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class RecordStore;
class VStructure;

// Opens (creating when missing) the database at path and brings its tables
// up to the structure: missing tables, columns and indexes are added,
// nothing is removed. The structure must outlive the store.
[[nodiscard]] int16_t OpenSqliteRecordStore(const char* path, const VStructure& structure,
    std::unique_ptr<RecordStore>* store);

// The quoted SQL identifier of a name given as bytes.
std::string QuoteSqlIdentifier(const std::string& name);
