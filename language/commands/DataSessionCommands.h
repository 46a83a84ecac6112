// The commands on the process's database session: its default table, its
// transaction (started, validated, cancelled), and what the server tells
// of itself (the users and user processes connected, whether the database
// is locked); and the duplication of a table's current record.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSetDefaultTable = 46;
constexpr int16_t kCommandMakeTableReadOnly = 145;
constexpr int16_t kCommandMakeTableReadWrite = 146;
constexpr int16_t kCommandDuplicateRecord = 225;
constexpr int16_t kCommandStartTransaction = 239;
constexpr int16_t kCommandValidateTransaction = 240;
constexpr int16_t kCommandCancelTransaction = 241;
constexpr int16_t kCommandCountUsers = 342;
constexpr int16_t kCommandCountUserProcesses = 343;
constexpr int16_t kCommandGetLockOwner = 353;
constexpr int16_t kCommandIsDatabaseLocked = 716;
constexpr int16_t kCommandStructureUserValue = 826;
constexpr int16_t kCommandSetLogFile = 345;
constexpr int16_t kCommandStartBackup = 887;
constexpr int16_t kCommandModuleResourceNumber = 699;
constexpr int16_t kCommandSendRequest = 297;
// The runtime message of a log file the server refused.
constexpr int16_t kMessageLogFileRefused = 91;

constexpr int16_t kReqLinkUserInfo = 46;          // req_userinfo
// Request 46: what the server tells of a link (the code a lock holder is
// known by): the user's number and the link's two names (its station and
// its process, Pascal, 32 bytes each). False (all empty) when the request
// failed.
bool AskLinkUserInfo(int16_t link, int16_t* userNumber, unsigned char* first, unsigned char* second);
constexpr int16_t kReqProtectTable = 95;          // req_protecr
constexpr int16_t kReqUnprotectTable = 96;        // req_deprotecr
constexpr int16_t kReqCountUsers = 101;          // req_nbusers
constexpr int16_t kReqCountUserProcesses = 102;  // req_nbuserprocess
constexpr int16_t kReqIsDatabaseLocked = 190;    // req_isdatabaselocked
// The runtime message of a request the server did not carry out.
constexpr int16_t kMessageRequestFailed = 92;
// A request a method may not send as it stands: a code outside the
// request codes, a length beyond its data, or a code whose exchange goes
// on after its reply (a query, a sort, a selection's return, a search in
// the selection, a join), which a method cannot carry on.
constexpr int16_t kErrRequestRefused = 48;
// The run-time message of a failed validation.
constexpr int16_t kMessageValidationFailed = 80;

// The process's default table: the table commands use when their table
// argument is left out and the running method belongs to no table; 0 when
// none was set.
int16_t ProcessDefaultTable();

// table: the process's default table becomes it.
void CmdSetDefaultTable(CommandFrame* frame);
// [table] or *: the table's records (every table's with *) load
// read-only from now on (145), or for writing again (146); the server is
// told the table, -1 for every table.
void CmdMakeTableReadOnly(CommandFrame* frame);
// [table]: the current record becomes a new record holding the same
// values; a stored record's lock is let go.
void CmdDuplicateRecord(CommandFrame* frame);
void CmdStartTransaction(CommandFrame* frame);
// OK 1 when the records were stored; a failure is reported.
void CmdValidateTransaction(CommandFrame* frame);
void CmdCancelTransaction(CommandFrame* frame);
// [table]; process; user; station; process name: who holds the table's
// current record locked (process 0 and empty texts for nobody).
void CmdGetLockOwner(CommandFrame* frame);
// The counts of the server, 0 without a reply.
void CmdCountConnected(CommandFrame* frame);
void CmdIsDatabaseLocked(CommandFrame* frame);

// Name, or *: the server keeps its request log in the file of that name
// (in its folder's "Logs"); * stops it; an empty name sends nothing. OK 1
// when the server took it; a refusal is runtime error 91 with its code.
void CmdSetLogFile(CommandFrame* frame);
// Module; resource type; number: the number under which the structure
// keeps that resource of the module (the module's map), the number itself
// when no module or map entry gives another.
void CmdModuleResourceNumber(CommandFrame* frame);
// Code; data (a BLOB, or a text's characters); length; send description;
// reply description: sends the first length bytes of the data as that
// request and answers the reply's bytes as a BLOB (empty when the server
// sent none). The bytes go as the method gives them, converted to the
// server's order by the send description (0: as they are), and the reply
// is converted by the reply description; the server checks the link's
// rights on every request as for any other. OK 1 when the server answered
// without error; an error is runtime error 92 with its code. A request the
// method may not send (kErrRequestRefused) sends nothing.
void CmdSendRequest(CommandFrame* frame);
// The server writes a whole copy of the records; OK 1 when it did.
void CmdStartBackup(CommandFrame* frame);
// The 32-bit value of the structure's 'dusr' resource -1 (0 without one).
void CmdStructureUserValue(CommandFrame* frame);

void RegisterDataSessionCommands();
