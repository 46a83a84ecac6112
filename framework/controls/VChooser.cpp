/*
 * Lays a caller's list out as a grid of equal cells and keeps one selected index, 1-based with 0
 * for none. No cell position is stored: drawing, hit testing and scrolling work it out from the
 * index, Columns() and the cell size, so a change to that arithmetic must be made in all three.
 * SetList, SetCellSize and Resize end by setting the content height again. Clicks and keys change
 * the selection through Select, which redraws, and then report it through Tell; Select itself
 * sends no selection message, so code that calls it hears nothing back.
 */
#include "framework/controls/VChooser.h"

#include "framework/controls/VViewScroller.h"
#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/graphics/VPainter.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VKeySwitch.h"

#include <algorithm>

VChooser::VChooser(VViewScroller* scroller, int16_t cellWidth, int16_t cellHeight, const ElementList* list,
    int32_t selectionMessage, int32_t openMessage)
    : VScrolledView(nullptr)
    , fCellWidth(std::max<int16_t>(cellWidth, 1))
    , fCellHeight(std::max<int16_t>(cellHeight, 1))
    , fSelectionMessage(selectionMessage)
    , fOpenMessage(openMessage)
{
    if (scroller != nullptr)
        scroller->SetScrolledView(this, /*relayout=*/true);
    SetActive(true);
    SetWidthFollowsFrame(true);
    // Comes last because the row count depends on the view's width. Until here fList is null, so a
    // Resize coming from the scroller finds nothing to measure.
    SetList(list);
}

VChooser::~VChooser() = default;

void VChooser::SetList(const ElementList* list)
{
    SetScrollPosition(0, 0, /*notify=*/true, kInvalidateLater);
    // There is no early return for an unchanged pointer: handing over the same list again is how a
    // changed list gets measured.
    fList = list;
    // Set directly, not through Select: the old index means nothing in the new list, and no
    // selection message goes out.
    fSelection = 0;
    if (fList != nullptr)
        UpdateContentSize();
    else
        SetContentHeight(0, /*notify=*/true, kInvalidateLater);
}

void VChooser::SetListAndSelectFirst(const ElementList* list)
{
    SetList(list);
    // With an empty list Select turns 1 into 0, so nothing is selected.
    if (list != nullptr && fSelection == 0 && fEmptyClickClears)
        Select(1, /*scroll=*/false);
}

int32_t VChooser::Count() const
{
    return fList != nullptr ? int32_t(std::min<size_t>(fList->size(), size_t(INT32_MAX))) : 0;
}

int32_t VChooser::Columns() const
{
    // Whole cells only: a width of 250 with cells of 80 gives 3 columns. At least 1 is kept
    // because other methods divide by the result.
    return std::max<int32_t>(1, GetWidth() / fCellWidth);
}

void VChooser::GetGrid(int32_t* rows, int32_t* columns) const
{
    const int32_t across = fList != nullptr ? Columns() : 1;
    // Rounds up: 7 elements in 3 columns give (7 + 2) / 3 = 3 rows. An empty list gives 0 rows.
    const int32_t down = fList != nullptr ? (Count() + across - 1) / across : 1;
    if (rows != nullptr)
        *rows = down;
    if (columns != nullptr)
        *columns = across;
}

void VChooser::UpdateContentSize()
{
    if (fList == nullptr)
        return;
    int32_t rows = 0;
    GetGrid(&rows, nullptr);
    SetContentHeight(rows * fCellHeight, /*notify=*/true, kInvalidateLater);
}

void VChooser::SetCellSize(int16_t width, int16_t height)
{
    width = std::max<int16_t>(width, 1);
    height = std::max<int16_t>(height, 1);
    // Compared after the clamping, so asking for 0 when the size is already 1 counts as no change.
    if (width == fCellWidth && height == fCellHeight)
        return;
    fCellWidth = width;
    fCellHeight = height;
    UpdateContentSize();
}

void VChooser::GetCellSize(int16_t* width, int16_t* height) const
{
    if (width != nullptr)
        *width = fCellWidth;
    if (height != nullptr)
        *height = fCellHeight;
}

VObject* VChooser::GetSelectedElement() const
{
    // Checked against the present count because the list belongs to the caller and may have shrunk
    // since the selection was made.
    return fSelection >= 1 && fSelection <= Count() ? (*fList)[size_t(fSelection - 1)] : nullptr;
}

void VChooser::DrawCellAt(VPainter& painter, int32_t index, bool selected)
{
    // Select relies on this: it passes the old and new index unchecked, and either may be 0.
    if (index < 1 || index > Count())
        return;
    const int32_t columns = Columns();
    // With 3 columns and cells of 80 by 60, index 8 lands at (7 % 3) * 80 = 80 and (7 / 3) * 60 =
    // 120.
    painter.PushOrigin(((index - 1) % columns) * fCellWidth, ((index - 1) / columns) * fCellHeight);
    DrawCell(painter, (*fList)[size_t(index - 1)], selected, 0);
    painter.PopOrigin();
}

void VChooser::Select(int32_t index, bool scroll)
{
    if (fList == nullptr || index == fSelection)
        return;
    // An index out of range clears the selection; it is not pulled back to the last element.
    if (index < 0 || index > Count())
        index = 0;
    if (index != 0 && scroll) {
        // The cell's row comes into view.
        const int32_t top = ((index - 1) / Columns()) * fCellHeight;
        // The messages carry distances, not positions. With cells 60 high, a view 150 high and the
        // scroll at 0, a cell at 120 ends at 180, so 30 is sent and the cell sits at the lower
        // edge.
        const int32_t visibleTop = GetScrollV();
        if (top < visibleTop)
            (void)SendMessage(this, kFrameMsgScrollVertically, top - visibleTop);   // a view without a scroller stays
        else if (top + fCellHeight > visibleTop + GetHeight())
            (void)SendMessage(this, kFrameMsgScrollVertically, top + fCellHeight - (visibleTop + GetHeight()));   // the same
    }
    // Stored after the scrolling, so a redraw during the scroll still paints the old cell as
    // selected; the two DrawCellAt calls below put that right.
    const int32_t old = fSelection;
    fSelection = index;
    // A view that is not shown just keeps the new index; DrawContent reads it when it next paints.
    if (!IsShown())
        return;
    VFramePainterGuard painter(*this);
    if (!painter)
        return;
    painter->SaveClip(false);
    painter->ClipToFrame(*this, nullptr, true);
    DrawCellAt(*painter, old, false);
    DrawCellAt(*painter, fSelection, true);
    painter->RestoreClip();
}

void VChooser::SelectElement(VObject* element, bool scroll)
{
    int32_t index = 0;
    if (fList != nullptr) {
        // An element that occurs twice is found at its first place; one not in the list gives 0
        // and clears the selection.
        const auto found = std::find(fList->begin(), fList->end(), element);
        if (found != fList->end())
            index = int32_t(found - fList->begin()) + 1;
    }
    Select(index, scroll);
}

void VChooser::Resize(int32_t width, int32_t height, int16_t redraw)
{
    if (width == GetWidth() && height == GetHeight())
        return;
    // The base takes the new size first, since Columns() reads GetWidth(): a new width can change
    // the number of rows.
    VScrolledView::Resize(width, height, redraw);
    UpdateContentSize();
}

void VChooser::DrawContent(VPainter& painter)
{
    const int32_t top = GetScrollV();
    const int32_t bottom = top + GetHeight();
    painter.SetBackColorIndex(0);
    painter.EraseRectXYWH(GetScrollH(), top, GetWidth(), GetHeight());
    if (fList == nullptr)
        return;
    const int32_t columns = Columns();
    const int32_t count = Count();
    // With cells 60 high, top 100 and bottom 250, row 0 ends at 60 and is skipped, rows 1 to 4 are
    // drawn, and row 5 at 300 ends the loop.
    for (int32_t row = 0; row * columns < count; ++row) {
        const int32_t rowTop = row * fCellHeight;
        if (rowTop >= bottom)
            break;
        if (rowTop + fCellHeight <= top)
            continue;   // above the visible part
        for (int32_t column = 0; column < columns && row * columns + column < count; ++column) {
            const int32_t index = row * columns + column + 1;
            DrawCellAt(painter, index, index == fSelection);
        }
    }
}

void VChooser::Tell(int32_t message, int32_t index)
{
    if (message != 0)
        (void)SendMessage(this, message, index);   // nobody need answer
}

bool VChooser::OnMouseDown(VClic& click)
{
    if (fList == nullptr)
        return false;
    // The position is not looked at: the first click of the pair has already settled the
    // selection.
    if (fOpenMessage != 0 && fSelection != 0 && click.IsDoubleClick()) {
        Tell(fOpenMessage, fSelection);
        return true;
    }
    int32_t x = 0, y = 0;
    click.GetPosition(&x, &y);
    const int32_t columns = Columns();
    // With 3 columns of 80, x = 170 is column 3 and x = 245 lies right of the grid, giving 0. In
    // rows of 60, y = 130 then makes index 3 + 3 * 2 = 9.
    const int32_t column = x >= 0 && x / fCellWidth < columns ? x / fCellWidth + 1 : 0;
    int32_t index = column != 0 && y >= 0 ? column + columns * (y / fCellHeight) : 0;
    if (index > Count())
        index = 0;
    // A click on the cell already selected is taken but sends no message.
    if (index == fSelection || (index == 0 && !fEmptyClickClears))
        return true;
    Select(index, /*scroll=*/true);
    Tell(fSelectionMessage, fSelection);
    return true;
}

int16_t VChooser::DoKey(const VKeySwitch& key)
{
    if (fList == nullptr)
        return kKeyNotHandled;
    const int32_t count = Count();
    const int32_t columns = Columns();
    int32_t next = fSelection;
    switch (key.GetKeyNumber()) {
    case kKeyTab:
        // Tab stops at both ends of the list and still counts as handled, so it does not move on
        // to another view.
        if (key.IsShiftDown())
            next = fSelection >= 2 ? fSelection - 1 : fSelection;
        else
            next = fSelection < count ? fSelection + 1 : fSelection;
        break;
    case kKeyRight:
        next = fSelection < count ? fSelection + 1 : fSelection;
        break;
    case kKeyLeft:
        next = fSelection >= 2 ? fSelection - 1 : fSelection;
        break;
    // The page keys jump to the first and last element, not by a page.
    case kKeyPageUp:
        next = count > 0 ? 1 : 0;
        break;
    case kKeyPageDown:
        next = count;
        break;
    case kKeyUp:
        next = fSelection > columns ? fSelection - columns : fSelection;
        break;
    case kKeyDown:
        // In the last full row above a shorter one this may stay put: with 3 columns and 8
        // elements, 6 + 3 is past the end.
        next = fSelection + columns <= count ? fSelection + columns : fSelection;
        break;
    case kKeyReturn:
    case kKeyEnter:
        // Without an open message the key is left for others; with one it is taken even when
        // nothing is selected.
        if (fOpenMessage == 0)
            return kKeyNotHandled;
        if (fSelection != 0)
            Tell(fOpenMessage, fSelection);
        return 0;
    default:
        return kKeyNotHandled;
    }
    if (next != fSelection) {
        Select(next, /*scroll=*/true);
        Tell(fSelectionMessage, fSelection);
    }
    return 0;
}

int32_t VChooser::GetLineStepV(bool)
{
    return fCellHeight;
}

int32_t VChooser::GetPageStepV(bool)
{
    // Rounds up to whole cells: a height of 150 with cells of 60 gives 60 * 3 = 180.
    return fCellHeight * ((GetHeight() + fCellHeight - 1) / fCellHeight);
}
