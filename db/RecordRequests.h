// The record and selection requests the layer sends for the running
// process: deleting a record, selecting all records, making a record
// current, the pending query of a table (its criterion lines, built in the
// query block the server reads, and running it), relating and joining
// selections, the client-side search for a relation path, the index lookup
// of a key, the excluded-tables set, and the stack of pushed records. Each
// brings the process's TableState and selection cache in line with the
// reply. The query, relate and join requests keep the connection reserved
// for the server progress exchange and the trailer read after it.
#pragma once

#include "protocol/QueryRequests.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/RealNumbers.h"

#include <cstdint>
#include <utility>
#include <vector>

struct FieldValue;
struct RecordBuffer;
struct TableState;
struct ValueCell;

constexpr int16_t kReqDeleteRecord = 8;          // req_supfich
constexpr int16_t kReqSelectAll = 17;            // req_selectall
constexpr int16_t kReqSendExcludedTables = 130;  // req_sendpeutloadrec
constexpr int16_t kReqPushRecord = 136;          // req_changesurpousse
constexpr int16_t kReqPopRecord = 137;           // req_changesurpull
// A field reference: a leading byte, then the 16 bytes the server reads.
constexpr int32_t kFieldReferenceSize = 17;
// (35 req_search, 93 req_selret, 97 req_searchinsel and 122 req_join are
// the request channel's.)

// The query block's layout is protocol's (protocol/QueryRequests.h).
// Operators and conjunctions the layer itself uses (the others are the
// query editor's).
constexpr uint8_t kQueryIsEqual = 1;
constexpr uint8_t kQueryFirstLine = 0;
constexpr uint8_t kQueryAnd = 1;
// The value type of a line without value.
constexpr uint8_t kQueryNoValue = 5;

// The last save error word and the record-operation failure flag, which a
// failed deletion sets.
int16_t LastSaveError();
void SetLastSaveError(int16_t error);
bool RecordOperationFailed();
void SetRecordOperationFailed(bool failed);

// Deletes a record (current: the table's current record, sent with the
// table negated). True when deleted; the current record is unloaded and
// the selection resynchronised in every case.
bool DeleteRecordOnServer(int16_t table, int32_t recordNumber, bool current);
// Request 17: every record of the table becomes its selection, and the
// first one the current record. Answers the request's error (0 when the
// server took it); a refused request leaves an empty selection.
int16_t SelectAllRecords(int16_t table);
// Record -1 unloads only. Answers whether a record is current. With
// manyToOne the record's automatic many-to-one relations load with it.
bool MakeRecordCurrent(int32_t recordNumber, int16_t table, bool selectOnlyIt, bool manyToOne = false);

void ClearQueryLines(int16_t table);
// Adds a criterion line; value null for a line without value. A real value
// goes in the 10-byte stored form whatever the byte orders.
void AddQueryLine(int16_t table, int16_t tableOfField, int16_t field, uint8_t op, const FieldValue* value,
    uint8_t conjunction, uint8_t valueType);
// Runs the pending query (flag 0: the table number goes negated); the
// records found (0 after an error). The lines are cleared in every case.
// The table's pending lines as the query block's request (this machine's
// order; the extension, when the table has one, marked and cut or padded to
// the lines' count); false when the table has none or they are damaged.
bool PendingQueryBlock(TableState& state, QueryBlockRequest* request);
int32_t RunQuery(int16_t table, int16_t flag);
// The table's selection becomes the records related through the field;
// the client error (also left as the last toolbox error).
int16_t RelateSelection(int16_t table, int16_t field);
bool JoinSelection(int16_t sourceTable, int16_t targetTable);
// Many-to-one relations from one table to another, searched on the client:
// pairs (table, field) from the target back to the start, two per relation.
// True when a path of at least one relation exists.
bool FindRelationPath(int16_t fromTable, int16_t toTable, std::vector<std::pair<int16_t, int16_t>>* pairs);
// The number of a record whose indexed field holds the value (type: the
// value's field type), -1 when none or without reply; an alpha value gets
// the key as stored.
int32_t FindKeyValue(FieldValue* value, uint8_t type, int16_t index, int16_t table);
// Selects the records of the field's table whose field holds one of the
// array's values (the array sorted first when of a sortable kind), into
// the table's selection or, with the process's destination kind 3, as a
// count into the destination variable. fieldReference holds
// kFieldReferenceSize bytes; table is the field's table. The client error.
int16_t QueryWithArray(const uint8_t* fieldReference, int16_t table, ValueCell* array);
// Sends the process's excluded-tables set when it changed since last sent.
void SendExcludedTables();
// The same as the input forms call it: the set of the tables the process's
// forms enter (no automatic relation loads their records) goes to the
// server when it differs from the copy last sent.
void SendEnteredTablesIfChanged();
// Stacks a deep copy of the current record (the record's modified flag is
// kept as it was); false when nothing is current.
bool PushRecord(int16_t table);
void PopRecord(int16_t table);
// A table's current record kept aside while the table's selection is
// walked record by record (a report run) and the selection put back by
// position afterwards: a position cannot name a record that is not in the
// selection, above all a new record being entered, nor keep the values typed
// into a stored one. PutBack makes the kept record current again with its
// values and flags: a new record stays new and unsaved; a stored record is
// loaded again by its number (with its lock when it can be taken, read-only
// otherwise) and, when it had been changed, gets the kept values back.
class HeldRecord {
public:
    HeldRecord() = default;
    ~HeldRecord();
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;

    // Keeps a copy of the table's current record; false when none is current.
    bool Hold(int16_t table);
    // Nothing when no record is kept.
    void PutBack();

private:
    void Release();

    int16_t fTable = 0;
    RecordBuffer* fRecord = nullptr;   // owned
    int32_t fRecordNumber = -1;
    uint8_t fModified = 0;
};
// Releases every table's record stack of the running process with the
// locks its pushes took.
void ReleaseAllRecordBuffers();
