// The current selection of a table lives on the server; the client keeps
// per process and table its size, its stamp and a cache of the record
// numbers already asked for, in blocks of 64 positions, and keeps those in
// step with the server's (request 23). Record bit tables (one bit per
// record number, least significant bit first) carry sets of records: set
// algebra, counting, and a bit table made the selection on the server.
//
// A bit table for table t covers the table's record count; for -t, the
// records the process created in t during its transaction (bit n: record
// 18,000,000 + n). It is sized for b bits as ((b + 7) / 8 + 3) / 2 x 2
// bytes, always even, and operations on two tables go a 16-bit word at a
// time, never past the shorter one or the table's bit count.
#pragma once

#include "protocol/SharedRequestCodes.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

constexpr int16_t kReqRecordAtPosition = 5;     // req_getfic
constexpr int16_t kReqTruncateSelection = 7;    // req_fixfic
constexpr int16_t kReqSelectOne = 22;           // req_put1fic
constexpr int16_t kReqSelectionStates = 23;     // req_nbfic
constexpr int16_t kReqSelectionBlock = 37;      // req_getcachefic

// Positions of one cached block.
constexpr int32_t kSelectionBlockSize = 64;
// The set node's header before its bits.
constexpr int32_t kSetNodeHeaderSize = 96;

// --- the table information ---

// The record count of a table (the size of its record-number range), as
// the server last gave it.
int32_t TableRecordCount(int16_t table);
void SetTableRecordCount(int16_t table, int32_t count);
// Forgets every known count (another database: its tables are not the
// last one's, and a count kept from it would bound their sets).
void ForgetTableRecordCounts();

// --- the selection cache ---

// The record number at a position of the table's selection; -1 outside it
// or without an answer.
int32_t GetSelectedRecordNumber(int32_t position, int16_t table);
void SetSelectedRecordNumber(int32_t position, int16_t table, int32_t recordNumber);
// Drops the cache; the bytes freed.
int32_t FlushSelectionCache(int16_t table);
// Keeps the first count records (table 0: every table's selection empties).
void TruncateSelection(int16_t table, int32_t count);
void SelectOnlyRecord(int16_t table, int32_t recordNumber);
// The same, as the engine bridge names it.
void SetSelectionToRecord(int16_t table, int32_t recordNumber);
// table > 0: that table; -1 to -10: every table; below -10: every table but
// table -t - 10.
void SyncSelectionStates(int16_t table);
// Request 23 for every table sent now, for a caller that will need every
// table's states after the exchange posted just before it (a transfer
// asked for ahead): its ticket (PostServerRequestForLater), 0 when it could
// not be posted.
[[nodiscard]] uint64_t PostSelectionStatesForLater();
// SyncSelectionStates(-1) from the reply posted with the ticket when it is
// still to be had (nothing else read the link since), else asked now.
void SyncSelectionStatesPosted(uint64_t ticket);
void UpdateRecordCounts(int16_t table);
// The table's record-number range (its highest record number + 1) as the
// server has it now, the last one known when it cannot be asked. Bit tables
// of records are this long: after a delete, the highest numbers lie at or
// past the count of records.
int32_t CurrentRecordNumberRange(int16_t table);
// Moves the table's selection aside under a name of its own; the number to
// bring it back with.
int32_t PushTempSelection(int16_t table);
// Brings it back; the table (-1 on failure).
int16_t PopTempSelection(int32_t number);
// Takes over the server's answer to a named selection's use (the table and
// its position): the table's selection state is read again and the record at
// that position made current (none when the position lies outside). The
// table, -1 for a short or empty answer or a table outside the structure.
int16_t TakeUsedSelection(Handle reply);

// --- record bit tables ---

// The bits a table for t must hold.
int32_t BitCountOf(int16_t t);
int32_t BitTableByteSize(int32_t bits);
[[nodiscard]] int16_t ResizeBitTable(Handle bits, int32_t count);
[[nodiscard]] int16_t SizeBitTableForTable(Handle bits, int16_t t);
void BitTableClear(Handle bits, int16_t t);
int32_t BitTableCount(Handle bits, int16_t t);
// The first set bit at or after from below the bit count; -1 when none.
int32_t NextSetRecord(Handle bits, int32_t from, int16_t t);
// The same on the bits of set nodes (from byte 96 on).
void SetBitsClear(Handle node, int16_t t);
void SetBitsUnion(Handle target, Handle other, int16_t t);
void SetBitsIntersection(Handle target, Handle other, int16_t t);
void SetBitsDifference(Handle target, Handle other, int16_t t);
// Request 19: the bits become the table's selection. The handle keeps the
// 6 bytes appended for the request.
[[nodiscard]] int16_t BitTableToSelection(Handle bits, int16_t t);
[[nodiscard]] int16_t NewRangeBitsToSelection(Handle bits, int16_t t);
