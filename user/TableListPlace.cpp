// Where the table list palette is kept for the user: the second rectangle
// of the user's record (top, left, bottom, right; -1 throughout for a new
// user), read from and written to the server.
#include "user/TableListPalette.h"

#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"

#include "protocol/UserRecords.h"

#include <cstring>

namespace {

constexpr int32_t kUserPaletteRectOffset = 92;

int16_t PlaceUser()
{
    return gSecurityManager != nullptr ? gSecurityManager->CurrentUserNumber() : int16_t(0);
}

} // namespace

bool ReadUserTableListPlace(Rect* place)
{
    UserRecord record;
    const int16_t user = PlaceUser();
    if (user == 0 || ReadUserRecord(user, &record) != 0)
        return false;
    std::memcpy(place, record.bytes + kUserPaletteRectOffset, sizeof *place);
    return true;
}

void WriteUserTableListPlace(const Rect& place)
{
    UserRecord record;
    const int16_t user = PlaceUser();
    if (user == 0 || ReadUserRecord(user, &record) != 0)
        return;
    std::memcpy(record.bytes + kUserPaletteRectOffset, &place, sizeof place);
    // The record read back carries no password: the server keeps the user's.
    // Refused, the session keeps the place (the request channel told why).
    (void)SendRecordWithWord(user, record);
}
