/*
 * Creates, copies, frees, measures and moves drawing objects, each a handle to a block whose
 * header kind selects how it is treated. Groups and lists recurse through the same calls:
 * DuplicateObject copies a group's members with DuplicateObjectList, which calls DuplicateObject
 * for its entries, and disposal, bounds and offsets walk down the same way. Creating and copying
 * start by nulling the caller's handle and fill it in once the work has succeeded. Bounds of
 * rotated box-like objects are measured by borrowing the area's transform and putting it back.
 * Rectangle objects are built and drawn at the end, as port rectangles when plain and as polygons
 * when rotated or rounded.
 */
#include "chart/objects/ChartObjects.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartPictureObjects.h"
#include "chart/objects/ChartShapeObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

template <typename T>
T* As(Handle object)
{
    return reinterpret_cast<T*>(*object);
}

// The y axis points up, so the larger top and the smaller bottom win: tops 50 and 80 with bottoms
// 10 and 30 give 80 and 10. The values follow DocRect's order of top, left, bottom, right.
DocRect Union(const DocRect& a, const DocRect& b)
{
    return { std::max(a.top, b.top), std::min(a.left, b.left), std::min(a.bottom, b.bottom),
        std::max(a.right, b.right) };
}

bool IsValidKind(uint8_t kind)
{
    return kind >= kObjectText && kind <= kObjectGroup;
}

// The kind's own deep part of a fresh copy; kinds 5, 7 and 8 have none.
OSErr DuplicateDeepPart(ChartArea& area, Handle copy)
{
    // The copy starts as the same bytes as its source, so its handles still name the source's
    // parts until they are replaced here.
    switch (ObjectOf(copy)->kind) {
    case kObjectPolygon: {
        auto* polygon = As<ChartPolygonObject>(copy);
        Handle points = nullptr;
        const OSErr err = DuplicatePointList(polygon->points, &points);
        // On failure this must be null and not the old value, which is the point list the source
        // still owns.
        polygon->points = err == 0 ? points : nullptr;
        return err;
    }
    case kObjectGroup: {
        Handle members = nullptr;
        const OSErr err = DuplicateObjectList(area, As<ChartGroupObject>(copy)->members, &members);
        As<ChartGroupObject>(copy)->members = err == 0 ? members : nullptr;
        return err;
    }
    case kObjectText: return DuplicateTextParts(copy);
    case kObjectPicture: return DuplicatePictureObject(area, copy);
    // Failing here fails the whole copy, so a group or list that holds a chart or an image cannot
    // be duplicated either.
    case kObjectChart:
    case kObjectImage:
        // TODO: chart and image objects copy their own parts (chart
        // record, pixel images).
        return kChartErrKindNotCopied;
    default:
        return 0;
    }
}

// Clears what the copy shares with its source before a failed copy is freed.
void ForgetDeepPart(Handle copy)
{
    switch (ObjectOf(copy)->kind) {
    case kObjectPolygon: As<ChartPolygonObject>(copy)->points = nullptr; break;
    case kObjectGroup: As<ChartGroupObject>(copy)->members = nullptr; break;
    case kObjectText: As<ChartTextObject>(copy)->text = As<ChartTextObject>(copy)->references = nullptr; break;
    case kObjectPicture:
        As<ChartPictureObject>(copy)->picture = nullptr;
        As<ChartPictureObject>(copy)->imageCache = PixelBuffer{};
        break;
    case kObjectChart: As<ChartChartObject>(copy)->chart = nullptr; break;
    default: break;
    }
}

// Sends the four corners of the unrotated bounds through the rotated transform and grows a
// rectangle around the results. All four are needed, because after a turn any of them can be the
// outermost.
DocRect RotatedRectBounds(ChartArea& area, Handle object)
{
    const ChartTransform saved = SaveTransform(area);
    ApplyObjectRotation(area, object);
    const DocRect& b = ObjectOf(object)->bounds;
    const DocPoint corners[4] = { { b.top, b.left }, { b.bottom, b.right }, { b.bottom, b.left }, { b.top, b.right } };
    // Starting from a real corner keeps the origin out of the result, which a zeroed rectangle
    // would pull in.
    DocPoint first = TransformPoint(area, corners[0]);
    DocRect out{ first.y, first.x, first.y, first.x };
    for (int i = 1; i < 4; ++i)
        ExtendDocRect(&out, TransformPoint(area, corners[i]));
    // Without this the object's rotation would stay in the area and turn whatever is transformed
    // next.
    RestoreTransform(area, saved);
    return out;
}

} // namespace

int32_t ObjectSize(uint8_t kind)
{
    switch (kind) {
    case kObjectText: return int32_t(sizeof(ChartTextObject));
    case kObjectPicture: return int32_t(sizeof(ChartPictureObject));
    case kObjectChart: return int32_t(sizeof(ChartChartObject));
    case kObjectImage: return int32_t(sizeof(ChartImageObject));
    case kObjectRectangle: return int32_t(sizeof(ChartRectangleObject));
    case kObjectPolygon: return int32_t(sizeof(ChartPolygonObject));
    case kObjectArc: return int32_t(sizeof(ChartArcObject));
    case kObjectLine: return int32_t(sizeof(ChartLineObject));
    case kObjectGroup: return int32_t(sizeof(ChartGroupObject));
    default: return 0;
    }
}

OSErr NewObject(ChartArea& area, uint8_t kind, Handle* out)
{
    *out = nullptr;
    if (!IsValidKind(kind))
        return kChartErrKindNotCopied;
    Handle object = ChartNewHandle(ObjectSize(kind));
    // A null handle must come back as an error even when the memory manager reports none, hence
    // the fallback code.
    if (object == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    // Only the kind is written here; the bounds and the kind's own fields are left to the caller.
    ObjectOf(object)->kind = kind;
    // TODO: the area's default object value comes with the area defaults.
    (void)area;
    *out = object;
    return 0;
}

OSErr NewGroup(ChartArea& area, Handle members, Handle* out)
{
    const OSErr err = NewObject(area, kObjectGroup, out);
    if (err != 0)
        return err;
    // The members must be in place before the bounds are computed, since a group is measured
    // through its list. With an empty list the bounds stay as the new block has them.
    As<ChartGroupObject>(*out)->members = members;
    RecomputeBounds(area, *out);
    return 0;
}

OSErr DuplicateObject(ChartArea& area, Handle object, Handle* out)
{
    *out = nullptr;
    // ChartDuplicateHandle replaces the handle in the variable it is given, so it gets a local one
    // and the source handle stays known.
    Handle copy = object;
    OSErr err = ChartDuplicateHandle(&copy);
    if (err != 0)
        return err;
    // DuplicateDeepPart keeps a pointer into the copy while it allocates the new parts, so the
    // block must not move meanwhile. It stays locked afterwards, as object blocks are.
    ChartLockHandle(copy);
    // The id is not carried over, so source and copy do not share one.
    ObjectOf(copy)->id = 0;
    err = DuplicateDeepPart(area, copy);
    if (err != 0) {
        ForgetDeepPart(copy);
        ChartDisposeHandle(copy);
        return err;
    }
    *out = copy;
    return 0;
}

// Frees the parts the kind owns, then the block, and nulls the caller's variable, so a second call
// with the same variable does nothing. The parts go first because their handles are stored in the
// block.
void DisposeObject(ChartArea& area, Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return;
    Handle object = *variable;
    switch (ObjectOf(object)->kind) {
    case kObjectText:
        ChartDisposeHandle(As<ChartTextObject>(object)->text);
        DisposeHandleList(&As<ChartTextObject>(object)->references);
        break;
    case kObjectPicture: DisposePictureObject(area, object); break;
    case kObjectChart: DisposeChart(&area, &As<ChartChartObject>(object)->chart); break;
    case kObjectPolygon: ChartDisposeHandle(As<ChartPolygonObject>(object)->points); break;
    case kObjectGroup:
        // DisposeObjectList gets the address of a field inside this block and writes null through
        // it at the end, so the block has to hold still while the members are freed.
        ChartLockHandle(object);
        DisposeObjectList(area, &As<ChartGroupObject>(object)->members);
        ChartUnlockHandle(object);
        break;
    default: break;
    }
    ChartDisposeHandle(object);
    *variable = nullptr;
}

// The variable is nulled even when it names another kind, whose block stays allocated; the caller
// needs another handle to such an object. The members must likewise be held elsewhere before the
// call.
void DisposeGroupShell(ChartArea&, Handle* variable)
{
    if (variable == nullptr)
        return;
    if (*variable != nullptr && ObjectOf(*variable)->kind == kObjectGroup) {
        ChartDisposeHandle(As<ChartGroupObject>(*variable)->members);
        ChartDisposeHandle(*variable);
    }
    *variable = nullptr;
}

// --- lists ---

OSErr NewObjectList(int16_t count, Handle* out)
{
    return NewHandleList(count, out);
}

// Copies entry by entry, keeping count and positions: null entries stay gaps at the same place. A
// null list gives a null copy and no error.
OSErr DuplicateObjectList(ChartArea& area, Handle list, Handle* out)
{
    *out = nullptr;
    if (list == nullptr)
        return 0;
    const int16_t count = HandleListCount(list);
    Handle copy = nullptr;
    OSErr err = NewObjectList(count, &copy);
    if (err != 0)
        return err;
    for (int16_t i = 1; i <= count; ++i) {
        Handle entry = HandleListAt(list, i);
        if (entry == nullptr)
            continue;
        Handle duplicate = nullptr;
        err = DuplicateObject(area, entry, &duplicate);
        if (err != 0) {
            // Frees the duplicates made so far along with the new list. This, like the skipped
            // gaps, relies on a new list starting with null entries.
            DisposeObjectList(area, &copy);
            return err;
        }
        SetHandleListAt(copy, i, duplicate);
    }
    *out = copy;
    return 0;
}

void DisposeObjectList(ChartArea& area, Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return;
    Handle list = *variable;
    ChartLockHandle(list);
    const int16_t count = HandleListCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        // The entry is a local copy, so DisposeObject nulls that and not the slot in the list; the
        // list itself is freed right after the loop.
        Handle entry = HandleListAt(list, i);
        DisposeObject(area, &entry);
    }
    ChartUnlockHandle(list);
    ChartDisposeHandle(list);
    *variable = nullptr;
}

OSErr SetObjectListCount(ChartArea&, int32_t count, Handle list)
{
    // The count comes in as 32 bits so that sums can be checked before they are narrowed. Two
    // lists of 32700 entries make 65400, which would wrap to -136 in 16 bits.
    if (count > kHandleListMax || count < 0)
        return kChartErrTooManyObjects;
    return ResizeHandleList(int16_t(count), list);
}

// Moves the non-null entries to the front in their order, then cuts the list. The write position
// never passes the read position, so nothing unread is overwritten: A, null, B becomes A, B, B and
// is cut to two.
OSErr CompactObjectList(ChartArea& area, Handle list)
{
    const int16_t count = HandleListCount(list);
    int16_t kept = 0;
    for (int16_t i = 1; i <= count; ++i) {
        Handle entry = HandleListAt(list, i);
        if (entry != nullptr)
            SetHandleListAt(list, ++kept, entry);
    }
    return SetObjectListCount(area, kept, list);
}

OSErr AppendObject(ChartArea& area, Handle object, Handle list)
{
    // A null list counts as success although nothing is stored, so the object still belongs to the
    // caller. The same holds after an error.
    if (list == nullptr)
        return 0;
    const int16_t count = HandleListCount(list);
    const OSErr err = SetObjectListCount(area, int32_t(count) + 1, list);
    if (err == 0)
        SetHandleListAt(list, int16_t(count + 1), object);
    return err;
}

OSErr AppendObjectList(ChartArea& area, Handle source, Handle destination)
{
    if (source == nullptr || destination == nullptr)
        return 0;
    const int16_t own = HandleListCount(destination);
    const int16_t added = HandleListCount(source);
    // The destination grows before anything is copied, so on failure neither list has changed.
    const OSErr err = SetObjectListCount(area, int32_t(own) + added, destination);
    if (err != 0)
        return err;
    // Copies the handles, not the objects. With 3 own entries and 2 added ones, the new ones land
    // at positions 4 and 5.
    for (int16_t i = 1; i <= added; ++i)
        SetHandleListAt(destination, int16_t(own + i), HandleListAt(source, i));
    return 0;
}

// --- bounds ---

bool GetObjectBounds(ChartArea& area, Handle object, DocRect* out)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    // A group is measured from its members each time, so neither its stored bounds nor its own
    // angle plays a part.
    if (header.kind == kObjectGroup)
        return GetListBounds(area, As<ChartGroupObject>(object)->members, out);
    if (header.angle != 0) {
        switch (header.kind) {
        case kObjectText:
        case kObjectPicture:
        case kObjectImage:
        case kObjectRectangle:
            *out = RotatedRectBounds(area, object);
            return true;
        case kObjectPolygon:
        case kObjectArc:
        case kObjectLine:
            if (ShapeRotatedBounds(area, object, out))
                return true;
            break;   // no points: the stored bounds
        default:
            break;   // no rotated bounds defined: the stored ones
        }
    }
    *out = header.bounds;
    return true;
}

// Joins the bounds of the entries, skipping gaps and empty groups. Flags are not looked at, so
// hidden objects count too. The output is left untouched when no entry has bounds.
bool GetListBounds(ChartArea& area, Handle list, DocRect* out)
{
    bool any = false;
    DocRect bounds{};
    const int16_t count = HandleListCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        Handle entry = HandleListAt(list, i);
        DocRect one{};
        if (entry == nullptr || !GetObjectBounds(area, entry, &one))
            continue;
        bounds = any ? Union(bounds, one) : one;
        any = true;
    }
    if (any)
        *out = bounds;
    return any;
}

// Rebuilds the stored bounds from the geometry a kind keeps besides them. For the kinds in the
// default case the bounds are left alone, and an empty group or a polygon without usable points
// keeps its old ones.
void RecomputeBounds(ChartArea& area, Handle object)
{
    ChartObjectHeader& header = *ObjectOf(object);
    switch (header.kind) {
    case kObjectGroup: {
        DocRect bounds{};
        if (GetObjectBounds(area, object, &bounds))
            ObjectOf(object)->bounds = bounds;
        break;
    }
    case kObjectPolygon: {
        DocRect bounds{};
        if (PointListBounds(&bounds, As<ChartPolygonObject>(object)->points))
            header.bounds = bounds;
        break;
    }
    case kObjectLine: {
        const auto& line = *As<ChartLineObject>(object);
        // The ends may lie in any direction: a line from x 40, y 10 to x 5, y 90 gets top 90, left
        // 5, bottom 10 and right 40.
        header.bounds = { std::max(line.start.y, line.end.y), std::min(line.start.x, line.end.x),
            std::min(line.start.y, line.end.y), std::max(line.start.x, line.end.x) };
        break;
    }
    case kObjectArc: SetArcBounds(area, object); break;
    default:
        break;
    }
}

bool BoundsIntersect(const DocRect& a, const DocRect& b)
{
    // Shared edges count as an intersection: a right edge at 10 meets a left edge at 10. A top
    // below the other's bottom is a miss, as y grows upwards.
    return !(a.right < b.left || b.right < a.left || a.top < b.bottom || b.top < a.bottom);
}

bool ObjectTouchesRect(ChartArea& area, const DocRect& rect, Handle object)
{
    DocRect bounds{};
    // Tests the bounding rectangle, not the drawn outline. An empty group has no bounds and so
    // touches nothing.
    return GetObjectBounds(area, object, &bounds) && BoundsIntersect(bounds, rect);
}

void ApplyObjectRotation(ChartArea& area, Handle object)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    if (header.angle == 0)
        return;
    // The sum is taken in 64 bits because two large coordinates can overflow 32.
    const int32_t x = int32_t((int64_t(header.bounds.left) + header.bounds.right) >> 1);
    const int32_t y = int32_t((int64_t(header.bounds.top) + header.bounds.bottom) >> 1);
    // The order matters: the centre goes to the origin, the turn happens there, and the centre
    // goes back. A turn alone would swing the object around the document's origin.
    TranslateTransform(area, -x, -y);
    RotateTransform(area, header.angle);
    TranslateTransform(area, x, y);
}

// --- moving and scaling ---

void OffsetObject(ChartArea& area, int32_t dx, int32_t dy, Handle object)
{
    if (dx == 0 && dy == 0)
        return;
    ChartObjectHeader& header = *ObjectOf(object);
    // The bounds move for every kind, and the switch moves what the kind stores in document
    // coordinates besides them. For polygons and lines, points left behind would make the next
    // RecomputeBounds undo the move.
    header.bounds.top += dy;
    header.bounds.bottom += dy;
    header.bounds.left += dx;
    header.bounds.right += dx;
    switch (header.kind) {
    case kObjectPolygon: OffsetPoints(dx, dy, As<ChartPolygonObject>(object)->points); break;
    case kObjectArc:
        // The radii and angles do not depend on the position, so the centre is all that moves.
        As<ChartArcObject>(object)->centreX += dx;
        As<ChartArcObject>(object)->centreY += dy;
        break;
    case kObjectLine: {
        auto& line = *As<ChartLineObject>(object);
        line.start = { line.start.y + dy, line.start.x + dx };
        line.end = { line.end.y + dy, line.end.x + dx };
        break;
    }
    case kObjectGroup: OffsetObjectList(area, dx, dy, As<ChartGroupObject>(object)->members); break;
    default: break;
    }
}

void OffsetObjectList(ChartArea& area, int32_t dx, int32_t dy, Handle list)
{
    if (dx == 0 && dy == 0)
        return;
    for (int16_t i = HandleListCount(list); i >= 1; --i) {
        if (Handle entry = HandleListAt(list, i))
            OffsetObject(area, dx, dy, entry);
    }
}

// Scales about the point ox, oy by fixed-point factors. A negative factor mirrors the rectangle,
// so the edges are sorted again: left 20 and right 30 scaled by -1 about 10 give 0 and -10, stored
// as left -10 and right 0.
void ScaleRect(int32_t ox, int32_t oy, int32_t sx, int32_t sy, DocRect* rect)
{
    const int32_t left = ox + FixMul(rect->left - ox, sx);
    const int32_t right = ox + FixMul(rect->right - ox, sx);
    const int32_t top = oy + FixMul(rect->top - oy, sy);
    const int32_t bottom = oy + FixMul(rect->bottom - oy, sy);
    *rect = { std::max(top, bottom), std::min(left, right), std::min(top, bottom), std::max(left, right) };
}

} // namespace plotwell

// --- rectangle objects ---

namespace plotwell {

namespace {

constexpr int16_t kNewRectanglePenWidth = 256;
// Steps per quarter arc. Each arc has both its end points, so a rounded outline has 4 * 9 = 36
// points.
constexpr int32_t kArcSteps = 8;

// The outline of the rectangle in document units, its corners rounded by
// the radius (quarter arcs of a few straight steps), clockwise from the
// top-left corner's arc.
std::vector<DocPoint> RoundedOutline(const DocRect& r, int32_t radius)
{
    std::vector<DocPoint> points;
    if (radius <= 0) {
        points = { { r.top, r.left }, { r.top, r.right }, { r.bottom, r.right }, { r.bottom, r.left } };
        return points;
    }
    // The arcs' centres and their starting angles (the y axis points up).
    const struct {
        int32_t cy;
        int32_t cx;
        double from;
    } corners[] = { { r.top - radius, r.left + radius, 180.0 }, { r.top - radius, r.right - radius, 90.0 },
        { r.bottom + radius, r.right - radius, 0.0 }, { r.bottom + radius, r.left + radius, 270.0 } };
    for (const auto& c : corners) {
        for (int32_t k = 0; k <= kArcSteps; ++k) {
            // Each arc runs 90 degrees down from its starting angle. With top 500, left 0 and
            // radius 100 the first goes from x 0, y 400 to x 100, y 500; the straight sides come
            // from joining one arc's last point to the next one's first.
            const double angle = (c.from - 90.0 * k / kArcSteps) * M_PI / 180.0;
            points.push_back({ c.cy + int32_t(std::lround(radius * std::sin(angle))),
                c.cx + int32_t(std::lround(radius * std::cos(angle))) });
        }
    }
    return points;
}

} // namespace

ChartFill FillOfBytes(const uint8_t* bytes)
{
    ChartFill fill;
    fill.kind = bytes[0];
    std::memcpy(&fill.color, bytes + 2, sizeof fill.color);
    // Shade and pattern share the bytes from +6, so both are read and just one of them is
    // meaningful. The copies go through memcpy because the bytes need not be aligned for the wider
    // types.
    std::memcpy(&fill.shade, bytes + 6, sizeof fill.shade);
    std::memcpy(fill.pattern, bytes + 6, sizeof fill.pattern);
    return fill;
}

ChartPen PenOfBytes(const uint8_t* bytes)
{
    ChartPen pen;
    pen.fill = FillOfBytes(bytes);
    std::memcpy(&pen.width, bytes + 14, sizeof pen.width);
    return pen;
}

OSErr NewRectangleObject(ChartArea& area, const DocRect& bounds, int32_t corner, Handle* out)
{
    *out = nullptr;
    Handle object = nullptr;
    const OSErr err = NewObject(area, kObjectRectangle, &object);
    if (err != 0)
        return err;
    auto& shape = *As<ChartRectangleObject>(object);
    shape.header.bounds = bounds;
    // A zero kind stands for no pen and no fill. The width is set after the clearing, which would
    // wipe it.
    std::memset(&shape.pen, 0, sizeof shape.pen);
    std::memset(shape.fill, 0, sizeof shape.fill);
    shape.pen.width = kNewRectanglePenWidth;
    // Just negative values are corrected here. The upper limit is applied at drawing time, so a
    // large radius shows in full again once the rectangle has grown.
    shape.cornerRounding = std::max(corner, 0);
    *out = object;
    return 0;
}

void DrawRectangleObject(ChartArea& area, Handle object)
{
    const auto& shape = *As<ChartRectangleObject>(object);
    const DocRect& b = shape.header.bounds;
    const int64_t width = int64_t(b.right) - b.left;
    const int64_t height = int64_t(b.top) - b.bottom;
    // A width of 300 and a height of 100 limit a rounding of 80 to 50. The bounds must be in
    // order, because std::clamp needs an upper limit not below the lower one.
    const int32_t radius = int32_t(std::clamp<int64_t>(shape.cornerRounding, 0, std::min(width, height) / 2));
    const ChartFill fill = FillOfBytes(shape.fill);
    const ChartPen pen = PenOfBytes(reinterpret_cast<const uint8_t*>(&shape.pen));
    // In this mode the fill is skipped and the frame is drawn even for an object without a pen.
    const bool outlinesOnly = area.outlineCounter < 0;
    const ChartPenState saved = SavePenState();
    if (shape.header.angle == 0 && radius == 0) {
        Rect r = DocRectToPort(area, b);
        // A port rectangle leaves out its bottom row and right column, so one is added to cover
        // the pixels of the far edges.
        r.bottom = int16_t(r.bottom + 1);
        r.right = int16_t(r.right + 1);
        if (!outlinesOnly && fill.kind != 0)
            FillRectWithSpec(r, fill);
        if (outlinesOnly || pen.fill.kind != 0)
            FrameRectWithSpec(r, pen);
        // Both ways out must restore the pen state saved above, or the object's pen would leak
        // into later drawing.
        RestorePenState(saved);
        return;
    }
    std::vector<DocPoint> outline = RoundedOutline(b, radius);
    if (shape.header.angle != 0) {
        const int32_t cx = int32_t((int64_t(b.left) + b.right) / 2);
        const int32_t cy = int32_t((int64_t(b.top) + b.bottom) / 2);
        // The points are turned in document units, before they are rounded to port coordinates, so
        // that rounding does not distort the turned shape.
        for (DocPoint& p : outline)
            p = RotatePointAbout(p, cx, cy, shape.header.angle);
    }
    std::vector<Point> points;
    points.reserve(outline.size());
    for (const DocPoint& p : outline)
        points.push_back(DocPointToPort(area, p));
    if (!outlinesOnly && SetFillFromSpec(fill))
        FillPolygonPoints(points.data(), int32_t(points.size()));
    if (outlinesOnly || pen.fill.kind != 0) {
        (void)SetPenFromSpec(pen);   // the pen's width in pixels is not needed here
        FramePolygonPoints(points.data(), int32_t(points.size()), /*closed=*/true);
    }
    RestorePenState(saved);
}

} // namespace plotwell
