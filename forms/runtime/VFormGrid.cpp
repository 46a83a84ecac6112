// The list box object: the commands' operations on its grid view, the
// items a reference designates and the operations kept for the next
// display update.
#include "forms/runtime/VFormGrid.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/GridVariableBinding.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/grid/GridView.h"

#include "structure/FormObjects.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VScrollBar.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VStr.h"
#include "framework/util/BitFields.h"

#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <cstring>

namespace form_grid {

// The widths a column takes from a method.
constexpr int32_t kLargestWidth = 32000;
// The largest row height.
constexpr int32_t kLargestRowHeight = 32000;

// Stands in until a delegate is set, so sRows always points at an object and ChangeRows calls
// through it without a null check.
NullGridRowArrayDelegate sNullRows;
GridRowArrayDelegate* sRows = &sNullRows;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kRowsSlotListed = (RegisterDelegateSlot("GridRowArrayDelegate",
    [](const void*) { return sRows != &sNullRows; }, nullptr), true);

// Shows the row whole in the list box (of the given height).
void ScrollRowIntoView(VGridView& grid, int32_t row, int32_t height)
{
    // A box too low for one row still counts as showing one. With a count of 0, the row already at
    // the top would pass the second test and be scrolled by 1.
    const int32_t visible = std::max(1, grid.VisibleRowCount(height));
    // Scrolls by the least that shows the row. With first row 10 and 5 visible, rows 10 to 14 stay
    // put, row 7 scrolls by -3 to become the first, and row 17 scrolls by 17 - 14 = 3 to become
    // the last.
    if (row < grid.firstVisibleRow)
        grid.ScrollRows(row - grid.firstVisibleRow, height);
    else if (row >= grid.firstVisibleRow + visible)
        grid.ScrollRows(row - (grid.firstVisibleRow + visible - 1), height);
}

// Every array of the list box, each once.
std::vector<GridVariableName> RowArrays(const VGridView& grid)
{
    std::vector<GridVariableName> arrays;
    auto add = [&](const VGridVarData* data) {
        // Missing data and unbound variables are left out, so callers get names they can hand
        // straight to the row delegate.
        if (data == nullptr || !data->Variable().IsBound())
            return;
        // Two arrays are the same only when both scope and name agree. One array used by two
        // columns is listed once, otherwise ChangeRows would insert or delete its element twice.
        for (const GridVariableName& known : arrays)
            if (known.scope == data->Variable().scope && known.name == data->Variable().name)
                return;
        arrays.push_back(data->Variable());
    };
    for (int32_t n = 1; n <= grid.GetColumnCount(); ++n)
        add(grid.GetColumn(n)->VarData());
    add(grid.SelectionArray());
    for (int32_t kind = 0; kind < 3; ++kind)
        add(grid.RowArray(kind));
    return arrays;
}

// A grid's name as the references' names (Mac Roman, at most 31).
void PNameOf(const std::u16string& name, unsigned char out[32])
{
    unsigned char p[256] = {};
    // The process scope is passed whatever the variable's real scope is. NameOrVariableMatches
    // compares the scopes itself before it converts a variable's name.
    GridVariablePName(GridVariableName{kGridScopeProcess, name}, p);
    // The first byte is the length. It is cut before the copy so that the length byte and at most
    // 31 characters fit the 32 bytes of out; a 40-character name keeps its first 31.
    p[0] = std::min<uint8_t>(p[0], 31);
    std::copy(p, p + p[0] + 1, out);
}

// Whether a column's or header's name or variable is the reference's.
bool NameOrVariableMatches(const VFormObjectRef& reference, const std::u16string& name,
    const GridVariableName& variable)
{
    // A reference with a name is decided by the name alone; the variable is not tried when the
    // names differ.
    if (reference.HasName()) {
        unsigned char wanted[32];
        reference.GetName(wanted);
        unsigned char own[32];
        PNameOf(name, own);
        // An item without a name matches no reference, whatever the comparison would answer for an
        // empty string.
        return own[0] != 0 && CompareNameOrRef(own, wanted) == 0;
    }
    if (!reference.IsVariable() || !variable.IsBound())
        return false;
    // The scope is compared first. A reference keeps only whether its
    // variable is interprocess (2) or not (1): a local array and a process
    // array of the same name both answer a reference of scope 1.
    const bool wantedInterprocess = reference.GetVariableScope() == kGridScopeInterprocess;
    if (wantedInterprocess != (variable.scope == kGridScopeInterprocess))
        return false;
    unsigned char wanted[32];
    reference.GetVariableName(wanted);
    unsigned char own[32];
    PNameOf(variable.name, own);
    return own[0] != 0 && CompareNameOrRef(own, wanted) == 0;
}

} // namespace form_grid

using namespace form_grid;

// Only the address is kept, so the delegate must stay alive until another is set or
// ResetGridRowArrayDelegate is called.
void SetGridRowArrayDelegate(GridRowArrayDelegate& delegate)
{
    sRows = &delegate;
}

void ResetGridRowArrayDelegate()
{
    sRows = &sNullRows;
}

// --- the operations kept for the display update ---

int32_t VGridAsyncOperation::Pop()
{
    // An empty stack answers 0 instead of failing, so an operation reads a missing argument as 0.
    if (fStack.empty())
        return 0;
    const int32_t value = fStack.back();
    fStack.pop_back();
    return value;
}

// The arguments go on a stack: position first, then force. Run must pop them in the opposite
// order, and any new argument has to be added in both places.
VGridAsyncOpScrollList::VGridAsyncOpScrollList(int32_t position, bool force)
{
    Push(position);
    Push(force ? 1 : 0);
}

// Answers whether the first visible row really moved, which UpdateDisplay uses to decide on a
// redraw. Both arguments are popped before the first return, so an operation can run only once
// with its values.
bool VGridAsyncOpScrollList::Run(VGridView& view, int32_t height)
{
    const bool force = Pop() != 0;
    int32_t row = Pop();
    const int32_t rows = view.GetRowCount();
    if (rows < 1)
        return false;
    // A position below 1 means the current row: the clicked row if there is one, otherwise the
    // anchor row, otherwise row 1. With no click and an anchor of 12, row 12 is used.
    if (row < 1)
        row = view.clickedRow >= 1 ? view.clickedRow : std::max(1, view.anchorRow);
    // Limited after the fallback, because the clicked or anchor row may lie past the end once the
    // arrays have shrunk.
    row = std::min(row, rows);
    const int32_t before = view.firstVisibleRow;
    // With force the scroll is asked to bring the row to the top even if it is already visible;
    // without it a visible row causes no scroll.
    if (force)
        view.ScrollRows(row - view.firstVisibleRow, height);
    else
        ScrollRowIntoView(view, row, height);
    return view.firstVisibleRow != before;
}

// --- the items a reference designates ---

VGridItemIterator::VGridItemIterator(VFormGrid& grid, const VFormObjectRef& reference, bool self, bool columns,
    bool headers)
    : fGrid(grid), fReference(reference), fSelf(self), fColumns(columns), fHeaders(headers)
{
}

// Gives one match per call: the list box itself if asked for, then the matching columns, then the
// matching headers. fProgress holds the last number tried and is shared by the column and header
// passes, so it has to return to 0 between them.
bool VGridItemIterator::Next(int32_t* kind, int32_t* index)
{
    if (fSelf) {
        // Cleared before the test, so the list box is tried once. If it doesn't match, the same
        // call goes on to the columns and headers.
        fSelf = false;
        if (fGrid.MatchesReference(fReference)) {
            *kind = kSelf;
            *index = 0;
            return true;
        }
    }
    VGridView* view = fGrid.View();
    // Read again at each call, so the passes follow the column count as it is now.
    const int32_t count = view != nullptr ? view->GetColumnCount() : 0;
    for (const int32_t itemKind : {int32_t(kColumn), int32_t(kHeader)}) {
        bool& active = itemKind == kColumn ? fColumns : fHeaders;
        if (!active)
            continue;
        while (fProgress < count) {
            const int32_t n = ++fProgress;
            if (fGrid.ItemMatches(fReference, itemKind, n)) {
                *kind = itemKind;
                *index = n;
                // A match on the last column ends the pass at once. With 3 columns and a match at
                // 3, the column pass closes here and the next call starts with header 1.
                if (fProgress >= count) {
                    active = false;
                    fProgress = 0;
                }
                return true;
            }
        }
        active = false;
        fProgress = 0;
    }
    return false;
}

// For the two header events the method sees the header's variable, otherwise the column's.
// SetEvent must therefore be called before the method runs, as FireGridEvent does.
const GridVariableName& VGridColumnScriptRef::GetVariableRef() const
{
    if (fEvent == kGridEventHeaderSorted || fEvent == kGridEventHeaderClick)
        return fHeader;
    return VSubObjectScriptRef::GetVariableRef();
}

// --- the list box object ---

VFormGrid::VFormGrid(VFormContext* context, FormObject* description, int32_t page)
    : VFormFrame(context, description, page)
{
}

// The sub-object list holds plain pointers into fColumnRefs, so it is emptied before the members
// that own them are destroyed.
VFormGrid::~VFormGrid()
{
    ClearSubObjectRefs();
}

// Brings the script references in line with the present columns: unchanged ones are moved over,
// new ones are made, and idle ones that match no column are dropped. The base class's list of
// sub-objects is then filled again from the result.
void VFormGrid::SyncColumnScriptRefs()
{
    VGridView* view = View();
    std::vector<std::unique_ptr<VGridColumnScriptRef>> kept;
    const int32_t count = view != nullptr ? view->GetColumnCount() : 0;
    for (int32_t n = 1; n <= count; ++n) {
        const VGridColumn* column = view->GetColumn(n);
        // A column without a method gets no reference.
        if (column == nullptr || column->method == 0)
            continue;
        const VGridVarData* data = column->VarData();
        const GridVariableName variable = data != nullptr ? data->Variable() : GridVariableName{};
        const GridVariableName header = column->Header().Variable();
        uint32_t words[2] = {};
        // Packs the eight event bytes into two words, the first byte highest: bytes 0, 0, 1, 2
        // give 0x0102.
        for (size_t w = 0; w < 2; ++w)
            for (size_t b = 0; b < 4; ++b)
                words[w] = (words[w] << 8) | column->eventSet[w * 4 + b];
        // The reference made before for the same column, method and events
        // is kept.
        const uint64_t events = uint64_t(words[0]) | (uint64_t(words[1]) << 32);
        // Entries already moved to kept are null here, hence the null test. The base class's
        // GetVariableRef is named explicitly because the override could answer the header's
        // variable, depending on the last event set.
        auto same = std::find_if(fColumnRefs.begin(), fColumnRefs.end(), [&](const auto& reference) {
            return reference != nullptr && reference->Number() == n && reference->MethodId() == column->method
                && reference->Events() == events && reference->VSubObjectScriptRef::GetVariableRef().scope == variable.scope
                && reference->VSubObjectScriptRef::GetVariableRef().name == variable.name
                && reference->HeaderVariable().scope == header.scope && reference->HeaderVariable().name == header.name
                && reference->Name() == column->name;
        });
        // A reference whose method is running is not reused here. The column gets a fresh one, and
        // the running one is carried over by the loop below.
        if (same != fColumnRefs.end() && (*same)->Nesting() == 0) {
            kept.push_back(std::move(*same));
            continue;
        }
        kept.push_back(std::make_unique<VGridColumnScriptRef>(column->name, int16_t(n), column->method, words[0],
            words[1], variable, header));
    }
    // A reference whose method still runs stays until the run ends.
    for (auto& reference : fColumnRefs)
        if (reference != nullptr && reference->Nesting() != 0)
            kept.push_back(std::move(reference));
    fColumnRefs = std::move(kept);
    // The list is rebuilt from the idle references only, so a reference kept just until its run
    // ends is not offered for new events.
    ClearSubObjectRefs();
    for (const auto& reference : fColumnRefs)
        if (reference->Nesting() == 0)
            AddSubObjectRef(reference.get());
}

// Sends one grid event through the owner's event path and returns its result. The script
// references, the script context and the sender are all set up before FireOwnerEvent, since the
// methods it runs may read them.
int32_t VFormGrid::FireGridEvent(FormEventExecutor& executor, uint8_t code, int32_t column)
{
    SyncColumnScriptRefs();
    GridVariableName variable;
    // A column number out of range, such as 0 for an event of the whole list box, leaves the
    // variable unbound.
    if (VGridView* view = View(); view != nullptr && view->IsColumnNumber(column))
        if (const VGridVarData* data = view->GetColumn(column)->VarData())
            variable = data->Variable();
    // The code tells GetVariableRef whether to answer the column's or the header's variable.
    // Running references are skipped so that a nested event doesn't change what the outer method
    // sees.
    for (const auto& reference : fColumnRefs)
        if (reference != nullptr && reference->Nesting() == 0)
            reference->SetEvent(code);
    SetScriptContext(std::make_unique<VFrameScriptContext>(code, variable,
        column > 0 ? kScriptContextOne : kScriptContextNone, int16_t(column)));
    // The former sender is put back afterwards, so an event fired from within another event's
    // method leaves the outer one with its own executor.
    FormEventExecutor* saved = Sender();
    SetEventSender(&executor);
    const int32_t result = FireOwnerEvent();
    SetEventSender(saved);
    return result;
}

// Answers null for a null object and for an object of another class.
VFormGrid* FormGridOf(VFormObject* object)
{
    return dynamic_cast<VFormGrid*>(object);
}

void VFormGrid::GetExitKeys(uint8_t set[32]) const
{
    // The base class fills the set first; codes 9 and 13 are then taken out while a cell is being
    // edited. In the other order the base class could put them back.
    VFormObject::GetExitKeys(set);
    if (const VGridView* grid = ReadListBoxGrid(); grid != nullptr && grid->IsEditing()) {
        BitFieldClear(set, 9, kBitField256Size);
        BitFieldClear(set, 13, kBitField256Size);
    }
}

// The operations below reach the grid through here, so they work on a view that has been placed.
// The call can itself lay out the columns again, and its result can be null, which each caller has
// to test.
VGridView* VFormGrid::View()
{
    VGridView* grid = ListBoxGrid();
    if (grid == nullptr)
        return nullptr;
    if (PlaceView(*grid))
        grid->ColumnsChanged(grid->GetWidth());
    return grid;
}

// Tells whether the reference designates column number index, or that column's header, by name or
// by variable. A number out of range answers false, so callers need not check it first.
bool VFormGrid::ItemMatches(const VFormObjectRef& reference, int32_t kind, int32_t index)
{
    VGridView* view = View();
    if (view == nullptr || !view->IsColumnNumber(index))
        return false;
    const VGridColumn& column = *view->GetColumn(index);
    if (kind == VGridItemIterator::kColumn) {
        // A column without data is compared with an unbound variable, so only its name can match.
        const VGridVarData* data = column.VarData();
        return NameOrVariableMatches(reference, column.name, data != nullptr ? data->Variable() : GridVariableName{});
    }
    if (kind == VGridItemIterator::kHeader)
        return NameOrVariableMatches(reference, column.Header().name, column.Header().Variable());
    return false;
}

// Looks at columns and headers only: a reference that matches just the list box itself answers
// false.
bool VFormGrid::DesignatesAnyItem(const VFormObjectRef& reference)
{
    VGridItemIterator items(*this, reference, false, true, true);
    int32_t kind = 0;
    int32_t index = 0;
    return items.Next(&kind, &index);
}

int32_t VFormGrid::GetRowCount()
{
    VGridView* grid = View();
    return grid != nullptr ? grid->GetRowCount() : 0;
}

int32_t VFormGrid::GetColumnCount()
{
    VGridView* grid = View();
    return grid != nullptr ? grid->GetColumnCount() : 0;
}

bool VFormGrid::SetRowHeight(int32_t height)
{
    VGridView* grid = View();
    if (grid == nullptr || height < 1)
        return false;
    // Limited before the cast to 16 bits: 40000 becomes 32000, where the cast alone would give
    // -25536.
    grid->defaultRowHeight = int16_t(std::min(height, kLargestRowHeight));
    Invalidate(/*force=*/true);
    return true;
}

int32_t VFormGrid::GetRowHeight()
{
    VGridView* grid = View();
    return grid != nullptr ? grid->RowHeight() : 0;
}

// Selects a row, moves the anchor and scrolls the row into view. A row below 1 still passes
// through to the grid and answers true, but neither the anchor nor the scroll position changes.
bool VFormGrid::SelectRows(int32_t row, int32_t mode)
{
    VGridView* grid = View();
    // A row past the last selects nothing (and keeps the selection).
    if (grid == nullptr || row > GetRowCount())
        return false;
    mode = std::clamp(mode, 0, 2);
    // A row out of range selects nothing.
    (void)grid->SelectRows(row, 1, mode);
    // Mode 2 leaves the anchor where it was. VGridAsyncOpScrollList falls back on this anchor when
    // no row has been clicked.
    if (row >= 1 && mode != 2)
        grid->anchorRow = row;
    if (row >= 1)
        ScrollRowIntoView(*grid, row, grid->GetHeight());
    Invalidate(/*force=*/true);
    return true;
}

void VFormGrid::SetFlags(bool horizontal, bool vertical)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    grid->horizontalLines = horizontal;
    grid->verticalLines = vertical;
    Invalidate(/*force=*/true);
}

void VFormGrid::SetColors(int32_t color, bool horizontal, bool vertical)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    // One colour serves both kinds of line; a kind not asked for keeps the colour it had.
    if (horizontal)
        grid->horizontalLineColor = color;
    if (vertical)
        grid->verticalLineColor = color;
    Invalidate(/*force=*/true);
}

void VFormGrid::Sort(const std::vector<int32_t>& columns, const std::vector<int32_t>& directions)
{
    VGridView* grid = View();
    // An empty list has to stop here, because columns.front() below needs at least one element.
    if (grid == nullptr || columns.empty())
        return;
    grid->SortByColumns(columns, directions, /*withSelection=*/true);
    // Only the first column is remembered as the sort column, and only if it exists; GetProperty
    // reports it for selector 1.
    if (grid->IsColumnNumber(columns.front()))
        grid->sortColumn = columns.front();
    Invalidate(/*force=*/true);
}

void VFormGrid::InsertColumn(int32_t position, const std::u16string& columnName, const std::u16string& headerTitle,
    const GridVariableName& column, const GridVariableName& header)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    // One past the last column is allowed and appends. With 4 columns the range is 1 to 5, so
    // position 9 becomes 5 and position 0 becomes 1.
    position = std::clamp(position, 1, grid->GetColumnCount() + 1);
    const int32_t before = grid->GetColumnCount();
    grid->InsertColumns(position, 1);
    // An unchanged count means that nothing was inserted. Going on would rename whichever column
    // already stands at that position.
    if (grid->GetColumnCount() == before)
        return;
    VGridColumn* inserted = grid->GetColumn(position);
    inserted->SetName(columnName);
    inserted->VarData()->SetVariableName(column.name, column.scope);
    VGridHeader& title = inserted->Header();
    // The header's name and its shown title start out as the same text; SetHeaderTitles later
    // changes the title alone.
    title.SetName(headerTitle);
    title.SetTitle(headerTitle);
    title.SetVariableName(header.name, header.scope);
    // Laid out only after the names and variables are in place, so that the layout works on the
    // finished column.
    grid->ColumnsChanged(grid->GetWidth());
    Invalidate(/*force=*/true);
}

void VFormGrid::DeleteColumns(int32_t position, int32_t count)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    grid->DeleteColumns(position, count);
    grid->ColumnsChanged(grid->GetWidth());
    Invalidate(/*force=*/true);
}

// Inserts or deletes one element in each array behind the list box. The caller's done list
// collects the arrays already handled: passing the same list for several list boxes changes an
// array they share only once.
void VFormGrid::ChangeRows(int32_t row, bool insert, std::vector<GridVariableName>* done)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    // Deleting needs an existing row. An insertion is not limited here, since a row past the end
    // appends.
    if (!insert && (row < 1 || row > GetRowCount()))
        return;
    // Where the new row lands in each row-control array of long integers
    // (past its end: appended), read before the arrays change.
    int32_t inserted[3] = {0, 0, 0};
    // With 10 elements, row 4 gives 4 and row 20 gives 11. When deleting, the entries stay 0 and
    // the last loop writes nothing. If a shared array was already extended to 11 through another
    // list box, this gives 12 for row 20, and the count test in the last loop then leaves the
    // array alone.
    for (int32_t kind = 0; kind < 3 && insert; ++kind)
        if (const VGridVarData* control = grid->RowArray(kind);
            control != nullptr && control->GetArrayKind() == kGridArrayLong)
            inserted[kind] = std::min(row, control->GetElementCount() + 1);
    for (const GridVariableName& variable : RowArrays(*grid)) {
        const bool seen = std::any_of(done->begin(), done->end(), [&](const GridVariableName& known) {
            return known.scope == variable.scope && known.name == variable.name;
        });
        if (seen)
            continue;
        // Recorded before the delegate is called, and its result is ignored, so an array that
        // could not be changed is not tried again with the same list.
        done->push_back(variable);
        // A row out of range changes nothing.
        (void)sRows->ChangeArrayRow(variable, row, insert);
    }
    // A new row has no colour or style of its own: its element in the row
    // colour and style arrays says so (an element of 0 would be black).
    for (int32_t kind = 0; kind < 3; ++kind)
        if (VGridVarData* control = grid->RowArray(kind); inserted[kind] >= 1 && control != nullptr
            && control->GetElementCount() >= inserted[kind])
            (void)control->SetLongElement(inserted[kind], kGridNoRowSetting);   // the element was just made
    Invalidate(/*force=*/true);
}

// Gives the first or the last visible cell. Both results are 0 when there is no grid; the row is
// also 0 when there are no rows.
void VFormGrid::GetCellPosition(bool last, int32_t* column, int32_t* row)
{
    *column = 0;
    *row = 0;
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    const int32_t rows = grid->GetRowCount();
    // The geometry is brought up to date first, because the scroll position and the area width are
    // read from it.
    grid->SyncCellGeometry();
    int32_t sx = 0;
    int32_t sy = 0;
    grid->GetCellArea()->GetScrollPosition(&sx, &sy);
    if (!last) {
        *column = std::max(0, grid->ColumnAtPosition(sx, /*scaled=*/true));
        *row = rows > 0 ? std::clamp(grid->firstVisibleRow, 1, rows) : 0;
        return;
    }
    // The last visible column is the one under the area's rightmost pixel: scrolled by 40 with a
    // width of 300, position 339. When the columns end before that point, the last shown column is
    // taken instead.
    const int32_t areaWidth = grid->GetCellArea()->GetWidth();
    *column = grid->ColumnAtPosition(sx + std::max(0, areaWidth - 1), /*scaled=*/true);
    if (*column <= 0)
        *column = std::max(0, grid->GetLastShownColumn());
    if (rows > 0) {
        // With first row 8, 5 visible and 10 rows, 8 + 5 - 1 = 12 is cut to 10.
        const int32_t visible = std::max(1, grid->VisibleRowCount(grid->GetHeight()));
        *row = std::min(rows, std::clamp(grid->firstVisibleRow, 1, rows) + visible - 1);
    }
}

// Reports the cell last clicked, not a cell at given coordinates. The variable stays unbound when
// the clicked column doesn't exist or has no data.
void VFormGrid::GetCellAt(int32_t* column, int32_t* row, GridVariableName* variable)
{
    *column = 0;
    *row = 0;
    *variable = GridVariableName{};
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    *column = grid->clickedColumn;
    *row = grid->clickedRow;
    const VGridColumn* shown = grid->GetColumn(grid->clickedColumn);
    if (shown != nullptr && shown->VarData() != nullptr)
        *variable = shown->VarData()->Variable();
}

int32_t VFormGrid::GetProperty(int32_t selector)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return 0;
    // The scroller and either bar may be missing; the scroll positions below are then 0.
    const VViewScroller* scroller = grid->GetCellScroller();
    const VScrollBar* horizontal = scroller != nullptr ? scroller->GetHorizontalBar() : nullptr;
    const VScrollBar* vertical = scroller != nullptr ? scroller->GetVerticalBar() : nullptr;
    switch (selector) {
    case 0:
        return grid->sortable ? 1 : 0;
    case 1:
        // A grid that can't be sorted answers 0 even if a sort column is stored.
        return grid->sortable ? grid->sortColumn : 0;
    case 2:
        return grid->horizontalScrollBar ? 1 : 0;
    case 3:
        return horizontal != nullptr ? horizontal->GetValue() : 0;
    case 4:
        return grid->verticalScrollBar ? 1 : 0;
    case 5:
        return vertical != nullptr ? vertical->GetValue() : 0;
    // The left edge of the column one past the last is where the last column ends, hence the total
    // width.
    case 6:
        // The width and the height of all the cells.
        return grid->ColumnLeft(grid->GetColumnCount() + 1);
    case 7:
        return grid->GetRowCount() * grid->RowHeight();
    default:
        return 0;
    }
}

// Only reads from the grid: one entry per column in column order, hidden ones included with
// visible false. The caller's list is emptied first, so without a grid it comes back empty.
void VFormGrid::ExchangeArrays(std::vector<GridColumnArrays>* columns)
{
    columns->clear();
    VGridView* grid = View();
    if (grid == nullptr)
        return;
    for (int32_t n = 1; n <= grid->GetColumnCount(); ++n) {
        const VGridColumn& column = *grid->GetColumn(n);
        GridColumnArrays info;
        info.columnName = column.name;
        info.headerName = column.Header().name;
        if (column.VarData() != nullptr)
            info.column = column.VarData()->Variable();
        info.header = column.Header().Variable();
        info.visible = column.shown;
        columns->push_back(info);
    }
}

int32_t VFormGrid::SetColumnWidth(const VFormObjectRef& reference, int32_t width)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return 0;
    // A reference to the list box itself applies the width to all its columns.
    const bool whole = MatchesReference(reference);
    int32_t changed = 0;
    for (int32_t n = 1; n <= grid->GetColumnCount(); ++n) {
        // A column matched by both its own name and its header's is changed and counted once,
        // since the two tests belong to one pass over the columns.
        if (!whole && !ItemMatches(reference, VGridItemIterator::kColumn, n)
            && !ItemMatches(reference, VGridItemIterator::kHeader, n))
            continue;
        // Done before the first width is written, and not at all when no column matches.
        if (changed == 0)
            grid->RestoreStretchedColumn();
        VGridColumn& column = *grid->GetColumn(n);
        // A maximum of 0 or less means no limit but kLargestWidth. If the minimum exceeds the
        // maximum, the minimum wins: 50 and 30 give the range 50 to 50, as std::clamp needs a
        // lower bound not above the upper one.
        const int32_t least = std::max<int32_t>(column.minWidth, 0);
        const int32_t most = column.maxWidth > 0 ? column.maxWidth : kLargestWidth;
        column.width = int16_t(std::clamp(width, least, std::max(least, most)));
        ++changed;
    }
    if (changed != 0) {
        grid->ColumnsChanged(grid->GetWidth());
        Invalidate(/*force=*/true);
    }
    return changed;
}

// Answers for the first column that matches, or column 1 for the list box itself. When nothing
// matches, the result is false and width is left untouched.
bool VFormGrid::GetColumnWidth(const VFormObjectRef& reference, int32_t* width)
{
    VGridView* grid = View();
    if (grid == nullptr)
        return false;
    const bool whole = MatchesReference(reference);
    for (int32_t n = 1; n <= grid->GetColumnCount(); ++n) {
        if (whole || ItemMatches(reference, VGridItemIterator::kColumn, n)
            || ItemMatches(reference, VGridItemIterator::kHeader, n)) {
            // A hidden column answers 0.
            *width = grid->GetColumn(n)->shown ? grid->StoredWidth(n) : 0;
            return true;
        }
    }
    return false;
}

// --- object properties of the columns and headers ---

namespace {

// The grid's alignments for the language's codes 1 to 4.
constexpr int32_t kGridAlignmentOfCode[] = {kGridAlignDefault, kGridAlignLeft, kGridAlignCenter, kGridAlignRight};

// Calls the action for each column and header the reference designates
// (kind, the view and the item's column); when any changed, the columns
// are laid out again and the list box redrawn. The number of items.
// With self, a reference to the list box itself stands for every column
// and every header.
template <typename Action>
int32_t ForEachItem(VFormGrid& grid, const VFormObjectRef& reference, Action action, bool self = false)
{
    VGridView* view = grid.View();
    if (view == nullptr)
        return 0;
    VGridItemIterator items(grid, reference, self, true, true);
    int32_t kind = 0;
    int32_t index = 0;
    int32_t count = 0;
    while (items.Next(&kind, &index)) {
        // The list box counts as one item however many columns it has, though the action runs
        // twice per column. The iterator then goes on, so an item that matches as well is visited
        // again and counted.
        if (kind == VGridItemIterator::kSelf) {
            for (int32_t n = 1; n <= view->GetColumnCount(); ++n) {
                action(*view, int32_t(VGridItemIterator::kColumn), *view->GetColumn(n));
                action(*view, int32_t(VGridItemIterator::kHeader), *view->GetColumn(n));
            }
            ++count;
            continue;
        }
        action(*view, kind, *view->GetColumn(index));
        ++count;
    }
    // One layout and redraw serve all the items. They follow whenever something matched, even if
    // the action ignored that kind of item.
    if (count != 0) {
        view->ColumnsChanged(view->GetWidth());
        grid.MarkDirty(/*force=*/true);
        grid.Invalidate(/*force=*/true);
    }
    return count;
}

} // namespace

int32_t VFormGrid::SetItemsFont(const VFormObjectRef& reference, const VGridFont& font, int32_t mask)
{
    // Starts from the font in effect, replaces only the parts named in mask and stores the result
    // with all parts set. Storing the given font directly would lose the parts the caller didn't
    // name.
    return ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        VGridFont changed;
        if (kind == VGridItemIterator::kColumn)
            column.GetEffectiveFont(&changed);
        else
            column.Header().GetEffectiveFont(&changed);
        changed.CopyFrom(font, mask);
        if (kind == VGridItemIterator::kColumn)
            column.SetFont(changed, kGridAllParts);
        else
            column.Header().SetFont(changed, kGridAllParts);
    }, /*self=*/true);
}

int32_t VFormGrid::SetItemsColors(const VFormObjectRef& reference, int32_t fore, int32_t back)
{
    VGridFont colour;
    // Only the low 24 bits are kept: 0x01FF8040 becomes 0xFF8040.
    colour.color = fore & 0xFFFFFF;
    const int32_t count = SetItemsFont(reference, colour, kGridFontColor);
    // The background needs a second pass, as it is not part of the font. Only columns take it; a
    // header gets just the text colour. The count returned is the first pass's, so items are not
    // counted twice.
    ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        if (kind == VGridItemIterator::kColumn)
            column.colors = VGridColor(back & 0xFFFFFF, back & 0xFFFFFF);
    }, /*self=*/true);
    return count;
}

// A column is hidden on its own, but a reference to any header shows or hides the header panes of
// the whole view. A reference to the list box itself is not expanded here.
int32_t VFormGrid::SetItemsHidden(const VFormObjectRef& reference, bool hidden)
{
    return ForEachItem(*this, reference, [&](VGridView& view, int32_t kind, VGridColumn& column) {
        if (kind == VGridItemIterator::kColumn)
            column.shown = !hidden;
        else
            view.headerPanesShown = !hidden;
    });
}

// Headers are passed over but still counted, so the result is the number of items designated, not
// of columns changed.
int32_t VFormGrid::SetItemsEnterable(const VFormObjectRef& reference, bool enterable)
{
    return ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        if (kind == VGridItemIterator::kColumn)
            column.enterable = enterable ? 1 : 0;
    }, /*self=*/true);
}

int32_t VFormGrid::SetItemsChoiceList(const VFormObjectRef& reference, int16_t list)
{
    return ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        if (kind == VGridItemIterator::kColumn)
            column.choiceList = list;
    });
}

void VFormGrid::SetScrollBars(int32_t horizontal, int32_t vertical)
{
    VGridView* view = View();
    if (view == nullptr)
        return;
    // 1 shows a bar; 0 (and 2) hide it.
    view->horizontalScrollBar = horizontal == 1;
    view->verticalScrollBar = vertical == 1;
    // Called after both flags are set, so the cell geometry is worked out once for the new pair of
    // bars.
    view->SyncCellGeometry();
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/true);
}

int32_t VFormGrid::SetItemsAlignment(const VFormObjectRef& reference, int32_t code)
{
    // The check keeps code - 1 within the table's four entries: code 3 reads entry 2, the centre
    // alignment. Other codes change nothing and answer 0.
    if (code < 1 || code > 4)
        return 0;
    VGridFont alignment;
    alignment.alignment = kGridAlignmentOfCode[code - 1];
    return SetItemsFont(reference, alignment, kGridFontAlignment);
}

namespace {

// The first column or header the reference designates (kind and column);
// false when none.
bool FirstItem(VFormGrid& grid, const VFormObjectRef& reference, int32_t* kind, VGridColumn** column)
{
    VGridView* view = grid.View();
    if (view == nullptr)
        return false;
    // Columns come before headers, so a name borne by both gives the column. The list box itself
    // is not considered.
    VGridItemIterator items(grid, reference, false, true, true);
    int32_t index = 0;
    if (!items.Next(kind, &index))
        return false;
    *column = view->GetColumn(index);
    return true;
}

} // namespace

bool VFormGrid::GetItemsAlignment(const VFormObjectRef& reference, int32_t* code)
{
    int32_t kind = 0;
    VGridColumn* item = nullptr;
    if (!FirstItem(*this, reference, &kind, &item))
        return false;
    VGridFont font;
    if (kind == VGridItemIterator::kColumn)
        item->GetEffectiveFont(&font);
    else
        item->Header().GetEffectiveFont(&font);
    // The table is searched backwards from the alignment to its code. An alignment not in the
    // table leaves code as the caller set it, though the result is still true.
    for (int32_t n = 0; n < 4; ++n)
        if (kGridAlignmentOfCode[n] == font.alignment)
            *code = n + 1;
    return true;
}

namespace {

// A method's Mac Roman text (at most 255 bytes) as the grid keeps it.
std::u16string MacTextToGrid(const std::string& macText)
{
    // Builds a length byte followed by the text, which is why the text is cut at 255 bytes: a
    // longer length would not fit the byte.
    unsigned char p[256];
    p[0] = uint8_t(std::min<size_t>(macText.size(), 255));
    std::memcpy(p + 1, macText.data(), p[0]);
    VStr<255> text;
    text.FromMacPString(p);
    std::u16string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out.push_back(char16_t(text.GetUniChar(i)));
    return out;
}

// The grid's text as a method reads it (Mac Roman, at most 255 bytes).
std::string GridTextToMac(const std::u16string& gridText)
{
    VStr<255> text;
    for (char16_t unit : gridText)
        text.AppendUniChar(UniChar(unit));
    unsigned char p[256] = {};
    text.ToPString(p, 255, kCharSetMacRoman);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The picture columns' display codes: a method's code to the grid's, and
// back.
uint8_t PictureFormatOfCode(uint8_t code)
{
    // Codes without a case become format 1, which CodeOfPictureFormat gives back as 4. Setting
    // code 3 therefore reads back as 4, while 1, 2, 5, 6 and 7 come back unchanged. The two tables
    // must be changed together.
    switch (code) {
    case 1: return 2;
    case 2: return 5;
    case 5: return 4;
    case 6: return 6;
    case 7: return 3;
    default: return 1;
    }
}

uint8_t CodeOfPictureFormat(uint8_t format)
{
    switch (format) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 7;
    case 4: return 5;
    case 6: return 6;
    default: return 2;
    }
}

} // namespace

int32_t VFormGrid::SetItemsDisplayFormat(const VFormObjectRef& reference, const std::string& macFormat)
{
    const std::u16string text = MacTextToGrid(macFormat);
    // Read as an unsigned byte so that characters above 127 stay positive; an empty format gives
    // 0.
    const uint8_t first = macFormat.empty() ? 0 : uint8_t(macFormat[0]);
    // Counted apart from ForEachItem's own total, which would include headers and columns whose
    // kind of value takes no format.
    int32_t count = 0;
    ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        if (kind != VGridItemIterator::kColumn || column.Data() == nullptr)
            return;
        VGridFormat format;
        int32_t mask = 0;
        switch (column.Data()->GetValueKind()) {
        case 1:
            // "true;false" gives the two texts, anything else a check box's
            // title.
            if (const size_t semicolon = text.find(u';'); semicolon != std::u16string::npos) {
                // The split is at the first semicolon, so the rest belongs to the false text:
                // "Yes;No;Maybe" gives "Yes" and "No;Maybe".
                format.booleanDisplay = 1;
                format.SetTrueText(text.substr(0, semicolon));
                format.SetFalseText(text.substr(semicolon + 1));
                mask = kGridFormatBoolean | kGridFormatTrueText | kGridFormatFalseText;
            } else {
                format.booleanDisplay = 2;
                format.SetCheckBoxTitle(text);
                mask = kGridFormatBoolean | kGridFormatCheckBoxTitle;
            }
            break;
        case 2:
        case 3:
        case 5:
            // One character of 1 to 5 shows the numbers as times of that
            // display code.
            if (macFormat.size() == 1 && first >= 1 && first <= 5) {
                if (VGridVarData* data = column.VarData())
                    data->SetDeclaredType(5);
                // The byte's value is the code, not a digit: the text "3" has the value 51 and is
                // taken as a number format.
                format.timeFormat = first;
                mask = kGridFormatTime;
            } else {
                format.SetNumberFormat(text);
                mask = kGridFormatNumber;
            }
            break;
        case 6:
            format.timeFormat = first;
            mask = kGridFormatTime;
            break;
        case 7:
            format.dateFormat = first;
            mask = kGridFormatDate;
            break;
        case 8:
            format.SetTextFormat(text);
            mask = kGridFormatText;
            break;
        case 10:
            format.pictureFormat = PictureFormatOfCode(first);
            mask = kGridFormatPicture;
            break;
        default:
            // Other kinds of value leave the column as it is and are not counted.
            return;
        }
        column.SetFormat(format, mask);
        ++count;
    });
    return count;
}

bool VFormGrid::GetItemsDisplayFormat(const VFormObjectRef& reference, std::string* macFormat)
{
    macFormat->clear();
    int32_t kind = 0;
    VGridColumn* item = nullptr;
    if (!FirstItem(*this, reference, &kind, &item))
        return false;
    // A header first matched answers no format.
    const VGridColumn& column = *item;
    // The item was found, so the answer is true with an empty format; false is kept for a
    // reference that designates nothing.
    if (kind != VGridItemIterator::kColumn || column.Data() == nullptr)
        return true;
    VGridFormat format;
    column.GetEffectiveFormat(&format);
    // The cases mirror those of SetItemsDisplayFormat, and the Boolean texts are joined with a
    // semicolon so that the result can be passed back to it. The time, date and picture formats
    // come back as one byte holding the code, so a code of 0 gives a string of length 1, not an
    // empty one.
    switch (column.Data()->GetValueKind()) {
    case 1:
        *macFormat = format.booleanDisplay == 1 ? GridTextToMac(format.trueText + u";" + format.falseText)
                                                : GridTextToMac(format.checkBoxTitle);
        break;
    case 2:
    case 3:
    case 5:
        *macFormat = GridTextToMac(format.numberFormat);
        break;
    case 6:
        *macFormat = std::string(1, char(format.timeFormat));
        break;
    case 7:
        *macFormat = std::string(1, char(format.dateFormat));
        break;
    case 8:
        *macFormat = GridTextToMac(format.textFormat);
        break;
    case 10:
        *macFormat = std::string(1, char(CodeOfPictureFormat(format.pictureFormat)));
        break;
    default:
        break;
    }
    return true;
}

int32_t VFormGrid::SetHeaderTitles(const VFormObjectRef& reference, const std::string& macTitle)
{
    const std::u16string title = MacTextToGrid(macTitle);
    // Counts the headers alone; ForEachItem's total would also include matching columns, which are
    // ignored here.
    int32_t count = 0;
    ForEachItem(*this, reference, [&](VGridView&, int32_t kind, VGridColumn& column) {
        if (kind == VGridItemIterator::kHeader) {
            column.Header().SetTitle(title);
            ++count;
        }
    });
    return count;
}

// Nothing scrolls yet: the request is queued and the object marked, and UpdateDisplay runs it.
// Rows added to the arrays in the meantime are then counted, and several requests run in the order
// they were made.
void VFormGrid::ApplyListSetting(int32_t position, bool force)
{
    fPendingOps.push_back(std::make_unique<VGridAsyncOpScrollList>(position, force));
    MarkDirty(/*force=*/false);
}

bool VFormGrid::UpdateDisplay(bool marked)
{
    // The rows follow the arrays first: a pending scroll counts them.
    VGridView* view = View();
    bool changed = view != nullptr && view->SyncRowsWithArrays();
    if (!fPendingOps.empty()) {
        std::vector<std::unique_ptr<VGridAsyncOperation>> pending;
        // The queue is moved out before anything runs, so an operation queued during a run waits
        // for the next update and doesn't disturb this loop. If there is no view, the requests
        // taken out are dropped.
        pending.swap(fPendingOps);
        // Run stands before the "or" in the loop below, so each operation runs even when an
        // earlier one already reported a change.
        if (VGridView* grid = View())
            for (const std::unique_ptr<VGridAsyncOperation>& operation : pending)
                changed = operation->Run(*grid, grid->GetHeight()) || changed;
    }
    // A change made here redraws the list box and ends the update; the base class gets its turn
    // only when nothing moved.
    if (changed) {
        Invalidate(/*force=*/false);
        return true;
    }
    return VFormObject::UpdateDisplay(marked);
}
