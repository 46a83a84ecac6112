/*
 * Turns menu choices into changes of an area, and works out from the selection what the menus
 * should mark and enable. Each area keeps its own enabled and checked words in menuStates; the
 * real menus in gChart are shared, so single changes reach them only while the area is active, and
 * ApplyAreaMenuState copies a whole state across. Choices enter through DoAreaMenuCommand, while
 * RecomputeMenuState and MarkAreaMenus go the other way. Drawing an area's own menu bar records
 * where the titles lie, which MenuTitleAt and DrawMenuTitle need, so the bar has to be drawn
 * before either is of use.
 */
#include "chart/module/ChartMenus.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/commands/ChartMenuState.h"
#include "chart/commands/ChartObjectCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/dialogs/ChartAboutBox.h"
#include "chart/dialogs/ChartDialogs.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaMouse.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartPalettes.h"
#include "chart/module/ChartToolBar.h"
#include "chart/module/ChartZoom.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPictureObjects.h"
#include "chart/objects/ChartTextObjects.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace plotwell {

namespace {

// Menu numbers count from 1. A menu's handle and its multi-check flag sit at index number - 1 in
// gChart, while an area's menuStates and menuTitleBounds are indexed by the number itself. Item 0
// stands for the menu as a whole.
constexpr int16_t kAppleMenu = 1;
constexpr int16_t kAboutItem = 1;
constexpr int16_t kEditMenu = 3;
constexpr int16_t kEditUndoItem = 1;
constexpr int16_t kEditCutItem = 3;
constexpr int16_t kEditCopyItem = 4;
constexpr int16_t kEditPasteItem = 5;
constexpr int16_t kEditSelectAllItem = 9;
constexpr int16_t kArrangeMenu = 25;
constexpr int16_t kArrangeFrontItem = 1;
constexpr int16_t kArrangeBackItem = 2;
constexpr int16_t kArrangeForwardItem = 3;
constexpr int16_t kArrangeBackwardItem = 4;
constexpr int16_t kArrangeGridItem = 7;
constexpr int16_t kArrangeGroupItem = 8;
constexpr int16_t kArrangeUngroupItem = 9;
constexpr int16_t kEditClearItem = 6;
constexpr int16_t kEditDuplicateItem = 7;
constexpr int16_t kSizeMenu = 8;
constexpr int16_t kStyleMenu = 10;
constexpr int16_t kTextColorMenu = 11;
constexpr int16_t kAlignmentMenu = 12;
constexpr int16_t kArrowMenu = 24;
// The colour menus, their item that asks for another colour, and the
// colours they show as palettes: from 16, at most 256.
constexpr int16_t kColourMenus[] = { 11, 20, 22 };
constexpr int16_t kOtherColourItem = 8;
constexpr int16_t kLeastPaletteColours = 16;
constexpr int32_t kMostMenuColours = 256;
// The menus that check several items at once.
constexpr int16_t kMultiCheckMenus[] = { 6, 10, kViewMenu };

constexpr int16_t kViewMenuBarItem = 1;
constexpr int16_t kViewToolButtonsItem = 2;
constexpr int16_t kViewChartButtonItem = 3;
constexpr int16_t kViewScrollBarsItem = 4;
constexpr int16_t kViewRulersItem = 5;

// The height of an area's own menu bar strip.
constexpr int16_t kMenuBarHeight = 20;

// The references of the attribute commands: the selected objects, the
// area's defaults.
constexpr int32_t kSelectedObjects = 0;
constexpr int32_t kAreaDefaults = -2;
// These negative values mean "nothing" in both directions: a read starts from them, and
// ApplyAttribute passes them for the attributes it is not changing.
constexpr int16_t kNoChoice = -1;
constexpr int32_t kNoColor = -1;
constexpr double kNoWidth = -1.0;
constexpr int16_t kLastPatternItem = 36;

// The colour menus' items: black, white, red, green, blue, cyan, magenta,
// yellow (16-bit components).
struct MenuColor {
    int32_t red;
    int32_t green;
    int32_t blue;
};
// The order is that of the menu items: item 3, red, is entry 2.
constexpr MenuColor kMenuColors[] = { { 0, 0, 0 }, { 65535, 65535, 65535 }, { 65535, 0, 0 }, { 0, 65535, 0 },
    { 0, 0, 65535 }, { 0, 65535, 65535 }, { 65535, 0, 65535 }, { 65535, 65535, 0 } };

bool OffscreenOrUnshown(const ChartArea& area)
{
    return area.offscreen != 0 || area.kind == kAreaOffscreen;
}

void Invalidate(const ChartArea& area, const Rect& rect)
{
    // An offscreen area has no window part to update, so its changes need no invalidation.
    if (!OffscreenOrUnshown(area))
        TbInvalRect(rect);
}

// Checks or clears the item in the area's menu state, and in the real menu
// when the area shows its menus.
void SetMenuItemMark(ChartArea& area, int16_t menu, int16_t item, bool on)
{
    if (menu < 1 || menu > kChartMenuCount || item < 1)
        return;
    // A menu that marks one item keeps its number (a palette's cell may be
    // beyond 31); one that marks several, a bit per item.
    if (item > 31 && (gChart->menuMultiCheck[menu - 1] != 0 || !ColourMenuIsPalette(menu)))
        return;
    uint32_t& checked = area.menuStates[menu].checked;
    // A palette cell such as 200 is stored as the number 200, since the word has no bit for it.
    // Unmarking clears the word only when that same cell is the marked one, and the real menu is
    // not touched on this path.
    if (item > 31) {
        if (on)
            checked = uint32_t(item);
        else if ((checked & 0xFFFF) == uint32_t(item))
            checked = 0;
        return;
    }
    // In a multi-check menu item 3 sets bit 3, value 8, and leaves the other marks. In a
    // single-mark menu the word becomes 3 itself, so a new mark replaces the old one, and
    // unmarking an item that is not the marked one changes nothing.
    if (gChart->menuMultiCheck[menu - 1] != 0)
        checked = on ? checked | (1u << item) : checked & ~(1u << item);
    else if (on)
        checked = uint32_t(item);
    else if ((checked & 0xFFFF) == uint32_t(item))
        checked = 0;
    // The real menus show the active area's state. For another area the mark waits in menuStates
    // until ApplyAreaMenuState copies it.
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    if (real != nullptr && area.active != 0)
        TbCheckMenuItem(real, item, on);
}

} // namespace

Rect MenuBarStrip(const ChartArea& area)
{
    const Rect& r = area.formRect;
    // The strip starts one pixel below the form rectangle's top: a top of 100 gives a strip from
    // 101 to 121.
    return { int16_t(r.top + 1), r.left, int16_t(r.top + 1 + kMenuBarHeight), r.right };
}

bool AreaShowsMenuBar(const ChartArea& area)
{
    return area.kind == kAreaEditable && area.offscreen == 0 && AreaDisplayFlag(area, kDisplayMenuBar);
}

void FrameRectFromFormRect(ChartArea& area)
{
    // An area in its own window fills the window's port as it stands: its
    // menus are the window's, not a bar above its frame.
    if (area.kind == kAreaOwnWindow || area.kind == kAreaOffscreen)
        return;
    // The frame is derived afresh from formRect, so repeated calls do not shrink it further. A
    // formRect with top 100 and left 50 gives a frame at 121 and 51 with the menu bar, or 101 and
    // 51 without it.
    area.frameRect = area.formRect;
    // A compact area uses its whole form rectangle, with neither the one-pixel inset nor a menu
    // bar.
    if (area.kind == kAreaCompact)
        return;
    area.frameRect.top = int16_t(area.frameRect.top + 1);
    area.frameRect.left = int16_t(area.frameRect.left + 1);
    area.frameRect.bottom = int16_t(area.frameRect.bottom - 1);
    area.frameRect.right = int16_t(area.frameRect.right - 1);
    if (AreaDisplayFlag(area, kDisplayMenuBar))
        area.frameRect.top = int16_t(area.frameRect.top + kMenuBarHeight);
}

namespace {

bool AnyScrollBarShown(const ChartArea& area)
{
    return AreaShownPart(area, kShownHorizontalScrollBar) || AreaShownPart(area, kShownVerticalScrollBar);
}

bool AnyRulerShown(const ChartArea& area)
{
    return AreaShownPart(area, kShownHorizontalRuler) || AreaShownPart(area, kShownVerticalRuler);
}

// The rectangles of the two scroll bars (the zoom box takes the left end
// of the horizontal one).
Rect HorizontalScrollBarRect(const ChartArea& area)
{
    const Rect& f = area.frameRect;
    const int16_t w = area.scrollBarWidth;
    const bool zoom = ZoomBoxFlag(area);
    const int16_t left = int16_t(zoom ? f.left + 31 : f.left - 1);
    // The zoom box moves the left end by 32 pixels and the width shrinks by the same 32, so the
    // right end stays put. With f.left = 0, f.right = 300 and w = 16 the bar runs from -1 to 286
    // without the box and from 31 to 286 with it.
    const int16_t width = int16_t(f.right - w - f.left + (zoom ? -29 : 3));
    const int16_t top = int16_t(f.bottom - w + 1);
    return { top, left, int16_t(top + w), int16_t(left + width) };
}

Rect VerticalScrollBarRect(const ChartArea& area)
{
    const Rect& f = area.frameRect;
    const int16_t w = area.scrollBarWidth;
    int16_t top = int16_t(f.top - 1);
    // With the chart button shown the bar starts at the bottom of the first tool rectangle,
    // overlapping it by one pixel, so toolRects must be up to date before this is called.
    if (AreaShownPart(area, kShownChartButton))
        top = int16_t(area.toolRects[0].bottom - 1);
    const int16_t left = int16_t(f.right - w + 1);
    return { top, left, int16_t(f.bottom - w + 2), int16_t(left + w) };
}

// The whole tool bar strip: 27 pixels high, from a pixel left of the frame
// to a pixel right of it.
void InvalidateToolBar(const ChartArea& area)
{
    Invalidate(area, ToolBarStrip(area));
}

void InvalidateGrowBox(const ChartArea& area)
{
    const Rect& f = area.frameRect;
    const int16_t w = area.scrollBarWidth;
    // A square of side w that reaches one pixel beyond the frame's lower right corner, where the
    // two scroll bars end.
    Invalidate(area, { int16_t(f.bottom + 1 - w), int16_t(f.right + 1 - w), int16_t(f.bottom + 1), int16_t(f.right + 1) });
}

void InvalidateZoomBox(const ChartArea& area)
{
    Invalidate(area, ZoomBoxRect(area));
}

void InvalidateRulers(const ChartArea& area)
{
    Invalidate(area, area.formRect);
}

// Reads the current fill or pen through the language's own command, aimed at the selection or,
// with nothing selected, at the area's defaults. color and width may be null. When the command
// fails the answer is kNoChoice, but color and width still receive whatever c and w hold by then.
int16_t Choice(ChartArea& area, bool pen, int32_t* color, double* width)
{
    int32_t reference = area.reference;
    std::vector<Handle> selected;
    int32_t target = ReferencedObjects(area, kSelectedObjects, &selected) == 0 && !selected.empty() ? kSelectedObjects
                                                                                                    : kAreaDefaults;
    int16_t choice = kNoChoice;
    int32_t c = kNoColor;
    double w = kNoWidth;
    // The command gets untyped pointers in the order of its parameters, so both the order and the
    // integer widths of these locals have to match what it reads and writes.
    void* args[] = { &reference, &target, &choice, &c, &w };
    const int16_t err = pen ? CmdGetPen(&area, nullptr, args) : CmdGetFill(&area, nullptr, args);
    if (color != nullptr)
        *color = c;
    if (width != nullptr)
        *width = w;
    return err == 0 ? choice : kNoChoice;
}

// Hands the chosen pattern or colour to the selection's fill or pen (the
// defaults when nothing is selected); the menus' marks follow.
void ApplyAttribute(ChartArea& area, bool pen, int16_t choice, int32_t color)
{
    // A chart with one of its parts selected: the part takes the fill.
    if (ChartPartSelected(area)) {
        ChartFill fill;
        // changes tells SetSelectedPartFill which fields of fill count. The pattern items come
        // with kNoColor, so for them kChangeColor is not added here.
        uint16_t changes = FillOfPatternChoice(choice, &fill, &area, pen);
        if (color >= 0) {
            fill.color = SwappedColor(uint32_t(color));
            changes |= kChangeColor;
        }
        if (SetSelectedPartFill(area, pen, fill, changes) && choice > 0)
            SetMenuItemMark(area, pen ? kPenMenu : kFillMenu, choice, true);
        return;
    }
    int32_t reference = area.reference;
    std::vector<Handle> selected;
    int32_t target = ReferencedObjects(area, kSelectedObjects, &selected) == 0 && !selected.empty() ? kSelectedObjects
                                                                                                    : kAreaDefaults;
    double width = kNoWidth;
    // width stays kNoWidth, so choosing a pattern or a colour does not ask for a new line width.
    void* args[] = { &reference, &target, &choice, &color, &width };
    // A value already there changes nothing; the command says so alone.
    (void)(pen ? CmdSetPen(&area, nullptr, args) : CmdSetFill(&area, nullptr, args));
    if (choice > 0)
        SetMenuItemMark(area, pen ? kPenMenu : kFillMenu, choice, true);
}

int32_t ItemColor(ChartArea& area, int16_t item);

void ApplyPaletteColor(ChartArea& area, bool pen, int16_t item)
{
    const int32_t color = ItemColor(area, item);
    if (color < 0)
        return;
    // kNoChoice asks for no new pattern, and it also keeps ApplyAttribute from marking the pattern
    // menu, because it marks only choices above 0.
    ApplyAttribute(area, pen, kNoChoice, color);
    // currentColors holds the last chosen text, pen and fill colours at 0, 1 and 2.
    // AdaptMenusToDepth finds their items again from here when the colour menus change form.
    area.currentColors[pen ? 1 : 2] = uint32_t(color);
    SetMenuItemMark(area, pen ? kPenColorMenu : kFillColorMenu, item, true);
}

// The language's colour of a colour menu's item: the module's palette
// entry, else (no palette) the eight colours the items name; -1 none.
int32_t ItemColor(ChartArea& area, int16_t item)
{
    int32_t index = item;
    int32_t color = kNoColor;
    void* args[] = { &index, &color };
    if (CmdColorFromPaletteIndex(&area, nullptr, args) == 0 && color >= 0)
        return color;
    if (item < 1 || item > int16_t(std::size(kMenuColors)))
        return kNoColor;
    const MenuColor& c = kMenuColors[item - 1];
    int32_t red = c.red;
    int32_t green = c.green;
    int32_t blue = c.blue;
    void* rgb[] = { &red, &green, &blue, &color };
    return CmdColorFromRGB(&area, nullptr, rgb) == 0 ? color : kNoColor;
}

// The item of a colour menu that shows the language's colour: the
// palette's nearest entry in a palette, else the named colour equal to it.
int16_t ColourItemOf(ChartArea& area, uint32_t color, bool palette)
{
    if (palette) {
        int32_t value = int32_t(color);
        int32_t index = 0;
        void* args[] = { &value, &index };
        // An answer of 0 means no item, and callers then leave the menu unmarked.
        return CmdPaletteIndexFromColor(&area, nullptr, args) == 0 && index > 0 ? int16_t(index) : 0;
    }
    for (int16_t item = 1; item <= int16_t(std::size(kMenuColors)); ++item) {
        const MenuColor& c = kMenuColors[item - 1];
        int32_t red = c.red;
        int32_t green = c.green;
        int32_t blue = c.blue;
        int32_t named = kNoColor;
        void* rgb[] = { &red, &green, &blue, &named };
        // Each named colour goes through the same conversion as the colour it is compared with;
        // the 16-bit components themselves could not be compared with a packed value.
        if (CmdColorFromRGB(&area, nullptr, rgb) == 0 && uint32_t(named) == color)
            return item;
    }
    return 0;
}

void DoTextColorMenu(ChartArea& area, int16_t item)
{
    const int32_t color = ItemColor(area, item);
    if (color < 0)
        return;
    TextChange change;
    change.color = SwappedColor(uint32_t(color));
    (void)SetTextAttributes(area, change);   // a colour already there changes nothing
    // The text change above carries the swapped bytes, but this keeps the language's own value,
    // the form ColourItemOf expects.
    area.currentColors[0] = uint32_t(color);
    SetMenuItemMark(area, kTextColorMenu, item, true);
}

// The Arrange menu's order, grid and group items, each an undoable step; the
// page is drawn again when something changed.
void ArrangeSelection(ChartArea& area, int16_t item)
{
    switch (item) {
    case kArrangeFrontItem: (void)MoveSelectionToEnd(area, true); break;        // already there: nothing
    case kArrangeBackItem: (void)MoveSelectionToEnd(area, false); break;        // likewise
    case kArrangeForwardItem: (void)MoveSelectionOneStep(area, true); break;    // likewise
    case kArrangeBackwardItem: (void)MoveSelectionOneStep(area, false); break;  // likewise
    case kArrangeGridItem: (void)SnapSelectionToGrid(area); break;              // on the grid already: nothing
    case kArrangeGroupItem: (void)GroupSelection(area); break;                  // fewer than two: no group
    case kArrangeUngroupItem: {
        // With the option key, until no selected group is left.
        TbKeyMap keys = {};
        TbGetKeys(&keys);
        // The loop ends when UngroupSelection finds nothing more to split; 32767 is just an upper
        // bound. Without the option key there is a single pass.
        int32_t passes = (keys.bytes[kTbKeyMapModifierByte] & kTbKeyMapOptionBit) != 0 ? 32767 : 1;
        while (passes-- > 0 && UngroupSelection(area)) {
        }
        break;
    }
    default: break;
    }
}

// The text menus: Size (the item's text as a number), Style (plain, then
// the faces, each toggling its bit), Text colour (the palette's colour),
// Alignment (left, centre, right).
void DoSizeMenu(ChartArea& area, int16_t item)
{
    MenuHandle menu = reinterpret_cast<MenuHandle>(gChart->menus[kSizeMenu - 1]);
    if (menu == nullptr || item < 1 || item > TbCountMenuItems(menu))
        return;
    unsigned char text[256] = {};
    TbGetMenuItemText(menu, item, text);
    int32_t size = 0;
    // Only leading digits are read, so "12 pt" gives 12. The test on size stops the number well
    // before it could overflow: the last step starts from 99999 at most and gives no more than
    // 999999.
    for (int i = 1; i <= text[0] && text[i] >= '0' && text[i] <= '9' && size < 100000; ++i)
        size = size * 10 + (text[i] - '0');
    // Text without a leading digit leaves size at 0 and is refused here together with sizes under
    // 4. The upper limit is what the 16-bit field can hold.
    if (size < 4 || size > INT16_MAX)
        return;
    TextChange change;
    change.size = int16_t(size);
    (void)SetTextAttributes(area, change);   // a size already there changes nothing
}

void DoStyleMenu(ChartArea& area, int16_t item)
{
    constexpr int16_t kFaces[] = { 0, 1, 2, 4, 8, 16 };
    if (item < 1 || item > int16_t(std::size(kFaces)))
        return;
    TextChange change;
    change.face = kFaces[item - 1];
    // The other items flip their one bit, so choosing the same face twice takes it off again.
    // Plain has no bit to flip and is set outright, which clears the faces.
    change.toggle = item != 1;
    (void)SetTextAttributes(area, change);   // plain on plain text changes nothing
}

void DoAlignmentMenu(ChartArea& area, int16_t item)
{
    // The menu runs left, centre, right, but the toolbox's codes for these are 0, 1 and -1.
    // MarkAreaMenus maps the codes back to items and has to change together with this table.
    constexpr int16_t kJustifications[] = { 0, 1, -1 };
    if (item < 1 || item > int16_t(std::size(kJustifications)))
        return;
    TextChange change;
    change.justification = kJustifications[item - 1];
    (void)SetTextAttributes(area, change);   // likewise
}

void DoArrowMenu(ChartArea& area, int16_t item)
{
    // Item n stands for arrow code n - 1, so the codes run from 0 to 3; MarkAreaMenus adds the 1
    // back.
    if (item >= 1 && item <= 4)
        (void)SetArrows(area, int16_t(item - 1));   // likewise
}

void SelectAll(ChartArea& area)
{
    int32_t reference = area.reference;
    // As an object reference -1 asks for every object, beside 0 for the selection and -2 for the
    // defaults.
    int32_t every = -1;
    int16_t select = 1;
    void* args[] = { &reference, &every, &select };
    (void)CmdSelectObjects(&area, nullptr, args);   // an empty page has nothing to select
}

} // namespace

namespace {

// These colours are written as 0xRRGGBB. FillBar and MenuTitleText shift them left by 8 bits, so
// 0xD4D0C8 becomes 0xD4D0C800, the form in which fills and text styles hold a colour.
constexpr uint32_t kMenuBarColor = 0xD4D0C8u;
constexpr uint32_t kMenuTextColor = 0x000000u;
constexpr uint32_t kMenuDimmedColor = 0x808080u;
constexpr uint32_t kMenuEmbossColor = 0xFFFFFFu;
constexpr int16_t kMenuTitleSize = 12;
// The bar shows menus 2 to 7, and menuTitleBounds is filled in for these alone.
constexpr int16_t kFirstBarMenu = 2;
constexpr int16_t kLastBarMenu = 7;

void FillBar(const Rect& rect, uint32_t rgb)
{
    ChartFill fill = FullShadeFill();
    fill.color = rgb << 8;
    FillRectWithSpec(rect, fill);
}

constexpr uint32_t kMenuHighlightColor = 0x0A246Au;
constexpr uint32_t kMenuHighlightTextColor = 0xFFFFFFu;

void MenuTitleText(int16_t h, int16_t v, const unsigned char* title, uint32_t rgb)
{
    ChartTextStyle style;
    style.size = kMenuTitleSize;
    style.color = rgb << 8;
    ApplyTextStyle(style);
    // title is a Pascal string: its length is in byte 0 and its characters start at byte 1.
    DrawChartText(h, v, title + 1, title[0]);
}

// The expand box: a 9-pixel square with a smaller one in its top-left
// corner (the window it opens).
void DrawExpandBox(const Rect& box)
{
    const Rect inner = { int16_t(box.top + 2), int16_t(box.left + 2), int16_t(box.top + 6), int16_t(box.left + 6) };
    // Painted in layers, so the order matters: a dark square, a light one a pixel smaller on each
    // side that leaves a dark frame, then the small dark square on top.
    FillBar(box, kMenuTextColor);
    FillBar({ int16_t(box.top + 1), int16_t(box.left + 1), int16_t(box.bottom - 1), int16_t(box.right - 1) },
        kMenuEmbossColor);
    FillBar(inner, kMenuTextColor);
}

} // namespace

// Draws the strip and its titles from left to right and records each title's extent on the way.
// Titles come from the shared real menus, but whether one looks enabled comes from this area's
// state. A menu that did not load has an empty title and still takes up the width of one gap. The
// clip is narrowed to the strip and put back at the end, so a long title cannot paint over the
// tool bar.
void DrawAreaMenuBar(ChartArea& area)
{
    if (!AreaShowsMenuBar(area))
        return;
    const Rect bar = MenuBarStrip(area);
    void* clip = SaveChartClip();
    ClipChartTo(bar);
    FillBar({ bar.top, int16_t(bar.left + 1), bar.bottom, int16_t(bar.right - 1) }, kMenuBarColor);
    FillBar({ int16_t(bar.bottom - 1), bar.left, bar.bottom, int16_t(bar.right - 1) }, kMenuTextColor);
    ChartTextStyle style;
    style.size = kMenuTitleSize;
    // The style has to be in force before the space and the font's descent are measured, or the
    // spacing would follow whatever font was set last.
    ApplyTextStyle(style);
    const unsigned char space[2] = { 1, ' ' };
    // Two spaces separate the titles. With a space 4 pixels wide the gap is 8, half of it before a
    // title and half after.
    const int16_t gap = int16_t(2 * ChartTextWidth(space + 1, 1));
    const int16_t baseline = int16_t(bar.bottom - 1 - CurrentFontMetrics().descent);
    int16_t h = int16_t(bar.left + 1);
    for (int16_t menu = kFirstBarMenu; menu <= kLastBarMenu; ++menu) {
        MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
        unsigned char title[256] = {};
        if (real != nullptr)
            TbGetMenuTitle(real, title);
        const int16_t left = h;
        h = int16_t(h + gap / 2);
        const bool enabled = (area.menuStates[menu].enabled & 1u) != 0;
        // A disabled title is drawn twice, first in white one pixel right and down, then in grey
        // on top, which gives an engraved look.
        if (!enabled)
            MenuTitleText(int16_t(h + 1), int16_t(baseline + 1), title, kMenuEmbossColor);
        MenuTitleText(h, baseline, title, enabled ? kMenuTextColor : kMenuDimmedColor);
        ApplyTextStyle(style);
        h = int16_t(h + ChartTextWidth(title + 1, title[0]) + gap - gap / 2);
        // The extents are kept relative to the strip's left end, so they stay right when the area
        // moves sideways. Each one includes its share of the gap, so a title ends where the next
        // begins.
        area.menuTitleBounds[menu][0] = int16_t(left - bar.left);
        area.menuTitleBounds[menu][1] = int16_t(h - bar.left);
    }
    if (area.expandBoxShown != 0)
        DrawExpandBox({ int16_t(area.formRect.top + 2), int16_t(area.formRect.right - 13), int16_t(area.formRect.top + 11),
            int16_t(area.formRect.right - 4) });
    RestoreChartClip(clip);
}

// Repaints a single title, highlighted or normal, inside the extent that DrawAreaMenuBar recorded.
// The gap, baseline and style are worked out as they are there, and have to stay the same, or the
// title would jump when its highlight comes and goes.
void DrawMenuTitle(ChartArea& area, bool highlighted, int16_t menu)
{
    if (!AreaShowsMenuBar(area) || menu < kFirstBarMenu || menu > kLastBarMenu)
        return;
    const Rect bar = MenuBarStrip(area);
    // The bottom is one pixel short of the strip's, so the dark line under the bar is not painted
    // over.
    const Rect rect = { bar.top, int16_t(bar.left + area.menuTitleBounds[menu][0]), int16_t(bar.bottom - 1),
        int16_t(bar.left + area.menuTitleBounds[menu][1]) };
    // An empty extent means that the bar has not recorded this title yet, so there is no place to
    // draw it.
    if (rect.right <= rect.left)
        return;
    void* clip = SaveChartClip();
    ClipChartTo(bar);
    FillBar(rect, highlighted ? kMenuHighlightColor : kMenuBarColor);
    ChartTextStyle style;
    style.size = kMenuTitleSize;
    ApplyTextStyle(style);
    const unsigned char space[2] = { 1, ' ' };
    const int16_t gap = int16_t(2 * ChartTextWidth(space + 1, 1));
    const int16_t baseline = int16_t(bar.bottom - 1 - CurrentFontMetrics().descent);
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    unsigned char title[256] = {};
    if (real != nullptr)
        TbGetMenuTitle(real, title);
    const int16_t h = int16_t(rect.left + gap / 2);
    const bool enabled = (area.menuStates[menu].enabled & 1u) != 0;
    if (highlighted) {
        MenuTitleText(h, baseline, title, kMenuHighlightTextColor);
    } else {
        if (!enabled)
            MenuTitleText(int16_t(h + 1), int16_t(baseline + 1), title, kMenuEmbossColor);
        MenuTitleText(h, baseline, title, enabled ? kMenuTextColor : kMenuDimmedColor);
    }
    RestoreChartClip(clip);
}

int16_t MenuTitleAt(const ChartArea& area, Point point)
{
    if (!AreaShowsMenuBar(area) || !TbPtInRect(point, MenuBarStrip(area)))
        return 0;
    const int32_t h = int32_t(point.h) - MenuBarStrip(area).left;
    // Beyond the end of the last title the strip belongs to no menu; without this test the search
    // below would answer the last menu for it.
    if (h > area.menuTitleBounds[kLastBarMenu][1])
        return 0;
    // Adjoining extents make the left bounds sufficient: going from right to left, the first title
    // that starts at or before h contains it.
    for (int16_t menu = kLastBarMenu; menu >= kFirstBarMenu; --menu)
        if (area.menuTitleBounds[menu][0] <= h)
            return menu;
    return 0;
}

// Makes the real menus match this area's state. Every item is set one way or the other, enabled or
// disabled, checked or unchecked, so nothing of the area shown before remains in the items
// covered.
void ApplyAreaMenuState(ChartArea& area)
{
    for (int16_t menu = 1; menu <= kChartMenuCount; ++menu) {
        MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
        if (real == nullptr)
            continue;
        const ChartMenuState& state = area.menuStates[menu];
        // The state words have 32 bits, with bit 0 for the menu itself, so items above 31 are left
        // alone.
        const int16_t count = std::min<int16_t>(TbCountMenuItems(real), 31);
        for (int16_t item = 0; item <= count; ++item) {
            const uint32_t bit = 1u << item;
            // An active mask can only take items away: an item then needs its bit in both enabled
            // and allowed.
            if ((state.enabled & bit) != 0 && (area.menuMaskActive == 0 || (state.allowed & bit) != 0))
                TbEnableMenuItem(real, item);
            else
                TbDisableMenuItem(real, item);
            if (item == 0 || TbGetItemCmd(real, item) == kTbSubmenuKey)
                continue;   // a submenu's item names the submenu in its mark
            const bool checked = gChart->menuMultiCheck[menu - 1] != 0 ? (state.checked & bit) != 0
                                                                       : (state.checked & 0xFFFF) == uint32_t(item);
            TbCheckMenuItem(real, item, checked);
        }
    }
}

// Loads the module's menus and records how they start out. A menu that cannot be loaded leaves a
// null entry with flags of 0, which is why the code that uses gChart->menus tests for null.
void LoadModuleMenus()
{
    for (int16_t i = 1; i <= kChartMenuCount; ++i) {
        MenuHandle menu = TbGetMenu(int16_t(kModuleMenuBase + i));
        gChart->menus[i - 1] = reinterpret_cast<Handle>(menu);
        uint32_t flags = 0;
        if (menu != nullptr) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*reinterpret_cast<Handle>(menu));
            // The flags are put together byte by byte, highest first, so the result does not
            // depend on the machine's byte order: bytes 0, 0, 0, 5 give 5.
            flags = uint32_t(bytes[kTbMenuEnableOffset]) << 24 | uint32_t(bytes[kTbMenuEnableOffset + 1]) << 16
                | uint32_t(bytes[kTbMenuEnableOffset + 2]) << 8 | uint32_t(bytes[kTbMenuEnableOffset + 3]);
        }
        gChart->menuEnableFlags[i - 1] = flags;
        gChart->menuMultiCheck[i - 1] = 0;
    }
    // The loop above cleared all the multi-check flags, so these are set after it.
    for (int16_t menu : kMultiCheckMenus)
        gChart->menuMultiCheck[menu - 1] = 1;
    // Undo and the whole Arrange menu start disabled; RecomputeMenuState turns them on when an
    // area has something to undo or a selection. The flags saved above keep the values as loaded.
    if (Handle edit = gChart->menus[kEditMenu - 1])
        TbDisableMenuItem(reinterpret_cast<MenuHandle>(edit), kEditUndoItem);
    if (Handle arrange = gChart->menus[kArrangeMenu - 1])
        TbDisableMenuItem(reinterpret_cast<MenuHandle>(arrange), 0);
    // The pattern and line menus are palettes the module draws; the colour
    // menus are when the screen shows colours enough.
    InstallPaletteMenus();
    if (gChart->useColor != 0) {
        // No area is involved yet, so this sets the colour menus' form without looking for marks
        // to move.
        AdaptMenusToDepth(nullptr, MainScreenColours());
    } else {
        for (const int16_t menu : kColourMenus)
            if (Handle real = gChart->menus[menu - 1])
                TbDisableMenuItem(reinterpret_cast<MenuHandle>(real), kOtherColourItem);
    }
}

// The answer lies between 2 and 256 whatever the device reports, so it fits the 16-bit fields it
// is compared with.
int16_t MainScreenColours()
{
    const int32_t count = TbDeviceColorCount(nullptr);
    if (count < 0)
        return kMostMenuColours;   // true colour
    if (count < 2)
        return 2;   // a device that tells nothing
    return int16_t(std::min<int32_t>(count, kMostMenuColours));
}

void AdaptMenusToDepth(ChartArea* area, int32_t colours)
{
    const auto depth = int16_t(std::clamp<int32_t>(colours, 2, kMostMenuColours));
    // screenDepth belongs to the module, not to an area, so a call with the depth already in force
    // ends here and leaves the marks as they are.
    if (depth == gChart->screenDepth)
        return;
    gChart->screenDepth = depth;
    const bool palette = gChart->useColor != 0 && depth >= kLeastPaletteColours;
    if (area == nullptr) {
        // Without an area there are no marks to carry over, and only a switch to palettes needs
        // doing.
        if (palette)
            SetColourMenuDefinitions(true);
        return;
    }
    SetColourMenuDefinitions(palette);
    // The colours chosen before are marked again among the items the menus
    // now have: the palette's nearest entry, or the named colour that is
    // the same (none when it is not one of them).
    const int16_t menus[3] = { kTextColorMenu, kPenColorMenu, kFillColorMenu };
    for (int16_t k = 0; k < 3; ++k) {
        const int16_t menu = menus[k];
        uint32_t& checked = area->menuStates[menu].checked;
        if ((checked & 0xFFFF) == 0)
            continue;
        SetMenuItemMark(*area, menu, int16_t(checked & 0xFFFF), false);
        // SetMenuItemMark ignores an item above 31 in a menu that is no longer a palette, so after
        // a drop in depth the old cell's number would stay without this.
        checked = 0;
        const int16_t item = ColourItemOf(*area, area->currentColors[k], palette);
        if (item > 0)
            SetMenuItemMark(*area, menu, item, true);
    }
}

namespace {

// The cached images of the objects of a list and of their groups' members.
void ReleaseCachedImages(Handle list)
{
    for (int16_t n = 1; n <= HandleListCount(list); ++n) {
        Handle object = HandleListAt(list, n);
        if (object == nullptr)
            continue;
        if (ObjectOf(object)->kind == kObjectGroup)
            ReleaseCachedImages(reinterpret_cast<ChartGroupObject*>(*object)->members);
        else
            ReleasePictureCache(object);
    }
}

} // namespace

void CheckScreenDepth(ChartArea& area)
{
    // Images cached at the depth of the module's port are made again at the
    // new depth of the deepest screen.
    if (gChart->useColor != 0 && DeepestScreenDepth() != gChart->offscreenDepth) {
        BeginBusy();
        OpenModulePort();
        for (Handle listed = gChart->firstArea; listed != nullptr; listed = AreaOf(listed)->nextArea)
            ReleaseCachedImages(AreaOf(listed)->objects);
        // The area passed in is covered too, whether or not it is on the list just walked.
        ReleaseCachedImages(area.objects);
        EndBusy();
    }
    // This second check is separate from the first: cached images depend on the deepest screen,
    // while the colour menus follow the main one. normalDepth remembers the colour count of the
    // last check.
    const int16_t colours = MainScreenColours();
    if (colours == gChart->normalDepth)
        return;
    gChart->normalDepth = colours;
    AdaptMenusToDepth(&area, colours);
}

void SetMenuBarShown(ChartArea& area, bool on)
{
    if (area.kind != kAreaEditable)
        return;
    SetAreaDisplayFlag(area, kDisplayMenuBar, on);
    SetMenuItemMark(area, kViewMenu, kViewMenuBarItem, on);
    Invalidate(area, MenuBarStrip(area));
    const bool toolBar = AreaShownPart(area, kShownChartButton) || AreaShownPart(area, kShownToolButtons);
    if (toolBar)
        InvalidateToolBar(area);
    // The tool bar strip hangs on the frame, which moves by the bar's 20 pixels. It is therefore
    // invalidated once before this call, where it was, and once after, where it is now.
    FrameRectFromFormRect(area);
    if (toolBar)
        InvalidateToolBar(area);
    if (area.verticalScrollBar != nullptr && AreaShownPart(area, kShownVerticalScrollBar))
        Invalidate(area, VerticalScrollBarRect(area));
}

void SetToolButtonsShown(ChartArea& area, bool on)
{
    SetAreaShownPart(area, kShownToolButtons, on);
    SetMenuItemMark(area, kViewMenu, kViewToolButtonsItem, on);
    InvalidateToolBar(area);
}

void SetChartButtonShown(ChartArea& area, bool on)
{
    SetAreaShownPart(area, kShownChartButton, on);
    SetMenuItemMark(area, kViewMenu, kViewChartButtonItem, on);
    InvalidateToolBar(area);
}

void SetScrollBarsShown(ChartArea& area, bool on)
{
    SetAreaShownPart(area, kShownHorizontalScrollBar, on);
    SetAreaShownPart(area, kShownVerticalScrollBar, on);
    // Either control is reason enough to invalidate both places, since both shown flags were just
    // changed together.
    if (area.horizontalScrollBar != nullptr || area.verticalScrollBar != nullptr) {
        Invalidate(area, HorizontalScrollBarRect(area));
        Invalidate(area, VerticalScrollBarRect(area));
    }
    SetMenuItemMark(area, kViewMenu, kViewScrollBarsItem, on);
    if (ZoomBoxFlag(area))
        InvalidateZoomBox(area);
    // The corner between the bars changes its look with them, so it is redrawn as well.
    InvalidateGrowBox(area);
}

void SetRulersShown(ChartArea& area, bool on)
{
    SetAreaShownPart(area, kShownHorizontalRuler, on);
    SetAreaShownPart(area, kShownVerticalRuler, on);
    SetMenuItemMark(area, kViewMenu, kViewRulersItem, on);
    InvalidateRulers(area);
}

void SetZoomBoxShown(ChartArea& area, bool on)
{
    SetZoomBoxFlag(area, on);
    InvalidateZoomBox(area);
    // The horizontal bar starts right of the box (or where the box was).
    if (area.horizontalScrollBar != nullptr && AreaShownPart(area, kShownHorizontalScrollBar))
        Invalidate(area, HorizontalScrollBarRect(area));
}

// Gives each option the value it already has, for the sake of what the setters do besides: marking
// the View menu and invalidating the parts. The ruler and scroll bar setters write both
// directions, so an area with just one of a pair shown comes out with both.
void ApplyViewOptions(ChartArea& area)
{
    SetMenuBarShown(area, AreaDisplayFlag(area, kDisplayMenuBar));
    SetChartButtonShown(area, AreaShownPart(area, kShownChartButton));
    SetToolButtonsShown(area, AreaShownPart(area, kShownToolButtons));
    SetRulersShown(area, AnyRulerShown(area));
    SetZoomBoxShown(area, ZoomBoxFlag(area));
    SetScrollBarsShown(area, AnyScrollBarShown(area));
    RelayoutArea(area);
}

void RelayoutArea(ChartArea& area)
{
    // The frame comes first, because the view is fitted to it.
    FrameRectFromFormRect(area);
    // The view fitted again when its zoom fits, else kept within the
    // bounds; the area is drawn at it (an offscreen area draws nothing).
    RestoreAreaView(area);
}

void ViewMenuCommand(ChartArea& area, int16_t item)
{
    if (item < kViewMenuBarItem || item > kViewRulersItem)
        return;
    // Tested before the document is marked as changed: SetMenuBarShown does nothing for other
    // kinds of area, and the document would count as dirty for no reason.
    if (item == kViewMenuBarItem && area.kind != kAreaEditable)
        return;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    switch (item) {
    case kViewMenuBarItem: SetMenuBarShown(area, !AreaDisplayFlag(area, kDisplayMenuBar)); break;
    case kViewToolButtonsItem: SetToolButtonsShown(area, !AreaShownPart(area, kShownToolButtons)); break;
    case kViewChartButtonItem: SetChartButtonShown(area, !AreaShownPart(area, kShownChartButton)); break;
    case kViewScrollBarsItem:
        // The two bars switch as a pair: if either is shown both go, otherwise both appear.
        SetScrollBarsShown(area, !AnyScrollBarShown(area));
        // Asked again because the line above has just changed the answer; autoscrolling goes on
        // and off with the bars.
        SetAreaDisplayFlag(area, kDisplayAutoscroll, AnyScrollBarShown(area));
        break;
    default: SetRulersShown(area, !AnyRulerShown(area)); break;
    }
    RelayoutArea(area);
}

// Derives the check marks from the area's view options and from the attributes of its selection.
// The View and Style marks go through SetMenuItemMark and so reach the real menus of an active
// area. The other words are written straight into menuStates, and the real menus get them from
// ApplyAreaMenuState.
void MarkAreaMenus(ChartArea& area)
{
    SetMenuItemMark(area, kViewMenu, kViewMenuBarItem, AreaDisplayFlag(area, kDisplayMenuBar));
    SetMenuItemMark(area, kViewMenu, kViewToolButtonsItem, AreaShownPart(area, kShownToolButtons));
    SetMenuItemMark(area, kViewMenu, kViewChartButtonItem, AreaShownPart(area, kShownChartButton));
    SetMenuItemMark(area, kViewMenu, kViewScrollBarsItem, AnyScrollBarShown(area));
    SetMenuItemMark(area, kViewMenu, kViewRulersItem, AnyRulerShown(area));
    // One mark in each attribute menu: the current choice, none when the
    // selection differs.
    area.menuStates[kFillMenu].checked = uint32_t(std::max<int16_t>(CurrentFill(area), 0));
    area.menuStates[kPenMenu].checked = uint32_t(std::max<int16_t>(CurrentPen(area), 0));
    // The colour menus: the item of the current colour (text colours are
    // held with their bytes the other way round), none when the selection's
    // colours differ or the colour is not among the items.
    const int64_t text = CurrentTextColor(area);
    // The text colour is swapped into the language's byte order so that all three can go through
    // ColourItemOf alike. A negative text value means there is no common colour and must not be
    // swapped.
    const int32_t colours[3] = { text >= 0 ? int32_t(SwappedColor(uint32_t(text))) : kNoColor, CurrentPenColor(area),
        CurrentFillColor(area) };
    const int16_t colourMenus[3] = { kTextColorMenu, kPenColorMenu, kFillColorMenu };
    for (int16_t k = 0; k < 3; ++k)
        area.menuStates[colourMenus[k]].checked = colours[k] != kNoColor && colours[k] >= 0
            ? uint32_t(ColourItemOf(area, uint32_t(colours[k]), ColourMenuIsPalette(colourMenus[k])))
            : 0u;
    // The text menus and the arrows: the item of the current value.
    const int16_t justification = CurrentJustification(area);
    // Codes 0, 1 and -1 become items 1, 2 and 3; the mixed value, -128, falls through to 0 and
    // leaves the menu unmarked.
    area.menuStates[kAlignmentMenu].checked = justification == 0 ? 1u : justification == 1 ? 2u : justification == -1 ? 3u : 0u;
    const int16_t arrows = CurrentArrows(area);
    area.menuStates[kArrowMenu].checked = arrows >= 0 && arrows <= 3 ? uint32_t(arrows + 1) : 0u;
    const int16_t face = CurrentFace(area);
    constexpr int16_t kFaces[] = { 0, 1, 2, 4, 8, 16 };
    for (int16_t item = 1; item <= int16_t(std::size(kFaces)); ++item) {
        // Face 3 marks items 2 and 3, whose bits are 1 and 2. Plain is marked for face 0, and the
        // mixed value marks nothing, though as a bit pattern it has none of the faces set.
        const bool on = face != int16_t(0x8000) && (item == 1 ? face == 0 : (face & kFaces[item - 1]) != 0);
        SetMenuItemMark(area, kStyleMenu, item, on);
    }
}

void DoFillMenu(ChartArea& area, int16_t item)
{
    if (item >= 1 && item <= kLastPatternItem)
        ApplyAttribute(area, false, item, kNoColor);
}

void DoPenMenu(ChartArea& area, int16_t item)
{
    if (item >= 1 && item <= kLastPatternItem)
        ApplyAttribute(area, true, item, kNoColor);
}

void DoFillColorMenu(ChartArea& area, int16_t item)
{
    // There is no upper limit here, since a palette has many cells; ItemColor rejects a number
    // that has no colour.
    if (item >= 1)
        ApplyPaletteColor(area, false, item);
}

void DoPenColorMenu(ChartArea& area, int16_t item)
{
    if (item >= 1)
        ApplyPaletteColor(area, true, item);
}

// True means that the command belongs to the module, not that something changed: the attribute
// menus answer true even for an item their handler ignores. The Edit, Arrange and Apple menus
// answer false for items they do not know, which leaves those to the caller. *err is 0 except when
// duplicating fails.
bool DoAreaMenuCommand(ChartArea& area, int16_t menu, int16_t item, int16_t* err)
{
    *err = 0;
    switch (menu) {
    case kEditMenu:
        switch (item) {
        case kEditUndoItem: AreaUndo(area); return true;
        case kEditCutItem: CutCommand(area); return true;
        case kEditCopyItem: CopyCommand(area); return true;
        case kEditPasteItem: PasteCommand(area); return true;
        case kEditClearItem: AreaClear(area); return true;
        case kEditDuplicateItem: *err = DuplicateSelection(area); return true;
        case kEditSelectAllItem: SelectAll(area); return true;
        default: return false;
        }
    case kArrangeMenu:
        if (item < kArrangeFrontItem || item > kArrangeUngroupItem)
            return false;
        ArrangeSelection(area, item);
        return true;
    case kAppleMenu:
        if (item != kAboutItem)
            return false;
        RunAboutBox(area);
        return true;
    case kViewMenu: ViewMenuCommand(area, item); return true;
    case kFillMenu: DoFillMenu(area, item); return true;
    case kFillColorMenu: DoFillColorMenu(area, item); return true;
    case kPenMenu: DoPenMenu(area, item); return true;
    case kPenColorMenu: DoPenColorMenu(area, item); return true;
    case kSizeMenu: DoSizeMenu(area, item); return true;
    case kStyleMenu: DoStyleMenu(area, item); return true;
    case kTextColorMenu: DoTextColorMenu(area, item); return true;
    case kAlignmentMenu: DoAlignmentMenu(area, item); return true;
    case kArrowMenu: DoArrowMenu(area, item); return true;
    default: return false;
    }
}

bool AreaMenuKey(ChartArea& area, uint8_t letter)
{
    // Small letters are folded to capitals before the comparison with the items' command keys;
    // other characters are compared as they are.
    const uint8_t key = letter >= 'a' && letter <= 'z' ? uint8_t(letter - 'a' + 'A') : letter;
    for (int16_t menu = 1; menu <= kChartMenuCount; ++menu) {
        MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
        const int16_t count = real != nullptr ? TbCountMenuItems(real) : 0;
        for (int16_t item = 1; item <= count; ++item) {
            if (TbGetItemCmd(real, item) != key)
                continue;
            // The language's code of the item, when the code names it.
            int32_t code = int32_t(menu - 1) * 1000 + item;
            int16_t m = 0;
            int16_t i = 0;
            // Copy, item 4 of menu 3, has the code 2 * 1000 + 4 = 2004. The code is translated
            // back as a test: if it does not name this very item the key is not handled, and the
            // search stops at this first match.
            if (!LanguageCodeToMenuItem(code, &m, &i) || m != menu || i != item)
                return false;
            int32_t reference = area.reference;
            void* args[] = { &reference, &code };
            (void)CmdDoMenuCommand(&area, nullptr, args);   // a disabled item does nothing
            return true;
        }
    }
    return false;
}

int16_t CurrentFill(ChartArea& area)
{
    return Choice(area, false, nullptr, nullptr);
}

int32_t CurrentFillColor(ChartArea& area)
{
    int32_t color = kNoColor;
    (void)Choice(area, false, &color, nullptr);   // the colour alone is wanted
    return color;
}

int16_t CurrentPen(ChartArea& area)
{
    return Choice(area, true, nullptr, nullptr);
}

int32_t CurrentPenColor(ChartArea& area)
{
    int32_t color = kNoColor;
    (void)Choice(area, true, &color, nullptr);   // the colour alone is wanted
    return color;
}

int32_t CurrentLineWidth(ChartArea& area)
{
    double width = kNoWidth;
    (void)Choice(area, true, nullptr, &width);   // the width alone is wanted
    // The width becomes a whole number of 1024ths, rounded by the added half: 0.25 gives 256. A
    // negative width, meaning none in common, becomes -1.
    return width < 0 ? -1 : int32_t(width * 1024 + 0.5);
}

} // namespace plotwell

namespace plotwell {

namespace {

constexpr int16_t kMixedFace = int16_t(0x8000);
// Colours are widened to 64 bits, so a negative number can mean "mixed" without taking a value
// away from the 32-bit colours.
constexpr int64_t kMixedColor = -3;
// -1 is not free for this, because it is the code for right justification.
constexpr int16_t kMixedJustification = -128;
constexpr int32_t kDefaultArrowsAt = 168;

// The fields start as "nothing in common", so a selection without any text object answers just
// that. The member order matters, because TextOf fills the structure by position.
struct CurrentText {
    int16_t font = -1;
    int16_t size = -1;
    int16_t face = kMixedFace;
    int64_t color = kMixedColor;
    int16_t justification = kMixedJustification;
};

void FlattenInto(Handle object, std::vector<Handle>* out)
{
    // A group contributes its members at any depth but is not listed itself, so callers compare
    // objects that carry attributes of their own.
    if (ObjectOf(object)->kind == kObjectGroup) {
        Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            FlattenInto(HandleListAt(members, i), out);
        return;
    }
    out->push_back(object);
}

std::vector<Handle> SelectedLeaves(ChartArea& area)
{
    std::vector<Handle> leaves;
    for (Handle object : SelectedPageObjects(area))
        FlattenInto(object, &leaves);
    return leaves;
}

CurrentText TextOf(const ChartTextAttributes& a)
{
    return { a.font, a.size, a.face, int64_t(a.color), a.justification };
}

// Looks in three places in turn: the text being edited, then the area's defaults if nothing is
// selected, then the selected text objects, with groups opened up. In the last case a field keeps
// its value only as long as the objects agree on it.
CurrentText Current(ChartArea& area)
{
    if (Handle edited = EditedTextObject(area))
        return TextOf(TextObjectAttributes(edited));
    if (SelectedPageObjects(area).empty())
        return TextOf(AreaTextDefaults(area));
    CurrentText common;
    bool first = true;
    for (Handle object : SelectedLeaves(area)) {
        if (ObjectOf(object)->kind != kObjectText)
            continue;
        const CurrentText one = TextOf(TextObjectAttributes(object));
        if (first) {
            common = one;
            first = false;
            continue;
        }
        if (one.font != common.font)
            common.font = -1;
        if (one.size != common.size)
            common.size = -1;
        // Faces are combined bit by bit instead of becoming mixed at the first difference: faces 1
        // and 3 give 1, so the Style menu marks what all the texts share.
        if (common.face != kMixedFace)
            common.face = int16_t(common.face & one.face);
        // The mixed value sticks: it differs from the next object's real colour too, so the
        // comparison fails again.
        if (one.color != common.color)
            common.color = kMixedColor;
        if (one.justification != common.justification)
            common.justification = kMixedJustification;
    }
    return common;
}

} // namespace

int16_t CurrentFont(ChartArea& area)
{
    return Current(area).font;
}

int16_t CurrentSize(ChartArea& area)
{
    return Current(area).size;
}

int16_t CurrentFace(ChartArea& area)
{
    return Current(area).face;
}

int64_t CurrentTextColor(ChartArea& area)
{
    return Current(area).color;
}

int16_t CurrentJustification(ChartArea& area)
{
    return Current(area).justification;
}

// Answers the default code when nothing is selected, and otherwise the code shared by the selected
// lines, those inside groups included. -1 has two causes: the lines differ, or the selection holds
// no line at all.
int16_t CurrentArrows(ChartArea& area)
{
    if (SelectedPageObjects(area).empty())
        return area.documentSettings[kDefaultArrowsAt];
    int16_t common = -1;
    bool first = true;
    for (Handle object : SelectedLeaves(area)) {
        if (ObjectOf(object)->kind != kObjectLine)
            continue;
        const int16_t code = reinterpret_cast<ChartLineObject*>(*object)->arrowheads;
        if (first)
            common = code;
        else if (code != common)
            return -1;
        first = false;
    }
    return common;
}

// Works as CurrentArrows does, but on rectangles: -1 when their corners differ or when none is
// selected.
int32_t CurrentCorner(ChartArea& area)
{
    if (SelectedPageObjects(area).empty())
        return AreaCornerRounding(area);
    int32_t common = -1;
    bool first = true;
    for (Handle object : SelectedLeaves(area)) {
        if (ObjectOf(object)->kind != kObjectRectangle)
            continue;
        const int32_t corner = reinterpret_cast<ChartRectangleObject*>(*object)->cornerRounding;
        if (first)
            common = corner;
        else if (corner != common)
            return -1;
        first = false;
    }
    return common;
}

} // namespace plotwell

namespace plotwell {

namespace {

constexpr int16_t kTextMenu = 4;
constexpr int16_t kChartMenu = 5;
constexpr int16_t kShapeMenu = 6;
constexpr int16_t kObjectMenu = 7;
constexpr int16_t kFontMenu = 9;
constexpr int16_t kAxesMenu = 15;
constexpr int16_t kGridLinesMenu = 16;
constexpr int16_t kTitlesMenu = 17;
constexpr int16_t kLineWidthMenu = 23;
constexpr int16_t kFileMenu = 2;
constexpr int16_t kFilePrintItem = 11;
constexpr int16_t kFileMergeItem = 12;
constexpr int16_t kShapeCornersItem = 10;
constexpr int16_t kArrangeAlignItem = 6;

bool Enabled(const ChartArea& area, int16_t menu, int16_t item)
{
    // Bit 0 answers for the whole menu, bits 1 to 31 for its items.
    return (area.menuStates[menu].enabled & (1u << item)) != 0;
}

constexpr uint32_t Bit(int n)
{
    return 1u << n;
}


// The allowed attributes turned into the capabilities they give.
uint32_t CapabilitiesOfMask(uint32_t mask)
{
    struct MaskBits {
        uint32_t mask;
        uint32_t bits;
    };
    // The first five entries also give bit 0, which opens the Text menu as a whole: a mask with
    // just 0x4 gives bits 0 and 3, so the Text menu and its Style submenu become available.
    constexpr MaskBits kMap[] = { { 0x1, Bit(0) | Bit(1) }, { 0x2, Bit(0) | Bit(2) }, { 0x4, Bit(0) | Bit(3) },
        { 0x8, Bit(0) | Bit(5) }, { 0x10, Bit(0) | Bit(4) }, { 0x20, Bit(15) }, { 0x40, Bit(16) }, { 0x80, Bit(17) },
        { 0x100, Bit(18) }, { 0x200, Bit(19) }, { 0x800, Bit(6) }, { 0x4000, Bit(7) }, { 0x20000, Bit(8) },
        { 0x100000, Bit(9) }, { 0x200000, Bit(11) }, { 0x400000, Bit(12) }, { 0x800000, Bit(10) },
        { 0x1000000, Bit(13) }, { 0x2000000, Bit(29) } };
    uint32_t bits = Bit(14);   // a chart's options, whatever it allows
    for (const MaskBits& m : kMap)
        if ((mask & m.mask) != 0)
            bits |= m.bits;
    return bits;
}

// Bits 15 and 16 are the fill's pattern and colour, 17 to 19 the pen's pattern, colour and width.
// Shapes with an inside get all five; a line gets the pen's three.
constexpr uint32_t kShapeBits = Bit(15) | Bit(16) | Bit(17) | Bit(18) | Bit(19);

// What one object, with the members of a group, lets the menus do: text
// attributes (0 to 5), chart commands (6 to 14, 29), fill and pen (15 to
// 20), a polygon's or a rectangle's own items (21, 22), ungrouping (23),
// references (24) and links (25), and the kind of chart (26 flat, 27 in
// depth, 28 XY).
uint32_t ObjectCapabilities(Handle object)
{
    if (object == nullptr)
        return 0;
    const ChartObjectHeader& header = *ObjectOf(object);
    uint32_t bits = header.linkLength != 0 ? Bit(25) : 0;
    switch (header.kind) {
    case kObjectText: {
        bits |= Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(17) | Bit(18) | Bit(19);
        Handle references = reinterpret_cast<ChartTextObject*>(*object)->references;
        // Bit 24 offers the references item, and bit 25 is added because the references count as
        // links too.
        if (references != nullptr && HandleListCount(references) > 0)
            bits |= Bit(24) | Bit(25);
        break;
    }
    case kObjectPicture: {
        const auto& picture = *reinterpret_cast<ChartPictureObject*>(*object);
        if (picture.table > 0 && picture.field > 0)
            bits |= Bit(25);
        break;
    }
    case kObjectChart: {
        Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
        // A chart object without its record offers no chart commands, just the link bit if it has
        // one.
        if (chart == nullptr)
            break;
        const ChartRecord& record = *ChartOf(chart);
        bits |= record.twoDimensional != 0 ? Bit(26) : Bit(27);
        if (record.type == kChartXY || record.type == kChartXYShared)
            bits |= Bit(28);
        // The answer depends on the part selected within the chart, so the menu state must be
        // computed again when that part changes.
        bits |= CapabilitiesOfMask(ChartAllowedAttributes(record.type, record.twoDimensional != 0, record.selectedKind));
        break;
    }
    case kObjectImage: bits |= Bit(16); break;
    case kObjectRectangle: bits |= kShapeBits | Bit(22); break;
    case kObjectPolygon: bits |= kShapeBits | Bit(21); break;
    case kObjectArc: {
        const auto& arc = *reinterpret_cast<ChartArcObject*>(*object);
        // An arc short of a full turn gets the polygon's items; 360 degrees in either direction
        // does not.
        bits |= kShapeBits | (std::abs(int32_t(arc.arcAngle)) >= 360 ? 0u : Bit(21));
        break;
    }
    case kObjectLine: bits |= Bit(17) | Bit(18) | Bit(19) | Bit(20) | Bit(21); break;
    case kObjectGroup: {
        bits |= Bit(23);
        Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
        // The members' bits are united, so a command is offered as soon as one member can take it.
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            bits |= ObjectCapabilities(HandleListAt(members, i));
        break;
    }
    default: break;
    }
    return bits;
}

// What the selected objects (groups with their members) can take.
struct SelectionKinds {
    int32_t count = 0;
    uint32_t capabilities = 0;
    bool group = false;
    Handle chart = nullptr;   // the one selected object when it is a chart
};

void AddKinds(Handle list, SelectionKinds* kinds)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectSelected) == 0)
            continue;
        // Only the objects directly on this list are counted, so a selected group counts as one
        // however many members it has.
        ++kinds->count;
        kinds->capabilities |= ObjectCapabilities(object);
        kinds->group = kinds->group || ObjectOf(object)->kind == kObjectGroup;
        // This is the last selected chart found, so it is "the one selected object" only together
        // with a count of 1, which RecomputeMenuState tests.
        if (ObjectOf(object)->kind == kObjectChart)
            kinds->chart = object;
    }
}

// What the whole document holds for the menus: objects, bound pictures or
// texts with references, objects linked to files.
struct DocumentKinds {
    bool objects = false;
    bool merged = false;
    bool linked = false;
};

void AddDocumentKinds(Handle list, DocumentKinds* kinds)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        kinds->objects = true;
        const uint32_t bits = ObjectCapabilities(object);
        // Bit 25 alone does not tell a bound picture from a linked object or a text, so it counts
        // for pictures only; texts are recognised by bit 24.
        kinds->merged = kinds->merged || (ObjectOf(object)->kind == kObjectPicture && (bits & Bit(25)) != 0)
            || (bits & Bit(24)) != 0;
        kinds->linked = kinds->linked || ObjectOf(object)->linkLength != 0;
        // The members are walked as well, because a picture's binding or a link inside a group
        // cannot be told from the group's own kind and header.
        if (ObjectOf(object)->kind == kObjectGroup)
            AddDocumentKinds(reinterpret_cast<ChartGroupObject*>(*object)->members, kinds);
    }
}

// The module's menu texts that follow the selection.
constexpr int16_t kMenuTexts = 14506;
constexpr int16_t kNewChartText = 12;
constexpr int16_t kChartTypeText = 13;
constexpr int16_t kCategoryAxisText = 14;
constexpr int16_t kXAxisText = 15;
constexpr int16_t kValueAxisText = 5;
constexpr int16_t kDepthSeriesText = 6;
constexpr int16_t kDepthValueText = 7;
constexpr int16_t kAxisMenus[] = { 15, 16, 17 };

void SetItemTextFromList(int16_t menu, int16_t item, int16_t text)
{
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    if (real == nullptr)
        return;
    unsigned char string[256];
    TbGetIndString(string, kMenuTexts, text);
    // An empty string means that the list has no such text, and the item keeps the one it has.
    if (string[0] == 0)
        return;
    // A number past the end appends an item. NameAxes relies on this to bring back item 3 after a
    // flat chart had it deleted.
    if (item > TbCountMenuItems(real))
        (void)TbAppendMenuItemRecord(real, string, 0, 0, 0, 0);   // a menu that cannot grow keeps two items
    else
        (void)TbSetMenuItemText(real, item, string);   // nor can a longer text
}

// The axes' names in the Axes, Grid Lines and Titles menus: two for a flat
// chart (the first the X axis of an XY chart), three for one in depth.
void NameAxes(uint32_t capabilities)
{
    // With flat and deep charts selected together the flat naming wins, because bit 26 alone is
    // asked.
    const bool flat = (capabilities & Bit(26)) != 0;
    for (int16_t menu : kAxisMenus) {
        MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
        if (real == nullptr)
            continue;
        if (flat) {
            SetItemTextFromList(menu, 1, (capabilities & Bit(28)) != 0 ? kXAxisText : kCategoryAxisText);
            SetItemTextFromList(menu, 2, kValueAxisText);
            if (TbCountMenuItems(real) >= 3)
                TbDeleteMenuItem(real, 3);
        } else {
            SetItemTextFromList(menu, 1, kXAxisText);
            SetItemTextFromList(menu, 2, kDepthSeriesText);
            SetItemTextFromList(menu, 3, kDepthValueText);
        }
    }
}

} // namespace

uint32_t ChartAllowedAttributes(uint8_t type, bool flat, uint8_t selectedKind)
{
    constexpr uint32_t kBit21 = 1u << 21;
    constexpr uint32_t kBit22 = 1u << 22;
    constexpr uint32_t kBit25 = 1u << 25;
    // The picture chart's series take the mask of its axis lines.
    const uint8_t kind = type == kChartPicture && selectedKind == 8 ? uint8_t(3) : selectedKind;
    // Kinds 4 and 5 have masks ending in 80F, which CapabilitiesOfMask turns into text attributes
    // without fill or pen. None of the masks for charts in depth contains 0x400000, so capability
    // 12, item 7 of the Chart menu, stays off for them.
    uint32_t mask = 0;
    switch (kind) {
    case 1:
    case 8: mask = flat ? 0x02F6DBE0u : 0x02BFFBE0u; break;
    case 2: mask = flat ? 0x02F6DBEFu : 0x02BFFBEFu; break;
    case 3:
    case 6:
    case 7: mask = flat ? 0x02F6DB80u : 0x02BFFB80u; break;
    case 4:
    case 5: mask = flat ? 0x02F6D80Fu : 0x02BFF80Fu; break;
    case 9: mask = flat ? 0x02F6D86Fu : 0x02BFF800u; break;
    default: mask = flat ? 0x02F6D800u : 0x02BFF800u; break;
    }
    if (!flat)
        return mask;
    // Mask bits 21, 22 and 25 become capabilities 11, 12 and 29, which are items 6, 7 and 8 of the
    // Chart menu. A flat area chart thus loses items 7 and 8, and a flat marker chart items 6 and
    // 8.
    switch (type) {
    case kChartPicture: return mask & ~kBit21;
    case kChartMarkers: return mask & ~(kBit21 | kBit25);
    case kChartArea: return mask & ~(kBit22 | kBit25);
    default: return mask;   // column, line, pie, polar and XY: the common masks
    }
}

void SetAreaMenuItemEnabled(ChartArea& area, int16_t menu, int16_t item, bool on)
{
    // Item 0 is accepted here, unlike in SetMenuItemMark, because a whole menu can be disabled.
    // The limit of 31 keeps the shift within the 32-bit word.
    if (menu < 1 || menu > kChartMenuCount || item < 0 || item > 31)
        return;
    uint32_t& enabled = area.menuStates[menu].enabled;
    enabled = on ? enabled | (1u << item) : enabled & ~(1u << item);
    MenuHandle real = reinterpret_cast<MenuHandle>(gChart->menus[menu - 1]);
    // As with the marks, an inactive area changes just its own state.
    if (real == nullptr || area.active == 0)
        return;
    if (on)
        TbEnableMenuItem(real, item);
    else
        TbDisableMenuItem(real, item);
}

// Brings marks, enabling and changing item texts in line with the selection, so it has to run
// after a change to the selection, the undo state or the text in edit. It gathers what the
// selection and the document hold, compares a table of wanted states with the current one, and
// touches only the items that differ.
void RecomputeMenuState(ChartArea& area)
{
    MarkAreaMenus(area);   // the check marks of the selection's attributes
    SelectionKinds kinds;
    AddKinds(area.objects, &kinds);
    DocumentKinds document;
    AddDocumentKinds(area.objects, &document);
    const bool selection = kinds.count > 0;
    const bool single = kinds.count == 1;
    const bool editing = area.objectInEdit != nullptr;
    const uint32_t c = kinds.capabilities;
    const auto has = [&](int n) { return (c & Bit(n)) != 0; };
    // The chart commands need exactly one selected object. A single group counts as one, and it
    // brings its members' capabilities with it.
    const auto once = [&](int n) { return single && has(n); };
    struct Wanted {
        int16_t menu;
        int16_t item;
        bool on;
    };
    // Each row names a menu, an item and the state it should have. Rows with "!selection ||" stay
    // on when nothing is selected, because the command then sets the area's defaults. Most
    // submenus appear twice, as an item of the parent menu and as a whole menu with item 0, and
    // the two rows must carry the same condition.
    const Wanted wanted[] = {
        { kEditMenu, kEditUndoItem, area.undoKind != 0 },
        { kEditMenu, kEditCutItem, selection },
        { kEditMenu, kEditCopyItem, selection },
        { kEditMenu, kEditClearItem, selection },
        { kEditMenu, kEditDuplicateItem, selection && !editing },
        { kEditMenu, kEditSelectAllItem, document.objects },
        { kFileMenu, kFilePrintItem, document.objects },
        { kFileMenu, kFileMergeItem, document.merged },
        // The Text menu and its submenus: the selection's text attributes,
        // or, with nothing selected, the defaults.
        { kTextMenu, 0, !selection || has(0) },
        { kTextMenu, 1, !selection || has(1) },
        { kSizeMenu, 0, !selection || has(1) },
        { kTextMenu, 2, !selection || has(2) },
        { kFontMenu, 0, !selection || has(2) },
        { kTextMenu, 3, !selection || has(3) },
        { kStyleMenu, 0, !selection || has(3) },
        { kTextMenu, 4, !selection || has(5) },
        { kTextColorMenu, 0, !selection || has(5) },
        { kTextMenu, 5, !selection || has(4) },
        { kAlignmentMenu, 0, !selection || has(4) },
        // The Chart menu: one selected chart's commands.
        { kChartMenu, 2, once(6) },
        { kAxesMenu, 0, once(6) },
        { kChartMenu, 3, once(7) },
        { kGridLinesMenu, 0, once(7) },
        { kChartMenu, 4, once(8) },
        { kTitlesMenu, 0, once(8) },
        { kChartMenu, 5, once(9) },
        { kChartMenu, 6, once(11) },
        { kChartMenu, 7, once(12) },
        { kChartMenu, 8, once(29) },
        { kChartMenu, 9, once(10) },
        { kChartMenu, 11, once(14) },
        // The Shape menu and its submenus: fills and pens.
        { kShapeMenu, 1, !selection || has(15) },
        { kFillMenu, 0, !selection || has(15) },
        { kShapeMenu, 2, !selection || has(16) },
        { kFillColorMenu, 0, !selection || has(16) },
        { kShapeMenu, 4, !selection || has(17) },
        { kPenMenu, 0, !selection || has(17) },
        { kShapeMenu, 5, !selection || has(18) },
        { kPenColorMenu, 0, !selection || has(18) },
        { kShapeMenu, 7, !selection || has(19) },
        { kLineWidthMenu, 0, !selection || has(19) },
        { kShapeMenu, 8, !selection || has(20) },
        { kArrowMenu, 0, !selection || has(20) },
        { kShapeMenu, kShapeCornersItem, !selection || has(22) },
        // The Object menu: references, the text in edit, links.
        { kObjectMenu, 2, selection && has(24) },
        { kObjectMenu, 3, selection && editing },
        { kObjectMenu, 4, selection && has(25) },
        { kObjectMenu, 9, selection },
        { kObjectMenu, 10, document.linked },
        { kObjectMenu, 11, document.objects && area.links != nullptr },
        { kObjectMenu, 12, selection && area.links != nullptr },
        { kArrangeMenu, 0, selection && !editing },
        { kArrangeMenu, kArrangeAlignItem, kinds.count > 1 },
        { kArrangeMenu, kArrangeGridItem, selection && !editing },
        { kArrangeMenu, kArrangeGroupItem, kinds.count > 1 },
        { kArrangeMenu, kArrangeUngroupItem, selection && kinds.group },
    };
    bool wholeChanged = false;
    for (const Wanted& w : wanted) {
        // Skipping what is already right also keeps wholeChanged meaningful: the bar is redrawn
        // only when a title really changes between enabled and disabled, not at each new
        // selection.
        if (Enabled(area, w.menu, w.item) == w.on)
            continue;
        wholeChanged = wholeChanged || w.item == 0;
        SetAreaMenuItemEnabled(area, w.menu, w.item, w.on);
    }
    // The first item makes a chart, or changes the one selected chart's
    // type; the axes are named for the kind of chart selected.
    SetItemTextFromList(kChartMenu, 1, single && kinds.chart != nullptr ? kChartTypeText : kNewChartText);
    // Without a chart in the selection the axis names stay as they were; their menus are disabled
    // then.
    if (selection && (has(26) || has(27)))
        NameAxes(c);
    // The bar of an area in its own window is the program's; an area in a
    // form draws its own.
    if (wholeChanged && area.active != 0 && area.kind == kAreaOwnWindow)
        TbDrawMenuBar();
    if (wholeChanged && area.active != 0 && AreaShowsMenuBar(area) && area.hostWindowPort != nullptr) {
        const GrafPtr saved = TbGetPort();
        TbSetPort(area.hostWindowPort);
        {
            // The inner block ends the canvas's life before the saved port is set again, so
            // whatever its destructor does still happens in the area's window.
            ChartCanvas canvas(&area, MenuBarStrip(area));
            if (canvas.Drawing())
                DrawAreaMenuBar(area);
        }
        TbSetPort(saved);
    }
}

} // namespace plotwell
