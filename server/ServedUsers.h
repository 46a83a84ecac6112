// The users and groups the development server serves, and who is logged in
// on each link. The users file ("Structure.users" beside the structure,
// written by kqstructure, owner-only) holds every user's record with a
// salted password hash instead of a password; nothing of a password ever
// leaves the server. A password arrives scrambled (the peers' wire form),
// is unscrambled with the server's key setting and checked against the
// hash; a user without a password, or an empty password, never logs in.
// The server decides what a link may read and change of the users from
// the user its link logged in as (request 196).
#pragma once

#include "server/LogInThrottle.h"

#include "protocol/UserRecords.h"

#include "platform/native/NativePasswordHash.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr const char* kUsersFileName = "Structure.users";
// The text form of a password hash: "pbkdf2-sha256$ITERATIONS$SALT$HASH",
// salt and hash in hexadecimal.
constexpr const char* kPasswordHashPrefix = "pbkdf2-sha256$";

struct PasswordHash {
    bool set = false;
    uint32_t iterations = 0;
    uint8_t salt[kNativePasswordSaltSize] = {};
    uint8_t hash[kNativePasswordHashSize] = {};
};

// Makes a new hash of the password (fresh salt); false when it cannot.
[[nodiscard]] bool MakePasswordHash(const std::string& password, PasswordHash* out);
bool PasswordMatches(const PasswordHash& hash, const std::string& password);
std::string PasswordHashText(const PasswordHash& hash);
[[nodiscard]] bool ParsePasswordHashText(const std::string& text, PasswordHash* out);

struct ServedUser {
    UserRecord record;   // its password field always empty
    PasswordHash password;
};

struct ServedUserTables {
    int32_t stamp = 1;
    std::vector<ServedUser> users[2];
    std::vector<GroupDefinition> groups[2];
};

// The users file's bytes (numbers big-endian); the reader checks every
// count and length and fails with kUserErrBadData.
[[nodiscard]] int16_t ReadUsersFile(const uint8_t* data, int32_t size, ServedUserTables* out);
[[nodiscard]] int16_t WriteUsersFile(const ServedUserTables& tables, std::vector<uint8_t>* out);

class ServedUsers {
public:
    ServedUsers() = default;

    // Reads the users file (a missing file serves no users); 0 or the error.
    [[nodiscard]] int16_t Load(const std::string& path);
    // Keeps every change in the file it was loaded from (none: memory only).
    [[nodiscard]] int16_t Save() const;
    // Where Save writes (Load sets it too).
    void SetPath(const std::string& path) { fPath = path; }
    void SetTables(ServedUserTables&& tables) { fTables = std::move(tables); }
    const ServedUserTables& Tables() const { return fTables; }
    ServedUserTables& MutableTables() { return fTables; }
    // The scrambling key in force (a Pascal string).
    void SetScrambleKey(const unsigned char* key);
    void Unscramble(const unsigned char* scrambled, std::string* password) const;

    // The record of a user number (1..U1, -11..-(10+U2)); null outside.
    ServedUser* User(int16_t number);
    // The number of the user not deleted with exactly this name; 0 when none.
    int16_t FindUser(const unsigned char* name) const;
    // A scrambled password that opens the user's account.
    bool CheckPassword(int16_t number, const unsigned char* scrambled) const;
    // Membership of group k (k > 0 first table, k < 0 second), nested
    // groups included; the designer belongs to every group.
    bool IsMember(int16_t user, int16_t group) const;
    static bool IsPrivileged(int16_t user) { return user == 1 || user == 2; }

    // Whether the password system is in force: some user not deleted has a
    // password. Without one nobody can log in, and every link works as the
    // designer, as a structure without passwords is opened.
    bool PasswordsInUse() const;
    // The user a link logged in as; 0 when none.
    int16_t LoggedUser(int16_t client) const;
    // The user a link acts as: the one it logged in as, the designer while
    // no passwords are in use, 0 (nobody) otherwise.
    int16_t ActingUser(int16_t client) const;
    void LogIn(int16_t client, int16_t user) { fLogged[client] = user; }
    void DropClient(int16_t client)
    {
        fLogged.erase(client);
        fAddresses.erase(client);
        fNames.erase(client);
    }
    // The station's and the process's names a link gave with its identity
    // (request 196), as the lock owner's question answers them.
    struct LinkNames {
        std::string station;
        std::string process;
    };
    void SetClientNames(int16_t client, const LinkNames& names) { fNames[client] = names; }
    LinkNames ClientNames(int16_t client) const
    {
        auto it = fNames.find(client);
        return it == fNames.end() ? LinkNames() : it->second;
    }
    // The address a link comes from (IPv4, this machine's order; 0 for a
    // link that has none, as the dispatcher's tests make them).
    void SetClientAddress(int16_t client, uint32_t address) { fAddresses[client] = address; }
    uint32_t ClientAddress(int16_t client) const;
    // The failed log-ins counted per address and per user.
    LogInThrottle& LogIns() { return fLogIns; }
    // Records a change: the stamp moves on and the file is written.
    [[nodiscard]] int16_t Changed();

private:
    ServedUserTables fTables;
    std::string fPath;
    unsigned char fKey[256] = {};
    std::map<int16_t, int16_t> fLogged;
    std::map<int16_t, uint32_t> fAddresses;
    std::map<int16_t, LinkNames> fNames;
    LogInThrottle fLogIns;
};
