// The commands that report a table's selection and current record in the
// running process (its size, position and state bytes, the record number,
// the server's record count and sequence number), read a table's name and
// number, and the helpers the other data commands share: the table of an
// optional table argument, a field argument resolved to its table, and the
// first-record step that ends a query or a sort. The states are the
// database client's (db/TableState.h); the counts and sequence numbers come
// from the server. One thread; the requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

// Language errors of the data commands.
constexpr int16_t kErrNoTable = 5;
constexpr int16_t kErrNotASubtable = 6;
constexpr int16_t kErrNotASortKey = 10;
constexpr int16_t kErrBadPointer = 17;
constexpr int16_t kErrValueDoesNotSuitField = 18;
constexpr int16_t kErrFieldNotIndexed = 19;
constexpr int16_t kErrTooManySortLines = 25;
constexpr int16_t kErrBadTableOrField = 53;
constexpr int16_t kErrValueTypeMismatch = 54;
constexpr int16_t kErrNotAField = 56;
constexpr int16_t kErrTooManyCriteria = 80;
// Runtime messages: a failed count request, a failed deletion.
constexpr int16_t kMessageCountFailed = 82;
constexpr int16_t kMessageIndexQueryFailed = 83;
constexpr int16_t kMessageDeletionFailed = 65;
constexpr int16_t kMessageBadRecordNumber = 22;
constexpr int16_t kErrRecordNumberOutside = -10503;

// The position that stands before the first record of a selection.
constexpr int32_t kBeforeFirstPosition = 17000000;
// The sequence number answered when the server gives none.
constexpr int32_t kNoSequenceNumber = INT32_MIN + 2;

constexpr int16_t kCommandAtEndOfSelection = 36;
constexpr int16_t kCommandRecordsInSelection = 76;
constexpr int16_t kCommandRecordsInTable = 83;
constexpr int16_t kCommandIsTableReadOnly = 147;
constexpr int16_t kCommandIsSelectionEmpty = 198;
constexpr int16_t kCommandRecordNumber = 243;
constexpr int16_t kCommandNextSequenceNumber = 244;
constexpr int16_t kCommandSelectedRecordNumber = 246;
constexpr int16_t kCommandGetFieldProperties = 258;
constexpr int16_t kCommandGetTableState = 687;
constexpr int16_t kCommandGetFieldEntryProperties = 685;
constexpr int16_t kCommandGetFieldDisplayProperties = 686;
constexpr int16_t kCommandIsTableModified = 314;
constexpr int16_t kCommandIsTableFlagged = 362;
constexpr int16_t kCommandIsNewRecord = 668;
constexpr int16_t kCommandHasCurrentRecord = 669;

// --- helpers of the data commands ---

// A field token argument n as the token names it (the table stays 0 when
// the token names none, and nothing is checked against the structure);
// false for another argument or a field of a subtable.
bool FieldTokenArgument(const CommandFrame* frame, int16_t n, int16_t* table, int16_t* field);
// The table of argument n when it is a table reference (a field reference
// without field), else 0.
int16_t TableReferenceArgument(const CommandFrame* frame, int16_t n);
// The table of an optional first table argument, else the running method's
// table; 0 when neither gives one. *next (when given) is the argument that
// follows the table.
int16_t OptionalTableArgument(const CommandFrame* frame, int16_t* next = nullptr);
// The same, raising language error 5 for no table and 53 for a table
// outside the structure; 0 then.
int16_t RequireTableArgument(const CommandFrame* frame, int16_t* next = nullptr);
// A field reference argument: its table (the running method's table when
// the reference names none) and field; false when argument n is no field
// reference (or names a table only), or the table or field lies outside
// the structure.
bool FieldArgument(const CommandFrame* frame, int16_t n, int16_t* table, int16_t* field);
// The field's type, 0xFF for a field outside the table.
uint8_t FieldTypeOf(int16_t table, int16_t field);
bool IsFieldIndexed(int16_t table, int16_t field);
// Position 0 of the selection becomes current: its first record loaded,
// or none when the selection is empty.
void TakeFirstRecordStep(int16_t table);
// A Boolean function result.
void SetResultBooleanValue(CommandFrame* frame, bool value);

// --- the commands ---

// 36, 76, 147, 198, 314, 362: the selection's and state's answers.
void CmdSelectionState(CommandFrame* frame);
// 83: the table's record count from the server (request 18); -1 and
// runtime error 82 when it does not answer.
void CmdRecordsInTable(CommandFrame* frame);
// 243, 244, 246: record number, next sequence number, position from 1.
void CmdCurrentRecordNumber(CommandFrame* frame);
// 668, 669: whether the record is new, whether one is current.
void CmdIsNewRecord(CommandFrame* frame);

// 258: table and field numbers, or a field pointer; then up to five
// variables: type, alpha length, indexed, unique, invisible. Nothing for a
// designation outside the structure.
void CmdGetFieldProperties(CommandFrame* frame);
// 685: the same designation; then up to four variables: the field's
// choice list (empty: this structure's fields carry none), mandatory,
// enterable, modifiable. A subtable field writes the first only.
void CmdGetFieldEntryProperties(CommandFrame* frame);
// 686: the same designation; then up to five variables: the three display
// words of the field's entry and whether it is unique and mandatory; for
// picture, subtable and BLOB fields 0, 0, 0, false, false.
void CmdGetFieldDisplayProperties(CommandFrame* frame);
// 687: a table number or pointer; then up to five variables: whether the
// table is invisible, then the state bytes of its current record (loaded,
// read-only, table read-only, modified).
void CmdGetTableState(CommandFrame* frame);

void RegisterTableQueryCommands();
