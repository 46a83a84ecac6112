// The language's ODBC commands: connect to a data source, run a statement
// whose result columns go to variables and arrays, load its rows, ask for
// the end of the result, read the last error, disconnect. Each language
// process has at most one ODBC context (its connection, its statement, its
// bound targets and its last error), made by its first ODBC command and
// deleted by disconnect or the end of the program. One thread: processes
// are fibers, and a driver still executing yields between its tries.
#pragma once

#include <cstdint>

constexpr int16_t kCommandSQLConnect = 817;
constexpr int16_t kCommandSQLExecute = 820;
constexpr int16_t kCommandSQLEndOfResult = 821;
constexpr int16_t kCommandSQLLoadRows = 822;
constexpr int16_t kCommandSQLLastError = 825;
constexpr int16_t kCommandSQLDisconnect = 872;

// Error codes of the context.
constexpr int16_t kODBCErrDriver = 9900;
constexpr int16_t kODBCErrAllocation = 9901;
constexpr int16_t kODBCErrNotConnected = 9902;
constexpr int16_t kODBCErrBadTarget = 9905;
constexpr int16_t kODBCErrResultPending = 9906;
constexpr int16_t kODBCErrNoResult = 9907;

void RegisterODBCCommands();
void UnregisterODBCCommands();
// Deletes every process's context (disconnecting them).
void ReleaseODBCContexts();
