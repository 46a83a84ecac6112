// Cell ranges and their list algebra, by table: adding merges neighbours of
// the same height or width and never covers a cell twice, subtracting cuts
// cells out and never adds one, insertion and deletion move the bounds
// (open ends stay open); then the column letters and cell references.
#include "framework/controls/VCellRange.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cells = std::set<std::pair<int32_t, int32_t>>;

// The cells of the list inside a 12 x 12 window (open ends cut there), and
// whether any cell is covered twice.
Cells CellsOf(const VCellRangeList& list, bool* overlapping = nullptr)
{
    // The set alone would hide a cell covered twice, so a refused insert is noted in a flag. The
    // insert stands left of the || so that it still runs once the flag is true.
    Cells cells;
    bool twice = false;
    for (const VCellRange& r : list) {
        // Cutting at 12 keeps a range open to kCellRangeEnd from running through two billion
        // columns, and the counter from overflowing at the end.
        for (int32_t c = r.FirstColumn(); c <= std::min(r.LastColumn(), 12); ++c) {
            for (int32_t row = r.FirstRow(); row <= std::min(r.LastRow(), 12); ++row)
                twice = !cells.insert({c, row}).second || twice;
        }
    }
    if (overlapping != nullptr)
        *overlapping = twice;
    return cells;
}

// Writes each range as first column, first row, last column, last row, in list order, so a
// comparison with this text also fixes the order of the ranges.
std::string Text(const VCellRangeList& list)
{
    std::string out;
    for (const VCellRange& r : list)
        out += "(" + std::to_string(r.FirstColumn()) + "," + std::to_string(r.FirstRow()) + ","
            + std::to_string(r.LastColumn()) + "," + std::to_string(r.LastRow()) + ")";
    return out;
}

} // namespace

TEST(VCellRangeTest, AddingMergesNeighboursAndSubtractingCutsCells)
{
    struct Case {
        const char* name;
        std::vector<VCellRange> add;
        std::vector<VCellRange> subtract;
        std::string expected;   // the list as text, or "" to check only the cell count
        size_t cells;
    };
    // The counts follow from the blocks: the overlap shares columns 2 to 3 by rows 2 to 3, so 9 +
    // 16 - 4 = 21; the cross takes 5 + 5 - 1 = 9 of 25 cells and leaves 16. Whole rows 2 to 5
    // count 4 * 12 = 48 in the window, and 2147483647 is kCellRangeEnd printed.
    const std::vector<Case> cases{
        {"two touching runs of one row merge", {{1, 1, 3, 1}, {4, 1, 6, 1}}, {}, "(1,1,6,1)", 6},
        {"then a row below of the same width", {{1, 1, 3, 1}, {4, 1, 6, 1}, {1, 2, 6, 2}}, {}, "(1,1,6,2)", 12},
        {"a range inside another adds nothing", {{1, 1, 4, 4}, {2, 2, 3, 3}}, {}, "(1,1,4,4)", 16},
        {"a range around others swallows them", {{2, 2, 2, 2}, {3, 3, 3, 3}, {1, 1, 4, 4}}, {}, "(1,1,4,4)", 16},
        {"an overlap adds only the uncovered part", {{1, 1, 3, 3}, {2, 2, 5, 5}}, {}, "", 9 + 16 - 4},
        {"a hole in the middle leaves eight cells", {{1, 1, 3, 3}}, {{2, 2, 2, 2}}, "", 8},
        {"subtracting what intersects nothing", {{1, 1, 3, 3}}, {{7, 7, 9, 9}}, "(1,1,3,3)", 9},
        {"subtracting the whole view empties", {{1, 1, 3, 3}, {5, 5, 6, 9}}, {{1, 1, kCellRangeEnd, kCellRangeEnd}},
            "", 0},
        {"cutting a strip off one side", {{1, 1, 6, 2}}, {{5, 1, 9, 2}}, "(1,1,4,2)", 8},
        {"a cross cut out of a block", {{1, 1, 5, 5}}, {{3, 1, 3, 5}, {1, 3, 5, 3}}, "", 16},
        {"whole rows merge", {{1, 2, kCellRangeEnd, 4}, {1, 5, kCellRangeEnd, 5}}, {},
            "(1,2,2147483647,5)", 48},
    };
    for (const Case& c : cases) {
        VCellRangeList list;
        for (const VCellRange& r : c.add)
            r.AddToList(list);
        for (const VCellRange& r : c.subtract)
            r.SubtractFromList(list);
        bool twice = false;
        const Cells cells = CellsOf(list, &twice);
        // Checked apart from the count, because two ranges sharing a cell would still give the
        // right number of distinct cells.
        EXPECT_FALSE(twice) << c.name << ": " << Text(list);
        EXPECT_EQ(cells.size(), c.cells) << c.name << ": " << Text(list);
        if (!c.expected.empty())
            EXPECT_EQ(Text(list), c.expected) << c.name;
    }
}

TEST(VCellRangeTest, RandomAdditionsAndSubtractionsMatchASetOfCells)
{
    std::mt19937 random(31);   // a fixed seed: a failure replays
    for (int round = 0; round < 200; ++round) {
        VCellRangeList list;
        Cells model;
        for (int step = 0; step < 12; ++step) {
            // First cells lie in 1 to 10 and a range spans up to four, so bounds reach 13. The
            // model is cut at 12 just as CellsOf cuts the list, which keeps the two comparable.
            const int32_t fc = int32_t(random() % 10) + 1, fr = int32_t(random() % 10) + 1;
            const VCellRange r(fc, fr, fc + int32_t(random() % 4), fr + int32_t(random() % 4));
            // Two steps in three add on average, so the list tends to hold something for a
            // subtraction to cut.
            const bool add = random() % 3 != 0;
            if (add)
                r.AddToList(list);
            else
                r.SubtractFromList(list);
            for (int32_t c = r.FirstColumn(); c <= std::min(r.LastColumn(), 12); ++c) {
                for (int32_t row = r.FirstRow(); row <= std::min(r.LastRow(), 12); ++row) {
                    if (add)
                        model.insert({c, row});
                    else
                        model.erase({c, row});
                }
            }
            bool twice = false;
            // An assertion rather than an expectation: later steps build on this list, so one
            // wrong step would make all that follow fail as well.
            ASSERT_EQ(CellsOf(list, &twice), model) << "round " << round << " step " << step << ": " << Text(list);
            ASSERT_FALSE(twice) << "round " << round << " step " << step;
        }
    }
}

TEST(VCellRangeTest, InsertionAndDeletionMoveTheBounds)
{
    struct Case {
        VCellRange range;
        bool insert;
        int32_t position, count;
        VCellRange expected;
    };
    // Deleting 5 columns at 3 removes 3 to 7: the range 1 to 5 shrinks to 1 to 2, 4 to 6 becomes 0
    // to 0, and 9 to 12 moves to 4 to 7. An insertion here goes behind its position: at 4, a range
    // ending in column 4 stays, while 2 to 9 grows to 11.
    const std::vector<Case> cases{
        {{1, 1, 5, 1}, false, 3, 5, {1, 1, 2, 1}},
        {{4, 1, 6, 1}, false, 3, 5, {0, 1, 0, 1}},
        {{9, 1, 12, 1}, false, 3, 5, {4, 1, 7, 1}},
        {{1, 4, kCellRangeEnd, 4}, false, 1, 3, {1, 4, kCellRangeEnd, 4}},
        {{1, 4, kCellRangeEnd, 4}, true, 1, 3, {1, 4, kCellRangeEnd, 4}},   // a whole row stays whole
        {{2, 4, kCellRangeEnd, 4}, true, 1, 3, {5, 4, kCellRangeEnd, 4}},
        {{2, 1, 3, 1}, true, 1, 2, {4, 1, 5, 1}},
        {{2, 1, 9, 1}, true, 4, 2, {2, 1, 11, 1}},
        {{2, 1, 4, 1}, true, 4, 2, {2, 1, 4, 1}},
        {{7, 1, kCellRangeEnd, 1}, false, 2, 2, {5, 1, kCellRangeEnd, 1}},
    };
    for (const Case& c : cases) {
        VCellRange r = c.range;
        if (c.insert)
            r.AdjustForInsertedColumns(c.position, c.count);
        else
            r.AdjustForDeletedColumns(c.position, c.count);
        EXPECT_TRUE(r.Equals(c.expected)) << Text({c.range}) << (c.insert ? " insert " : " delete ") << c.position
                                          << "+" << c.count << " gave " << Text({r});
    }
    VCellRange rows(1, 2, 3, 6);
    // Rows 3 and 4 go from inside 2 to 6, so three rows are left, 2 to 4.
    rows.AdjustForDeletedRows(3, 2);
    EXPECT_TRUE(rows.Equals(VCellRange(1, 2, 3, 4)));
}

TEST(VCellRangeTest, ColumnLettersAndCellReferences)
{
    // The letters count in 26s without a zero digit: 27 is 1 * 26 + 1, AA, and 702 is 26 * 26 +
    // 26, ZZ. Column 0 pairs with the empty text, and the loop checks each pair both ways.
    const std::vector<std::pair<int32_t, std::string>> letters{
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const auto& [column, name] : letters) {
        EXPECT_EQ(CellColumnToLetters(column), name) << column;
        EXPECT_EQ(CellLettersToColumn(name), column) << name;
    }
    EXPECT_EQ(CellLettersToColumn("aa"), 27);
    EXPECT_EQ(CellLettersToColumn("A1"), 0);
    EXPECT_EQ(CellLettersToColumn("ZZZZZZZZ"), 0) << "past the largest column";

    struct Ref {
        const char* text;
        bool ok;
        int32_t column, row;
    };
    // Letters come first and digits after them. Either part may be absent and then answers 0, so
    // "B" is column 2 with row 0; a sign, letters after digits or a row too large for 32 bits is
    // refused.
    const std::vector<Ref> refs{{"A1", true, 1, 1}, {"b12", true, 2, 12}, {"B", true, 2, 0}, {"", true, 0, 0},
        {"1A", false, 0, 0}, {"A1B", false, 0, 0}, {"A-1", false, 0, 0}, {"A99999999999", false, 0, 0}};
    for (const Ref& ref : refs) {
        // -5 is no possible answer, so a successful parse that left an output unwritten would
        // show.
        int32_t column = -5, row = -5;
        EXPECT_EQ(ParseCellReference(ref.text, &column, &row), ref.ok) << ref.text;
        if (ref.ok) {
            EXPECT_EQ(column, ref.column) << ref.text;
            EXPECT_EQ(row, ref.row) << ref.text;
        }
    }
}
