/*
 * Places, draws and operates the check box and the drop-down arrow inside grid cells. Hit test,
 * drawing and text narrowing all start from GetControlRect, so they agree on where the glyph
 * stands. A check box click changes the command's value at once, whereas a drop-down click just
 * opens its list. Keys then move the highlight or close the list, and the value changes when
 * ChoiceMade is called with the chosen index. The drop-down view and its list work on one shared
 * command.
 */
#include "forms/grid/GridControls.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include <algorithm>

namespace {

// The look's pen colours of the arrow: enabled and disabled.
constexpr int32_t kArrowColor = 10;
constexpr int32_t kArrowDisabledColor = 21;

// The look's colour has red in its low byte while the fallback is 0xRRGGBB, so the outer bytes are
// swapped: 0x0000FF becomes 0xFF0000, a red pen. Without a look or its colour the fallback stands.
void SetPenFromLook(VPainter& painter, int32_t index, uint32_t fallback)
{
    uint32_t rgb = fallback;
    if (VLookHandler* look = GetCurrentLookHandler(); look != nullptr) {
        const int32_t c = look->GetColor(index);
        if (c != kLookNoColor) {
            const uint32_t v = uint32_t(c);
            rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        }
    }
    painter.SetLineRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

} // namespace

int32_t GridControlCommand::ChoiceIndex(const std::u16string& text) const
{
    const auto found = std::find(choices.begin(), choices.end(), text);
    return found == choices.end() ? 0 : int32_t(found - choices.begin()) + 1;
}

VGridControlView::VGridControlView(int32_t command, int16_t glyphWidth, int16_t glyphHeight, int32_t horizontal,
    int32_t vertical)
    : fCommand(command)
    , fGlyphWidth(glyphWidth)
    , fGlyphHeight(glyphHeight)
    , fHorizontal(horizontal)
    , fVertical(vertical)
{
}

// In a cell of 100 by 20 at 0, 0 the 7-pixel arrow, aligned right and bottom, lands at x = 2 + 96
// - 7 = 91 and y = 2 + 16 - 7 = 11.
GridRect VGridControlView::GetControlRect() const
{
    const int32_t left = fBounds.x + 2;
    const int32_t top = fBounds.y + 2;
    const int32_t width = fBounds.width - 4;
    const int32_t height = fBounds.height - 4;
    GridRect glyph;
    glyph.width = fGlyphWidth;
    glyph.height = fGlyphHeight;
    glyph.x = fHorizontal == 0 ? left : (fHorizontal == 1 ? left + (width - fGlyphWidth) / 2 : left + width - fGlyphWidth);
    glyph.y = fVertical == 0 ? top : (fVertical == 1 ? top + (height - fGlyphHeight) / 2 : top + height - fGlyphHeight);
    return glyph;
}

// The Click methods do not look at the enabled state themselves, so a mouse click has to come
// through here.
bool VGridControlView::TrackClick(int32_t x, int32_t y)
{
    if (!fCommand.enabled || !HitTest(x, y))
        return false;
    return Click();
}

// For a glyph at the left the area starts behind it and takes its right edge from the cell, not
// from the area passed in. For one at the right the start is kept. A centred glyph changes
// nothing.
void VGridControlView::ExcludeGlyphHorizontally(GridRect* area) const
{
    const GridRect glyph = GetControlRect();
    if (fHorizontal == 0) {
        const int32_t right = fBounds.x + fBounds.width;
        area->x = glyph.x + glyph.width;
        area->width = std::max(0, right - area->x);
    } else if (fHorizontal == 2) {
        area->width = std::max(0, glyph.x - area->x);
    }
}

// --- the check box ---

VGridCheckBoxView::VGridCheckBoxView(bool threeState)
    : VGridControlView(kGridCheckBoxCommand, 12, 12, 0, 2)
    , fThreeState(threeState)
{
    // Later systems draw the box a pixel larger.
    const int32_t os = VSystem::GetOSVersionCode();
    if (os == 7 || os == 8)
        fGlyphWidth = fGlyphHeight = 13;
    GridCellValue value;
    value.kind = threeState ? 3 : 1;
    SetValue(value);
}

int32_t VGridCheckBoxView::DrawnValue() const
{
    if (fThreeState)
        return int32_t(uint32_t(int64_t(fCommand.value.number)) & 0xFF);
    return fCommand.value.boolean ? 1 : 0;
}

int32_t VGridCheckBoxView::LookState() const
{
    const int32_t value = DrawnValue();
    const int32_t state = value == 0 ? 0 : (value == 1 ? 1 : 2);
    return fCommand.enabled ? state : kLookStateDisabled + state;
}

bool VGridCheckBoxView::Click()
{
    if (!fCommand.hasValue)
        return false;
    if (fThreeState) {
        // The new state replaces the whole number, not just its low byte: 257 has low byte 1 and
        // becomes 2.
        const int32_t low = int32_t(uint32_t(int64_t(fCommand.value.number)) & 0xFF);
        fCommand.value.number = low == 0 ? 1 : (low == 1 ? 2 : 0);
    } else {
        fCommand.value.boolean = !fCommand.value.boolean;
    }
    return true;
}

void VGridCheckBoxView::Draw(VPainter& painter) const
{
    const GridRect glyph = GetControlRect();
    // The box is drawn plainly first: the look's picture of it, when the
    // look has one, covers it.
    const int32_t value = DrawnValue();
    painter.SetFillPattern(kPatternSolid);
    if (fCommand.enabled)
        painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    else
        painter.SetFillRGB(0xD4, 0xD0, 0xC8);
    painter.FillRectXYWH(glyph.x, glyph.y, glyph.width, glyph.height);
    painter.SetLinePattern(kPatternSolid);
    painter.SetLineRGB(0x80, 0x80, 0x80);
    painter.FrameRectXYWH(glyph.x, glyph.y, glyph.width, glyph.height);
    const uint8_t mark = fCommand.enabled ? 0x00 : 0x80;
    if (value == 1) {
        // A tick: down from the left, then up to the right.
        painter.SetLineRGB(mark, mark, mark);
        const int32_t left = glyph.x + 3;
        const int32_t middle = glyph.y + glyph.height / 2;
        // Three strokes one pixel apart give the tick its thickness. For a 12-pixel glyph at 0, 0
        // the first runs from 3, 5 to 5, 7 and on to 8, 3.
        for (int32_t i = 0; i < 3; ++i) {
            painter.DrawLine(left, middle - 1 + i, left + 2, middle + 1 + i);
            painter.DrawLine(left + 2, middle + 1 + i, left + glyph.width - 7, middle - 3 + i);
        }
    } else if (value == 2) {
        painter.SetFillRGB(mark, mark, mark);
        painter.FillRectXYWH(glyph.x + 3, glyph.y + 3, glyph.width - 6, glyph.height - 6);
    }
    // The look's rectangle begins kLookToggleBoxOffset left of the glyph and is that much wider,
    // so both end at the same right edge.
    if (VLookHandler* look = GetCurrentLookHandler(); look != nullptr)
        look->DrawElement(painter, kLookElementCheckBox, LookState(), glyph.x - kLookToggleBoxOffset, glyph.y,
            glyph.width + kLookToggleBoxOffset, glyph.height, nullptr, nullptr);
    // The box has no title beside it, so the focus mark frames the box:
    // the cell entered by the keyboard is seen on a check box column too.
    if (fFocusMark) {
        painter.SetLinePattern(kPatternGray);
        painter.FrameRectXYWH(glyph.x - 2, glyph.y - 1, glyph.width + 4, glyph.height + 2);
        painter.SetLinePattern(kPatternSolid);
    }
}

// --- the drop-down list ---

int32_t VGridDropDownList::GetPopupHeight(int32_t itemHeight) const
{
    const int32_t n = int32_t(fCommand.choices.size());
    return (n >= 8 ? 7 : n) * itemHeight;
}

void VGridDropDownList::Open()
{
    fOpen = true;
    fCancelled = false;
    fTaken = false;
    fHighlighted = 0;
    if (fCommand.hasValue && fCommand.value.kind == 8)
        fHighlighted = fCommand.ChoiceIndex(fCommand.value.text);
    // A value that is no text or is missing from the choices falls back on the last current
    // element, which may be 0 for no highlight.
    if (fHighlighted == 0)
        fHighlighted = fCommand.current;
    fCommand.current = fHighlighted;
}

void VGridDropDownList::Highlight(int32_t index)
{
    const int32_t n = int32_t(fCommand.choices.size());
    // std::clamp needs a lower bound no greater than the upper one, so an empty list must not
    // reach it.
    if (n > 0)
        fHighlighted = std::clamp(index, 1, n);
}

int16_t VGridDropDownList::DoKey(uint8_t character)
{
    if (!fOpen)
        return 1;
    fTaken = false;
    const int32_t n = int32_t(fCommand.choices.size());
    switch (character) {
    case 9:
        Close(false);
        return 1;
    case 3:
    case 13:
        Close(false);
        return 0;
    case 27:
        Close(true);
        return 0;
    case 30:
        Highlight(fHighlighted <= 1 ? 1 : fHighlighted - 1);
        return 0;
    case 31:
        Highlight(fHighlighted == 0 ? 1 : fHighlighted + 1);
        return 0;
    case 1:
        Highlight(1);
        return 0;
    case 4:
        Highlight(n);
        return 0;
    case 11:
        // Highlight holds the result within the list: a page up from 3 asks for -4 and lands on 1.
        Highlight(fHighlighted - 7);
        return 0;
    case 12:
        Highlight(fHighlighted + 7);
        return 0;
    default:
        // Other keys are taken and dropped while the list is open: the list
        // has no typing to select, and a key the cell's editor took now
        // would change the text under the open list.
        return 0;
    }
}

void VGridDropDownList::Close(bool cancel)
{
    // A second close must not overwrite fCancelled, or a list cancelled by Escape could still have
    // its choice taken.
    if (!fOpen)
        return;
    fOpen = false;
    fCancelled = cancel;
}

// The current element first goes back to the value's own position, or to 1, so a refused choice
// leaves it there. With choices A, B, C and value B, an Escape gives false and current 2; index 3
// gives true, value C and current 3.
bool VGridDropDownList::ChoiceMade(int32_t index)
{
    // The current element is where the value stands in the choices.
    const int32_t position =
        fCommand.hasValue && fCommand.value.kind == 8 ? fCommand.ChoiceIndex(fCommand.value.text) : 0;
    fCommand.current = position != 0 ? position : 1;
    if (fCancelled || fTaken || index < 1 || index > int32_t(fCommand.choices.size()))
        return false;
    fTaken = true;
    fCommand.current = index;
    fCommand.value = GridCellValue();
    fCommand.value.kind = 8;
    fCommand.value.text = fCommand.choices[size_t(index - 1)];
    fCommand.hasValue = true;
    return true;
}

// --- the drop-down ---

VGridDropDownView::VGridDropDownView(std::vector<std::u16string> choices)
    : VGridControlView(kGridDropDownCommand, 7, 7, 2, 2)
    , fList(fCommand)
{
    // The list is already bound to this same command, so it sees the choices without being handed
    // them.
    fCommand.choices = std::move(choices);
}

bool VGridDropDownView::Click()
{
    fList.Open();
    return true;
}

void VGridDropDownView::Draw(VPainter& painter) const
{
    GridRect glyph = GetControlRect();
    if (fFocusMark) {
        painter.SetLinePattern(kPatternGray);
        painter.FrameRectXYWH(glyph.x - 1, glyph.y - 2, glyph.width + 2, glyph.height + 2);
    }
    glyph.x += 1;
    glyph.y += 1;
    SetPenFromLook(painter, fCommand.enabled ? kArrowColor : kArrowDisabledColor,
        fCommand.enabled ? 0x000000 : 0x808080);
    painter.SetLinePattern(kPatternSolid);
    // The three lines shrink from x..x+4 to x+1..x+3 to the single point x+2, an arrow pointing
    // down.
    painter.DrawLine(glyph.x, glyph.y, glyph.x + 4, glyph.y);
    painter.DrawLine(glyph.x + 1, glyph.y + 1, glyph.x + 3, glyph.y + 1);
    painter.DrawLine(glyph.x + 2, glyph.y + 2, glyph.x + 2, glyph.y + 2);
}
