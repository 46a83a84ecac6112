// The session's database as the shell opens it: over the session's
// connection to the server the options name, with the shell's reactions to
// the opening and closing, and the start-up methods run once it is open.
#pragma once

#include "db/session/DatabaseSessionDelegate.h"

#include <cstdint>

// The database session's messages (said), the language's method table,
// the shell's reactions to the opening and closing, and the start-up
// methods' code.
class ShellDatabaseSession final : public NullDatabaseSessionDelegate {
public:
    bool Fills(Slot slot) const override;
    void Alert(int16_t list, int16_t item) override;
    void RuntimeError(int16_t item, int16_t code) override;
    void MethodTableLoaded(const uint8_t* entries, int32_t count) override;
    void DatabaseClosed() override;
    void DatabaseOpened() override;
    void QuitApplication() override;
    void RunCode(Handle code, int16_t count, int16_t methodId, const unsigned char* name) override;
};

// Opens the database over the session's connection: 0 or the opening's
// error. Says which database opened, as which user, in which look.
[[nodiscard]] int16_t OpenSessionServerDatabase();
// The start-up methods of the database just opened, with no table's
// selection or current record; then what the start-up left unset and the
// process variables are reported, and with --show the database is listed
// and the session ends.
void RunSessionStartup();
// Whether the start-up methods ran, and the mode they left.
bool SessionStartupRan();
int16_t SessionStartMode();
