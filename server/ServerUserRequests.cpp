// The server side of the password system: whether a log-in dialog is
// needed (72), password checks (73), the users and groups (74 to 78, 80),
// a plug-in's group changed (132), the server questions of an external
// module (180, 181; 179 is refused,
// this server validates no external identification), and the user part of
// the identity request (196): a link that names a user and that user's
// password logs in as that user.
//
// Rules: no reply carries password material; a link that has not logged in
// reads the user names and the stamp only; a user reads and changes its own
// record (its password included); the designer and the administrator read
// and change every record and the groups, but the administrator neither
// deletes nor changes the designer. A password is checked before the log-in
// too (73, the log-in dialog's check), so 73 and 196 are log-in attempts
// alike: their failures are counted per address and per user, make later
// attempts wait (LogInThrottle.h) and go to the security log.
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "server/ServedUsers.h"

#include "protocol/PasswordRequests.h"

#include "protocol/RequestFrames.h"
#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"

#include "server/ServerSecurityLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

RequestHandler sLinkIdentity = nullptr;

bool Swaps(RequestDispatcher& dispatcher)
{
    return dispatcher.WireOrder() != HostByteOrder();
}

void Refuse(DispatchResult* result, int16_t error)
{
    result->error = error;
}

void ReplyBytes(DispatchResult* result, std::vector<uint8_t>&& bytes)
{
    SetReply(result, std::move(bytes));
}

// The dotted form of an address.
std::string DottedAddress(uint32_t ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

// Checks one log-in attempt of a link: a user (0 none such) named name
// with a scrambled password, through the counts of failed log-ins of the
// link's address and of the user. An attempt made while it must wait is
// refused unchecked; each failure is written to the security log. True
// when the password opens the user's account.
bool CheckLogIn(RequestDispatcher& dispatcher, int16_t client, int16_t user, const unsigned char* name,
    const unsigned char* scrambled)
{
    ServedUsers& users = dispatcher.Users();
    LogInThrottle& throttle = users.LogIns();
    const std::string shown(reinterpret_cast<const char*>(name + 1), name[0]);
    const uint32_t address = users.ClientAddress(client);
    const uint32_t now = dispatcher.Now();
    char line[200];
    if (!throttle.MayTry(address, user, now)) {
        std::snprintf(line, sizeof line, "kqserver: log-in as \"%s\" from %s on link %d refused unchecked (waiting)",
            shown.c_str(), DottedAddress(address).c_str(), int(client));
        LogSecurityEvent(SecurityLogLevel::kNotice, line);
        return false;
    }
    if (user != 0 && users.CheckPassword(user, scrambled)) {
        throttle.Succeeded(address, user);
        return true;
    }
    int32_t failures = 0;
    uint32_t wait = 0;
    throttle.Failed(address, user, now, &failures, &wait);
    std::snprintf(line, sizeof line,
        "kqserver: failed log-in as \"%s\" from %s on link %d (%d in a row; next attempt in %u s)",
        shown.c_str(), DottedAddress(address).c_str(), int(client), int(failures), unsigned(wait));
    LogSecurityEvent(SecurityLogLevel::kWarning, line);
    return false;
}

// 72: the server always asks for a log-in.
void DialogNeeded(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    std::vector<uint8_t> reply;
    AppendS16(0, Swaps(dispatcher), &reply);
    ReplyBytes(result, std::move(reply));
}

// 73: a scrambled password in 16 bytes and a user number.
void TestPassword(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    TestPasswordRequest request;
    if (!DecodeTestPassword(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    const int16_t user = request.user;
    unsigned char scrambled[kTestPasswordFieldSize] = {};
    std::memcpy(scrambled, request.scrambled.data(), request.scrambled.size());
    // The log-in dialog checks the password here before the link logs in
    // (request 196), so this is a log-in attempt, counted as one.
    const ServedUser* record = dispatcher.Users().User(user);
    unsigned char name[64] = {};
    if (record != nullptr)
        CopyPascal(record->record.Name(), name, kUserNameMax);
    else
        name[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(name + 1), sizeof name - 1, "#%d", int(user)));
    if (!CheckLogIn(dispatcher, call.client, record != nullptr ? user : int16_t(0), name, scrambled)) {
        Refuse(result, kErrIdentificationRefused);
        return;
    }
    std::vector<uint8_t> reply;
    AppendS16(0, Swaps(dispatcher), &reply);
    ReplyBytes(result, std::move(reply));
}

// 74: both tables, no password material (the records hold none).
void ListUsers(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    UserListRequest request;
    if (!DecodeUserList(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    const ServedUserTables& served = dispatcher.Users().Tables();
    UserTablesData tables;
    tables.stamp = served.stamp;
    for (int32_t t = 0; t < 2; ++t) {
        for (const ServedUser& user : served.users[t])
            tables.users[t].push_back(user.record);
        tables.groups[t] = served.groups[t];
    }
    std::vector<uint8_t> reply;
    if (AppendUserTablesStream(tables, Swaps(dispatcher), &reply) != 0) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    ReplyBytes(result, std::move(reply));
}

// 75: a record and the user number (-1: a new user of the first table).
void WriteUser(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedUsers& users = dispatcher.Users();
    WriteUserRequest request;
    if (!DecodeWriteUser(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    const UserRecord& record = request.record;
    const int16_t number = request.user;
    int16_t me = users.LoggedUser(call.client);
    bool privileged = ServedUsers::IsPrivileged(me);
    // -1 adds a user to the first table, -2 to the second.
    const bool isNew = number == -1 || number == -2;
    ServedUser* target = isNew ? nullptr : users.User(number);
    if (me == 0 || (isNew && !privileged) || (!isNew && target == nullptr)) {
        Refuse(result, !isNew && target == nullptr && me != 0 ? kErrNoSuchUser : kErrNotAllowed);
        return;
    }
    if (target != nullptr && number != me && (!privileged || (me == 2 && number == 1))) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    if (target != nullptr && me == 2 && number > 0 && record.IsDeleted()) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    // Only the designer and the administrator rename or delete users.
    if (target != nullptr && !privileged
        && (!SamePascal(record.Name(), target->record.Name()) || record.IsDeleted())) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    // Names stay unique among the users in use.
    int16_t holder = users.FindUser(record.Name());
    if (!record.IsDeleted() && holder != 0 && holder != number) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    ServedUser updated = target != nullptr ? *target : ServedUser();
    if (target != nullptr && !privileged) {
        // A user writing its own record changes its two rectangles (the
        // application window's and the table list's, right after it) and,
        // below, its password; the rest stays as the server has it.
        std::memcpy(updated.record.bytes + kUserWindowRectOffset, record.bytes + kUserWindowRectOffset,
            2 * kUserWindowRectSize);
    } else {
        updated.record = record;
    }
    // An empty password field keeps the password; a new user without one
    // cannot log in until one is set.
    if (record.Password()[0] != 0) {
        std::string password;
        users.Unscramble(record.Password(), &password);
        bool made = MakePasswordHash(password, &updated.password);
        std::fill(password.begin(), password.end(), '\0');
        if (!made) {
            Refuse(result, kErrNotAllowed);
            return;
        }
    }
    std::memset(updated.record.bytes + kUserPasswordOffset, 0, 16);
    if (target != nullptr)
        *target = updated;
    else
        users.MutableTables().users[number == -2 ? 1 : 0].push_back(updated);
    if (users.Changed() != 0)
        Refuse(result, kServerErrBadPayload);
}

// 76: one record, to its own user or the privileged.
void ReadUser(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedUsers& users = dispatcher.Users();
    UserNumberRequest request;
    if (!DecodeUserNumber(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    const int16_t number = request.number;
    int16_t me = users.LoggedUser(call.client);
    if (me == 0 || (me != number && !ServedUsers::IsPrivileged(me))) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    ServedUser* user = users.User(number);
    if (user == nullptr) {
        Refuse(result, kErrNoSuchUser);
        return;
    }
    std::vector<uint8_t> reply;
    AppendUserRecord(user->record, Swaps(dispatcher), &reply);
    ReplyBytes(result, std::move(reply));
}

void WriteGroups(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result, int32_t table)
{
    ServedUsers& users = dispatcher.Users();
    if (!ServedUsers::IsPrivileged(users.LoggedUser(call.client))) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    GroupTableRequest request;
    if (!DecodeGroupTable(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    users.MutableTables().groups[table] = std::move(request.groups);
    if (users.Changed() != 0)
        Refuse(result, kServerErrBadPayload);
}

// 78: the stamp.
void Stamp(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    std::vector<uint8_t> reply;
    AppendS32(dispatcher.Users().Tables().stamp, Swaps(dispatcher), &reply);
    ReplyBytes(result, std::move(reply));
}

// 180: yes (status 0) when the link's user is privileged or belongs to
// group n; no for a link nobody logged in on.
void Privilege(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedUsers& users = dispatcher.Users();
    UserNumberRequest request;
    if (!DecodeUserNumber(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    const int16_t number = request.number;
    int16_t me = users.LoggedUser(call.client);
    if (me == 0 || !(ServedUsers::IsPrivileged(me) || users.IsMember(me, number)))
        Refuse(result, kErrNotAllowed);
}

// 132: a plug-in's group was changed; only the designer and the
// administrator change the groups of plug-ins.
void PluginGroupChanged(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    PluginGroupRequest request;
    if (!DecodePluginGroup(*call.reader, call.length, &request)) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    if (!ServedUsers::IsPrivileged(dispatcher.Users().LoggedUser(call.client)))
        Refuse(result, kErrNotAllowed);
}

// 181: the groups and users by name and number, to a logged-in link.
void GroupsAndUsers(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedUsers& users = dispatcher.Users();
    if (users.LoggedUser(call.client) == 0) {
        Refuse(result, kErrNotAllowed);
        return;
    }
    const ServedUserTables& tables = users.Tables();
    std::vector<GroupInfo> list;
    for (int32_t t = 0; t < 2; ++t)
        for (size_t i = 0; i < tables.groups[t].size(); ++i) {
            GroupInfo info;
            CopyPascal(tables.groups[t][i].name, info.name, kExternalNameMax);
            info.number = t == 0 ? int16_t(i + 1) : int16_t(-int32_t(i) - 1);
            list.push_back(info);
        }
    std::vector<uint8_t> reply;
    if (AppendExternalGroupList(list, Swaps(dispatcher), &reply) != 0) {
        Refuse(result, kServerErrBadPayload);
        return;
    }
    ReplyBytes(result, std::move(reply));
}

// 196: a user name with its scrambled password logs the link in; a wrong
// password is refused and the link keeps the user it had. Without a
// password the request only identifies the link (a link's first
// identification sends none; a process's own link sends its session
// user's next) and logs nobody in. The link's
// own check of the payload comes first: a link's first identification
// carries the client's marker, not a user, and logs nobody in.
void Identity(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    const bool identified = dispatcher.IsIdentified(call.client);
    if (sLinkIdentity != nullptr) {
        sLinkIdentity(dispatcher, call, result);
        if (result->error != 0)
            return;
    }
    // The link's check above decoded the identity from the payload's
    // start; it is read again here.
    WireReader reader(call.payload, call.length, call.reader->Swaps());
    IdentityRequest identity;
    if (identified && DecodeIdentity(reader, call.length, &identity) && !identity.password.empty()) {
        unsigned char name[kIdentityFieldSize] = {};
        unsigned char password[kIdentityFieldSize] = {};
        name[0] = uint8_t(std::min<size_t>(identity.user.size(), kUserNameMax));
        std::memcpy(name + 1, identity.user.data(), name[0]);
        password[0] = uint8_t(std::min<size_t>(identity.password.size(), kPasswordMax));
        std::memcpy(password + 1, identity.password.data(), password[0]);
        ServedUsers& users = dispatcher.Users();
        int16_t user = users.FindUser(name);
        if (!CheckLogIn(dispatcher, call.client, user, name, password)) {
            *result = DispatchResult();
            Refuse(result, kErrIdentificationRefused);
            return;
        }
        users.LogIn(call.client, user);
    }
}

} // namespace

void RequestDispatcher::RegisterUserRequests()
{
    auto it = fHandlers.find(req_sendid2);
    sLinkIdentity = it != fHandlers.end() ? it->second : nullptr;
    SetHandler(req_sendid2, &Identity);
    SetHandler(req_doisdialogpass, &DialogNeeded);
    SetHandler(req_testpass, &TestPassword);
    SetHandler(req_getlistusers, &ListUsers);
    SetHandler(req_ecrispass, &WriteUser);
    SetHandler(req_lispass, &ReadUser);
    SetHandler(req_ecrisgroups, [](RequestDispatcher& d, const RequestCall& c, DispatchResult* r) {
        WriteGroups(d, c, r, 0);
    });
    SetHandler(req_ecrisgroupsu, [](RequestDispatcher& d, const RequestCall& c, DispatchResult* r) {
        WriteGroups(d, c, r, 1);
    });
    SetHandler(req_passcount, &Stamp);
    SetHandler(req_OKPass, &Privilege);
    SetHandler(req_updatemodulepass, &PluginGroupChanged);
    SetHandler(req_GetListOfGroupsAndUsers, &GroupsAndUsers);
    SetHandler(req_ValidateIdentInfo, [](RequestDispatcher&, const RequestCall& c, DispatchResult* r) {
        ExternalIdentityRequest identity;
        (void)DecodeExternalIdentity(*c.reader, c.length, &identity);   // any bytes read whole
        r->error = kErrIdentificationRefused;
    });
}
