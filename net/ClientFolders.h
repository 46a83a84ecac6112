// The client's local folders by number: the program's folder and the
// extensions folder beside it, where network component libraries are found.
// Paths are UTF-8 and end with "/".
#pragma once

#include <cstdint>

constexpr int16_t kClientFolderProgram = 0;      // the folder that holds the program file
constexpr int16_t kClientFolderProgramToo = 1;   // the same as 0
constexpr int16_t kClientFolderExtensions = 6;   // "KQ Extensions" in the program's folder

// The full path of a client folder into out (cut to size, zero-terminated);
// empty when the number is unknown, the folder does not exist and create is
// false, or it cannot be created.
void GetClientFolderPath(int16_t folder, char* out, int32_t size, bool create);
