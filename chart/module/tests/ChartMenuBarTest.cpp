// The titles of an editable area's own menu bar: a point belongs to the
// last title whose left end lies at or before it, none beyond the last
// title's right end, outside the bar, or in an area that shows no bar.
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMenus.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace plotwell;

TEST(ChartMenuBarTest, APointBelongsToTheLastTitleStartingAtOrBeforeIt)
{
    ChartArea area{};
    area.kind = kAreaEditable;
    SetAreaDisplayFlag(area, kDisplayMenuBar, true);
    area.formRect = { 100, 20, 400, 500 };
    // Titles 2 to 7 as the bar was drawn, relative to its left edge.
    const int16_t ends[][2] = { { 0, 30 }, { 30, 58 }, { 58, 90 }, { 90, 128 }, { 128, 170 }, { 170, 215 } };
    for (int16_t menu = 2; menu <= 7; ++menu) {
        area.menuTitleBounds[menu][0] = ends[menu - 2][0];
        area.menuTitleBounds[menu][1] = ends[menu - 2][1];
    }
    const Rect bar = MenuBarStrip(area);
    struct Case {
        int16_t h;
        int16_t v;
        int16_t menu;
        const char* why;
    };
    const Case cases[] = {
        { int16_t(bar.left), int16_t(bar.top), 2, "the bar's first pixel" },
        { int16_t(bar.left + 29), int16_t(bar.top + 5), 2, "the first title's last pixel" },
        { int16_t(bar.left + 30), int16_t(bar.top + 5), 3, "the second title's left end" },
        { int16_t(bar.left + 215), int16_t(bar.bottom - 1), 7, "the last title's right end" },
        { int16_t(bar.left + 216), int16_t(bar.top + 5), 0, "beyond the last title" },
        { int16_t(bar.left + 40), int16_t(bar.bottom), 0, "below the bar" },
        { int16_t(bar.left + 40), int16_t(bar.top - 1), 0, "above the bar" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuTitleAt(area, { c.v, c.h }), c.menu) << c.why;
    // An area that shows no menu bar has no titles.
    SetAreaDisplayFlag(area, kDisplayMenuBar, false);
    EXPECT_EQ(MenuTitleAt(area, { int16_t(bar.top + 5), int16_t(bar.left + 40) }), 0);
    SetAreaDisplayFlag(area, kDisplayMenuBar, true);
    area.kind = kAreaCompact;
    EXPECT_EQ(MenuTitleAt(area, { int16_t(bar.top + 5), int16_t(bar.left + 40) }), 0);
}

} // namespace
