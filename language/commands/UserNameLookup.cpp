// User names by number.
#include "language/commands/UserNameLookup.h"

#include "structure/UserTables.h"

#include "protocol/UserRecords.h"

#include <cstring>

void UserNameOfNumber(int16_t number, unsigned char* name)
{
    name[0] = 0;
    // Users are numbered from 1 in the first table and below the second
    // table's base in the second; 0 and the numbers between are nobody.
    if (number <= 0 && number >= kSecondUserBase)
        return;
    const UserRecord* record = GetUserOrGroupRecord(number);
    if (record == nullptr)
        return;
    std::memcpy(name, record->Name(), size_t(record->Name()[0]) + 1);
}
