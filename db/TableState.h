// Every language process's view of the tables: per process and table a
// TableState (the current record with its number and lock status, the
// current selection's size, position, stamp and cache, the pending query
// lines and the stack of pushed records) and a field context block (the
// process's automatic-relation overrides and, for subtable fields, the
// current subrecord). The states of the running process (the scheduler's
// current process) are made on first use and live until
// ReleaseProcessTableStates; a state owns its record buffer, its pushed
// records, its query blocks, its selection cache and its field context.
//
// Loading a table's current record asks the server with request 2 (3 for
// the nested load of an automatic relation) or, when an automatic-relation
// switch is on, request 89, which brings the related tables' records and
// selections with it; the record image of the reply is read with every
// count checked (ReadRecordImage). Unloading releases the server's lock
// with request 10.
#pragma once

#include "db/FormRef.h"
#include "protocol/SharedRequestCodes.h"

#include "platform/toolbox/OwnedHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

class VStructure;
class VTableDef;
struct FieldValue;
struct RecordBuffer;
struct FieldContextBlock;
class VUserSet;

// Gives up a table state's reference to its user set.
struct UserSetRelease {
    void operator()(VUserSet* set) const;
};

// Record numbers with a meaning of their own.
constexpr int32_t kNoRecord = -1;
constexpr int32_t kRelationsOnly = -2;    // a load mode: run the automatic relations only
constexpr int32_t kNewRecord = -3;
// Errors.
constexpr int16_t kErrNotAllowed = -9991;
constexpr int16_t kErrRecordBusy = -10011;
constexpr int16_t kErrOutOfMemory = -108;

// The record and selection requests of the layer. The codes whose req_
// names the server's record requests declare above this layer
// (server/ServerRecordRequests.h) go by a kReq name here.
constexpr int16_t kReqLoadRecord = 2;            // req_accesfiche
constexpr int16_t kReqLoadRelatedRecord = 3;     // req_accesfiche_select
constexpr int16_t kReqReleaseRecord = 10;        // req_liberefiche
// Byte-order descriptions of their payloads.
constexpr int16_t kSwapRecordKey = 63;
constexpr int16_t kSwapLoadWithRelations = 89;

// One field of a field context block.
struct FieldContextEntry {
    std::unique_ptr<FieldContextBlock> child;   // subtable field: the subtable's block
    RecordBuffer* currentSubrecord = nullptr;   // subtable field: a node of the current record's chain
    int32_t subrecordStamp = 0;
    int32_t subrecordChanges = 0;
    uint8_t manyToOneOverride = 0;    // kRelationDefault, kRelationManual, kRelationAutomatic
    uint8_t oneToManyOverride = 0;
    uint8_t isTargetCache = 0;        // 0 unknown, 1 no, 2 yes
};
constexpr uint8_t kRelationDefault = 0;
constexpr uint8_t kRelationManual = 1;
constexpr uint8_t kRelationAutomatic = 2;

// The field context of one table or subtable definition in one process.
struct FieldContextBlock {
    const VTableDef* definition = nullptr;
    std::vector<FieldContextEntry> entries;   // field n at n - 1

    // Null outside 1..field count.
    FieldContextEntry* Entry(int16_t field);
};

// One entry of a table's record stack.
struct PushedRecord {
    RecordBuffer* record = nullptr;   // owned by the entry
    int32_t recordNumber = kNoRecord;
    int32_t recordChanges = 0;
    uint8_t readOnly = 0;
    uint8_t modified = 0;
};

struct TableState {
    TableState() = default;
    ~TableState();
    TableState(const TableState&) = delete;
    TableState& operator=(const TableState&) = delete;

    int32_t recordNumber = kNoRecord;
    RecordBuffer* record = nullptr;          // the current record buffer, owned
    int32_t selectionSize = 0;
    int32_t selectionPosition = -1;
    uint8_t loaded = 0;
    uint8_t readOnly = 0;
    uint8_t tableReadOnly = 0;
    // The input and output forms methods chose (no form: the table's own
    // default).
    FormRef inputForm;
    FormRef outputForm;
    uint8_t modified = 0;
    int16_t sortCount = 0;
    OwnedHandle sortCriteria;
    // The selection cache: one slot per block of 64 positions, an empty
    // slot not fetched; no slots = no cache.
    std::vector<std::vector<int32_t>> selectionBlocks;
    int32_t selectionCached = 0;
    uint8_t sortCriteriaUsed = 0;
    int32_t selectionStamp = 0;
    int32_t recordChanges = 0;
    uint8_t recordBusy = 0;
    uint8_t newRecordAdded = 0;
    int32_t newRecordCount = 0;
    std::unique_ptr<FieldContextBlock> fieldContext;
    // The pending query (its wire block) and its per-line extensions.
    OwnedHandle queryLines;
    OwnedHandle queryExtension;
    int16_t queryLineCount = 0;
    std::vector<PushedRecord> pushedRecords;
    int16_t pushedCount = 0;

    int16_t table = 0;
    const VTableDef* definition = nullptr;
    // The records highlighted in list forms (UserSets.h), made with the state.
    std::unique_ptr<VUserSet, UserSetRelease> userSet;
};

// What the layer keeps of one process besides its table states.
struct DatabaseProcess {
    DatabaseProcess() = default;
    DatabaseProcess(const DatabaseProcess&) = delete;
    DatabaseProcess& operator=(const DatabaseProcess&) = delete;

    int16_t process = 0;
    std::vector<std::unique_ptr<TableState>> tables;   // table n at n - 1
    // Tables whose records automatic relations never load (bit n: table n,
    // most significant byte first), and the copy last sent to the server.
    uint8_t excludedTables[32] = {};
    uint8_t excludedTablesSent[32] = {};
    bool allManyToOne = false;
    bool allOneToMany = false;
    bool inTransaction = false;
    bool queryInSelection = false;
    int16_t okStatus = 1;
    int16_t queryDestinationKind = 0;   // 0 the table's selection, 3 a variable
    // The rest of the query settings (QuerySettings.h): the destination's
    // name (Pascal, at most 80 characters), the lock word and number, the
    // limit.
    unsigned char queryDestinationName[82] = {};
    int16_t queryLockWord = 0;
    int32_t queryLockNumber = 0;
    int32_t queryLimit = 0;
    // Transactions (Transactions.h): an operation inside failed (validation
    // cancels instead); a validation or cancellation is running.
    bool transactionFailed = false;
    bool transactionEnding = false;
    // The process's client set nodes (UserSets.h), newest first, and their
    // companions for the records created in its transaction.
    std::vector<OwnedHandle> setNodes;
    std::vector<OwnedHandle> companionSetNodes;
};
constexpr int16_t kQueryDestinationSelection = 0;
constexpr int16_t kQueryDestinationVariable = 3;

// --- the structure and the processes' states ---

// The open structure whose tables the states describe (null: none; every
// state, and every record count the server gave, is released when it
// changes). Not owned.
void SetDatabaseStructure(const VStructure* structure);
const VStructure* DatabaseStructure();
// The running process's record.
DatabaseProcess& CurrentDatabaseProcess();
// The running process's state of the table; null outside 1..table count.
TableState* GetTableState(int16_t table);
// Releases what a process held: its pushed records (with their locks), its
// current records (with their locks) and its states.
void ReleaseProcessTableStates(int16_t process);
// The field context block of a definition in the running process (the
// tables' blocks and, below them, their subtables'); null when none.
FieldContextBlock* TableContextOfDef(const VTableDef* definition);

// --- loading and unloading ---

// Options of one load (ExcludedTables are extended while loading, so no
// table is loaded twice).
struct LoadOptions {
    uint8_t excludedTables[32] = {};
    bool manyToOne = false;
    bool oneToMany = false;
    bool topLevel = true;
    // 0 none; -1 every field; n field n: the relations of those fields only
    // run, on targetDefinition and targetRecord.
    int16_t targetField = 0;
    const VTableDef* targetDefinition = nullptr;
    RecordBuffer* targetRecord = nullptr;
    bool changed = false;
};

// Makes a record current with the process's excluded tables as options.
// recordNumber kNewRecord makes a new record, kRelationsOnly only runs the
// automatic relations, kNoRecord only unloads. With a subtable definition, a
// subrecord and mode -1 (or a field number) only the relations of that
// subrecord's fields (or that field) run and the table's record is left
// alone. Answers whether a record is current.
[[nodiscard]] bool LoadCurrentRecord(int32_t recordNumber, int16_t table, bool manyToOne, bool oneToMany,
    const VTableDef* subtableDefinition = nullptr, RecordBuffer* subrecord = nullptr, int16_t mode = 0);
// The worker. relatedMode: the load is made for an automatic relation.
[[nodiscard]] bool LoadCurrentRecordWith(int32_t recordNumber, int16_t table, bool manyToOne, bool oneToMany,
    bool relatedMode, LoadOptions& options);
// A negated table number releases the buffer but keeps the server's lock.
void UnloadCurrentRecord(int16_t table);
// Request 10: releases the server's lock of a record (a pushed record's
// number comes complemented).
void ReleaseRecordLock(int32_t recordNumber, int16_t table);
void ResetSubrecordCursors(const VTableDef* definition);
// Releases the table's record stack; with releaseLocks the server's lock of
// every push announced with request 136 goes too (request 10).
void ReleasePushedRecords(TableState& state, bool releaseLocks);

// The bytes of a reply read from a position that advances.
struct ReplyCursor {
    const uint8_t* data = nullptr;
    int32_t end = 0;
    int32_t position = 0;
};
// Copies count bytes and advances; kErrBadRecordImage (and nothing read)
// when fewer remain.
[[nodiscard]] int16_t ReadReplyBytes(ReplyCursor& cursor, int32_t count, void* destination);

// --- automatic relations ---

bool IsAutoManyToOne(const VTableDef* definition, int16_t field);
bool IsAutoOneToMany(const VTableDef* definition, int16_t field);
// Whether a relation ending at the field is automatic one-to-many.
bool IsRelatedManyAutomatic(int16_t table, int16_t field);
// The first field of the definition (or its subtables) related to
// (table, field) answers with IsAutoOneToMany; false when none.
bool FindOneToManyOverride(int16_t table, int16_t field, const VTableDef* definition);
// Values: 0 leave, kRelationManual, kRelationAutomatic. Sends request 128.
// False for an invalid field, a subtable or picture field, or a field
// without a relation.
bool SetFieldAutoRelations(FieldContextBlock* fieldContext, int16_t field, uint8_t manyToOne, uint8_t oneToMany);
void SetAllFieldAutoRelations(FieldContextBlock* fieldContext, uint8_t manyToOne, uint8_t oneToMany);
// Makes every relation automatic for the running process in each direction
// whose flag is set (a clear flag gives the direction back to the fields'
// own settings) and tells the server (the two-byte form of request 128).
void SetProcessAutoRelations(bool manyToOne, bool oneToMany);
// The states of the field's relation, 1 to 3 (the structure's, manual,
// automatic): the process's overrides, or with fromStructure 3 when the
// structure makes the direction automatic, else 2. False for an invalid
// field, a subtable or picture field, or a field without a relation.
bool GetFieldRelationStates(FieldContextBlock* fieldContext, int16_t field, bool fromStructure, int16_t* manyToOne,
    int16_t* oneToMany);
void LoadAutoManyToOne(const VTableDef* definition, RecordBuffer* record, LoadOptions& options);
void LoadAutoOneToMany(int16_t table, LoadOptions& options);

// Whether the server uses the other byte order (the connection layer's
// answer, defined with the users' requests in structure/UserTables.cpp).
bool ServerOrderDiffers();

// --- structure changes ---

// Brings the running and every other process's states in line with the
// structure after definitions changed in place or tables were added: the
// added tables get states, and the field context blocks of the table
// (0: of every table) are made anew for its definition, each field keeping
// its relation overrides and, while it stays a subtable field, its current
// subrecord. The current records are kept.
void RefitTableStates(int16_t table);
// The same for one state of the running or another process.
void RefitTableState(TableState& state);
