/*
 * Keeps two tables of users and two of groups, stores them in a big-endian users file, and answers
 * who a link's user is, whether a password fits and whether a user belongs to a group. Load fills
 * fTables through ReadUsersFile; code that alters the tables then calls Changed, which raises the
 * stamp and saves through WriteUsersFile. A log-in check runs from the scrambled Pascal string
 * through Unscramble to PasswordMatches, which compares salted hashes. The sign of a number
 * selects the table: positive for the first, negative for the second, with users of the second
 * starting at -11.
 */
#include "server/ServedUsers.h"

#include "protocol/PasswordScramble.h"

#include "framework/core/ByteSwap.h"

#include "platform/native/NativeFileSecurity.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t kUsersMagic[4] = {'K', 'Q', 'U', 'S'};
// ReadUsersFile accepts this value alone, so a change to the entry layout needs a new number here
// and matching edits in both the reader and the writer.
constexpr int16_t kUsersVersion = 1;
// What follows each user record: a set flag (1 byte), the iteration count (4), the salt and the
// hash.
constexpr int32_t kUserEntryExtra = 1 + 4 + kNativePasswordSaltSize + kNativePasswordHashSize;

// The users file is big-endian on every host, so numbers are swapped only where the host's order
// differs.
bool BigSwap()
{
    return HostByteOrder() != kByteOrderBig;
}

std::string Hex(const uint8_t* bytes, int32_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

bool Unhex(const std::string& text, uint8_t* out, int32_t size)
{
    // The exact length is required, so a short or long salt or hash is refused before out is
    // written.
    if (int32_t(text.size()) != 2 * size)
        return false;
    for (int32_t i = 0; i < size; ++i) {
        int value = 0;
        for (int32_t j = 0; j < 2; ++j) {
            char c = text[size_t(2 * i + j)];
            // Lower-case digits only, as Hex writes them: "a3" gives 10 * 16 + 3 = 163, while "A3"
            // is refused.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        out[i] = uint8_t(value);
    }
    return true;
}

// Membership over the served tables; each group looked at once per start.
class Walk {
public:
    Walk(const ServedUserTables& tables, int16_t user) : fTables(tables), fUser(user)
    {
        // One slot more than there are groups, because group numbers start at 1. The marks are
        // never cleared, so each question needs a new Walk.
        fSeen[0].assign(tables.groups[0].size() + 1, false);
        fSeen[1].assign(tables.groups[1].size() + 1, false);
    }
    // Follows a member reference depth first. With at least 3 groups in the first table, 15003
    // means its group 3; likewise -15002 means group 2 of the second. A reference that fits
    // neither table is compared with the user's number.
    bool Reaches(int16_t reference)
    {
        int32_t table = -1;
        int32_t k = 0;
        if (reference > 15000 && reference - 15000 <= int32_t(fTables.groups[0].size())) {
            table = 0;
            k = reference - 15000;
        } else if (reference < -15000 && -15000 - reference <= int32_t(fTables.groups[1].size())) {
            table = 1;
            k = -15000 - reference;
        }
        if (table < 0)
            return reference == fUser;
        if (fSeen[table][size_t(k)])
            return false;
        // Marked before its members are visited, so groups that contain each other end the
        // recursion instead of looping.
        fSeen[table][size_t(k)] = true;
        for (int16_t member : fTables.groups[table][size_t(k - 1)].members)
            if (Reaches(member))
                return true;
        return false;
    }

private:
    const ServedUserTables& fTables;
    int16_t fUser;
    std::vector<bool> fSeen[2];
};

} // namespace

// --- hashes ---

bool MakePasswordHash(const std::string& password, PasswordHash* out)
{
    PasswordHash hash;
    hash.iterations = kNativePasswordIterations;
    // A new random salt for each call gives equal passwords different hashes. When either step
    // fails, out keeps its old value.
    if (!NativeRandomBytes(hash.salt, kNativePasswordSaltSize)
        || !NativeHashPassword(password.data(), int32_t(password.size()), hash.salt, kNativePasswordSaltSize,
            hash.iterations, hash.hash, kNativePasswordHashSize))
        return false;
    hash.set = true;
    *out = hash;
    return true;
}

bool PasswordMatches(const PasswordHash& hash, const std::string& password)
{
    // An empty password never matches, even if a hash of one were stored.
    if (!hash.set || password.empty())
        return false;
    uint8_t computed[kNativePasswordHashSize];
    // Uses the salt and iteration count stored with the hash, not the current constant, so hashes
    // made with another count still verify.
    if (!NativeHashPassword(password.data(), int32_t(password.size()), hash.salt, kNativePasswordSaltSize,
            hash.iterations, computed, kNativePasswordHashSize))
        return false;
    return NativeSameSecret(computed, hash.hash, kNativePasswordHashSize);
}

// The text is the prefix, the decimal iteration count, "$", the salt in hex, "$" and the hash in
// hex; ParsePasswordHashText reads the same form.
std::string PasswordHashText(const PasswordHash& hash)
{
    return std::string(kPasswordHashPrefix) + std::to_string(hash.iterations) + "$"
        + Hex(hash.salt, kNativePasswordSaltSize) + "$" + Hex(hash.hash, kNativePasswordHashSize);
}

bool ParsePasswordHashText(const std::string& text, PasswordHash* out)
{
    std::string prefix = kPasswordHashPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string rest = text.substr(prefix.size());
    size_t first = rest.find('$');
    size_t second = first == std::string::npos ? first : rest.find('$', first + 1);
    // At most nine digits, so std::stoul below cannot overflow; nine are enough for the limit of
    // 100000000.
    if (second == std::string::npos || first == 0 || first > 9)
        return false;
    PasswordHash hash;
    for (size_t i = 0; i < first; ++i)
        if (rest[i] < '0' || rest[i] > '9')
            return false;
    unsigned long iterations = std::stoul(rest.substr(0, first));
    if (iterations == 0 || iterations > 100000000ul)
        return false;
    hash.iterations = uint32_t(iterations);
    if (!Unhex(rest.substr(first + 1, second - first - 1), hash.salt, kNativePasswordSaltSize)
        || !Unhex(rest.substr(second + 1), hash.hash, kNativePasswordHashSize))
        return false;
    hash.set = true;
    *out = hash;
    return true;
}

// --- the users file ---

int16_t ReadUsersFile(const uint8_t* data, int32_t size, ServedUserTables* out)
{
    // Everything is read into a local table set and moved to out at the very end, so a malformed
    // file leaves the caller's tables unchanged.
    bool swap = BigSwap();
    if (data == nullptr || size < 10 || std::memcmp(data, kUsersMagic, 4) != 0)
        return kUserErrBadData;
    int16_t version = 0;
    ServedUserTables tables;
    if (!ReadS16At(data, size, 4, swap, &version) || version != kUsersVersion
        || !ReadS32At(data, size, 6, swap, &tables.stamp))
        return kUserErrBadData;
    // The header takes 10 bytes: 4 of magic, 2 of version and 4 of stamp.
    int32_t pos = 10;
    for (int32_t t = 0; t < 2; ++t) {
        int16_t count = 0;
        if (!ReadS16At(data, size, pos, swap, &count) || count < 0)
            return kUserErrBadData;
        pos += 2;
        // Dividing the remaining bytes, rather than multiplying the count, bounds the whole user
        // table before the loop, which is what lets the raw reads below go without checks of their
        // own.
        if ((size - pos) / (kUserRecordSize + kUserEntryExtra) < count)
            return kUserErrBadData;
        for (int16_t i = 0; i < count; ++i) {
            ServedUser user;
            if (ReadUserRecord(data + pos, size - pos, swap, &user.record) != 0)
                return kUserErrBadData;
            pos += kUserRecordSize;
            user.password.set = data[pos] != 0;
            int32_t iterations = 0;
            // The entry's size was checked with the table's count, so the read cannot run short.
            (void)ReadS32At(data, size, pos + 1, swap, &iterations);
            user.password.iterations = uint32_t(iterations);
            // The salt starts 5 bytes in, after the flag and the 4-byte iteration count.
            std::memcpy(user.password.salt, data + pos + 5, kNativePasswordSaltSize);
            std::memcpy(user.password.hash, data + pos + 5 + kNativePasswordSaltSize, kNativePasswordHashSize);
            // The same range as in ParsePasswordHashText, checked only for a password that is set;
            // an unset one may carry a count of 0.
            if (user.password.set && (iterations <= 0 || iterations > 100000000))
                return kUserErrBadData;
            pos += kUserEntryExtra;
            // The record's own password field is blanked on reading as well as on writing, so the
            // hash is the only form of the password kept.
            std::memset(user.record.bytes + kUserPasswordOffset, 0, 16);
            tables.users[t].push_back(user);
        }
        // The group table runs to a length only its reader knows: read it
        // from here and measure it by writing it back.
        std::vector<GroupDefinition> groups;
        int16_t err = ReadGroupTable(data + pos, size - pos, swap, &groups);
        if (err != 0)
            return err;
        std::vector<uint8_t> again;
        if (AppendGroupTable(groups, swap, &again) != 0)
            return kUserErrBadData;
        // The next table is found only if AppendGroupTable writes exactly as many bytes as
        // ReadGroupTable consumed; keep the two in step.
        pos += int32_t(again.size());
        tables.groups[t] = std::move(groups);
    }
    *out = std::move(tables);
    return 0;
}

int16_t WriteUsersFile(const ServedUserTables& tables, std::vector<uint8_t>* out)
{
    bool swap = BigSwap();
    std::vector<uint8_t> bytes(kUsersMagic, kUsersMagic + 4);
    AppendS16(kUsersVersion, swap, &bytes);
    AppendS32(tables.stamp, swap, &bytes);
    for (int32_t t = 0; t < 2; ++t) {
        // The count is stored as a signed 16-bit number, and the reader refuses a negative one.
        if (tables.users[t].size() > 0x7FFF)
            return kUserErrTooLong;
        AppendS16(int16_t(tables.users[t].size()), swap, &bytes);
        for (const ServedUser& user : tables.users[t]) {
            // The password field is cleared in a copy, so the caller's tables stay as they are.
            UserRecord record = user.record;
            std::memset(record.bytes + kUserPasswordOffset, 0, 16);
            AppendUserRecord(record, swap, &bytes);
            bytes.push_back(user.password.set ? 1 : 0);
            AppendS32(int32_t(user.password.iterations), swap, &bytes);
            bytes.insert(bytes.end(), user.password.salt, user.password.salt + kNativePasswordSaltSize);
            bytes.insert(bytes.end(), user.password.hash, user.password.hash + kNativePasswordHashSize);
        }
        int16_t err = AppendGroupTable(tables.groups[t], swap, &bytes);
        if (err != 0)
            return err;
    }
    *out = std::move(bytes);
    return 0;
}

// --- ServedUsers ---

int16_t ServedUsers::Load(const std::string& path)
{
    // Set before the file is opened, so that a first Save can create a file that does not exist
    // yet. A file that cannot be opened gives empty tables and no error.
    fPath = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fTables = ServedUserTables();
        return 0;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > 0x7FFFFFFF)
        return kUserErrBadData;
    return ReadUsersFile(data.data(), int32_t(data.size()), &fTables);
}

int16_t ServedUsers::Save() const
{
    // Without a path the tables live in memory only, and saving succeeds without doing anything.
    if (fPath.empty())
        return 0;
    std::vector<uint8_t> bytes;
    int16_t err = WriteUsersFile(fTables, &bytes);
    if (err != 0)
        return err;
    // The new content goes to a side file, and the inner block closes it before the rename. Until
    // then the file at fPath is untouched, so a failed write keeps the previous one.
    std::string temporary = fPath + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return kUserErrBadData;
        // Owner-only before a byte is written.
        (void)NativeSetFilePermissions(temporary.c_str(), kNativeOwnerRead | kNativeOwnerWrite);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return kUserErrBadData;
    }
    return std::rename(temporary.c_str(), fPath.c_str()) == 0 ? 0 : kUserErrBadData;
}

void ServedUsers::SetScrambleKey(const unsigned char* key)
{
    // A null or empty key leaves the length byte 0, which makes Unscramble use the default key.
    std::memset(fKey, 0, sizeof fKey);
    if (key != nullptr)
        std::memcpy(fKey, key, size_t(key[0]) + 1);
}

void ServedUsers::Unscramble(const unsigned char* scrambled, std::string* password) const
{
    // Room for the length byte and the longest Pascal string, 255 bytes, so no length can overrun
    // it.
    unsigned char buffer[256];
    std::memcpy(buffer, scrambled, size_t(scrambled[0]) + 1);
    XorWithKey(buffer + 1, buffer[0], fKey[0] != 0 ? fKey : kDefaultPasswordScrambleKey);
    password->assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
    std::memset(buffer, 0, sizeof buffer);
}

// Number 1 is the first entry of the first table and -11 the first of the second (-10 + 11 = 1);
// -10 to 0 name nobody. Deleted users are returned too, so callers check for them. The pointer is
// into the vector and does not survive its growth.
ServedUser* ServedUsers::User(int16_t number)
{
    if (number >= 1 && number <= int32_t(fTables.users[0].size()))
        return &fTables.users[0][size_t(number - 1)];
    int32_t k = -10 - int32_t(number);
    if (k >= 1 && k <= int32_t(fTables.users[1].size()))
        return &fTables.users[1][size_t(k - 1)];
    return nullptr;
}

int16_t ServedUsers::FindUser(const unsigned char* name) const
{
    for (int32_t t = 0; t < 2; ++t)
        for (size_t i = 0; i < fTables.users[t].size(); ++i) {
            const UserRecord& record = fTables.users[t][i].record;
            // Deleted entries are skipped but still occupy their index, so the numbers of later
            // users do not shift. Index 0 of the second table gives -10 - 0 - 1 = -11, the inverse
            // of User.
            if (!record.IsDeleted() && SamePascal(record.Name(), name))
                return t == 0 ? int16_t(i + 1) : int16_t(-10 - int32_t(i) - 1);
        }
    return 0;
}

bool ServedUsers::CheckPassword(int16_t number, const unsigned char* scrambled) const
{
    ServedUser* user = const_cast<ServedUsers*>(this)->User(number);
    // The length byte is checked before unscrambling; an empty password is refused here already.
    if (user == nullptr || user->record.IsDeleted() || scrambled[0] == 0 || scrambled[0] > kPasswordMax)
        return false;
    std::string password;
    Unscramble(scrambled, &password);
    bool ok = PasswordMatches(user->password, password);
    std::fill(password.begin(), password.end(), '\0');
    return ok;
}

bool ServedUsers::IsMember(int16_t user, int16_t group) const
{
    // Group 0 admits everyone and user 1 belongs to every group, decided before the group is
    // checked to exist.
    if (group == 0 || user == 1)
        return true;
    int16_t reference = group > 0 ? int16_t(15000 + group) : int16_t(-15000 + group);
    // A group beyond its table must stop here, since Walk would take its reference for a plain
    // user number.
    if ((group > 0 && group > int32_t(fTables.groups[0].size()))
        || (group < 0 && -int32_t(group) > int32_t(fTables.groups[1].size())))
        return false;
    Walk walk(fTables, user);
    return walk.Reaches(reference);
}

bool ServedUsers::PasswordsInUse() const
{
    for (const std::vector<ServedUser>& table : fTables.users)
        for (const ServedUser& user : table)
            if (!user.record.IsDeleted() && user.password.set)
                return true;
    return false;
}

// While no live user has a password, a link that has not logged in acts as user 1, whom IsMember
// admits everywhere. As soon as one password is set, the same link gets 0.
int16_t ServedUsers::ActingUser(int16_t client) const
{
    const int16_t user = LoggedUser(client);
    return user != 0 || PasswordsInUse() ? user : int16_t(1);
}

uint32_t ServedUsers::ClientAddress(int16_t client) const
{
    auto it = fAddresses.find(client);
    return it == fAddresses.end() ? 0 : it->second;
}

int16_t ServedUsers::LoggedUser(int16_t client) const
{
    auto it = fLogged.find(client);
    return it == fLogged.end() ? 0 : it->second;
}

// To be called after the tables were altered. If saving fails, the error is returned but the
// change and the raised stamp stay in memory.
int16_t ServedUsers::Changed()
{
    ++fTables.stamp;
    return Save();
}
