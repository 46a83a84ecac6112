// The cells of the list prefetcher's request (189): the server answers
// each field of a row in a value cell of the type its field type maps to,
// and a cell it could not fill is an undefined one.
#pragma once

#include "framework/util/ValueCell.h"

#include <cstdint>

constexpr int16_t req_getcacheddisplay_new = 189;
// A failed cell of the cache.
constexpr uint8_t kPrefetchFailedCell = kCellUndefined;

// The value-cell type a field of the type is sent in; kPrefetchFailedCell
// for a subtable field or a code that is no type.
uint8_t PrefetchCellTypeOf(uint8_t fieldType);
