// The name of a user by number, from the user tables the client keeps
// (kept apart from the database layer's headers, whose error names the
// user tables' own repeat).
#pragma once

#include <cstdint>

// The user's name as a Pascal string into name (256 bytes); empty for a
// number that names no user.
void UserNameOfNumber(int16_t number, unsigned char* name);
