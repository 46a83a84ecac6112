/*
 * Translates numeric command codes into a menu and item, and reports or changes whether an area
 * offers them; it also returns the page or visible rectangle in points. Each area has a state per
 * menu with an enabled and an allowed mask, where bit 0 stands for the menu and bits 1 to 31 for
 * its items, while entry 0 holds the tools. The allowed mask counts only while the area's
 * restriction is on. Codes pass through LanguageCodeToMenuItem before a menu's masks are indexed,
 * since it bounds the menu number.
 */
#include "chart/commands/ChartMenuState.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <iterator>

namespace plotwell {

namespace {

constexpr int16_t kErrRefusedCode = 3;
constexpr int16_t kFirstTool = 1;
constexpr int16_t kLastTool = 7;
// The masks are 32-bit words, so items after 31 have no bit and shifting by their number would be
// undefined.
constexpr int16_t kLastBitItem = 31;
// The File menu's items of codes 1001 to 1015, the Chart menu's of codes
// 4001 to 4015.
constexpr int16_t kFileItems[] = { 1, 2, 4, 5, 5, 8, 7, 10, 11, 12, 11, 14, 3, 7, 6 };
// Indexed by the last digits of the code less one. Several codes share an item: 4001 and 4002 both
// lead to item 1.
constexpr int16_t kChartItems[] = { 1, 1, 2, 3, 4, 5, 5, 6, 7, 9, 11, 6, 13, 11, 15 };
constexpr int16_t kFileMenu = 2;
constexpr int16_t kChartMenu = 5;
constexpr int16_t kEditFormatMenu = 3;
constexpr int16_t kTwoDTypeMenu = 13;
constexpr int16_t kExpandBoxItem = 14;
// The expand box in the corner of the area's frame.
constexpr int16_t kExpandBoxTop = 2;
// With the top offset of 2 and the right offsets below, the box is 9 by 9: for a right edge at 400
// it runs from 387 to 396.
constexpr int16_t kExpandBoxBottom = 11;
constexpr int16_t kExpandBoxRightFar = 13;
constexpr int16_t kExpandBoxRightNear = 4;

bool ColourMenu(int16_t menu)
{
    return menu == 11 || menu == 20 || menu == 22;
}

// Expects a menu number from 1, since the menu table is indexed from 0. A menu that is not loaded
// counts zero items, which makes LanguageCodeToMenuItem refuse all its items.
int16_t MenuItemCount(int16_t menu)
{
    if (menu == 19 || menu == 21)
        return 36;
    if (ColourMenu(menu))
        return std::max<int16_t>(gChart->screenDepth, 8);
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    return real != nullptr ? TbCountMenuItems(real) : 0;
}

// The area's enabled mask of a menu entry, with its allowed one when the
// restriction is on.
uint32_t EffectiveMask(const ChartArea& area, int16_t entry)
{
    const ChartMenuState& state = area.menuStates[entry];
    return area.menuMaskActive != 0 ? state.enabled & state.allowed : state.enabled;
}

bool ExpandBoxAllowed(const ChartArea& area)
{
    return (EffectiveMask(area, kFileMenu) & (1u << kExpandBoxItem)) != 0;
}

void InvalidateExpandBox(const ChartArea& area)
{
    if (area.offscreen != 0)
        return;
    const Rect& r = area.formRect;
    const Rect box = { int16_t(r.top + kExpandBoxTop), int16_t(r.right - kExpandBoxRightFar),
        int16_t(r.top + kExpandBoxBottom), int16_t(r.right - kExpandBoxRightNear) };
    TbInvalRect(box);
}

// The tool that is chosen.
int16_t CurrentTool(const ChartArea& area)
{
    return area.currentTool;
}

// The item of the real menu brought up to date with the area's masks.
void UpdateMenuItemEnabled(ChartArea& area, int16_t menu, int16_t item)
{
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    // The real menus are shared through gChart, so an area that is not active must leave them
    // alone.
    if (real == nullptr || area.active == 0)
        return;
    const ChartMenuState& state = area.menuStates[menu];
    const uint32_t bit = 1u << item;
    // Both masks are required here without a look at menuMaskActive, so this may be called only
    // while the restriction is on.
    if ((state.enabled & bit) != 0 && (state.allowed & bit) != 0)
        TbEnableMenuItem(real, item);
    else
        TbDisableMenuItem(real, item);
}

} // namespace

// The thousands give the menu and the rest the item, with 0 for the menu itself. Code 4005 is the
// Chart menu's fifth code and becomes menu 5, item 4. The outputs are written only on success.
bool LanguageCodeToMenuItem(int32_t code, int16_t* menu, int16_t* item)
{
    if (code < 1 || code > 50999)
        return false;
    const int32_t m = code / 1000;
    int32_t i = code % 1000;
    int32_t mapped = 0;
    if (m == 50) {
        mapped = 1;
    } else if (m == 1) {
        mapped = kFileMenu;
        if (i >= 1 && i <= int32_t(std::size(kFileItems)))
            i = kFileItems[i - 1];
    } else if (m == 4) {
        mapped = kChartMenu;
        if (i >= 1 && i <= int32_t(std::size(kChartItems))) {
            i = kChartItems[i - 1];
        } else if (i == 16) {
            // Code 4016 leaves the Chart menu for item 12 of menu 3, while 4017 stays in it as
            // item 8.
            mapped = kEditFormatMenu;
            i = 12;
        } else if (i == 17) {
            i = 8;
        }
    } else {
        mapped = m + 1;
    }
    // Has to come before the menu number is used as an index below.
    if (mapped < 1 || mapped > kChartMenuCount)
        return false;
    if (i > 0) {
        if (i > MenuItemCount(int16_t(mapped)))
            return false;
        // Items past 31 have no flag to consult and pass on the item count alone.
        if (i <= kLastBitItem && (gChart->menuEnableFlags[mapped - 1] & (1u << i)) == 0)
            return false;
    }
    // Done after the checks, which use the number before the shift: code 12004 is tested as item 4
    // and returned as item 3.
    if (mapped == kTwoDTypeMenu && i > 3)
        --i;
    *menu = int16_t(mapped);
    *item = int16_t(i);
    return true;
}

int16_t CmdGetPageRect(ChartArea* area, int32_t*, void** args)
{
    const bool visible = ArgShort(args, 1) != 0;
    const DocRect page = GetDocumentBounds(*area);
    const DocRect rect = visible ? PortRectToDoc(*area, area->contentRect) : page;
    // Measured from the rulers' zero point (the page's top-left corner
    // until the rulers' origin is moved).
    const DocPoint zero = AreaRulerZero(*area);
    const double zeroX = zero.x;
    const double zeroY = zero.y;
    // Arguments 2 to 5 receive left, top, right and bottom. Vertical distances are zero minus
    // edge, the reverse of the horizontal ones, so an edge with a smaller y than the zero point
    // comes out positive.
    PutReal(args, 2, (rect.left - zeroX) / kDocUnitsPerPoint);
    PutReal(args, 3, (zeroY - rect.top) / kDocUnitsPerPoint);
    PutReal(args, 4, (rect.right - zeroX) / kDocUnitsPerPoint);
    PutReal(args, 5, (zeroY - rect.bottom) / kDocUnitsPerPoint);
    return 0;
}

int16_t CmdGetMenuCommandState(ChartArea* area, int32_t*, void** args)
{
    const unsigned char empty[1] = { 0 };
    // Cleared first, so the early returns leave no old text in argument 4.
    PutString(args, 4, empty);
    const int32_t code = ArgLong(args, 1);
    if (code >= kFirstTool && code <= kLastTool) {
        // Codes count the tools from 1 and currentTool from 0: code 3 asks about tool 2.
        PutShort(args, 2, CurrentTool(*area) == code - 1 ? 1 : 0);
        PutShort(args, 3, area->toolEnabled[code - 1] != 0 ? 1 : 0);
        return 0;
    }
    int16_t menu = 0;
    int16_t item = 0;
    if (!LanguageCodeToMenuItem(code, &menu, &item)) {
        PutShort(args, 2, 0);
        PutShort(args, 3, 0);
        return kErrRefusedCode;
    }
    const uint32_t mask = EffectiveMask(*area, menu);
    // A code for a whole menu is answered from bit 0 and is never reported as checked.
    if (item == 0) {
        PutShort(args, 2, 0);
        PutShort(args, 3, int16_t(mask & 1));
        return 0;
    }
    // An item needs its menu enabled as well as its own bit. Items past 31 follow the menu alone.
    const bool enabled = (mask & 1) != 0 && (item > kLastBitItem || (mask & (1u << item)) != 0);
    MarkAreaMenus(*area);
    // Read only after MarkAreaMenus has run for this area.
    const uint32_t checkedWord = area->menuStates[menu].checked;
    // The word has two forms. In a menu with several checks it is a bit per item; otherwise its
    // low 16 bits are the number of the one checked item. A value of 4 thus means item 2 or item
    // 4.
    const bool checked = gChart->menuMultiCheck[menu - 1] != 0 ? item <= kLastBitItem && (checkedWord & (1u << item)) != 0
                                                          : item == int16_t(checkedWord & 0xFFFF);
    unsigned char text[256] = {};
    // Menus 19 and 21, and the colour menus at a depth above 8, are answered with an empty text.
    if (menu != 19 && menu != 21 && (!ColourMenu(menu) || gChart->screenDepth <= 8)) {
        MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
        if (real != nullptr)
            TbGetMenuItemText(real, item, text);
    }
    PutShort(args, 2, checked ? 1 : 0);
    PutShort(args, 3, enabled ? 1 : 0);
    PutString(args, 4, text);
    return 0;
}

int16_t CmdSetMenuRestriction(ChartArea* area, int32_t*, void** args)
{
    const int16_t value = ArgShort(args, 1);
    // A negative value only asks: the present setting is written back to argument 1.
    if (value < 0) {
        PutShort(args, 1, area->menuMaskActive);
        return 0;
    }
    const uint8_t on = value != 0 ? 1 : 0;
    if (on != area->menuMaskActive) {
        area->menuMaskActive = on;
        // The flag has to be set first, because ExpandBoxAllowed reads it through EffectiveMask.
        area->expandBoxShown = ExpandBoxAllowed(*area) ? 1 : 0;
        InvalidateExpandBox(*area);
    }
    return 0;
}

int16_t CmdSetMenuCommandEnabled(ChartArea* area, int32_t*, void** args)
{
    const int16_t value = ArgShort(args, 2);
    const int32_t code = ArgLong(args, 1);
    int16_t entry = 0;
    int16_t bit = 0;
    int16_t err = 0;
    // Tool codes leave entry at 0, so code 3 means bit 2 of entry 0. Code 1 is not taken as a tool
    // here and goes through the menu translation.
    if (code >= kFirstTool + 1 && code <= kLastTool) {
        bit = int16_t(code - 1);
    } else if (!LanguageCodeToMenuItem(code, &entry, &bit)) {
        // In menus 19 to 22 only the menu as a whole can be switched, not its single items.
        err = kErrRefusedCode;
    } else if ((entry >= 19 && entry <= 22 && bit != 0) || bit > kLastBitItem) {
        err = kErrRefusedCode;
    }
    if (err != 0) {
        // A query that is refused still gets a defined answer besides the error code.
        if (value < 0)
            PutShort(args, 2, kNoAnswer16);
        return err;
    }
    uint32_t& allowed = area->menuStates[entry].allowed;
    if (value < 0) {
        PutShort(args, 2, (allowed & (1u << bit)) != 0 ? 1 : 0);
        return 0;
    }
    // A nonzero value clears the bit and so withdraws the command; zero gives it back.
    if (value != 0)
        allowed &= ~(1u << bit);
    else
        allowed |= 1u << bit;
    // While the restriction is off, only the stored mask changes and nothing on screen is updated.
    if (area->menuMaskActive != 0) {
        if (entry == kFileMenu && bit == kExpandBoxItem) {
            area->expandBoxShown = ExpandBoxAllowed(*area) ? 1 : 0;
            InvalidateExpandBox(*area);
        }
        // Entry 0 has no real menu behind it, so its bits go to the tools instead.
        if (entry != 0)
            UpdateMenuItemEnabled(*area, entry, bit);
        else   // the text tool is taken at 100 % only
            SetToolDisabled(*area, bit, value != 0 || (bit == kTextTool && area->viewport.zoom != kFixedOne));
    }
    return 0;
}

} // namespace plotwell
