// The user and group commands over the client's password tables.
#include "language/commands/UserCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "db/session/DatabaseOpening.h"
#include "structure/PasswordLogIn.h"
#include "structure/PasswordModule.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include "protocol/PasswordScramble.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Handlers that read and change users, groups, passwords and the current user of the process. The
// property readers refresh the client's tables, look a number up and fill the variable arguments,
// reporting an unknown number after that. The two property setters work on copies, send them to
// the server, refresh the tables and then answer the number, with 0 standing as the result after a
// failure. Users and groups share one signed number space: a number beyond kFirstGroupListId on
// either side is a group, one between is a user. Password validation and the change of current
// user share one count of failures.
constexpr int16_t kCommandCurrentUser = 182;
constexpr int16_t kCommandChangePassword = 186;
constexpr int16_t kCommandUserInGroup = 338;
constexpr int16_t kCommandGetUserList = 609;
constexpr int16_t kCommandGetGroupList = 610;
constexpr int16_t kCommandGetUserProperties = 611;
constexpr int16_t kCommandSetUserProperties = 612;
constexpr int16_t kCommandGetGroupProperties = 613;
constexpr int16_t kCommandSetGroupProperties = 614;
constexpr int16_t kCommandDeleteUser = 615;
constexpr int16_t kCommandIsUserDeleted = 616;
constexpr int16_t kCommandIsPasswordValid = 638;
constexpr int16_t kCommandChangeCurrentUser = 289;

constexpr int16_t kMessageChangeUsers = 106;
constexpr int16_t kMessageReadUser = 107;
constexpr int16_t kMessageReadGroup = 108;
constexpr int16_t kErrUserNotAllowed = -9937;
constexpr int16_t kErrNoSuchUserOrGroup = -9979;
// Passed as the user number, these two ask CmdSetUserProperties for a new record in the first or
// second table; the real number is known once the server has taken the record.
constexpr int16_t kNewUserInFirstList = -1;
constexpr int16_t kNewUserInSecondList = -2;
// Longest password text the two checking commands pass on; anything beyond it is cut before the
// token lookup.
constexpr int32_t kMaxPasswordArg = 80;
constexpr int16_t kErrUserChangeRefused = -9978;
constexpr int16_t kErrDialogCancelled = -128;

// Failed user changes and password checks, for the whole client: the third
// failure within ten seconds of the first of its series waits ten seconds.
constexpr int32_t kFailureSeries = 3;
// Ticks run at sixty a second, so 600 is ten seconds; the same figure serves as the window and as
// the length of the wait.
constexpr uint32_t kFailureWindowTicks = 600;
int32_t sFailures = 0;
uint32_t sFirstFailureTick = 0;

// Counts one failure and, on the third, clears the count whether or not a wait follows. With the
// first failure at tick 1000, a third at 1500 is 500 ticks later and delays the process by 600; a
// third at 1700 is 700 later, so nothing waits and the next failure opens a new series. A success
// in between does not clear the count.
void CountFailedChange()
{
    // The window is measured from the failure that opens a series, so the tick is not moved by the
    // second or third.
    if (sFailures == 0)
        sFirstFailureTick = TbTickCount();
    if (++sFailures < kFailureSeries)
        return;
    sFailures = 0;
    // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps between
    // the two readings.
    if (TbTickCount() - sFirstFailureTick <= kFailureWindowTicks) {
        // The calling process alone is put to sleep; the yield hands control to the others at
        // once, so the wait starts here and not at some later yield.
        DelayProcess(CurrentProcessNumber(), int32_t(kFailureWindowTicks));
        YieldNow();
    }
}

// Shows the runtime message and leaves the code as the language error, unless one is already set:
// the first error of a command is the one kept.
void Report(int16_t message, int16_t code)
{
    ReportRuntimeError(message, code);
    if (LastLanguageError == 0)
        LastLanguageError = code;
}

// Writes a length byte and then the text, without a terminator. The buffer needs room for 256
// bytes, because a text of 300 characters is cut to 255 and stored behind the length byte 255.
void PString(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

// The length byte alone decides the size, so a zero byte within the text is kept.
std::string FromPString(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Every user (first table, then second) or group, by number and name.
struct Listed {
    int16_t number;
    std::string name;
};

// Numbers of the first table run 1, 2, 3 upward; those of the second run downward from
// kSecondUserBase, its third user being kSecondUserBase - 3. A missing record is skipped without
// shifting the numbers after it. The deleted mark is not tested here, so callers that care must
// test it themselves.
std::vector<Listed> ListUsers()
{
    std::vector<Listed> users;
    for (int32_t table = 0; table < 2; ++table)
        for (int16_t i = 1; i <= CountUsers(table); ++i) {
            const int16_t number = table == 0 ? i : int16_t(kSecondUserBase - i);
            if (const UserRecord* record = GetUserOrGroupRecord(number); record != nullptr)
                users.push_back({number, FromPString(record->Name())});
        }
    return users;
}

// The group counterpart of ListUsers: the second group of the first table is kFirstGroupListId +
// 2, the second of the other table -kFirstGroupListId - 2. The sign thus tells the table and the
// distance from the base tells the place in it, counted from 1.
std::vector<Listed> ListGroups()
{
    std::vector<Listed> groups;
    for (int32_t table = 0; table < 2; ++table)
        for (int16_t i = 1; i <= CountGroups(table); ++i) {
            const int16_t number = table == 0 ? int16_t(kFirstGroupListId + i) : int16_t(-kFirstGroupListId - i);
            if (const GroupDefinition* group = GetUserOrGroupByListId(number); group != nullptr)
                groups.push_back({number, FromPString(group->name)});
        }
    return groups;
}

// Fills the text array n and the numeric array n + 1.
void StoreListed(CommandFrame* frame, const std::vector<Listed>& items)
{
    const auto count = int32_t(items.size());
    // This helper signals trouble through LastLanguageError and not through its result, so the
    // error has to be looked at before the second array is prepared.
    PrepareStringArrayArg(frame, 1, count);
    if (LastLanguageError != 0)
        return;
    ValueCell numbers;
    ResetCell(&numbers);
    // A true result means failure here. The cell is then cleared and the function leaves before
    // either array is stored, so the names are not stored without their numbers.
    if (PrepareNumericArrayArg(frame, 2, count, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    // The vector counts from 0 and the language's arrays from 1, hence i + 1. Name and number are
    // set in the same pass, which keeps element k of both arrays about the same item.
    for (int32_t i = 0; i < count; ++i) {
        unsigned char name[256];
        PString(items[size_t(i)].name, name);
        SetScratchArrayString(i + 1, name);
        SetNumericArrayElement(&numbers, i + 1, items[size_t(i)].number);
    }
    StoreScratchArrayToVarArg(frame, 1);
    StoreArrayToVarArg(frame, 2, &numbers);
}

// While the password module is active the list is empty by rule, and both arrays are stored with
// no elements; no error is raised.
void CmdGetUserList(CommandFrame* frame)
{
    RefreshUserTables(false);
    StoreListed(frame, IsPasswordModuleActive() ? std::vector<Listed>() : ListUsers());
}

void CmdGetGroupList(CommandFrame* frame)
{
    RefreshUserTables(false);
    StoreListed(frame, IsPasswordModuleActive() ? std::vector<Listed>() : ListGroups());
}

// Whether the group (a list number) holds the user, itself or through the
// groups it holds; each group is searched once.
bool GroupHolds(int16_t group, int16_t user, std::set<int16_t>* visited)
{
    // Groups may hold one another. If A holds B and B holds A, the second arrival at A finds it
    // already in the set and answers false, which ends the recursion.
    if (!visited->insert(group).second)
        return false;
    const GroupDefinition* definition = GetUserOrGroupByListId(group);
    if (definition == nullptr)
        return false;
    for (const int16_t member : definition->members) {
        if (member == user)
            return true;
        // A member beyond the base on either side is itself a group and is searched in turn; other
        // numbers are users and were settled by the comparison above.
        if ((member > kFirstGroupListId || member < -kFirstGroupListId) && GroupHolds(member, user, visited))
            return true;
    }
    return false;
}

// Every requested variable is written even when the user is unknown or deleted, with empty texts
// and zero counts, and the error is reported last. A caller's variables therefore never keep
// values from an earlier call.
void CmdGetUserProperties(CommandFrame* frame)
{
    RefreshUserTables(false);
    const auto user = int16_t(GetArgLong(frame, 1));
    const UserRecord* record = GetUserOrGroupRecord(user);
    const bool found = record != nullptr && !record->IsDeleted();
    unsigned char empty[1] = {0};
    unsigned char name[256] = {0};
    if (found)
        std::memcpy(name, record->Name(), size_t(record->Name()[0]) + 1);
    SetVarArgString(frame, 2, name);
    SetVarArgString(frame, 3, found ? record->bytes + kUserStartupOffset : empty);
    // The password is never given back.
    SetVarArgString(frame, 4, empty);
    int16_t logins = 0;
    DateTimeRecord last;
    if (found) {
        // The record is a plain byte block, so its fields are copied out at their offsets instead
        // of being read through a cast pointer, which could be misaligned. The last log-in is
        // three 16-bit words in the order year, month, day.
        std::memcpy(&logins, record->bytes + kUserLoginsOffset, sizeof logins);
        std::memcpy(&last.year, record->bytes + kUserLastLoginOffset, 2);
        std::memcpy(&last.month, record->bytes + kUserLastLoginOffset + 2, 2);
        std::memcpy(&last.day, record->bytes + kUserLastLoginOffset + 4, 2);
    }
    SetVarArgLong(frame, 5, logins);
    SetVarArgDate(frame, 6, last);
    if (frame->argumentCount >= 8)
        SetVarArgLong(frame, 8, found ? record->RecordValue() : 0);
    // Lists the groups that name the user directly. Membership through a nested group is not shown
    // here, although CmdUserInGroup does count it.
    if (frame->argumentCount >= 7) {
        std::vector<int16_t> memberships;
        if (found)
            for (const Listed& group : ListGroups()) {
                // No null test is needed: ListGroups has just found this number through the same
                // lookup and leaves out those without a definition.
                const GroupDefinition* definition = GetUserOrGroupByListId(group.number);
                for (const int16_t member : definition->members)
                    if (member == user) {
                        memberships.push_back(group.number);
                        // One match is enough; stopping here keeps a group from being listed twice
                        // if its member list repeats the user.
                        break;
                    }
            }
        ValueCell numbers;
        ResetCell(&numbers);
        // The helper answers true on failure, so the negated test is the good case, and the else
        // branch clears the cell that will not be stored.
        if (!PrepareNumericArrayArg(frame, 7, int32_t(memberships.size()), &numbers)) {
            for (size_t i = 0; i < memberships.size(); ++i)
                SetNumericArrayElement(&numbers, int32_t(i + 1), memberships[i]);
            StoreArrayToVarArg(frame, 7, &numbers);
        } else {
            ClearValue(&numbers);
        }
    }
    if (!found)
        Report(kMessageReadUser, kErrNoSuchUserOrGroup);
}

// The user leaves every group and joins (once) each existing group the
// numeric array of argument 7 names; the group tables go to the server. The
// client error.
int16_t SetMemberships(CommandFrame* frame, int16_t user)
{
    ValueCell groups;
    ResetCell(&groups);
    const int32_t count = GetNumericArrayArgCount(frame, 7, &groups);
    // A set drops repeated numbers, so a group named twice in the array still gets the user once.
    std::set<int16_t> named;
    for (int32_t i = 1; i <= count; ++i)
        named.insert(int16_t(GetNumericArrayElement(&groups, i)));
    ReleaseReadArray(&groups);
    // An unreadable array ends the work before the tables are copied. The 0 tells the caller there
    // is no client error to report, since the language error is already set.
    if (LastLanguageError != 0)
        return 0;
    UserTablesData tables = CopyUserTables();
    for (int32_t table = 0; table < 2; ++table)
        for (size_t i = 0; i < tables.groups[table].size(); ++i) {
            // Turns a table index back into the list number: index 0 is kFirstGroupListId + 1 in
            // the first table and -kFirstGroupListId - 1 in the second. It must match the
            // numbering of ListGroups, or the user would join the wrong groups.
            const auto number = int16_t(table == 0 ? kFirstGroupListId + int32_t(i) + 1 : -kFirstGroupListId - int32_t(i) - 1);
            std::vector<int16_t>& members = tables.groups[table][i].members;
            // Removing the user from all groups first makes the array the complete new membership:
            // a group it does not name loses the user. A named number that matches no group has no
            // effect.
            members.erase(std::remove(members.begin(), members.end(), user), members.end());
            if (named.count(number) != 0)
                members.push_back(user);
        }
    // SendGroupTables is handed nothing here, so the edited copy has to be installed before the
    // call. The refresh follows on success and failure alike, and the send's error is kept to be
    // returned after it.
    InstallUserTables(std::move(tables));
    const int16_t err = SendGroupTables();
    RefreshUserTables(true);
    return err;
}

// The password table lives on the server, which applies one change at a
// time and checks the rights itself: there is no table resource to lock
// here, and a change the server refuses is reported with its error.
void CmdSetUserProperties(CommandFrame* frame)
{
    // The result is 0 from the start, so each early return below answers 0 without setting it
    // again.
    SetResultLong(frame, 0);
    RefreshUserTables(true);
    const auto user = int16_t(GetArgLong(frame, 1));
    const int16_t me = gSecurityManager != nullptr ? gSecurityManager->CurrentUserNumber() : int16_t(0);
    const bool privileged = gSecurityManager != nullptr && gSecurityManager->IsPrivilegedUser();
    // Without the privilege a user may change no record but their own. When there is no security
    // manager, nobody counts as privileged.
    if (!privileged && user != me) {
        Report(kMessageChangeUsers, kErrUserNotAllowed);
        return;
    }
    const bool made = user == kNewUserInFirstList || user == kNewUserInSecondList;
    UserRecord record = UserRecord::NewRecord();
    if (!made) {
        const UserRecord* held = GetUserOrGroupRecord(user);
        if (held == nullptr || held->IsDeleted()) {
            Report(kMessageChangeUsers, kErrNoSuchUserOrGroup);
            return;
        }
        // The held record is copied, so the edits below do not touch the client's table if a later
        // check or the server turns the change down.
        record = *held;
    }
    unsigned char name[256];
    PString(ArgPStringText(frame, 2).substr(0, kUserNameMax), name);
    // The user's own number is passed along so that keeping the present name does not count as a
    // clash; a new user has no number yet and passes 0.
    if (!IsUserNameFree(name, made ? int16_t(0) : user)) {
        Report(kMessageChangeUsers, kErrNoSuchUserOrGroup);
        return;
    }
    (void)record.SetName(name);   // cut to the field above
    unsigned char startup[256];
    PString(ArgPStringText(frame, 3).substr(0, kUserNameMax), startup);
    // Clearing the whole field first keeps the tail of a longer earlier text from being sent
    // behind a shorter new one.
    std::memset(record.bytes + kUserStartupOffset, 0, 32);
    std::memcpy(record.bytes + kUserStartupOffset, startup, size_t(startup[0]) + 1);
    // The star keeps the stored password; a password travels scrambled and
    // the server keeps only its hash.
    unsigned char none[1] = {0};
    // An empty password always fits.
    (void)record.SetPassword(none);
    // An omitted or empty argument leaves the password field as emptied above, so the hash copied
    // from the held record is not sent back.
    if (!IsArgOmitted(frame, 4)) {
        unsigned char password[256];
        PString(ArgPStringText(frame, 4).substr(0, kPasswordMax), password);
        if (password[0] != 0) {
            unsigned char scrambled[256];
            ScramblePassword(password, scrambled);
            // The readable password is wiped as soon as its scrambled form exists.
            std::memset(password, 0, sizeof password);
            (void)record.SetPassword(scrambled);   // at most 15 characters, as cut above
        }
    }
    // Optional arguments are written over the copied record, so one that is not given keeps the
    // stored value; a new user keeps what NewRecord put there.
    if (frame->argumentCount >= 5) {
        const auto logins = int16_t(GetArgLong(frame, 5));
        std::memcpy(record.bytes + kUserLoginsOffset, &logins, sizeof logins);
    }
    DateTimeRecord last;
    if (GetOptionalArgDate(frame, 6, &last)) {
        const int16_t parts[3] = {last.year, last.month, last.day};
        std::memcpy(record.bytes + kUserLastLoginOffset, parts, sizeof parts);
    }
    if (frame->argumentCount >= 8) {
        const int32_t ownerGroup = GetArgLong(frame, 8);
        std::memcpy(record.bytes + kUserValueOffset, &ownerGroup, sizeof ownerGroup);
    }
    int16_t err = SendRecordWithWord(user, record);
    // The local copy's password bytes are wiped right after the send, before the error test, so
    // that both ways out are covered.
    std::memset(record.bytes + kUserPasswordOffset, 0, 16);
    if (err != 0) {
        Report(kMessageChangeUsers, err);
        return;
    }
    // The new user is counted only after this refresh, and the numbers worked out below rest on
    // that count.
    RefreshUserTables(true);
    // A new user is taken to be the last of its table. With seven users in the first table after
    // the refresh the number is 7; with three in the second it is kSecondUserBase - 3.
    int16_t number = user;
    if (user == kNewUserInFirstList)
        number = CountUsers(0);
    else if (user == kNewUserInSecondList)
        number = int16_t(kSecondUserBase - CountUsers(1));
    // Memberships come last because groups hold the real number, not -1 or -2. A failure here
    // leaves the result at 0 although the user's record has already been sent.
    if (frame->argumentCount >= 7 && (err = SetMemberships(frame, number)) != 0) {
        Report(kMessageChangeUsers, err);
        return;
    }
    SetResultLong(frame, number);
}

void CmdGetGroupProperties(CommandFrame* frame)
{
    RefreshUserTables(false);
    const auto group = int16_t(GetArgLong(frame, 1));
    // A number between the two bases would be a user, so it is not looked up at all and ends as an
    // unknown group.
    const GroupDefinition* definition =
        group > kFirstGroupListId || group < -kFirstGroupListId ? GetUserOrGroupByListId(group) : nullptr;
    unsigned char name[256] = {0};
    if (definition != nullptr)
        std::memcpy(name, definition->name, size_t(definition->name[0]) + 1);
    SetVarArgString(frame, 2, name);
    SetVarArgLong(frame, 3, definition != nullptr ? definition->owner : 0);
    if (frame->argumentCount >= 4) {
        std::vector<int16_t> members;
        if (definition != nullptr)
            for (const int16_t member : definition->members)
                if (member > kFirstGroupListId || member < -kFirstGroupListId || !IsUserOrGroupDeleted(member))
                    members.push_back(member);
        ValueCell numbers;
        ResetCell(&numbers);
        if (!PrepareNumericArrayArg(frame, 4, int32_t(members.size()), &numbers)) {
            for (size_t i = 0; i < members.size(); ++i)
                SetNumericArrayElement(&numbers, int32_t(i + 1), members[i]);
            StoreArrayToVarArg(frame, 4, &numbers);
        } else {
            ClearValue(&numbers);
        }
    }
    if (definition == nullptr)
        Report(kMessageReadGroup, kErrNoSuchUserOrGroup);
}

// Stricter than a plain lookup: a record that is still held but marked deleted does not count.
bool UserExists(int16_t user)
{
    const UserRecord* record = GetUserOrGroupRecord(user);
    return record != nullptr && !record->IsDeleted();
}

void CmdSetGroupProperties(CommandFrame* frame)
{
    SetResultLong(frame, 0);
    RefreshUserTables(true);
    const auto group = int16_t(GetArgLong(frame, 1));
    const int16_t me = gSecurityManager != nullptr ? gSecurityManager->CurrentUserNumber() : int16_t(0);
    const bool privileged = gSecurityManager != nullptr && gSecurityManager->IsPrivilegedUser();
    // All edits go to this copy; the returns before InstallUserTables simply drop it and leave the
    // client's tables as they were.
    UserTablesData tables = CopyUserTables();
    GroupDefinition* definition = nullptr;
    int16_t number = group;
    if (group == -1 || group == -2) {
        const int32_t table = group == -1 ? 0 : 1;
        GroupDefinition made;
        made.owner = me;
        tables.groups[table].push_back(made);
        // The pointer reaches into the vector and stays valid because no group is added or removed
        // after this. With four groups in the first table before, the count is now 5 and the
        // number kFirstGroupListId + 5.
        definition = &tables.groups[table].back();
        const auto count = int16_t(tables.groups[table].size());
        number = table == 0 ? int16_t(kFirstGroupListId + count) : int16_t(-kFirstGroupListId - count);
    } else if (group > kFirstGroupListId && group - kFirstGroupListId <= int32_t(tables.groups[0].size())) {
        // List numbers count from 1 and the vector from 0: kFirstGroupListId + 1 is element 0. The
        // size test in the condition keeps a number past the last group from being used as an
        // index.
        definition = &tables.groups[0][size_t(group - kFirstGroupListId - 1)];
    } else if (group < -kFirstGroupListId && -kFirstGroupListId - group <= int32_t(tables.groups[1].size())) {
        definition = &tables.groups[1][size_t(-kFirstGroupListId - group - 1)];
    }
    if (definition == nullptr || (!privileged && definition->owner != me)) {
        Report(kMessageChangeUsers, kErrNoSuchUserOrGroup);
        return;
    }
    unsigned char name[256];
    PString(ArgPStringText(frame, 2).substr(0, kUserNameMax), name);
    std::memset(definition->name, 0, sizeof definition->name);
    std::memcpy(definition->name, name, size_t(name[0]) + 1);
    const auto owner = int16_t(GetArgLong(frame, 3));
    // An owner who is unknown or deleted is ignored without an error, and the group keeps the
    // owner it had.
    if (UserExists(owner))
        definition->owner = owner;
    // With fewer than four arguments the member list stays unchanged; an empty array, by contrast,
    // empties it.
    if (frame->argumentCount >= 4) {
        ValueCell members;
        ResetCell(&members);
        const int32_t count = GetNumericArrayArgCount(frame, 4, &members);
        std::vector<int16_t> kept;
        for (int32_t i = 1; i <= count; ++i) {
            const auto member = int16_t(GetNumericArrayElement(&members, i));
            const bool isGroup = member > kFirstGroupListId || member < -kFirstGroupListId;
            // Numbers that match no group or living user are dropped silently. The lookup uses the
            // installed tables and not the copy, so a group being made by this very call is not
            // yet found.
            if ((isGroup && GetUserOrGroupByListId(member) != nullptr) || (!isGroup && UserExists(member)))
                kept.push_back(member);
        }
        ReleaseReadArray(&members);
        definition->members = kept;
    }
    InstallUserTables(std::move(tables));
    const int16_t err = SendGroupTables();
    RefreshUserTables(true);
    if (err != 0) {
        Report(kMessageChangeUsers, err);
        return;
    }
    SetResultLong(frame, number);
}

void CmdDeleteUser(CommandFrame* frame)
{
    const auto user = int16_t(GetArgLong(frame, 1));
    // Users 1 and 2 are refused outright, before the security manager is asked.
    if (user == 1 || user == 2) {
        Report(kMessageChangeUsers, kErrUserNotAllowed);
        return;
    }
    const int16_t err = gSecurityManager != nullptr ? gSecurityManager->DeleteUser(user) : kErrUserNotAllowed;
    if (err != 0)
        Report(kMessageChangeUsers, err);
    // Runs after a refusal too, so the tables are read again whatever the outcome.
    RefreshUserTables(true);
}

void CmdIsUserDeleted(CommandFrame* frame)
{
    RefreshUserTables(false);
    const auto user = int16_t(GetArgLong(frame, 1));
    SetResultBooleanValue(frame, !IsPasswordModuleActive() && IsUserOrGroupDeleted(user));
}

// The name of the process's user, from the tables.
void CmdCurrentUser(CommandFrame* frame)
{
    unsigned char name[256] = {0};
    const int16_t user = gSecurityManager != nullptr ? gSecurityManager->CurrentUserNumber() : int16_t(0);
    // With no record for the user the buffer stays zeroed and the answer is an empty name.
    if (const UserRecord* record = GetUserOrGroupRecord(user); record != nullptr)
        std::memcpy(name, record->Name(), size_t(std::min<int>(record->Name()[0], kUserNameMax)) + 1);
    // The copy above is bounded, but the copied length byte may still state the longer length;
    // lowering it keeps the result from claiming characters that were not copied.
    name[0] = uint8_t(std::min<int>(name[0], kUserNameMax));
    SetResultString(frame, name);
}

void CmdChangePassword(CommandFrame* frame)
{
    if (IsPasswordModuleActive())
        return;
    VSecurityToken* token = CurrentSecurityToken();
    if (token == nullptr)
        return;
    unsigned char password[256];
    PString(ArgPStringText(frame, 1), password);
    // The token does the change, so this applies to the current user alone; the readable password
    // is wiped before the error is looked at.
    const int16_t err = token->ChangePassword(password);
    std::memset(password, 0, sizeof password);
    if (err != 0)
        Report(kMessageChangeUsers, err);
}

// A user argument: a number, or a name looked up in the tables (0 when
// unknown).
int16_t UserArg(const CommandFrame* frame, int16_t n)
{
    // The cell's type decides, not its content: a text "12" is searched as a user name and is not
    // read as number 12.
    const ValueCell* value = ArgValue(frame, n);
    if (value != nullptr && (CellType(value) == kCellText || CellType(value) == kCellFixedString)) {
        const std::string name = ArgPStringText(frame, n);
        int16_t found = 0;
        for (const Listed& user : ListUsers())
            if (user.name == name)
                found = user.number;   // a later match wins
        return found;
    }
    return int16_t(GetArgLong(frame, n));
}

void CmdUserInGroup(CommandFrame* frame)
{
    RefreshUserTables(false);
    bool member = false;
    const int16_t user = UserArg(frame, 1);
    const std::string groupName = ArgPStringText(frame, 2);
    if (!IsPasswordModuleActive() && user != 0) {
        // The first group with this name decides, and the search stops there even when the user is
        // not in it. An unknown group or user answers false without an error.
        for (const Listed& group : ListGroups()) {
            if (group.name != groupName)
                continue;
            std::set<int16_t> visited;
            member = GroupHolds(group.number, user, &visited);
            break;
        }
    }
    SetResultBooleanValue(frame, member);
}

void CmdValidatePassword(CommandFrame* frame)
{
    bool valid = false;
    if (!IsPasswordModuleActive() && gSecurityManager != nullptr) {
        const ValueCell* value = ArgValue(frame, 1);
        const int16_t user = value != nullptr && (CellType(value) == kCellText || CellType(value) == kCellFixedString)
            ? int16_t(0) : int16_t(GetArgLong(frame, 1));
        unsigned char password[256];
        PString(ArgPStringText(frame, 2).substr(0, kMaxPasswordArg), password);
        if (user != 0) {
            // The token is wanted only as proof that the password fits; it is released at once and
            // the current user does not change.
            if (VSecurityToken* token = gSecurityManager->FindUserToken(user, password, false); token != nullptr) {
                valid = true;
                token->Release();
            }
        }
        // Wiped before the failure is counted, since the count may put the process to sleep with
        // this buffer still on its stack.
        std::memset(password, 0, sizeof password);
        if (!valid)
            CountFailedChange();
    }
    SetResultBooleanValue(frame, valid);
}

// {user name or number; password}: the process, and the other processes of
// the user session, take the user's identity once the server has accepted
// it; with other arguments the log-in dialog asks. A wrong name, number or
// password is error -9978 of the method, and counts as a failed change.
// No process here carries a flag that forbids a change of user (nothing in
// the program would set it), and no design process runs to be told that
// the new user may not design: both steps have nothing to act on.
void CmdChangeCurrentUser(CommandFrame* frame)
{
    // The status is 0 until the change has succeeded, so every other way out, including a
    // cancelled dialog, leaves it 0.
    SetOKStatus(0);
    if (gSecurityManager == nullptr || IsPasswordModuleActive() || !PasswordDialogNeeded())
        return;
    VSecurityToken* token = nullptr;
    bool cancelled = false;
    if (frame->argumentCount == 2) {
        unsigned char password[256];
        PString(ArgPStringText(frame, 2).substr(0, kMaxPasswordArg), password);
        const ValueCell* value = ArgValue(frame, 1);
        // A first argument of another type, or none, fits neither branch below; the token stays
        // null and the call ends as a failed change.
        const uint8_t type = value != nullptr ? CellType(value) : kCellUndefined;
        if (type == kCellText || type == kCellFixedString) {
            unsigned char name[256];
            PString(ArgPStringText(frame, 1).substr(0, kUserNameMax), name);
            token = gSecurityManager->FindExternalUserToken(name, password, false);
        } else if (type == kCellReal || type == kCellLongint) {
            token = gSecurityManager->FindUserToken(int16_t(GetArgLong(frame, 1)), password, false);
        }
        std::memset(password, 0, sizeof password);
    } else {
        token = PasswordDialog(reinterpret_cast<const unsigned char*>(""), true, false);
        // A dialog that gives no token counts as cancelled, which is neither a failure in the
        // series nor an error of the method.
        cancelled = token == nullptr;
    }
    const bool changed = token != nullptr && gSecurityManager->SetCurrentToken(token, 1, false);
    // The reference obtained above is given back whether or not the session took the token.
    if (token != nullptr)
        token->Release();
    if (changed) {
        SetOKStatus(1);
        return;
    }
    if (cancelled)
        return;
    // The count comes before the error, so on a third quick failure the method learns of the
    // refusal only after the wait. An error already set is not replaced.
    CountFailedChange();
    if (LastLanguageError == 0)
        RaiseCommandError(kErrUserChangeRefused);
}

} // namespace

void RegisterUserCommands()
{
    // Each command number stands beside its handler, and the loop registers them all; a command
    // added to this file needs its own row here to be reachable.
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandCurrentUser, CmdCurrentUser},
        {kCommandChangePassword, CmdChangePassword},
        {kCommandUserInGroup, CmdUserInGroup},
        {kCommandGetUserList, CmdGetUserList},
        {kCommandGetGroupList, CmdGetGroupList},
        {kCommandGetUserProperties, CmdGetUserProperties},
        {kCommandSetUserProperties, CmdSetUserProperties},
        {kCommandGetGroupProperties, CmdGetGroupProperties},
        {kCommandSetGroupProperties, CmdSetGroupProperties},
        {kCommandDeleteUser, CmdDeleteUser},
        {kCommandIsUserDeleted, CmdIsUserDeleted},
        {kCommandIsPasswordValid, CmdValidatePassword},
        {kCommandChangeCurrentUser, CmdChangeCurrentUser},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}
