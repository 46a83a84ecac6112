/*
 * Reads the users and groups of a structure text into the user tables and saves such tables as a
 * users file. ParseUsersText works in two passes. The first collects every user and group in
 * order, keeping owners and members as names. The second turns those names into numbers, which it
 * can do only once all of them are known. A number follows from the place in its list, so the name
 * lists, the pending groups and the result must grow together.
 */
#include "tools/kqstructure/UsersText.h"

#include "server/ServedUsers.h"
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextMethods.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

const char* const kUsersTextHelp =
    "Users and groups (anywhere outside a table):\n"
    "  user NAME [second] [password HASH] [value N]\n"
    "                                   a user of the first user table (numbered\n"
    "                                   from 1 in the order given: 1 the designer,\n"
    "                                   2 the administrator), or with \"second\" of\n"
    "                                   the second (numbered -11, -12, ...). HASH is\n"
    "                                   the text \"kqstructure --hash-password\"\n"
    "                                   prints; a user without one cannot log in.\n"
    "                                   N: the user's record value (default 0)\n"
    "       [startup METHOD]            METHOD: the project method that runs\n"
    "                                   when the user opens the database\n"
    "  group NAME [second] [owner USER] [members NAME ...]\n"
    "                                   a group of the first (or second) group\n"
    "                                   table; its members are users and groups\n"
    "                                   named anywhere in the description, groups\n"
    "                                   nest; the owner (default the designer) may\n"
    "                                   edit the group\n"
    "A name belongs to one user or one group only.\n";

namespace {

// A group's owner and members as names until the second pass can number them. An empty owner means
// that none was given.
struct PendingGroup {
    int32_t line = 0;
    int32_t table = 0;
    std::string owner;
    std::vector<std::string> members;
};

// The limits keep the number ranges apart. Users of the first table get 1 to 14999, below the
// first group's 15001.
constexpr size_t kMaxFirstUsers = 14999;
// Numbers start at -11 here, so the last user gets -10 - 14989 = -14999, short of the second
// table's groups, which start at -15001.
constexpr size_t kMaxSecondUsers = 14989;
// The last group gets 15000 + 17767 = 32767, the largest int16_t; in the second table it gets
// -32767.
constexpr size_t kMaxGroups = 17767;
// The user's start-up method name: a Pascal string in the record's 32-byte
// field at 52.
constexpr int32_t kUserStartupNameOffset = 52;
// One less than the field's 32 bytes, for the length byte.
constexpr int32_t kUserStartupNameMax = 31;

} // namespace

// Looks at one line by itself. A method's line starting with "user" gives true as well, so the
// caller has to step over method text first.
bool IsUsersStatement(const std::string& line)
{
    std::vector<std::string> words;
    if (!SplitDescriptionWords(line, &words) || words.empty())
        return false;
    return words[0] == "user" || words[0] == "group";
}

// *tables is replaced only when the whole text is good; any error leaves it as it was.
int16_t ParseUsersText(const std::string& text, ServedUserTables* tables, std::string* error)
{
    ServedUserTables result;
    // Index 0 is the first table and 1 the second. A name's position equals that of its entry in
    // result, and resolve computes the number from it.
    std::vector<std::string> userNames[2];
    std::vector<std::string> groupNames[2];
    std::vector<PendingGroup> pending[2];
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    auto fail = [&](int32_t at, const std::string& reason) {
        *error = "line " + std::to_string(at) + ": " + reason;
        return int16_t(-1);
    };
    // Searches users and groups of both tables, because members and owners are given by bare name:
    // a name used twice would not say which one is meant.
    auto taken = [&](const std::string& name) {
        for (int32_t t = 0; t < 2; ++t)
            for (const std::string& other : userNames[t])
                if (other == name)
                    return true;
        for (int32_t t = 0; t < 2; ++t)
            for (const std::string& other : groupNames[t])
                if (other == name)
                    return true;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        if (!SplitDescriptionWords(line, &words))
            return fail(number, "a quote is not closed");
        // A method's lines are method text, never statements.
        if (!words.empty() && words[0] == "method") {
            // Reads on in the same stream and counts into the same number, so both stand right
            // after the "end method".
            if (!SkipMethodsStatement(words, lines, &number))
                return fail(number, "the method has no \"end method\"");
            continue;
        }
        if (words.empty() || (words[0] != "user" && words[0] != "group"))
            continue;
        if (words.size() < 2 || words[1].empty() || words[1].size() > size_t(kUserNameMax))
            return fail(number, "expected: " + words[0] + " NAME (1 to 31 characters)");
        if (taken(words[1]))
            return fail(number, "the name \"" + words[1] + "\" is given twice");
        bool isUser = words[0] == "user";
        int32_t table = 0;
        ServedUser user;
        user.record = UserRecord::NewRecord();
        PendingGroup group;
        group.line = number;
        group.owner = "";
        // The options taking a value test that a word follows. Without one they match no branch
        // and end as an unknown option.
        for (size_t i = 2; i < words.size(); ++i) {
            const std::string& option = words[i];
            if (option == "second") {
                table = 1;
            } else if (isUser && option == "password" && i + 1 < words.size()) {
                if (!ParsePasswordHashText(words[++i], &user.password))
                    return fail(number, "not a password hash (see --hash-password)");
            } else if (isUser && option == "value" && i + 1 < words.size()) {
                const std::string& value = words[++i];
                char* end = nullptr;
                long n = std::strtol(value.c_str(), &end, 10);
                // *end must be the closing zero: "-5" passes, while "0x10" stops at the x and is
                // refused. Where long is wider than 32 bits, the limits catch what the cast below
                // would change.
                if (value.empty() || *end != 0 || n < INT32_MIN || n > INT32_MAX)
                    return fail(number, "value needs a 32-bit number");
                int32_t v = int32_t(n);
                uint8_t* p = user.record.bytes + kUserValueOffset;
                // Copied byte by byte, as the place in the record need not be aligned for an
                // int32_t; the number is stored in this machine's byte order.
                std::memcpy(p, &v, 4);
            } else if (isUser && option == "startup" && i + 1 < words.size()) {
                const std::string& method = words[++i];
                if (method.empty() || method.size() > size_t(kUserStartupNameMax))
                    return fail(number, "startup needs a method name of 1 to 31 characters");
                uint8_t* p = user.record.bytes + kUserStartupNameOffset;
                // Length byte first, then the characters without a closing zero: "Init" is stored
                // as 4, I, n, i, t from byte 52 on.
                p[0] = uint8_t(method.size());
                std::memcpy(p + 1, method.data(), method.size());
            } else if (!isUser && option == "owner" && i + 1 < words.size()) {
                group.owner = words[++i];
            } else if (!isUser && option == "members") {
                // Takes the whole rest of the line, so "members" has to be the last option: an
                // "owner" after it would be read as a member's name. No names at all gives a group
                // without members.
                group.members.assign(words.begin() + long(i) + 1, words.end());
                break;
            } else {
                return fail(number, "unknown option \"" + option + "\"");
            }
        }
        unsigned char name[256];
        TextToPascal(words[1], name, kUserNameMax);
        if (isUser) {
            if (userNames[table].size() >= (table == 0 ? kMaxFirstUsers : kMaxSecondUsers))
                return fail(number, "too many users");
            // The name was cut to the longest a user's name may be, so setting it does not fail.
            (void)user.record.SetName(name);
            // Both lists grow in the same step; adding to one alone would shift the numbers of all
            // later users of the table.
            result.users[table].push_back(user);
            userNames[table].push_back(words[1]);
        } else {
            if (groupNames[table].size() >= kMaxGroups)
                return fail(number, "too many groups");
            GroupDefinition definition;
            CopyPascal(name, definition.name, kUserNameMax);
            result.groups[table].push_back(definition);
            groupNames[table].push_back(words[1]);
            group.table = table;
            // Stands at the same index as the definition just added to result.groups, which the
            // second pass relies on.
            pending[table].push_back(group);
        }
    }
    // Members and owners may name what comes later.
    auto resolve = [&](const std::string& name, int16_t* out) {
        // The number is the position plus a base: the third user of the first table is 3, the
        // first of the second table -10 - 0 - 1 = -11. When the name is unknown, *out is left
        // alone.
        for (size_t i = 0; i < userNames[0].size(); ++i)
            if (userNames[0][i] == name)
                return *out = int16_t(i + 1), true;
        for (size_t i = 0; i < userNames[1].size(); ++i)
            if (userNames[1][i] == name)
                return *out = int16_t(-10 - int32_t(i) - 1), true;
        // Groups count away from 15000 in both directions: the first ones of the two tables are
        // 15001 and -15001.
        for (size_t i = 0; i < groupNames[0].size(); ++i)
            if (groupNames[0][i] == name)
                return *out = int16_t(15000 + int32_t(i) + 1), true;
        for (size_t i = 0; i < groupNames[1].size(); ++i)
            if (groupNames[1][i] == name)
                return *out = int16_t(-15000 - int32_t(i) - 1), true;
        return false;
    };
    // Runs after the last line is read, which is what allows a group to name users and groups
    // described below it.
    for (int32_t t = 0; t < 2; ++t)
        for (size_t g = 0; g < pending[t].size(); ++g) {
            const PendingGroup& group = pending[t][g];
            GroupDefinition& definition = result.groups[t][g];
            // User 1, the designer, owns the group unless the statement names another.
            definition.owner = 1;
            // resolve also finds groups, but only a user may own one. Numbers beyond 15000 on
            // either side belong to groups, so an owner resolved to 15001 is refused with the same
            // message as an unknown name.
            if (!group.owner.empty() && (!resolve(group.owner, &definition.owner) || definition.owner > 15000
                    || definition.owner < -15000))
                return fail(group.line, "the owner \"" + group.owner + "\" is no user");
            if (group.members.size() > 0x7FFF)
                return fail(group.line, "too many members");
            // Unlike the owner, a member may be a user or a group of either table, so whatever
            // number resolve finds is taken. The order of the statement is kept.
            for (const std::string& member : group.members) {
                int16_t reference = 0;
                if (!resolve(member, &reference))
                    return fail(group.line, "no user or group \"" + member + "\"");
                definition.members.push_back(reference);
            }
        }
    *tables = std::move(result);
    return 0;
}

int16_t WriteUsersFileAt(const std::string& path, const ServedUserTables& tables, std::string* error)
{
    ServedUsers users;
    users.SetPath(path);
    // Hands over a copy, so the caller's tables stay unchanged and can be used again.
    users.SetTables(ServedUserTables(tables));
    // The code of a failed save goes back to the caller unchanged; *error adds only the path, and
    // stays untouched on success.
    int16_t err = users.Save();
    if (err != 0)
        *error = "cannot write the users file " + path;
    return err;
}
