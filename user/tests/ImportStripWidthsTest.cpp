// The import strip's split of a fixed-width column: above 10 characters
// the current column keeps 10 and the new one takes the rest; from 3 to
// 10 the width is halved, the new column taking the smaller half; below 3
// nothing is split.
#include "user/ImportExportDialogs.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    int16_t width;
    bool split;
    int16_t kept;
    int16_t added;
};

TEST(ImportStripWidthsTest, AColumnSplitsAsItsWidthSays)
{
    const SplitCase cases[] = {
        {25, true, 10, 15},
        {11, true, 10, 1},
        {10, true, 5, 5},
        {7, true, 4, 3},
        {3, true, 2, 1},
        {2, false, 0, 0},
        {0, false, 0, 0},
    };
    for (const SplitCase& c : cases) {
        SplitWidths widths;
        EXPECT_EQ(SplitColumnWidth(c.width, &widths), c.split) << c.width;
        if (!c.split)
            continue;
        EXPECT_EQ(widths.kept, c.kept) << c.width;
        EXPECT_EQ(widths.added, c.added) << c.width;
        EXPECT_EQ(widths.kept + widths.added, c.width) << c.width;
    }
}

} // namespace
