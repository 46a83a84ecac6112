// The comparison every string operation shares: two runs of UTF-16 units,
// each followed by a zero unit, compared by the default international
// manager (options 0: case folded with its wildcard honoured; any other
// value exactly); before the manager exists, unit by unit with the built-in
// case folding. Answers -1, 0 or 1.
#pragma once

#include <cstdint>

int32_t CompareUnits(const uint16_t* a, int32_t lengthA, const uint16_t* b, int32_t lengthB,
    int32_t options);
// One character against another, case folded (the manager's CompareChars).
int32_t CompareUnitFolded(uint16_t a, uint16_t b);
