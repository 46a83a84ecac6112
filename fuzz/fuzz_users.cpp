// Fuzz target: the password system's readers of bytes from the server and
// of the server's users file. The first byte chooses the reader (bits 0-2)
// and the byte order (bit 3); the rest is the input. Whatever a reader
// accepts must be written back by its writer and read again to the same
// content.
#include "fuzz/FuzzSupport.h"

#include "server/ServedUsers.h"

#include "protocol/UserRecords.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Order counts: entry i is compared only with entry i, so a writer that keeps the groups but
// reorders them fails the check.
bool SameGroups(const std::vector<GroupDefinition>& a, const std::vector<GroupDefinition>& b)
{
    // Equal sizes must be settled first, because the loop indexes b with a's count.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SamePascal(a[i].name, b[i].name) || a[i].owner != b[i].owner || a[i].members != b[i].members)
            return false;
    return true;
}

// Compares the whole fixed-size record, so bytes past the end of a name or password must survive
// the round trip too.
bool SameUsers(const std::vector<UserRecord>& a, const std::vector<UserRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(a[i].bytes, b[i].bytes, kUserRecordSize) != 0)
            return false;
    return true;
}

void Tables(const uint8_t* data, int32_t size, bool swap)
{
    UserTablesData tables;
    // A nonzero result means the input was refused, which is a valid outcome and ends the run
    // without an abort.
    if (ReadUserTablesStream(data, size, swap, &tables) != 0)
        return;
    std::vector<uint8_t> again;
    UserTablesData back;
    // The same swap goes to writer and reader; the || chain reads the bytes back only if writing
    // them succeeded.
    if (AppendUserTablesStream(tables, swap, &again) != 0
        || ReadUserTablesStream(again.data(), int32_t(again.size()), swap, &back) != 0)
        std::abort();
    for (int32_t t = 0; t < 2; ++t)
        if (!SameUsers(tables.users[t], back.users[t]) || !SameGroups(tables.groups[t], back.groups[t]))
            std::abort();
}

void Groups(const uint8_t* data, int32_t size, bool swap)
{
    std::vector<GroupDefinition> groups, back;
    if (ReadGroupTable(data, size, swap, &groups) != 0)
        return;
    std::vector<uint8_t> again;
    if (AppendGroupTable(groups, swap, &again) != 0
        || ReadGroupTable(again.data(), int32_t(again.size()), swap, &back) != 0 || !SameGroups(groups, back))
        std::abort();
}

void ExternalList(const uint8_t* data, int32_t size, bool swap)
{
    std::vector<GroupInfo> list, back;
    if (ReadExternalGroupList(data, size, swap, &list) != 0)
        return;
    std::vector<uint8_t> again;
    if (AppendExternalGroupList(list, swap, &again) != 0
        || ReadExternalGroupList(again.data(), int32_t(again.size()), swap, &back) != 0 || back.size() != list.size())
        std::abort();
    // The name's length byte is checked on the first reading as well, since a round trip alone
    // would not notice an overlong name kept unchanged.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name[0] > kExternalNameMax || !SamePascal(list[i].name, back[i].name)
            || list[i].number != back[i].number)
            std::abort();
}

// Has no write-back step: it checks only that the length bytes of accepted records stay within 31
// for names and, in the current format, 15 for passwords.
void Records(const uint8_t* data, int32_t size, bool swap)
{
    UserRecord record;
    if (ReadUserRecord(data, size, swap, &record) == 0 && (record.Name()[0] > 31 || record.Password()[0] > 15))
        std::abort();
    if (ReadOldUserRecord(data, size, swap, &record) == 0 && record.Name()[0] > 31)
        std::abort();
}

void UsersFile(const uint8_t* data, int32_t size)
{
    ServedUserTables tables;
    if (ReadUsersFile(data, size, &tables) != 0)
        return;
    std::vector<uint8_t> again;
    ServedUserTables back;
    if (WriteUsersFile(tables, &again) != 0 || ReadUsersFile(again.data(), int32_t(again.size()), &back) != 0)
        std::abort();
    // Users are compared by count alone here, unlike in Tables, while groups are compared in full.
    for (int32_t t = 0; t < 2; ++t)
        if (back.users[t].size() != tables.users[t].size() || !SameGroups(back.groups[t], tables.groups[t]))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte is needed for the selector, and the upper bound of 1048576 keeps the later casts to
    // int32_t exact.
    if (size < 1 || size > (1u << 20))
        return 0;
    uint8_t selector = data[0];
    bool swap = (selector & 8) != 0;
    const uint8_t* input = data + 1;
    int32_t length = int32_t(size - 1);
    // A first byte of 0x0A gives 2 with bit 3 set, so ExternalList runs swapped; 0x05 gives 5 and
    // falls to the default.
    switch (selector & 7) {
    case 0: Tables(input, length, swap); break;
    case 1: Groups(input, length, swap); break;
    case 2: ExternalList(input, length, swap); break;
    case 3: Records(input, length, swap); break;
    // Takes values 4 to 7; the byte-order bit has no effect here.
    default: UsersFile(input, length); break;
    }
    return 0;
}
