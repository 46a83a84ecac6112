/*
 * Draws the closed field and runs the list it opens as a modal loop. OnMouseDown takes the focus
 * and hands over to the subclass; RunList places the window, has the subclass fill it and pumps
 * events until fOpen is cleared. Whatever closes the list clears only that flag, so the list and
 * its window are torn down in one place, after the loop. fListPainter and fDropWindow are set only
 * while RunList runs.
 */
#include "framework/controls/VDropDown.h"

#include "framework/controls/VDropWindow.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"
#include "framework/ui/WindowHostServices.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <algorithm>

namespace {

constexpr int32_t kDefaultListHeight = 70;
constexpr int32_t kListGap = 2;
// Taken off the room above and below the field before GetListHeight is asked.
constexpr int32_t kEdgeMargin = 4;
// A loop pass waits this long for input before looking at the mouse again.
constexpr uint32_t kPassTicks = 1;
// Without any input for this many passes the list gives up (a lost user).
constexpr int32_t kIdlePassLimit = 60 * 60 * 10;

} // namespace

VDropDown::VDropDown(VView* parent, int32_t commandNumber)
    : VListControl(parent, commandNumber)
    , fLastPlace(std::make_unique<VRect>())
{
}

// Defined here because the header only forward-declares VDropWindow and VRect, and unique_ptr
// needs the complete types to delete them.
VDropDown::~VDropDown() = default;

// The reference stays bound to the same rectangle, which the next PlaceList overwrites.
const VRect& VDropDown::GetLastListPlace() const
{
    return *fLastPlace;
}

// --- geometry ---

bool VDropDown::HasChoices() const
{
    return false;
}

// The argument is the larger of the rooms above and below the field; this default ignores it.
int32_t VDropDown::GetListHeight(int32_t) const
{
    return kDefaultListHeight;
}

int32_t VDropDown::GetListWidth(int32_t) const
{
    return GetWidth() - 4;
}

// With a width of 100, a height of 20 and a metric of 16, a framed field gets its arrow at x 84,
// 14 wide and 16 high, ending 2 pixels before the right edge.
void VDropDown::GetArrowRect(VRect& out) const
{
    VLookHandler* look = GetEffectiveLookHandler();
    const int32_t a = look != nullptr ? look->GetMetric(kLookMetricDropDownWidthSmall) : 16;
    if (fFramed)
        out = VRect(GetWidth() - a, 2, a - 2, GetHeight() - 4);
    else
        out = VRect(GetWidth() - a, 1, a - 2, GetHeight() - 2);
}

// Ends where the arrow starts: for a width of 100 and a metric of 16, framed text runs from 2 for
// 82 pixels, up to 84.
void VDropDown::GetTextRect(VRect& out) const
{
    VLookHandler* look = GetEffectiveLookHandler();
    const int32_t a = look != nullptr ? look->GetMetric(kLookMetricDropDownWidthSmall) : 16;
    if (fFramed)
        out = VRect(2, 2, GetWidth() - a - 2, GetHeight() - 4);
    else
        out = VRect(1, 1, GetWidth() - a - 1, GetHeight() - 2);
}

void VDropDown::DrawValue(VPainter&, const VRect&) {}

// --- drawing ---

void VDropDown::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    VRect whole = Bounds();
    // Without a frame the element is drawn one pixel larger on each side, so its outermost pixels
    // fall outside the field.
    if (!fFramed)
        whole = VRect(-1, -1, GetWidth() + 2, GetHeight() + 2);
    const int32_t state = mode == kControlDrawLive && !IsCommandEnabled() ? kLookStateDisabled : kLookStateNormal;
    DrawLookElement(painter, kLookElementEditFrame, state, &whole, nullptr);
    VRect arrow;
    GetArrowRect(arrow);
    DrawLookElement(painter, kLookElementDropDownButton, state, &arrow, nullptr);
    if (mode == kControlDrawLive && GetListFrame() == nullptr) {
        VRect text;
        GetTextRect(text);
        DrawValue(painter, text);
    }
}

// --- clicks ---

bool VDropDown::OnMouseDown(VClic& click)
{
    if (IsHidden() || !IsVisible() || !IsCommandEnabled() || GetCommand() == nullptr)
        return true;
    fCommitted = false;
    if (!IsFocused()) {
        if (!TakeFocus())
            return true;
        GainFocus();
    }
    // With nothing to choose from, the focus just taken is given up again.
    if (HasChoices())
        DropAndChoose(click);
    else
        LoseFocus(nullptr);
    SuppressTip();
    return true;
}

// Activation and deactivation alike end a running loop; fCancelled keeps its value.
void VDropDown::OnActivate(bool active)
{
    VListControl::OnActivate(active);
    fOpen = false;
}

bool VDropDown::OnMouseWheel(VClic&)
{
    return true;
}

uint8_t VDropDown::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    if (code == kFrameMsgCloseList) {
        fOpen = false;
        return 1;
    }
    if (code == kFrameMsgListChoiceMoved) {
        TakeListChoice();
        // The loop's painter shows the new choice in the field at once, without waiting for a
        // redraw.
        if (fOpen && fListPainter != nullptr)
            DrawContent(*fListPainter);
        return 1;
    }
    return VListControl::SendMessage(sender, code, data);
}

// Only flags change here, so this may be called from within the list's own event handling.
void VDropDown::CloseList(bool cancelled)
{
    fCancelled = cancelled;
    fOpen = false;
}

// --- the open list ---

void VDropDown::PlaceList(VDropWindow& window)
{
    // The top window's client area bounds the list.
    const VFrame* top = this;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    int32_t left = 0, topY = 0;
    GetOriginInTopWindow(&left, &topY);
    const int32_t clientWidth = top->GetWidth();
    const int32_t clientHeight = top->GetHeight();
    const int32_t bottom = topY + GetHeight();
    const int32_t below = clientHeight - bottom - kEdgeMargin;
    const int32_t above = topY - kEdgeMargin;
    const int32_t width = GetListWidth(clientWidth);
    // Example: in a client height of 300, a field at 200 that is 20 high has 76 below and 196
    // above, so 196 is passed. A height of 70 fits below at 222; a height of 100 would reach 322
    // and goes above, at 98.
    const int32_t height = GetListHeight(std::max(below, above));
    int32_t x = left + kListGap;
    // A list too wide to the right is aligned to the field's right edge instead, 2 pixels inside
    // it.
    if (x + width > clientWidth)
        x = left + GetWidth() - width - kListGap;
    int32_t y = bottom + kListGap;
    if (y + height > clientHeight)
        y = topY - height - kListGap;
    // From the top window's coordinates to the screen's.
    int32_t globalX = 0, globalY = 0;
    // The field's two origins differ by the offset between both spaces, which moves the list's
    // position as well.
    GetGlobalOrigin(&globalX, &globalY);
    x += globalX - left;
    y += globalY - topY;
    *fLastPlace = VRect(x, y, width, height);
    window.MoveTo(x, y, kInvalidateNone);
    window.Resize(width, height, kInvalidateNone);
}

// True means the event was used up; false lets RunList go on to follow the pointer and count the
// pass as idle.
bool VDropDown::HandleListEvent(const TbEventRecord& event)
{
    switch (event.what) {
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent: {
        const VKeySwitch key(event, false);
        DoKey(key);
        return true;
    }
    case kTbMouseDownEvent: {
        VClic click(event, nullptr);
        const VRect& place = *fLastPlace;
        const int32_t x = click.X(), y = click.Y();
        // The right and bottom edges are outside: a list at x 10 with width 50 takes 10 to 59.
        const bool inside = x >= place.X() && x < place.X() + place.Width() && y >= place.Y()
            && y < place.Y() + place.Height();
        if (!inside || GetListFrame() == nullptr) {
            CloseList(/*cancelled=*/true);
            return true;
        }
        // The list window expects positions measured from its own corner.
        click.SetPosition(x - place.X(), y - place.Y());
        fDropWindow->DispatchClick(click);
        return true;
    }
    default:
        return false;
    }
}

void VDropDown::RunList(VClic& click)
{
    VFramePainterGuard painter(*this);
    if (!painter)
        return;
    fListPainter = painter.Get();
    VRect arrow;
    GetArrowRect(arrow);
    if (arrow.ContainsPoint(VPoint(click.X(), click.Y())))
        DrawLookElement(*painter, kLookElementDropDownButton, kLookStatePressed, &arrow, nullptr);

    fDropWindow = std::make_unique<VDropWindow>(this);
    fDropWindow->SetLookKind(painter->GetLookKind());
    PlaceList(*fDropWindow);
    // The window already has its final size here, and it is shown only once it is filled.
    CreateList(*fDropWindow);
    fDropWindow->SetVisible(true);
    fDropWindow->InvalidateAll(kInvalidateDrawNow);
    // Set after the window is shown, because an OnActivate arriving during that would clear it.
    fOpen = true;
    fCancelled = false;
    fCommitted = false;
    // Calls to 143 and 144 alternate: 144 before each wait, 143 after it, and a last 144 once the
    // loop is over.
    CallHost143();

    int32_t idle = 0;
    int32_t lastX = -1, lastY = -1;
    while (fOpen && TbHasInputSource()) {
        TbEventRecord event{};
        fNesting = 1;
        CallHost144();
        const bool got = TbWaitNextEvent(kTbEveryEvent, &event, kPassTicks, nullptr);
        CallHost143();
        fNesting = 0;
        if (got && HandleListEvent(event)) {
            idle = 0;
            continue;
        }
        // The pointer moving over the list makes the row under it current.
        int32_t x = 0, y = 0;
        if (VFrame* list = GetListFrame()) {
            list->GetMouseLocal(&x, &y);
            // A resting pointer changes nothing, so a row reached by key stays current.
            if ((x != lastX || y != lastY) && list->ContainsLocalPoint(VPoint(x, y))) {
                VClic over(x, y, 0);
                list->AdjustCursorOutside(over);
            }
        }
        lastX = x;
        lastY = y;
        // Only a handled event resets the count; pointer movement does not.
        if (++idle > kIdlePassLimit)
            CloseList(/*cancelled=*/true);
    }
    fOpen = false;
    CallHost144();
    // The list frame is a child of the window, so it goes first.
    DeleteList();
    fDropWindow->Close();
    fDropWindow.reset();
    // Cleared before the guard leaves scope and its painter goes away.
    fListPainter = nullptr;
    // Presses and keys still queued from the time of the list must not act on the field
    // afterwards.
    TbFlushEvents(TbEventMaskOf(kTbMouseDownEvent) | TbEventMaskOf(kTbKeyDownEvent), 0);
}
