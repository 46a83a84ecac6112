// What the database client layer needs of the layers above it: the
// language's error reports, OK variable and error flag, the access groups
// of the logged-in user, the related-record search of data entry, the
// server progress exchange of long operations, the busy counts of
// processes, the sorting of arrays and the structure lock and scheduler
// hold of the structure's synchronisation (StructureSync.h). The
// composition root hands in the language's delegate; the null one gives
// the answers written beside each, so the layer works without it.
#pragma once

#include <cstdint>

struct FieldValue;
struct ValueCell;

class DatabaseClientDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot {
        kReportErrorWithDetail, kReportTableError, kReportRuntimeError, kSetLanguageError, kUpdateOKVariable,
        kAssignQueryDestination, kIsUserInGroup, kFindRecordByFieldValue, kRunServerProgressExchange,
        kAdjustBusyCount, kSortArrayAscending, kSyncSuspended, kLockStructure, kUnlockStructure, kHoldScheduler
    };
    virtual ~DatabaseClientDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // Reports a record error (message of the record-error list, error,
    // table, record number). Null: nothing is shown.
    virtual void ReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record) = 0;
    // Reports a failed load and raises the language error flag. Null:
    // nothing is shown.
    virtual void ReportTableError(int16_t message, int16_t error, int16_t table, int32_t record) = 0;
    // Reports a run-time error with a message of the run-time list. Null:
    // nothing is shown.
    virtual void ReportRuntimeError(int16_t message, int16_t error) = 0;
    // Sets the language error flag and the error word. Null: nothing.
    virtual void SetLanguageError(int16_t error) = 0;
    // Copies the process's OK status into the language variable OK. Null:
    // nothing.
    virtual void UpdateOKVariable(int16_t ok) = 0;
    // Assigns the number found by a query to the process's destination
    // variable. Null: nothing.
    virtual void AssignQueryDestination(int32_t value) = 0;
    // Whether the logged-in user belongs to the group. Null: true (no
    // access control is in place).
    virtual bool IsUserInGroup(int16_t group) = 0;
    // Searches table for a record whose field holds the value; option is the
    // field entry's relation option word or -1. Answers the record number,
    // -1 when none, -2 to leave it to the layer's own search. Null: -2; the
    // program answers with the layer's related-record search
    // (FindRelatedRecordForLoad, RelatedLookup.h).
    virtual int32_t FindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option) = 0;
    // Carries out the server progress exchange that follows requests 35,
    // 93, 97 and 122 (title: an item of the progress titles); true when the
    // operation ran to its end. Null: false, the operation counts as
    // stopped; the program runs the layer's own (ProgressExchange.h).
    virtual bool RunServerProgressExchange(int16_t titleItem, int32_t maximum) = 0;
    // Raises (decrement false) or lowers the busy count of a process;
    // process 0 is the program-wide count of pending server operations.
    // Null: the layer keeps the counts itself (DatabaseBusyCount).
    virtual void AdjustBusyCount(int16_t process, bool decrement) = 0;
    // Sorts an array value ascending in place. Null: the array is sent as
    // it stands.
    virtual void SortArrayAscending(ValueCell* array) = 0;
    // --- the structure's synchronisation ---
    // Whether the synchronisation must not run now (natively compiled code
    // runs, or the running process's language context forbids it). Null:
    // false.
    virtual bool SyncSuspended() = 0;
    // Takes the structure lock, waiting for it; false when it cannot be
    // had. Null: true.
    virtual bool LockStructure() = 0;
    // Releases the structure lock. Null: nothing.
    virtual void UnlockStructure() = 0;
    // Holds the scheduler on the running process (true) while the states
    // change, and lets it go again (false). Null: nothing.
    virtual void HoldScheduler(bool hold) = 0;
};
class NullDatabaseClientDelegate : public DatabaseClientDelegate {
public:
    bool Fills(Slot) const override { return false; }
    void ReportErrorWithDetail(int16_t, int16_t, int16_t, int32_t) override {}
    void ReportTableError(int16_t, int16_t, int16_t, int32_t) override {}
    void ReportRuntimeError(int16_t, int16_t) override {}
    void SetLanguageError(int16_t) override {}
    void UpdateOKVariable(int16_t) override {}
    void AssignQueryDestination(int32_t) override {}
    bool IsUserInGroup(int16_t) override { return true; }
    int32_t FindRecordByFieldValue(int16_t, int16_t, const FieldValue&, int16_t) override { return -2; }
    // The layer's own exchange (ProgressExchange.h), with whatever dial the
    // program set: the server's progress headers are answered, so that the
    // link stays in step in a program that hands in no delegate.
    bool RunServerProgressExchange(int16_t titleItem, int32_t maximum) override;
    // The layer's own counts.
    void AdjustBusyCount(int16_t process, bool decrement) override;
    void SortArrayAscending(ValueCell*) override {}
    bool SyncSuspended() override { return false; }
    bool LockStructure() override { return true; }
    void UnlockStructure() override {}
    void HoldScheduler(bool) override {}
};

// The delegate must outlive its use; Reset returns to the null one.
void SetDatabaseClientDelegate(DatabaseClientDelegate& delegate);
void ResetDatabaseClientDelegate();
DatabaseClientDelegate& DatabaseClient();

// --- the delegate's entries as calls ---
void DbReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record);
void DbReportTableError(int16_t message, int16_t error, int16_t table, int32_t record);
void DbReportRuntimeError(int16_t message, int16_t error);
void DbSetLanguageError(int16_t error);
void DbUpdateOKVariable(int16_t ok);
void DbAssignQueryDestination(int32_t value);
bool DbIsUserInGroup(int16_t group);
void DbSyncStructureDefinitions();
// Answers -2 for the null delegate (the caller falls back to its own search).
int32_t DbFindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option);
bool DbRunServerProgressExchange(int16_t titleItem, int32_t maximum);
void DbAdjustBusyCount(int16_t process, bool decrement);
void DbSortArrayAscending(ValueCell* array);
// The busy count the layer keeps for a process while the null delegate
// holds the slot.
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
