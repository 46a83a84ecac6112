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
    // earlier one). The list empties the caches at each pass that loads
    // its rows, so that they hold one pass's rows.
    void Store(int32_t row, const ValueCell* value);
    // A copy of the row's value in *out (the caller clears it); false (the
    // cell undefined) when the row has none.
    bool Fetch(int32_t row, ValueCell* out) const;
    void Empty();
    int32_t Count() const { return int32_t(fCells.size()); }

private:
    std::unordered_map<int32_t, ValueCell> fCells;
};
