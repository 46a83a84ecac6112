// The record store on PostgreSQL (libpq), for installations whose records
// live in a database server of their own, with its backup, replication and
// tools. Each structure table is a PostgreSQL table named after it (bytes
// outside printable ASCII written as %HH, as the SQLite store names them):
// the record number ("kq_record"), the record image ("kq_image", bytea)
// and one typed column per field of fixed width (alpha as bytea, real as
// double precision, date as yyyymmdd in an integer, the integer kinds as
// integer or bigint), indexed when the field is; an indexed alpha field
// also has a column of its value folded as the queries compare (a-z as
// A-Z), indexed. Every identifier is quoted by libpq, every value is a
// binary parameter of a prepared statement, and every change (or batch of
// changes) is one transaction, committed before the store answers.
//
// Several kqserver processes may serve one database: record numbers come
// from the database (each table's next number and its freed numbers are
// rows of "kq_record_numbers" and "kq_free_numbers", changed in the
// transaction that takes or gives one back), and the record locks and the
// server's semaphores are session-level advisory locks of the store's
// connection (SharedServerLocks), which PostgreSQL releases when the
// connection ends, also when its server dies. A connection found lost is
// made again without any of them: ConnectionLosses counts the losses, and
// whoever held one learns that it holds it no longer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class RecordStore;
class VStructure;

// Whether the store location names a PostgreSQL database (a postgresql://
// or postgres:// URL).
bool IsPostgresLocation(const std::string& location);

// Opens the store on the database the URL names and brings its tables up
// to the structure (missing tables, columns and indexes are added, nothing
// is removed). A URL that carries a password is refused: the password
// comes from PGPASSWORD or a .pgpass file, never the command line. On an
// error *errorText says why (libpq's own message for a failed connection).
// The structure must outlive the store.
[[nodiscard]] int16_t OpenPgRecordStore(const std::string& url, const VStructure& structure,
    std::unique_ptr<RecordStore>* store, std::string* errorText);
