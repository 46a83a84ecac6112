// The record and selection commands: saving, reloading, deleting, pushing
// and popping the current record of a table; moving through the table's
// current selection (first, next, previous, last, a position, a record
// number); selecting all records, the current record only or the first n
// of the selection. Positions are 0-based in the table's state, with
// kBeforeFirstPosition before the first record; the commands take them
// from 1 where a method gives or reads one. Each works on the table of an
// optional first table argument, else the running method's table (neither:
// language error 5). One thread; the requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSelectAllRecords = 47;
constexpr int16_t kCommandFirstRecord = 50;
constexpr int16_t kCommandNextRecord = 51;
constexpr int16_t kCommandReloadRecord = 52;
constexpr int16_t kCommandSaveRecord = 53;
constexpr int16_t kCommandDeleteRecord = 58;
constexpr int16_t kCommandDeleteSelection = 66;
constexpr int16_t kCommandPreviousRecord = 110;
constexpr int16_t kCommandPushRecord = 176;
constexpr int16_t kCommandPopRecord = 177;
constexpr int16_t kCommandSelectCurrentRecordOnly = 189;
constexpr int16_t kCommandLastRecord = 200;
constexpr int16_t kCommandUnloadRecord = 212;
constexpr int16_t kCommandGoToRecord = 242;
constexpr int16_t kCommandGoToSelectedRecord = 245;
constexpr int16_t kCommandReduceSelection = 351;
constexpr int16_t kCommandUnlockTableRecords = 662;
constexpr int16_t kCommandSelectFirstByIndex = 350;

constexpr int16_t kReqDeleteSelection = 16;   // req_supsel
constexpr int16_t kReqUnlockRecords = 178;    // req_UnlockRecords

// 50, 51, 110, 200: moves through the selection and loads the record at
// the new position (none outside the selection).
void CmdMoveInSelection(CommandFrame* frame);
// 47: every record of the table becomes its selection; the first current.
void CmdSelectAllRecords(CommandFrame* frame);
// 53: saves the current record; a new record saved becomes the selection.
void CmdSaveRecord(CommandFrame* frame);
// 52: loads the record at the current position again.
void CmdReloadCurrentRecord(CommandFrame* frame);
// 58: deletes the current record (or the one at the current position).
void CmdDeleteRecord(CommandFrame* frame);
// 66: deletes the records of the selection (request 16; against a server
// without that request, record by record).
void CmdDeleteSelection(CommandFrame* frame);
// 212: no record stays current.
void CmdUnloadRecord(CommandFrame* frame);
// 176, 177: the table's record stack.
void CmdPushRecord(CommandFrame* frame);
void CmdPopRecord(CommandFrame* frame);
// 189: the selection becomes the current record alone.
void CmdSelectCurrentRecordOnly(CommandFrame* frame);
// 242: [table;] record number: the record becomes current and the
// selection; a number outside the table: runtime error 22 with -10503.
void CmdMakeRecordNumberCurrent(CommandFrame* frame);
// 245: [table;] position from 1: moves there (0: before the first record).
void CmdMoveToSelectionPosition(CommandFrame* frame);
// 351: [table;] count: keeps the first count records of the selection.
void CmdTruncateSelection(CommandFrame* frame);

// 662: [table]: releases the server's locks of the table's records but
// the current record's when it is loaded read-write (request 178).
void CmdUnlockTableRecords(CommandFrame* frame);

// 350: field; count; [<]: the selection becomes the table's first count
// records in the order of the field's index (from the highest key with
// "<"); OK 1 when the server did it.
void CmdSelectFirstByIndex(CommandFrame* frame);

void RegisterRecordSelectionCommands();
