// The user environment's switch to another database: the server connection
// dialog runs from the session, and the server chosen is kept for the next
// session, which the session loop opens once this one has closed. One
// thread: the main process's fiber.
#pragma once

#include <cstdint>

// The two modes of the File menu: a new database, another one opened.
constexpr int16_t kSwitchToNewDatabase = 1;
constexpr int16_t kSwitchToOpenDatabase = 2;

// Runs the connection dialog; true when a server was chosen and the
// session is to close and reopen on it. Without an open database the
// switch is refused with an alert; a cancelled dialog changes nothing.
bool SwitchDatabase(int16_t mode);
