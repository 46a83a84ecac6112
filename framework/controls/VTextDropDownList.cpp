/*
 * Draws and runs the open list of a text drop-down over a choice list it does not own. Keys and
 * clicks go through MoveToRow, which checks the row, has Select store it and scroll, and then
 * tells the owner; AdjustCursorOutside does the same for the pointer. Select also writes the row
 * into the choice list, so that the two agree. Rows count from 1 throughout, and 0 means no row.
 */
#include "framework/controls/VTextDropDownList.h"

#include "framework/controls/VDropDown.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"

#include <algorithm>

namespace {

constexpr int16_t kKeyHomeNumber = 138;
constexpr int16_t kKeyEndNumber = 139;
constexpr int16_t kKeyPageUpNumber = 140;
constexpr int16_t kKeyPageDownNumber = 141;
constexpr int16_t kKeyUpNumber = 144;
constexpr int16_t kKeyDownNumber = 145;

// Case-folded comparison of the first count characters of a and b.
int32_t CompareFolded(const VString& a, const VString& b, int32_t count)
{
    // A position past the end of a text reads as 0, which sorts before a real character. "Apple"
    // against "ap" with count 2 gives 0, a prefix match; "A" against "ap" gives -1, because 0
    // meets 'p'. Folding covers A to Z and no other letters.
    for (int32_t i = 1; i <= count; ++i) {
        const UniChar ca = i <= a.GetLength() ? a.GetUniChar(i) : 0;
        const UniChar cb = i <= b.GetLength() ? b.GetUniChar(i) : 0;
        const UniChar la = ca >= 'A' && ca <= 'Z' ? UniChar(ca + 32) : ca;
        const UniChar lb = cb >= 'A' && cb <= 'Z' ? UniChar(cb + 32) : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
        if (la == 0)
            return 0;
    }
    return 0;
}

} // namespace

// The row height is at least 1 because VisibleRows and RowAt divide by it. The first visible row
// stays 1 here; Select is what moves it.
VTextDropDownList::VTextDropDownList(VView* parent, VArrayValue* choices, int32_t rowHeight)
    : VView(parent, nullptr)
    , fChoices(choices)
    , fRowHeight(std::max(rowHeight, 1))
{
    if (fChoices != nullptr)
        fCurrent = std::clamp(fChoices->GetCurrentIndex(), 0, CountRows());
}

int32_t VTextDropDownList::CountRows() const
{
    return fChoices != nullptr ? fChoices->GetCount() : 0;
}

int32_t VTextDropDownList::VisibleRows() const
{
    // A row cut off at the bottom does not count: a height of 90 with rows of 17 gives 5. The
    // minimum of 1 keeps the scrolling in Select sound for a very low list.
    return std::max(1, GetHeight() / fRowHeight);
}

int32_t VTextDropDownList::RowAt(int32_t y) const
{
    if (y < 0 || y >= GetHeight())
        return 0;
    // With first visible row 3 and rows of 17, y = 20 gives 3 + 1 = row 4. Blank space below the
    // last row gives 0.
    const int32_t row = fFirstVisible + y / fRowHeight;
    return row <= CountRows() ? row : 0;
}

void VTextDropDownList::Select(int32_t row)
{
    fCurrent = std::clamp(row, 0, CountRows());
    // Row 0 clears the highlight but leaves the choice list's current element as it was.
    if (fChoices != nullptr && fCurrent > 0)
        fChoices->SetCurrentIndex(fCurrent);
    // Scrolls no further than needed: with 5 visible rows from row 1, row 7 makes row 3 the first,
    // so 3 to 7 show.
    if (fCurrent > 0) {
        if (fCurrent < fFirstVisible)
            fFirstVisible = fCurrent;
        else if (fCurrent >= fFirstVisible + VisibleRows())
            fFirstVisible = fCurrent - VisibleRows() + 1;
    }
    InvalidateAll(kInvalidateDrawNow);
}

void VTextDropDownList::MoveToRow(int32_t row)
{
    // The key handling relies on this check: Up on row 1 asks for row 0, and Down on the last row
    // asks for one too many, and both end here without a message.
    if (row == fCurrent || row < 1 || row > CountRows())
        return;
    Select(row);
    SendMessage(this, kFrameMsgListChoiceMoved, 0);
}

void VTextDropDownList::DrawContent(VPainter& painter)
{
    painter.SetFillColorIndex(kLookColorWindow);
    painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
    const int32_t rows = CountRows();
    // One row more than VisibleRows, so that a row cut off at the bottom is painted too. Without a
    // choice list CountRows is 0 and the loop ends before fChoices is used.
    for (int32_t i = 0; i < VisibleRows() + 1; ++i) {
        const int32_t row = fFirstVisible + i;
        if (row > rows)
            break;
        VStr<255> text;
        fChoices->GetText(text, nullptr, row);
        const VRect cell(0, i * fRowHeight, GetWidth(), fRowHeight);
        DrawLookElement(painter, kLookElementTextCell, row == fCurrent ? kLookStatePressed : kLookStateNormal, &text,
            &cell, nullptr);
    }
}

void VTextDropDownList::AdjustCursorOutside(VClic& click)
{
    const int32_t row = RowAt(click.Y());
    if (row != 0 && row != fCurrent) {
        Select(row);
        SendMessage(this, kFrameMsgListChoiceMoved, 0);
    }
}

bool VTextDropDownList::OnMouseDown(VClic& click)
{
    const int32_t row = RowAt(click.Y());
    // A click on the current row or on blank space reports no move but still closes the list.
    if (row != 0)
        MoveToRow(row);
    SendMessage(this, kFrameMsgCloseList, 0);
    return true;
}

int32_t VTextDropDownList::Search(int32_t start, int32_t mode) const
{
    const int32_t rows = CountRows();
    const int32_t length = fTypeAhead.GetLength();
    for (int32_t row = std::max(start, 1); row <= rows; ++row) {
        VStr<255> text;
        fChoices->GetText(text, nullptr, row);
        const int32_t order = CompareFolded(text, fTypeAhead, length);
        if ((mode == 0 && order == 0) || (mode == 2 && order >= 0))
            return row;
    }
    return 0;
}

int16_t VTextDropDownList::DoKey(const VKeySwitch& key)
{
    const int32_t rows = CountRows();
    // One row less than the view, so that a page step keeps a row in common: with 5 visible rows,
    // Page Down goes from row 1 to row 5.
    const int32_t page = std::max(1, VisibleRows() - 1);
    switch (key.GetKeyNumber()) {
    case kKeyHomeNumber:
        MoveToRow(1);
        return 0;
    case kKeyEndNumber:
        MoveToRow(rows);
        return 0;
    case kKeyPageUpNumber:
        MoveToRow(std::max(1, fCurrent - page));
        return 0;
    case kKeyPageDownNumber:
        MoveToRow(std::min(rows, fCurrent + page));
        return 0;
    case kKeyUpNumber:
        MoveToRow(fCurrent == 0 ? rows : fCurrent - 1);
        return 0;
    case kKeyDownNumber:
        MoveToRow(fCurrent == 0 ? 1 : fCurrent + 1);
        return 0;
    default:
        break;
    }
    const UniChar character = key.GetCharacter();
    // These keys end the type-ahead and are left to the caller.
    if (character == 0 || character == '\r' || (key.GetModifierFlags() & 0x01) != 0) {
        fTypeAhead.Clear();
        return kKeyNotHandled;
    }
    const uint32_t now = VSystem::GetTicks();
    // Unsigned subtraction gives the right gap even when the tick count has wrapped round to 0.
    if (now - fLastKey > kTypeAheadTicks)
        fTypeAhead.Clear();
    fLastKey = now;
    fTypeAhead.AppendUniChar(character);
    // Prefix matches come first, from below the current row and then from the top; after that, the
    // first text not sorting before the typed one, in the same two passes. With Apple, Banana,
    // Berry, Cherry and Banana current, "b" goes to Berry; a quick "a" makes "ba", finds nothing
    // below and wraps to Banana.
    int32_t found = Search(fCurrent + 1, 0);
    if (found == 0)
        found = Search(1, 0);
    if (found == 0)
        found = Search(fCurrent + 1, 2);
    if (found == 0)
        found = Search(1, 2);
    if (found != 0)
        MoveToRow(found);
    return 0;
}
