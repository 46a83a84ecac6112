/*
 * Lays out, draws and tracks a scroll bar from its size, its look and three numbers: value,
 * maximum and page. LayoutThumb caches the thumb's length and travel, and the hit test, the
 * drawing and the drag read that cache, so a change of size, look, maximum or page has to lay out
 * again before it redraws. A press is followed in a loop inside OnMouseDown, which sends steps to
 * the parent and leaves the value alone. The loop reads fValue afresh on each pass, so the
 * receiver of the steps must set it for the thumb to move.
 */
#include "framework/controls/VScrollBar.h"

#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"

#include "framework/ui/FrameMessages.h"
#include "framework/ui/VLookHandler.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/util/StandardColors.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstdlib>

// Geometry, for a bar of length L (its long side) and thickness t:
// - arrows apart: the back arrow covers 0 to t, the forward arrow L - t to
//   L, and the track runs from t - 1 to L - t + 1;
// - arrows together (the look puts both at the far end): the back arrow
//   starts at L - 2t + 1, the forward arrow at L - t, the track runs from 0;
// - the track is L - 2t + 2 long, the thumb the look's minimum or, for a
//   proportional look with a page, track x page / (page + maximum), and the
//   travel the rest;
// - the thumb starts at travel x value / maximum from the track's start.

namespace {

// The standard colour a bar starts with.
constexpr int16_t kScrollBarStandardColor = 17;
// The band across a bar (pixels beyond each side) in which a dragged thumb
// follows the mouse.
constexpr int32_t kThumbBand = 32;
// Thickness and minimum thumb when no look answers.
constexpr int32_t kDefaultThickness = 16;
constexpr int32_t kDefaultMinimumThumb = 8;
// Steps of a bar outside a scroller.
constexpr int32_t kDefaultLineStep = 20;
constexpr int32_t kDefaultPageMargin = 10;

} // namespace

VScrollBar::VScrollBar(VView* parent, bool horizontal, bool small)
    : VFrame(parent, nullptr)
    , fHorizontal(horizontal)
    , fSmall(small)
    , fColor(uint32_t(GetStandardColor(kScrollBarStandardColor)))
{
    MoveTo(-1000, -1000, kInvalidateNone);
    // Inside the constructor this call runs this class's Resize, even for a derived bar. The
    // look's thickness replaces the 100 on the short side, and the thumb gets its first layout.
    Resize(100, 100, kInvalidateNone);
}

// --- geometry ---

int32_t VScrollBar::LookMetric(int32_t kind, int32_t fallback) const
{
    // The fallback serves only when there is no look handler. A look that answers 0 or less is
    // passed on as it is, so callers guard the range they need.
    const VLookHandler* look = GetEffectiveLookHandler();
    return look != nullptr ? look->GetMetric(kind) : fallback;
}

int32_t VScrollBar::Length() const
{
    return fHorizontal ? GetWidth() : GetHeight();
}

int32_t VScrollBar::Thickness() const
{
    return fHorizontal ? GetHeight() : GetWidth();
}

void VScrollBar::Resize(int32_t width, int32_t height, int16_t redraw)
{
    int32_t thickness = LookMetric(fSmall ? kLookMetricSmallScrollBarThickness : kLookMetricScrollBarThickness,
        kDefaultThickness);
    // A thickness of 0 or less would collapse the arrows and every part rectangle, so such an
    // answer is replaced by the default.
    if (thickness <= 0)
        thickness = kDefaultThickness;
    // The base is resized without redrawing because the cached thumb still belongs to the old
    // size; the one redraw comes after LayoutThumb.
    if (fHorizontal)
        VFrame::Resize(width, thickness, kInvalidateNone);
    else
        VFrame::Resize(thickness, height, kInvalidateNone);
    LayoutThumb();
    InvalidateAll(redraw);
}

void VScrollBar::SetLookKind(int16_t kind)
{
    VFrame::SetLookKind(kind);
    // Another look may have another thickness, arrow placement and minimum thumb. Resizing the bar
    // to its present size picks up all three.
    Resize(GetWidth(), GetHeight(), kInvalidateLater);
}

void VScrollBar::LayoutThumb()
{
    const int32_t length = Length();
    const int32_t t = Thickness();
    fArrowsTogether = LookMetric(kLookMetricArrowsTogether, 0) != 0;
    const int32_t track = std::max(0, length - 2 * t + 2);
    const int32_t minimum = std::max(0, LookMetric(kLookMetricMinimumThumb, kDefaultMinimumThumb));
    int32_t thumb = minimum;
    // Length 200 and thickness 16 give a track of 170. With page 100 and maximum 300 the thumb is
    // 170 * 100 / 400 = 42 and the travel 128. The product is taken in 64 bits because large
    // contents would overflow 32.
    if (LookMetric(kLookMetricProportionalThumb, 1) != 0 && fPage != 0) {
        const int64_t total = int64_t(fPage) + fMaximum;
        if (total > 0)
            thumb = std::max<int32_t>(minimum, int32_t(int64_t(track) * fPage / total));
    }
    fThumbLength = thumb;
    // The travel turns negative when the minimum thumb is longer than the track. IsLongEnough
    // fails for such a bar, so a press never starts a drag on it.
    fTravel = track - thumb;
}

bool VScrollBar::IsLongEnough() const
{
    // On a shorter bar the arrows and the thumb would overlap and a press would be ambiguous. With
    // thickness 16 and a thumb of 42 the bar needs at least 74.
    return Length() >= 2 * Thickness() + fThumbLength;
}

void VScrollBar::GetThumbSpan(int32_t* start, int32_t* end) const
{
    const int32_t length = Length();
    const int32_t t = Thickness();
    // A greyed bar reports the whole stretch between its arrows as the thumb, which lets DrawPart
    // cover it with plain track in one go.
    if (!fBarEnabled || fInactive) {
        *start = fArrowsTogether ? 0 : t;
        *end = fArrowsTogether ? length - 2 * t : length - t;
        return;
    }
    // With travel 128, value 150 of 300 lies 64 into the track; with arrows apart and thickness 16
    // the thumb then starts at 79. A maximum of 0 keeps it at the track's start and avoids
    // dividing by zero.
    int64_t at = fMaximum > 0 ? int64_t(fTravel) * fValue / fMaximum : 0;
    if (!fArrowsTogether)
        at += t - 1;
    *start = int32_t(at);
    *end = int32_t(at + fThumbLength);
}

int16_t VScrollBar::HitTest(int32_t x, int32_t y) const
{
    const int32_t along = fHorizontal ? x : y;
    const int32_t across = fHorizontal ? y : x;
    const int32_t length = Length();
    const int32_t t = Thickness();
    if (along < 0 || across < 0 || along > length || across > t)
        return kScrollPartNone;
    // The forward arrow is at the far end in both arrangements, so it is tested first and wins
    // where the parts of a very short bar overlap.
    if (along >= length - t)
        return kScrollPartForwardArrow;
    if (fArrowsTogether ? along >= length - 2 * t : along <= t)
        return kScrollPartBackArrow;
    int32_t start = 0, end = 0;
    GetThumbSpan(&start, &end);
    // Both ends of the thumb belong to it: for a span of 79 to 121, 78 pages back, 79 and 121 hit
    // the thumb, and 122 pages forward.
    if (along < start)
        return kScrollPartPageBack;
    if (along <= end)
        return kScrollPartThumb;
    return kScrollPartPageForward;
}

void VScrollBar::PartRect(int16_t part, int32_t* along, int32_t* length) const
{
    const int32_t total = Length();
    const int32_t t = Thickness();
    // The page parts are what the thumb leaves of the track. With length 200, thickness 16 and a
    // thumb from 79 to 121, the track runs from 15 to 185 and each page part is 64 long.
    const int32_t trackStart = fArrowsTogether ? 0 : t - 1;
    const int32_t trackEnd = fArrowsTogether ? total - 2 * t + 2 : total - t + 1;
    int32_t start = 0, end = 0;
    GetThumbSpan(&start, &end);
    switch (part) {
    case kScrollPartBackArrow:
        *along = fArrowsTogether ? total - 2 * t + 1 : 0;
        *length = t;
        return;
    case kScrollPartForwardArrow:
        *along = total - t;
        *length = t;
        return;
    case kScrollPartPageBack:
        *along = trackStart;
        *length = std::max(0, start - trackStart);
        return;
    case kScrollPartPageForward:
        *along = end;
        *length = std::max(0, trackEnd - end);
        return;
    default:
        *along = start;
        *length = std::max(0, end - start);
        return;
    }
}

// --- state ---

void VScrollBar::SetEnabled(bool enabled, int16_t redraw)
{
    if (enabled == fBarEnabled)
        return;
    fBarEnabled = enabled;
    InvalidateAll(redraw);
}

void VScrollBar::SetValue(int32_t value, int16_t redraw)
{
    // Only the thumb's place depends on the value, not its length or travel, so no new layout is
    // needed. The bar is redrawn even when the value stays the same.
    fValue = std::clamp(value, 0, std::max(0, fMaximum));
    InvalidateAll(redraw);
}

void VScrollBar::SetMaximum(int32_t maximum, int16_t redraw)
{
    if (maximum == fMaximum)
        return;
    fMaximum = std::max(0, maximum);
    // A value above the new maximum is cut to it without a scroll message, so the parent is not
    // told of the change.
    fValue = std::min(fValue, fMaximum);
    LayoutThumb();
    InvalidateAll(redraw);
}

void VScrollBar::SetPage(int32_t page, int16_t redraw)
{
    if (page == fPage)
        return;
    // The page is stored unchecked: LayoutThumb falls back to the minimum thumb for 0 and for
    // negative pages.
    fPage = page;
    LayoutThumb();
    InvalidateAll(redraw);
}

void VScrollBar::SetInactive(bool inactive)
{
    if (inactive == fInactive)
        return;
    fInactive = inactive;
    RedrawNow();
}

void VScrollBar::RedrawNow()
{
    // The tracking loops keep the thread until the button goes up, so their feedback has to be
    // drawn at once.
    InvalidateAll(kInvalidateDrawNow);
}

// --- drawing ---

void VScrollBar::DrawPart(VPainter& painter, int16_t part, int32_t state)
{
    int32_t along = 0, length = 0;
    int32_t element = 0;
    switch (part) {
    case kScrollPartBackArrow: element = fHorizontal ? kLookElementArrowLeft : kLookElementArrowUp; break;
    case kScrollPartForwardArrow: element = fHorizontal ? kLookElementArrowRight : kLookElementArrowDown; break;
    case kScrollPartPageBack:
    case kScrollPartPageForward: element = fHorizontal ? kLookElementTrackFirst : kLookElementTrackSecond; break;
    default: element = fHorizontal ? kLookElementThumbFirst : kLookElementThumbSecond; break;
    }
    if (part == kScrollPartThumb && state == kLookStateDisabled) {
        // A greyed bar shows no thumb: the track over the whole span.
        element = fHorizontal ? kLookElementTrackFirst : kLookElementTrackSecond;
    }
    PartRect(part, &along, &length);
    if (length <= 0)
        return;
    const int32_t t = Thickness();
    const VRect rect = fHorizontal ? VRect(along, 0, length, t) : VRect(0, along, t, length);
    DrawLookElement(painter, element, state, &rect, nullptr);
}

void VScrollBar::DrawContent(VPainter& painter)
{
    if (LookMetric(kLookMetricWholeScrollBar, 0) != 0) {
        // A look that paints the whole bar itself gets its numbers by position; their order must
        // stay as it is.
        const int32_t extra[5] = {0, fMaximum, fValue, fPage, fPressedPart};
        DrawLookElement(painter, kLookElementScrollBar, fBarEnabled && !fInactive ? 0 : kLookStateDisabled, nullptr,
            extra);
        return;
    }
    const bool active = fBarEnabled && !fInactive;
    auto stateOf = [&](int16_t part) {
        if (!active)
            return kLookStateDisabled;
        // Turning fPressable off removes only the highlight; the part still scrolls when pressed.
        return part == fPressedPart && fPressable ? kLookStatePressed : kLookStateNormal;
    };
    // The thumb part of a greyed bar already fills the space between the arrows with track, so the
    // page parts are left out.
    if (active) {
        DrawPart(painter, kScrollPartPageBack, stateOf(kScrollPartPageBack));
        DrawPart(painter, kScrollPartPageForward, stateOf(kScrollPartPageForward));
    }
    DrawPart(painter, kScrollPartThumb, stateOf(kScrollPartThumb));
    // The arrows are drawn after the track because they share a pixel with it, and the arrow has
    // to end up on top.
    DrawPart(painter, kScrollPartBackArrow, stateOf(kScrollPartBackArrow));
    DrawPart(painter, kScrollPartForwardArrow, stateOf(kScrollPartForwardArrow));
    DrawLookElement(painter, kLookElementNothing, kLookStateNormal, nullptr, nullptr);
}

// --- the mouse ---

int32_t VScrollBar::StepOfPart(int16_t part) const
{
    const bool back = part == kScrollPartBackArrow || part == kScrollPartPageBack;
    const bool line = part == kScrollPartBackArrow || part == kScrollPartForwardArrow;
    int32_t step = 0;
    auto* scroller = dynamic_cast<VViewScroller*>(GetParent());
    VScrolledView* view = scroller != nullptr ? scroller->GetScrolledView() : nullptr;
    // Without a scrolled view a track steps by the page less 10, so a page of 100 moves 90. The
    // floor of 1 keeps a small page from giving zero or a step the wrong way.
    if (view == nullptr)
        step = line ? kDefaultLineStep : std::max(1, fPage - kDefaultPageMargin);
    else if (line)
        step = fHorizontal ? view->GetLineStepH(back) : view->GetLineStepV(back);
    else
        step = fHorizontal ? view->GetPageStepH(back) : view->GetPageStepV(back);
    // The steps above are sizes; the direction is put on here, so the views answer with positive
    // numbers for both directions.
    return back ? -step : step;
}

void VScrollBar::SendStep(int32_t step)
{
    if (step == 0 || (fValue == 0 && step < 0) || (fValue == fMaximum && step > 0))
        return;
    // The step is cut to what is left of the range: at value 290 of 300, a step of 90 goes out as
    // 10. fValue itself is not changed here.
    step = int32_t(std::clamp<int64_t>(int64_t(fValue) + step, 0, fMaximum) - fValue);
    if (step != 0)
        SendMessage(this, fHorizontal ? kFrameMsgScrollHorizontally : kFrameMsgScrollVertically, step);
}

void VScrollBar::ReadMouse(int32_t offsetX, int32_t offsetY, int32_t* x, int32_t* y) const
{
    Point where{};
    TbGetMouse(&where);
    *x = where.h - offsetX;
    *y = where.v - offsetY;
}

bool VScrollBar::OnMouseDown(VClic& click)
{
    // A press the bar cannot use still counts as handled, so it does not go on to another frame.
    if (fInactive || !fBarEnabled || !IsLongEnough())
        return true;
    const int16_t part = HitTest(click.X(), click.Y());
    if (part == kScrollPartNone)
        return true;
    // The mouse is read in the toolbox port's coordinates; the press tells
    // where the bar lies in them, whatever frames stand between.
    Point where{};
    TbGetMouse(&where);
    // If the press reads 310 in the port and 10 in the bar, the offset is 300, and a later reading
    // of 325 means 25 in the bar. The offsets are taken once, so the bar must stay in place during
    // the press.
    const int32_t offsetX = where.h - click.X();
    const int32_t offsetY = where.v - click.Y();
    fPressedPart = part;
    // The begin and end messages must stay paired: do not add a return between them.
    SendMessage(this, kFrameMsgBeginScrollBatch, 0);
    if (part == kScrollPartThumb) {
        RedrawNow();
        TrackThumb(offsetX, offsetY, fHorizontal ? click.X() : click.Y());
    } else {
        TrackRepeating(part, offsetX, offsetY, TbTickCount());
    }
    SendMessage(this, kFrameMsgEndScrollBatch, 0);
    fPressedPart = kScrollPartNone;
    RedrawNow();
    return true;
}

void VScrollBar::TrackThumb(int32_t offsetX, int32_t offsetY, int32_t pressAlong)
{
    const int32_t t = Thickness();
    const int32_t length = Length();
    const int32_t low = fArrowsTogether ? 0 : t - 1;
    const int32_t high = fArrowsTogether ? length - 2 * t + 1 : length - t + 1;
    // Each pass measures from the press, not from the pass before, so rounding does not add up.
    const int32_t valueAtPress = fValue;
    int32_t lastUsed = pressAlong;
    bool moved = false;
    auto follow = [&]() {
        int32_t x = 0, y = 0;
        ReadMouse(offsetX, offsetY, &x, &y);
        const int32_t across = fHorizontal ? y : x;
        const int32_t along = std::clamp(fHorizontal ? x : y, low, std::max(low, high));
        if (across < -kThumbBand || across > t + kThumbBand || along == lastUsed || fTravel <= 0)
            return;
        // The distance from the press is scaled to values, less what fValue has already moved.
        // With travel 128, maximum 300 and 150 at the press, 32 pixels mean 75; if fValue has
        // reached 200, 25 remain to be sent.
        const int64_t delta = int64_t(along - pressAlong) * fMaximum / fTravel + (valueAtPress - fValue);
        const int32_t direction = along > lastUsed ? 1 : -1;
        // After the first move, a step against the mouse's direction is dropped, so a rounding
        // difference cannot jerk the content back. lastUsed is not updated, so the same place is
        // tried again on the next pass.
        if (moved && delta != 0 && (delta > 0 ? 1 : -1) != direction)
            return;
        moved = true;
        lastUsed = along;
        SendStep(int32_t(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
    };
    // The input source is asked first, so the loop cannot wait for a release when there is none.
    while (TbHasInputSource() && TbMouseStillDown())
        follow();
    // The place of the release counts too.
    follow();
}

void VScrollBar::TrackRepeating(int16_t part, int32_t offsetX, int32_t offsetY, uint32_t pressTicks)
{
    // Once at the press, then, after the delay, on every pass while the
    // mouse stays on the pressed part.
    SendStep(StepOfPart(part));
    RedrawNow();
    bool inside = true;
    while (TbHasInputSource() && TbMouseStillDown()) {
        int32_t x = 0, y = 0;
        ReadMouse(offsetX, offsetY, &x, &y);
        const int16_t under = HitTest(x, y);
        // Coming back onto the part resumes the steps without a new delay, since pressTicks stays
        // at the time of the press. The highlight is redrawn only when the mouse crosses the
        // part's edge.
        const bool nowInside = under == part;
        if (nowInside != inside) {
            inside = nowInside;
            fPressedPart = inside ? part : kScrollPartNone;
            RedrawNow();
        }
        // A track stops once the thumb has come under the mouse.
        if (inside && TbTickCount() - pressTicks >= kScrollRepeatDelayTicks)
            SendStep(StepOfPart(part));
    }
}
