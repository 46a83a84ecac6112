// The scroll bars of a subform: their place, values, parts and drawing.
#include "forms/runtime/FormScroller.h"

#include "forms/runtime/VFormContext.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"

#include <algorithm>

namespace {

// Keeps the place and the value, maximum and page of up to two scroll bars, paints them, and turns
// clicks and wheel notches into new scroll positions of the form's context. The bars' rectangles
// are worked out from the content rectangle given to Relayout, so that call has to come before any
// hit test or drawing. Drawing, part tests and drag conversion all take the thumb from the one
// Thumb calculation, which keeps what is clicked in step with what is shown. Clicks and the wheel
// move the context's position, not the stored bar values.
constexpr int32_t kTrackColour = 0xE0E0E0;
constexpr int32_t kThumbColour = 0xC0C0C0;
constexpr int32_t kInactiveColour = 0xF0F0F0;
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kMinThumb = 8;

int16_t Clamp16(int32_t v)
{
    // Saturates instead of wrapping: a bar beside content that ends at 32767 gets an empty
    // rectangle, not one with a negative right or bottom edge.
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

void Fill(VPainter& painter, int32_t colour, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Callers may pass sizes that shrink to nothing, such as a thumb's width less its two border
    // pixels; these paint nothing.
    if (width <= 0 || height <= 0)
        return;
    SetFormFillColor(painter, colour);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(left, top, width, height);
}

void Frame(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height)
{
    Fill(painter, kBlack, left, top, width, 1);
    Fill(painter, kBlack, left, top + height - 1, width, 1);
    Fill(painter, kBlack, left, top, 1, height);
    Fill(painter, kBlack, left + width - 1, top, 1, height);
}

} // namespace

VFormScroller::VFormScroller(bool vertical, bool horizontal, bool visible)
    : fVertical(vertical), fHorizontal(horizontal), fVisible(visible)
{
}

void VFormScroller::Relayout(const Rect& content)
{
    fContent = content;
}

Rect VFormScroller::VerticalRect() const
{
    if (!fVertical)
        return Rect{};
    // The bar lies outside the content, starting at its right edge. It ends at the content's
    // bottom, so with both bars shown the corner between them belongs to neither.
    return Rect{fContent.top, fContent.right, fContent.bottom, Clamp16(int32_t(fContent.right) + kFormScrollBarWidth)};
}

Rect VFormScroller::HorizontalRect() const
{
    if (!fHorizontal)
        return Rect{};
    return Rect{fContent.bottom, fContent.left, Clamp16(int32_t(fContent.bottom) + kFormScrollBarWidth), fContent.right};
}

bool VFormScroller::Update(Bar* bar, int32_t value, int32_t maximum, int32_t page)
{
    // The maximum is made non-negative first because std::clamp needs ordered bounds. The
    // comparison uses the clamped numbers: value 120 with maximum 100 is stored as 100, and counts
    // as no change if 100 was already there.
    maximum = std::max(0, maximum);
    value = std::clamp(value, 0, maximum);
    page = std::max(0, page);
    const bool changed = bar->value != value || bar->maximum != maximum || bar->page != page;
    *bar = Bar{value, maximum, page};
    return changed;
}

bool VFormScroller::UpdateVertical(int32_t value, int32_t maximum, int32_t page)
{
    return Update(&fV, value, maximum, page);
}

bool VFormScroller::UpdateHorizontal(int32_t value, int32_t maximum, int32_t page)
{
    return Update(&fH, value, maximum, page);
}

// Moves only the bar's stored value, within 0 to its maximum; the context is not told. The answer
// says whether there is such a bar, not whether it moved.
bool VFormScroller::ScrollVertical(int32_t delta)
{
    if (!fVertical)
        return false;
    (void)Update(&fV, fV.value + delta, fV.maximum, fV.page);   // an unmoved value is no failure
    return true;
}

bool VFormScroller::ScrollHorizontal(int32_t delta)
{
    if (!fHorizontal)
        return false;
    (void)Update(&fH, fH.value + delta, fH.maximum, fH.page);   // an unmoved value is no failure
    return true;
}

// *vertical is written only when a bar is hit, so it means nothing after false.
bool VFormScroller::HitTest(Point point, bool* vertical) const
{
    if (!fVisible)
        return false;
    if (fVertical && TbPtInRect(point, VerticalRect())) {
        *vertical = true;
        return true;
    }
    if (fHorizontal && TbPtInRect(point, HorizontalRect())) {
        *vertical = false;
        return true;
    }
    return false;
}

// Places the thumb along the bar; length 0 means there is none. A bar 200 high and 16 wide has
// arrows of 16 and a track of 168. With maximum 300 and page 100 the thumb is 168 * 100 / 400 = 42
// long, and at value 150 it starts 16 + 126 * 150 / 300 = 79 below the top.
void VFormScroller::Thumb(const Rect& rect, const Bar& bar, bool vertical, int32_t* start, int32_t* length) const
{
    const int32_t along = vertical ? int32_t(rect.bottom) - rect.top : int32_t(rect.right) - rect.left;
    const int32_t across = vertical ? int32_t(rect.right) - rect.left : int32_t(rect.bottom) - rect.top;
    // Half the length caps the arrows so that they cannot overlap on a short bar: 20 long and 16
    // across gives two arrows of 10 and no track. PartAt, ValueAt, ValueDraggedBy and DrawBar
    // repeat this formula and must change with it.
    const int32_t arrow = std::min(across, along / 2);
    const int32_t track = along - 2 * arrow;
    *start = (vertical ? rect.top : rect.left) + arrow;
    *length = 0;
    if (bar.maximum <= 0 || track <= kMinThumb)
        return;
    // A page of 0 counts as 1, and the 64-bit product keeps a large page from overflowing. The
    // result is held between the smallest thumb and the whole track.
    const int64_t total = int64_t(bar.maximum) + std::max(1, bar.page);
    const int32_t thumb = std::clamp<int32_t>(int32_t(int64_t(track) * std::max(1, bar.page) / total), kMinThumb, track);
    *start += int32_t(int64_t(track - thumb) * bar.value / bar.maximum);
    *length = thumb;
}

int16_t VFormScroller::PartAt(Point point, bool vertical) const
{
    const Rect rect = vertical ? VerticalRect() : HorizontalRect();
    if (!fVisible || !TbPtInRect(point, rect))
        return kScrollPartNone;
    const Bar& bar = vertical ? fV : fH;
    const int32_t along = vertical ? int32_t(rect.bottom) - rect.top : int32_t(rect.right) - rect.left;
    const int32_t across = vertical ? int32_t(rect.right) - rect.left : int32_t(rect.bottom) - rect.top;
    const int32_t arrow = std::min(across, along / 2);
    const int32_t at = vertical ? point.v : point.h;
    const int32_t first = vertical ? rect.top : rect.left;
    // The arrows are tested before the thumb is worked out, so they are reported even on a bar
    // with nothing to scroll; the rest of such a bar answers none.
    if (at < first + arrow)
        return kScrollPartBackArrow;
    if (at >= first + along - arrow)
        return kScrollPartForwardArrow;
    int32_t start = 0;
    int32_t length = 0;
    Thumb(rect, bar, vertical, &start, &length);
    if (length == 0)
        return kScrollPartNone;
    if (at < start)
        return kScrollPartBackPage;
    if (at >= start + length)
        return kScrollPartForwardPage;
    return kScrollPartThumb;
}

// Gives the value that would centre the thumb on the point. On the bar 200 high, with maximum 300
// and a thumb of 42, a point 100 below the top gives 100 - 21 - 16 = 63 pixels of 126, so 150.
// Points beyond the track give 0 or the maximum; without a thumb the value stays.
int32_t VFormScroller::ValueAt(Point point, bool vertical) const
{
    const Rect rect = vertical ? VerticalRect() : HorizontalRect();
    const Bar& bar = vertical ? fV : fH;
    int32_t start = 0;
    int32_t length = 0;
    Thumb(rect, bar, vertical, &start, &length);
    if (length == 0)
        return bar.value;
    const int32_t along = vertical ? int32_t(rect.bottom) - rect.top : int32_t(rect.right) - rect.left;
    const int32_t across = vertical ? int32_t(rect.right) - rect.left : int32_t(rect.bottom) - rect.top;
    const int32_t arrow = std::min(across, along / 2);
    const int32_t track = along - 2 * arrow;
    const int32_t first = (vertical ? rect.top : rect.left) + arrow;
    const int32_t at = (vertical ? point.v : point.h) - length / 2 - first;
    if (track - length <= 0)
        return bar.value;
    return std::clamp<int32_t>(int32_t(int64_t(at) * bar.maximum / (track - length)), 0, bar.maximum);
}

// Moves the given value, not the bar's own, by a distance in pixels. With 126 pixels of travel and
// maximum 300, value 150 lies at pixel 63; 21 pixels more make 84, which is value 200. The bar's
// own value is answered only when the thumb cannot move.
int32_t VFormScroller::ValueDraggedBy(int32_t value, int32_t pixels, bool vertical) const
{
    const Rect rect = vertical ? VerticalRect() : HorizontalRect();
    const Bar& bar = vertical ? fV : fH;
    int32_t start = 0;
    int32_t length = 0;
    Thumb(rect, bar, vertical, &start, &length);
    const int32_t along = vertical ? int32_t(rect.bottom) - rect.top : int32_t(rect.right) - rect.left;
    const int32_t across = vertical ? int32_t(rect.right) - rect.left : int32_t(rect.bottom) - rect.top;
    const int32_t travel = along - 2 * std::min(across, along / 2) - length;
    if (length == 0 || travel <= 0 || bar.maximum <= 0)
        return bar.value;
    const int64_t from = int64_t(std::clamp(value, 0, bar.maximum)) * travel / bar.maximum;
    const int64_t to = std::clamp<int64_t>(from + pixels, 0, travel);
    // Adding half the travel before dividing rounds to the nearest value instead of down.
    return int32_t((to * bar.maximum + travel / 2) / travel);
}

void VFormScroller::DrawBar(VPainter& painter, const Rect& rect, const Bar& bar, bool vertical) const
{
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0)
        return;
    // A bar that is inactive or has nothing to scroll keeps its frame and arrow boxes but gets the
    // paler track, no triangles and no thumb.
    const bool live = fActive && bar.maximum > 0;
    Fill(painter, live ? kTrackColour : kInactiveColour, rect.left, rect.top, width, height);
    Frame(painter, rect.left, rect.top, width, height);
    const int32_t across = vertical ? width : height;
    const int32_t along = vertical ? height : width;
    const int32_t arrow = std::min(across, along / 2);
    if (vertical) {
        Frame(painter, rect.left, rect.top, width, arrow);
        Frame(painter, rect.left, rect.bottom - arrow, width, arrow);
    } else {
        Frame(painter, rect.left, rect.top, arrow, height);
        Frame(painter, rect.right - arrow, rect.top, arrow, height);
    }
    if (live) {
        // The arrows' triangles.
        const int32_t middle = vertical ? rect.left + width / 2 : rect.top + height / 2;
        // Each triangle is four strips 1, 3, 5 and 7 pixels long, starting at the tip nearest the
        // bar's end. In an arrow box 16 high the upper one fills rows 6 to 9.
        for (int32_t i = 0; i < 4; ++i) {
            if (vertical) {
                Fill(painter, kBlack, middle - i, rect.top + arrow / 2 - 2 + i, 2 * i + 1, 1);
                Fill(painter, kBlack, middle - i, rect.bottom - arrow / 2 + 1 - i, 2 * i + 1, 1);
            } else {
                Fill(painter, kBlack, rect.left + arrow / 2 - 2 + i, middle - i, 1, 2 * i + 1);
                Fill(painter, kBlack, rect.right - arrow / 2 + 1 - i, middle - i, 1, 2 * i + 1);
            }
        }
    }
    int32_t start = 0;
    int32_t length = 0;
    Thumb(rect, bar, vertical, &start, &length);
    if (!live || length == 0)
        return;
    if (vertical) {
        // The fill leaves out the border pixels on the two long sides, which the frame then draws
        // over the track's own.
        Fill(painter, kThumbColour, rect.left + 1, start, width - 2, length);
        Frame(painter, rect.left, start, width, length);
    } else {
        Fill(painter, kThumbColour, start, rect.top + 1, length, height - 2);
        Frame(painter, start, rect.top, length, height);
    }
}

void VFormScroller::Draw(VPainter& painter) const
{
    if (!fVisible)
        return;
    if (fVertical)
        DrawBar(painter, VerticalRect(), fV, true);
    if (fHorizontal)
        DrawBar(painter, HorizontalRect(), fH, false);
}

// True means the click fell on a bar and is used up, even when nothing scrolls. A click on the
// thumb only sets *thumb; following the drag is left to the caller.
bool VFormScroller::TrackClick(VFormContext& context, Point point, bool* thumb, bool* vertical)
{
    *thumb = false;
    if (!HitTest(point, vertical))
        return false;
    // Has to come before PartAt, which judges the click by the bar's stored value, maximum and
    // page.
    context.UpdateScroller();
    // What is typed in a list's row is kept (or refused) before the form
    // moves.
    if (!context.PrepareForAction(*vertical ? 1 : 0))
        return true;
    // A page is what the context's frame shows (a list's rows area).
    const Rect area = context.GetFrameRect(/*horizontal=*/!*vertical, /*vertical=*/*vertical);
    const int32_t page = *vertical ? int32_t(area.bottom) - area.top : int32_t(area.right) - area.left;
    const int32_t step = *vertical ? context.GetVerticalScrollStep() : context.GetHorizontalScrollStep();
    // The step starts from the context's position, not the bar's copy. The target is not clamped
    // here: position 5 with a step of 20 passes -15 to the context.
    const int32_t value = *vertical ? context.VScroll() : context.HScroll();
    int32_t to = value;
    switch (PartAt(point, *vertical)) {
    case kScrollPartBackArrow: to = value - step; break;
    case kScrollPartForwardArrow: to = value + step; break;
    case kScrollPartBackPage: to = value - page; break;
    case kScrollPartForwardPage: to = value + page; break;
    case kScrollPartThumb: *thumb = true; return true;
    default:
        // An inactive bar, or one with nothing to scroll.
        return true;
    }
    if (*vertical)
        context.SetVScroll(to, /*redrawNow=*/true);
    else
        context.SetHScroll(to, /*redrawNow=*/true);
    return true;
}

// Positive notches go towards the start: 2 notches with a step of 20 take position 100 to 60.
// Without a visible vertical bar the wheel is left unhandled, even if there is a horizontal one.
// Unlike a click, it does not ask for an immediate redraw.
bool VFormScroller::HandleWheel(VFormContext& context, int32_t notches)
{
    if (!fVertical || !fVisible)
        return false;
    context.SetVScroll(context.VScroll() - notches * context.GetVerticalScrollStep(), /*redrawNow=*/false);
    return true;
}
