// The date and time of the server's last restore, as request 198 brought
// them. The connection clears them before each attempt to connect, so
// that a new connection never shows what another server (or the same one
// before a restore) answered.
// Layer: net.
#pragma once

#include <cstdint>

struct RestoreInfo {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;   // 0: no restore known
    int32_t time = 0;   // seconds since midnight
};

RestoreInfo& LastRestoreInfo();
void ClearRestoreInfo();
