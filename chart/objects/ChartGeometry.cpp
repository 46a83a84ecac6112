/*
 * Converts between document units and port pixels through an area's viewport, edits that viewport,
 * and keeps resizable lists of points. A coordinate conversion subtracts one origin, scales the
 * distance and adds the other origin, turning y over because it grows upward in the document and
 * downward in the port. The shared state is area.viewport: the scales are derived from zoom, so
 * zoom is changed through SetZoom, and the identity flag is derived from the matrix, so
 * UpdateIdentityFlag follows a change to it. Of the conversions to the port, only DocToPort
 * applies the transform. Point list access goes through PointCount, which bounds the indexes.
 */
#include "chart/objects/ChartGeometry.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

// A document distance times this scale is a 16.16 pixel count: 1024 units times 64 is 65536, which
// is 1.0 pixel.
constexpr int32_t kScaleAtZoom1 = 0x400000;   // 64.0
constexpr int32_t kPointSize = 8;
constexpr int32_t kListHeader = 2;
// Half of 1/1024 as a Fract, where 1.0 is 2^30; added before the mask clears the low 20 bits, it
// makes Grained round to the nearest step.
constexpr int32_t kTrigGrain = 0x80000;
constexpr uint32_t kTrigMask = 0xFFF00000u;

// A sum or difference of coordinates that stays a 32-bit value: outside
// it, the nearest one (documents read from outside may hold any origin).
int32_t Saturated(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Tests zoom and not the scales. The branches taken at zoom 1 do not read a scale, which is what
// lets the AtZoom1 conversions swap zoom alone.
bool AtZoom1(const ChartArea& area)
{
    return area.viewport.zoom == kFixedOne;
}

// The two branches round differently. 512 units at zoom 1 give 0 pixels, since DocToPixels rounds
// up only from three quarters; at zoom 2 the same 512 units are exactly 1 pixel, and there halves
// round away from zero.
int32_t Convert(const ChartArea& area, int32_t d, int32_t scale)
{
    return AtZoom1(area) ? DocToPixels(d) : RoundFixedToInt(FixMul(d, scale));
}

int32_t Unconvert(const ChartArea& area, int32_t p, int32_t scale)
{
    return AtZoom1(area) ? Saturated(int64_t(p) * kDocUnitsPerPoint) : FixDiv(IntToFixed(p), scale);
}

// Port coordinates are 16 bits wide; a far point is held at the edge, so 40000 becomes 32767
// instead of wrapping to a negative position.
int16_t Pixel(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// A Fract sine or cosine rounded to a multiple of 1/1024, so that right
// angles come out exact.
int32_t Grained(int32_t value)
{
    // Works on the magnitude so that opposite angles round alike; the 64-bit negation keeps the
    // smallest 32-bit value from overflowing.
    const uint32_t magnitude = (uint32_t(value < 0 ? -int64_t(value) : value) + kTrigGrain) & kTrigMask;
    return value < 0 ? -int32_t(magnitude) : int32_t(magnitude);
}

// The index is 1-based and not checked here, so callers test it against PointCount first. The
// address is good only until the block moves or is resized.
uint8_t* PointAt(Handle list, int16_t index)
{
    return reinterpret_cast<uint8_t*>(*list) + kListHeader + kPointSize * (index - 1);
}

void SetCount(Handle list, int16_t count)
{
    std::memcpy(*list, &count, sizeof count);
}

} // namespace

// --- scalars ---

int32_t DocToPixels(int32_t a)
{
    // 767 units give 0 pixels and 768 give 1. The magnitude is rounded and the sign put back, so
    // -768 gives -1; a plain shift of the negative value would round the two sides differently.
    const int64_t magnitude = (std::llabs(int64_t(a)) + 256) >> 10;
    return int32_t(a < 0 ? -magnitude : magnitude);
}

int32_t PixelsToDoc(int16_t a)
{
    return int32_t(a) * kDocUnitsPerPoint;
}

int32_t RoundFixedToInt(int32_t a)
{
    // Adding one half to the magnitude rounds halves away from zero: 1.5 becomes 2 and -1.5
    // becomes -2.
    const int64_t magnitude = (std::llabs(int64_t(a)) + 0x8000) >> 16;
    return int32_t(a < 0 ? -magnitude : magnitude);
}

int32_t IntToFixed(int32_t a)
{
    // Shifted as unsigned so that negative values are well defined. Only the low 16 bits of a
    // survive: 32768 would come out as -32768.0.
    return int32_t(uint32_t(a) << 16);
}

int32_t DocLengthToPixels(const ChartArea& area, int32_t a)
{
    return Convert(area, a, area.viewport.scaleX);
}

int32_t PixelLengthToDoc(const ChartArea& area, int32_t a)
{
    return Unconvert(area, a, area.viewport.scaleX);
}

// For lengths whose pixel count may pass 32767, the most a 16.16 product can hold; away from zoom
// 1 the product is therefore formed in floating point.
int32_t DocLengthToPixelsLarge(const ChartArea& area, int32_t a)
{
    if (AtZoom1(area))
        return DocToPixels(a);
    const double s = double(area.viewport.scaleX) / 65536.0;
    return int32_t(std::lround(double(a) / 65536.0 * s));
}

int32_t PixelLengthToDocLarge(const ChartArea& area, int32_t a)
{
    // Within this range the length fits a 16.16 value and the ordinary conversion serves, so both
    // methods agree there.
    if (a >= -32768 && a < 32768)
        return PixelLengthToDoc(area, a);
    const double s = double(area.viewport.scaleX) / 65536.0;
    // A zero scale would divide by zero; the answer is the extreme value with the sign of a.
    if (s == 0)
        return a >= 0 ? INT32_MAX : INT32_MIN;
    return int32_t(std::clamp<double>(std::round(double(a) / s * 65536.0), INT32_MIN, INT32_MAX));
}

int32_t DocToFixedPixels(const ChartArea& area, int32_t a)
{
    // Shifting by 6 is the multiplication by 64.0: 1024 units become 65536, one pixel in 16.16.
    // The y conversions come through here as well and so rely on both axes having the same scale,
    // as SetZoom and ResetViewport set them.
    return AtZoom1(area) ? int32_t(uint32_t(a) << 6) : FixMul(a, area.viewport.scaleX);
}

int32_t FixedPixelsToDoc(const ChartArea& area, int32_t a)
{
    // The shift rounds toward negative infinity, so -1 gives -1 and not 0.
    return AtZoom1(area) ? a >> 6 : FixDiv(a, area.viewport.scaleX);
}

// --- coordinates ---

int32_t DocXToPixelH(const ChartArea& area, int32_t x)
{
    return Saturated(int64_t(area.viewport.pixelOriginH)
        + Convert(area, Saturated(int64_t(x) - area.viewport.docOriginX), area.viewport.scaleX));
}

int32_t DocYToPixelV(const ChartArea& area, int32_t y)
{
    // The subtraction is turned round to flip y: with both origins 0 at zoom 1, a y of 2048 lands
    // at v = -2.
    return Saturated(int64_t(area.viewport.pixelOriginV)
        + Convert(area, Saturated(int64_t(area.viewport.docOriginY) - y), area.viewport.scaleY));
}

int32_t PixelHToDocX(const ChartArea& area, int32_t h)
{
    return Saturated(int64_t(area.viewport.docOriginX)
        + Unconvert(area, Saturated(int64_t(h) - area.viewport.pixelOriginH), area.viewport.scaleX));
}

int32_t PixelVToDocY(const ChartArea& area, int32_t v)
{
    return Saturated(int64_t(area.viewport.docOriginY)
        + Unconvert(area, Saturated(int64_t(area.viewport.pixelOriginV) - v), area.viewport.scaleY));
}

int32_t DocXToFixedH(const ChartArea& area, int32_t x)
{
    return Saturated(int64_t(IntToFixed(area.viewport.pixelOriginH))
        + DocToFixedPixels(area, Saturated(int64_t(x) - area.viewport.docOriginX)));
}

int32_t DocYToFixedV(const ChartArea& area, int32_t y)
{
    return Saturated(int64_t(IntToFixed(area.viewport.pixelOriginV))
        + DocToFixedPixels(area, Saturated(int64_t(area.viewport.docOriginY) - y)));
}

int32_t FixedHToDocX(const ChartArea& area, int32_t h)
{
    return Saturated(int64_t(area.viewport.docOriginX)
        + FixedPixelsToDoc(area, Saturated(int64_t(h) - IntToFixed(area.viewport.pixelOriginH))));
}

int32_t FixedVToDocY(const ChartArea& area, int32_t v)
{
    return Saturated(int64_t(area.viewport.docOriginY)
        + FixedPixelsToDoc(area, Saturated(int64_t(IntToFixed(area.viewport.pixelOriginV)) - v)));
}

Point DocPointToPort(const ChartArea& area, const DocPoint& point)
{
    return { Pixel(DocYToPixelV(area, point.y)), Pixel(DocXToPixelH(area, point.x)) };
}

DocPoint PortPointToDoc(const ChartArea& area, const Point& point)
{
    return { PixelVToDocY(area, point.v), PixelHToDocX(area, point.h) };
}

// Converts the two corners through the viewport alone, without the transform; each edge is limited
// to 16 bits by DocPointToPort.
Rect DocRectToPort(const ChartArea& area, const DocRect& rect)
{
    const Point topLeft = DocPointToPort(area, { rect.top, rect.left });
    const Point bottomRight = DocPointToPort(area, { rect.bottom, rect.right });
    return { topLeft.v, topLeft.h, bottomRight.v, bottomRight.h };
}

DocRect PortRectToDoc(const ChartArea& area, const Rect& rect)
{
    const DocPoint topLeft = PortPointToDoc(area, { rect.top, rect.left });
    const DocPoint bottomRight = PortPointToDoc(area, { rect.bottom, rect.right });
    return { topLeft.y, topLeft.x, bottomRight.y, bottomRight.x };
}

// Puts zoom at 1 for one conversion and then restores it, which is why area is not const. The
// scales keep their values meanwhile, as they are not read at zoom 1.
Rect DocRectToPortAtZoom1(ChartArea& area, const DocRect& rect)
{
    const int32_t zoom = area.viewport.zoom;
    area.viewport.zoom = kFixedOne;
    const Rect converted = DocRectToPort(area, rect);
    area.viewport.zoom = zoom;
    return converted;
}

DocRect PortRectToDocAtZoom1(ChartArea& area, const Rect& rect)
{
    const int32_t zoom = area.viewport.zoom;
    area.viewport.zoom = kFixedOne;
    const DocRect converted = PortRectToDoc(area, rect);
    area.viewport.zoom = zoom;
    return converted;
}

Point DocToPort(const ChartArea& area, const DocPoint& point)
{
    return DocPointToPort(area, TransformPoint(area, point));
}

// --- the viewport and its transform ---

void ResetViewport(ChartArea& area)
{
    ChartViewport& view = area.viewport;
    view.penWidth = 0;
    view.pixelOriginH = view.pixelOriginV = 0;
    view.docOriginX = view.docOriginY = 0;
    view.zoom = kFixedOne;
    view.scaleX = view.scaleY = kScaleAtZoom1;
    SetIdentityTransform(&view.transform);
}

void SetZoom(ChartArea& area, int32_t zoom)
{
    area.viewport.zoom = zoom;
    // The scale is zoom times 64, so zoom 1.0 gives kScaleAtZoom1 and zoom 0.5 gives 32.0. A zoom
    // written without this leaves the scales out of step.
    area.viewport.scaleX = area.viewport.scaleY = int32_t(uint32_t(zoom) << 6);
}

void MultiplyZoom(ChartArea& area, int32_t factor)
{
    // The factor is 16.16 and relative: zoom 2.0 times 0.5 returns to exactly 1.0, and with it to
    // the rounding used at zoom 1.
    SetZoom(area, FixMul(area.viewport.zoom, factor));
}

void SetDocOrigin(ChartArea& area, int32_t x, int32_t y)
{
    area.viewport.docOriginX = x;
    area.viewport.docOriginY = y;
}

void SetPixelOrigin(ChartArea& area, int16_t h, int16_t v)
{
    area.viewport.pixelOriginH = h;
    area.viewport.pixelOriginV = v;
}

ChartTransform SaveTransform(const ChartArea& area)
{
    return area.viewport.transform;
}

void RestoreTransform(ChartArea& area, const ChartTransform& saved)
{
    area.viewport.transform = saved;
}

void SetIdentityTransform(ChartTransform* transform)
{
    *transform = { 1, { kFixedOne, 0, 0, kFixedOne, 0, 0 } };
}

// TransformPoint and InvertTransform trust the flag and skip the matrix when it is set, so it has
// to be refreshed after each change to m. The comparison is exact; an entry off by one unit counts
// as a real transform.
void UpdateIdentityFlag(ChartTransform* transform)
{
    const int32_t* m = transform->m;
    transform->identity = m[0] == kFixedOne && m[3] == kFixedOne && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 0
        ? 1
        : 0;
}

// The offset is added after whatever the matrix already does, so dx and dy run along the page axes
// even when a rotation is in place.
void TranslateTransform(ChartArea& area, int32_t dx, int32_t dy)
{
    ChartTransform& t = area.viewport.transform;
    t.m[4] += dx;
    t.m[5] += dy;
    UpdateIdentityFlag(&t);
}

void RotateTransform(ChartArea& area, int32_t degrees)
{
    // Right angles are exact: the module's degree constant (57.275) puts a
    // quarter turn 0.00057 radian off, which would skew every turned object
    // by one part in 1024.
    int32_t co = 0;
    int32_t si = 0;
    if (degrees % 90 == 0) {
        static constexpr int32_t kCos[4] = { kFractOne, 0, -kFractOne, 0 };
        // The second remainder brings negative turns into 0 to 3: -90 degrees gives -1, then 3.
        const int quarter = ((degrees / 90) % 4 + 4) % 4;
        co = kCos[quarter];
        // The sine is the cosine a quarter turn earlier: for 90 degrees quarter is 1, and kCos[0]
        // gives 1.
        si = kCos[(quarter + 3) % 4];
    } else {
        const int32_t theta = DegreesToFixedRadians(degrees);
        co = Grained(FracCos(theta));
        si = Grained(FracSin(theta));
    }
    ChartTransform& t = area.viewport.transform;
    // Each pair is a row (u, v) multiplied by the rotation. The third pair is the translation, so
    // it turns too and the rotation is about the document origin. From the identity, 90 degrees
    // gives rows (0, 1) and (-1, 0), which takes the point x = 1, y = 0 to x = 0, y = 1.
    for (int pair = 0; pair < 3; ++pair) {
        const int32_t u = t.m[2 * pair];
        const int32_t v = t.m[2 * pair + 1];
        t.m[2 * pair] = FracMul(u, co) - FracMul(v, si);
        t.m[2 * pair + 1] = FracMul(u, si) + FracMul(v, co);
    }
    UpdateIdentityFlag(&t);
}

// Inverts by Gauss-Jordan elimination in 16.16: row steps that turn the left half of a into the
// identity turn the right half into the inverse. A pure move by (dx, dy) comes out as (-dx, -dy).
// The source is copied into a before out is written, so both may be the same transform.
void InvertTransform(const ChartTransform& source, ChartTransform* out)
{
    if (source.identity != 0) {
        *out = source;
        return;
    }
    // Rows (m0, m1, 0), (m2, m3, 0), (m4, m5, 1) beside the identity.
    int32_t a[3][6] = {
        { source.m[0], source.m[1], 0, kFixedOne, 0, 0 },
        { source.m[2], source.m[3], 0, 0, kFixedOne, 0 },
        { source.m[4], source.m[5], kFixedOne, 0, 0, kFixedOne },
    };
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        // The first nonzero entry at or below the diagonal is taken, not the largest; a quarter
        // turn has 0 at m[0] and needs the swap.
        while (pivot < 3 && a[pivot][column] == 0)
            ++pivot;
        if (pivot == 3)
            continue;   // no usable pivot: the row is skipped
        if (pivot != column)
            std::swap(a[pivot], a[column]);
        // Taken before the loop, which overwrites the pivot itself.
        const int32_t inverse = FixDiv(kFixedOne, a[column][column]);
        for (int j = 0; j < 6; ++j)
            a[column][j] = FixMul(a[column][j], inverse);
        for (int row = 0; row < 3; ++row) {
            if (row == column || a[row][column] == 0)
                continue;
            // Kept in a local because the loop sets a[row][column] to about zero on its way
            // through the columns.
            const int32_t factor = a[row][column];
            for (int j = 0; j < 6; ++j)
                a[row][j] -= FixMul(factor, a[column][j]);
        }
    }
    // Only two columns of the right half are kept; the last one belongs to the fixed column (0, 0,
    // 1) of the matrix.
    out->m[0] = a[0][3];
    out->m[1] = a[0][4];
    out->m[2] = a[1][3];
    out->m[3] = a[1][4];
    out->m[4] = a[2][3];
    out->m[5] = a[2][4];
    UpdateIdentityFlag(out);
}

DocPoint TransformPoint(const ChartArea& area, const DocPoint& point)
{
    const ChartTransform& t = area.viewport.transform;
    if (t.identity != 0)
        return point;
    // The point is a row vector (x, y, 1) times the matrix. DocPoint holds y first, so the y sum
    // comes first.
    return { FixMul(point.x, t.m[1]) + FixMul(point.y, t.m[3]) + t.m[5],
        FixMul(point.x, t.m[0]) + FixMul(point.y, t.m[2]) + t.m[4] };
}

// Turns counter-clockwise about the given centre without using the area's transform: about (0, 0),
// the point x = 1024, y = 0 goes by 90 degrees to about x = 0, y = 1024.
DocPoint RotatePointAbout(const DocPoint& point, int32_t centreX, int32_t centreY, int32_t degrees)
{
    const int32_t theta = DegreesToFixedRadians(degrees);
    const int32_t co = FracCos(theta);
    const int32_t si = FracSin(theta);
    const int32_t dx = point.x - centreX;
    const int32_t dy = point.y - centreY;
    return { centreY + FracMul(dx, si) + FracMul(dy, co), centreX + FracMul(dx, co) - FracMul(dy, si) };
}

bool EqualDocPoints(const DocPoint& a, const DocPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

bool EqualDocRects(const DocRect& a, const DocRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Top is the larger y in document space, so it moves down and bottom up; negative amounts enlarge
// the rectangle.
void InsetDocRect(DocRect* rect, int32_t dx, int32_t dy)
{
    rect->left += dx;
    rect->right -= dx;
    rect->top -= dy;
    rect->bottom += dy;
}

// Grows the rectangle to take in the point. The rectangle must already be a real one, since its
// old edges stay within the result.
void ExtendDocRect(DocRect* rect, const DocPoint& point)
{
    rect->left = std::min(rect->left, point.x);
    rect->right = std::max(rect->right, point.x);
    rect->bottom = std::min(rect->bottom, point.y);
    rect->top = std::max(rect->top, point.y);
}

void SetPenWidth(ChartArea& area, int16_t width)
{
    ChartViewport& view = area.viewport;
    view.penWidth = width;
    // A negative nesting means one-pixel pens are forced: the width is still stored, so that
    // ReleaseOnePixelPen can apply it later, but the offset stays 0.
    if (view.penNesting < 0) {
        view.halfPenOffset = 0;
        return;
    }
    // At least one pixel, so a hairline gets offset 0; a pen of 5 pixels gets 2, and one of 4 gets
    // 1.
    const int32_t pixels = std::max<int32_t>(1, Convert(area, width, view.scaleX));
    // TODO: the port's pen size follows once the toolbox layer draws with pens.
    view.halfPenOffset = int16_t((pixels - 1) >> 1);
}

// Calls nest and are paired with ReleaseOnePixelPen; the stored width is left alone.
void ForceOnePixelPen(ChartArea& area)
{
    --area.viewport.penNesting;
    area.viewport.halfPenOffset = 0;
}

void ReleaseOnePixelPen(ChartArea& area)
{
    // Only the release that brings the nesting back to 0 restores the offset, worked out afresh
    // from the stored width and the present scale.
    if (++area.viewport.penNesting == 0)
        SetPenWidth(area, area.viewport.penWidth);
}

// --- point lists ---

OSErr NewPointList(int16_t count, Handle* out)
{
    *out = nullptr;
    if (count < 0)
        return kTbMemFullErr;
    Handle list = ChartNewHandle(kListHeader + kPointSize * int32_t(count));
    // A failed allocation is always reported as an error, even when the memory manager left no
    // code.
    if (list == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    SetCount(list, count);
    *out = list;
    return 0;
}

OSErr SetPointCount(int16_t count, Handle list)
{
    if (list == nullptr || count < 0)
        return kTbNilHandleErr;
    const int32_t old = TbGetHandleSize(list);
    const int32_t size = kListHeader + kPointSize * int32_t(count);
    ChartSetHandleSize(list, size);
    // Read straight after the resize, before another memory call can replace it. On failure the
    // count stays as it was.
    const OSErr err = TbMemError();
    if (err != 0)
        return err;
    // Added points start as (0, 0) instead of whatever the new bytes held.
    if (size > old)
        std::memset(*list + old, 0, size_t(size - old));
    SetCount(list, count);
    return 0;
}

OSErr DuplicatePointList(Handle list, Handle* out)
{
    *out = nullptr;
    // No list duplicates to no list, and that counts as success.
    if (list == nullptr)
        return 0;
    Handle copy = list;
    // The handle is passed in and out: it goes in as the list and comes back as the copy, which is
    // handed to the caller locked.
    const OSErr err = ChartDuplicateHandle(&copy);
    if (err == 0) {
        ChartLockHandle(copy);
        *out = copy;
    }
    return err;
}

// A null handle, or a block too small for the count, reads as empty. A block of 18 bytes holds two
// points, so a stored count of 5 is answered as 2.
int16_t PointCount(Handle list)
{
    if (list == nullptr || TbGetHandleSize(list) < kListHeader)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, *list, sizeof count);
    // A count the block cannot hold is cut to what it holds.
    const int32_t held = (TbGetHandleSize(list) - kListHeader) / kPointSize;
    return int16_t(std::clamp<int32_t>(count, 0, held));
}

DocPoint GetPoint(Handle list, int16_t index)
{
    DocPoint point{ 0, 0 };
    if (index < 1 || index > PointCount(list))
        return point;
    // Copied bytewise because the 2-byte count ahead of the points leaves their 32-bit values off
    // a 4-byte boundary.
    std::memcpy(&point.y, PointAt(list, index), 4);
    std::memcpy(&point.x, PointAt(list, index) + 4, 4);
    return point;
}

void SetPoint(Handle list, int16_t index, const DocPoint& point)
{
    if (index < 1 || index > PointCount(list))
        return;
    std::memcpy(PointAt(list, index), &point.y, 4);
    std::memcpy(PointAt(list, index) + 4, &point.x, 4);
}

int16_t FindPoint(const DocPoint& point, Handle list)
{
    const int16_t count = PointCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        if (EqualDocPoints(GetPoint(list, i), point))
            return i;
    }
    return 0;
}

OSErr AppendPoint(const DocPoint& point, Handle list)
{
    const int16_t count = PointCount(list);
    // One more point would overflow the 16-bit count.
    if (count == INT16_MAX)
        return kTbMemFullErr;
    const OSErr err = SetPointCount(int16_t(count + 1), list);
    // The list must grow first, as SetPoint ignores an index beyond the count.
    if (err == 0)
        SetPoint(list, int16_t(count + 1), point);
    return err;
}

void OffsetPoints(int32_t dx, int32_t dy, Handle list)
{
    const int16_t count = PointCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        const DocPoint p = GetPoint(list, i);
        SetPoint(list, i, { p.y + dy, p.x + dx });
    }
}

// Scales about (ox, oy) with 16.16 factors: with ox 100 and sx 2.0, an x of 150 moves to 200,
// while a point at the origin given stays put.
void ScalePoints(int32_t ox, int32_t oy, int32_t sx, int32_t sy, Handle list)
{
    const int16_t count = PointCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        const DocPoint p = GetPoint(list, i);
        SetPoint(list, i, { oy + FixMul(p.y - oy, sy), ox + FixMul(p.x - ox, sx) });
    }
}

bool PointListBounds(DocRect* out, Handle list)
{
    const int16_t count = PointCount(list);
    if (count == 0)
        return false;
    const DocPoint first = GetPoint(list, 1);
    // Starts from the first point and not from zero, which would draw the document origin into the
    // bounds.
    DocRect bounds{ first.y, first.x, first.y, first.x };
    for (int16_t i = 2; i <= count; ++i)
        ExtendDocRect(&bounds, GetPoint(list, i));
    *out = bounds;
    return true;
}

} // namespace plotwell
