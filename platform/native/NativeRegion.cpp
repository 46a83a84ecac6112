#include "platform/native/NativeRegion.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// A region is a pixman region; shapes are turned into rows of spans by exact
// integer arithmetic (see the pixel rules in the header), rows with equal
// spans are merged into one band, and pixman builds the banded form.
struct NativeRegion {
    pixman_region32_t region;
};

namespace {

constexpr int32_t kLimit = kNativeRegionCoordinateLimit;

int32_t Clamp(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, -kLimit, kLimit));
}

int64_t FloorDiv(int64_t num, int64_t den)   // den > 0
{
    int64_t q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t num, int64_t den)    // den > 0
{
    return -FloorDiv(-num, den);
}

// A horizontal run of pixels [left, right) of one row.
struct Span {
    int32_t left;
    int32_t right;
};

// Collects rows of spans from top to bottom and merges runs of equal rows.
class BandBuilder {
public:
    // count rows from y with the same spans. Rows must come in increasing
    // y; spans sorted and disjoint.
    void AddRows(int32_t y, int32_t count, const std::vector<Span>& spans)
    {
        if (!fRow.empty() && y == fRowBottom && SameSpans(spans)) {
            fRowBottom += count;
            return;
        }
        Flush();
        fRow = spans;
        fRowTop = y;
        fRowBottom = y + count;
    }

    void AddRow(int32_t y, const std::vector<Span>& spans) { AddRows(y, 1, spans); }

    // Fills region (initialised here) with the rows; false when memory is short.
    bool Build(pixman_region32_t* region)
    {
        Flush();
        if (fBoxes.empty()) {
            pixman_region32_init(region);
            return true;
        }
        if (!pixman_region32_init_rects(region, fBoxes.data(), int(fBoxes.size()))) {
            pixman_region32_fini(region);
            return false;
        }
        return true;
    }

private:
    bool SameSpans(const std::vector<Span>& spans) const
    {
        if (spans.size() != fRow.size())
            return false;
        for (size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].left != fRow[i].left || spans[i].right != fRow[i].right)
                return false;
        }
        return true;
    }

    void Flush()
    {
        for (const Span& s : fRow)
            fBoxes.push_back({s.left, fRowTop, s.right, fRowBottom});
        fRow.clear();
    }

    std::vector<Span> fRow;
    int32_t fRowTop = 0;
    int32_t fRowBottom = 0;
    std::vector<pixman_box32_t> fBoxes;
};

NativeRegionRef Adopt(pixman_region32_t* built)
{
    auto* region = new (std::nothrow) NativeRegion;
    if (region == nullptr) {
        pixman_region32_fini(built);
        return nullptr;
    }
    region->region = *built;
    return region;
}

NativeRegionRef BuildFrom(BandBuilder& builder)
{
    pixman_region32_t built;
    if (!builder.Build(&built))
        return nullptr;
    return Adopt(&built);
}

void Order(int32_t* low, int32_t* high)
{
    if (*low > *high)
        std::swap(*low, *high);
}

// The largest k >= 0 with (k * h)^2 <= w^2 * (h^2 - dy^2), where |dy| <= h:
// twice the half-width, in pixel units, of the ellipse row at dy.
int64_t EllipseHalfSpan(int64_t w, int64_t h, int64_t dy)
{
    using Wide = __int128;
    const Wide limit = Wide(w) * w * (Wide(h) * h - Wide(dy) * dy);
    long double ratio = (long double)dy / (long double)h;
    long double guess = (long double)w * std::sqrt(std::max<long double>(0.0L, 1.0L - ratio * ratio));
    int64_t k = std::max<int64_t>(0, int64_t(guess));
    auto fits = [&](int64_t candidate) {
        Wide kh = Wide(candidate) * h;
        return kh * kh <= limit;
    };
    while (fits(k + 1))
        ++k;
    while (k > 0 && !fits(k))
        --k;
    return k;
}

// Span of a row of the ellipse of size w x h whose doubled vertical offset
// from the centre is dy, stretched apart so that its left half is centred
// on doubled x leftCentre and its right half on rightCentre.
bool EllipseRowSpan(int64_t w, int64_t h, int64_t dy, int64_t leftCentre, int64_t rightCentre,
    Span* out)
{
    int64_t k = EllipseHalfSpan(w, h, dy);
    // 2x + 1 - leftCentre >= -k and 2x + 1 - rightCentre <= k.
    int64_t first = CeilDiv(leftCentre - 1 - k, 2);
    int64_t last = FloorDiv(rightCentre - 1 + k, 2);
    if (first > last)
        return false;
    out->left = int32_t(first);
    out->right = int32_t(last + 1);
    return true;
}

NativeRegionRef CreateRounded(int32_t left, int32_t top, int32_t right, int32_t bottom,
    int64_t cornerWidth, int64_t cornerHeight)
{
    left = Clamp(left);
    top = Clamp(top);
    right = Clamp(right);
    bottom = Clamp(bottom);
    Order(&left, &right);
    Order(&top, &bottom);
    const int64_t width = int64_t(right) - left;
    const int64_t height = int64_t(bottom) - top;
    if (width == 0 || height == 0)
        return NativeRegionCreateEmpty();
    cornerWidth = std::min<int64_t>(std::abs(cornerWidth), width);
    cornerHeight = std::min<int64_t>(std::abs(cornerHeight), height);
    if (cornerWidth == 0 || cornerHeight == 0)
        return NativeRegionCreateRect(left, top, right, bottom);

    // The corner ellipses' centres, doubled.
    const int64_t leftCentre = 2 * int64_t(left) + cornerWidth;
    const int64_t rightCentre = 2 * int64_t(right) - cornerWidth;
    // The corner ellipses' rows take the top and bottom cornerHeight / 2
    // rows; the rows between them are whole.
    const int64_t zone = cornerHeight / 2;
    try {
        BandBuilder builder;
        std::vector<Span> row;
        auto addCornerRow = [&](int64_t i, int64_t dy) {
            // dy: doubled offset of the row's centre from the corner
            // ellipses' centre row, below 0 here.
            row.clear();
            Span span{};
            if (EllipseRowSpan(cornerWidth, cornerHeight, dy, leftCentre, rightCentre, &span))
                row.push_back(span);
            builder.AddRow(int32_t(top + i), row);
        };
        for (int64_t i = 0; i < zone; ++i)
            addCornerRow(i, 2 * i + 1 - cornerHeight);
        if (height > 2 * zone)
            builder.AddRows(int32_t(top + zone), int32_t(height - 2 * zone), {Span{left, right}});
        for (int64_t i = height - zone; i < height; ++i)
            addCornerRow(i, 2 * (height - 1 - i) + 1 - cornerHeight);
        return BuildFrom(builder);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

struct Edge {
    int64_t x0, y0, x1, y1;   // y0 < y1
    int32_t direction;        // +1 downward in the given order, -1 upward
};

struct Crossing {
    int64_t x;                // first pixel at or right of the crossing
    int32_t direction;
};

bool IsInside(int32_t winding, int32_t count, NativeRegionFill fill)
{
    return fill == NativeRegionFill::kWinding ? winding != 0 : (count % 2) != 0;
}

} // namespace

// --- creation ---

NativeRegionRef NativeRegionCreateEmpty()
{
    pixman_region32_t built;
    pixman_region32_init(&built);
    return Adopt(&built);
}

NativeRegionRef NativeRegionCreateRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    left = Clamp(left);
    top = Clamp(top);
    right = Clamp(right);
    bottom = Clamp(bottom);
    Order(&left, &right);
    Order(&top, &bottom);
    if (left == right || top == bottom)
        return NativeRegionCreateEmpty();
    pixman_region32_t built;
    pixman_region32_init_rect(&built, left, top, unsigned(right - left), unsigned(bottom - top));
    return Adopt(&built);
}

NativeRegionRef NativeRegionCreateEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The ellipse is the round rectangle whose corners are the whole box.
    int64_t width = std::abs(int64_t(Clamp(right)) - Clamp(left));
    int64_t height = std::abs(int64_t(Clamp(bottom)) - Clamp(top));
    return CreateRounded(left, top, right, bottom, width, height);
}

NativeRegionRef NativeRegionCreateRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t cornerWidth, int32_t cornerHeight)
{
    return CreateRounded(left, top, right, bottom, cornerWidth, cornerHeight);
}

NativeRegionRef NativeRegionCreatePolygon(const NativeRegionPoint* points, int32_t count,
    NativeRegionFill fill)
{
    return NativeRegionCreatePolygonInRows(points, count, fill, -kLimit, kLimit);
}

NativeRegionRef NativeRegionCreatePolygonInRows(const NativeRegionPoint* points, int32_t count,
    NativeRegionFill fill, int32_t top, int32_t bottom)
{
    if (points == nullptr || count < 3)
        return NativeRegionCreateEmpty();
    try {
        std::vector<Edge> edges;
        int64_t minY = kLimit;
        int64_t maxY = -kLimit;
        for (int32_t i = 0; i < count; ++i) {
            const NativeRegionPoint& a = points[i];
            const NativeRegionPoint& b = points[(i + 1) % count];
            Edge e{Clamp(a.x), Clamp(a.y), Clamp(b.x), Clamp(b.y), 1};
            if (e.y0 == e.y1)
                continue;   // horizontal edges cross no row's centre line
            if (e.y0 > e.y1) {
                std::swap(e.x0, e.x1);
                std::swap(e.y0, e.y1);
                e.direction = -1;
            }
            minY = std::min(minY, e.y0);
            maxY = std::max(maxY, e.y1);
            edges.push_back(e);
        }
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

        BandBuilder builder;
        std::vector<const Edge*> active;
        std::vector<Crossing> crossings;
        std::vector<Span> row;
        size_t next = 0;
        const int64_t endY = std::min<int64_t>(maxY, Clamp(bottom));
        for (int64_t y = std::max<int64_t>(minY, Clamp(top)); y < endY; ++y) {
            // An edge crosses the row's centre line y + 0.5 when y0 <= y < y1.
            while (next < edges.size() && edges[next].y0 <= y)
                active.push_back(&edges[next++]);
            active.erase(std::remove_if(active.begin(), active.end(),
                             [y](const Edge* e) { return e->y1 <= y; }),
                active.end());
            crossings.clear();
            for (const Edge* e : active) {
                // Crossing at x = x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0);
                // the first pixel whose centre is at or right of it is
                // ceil(x - 0.5), computed on doubled values.
                int64_t dy = e->y1 - e->y0;
                int64_t num = 2 * e->x0 * dy + (2 * y + 1 - 2 * e->y0) * (e->x1 - e->x0) - dy;
                crossings.push_back({CeilDiv(num, 2 * dy), e->direction});
            }
            std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            row.clear();
            int32_t winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].direction;
                if (!IsInside(winding, int32_t(i + 1), fill) || crossings[i].x == crossings[i + 1].x)
                    continue;
                auto left = int32_t(crossings[i].x);
                auto right = int32_t(crossings[i + 1].x);
                if (!row.empty() && row.back().right == left)
                    row.back().right = right;
                else
                    row.push_back({left, right});
            }
            builder.AddRow(int32_t(y), row);
        }
        return BuildFrom(builder);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

NativeRegionRef NativeRegionCreateFromRects(const NativeRegionRect* rects, int32_t count)
{
    if (count < 0 || (rects == nullptr && count > 0))
        return nullptr;
    try {
        std::vector<pixman_box32_t> boxes;
        boxes.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t left = Clamp(rects[i].left);
            int32_t top = Clamp(rects[i].top);
            int32_t right = Clamp(rects[i].right);
            int32_t bottom = Clamp(rects[i].bottom);
            if (left < right && top < bottom)
                boxes.push_back({left, top, right, bottom});
        }
        pixman_region32_t built;
        if (boxes.empty()) {
            pixman_region32_init(&built);
        } else if (!pixman_region32_init_rects(&built, boxes.data(), int(boxes.size()))) {
            pixman_region32_fini(&built);
            return nullptr;
        }
        return Adopt(&built);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

NativeRegionRef NativeRegionCreateCopy(NativeRegionRef source)
{
    if (source == nullptr)
        return nullptr;
    pixman_region32_t built;
    pixman_region32_init(&built);
    if (!pixman_region32_copy(&built, &source->region)) {
        pixman_region32_fini(&built);
        return nullptr;
    }
    return Adopt(&built);
}

void NativeRegionDelete(NativeRegionRef region)
{
    if (region == nullptr)
        return;
    pixman_region32_fini(&region->region);
    delete region;
}

// --- changes ---

bool NativeRegionCombine(NativeRegionRef destination, NativeRegionRef first, NativeRegionRef second,
    NativeRegionMode mode)
{
    if (destination == nullptr || first == nullptr || (second == nullptr && mode != NativeRegionMode::kCopy))
        return false;
    // The result is made apart and swapped in, so a failure leaves the
    // destination as it was even when it is an operand.
    pixman_region32_t result;
    pixman_region32_init(&result);
    bool ok = false;
    switch (mode) {
    case NativeRegionMode::kAnd:
        ok = pixman_region32_intersect(&result, &first->region, &second->region);
        break;
    case NativeRegionMode::kOr:
        ok = pixman_region32_union(&result, &first->region, &second->region);
        break;
    case NativeRegionMode::kDiff:
        ok = pixman_region32_subtract(&result, &first->region, &second->region);
        break;
    case NativeRegionMode::kCopy:
        ok = pixman_region32_copy(&result, &first->region);
        break;
    case NativeRegionMode::kXor: {
        pixman_region32_t other;
        pixman_region32_init(&other);
        ok = pixman_region32_subtract(&result, &first->region, &second->region)
            && pixman_region32_subtract(&other, &second->region, &first->region)
            && pixman_region32_union(&result, &result, &other);
        pixman_region32_fini(&other);
        break;
    }
    }
    if (!ok) {
        pixman_region32_fini(&result);
        return false;
    }
    pixman_region32_fini(&destination->region);
    destination->region = result;
    return true;
}

bool NativeRegionSetEmpty(NativeRegionRef region)
{
    if (region == nullptr)
        return false;
    pixman_region32_clear(&region->region);
    return true;
}

bool NativeRegionOffset(NativeRegionRef region, int32_t dx, int32_t dy)
{
    if (region == nullptr)
        return false;
    if (!pixman_region32_not_empty(&region->region))
        return true;
    // Every coordinate is within the limit, and a move of more than twice
    // the limit leaves nothing inside it; capping the move keeps the sums
    // far from overflow.
    dx = int32_t(std::clamp<int64_t>(dx, -4LL * kLimit, 4LL * kLimit));
    dy = int32_t(std::clamp<int64_t>(dy, -4LL * kLimit, 4LL * kLimit));
    pixman_region32_translate(&region->region, dx, dy);
    const pixman_box32_t* extents = pixman_region32_extents(&region->region);
    if (extents->x1 < -kLimit || extents->y1 < -kLimit || extents->x2 > kLimit || extents->y2 > kLimit) {
        pixman_region32_t result;
        pixman_region32_init(&result);
        if (!pixman_region32_intersect_rect(&result, &region->region, -kLimit, -kLimit,
                2u * unsigned(kLimit), 2u * unsigned(kLimit))) {
            pixman_region32_fini(&result);
            pixman_region32_translate(&region->region, -dx, -dy);
            return false;
        }
        pixman_region32_fini(&region->region);
        region->region = result;
    }
    return true;
}

// --- questions ---

bool NativeRegionIsEmpty(NativeRegionRef region)
{
    return region == nullptr || !pixman_region32_not_empty(&region->region);
}

bool NativeRegionContainsPoint(NativeRegionRef region, int32_t x, int32_t y)
{
    return region != nullptr && pixman_region32_contains_point(&region->region, x, y, nullptr);
}

bool NativeRegionIntersectsRect(NativeRegionRef region, const NativeRegionRect& rect)
{
    if (region == nullptr)
        return false;
    int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    Order(&left, &right);
    Order(&top, &bottom);
    if (left == right || top == bottom)
        return false;
    pixman_box32_t box{left, top, right, bottom};
    return pixman_region32_contains_rectangle(&region->region, &box) != PIXMAN_REGION_OUT;
}

bool NativeRegionEqual(NativeRegionRef a, NativeRegionRef b)
{
    if (a == nullptr || b == nullptr)
        return NativeRegionIsEmpty(a) && NativeRegionIsEmpty(b);
    return pixman_region32_equal(&a->region, &b->region);
}

NativeRegionRect NativeRegionBounds(NativeRegionRef region)
{
    if (NativeRegionIsEmpty(region))
        return {0, 0, 0, 0};
    const pixman_box32_t* e = pixman_region32_extents(&region->region);
    return {e->x1, e->y1, e->x2, e->y2};
}

int32_t NativeRegionGetRects(NativeRegionRef region, NativeRegionRect* out, int32_t capacity)
{
    if (region == nullptr)
        return 0;
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
    for (int32_t i = 0; i < count && i < capacity && out != nullptr; ++i)
        out[i] = {boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
    return count;
}
