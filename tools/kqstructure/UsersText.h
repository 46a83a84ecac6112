// The users and groups of a structure's text description, which
// kqstructure turns into the users file the server reads
// ("Structure.users"). The statements are described in kUsersTextHelp;
// the other statements of the description are the structure text's.
// Passwords appear only as hashes ("kqstructure --hash-password" makes one).
#pragma once

#include <cstdint>
#include <string>

struct ServedUserTables;

extern const char* const kUsersTextHelp;

// True for a line whose first word is a users statement ("user", "group").
bool IsUsersStatement(const std::string& line);
// Parses the users statements of the text; 0, or -1 with "line N: reason".
[[nodiscard]] int16_t ParseUsersText(const std::string& text, ServedUserTables* tables, std::string* error);
// Writes the users file (owner-only); 0 or the error with its reason.
[[nodiscard]] int16_t WriteUsersFileAt(const std::string& path, const ServedUserTables& tables,
    std::string* error);
