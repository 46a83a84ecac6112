// Object layout on resize.
#include "forms/runtime/FormLayout.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "forms/appearance/VIObj.h"

#include "structure/FormObjects.h"

#include <algorithm>

namespace {

// Open sides of probe rectangles and unbounded edges.
constexpr int32_t kOpen = 32767;
constexpr int32_t kUnbounded = 32000;
// The style byte that makes buttons and the like splitters.
constexpr uint8_t kSplitterStyle = 16;

// A rectangle of 32-bit edges, for the sums of the layout.
struct Box {
    int32_t top, left, bottom, right;
};

Box BoxOf(const Rect& r)
{
    return Box{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
        std::max(r.left, r.right)};
}

Rect RectOf(const Box& b)
{
    auto c = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
    return Rect{c(b.top), c(b.left), c(b.bottom), c(b.right)};
}

Rect ProbeRect(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    return RectOf(Box{top, left, bottom, right});
}

// Whether the box lies inside the band.
bool Inside(const Box& b, const Box& band)
{
    return b.left >= band.left && b.right <= band.right && b.top >= band.top && b.bottom <= band.bottom;
}

// The one edge move both directions share, written for a vertical line
// (objects left and right of it); the vertical case swaps the axes.
struct Axis {
    bool horizontal;
    int32_t Lo(const Box& b) const { return horizontal ? b.left : b.top; }
    int32_t Hi(const Box& b) const { return horizontal ? b.right : b.bottom; }
    int32_t CrossLo(const Box& b) const { return horizontal ? b.top : b.left; }
    int32_t CrossHi(const Box& b) const { return horizontal ? b.bottom : b.right; }
    int32_t& Lo(Box& b) const { return horizontal ? b.left : b.top; }
    int32_t& Hi(Box& b) const { return horizontal ? b.right : b.bottom; }
    // A box from the extents along and across the axis.
    Box Make(int32_t lo, int32_t hi, int32_t crossLo, int32_t crossHi) const
    {
        return horizontal ? Box{crossLo, lo, crossHi, hi} : Box{lo, crossLo, hi, crossHi};
    }
    uint8_t MoveFlag() const { return horizontal ? kResizeMoveH : kResizeMoveV; }
    uint8_t GrowFlag() const { return horizontal ? kResizeGrowH : kResizeGrowV; }
};

bool MoveEdge(const Axis& axis, VFormObject& object, const VFormContext& context, const VFormObject* excluded,
    const Rect& lineRect, int32_t distance, bool pusher, bool nearSide, bool farSide)
{
    if (&object == excluded || distance == 0)
        return false;
    const FormObject* d = object.Description();
    bool vertical = false;
    uint8_t flags = d->resizeFlags;
    if (IsSplitterObject(d, &vertical)) {
        // A splitter across the edge's direction does not follow the edge
        // unless pushed; its own flags count as clear.
        if (vertical == axis.horizontal && !pusher)
            return false;
        if (vertical == axis.horizontal)
            flags = 0;
    }
    const bool moves = (flags & axis.MoveFlag()) != 0;
    const bool grows = (flags & axis.GrowFlag()) != 0;
    const Box line = BoxOf(lineRect);
    const Box box = BoxOf(d->bounds);
    Box result = box;
    const auto blocked = [&](int32_t lo, int32_t hi, int32_t crossLo, int32_t crossHi, bool strict) {
        return IsBlockedBySplitter(context, RectOf(axis.Make(lo, hi, crossLo, crossHi)), axis.horizontal, strict,
            excluded);
    };
    const Box nearBand = axis.Make(-kOpen, axis.Lo(line), axis.CrossLo(line), axis.CrossHi(line));
    const Box farBand = axis.Make(axis.Hi(line), kOpen, axis.CrossLo(line), axis.CrossHi(line));
    if (Inside(box, nearBand)) {
        if (nearSide && (moves || grows)
            && !blocked(axis.Hi(box), axis.Lo(line), axis.CrossLo(box), axis.CrossHi(box), true)) {
            if (grows) {
                axis.Hi(result) += distance;
            } else if (!blocked(axis.Lo(box), axis.Lo(line), axis.CrossLo(box), axis.CrossHi(box), true)) {
                axis.Lo(result) += distance;
                axis.Hi(result) += distance;
            }
        }
    } else if (Inside(box, farBand)) {
        const bool gap = pusher
            ? blocked(axis.Hi(line), axis.Lo(box), axis.CrossLo(line), axis.CrossHi(line), false)
            : blocked(axis.Hi(line), axis.Lo(box), axis.CrossLo(box), axis.CrossHi(box), true);
        if (farSide && (pusher || !moves) && !gap) {
            if (grows && !pusher) {
                axis.Lo(result) += distance;
            } else if (!blocked(axis.Hi(line), axis.Hi(box), axis.CrossLo(box), axis.CrossHi(box), !pusher)) {
                axis.Lo(result) += distance;
                axis.Hi(result) += distance;
            }
        }
    } else if (axis.CrossLo(box) >= axis.CrossLo(line) && axis.CrossHi(box) <= axis.CrossHi(line)
        && axis.Lo(box) < axis.Lo(line) && axis.Hi(box) > axis.Hi(line)) {
        // The object crosses the line.
        if (nearSide && moves && !blocked(axis.Lo(box), axis.Lo(line), axis.CrossLo(box), axis.CrossHi(box), true))
            axis.Lo(result) += distance;
        if (farSide && (pusher || !blocked(axis.Hi(line), axis.Hi(box), axis.CrossLo(box), axis.CrossHi(box), true))
            && (pusher || (!moves && !grows)))
            axis.Hi(result) += distance;
    }
    if (result.top == box.top && result.left == box.left && result.bottom == box.bottom && result.right == box.right)
        return false;
    return object.MoveTo(RectOf(result), /*redraw=*/true);
}

} // namespace

bool IsSplitterObject(const FormObject* description, bool* vertical)
{
    if (description == nullptr || description->kind != FormObjectKind::kActive)
        return false;
    const uint8_t kind = description->objectType;
    bool splitter = kind == kKindSplitter;
    if (!splitter && (kind == 2 || kind == 7 || kind == 8 || kind == 18 || kind == 27 || kind == 28))
        splitter = description->style == kSplitterStyle;
    if (!splitter)
        return false;
    const Box b = BoxOf(description->bounds);
    if (vertical != nullptr)
        *vertical = (b.right - b.left) < (b.bottom - b.top);
    return true;
}

bool IsBlockedBySplitter(const VFormContext& context, const Rect& probeRect, bool vertical, bool strict,
    const VFormObject* excluded)
{
    const Box probe = BoxOf(probeRect);
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        const VFormObject* object = context.ObjectOf(entry);
        if (object == nullptr || object == excluded || object->IsHidden())
            continue;
        bool isVertical = false;
        if (!IsSplitterObject(entry, &isVertical) || isVertical != vertical)
            continue;
        const Box s = BoxOf(entry->bounds);
        int32_t g = 0;
        int32_t f = 0;
        int32_t d = 0;
        int32_t e = 0;
        if (vertical) {
            if (s.left < probe.left || s.right > probe.right || s.top >= probe.bottom)
                continue;
            g = probe.top;
            f = s.bottom;
            d = s.top;
            e = probe.bottom;
        } else {
            if (s.top < probe.top || s.bottom > probe.bottom || s.left >= probe.right)
                continue;
            g = probe.left;
            f = s.right;
            d = s.left;
            e = probe.right;
        }
        const bool within = strict ? (g < d && f < e) : (d >= g && e >= f);
        if (g < f && !within)
            return true;
    }
    return false;
}

bool MoveEdgeH(VFormObject& object, const VFormContext& context, const VFormObject* excluded, const Rect& line,
    int32_t distance, bool pusher, bool nearSide, bool farSide)
{
    return MoveEdge(Axis{true}, object, context, excluded, line, distance, pusher, nearSide, farSide);
}

bool MoveEdgeV(VFormObject& object, const VFormContext& context, const VFormObject* excluded, const Rect& line,
    int32_t distance, bool pusher, bool nearSide, bool farSide)
{
    return MoveEdge(Axis{false}, object, context, excluded, line, distance, pusher, nearSide, farSide);
}

void ResizeFormObjects(VFormContext& context, int32_t oldWidth, int32_t oldHeight, int32_t dh, int32_t dv)
{
    if (!context.HasForm() || (dh == 0 && dv == 0))
        return;
    const int32_t current = context.CurrentPage();
    // Each page in turn: its chain is the page-0 objects and its own, and
    // every object of page 0 follows once.
    for (int32_t page = context.PageCount(); page >= 1; --page) {
        context.SetPage(page);
        for (FormObject* entry = context.CurrentChain(); entry != nullptr;
             entry = context.NextObjectEntry(entry, false)) {
            VFormObject* object = context.ObjectOf(entry);
            if (object == nullptr || object->IsHidden())
                continue;
            if (object->GetPage() == 0 && page != context.PageCount())
                continue;
            const Rect right = ProbeRect(-kUnbounded, oldWidth, kUnbounded, oldWidth + 1);
            (void)MoveEdgeH(*object, context, nullptr, right, dh, /*pusher=*/true, true, true);
            const Rect bottom = ProbeRect(oldHeight, -kUnbounded, oldHeight + 1, kUnbounded);
            (void)MoveEdgeV(*object, context, nullptr, bottom, dv, /*pusher=*/true, true, true);
        }
    }
    context.SetPage(current);
    context.UpdateContentSize(/*force=*/true);
}
