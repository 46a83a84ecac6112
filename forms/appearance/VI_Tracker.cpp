// The trackers and the look's choice among them.
#include "forms/appearance/VI_Tracker.h"

#include <algorithm>

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_BevelInfoBlock.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_ObjectOwner.h"

#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <cstdlib>
#include <cstring>

namespace {

// More than this many pixels away from the press ends a long press.
constexpr int32_t kLongPressSlop = 2;

// Without an owner no event is enabled. The event number must lie in 0 to 63, as the mask has only
// two 32-bit words.
bool EventEnabled(const VIObj& ctl, int32_t event)
{
    if (ctl.owner == nullptr)
        return false;
    uint32_t words[2] = {0, 0};
    ctl.owner->GetEventMask(&words[0], &words[1]);
    // Event 37, for example, is bit 5 of the second word.
    return (words[event / 32] & (1u << (event % 32))) != 0;
}

} // namespace

// --- the look's choice ---

VI_Tracker* VI_Handler::NewTracker(VIObj& ctl)
{
    // A null result means that the control has no tracker. Otherwise the tracker is newly
    // allocated and keeps plain pointers to this handler and the control, so both must outlive it.
    switch (ctl.desc.partCode) {
    case kPartPushButton:
    case kPartThermometer:
    case kPartPopupMenu:
    case kPartComboBox: return new VI_Tracker_PushButton(this, &ctl);
    case kPartRadioButton:
    case kPartCheckBox: return new VI_Tracker_RadioCheck(this, &ctl);
    case kPartBooleanPair: return new VI_Tracker_BoolObj(this, &ctl);
    case kPartButtonGrid: return new VI_Tracker_ButtonGrid(this, &ctl);
    case kPartTabControl: return new VI_Tracker_TabControl(this, &ctl);
    case kPartBevelButton: {
        VI_BevelInfoBlockRef bevel(ctl, *this);
        // This test comes before IsTrackable, so a bevel button with no usable block, or with
        // style 1, is tracked as a 3D frame.
        if (bevel.block == nullptr || bevel.block->parsed == 0 || bevel.block->style == 1)
            return new VI_Tracker_3DFrame(this, &ctl);
        if (!bevel.block->IsTrackable())
            return nullptr;
        // The sticky kinds change their value with each accepted click, while the plain bevel
        // reports a click as a push button does.
        if (ctl.desc.kind == kKindStickyBevel || ctl.desc.kind == kKindStickyBevelOther)
            return new VI_Tracker_StickyBevel(this, &ctl);
        return new VI_Tracker_Bevel(this, &ctl);
    }
    default: return nullptr;
    }
}

// --- the base ---

VI_Tracker::VI_Tracker(VI_Handler* h, VIObj* c)
    : handler(h), ctl(c)
{
    // The owner's event mask is read once for the whole press, not at each mouse move.
    longPressEnabled = EventEnabled(*c, kFormEventLongClick) ? 1 : 0;
    arrowClickEnabled = EventEnabled(*c, kFormEventArrowClick) ? 1 : 0;
}

// Compares the press's start with the present point and time, so startPoint and startTicks must be
// set beforehand. With long presses disabled it just repeats the outcome already reached.
bool VI_Tracker::LongPressElapsed(Point p)
{
    if (longPressEnabled == 0)
        return longPressed != 0;
    if (std::abs(p.v - startPoint.v) > kLongPressSlop || std::abs(p.h - startPoint.h) > kLongPressSlop) {
        // Moving 3 pixels or more in either direction rules out a long press for good; returning
        // to the start does not bring it back.
        longPressEnabled = 0;
        return false;
    }
    // The double-click time serves as the holding time.
    if (TbTickCount() - startTicks > TbGetDoubleClickTime()) {
        done = 1;
        longPressed = 1;
        return true;
    }
    return false;
}

void VI_Tracker::Redraw(bool restoreBackground)
{
    handler->Redraw(*ctl, restoreBackground);
}

bool VI_Tracker::Inside(Point p) const
{
    return TbPtInRect(p, ctl->desc.bounds);
}

// --- push buttons ---

void VI_Tracker_PushButton::Enter(Point)
{
    ctl->hiliteState = kHilitePressed;
    Redraw(true);
}

void VI_Tracker_PushButton::Leave(Point)
{
    // A control the mouse has left gets a state of its own, distinct from normal, because the
    // press is still going on.
    ctl->hiliteState = kHiliteTrackedOutside;
    Redraw(true);
}

void VI_Tracker_PushButton::End(Point p)
{
    const bool inside = Inside(p);
    // After a long press the button keeps its pressed look, wherever the mouse is.
    ctl->hiliteState = longPressed != 0 ? kHilitePressed : inside ? kHiliteActivated : kHiliteNormal;
    Redraw(true);
    ctl->accepted = inside ? kAcceptedInside : kAcceptedOutside;
    ctl->desc.changed = inside ? 1 : 0;
}

// --- radio buttons and check boxes ---

void VI_Tracker_RadioCheck::Begin(Point)
{
    // End works out the new value from this one, so the result does not depend on how often the
    // mouse went in and out.
    initialValue = int16_t(ctl->desc.value);
}

void VI_Tracker_RadioCheck::Enter(Point)
{
    ctl->hiliteState = kHilitePressed;
    Redraw(true);
}

void VI_Tracker_RadioCheck::Leave(Point)
{
    ctl->hiliteState = kHiliteTrackedOutside;
    Redraw(true);
}

void VI_Tracker_RadioCheck::End(Point p)
{
    ctl->hiliteState = kHiliteNormal;
    const bool changed = Inside(p);
    ctl->desc.changed = changed ? 1 : 0;
    ctl->accepted = changed ? kAcceptedInside : kAcceptedOutside;
    // A release outside puts the starting value back. Inside, a three-state control goes 0, 1, 2
    // and back to 0, and a two-state one turns 0 into 1 and other values into 0.
    if (!changed)
        ctl->desc.value = initialValue;
    else if ((ctl->desc.flags & kFlagThreeState) != 0)
        ctl->desc.value = initialValue < 2 ? initialValue + 1 : 0;
    else
        ctl->desc.value = initialValue == 0 ? 1 : 0;
    ctl->hiliteState = changed ? kHiliteActivated : kHiliteNormal;
    // Drawn last, so that the control is painted with its new value and state.
    Redraw(true);
}

// --- the boolean pair ---

void VI_Tracker_BoolObj::Begin(Point p)
{
    // During the press the description is rewritten to pose as a single button, so End needs these
    // fields to turn it back into the pair.
    savedBounds = ctl->desc.bounds;
    // Only the pointer is saved, so the title's text must stay in place until End.
    savedTitle = ctl->desc.title;
    savedFlags = ctl->desc.flags;
    // The labels as the pair draws them.
    hasLabels = VI_Handler::BooleanLabels(*ctl, firstLabel, secondLabel) ? 1 : 0;
    // Without labels the pair is tracked as one check box, and End follows the same split.
    if (hasLabels == 0) {
        ctl->desc.partCode = kPartCheckBox;
        VI_Tracker_RadioCheck::Begin(p);
        return;
    }
    initialValue32 = ctl->desc.value;
    ctl->desc.partCode = kPartRadioButton;
    Rect second = savedBounds;
    // The second button begins 40 pixels past the first label's width: with a left edge of 10 and
    // a label of 50 it starts at 100.
    second.left = int16_t(second.left + ctl->drawing.TextWidth(firstLabel + 1, firstLabel[0]) + 40);
    if (TbPtInRect(p, second)) {
        ctl->desc.bounds = second;
        ctl->desc.title = secondLabel;
        // Only the lowest bit decides which button looks chosen: 1 means the first, while 0 and 2
        // both mean the second.
        ctl->desc.value = (initialValue32 & 1) == 0 ? 1 : 0;
    } else {
        ctl->desc.title = firstLabel;
        ctl->desc.value = (initialValue32 & 1) != 0 ? 1 : 0;
    }
    // The pressed button shows whether it is the one chosen. No background
    // is captured for a pair (NeedsBackgroundSave answers false for it), so
    // the other button stays as drawn and is not painted into one.
    ctl->desc.flags |= kFlagFocused;
    // Bounds and title may have changed, so the geometry is worked out again before anything is
    // drawn.
    ctl->UpdateGeometry();
    VI_Tracker_RadioCheck::Begin(p);
}

void VI_Tracker_BoolObj::End(Point p)
{
    // Compares addresses, not text: the title points to secondLabel only if Begin chose the second
    // button. It must be read before the title is restored below.
    const bool secondButton = hasLabels != 0 && ctl->desc.title == secondLabel;
    // Tested while the bounds are still those of the tracked button.
    const bool inside = Inside(p);
    ctl->desc.changed = inside ? 1 : 0;
    ctl->accepted = inside ? kAcceptedInside : kAcceptedOutside;
    if (hasLabels == 0) {
        // Tracked as a check box.
        if (!inside)
            ctl->desc.value = initialValue;
        else if ((ctl->desc.flags & kFlagThreeState) != 0)
            ctl->desc.value = initialValue < 2 ? initialValue + 1 : 0;
        else
            ctl->desc.value = initialValue == 0 ? 1 : 0;
    } else if (!inside) {
        // The pair's own value comes back from initialValue32, since desc.value held only the
        // pressed button's state.
        ctl->desc.value = initialValue32;
    } else {
        // A click on a radio button chooses it: the first stands for true.
        // Toggling the pressed button's own state instead would make a
        // click on the button already chosen choose the other; and the
        // mixed state 2 of a three-state pair follows only a click on the
        // second button of a true pair, never a click that keeps it true.
        ctl->desc.value = secondButton ? 0 : 1;
        // So a three-state pair at 1 goes to 2 on its second button, and from 2 the same button
        // leads to 0.
        if (initialValue32 == 1 && (ctl->desc.flags & kFlagThreeState) != 0 && secondButton)
            ctl->desc.value = 2;
    }
    ctl->desc.bounds = savedBounds;
    // The title must not go on pointing at the label buffers, which die with this tracker.
    ctl->desc.title = savedTitle;
    // The focus the press lent the pressed button goes; the pair's own
    // stays as it was.
    ctl->desc.flags = uint8_t((ctl->desc.flags & ~kFlagFocused) | (savedFlags & kFlagFocused));
    ctl->UpdateGeometry();
    // Restored before the redraw, so that the whole pair is painted and not one radio button.
    ctl->desc.partCode = kPartBooleanPair;
    ctl->hiliteState = kHiliteNormal;
    Redraw(false);
}

// --- bevel buttons ---

void VI_Tracker_Bevel::Begin(Point p)
{
    VI_BevelInfoBlockRef bevel(*ctl, *handler);
    if (bevel.block == nullptr)
        return;
    if (!bevel.block->IsTrackable()) {
        done = 1;
        return;
    }
    // A press on part 2 of the popup ends at once with its own accepted code, but only if the
    // owner listens for arrow clicks; otherwise it is tracked as an ordinary press.
    if (bevel.block->popupKind != 0 && bevel.block->HitPopupPart(p) == 2 && arrowClickEnabled != 0) {
        ctl->accepted = kAcceptedPopupPart;
        ctl->hiliteState = kHilitePopupPressed;
        Redraw(true);
        done = 1;
    }
}

void VI_Tracker_StickyBevel::Begin(Point p)
{
    VI_BevelInfoBlockRef bevel(*ctl, *handler);
    if (bevel.block != nullptr && bevel.block->popupKind != 0 && bevel.block->HitPopupPart(p) == 2
        && arrowClickEnabled != 0) {
        ctl->accepted = kAcceptedPopupPart;
        ctl->hiliteState = kHilitePopupPressed;
        Redraw(true);
        done = 1;
        return;
    }
    // Reached without a block as well, so that End has a starting value to toggle.
    VI_Tracker_RadioCheck::Begin(p);
}

// --- the 3D frame ---

void VI_Tracker_3DFrame::Begin(Point)
{
    initialValue = int16_t(ctl->desc.value);
    menuArmed = (ctl->desc.flags2 & kFlags2LongPressMenu) != 0 ? 1 : 0;
    // With both flags set the menu does not wait for a long press: the button is shown pressed and
    // the press ends here, reported as changed.
    if ((ctl->desc.flags2 & kFlags2LongPressMenu) != 0 && (ctl->desc.flags2 & kFlags2MenuAtOnce) != 0) {
        if (ctl->desc.value == 0) {
            handler->DrawPressedShift(*ctl);
            ctl->desc.value = 1;
            Redraw(false);
            if (ctl->owner != nullptr)
                ctl->owner->InvalidateRect(ctl->desc.bounds);
        }
        ctl->desc.changed = 1;
        done = 1;
    }
}

// While tracking, desc.value holds the pressed look. The test avoids a second drawing when the
// button is already down.
void VI_Tracker_3DFrame::Enter(Point)
{
    if (ctl->desc.value == 0) {
        ctl->desc.value = 1;
        Redraw(false);
    }
}

// Applies the same distance and time limits as LongPressElapsed, but depends on the menu flag and
// not on the owner's event mask.
void VI_Tracker_3DFrame::Move(Point p)
{
    if (menuArmed == 0)
        return;
    if (std::abs(p.v - startPoint.v) > kLongPressSlop || std::abs(p.h - startPoint.h) > kLongPressSlop) {
        menuArmed = 0;
        return;
    }
    if (TbTickCount() - startTicks > TbGetDoubleClickTime()) {
        done = 1;
        ctl->desc.changed = 1;
        ctl->desc.value = 1;
    }
}

void VI_Tracker_3DFrame::Leave(Point)
{
    // Leaving gives up the menu for the rest of the press, since Enter does not arm it again.
    menuArmed = 0;
    if (ctl->desc.value != 0) {
        handler->DrawPressedShift(*ctl);
        ctl->desc.value = 0;
        Redraw(false);
    }
}

void VI_Tracker_3DFrame::End(Point p)
{
    const bool inside = Inside(p);
    ctl->desc.changed = inside ? 1 : 0;
    ctl->accepted = inside ? kAcceptedInside : kAcceptedOutside;
    // The frame springs back in either case; the click itself is reported through changed and
    // accepted.
    ctl->desc.value = 0;
    Redraw(true);
}

// --- button grids ---

void VI_Tracker_ButtonGrid::Begin(Point)
{
    double c = 0;
    double r = 0;
    ctl->ParseGridSize(&c, &r);
    columns = int16_t(VIObj::GridCount(c));
    rows = int16_t(VIObj::GridCount(r));
    // Limited before the narrowing, so that 40000 becomes 32767 and does not wrap to a negative
    // cell.
    currentCell = int16_t(std::clamp<int32_t>(ctl->desc.value, -32768, 32767));
    initialCell = currentCell;
}

void VI_Tracker_ButtonGrid::Follow(Point p)
{
    const int32_t cell = handler->FindGridCell(ctl->desc.bounds, columns, rows, initialCell, p);
    if (cell == currentCell)
        return;
    // The old cell is drawn unselected while currentCell still names it; only then does the
    // selection move.
    handler->DrawGridCell(*ctl, ctl->desc.bounds, currentCell, columns, rows, false);
    currentCell = int16_t(cell);
    handler->DrawGridCell(*ctl, ctl->desc.bounds, currentCell, columns, rows, true);
}

void VI_Tracker_ButtonGrid::Enter(Point p)
{
    Follow(p);
}

void VI_Tracker_ButtonGrid::Move(Point p)
{
    Follow(p);
}

// Outside the grid the selection returns to the starting cell, so a release there leaves the value
// as it was.
void VI_Tracker_ButtonGrid::Leave(Point)
{
    if (currentCell == initialCell)
        return;
    handler->DrawGridCell(*ctl, ctl->desc.bounds, currentCell, columns, rows, false);
    currentCell = initialCell;
    handler->DrawGridCell(*ctl, ctl->desc.bounds, currentCell, columns, rows, true);
}

void VI_Tracker_ButtonGrid::End(Point p)
{
    ctl->desc.value = currentCell;
    // A click on the cell already chosen is accepted but does not count as a change.
    ctl->desc.changed = currentCell != initialCell ? 1 : 0;
    ctl->accepted = Inside(p) ? kAcceptedInside : kAcceptedOutside;
}

// --- tab controls ---

void VI_Tracker_TabControl::Begin(Point p)
{
    // The whole click is handled at the press, and done ends tracking, which is why the other
    // steps are empty.
    ctl->desc.changed = handler->TabClick(*ctl, p);
    ctl->accepted = kAcceptedInside;
    done = 1;
}
