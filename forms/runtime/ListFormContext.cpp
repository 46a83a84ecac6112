// The list form context: list lines, row placement, the drawing pass with
// its prefetch, the current row and scrolling by rows.
#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "language/runtime/LanguageErrors.h"

#include "db/Prefetcher.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "framework/core/SchedulerHooks.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWalkers.h"

#include "framework/graphics/PaintingLayer.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

Rect IntersectRects(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right)};
}

int16_t EntryWord(const uint8_t* entry, int32_t offset)
{
    int16_t v = 0;
    std::memcpy(&v, entry + offset, 2);
    return v;
}

// Clears the modified-field marks of a record buffer, keeping bit 0 (the
// record was created here).
void ClearRowRecordMarks(RecordBuffer& record)
{
    const uint8_t created = uint8_t(record.changedFields[0] & 1u);
    std::memset(record.changedFields, 0, sizeof record.changedFields);
    record.changedFields[0] = created;
}

} // namespace

bool LoadRowRecord(int16_t table, int32_t row)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return false;
    if (VDBPrefetcher* prefetcher = ProcessPrefetcher(); prefetcher != nullptr && prefetcher->LoadRowAsCurrent(row))
        return true;   // a prefetched row comes without marks
    const int32_t record = GetSelectedRecordNumber(row, table);
    if (record < 0)
        return false;
    const uint8_t noLock = state->tableReadOnly;
    state->tableReadOnly = 1;
    const bool loaded = MakeRecordCurrent(record, table, false);
    state->tableReadOnly = noLock;
    state = GetTableState(table);
    if (state == nullptr)
        return false;
    if (!loaded || state->record == nullptr) {
        // A record that cannot be read leaves no record current: the row
        // does not show the record loaded before it.
        UnloadCurrentRecord(table);
        return false;
    }
    // Shown in a row, the record is as read: no field counts as changed
    // (bit 0, a record created here, stays).
    ClearRowRecordMarks(*state->record);
    return true;
}

VFormListContext::VFormListContext(int16_t table) : VFormContext(table, /*list=*/true)
{
}

VFormListContext::~VFormListContext()
{
    // A drop left for a list that goes finds it no more.
    ForgetDropReceiver(*this);
}

bool VFormListContext::LoadListForm(int16_t position)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(TableNumber()))
        return false;
    const VFormList* list = structure->TableDef(TableNumber())->Forms();
    const uint8_t* entry = list != nullptr ? list->EntryAt(position) : nullptr;
    if (entry == nullptr)
        return false;
    // The entry keeps footer, header, detail and break in that order.
    int16_t footer = EntryWord(entry, kFormEntryListLines);
    int16_t header = EntryWord(entry, kFormEntryListLines + 2);
    int16_t detail = EntryWord(entry, kFormEntryListLines + 4);
    int16_t breakLine = EntryWord(entry, kFormEntryListLines + 6);
    ClampRange(&footer, &header, &detail, &breakLine);
    if (detail <= header || !LoadForm(position))
        return false;
    SetListLines(header, detail, breakLine, footer);
    // The form's highlight style, kept by entries of the current version.
    uint8_t formEntry[kFormEntryBytes];
    SetHighlightStyle(FormEntryHighlightStyle(GetFormEntry(formEntry) ? formEntry : nullptr));
    if (TableState* state = GetTableState(TableNumber())) {
        fSelectionStamp = state->selectionStamp;
        fSelectionSize = state->selectionSize;
        if (state->selectionSize > 0)
            fCurrentRow = std::clamp(state->selectionPosition, 0, state->selectionSize - 1);
    }
    return true;
}

// --- geometry ---

int32_t VFormListContext::GetListAreaHeight(bool raw) const
{
    if (raw)
        return std::max<int32_t>(1, int32_t(fDetail) - fHeader);
    const Rect rows = RowsRect();
    return std::max<int32_t>(0, int32_t(rows.bottom) - rows.top);
}

bool VFormListContext::ReachesBelowRows(const FormObject* entry) const
{
    // A line counts as at least a pixel thick.
    Rect r = entry->bounds;
    r.bottom = std::max<int16_t>(r.bottom, int16_t(r.top + 1));
    return RectInBreakArea(r, /*partly=*/true) || RectInFooterArea(r, /*useBottom=*/true, /*openEnd=*/true);
}

VFormListContext::Band VFormListContext::BandOf(const FormObject* entry) const
{
    if (entry->bounds.top >= fBreak)
        return Band::kFooter;
    if (entry->bounds.top >= fDetail)
        return Band::kBreak;
    if (entry->bounds.top >= fHeader && entry->bounds.bottom <= fDetail)
        return Band::kRow;
    return Band::kHeader;
}

int32_t VFormListContext::FooterHeight() const
{
    if (fFooter > fBreak)
        return int32_t(fFooter) - fBreak;
    // No footer line: the objects below the break line keep their height.
    int32_t footer = 0;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next)
        if (BandOf(o) == Band::kFooter)
            footer = std::max<int32_t>(footer, int32_t(o->bounds.bottom) - fBreak);
    return footer;
}

Rect VFormListContext::RowsRect() const
{
    // The rows end at the break area, which lies above the footer.
    const Rect content = GetContentRect(false);
    const int32_t top = std::min<int32_t>(content.top + fHeader, content.bottom);
    const int32_t bottom = std::max<int32_t>(top, GetBreakArea().top);
    return Rect{Clamp16(top), content.left, Clamp16(bottom), content.right};
}

Rect VFormListContext::GetBreakArea() const
{
    const Rect content = GetContentRect(false);
    const int32_t height = int32_t(fBreak) - fDetail;
    const int32_t bottom = std::max<int32_t>(int32_t(content.bottom) - FooterHeight(), content.top + height);
    const int32_t top = std::max<int32_t>(bottom - height, content.top);
    return Rect{Clamp16(top), content.left, Clamp16(bottom), content.right};
}

Rect VFormListContext::GetFrameRect(bool horizontal, bool) const
{
    if (!horizontal)
        return RowsRect();
    Rect frame = GetContentRect(false);
    frame.bottom = GetBreakArea().bottom;
    return frame;
}

int32_t VFormListContext::PageRows() const
{
    const Rect rows = RowsRect();
    return std::max<int32_t>(1, (int32_t(rows.bottom) - rows.top) / GetListAreaHeight(true));
}

Rect VFormListContext::RowRect(int32_t row) const
{
    const Rect rows = RowsRect();
    const int32_t top = int32_t(rows.top) + (row - fTopRow) * GetListAreaHeight(true);
    Rect r{Clamp16(top), rows.left, Clamp16(top + GetListAreaHeight(true)), rows.right};
    r = IntersectRects(r, rows);
    return TbEmptyRect(r) ? Rect{} : r;
}

Rect VFormListContext::FormToLocal(const Rect& rect) const
{
    const Rect content = GetContentRect(false);
    int32_t dh = int32_t(content.left) - HScroll();
    int32_t dv = content.top;
    if (rect.top >= fBreak) {
        // The footer sits below the break area (below the rows when the
        // list is too short for them) and does not scroll sideways.
        const Rect breakArea = GetBreakArea();
        dv = std::max<int32_t>(breakArea.bottom, RowsRect().bottom) - fBreak;
        dh = content.left;
    } else if (rect.top >= fDetail) {
        // The break band: its line lands on the break area's bottom.
        dv = int32_t(GetBreakArea().bottom) - fBreak;
    } else if (rect.top >= fHeader && rect.bottom <= fDetail) {
        // A row object sits on the row being drawn, else on the current
        // row (its invalidation and focus), else on the first in view.
        const int32_t row = fDrawRow >= 0 ? fDrawRow : (fCurrentRow >= 0 ? fCurrentRow : fTopRow);
        dv = int32_t(content.top) + (row - fTopRow) * GetListAreaHeight(true);
    }
    return Rect{Clamp16(rect.top + dv), Clamp16(rect.left + dh), Clamp16(rect.bottom + dv), Clamp16(rect.right + dh)};
}

void VFormListContext::GetContentExtent(int32_t* width, int32_t* height)
{
    int32_t w = 0;
    int32_t h = 0;
    VFormContext::GetContentExtent(&w, &h);
    // Room for a page of rows between the header and the break band and
    // footer (down to the footer line at least). The extent sizes the
    // list's window as it opens (FormWindow, the window rules); the rows'
    // own scrolling counts the records (GetMaxVScroll), so the extent is a
    // page, not every record's row: a window as tall as the selection would
    // open off the screen for a long one.
    const int32_t footer = std::max<int32_t>(0, std::max<int32_t>(h, fFooter) - fDetail);
    *width = w;
    *height = fHeader + kDefaultPageRows * GetListAreaHeight(true) + footer;
}

// --- the selection ---

int32_t VFormListContext::RecordCount() const
{
    const TableState* state = GetTableState(TableNumber());
    return state != nullptr ? std::max<int32_t>(0, state->selectionSize) : 0;
}

void VFormListContext::SelectRow(int32_t row)
{
    const int32_t count = RecordCount();
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    HighlightOnly(row);
    if (row != fCurrentRow) {
        if (fCurrentRow >= 0)
            InvalRect(RowRect(fCurrentRow));
        fCurrentRow = row;
        InvalRect(RowRect(fCurrentRow));
    }
    if (row < fTopRow)
        ScrollToRow(row);
    else if (row >= fTopRow + PageRows())
        ScrollToRow(row - PageRows() + 1);
}

void VFormListContext::HighlightOnly(int32_t row)
{
    TableState* state = GetTableState(TableNumber());
    if (state == nullptr || !state->userSet)
        return;
    VUserSet& set = *state->userSet;
    const int32_t record = GetSelectedRecordNumber(row, TableNumber());
    if (record < 0 || (set.Count() == 1 && set.Contains(record)))
        return;
    // The rows in view that showed highlighted are drawn again (their
    // records may lie anywhere in the selection: the rows in view tell).
    if (set.Count() > 0) {
        const int32_t end = std::min(RecordCount(), fTopRow + PageRows() + 1);
        for (int32_t shown = fTopRow; shown < end; ++shown)
            if (const int32_t held = GetSelectedRecordNumber(shown, TableNumber()); held >= 0 && set.Contains(held))
                InvalRect(RowRect(shown));
    }
    set.ClearAllBits();
    // A set that cannot grow leaves the row unhighlighted: the current
    // row still shows.
    (void)set.Add(record);
    InvalRect(RowRect(row));
    // The list drew what changed: its own change is no change made
    // elsewhere, which would draw the whole list again.
    fHighlightChanges = set.ChangeCount();
}

void VFormListContext::ClickRow(int32_t row, bool toggle, bool extend)
{
    const int32_t count = RecordCount();
    TableState* state = GetTableState(TableNumber());
    if (count == 0 || row < 0 || row >= count || state == nullptr || !state->userSet || (!toggle && !extend)) {
        SelectRow(row);
        return;
    }
    VUserSet& set = *state->userSet;
    if (set.Count() == 0 && fCurrentRow >= 0 && fCurrentRow < count) {
        // The current row shown so far is the first highlighted one.
        const int32_t current = GetSelectedRecordNumber(fCurrentRow, TableNumber());
        if (current >= 0)
            (void)set.Add(current);   // a set that cannot grow keeps what it has
    }
    if (extend) {
        // From the first highlighted row (in the list's order) to the row.
        int32_t from = -1;
        for (int32_t r = 0; r < count && from < 0; ++r)
            if (const int32_t record = GetSelectedRecordNumber(r, TableNumber()); record >= 0 && set.Contains(record))
                from = r;
        if (from < 0)
            from = row;
        for (int32_t r = std::min(from, row); r <= std::max(from, row); ++r)
            if (const int32_t record = GetSelectedRecordNumber(r, TableNumber()); record >= 0)
                (void)set.Add(record);   // a set that cannot grow keeps what it has
        if (row != fCurrentRow)
            fCurrentRow = row;
    } else if (const int32_t record = GetSelectedRecordNumber(row, TableNumber()); record >= 0) {
        if (set.Contains(record))
            set.Remove(record);
        else
            (void)set.Add(record);   // a set that cannot grow keeps what it has
    }
    InvalRect(RowsRect());
}

int32_t VFormListContext::FirstHighlightedRow() const
{
    const TableState* state = GetTableState(TableNumber());
    if (fHighlightMode == kHighlightEditedRow)
        return fCells.IsEditing() ? fCells.Row() : -1;
    if (fHighlightMode != kHighlightSet || state == nullptr || !state->userSet || state->userSet->Count() == 0)
        return fCurrentRow;
    for (int32_t row = 0; row < RecordCount(); ++row)
        if (SetHoldsRow(row))
            return row;
    return -1;
}

int32_t VFormListContext::LastHighlightedRow() const
{
    const TableState* state = GetTableState(TableNumber());
    if (fHighlightMode == kHighlightEditedRow)
        return fCells.IsEditing() ? fCells.Row() : -1;
    if (fHighlightMode != kHighlightSet || state == nullptr || !state->userSet || state->userSet->Count() == 0)
        return fCurrentRow;
    for (int32_t row = RecordCount() - 1; row >= 0; --row)
        if (SetHoldsRow(row))
            return row;
    return -1;
}

bool VFormListContext::UnhighlightAll()
{
    TableState* state = GetTableState(TableNumber());
    VUserSet* set = state != nullptr && state->userSet ? state->userSet.get() : nullptr;
    const bool any = fCurrentRow >= 0 || (set != nullptr && set->Count() > 0);
    if (set != nullptr && set->Count() > 0) {
        set->ClearAllBits();
        // Its own change: not one made elsewhere (see HighlightOnly).
        fHighlightChanges = set->ChangeCount();
    }
    // With an empty set the current row shows highlighted: none is.
    fCurrentRow = -1;
    if (any)
        InvalRect(RowsRect());
    return any;
}

bool VFormListContext::SelectAll()
{
    if (!fCells.End(/*keep=*/true))
        return false;
    TableState* state = GetTableState(TableNumber());
    if (fHighlightMode != kHighlightSet || state == nullptr || !state->userSet)
        return false;
    VUserSet& set = *state->userSet;
    const int32_t count = RecordCount();
    set.ClearAllBits();
    if (count > 0)
        (void)set.LoadHighlighted(0, count - 1);   // the set keeps what the server could report
    // The list drew what changed: its own change is no change made
    // elsewhere, which would draw the whole list again.
    fHighlightChanges = set.ChangeCount();
    InvalRect(RowsRect());
    return true;
}

bool VFormListContext::MoveHighlightByKey(bool down, bool extend)
{
    const int32_t count = RecordCount();
    if (count == 0)
        return true;
    if (!fCells.End(/*keep=*/true))
        return false;
    extend = extend && fHighlightMode == kHighlightSet;
    int32_t target = -1;
    if (down) {
        const int32_t last = LastHighlightedRow();
        if (last >= count - 1)
            return true;   // the last row is highlighted already
        target = last < 0 ? 0 : last + 1;
    } else {
        const int32_t first = FirstHighlightedRow();
        if (first == 0)
            return true;   // the first row is highlighted already
        target = first < 0 ? count - 1 : first - 1;
    }
    if (extend) {
        ClickRow(target, /*toggle=*/false, /*extend=*/true);
        if (target < fTopRow)
            ScrollToRow(target);
        else if (target >= fTopRow + PageRows())
            ScrollToRow(target - PageRows() + 1);
    } else {
        SelectRow(target);
    }
    return true;
}

void VFormListContext::InvertListRow(VPainter& painter, int32_t row, const Rect& area)
{
    // The row typed into shows plainly, its edit box as in a form.
    if (fCells.IsEditing() && row == fCells.Row())
        return;
    const Rect r = IntersectRects(RowRect(row), area);
    if (TbEmptyRect(r))
        return;
    painter.InvertRect(VShape(r.left, r.top, int32_t(r.right) - r.left, int32_t(r.bottom) - r.top));
}

void VFormListContext::ScrollToRow(int32_t row)
{
    MoveTopRow(row);
    FollowTopRowWithBars();
}

void VFormListContext::MoveTopRow(int32_t row)
{
    row = std::clamp(row, 0, std::max(0, RecordCount() - PageRows()));
    if (row == fTopRow)
        return;
    const int32_t moved = row - fTopRow;
    fTopRow = row;
    if (ScrollRowsByCopy(moved))
        ++fCopiedScrolls;
    else
        InvalRect(RowsRect());
}

void VFormListContext::FollowTopRowWithBars()
{
    if (Enclosing() != nullptr)
        return;
    // The position is the row's already: the rows do not move again.
    SetVScroll(fTopRow * GetListAreaHeight(true), /*redrawNow=*/false);
    // The records may be more or fewer with the position unchanged.
    UpdateScroller();
}

int32_t VFormListContext::GetMaxVScroll()
{
    if (Enclosing() != nullptr)
        return VFormContext::GetMaxVScroll();
    return std::max(0, RecordCount() - PageRows()) * GetListAreaHeight(true);
}

void VFormListContext::ScrollContent(int32_t dh, int32_t dv, bool updateNow)
{
    if (Enclosing() != nullptr) {
        VFormContext::ScrollContent(dh, dv, updateNow);
        return;
    }
    if (dh != 0) {
        // The header and the footer move across with the rows.
        VFormContext::ScrollContent(dh, 0, /*updateNow=*/false);
        InvalRect(GetContentRect(false));
    }
    // A position between two rows' shows the row it falls in first.
    if (dv != 0) {
        MoveTopRow(VScroll() / GetListAreaHeight(true));
        // The bar shows its new value at once: left pending beside the
        // rows still to be drawn, it would have them all drawn again.
        if (WindowPtr window = FindFrame(); window != nullptr && Scroller() != nullptr && !updateNow) {
            const Rect bar = Scroller()->VerticalRect();
            DrawScrollBars(&bar);
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(window));
            TbValidRect(bar);
            TbSetPort(saved);
        }
    }
    if (updateNow)
        (void)RedrawTopWindow();   // a list without a window has nothing to draw
}

bool VFormListContext::CanScrollRowsByCopy(int32_t* left, int32_t* right) const
{
    *left = 0;
    *right = 32767;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        const VFormObject* object = ObjectOf(o);
        if (object == nullptr || object->IsHidden() || BandOf(o) == Band::kRow)
            continue;
        // A line counts as at least a pixel thick.
        const int32_t bottom = std::max<int32_t>(o->bounds.bottom, int32_t(o->bounds.top) + 1);
        if (o->bounds.top < fDetail && bottom > fHeader)
            return false;
    }
    if (fHighlightStyle == 0)
        return true;
    RgnHandle painted = TbNewRegion();
    RgnHandle part = TbNewRegion();
    RgnHandle inBand = TbNewRegion();
    if (painted == nullptr || part == nullptr || inBand == nullptr) {
        for (RgnHandle region : {painted, part, inBand})
            if (region != nullptr)
                TbDisposeRegion(region);
        return false;
    }
    int32_t from = 32767;
    int32_t to = 0;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        const VFormObject* object = ObjectOf(o);
        if (object == nullptr || !object->IsInRowArea(/*partly=*/true))
            continue;
        TbRectRegion(part, o->bounds);
        object->AdjustUpdateRegion(part, painted);
        from = std::min<int32_t>(from, o->bounds.left);
        to = std::max<int32_t>(to, o->bounds.right);
    }
    bool allowed = true;
    if (from < to) {
        TbRectRegion(inBand, Rect{fHeader, Clamp16(from), fDetail, Clamp16(to)});
        TbSectRegion(painted, inBand, inBand);
        allowed = TbEqualRegion(painted, inBand);
        *left = from;
        *right = to;
    }
    TbDisposeRegion(painted);
    TbDisposeRegion(part);
    TbDisposeRegion(inBand);
    return allowed;
}

bool VFormListContext::ScrollRowsByCopy(int32_t rows)
{
    WindowPtr window = FindFrame();
    const Rect area = RowsRect();
    const int32_t dy = rows * GetListAreaHeight(true);
    const int32_t height = int32_t(area.bottom) - area.top;
    int32_t left = 0;
    int32_t right = 0;
    // A row typed into keeps its edit box where it is: the rows are drawn.
    if (window == nullptr || dy == 0 || std::abs(dy) >= height || fCells.IsEditing()
        || !CanScrollRowsByCopy(&left, &right))
        return false;
    // The extent of the objects in the window, within the rows area.
    const Rect content = GetContentRect(false);
    const int32_t shift = int32_t(content.left) - HScroll();
    Rect moved = area;
    moved.left = Clamp16(std::max<int32_t>(area.left, shift + left));
    moved.right = Clamp16(std::min<int32_t>(area.right, shift + right));
    if (moved.right <= moved.left)
        return false;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    // What was still to be drawn there moves with the pixels.
    RgnHandle pending = TbNewRegion();
    RgnHandle inMoved = TbNewRegion();
    if (pending == nullptr || inMoved == nullptr) {
        for (RgnHandle region : {pending, inMoved})
            if (region != nullptr)
                TbDisposeRegion(region);
        TbSetPort(saved);
        return false;
    }
    TbGetWindowUpdateRegion(window, pending);
    TbRectRegion(inMoved, moved);
    TbSectRegion(pending, inMoved, pending);
    ScrollRectPlain(moved, 0, Clamp16(-dy), /*defaultColours=*/false);
    TbValidRect(moved);
    TbOffsetRegion(pending, 0, Clamp16(-dy));
    TbSectRegion(pending, inMoved, pending);
    TbInvalRegion(pending);
    // The rows that come into view.
    Rect uncovered = moved;
    if (dy > 0)
        uncovered.top = Clamp16(int32_t(moved.bottom) - dy);
    else
        uncovered.bottom = Clamp16(int32_t(moved.top) - dy);
    TbInvalRect(uncovered);
    TbDisposeRegion(pending);
    TbDisposeRegion(inMoved);
    TbSetPort(saved);
    return true;
}

int32_t VFormListContext::RowAt(Point point) const
{
    const Rect rows = RowsRect();
    if (point.v < rows.top || point.v >= rows.bottom || point.h < rows.left || point.h >= rows.right)
        return -1;
    const int32_t row = fTopRow + (int32_t(point.v) - rows.top) / GetListAreaHeight(true);
    return row < RecordCount() ? row : -1;
}

bool VFormListContext::SyncWithSelection()
{
    const TableState* state = GetTableState(TableNumber());
    if (state == nullptr)
        return false;
    const int32_t highlightChanges = state->userSet ? state->userSet->ChangeCount() : 0;
    if (state->selectionStamp == fSelectionStamp && state->selectionSize == fSelectionSize
        && highlightChanges == fHighlightChanges)
        return false;
    const bool highlightChanged = highlightChanges != fHighlightChanges;
    // Other records may show on the rows: none is drawn from what it showed.
    fCachedRows.clear();
    fHighlightChanges = highlightChanges;
    fSelectionStamp = state->selectionStamp;
    fSelectionSize = state->selectionSize;
    const int32_t count = RecordCount();
    // A new selection keeps the rows in view and the highlight where they
    // still fall, rather than going back to the first row with nothing
    // highlighted: the list's own changes (a record added to it or deleted
    // from it) move the selection's stamp too, and would otherwise lose the
    // row they showed.
    // The current row is the list's own: it does not follow the table's
    // current row moved elsewhere (mode 1's rule). Lists shown here run in
    // mode 2, where the highlight set tells, and a subform keeps its row.
    fCurrentRow = count == 0 ? -1 : std::min(std::max(fCurrentRow, 0), count - 1);
    fTopRow = std::clamp(fTopRow, 0, std::max(0, count - PageRows()));
    FollowTopRowWithBars();
    if (highlightChanged && state->userSet && state->userSet->RevealSwitch())
        ScrollToHighlight();
    InvalidateList();
    return true;
}

void VFormListContext::ScrollToHighlight()
{
    const int16_t table = TableNumber();
    const TableState* state = GetTableState(table);
    if (state == nullptr || !state->userSet || state->userSet->Count() == 0)
        return;
    const VUserSet& set = *state->userSet;
    const auto highlighted = [&](int32_t row) {
        const int32_t record = GetSelectedRecordNumber(row, table);
        return record >= 0 && set.Contains(record);
    };
    const int32_t count = RecordCount();
    const int32_t whole = fTopRow + PageRows();
    // The rows in view: those shown whole and one cut by the bottom edge.
    const int32_t shown = std::min(count, whole + 1);
    for (int32_t row = fTopRow; row < shown; ++row) {
        if (!highlighted(row))
            continue;
        if (row < whole)
            return;
        ScrollToRow(row);
        return;
    }
    for (int32_t row = 0; row < count; ++row) {
        // A long selection is scanned in the process's turns.
        if ((row & 255) == 255)
            SchedulerCheckTimeSlice();
        if (highlighted(row)) {
            ScrollToRow(row);
            return;
        }
    }
}

void VFormListContext::InvalidateList()
{
    InvalRect(GetContentRect(false));
}

// --- drawing ---

void VFormListContext::DrawBand(VPainter& painter, const Rect& area, Band band)
{
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(area.left, area.top, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top),
        /*intersect=*/true);
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || object->IsHidden() || !(band == Band::kFooter ? ReachesBelowRows(o) : BandOf(o) == band))
            continue;
        const Rect bounds = IntersectRects(object->GetBounds(), area);
        if (!TbEmptyRect(bounds) || o->kind == FormObjectKind::kLine)
            object->DrawObject(painter, 1);
    }
}

void VFormListContext::RunDisplayEvent(uint8_t event, Band band)
{
    // The events run as the rows are drawn; nothing in this client asks
    // whether a process is drawing a list, so no such mark is kept.
    if (fEventErrorLatch)
        return;
    LastLanguageError = 0;
    SendEventToObjects(event, band == Band::kHeader ? kFilterHeader : band == Band::kRow ? kFilterRows : kFilterFooter);
    if (LastLanguageError == 0 && FormEventEnabled(FormRecord(), this, event, nullptr))
        RunFormMethod(event, -1, 0);
    if (LastLanguageError != 0 && LastLanguageError != kMethodAborted)
        fEventErrorLatch = true;
    LastLanguageError = 0;
}

void VFormListContext::ClassifyObjects()
{
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next)
        if (VFormObject* object = ObjectOf(o))
            object->SetStateFlags(0);
    // A line counts as at least a pixel thick.
    const auto area = [](const FormObject* o) {
        Rect r = o->bounds;
        r.right = std::max<int16_t>(r.right, int16_t(r.left + 1));
        r.bottom = std::max<int16_t>(r.bottom, int16_t(r.top + 1));
        return r;
    };
    // The rows a row object may be drawn in: one that shows only on the
    // marked (highlighted) rows, or only on the others; rows past the last
    // record are unmarked.
    const auto rowsAllowed = [this](const FormObject* o) -> uint32_t {
        if (!InRowBand(o) || o->rowVisibility == 0)
            return ~0u;
        if (o->rowVisibility == kRowVisibilityMarked)
            return ~(kDrawPlainRows | kDrawPastEndRows);
        return o->rowVisibility == kRowVisibilityUnmarked ? ~kDrawHighlightedRows : ~0u;
    };
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr)
            continue;
        const bool inRow = object->IsInRowArea(/*partly=*/false);
        uint32_t classes = 0;
        bool spread = false;
        if (inRow) {
            const bool button = object->IsButtonKind();
            classes = !button ? kDrawPlainRows | kDrawPastEndRows : (fEnterableInList ? kDrawPlainRows : 0);
            if (fEnterableInList || !button)
                classes |= kDrawHighlightedRows;
            classes &= rowsAllowed(o);
            spread = true;
        } else {
            classes = kDrawOverRows;
            if (object->IsInRowArea(/*partly=*/true) && object->IsDrawnControl()) {
                classes |= kDrawHighlightedRows;
                spread = true;
            }
        }
        if (spread) {
            const Rect r = area(o);
            const uint32_t given = classes & (kDrawPlainRows | kDrawHighlightedRows | kDrawPastEndRows);
            for (FormObject* above = o->next; above != nullptr; above = above->next) {
                VFormObject* other = ObjectOf(above);
                const Rect a = area(above);
                if (other == nullptr || a.left >= r.right || a.right <= r.left || a.top >= r.bottom
                    || a.bottom <= r.top)
                    continue;
                if (fEnterableInList || !other->IsButtonKind() || !other->IsInRowArea(/*partly=*/false))
                    other->SetStateFlags(other->StateFlags() | (given & rowsAllowed(above)));
            }
        }
        object->SetStateFlags(object->StateFlags() | classes);
    }
}

bool VFormListContext::SetHoldsRow(int32_t row) const
{
    const int16_t table = TableNumber();
    const TableState* state = GetTableState(table);
    if (state == nullptr || !state->userSet)
        return false;
    ++fHighlightQueries;
    const int32_t record = GetSelectedRecordNumber(row, table);
    return record >= 0 && state->userSet->Contains(record);
}

void VFormListContext::RefreshHighlightCache(int32_t first, int32_t count)
{
    fCacheValid = false;
    fHighlightCache.clear();
    const TableState* state = GetTableState(TableNumber());
    if (fHighlightMode != kHighlightSet || state == nullptr || !state->userSet || state->userSet->Count() == 0)
        return;
    fCacheFirst = first;
    fHighlightCache.resize(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        fHighlightCache[size_t(i)] = SetHoldsRow(first + i);
    fCacheValid = true;
}

bool VFormListContext::IsRowMarked(int32_t row) const
{
    if (row < 0)
        row = fDrawRow;
    if (row < 0)
        return true;
    switch (fHighlightMode) {
    case kHighlightEditedRow:
        return fCells.IsEditing() && row == fCells.Row();
    case kHighlightCurrentRow:
        return row == fCurrentRow;
    case kHighlightSet:
        break;
    default:
        return false;
    }
    const TableState* state = GetTableState(TableNumber());
    // A list whose table has no highlighted records shows its current row
    // as the one: a click highlights the row's record alone, so that the
    // two agree from the first click on.
    if (state == nullptr || !state->userSet || state->userSet->Count() == 0)
        return row == fCurrentRow;
    if (fCacheValid && fHighlightPass) {
        const int32_t at = row - fCacheFirst;
        return at >= 0 && at < int32_t(fHighlightCache.size()) && fHighlightCache[size_t(at)];
    }
    return SetHoldsRow(row);
}

bool VFormListContext::InRowBand(const FormObject* entry) const
{
    return RectInRowArea(entry->bounds, /*partly=*/false);
}

bool VFormListContext::ShowsOnRow(const FormObject& entry, int32_t row) const
{
    const uint8_t rows = entry.rowVisibility;
    if ((rows != kRowVisibilityMarked && rows != kRowVisibilityUnmarked) || !InRowBand(&entry))
        return true;
    return IsRowMarked(row) == (rows == kRowVisibilityMarked);
}

void VFormListContext::DrawClass(VPainter& painter, const Rect& area, uint32_t classes, bool pastEnd)
{
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(area.left, area.top, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top),
        /*intersect=*/true);
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || object->IsHidden() || (object->StateFlags() & classes) == 0)
            continue;
        if (pastEnd
            && (o->kind == FormObjectKind::kField || o->kind == FormObjectKind::kListGrid
                || o->kind == FormObjectKind::kSubform))
            continue;
        const Rect bounds = IntersectRects(object->GetBounds(), area);
        if (!TbEmptyRect(bounds) || o->kind == FormObjectKind::kLine)
            object->DrawObject(painter, 1);
    }
}

void VFormListContext::DrawRows(VPainter& painter, const Rect& area)
{
    const int16_t table = TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr || TbEmptyRect(area))
        return;
    const int32_t count = RecordCount();
    const int32_t first = fTopRow;
    // The rows in view, one cut by the bottom edge included; those past
    // the last record are drawn empty.
    const int32_t end = fTopRow + PageRows() + 1;
    const int32_t last = std::min(count, end);
    ClassifyObjects();
    // What lies over the whole rows area, under the rows.
    const int32_t keptRow = fDrawRow;
    fDrawRow = -1;
    DrawClass(painter, area, kDrawOverRows, false);
    // The highlight set is read once for the rows of the pass; while a row
    // is typed into, the last pass's state holds.
    if (!fCells.IsEditing() || !fCacheValid)
        RefreshHighlightCache(first, std::max(0, last - first));
    fHighlightPass = true;
    const auto highlighted = [&](int32_t row) { return IsRowMarked(row); };
    // While a row is typed into, rows drawn before show what they showed
    // then: the pass loads no record (the typing's keys cost no request).
    bool fromCache = fCells.IsEditing();
    for (int32_t row = first; row < last && fromCache; ++row)
        if (!TbEmptyRect(IntersectRects(RowRect(row), area)) && fCachedRows.count(row) == 0)
            fromCache = false;
    fDrawingRows = true;
    if (first < last && fromCache) {
        fRowsFromCache = true;
        for (int32_t row = first; row < last; ++row) {
            const Rect rowRect = IntersectRects(RowRect(row), area);
            if (TbEmptyRect(rowRect))
                continue;
            fDrawRow = row;
            DrawRow(painter, rowRect, row, highlighted(row));
            fDrawRow = -1;
        }
        fRowsFromCache = false;
    } else if (first < last) {
        // The values kept are this pass's.
        fCachedRows.clear();
        for (FormObject* o = CurrentChain(); o != nullptr; o = o->next)
            if (VFormObject* object = ObjectOf(o))
                object->EmptyRowCache();
        const std::unique_ptr<VDrawListFormIterator> rows = NewDrawIterator(first, last - first, !fEventErrorLatch);
        for (int32_t row = first; row < last; ++row) {
            const Rect rowRect = IntersectRects(RowRect(row), area);
            if (TbEmptyRect(rowRect))
                continue;
            fDrawRow = row;
            if (rows->BeginRow(row)) {
                DrawRow(painter, rowRect, row, highlighted(row));
                rows->EndRow(row);
                fCachedRows.insert(row);
            }
            fDrawRow = -1;
        }
    }
    fDrawingRows = false;
    for (int32_t row = std::max(first, count); row < end; ++row) {
        const Rect rowRect = IntersectRects(RowRect(row), area);
        if (TbEmptyRect(rowRect))
            continue;
        fDrawRow = row;
        DrawClass(painter, rowRect, kDrawPastEndRows, true);
    }
    fDrawRow = keptRow;
    // The highlighted rows show inverted; in highlight style 1 their
    // objects showed it.
    if (fHighlightStyle == kFormHighlightInvert)
        for (int32_t row = first; row < last; ++row)
            if (IsRowMarked(row))
                InvertListRow(painter, row, area);
    fHighlightPass = false;
}

void VFormListContext::DrawRow(VPainter& painter, const Rect& rowRect, int32_t row, bool highlighted)
{
    fDrawingHighlighted = highlighted && fHighlightStyle == kFormHighlightObjects
        && !(fCells.IsEditing() && row == fCells.Row());
    DrawClass(painter, rowRect, highlighted ? kDrawHighlightedRows : kDrawPlainRows, false);
    fDrawingHighlighted = false;
}

bool VFormListContext::DrawsHighlightedRow(int16_t* header, int16_t* detail, bool* active) const
{
    if (!fDrawingHighlighted)
        return false;
    *header = fHeader;
    *detail = fDetail;
    *active = IsActive();
    return true;
}

std::unique_ptr<VDrawListFormIterator> VFormListContext::NewDrawIterator(int32_t first, int32_t count,
    bool runEvents)
{
    auto rows = std::make_unique<VDrawListFormIterator_Table>(*this, first, count, runEvents);
    if (rows->Prefetched())
        ++fPrefetchedPasses;
    return rows;
}

// --- the drawing passes over rows ---

VDrawListFormIterator::VDrawListFormIterator(VFormContext& context, int32_t first, int32_t count, bool runEvents)
    : fContext(context), fFirst(first), fCount(count), fRunEvents(runEvents)
{
}

bool VDrawListFormIterator::BeginRow(int32_t row)
{
    if (row < fFirst || row >= fFirst + fCount || !LoadRow(row))
        return false;
    if (fRunEvents)
        RunRowEvents();
    return true;
}

void VDrawListFormIterator::EndRow(int32_t row)
{
    if (row >= fFirst && row < fFirst + fCount)
        UnloadRow(row);
}

VDrawListFormIterator_Table::VDrawListFormIterator_Table(VFormListContext& list, int32_t first, int32_t count,
    bool runEvents)
    : VDrawListFormIterator(list, first, count, runEvents)
    , fList(list)
    , fPass(list.FormId(), list.TableNumber())
    , fPrefetched(fPass.Fetch(first, count))
    , fKept(list.TableNumber())
{
}

void VDrawListFormIterator_Table::RunRowEvents()
{
    fList.RunDisplayEvent(kFormEventDisplayDetail, VFormListContext::Band::kRow);
}

bool VDrawListFormIterator_Table::LoadRow(int32_t row)
{
    return LoadRowRecord(fList.TableNumber(), row);
}

void VDrawListFormIterator_Table::UnloadRow(int32_t)
{
    // The next row's load replaces the record; the last one goes when the
    // pass ends.
}

void VFormListContext::DrawArea(const Rect* rect)
{
    if (FindFrame() == nullptr)
        return;
    // The rows follow the selection as it is now.
    (void)SyncWithSelection();
    VFormContext::DrawArea(rect);
}

void VFormListContext::DrawAreaContent(VPainter& painter, const Rect& area)
{
    const Rect rows = RowsRect();
    const Rect content = GetContentRect(false);
    const Rect header = IntersectRects(area, Rect{content.top, content.left, rows.top, content.right});
    // While a row is typed into, the header shows as it is: its event would
    // run methods over the record being typed into.
    const bool editing = IsEditingElsewhere() || fCells.IsEditing();
    // The marks of the table's current record are left as they are: a
    // record changed in an input form opened from the list keeps them for
    // its save.
    if (!editing && !TbEmptyRect(header))
        RunDisplayEvent(kFormEventHeader, Band::kHeader);
    DrawBand(painter, header, Band::kHeader);
    DrawRows(painter, IntersectRects(area, rows));
    DrawBand(painter, IntersectRects(area, Rect{rows.bottom, content.left, content.bottom, content.right}),
        Band::kFooter);
}

// --- rows typed into in place ---

FormObject* VFormListContext::CellAt(Point point, int32_t row)
{
    if (!fEnterableInList || row < 0 || row >= RecordCount())
        return nullptr;
    const int32_t kept = fDrawRow;
    fDrawRow = row;
    FormObject* found = nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr && found == nullptr; o = o->next) {
        if (!IsRowCellEnterable(o, 1, row))
            continue;
        if (const VFormObject* object = ObjectOf(o); object != nullptr && TbPtInRect(point, object->GetLocalRect()))
            found = o;
    }
    fDrawRow = kept;
    return found;
}

VFormObject* VFormListContext::RowObjectAt(Point point, int32_t row)
{
    if (row < 0)
        return nullptr;
    const int32_t kept = fDrawRow;
    fDrawRow = row;
    VFormObject* found = nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        if ((o->kind != FormObjectKind::kField && o->kind != FormObjectKind::kActive
                && o->kind != FormObjectKind::kListGrid)
            || BandOf(o) != Band::kRow)
            continue;
        if (VFormObject* object = ObjectOf(o);
            object != nullptr && object->IsShown() && TbPtInRect(point, object->GetLocalRect()))
            found = object;
    }
    fDrawRow = kept;
    return found;
}

Rect VFormListContext::RowObjectRect(const VFormObject& object, int32_t row)
{
    const int32_t kept = fDrawRow;
    fDrawRow = row;
    const Rect rect = object.GetLocalRect();
    fDrawRow = kept;
    return rect;
}

void VFormListContext::RunRowDrop(VFormObject& object, int32_t row)
{
    const int16_t table = TableNumber();
    if (row < 0 || row >= RecordCount())
        return;
    SelectRow(row);
    if (!LoadRowRecord(table, row))
        return;
    const int32_t kept = fDrawRow;
    fDrawRow = row;
    LastLanguageError = 0;
    // A notice: what the method answers is read from LastLanguageError.
    (void)object.RunObjectScript(kFormEventDrop);
    if (LastLanguageError == 0 && FormEventEnabled(FormRecord(), this, kFormEventDrop, nullptr))
        RunFormMethod(kFormEventDrop, -1, 0);
    LastLanguageError = 0;
    fDrawRow = kept;
    UnloadCurrentRecord(table);
    InvalRect(RowRect(row));
}

bool VFormListContext::IsRowCellEnterable(FormObject* entry, int32_t mode, int32_t row) const
{
    if (entry->kind != FormObjectKind::kField || BandOf(entry) != Band::kRow)
        return false;
    const VFormObject* object = ObjectOf(entry);
    return object != nullptr && object->IsRowCellEnterable(mode, row);
}

FormObject* VFormListContext::NextRowCell(FormObject* cell, bool backwards, int32_t row) const
{
    FormObject* previous = nullptr;
    bool passed = cell == nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        if (!IsRowCellEnterable(o, 2, row))
            continue;
        if (o == cell) {
            if (backwards)
                return previous;
            passed = true;
            continue;
        }
        if (passed && !backwards)
            return o;
        previous = o;
    }
    return backwards && cell == nullptr ? previous : nullptr;
}

bool VFormListContext::EditRow(int32_t row)
{
    FormObject* first = NextRowCell(nullptr, false, row);
    return first != nullptr && fCells.Start(row, first);
}

bool VFormListContext::BelongsToListTable(const VFormObjectRef& reference) const
{
    int16_t field = 0;
    int16_t table = 0;
    reference.GetFieldNumbers(&field, &table);
    return reference.IsField() && !reference.HasName() && table == TableNumber();
}

bool VFormListContext::IsInFilterArea(const FormObject* entry, int32_t filter) const
{
    return ((filter & kFilterHeader) != 0 && IsInHeaderArea(entry)) || ((filter & kFilterRows) != 0 && IsInRowArea(entry))
        || ((filter & kFilterFooter) != 0 && IsInFooterArea(entry))
        || ((filter & kFilterBreak) != 0 && RectInBreakArea(entry->bounds, (filter & kFilterPartly) != 0));
}

bool VFormListContext::EditRowAt(int32_t line)
{
    const int32_t row = line >= 1 ? line - 1 : std::max(0, fCurrentRow);
    return row < RecordCount() && EditRow(row);
}

std::string VFormListContext::RowCellText(FormObject* cell, int32_t row)
{
    return RecordRowCellText(*this, cell, row);
}

void VFormListContext::ShowCellRow(int32_t row)
{
    SelectRow(row);
}

void AnnounceListRecordChanged(VFormContext& list)
{
    // A notice: what the methods answer stops nothing here.
    LastLanguageError = 0;
    list.BroadcastEvent(kFormEventListRecordChanged, false);
    LastLanguageError = 0;
}

void AnnounceRecordRowEntered(VFormContext& list, int32_t row)
{
    const int16_t table = list.TableNumber();
    if (GetTableState(table) == nullptr || IsTableInEntry(table))
        return;
    const KeptCurrentRecord kept(table);
    if (LoadRowRecord(table, row))
        AnnounceListRecordChanged(list);
}

void VFormListContext::RowEntered(int32_t row)
{
    AnnounceRecordRowEntered(*this, row);
}

void VFormListContext::CellsChanged()
{
    if (fCurrentRow >= 0)
        InvalRect(RowRect(fCurrentRow));
}

void VFormListContext::CellChanged(FormObject* cell)
{
    VFormObject* object = ObjectOf(cell);
    if (object == nullptr)
        return;
    // Notices: what the methods answer stops nothing here.
    LastLanguageError = 0;
    // A notice: what the method answers is read from LastLanguageError.
    (void)object->RunObjectScript(kFormEventDataChange);
    if (LastLanguageError == 0 && FormEventEnabled(FormRecord(), this, kFormEventDataChange, nullptr))
        RunFormMethod(kFormEventDataChange, -1, 0);
    LastLanguageError = 0;
}

CellStore VFormListContext::StoreRowCell(FormObject* cell, int32_t row, const std::string& text)
{
    const int16_t table = TableNumber();
    const int32_t record = GetSelectedRecordNumber(row, table);
    if (record < 0)
        return CellStore::kFailed;
    StartRowsTransaction(table);
    const CellStore stored = StoreRecordRowCell(*this, cell, record, text, [&] { CellChanged(cell); });
    // The row shows what the server keeps, read again from its record.
    fCachedRows.erase(row);
    InvalRect(RowRect(row));
    return stored;
}

bool VFormListContext::AddRecordInList()
{
    if (!fEnterableInList || !fCells.End(true))
        return false;
    const int16_t table = TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return false;
    StartRowsTransaction(table);
    const int32_t record = AddRecordRow(*this, {});
    if (record < 0)
        return false;
    // The saved record becomes the selection's last row.
    const int32_t last = std::max<int32_t>(0, state->selectionSize);
    TruncateSelection(table, last + 1);
    SetSelectedRecordNumber(last, table, record);
    SyncSelectionStates(table);
    (void)SyncWithSelection();   // the rows follow; nothing else depends on it
    SelectRow(last);
    // A row that takes no typing stays current.
    (void)EditRow(last);
    return true;
}

bool VFormListContext::PrepareForAction(int32_t code)
{
    if (code == 1)
        (void)fCells.End(true);   // a refusal keeps the typing, which IsEditingRow tells
    return true;
}

void VFormListContext::ValidatePendingEdit()
{
    (void)fCells.End(true);   // a refusal keeps the typing, which IsEditingRow tells
}

VFrameTextEdit* VFormListContext::EditBoxOf(const VFormObject* object) const
{
    return fCells.EditorFor(object, fDrawRow >= 0 ? fDrawRow : fCurrentRow);
}

// --- the list form's input context ---

saisierec_list::saisierec_list(int16_t table, bool modificationAllowed)
    : VFormContext(table, /*list=*/true), VFormListContext(table),
      saisierec(table, /*newRecord=*/false, modificationAllowed)
{
}

saisierec_list::~saisierec_list() = default;

VFrameTextEdit* saisierec_list::EditBoxOf(const VFormObject* object) const
{
    if (VFrameTextEdit* box = VFormListContext::EditBoxOf(object))
        return box;
    return saisierec::EditBoxOf(object);
}

bool saisierec_list::LoadRowForInput(int32_t row, bool modifiable)
{
    return LoadRowForInput(row, modifiable, nullptr);
}

bool saisierec_list::LoadRowForInput(int32_t row, bool modifiable, bool* busy)
{
    if (busy != nullptr)
        *busy = false;
    const int16_t table = TableNumber() > 0 ? TableNumber() : int16_t(1);
    TableState* state = GetTableState(table);
    const int32_t record = state != nullptr ? GetSelectedRecordNumber(row, table) : -1;
    if (record < 0)
        return false;
    // Loads the record for the entry: with its lock when it may be
    // modified. A busy record is current (read-only) though its load
    // answers false.
    const auto load = [&] {
        UnloadCurrentRecord(table);
        const uint8_t noLock = state->tableReadOnly;
        if (!(modifiable && ModificationAllowed()))
            state->tableReadOnly = 1;
        const DatabaseProcess& process = CurrentDatabaseProcess();
        (void)LoadCurrentRecord(record, table, process.allManyToOne, process.allOneToMany);   // checked below
        state->tableReadOnly = noLock;
        return state->loaded != 0 && state->recordNumber == record;
    };
    if (!load())
        return false;
    state->selectionPosition = row;
    // A notice: the list's form hears that a record opens for entry.
    (void)Executor().ExecuteFormEvent(kFormEventOpenDetail, 0, nullptr, nullptr, false);
    // The form's method may have moved the table's current record: the
    // row's is loaded once more.
    if (state->loaded == 0 || state->recordNumber != record) {
        if (!load())
            return false;
        state->selectionPosition = row;
    }
    if (busy != nullptr)
        *busy = state->recordBusy != 0;
    return true;
}

bool saisierec_list::NewRecordForInput()
{
    const int16_t table = TableNumber() > 0 ? TableNumber() : int16_t(1);
    if (GetTableState(table) == nullptr)
        return false;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    // A failed first creation is tried once more. The new record's buffer
    // takes no created-here mark: the entry it opens saves a new record
    // whatever its marks say, and drops it on a cancel, so no one reads it.
    if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany)
        && !LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
        return false;
    // A notice: the list's form hears that a record opens for entry.
    (void)Executor().ExecuteFormEvent(kFormEventOpenDetail, 0, nullptr, nullptr, false);
    const TableState* state = GetTableState(table);
    return state != nullptr && state->loaded != 0 && state->recordNumber == kNewRecord;
}
