// The users and groups of the served structure as the client keeps them:
// both user tables and both group tables with their stamp, fetched from the
// server at the database's opening and again whenever the server's stamp
// changes; the requests that read and write them; and the table questions
// the rest of the program asks (records by number, deleted users, names,
// list positions, the user and group lists of dialogs).
//
// Numbers: 1..U1 users of the first table (1 the designer, 2 the
// administrator), -11..-(10+U2) users of the second; 15001..15000+G1 and
// -15001..-(15000+G2) groups as member references and list ids. The
// server sends no password material with the tables: the password fields
// of the records held here are empty.
#pragma once

#include "net/RequestChannel.h"

#include "protocol/PasswordRequests.h"
#include "protocol/UserRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// Access-control errors of the client's own.
constexpr int16_t kErrPasswordModule = -9936;
constexpr int16_t kErrLogInCancelled = -128;
constexpr int16_t kErrNoReply = -5;

constexpr int16_t kFirstGroupListId = 15000;
constexpr int16_t kSecondUserBase = -10;
// Ticks between two stamp checks.
constexpr uint32_t kStampCheckInterval = 36001;

// --- the tables ---

int16_t CountUsers(int32_t table);    // table 0 or 1
int16_t CountGroups(int32_t table);
int32_t UserTablesStamp();
// Installs tables (the database opening and tests); the old ones go.
void InstallUserTables(UserTablesData&& tables);
// A copy of the tables held, to change and install again.
UserTablesData CopyUserTables();
// Empties the four tables and zeroes their counts.
void ClearUserTables();

const UserRecord* GetUserOrGroupRecord(int16_t user);
bool IsUserOrGroupDeleted(int16_t user);
const GroupDefinition* GetUserOrGroupByListId(int16_t listId);
bool IsUserNameFree(const unsigned char* name, int16_t ownUser);
int16_t UserListIndexOfNumber(int16_t number);
int16_t UserNumberOfListIndex(int16_t position);
// The group list of dialogs: the "all" item, then every group's name;
// the array form has an unused element 0 before them.
void FillUserAndGroupList(std::vector<std::string>* list);
void FillUserAndGroupArray(std::vector<std::string>* array);

// --- requests ---

// The answer's reply body (empty without one) and whether there was one;
// the answer's error.
[[nodiscard]] int16_t TakeSecurityReply(RequestResult answer, std::vector<uint8_t>* reply, bool* hasBody);
// Sends a request of the password system: its reply as TakeSecurityReply.
template <SendableRequest Message>
[[nodiscard]] int16_t SendSecurityRequest(int16_t code, const Message& message, std::vector<uint8_t>* reply,
    bool* hasBody)
{
    return TakeSecurityReply(SendServerRequest(code, message), reply, hasBody);
}
// True when the server's numbers are in the other byte order.
bool ServerOrderDiffers();

// Fetches both tables and replaces the ones held (modes 1 and 3 alike);
// the old tables stay on any error, which is shown and fails the opening.
[[nodiscard]] int16_t LoadUserTables(int16_t mode);
// Asks for the stamp at most every kStampCheckInterval ticks (unless
// forced) and reloads the tables when it changed.
void RefreshUserTables(bool force);
[[nodiscard]] int16_t ReadUserRecord(int16_t user, UserRecord* record);
[[nodiscard]] int16_t SendRecordWithWord(int16_t user, const UserRecord& record);
[[nodiscard]] int16_t SendGroupTables();
// Makes the tables exist; an empty first user table gets users 1 and 2
// named from the string lists (their passwords are set on the server by
// its administrator, never empty here).
void EnsureDefaultUsers();

// The alerts of a refused operation (the first sets the language error
// to kErrNotAllowed).
void ShowPasswordAlertA();
void ShowPasswordAlertB();
