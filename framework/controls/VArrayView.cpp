/*
 * Draws borrowed array values as columns and keeps no selection of its own: the arrays' current
 * indexes are the selection, and drawing, clicks and keys read them back. Changes to the columns,
 * the row height or the frame end in Layout, which fits the widths, sets the content size and is
 * held off while an update is open. A click or arrow key moves the index in every column, redraws
 * and then notifies with the clicked column's array. The check list adds its behaviour by
 * overriding the cell click and the key handler, and relies on its boxes being column 1.
 */
#include "framework/controls/VArrayView.h"

#include "framework/controls/VViewScroller.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/core/VArrayValue.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include <algorithm>

namespace {

constexpr int16_t kKeyReturn = 13;
constexpr int16_t kKeyUp = 144;
constexpr int16_t kKeyDown = 145;
constexpr int16_t kKeyEnter = 152;
constexpr int16_t kKeySpace = 32;
// The background of the rows, and the interface font of the labels.
constexpr int16_t kBackgroundColorIndex = 27;
constexpr int16_t kLabelFont = 5;
constexpr int16_t kCheckColumnWidth = 20;

} // namespace

// --- VArrayView ---

VArrayView::VArrayView(VViewScroller* scroller, int32_t selectionMessage, int32_t activationMessage)
    : VScrolledView(nullptr), fSelectionMessage(selectionMessage), fActivationMessage(activationMessage)
{
    SetEnabled(true);
    if (scroller != nullptr) {
        scroller->SetScrolledView(this, /*relayout=*/true);
        // Without a horizontal bar the content cannot be moved sideways, so Layout fits the
        // columns to the frame. With one, the content is as wide as the columns' sum.
        SetWidthFollowsFrame(scroller->GetHorizontalBar() == nullptr);
    }
}

VArrayView::~VArrayView() = default;

void VArrayView::SetRowHeight(int16_t height)
{
    // At least 1, because drawing and clicks divide by the row height.
    fRowHeight = std::max<int16_t>(height, 1);
    Layout(kInvalidateLater);
}

bool VArrayView::ClickCell(VArrayValue*, int32_t, VArrayValue*, int32_t)
{
    return false;
}

void VArrayView::AddColumn(VArrayValue* array, int16_t width, bool stretch)
{
    if (array == nullptr)
        return;
    fColumns.push_back(Column{array, std::max<int16_t>(width, 0), stretch});
    // The first column added becomes the array that messages carry until a click picks another.
    if (fClicked == nullptr)
        fClicked = array;
    Layout(kInvalidateLater);
}

void VArrayView::RemoveColumn(VArrayValue* array)
{
    // Only the first column with this array goes; an array added twice keeps its second column.
    const auto it = std::find_if(fColumns.begin(), fColumns.end(), [array](const Column& c) { return c.array == array; });
    if (it == fColumns.end())
        return;
    fColumns.erase(it);
    if (fClicked == array)
        fClicked = fColumns.empty() ? nullptr : fColumns.front().array;
    Layout(kInvalidateLater);
}

void VArrayView::ClearColumns()
{
    fColumns.clear();
    fClicked = nullptr;
    Layout(kInvalidateLater);
}

VArrayValue* VArrayView::GetColumnArray(int32_t index) const
{
    // Index 1 is the vector's element 0.
    return index >= 1 && index <= CountColumns() ? fColumns[size_t(index - 1)].array : nullptr;
}

int16_t VArrayView::GetColumnWidth(int32_t index) const
{
    return index >= 1 && index <= CountColumns() ? fColumns[size_t(index - 1)].width : int16_t(0);
}

int32_t VArrayView::GetSelectedRow() const
{
    return fColumns.empty() ? 0 : fColumns.front().array->GetCurrentIndex();
}

void VArrayView::SelectRow(int32_t row)
{
    for (const Column& column : fColumns)
        column.array->SetCurrentIndex(row);
    // Rows count from 1: at 14 pixels, row 3 spans 28 to 42.
    const int32_t top = fRowHeight * (row - 1);
    const int32_t bottom = fRowHeight * row;
    const int32_t scroll = GetScrollV();
    if (top >= scroll && bottom <= scroll + GetHeight()) {
        InvalidateAll(kInvalidateDrawNow);
        return;
    }
    // A row below the view is brought to its bottom edge: row 10 ends at 140, so a view 100 high
    // at scroll 0 goes to 40. A row wholly above it is brought to the top.
    const int32_t target = bottom >= scroll ? bottom - GetHeight() : top;
    if (auto* scroller = dynamic_cast<VViewScroller*>(GetParent())) {
        scroller->ScrollBy(0, target - scroll, kInvalidateDrawNow);
        return;
    }
    SetScrollPosition(GetScrollH(), target, /*notify=*/true, kInvalidateNone);
    InvalidateAll(kInvalidateDrawNow);
}

void VArrayView::BeginUpdate()
{
    ++fUpdates;
}

void VArrayView::EndUpdate()
{
    // An unmatched end is ignored. A count below zero would keep Layout from ever running.
    if (fUpdates == 0)
        return;
    if (--fUpdates == 0)
        Layout(kInvalidateLater);
}

void VArrayView::Layout(int16_t redraw)
{
    if (fUpdates != 0)
        return;
    // The layout counts as an update: what it sets does not lay out again.
    ++fUpdates;
    int32_t sum = 0;
    int32_t rows = 0;
    for (const Column& column : fColumns) {
        sum += column.width;
        // The longest column decides the content's height.
        rows = std::max(rows, column.array->GetCount());
    }
    const int32_t width = GetWidth();
    if (!fColumns.empty() && WidthFollowsFrame() && sum != width) {
        // The difference goes to the stretching columns in proportion to
        // their widths; the last of them takes what is left.
        int32_t stretchSum = 0;
        Column* last = nullptr;
        for (Column& column : fColumns) {
            if (column.stretch) {
                stretchSum += column.width;
                last = &column;
            }
        }
        // For example, width 200 with a fixed column of 20 and stretching ones of 60 and 80: 40
        // are left over, the first takes 40 * 60 / 140 = 17 and becomes 77, and the last takes the
        // other 23 and becomes 103.
        int32_t left = width - sum;
        for (Column& column : fColumns) {
            if (!column.stretch || &column == last || stretchSum == 0)
                continue;
            const int32_t share = (width - sum) * column.width / stretchSum;
            const int32_t grown = std::max(0, column.width + share);
            // What the column really gained is taken off, not its share, so a column stopped at 0
            // while shrinking passes the rest on to the last one.
            left -= grown - column.width;
            column.width = int16_t(std::min<int32_t>(grown, INT16_MAX));
        }
        if (last != nullptr)
            last->width = int16_t(std::clamp<int32_t>(last->width + left, 0, INT16_MAX));
    } else if (!fColumns.empty() && !WidthFollowsFrame() && sum != GetContentWidth()) {
        SetContentSize(sum, GetContentHeight(), /*notify=*/true, redraw);
    }
    SetContentSize(WidthFollowsFrame() ? -1 : GetContentWidth(), rows * fRowHeight, /*notify=*/true, redraw);
    --fUpdates;
    if (redraw != kInvalidateNone)
        InvalidateAll(redraw);
}

void VArrayView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // The base takes the new size first, since Layout reads it back through GetWidth.
    VScrolledView::Resize(width, height, redraw);
    Layout(redraw);
}

void VArrayView::DrawContent(VPainter& painter)
{
    const int32_t scrollH = GetScrollH();
    const int32_t scrollV = GetScrollV();
    painter.SetFillColorIndex(kBackgroundColorIndex);
    // Drawing is in content coordinates, so the visible part starts at the scroll position.
    painter.FillRectXYWH(scrollH, scrollV, GetWidth(), GetHeight());
    if (fColumns.empty())
        return;
    // With 14-pixel rows, scroll 30 and a view 100 high, rows 2 to 10 are drawn. Row 2 ends at 28,
    // just above the view, and row 10 crosses its bottom at 130.
    const int32_t first = std::max(1, scrollV / fRowHeight);
    const int32_t last = (fRowHeight + GetHeight() + scrollV) / fRowHeight;
    painter.UseStandardFont(kLabelFont);
    int32_t x = 0;
    for (const Column& column : fColumns) {
        VArrayValue& array = *column.array;
        // A column shorter than the others stops at its own last element and leaves the background
        // below.
        const int32_t count = std::min(last, array.GetCount());
        const int32_t selected = array.GetCurrentIndex();
        for (int32_t row = first; row <= count; ++row) {
            const VRect cell(x, fRowHeight * (row - 1), column.width, fRowHeight);
            if (array.GetValueKind() == kValueArrayBoolean) {
                DrawLookElement(painter, kLookElementCheckBox,
                    array.GetBoolean(row) ? kLookStateOn : kLookStateNormal, nullptr, &cell, nullptr);
                continue;
            }
            VStr<255> text;
            array.GetText(text, nullptr, row);
            DrawLookElement(painter, kLookElementTextCell, row == selected ? kLookStatePressed : kLookStateNormal,
                &text, &cell, nullptr);
        }
        x += column.width;
    }
}

bool VArrayView::OnMouseDown(VClic& click)
{
    if (fColumns.empty())
        return false;
    // A double click leaves the selection alone and reports the column of the click before it.
    // Without an activation message it counts as an ordinary click.
    if (click.IsDoubleClick() && fActivationMessage != 0) {
        Notify(fActivationMessage, fClicked);
        return true;
    }
    const int32_t row = click.Y() / fRowHeight + 1;
    VArrayValue* previousColumn = fClicked;
    const int32_t previousRow = fColumns.front().array->GetCurrentIndex();
    int32_t x = 0;
    // A click to the right of the last column matches none, and the clicked column stays as it
    // was.
    for (const Column& column : fColumns) {
        if (click.X() >= x && click.X() < x + column.width) {
            fClicked = column.array;
            break;
        }
        x += column.width;
    }
    for (const Column& column : fColumns)
        column.array->SetCurrentIndex(row);
    bool changed = fColumns.front().array->GetCurrentIndex() != previousRow;
    // Asked after the selection has moved. A cell that changes its value counts as a change even
    // when the row was selected already, so the message still goes out.
    if (fClicked != nullptr && ClickCell(fClicked, row, previousColumn, previousRow))
        changed = true;
    if (!changed)
        return true;
    InvalidateAll(kInvalidateDrawNow);
    Notify(fSelectionMessage, fClicked);
    return true;
}

int16_t VArrayView::DoKey(const VKeySwitch& key)
{
    if (fColumns.empty())
        return kKeyNotHandled;
    switch (key.GetKeyNumber()) {
    case kKeyReturn:
    case kKeyEnter:
        if (fActivationMessage == 0)
            return kKeyNotHandled;
        Notify(fActivationMessage, fClicked);
        return 0;
    case kKeyDown:
    case kKeyUp: {
        int32_t rows = 0;
        for (const Column& column : fColumns)
            rows = std::max(rows, column.array->GetCount());
        const int32_t current = fColumns.front().array->GetCurrentIndex();
        const bool down = key.GetKeyNumber() == kKeyDown;
        // At either end the key is used up without a message. With nothing selected, Down goes to
        // row 1.
        if (down ? current >= rows : current < 2)
            return 0;
        SelectRow(down ? current + 1 : current - 1);
        Notify(fSelectionMessage, fClicked);
        return 0;
    }
    default:
        return kKeyNotHandled;
    }
}

void VArrayView::Notify(int32_t message, VArrayValue* array)
{
    if (message != 0)
        (void)SendMessage(this, message, reinterpret_cast<intptr_t>(array));   // nobody need answer
}

// --- VCheckList ---

VCheckList::VCheckList(VViewScroller* scroller, int32_t selectionMessage, int32_t activationMessage)
    : VArrayView(scroller, selectionMessage, activationMessage)
{
}

VCheckList::~VCheckList() = default;

void VCheckList::SetArrays(VArrayValue* checks, VArrayValue* labels)
{
    // The update spans both columns, so the view is laid out once, with the two in place.
    BeginUpdate();
    ClearColumns();
    AddColumn(checks, kCheckColumnWidth, /*stretch=*/false);
    AddColumn(labels, int16_t(std::max(0, GetWidth() - kCheckColumnWidth)), /*stretch=*/true);
    EndUpdate();
}

// Only the box column switches; a click on a label merely selects its row.
bool VCheckList::ClickCell(VArrayValue* column, int32_t row, VArrayValue*, int32_t)
{
    VArrayValue* boxes = GetColumnArray(1);
    // A click below the last row switches nothing.
    if (column != boxes || boxes == nullptr || row < 1 || row > boxes->GetCount())
        return false;
    boxes->SetBoolean(!boxes->GetBoolean(row), row);
    return true;
}

int16_t VCheckList::DoKey(const VKeySwitch& key)
{
    VArrayValue* boxes = GetColumnArray(1);
    if (boxes == nullptr || (key.GetKeyNumber() != kKeySpace && key.GetCharacter() != ' '))
        return VArrayView::DoKey(key);
    const int32_t current = boxes->GetCurrentIndex();
    // Space with no row selected is used up and changes nothing.
    if (current < 1)
        return 0;
    boxes->SetBoolean(!boxes->GetBoolean(current), current);
    InvalidateAll(kInvalidateDrawNow);
    // The message carries the boxes' array, whichever column was clicked last.
    Notify(GetSelectionMessage(), boxes);
    return 0;
}
