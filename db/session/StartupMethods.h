// The start-up methods of an opened database: the structure's start-up
// method (the project method named by item 10 of string list 100, or with
// compiled code the first entry of the compiled database-method table),
// then the one named in the logged-in user's record. The language runs the
// code: the program's entry registers StartupMethodHooks; unset, the code is
// loaded and released but nothing runs.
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

struct StartupMethodHooks {
    // Runs the method's code (a chunk array of count lines, negative for a
    // structured method) as the language's entry does, with no value;
    // clears the language's last error before and after.
    void (*runCode)(Handle code, int16_t count, int16_t methodId, const unsigned char* name, void* context) = nullptr;
    // Whether the structure runs compiled code, and then the first entry of
    // its compiled database-method table (-1: none).
    bool (*compiled)(void* context) = nullptr;
    int16_t (*compiledStartupMethod)(void* context) = nullptr;
    // After a method: a pending debug window, the printer, the process's
    // window stack back to level 1.
    void (*afterMethod)(void* context) = nullptr;
    // The start-up ran (the shell's mark); the main window is brought up to
    // date; a pending menu-bar change of the current process is applied
    // unless the structure's header forbids it.
    void (*startupDone)(void* context) = nullptr;
    void (*updateMainWindow)(void* context) = nullptr;
    void (*applyPendingMenuBar)(void* context) = nullptr;
    void* context = nullptr;
};
void SetStartupMethodHooks(const StartupMethodHooks& hooks);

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
