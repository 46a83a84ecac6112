// Runs a database method (the start-up, web connection, web authentication,
// backup start-up and shut-down methods of the open structure) by its kind,
// with value cells for its result and parameters: the method runner the
// backup and the web server call. The method is found as every caller
// finds it (DatabaseMethodId); its call-chain entry names it by its kind.
// Layer: language/runtime.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// The database-method kinds the runner is asked for.
constexpr int16_t kWebConnectionMethodKind = 6;
constexpr int16_t kWebAuthenticationMethodKind = 8;
constexpr int16_t kBackupStartupMethodKind = 9;
constexpr int16_t kBackupShutdownMethodKind = 10;

// Whether the open database has a method of that kind.
bool HasDatabaseMethod(int16_t kind);
// Runs the method with cells ($0, then count parameters; count + 1 value
// cells, which the caller owns and frees). False when the database has no
// such method (nothing runs); otherwise true with *error the language
// error the method left (0: none), the last-error word cleared after.
bool RunDatabaseMethod(int16_t kind, Handle cells, int16_t count, int16_t* error);
// A method with a long result ($0 starts as a long 0) and, when given, one
// long parameter: its result, 0 when the database has no such method.
int32_t RunDatabaseMethodForLong(int16_t kind, const int32_t* parameter);
