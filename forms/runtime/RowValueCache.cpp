// The values a form object showed on the rows of a list.
#include "forms/runtime/RowValueCache.h"

#include "language/runtime/ValueCells.h"

void VCVCache::Store(int32_t row, const ValueCell* value, const uint8_t* flag)
{
    // From the initial base -1, row -3 empties the cache and makes the base -3; row -2 stored next
    // is then kept beside it.
    if (row != -1 && row < fBase) {
        Empty();
        fBase = row;
    }
    if (value != nullptr) {
        const auto [kept, made] = fCells.try_emplace(row);
        if (made)
            ResetCell(&kept->second);
        DuplicateValue(value, &kept->second);
    }
    // Fetch answers 0 for a row without a flag, so a 0 needs storing only where it must replace an
    // earlier flag.
    if (flag != nullptr && (*flag != 0 || fFlags.count(row) != 0))
        fFlags[row] = *flag;
}

bool VCVCache::Fetch(int32_t row, ValueCell* out, uint8_t* flag) const
{
    // The flag is answered first, so it is set even when the row has no value and the result is
    // false.
    if (flag != nullptr) {
        const auto kept = fFlags.find(row);
        *flag = kept != fFlags.end() ? kept->second : uint8_t(0);
    }
    if (out == nullptr)
        return fCells.count(row) != 0;
    ResetCell(out);
    SetCellType(out, kCellUndefined);
    const auto found = fCells.find(row);
    if (found == fCells.end())
        return false;
    DuplicateValue(&found->second, out);
    return true;
}

// The base row stays as it was.
void VCVCache::Empty()
{
    for (auto& entry : fCells)
        ClearValue(&entry.second);
    fCells.clear();
    fFlags.clear();
}
