// The start-up methods of an opened database: the structure's start-up
// method (the project method named by item 10 of string list 100, or with
// compiled code the first entry of the compiled database-method table),
// then the one named in the logged-in user's record. The language runs the
// code through the session's delegate (DatabaseSessionDelegate.h); the null
// one loads and releases the code but runs nothing.
// Layer: db/session.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// Where the structure start-up method's name is kept.
constexpr int16_t kStartupNameList = 100;
constexpr int16_t kStartupNameItem = 10;
// The database's exit method, run when the session closes: the project
// method named by the next item of the same list.
constexpr int16_t kExitNameItem = 11;
// The user record's start-up method name: a Pascal string in the 32-byte
// field at this offset (at most 31 characters).
constexpr int32_t kUserStartupMethodOffset = 52;
constexpr int32_t kUserStartupMethodSize = 32;
// RunStartupMethods's answers.
constexpr int16_t kStartupDone = 1;
constexpr int16_t kStartupUserMethodNamed = 2;

// 2 when the logged-in user is not the designer and has a start-up method
// name (whether or not that method exists); 1 otherwise.
int16_t RunStartupMethods();
// Runs one method of the structure by its id; false when it has no code.
bool RunStartupMethod(int16_t methodId, const unsigned char* name);
// True while a start-up method runs.
bool StartupMethodRunning();
// The method table's entry with that name (ignoring case); 0 when none.
int16_t FindDatabaseMethodId(const unsigned char* name);
// The database method of a kind (1 to 10), as every caller finds it: the
// start-up (kind 1) as RunStartupMethods runs it (with compiled code the
// compiled table's first entry, otherwise the method named by item 10 of
// string list 100); any other kind from the database-method table the
// opening read ('DBPR' 0). Its id, 0 when the database has none; *name
// (up to 255 characters, may be null) gets what names it.
constexpr int16_t kStartupMethodKind = 1;
int16_t DatabaseMethodId(int16_t kind, unsigned char* name);
// The exit method's id and name (a Pascal string of up to 255 bytes); 0
// when the database has none.
int16_t DatabaseExitMethod(unsigned char* name);
