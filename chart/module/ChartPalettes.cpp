/*
 * Draws and hit-tests the menus that show pictures instead of plain item text: pattern grids for
 * fill and pen, colour grids, and line widths with sample strokes. Installing a definition hands
 * the menu four callbacks (measure, draw, cell at a point, move by key) and an owner pointer
 * telling them which menu they serve. The callbacks keep no state of their own: sizes, patterns
 * and marks are read from gChart and the shown area at the time of the call. Drawing and
 * hit-testing share the same geometry constants and layouts, so a change to a gap or margin must
 * suit both.
 */
#include "chart/module/ChartPalettes.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/commands/ChartObjectCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMenus.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDC.h"

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>

namespace plotwell {

namespace {

// Menu geometry in pixels. A step is the cell plus a gap of 4 (30 + 4 = 34 across, 15 + 4 = 19
// down); the frames and highlights drawn around the cells live in that gap.
constexpr int16_t kPatternMargin = 6;
constexpr int16_t kPatternColumnStep = 34;
constexpr int16_t kPatternRowStep = 19;
constexpr int16_t kPatternCellWidth = 30;
constexpr int16_t kPatternCellHeight = 15;
constexpr int16_t kPatternColumns = 6;
constexpr int16_t kTextColorMenu = 11;
constexpr int16_t kItemTextSize = 9;

// The menu of each definition (its owner pointer names it).
struct PaletteOwner {
    int16_t menu;
};
constexpr int16_t kLineMenu = 23;
// Indexed by item less one. Zero draws no sample, so items 2 to 5 have one, the same range for
// which LineMenuWidth adds room.
constexpr int16_t kLineSampleThickness[] = { 0, 1, 2, 4, 6, 0 };
constexpr int16_t kLineMenuExtra = 14;
// Static storage matters here: the definitions hold pointers to these entries, and the callbacks
// read them long after the installing call has returned.
PaletteOwner sOwners[] = { { kFillMenu }, { kPenMenu }, { kTextColorMenu }, { kFillColorMenu }, { kPenColorMenu } };
PaletteOwner sLineOwner = { kLineMenu };
ChartArea* ShownArea();

// Falls back to 12 when the module is not set up or its size is not positive, so the rows still
// get a usable height.
int16_t MenuFontSize()
{
    return gChart != nullptr && gChart->fontSize > 0 ? gChart->fontSize : 12;
}

// Fills a Pascal string (length byte first), so the buffer needs 256 bytes. With no module or no
// line menu the text stays empty.
void ItemText(int16_t item, unsigned char* text)
{
    text[0] = 0;
    if (Handle real = gChart != nullptr ? gChart->menus[kLineMenu - 1] : nullptr)
        TbGetMenuItemText(reinterpret_cast<MenuHandle>(real), item, text);
}

// The mark column: the wider of the check mark and the module's mark.
int16_t MarkColumn()
{
    // Both marks are Pascal strings of one character; the measuring below starts past the length
    // byte.
    const unsigned char check[] = { 1, 18 };
    const unsigned char mark[] = { 1, 0xA5 };
    const int16_t widest = std::max(ChartTextWidth(check + 1, 1), ChartTextWidth(mark + 1, 1));
    return widest > 0 ? widest : kTbMenuMarkColumn;
}

// Measures the item texts in the menu font, then lets LineMenuWidth add samples, mark column and
// margin. The style has to be applied first, because ChartTextWidth takes no style of its own;
// MarkColumn relies on it as well.
void MeasureLine(void*, int16_t* width, int16_t* height)
{
    ChartTextStyle style;
    style.font = gChart != nullptr ? gChart->fontNumber : 1;
    style.size = MenuFontSize();
    style.face = 0;
    ApplyTextStyle(style);
    int16_t widths[kLineMenuItems] = {};
    for (int16_t item = 1; item <= kLineMenuItems; ++item) {
        unsigned char text[256];
        ItemText(item, text);
        widths[item - 1] = ChartTextWidth(text + 1, text[0]);
    }
    *width = LineMenuWidth(widths, MarkColumn());
    *height = int16_t(kLineMenuItems * LineMenuRowHeight(MenuFontSize()));
}

// The current line width's item (0 none).
int16_t LineWidthItem()
{
    ChartArea* area = ShownArea();
    if (area == nullptr)
        return 0;
    // Widths of items 1 to 5 in 1/1024 point: 256 is a quarter point, 6144 is 6 points. Another
    // width, or the -1 of a selection that differs, matches none and leaves the menu unmarked.
    constexpr int32_t kWidths[] = { 256, 1024, 2048, 4096, 6144 };
    const int32_t width = CurrentLineWidth(*area);
    for (int16_t i = 0; i < 5; ++i)
        if (kWidths[i] == width)
            return int16_t(i + 1);
    return 0;
}

// Paints the white ground first, then row by row the text, the check mark of the current width and
// the sample stroke. The hovered row is inverted last so that its text, mark and sample all turn
// over together.
void DrawLine(void*, NativeDeviceContext* surface, const Rect& body, int16_t hovered)
{
    if (surface == nullptr)
        return;
    VPainter painter(surface, /*prepare=*/true);
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(body.left, body.top, body.right - body.left, body.bottom - body.top);
    const int16_t row = LineMenuRowHeight(MenuFontSize());
    const int16_t mark = MarkColumn();
    const int16_t current = LineWidthItem();
    painter.SetFontSize(MenuFontSize(), false);
    for (int16_t item = 1; item <= kLineMenuItems; ++item) {
        const int32_t top = body.top + (item - 1) * row;
        unsigned char text[256];
        ItemText(item, text);
        VStr<255> label;
        label.FromPString(text, kSourceAnsi);
        painter.SetTextRGB(0, 0, 0);
        painter.DrawTextInBox(label, 0, 1, body.left + mark, top, body.right - body.left - mark, row, true);
        if (item == current) {
            const unsigned char check[] = { 1, 18 };
            VStr<255> checkText;
            checkText.FromPString(check, kSourceAnsi);
            painter.DrawTextInBox(checkText, 1, 1, body.left, top, mark, row, true);
        }
        const int16_t thickness = kLineSampleThickness[item - 1];
        if (thickness > 0) {
            // Left to right text: the sample at the right end.
            painter.SetFillRGB(0, 0, 0);
            // Half of the extra width, 7 pixels, stays free to the right of the sample. The stroke
            // is centred in its row: in a row of 16 a thickness of 4 starts 6 pixels down.
            const int32_t left = body.right - kLineMenuExtra / 2 - kLineSampleWidth;
            painter.FillRectXYWH(left, top + (row - thickness) / 2, kLineSampleWidth, thickness);
        }
        if (item == hovered)
            painter.InvertRectXYWH(body.left, top, body.right - body.left, row);
    }
}

// Passes 32767 as the width, which in effect lifts the right-hand limit: the row alone decides the
// item.
int16_t LineCellAt(void*, int16_t x, int16_t y)
{
    return LineItemAt(LineMenuRowHeight(MenuFontSize()), 32767, x, y);
}

// With nothing hovered any key goes to item 1. Up and down stop at the first and last item without
// wrapping; left and right change nothing.
int16_t LineMove(void*, int16_t hovered, TbMenuDirection direction)
{
    if (hovered < 1)
        return 1;
    if (direction == TbMenuDirection::kUp)
        return int16_t(std::max(1, hovered - 1));
    if (direction == TbMenuDirection::kDown)
        return int16_t(std::min<int>(kLineMenuItems, hovered + 1));
    return hovered;
}

bool IsPatternMenu(int16_t menu)
{
    return menu == kFillMenu || menu == kPenMenu;
}

// The colours the menus are adapted to (the layout table knows 16 and 256).
int16_t ScreenColors()
{
    return gChart != nullptr ? std::min<int16_t>(gChart->screenDepth, 256) : 0;
}

// The area whose menus show: the active one, else the current one.
ChartArea* ShownArea()
{
    if (gChart == nullptr)
        return nullptr;
    Handle area = gChart->activeArea != nullptr ? gChart->activeArea : gChart->currentArea;
    // The handle is checked to be a live area before AreaOf turns it into one; callers must accept
    // null.
    return area != nullptr && IsLiveArea(area) ? AreaOf(area) : nullptr;
}

// The marked item of the menu in the area (0 none).
int16_t MarkedItem(int16_t menu)
{
    ChartArea* area = ShownArea();
    if (area == nullptr || menu < 1 || menu > kChartMenuCount)
        return 0;
    // The low 16 bits hold the marked item's number. menuStates is indexed by the menu number
    // itself, whereas gChart->menus takes the number less one.
    return int16_t(area->menuStates[menu].checked & 0xFFFF);
}

// The colour of item i of a colour menu: the palette's entry, else black.
void ItemRGB(int16_t item, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    *red = *green = *blue = 0;
    int32_t index = item;
    int32_t color = -1;
    // The language's own commands are called directly, with pointers to the inputs and outputs as
    // their argument list; a result other than 0 is an error and leaves the item black. The parts
    // come back as 16-bit values, so the shift by 8 keeps the high byte: 0xFFFF becomes 0xFF.
    void* args[] = { &index, &color };
    if (CmdColorFromPaletteIndex(nullptr, nullptr, args) != 0 || color < 0)
        return;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    void* parts[] = { &color, &r, &g, &b };
    if (CmdRGBFromColor(nullptr, nullptr, parts) != 0)
        return;
    *red = uint8_t(r >> 8);
    *green = uint8_t(g >> 8);
    *blue = uint8_t(b >> 8);
}

// Moves a cell from the menu's own coordinates, which start at 0, to where the menu's body lies on
// the surface.
Rect Offset(Rect r, const Rect& body)
{
    r.top = int16_t(r.top + body.top);
    r.bottom = int16_t(r.bottom + body.top);
    r.left = int16_t(r.left + body.left);
    r.right = int16_t(r.right + body.left);
    return r;
}

// Draws four bars in the painter's current fill colour, which the caller sets beforehand. The
// outer edge lies grow pixels outside r and the bars reach inwards from it: grow 3 with thickness
// 2 leaves one clear pixel next to r, grow 1 with thickness 1 touches it.
void FrameAround(VPainter& painter, const Rect& r, int16_t grow, int16_t thickness)
{
    const int32_t left = r.left - grow;
    const int32_t top = r.top - grow;
    const int32_t width = r.right - r.left + 2 * grow;
    const int32_t height = r.bottom - r.top + 2 * grow;
    painter.FillRectXYWH(left, top, width, thickness);
    painter.FillRectXYWH(left, top + height - thickness, width, thickness);
    painter.FillRectXYWH(left, top, thickness, height);
    painter.FillRectXYWH(left + width - thickness, top, thickness, height);
}

void Measure(void* owner, int16_t* width, int16_t* height)
{
    const int16_t menu = static_cast<PaletteOwner*>(owner)->menu;
    if (IsPatternMenu(menu)) {
        *width = kPatternMenuWidth;
        *height = kPatternMenuHeight;
        return;
    }
    // A colour count without a layout gives a layout with no cells.
    ColorMenuSize(ColorLayout(ScreenColors()), width, height);
}

// A cell filled with a pattern's bits: black where a bit is set, white
// where it is clear, the pattern's rows counted from the cell's corner.
void PaintPatternCell(NativeDeviceContext* surface, const Rect& cell, const uint8_t rows[8])
{
    for (int16_t v = cell.top; v < cell.bottom; ++v)
        for (int16_t h = cell.left; h < cell.right; ++h) {
            // The pattern repeats every 8 pixels both ways, with the highest bit leftmost: a first
            // row of 0x80 blackens columns 0, 8, 16 and 24 of a 30-pixel cell. Counting from the
            // cell's corner makes a pattern look the same in whichever cell it appears.
            const bool set = ((rows[(v - cell.top) & 7] >> (7 - ((h - cell.left) & 7))) & 1) != 0;
            (void)NativeDCSetPixel(surface, h, v, set ? NativeColor(0) : NativeColor(0xFFFFFF));   // a pixel off the surface is no failure
        }
}

// Serves both kinds of grid. Each is painted in the order ground, cells, mark, highlight, because
// the mark's bars may cover a cell's thin frame and the inversion has to act on the finished
// picture.
void Draw(void* owner, NativeDeviceContext* surface, const Rect& body, int16_t hovered)
{
    if (surface == nullptr)
        return;
    const int16_t menu = static_cast<PaletteOwner*>(owner)->menu;
    VPainter painter(surface, /*prepare=*/true);
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(body.left, body.top, body.right - body.left, body.bottom - body.top);
    const int16_t marked = MarkedItem(menu);
    if (IsPatternMenu(menu)) {
        for (int16_t n = 1; n <= kPatternCells; ++n) {
            const Rect cell = Offset(PatternCellRect(n), body);
            painter.SetFillRGB(0, 0, 0);
            FrameAround(painter, cell, 1, 1);
            if (n == 1) {
                unsigned char text[256] = {};
                // Cell 1 shows the words of the real menu's first item, so the label follows the
                // menu's resource.
                if (Handle real = gChart != nullptr ? gChart->menus[menu - 1] : nullptr)
                    TbGetMenuItemText(reinterpret_cast<MenuHandle>(real), 1, text);
                VStr<255> label;
                label.FromPString(text, kSourceAnsi);
                painter.SetFontSize(kItemTextSize, false);
                painter.SetTextRGB(0, 0, 0);
                painter.DrawTextInBox(label, 1, 1, cell.left, cell.top, cell.right - cell.left,
                    cell.bottom - cell.top, /*truncate=*/true);
            } else if (n == 3) {
                // Still the black set for the frame above.
                painter.FillRectXYWH(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
            } else if (ChartArea* area = ShownArea(); n >= 4 && area != nullptr) {
                // Cells 4 to 36 show the area's patterns (cell 2 is white).
                uint8_t rows[8] = {};
                // Item 4 is the area's pattern 1 and item 36 its pattern 33. When no pattern is
                // returned the cell keeps its white ground inside the frame.
                if (AreaPattern(*area, menu == kPenMenu, int16_t(n - 3), rows))
                    PaintPatternCell(surface, cell, rows);
            }
        }
        if (marked >= 1 && marked <= kPatternCells) {
            // The rectangle is shifted one pixel right and down before it is framed. For cell 1,
            // columns 6 to 36 in a body at 0, the left bar covers columns 4 and 5, over the thin
            // frame, and the right bar columns 38 and 39.
            Rect cell = Offset(PatternCellRect(marked), body);
            cell.top = int16_t(cell.top + 1);
            cell.left = int16_t(cell.left + 1);
            cell.bottom = int16_t(cell.bottom + 1);
            cell.right = int16_t(cell.right + 1);
            painter.SetFillRGB(0, 0, 0);
            FrameAround(painter, cell, 3, 2);
        }
        // Two pixels are added on each side, half of the gap of 4, so the highlights of
        // neighbouring cells meet without overlapping.
        if (hovered >= 1 && hovered <= kPatternCells)
            painter.InvertRectXYWH(Offset(PatternCellRect(hovered), body).left - 2,
                Offset(PatternCellRect(hovered), body).top - 2, kPatternCellWidth + 4, kPatternCellHeight + 4);
        return;
    }
    const ColorMenuLayout layout = ColorLayout(ScreenColors());
    // Zero for a layout with no cells: the loop and both range tests below then do nothing and the
    // white ground remains.
    const int16_t count = int16_t(layout.columns * layout.rows);
    for (int16_t item = 1; item <= count; ++item) {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        ItemRGB(item, &red, &green, &blue);
        painter.SetFillRGB(red, green, blue);
        const Rect cell = Offset(ColorCellRect(layout, item), body);
        painter.FillRectXYWH(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    }
    painter.SetFillRGB(0, 0, 0);
    if (marked >= 1 && marked <= count)
        FrameAround(painter, Offset(ColorCellRect(layout, marked), body), 3, 2);
    if (hovered >= 1 && hovered <= count) {
        const Rect cell = Offset(ColorCellRect(layout, hovered), body);
        painter.InvertRectXYWH(cell.left - 2, cell.top - 2, cell.right - cell.left + 4, cell.bottom - cell.top + 4);
    }
}

// The point is relative to the menu's top left corner; 0 means no item.
int16_t CellAt(void* owner, int16_t x, int16_t y)
{
    const int16_t menu = static_cast<PaletteOwner*>(owner)->menu;
    if (IsPatternMenu(menu))
        return PatternItemAt(x, y);
    return ColorItemAt(ColorLayout(ScreenColors()), ScreenColors(), x, y);
}

// Left and right step by one item and so run on over row ends: in the pattern grid, right from 6
// goes to 7. Up and down step by a whole row. A step that would leave the grid keeps the item:
// down from 33 would be 39, beyond 36, so 33 stays.
int16_t Move(void* owner, int16_t hovered, TbMenuDirection direction)
{
    const int16_t menu = static_cast<PaletteOwner*>(owner)->menu;
    const ColorMenuLayout layout = ColorLayout(ScreenColors());
    const int16_t columns = IsPatternMenu(menu) ? kPatternColumns : std::max<int16_t>(layout.columns, 1);
    const int16_t count = IsPatternMenu(menu) ? kPatternCells : int16_t(layout.columns * layout.rows);
    if (count < 1)
        return 0;
    if (hovered < 1)
        return 1;
    int32_t next = hovered;
    switch (direction) {
    case TbMenuDirection::kLeft: next = hovered - 1; break;
    case TbMenuDirection::kRight: next = hovered + 1; break;
    case TbMenuDirection::kUp: next = hovered - columns; break;
    case TbMenuDirection::kDown: next = hovered + columns; break;
    }
    return int16_t(next >= 1 && next <= count ? next : hovered);
}

// Needs gChart to be set. A menu that did not load is null and is passed over.
void SetPaletteDefinition(PaletteOwner& owner)
{
    MenuHandle menu = reinterpret_cast<MenuHandle>(gChart->menus[owner.menu - 1]);
    if (menu == nullptr)
        return;
    TbMenuDefinition definition;
    definition.measure = Measure;
    definition.draw = Draw;
    definition.cellAt = CellAt;
    definition.move = Move;
    definition.owner = &owner;
    TbSetMenuDefinition(menu, &definition);
}

} // namespace

// Items are numbered from 1, row by row. Item 8 is row 1, column 1 counted from zero: top 6 + 19 =
// 25, left 6 + 34 = 40, bottom 40, right 70.
Rect PatternCellRect(int16_t n)
{
    const int16_t r = int16_t((n - 1) / kPatternColumns);
    const int16_t c = int16_t((n - 1) % kPatternColumns);
    const int16_t top = int16_t(kPatternMargin + kPatternRowStep * r);
    const int16_t left = int16_t(kPatternMargin + kPatternColumnStep * c);
    return { top, left, int16_t(top + kPatternCellHeight), int16_t(left + kPatternCellWidth) };
}

// Divides by the steps, not the cell sizes, so a gap belongs to the cell on its left or above it,
// and the leading margins to the first column and row. Point (38, 10) lies just past cell 1 and
// still gives 1; (41, 30) gives column 2, row 2, which is item 2 + 6 = 8. Outside the menu the
// answer is 0.
int16_t PatternItemAt(int16_t h, int16_t v)
{
    if (h < 0 || v < 0 || h >= kPatternMenuWidth || v >= kPatternMenuHeight)
        return 0;
    const int16_t column = std::min<int16_t>(int16_t(std::max(h - kPatternMargin, 0) / kPatternColumnStep + 1), 6);
    const int16_t row = std::min<int16_t>(int16_t(std::max(v - kPatternMargin, 0) / kPatternRowStep + 1), 6);
    return std::min<int16_t>(int16_t(column + kPatternColumns * (row - 1)), kPatternCells);
}

// Matches exactly 16 and 256 colours; another count gets the empty layout, which the functions
// below recognise by its columns being less than 1.
ColorMenuLayout ColorLayout(int16_t colors)
{
    if (colors == 16)
        return { 2, 8, 4, 4, 6, 6, 30, 15 };
    if (colors == 256)
        return { 16, 16, 2, 2, 4, 4, 8, 8 };
    return {};
}

// Gaps lie between cells, one fewer than the columns or rows; the max keeps an empty layout from
// counting -1 gaps.
void ColorMenuSize(const ColorMenuLayout& l, int16_t* width, int16_t* height)
{
    *width = int16_t(std::max(l.columns - 1, 0) * l.columnGap + l.columns * l.cellWidth + 2 * l.leftMargin);
    *height = int16_t(l.rows * l.cellHeight + std::max(l.rows - 1, 0) * l.rowGap + 2 * l.topMargin);
}

// The test for columns also guards the division. No upper limit is checked, so callers keep the
// item within columns times rows. With 16 columns, item 18 lands in the second row, second column.
Rect ColorCellRect(const ColorMenuLayout& l, int16_t item)
{
    if (l.columns < 1 || item < 1)
        return {};
    const int16_t row = int16_t((item - 1) / l.columns);
    const int16_t column = int16_t((item - 1) % l.columns);
    const int16_t top = int16_t(l.topMargin + row * (l.cellHeight + l.rowGap));
    const int16_t left = int16_t(l.leftMargin + column * (l.cellWidth + l.columnGap));
    return { top, left, int16_t(top + l.cellHeight), int16_t(left + l.cellWidth) };
}

// The reverse of ColorCellRect, with gaps counted to the cell before them as in PatternItemAt. The
// early return for an empty layout must stay ahead of the divisions, whose step would be zero. The
// last clamp keeps the item within the number of colours.
int16_t ColorItemAt(const ColorMenuLayout& l, int16_t colors, int16_t h, int16_t v)
{
    int16_t width = 0;
    int16_t height = 0;
    ColorMenuSize(l, &width, &height);
    if (l.columns < 1 || h < 0 || v < 0 || h >= width || v >= height)
        return 0;
    const int16_t column = std::min<int16_t>(
        int16_t(std::max(h - l.leftMargin, 0) / (l.cellWidth + l.columnGap) + 1), l.columns);
    const int16_t row = std::min<int16_t>(int16_t(std::max(v - l.topMargin, 0) / (l.cellHeight + l.rowGap) + 1), l.rows);
    return std::min<int16_t>(int16_t(column + l.columns * (row - 1)), colors);
}

// Measuring, drawing and hit-testing all take the row height from here, which keeps the drawn rows
// and the hit rows aligned.
int16_t LineMenuRowHeight(int16_t fontSize)
{
    const TbFontInfo info = TbFontInfoForSize(fontSize);
    return int16_t(info.ascent + info.descent + info.leading);
}

// The test of rowHeight comes first to guard the division. With rows of 16, v = 15 is item 1 and v
// = 16 item 2; below the last row the answer is 0.
int16_t LineItemAt(int16_t rowHeight, int16_t width, int16_t h, int16_t v)
{
    if (rowHeight < 1 || h < 0 || v < 0 || h >= width || v >= rowHeight * kLineMenuItems)
        return 0;
    return int16_t(v / rowHeight + 1);
}

// Text and sample are added per item before the widest is taken, since a long text without a
// sample may need less room than a shorter one with it. A widest sum of 90 with a mark column of
// 12 gives 90 + 12 + 14 = 116.
int16_t LineMenuWidth(const int16_t* textWidths, int16_t markColumn)
{
    int16_t widest = 0;
    for (int16_t item = 1; item <= kLineMenuItems; ++item) {
        const int16_t sample = item >= 2 && item <= 5 ? kLineSampleWidth : 0;
        widest = std::max<int16_t>(widest, int16_t(textWidths[item - 1] + sample));
    }
    return int16_t(widest + markColumn + kLineMenuExtra);
}

// Draws a menu without installing anything. The owner can be a local because Draw reads it during
// the call alone; item 0 means no highlight. A number other than the fill or pen menu is drawn as
// a colour grid.
void DrawPaletteMenu(int16_t menu, NativeDeviceContext* surface, const Rect& body)
{
    PaletteOwner owner{ menu };
    Draw(&owner, surface, body, 0);
}

// Run after the menus are loaded, as it needs gChart and passes over null menus. The line and
// pattern menus look the same at any colour count, so they are set here; the colour menus are left
// to SetColourMenuDefinitions.
void InstallPaletteMenus()
{
    if (MenuHandle line = reinterpret_cast<MenuHandle>(gChart->menus[kLineMenu - 1])) {
        TbMenuDefinition definition;
        definition.measure = MeasureLine;
        definition.draw = DrawLine;
        definition.cellAt = LineCellAt;
        definition.move = LineMove;
        definition.owner = &sLineOwner;
        TbSetMenuDefinition(line, &definition);
    }
    for (PaletteOwner& owner : sOwners)
        if (IsPatternMenu(owner.menu))
            SetPaletteDefinition(owner);
}

void SetColourMenuDefinitions(bool palette)
{
    for (PaletteOwner& owner : sOwners) {
        if (IsPatternMenu(owner.menu))
            continue;
        if (palette)
            SetPaletteDefinition(owner);
        else if (MenuHandle menu = reinterpret_cast<MenuHandle>(gChart->menus[owner.menu - 1]))
            TbSetMenuDefinition(menu, nullptr);
    }
}

// Tests whether a definition is set, whatever its kind, so the line and pattern menus also answer
// true once installed. A number out of range or a menu that is null gives false.
bool ColourMenuIsPalette(int16_t menu)
{
    MenuHandle real = gChart != nullptr && menu >= 1 && menu <= kChartMenuCount
        ? reinterpret_cast<MenuHandle>(gChart->menus[menu - 1])
        : nullptr;
    return real != nullptr && TbGetMenuDefinition(real) != nullptr;
}

} // namespace plotwell
