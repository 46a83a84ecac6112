// Saving a table's current record: the access checks of the structure
// directory's create and modify groups, the record image sent with request
// 4, the server's answer taken over (a new record's number, or the record
// as the server stored it), and the saves of the modified current records
// of the tables reached through automatic many-to-one relations, each table
// at most once. Runs for the running process on its TableStates.
//
// The outcome of a save is the record-operation failure flag
// (RecordOperationFailed, RecordRequests.h), which every save clears first;
// the error of the last request 4 stays in LastSaveError. A record that
// was delivered read-only (another link holds its lock) is never sent: the
// save fails, is reported, and the record keeps its modified mark, so the
// edits are not taken for saved.
#pragma once

#include <cstdint>

class VTableDef;
struct RecordBuffer;
struct TableState;

constexpr int16_t kReqSaveRecord = 4;   // req_saverec
// Byte-order description of request 4's reply (one 32-bit number; the
// payload is encoded by protocol's EncodeSaveRecord in the server's order).
constexpr int16_t kSwapSaveReply = 66;
// The request's header before the record image: s32 record number, s16 table.
constexpr int32_t kSaveHeaderSize = 6;
// The server changed the record while storing it; its reply carries the
// stored record's image after the number. Counts as success.
constexpr int16_t kSaveErrStoredChanged = -4444;
// The form event sent to a form's objects before its record is saved.
constexpr int16_t kFormEventRecordSave = 3;
// Messages of the record-error list.
constexpr int16_t kMessageSaveFailed = 23;
constexpr int16_t kMessageCreateNotAllowed = 64;
constexpr int16_t kMessageModifyNotAllowed = 67;

// What a save needs of the language and form layers (the form's
// record-save event, the language's error code) comes through the host
// delegate (DatabaseHostDelegate.h).

// A request buffer being filled: the image is written at the write
// position; the buffer never grows.
struct RequestBuffer {
    uint8_t* data = nullptr;
    int32_t capacity = 0;
    int32_t position = 0;
};
// Copies count bytes to the write position and advances it;
// kErrImageDoesNotFit (and nothing copied) when they do not fit.
[[nodiscard]] int16_t AppendRequestBytes(RequestBuffer& buffer, int32_t count, const void* source);

// Saves the table's current record (a new one is created, an existing one
// updated); formContext, when not null, first gets the record-save event,
// and a handler that unloads the record or loads another one stops the
// save. With related records, the modified current records of the tables
// its automatic many-to-one relations reach are saved too. True when
// nothing failed (the failure flag is clear).
bool SaveCurrentRecord(int16_t table, void* formContext, bool withRelated);
// Creates the table's current record on the server; answers the failure
// flag (true: not created, and the record stays new).
bool CreateRecordOnServer(int16_t table);
// Sends the table's current record over the stored one. A failure sets the
// failure flag; a read-only record fails without being sent.
void UpdateRecordOnServer(int16_t table);
// What plug-ins save through: the new current record stored (after the
// create-access check; the number is the record's place, -1 for a new
// one; false when refused, the record then new as before), and the
// changes of an existing one (after the modify-access check).
bool SaveNewRecord(int16_t table, int32_t recordNumber);
void SaveExistingRecord(int16_t table);
// A plug-in's save of the table's current record: a new record, once
// stored, becomes the whole selection at position 0; refused, the table's
// selection is emptied. An existing record stores its changes. Failures
// are reported by the saves and left in the failure flag; false then.
bool SaveCurrentRecordForPlugin(int16_t table);
// The related one-records of the definition's automatic many-to-one
// relations not yet in savedTables (bit n: table n, 256 bits), whose
// tables it adds.
void SaveRelatedRecords(const VTableDef* definition, uint8_t savedTables[32]);
void SaveRelatedRecord(int16_t table, uint8_t savedTables[32]);
// Request 4 for the record of the state: imageSize is what
// ComputePackedRecordSize gave. Sets the failure flag on any failure.
void SaveRecordToServer(const VTableDef* definition, RecordBuffer* record, TableState& state, int16_t table,
    int32_t imageSize);

// Makes the subrecord marked current (the last node of each subtable
// field's subselection that carries kIsCurrentMark) the field's current
// subrecord in the running process's field context, down through the
// subtables.
void UpdateSubrecordCursors(const VTableDef* definition, RecordBuffer* record);
// Ends a record update: lets other processes run once the time slice is
// used up.
void EndRecordOperation();
