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

// The rows count from the base row, -1 at first: rows above it never move
// it, in any order; a row below it (below -1) empties the cache and becomes
// the base. A row's flag byte is kept beside its value.
TEST(RowValueCache, ARowBelowTheBaseEmptiesTheCacheAndFlagsAreKept)
{
    VCVCache cache;
    const ValueCell one = Longint(1);
    for (const int32_t row : {10, 11, 12, 7, 0, -1})
        cache.Store(row, &one);
    EXPECT_EQ(cache.Count(), 6) << "no row at or above -1 empties the cache";
    EXPECT_EQ(cache.BaseRow(), -1);
    cache.Store(-3, &one);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.BaseRow(), -3);
    EXPECT_EQ(Fetched(cache, 10), -1);
    EXPECT_EQ(Fetched(cache, -3), 1);
    cache.Store(-2, &one);
    EXPECT_EQ(cache.Count(), 2) << "-2 lies above the base";

    const uint8_t zero = 0;
    const uint8_t five = 5;
    uint8_t flag = 9;
    cache.Store(4, nullptr, &zero);
    EXPECT_FALSE(cache.Fetch(4, nullptr, &flag));
    EXPECT_EQ(flag, 0);
    cache.Store(4, &one, &five);
    ValueCell cell;
    EXPECT_TRUE(cache.Fetch(4, &cell, &flag));
    ClearValue(&cell);
    EXPECT_EQ(flag, 5);
    cache.Store(4, nullptr, &zero);
    EXPECT_TRUE(cache.Fetch(4, nullptr, &flag));
    EXPECT_EQ(flag, 0) << "a 0 replaces the flag kept";
}
