// The values a form object showed on the rows of a list.
#include "forms/runtime/RowValueCache.h"

#include "language/runtime/ValueCells.h"

void VCVCache::Store(int32_t row, const ValueCell* value)
{
    const auto [kept, made] = fCells.try_emplace(row);
    if (made)
        ResetCell(&kept->second);
    DuplicateValue(value, &kept->second);
}

bool VCVCache::Fetch(int32_t row, ValueCell* out) const
{
    ResetCell(out);
    SetCellType(out, kCellUndefined);
    const auto found = fCells.find(row);
    if (found == fCells.end())
        return false;
    DuplicateValue(&found->second, out);
    return true;
}

void VCVCache::Empty()
{
    for (auto& entry : fCells)
        ClearValue(&entry.second);
    fCells.clear();
}
