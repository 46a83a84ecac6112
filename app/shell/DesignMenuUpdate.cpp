// The base state of the Design menus' standard items, set again before each
// design window's menu update enables what the window supports.
#include "app/shell/StandardMenuBars.h"

#include <initializer_list>

namespace {

struct ItemState {
    int16_t menu;
    int16_t item;
    bool enabled;
};
// In the order they are set; Close (File's item 4) and Cut, Copy and Paste
// (Edit's 4 to 6) are decided by the caller's answers.
constexpr int16_t kFile = kDesignFileMenu;
constexpr int16_t kEdit = kDesignEditMenu;
constexpr int16_t kStyle = 151;
constexpr int16_t kMode = 1501;
constexpr ItemState kBaseStates[] = {
    {kFile, 6, false}, {kFile, 8, false}, {kFile, 10, true}, {kFile, 11, false}, {1600, 8, false},
    {kDesignObjectMenu, 23, false}, {kDesignObjectMenu, 22, false}, {kFile, 13, true}, {kEdit, 15, true},
    {kEdit, 1, false}, {kEdit, 2, false},
};
constexpr ItemState kLaterStates[] = {
    {kEdit, 7, false}, {kEdit, 8, false}, {kEdit, 13, true}, {kEdit, 10, true}, {kStyle, 1, false},
    {kStyle, 2, false}, {kStyle, 3, false}, {kStyle, 4, false}, {kStyle, 6, false}, {kStyle, 7, false},
    {kStyle, 8, false}, {kMode, 1, true},
};

} // namespace

void UpdateStandardMenuItems(bool frontWindowClosable, bool searchFieldActive)
{
    TbHiliteMenu(0);
    // Items missing from their menus are skipped by the command operations.
    EnableMenuCommand(MakeMenuCommand(kFile, 4), frontWindowClosable);
    for (const ItemState& state : kBaseStates)
        EnableMenuCommand(MakeMenuCommand(state.menu, state.item), state.enabled);
    if (!searchFieldActive)
        for (int16_t item : {int16_t(4), int16_t(5), int16_t(6)})
            EnableMenuCommand(MakeMenuCommand(kEdit, item), false);
    for (const ItemState& state : kLaterStates)
        EnableMenuCommand(MakeMenuCommand(state.menu, state.item), state.enabled);
    CheckMenuCommand(MakeMenuCommand(kMode, 1), true);
    CheckMenuCommand(MakeMenuCommand(kMode, 2), false);
    CheckMenuCommand(MakeMenuCommand(kMode, 3), false);
}
