// The table list palette's arithmetic: row height, scrolling by each part
// of the scroll bar, the row under a click, and where the palette opens.
#include "user/TableListPalette.h"

#include <gtest/gtest.h>

namespace {

TEST(TableListPaletteTest, ARowIsTheTallerOfIconAndLinePlusSix)
{
    EXPECT_EQ(TableListRowHeight(14, 12), 22);   // icon + 2 + 6
    EXPECT_EQ(TableListRowHeight(14, 20), 26);   // line + 6
    EXPECT_EQ(TableListRowHeight(10, 12), 18);
}

struct ScrollCase {
    int16_t part, position, visible, count, thumb, expected;
};

TEST(TableListPaletteTest, EachScrollBarPartMovesThePositionWithinTheRows)
{
    const ScrollCase cases[] = {
        {20, 0, 5, 12, 0, 0},     // up at the top stays
        {20, 3, 5, 12, 0, 2},
        {21, 6, 5, 12, 0, 7},     // down while rows remain below
        {21, 7, 5, 12, 0, 7},     // the last rows shown: stays
        {22, 3, 5, 12, 0, 0},     // page up, at least 0
        {22, 7, 5, 12, 0, 2},
        {23, 0, 5, 12, 0, 5},
        {23, 5, 5, 12, 0, 7},     // page down, at most count - visible
        {129, 0, 5, 12, 4, 4},    // the thumb
        {129, 0, 5, 12, 40, 7},
        {23, 0, 10, 3, 0, 0},     // 3 tables, 10 rows: nothing to scroll
        {21, 0, 10, 3, 0, 0},
        {7, 2, 5, 12, 0, 2},      // another part changes nothing
    };
    for (const ScrollCase& c : cases)
        EXPECT_EQ(TableListScrolled(c.part, c.position, c.visible, c.count, c.thumb), c.expected)
            << "part " << c.part << " from " << c.position;
    EXPECT_EQ(TableListClampedPosition(9, 5, 12), 7);
    EXPECT_EQ(TableListClampedPosition(4, 10, 3), 0);
    EXPECT_EQ(TableListClampedPosition(2, 5, 12), 2);
}

TEST(TableListPaletteTest, AClickBelowTheLastRowIsNoRow)
{
    EXPECT_EQ(TableListRowAt(0, 0, 22, 0, 3), 1);
    EXPECT_EQ(TableListRowAt(21, 0, 22, 0, 3), 1);
    EXPECT_EQ(TableListRowAt(22, 0, 22, 0, 3), 2);
    EXPECT_EQ(TableListRowAt(65, 0, 22, 0, 3), 3);
    EXPECT_EQ(TableListRowAt(66, 0, 22, 0, 3), 0);
    EXPECT_EQ(TableListRowAt(22, 0, 22, 4, 12), 6);   // scrolled by four
    EXPECT_EQ(TableListRowAt(-1, 0, 22, 0, 3), 0);
}

TEST(TableListPaletteTest, TheSavedPlaceIsKeptOnScreenElseTheDefaultAtTheRight)
{
    const Rect screen{0, 0, 768, 1024};
    const Rect fallback{50, 874, 230, 1014};
    const Rect none{};
    Rect place = TableListPlace(none, screen, 0);
    EXPECT_EQ(place.left, fallback.left);
    EXPECT_EQ(place.top, fallback.top);
    EXPECT_EQ(place.right, fallback.right);
    EXPECT_EQ(place.bottom, fallback.bottom);
    // Its top strip off every screen: the default.
    place = TableListPlace(Rect{900, 100, 1100, 300}, screen, 0);
    EXPECT_EQ(place.left, 874);
    EXPECT_EQ(place.top, 50);
    place = TableListPlace(Rect{-40, 100, 100, 300}, screen, 0);
    EXPECT_EQ(place.left, 874);
    // On screen: kept, moved below the toolbar's line when above it.
    place = TableListPlace(Rect{300, 100, 480, 240}, screen, 0);
    EXPECT_EQ(place.top, 300);
    EXPECT_EQ(place.left, 100);
    place = TableListPlace(Rect{20, 100, 200, 240}, screen, 30);
    EXPECT_EQ(place.top, 80);
    EXPECT_EQ(place.bottom, 260);
    place = TableListPlace(none, screen, 30);
    EXPECT_EQ(place.top, 80);
    EXPECT_EQ(place.bottom, 260);
}

} // namespace
