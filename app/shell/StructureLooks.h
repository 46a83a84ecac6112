// The application's look read again from each structure that opens, and the
// looks' names for the program's reports.
#pragma once

#include <cstdint>

// The open structure's look resources ('Look' 2 and 3) become the
// application's and the design environment's looks; answers the
// application's look.
int16_t ReadStructureLooks();
// A name for a look number (1 to 7), for the program's reports.
const char* LookName(int16_t look);
