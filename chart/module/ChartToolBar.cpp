/*
 * Lays out, paints and runs the strip of buttons along the top of a chart area. The button
 * rectangles in toolRects are derived from frameRect, and drawing, hovering and both click
 * handlers recompute them before use, while ToolAtPoint reads them as they stand. The look of a
 * button follows from currentTool, toolHover, zoomHover and toolEnabled, so a change of state is
 * followed either by an invalidation, painted at the next update, or by DrawButtonsNow, painted at
 * once. A press on the tools goes through ToolBarClick, which settles the tool and the selection;
 * one on the chart button goes through ChartButtonClick to the type pop-up or the creation dialog.
 */
#include "chart/module/ChartToolBar.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/dialogs/ChartCreationDialog.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/ColorIconData.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kChosenOffset = 100;
constexpr int16_t kHoverOffset = 200;
constexpr int16_t kButtonSide = 21;
constexpr int16_t kButtonInset = 3;
// Measured from frameRect.left. The chart button's box ends here and the tool buttons' rectangle
// begins here, so the two meet without a gap.
constexpr int16_t kChartButtonWidth = 33;
// The gap left before the arrow and before the text tool, wide enough for the two-pixel separator
// DrawToolBar puts in it.
constexpr int16_t kGroove = 8;
// Colours here are 0xRRGGBB; Fill shifts them into the packed form. PlotIcon also paints
// transparent icon pixels in this colour, so it has to stay the one the strip is filled with.
constexpr uint32_t kBarColor = 0xD4D0C8u;
constexpr uint32_t kGrooveGrey = 0x888888u;
constexpr uint32_t kWhite = 0xFFFFFFu;

enum ButtonState : int16_t { kNormal = 0, kChosen = 1, kUnderMouse = 2 };

// The chart type menus (the flat types, the depth types) and the types of
// their items.
constexpr int16_t kFlatTypeMenu = 13;
constexpr int16_t kDepthTypeMenu = 14;
// Indexed by menu item less one, so the order has to follow the items of the menu: item 5 of the
// flat menu gives type 3.
constexpr int16_t kFlatTypes[] = { 1, 2, 4, 6, 3, 7, 8 };
constexpr int16_t kDepthTypes[] = { 100, 101, 102, 103, 104, 105 };

// The tools: what each makes (0 nothing, 1 a shape of a rectangle, 2 a
// line or polygon) and the shape's kind.
struct Tool {
    int16_t makes;
    uint8_t shape;
};
constexpr Tool kTools[kChartToolCount] = {
    { 0, 0 },                  // the selection arrow
    { 0, kObjectText },        // text
    { 2, kObjectLine },        // line
    { 1, kObjectRectangle },   // rectangle
    { 1, kObjectRectangle },   // rounded rectangle
    { 1, kObjectArc },         // oval
    { 2, kObjectPolygon },     // polygon
};

// The rectangle's pixels, its last row and column included: a line one
// pixel wide or high is a rectangle that wide or high.
void Fill(const Rect& rect, uint32_t rgb)
{
    // Starts from a full-shade fill and replaces its colour. The shift puts red in the top byte
    // and leaves the low byte zero: 0xD4D0C8 becomes 0xD4D0C800.
    ChartFill fill = FullShadeFill();
    fill.color = rgb << 8;
    FillRectWithSpec(rect, fill);
}

// The colour icon into the rectangle's top-left corner (nothing when it
// does not exist or cannot be read).
void PlotIcon(int16_t id, const Rect& rect)
{
    Handle icon = TbGetResource(kColorIconResourceType, id);
    if (icon == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // The decoder works on a plain pointer into the block, so the handle stays locked while it
    // reads. The pixels end up in the vector, which lets the resource be released before the
    // result is tested, on success and failure alike.
    TbLockHandle(icon);
    const bool read = DecodeColorIconPixels(*icon, uint32_t(TbGetHandleSize(icon)), &width, &height, &pixels);
    TbUnlockHandle(icon);
    TbReleaseResource(icon);
    if (!read)
        return;
    // The image darkens what is below it: white below, its own colours
    // show; transparent pixels leave the bar as it is.
    Fill(rect, kWhite);
    // A top byte of zero marks a transparent pixel. It takes the bar's colour because the white
    // laid down just before would otherwise show through.
    for (uint32_t& p : pixels)
        p = (p >> 24) == 0 ? kBarColor : p;
    DrawPixelImage(pixels.data(), width, height, rect.left, rect.top, false);
}

void DrawButton(int16_t icon, const Rect& rect, ButtonState state)
{
    // The state picks one of three icon families: the rectangle tool, 3, uses 14503 at rest, 14603
    // when chosen and 14703 under the mouse.
    const int16_t offset = state == kChosen ? kChosenOffset : state == kUnderMouse ? kHoverOffset : int16_t(0);
    PlotIcon(int16_t(icon + offset), rect);
}

ButtonState ToolState(const ChartArea& area, int16_t tool)
{
    // Chosen is tested first, so the current tool keeps its pressed look even while its hover flag
    // is set.
    if (tool == area.currentTool)
        return kChosen;
    return area.toolHover[tool] != 0 ? kUnderMouse : kNormal;
}

// A tool that cannot be chosen shows dimmed: half its pixels white.
void DrawTool(ChartArea& area, int16_t tool, ButtonState state)
{
    // The icon has to be drawn before the dimming, which whitens pixels already in the rectangle.
    DrawButton(int16_t(kToolIconBase + tool), area.toolRects[tool], state);
    if (area.toolEnabled[tool] == 0)
        WhitenHalfOfRect(area.toolRects[tool]);
}

bool Inside(const Rect& r, Point p)
{
    // Right and bottom edges are outside. The buttons from the text tool on share their edges, and
    // this keeps a point on such an edge from belonging to two of them.
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

void InvalidateStrip(const ChartArea& area)
{
    // An area without its own window is painted through the host's port, and there the whole form
    // rectangle is invalidated instead of the strip alone. The rectangle counts in the current
    // port, hence the switch and the restoring of the caller's port.
    const GrafPtr port = area.ownWindow != nullptr ? TbGetWindowPort(area.ownWindow) : area.hostWindowPort;
    if (port == nullptr || area.kind == kAreaOffscreen)
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(port);
    TbInvalRect(area.ownWindow != nullptr ? ToolBarStrip(area) : area.formRect);
    TbSetPort(saved);
}

// The buttons drawn again at once, on their own canvas.
void DrawButtonsNow(ChartArea& area)
{
    const GrafPtr saved = TbGetPort();
    if (area.ownWindow != nullptr)
        TbSetPort(TbGetWindowPort(area.ownWindow));
    {
        // The inner block ends the canvas's life before the caller's port is put back, so the
        // canvas is opened and closed in the same port. Without an own window, the port already
        // current is used.
        ChartCanvas canvas(&area, ToolBarStrip(area));
        if (canvas.Drawing())
            DrawToolBar(area);
    }
    TbSetPort(saved);
}

} // namespace

int16_t ToolMakes(int8_t tool, uint8_t* shape)
{
    // The result, not the shape, tells whether a tool makes something by dragging: the text tool
    // returns 0 and still sets kObjectText. The shape is written on both paths, so the pointer
    // must not be null.
    if (tool < 0 || tool >= kChartToolCount) {
        *shape = 0;
        return 0;
    }
    *shape = kTools[tool].shape;
    return kTools[tool].makes;
}

bool AreaShowsToolBar(const ChartArea& area)
{
    // An own-window area needs its window to exist, and an editable one must not be drawing
    // offscreen. Either way, one of the two button groups has to be shown, or there is no strip at
    // all.
    const bool window = area.kind == kAreaOwnWindow && area.ownWindow != nullptr;
    const bool form = area.kind == kAreaEditable && area.offscreen == 0;
    return (window || form) && (AreaShownPart(area, kShownChartButton) || AreaShownPart(area, kShownToolButtons));
}

Rect ToolBarStrip(const ChartArea& area)
{
    // The strip reaches one pixel past the frame on both sides: a frame from 0 to 400 gives -1 to
    // 401. The maximum keeps the width from going negative when the frame is very narrow.
    const Rect& f = area.frameRect;
    const int16_t left = int16_t(f.left - 1);
    return { f.top, left, int16_t(f.top + kToolBarHeight), std::max<int16_t>(int16_t(f.right + 1), left) };
}

Rect ChartButtonBox(const ChartArea& area)
{
    // Normally from one pixel left of the frame to 33 right of its left edge. In a narrow frame it
    // stops at the strip's right end: a frame from 0 to 20 gives -1 to 21.
    const Rect& f = area.frameRect;
    const int16_t left = int16_t(f.left - 1);
    const int16_t right = std::max(left, std::min<int16_t>(int16_t(f.left + kChartButtonWidth), int16_t(f.right + 1)));
    return { f.top, left, int16_t(f.top + kToolBarHeight), right };
}

Rect ToolButtonsRect(const ChartArea& area)
{
    // Without the chart button the tools move up to the strip's left end, so showing or hiding
    // that button shifts every tool's rectangle.
    const Rect& f = area.frameRect;
    const int16_t left
        = AreaShownPart(area, kShownChartButton) ? int16_t(f.left + kChartButtonWidth) : int16_t(f.left - 1);
    return { f.top, left, int16_t(f.top + kToolBarHeight), std::max<int16_t>(int16_t(f.right + 1), left) };
}

void ComputeToolRects(ChartArea& area)
{
    // Places hidden buttons as well, so hit tests have to ask AreaShownPart themselves. With the
    // frame's top left at 0, 0 and the chart button shown, that button spans 1 to 33 across and 3
    // to 24 down; the arrow then lies at 41 to 62, text at 70 to 91 and line at 91 to 112. Nothing
    // is cut to the frame here; the clip in DrawToolBar does that.
    const Rect k = ChartButtonBox(area);
    area.toolRects[kChartToolCount]
        = { int16_t(k.top + kButtonInset), int16_t(k.left + 2), int16_t(k.top + 24), int16_t(k.left + 34) };
    const Rect t = ToolButtonsRect(area);
    int16_t edge = t.left;
    for (int16_t tool = 0; tool < kChartToolCount; ++tool) {
        // The arrow and the text tool each get a gap in front; the tools after them stand edge to
        // edge.
        if (tool <= kTextTool)
            edge = int16_t(edge + kGroove);
        area.toolRects[tool]
            = { int16_t(t.top + kButtonInset), edge, int16_t(t.top + kButtonInset + kButtonSide), int16_t(edge + kButtonSide) };
        edge = int16_t(edge + kButtonSide);
    }
}

void DrawToolBar(ChartArea& area)
{
    if (!AreaShowsToolBar(area))
        return;
    ComputeToolRects(area);
    const Rect strip = ToolBarStrip(area);
    // Buttons may run past the end of a narrow strip, so drawing is confined to it until the saved
    // clip is put back at the end.
    void* clip = SaveChartClip();
    ClipChartTo(strip);
    Fill(strip, kBarColor);
    // A grey line with a white one below along the top, and the same at
    // the bottom (the white line the strip's last row).
    Fill({ strip.top, strip.left, int16_t(strip.top + 1), strip.right }, kGrooveGrey);
    Fill({ int16_t(strip.top + 1), strip.left, int16_t(strip.top + 2), strip.right }, kWhite);
    Fill({ int16_t(strip.bottom - 2), strip.left, int16_t(strip.bottom - 1), strip.right }, kGrooveGrey);
    Fill({ int16_t(strip.bottom - 1), strip.left, strip.bottom, strip.right }, kWhite);
    // The chart button has no chosen state, as it is never the current tool; it is either at rest
    // or lit.
    if (AreaShownPart(area, kShownChartButton))
        DrawButton(kChartButtonIcon, area.toolRects[kChartToolCount], area.zoomHover != 0 ? kUnderMouse : kNormal);
    if (AreaShownPart(area, kShownToolButtons)) {
        for (int16_t tool = 0; tool < kChartToolCount; ++tool) {
            const Rect& r = area.toolRects[tool];
            // The separator sits inside the gap: for an arrow at 41 the gap covers 33 to 40, with
            // grey at 36 and white at 37.
            if (tool <= kTextTool) {
                // The groove before the arrow and before the text tool.
                Fill({ r.top, int16_t(r.left - 5), r.bottom, int16_t(r.left - 4) }, kGrooveGrey);
                Fill({ r.top, int16_t(r.left - 4), r.bottom, int16_t(r.left - 3) }, kWhite);
            }
            DrawTool(area, tool, ToolState(area, tool));
        }
    }
    RestoreChartClip(clip);
}

int16_t ToolAtPoint(const ChartArea& area, Point point, Rect* rect)
{
    // Call ComputeToolRects first if the frame or the shown parts may have changed. A disabled
    // tool still fills in its rectangle although the result is -1; when no button is hit, the
    // rectangle is left untouched.
    for (int16_t tool = 0; tool < kChartToolCount; ++tool) {
        if (!Inside(area.toolRects[tool], point))
            continue;
        if (rect != nullptr)
            *rect = area.toolRects[tool];
        return area.toolEnabled[tool] != 0 ? tool : int16_t(-1);
    }
    return -1;
}

bool UpdateToolHover(ChartArea& area, Point mouse)
{
    if (!AreaShowsToolBar(area))
        return false;
    ComputeToolRects(area);
    // A hidden group counts as not under the mouse, and a disabled tool comes back as -1, so
    // neither lights up.
    const int16_t under = AreaShownPart(area, kShownToolButtons) ? ToolAtPoint(area, mouse, nullptr) : int16_t(-1);
    bool changed = false;
    for (int16_t tool = 0; tool < kChartToolCount; ++tool) {
        // Each flag is written on every pass, which clears the button the mouse has left while
        // lighting the new one, so at most one tool is lit.
        const uint8_t hover = tool == under ? 1 : 0;
        changed = changed || area.toolHover[tool] != hover;
        area.toolHover[tool] = hover;
    }
    const uint8_t zoom = AreaShownPart(area, kShownChartButton) && Inside(area.toolRects[kChartToolCount], mouse) ? 1 : 0;
    changed = changed || area.zoomHover != zoom;
    area.zoomHover = zoom;
    // Invalidates on a real change alone; otherwise every mouse move within one button would cause
    // another repaint.
    if (changed)
        InvalidateStrip(area);
    return changed;
}

void SetToolDisabled(ChartArea& area, int16_t tool, bool disabled)
{
    if (tool < 0 || tool >= kChartToolCount)
        return;
    // The flag is kept even when the bar is hidden, so the tool appears dimmed once the bar is
    // shown.
    area.toolEnabled[tool] = disabled ? 0 : 1;
    if (AreaShowsToolBar(area) && AreaShownPart(area, kShownToolButtons))
        DrawButtonsNow(area);
}

void SetCurrentTool(ChartArea& area, int16_t tool)
{
    if (tool < 0 || tool >= kChartToolCount)
        return;
    // Does not redraw; the caller does that. Since it also clears stickyTool, a caller that wants
    // the tool to stick must set that afterwards.
    area.currentTool = int8_t(tool);
    area.stickyTool = 0;
}

void ToolBarClick(ChartArea& area, Point point, bool doubleClick)
{
    ComputeToolRects(area);
    const int16_t start = area.currentTool;
    int16_t chosen = start;
    Point mouse = point;
    for (;;) {
        // The hit test comes before the check of the mouse button, so a click already released by
        // now still picks the tool at the press point. Points off the buttons or on a disabled
        // tool leave the choice alone: after sliding from line to rectangle and off the bar,
        // rectangle stays chosen.
        const int16_t under = ToolAtPoint(area, mouse, nullptr);
        if (under >= 0 && under != chosen) {
            chosen = under;
            area.currentTool = int8_t(chosen);   // drawn pressed while the button is held
            DrawButtonsNow(area);
        }
        if (!TbMouseStillDown())
            break;
        // The mouse is read in the coordinates of the current port, so the window's port must be
        // set for it to compare with toolRects.
        const GrafPtr saved = TbGetPort();
        if (area.ownWindow != nullptr)
            TbSetPort(TbGetWindowPort(area.ownWindow));
        Point now{};
        TbGetMouse(&now);
        TbSetPort(saved);
        if (now.h == mouse.h && now.v == mouse.v)
            TbPumpInput(1);   // waits only when nothing is left to draw
        mouse = now;
    }
    // The loop polls the button and does not take the release from the queue; it is dropped here
    // so that it does not reach the event loop as a separate event.
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    SetCurrentTool(area, chosen);
    // Has to follow SetCurrentTool, which resets the flag. The arrow and the text tool never
    // stick.
    area.stickyTool = chosen > kTextTool && doubleClick ? 1 : 0;
    if (chosen != kTextTool && area.objectInEdit != nullptr) {
        area.objectInEdit = nullptr;   // the typing ends with the text tool
        InvalidateStrip(area);
    }
    uint8_t shape = 0;
    if (chosen == kArrowTool && doubleClick) {
        // Handle lists count from 1, so the last valid index equals the count.
        for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
            ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
            header.flags = uint16_t(header.flags & ~kObjectSelected);
        }
        area.selectionChanged = 1;
        InvalidateStrip(area);
        if (area.ownWindow != nullptr) {
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(area.ownWindow));
            TbInvalRect(area.frameRect);
            // Pressing the tool that was already current keeps the selection, and so does changing
            // to the text tool, for which ToolMakes gives 0.
            TbSetPort(saved);
        }
    } else if (chosen != start && ToolMakes(int8_t(chosen), &shape) != 0) {
        // A tool that makes objects starts with nothing selected.
        bool any = false;
        for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
            ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
            any = any || (header.flags & kObjectSelected) != 0;
            header.flags = uint16_t(header.flags & ~kObjectSelected);
        }
        if (any && area.ownWindow != nullptr) {
            area.selectionChanged = 1;
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(area.ownWindow));
            TbInvalRect(area.frameRect);
            TbSetPort(saved);
        }
    }
    // Paints the final state, since SetCurrentTool changes the fields without drawing.
    DrawButtonsNow(area);
}

bool ChartButtonClick(ChartArea& area, Point point)
{
    ComputeToolRects(area);
    const Rect button = area.toolRects[kChartToolCount];
    if (!AreaShownPart(area, kShownChartButton) || !Inside(button, point))
        return false;
    const GrafPtr saved = TbGetPort();
    if (area.ownWindow != nullptr)
        TbSetPort(TbGetWindowPort(area.ownWindow));
    // From here on the press belongs to the button: letting go outside cancels the action but
    // still returns true, so the caller does not treat the press as one on something else.
    const bool inside = TrackPressInside(button);
    TbSetPort(saved);
    if (!inside)
        return true;
    int16_t selected = 0;
    Handle chart = nullptr;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if ((ObjectOf(object)->flags & kObjectSelected) != 0) {
            ++selected;
            // Holds the outcome for the last selected object, so it means something only together
            // with a count of 1. A chart and a text selected together give 2 and lead to the
            // dialog.
            chart = ObjectOf(object)->kind == kObjectChart ? object : nullptr;
        }
    }
    if (selected == 1 && chart != nullptr) {
        // The button's corner is in port coordinates and the pop-up wants a global point; the
        // conversion uses the current port, so the window's is set around it.
        Point corner = { button.top, button.left };
        if (area.ownWindow != nullptr)
            TbSetPort(TbGetWindowPort(area.ownWindow));
        TbLocalToGlobal(&corner);
        TbSetPort(saved);
        ChartTypePopUp(area, chart, corner);
        return true;
    }
    (void)CreateChartFromDialog(area);   // a cancel or a refusal leaves the area as it was
    if (area.ownWindow != nullptr) {
        TbSetPort(TbGetWindowPort(area.ownWindow));
        TbInvalRect(area.formRect);
        TbSetPort(saved);
    }
    return true;
}

void ChartTypePopUp(ChartArea& area, Handle chartObject, Point global)
{
    // The kind must be checked before the cast below, which is valid for chart objects alone.
    if (chartObject == nullptr || ObjectOf(chartObject)->kind != kObjectChart)
        return;
    Handle chart = reinterpret_cast<ChartChartObject*>(*chartObject)->chart;
    if (chart == nullptr)
        return;
    const ChartRecord& record = *ChartOf(chart);
    const bool flat = record.twoDimensional != 0;
    // Menu numbers count from 1 and the array from 0: menu 13 is at index 12.
    MenuHandle menu = reinterpret_cast<MenuHandle>(gChart->menus[(flat ? kFlatTypeMenu : kDepthTypeMenu) - 1]);
    if (menu == nullptr)
        return;
    // Shown as a submenu of the bar for the time of the pop-up, unless the
    // area's window has put it there already.
    const int16_t id = TbGetMenuID(menu);
    const bool inserted = TbGetMenuHandle(id) == nullptr && TbInsertMenu(menu, kTbInsertSubmenu) == 0;
    const int32_t choice = TbPopUpMenuSelect(menu, global.v, global.h, 1);
    // Removed only if this call put it there; a menu that was already in the bar stays.
    if (inserted)
        TbDeleteMenu(id);
    // The choice holds the menu's ID in its high word and the item in its low word. Dismissing the
    // menu leaves no matching ID and item, and nothing changes.
    const int16_t item = int16_t(choice & 0xFFFF);
    if (int16_t(choice >> 16) != id || item < 1)
        return;
    // Stays 0 for an item beyond the table, which ends the call just as picking the chart's
    // present type does.
    int16_t type = 0;
    if (flat && item <= int16_t(std::size(kFlatTypes)))
        type = kFlatTypes[item - 1];
    else if (!flat && item <= int16_t(std::size(kDepthTypes)))
        type = kDepthTypes[item - 1];
    if (type == 0 || type == record.type)
        return;
    gChart->actionSource = kChartActionFrameClick;
    int32_t reference = area.reference;
    int32_t selection = 0;
    int16_t code = type;
    // The command receives its arguments by address, in this order, so the locals must live until
    // it returns. The chart object itself is not among them.
    void* args[] = { &reference, &selection, &code };
    (void)CmdSetChartType(&area, nullptr, args);   // a type it refuses leaves the chart as it was
    if (area.ownWindow != nullptr) {
        const GrafPtr saved = TbGetPort();
        TbSetPort(TbGetWindowPort(area.ownWindow));
        TbInvalRect(area.formRect);
        TbSetPort(saved);
    }
}

void SetToolCursor(const ChartArea& area)
{
    // ToolMakes gives 0 for both the arrow and the text tool, so the second test is needed to tell
    // them apart.
    uint8_t shape = 0;
    if (ToolMakes(area.currentTool, &shape) != 0)
        EndBusy(kCursorMakeObject);
    else if (area.currentTool != kTextTool)
        EndBusy(kCursorArrow);
    else
        EndBusy(area.objectInEdit != nullptr ? kCursorIBeam : kCursorTextTool);
}

} // namespace plotwell
