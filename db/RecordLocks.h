// The record-lock requests of the running process: letting go of a table's
// locks but its current record's, taking a record's lock, releasing one,
// and asking who holds one. Each payload is {s32 record, s16 table}. The
// server refuses a lock another link holds (kErrRecordBusy) and frees a
// link's locks when the link ends.
#pragma once

#include <cstdint>

constexpr int16_t kReqWhoLockedRecord = 125;   // req_wholockedrec
constexpr int16_t kReqSetRecordLock = 135;     // req_setlocke
constexpr int16_t kReqUnlockRecords = 178;     // req_UnlockRecords
// Byte-order description of request 125's reply (one 16-bit word).
constexpr int16_t kSwapWord = 39;
// AskWhoLockedRecord's answer when nobody holds the lock.
constexpr int16_t kNobodyLocked = -1;

// Request 178: the table's locks go, but that of its current record while
// one is loaded for writing (loaded and not read-only).
void UnlockTableRecords(int16_t table);
// Request 135: takes the record's lock; the client error (kErrRecordBusy
// when another link holds it).
[[nodiscard]] int16_t SetRecordLockState(int32_t record, int16_t table);
// Request 10: lets go of the record's lock.
void UnlockRecord(int32_t record, int16_t table);
// Request 125: the user code of the link holding the record's lock,
// kNobodyLocked when none holds it, 0 when the request failed.
int16_t AskWhoLockedRecord(int32_t record, int16_t table);
