// Whether a table may be offered to the user in a list of tables: not an
// invisible one, and, when a shown field is asked for, one with at least
// one field that is not invisible.
#pragma once

#include <cstdint>

bool TableIsShown(int16_t table, bool needsShownField);
