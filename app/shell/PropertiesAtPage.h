// The Database Properties opened at a page as a method asks, for callers that
// need no more of them (their header's preference pages and the system
// object's font records name one constant each).
#pragma once

#include <cstdint>

// Opens the Database Properties at the page (1-based; another number: the
// page shown last); true when accepted.
bool OpenPropertiesAtPage(int16_t page);
