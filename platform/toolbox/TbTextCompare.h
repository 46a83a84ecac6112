// The toolbox layer's comparisons of Mac Roman text runs: identity (case and
// diacritics count) and the Mac sorting order (letters compare by their base
// letter first, ignoring case and diacritics; ties are broken by diacritics,
// then by case, upper case first).
#pragma once

#include <cstdint>

// 0 when both runs hold the same bytes, 1 otherwise. Negative lengths count as 0.
int16_t TbCompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB);
// -1, 0 or 1 as a sorts before, with or after b in the Mac sorting order.
int16_t TbCompareTextOrder(const void* a, const void* b, int16_t lengthA, int16_t lengthB);
