// The values a form object showed on the rows of a list, kept per row so
// that the rows can be drawn again without their records (while a row of
// the list is typed into, the list loads none). Each value is a deep copy,
// freed with the cache. One thread: the fiber of the process that shows
// the list.
#pragma once

#include "framework/util/ValueCell.h"

#include <cstdint>
#include <unordered_map>

class VCVCache {
public:
    VCVCache() = default;
    ~VCVCache() { Empty(); }
    VCVCache(const VCVCache&) = delete;
    VCVCache& operator=(const VCVCache&) = delete;

    // Keeps a copy of the value shown on the row (one replaces the row's
    // earlier one) and, when given, the row's flag byte (a 0 is kept only
    // over an earlier flag). The list empties the caches at each pass that
    // loads its rows, so that they hold one pass's rows. The rows count
    // from a base row, -1 at first (row -1 is the one outside a list): a
    // row below the base (only a row below -1 can be) empties the cache
    // and becomes its base.
    void Store(int32_t row, const ValueCell* value, const uint8_t* flag = nullptr);
    // A copy of the row's value in *out (the caller clears it); false (the
    // cell undefined) when the row has none. *flag: the row's flag byte, 0
    // when none was kept.
    bool Fetch(int32_t row, ValueCell* out, uint8_t* flag = nullptr) const;
    void Empty();
    int32_t Count() const { return int32_t(fCells.size()); }
    int32_t BaseRow() const { return fBase; }

private:
    // By row rather than by place from the base: a list asks for its
    // rows in any order, and a map holds only the rows drawn.
    std::unordered_map<int32_t, ValueCell> fCells;
    std::unordered_map<int32_t, uint8_t> fFlags;
    int32_t fBase = -1;
};
