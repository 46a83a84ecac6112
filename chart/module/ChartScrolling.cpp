/*
 * Builds, draws and tracks an area's two scroll bars and turns their movement into a shift of the
 * area's viewport. A bar counts whole steps of kScrollStepPixels on a range from -n to n, where n
 * is half of what the document exceeds the view by, so 0 is the centred view. UpdateScrollBars
 * derives bounds, range and value from the viewport, and clicks, keys and pixel scrolls run it
 * first. They then change the value within its range and pass the difference in pixels to
 * ScrollContentBy, which moves the origin and draws the page.
 */
#include "chart/module/ChartScrolling.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartZoom.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plotwell {

namespace {

// The pixels of one arrow step, and of one step of AutoScrollAmount when the mouse is outside the
// content.
constexpr int32_t kArrowPixels = 32;
// A held arrow or page part steps again after this many ticks without
// other input.
constexpr uint32_t kRepeatTicks = 6;
constexpr uint32_t kBarColor = 0xD4D0C8u;
constexpr uint32_t kTrackColor = 0xEEEEEEu;
constexpr uint32_t kBlack = 0x000000u;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kShadow = 0x808080u;
// The characters ScrollKey acts on; it answers false for others.
constexpr uint8_t kHome = 1;
constexpr uint8_t kEnd = 4;
constexpr uint8_t kPageUp = 11;
constexpr uint8_t kPageDown = 12;

// A bar is drawn into pixels first (port coordinates kept), then onto the
// port over white, so that one-pixel lines show as well as boxes.
class Raster {
public:
    explicit Raster(const Rect& bounds)
        : fBounds(bounds)
        , fWidth(std::max(0, bounds.right - bounds.left))
        , fHeight(std::max(0, bounds.bottom - bounds.top))
        , fPixels(size_t(fWidth) * size_t(fHeight), 0xFFFFFFFFu)
    {
    }

    // Takes port coordinates and cuts the rectangle to the bar's bounds, so callers may pass boxes
    // that reach outside. A rectangle wholly outside leaves an empty range and the loops do
    // nothing. The top byte makes the pixel opaque.
    void Fill(const Rect& rect, uint32_t rgb)
    {
        const int32_t top = std::max<int32_t>(rect.top, fBounds.top) - fBounds.top;
        const int32_t bottom = std::min<int32_t>(rect.bottom, fBounds.bottom) - fBounds.top;
        const int32_t left = std::max<int32_t>(rect.left, fBounds.left) - fBounds.left;
        const int32_t right = std::min<int32_t>(rect.right, fBounds.right) - fBounds.left;
        for (int32_t v = top; v < bottom; ++v)
            for (int32_t h = left; h < right; ++h)
                fPixels[size_t(v) * size_t(fWidth) + size_t(h)] = 0xFF000000u | rgb;
    }

    // The four lines lie inside the rectangle, on its outermost pixels, so a frame does not
    // enlarge the box it surrounds.
    void Frame(const Rect& r, uint32_t rgb)
    {
        Fill({ r.top, r.left, int16_t(r.top + 1), r.right }, rgb);
        Fill({ int16_t(r.bottom - 1), r.left, r.bottom, r.right }, rgb);
        Fill({ r.top, r.left, r.bottom, int16_t(r.left + 1) }, rgb);
        Fill({ r.top, int16_t(r.right - 1), r.bottom, r.right }, rgb);
    }

    // Onto the port: white first, the pixels darkening it.
    void Show() const
    {
        if (fWidth == 0 || fHeight == 0)
            return;
        ChartFill white = FullShadeFill();
        white.color = kWhite << 8;
        FillRectWithSpec({ fBounds.top, fBounds.left, int16_t(fBounds.bottom - 1), int16_t(fBounds.right - 1) }, white);
        DrawPixelImage(fPixels.data(), fWidth, fHeight, fBounds.left, fBounds.top, false);
    }

private:
    Rect fBounds;
    int32_t fWidth;
    int32_t fHeight;
    // Sized from fWidth and fHeight in the constructor, so it has to stay declared after them:
    // members are initialised in the order of declaration.
    std::vector<uint32_t> fPixels;
};

// The bottom and right edges do not belong to the rectangle, so a point on the border of two
// adjoining parts falls in just one of them.
bool Inside(const Rect& r, Point p)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

bool Vertical(const ChartScrollBar& bar)
{
    return bar.reference != kHorizontalBarReference;
}

int16_t ShownWidth(const ChartArea& area)
{
    return area.scrollBarWidth;
}

// Where each bar lies for the area's frame.
Rect BarRect(const ChartArea& area, int16_t reference)
{
    const Rect& f = area.frameRect;
    const int16_t w = area.scrollBarWidth;
    if (reference == kVerticalBarReference) {
        const int16_t top = AreaShownPart(area, kShownChartButton) ? int16_t(f.top + 26) : int16_t(f.top - 1);
        return { top, int16_t(f.right - w + 1), int16_t(f.bottom - w + 2), int16_t(f.right + 1) };
    }
    // The zoom box takes the left end of the bottom edge when it is shown.
    const int16_t left = ZoomBoxFlag(area) ? int16_t(f.left + 31) : int16_t(f.left - 1);
    return { int16_t(f.bottom - w + 1), left, int16_t(f.bottom + 1), int16_t(f.right - w + 2) };
}

// The arrows at the bar's two ends, the track between them.
Rect LowArrow(const Rect& r, bool vertical, int16_t w)
{
    return vertical ? Rect{ r.top, r.left, int16_t(r.top + w), r.right } : Rect{ r.top, r.left, r.bottom, int16_t(r.left + w) };
}

Rect HighArrow(const Rect& r, bool vertical, int16_t w)
{
    return vertical ? Rect{ int16_t(r.bottom - w), r.left, r.bottom, r.right }
                    : Rect{ r.top, int16_t(r.right - w), r.bottom, r.right };
}

Rect Track(const Rect& r, bool vertical, int16_t w)
{
    return vertical ? Rect{ int16_t(r.top + w), r.left, int16_t(r.bottom - w), r.right }
                    : Rect{ r.top, int16_t(r.left + w), r.bottom, int16_t(r.right - w) };
}

// The thumb: a square of the bar's width in the track, placed by the
// value in the range; none when the range is empty or the track too short.
bool ThumbRect(const ChartScrollBar& bar, int16_t w, Rect* out)
{
    const Rect& r = bar.control->bounds;
    const bool vertical = Vertical(bar);
    const Rect track = Track(r, vertical, w);
    const int32_t length = vertical ? track.bottom - track.top : track.right - track.left;
    // At least a full thumb must fit. A track of exactly that length passes and leaves a travel of
    // 0, which TrackThumb has to guard against before dividing.
    if (bar.maximum <= bar.minimum || length < w)
        return false;
    const int32_t travel = length - w;
    // The value's share of the range becomes the same share of the travel. With a track from 17 to
    // 117, a width of 16 and a range of -10 to 10, the travel is 84, and value 0 puts the thumb at
    // 17 + 10 * 84 / 20 = 59.
    const int16_t at = int16_t((vertical ? track.top : track.left)
        + int32_t(int64_t(bar.value - bar.minimum) * travel / (bar.maximum - bar.minimum)));
    *out = vertical ? Rect{ at, track.left, int16_t(at + w), track.right } : Rect{ track.top, at, track.bottom, int16_t(at + w) };
    return true;
}

// A raised box: light top-left edges, shadowed bottom-right ones, a black
// frame.
void DrawBox(Raster& px, const Rect& r)
{
    px.Fill(r, kBarColor);
    px.Fill({ int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.top + 2), int16_t(r.right - 1) }, kWhite);
    px.Fill({ int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.left + 2) }, kWhite);
    // The shadows come after the light edges and so win the two corner pixels where they meet; the
    // frame comes last and covers the outermost pixels.
    px.Fill({ int16_t(r.bottom - 2), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1) }, kShadow);
    px.Fill({ int16_t(r.top + 1), int16_t(r.right - 2), int16_t(r.bottom - 1), int16_t(r.right - 1) }, kShadow);
    px.Frame(r, kBlack);
}

// A black triangle in the box pointing away from the track: up or left for
// the low arrow, down or right for the high one.
void DrawArrow(Raster& px, const Rect& r, bool vertical, bool high, bool dimmed)
{
    DrawBox(px, r);
    const int16_t ch = int16_t((r.left + r.right) / 2);
    const int16_t cv = int16_t((r.top + r.bottom) / 2);
    const uint32_t colour = dimmed ? kShadow : kBlack;
    constexpr int16_t kRows = 4;
    for (int16_t i = 0; i < kRows; ++i) {
        // Row i from the tip: 2 i + 1 pixels wide.
        const int16_t offset = int16_t(high ? kRows / 2 - i : i - kRows / 2);
        if (vertical) {
            const int16_t v = int16_t(cv + offset);
            px.Fill({ v, int16_t(ch - i), int16_t(v + 1), int16_t(ch + i + 1) }, colour);
        } else {
            const int16_t h = int16_t(ch + offset);
            px.Fill({ int16_t(cv - i), h, int16_t(cv + i + 1), int16_t(h + 1) }, colour);
        }
    }
}

void DrawBar(const ChartArea& area, const ChartScrollBar& bar)
{
    const Rect& r = bar.control->bounds;
    const int16_t w = ShownWidth(area);
    const bool vertical = Vertical(bar);
    const bool dimmed = bar.maximum <= bar.minimum;
    const Rect track = Track(r, vertical, w);
    Raster px(r);
    // The track is laid down before the arrows and the thumb, which are drawn over it. A bar
    // without a range has a plain track, grey arrows and no thumb.
    px.Fill(track, dimmed ? kBarColor : kTrackColor);
    px.Frame(track, kBlack);
    DrawArrow(px, LowArrow(r, vertical, w), vertical, false, dimmed);
    DrawArrow(px, HighArrow(r, vertical, w), vertical, true, dimmed);
    Rect thumb{};
    if (ThumbRect(bar, w, &thumb))
        DrawBox(px, thumb);
    px.Show();
}

// Returns a bar that owns its control, or null with nothing left allocated. The numbers given here
// last only until UpdateScrollBars derives the real range and value.
ChartScrollBar* NewBar(ChartArea& area, int16_t reference, bool visible)
{
    const unsigned char empty[1] = { 0 };
    auto* bar = new (std::nothrow) ChartScrollBar{ nullptr, 0, 10, 0, reference };
    if (bar == nullptr)
        return nullptr;
    bar->control = TbNewControl(BarRect(area, reference), empty, visible, nullptr, nullptr);
    if (bar->control == nullptr) {
        delete bar;
        return nullptr;
    }
    return bar;
}

void DisposeBar(void** slot)
{
    // The slot is emptied before the control goes, so the area does not point at a bar being
    // disposed. An empty slot is accepted, which lets CreateScrollBars clean up after either bar
    // failed.
    auto* bar = static_cast<ChartScrollBar*>(*slot);
    *slot = nullptr;
    if (bar == nullptr)
        return;
    TbDisposeControl(bar->control);
    delete bar;
}

// The steps either way for a document longer than the view by the
// difference (document units).
int16_t HalfRange(const ChartArea& area, int32_t document, int32_t view)
{
    if (view >= document)
        return 0;
    const int32_t pixels = DocLengthToPixelsLarge(area, (document - view) >> 1);
    return int16_t(std::clamp<int32_t>((pixels + kScrollStepPixels - 1) / kScrollStepPixels, 0, 32767));
}

// Takes 32 bits so that a sum beyond the 16-bit range is still limited correctly before it is
// narrowed.
int16_t Clamped(const ChartScrollBar& bar, int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, bar.minimum, bar.maximum));
}

// The window's port is current while its bars draw and track.
class OwnPort {
public:
    // Remembers the current port and restores it when the object goes out of scope, on early
    // returns too. An area without a window leaves the port as it was. Copying is barred so that
    // the port is restored once.
    explicit OwnPort(const ChartArea& area)
        : fSaved(TbGetPort())
    {
        if (area.ownWindow != nullptr)
            TbSetPort(TbGetWindowPort(area.ownWindow));
    }
    ~OwnPort() { TbSetPort(fSaved); }
    OwnPort(const OwnPort&) = delete;
    OwnPort& operator=(const OwnPort&) = delete;

private:
    GrafPtr fSaved;
};

void DrawBarsNow(ChartArea& area)
{
    if (area.ownWindow == nullptr)
        return;
    const OwnPort port(area);
    ChartCanvas canvas(&area, area.frameRect);
    if (canvas.Drawing())
        DrawScrollBars(area);
}

// The mouse is read in the window's own port, so that its place can be compared with the bars'
// bounds.
Point MouseNow(const ChartArea& area)
{
    const OwnPort port(area);
    Point now{};
    TbGetMouse(&now);
    return now;
}

// The thumb follows the mouse along the track until the release; the value
// is the place of the thumb's centre there.
void TrackThumb(ChartArea& area, ChartScrollBar& bar, Point start)
{
    const int16_t w = ShownWidth(area);
    const bool vertical = Vertical(bar);
    Rect thumb{};
    if (!ThumbRect(bar, w, &thumb))
        return;
    // Where in the thumb the mouse took hold. Subtracting it below keeps a click without movement
    // from shifting the value to the mouse.
    const int16_t grip = vertical ? int16_t(start.v - thumb.top) : int16_t(start.h - thumb.left);
    const Rect track = Track(bar.control->bounds, vertical, w);
    const int32_t travel = (vertical ? track.bottom - track.top : track.right - track.left) - w;
    const int16_t old = bar.value;
    Point mouse = start;
    for (;;) {
        const int32_t along = (vertical ? mouse.v - track.top : mouse.h - track.left) - grip;
        const int32_t range = bar.maximum - bar.minimum;
        // The reverse of ThumbRect, rounded to the nearest step. With a travel of 84 and a range
        // of -10 to 10, 46 pixels along give (920 + 42) / 84 = 11 and so value 1, where plain
        // division would give 0. Without travel the value stays.
        const int32_t value = travel > 0 ? bar.minimum + int32_t((int64_t(along) * range + travel / 2) / travel) : bar.value;
        if (Clamped(bar, value) != bar.value) {
            bar.value = Clamped(bar, value);
            DrawBarsNow(area);
        }
        if (!TbMouseStillDown())
            break;
        // While the mouse rests, input is pumped for a tick instead of going straight round again.
        const Point now = MouseNow(area);
        if (now.h == mouse.h && now.v == mouse.v)
            TbPumpInput(1);
        mouse = now;
    }
    // The release's own place decides.
    const Point end = MouseNow(area);
    const int32_t along = (vertical ? end.v - track.top : end.h - track.left) - grip;
    if (travel > 0)
        bar.value = Clamped(bar, bar.minimum + int32_t((int64_t(along) * (bar.maximum - bar.minimum) + travel / 2) / travel));
    // The release has been dealt with here, so its event is taken out of the queue.
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    const int32_t moved = (bar.value - old) * kScrollStepPixels;
    // ScrollBarBy adds the move to the bar's present value, so the old value has to be back first
    // or the move would count twice. The document itself scrolls once, after the release.
    bar.value = old;
    if (moved != 0)
        ScrollBarBy(area, bar, moved);
    else
        DrawBarsNow(area);
}

void TrackPart(ChartArea& area, ChartScrollBar& bar, int16_t part, Point start)
{
    Point mouse = start;
    bool step = true;
    for (;;) {
        // The part under the mouse is looked up again before each step. A held page part therefore
        // stops once the thumb arrives under the mouse, and an arrow pauses while the mouse is off
        // it and goes on when it returns.
        if (step && ScrollBarPartAt(bar, mouse) == part)
            (void)ScrollBarStep(area, bar, part);   // at the bar's end the step does nothing
        if (!TbMouseStillDown())
            break;
        // Held: another step once no input came for a while.
        TbPumpInput(kRepeatTicks);
        const Point now = MouseNow(area);
        // A release during the wait must not cause one more step.
        step = TbMouseStillDown();
        mouse = now;
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
}

} // namespace

bool CreateScrollBars(ChartArea& area, bool horizontalVisible, bool verticalVisible)
{
    // Bars from an earlier call are disposed first, so calling again does not leak them. The area
    // gets both new bars or, on failure, none.
    DisposeScrollBars(area);
    ChartScrollBar* horizontal = NewBar(area, kHorizontalBarReference, horizontalVisible);
    ChartScrollBar* vertical = NewBar(area, kVerticalBarReference, verticalVisible);
    if (horizontal == nullptr || vertical == nullptr) {
        void* h = horizontal;
        void* v = vertical;
        DisposeBar(&h);
        DisposeBar(&v);
        return false;
    }
    area.horizontalScrollBar = horizontal;
    area.verticalScrollBar = vertical;
    return true;
}

void DisposeScrollBars(ChartArea& area)
{
    DisposeBar(&area.horizontalScrollBar);
    DisposeBar(&area.verticalScrollBar);
}

ChartScrollBar* HorizontalBar(const ChartArea& area)
{
    return static_cast<ChartScrollBar*>(area.horizontalScrollBar);
}

ChartScrollBar* VerticalBar(const ChartArea& area)
{
    return static_cast<ChartScrollBar*>(area.verticalScrollBar);
}

bool HorizontalBarShown(const ChartArea& area)
{
    // A bar can exist without being shown, and a compact area shows none. Scrolling by key or by
    // pixels needs only the bar's existence, while clicks need it shown.
    return area.horizontalScrollBar != nullptr && area.kind != kAreaCompact
        && AreaShownPart(area, kShownHorizontalScrollBar);
}

bool VerticalBarShown(const ChartArea& area)
{
    return area.verticalScrollBar != nullptr && area.kind != kAreaCompact && AreaShownPart(area, kShownVerticalScrollBar);
}

Rect ScrollFrameRect(const ChartArea& area)
{
    Rect r = area.frameRect;
    if (HorizontalBarShown(area))
        r.bottom = int16_t(r.bottom - (area.scrollBarWidth - 1));
    if (VerticalBarShown(area))
        r.right = int16_t(r.right - (area.scrollBarWidth - 1));
    return r;
}

void UpdateScrollBars(ChartArea& area)
{
    ChartScrollBar* horizontal = HorizontalBar(area);
    ChartScrollBar* vertical = VerticalBar(area);
    // Bars are created in pairs, so one missing means there is nothing to update.
    if (horizontal == nullptr || vertical == nullptr)
        return;
    horizontal->control->bounds = BarRect(area, kHorizontalBarReference);
    vertical->control->bounds = BarRect(area, kVerticalBarReference);
    horizontal->control->visible = HorizontalBarShown(area) ? kTbControlVisible : kTbControlHidden;
    vertical->control->visible = VerticalBarShown(area) ? kTbControlVisible : kTbControlHidden;
    const DocRect bounds = GetDocumentBounds(area);
    const int32_t documentWidth = std::abs(bounds.right - bounds.left);
    const int32_t documentHeight = std::abs(bounds.top - bounds.bottom);
    const Rect content = ComputeContentRect(area);
    const int32_t viewWidth = std::abs(PixelLengthToDocLarge(area, content.right - content.left));
    const int32_t viewHeight = std::abs(PixelLengthToDocLarge(area, content.bottom - content.top));
    const int16_t nh = HalfRange(area, documentWidth, viewWidth);
    const int16_t nv = HalfRange(area, documentHeight, viewHeight);
    // The ranges have to be set before the values below, as Clamped limits a value by its own
    // bar's range.
    horizontal->minimum = int16_t(-nh);
    horizontal->maximum = nh;
    vertical->minimum = int16_t(-nv);
    vertical->maximum = nv;
    const ChartViewport& view = area.viewport;
    // The minimum plus the steps from the document's left edge to the view's: with nh = 10 and a
    // view 12 steps in, the value is 2. A view beyond the document gets the end of the range. The
    // vertical bar measures down from the top, where document coordinates are highest.
    horizontal->value
        = Clamped(*horizontal, -nh + DocLengthToPixelsLarge(area, view.docOriginX - bounds.left) / kScrollStepPixels);
    vertical->value = Clamped(*vertical, -nv + DocLengthToPixelsLarge(area, bounds.top - view.docOriginY) / kScrollStepPixels);
}

void DrawScrollBars(ChartArea& area)
{
    // Brings the bars in line with the viewport and the frame before they are drawn, so a value
    // set by hand on a bar does not outlast this call.
    UpdateScrollBars(area);
    const bool horizontal = HorizontalBarShown(area);
    const bool vertical = VerticalBarShown(area);
    if (!horizontal && !vertical)
        return;
    void* clip = SaveChartClip();
    ClipChartTo(area.frameRect);
    if (horizontal)
        DrawBar(area, *HorizontalBar(area));
    if (vertical)
        DrawBar(area, *VerticalBar(area));
    if (horizontal && vertical) {
        // The box where the two meet holds the window's grow box.
        const Rect& f = area.frameRect;
        const int16_t w = area.scrollBarWidth;
        const Rect corner = { int16_t(f.bottom - w + 1), int16_t(f.right - w + 1), int16_t(f.bottom + 1), int16_t(f.right + 1) };
        Raster px(corner);
        px.Fill(corner, kBarColor);
        px.Frame(corner, kBlack);
        px.Show();
    }
    if (horizontal)
        DrawZoomBox(area);
    RestoreChartClip(clip);
}

int16_t ScrollBarPartAt(const ChartScrollBar& bar, Point point)
{
    if (bar.control == nullptr || !Inside(bar.control->bounds, point))
        return 0;
    const Rect& r = bar.control->bounds;
    const bool vertical = Vertical(bar);
    // The width comes from the bar's own thickness, so no area is needed and the parts match the
    // drawn ones.
    const int16_t w = int16_t(vertical ? r.right - r.left : r.bottom - r.top);
    if (Inside(LowArrow(r, vertical, w), point))
        return kScrollUpArrow;
    if (Inside(HighArrow(r, vertical, w), point))
        return kScrollDownArrow;
    // A bar without a range still answers for its arrows, but its track has no parts.
    // ScrollBarClick accepts such a click and does nothing with it.
    if (bar.maximum <= bar.minimum)
        return 0;
    Rect thumb{};
    if (!ThumbRect(bar, w, &thumb))
        return 0;
    if (Inside(thumb, point))
        return kScrollThumb;
    const bool before = vertical ? point.v < thumb.top : point.h < thumb.left;
    return before ? kScrollPageUp : kScrollPageDown;
}

bool ScrollBarClick(ChartArea& area, Point point)
{
    ChartScrollBar* bars[] = { HorizontalBarShown(area) ? HorizontalBar(area) : nullptr,
        VerticalBarShown(area) ? VerticalBar(area) : nullptr };
    // The bounds and range must be current before the point is tested against them. A hidden bar
    // was entered as null above and is passed over.
    UpdateScrollBars(area);
    for (ChartScrollBar* bar : bars) {
        if (bar == nullptr || !Inside(bar->control->bounds, point))
            continue;
        const int16_t part = ScrollBarPartAt(*bar, point);
        if (part == kScrollThumb)
            TrackThumb(area, *bar, point);
        else if (part != 0)
            TrackPart(area, *bar, part, point);
        else
            TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        return true;
    }
    return false;
}

// Moves by one arrow step or one page and returns whether anything moved. The up and down parts
// also serve as left and right on the horizontal bar.
bool ScrollBarStep(ChartArea& area, ChartScrollBar& bar, int16_t part)
{
    const Rect content = ComputeContentRect(area);
    const bool vertical = Vertical(bar);
    const int32_t page = vertical ? content.bottom - content.top : content.right - content.left;
    int32_t amount = 0;
    switch (part) {
    case kScrollUpArrow: amount = -kArrowPixels; break;
    case kScrollDownArrow: amount = kArrowPixels; break;
    case kScrollPageUp: amount = -page; break;
    case kScrollPageDown: amount = page; break;
    default: return false;
    }
    const int16_t value = Clamped(bar, bar.value + amount / kScrollStepPixels);
    if (value == bar.value)
        return false;
    // Counted again from the limited value, so the page moves by whole steps and no further than
    // the bar does.
    const int32_t pixels = (value - bar.value) * kScrollStepPixels;
    bar.value = value;
    if (vertical)
        ScrollContentBy(area, 0, pixels);
    else
        ScrollContentBy(area, pixels, 0);
    return true;
}

// Takes document units and only shifts the origin, without limiting it to the document or drawing.
void ScrollAreaBy(ChartArea& area, int32_t dx, int32_t dy)
{
    area.viewport.docOriginX += dx;
    area.viewport.docOriginY += dy;
}

void ScrollContentBy(ChartArea& area, int32_t dh, int32_t dv)
{
    // A scroll forgets the places remembered for each zoom.
    ClearViewPositions(area);
    // The vertical amount is negated because pixels count downwards and document coordinates
    // upwards: scrolling down lowers docOriginY.
    ScrollAreaBy(area, PixelLengthToDocLarge(area, dh), -PixelLengthToDocLarge(area, dv));
    // Without a window the new origin is all there is to do.
    if (area.ownWindow == nullptr)
        return;
    // The page drawn again at once, its rulers, bars and tool bar with it.
    const OwnPort port(area);
    DrawAreaPage(area);
}

void ScrollBarBy(ChartArea& area, ChartScrollBar& bar, int32_t pixels)
{
    // The division drops a remainder, so a move of less than one step does nothing.
    const int16_t value = Clamped(bar, bar.value + pixels / kScrollStepPixels);
    if (value == bar.value)
        return;
    const int32_t moved = (value - bar.value) * kScrollStepPixels;
    bar.value = value;
    if (Vertical(bar))
        ScrollContentBy(area, 0, moved);
    else
        ScrollContentBy(area, moved, 0);
}

void ScrollByPixels(ChartArea& area, int32_t dh, int32_t dv)
{
    // ScrollBarBy works from the bars' values, which may be behind the viewport until this call.
    UpdateScrollBars(area);
    if (dh != 0 && HorizontalBar(area) != nullptr)
        ScrollBarBy(area, *HorizontalBar(area), dh);
    if (dv != 0 && VerticalBar(area) != nullptr)
        ScrollBarBy(area, *VerticalBar(area), dv);
}

int32_t ClampedStep(const ChartScrollBar& bar, int32_t pixels, int32_t stepSize)
{
    if (stepSize == 0)
        return 0;
    // How far the bar can really go, in pixels. With value 8, maximum 10, 32 pixels and a step
    // size of 8, the wish for 4 steps is cut to 2 and the result is 16.
    return (Clamped(bar, bar.value + pixels / stepSize) - bar.value) * stepSize;
}

bool AutoScrollAmount(const ChartArea& area, Point point, int32_t* dh, int32_t* dv)
{
    *dh = 0;
    *dv = 0;
    // Only works out the amounts and scrolls nothing. A point inside the content gives 0 for that
    // direction, and so does a bar already at its end, so false can also mean that there is no
    // further to go.
    const Rect content = ComputeContentRect(area);
    if (const ChartScrollBar* v = VerticalBar(area)) {
        if (point.v >= content.bottom)
            *dv = ClampedStep(*v, kArrowPixels, kScrollStepPixels);
        else if (point.v < content.top)
            *dv = ClampedStep(*v, -kArrowPixels, kScrollStepPixels);
    }
    if (const ChartScrollBar* h = HorizontalBar(area)) {
        if (point.h >= content.right)
            *dh = ClampedStep(*h, kArrowPixels, kScrollStepPixels);
        else if (point.h < content.left)
            *dh = ClampedStep(*h, -kArrowPixels, kScrollStepPixels);
    }
    return *dh != 0 || *dv != 0;
}

bool ScrollKey(ChartArea& area, uint8_t character)
{
    if (character != kHome && character != kEnd && character != kPageUp && character != kPageDown)
        return false;
    ChartScrollBar* bar = VerticalBar(area);
    if (bar == nullptr)
        return false;
    UpdateScrollBars(area);
    const Rect content = ComputeContentRect(area);
    // The page is counted in whole steps here, as the values it is added to are.
    const int32_t page = (content.bottom - content.top) / kScrollStepPixels;
    int32_t value = bar->value;
    switch (character) {
    case kHome: value = bar->minimum; break;
    case kEnd: value = bar->maximum; break;
    case kPageUp: value = std::max<int32_t>(bar->minimum, bar->value - page); break;
    default: value = std::min<int32_t>(bar->maximum, bar->value + page); break;
    }
    if (value != bar->value) {
        // The value was kept between minimum and maximum above, so narrowing it to 16 bits loses
        // nothing. A key at the end of the range moves nothing but still counts as handled.
        const int32_t pixels = (value - bar->value) * kScrollStepPixels;
        bar->value = int16_t(value);
        ScrollContentBy(area, 0, pixels);
    }
    return true;
}

} // namespace plotwell
