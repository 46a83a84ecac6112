// The values a form object keeps per row of a list: a copy per row, the
// latest replacing the one before, each fetched as a copy of its own.
#include "forms/runtime/RowValueCache.h"

#include "language/runtime/ValueCells.h"

#include <gtest/gtest.h>


namespace {

ValueCell Longint(int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

int32_t Fetched(const VCVCache& cache, int32_t row)
{
    ValueCell cell;
    if (!cache.Fetch(row, &cell))
        return -1;
    const int32_t value = CellType(&cell) == kCellLongint ? CellLong(&cell, kCellValueOffset) : -2;
    ClearValue(&cell);
    return value;
}

} // namespace

TEST(RowValueCache, EachRowKeepsItsLatestValue)
{
    VCVCache cache;
    const ValueCell seven = Longint(7);
    const ValueCell eight = Longint(8);
    const ValueCell nine = Longint(9);
    cache.Store(3, &seven);
    cache.Store(5, &eight);
    cache.Store(3, &nine);
    struct Case {
        int32_t row;
        int32_t value;   // -1: none kept
    } const cases[] = {{3, 9}, {5, 8}, {4, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Fetched(cache, c.row), c.value) << c.row;
    EXPECT_EQ(cache.Count(), 2);
    cache.Empty();
    EXPECT_EQ(Fetched(cache, 3), -1);
}
