// The palette pop-up menus by kind: the colour and the pattern grids are
// the framework's palette menus, loaded from its resource file when built;
// the kinds the program has no menu of give none.
#include "app/shell/PaletteMenus.h"

#include "framework/controls/VCustomMenu.h"

#include <gtest/gtest.h>

#include <memory>

namespace PaletteMenusTest_local {

TEST(PaletteMenusTest, TheColourAndPatternKindsAreTheFrameworksPalettesAndTheOthersNone)
{
    struct Case {
        int32_t kind;
        int32_t cells;   // 0: no menu
    };
    for (const Case c : {Case{0, 256}, Case{2, 36}, Case{1, 0}, Case{3, 0}, Case{4, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<VCustomMenu> menu(CreatePalettePopupMenu(nullptr, 120, c.kind));
        if (c.cells == 0) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GridCells(), c.cells);
    }
}

} // namespace PaletteMenusTest_local
