/*
 * Keeps one set of user and group tables in memory, answers lookups from it and exchanges its
 * records with the server. RefreshUserTables compares the server's stamp with the one held and
 * calls LoadUserTables when they differ, then EnsureDefaultUsers fills an empty first user table.
 * Requests go through SendSecurityRequest, whose replies TakeSecurityReply turns into plain bytes.
 * While the password module is active, the group list and its position conversions come from the
 * module's entries instead of the tables held.
 */
#include "structure/UserTables.h"

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserAccess.h"

#include "net/RequestChannel.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdlib>
#include <cstring>

namespace {

// The lookups by user number and by list id return pointers into these vectors. Installing,
// clearing or reloading the tables, or adding the default users, can leave such a pointer
// dangling, so use it at once or copy the record.
UserTablesData sTables;
uint32_t sLastStampCheck = 0;
bool sStampChecked = false;

constexpr int16_t kPasswordAlertList = 56;
constexpr int16_t kGroupListStrings = 132;
constexpr int16_t kAllGroupsItem = 12;
constexpr int16_t kAdministratorItem = 7;
constexpr int16_t kDesignerList = 133;
constexpr int16_t kLoadErrorMessage = 7;

std::string IndexedString(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return PascalToText(text);
}

// The record slot of a user number, null outside both tables.
UserRecord* RecordSlot(int16_t user)
{
    // First-table numbers are one-based: user 1 is element 0. For the second table the number is
    // taken from -10, so -11 gives k = 1 and element 0, and -12 gives element 1. Numbers 0 to -10
    // give k below 1 and match nothing.
    if (user >= 1 && user <= int16_t(sTables.users[0].size()))
        return &sTables.users[0][size_t(user - 1)];
    int32_t k = kSecondUserBase - int32_t(user);
    if (k >= 1 && k <= int32_t(sTables.users[1].size()))
        return &sTables.users[1][size_t(k - 1)];
    return nullptr;
}

} // namespace

// --- the tables ---

int16_t CountUsers(int32_t table)
{
    return table == 0 || table == 1 ? int16_t(sTables.users[table].size()) : 0;
}

int16_t CountGroups(int32_t table)
{
    return table == 0 || table == 1 ? int16_t(sTables.groups[table].size()) : 0;
}

int32_t UserTablesStamp()
{
    return sTables.stamp;
}

UserTablesData CopyUserTables()
{
    return sTables;
}

void InstallUserTables(UserTablesData&& tables)
{
    sTables = std::move(tables);
}

void ClearUserTables()
{
    sTables = UserTablesData();
    // Forgetting the last check makes the next RefreshUserTables ask the server at once, however
    // few ticks have passed.
    sStampChecked = false;
}

const UserRecord* GetUserOrGroupRecord(int16_t user)
{
    return RecordSlot(user);
}

bool IsUserOrGroupDeleted(int16_t user)
{
    if (IsPasswordModuleActive())
        return false;
    // A number outside both tables counts as deleted. With the password module active the tables
    // are not consulted and the answer is no for any number.
    const UserRecord* record = RecordSlot(user);
    return record == nullptr || record->IsDeleted();
}

const GroupDefinition* GetUserOrGroupByListId(int16_t listId)
{
    // List id 15001 gives k = 1, the first group of table 0. The second formula mirrors it: -15001
    // gives -15000 + 15001 = 1, the first group of table 1. The ids 15000 and -15000 name no
    // group.
    int32_t k = int32_t(listId) - kFirstGroupListId;
    if (k >= 1 && k <= int32_t(sTables.groups[0].size()))
        return &sTables.groups[0][size_t(k - 1)];
    k = -kFirstGroupListId - int32_t(listId);
    if (k >= 1 && k <= int32_t(sTables.groups[1].size()))
        return &sTables.groups[1][size_t(k - 1)];
    return nullptr;
}

bool IsUserNameFree(const unsigned char* name, int16_t ownUser)
{
    for (int32_t table = 0; table < 2; ++table)
        for (size_t i = 0; i < sTables.users[table].size(); ++i) {
            // The number is rebuilt from the index so that it can be compared with ownUser: index
            // 0 is user 1 in the first table and -11 in the second. Skipping ownUser lets a user
            // keep its present name, and names of deleted users are free again.
            int16_t number = table == 0 ? int16_t(i + 1) : int16_t(kSecondUserBase - int32_t(i) - 1);
            const UserRecord& record = sTables.users[table][i];
            if (number != ownUser && !record.IsDeleted() && SamePascal(record.Name(), name))
                return false;
        }
    return true;
}

int16_t UserListIndexOfNumber(int16_t number)
{
    // Turns a one-based position in the list of CollectGroupNames into a group number. Position 1
    // is the "all" item and gives 0, so module entry i stands at position i + 1. An entry that
    // cannot be read also gives 0.
    if (IsPasswordModuleActive()) {
        if (number == 0 || number == 1)
            return 0;
        GroupInfo info;
        return ExternalGroupListEntry(number - 1, &info) == 0 ? info.number : 0;
    }
    // First-table groups come right after the "all" item, then those of the second table with
    // negative numbers. With three groups in the first table, position 4 gives 3, position 5 gives
    // -1 and position 6 gives -2.
    int32_t g1 = CountGroups(0);
    return number <= g1 + 1 ? int16_t(number - 1) : int16_t(g1 - number + 1);
}

int16_t UserNumberOfListIndex(int16_t position)
{
    // The inverse of UserListIndexOfNumber. Module group numbers need not follow the entry order,
    // so the entries are searched; a number that is not found falls back to position 1, the "all"
    // item.
    if (IsPasswordModuleActive()) {
        int32_t count = ExternalGroupListCount();
        for (int32_t i = 1; i <= count; ++i) {
            GroupInfo info;
            if (ExternalGroupListEntry(i, &info) == 0 && info.number == position)
                return int16_t(i + 1);
        }
        return 1;
    }
    // With three groups in the first table, group 3 goes to position 4 and group -1 to 3 + 1 + 1 =
    // 5.
    return position >= 0 ? int16_t(position + 1) : int16_t(CountGroups(0) - position + 1);
}

namespace {

void CollectGroupNames(std::vector<std::string>* names)
{
    // Asking the current token refreshes the tables when due.
    (void)IsUserInGroup(0, nullptr);
    names->push_back(IndexedString(kGroupListStrings, kAllGroupsItem));
    if (IsPasswordModuleActive()) {
        int32_t count = ExternalGroupListCount();
        for (int32_t i = 1; i <= count; ++i) {
            GroupInfo info;
            // An unreadable entry still adds an empty name. Dropping it would shift the later
            // names away from the positions the two conversions above work with.
            names->push_back(ExternalGroupListEntry(i, &info) == 0 ? PascalToText(info.name) : std::string());
        }
        return;
    }
    for (int32_t table = 0; table < 2; ++table)
        for (const GroupDefinition& group : sTables.groups[table])
            names->push_back(PascalToText(group.name));
}

} // namespace

void FillUserAndGroupList(std::vector<std::string>* list)
{
    list->clear();
    CollectGroupNames(list);
}

void FillUserAndGroupArray(std::vector<std::string>* array)
{
    array->assign(1, std::string());
    CollectGroupNames(array);
}

// --- requests ---

bool ServerOrderDiffers()
{
    return ConnectionByteOrder != kConnectionSameOrder;
}

int16_t TakeSecurityReply(RequestResult answer, std::vector<uint8_t>* reply, bool* hasBody)
{
    const int16_t err = answer.Error();
    OwnedHandle body = answer.TakeReply();
    reply->clear();
    *hasBody = false;
    // A reply handle of size 0 still counts as a body, which lets callers tell an empty reply from
    // none at all. The bytes are copied because the handle is released when body goes out of
    // scope.
    if (body) {
        *hasBody = true;
        int32_t size = TbGetHandleSize(body.Get());
        if (size > 0)
            reply->assign(reinterpret_cast<const uint8_t*>(*body.Get()),
                reinterpret_cast<const uint8_t*>(*body.Get()) + size);
    }
    return err;
}

int16_t LoadUserTables(int16_t mode)
{
    (void)mode;
    SecuritySettingsDelegate& settings = SecuritySettings();
    // With the users editor open, or with a local structure, nothing is fetched and 0 is returned,
    // so success does not prove that the tables were replaced.
    if (settings.UsersEditorOpen())
        return 0;
    if (settings.StructureIsLocal())
        return 0;
    const auto payload = UserListRequest{kUserListBothTables};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    int16_t err = SendSecurityRequest(req_getlistusers, payload, &reply, &hasBody);
    if (err == 0 && !hasBody)
        err = kErrNoReply;
    // The reply is decoded into a separate object and installed only after the whole stream was
    // read, so an error midway leaves the tables in use untouched.
    UserTablesData tables;
    if (err == 0)
        err = ReadUserTablesStream(reply.data(), int32_t(reply.size()), ServerOrderDiffers(), &tables);
    if (err != 0) {
        SecurityDialogDelegate& dialogs = SecurityDialogs();
        dialogs.ShowErrorMessage(kLoadErrorMessage, err);
        dialogs.MarkOpeningFailed();
        return err;
    }
    InstallUserTables(std::move(tables));
    return 0;
}

void RefreshUserTables(bool force)
{
    uint32_t now = SecurityTicks();
    if (!force && sStampChecked) {
        // The distance is taken in either direction, so a tick count that has gone back below the
        // last one does not wrap to a huge unsigned number.
        uint32_t elapsed = now >= sLastStampCheck ? now - sLastStampCheck : sLastStampCheck - now;
        if (elapsed < kStampCheckInterval)
            return;
    }
    SecuritySettingsDelegate& settings = SecuritySettings();
    // Returning here leaves the check time unchanged, so the first call after the editor closes is
    // not held back by this one.
    if (settings.UsersEditorOpen())
        return;
    std::vector<uint8_t> reply;
    bool hasBody = false;
    // The stamp also stays 0 when the request fails, so tables held with a nonzero stamp are then
    // fetched again.
    int32_t stamp = 0;
    if (SendSecurityRequest(req_passcount, EmptyRequest{}, &reply, &hasBody) == 0)
        // a short reply keeps the old stamp, which reloads
        (void)ReadS32At(reply.data(), int32_t(reply.size()), 0, ServerOrderDiffers(), &stamp);
    if (stamp != sTables.stamp) {
        // A failed reload has been shown; the tables held stay and the next check
        // tries again.
        (void)LoadUserTables(1);
        EnsureDefaultUsers();
    }
    sLastStampCheck = now;
    sStampChecked = true;
}

int16_t ReadUserRecord(int16_t user, UserRecord* record)
{
    const auto payload = UserNumberRequest{user};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    int16_t err = SendSecurityRequest(req_lispass, payload, &reply, &hasBody);
    if (err == 0 && !hasBody)
        err = kErrNoReply;
    // The four-argument overload decodes the bytes; the record is not touched when the request
    // failed or had no body.
    if (err == 0)
        err = ::ReadUserRecord(reply.data(), int32_t(reply.size()), ServerOrderDiffers(), record);
    return err;
}

int16_t SendRecordWithWord(int16_t user, const UserRecord& record)
{
    const auto payload = WriteUserRequest{record, user};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    return SendSecurityRequest(req_ecrispass, payload, &reply, &hasBody);
}

int16_t SendGroupTables()
{
    int16_t err = 0;
    const int16_t codes[2] = {req_ecrisgroups, req_ecrisgroupsu};
    // The loop stops at the first error: if the first table fails, the second is not sent.
    for (int32_t table = 0; table < 2 && err == 0; ++table) {
        std::vector<uint8_t> reply;
        bool hasBody = false;
        err = SendSecurityRequest(codes[table], GroupTableRequest{sTables.groups[table]}, &reply, &hasBody);
    }
    return err;
}

void EnsureDefaultUsers()
{
    if (!sTables.users[0].empty())
        return;
    struct DefaultUser {
        int16_t list;
        int16_t item;
    };
    const DefaultUser kDefaults[2] = {{kDesignerList, 1}, {kGroupListStrings, kAdministratorItem}};
    for (const DefaultUser& user : kDefaults) {
        UserRecord record = UserRecord::NewRecord();
        unsigned char name[256];
        TextToPascal(IndexedString(user.list, user.item), name, kUserNameMax);
        // The default names are short enough for any record.
        (void)record.SetName(name);
        // The server refuses a new user from anyone but its administrator
        // and never takes an empty password as one that opens the account.
        (void)SendRecordWithWord(-1, record);
        sTables.users[0].push_back(record);
    }
}

void ShowPasswordAlertA()
{
    SecurityDialogDelegate& dialogs = SecurityDialogs();
    dialogs.Alert(IndexedString(kPasswordAlertList, 5) + IndexedString(kPasswordAlertList, 6));
    dialogs.SetLanguageError(kErrNotAllowed);
}

void ShowPasswordAlertB()
{
    SecurityDialogs().Alert(IndexedString(kPasswordAlertList, 5) + IndexedString(kPasswordAlertList, 7));
}
