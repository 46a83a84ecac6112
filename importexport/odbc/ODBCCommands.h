// The language's ODBC commands: connect to a data source, run a statement
// whose result columns go to variables, arrays or the fields of one table
// (each row loaded then a new record, the loaded records the selection),
// and whose parameters are variables and fields (bound by the bind
// command, or named in the statement text; an array sends one row per
// element, a field one per record of its table's selection, each row one
// execution; a variable bound for output takes what the driver gives back),
// load its rows, ask for the end of the result, cancel the loading, read
// the last error, disconnect; and move a whole table of records to a
// table of the data source and back. Each language process has at most one
// ODBC context (its connection, its statement, its bound targets and its
// last error), made by its first ODBC command and deleted by disconnect,
// the end of its process or the end of the program. One thread: processes
// are fibers, and a driver still executing yields between its tries.
#pragma once

#include "importexport/odbc/ODBCSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int16_t kCommandSQLConnect = 817;
constexpr int16_t kCommandSQLSetOption = 818;
constexpr int16_t kCommandSQLGetOption = 819;
constexpr int16_t kCommandSQLExecute = 820;
constexpr int16_t kCommandSQLEndOfResult = 821;
constexpr int16_t kCommandSQLLoadRows = 822;
constexpr int16_t kCommandSQLBindParameter = 823;
constexpr int16_t kCommandSQLCancelLoad = 824;
constexpr int16_t kCommandSQLLastError = 825;
constexpr int16_t kCommandSQLDisconnect = 872;
constexpr int16_t kCommandImportThroughSQL = 880;
constexpr int16_t kCommandExportThroughSQL = 881;

// Error codes of the context.
constexpr int16_t kODBCErrDriver = 9900;
constexpr int16_t kODBCErrAllocation = 9901;
constexpr int16_t kODBCErrNotConnected = 9902;
constexpr int16_t kODBCErrOptionWhilePending = 9903;
constexpr int16_t kODBCErrBadOption = 9904;
constexpr int16_t kODBCErrBadTarget = 9905;
constexpr int16_t kODBCErrResultPending = 9906;
constexpr int16_t kODBCErrNoResult = 9907;
constexpr int16_t kODBCErrRowCounts = 9908;
constexpr int16_t kODBCErrOtherTable = 9910;
constexpr int16_t kODBCErrVariableAfterFields = 9911;
constexpr int16_t kODBCErrBadReference = 9912;
constexpr int16_t kODBCErrNoRows = 9913;

// A statement text with its references ("<<" name ">>" outside quoted
// literals) made parameter markers, and the names in text order. A text
// that starts with "<<", or a "<<" without a ">>" after it, stays as it is.
struct ParsedStatement {
    std::string text;
    std::vector<std::string> references;
};
ParsedStatement ParseStatement(const std::string& source);
// The seconds since midnight of a time a driver gives as text ("13:45:30",
// perhaps with a fraction, or after a day and a blank); 0 for a text that
// holds no time.
int32_t ODBCTimeSeconds(const std::string& text);

// The ODBC import and export dialogs, which belong to the program's
// windows above: Import through SQL and Export through SQL asked for with
// their dialog (a last argument *) hand the user the remote table's
// columns, each paired with a field of the table or with none, before a
// row moves. True when the user accepted; the columns then hold the
// pairing chosen. The null one shows nothing and refuses the run.
struct ODBCPairedColumn {
    std::string name;   // the remote column's name, in the program's characters
    int16_t sqlType = 0;
    int32_t size = 0;
    int16_t field = 0;  // the field of the run's table it is paired with; 0: none
};
struct ODBCDialogRun {
    bool forImport = false;
    int16_t table = 0;
    std::string remoteTable;
    // The connection in use: "DSN=" the data source ";" and "UID=" the
    // user ";", each part only when known.
    std::string connection;
    // Export: the records that go.
    int32_t records = 0;
    std::vector<ODBCPairedColumn> columns;
    // The data source's tables, in the program's characters; the dialog
    // offers them, and a table chosen replaces the remote table and its
    // columns (unpaired) through describe, which answers false, changing
    // nothing, when the data source cannot describe it.
    std::vector<std::string> tables;
    std::function<bool(const std::string& table, std::vector<ODBCPairedColumn>* columns)> describe;
    // Another data source chosen (by the name the driver manager gives
    // it): the transfer connects to it, and the
    // connection, the tables and the remote table's columns (unpaired, none
    // when it has no such table) are its; false, changing nothing, when it
    // does not connect (reported).
    std::function<bool(const std::string& dataSource)> reconnect;
};
// The dialog's pairing as settings of the stream of a transfer through a
// data source: the run's table, the remote table, and one column per
// remote column, bound to its field or unbound with its own name.
ODBC_IE_Settings StoredPairingOf(const ODBCDialogRun& run);
// Stored settings given to the dialog's run: without a remote table, the
// one they name among the data source's tables is described first; then
// each remote column in order takes the field of its entry (a field of the
// run's table) or none, for as long as both remain.
void ApplyStoredPairing(const ODBC_IE_Settings& stored, ODBCDialogRun* run);

class ODBC_DialogDelegate {
public:
    virtual ~ODBC_DialogDelegate() = default;
    virtual bool RunODBCDialog(ODBCDialogRun& run) = 0;
};
class NullODBC_DialogDelegate final : public ODBC_DialogDelegate {
public:
    bool RunODBCDialog(ODBCDialogRun&) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetODBCDialogDelegate(ODBC_DialogDelegate& delegate);
void ResetODBCDialogDelegate();

void RegisterODBCCommands();
void UnregisterODBCCommands();
// Deletes every process's context (disconnecting them).
void ReleaseODBCContexts();
// Deletes the context of a process that ends (disconnecting it); nothing
// for a process without one.
void ReleaseODBCContextOf(int16_t process);
