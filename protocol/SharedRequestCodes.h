// Request codes and record numbers that the client's database layer and the
// development server both name: one definition for both sides.
#pragma once

#include <cstdint>

constexpr int16_t req_useselect = 84;
constexpr int16_t req_moveselect = 86;
// Records created inside a transaction are numbered from here.
constexpr int32_t kFirstTransactionRecord = 18000000;

// Server semaphores: {32-byte Pascal name, s32 ticks, s16 mode}, byte
// order description kSwapSemaphoreRequest. Request 14 (mode 1 set, 0 test)
// answers an s16; request 15 (mode 2 clear) answers nothing.
constexpr int16_t req_setsemaphore = 14;
constexpr int16_t req_clearsemaphore = 15;
constexpr int16_t kSwapSemaphoreRequest = 142;
constexpr int32_t kSemaphoreRequestLength = 38;
constexpr int16_t kSemaphoreModeTest = 0;
constexpr int16_t kSemaphoreModeSet = 1;
constexpr int16_t kSemaphoreModeClear = 2;

// Transactions.
constexpr int16_t req_starttrans = 11;
constexpr int16_t req_fintrans = 12;
constexpr int16_t req_annultrans = 13;
// The word that opens a transaction's validation payload (request 12).
constexpr uint32_t kTransactionValidationMarker = 0x4B515456u;   // 'KQTV'
// Added to a table's current record number in the validation payload when
// the record was delivered read-only.
constexpr int32_t kReadOnlyRecordOffset = 32000000;

// Sets and named selections.
constexpr int16_t req_seltosheet = 20;
constexpr int16_t req_getnumficinsel = 21;
constexpr int16_t req_copyselet = 83;
constexpr int16_t req_killselect = 85;
constexpr int16_t req_setlogfile = 111;
constexpr int16_t req_fullbackup = 112;
constexpr int16_t req_selinlist = 114;
constexpr int16_t req_ens_isdedans = 152;
constexpr int16_t req_ens_cardinal = 153;
constexpr int16_t req_ens_createset = 154;
constexpr int16_t req_ens_createemptyset = 155;
constexpr int16_t req_ens_addtoset = 156;
constexpr int16_t req_ens_sendset = 157;
constexpr int16_t req_ens_getset = 158;
constexpr int16_t req_ens_deleteset = 159;
constexpr int16_t req_ens_useset = 160;
constexpr int16_t req_ens_melange = 161;
constexpr int16_t req_ens_copy = 162;
constexpr int16_t req_ens_findfile = 167;
constexpr int16_t req_RecNumsToSelOrSet = 171;
constexpr int16_t req_SelToRecNums = 183;
// The backup settings, state and history, and the last restore.
constexpr int16_t req_getbackupinfo = 197;
constexpr int16_t req_getrestoreinfo = 198;
// A set error goes to the client as kSetErrBase - code.
constexpr int16_t kSetErrBase = -30000;

// Table contexts: deleting the records of a set (39) and preparing the
// table's sequence number for a record about to be created (88).
constexpr int16_t req_effsel = 39;
constexpr int16_t req_autosequence = 88;

// The server refuses a transaction while another link holds an exclusive
// one, and an exclusive one while another link has any open.
constexpr int16_t kErrTransactionRefused = -10530;
// The client orders a selection itself after this request (request 129).
constexpr int16_t req_ficselverstabfic = 129;

// The number of records of a table (a 16-bit table number; the reply a
// 32-bit count).
constexpr int16_t req_nbrecords = 18;

// Records and selections.
constexpr int16_t req_putfic = 6;
constexpr int16_t req_sheettosel = 19;
constexpr int16_t req_findcle = 79;
constexpr int16_t req_loadrec = 89;
constexpr int16_t req_autolien = 128;
constexpr int16_t req_QueryWithArray = 184;
// Callers flag a set used as the selection by adding this to the table.
constexpr int16_t kSetAsSelectionFlag = 1024;

// The names of the served data file and of its log file: no payload; the
// reply is the name's bytes (none: no log file).
constexpr int16_t req_dataname = 185;
constexpr int16_t req_logname = 199;
