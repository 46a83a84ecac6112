// What the database client layer needs of the layers above it: the
// language's error reports, OK variable and error flag, the access groups
// of the logged-in user, the structure's refresh, the related-record search
// of data entry, the server progress exchange of long operations and the
// busy counts of processes. The language, security and shell layers fill
// the table at start-up (SetDatabaseClientHooks); unset routines give the
// answers written beside each, so the layer works without them.
#pragma once

#include <cstdint>

struct FieldValue;
struct ValueCell;

struct DatabaseClientHooks {
    // Reports a record error (message of the record-error list, error,
    // table, record number). Unset: nothing is shown.
    void (*reportErrorWithDetail)(int16_t message, int16_t error, int16_t table, int32_t record,
        void* context) = nullptr;
    // Reports a failed load and raises the language error flag. Unset:
    // nothing is shown.
    void (*reportTableError)(int16_t message, int16_t error, int16_t table, int32_t record,
        void* context) = nullptr;
    // Reports a run-time error with a message of the run-time list. Unset:
    // nothing is shown.
    void (*reportRuntimeError)(int16_t message, int16_t error, void* context) = nullptr;
    // Sets the language error flag and the error word. Unset: nothing.
    void (*setLanguageError)(int16_t error, void* context) = nullptr;
    // Copies the process's OK status into the language variable OK. Unset:
    // nothing.
    void (*updateOKVariable)(int16_t ok, void* context) = nullptr;
    // Assigns the number found by a query to the process's destination
    // variable. Unset: nothing.
    void (*assignQueryDestination)(int32_t value, void* context) = nullptr;
    // Whether the logged-in user belongs to the group. Unset: true (no
    // access control is in place).
    bool (*isUserInGroup)(int16_t group, void* context) = nullptr;
    // Brings the structure's definitions up to date with the server's.
    // Unset: the layer's own synchronisation (StructureSync.h).
    void (*syncStructureDefinitions)(void* context) = nullptr;
    // Searches table for a record whose field holds the value; option is the
    // field entry's relation option word or -1. Answers the record number,
    // -1 when none, -2 to leave it to the layer's own search. Unset: the
    // layer's own search (FindRelatedRecordForLoad, RelatedLookup.h), which
    // the program also sets.
    int32_t (*findRecordByFieldValue)(int16_t table, int16_t field, const FieldValue& value, int16_t option,
        void* context) = nullptr;
    // Carries out the server progress exchange that follows requests 35,
    // 93, 97 and 122 (title: an item of the progress titles); true when the
    // operation ran to its end. Unset: false, the operation counts as stopped.
    bool (*runServerProgressExchange)(int16_t titleItem, int32_t maximum, void* context) = nullptr;
    // Raises (decrement false) or lowers the busy count of a process;
    // process 0 is the program-wide count of pending server operations.
    // Unset: the layer keeps the counts itself (DatabaseBusyCount).
    void (*adjustBusyCount)(int16_t process, bool decrement, void* context) = nullptr;
    // Sorts an array value ascending in place. Unset: the array is sent as
    // it stands.
    void (*sortArrayAscending)(ValueCell* array, void* context) = nullptr;
    void* context = nullptr;
};

// Replaces the table; {} unsets it.
void SetDatabaseClientHooks(const DatabaseClientHooks& hooks);

// --- the table's entries as calls, with the defaults above ---
void DbReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record);
void DbReportTableError(int16_t message, int16_t error, int16_t table, int32_t record);
void DbReportRuntimeError(int16_t message, int16_t error);
void DbSetLanguageError(int16_t error);
void DbUpdateOKVariable(int16_t ok);
void DbAssignQueryDestination(int32_t value);
bool DbIsUserInGroup(int16_t group);
void DbSyncStructureDefinitions();
// Answers -2 when the hook is unset (the caller falls back to its own search).
int32_t DbFindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option);
bool DbRunServerProgressExchange(int16_t titleItem, int32_t maximum);
void DbAdjustBusyCount(int16_t process, bool decrement);
void DbSortArrayAscending(ValueCell* array);
// The busy count the layer keeps for a process while adjustBusyCount is
// unset.
int32_t DatabaseBusyCount(int16_t process);

// Messages of the record-error and run-time lists the layer reports with.
constexpr int16_t kMessageRecordLoad = 22;
constexpr int16_t kMessageRecordOperation = 65;
constexpr int16_t kMessageRelate = 83;
constexpr int16_t kMessageMoveSelection = 83;
constexpr int16_t kMessageUseSelection = 84;
// Items of the progress titles.
constexpr int16_t kProgressTitleQuery = 7;
constexpr int16_t kProgressTitleRelate = 22;
constexpr int16_t kProgressTitleJoin = 23;
