// A hierarchical list on the screen: layout, drawing, clicks and keys.
#include "forms/runtime/HierListView.h"

#include "language/runtime/ObjectsLists.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/core/KeyCodes.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hier {

namespace {

// Colours (0x00RRGGBB): the rows, the selection, the lines and the bar.
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kSelectionBack = 0x0A246A;
constexpr int32_t kSelectionText = 0xFFFFFF;
constexpr int32_t kGlyphFrame = 0x808080;
constexpr int32_t kBarTrack = 0xE0E0E0;
constexpr int32_t kBarThumb = 0xC0C0C0;
// The modifier of a contextual click, and the modifier keys.
constexpr uint16_t kContextualModifier = 0x1000;
// HListClick arms a delayed edit when none of these bits is set, so a click that extends the
// selection or asks for a context menu does not open the editor later.
constexpr uint16_t kModifierKeys = kTbCommandKeyModifier | kTbShiftKeyModifier | kTbOptionKeyModifier
    | kContextualModifier;

// The typed characters of the type-ahead, process-wide.
struct TypeAhead {
    // The time of the last typed character. HListSelectByTypedPrefix starts a new prefix when the
    // next one comes more than kHListTypeAheadTicks later.
    uint32_t ticks = 0;
    int32_t count = 0;
    // A length-prefixed string: chars[0] repeats count and the text starts at chars[1], which is
    // why the array has one byte more than kHListTypeAheadMax.
    unsigned char chars[kHListTypeAheadMax + 1] = {};
};
TypeAhead sTypeAhead;

// The lists whose owners draw their rows, by record and reference (a
// record disposed of and set up again gets a new reference).
struct RowDrawerEntry {
    const HListRecord* list = nullptr;
    HListRef reference = 0;
    HListRowDrawer drawer = nullptr;
    void* context = nullptr;
};
// Holds at most one entry for a record, because HListSetRowDrawer removes the old one before it
// adds another.
std::vector<RowDrawerEntry> sRowDrawers;

// The result points into sRowDrawers, so it is good until HListSetRowDrawer next changes that
// vector; HListDrawRow uses it for one call and does not touch it afterwards.
const RowDrawerEntry* RowDrawerOf(const HListRecord* list)
{
    for (const RowDrawerEntry& entry : sRowDrawers)
        if (entry.list == list && entry.reference == list->reference)
            return &entry;
    return nullptr;
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

// Saturates where a plain cast would wrap: 40000 becomes 32767, not a negative coordinate that
// would turn a rectangle inside out.
int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

int32_t Indent(const HListRecord* list)
{
    // HListClick divides by this value in the classic look, so a list that has no glyph width yet
    // answers 1 there and not 0.
    if (list->windowsAppearance)
        return kHListWindowsIndent;
    return list->glyphWidth != 0 ? list->glyphWidth : 1;
}

// The rows wholly shown.
int32_t FullRows(const HListRecord* list)
{
    const int16_t rowHeight = list->rowHeight > 0 ? list->rowHeight : 1;
    // Rounds down, unlike pageRows, which also counts a row cut off at the bottom. With 100 pixels
    // and rows of 16 this gives 6, while pageRows is 7.
    return std::max(0, Height(list->drawRect) / rowHeight);
}

// The left of the glyph column of a row at that depth.
int32_t GlyphLeft(const HListRecord* list, int32_t depth)
{
    // The Windows look keeps its glyphs in one column at the left edge whatever the depth; in the
    // classic look they move right with each level.
    if (list->windowsAppearance)
        return list->drawRect.left + 2;
    return list->drawRect.left + depth * Indent(list) + 4;
}

// The drawing, the editor's rectangle and the clipped-text test take the text's start from here,
// so they agree on it. In the classic look with a glyphWidth of 12, a row at depth 2 has its glyph
// at 2 * 12 + 4 = 28 and its text at 28 + 12 + 2 = 42 pixels from the left of drawRect.
int32_t TextLeft(const HListRecord* list, int32_t depth)
{
    if (!list->hasParents)
        return list->drawRect.left + 2 + depth * kHListWindowsIndent;
    if (list->windowsAppearance)
        return list->drawRect.left + 2 + list->glyphWidth + depth * Indent(list);
    return GlyphLeft(list, depth) + list->glyphWidth + 2;
}

// HListUpdateScrollBar takes scrollBarWidth - 1 off contentRect, so the bar overlaps it by one
// column and the two frames share a line there.
Rect ScrollBarRect(const HListRecord* list)
{
    return Rect{list->boundsRect.top, Clamp16(list->boundsRect.right - list->scrollBarWidth), list->boundsRect.bottom,
        list->boundsRect.right};
}

void Fill(VPainter& painter, int32_t colour, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Callers pass computed sizes, which can reach zero or less in a small rectangle or at the tip
    // of a triangle; those draw nothing.
    if (width <= 0 || height <= 0)
        return;
    SetFormFillColor(painter, colour);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(left, top, width, height);
}

void Frame(VPainter& painter, int32_t colour, int32_t left, int32_t top, int32_t width, int32_t height)
{
    Fill(painter, colour, left, top, width, 1);
    Fill(painter, colour, left, top + height - 1, width, 1);
    Fill(painter, colour, left, top, 1, height);
    Fill(painter, colour, left + width - 1, top, 1, height);
}

// A dotted line one pixel wide; the dots keep their place while the list
// scrolls by whole rows (phase from the scroll position).
void DottedLine(VPainter& painter, int32_t phase, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Both ends are included. A line that is not vertical is drawn at y1, and y2 is not looked at.
    // A pixel is set where x + y + phase is even.
    if (x1 == x2) {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            if (((x1 + y + phase) & 1) == 0)
                painter.SetPixel(x1, y, 0x000000);
    } else {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            if (((x + y1 + phase) & 1) == 0)
                painter.SetPixel(x, y1, 0x000000);
    }
}

// The node glyph: the Windows look's boxed plus or minus, else a triangle
// pointing right (collapsed) or down (expanded).
void DrawGlyph(VPainter& painter, const HListRecord* list, int32_t left, int32_t top, bool expanded)
{
    const int32_t size = kHListGlyphSize;
    if (list->windowsAppearance) {
        Fill(painter, kWhite, left, top, size, size);
        Frame(painter, kGlyphFrame, left, top, size, size);
        // The horizontal stroke is common to both states; the vertical one turns the minus into
        // the plus of a collapsed item.
        Fill(painter, kBlack, left + 2, top + size / 2, size - 4, 1);
        if (!expanded)
            Fill(painter, kBlack, left + size / 2, top + 2, 1, size - 4);
        return;
    }
    const int32_t half = size / 2;
    if (expanded) {
        // Each line starts one pixel further in and is two pixels shorter. A size of 9 would give
        // widths of 9, 7, 5, 3 and 1. The collapsed triangle below is built the same way, in
        // columns.
        for (int32_t y = 0; y <= half; ++y)
            Fill(painter, kBlack, left + y, top + 2 + y, size - 2 * y, 1);
    } else {
        for (int32_t x = 0; x <= half; ++x)
            Fill(painter, kBlack, left + 2 + x, top + x, 1, size - 2 * x);
    }
}

void DrawScrollBar(HListRecord* list, VPainter& painter)
{
    const Rect bar = ScrollBarRect(list);
    const int32_t width = Width(bar);
    const int32_t height = Height(bar);
    if (width <= 0 || height <= 0)
        return;
    Fill(painter, kBarTrack, bar.left, bar.top, width, height);
    Frame(painter, kBlack, bar.left, bar.top, width, height);
    // Half the height is the limit, so the two arrow boxes cannot overlap in a very short bar.
    // ClickInScrollBar computes the same value and must stay in step with this.
    const int32_t arrow = std::min(width, height / 2);
    Frame(painter, kBlack, bar.left, bar.top, width, arrow);
    Frame(painter, kBlack, bar.left, bar.bottom - arrow, width, arrow);
    const int32_t middle = bar.left + width / 2;
    // Four lines of 1, 3, 5 and 7 pixels make each arrowhead, the upper one widening downwards and
    // the lower one upwards.
    for (int32_t i = 0; i < 4; ++i) {
        Fill(painter, kBlack, middle - i, bar.top + arrow / 2 - 2 + i, 2 * i + 1, 1);
        Fill(painter, kBlack, middle - i, bar.bottom - arrow / 2 + 1 - i, 2 * i + 1, 1);
    }
    const int32_t track = height - 2 * arrow;
    // Besides leaving out a thumb that has nothing to do, this keeps the lower bound of the clamp
    // from passing its upper one and the division by scrollMax from being by zero.
    if (list->scrollMax <= 0 || track <= 8 || list->visibleCount <= 0)
        return;
    const int32_t fullRows = FullRows(list);
    // The thumb's share of the track is the share of rows shown. A track of 100 with 10 whole rows
    // out of 40 gives a thumb of 25; scrollMax is then 30, and firstRow 15 puts the thumb 75 * 15
    // / 30 = 37 pixels below the arrow. ClickInScrollBar repeats this sum, so a change here
    // belongs there too.
    const int32_t thumb = std::clamp(track * fullRows / std::max<int32_t>(1, list->visibleCount), 8, track);
    const int32_t top = bar.top + arrow + (track - thumb) * std::min<int32_t>(list->firstRow, list->scrollMax)
        / list->scrollMax;
    Fill(painter, kBarThumb, bar.left + 1, top, width - 2, thumb);
    Frame(painter, kBlack, bar.left, top, width, thumb);
}

// The in-place editors, by the reference of the list they edit (a list
// disposed of leaves its editor behind until the next one opens).
std::unordered_map<HListRef, std::unique_ptr<VFrameTextEdit>> sEditors;

// The map owns the box. The pointer dies with CloseEditor, and so with HListEndItemEdit and
// HListCancelItemEdit, and must not be kept across them.
VFrameTextEdit* EditorOf(const HListRecord* list)
{
    const auto found = sEditors.find(list->reference);
    return found != sEditors.end() ? found->second.get() : nullptr;
}

// The map entry and editorOpen change together: the code here asks the map, while the form
// object's code reads the flag to decide about exit keys, tips and Select All.
void CloseEditor(HListRecord* list)
{
    sEditors.erase(list->reference);
    list->editorOpen = 0;
}

// The editor's rectangle on the selected row: from the text's start to the
// right edge less 2, one line of text high, centred in the row.
Rect EditorRect(const HListRecord* list)
{
    const HListItem* item = HListGetSelectedItem(list);
    const int32_t depth = item != nullptr ? HListItemDepth(item, list) : 0;
    const int32_t top = HListRowTop(list, list->selected);
    // The line is kept within the row. With an ascent of 12, a descent of 3 and rows of 20 it is
    // 16 high and starts 2 pixels below the row's top. HListClick also uses this rectangle with no
    // editor open, to tell whether a press fell on the selected row's text.
    const int32_t line = std::min<int32_t>(list->rowHeight, int32_t(list->ascent) + list->descent + 1);
    const int32_t lineTop = top + (list->rowHeight - line) / 2;
    return Rect{Clamp16(lineTop), Clamp16(TextLeft(list, depth) - 1), Clamp16(lineTop + line),
        Clamp16(list->drawRect.right - 2)};
}

// Whether the item may be edited in place in this list.
bool Editable(const HListRecord* list, const HListItem* item)
{
    return item != nullptr && item->enterable && list->editable && !list->dialogList;
}

// Selects a row alone (multiple selection ends), as the arrow keys do.
void MoveSelection(HListRecord* list, int32_t to)
{
    // Going to the row already selected raises no event, so Home on the first row reports no
    // selection change.
    if (to == list->selected)
        return;
    if (list->multiSelecting)
        HListSetMultiSelecting(list, 0);
    // Needs the old position, so it comes before selected is overwritten.
    HListMoveSelectedFlag(list, list->selected, to);
    list->selected = Clamp16(to);
    list->selectionChangedEvent = 1;
    list->actionTaken = 1;
    (void)HListScrollToSelection(list);   // nothing to do there is no error
}

// The flags describe one press, key or menu choice. They are cleared before any work, because
// ending an edit or toggling an item on the way sets them again, and the form object's code turns
// them into events afterwards.
void ClearEventFlags(HListRecord* list)
{
    list->collapsedEvent = 0;
    list->expandedEvent = 0;
    list->selectionChangedEvent = 0;
    list->actionTaken = 0;
    list->editedPosition = 0;
    list->doubleClickEvent = 0;
    list->itemClickedEvent = 0;
}

// A press in the scroll bar: the arrows move one row, the track a page.
void ClickInScrollBar(HListRecord* list, Point where)
{
    const Rect bar = ScrollBarRect(list);
    const int32_t arrow = std::min(Width(bar), Height(bar) / 2);
    // One row less than a page, so that a row stays in view as a landmark, but at least one row.
    const int32_t page = std::max(1, int32_t(list->pageRows) - 1);
    const int32_t track = Height(bar) - 2 * arrow;
    // With no thumb drawn, the whole track counts as thumb, and a press between the arrows scrolls
    // nothing.
    int32_t thumbTop = bar.top + arrow;
    int32_t thumbBottom = bar.bottom - arrow;
    if (list->scrollMax > 0 && track > 8 && list->visibleCount > 0) {
        const int32_t thumb = std::clamp(track * FullRows(list) / list->visibleCount, 8, track);
        thumbTop = bar.top + arrow + (track - thumb) * std::min<int32_t>(list->firstRow, list->scrollMax)
            / list->scrollMax;
        thumbBottom = thumbTop + thumb;
    }
    // HListScrollBy takes positive counts as upwards, hence the signs. A press on the thumb itself
    // matches no branch and leaves the position alone.
    if (where.v < bar.top + arrow)
        HListScrollBy(list, 1);
    else if (where.v >= bar.bottom - arrow)
        HListScrollBy(list, -1);
    else if (where.v < thumbTop)
        HListScrollBy(list, page);
    else if (where.v >= thumbBottom)
        HListScrollBy(list, -page);
}

} // namespace

// --- layout ---

void HListUseFont(VPainter& painter, const unsigned char* fontName, int16_t size)
{
    // This goes before HListLayout, which reads its metrics from the painter's current font. An
    // empty or null name falls back to the standard font, and a size of zero or less to 12.
    if (fontName != nullptr && fontName[0] != 0) {
        VStr<255> name;
        name.FromMacPString(fontName);
        painter.SetFontName(name);
    } else {
        painter.UseStandardFont(0);
    }
    painter.SetFontSize(size > 0 ? size : 12, false);
    painter.SetFontStyle(0);
}

void HListLayout(HListRecord* list, VPainter& painter, bool selectFirst)
{
    const int16_t ascent = painter.GetFontAscent();
    const int16_t descent = painter.GetFontDescent();
    const int16_t leading = std::max<int16_t>(0, painter.GetFontLeading());
    HListLayoutWithMetrics(list, ascent, descent, leading, selectFirst);
}

// The order matters: the row height comes first, as pageRows and the scroll limits divide by it;
// the visible rows are brought up to date before they are counted; and the scroll bar comes last,
// since it also brings firstRow back into range.
void HListLayoutWithMetrics(HListRecord* list, int16_t ascent, int16_t descent, int16_t leading, bool selectFirst)
{
    if (!IsHListLive(list))
        return;
    list->ascent = ascent;
    list->descent = descent;
    list->leading = leading;
    list->rowHeight = Clamp16(int32_t(ascent) + descent + leading);
    // A larger line height chosen for the list is shared out below and above the text. A natural
    // height of 15 and a wanted 20 leave 5 over: 2 go to the descent and 3 to the leading, which
    // lowers the baseline by 3. The metrics were set afresh above, so repeated layouts do not add
    // up.
    if (list->lineHeight > 0 && list->lineHeight > list->rowHeight) {
        const int32_t extra = list->lineHeight - list->rowHeight;
        list->descent = Clamp16(list->descent + extra / 2);
        list->leading = Clamp16(list->leading + extra - extra / 2);
        list->rowHeight = list->lineHeight;
    }
    if (list->rowHeight <= 0)
        list->rowHeight = 1;
    if (list->nodeGlyph == 0)
        list->nodeGlyph = list->windowsAppearance ? kHListGlyphWindows : kHListGlyphClassic;
    list->glyphWidth = kHListGlyphSize + kHListGlyphMargin;
    list->glyphHeight = kHListGlyphSize;
    list->contentRect = list->boundsRect;
    // One pixel in on every side, leaving room for the frame that HListDraw puts around
    // contentRect. The right edge is set again by HListUpdateScrollBar.
    list->drawRect = Rect{Clamp16(list->boundsRect.top + 1), Clamp16(list->boundsRect.left + 1),
        Clamp16(list->boundsRect.bottom - 1), Clamp16(list->boundsRect.right - 1)};
    HListUpdateIfDirty(list);
    // Rounds up to count a row that is cut off at the bottom, so that it is drawn too. Code that
    // needs whole rows uses FullRows or takes one off.
    list->pageRows = Clamp16(std::max(0, (Height(list->drawRect) + list->rowHeight - 1) / list->rowHeight));

    // Set at each layout because HListSetupPopup zeroes it, and HListUpdateScrollBar shows no bar
    // while it is 0.
    list->scrollBarWidth = kHListScrollBarWidth;

    // A request that is used up by one layout. With 100 rows, pageRows 7 and row 50 selected,
    // firstRow becomes 50 - 3 = 47; for row 98 the limit 100 - 7 = 93 applies. A selection within
    // the first page leaves the list at its top.
    if (list->centreSelection) {
        list->centreSelection = 0;
        list->firstRow = 0;
        if (list->selected > list->pageRows) {
            int32_t first = list->selected - list->pageRows / 2;
            first = std::min(first, std::max(0, list->visibleCount - int32_t(list->pageRows)));
            list->firstRow = Clamp16(first);
        }
    } else if (list->selected > 0) {
        // The selection is brought into view at the first layout alone; later ones, after a resize
        // for instance, keep the place the user scrolled to.
        if (!list->laidOut) {
            list->firstRow = 0;
            (void)HListScrollToSelection(list);   // nothing to do there is no error
        }
    } else {
        list->firstRow = 0;
        list->selected = 0;
        if (selectFirst && list->visibleCount > 0) {
            list->selected = 1;
            HListMoveSelectedFlag(list, 0, 1);
        }
    }
    // Runs after firstRow is chosen, to hold it between 0 and scrollMax for the new size.
    HListUpdateScrollBar(list);
    list->pendingEdit = 0;
    list->lineHeightChanged = 0;
    list->laidOut = 1;
}

void HListUpdateScrollBar(HListRecord* list)
{
    if (list->rowHeight <= 0)
        list->rowHeight = 1;
    // The scroll bar takes the right edge while the rows do not all fit.
    list->scrollBarShown = list->visibleCount > FullRows(list) && list->scrollBarWidth > 0
        && Width(list->boundsRect) > 2 * list->scrollBarWidth;
    // Both right edges start again from boundsRect, so repeated calls do not narrow the list
    // further. Taking the bar's width off cannot change whether it is needed, as that rests on the
    // height of the rows and not on the width.
    list->contentRect.right = list->boundsRect.right;
    list->drawRect.right = Clamp16(list->boundsRect.right - 1);
    if (list->scrollBarShown) {
        list->contentRect.right = Clamp16(list->contentRect.right - (list->scrollBarWidth - 1));
        list->drawRect.right = Clamp16(list->drawRect.right - (list->scrollBarWidth - 1));
    }
    // With 40 rows of which 6 fit whole, the limit is 34, and rows 35 to 40 are shown at the end.
    // firstRow is then pulled back, which matters when a collapse has shortened the list.
    list->scrollMax = Clamp16(std::max(0, int32_t(list->visibleCount) - FullRows(list)));
    if (list->firstRow > list->scrollMax)
        list->firstRow = list->scrollMax;
    if (list->firstRow < 0)
        list->firstRow = 0;
}

// --- drawing ---

int32_t HListRowTop(const HListRecord* list, int32_t position)
{
    // Positions count from 1 and firstRow is the number of rows scrolled off the top, so with
    // firstRow 3, row 4 sits at the top of drawRect. A row out of view gives a top outside the
    // rectangle; nothing is checked here.
    return list->drawRect.top + list->rowHeight * (position - list->firstRow - 1);
}

int32_t HListRowAt(const HListRecord* list, Point where)
{
    if (!TbPtInRect(where, list->contentRect) || list->rowHeight <= 0)
        return 0;
    // The inverse of HListRowTop. With drawRect starting at 11, rows of 16 and firstRow 3, a point
    // at 30 gives 19 / 16 + 3 + 1 = 5. A point in the empty space below the last row yields 0, the
    // answer for no row.
    const int32_t row = (where.v - list->drawRect.top) / list->rowHeight + list->firstRow + 1;
    return row >= 1 && row <= list->visibleCount ? row : 0;
}

void HListDraw(HListRecord* list, VPainter& painter)
{
    if (!IsHListLive(list) || list->rowHeight <= 0)
        return;
    // A list whose pictures are the structure's finds them while drawn.
    const QListResSwitcher resources(list);
    // A list a method changed since: its scroll bar and position follow.
    if (HListUpdateIfDirty(list)) {
        // The scroll limits must follow the new row count before HListTrimScroll judges whether
        // the page is still filled.
        HListUpdateScrollBar(list);
        HListTrimScroll(list);
    }
    const Rect& draw = list->drawRect;
    const Rect& content = list->contentRect;
    {
        // The saver's scope ends before the scroll bar is drawn, because the bar lies mostly
        // outside contentRect and would be clipped away.
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(content.left, content.top, Width(content), Height(content)), /*intersect=*/true);
        Fill(painter, list->backColour >= 0 ? list->backColour : kWhite, content.left, content.top, Width(content),
            Height(content));
        Frame(painter, kBlack, content.left, content.top, Width(content), Height(content));
        // Narrowed once the frame is drawn, so that neither a long text nor the partly shown last
        // row can paint over it.
        painter.ClipToRect(VShape(draw.left, draw.top, Width(draw), Height(draw)), /*intersect=*/true);
        for (int32_t position = list->firstRow + 1; position <= list->firstRow + list->pageRows; ++position) {
            HListItem* item = HListGetItemAt(list, position);
            if (item == nullptr)
                break;
            // The selected row is highlighted in either mode; the marks of other rows count while
            // several can be and are being selected.
            const bool marked = position == list->selected
                || (list->multiSelectionAllowed && list->multiSelecting && item->marked);
            HListDrawRow(list, painter, position, marked, false);
        }
    }
    if (list->scrollBarShown)
        DrawScrollBar(list, painter);
    ResetFormPen(painter);
    painter.SetFontStyle(0);
}

void HListDrawRow(HListRecord* list, VPainter& painter, int32_t position, bool marked, bool skipDecor)
{
    HListItem* item = HListGetItemAt(list, position);
    // A position without an item is skipped, so callers need not check the range first.
    if (item == nullptr)
        return;
    const Rect& draw = list->drawRect;
    const int32_t top = HListRowTop(list, position);
    const int32_t depth = HListItemDepth(item, list);
    const bool hasChildren = HListChildren(item) != nullptr;
    const bool expanded = HListIsExpanded(item, list) != 0;
    const int32_t rowHeight = list->rowHeight;
    const int32_t textLeft = TextLeft(list, depth);
    Fill(painter, list->backColour >= 0 ? list->backColour : kWhite, draw.left, top, Width(draw), rowHeight);

    if (list->hasParents) {
        const int32_t glyphTop = top + (rowHeight - kHListGlyphSize) / 2;
        if (list->windowsAppearance) {
            if (hasChildren)
                DrawGlyph(painter, list, GlyphLeft(list, depth), glyphTop, expanded);
        } else {
            const int32_t column = GlyphLeft(list, depth);
            const int32_t half = rowHeight / 2;
            if (!skipDecor) {
                // Keeps the dots still on a one-row scroll. With rows of 15, a row moves 15 pixels
                // and the phase flips between 0 and 1, so the sum that DottedLine tests stays even
                // or odd as before.
                const int32_t phase = (list->rowHeight * list->firstRow) % 2;
                DottedLine(painter, phase, column + 5, top + half, column + list->glyphWidth - 1, top + half);
                // The vertical line runs through the row when a sibling follows, and stops at the
                // middle for the last child, which forms its corner.
                DottedLine(painter, phase, column + 5, top, column + 5,
                    item->next != nullptr ? top + rowHeight - 1 : top + half);
                // The lines of the ancestors that go on below this row.
                for (HListItem* ancestor = item->parent; ancestor != nullptr; ancestor = ancestor->parent) {
                    // An ancestor with no next sibling had its line end at its own row, so there
                    // is nothing to carry on beneath it; a transparent one is passed over.
                    if (ancestor->transparent || ancestor->next == nullptr)
                        continue;
                    const int32_t ancestorColumn = GlyphLeft(list, HListItemDepth(ancestor, list));
                    DottedLine(painter, phase, ancestorColumn + 5, top, ancestorColumn + 5, top + rowHeight - 1);
                }
            }
            if (hasChildren) {
                // Wipes the dotted lines from behind the triangle, so the glyph has to be drawn
                // after them.
                Fill(painter, list->backColour >= 0 ? list->backColour : kWhite, column, glyphTop, kHListGlyphSize,
                    kHListGlyphSize);
                DrawGlyph(painter, list, column, glyphTop, expanded);
            }
        }
    }

    const int32_t textWidth = draw.right - 2 - textLeft;
    // The editor replaces the rest of the row: the return at the end of this block skips the
    // highlight, the owner's drawer, the text and the badge.
    if (VFrameTextEdit* box = EditorOf(list); box != nullptr && position == list->selected) {
        // The editor shows the text being typed, framed.
        const Rect r = EditorRect(list);
        const int32_t width = int32_t(r.right) - r.left;
        const int32_t height = int32_t(r.bottom) - r.top;
        if (width > 0 && height > 0) {
            painter.SetFontStyle(item->style);
            (void)painter.GetFontAscent();   // makes the font
            // The box gets the row's font here and not when it is created, because the font is
            // known only with a painter at hand. It is handed over only when it differs from the
            // one the box has.
            if (NativeFont* native = painter.GetNativeFont(); native != box->GetTextFont())
                box->SetTextFont(native);
            box->Resize(width, height, /*redraw=*/0);
            Fill(painter, kWhite, r.left, r.top, width, height);
            {
                VPainterClipSaver clip(painter);
                painter.ClipToRect(VShape(r.left, r.top, width, height), /*intersect=*/true);
                // Puts the box's own zero point at the rectangle's corner. HListClick subtracts
                // the same corner from a press, so both must use EditorRect.
                VPainterOriginGuard origin(painter, r.left, r.top);
                box->DrawContent(painter);
            }
            // Lies one pixel outside the box and therefore has to be drawn after the clip above
            // has been undone.
            Frame(painter, kBlack, r.left - 1, r.top - 1, width + 2, height + 2);
            painter.SetFontStyle(0);
        }
        return;
    }
    if (marked && textWidth > 0)
        Fill(painter, kSelectionBack, textLeft - 2, top, textWidth + 2, rowHeight);
    painter.SetFontStyle(item->style);
    // A negative colour means none is set. The order is the item's colour, the list's, then black;
    // a highlighted row ignores them in favour of the selection's text colour.
    int32_t colour = HListGetItemColour(item, list);
    if (colour < 0)
        colour = list->foreColour >= 0 ? list->foreColour : kBlack;
    SetFormTextColor(painter, marked ? kSelectionText : colour);
    painter.SetTextMode(kTextTransparent);
    const int32_t baseline = top + list->leading + list->ascent;
    // An owner's drawer takes over at the text. The background, lines, glyph and highlight are
    // already painted, and the font style, text colour and transparent mode are set for it. The
    // modes are restored after the call, since the function returns without reaching the common
    // end.
    if (const RowDrawerEntry* owner = RowDrawerOf(list); owner != nullptr) {
        HListRowFrame frame;
        frame.left = textLeft;
        frame.baseline = baseline;
        frame.top = top;
        frame.right = draw.right - 2;
        frame.height = rowHeight;
        frame.highlighted = marked;
        owner->drawer(list, item, painter, frame, owner->context);
        painter.SetTextMode(kTextOpaque);
        painter.SetFontStyle(0);
        return;
    }
    if (item->text[0] != 0) {
        painter.MovePenTo(textLeft, baseline, true);
        painter.DrawChars(item->text + 1, item->text[0], 0, 1.0);
    }
    if (item->badge != 0) {
        const std::string badge = std::to_string(item->badge);
        const double width = painter.MeasureText(badge.data(), int32_t(badge.size()), 0, 1.0);
        // Measured first so that it can end 2 pixels before the right edge whatever its number of
        // digits.
        painter.MovePenTo(draw.right - 2 - width, baseline, true);
        painter.DrawChars(badge.data(), int32_t(badge.size()), 0, 1.0);
    }
    painter.SetTextMode(kTextOpaque);
    painter.SetFontStyle(0);
}

void HListSetRowDrawer(HListRecord* list, HListRowDrawer drawer, void* context)
{
    if (list == nullptr)
        return;
    // Drops this list's previous drawer and, in passing, entries whose record is gone or has since
    // been given another reference. A null drawer therefore simply unregisters.
    std::erase_if(sRowDrawers, [&](const RowDrawerEntry& entry) {
        return entry.list == list || !IsHListLive(entry.list) || HListFromRef(entry.reference) != entry.list;
    });
    if (drawer != nullptr && IsHListLive(list))
        sRowDrawers.push_back({list, list->reference, drawer, context});
}

// --- scrolling ---

bool HListScrollToSelection(HListRecord* list)
{
    // Answers true when nothing had to move and false when firstRow changed, so the result is no
    // success flag. Pop-up lists, whose listMode is 0, do not scroll.
    if (list->listMode == 0 || list->selected <= 0 || list->rowHeight <= 0)
        return true;
    // Counts whole rows, so that the selection does not end up in the cut-off one: 100 pixels and
    // rows of 16 give 7 less 1.
    int32_t fully = list->pageRows;
    if (fully > 0 && Height(list->drawRect) % list->rowHeight != 0)
        --fully;
    fully = std::max(1, fully);
    int32_t first = list->firstRow;
    // Moves the least distance that shows the row. With firstRow 3 and 6 whole rows, rows 4 to 9
    // are in view: selecting row 2 sets firstRow to 1, selecting row 12 sets it to 6.
    if (list->selected <= first)
        first = list->selected - 1;
    else if (list->selected > first + fully)
        first = list->selected - fully;
    else
        return true;
    list->firstRow = Clamp16(std::max(0, first));
    return false;
}

void HListScrollBy(HListRecord* list, int32_t rows)
{
    HListUpdateScrollBar(list);
    // A positive count goes towards the top: from firstRow 10, 3 rows lead to 7. The call above
    // refreshes scrollMax, so the limit fits the present rows.
    const int32_t first = std::clamp<int32_t>(list->firstRow - rows, 0, list->scrollMax);
    list->firstRow = Clamp16(first);
}

void HListTrimScroll(HListRecord* list)
{
    // Gives back one row at most per call, when the rows after firstRow no longer fill the page.
    if (list->firstRow != 0 && list->visibleCount - list->firstRow < list->pageRows)
        HListScrollBy(list, 1);
}

// --- clicks ---

bool HListClick(HListRecord* list, Point where, uint16_t modifiers, uint32_t when, HListGlyphTracker tracker,
    void* trackerContext)
{
    if (!IsHListLive(list) || !list->enabled)
        return false;
    ClearEventFlags(list);
    list->pendingEdit = 0;
    if (HListUpdateIfDirty(list))
        HListUpdateScrollBar(list);
    // Tested before the rows because the bar overlaps their rectangle by a column. A press here
    // leaves an open editor and the selection alone and sets no flag, yet the true answer still
    // makes the form object report a click.
    if (list->scrollBarShown && TbPtInRect(where, ScrollBarRect(list))) {
        ClickInScrollBar(list, where);
        return true;
    }
    if (!TbPtInRect(where, list->contentRect) || list->rowHeight <= 0)
        return false;
    if (VFrameTextEdit* box = EditorOf(list)) {
        const Rect r = EditorRect(list);
        const Rect outset = {Clamp16(r.top - 2), Clamp16(r.left - 2), Clamp16(r.bottom + 2), Clamp16(r.right + 2)};
        // A margin of 2 pixels around the box still belongs to it. A press further out commits the
        // edit and then goes on as an ordinary press; the edit is stored in the selected item, so
        // it must end before the selection moves below.
        if (TbPtInRect(where, outset)) {
            VClic click(where.h - r.left, where.v - r.top, when, /*released=*/false, /*right=*/false,
                (modifiers & kTbCommandKeyModifier) != 0, (modifiers & kTbOptionKeyModifier) != 0,
                (modifiers & kTbShiftKeyModifier) != 0, 1, 0);
            box->TakeClick(click);
            return true;
        }
        HListEndItemEdit(list);
    }
    const int32_t row = (where.v - list->drawRect.top) / list->rowHeight + list->firstRow + 1;
    if (row < 1 || row > list->visibleCount || row > kHListMaxRow) {
        // Below the last row: nothing stays selected.
        if (HListItem* old = HListGetSelectedItem(list))
            old->marked = 0;
        HListSetMultiSelecting(list, 0);
        list->selected = 0;
        list->selectionChangedEvent = 1;
        list->actionTaken = 1;
        return true;
    }
    HListItem* item = HListGetItemAt(list, row);
    const bool hasChildren = HListChildren(item) != nullptr;

    // A second press on the selected row soon enough is a double click.
    if (row == list->selected && list->lastClickTicks != 0 && when - list->lastClickTicks < TbGetDoubleClickTime()) {
        // Reset so that a third quick press starts a new pair and does not count as another double
        // click.
        list->lastClickTicks = 0;
        list->doubleClickEvent = 1;
        list->itemClickedEvent = 1;
        // Opening or closing comes before editing for an item with children. Either way the event
        // flags are set above, so the double click is reported even when neither applies.
        if (hasChildren && list->doubleClickExpands)
            (void)HListToggleItem(list, row);   // nothing to do there is no error
        else if (Editable(list, item) && list->editOnDoubleClick)
            (void)HListEditSelectedItem(list);   // nothing to do there is no error
        list->actionTaken = 1;
        return true;
    }

    // The Windows look's glyph is pressed first: released outside it, the
    // press does nothing more.
    bool onGlyph = false;
    if (hasChildren && list->hasParents && list->windowsAppearance) {
        const int32_t top = HListRowTop(list, row) + (list->rowHeight - kHListGlyphSize) / 2;
        const Rect glyph = {Clamp16(top), Clamp16(GlyphLeft(list, HListItemDepth(item, list))),
            Clamp16(top + kHListGlyphSize), Clamp16(GlyphLeft(list, HListItemDepth(item, list)) + list->glyphWidth)};
        if (TbPtInRect(where, glyph)) {
            // Without a tracker the press counts at once. A release outside leaves before
            // itemClickedEvent is set and before the selection moves.
            if (tracker != nullptr && !tracker(glyph, trackerContext))
                return true;
            onGlyph = true;
        }
    }

    // The press is the item's click from here on.
    list->itemClickedEvent = 1;
    const bool control = (modifiers & kTbCommandKeyModifier) != 0;
    const bool shift = (modifiers & kTbShiftKeyModifier) != 0;
    if (list->multiSelectionAllowed && control) {
        if (!list->multiSelecting) {
            // The row selected so far is marked as multiple selection begins, so that it stays
            // part of the selection next to the pressed one.
            HListSetMultiSelecting(list, 1);
            if (HListItem* selected = HListGetSelectedItem(list))
                selected->marked = 1;
        }
        item->marked = item->marked ? 0 : 1;
        // Unmarking the pressed row hands the role of selected row to the first one still marked:
        // with rows 2 and 5 marked, a press on 5 leaves 2 selected.
        list->selected = item->marked ? Clamp16(row) : HListFirstMarkedPosition(list);
        list->selectionChangedEvent = 1;
        list->actionTaken = 1;
    } else if (list->multiSelectionAllowed && shift) {
        if (!list->multiSelecting) {
            HListSetMultiSelecting(list, 1);
            if (HListItem* selected = HListGetSelectedItem(list))
                selected->marked = 1;
        }
        // Marks the span between the selected and the pressed row in either direction and removes
        // no earlier marks. With row 3 selected, a press on 6 marks 3 to 6, and as 6 is then the
        // selected row, the next such press extends from 6.
        if (list->selected > 0)
            for (int32_t r = std::min<int32_t>(row, list->selected); r <= std::max<int32_t>(row, list->selected); ++r)
                if (HListItem* between = HListGetItemAt(list, r))
                    between->marked = 1;
        item->marked = 1;
        list->selected = Clamp16(row);
        list->selectionChangedEvent = 1;
        list->actionTaken = 1;
    } else if (row == list->selected && !list->multiSelecting && (modifiers & kModifierKeys) == 0
        && Editable(list, item) && !list->editOnDoubleClick && TbPtInRect(where, EditorRect(list))) {
        // A click on the selected row's text: its editor opens once the
        // double-click time is over without a second click.
        list->pendingEdit = 1;
        // HListIdle measures the wait from here. Another press, a key or a new layout clears
        // pendingEdit and so calls the edit off.
        list->pendingEditTicks = when;
    } else if (!(list->multiSelecting && item->marked)) {
        // A press on a row already marked among several does not get here, so the whole selection
        // survives a press that may turn into a drag. A contextual press on another row keeps
        // multiple selection on.
        if (row != list->selected) {
            if (list->multiSelecting && (modifiers & kContextualModifier) == 0)
                HListSetMultiSelecting(list, 0);
            HListMoveSelectedFlag(list, list->selected, row);
            list->selected = Clamp16(row);
            list->selectionChangedEvent = 1;
            list->actionTaken = 1;
            (void)HListScrollToSelection(list);   // nothing to do there is no error
        }
    }

    // A press on the glyph (or, in the classic look, in the glyph's column)
    // opens or closes the item.
    bool toggled = false;
    if ((modifiers & kTbOptionKeyModifier) == 0 && hasChildren && list->hasParents) {
        const int32_t depth = HListItemDepth(item, list);
        if (list->windowsAppearance) {
            toggled = onGlyph;
        } else {
            // The press falls in the row's own indent column: with a width of 12 and depth 2,
            // offsets 24 to 35 match. The second test is needed because a small negative offset
            // also divides to 0 and would match depth 0.
            toggled = (where.h - list->drawRect.left) / Indent(list) == depth && where.h >= list->drawRect.left;
        }
    }
    // A press that toggles does not start the double-click clock. For the others a time of 0 is
    // stored as 1, since 0 stands for no earlier press.
    if (toggled)
        (void)HListToggleItem(list, row);   // nothing to do there is no error
    else
        list->lastClickTicks = when != 0 ? when : 1;
    // With the option key an item is edited at once.
    if ((modifiers & kTbOptionKeyModifier) != 0 && Editable(list, item) && row == list->selected) {
        list->pendingEdit = 0;
        (void)HListEditSelectedItem(list);   // nothing to do there is no error
    }
    return true;
}

// --- keys ---

bool HListKey(HListRecord* list, uint8_t character, uint16_t modifiers, uint32_t when)
{
    if (!IsHListLive(list))
        return false;
    ClearEventFlags(list);
    list->pendingEdit = 0;
    if (HListUpdateIfDirty(list))
        HListUpdateScrollBar(list);
    // Read after the update above, which can change both the number of rows and the selection.
    const int32_t count = list->visibleCount;
    const int32_t selected = list->selected;
    if (VFrameTextEdit* box = EditorOf(list)) {
        // The editor takes the editing keys; Return and Enter end the edit,
        // Escape cancels it.
        if (character == 13 || character == 3) {
            // Stores the text and sets editedPosition, from which the form object learns of the
            // data change. The cancel below sets no flag, so Escape reports nothing.
            HListEndItemEdit(list);
            return true;
        }
        if (character == 27) {
            HListCancelItemEdit(list);
            return true;
        }
        // The arrow test relies on the four arrow codes being consecutive. Page Up, Page Down and
        // other control characters are refused, which leaves them to the caller.
        if (character >= 32 || character == 8 || character == kHListKeyHome || character == kHListKeyEnd
            || (character >= kHListKeyLeft && character <= kHListKeyDown)) {
            // A key the box does not take goes nowhere else.
            (void)box->DoKey(TextEditKeyOfToolboxKey(character, modifiers));
            return true;
        }
        return false;
    }
    if (character == 13 && (modifiers & kTbCommandKeyModifier) != 0 && Editable(list, HListGetSelectedItem(list)))
        return HListEditSelectedItem(list);
    switch (character) {
    case kHListKeyHome:
        // Set directly because MoveSelection does nothing when row 1 is already selected, and the
        // list should still scroll to its top.
        list->firstRow = 0;
        if (count > 0)
            MoveSelection(list, 1);
        return true;
    case kHListKeyEnd: {
        int32_t fully = list->pageRows;
        if (fully > 0 && list->rowHeight > 0 && Height(list->drawRect) % list->rowHeight != 0)
            --fully;
        // Puts the last row at the bottom, wholly shown: 40 rows with 6 whole ones give 34. Like
        // Home, this scrolls even when the selection stays where it is.
        list->firstRow = Clamp16(std::max(0, count - fully));
        if (count > 0)
            MoveSelection(list, count);
        return true;
    }
    case kHListKeyPageUp:
        // With pageRows 7 a page is 6 rows, so row 20 goes to 14 and row 4 stops at 1. Page Down
        // mirrors this and stops at the last row.
        if (count > 0 && selected != 1)
            MoveSelection(list, std::max(1, selected - std::max(1, int32_t(list->pageRows) - 1)));
        return true;
    case kHListKeyPageDown:
        if (count > 0 && selected != count)
            MoveSelection(list, std::min(count, selected + std::max(1, int32_t(list->pageRows) - 1)));
        return true;
    case kHListKeyLeft:
    case kHListKeyRight: {
        HListItem* item = HListGetSelectedItem(list);
        // Refused for an item without children. For one that has them, Left and Right do the same
        // thing: they toggle it, whichever state it is in.
        if (item == nullptr || HListChildren(item) == nullptr)
            return false;
        return HListToggleItem(list, selected);
    }
    case kHListKeyUp:
        if (list->multiSelecting)
            return true;
        // At the end of the list the key is refused, not swallowed, so the caller can use it for
        // something else. While several rows are selected it is swallowed without effect.
        if (count == 0 || selected == 1)
            return false;
        // With no valid selection Up starts from the last row, and Down below from the first.
        MoveSelection(list, selected <= 0 || selected > count ? count : selected - 1);
        return true;
    case kHListKeyDown:
        if (list->multiSelecting)
            return true;
        if (count == 0 || selected == count)
            return false;
        MoveSelection(list, selected <= 0 || selected > count ? 1 : selected + 1);
        return true;
    default:
        break;
    }
    if (character < 32)
        return false;
    (void)HListSelectByTypedPrefix(list, character, when);   // nothing to do there is no error
    // A printable character counts as taken even when it finds no row, because it has been added
    // to the typed prefix.
    return true;
}

// --- toggling ---

bool HListToggleItem(HListRecord* list, int32_t position)
{
    if (!IsHListLive(list))
        return false;
    HListUpdateIfDirty(list);
    if (position == -1)
        position = list->selected;
    HListItem* item = HListGetItemAt(list, position);
    if (item == nullptr || HListChildren(item) == nullptr)
        return false;
    // Held as a pointer, since the rebuild below renumbers the rows; its new position is looked up
    // afterwards.
    HListItem* selected = HListGetSelectedItem(list);
    if (HListIsExpanded(item, list)) {
        // Collapsing goes through the whole subtree, while expanding opens just this item.
        HListCollapseSubtree(item, list);
        list->collapsedEvent = 1;
    } else {
        HListSetExpanded(item, list, 1);
        list->expandedEvent = 1;
    }
    list->actionTaken = 1;
    list->dirty = 1;
    HListRebuildVisible(list);
    if (selected != nullptr) {
        int32_t now = HListPositionOf(list, selected);
        if (now == 0) {
            // The selected row went under the collapsed item: the item
            // takes the selection.
            selected->marked = 0;
            now = HListPositionOf(list, item);
            item->marked = 1;
            list->selectionChangedEvent = 1;
        }
        list->selected = Clamp16(now);
    }
    // The scroll limits follow the new row count first; scrolling to the selection comes after and
    // starts from a firstRow already in range.
    HListUpdateScrollBar(list);
    (void)HListScrollToSelection(list);   // nothing to do there is no error
    return true;
}

// --- the form object ---

bool HListSetFormObject(HListRecord* list, const void* owner)
{
    if (!IsHListLive(list))
        return false;
    // The first object to take the list keeps it until it is released. The same object may ask
    // again, and a null owner releases the list whoever holds it.
    if (owner != nullptr && list->formObjectOwner != nullptr && list->formObjectOwner != owner)
        return false;
    list->formObjectOwner = owner;
    return true;
}

const void* HListDetachFormObject(HListRecord* list, const void* owner)
{
    if (!IsHListLive(list))
        return nullptr;
    // The owner found is returned whether or not it was detached, so a caller that passes its own
    // pointer has to compare the result to know.
    const void* bound = list->formObjectOwner;
    if (owner == kHListAnyOwner || owner == bound)
        list->formObjectOwner = nullptr;
    return bound;
}

// --- searching ---

bool HListSelectByTypedPrefix(HListRecord* list, uint8_t character, uint32_t when)
{
    // The unsigned difference stays right when the tick counter wraps. Characters beyond the
    // buffer's length are dropped but still renew the time.
    if (when - sTypeAhead.ticks > kHListTypeAheadTicks)
        sTypeAhead.count = 0;
    sTypeAhead.ticks = when;
    if (sTypeAhead.count < kHListTypeAheadMax)
        sTypeAhead.chars[1 + sTypeAhead.count++] = character;
    sTypeAhead.chars[0] = uint8_t(sTypeAhead.count);
    HListUpdateIfDirty(list);

    // The level searched: the selected item's children when it is open,
    // else its siblings (the top level when nothing is selected).
    HListItem* selected = HListGetSelectedItem(list);
    HListItem* parent = nullptr;
    if (selected != nullptr)
        parent = HListChildren(selected) != nullptr && HListIsExpanded(selected, list) ? selected : selected->parent;
    // Starts at the row after the parent, where its visible children begin, or at row 1 for the
    // top level.
    int32_t row = parent != nullptr ? HListPositionOf(list, parent) + 1 : 1;
    const int32_t level = parent != nullptr ? HListItemDepth(parent, list) + 1 : 0;
    int32_t best = 0;
    for (; row <= list->visibleCount; ++row) {
        HListItem* item = HListGetItemAt(list, row);
        const int32_t depth = HListItemDepth(item, list);
        // A shallower row means that the parent's subtree is over. Deeper rows, which belong to
        // open siblings, are skipped below.
        if (depth < level)
            break;
        if (depth > level || item->parent != parent)
            continue;
        if (CompareNameOrRef(item->text, sTypeAhead.chars) == 2)
            continue;   // below the typed text
        // Keeps the lowest text that is not below what was typed, so the rows need not be sorted
        // and no exact prefix is required: for "b", Cherry is taken first and then gives way to
        // Banana. Of equal texts the first row stays.
        if (best == 0 || CompareNameOrRef(item->text, HListGetItemAt(list, best)->text) == 2)
            best = row;
    }
    if (best == 0 || best == list->selected)
        return false;
    MoveSelection(list, best);
    return true;
}

bool HListSelectByText(HListRecord* list, const unsigned char* text, bool expandItem)
{
    HListItem* found = nullptr;
    // Looks at an item before its children and stops at the first equal text. It follows the item
    // chains, not the visible rows, so items under a collapsed parent are found too.
    auto walk = [&](auto&& self, HListItem* chain) -> void {
        for (HListItem* item = chain; item != nullptr && found == nullptr; item = item->next) {
            if (CompareNameOrRef(item->text, text) == 0) {
                found = item;
                return;
            }
            self(self, HListChildren(item));
        }
    };
    walk(walk, list->firstItem);
    if (found == nullptr)
        return false;
    // Fetched before the selection changes, as its mark has to be removed afterwards.
    HListItem* previous = HListGetSelectedItem(list);
    if (!HListSelectItem(list, found, expandItem ? 1 : 0, HListNoScrollAnchor()))
        return false;
    if (previous != nullptr && previous != found)
        previous->marked = 0;
    found->marked = 1;
    return true;
}

bool HListRowTextClipped(const HListRecord* list, VPainter& painter, int32_t position, Rect* textRect)
{
    const HListItem* item = HListGetItemAt(list, position);
    if (item == nullptr || list->rowHeight <= 0)
        return false;
    // The items here show no icon: the text starts after the indent (and
    // the glyphs).
    const int32_t left = TextLeft(list, HListItemDepth(item, list));
    const int32_t top = HListRowTop(list, position);
    *textRect = Rect{Clamp16(top), Clamp16(left), Clamp16(top + list->rowHeight), list->drawRect.right};
    painter.SetFontStyle(item->style);
    // Measured in the item's own style, as bold text is wider; the caller must have set the list's
    // font beforehand. The 5 pixels are slack: with 80 pixels of room a text of 76 counts as
    // clipped and one of 75 does not. The rectangle is filled in either case.
    const double width = painter.MeasureText(item->text + 1, item->text[0], 0, 1.0);
    painter.SetFontStyle(0);
    return int32_t(list->drawRect.right) - left < width + 5;
}

void HListMarkAllSelected(HListRecord* list)
{
    // Multiple selection has to be switched on first, as the form object's Select All does. Only
    // rows now visible are marked, not the children of a collapsed item.
    if (!list->multiSelecting)
        return;
    HListUpdateIfDirty(list);
    for (int32_t row = 1; row <= list->visibleCount; ++row)
        if (HListItem* item = HListGetItemAt(list, row))
            item->marked = 1;
}

// --- pop-up lists ---

namespace {

// The pop-up menu's id, and the ids its submenus take (the first free ones
// from here; a submenu's id is its item's mark byte).
constexpr int16_t kPopupMenuId = 990;
constexpr int16_t kFirstPopupSubmenuId = 129;
constexpr int16_t kLastPopupSubmenuId = 255;
constexpr size_t kPopupEntryLength = 80;
constexpr size_t kPopupBoxTextLength = 31;

// An entry's text: cut, and never empty (an empty one would end the items).
void EntryText(const HListItem* item, unsigned char* out)
{
    out[0] = uint8_t(std::min<size_t>(item->text[0], kPopupEntryLength));
    std::memcpy(out + 1, item->text + 1, out[0]);
    if (out[0] == 0) {
        out[0] = 1;
        out[1] = ' ';
    }
}

} // namespace

void HListSetupPopup(HListRecord* list)
{
    if (!IsHListLive(list))
        return;
    // Mode 0 marks the list as a pop-up: HListScrollToSelection then leaves it alone, and the form
    // object's code skips this setup while mode and rectangle are unchanged.
    list->listMode = 0;
    list->dirty = 1;
    HListRebuildVisible(list);
    list->contentRect = list->boundsRect;
    list->drawRect = list->boundsRect;
    if (list->selected > list->visibleCount)
        list->selected = list->visibleCount;
    list->scrollBarShown = 0;
    list->scrollBarWidth = 0;
    list->firstRow = 0;
}

void HListDrawPopup(HListRecord* list, VPainter& painter)
{
    if (!IsHListLive(list))
        return;
    const QListResSwitcher resources(list);
    HListUpdateIfDirty(list);
    const Rect& r = list->boundsRect;
    // The box, one pixel in from the right and bottom, with its shadow.
    const int32_t width = Width(r) - 1;
    const int32_t height = Height(r) - 1;
    if (width <= 2 || height <= 2)
        return;
    // The black box one pixel down and to the right goes first; the white one covers all of it but
    // the edge that remains as shadow.
    Fill(painter, kBlack, r.left + 1, r.top + 1, width, height);
    Fill(painter, kWhite, r.left, r.top, width, height);
    Frame(painter, kBlack, r.left, r.top, width, height);
    const HListItem* item = HListGetSelectedItem(list);
    if (item == nullptr || item->text[0] == 0)
        return;
    const int32_t count = int32_t(std::min<size_t>(item->text[0], kPopupBoxTextLength));
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(r.left + 1, r.top + 1, width - 2, height - 2), /*intersect=*/true);
    painter.SetFontStyle(item->style);
    SetFormTextColor(painter, kBlack);
    painter.SetTextMode(kTextTransparent);
    const int32_t ascent = painter.GetFontAscent();
    const int32_t descent = painter.GetFontDescent();
    // Centres the line of text: a height of 20 with an ascent of 12 and a descent of 3 puts the
    // baseline 2 + 12 = 14 pixels below the top.
    painter.MovePenTo(r.left + 4, r.top + (height - ascent - descent) / 2 + ascent, true);
    painter.DrawChars(item->text + 1, count, 0, 1.0);
    painter.SetTextMode(kTextOpaque);
    painter.SetFontStyle(0);
}

bool HListPopupMenu(HListRecord* list, Point globalTopLeft)
{
    // The menu's id being in use means that such a pop-up is already open, and a second one is
    // refused.
    if (!IsHListLive(list) || list->firstItem == nullptr || TbGetMenuHandle(kPopupMenuId) != nullptr)
        return false;
    ClearEventFlags(list);
    HListUpdateIfDirty(list);
    MenuHandle menu = TbNewMenu(kPopupMenuId, nullptr);
    if (menu == nullptr)
        return false;
    std::vector<HListItem*> tops;
    std::vector<std::pair<MenuHandle, HListItem*>> submenus;
    int16_t nextId = kFirstPopupSubmenuId;
    // Stays at the first entry when nothing is selected or when the selected item is not at the
    // top level.
    int16_t selectedEntry = 1;
    const HListItem* selected = HListGetSelectedItem(list);
    for (HListItem* item = list->firstItem; item != nullptr; item = item->next) {
        unsigned char text[256];
        EntryText(item, text);
        uint8_t key = 0;
        uint8_t mark = 0;
        if (HListItem* children = HListChildren(item)) {
            while (nextId <= kLastPopupSubmenuId && TbGetMenuHandle(nextId) != nullptr)
                ++nextId;
            // When the ids run out, or the submenu cannot be made or inserted, the item still
            // appears, as an entry without a submenu.
            MenuHandle sub = nextId <= kLastPopupSubmenuId ? TbNewMenu(nextId, nullptr) : nullptr;
            if (sub != nullptr) {
                for (HListItem* child = children; child != nullptr; child = child->next) {
                    unsigned char childText[256];
                    EntryText(child, childText);
                    if (!TbAppendMenuItemRecord(sub, childText, 0, 0, 0, child->style))
                        break;
                }
                TbCalcMenuSize(sub);
                if (TbInsertMenu(sub, kTbInsertSubmenu) == kTbNoErr) {
                    submenus.emplace_back(sub, item);
                    key = kTbSubmenuKey;
                    mark = uint8_t(nextId);
                    ++nextId;
                } else {
                    TbDisposeMenu(sub);
                }
            }
        }
        // An item goes into tops only once its entry exists, so that entry n of the menu is tops[n
        // - 1] when the choice is read back.
        if (!TbAppendMenuItemRecord(menu, text, 0, key, mark, item->style))
            break;
        tops.push_back(item);
        if (item == selected)
            selectedEntry = int16_t(tops.size());
    }
    TbCalcMenuSize(menu);
    int32_t chosen = 0;
    if (TbInsertMenu(menu, kTbInsertSubmenu) == kTbNoErr) {
        chosen = TbPopUpMenuSelect(menu, globalTopLeft.v, globalTopLeft.h, selectedEntry);
        TbDeleteMenu(kPopupMenuId);
    }
    TbDisposeMenu(menu);
    // The item chosen: a top-level entry, or the n-th child of a submenu's
    // item.
    HListItem* item = nullptr;
    // The menu's id is in the high half and the entry, counted from 1, in the low half: 0x03DE0002
    // is menu 990, entry 2. If nothing was chosen or the menu could not be inserted, both are 0
    // and match no item.
    const int16_t chosenId = int16_t(chosen >> 16);
    const int16_t entry = int16_t(chosen & 0xFFFF);
    if (chosenId == kPopupMenuId && entry >= 1 && size_t(entry) <= tops.size())
        item = tops[size_t(entry - 1)];
    for (const auto& [sub, parent] : submenus) {
        if (chosenId == TbGetMenuID(sub)) {
            int16_t n = 1;
            for (HListItem* child = HListChildren(parent); child != nullptr && item == nullptr; child = child->next, ++n)
                if (n == entry)
                    item = child;
        }
    }
    // Kept until now because the search above still asks the submenus for their ids. Each one
    // leaves the menu list before it is disposed of.
    for (const auto& [sub, parent] : submenus) {
        TbDeleteMenu(TbGetMenuID(sub));
        TbDisposeMenu(sub);
    }
    if (item == nullptr)
        return false;
    const int32_t position = HListPositionOf(list, item);
    if (position == 0)
        return false;
    // Choosing the item already selected raises no selection change, but the answer is still true,
    // so the form object reports a click.
    if (position != list->selected) {
        HListMoveSelectedFlag(list, list->selected, position);
        list->selected = Clamp16(position);
        list->selectionChangedEvent = 1;
    }
    list->actionTaken = 1;
    return true;
}

// --- in-place editing ---

bool HListIdle(HListRecord* list, uint32_t now)
{
    if (!IsHListLive(list) || !list->pendingEdit || now - list->pendingEditTicks <= TbGetDoubleClickTime())
        return false;
    // Cleared before the attempt, so that an editor that cannot open is not tried again at every
    // idle call.
    list->pendingEdit = 0;
    return HListEditSelectedItem(list);
}

bool HListEditSelectedItem(HListRecord* list)
{
    if (!IsHListLive(list))
        return false;
    HListUpdateIfDirty(list);
    HListItem* item = HListGetSelectedItem(list);
    // A list has one editor at most; a second request is refused and leaves the text being typed
    // as it is.
    if (item == nullptr || EditorOf(list) != nullptr)
        return false;
    // Editors of lists disposed of since go.
    for (auto it = sEditors.begin(); it != sEditors.end();)
        it = IsHListRef(it->first) ? std::next(it) : sEditors.erase(it);
    if (list->multiSelecting) {
        HListSetMultiSelecting(list, 0);
        item->marked = 1;
    }
    (void)HListScrollToSelection(list);   // nothing to do there is no error
    // The box has no parent to draw it or send it input: HListDrawRow paints it, and HListClick
    // and HListKey pass it the presses and keys.
    auto box = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, nullptr, nullptr);
    box->GainFocus();
    box->SetCharacters(TextEditUnitsOfMacText(std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0])),
        kTextEditReplaceAll);
    // Filling the box with the item's text is not the user's edit, so it must not be left for undo
    // to take back.
    box->ClearUndo();
    box->SetSelection(0, -1);
    sEditors[list->reference] = std::move(box);
    list->editorOpen = 1;
    list->actionTaken = 1;
    return true;
}

std::string HListEditedText(const HListRecord* list)
{
    const VFrameTextEdit* box = EditorOf(list);
    // An empty result can mean no editor or an emptied text, so HListTakeEditedText checks for the
    // editor before it calls this.
    return box != nullptr ? MacTextOfTextEditUnits(box->GetCharacters()) : std::string();
}

void HListTakeEditedText(HListRecord* list)
{
    if (!IsHListLive(list) || EditorOf(list) == nullptr)
        return;
    HListItem* item = HListGetSelectedItem(list);
    if (item == nullptr)
        return;
    const std::string text = HListEditedText(list);
    unsigned char pascal[256];
    // The length has to fit in one byte, so anything past 255 characters is cut.
    pascal[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(pascal + 1, text.data(), pascal[0]);
    HListSetItemText(list, item, pascal);
    // Positions start at 1, so a value other than 0 is itself the signal that an edit was stored.
    // It is set even when the text is the same as before. The editor stays open here.
    list->editedPosition = list->selected;
    list->actionTaken = 1;
}

void HListEndItemEdit(HListRecord* list)
{
    if (!IsHListLive(list) || EditorOf(list) == nullptr)
        return;
    // The text has to be taken first, as closing destroys the box that holds it.
    HListTakeEditedText(list);
    CloseEditor(list);
}

void HListCancelItemEdit(HListRecord* list)
{
    // The item's text is not touched while the user types, so dropping the box is enough to bring
    // the old text back.
    if (IsHListLive(list))
        CloseEditor(list);
}

} // namespace hier
