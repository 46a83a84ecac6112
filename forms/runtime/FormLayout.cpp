// Object layout on resize and splitter moves.
#include "forms/runtime/FormLayout.h"

#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/appearance/VIObj.h"

#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Open sides of probe rectangles and unbounded edges.
constexpr int32_t kOpen = 32767;
constexpr int32_t kUnbounded = 32000;
// The style byte that makes buttons and the like splitters.
constexpr uint8_t kSplitterStyle = 16;

// The form's stored size settings (the defaults for a form without them).
FormSizeSettings SizeSettingsOf(const VFormContext& context)
{
    const FormObject* form = context.FormRecord();
    return form != nullptr && form->form != nullptr ? form->form->size : FormSizeSettings{};
}

// The width of the vertical scroll bar (horizontal: true) or the height of
// the horizontal one beside the form's area.
int32_t FormBarWidth(const VFormContext& context, bool horizontal)
{
    return horizontal ? context.GetVScrollBarWidth() : context.GetHScrollBarHeight();
}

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

namespace {

// The window's far edge (its right, or its bottom) at the old size pushed
// by the difference on the objects of every page: each page in turn, its
// chain the page-0 objects and its own, every object of page 0 once.
void MoveObjectsForEdge(VFormContext& context, bool horizontal, int32_t old, int32_t difference)
{
    if (!context.HasForm() || difference == 0)
        return;
    const int32_t current = context.CurrentPage();
    const Rect edge = horizontal ? ProbeRect(-kUnbounded, old, kUnbounded, old + 1)
                                 : ProbeRect(old, -kUnbounded, old + 1, kUnbounded);
    for (int32_t page = context.PageCount(); page >= 1; --page) {
        context.SetPage(page);
        for (FormObject* entry = context.CurrentChain(); entry != nullptr;
             entry = context.NextObjectEntry(entry, false)) {
            VFormObject* object = context.ObjectOf(entry);
            if (object == nullptr || object->IsHidden())
                continue;
            if (object->GetPage() == 0 && page != context.PageCount())
                continue;
            // An edge that cannot move stays.
            if (horizontal)
                (void)MoveEdgeH(*object, context, nullptr, edge, difference, /*pusher=*/true, true, true);
            else
                (void)MoveEdgeV(*object, context, nullptr, edge, difference, /*pusher=*/true, true, true);
        }
    }
    context.SetPage(current);
}

} // namespace

void MoveObjectsForWidth(VFormContext& context, int32_t oldWidth, int32_t difference)
{
    MoveObjectsForEdge(context, /*horizontal=*/true, oldWidth, difference);
}

void MoveObjectsForHeight(VFormContext& context, int32_t oldHeight, int32_t difference)
{
    MoveObjectsForEdge(context, /*horizontal=*/false, oldHeight, difference);
}

void ResizeFormObjects(VFormContext& context, int32_t oldWidth, int32_t oldHeight, int32_t dh, int32_t dv)
{
    if (!context.HasForm() || (dh == 0 && dv == 0))
        return;
    MoveObjectsForWidth(context, oldWidth, dh);
    MoveObjectsForHeight(context, oldHeight, dv);
    context.UpdateContentSize(/*force=*/true);
}

// --- panes ---

namespace {

// Makes the page current for a walk of its chain and the previous one
// current again afterwards.
class PageWalk {
public:
    PageWalk(VFormContext& context, int32_t page) : fContext(context), fSaved(context.CurrentPage())
    {
        if (page != fSaved)
            fContext.SetPage(page);
    }
    ~PageWalk()
    {
        if (fContext.CurrentPage() != fSaved)
            fContext.SetPage(fSaved);
    }
    PageWalk(const PageWalk&) = delete;
    PageWalk& operator=(const PageWalk&) = delete;

private:
    VFormContext& fContext;
    int32_t fSaved;
};

// The page a walk for the object covers: its own, or the current one for
// an object of page 0.
int32_t WalkPage(const VFormContext& context, const VFormObject& object)
{
    return object.GetPage() == 0 ? std::max<int32_t>(context.CurrentPage(), 1) : object.GetPage();
}

int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

} // namespace

void VPanesArray::GetKeyLimits(int16_t key, int32_t* minimum, int32_t* maximum) const
{
    int32_t low = -kOpen;
    int32_t high = kOpen;
    for (const FormPane& pane : fPanes) {
        if (pane.topKey == key)
            high = std::min<int32_t>(high, pane.bottom);
        if (pane.leftKey == key)
            high = std::min<int32_t>(high, pane.right);
        if (pane.bottomKey == key)
            low = std::max<int32_t>(low, pane.top);
        if (pane.rightKey == key)
            low = std::max<int32_t>(low, pane.left);
    }
    *minimum = low;
    *maximum = high;
}

void VPanesArray::ShiftKeyEdges(int16_t key, int32_t distance)
{
    for (FormPane& pane : fPanes) {
        if (pane.topKey == key)
            pane.top = Clamp16(pane.top + distance);
        if (pane.leftKey == key)
            pane.left = Clamp16(pane.left + distance);
        if (pane.bottomKey == key)
            pane.bottom = Clamp16(pane.bottom + distance);
        if (pane.rightKey == key)
            pane.right = Clamp16(pane.right + distance);
    }
}

void BuildPanes(VFormContext& context, int32_t page, VPanesArray& panes, const FormObject* splitter,
    int16_t* splitterKey, bool vertical)
{
    panes.Clear();
    *splitterKey = 0;
    // The form's area: the window's, or the objects' when they reach
    // further, when the form follows the window that way; unbounded
    // otherwise. A margin setting (a negative size) keeps its margin
    // inside that edge.
    const Rect area = context.GetContentRect(false);
    int32_t width = context.FollowsWindowWidth()
        ? std::max<int32_t>(int32_t(area.right) - area.left, context.ContentWidth())
        : kUnbounded;
    int32_t height = context.FollowsWindowHeight()
        ? std::max<int32_t>(int32_t(area.bottom) - area.top, context.ContentHeight())
        : kUnbounded;
    const FormSizeSettings size = SizeSettingsOf(context);
    if (size.widthSetting < 0)
        width -= std::max(0, -int32_t(size.widthSetting) - FormBarWidth(context, true));
    if (size.heightSetting < 0)
        height -= std::max(0, -int32_t(size.heightSetting) - FormBarWidth(context, false));
    FormPane first;
    first.top = 0;
    first.left = 0;
    first.bottom = Clamp16(std::min(height, kUnbounded));
    first.right = Clamp16(std::min(width, kUnbounded));
    first.topKey = kPaneKeyTop;
    first.leftKey = kPaneKeyLeft;
    first.bottomKey = kPaneKeyBottom;
    first.rightKey = kPaneKeyRight;
    panes.Add(first);
    if (splitter != nullptr)
        (void)IsSplitterObject(splitter, &vertical);   // only the direction is wanted
    PageWalk walk(context, page);
    int16_t key = 1;
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        const VFormObject* object = context.ObjectOf(entry);
        bool isVertical = false;
        if (object == nullptr || object->IsHidden() || !IsSplitterObject(entry, &isVertical) || isVertical != vertical)
            continue;
        const Box s = BoxOf(entry->bounds);
        bool split = false;
        for (int32_t i = panes.CountPanes() - 1; i >= 0; --i) {
            const FormPane pane = panes.PaneAt(i);
            if (s.left >= pane.right || s.right <= pane.left || s.top >= pane.bottom || s.bottom <= pane.top)
                continue;
            panes.RemovePaneAt(i);
            split = true;
            FormPane before = pane;
            FormPane after = pane;
            if (vertical) {
                before.right = Clamp16(s.left);
                before.rightKey = key;
                after.left = Clamp16(s.right);
                after.leftKey = key;
                if (before.right > before.left)
                    panes.Add(before);
                if (after.right > after.left)
                    panes.Add(after);
            } else {
                before.bottom = Clamp16(s.top);
                before.bottomKey = key;
                after.top = Clamp16(s.bottom);
                after.topKey = key;
                if (before.bottom > before.top)
                    panes.Add(before);
                if (after.bottom > after.top)
                    panes.Add(after);
            }
        }
        if (!split)
            continue;
        if (entry == splitter)
            *splitterKey = key;
        ++key;
    }
}

void ComputeSplitterRange(VFormContext& context, int32_t page, bool horizontal, const Rect& lineRect, bool pusher,
    int32_t* minimum, int32_t* maximum)
{
    const Axis axis{horizontal};
    const Box line = BoxOf(lineRect);
    int32_t low = *minimum;
    int32_t high = *maximum;
    PageWalk walk(context, page);
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        const VFormObject* object = context.ObjectOf(entry);
        if (object == nullptr || object->IsHidden())
            continue;
        bool vertical = false;
        uint8_t flags = entry->resizeFlags;
        if (IsSplitterObject(entry, &vertical) && vertical == axis.horizontal)
            flags = 0;
        const bool moves = (flags & axis.MoveFlag()) != 0;
        const bool grows = (flags & axis.GrowFlag()) != 0;
        const Box b = BoxOf(entry->bounds);
        const int32_t bar = horizontal ? object->GetVBarWidth() : object->GetHBarHeight();
        const int32_t size = axis.Hi(b) - axis.Lo(b);
        const int32_t least = horizontal ? object->GetMinWidth() : object->GetMinHeight();
        const Box nearBand = axis.Make(*minimum, axis.Lo(line), axis.CrossLo(line), axis.CrossHi(line));
        const Box nearAll = axis.Make(-kUnbounded, axis.Lo(line), axis.CrossLo(line), axis.CrossHi(line));
        const Box farBand = axis.Make(axis.Hi(line), *maximum, axis.CrossLo(line), axis.CrossHi(line));
        const Box farAll = axis.Make(axis.Hi(line), kUnbounded, axis.CrossLo(line), axis.CrossHi(line));
        if (Inside(b, nearBand)) {
            if (moves)
                low = std::max(low, axis.Lo(line) + *minimum - axis.Lo(b));
            else if (grows)
                low = std::max(low, axis.Lo(line) - (size - least) + bar);
            else
                low = std::max(low, axis.Hi(b) + bar);
        } else if (Inside(b, nearAll) && !moves && !grows) {
            low = std::max(low, axis.Hi(b) + bar);
        }
        if (Inside(b, farBand)) {
            if (!pusher && moves)
                high = std::min(high, axis.Lo(b));
            else if (!pusher && grows)
                high = std::min(high, axis.Hi(line) + (size - least) - bar);
            else
                high = std::min(high, axis.Hi(line) + *maximum - axis.Hi(b) - bar);
        } else if (Inside(b, farAll) && moves && !pusher) {
            high = std::min(high, axis.Lo(b));
        }
    }
    *minimum = low;
    *maximum = high;
}

namespace {

// How far the form's right (bottom) edge, at the area's far side less the
// margin, may come in on the page: the lower limit of that edge as a
// pushing line.
int32_t MinSizeFromPanes(VFormContext& context, int32_t page, bool horizontal, int32_t margin,
    VPanesArray* built = nullptr)
{
    VPanesArray own;
    VPanesArray& panes = built != nullptr ? *built : own;
    int16_t key = 0;
    BuildPanes(context, page, panes, nullptr, &key, /*vertical=*/horizontal);
    const Rect area = context.GetContentRect(false);
    const int32_t bar = FormBarWidth(context, horizontal);
    const int32_t edge = horizontal
        ? std::max<int32_t>(int32_t(area.right) - area.left, context.ContentWidth()) + bar - margin
        : std::max<int32_t>(int32_t(area.bottom) - area.top, context.ContentHeight()) + bar - margin;
    int32_t low = 0;
    int32_t high = 0;
    panes.GetKeyLimits(horizontal ? kPaneKeyRight : kPaneKeyBottom, &low, &high);
    const Rect line = horizontal ? ProbeRect(-kUnbounded, edge, kUnbounded, edge + 1)
                                 : ProbeRect(edge, -kUnbounded, edge + 1, kUnbounded);
    ComputeSplitterRange(context, page, horizontal, line, /*pusher=*/true, &low, &high);
    return std::max(0, low);
}

} // namespace

int32_t MinWidthFromPanes(VFormContext& context, int32_t page, int32_t margin)
{
    return MinSizeFromPanes(context, page, /*horizontal=*/true, margin);
}

int32_t MinHeightFromPanes(VFormContext& context, int32_t page, int32_t margin)
{
    return MinSizeFromPanes(context, page, /*horizontal=*/false, margin);
}

bool AdjustByPaneEdges(const FormObject* description, const VPanesArray& panes, Rect* out, int16_t key,
    int32_t distance)
{
    const Box stored = BoxOf(description->bounds);
    Box work{description->bounds.top, description->bounds.left, description->bounds.bottom,
        description->bounds.right};
    // The edges already moved, each once.
    enum : uint8_t { kMovedLeft = 1, kMovedRight = 2, kMovedTop = 4, kMovedBottom = 8 };
    uint8_t moved = 0;
    const uint8_t flags = description->resizeFlags;
    for (int32_t i = distance != 0 ? panes.CountPanes() - 1 : -1; i >= 0; --i) {
        const FormPane& pane = panes.PaneAt(i);
        if (pane.topKey != key && pane.leftKey != key && pane.rightKey != key && pane.bottomKey != key)
            continue;
        // Where the object lies in the pane, by the corner pixels of its
        // rectangle as the panes before left it.
        Box n = BoxOf(RectOf(work));
        n.bottom = std::max(n.bottom, n.top + 1);
        n.right = std::max(n.right, n.left + 1);
        const auto in = [&pane](int32_t v, int32_t h) {
            return v >= pane.top && v < pane.bottom && h >= pane.left && h < pane.right;
        };
        const bool topLeft = in(n.top, n.left);
        const bool topRight = in(n.top, n.right - 1);
        const bool bottomRight = in(n.bottom - 1, n.right - 1);
        const bool bottomLeft = in(n.bottom - 1, n.left);
        uint8_t barred = 0;
        if (topLeft && topRight && bottomRight && bottomLeft)
            barred = 0;
        else if (topLeft && topRight)
            barred = kMovedBottom;
        else if (topLeft && bottomLeft && !topRight)
            barred = kMovedRight;
        else if (!topLeft && bottomLeft && bottomRight)
            barred = kMovedTop;
        else if (!topLeft && !bottomLeft && topRight && bottomRight)
            barred = kMovedLeft;
        else
            continue;
        const auto move = [&](uint8_t edge, int32_t* value, bool wanted) {
            if (!wanted || (barred & edge) != 0 || (moved & edge) != 0)
                return;
            *value += distance;
            moved |= edge;
        };
        if (pane.topKey == key) {
            move(kMovedTop, &work.top, (flags & kResizeMoveV) == 0);
            move(kMovedBottom, &work.bottom, (flags & (kResizeMoveV | kResizeGrowV)) == 0);
        } else if (pane.leftKey == key) {
            move(kMovedLeft, &work.left, (flags & kResizeMoveH) == 0);
            move(kMovedRight, &work.right, (flags & (kResizeMoveH | kResizeGrowH)) == 0);
        } else if (pane.rightKey == key) {
            move(kMovedLeft, &work.left, (flags & kResizeMoveH) != 0);
            move(kMovedRight, &work.right, (flags & (kResizeMoveH | kResizeGrowH)) != 0);
        } else {
            move(kMovedTop, &work.top, (flags & kResizeMoveV) != 0);
            move(kMovedBottom, &work.bottom, (flags & (kResizeMoveV | kResizeGrowV)) != 0);
        }
    }
    *out = RectOf(work);
    const Box result = BoxOf(*out);
    const bool changed = result.top != stored.top || result.left != stored.left || result.bottom != stored.bottom
        || result.right != stored.right;
    return changed && work.right >= work.left && work.bottom >= work.top;
}

namespace {

// The object of the page's chain (page 0's objects included) with the
// name (its own, else its variable's, as objects are named by methods),
// the first one; null when none has it.
const FormObject* FindSizeObject(VFormContext& context, int32_t page, const unsigned char* name)
{
    PageWalk walk(context, page);
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        unsigned char own[32];
        FormObjectName(entry, own);
        if (std::memcmp(own, name, size_t(name[0]) + 1) == 0)
            return entry;
    }
    return nullptr;
}

// The smallest width (height) of the form's area on the page, as its size
// settings ask: the place of the size-giving object after the edge came in
// as far as the objects allow, else what the objects allow, a margin
// setting's margin included, else the setting itself; within the form's
// limits unless it has none that way.
int32_t MinFormSizeForPage(VFormContext& context, int32_t page, bool horizontal)
{
    const FormSizeSettings s = SizeSettingsOf(context);
    const int32_t setting = horizontal ? s.widthSetting : s.heightSetting;
    const int32_t minimum = horizontal ? s.minWidth : s.minHeight;
    const int32_t maximum = horizontal ? s.maxWidth : s.maxHeight;
    const bool noLimits = horizontal ? s.noWidthLimits : s.noHeightLimits;
    constexpr int32_t kUnnamedMargin = 5;
    int32_t size = 0;
    if (s.sizeObject[0] != 0) {
        const FormObject* object = FindSizeObject(context, page, s.sizeObject);
        if (object != nullptr) {
            const int32_t m = std::abs(setting);
            VPanesArray panes;
            const int32_t least = MinSizeFromPanes(context, page, horizontal, m, &panes);
            const int32_t content = horizontal ? context.ContentWidth() : context.ContentHeight();
            Rect adjusted{};
            const bool changed = AdjustByPaneEdges(object, panes, &adjusted,
                horizontal ? kPaneKeyRight : kPaneKeyBottom, m + least - content);
            const Rect& r = changed ? adjusted : object->bounds;
            size = m + (horizontal ? std::max(r.left, r.right) : std::max(r.top, r.bottom));
        } else {
            size = MinSizeFromPanes(context, page, horizontal, kUnnamedMargin) + kUnnamedMargin;
        }
    } else if (setting < 1) {
        size = MinSizeFromPanes(context, page, horizontal, -setting) - setting;
    } else if (s.computedMinimum) {
        size = MinSizeFromPanes(context, page, horizontal, 0);
        if (s.computedMargin < 0)
            size -= s.computedMargin;
        size = std::max(size, minimum);
    } else {
        size = setting;
    }
    if (!noLimits)
        size = std::clamp(size, minimum, std::max(minimum, maximum));
    return size - FormBarWidth(context, horizontal);
}

} // namespace

int32_t MinFormWidthForPage(VFormContext& context, int32_t page)
{
    return context.HasForm() ? MinFormSizeForPage(context, page, /*horizontal=*/true) : 0;
}

int32_t MinFormHeightForPage(VFormContext& context, int32_t page)
{
    return context.HasForm() ? MinFormSizeForPage(context, page, /*horizontal=*/false) : 0;
}

int32_t MinFormWidth(VFormContext& context)
{
    int32_t width = 0;
    for (int32_t page = context.HasForm() ? context.PageCount() : 0; page >= 1; --page)
        width = std::max(width, MinFormWidthForPage(context, page));
    return width;
}

int32_t MinFormHeight(VFormContext& context)
{
    int32_t height = 0;
    for (int32_t page = context.HasForm() ? context.PageCount() : 0; page >= 1; --page)
        height = std::max(height, MinFormHeightForPage(context, page));
    return height;
}

bool GetSplitterLimits(VFormContext& context, VFormObject& splitter, bool pusher, int32_t* minimum,
    int32_t* maximum)
{
    const FormObject* d = splitter.Description();
    bool vertical = false;
    if (!IsSplitterObject(d, &vertical))
        return false;
    const Box s = BoxOf(d->bounds);
    // An empty splitter, or one across a list's rows, has no limits: it
    // does not move.
    if (s.right <= s.left || s.bottom <= s.top || (!vertical && context.IsListContext()))
        return false;
    const int32_t page = WalkPage(context, splitter);
    VPanesArray panes;
    int16_t key = 0;
    BuildPanes(context, page, panes, d, &key, vertical);
    if (key == 0)
        return false;
    int32_t low = 0;
    int32_t high = 0;
    panes.GetKeyLimits(key, &low, &high);
    const Axis axis{vertical};
    if (pusher) {
        // A pushed splitter goes no further than the next one across it.
        PageWalk walk(context, page);
        for (FormObject* entry = context.CurrentChain(); entry != nullptr;
             entry = context.NextObjectEntry(entry, false)) {
            const VFormObject* object = context.ObjectOf(entry);
            bool other = false;
            if (entry == d || object == nullptr || object->IsHidden() || !IsSplitterObject(entry, &other)
                || other != vertical)
                continue;
            const Box o = BoxOf(entry->bounds);
            if (axis.Lo(o) >= axis.Hi(s) && axis.CrossLo(o) < axis.CrossHi(s) && axis.CrossHi(o) > axis.CrossLo(s))
                high = std::min(high, axis.Lo(o));
        }
    }
    ComputeSplitterRange(context, page, vertical, d->bounds, pusher, &low, &high);
    *minimum = low;
    *maximum = high;
    return true;
}

// --- splitter moves ---

namespace {

void MoveEdgeOnAllObjects(VFormContext& context, VFormObject& splitter, const Rect& line, bool horizontal, bool pusher,
    int32_t distance, bool nearSide, bool farSide)
{
    const auto moveAll = [&]() {
        // The objects move while the chain is walked: their descriptions
        // stay where they are.
        for (FormObject* entry = context.CurrentChain(); entry != nullptr;
             entry = context.NextObjectEntry(entry, false)) {
            VFormObject* object = context.ObjectOf(entry);
            if (object == nullptr || object == &splitter || object->IsHidden())
                continue;
            if (horizontal)
                // An edge that cannot move stays.
                (void)MoveEdgeH(*object, context, &splitter, line, distance, pusher, nearSide, farSide);
            else
                // An edge that cannot move stays.
                (void)MoveEdgeV(*object, context, &splitter, line, distance, pusher, nearSide, farSide);
        }
    };
    moveAll();
    if (splitter.GetPage() != 0)
        return;
    const int32_t current = context.CurrentPage();
    for (int32_t page = context.PageCount(); page >= 1; --page) {
        if (page == current)
            continue;
        PageWalk walk(context, page);
        for (FormObject* entry = context.CurrentChain(); entry != nullptr;
             entry = context.NextObjectEntry(entry, false)) {
            VFormObject* object = context.ObjectOf(entry);
            // Page 0's objects followed with the current page.
            if (object == nullptr || object == &splitter || object->IsHidden() || object->GetPage() == 0)
                continue;
            if (horizontal)
                // An edge that cannot move stays.
                (void)MoveEdgeH(*object, context, &splitter, line, distance, pusher, nearSide, farSide);
            else
                // An edge that cannot move stays.
                (void)MoveEdgeV(*object, context, &splitter, line, distance, pusher, nearSide, farSide);
        }
    }
}

} // namespace

void MoveSplitter(VFormContext& context, int32_t distance, VFormObject& splitter, bool horizontal, bool pusher)
{
    if (distance == 0)
        return;
    // The side the splitter moves to goes first, so that nothing is pushed
    // over by the objects coming after it. Both sides are measured from
    // where the splitter was: from its new place, an object of the side it
    // left that it passed over would count as crossing it and shrink.
    const Rect line = splitter.Description()->bounds;
    MoveEdgeOnAllObjects(context, splitter, line, horizontal, pusher, distance, distance < 0, distance > 0);
    const Box s = BoxOf(line);
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        VFormObject* object = context.ObjectOf(entry);
        if (object == nullptr || object->IsHidden())
            continue;
        Box b = BoxOf(entry->bounds);
        if (!Inside(b, s))
            continue;
        if (horizontal) {
            b.left += distance;
            b.right += distance;
        } else {
            b.top += distance;
            b.bottom += distance;
        }
        (void)object->MoveTo(RectOf(b), /*redraw=*/true);   // a place out of range keeps the object where it is
    }
    MoveEdgeOnAllObjects(context, splitter, line, horizontal, pusher, distance, distance > 0, distance < 0);
    splitter.SetSplitterOffset(splitter.SplitterOffset() + distance);
    context.UpdateContentSize(/*force=*/true);
}

bool GetSplitterVariable(VFormObject& splitter, int32_t* offset)
{
    ValueCell cell;
    bool owned = false;
    bool number = false;
    if (splitter.GetValue(&cell, &owned)) {
        const uint8_t type = CellType(&cell);
        number = true;
        if (type == kCellReal)
            *offset = int32_t(std::clamp<double>(CellReal(&cell, kCellValueOffset), INT32_MIN, INT32_MAX));
        else if (type == kCellLongint)
            *offset = CellLong(&cell, kCellValueOffset);
        else if (type == kCellInteger)
            *offset = CellWord(&cell, kCellValueOffset);
        else
            number = false;
    }
    VFormObject::ReleaseValue(&cell, owned);
    return number;
}

void SetSplitterVariable(VFormObject& splitter, int32_t offset)
{
    const VKQPointer pointer = splitter.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return;
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, offset);
    const uint8_t kind = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    // The offset goes to a variable of the form: always settable.
    (void)SetVariableByName(nullptr, kind, pointer.VariableName(), &cell);
}

namespace {

// The distance kept so that the splitter's near edge stays above the
// minimum and its far edge below the maximum, one pixel inside each.
int32_t ClampToLimits(const Box& s, bool horizontal, int32_t minimum, int32_t maximum, int32_t distance)
{
    const Axis axis{horizontal};
    const int32_t lowest = minimum + 1 - axis.Lo(s);
    const int32_t highest = maximum - 1 - axis.Hi(s);
    if (lowest > highest)
        return 0;
    return std::clamp(distance, lowest, highest);
}

// Adds the distance to the variable the splitter shows: its offset from
// its place in the form.
void AddToSplitterVariable(VFormObject& splitter, int32_t distance)
{
    int32_t value = 0;
    (void)GetSplitterVariable(splitter, &value);   // a variable holding no number counts as 0
    SetSplitterVariable(splitter, int32_t(std::clamp<int64_t>(int64_t(value) + distance, INT32_MIN, INT32_MAX)));
}

} // namespace

int32_t SetSplitterOffset(VFormContext& context, VFormObject& splitter, bool pusher, int32_t distance)
{
    bool vertical = false;
    if (distance == 0 || !IsSplitterObject(splitter.Description(), &vertical))
        return 0;
    if (!vertical && context.IsListContext())
        return 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (!GetSplitterLimits(context, splitter, pusher, &minimum, &maximum))
        return 0;
    const int32_t moved = ClampToLimits(BoxOf(splitter.Description()->bounds), vertical, minimum, maximum, distance);
    MoveSplitter(context, moved, splitter, vertical, pusher);
    return moved;
}

namespace {

// The global mouse, whatever port is current.
Point GlobalMouse()
{
    Point mouse{0, 0};
    TbGetMouse(&mouse);
    TbLocalToGlobal(&mouse);
    return mouse;
}

} // namespace

int32_t TrackSplitter(VFormContext& context, VFormObject& splitter, bool pusher, Point start,
    SplitterMoveObserver& observer)
{
    bool vertical = false;
    if (!IsSplitterObject(splitter.Description(), &vertical))
        return 0;
    // In a list the row typed into is ended first, validated; a row that
    // keeps its typing keeps the splitter where it is.
    if (context.IsListContext()) {
        const VFormListContext* list = AsListContext(&context);
        if (!context.PrepareForAction(1) || (list != nullptr && list->IsEditingRow()))
            return 0;
    }
    // The splitter's cursor for the drag: 500 across a vertical one, 352
    // along a horizontal one (the program's resources; the arrow without
    // them).
    constexpr int16_t kVerticalSplitterCursor = 500;
    constexpr int16_t kHorizontalSplitterCursor = 352;
    TbSetCursor(TbGetCursor(vertical ? kVerticalSplitterCursor : kHorizontalSplitterCursor));
    int32_t total = 0;
    Point last = start;
    // Each step lets input arrive; the release ends the drag and is taken.
    const auto stillDown = []() {
        TbPumpInput(1);
        if (TbMouseStillDown())
            return true;
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        return false;
    };
    const auto step = [&](Point now) {
        const int32_t wanted = vertical ? int32_t(now.h) - last.h : int32_t(now.v) - last.v;
        if (wanted == 0)
            return;
        int32_t minimum = 0;
        int32_t maximum = 0;
        if (!GetSplitterLimits(context, splitter, pusher, &minimum, &maximum))
            return;
        const int32_t distance
            = ClampToLimits(BoxOf(splitter.Description()->bounds), vertical, minimum, maximum, wanted);
        // The pointer's place counts from where the splitter stopped.
        if (vertical)
            last.h = Clamp16(last.h + distance);
        else
            last.v = Clamp16(last.v + distance);
        if (distance == 0)
            return;
        MoveSplitter(context, distance, splitter, vertical, pusher);
        AddToSplitterVariable(splitter, distance);
        total += distance;
        observer.Moved(splitter, distance);
        (void)context.RedrawTopWindow();   // nothing to draw is no error
    };
    while (TbHasInputSource() && stillDown())
        step(GlobalMouse());
    step(GlobalMouse());
    return total;
}
