/*
 * Commands that draw lines, rectangles, ovals, polygons, texts and pictures into a chart area, and
 * that read or change the pen, fill, text style, place and size of objects already there. A
 * command unpacks its arguments from an array of untyped pointers and checks them before it
 * touches an object. New objects start from the area's default pen and fill where they have them,
 * and end in AddCreatedObject, which gives the id and the selection and redraws the page. Changing
 * commands turn a reference number into a list of handles, keep the old state for undo, apply the
 * change object by object, then mark the document changed and redraw. Points arrive with the
 * vertical axis running down; the document keeps units of 1/1024 point with the axis running up.
 */
#include "chart/commands/ChartDrawingCommands.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPictureObjects.h"
#include "chart/objects/ChartShapeObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartTypes.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// Document coordinates are whole numbers of 1/1024 point, so 1.5 points is 1536 units.
constexpr double kUnitsPerPoint = 1024.0;
constexpr int32_t kDefaultsReference = -2;
constexpr int32_t kEditedTextReference = -3;
constexpr int32_t kMostPolygonPoints = 32760;
constexpr double kLargestRadius = 100.0;
constexpr double kWidestPen = 16.0;
constexpr int16_t kFullCircle = 360;
// Where the document settings keep the defaults of new objects.
constexpr int32_t kDefaultPenOffset = 133;
// A pen is 14 fill bytes followed by a 2-byte width, so the default pen takes bytes 133 to 148 and
// the default fill starts right after it. The two offsets and the fill size must move together.
constexpr int32_t kDefaultFillOffset = 149;
constexpr int32_t kFillKindByte = 0;
constexpr int32_t kFillColorOffset = 2;
// The shade (2 bytes) and the pattern rows (8 bytes) share this offset; the kind byte tells which
// of them the bytes hold.
constexpr int32_t kFillShadeOffset = 6;
constexpr int32_t kFillBytesSize = 14;

// The fraction is dropped toward zero and the result is held within plus or minus 2e9, so that the
// cast to 32 bits is defined. A NaN would pass through the clamp, so the value must be a number.
int32_t ToUnits(double points)
{
    return int32_t(std::clamp(std::trunc(points * kUnitsPerPoint), -2e9, 2e9));
}

int32_t DocX(const ChartArea& area, double h)
{
    return area.viewport.docOriginX + ToUnits(h);
}

// The sign turns here because document coordinates grow upward: with an origin of 0, a point 10
// down the page is at -10240.
int32_t DocY(const ChartArea& area, double v)
{
    return area.viewport.docOriginY - ToUnits(v);
}

// Both limits belong to the valid range. A minimum of 0 lets a flat side through.
bool SideValid(int32_t side, int32_t minimum)
{
    return side >= minimum && side <= kDocSideMax;
}

// The highest id in a list, going into nested groups, so that a new id cannot meet that of a
// grouped object. A null or empty list gives 0, which makes the first id 1.
int32_t HighestIdOf(Handle list)
{
    int32_t highest = 0;
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        highest = std::max(highest, ObjectOf(object)->id);
        if (ObjectOf(object)->kind == kObjectGroup)
            highest = std::max(highest, HighestIdOf(reinterpret_cast<ChartGroupObject*>(*object)->members));
    }
    return highest;
}

} // namespace

// The new object takes the next id, its place at the front of the page,
// and the selection alone.
int16_t AddCreatedObject(ChartArea& area, Handle object, int32_t* result)
{
    // The page's list is made when the first object needs it. The object belongs to this function
    // from the call on: each failing path disposes of it, so a caller must not free it again after
    // an error.
    if (area.objects == nullptr) {
        const OSErr err = NewObjectList(0, &area.objects);
        if (err != 0) {
            DisposeObject(area, &object);
            return err;
        }
    }
    // The other objects lose the selection before the new one takes it, which leaves the new
    // object as the one selected entry of the page's list.
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& other = *ObjectOf(HandleListAt(area.objects, i));
        other.flags = uint16_t(other.flags & ~kObjectSelected);
    }
    ChartObjectHeader& header = *ObjectOf(object);
    // With ids 1, 4 and 2 on the page the new object gets 5. The id is worked out before the
    // object is appended, so whatever its own id field held plays no part.
    header.id = HighestIdOf(area.objects) + 1;
    header.flags = uint16_t(header.flags | kObjectSelected | kObjectChanged);
    // The header is a reference into a relocatable block, which a call that allocates may move.
    // The id is copied out now because it is still wanted after the append and the redraw.
    const int32_t id = header.id;
    const OSErr err = AppendObject(area, object, area.objects);
    if (err != 0) {
        DisposeObject(area, &object);
        return err;
    }
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
    // The id is handed out at the very end, so after a failure the result still holds what the
    // command put there beforehand.
    if (result != nullptr)
        *result = id;
    return 0;
}

namespace {

// The new shape takes the area's default pen and fill.
int16_t NewShape(ChartArea& area, uint8_t kind, Handle* out)
{
    const OSErr err = NewObject(area, kind, out);
    if (err != 0)
        return err;
    auto& shape = *reinterpret_cast<ChartShapeObject*>(**out);
    // The settings are a plain run of bytes and the pen starts at an odd offset in it, so it is
    // copied as bytes and not read through a typed pointer.
    std::memcpy(&shape.pen, area.documentSettings + kDefaultPenOffset, sizeof shape.pen);
    // These are the kinds given a fill of their own here; a line gets the default pen and nothing
    // more.
    if (kind == kObjectRectangle || kind == kObjectArc || kind == kObjectPolygon) {
        // The fill follows the pen in these kinds.
        auto* fill = reinterpret_cast<uint8_t*>(&shape) + sizeof(ChartShapeObject);
        std::memcpy(fill, area.documentSettings + kDefaultFillOffset, kFillBytesSize);
    }
    return 0;
}

// The arc becomes the whole oval inscribed in the rectangle.
void SetOvalOf(ChartArcObject& arc, const DocRect& rect)
{
    arc.header.bounds = rect;
    // Top is the larger coordinate, so both radii come out positive. Halving drops an odd unit: a
    // side of 5 units gives a radius of 2 and a centre 2 units from the low edge, while the bounds
    // keep the full 5.
    arc.verticalRadius = (rect.top - rect.bottom) / 2;
    arc.horizontalRadius = (rect.right - rect.left) / 2;
    arc.centreY = rect.bottom + arc.verticalRadius;
    arc.centreX = rect.left + arc.horizontalRadius;
    arc.startAngle = 0;
    arc.arcAngle = kFullCircle;
}

} // namespace

// Makes a shape from document coordinates but does not put it on the page: it has no new id and is
// not selected until the caller passes it to AddCreatedObject. On an error the out handle stays
// null and there is nothing to free.
int16_t NewToolShape(ChartArea& area, uint8_t kind, const DocRect& rect, int32_t rounding, const DocPoint* ends,
    Handle* out)
{
    *out = nullptr;
    Handle object = nullptr;
    const int16_t err = NewShape(area, kind, &object);
    if (err != 0)
        return err;
    // A line is defined by its two ends, whose order gives its direction; the rectangle is not
    // used and the bounds are worked out from the ends.
    if (kind == kObjectLine && ends != nullptr) {
        auto& line = *reinterpret_cast<ChartLineObject*>(*object);
        line.start = ends[0];
        line.end = ends[1];
        line.created = 1;   // the arrow style of new lines
        line.arrowheads = 0;
        RecomputeBounds(area, object);
    } else if (kind == kObjectArc) {
        SetOvalOf(*reinterpret_cast<ChartArcObject*>(*object), rect);
    } else {
        auto& shape = *reinterpret_cast<ChartRectangleObject*>(*object);
        shape.header.bounds = rect;
        shape.cornerRounding = rounding;
    }
    *out = object;
    return 0;
}

// Builds a polygon from ready document points, again without adding it to the page. Unlike
// CmdNewPolygonObject it does not look for a repeated first point: the caller says with the flag
// whether the outline is closed, and the points are taken as they are.
int16_t NewToolPolygon(ChartArea& area, const DocPoint* points, int32_t count, bool closed, Handle* out)
{
    *out = nullptr;
    if (count < 3)
        return kChartErrBadPolygon;
    Handle object = nullptr;
    int16_t err = NewShape(area, kObjectPolygon, &object);
    if (err != 0)
        return err;
    Handle list = nullptr;
    err = NewPointList(0, &list);
    for (int32_t i = 0; err == 0 && i < count; ++i)
        err = AppendPoint(points[i], list);
    // Until the list is attached to the polygon the two are separate blocks, so a failure halfway
    // has to free both.
    if (err != 0) {
        ChartDisposeHandle(list);
        DisposeObject(area, &object);
        return err;
    }
    // The object's pointer is taken after the point list is finished, because growing the list
    // allocates memory and may move the object's block.
    auto& polygon = *reinterpret_cast<ChartPolygonObject*>(*object);
    polygon.points = list;
    if (closed)
        polygon.header.flags = uint16_t(polygon.header.flags | kObjectClosedPolygon);
    RecomputeBounds(area, object);
    *out = object;
    return 0;
}

namespace {

// Arguments 1 to 4 are left, top, right and bottom in points. The minimum side differs by command:
// 0 for lines and texts, one full point for rectangles and ovals.
int16_t RectArguments(ChartArea& area, void** args, int32_t minimum, DocRect* rect)
{
    return PointsToDocRect(area, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), minimum, rect)
        ? int16_t(0)
        : kChartErrBadRect;
}

// The unpacked form of the 14 stored fill bytes, with the colour already turned into the order the
// language uses.
struct FillBytes {
    uint8_t kind;
    int32_t color;
    int16_t shade;
    uint8_t pattern[8];
};

FillBytes ReadFillBytes(const uint8_t* bytes)
{
    // Shade and pattern are both read from the same place whatever the kind is, so a user of the
    // result must look at the kind first; the other member then holds bytes that mean nothing for
    // it.
    FillBytes fill = { bytes[kFillKindByte], 0, 0, {} };
    uint32_t stored = 0;
    std::memcpy(&stored, bytes + kFillColorOffset, sizeof stored);
    // The stored colour has its bytes in another order than the language's value. Reading swaps it
    // here and ApplyFill swaps it again on writing, so the two must stay in step.
    fill.color = int32_t(SwappedColor(stored));
    std::memcpy(&fill.shade, bytes + kFillShadeOffset, sizeof fill.shade);
    std::memcpy(fill.pattern, bytes + kFillShadeOffset, sizeof fill.pattern);
    return fill;
}

// A pattern choice (of the area's pen or fill patterns) and a colour
// applied to fill bytes; true when they changed.
bool ApplyFill(uint8_t* bytes, int16_t choice, int32_t color, const ChartArea* area, bool pen)
{
    // The old bytes are kept so that the answer depends on the outcome: setting the pattern and
    // colour a fill already has reports no change, and the callers then neither redraw nor mark
    // the document.
    uint8_t before[kFillBytesSize];
    std::memcpy(before, bytes, sizeof before);
    ChartFill fill;
    // A result of 0 means the choice asks for no pattern change; kind, shade and rows then stay as
    // they are and the colour alone may change.
    const uint16_t changes = FillOfPatternChoice(choice, &fill, area, pen);
    if (changes != 0) {
        // A pattern's rows take the shade's place and the bytes after it;
        // a shade that replaces a pattern leaves none of its rows.
        if (bytes[kFillKindByte] == kFillPattern)
            std::memset(bytes + kFillShadeOffset, 0, sizeof fill.pattern);
        bytes[kFillKindByte] = fill.kind;
        if (fill.kind == kFillPattern)
            std::memcpy(bytes + kFillShadeOffset, fill.pattern, sizeof fill.pattern);
        else
            std::memcpy(bytes + kFillShadeOffset, &fill.shade, sizeof fill.shade);
    }
    // A negative colour stands for "leave the colour", so 0 is a real colour and is stored.
    if (color >= 0) {
        const uint32_t stored = SwappedColor(uint32_t(color));
        std::memcpy(bytes + kFillColorOffset, &stored, sizeof stored);
    }
    return std::memcmp(before, bytes, sizeof before) != 0;
}

// The reverse of ApplyFill's pattern part: the stored bytes are unpacked into a fill, and that
// fill is looked up among the area's pen or fill patterns to get the language's number.
int16_t PatternChoiceOfBytes(const uint8_t* bytes, const ChartArea* area, bool pen)
{
    ChartFill fill;
    const FillBytes read = ReadFillBytes(bytes);
    fill.kind = read.kind;
    fill.shade = read.shade;
    std::memcpy(fill.pattern, read.pattern, sizeof fill.pattern);
    return PatternChoiceOf(fill, area, pen);
}

// Common values: answers 0 when one attribute is common to all objects
// that have it, 36 when the values differ, 52 when none has it.
template <typename Value>
struct Common {
    bool any = false;
    bool differs = false;
    // Holds the first value added and is not updated later: after 3, 3, 5 it is still 3 and
    // differs is true. It can be used as the common value only while any is true and differs is
    // false.
    Value value{};
    void Add(const Value& v)
    {
        if (!any)
            value = v;
        else if (!(v == value))
            differs = true;
        any = true;
    }
};

// One common attribute is enough for 0, even when others differ: objects with equal widths but
// different colours give 0, and the colour's answer cell then shows no answer. If the colours and
// widths both differ and nothing else is shared, the result is 36.
int16_t CommonResult(std::initializer_list<std::pair<bool, bool>> attributes)
{
    bool anyCommon = false;
    bool anyDiffers = false;
    for (const auto& [any, differs] : attributes) {
        anyCommon = anyCommon || (any && !differs);
        anyDiffers = anyDiffers || (any && differs);
    }
    return anyCommon ? int16_t(0) : anyDiffers ? kChartErrNoCommonValue : kChartErrNoAttributes;
}

bool OnlyCommon(const bool any, const bool differs)
{
    return any && !differs;
}

// The reference in argument 1 becomes a list of objects. For the defaults (-2) the list stays
// empty and the flag is set, so a caller has to treat the settings bytes on its own; its loop over
// the objects then has nothing to do.
int16_t ReferenceObjects(ChartArea& area, void** args, std::vector<Handle>* objects, bool* defaults)
{
    const int32_t reference = ArgLong(args, 1);
    *defaults = reference == kDefaultsReference;
    return *defaults ? int16_t(0) : ReferencedObjects(area, reference, objects);
}

} // namespace

// Turns two opposite corners in points into a document rectangle with top at or above bottom and
// left at or before right, whichever way round the corners came. With an origin of 0, the corners
// (10, 20) and (5, 40) give top -20480, left 5120, bottom -40960, right 10240. The out rectangle
// is left alone when the answer is false.
bool PointsToDocRect(const ChartArea& area, double left, double top, double right, double bottom, int32_t minimum,
    DocRect* out)
{
    // Infinities and NaN are refused before the conversion, which cannot turn a NaN into a whole
    // number.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return false;
    const int32_t l = DocX(area, left);
    const int32_t r = DocX(area, right);
    const int32_t t = DocY(area, top);
    const int32_t b = DocY(area, bottom);
    // Two coordinates may lie up to about 4e9 apart, more than 32 bits hold, so the sides are
    // measured in 64 bits.
    const int64_t width = std::llabs(int64_t(r) - l);
    const int64_t height = std::llabs(int64_t(t) - b);
    if (width > kDocSideMax || height > kDocSideMax || width < minimum || height < minimum)
        return false;
    *out = { std::max(t, b), std::min(l, r), std::min(t, b), std::max(l, r) };
    return true;
}

int16_t CmdNewLineObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    DocRect rect = {};
    // The rectangle serves as a check of the coordinates alone. Its minimum is 0 because a level
    // or upright line has one side of no length.
    int16_t err = RectArguments(*area, args, 0, &rect);
    Handle object = nullptr;
    if (err == 0)
        err = NewShape(*area, kObjectLine, &object);
    if (err != 0)
        return err;
    auto& line = *reinterpret_cast<ChartLineObject*>(*object);
    // The ends are read from the arguments again, since the rectangle has its corners sorted and
    // no longer tells where the line starts. A point lists its vertical coordinate first.
    line.start = { DocY(*area, ArgReal(args, 2)), DocX(*area, ArgReal(args, 1)) };
    line.end = { DocY(*area, ArgReal(args, 4)), DocX(*area, ArgReal(args, 3)) };
    line.created = 1;   // the arrow style of new lines: their heads are drawn
    const int16_t arrows = ArgShort(args, 5);
    // Another arrow number is not an error: the line keeps the arrowheads it was made with.
    if (arrows >= 0 && arrows <= 3)
        line.arrowheads = uint8_t(arrows);
    // The bounds follow from the two ends, so this comes after both are set and before the page is
    // drawn.
    RecomputeBounds(*area, object);
    return AddCreatedObject(*area, object, result);
}

int16_t CmdNewRectObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    DocRect rect = {};
    int16_t err = RectArguments(*area, args, int32_t(kUnitsPerPoint), &rect);
    const double radius = ArgReal(args, 5);
    // Written as a negated range so that a NaN radius, for which both comparisons are false, is
    // refused along with negative ones and those above 100 points.
    if (err == 0 && !(radius >= 0 && radius <= kLargestRadius))
        err = kChartErrBadRadius;
    Handle object = nullptr;
    if (err == 0)
        err = NewShape(*area, kObjectRectangle, &object);
    if (err != 0)
        return err;
    auto& shape = *reinterpret_cast<ChartRectangleObject*>(*object);
    shape.header.bounds = rect;
    shape.cornerRounding = ToUnits(radius);
    return AddCreatedObject(*area, object, result);
}

int16_t CmdNewOvalObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    DocRect rect = {};
    int16_t err = RectArguments(*area, args, int32_t(kUnitsPerPoint), &rect);
    Handle object = nullptr;
    // An oval is stored as an arc of 360 degrees; there is no object kind of its own for it here.
    if (err == 0)
        err = NewShape(*area, kObjectArc, &object);
    if (err != 0)
        return err;
    SetOvalOf(*reinterpret_cast<ChartArcObject*>(*object), rect);
    return AddCreatedObject(*area, object, result);
}

int16_t CmdNewPolygonObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    // The coordinates come as two language arrays, and a missing argument leaves a null cell. The
    // type test below turns that into an undefined type, so it ends in the array type error.
    const auto* xs = args != nullptr ? static_cast<const ValueCell*>(args[1]) : nullptr;
    const auto* ys = args != nullptr ? static_cast<const ValueCell*>(args[2]) : nullptr;
    const auto numeric = [](const ValueCell* cell) {
        const uint8_t type = cell != nullptr ? CellType(cell) : kCellUndefined;
        return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
    };
    if (!numeric(xs) || !numeric(ys))
        return kChartErrArrayType;
    // Language arrays count from 1, so the index of the last element is also the number of points.
    // Element 0 is not read.
    int32_t count = CellLong(xs, kCellArrayLastOffset);
    if (count != CellLong(ys, kCellArrayLastOffset) || count < 3 || count > kMostPolygonPoints)
        return kChartErrBadPolygon;
    // Whole points: a real coordinate loses its fraction.
    const auto element = [](const ValueCell* cell, int32_t i) { return std::trunc(NumberArrayElement(cell, i)); };
    std::vector<DocPoint> points;
    for (int32_t i = 1; i <= count; ++i)
        points.push_back({ DocY(*area, element(ys, i)), DocX(*area, element(xs, i)) });
    bool closed = false;
    // A last point equal to the first closes the outline; it is dropped and a flag keeps the fact.
    // The comparison comes after the fractions are cut, so ends at 10.2 and 10.9 count as the same
    // place. A triangle given as four points is kept as three, while three points with a repeated
    // end leave two and are refused.
    if (points.front().x == points.back().x && points.front().y == points.back().y) {
        points.pop_back();
        closed = true;
        if (points.size() < 3)
            return kChartErrBadPolygon;
    }
    // Top starts from the first point and grows, because up is the larger coordinate; bottom
    // shrinks.
    int32_t top = points.front().y, bottom = top, left = points.front().x, right = left;
    for (const DocPoint& p : points) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }
    // One side may be flat as long as the other reaches a full point: 50 points wide and 0 high is
    // accepted, half a point both ways is not. This is checked before any object is made, so
    // nothing has to be freed.
    if (!SideValid(right - left, 0) || !SideValid(top - bottom, 0)
        || (right - left < int32_t(kUnitsPerPoint) && top - bottom < int32_t(kUnitsPerPoint)))
        return kChartErrBadRect;
    Handle object = nullptr;
    int16_t err = NewShape(*area, kObjectPolygon, &object);
    if (err != 0)
        return err;
    Handle list = nullptr;
    err = NewPointList(0, &list);
    for (size_t i = 0; err == 0 && i < points.size(); ++i)
        err = AppendPoint(points[i], list);
    // As in NewToolPolygon, list and object are still separate blocks here and both have to go.
    if (err != 0) {
        ChartDisposeHandle(list);
        DisposeObject(*area, &object);
        return err;
    }
    auto& polygon = *reinterpret_cast<ChartPolygonObject*>(*object);
    polygon.points = list;
    if (closed)
        polygon.header.flags = uint16_t(polygon.header.flags | kObjectClosedPolygon);
    RecomputeBounds(*area, object);
    return AddCreatedObject(*area, object, result);
}

int16_t CmdGetPen(ChartArea* area, int32_t*, void** args)
{
    // The answers are set to "no answer" before anything can fail, so an error or an attribute
    // that differs between the objects leaves a defined value in the caller's variables.
    PutShort(args, 2, kNoAnswer16);
    PutLong(args, 3, kNoAnswer32);
    PutReal(args, 4, kNoAnswerReal);
    std::vector<Handle> objects;
    bool defaults = false;
    const int16_t err = ReferenceObjects(*area, args, &objects, &defaults);
    if (err != 0)
        return err;
    Common<int16_t> choice;
    Common<int32_t> color;
    Common<int16_t> width;
    // One pen adds to three separate tallies, so the pattern can be common while the width is not.
    // The width is the 2 bytes behind the 14 fill bytes.
    const auto add = [&](const uint8_t* pen) {
        choice.Add(PatternChoiceOfBytes(pen, area, true));
        color.Add(ReadFillBytes(pen).color);
        int16_t w = 0;
        std::memcpy(&w, pen + kFillBytesSize, sizeof w);
        width.Add(w);
    };
    // For the defaults this single pen is the whole set, so each attribute is common and the
    // result is 0.
    if (defaults)
        add(area->documentSettings + kDefaultPenOffset);
    // Objects without a pen are passed over; if none of those named has one, the tallies stay
    // empty and the result is 52.
    for (Handle object : objects)
        if (const uint8_t* pen = ObjectPenBytes(object))
            add(pen);
    if (OnlyCommon(choice.any, choice.differs))
        PutShort(args, 2, choice.value);
    if (OnlyCommon(color.any, color.differs))
        PutLong(args, 3, color.value);
    // Stored units go back to points: 1536 becomes 1.5.
    if (OnlyCommon(width.any, width.differs))
        PutReal(args, 4, width.value / kUnitsPerPoint);
    return CommonResult({ { choice.any, choice.differs }, { color.any, color.differs }, { width.any, width.differs } });
}

int16_t CmdSetPen(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    bool defaults = false;
    int16_t choice = ArgShort(args, 2);
    // Numbers beyond 36 are handled exactly as -1 is.
    if (choice > 36)
        choice = -1;
    const int32_t color = ArgLong(args, 3);
    const double width = ArgReal(args, 4);
    // A width outside 0 to 16 points, or a NaN, counts as not given and is no error; a pattern or
    // colour given with it is still applied.
    const bool widthGiven = width >= 0 && width <= kWidestPen;
    ChartFill probe;
    // The probe fill is thrown away: the call is made to learn whether the choice would change
    // anything. A command that asks for nothing is refused here, before the reference is looked
    // at.
    if (FillOfPatternChoice(choice, &probe, area, true) == 0 && color < 0 && !widthGiven)
        return kChartErrNothingToChange;
    const int16_t err = ReferenceObjects(*area, args, &objects, &defaults);
    if (err != 0)
        return err;
    const auto apply = [&](uint8_t* pen) {
        // The fill part is applied on its own line, so that it takes place whatever the width
        // comparison gives.
        bool changed = ApplyFill(pen, choice, color, area, true);
        if (widthGiven) {
            // The width is rounded, not cut as coordinates are. The 16-point limit gives 16384
            // units, which still fits in 16 bits.
            const int16_t w = int16_t(std::lround(width * kUnitsPerPoint));
            changed = changed || std::memcmp(pen + kFillBytesSize, &w, sizeof w) != 0;
            std::memcpy(pen + kFillBytesSize, &w, sizeof w);
        }
        return changed;
    };
    // Changing the defaults touches no object: there is no undo step, and the document is not
    // marked as changed.
    if (defaults) {
        (void)apply(area->documentSettings + kDefaultPenOffset);   // a default is not drawn
        return 0;
    }
    // The old pens are kept before the first one is written. If that fails the command stops with
    // no object altered.
    const OSErr saved = SaveAttributesOfObjects(*area, kAttributeWholePen, &GetObjectPen, objects.data(),
        int32_t(objects.size()));
    if (saved != 0)
        return saved;
    bool changed = false;
    // Only objects whose bytes really changed are flagged, and the page is redrawn once after the
    // loop, not per object.
    for (Handle object : objects)
        if (uint8_t* pen = ObjectPenBytes(object); pen != nullptr && apply(pen)) {
            ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
            changed = true;
        }
    if (changed) {
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

// Works as CmdGetPen does but reads the fill bytes and has no width: argument 2 receives the
// pattern number and argument 3 the colour.
int16_t CmdGetFill(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 2, kNoAnswer16);
    PutLong(args, 3, kNoAnswer32);
    std::vector<Handle> objects;
    bool defaults = false;
    const int16_t err = ReferenceObjects(*area, args, &objects, &defaults);
    if (err != 0)
        return err;
    Common<int16_t> choice;
    Common<int32_t> color;
    const auto add = [&](const uint8_t* fill) {
        choice.Add(PatternChoiceOfBytes(fill, area, false));
        color.Add(ReadFillBytes(fill).color);
    };
    if (defaults)
        add(area->documentSettings + kDefaultFillOffset);
    // Objects without a fill, such as lines, are passed over and do not count as differing.
    for (Handle object : objects)
        if (const uint8_t* fill = ObjectFillBytes(object))
            add(fill);
    if (OnlyCommon(choice.any, choice.differs))
        PutShort(args, 2, choice.value);
    if (OnlyCommon(color.any, color.differs))
        PutLong(args, 3, color.value);
    return CommonResult({ { choice.any, choice.differs }, { color.any, color.differs } });
}

// The counterpart of CmdSetPen for fills, with the same order of steps: check that something is
// asked for, find the objects, keep the old fills, write, then redraw once.
int16_t CmdSetFill(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    bool defaults = false;
    int16_t choice = ArgShort(args, 2);
    if (choice > 36)
        choice = -1;
    const int32_t color = ArgLong(args, 3);
    ChartFill probe;
    if (FillOfPatternChoice(choice, &probe, area, false) == 0 && color < 0)
        return kChartErrNothingToChange;
    const int16_t err = ReferenceObjects(*area, args, &objects, &defaults);
    if (err != 0)
        return err;
    if (defaults) {
        (void)ApplyFill(area->documentSettings + kDefaultFillOffset, choice, color, area, false);   // a default is not drawn
        return 0;
    }
    // Undo is filled before the loop, as the loop overwrites the bytes in place.
    const OSErr saved = SaveAttributesOfObjects(*area, kAttributeFill, &GetObjectFill, objects.data(),
        int32_t(objects.size()));
    if (saved != 0)
        return saved;
    bool changed = false;
    for (Handle object : objects)
        if (uint8_t* fill = ObjectFillBytes(object); fill != nullptr && ApplyFill(fill, choice, color, area, false)) {
            ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
            changed = true;
        }
    if (changed) {
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

namespace {

constexpr int32_t kPictureTrailer = 6;
// Less the 6-byte trailer this leaves 11 bytes, enough for the 10 that reading the frame takes: 2
// bytes before it and 8 for the rectangle.
constexpr int32_t kSmallestPicture = 17;
constexpr int16_t kChartErrShortPicture = 8;

// Element i of an array argument as a real; the array's type must be one
// of the allowed ones.
struct ArrayColumn {
    const ValueCell* cell = nullptr;
    uint8_t type = kCellUndefined;
    int32_t count = 0;
};

// A missing argument gives an undefined type and a count of 0, so the callers' type test refuses
// it before any element is read.
ArrayColumn ColumnOf(void** args, int index)
{
    ArrayColumn column;
    column.cell = args != nullptr ? static_cast<const ValueCell*>(args[index]) : nullptr;
    if (column.cell != nullptr) {
        column.type = CellType(column.cell);
        column.count = CellLong(column.cell, kCellArrayLastOffset);
    }
    return column;
}

double ColumnValue(const ArrayColumn& column, int32_t i)
{
    return NumberArrayElement(column.cell, i);
}

bool TypeIn(uint8_t type, std::initializer_list<uint8_t> allowed)
{
    return std::find(allowed.begin(), allowed.end(), type) != allowed.end();
}

// Runs the pen (with widths) or fill command once per element of the arrays.
int16_t ForEachElement(ChartArea* area, void** args, bool pens)
{
    // The same argument layout as the single commands, with an array in each place: ids, pattern
    // choices, colours and, for pens, widths.
    const ArrayColumn ids = ColumnOf(args, 1);
    const ArrayColumn choices = ColumnOf(args, 2);
    const ArrayColumn colors = ColumnOf(args, 3);
    const ArrayColumn widths = pens ? ColumnOf(args, 4) : ArrayColumn();
    // Real and longint arrays will do for each column. Integer arrays are accepted for choices and
    // widths but not for ids and colours.
    const bool typed = TypeIn(ids.type, { kCellRealArray, kCellLongintArray })
        && TypeIn(choices.type, { kCellRealArray, kCellIntegerArray, kCellLongintArray })
        && TypeIn(colors.type, { kCellRealArray, kCellLongintArray })
        && (!pens || TypeIn(widths.type, { kCellRealArray, kCellIntegerArray, kCellLongintArray }));
    if (!typed)
        return kChartErrArrayType;
    // Empty arrays are tested before unequal lengths, so an empty array beside a full one gives
    // the missing block error and not the array type error.
    if (ids.count <= 0 || choices.count <= 0 || colors.count <= 0 || (pens && widths.count <= 0))
        return kChartErrMissingBlock;
    if (choices.count != ids.count || colors.count != ids.count || (pens && widths.count != ids.count))
        return kChartErrArrayType;
    int16_t err = 0;
    for (int32_t i = 1; i <= ids.count; ++i) {
        // Elements arrive as reals and are held inside the range of their target before the cast:
        // a choice of 40000 becomes 32767, which the command then handles as -1.
        int32_t id = int32_t(std::clamp(ColumnValue(ids, i), -2e9, 2e9));
        int16_t choice = int16_t(std::clamp(ColumnValue(choices, i), -32768.0, 32767.0));
        int32_t color = int32_t(std::clamp(ColumnValue(colors, i), -2e9, 2e9));
        double width = pens ? ColumnValue(widths, i) : 0.0;
        int32_t reference = 0;
        // This stands in for the argument array of the single command, so each variable must have
        // exactly the type that command reads at that place. Entry 0 is a filler the commands do
        // not read, and the fill command does not look at the width.
        void* one[] = { &reference, &id, &choice, &color, &width };
        // Each element runs the whole command, with its own undo step and its own redraw.
        err = pens ? CmdSetPen(area, nullptr, one) : CmdSetFill(area, nullptr, one);
    }
    return err;
}

} // namespace

int16_t CmdSetPenArrays(ChartArea* area, int32_t*, void** args)
{
    return ForEachElement(area, args, true);
}

int16_t CmdSetFillArrays(ChartArea* area, int32_t*, void** args)
{
    return ForEachElement(area, args, false);
}

// A language picture (its bytes and a 6-byte trailer) as a picture object
// of the picture frame's size with its top left corner at the point.
int16_t CmdNewPictureObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    const Handle* given = args != nullptr ? static_cast<const Handle*>(args[1]) : nullptr;
    // The size test comes before any byte is read, so the frame copy below stays inside the block.
    if (given == nullptr || *given == nullptr || TbGetHandleSize(*given) < kSmallestPicture)
        return kChartErrShortPicture;
    Rect frame = {};
    // The frame's four coordinates start 2 bytes into the picture. They are copied out because the
    // block is plain bytes.
    std::memcpy(&frame, **given + 2, sizeof frame);
    const double left = ArgReal(args, 2);
    const double top = ArgReal(args, 3);
    DocRect rect = {};
    // The frame gives the size alone, its own origin is ignored: a frame from 20 to 120 placed at
    // left 10 runs from 10 to 110 points.
    if (!PointsToDocRect(*area, left, top, left + (frame.right - frame.left), top + (frame.bottom - frame.top), 0,
            &rect))
        return kChartErrBadRect;
    // The object gets its own copy without the trailer, and the caller's handle stays as it was.
    const int32_t size = TbGetHandleSize(*given) - kPictureTrailer;
    Handle picture = ChartNewHandle(size);
    // Should the memory manager report no error although there is no block, the memory full code
    // is returned, so a null picture cannot pass for success.
    if (picture == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*picture, **given, size_t(size));
    Handle object = nullptr;
    const OSErr err = NewPictureObject(*area, picture, rect, &object);   // frees the picture on failure
    if (err != 0)
        return err;
    return AddCreatedObject(*area, object, result);
}

int16_t CmdMoveObject(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    const double left = ArgReal(args, 2);
    const double top = ArgReal(args, 3);
    if (!std::isfinite(left) || !std::isfinite(top))
        return kChartErrOutsideBounds;
    // The point is where the top left corner of each object goes. Several objects are not moved as
    // a block: each gets its own distance, so they end with their corners on the same spot.
    const int32_t x = DocX(*area, left);
    const int32_t y = DocY(*area, top);
    // The positions are kept before the first object moves.
    const OSErr saved = SaveAttributesOfObjects(*area, kAttributePosition, &GetObjectPosition, objects.data(),
        int32_t(objects.size()));
    if (saved != 0)
        return saved;
    bool moved = false;
    for (Handle object : objects) {
        DocRect bounds = {};
        if (!GetObjectBounds(*area, object, &bounds))
            continue;
        // The distance is taken in 64 bits, since the difference of two 32-bit coordinates may not
        // fit in 32.
        const int64_t dx = int64_t(x) - bounds.left;
        const int64_t dy = int64_t(y) - bounds.top;
        if (dx == 0 && dy == 0)
            continue;
        if (std::llabs(int64_t(bounds.right) + dx) > INT32_MAX / 2 || std::llabs(int64_t(bounds.bottom) + dy) > INT32_MAX / 2)
            return kChartErrOutsideBounds;
        OffsetObject(*area, int32_t(dx), int32_t(dy), object);
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
        moved = true;
    }
    // When each object found is already at the point this is an answer of its own, and the
    // document is neither marked nor redrawn. CmdAlignObjects gives 0 in the same case.
    if (!moved)
        return kChartErrAlreadyThere;
    area->documentDirty = 1;
    area->saveToFieldPending = 1;
    DrawAreaPage(*area);
    return 0;
}

int16_t CmdAlignObjects(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    const int16_t horizontal = ArgShort(args, 2);
    const int16_t vertical = ArgShort(args, 3);
    // The first pass builds the rectangle around all the objects and the second moves them against
    // it. The passes cannot be joined: the rectangle has to be complete, and taken from the old
    // places, before the first object moves.
    DocRect all = {};
    bool any = false;
    for (Handle object : objects) {
        DocRect bounds = {};
        if (!GetObjectBounds(*area, object, &bounds))
            continue;
        if (!any) {
            all = bounds;
        } else {
            // Upward is larger, so the common top is the greatest top and the common bottom the
            // least bottom.
            all = { std::max(all.top, bounds.top), std::min(all.left, bounds.left), std::min(all.bottom, bounds.bottom),
                std::max(all.right, bounds.right) };
        }
        any = true;
    }
    const OSErr saved = SaveAttributesOfObjects(*area, kAttributePosition, &GetObjectPosition, objects.data(),
        int32_t(objects.size()));
    if (saved != 0)
        return saved;
    bool moved = false;
    for (Handle object : objects) {
        DocRect bounds = {};
        if (!GetObjectBounds(*area, object, &bounds))
            continue;
        int32_t dx = 0;
        int32_t dy = 0;
        // 1 is left, 2 the centre and 3 right; another number leaves the horizontal place alone.
        switch (horizontal) {
        case 1: dx = all.left - bounds.left; break;
        // Both centres are summed in 64 bits. With a common span of 0 to 1000 and an object from
        // 100 to 300, the centres are 500 and 200 and the object moves by 300.
        case 2: dx = int32_t((int64_t(all.left) + all.right) / 2 - (int64_t(bounds.left) + bounds.right) / 2); break;
        case 3: dx = all.right - bounds.right; break;
        default: break;
        }
        // 1 is the top, 2 the middle and 3 the bottom, independent of the horizontal choice, so
        // one call can align in both directions.
        switch (vertical) {
        case 1: dy = all.top - bounds.top; break;
        case 2: dy = int32_t((int64_t(all.top) + all.bottom) / 2 - (int64_t(bounds.top) + bounds.bottom) / 2); break;
        case 3: dy = all.bottom - bounds.bottom; break;
        default: break;
        }
        if (dx == 0 && dy == 0)
            continue;
        OffsetObject(*area, dx, dy, object);
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
        moved = true;
    }
    if (moved) {
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

} // namespace plotwell

namespace plotwell {

namespace {

constexpr int32_t kEditedText = -3;
constexpr int16_t kChartErrNoTextEdited = 46;
constexpr int16_t kChartErrEmptyText = 38;
constexpr int16_t kChartErrTextTooLong = 2;
constexpr int16_t kChartErrBadRange = 58;
constexpr int16_t kChartErrBadTable = 6;
constexpr int16_t kChartErrBadField = 7;
constexpr int16_t kChartErrPictureField = 54;
constexpr int32_t kDefaultTextSide = 0x36000;   // 216 points
constexpr int16_t kPictureFieldType = 3;
constexpr int16_t kBlobFieldType = 30;

// How the language passes a text: a block and the number of its bytes in use. The length is
// checked against the block's size before it is used.
struct TextArgument {
    Handle handle;
    int32_t length;
};

// The text objects of a list, descending into groups.
void CollectTextObjects(Handle object, std::vector<Handle>* out)
{
    // Text objects are collected wherever they sit, so a command on a group reaches the texts
    // inside it at any depth. Objects that are neither text nor group are left out without an
    // error.
    if (ObjectOf(object)->kind == kObjectText) {
        out->push_back(object);
        return;
    }
    if (ObjectOf(object)->kind != kObjectGroup)
        return;
    Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
    for (int16_t i = 1; i <= HandleListCount(members); ++i)
        if (Handle member = HandleListAt(members, i))
            CollectTextObjects(member, out);
}

// The objects of a text command's reference: -3 the edited text (46 when
// none), -2 none (the defaults), others as for every object command.
int16_t TextReferenceObjects(ChartArea& area, int32_t reference, std::vector<Handle>* texts, bool* defaults)
{
    *defaults = reference == kDefaultsReference;
    if (*defaults)
        return 0;
    // The edited text is taken from the area and not searched for on the page.
    if (reference == kEditedText) {
        if (EditedTextObject(area) == nullptr)
            return kChartErrNoTextEdited;
        texts->push_back(area.objectInEdit);
        return 0;
    }
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(area, reference, &objects);
    // Objects without any text in them leave the list empty and still answer without an error.
    // CmdGetTextAttributes turns that into 52, and CmdSetTextAttributes then does nothing.
    for (Handle object : objects)
        CollectTextObjects(object, texts);
    return err;
}

// Justification: the language's 0, 1 and 2 are stored as 0, 1 and -1.
int16_t LanguageJustification(int8_t stored)
{
    // The reverse mapping is in CmdSetTextAttributes, where 2 is stored as -1; the two must stay
    // in step. Another stored value is shown as no answer.
    switch (stored) {
    case 0: return 0;
    case 1: return 1;
    case -1: return 2;
    default: return kNoAnswer16;
    }
}

// The text object a text-editing command names: -3 the edited one (46),
// else the text object of that id (12, 13 when it is not a text).
int16_t EditableText(ChartArea& area, int32_t reference, Handle* object)
{
    *object = nullptr;
    if (reference == kEditedText) {
        if (EditedTextObject(area) == nullptr)
            return kChartErrNoTextEdited;
        *object = area.objectInEdit;
        return 0;
    }
    // A command that edits text needs one single object, so the references that can name several,
    // or the defaults, are refused here.
    if (reference <= 0)
        return kChartErrBadReference;
    Handle found = FindObjectById(area, reference);
    if (found == nullptr)
        return kChartErrNoSuchObject;
    if (ObjectOf(found)->kind != kObjectText)
        return kChartErrNotAChart;
    *object = found;
    return 0;
}

// Equal ends are valid and mean an insertion point. The length of the text is not looked at.
bool RangeValid(int32_t start, int32_t end)
{
    return start >= 0 && end >= 0 && end >= start;
}

// The object opened for editing alone in the selection.
void OpenForEditing(ChartArea& area, Handle object)
{
    // If the object is already being edited the selection of the page is left as it is.
    if (area.objectInEdit == object)
        return;
    // The object being edited is also the selected one, so the rest of the page's list is
    // deselected first.
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& other = *ObjectOf(HandleListAt(area.objects, i));
        other.flags = uint16_t(other.flags & ~kObjectSelected);
    }
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectSelected);
    area.objectInEdit = object;
}

// A reference record replaces the range of the text (the record is the
// object's afterwards).
int16_t InsertReference(ChartArea& area, Handle object, int32_t start, int32_t end, Handle run,
    const unsigned char* format)
{
    // The record belongs to this function from the call on, so a format that cannot be set frees
    // it here and the caller must not. Its handle is passed by address because setting the format
    // may change it.
    OSErr err = SetReferenceFormat(&run, format);
    if (err != 0) {
        ChartDisposeHandle(run);
        return err;
    }
    // The text put into the object is made from the record once that carries its format.
    const std::string shown = ReferenceDisplayText(area, run);
    if (!ReplaceTextRange(area, object, start, end, shown, run))
        return kChartErrTextTooLong;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    DrawAreaPage(area);
    return 0;
}

// Whether every member of the group (inside nested groups too) is turned
// by the angle; a group without members shares none.
bool MembersShareRotation(Handle group, int16_t angle)
{
    // ResizeObjectBounds asks this before it stretches a group: a member with another turn than
    // the group's would not keep its shape if the two directions were scaled differently.
    Handle members = reinterpret_cast<ChartGroupObject*>(*group)->members;
    if (members == nullptr || HandleListCount(members) == 0)
        return false;
    for (int16_t i = 1; i <= HandleListCount(members); ++i) {
        Handle member = HandleListAt(members, i);
        if (member == nullptr || ObjectOf(member)->angle != angle)
            return false;
        if (ObjectOf(member)->kind == kObjectGroup && !MembersShareRotation(member, angle))
            return false;
    }
    return true;
}

// The place an anchor keeps of a span: 1 its low end (the left or the
// top), 2 its centre, 3 its high end.
int32_t AnchorOf(int16_t anchor, int32_t first, int32_t last)
{
    // For 100 and 300 the anchors 1, 2 and 3 give 100, 200 and 300. Vertically the caller passes
    // the top first, so 1 keeps the larger coordinate. Any other anchor gives the first value.
    return anchor == 2 ? int32_t((int64_t(first) + last) / 2) : anchor == 3 ? last : first;
}

// The object's size becomes width by height (units), absolute or added
// to the present size; each anchor keeps an edge or the centre of its
// direction (1 the left or top edge, 2 the centre, 3 the right or bottom
// edge, 0 no resizing that way); a negative absolute size leaves that
// direction, and so does a present size of 0. A group whose members are
// not all turned as it is keeps its proportions: with a horizontal anchor
// the height follows the width, else only the height changes. False when
// nothing changed.
bool ResizeObjectBounds(ChartArea& area, Handle object, bool absolute, int16_t horizontalAnchor,
    int16_t verticalAnchor, int32_t width, int32_t height)
{
    // The object's own frame: a turned object keeps its turn about it.
    if (object == nullptr)
        return false;
    // Taken as a copy, since scaling rewrites the object's own bounds while the old sides and
    // edges are still needed.
    const DocRect bounds = ObjectOf(object)->bounds;
    const int32_t oldWidth = bounds.right - bounds.left;
    const int32_t oldHeight = bounds.top - bounds.bottom;
    // Gives the new side in units, or -1 for a direction to leave alone. A side of 0 is left alone
    // too, because no ratio can be formed from it.
    const auto span = [&](int16_t anchor, int32_t now, int32_t given) {
        if (anchor < 1 || anchor > 3 || now <= 0 || (absolute && given < 0))
            return int32_t(-1);
        // A size added may be negative: 5120 units with -10240 added would fall below zero, is
        // held at 0 and then raised to the smallest side allowed.
        const int64_t wanted = std::max<int64_t>(absolute ? int64_t(given) : int64_t(now) + given, 0);
        return int32_t(std::clamp<int64_t>(wanted, kDocSideMin, kDocSideMax));
    };
    int32_t newWidth = span(horizontalAnchor, oldWidth, width);
    int32_t newHeight = span(verticalAnchor, oldHeight, height);
    const ChartObjectHeader& before = *ObjectOf(object);
    if (before.kind == kObjectGroup && !MembersShareRotation(object, before.angle) && horizontalAnchor != 0) {
        // The height follows the width's ratio (16.16).
        if (newWidth < 0 || oldHeight <= 0)
            return false;
        // The old width is above 0 here, as the new one would be -1 otherwise. From 2048 to 3072
        // units the ratio is 98304 (1.5), and a height of 1000 becomes 1500.
        const int64_t ratio = (int64_t(newWidth) << 16) / oldWidth;
        newHeight = int32_t(std::clamp<int64_t>((int64_t(oldHeight) * ratio) >> 16, kDocSideMin, kDocSideMax));
        // The height now changes although no vertical anchor was given, so one has to be chosen;
        // the top edge stays.
        if (verticalAnchor < 1 || verticalAnchor > 3)
            verticalAnchor = 1;
    } else if (before.kind == kObjectGroup && !MembersShareRotation(object, before.angle)) {
        newWidth = -1;
    }
    // Scale factors are 16.16, so 65536 means unchanged. The least factor is 1, since a factor of
    // 0 would flatten the object beyond recovery.
    const auto ratio = [](int32_t now, int32_t wanted) {
        if (wanted < 0)
            return int32_t(1 << 16);
        return int32_t(std::clamp<int64_t>((int64_t(wanted) << 16) / now, 1, INT32_MAX));
    };
    const int32_t sx = ratio(oldWidth, newWidth);
    const int32_t sy = ratio(oldHeight, newHeight);
    // Two unchanged factors mean there is nothing to do. The caller relies on this answer to drop
    // the undo step.
    if (sx == (1 << 16) && sy == (1 << 16))
        return false;
    // The vertical axis points up: the top is the larger coordinate.
    const int32_t ox = AnchorOf(horizontalAnchor, bounds.left, bounds.right);
    const int32_t oy = AnchorOf(verticalAnchor, bounds.top, bounds.bottom);
    // The anchor point is the fixed point of the scaling. The bounds are then worked out again
    // from the scaled object, and this must come before they are set exactly below.
    ScaleObjectAbout(area, object, ox, oy, sx, sy);
    RecomputeBounds(area, object);
    // The sides asked for exactly (the ratios round).
    ChartObjectHeader& header = *ObjectOf(object);
    // Going from 3000 to 1000 units the factor is 21845, slightly under a third, so a scaled side
    // can fall a unit short; here it is set to the very size asked for. Polygons, lines and groups
    // are left out because their bounds follow from their points or members.
    if (header.kind != kObjectPolygon && header.kind != kObjectLine && header.kind != kObjectGroup) {
        if (newWidth >= 0) {
            // The right edge is derived from the left one, so the width is exact even where
            // halving an odd width drops a unit.
            header.bounds.left = horizontalAnchor == 1 ? ox : horizontalAnchor == 2 ? ox - newWidth / 2 : ox - newWidth;
            header.bounds.right = header.bounds.left + newWidth;
        }
        // A text's height is not set from the request: it is worked out by ApplyAutoHeight, which
        // has to come after the new width is in place.
        if (newHeight >= 0 && header.kind != kObjectText) {
            header.bounds.top = verticalAnchor == 1 ? oy : verticalAnchor == 2 ? oy + newHeight / 2 : oy + newHeight;
            header.bounds.bottom = header.bounds.top - newHeight;
        }
        if (header.kind == kObjectText)
            ApplyAutoHeight(area, object);
    }
    header.flags = uint16_t(header.flags | kObjectChanged);
    return true;
}

} // namespace

int16_t CmdNewTextObject(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    DocRect rect = {};
    const int16_t err = RectArguments(*area, args, 0, &rect);
    if (err != 0)
        return err;
    // A side of no length asks for the default size, which is why the rectangle is read with a
    // minimum of 0. Left and top stay where they were given.
    if (rect.right - rect.left == 0)
        rect.right = rect.left + kDefaultTextSide;
    // The bottom is the smaller coordinate, so a taller box grows down from the top by
    // subtraction.
    if (rect.top - rect.bottom == 0)
        rect.bottom = rect.top - kDefaultTextSide;
    const auto* given = args != nullptr ? static_cast<const TextArgument*>(args[5]) : nullptr;
    // The stated length is held between 0 and the block's size, so a wrong one cannot read past
    // the end. A negative length becomes 0 and is answered as an empty text.
    const int32_t length = given != nullptr && given->handle != nullptr
        ? std::clamp<int32_t>(given->length, 0, TbGetHandleSize(given->handle))
        : 0;
    if (length == 0)
        return kChartErrEmptyText;
    if (length > kMostTextCharacters)
        return kChartErrTextTooLong;
    Handle object = nullptr;
    const OSErr made = NewTextObject(*area, *given->handle, length, rect, &object);
    if (made != 0)
        return made;
    return AddCreatedObject(*area, object, result);
}

int16_t CmdGetTextAttributes(ChartArea* area, int32_t*, void** args)
{
    for (int i = 2; i <= 4; ++i)
        PutShort(args, i, kNoAnswer16);
    PutLong(args, 5, kNoAnswer32);
    PutShort(args, 6, kNoAnswer16);
    std::vector<Handle> texts;
    bool defaults = false;
    const int16_t err = TextReferenceObjects(*area, ArgLong(args, 1), &texts, &defaults);
    if (err != 0)
        return err;
    Common<int16_t> font, size, face, justification;
    Common<uint32_t> color;
    // The five attributes of one text are added together, so their tallies are either all empty or
    // all filled. A whole object counts as one set of attributes.
    const auto add = [&](const ChartTextAttributes& a) {
        font.Add(a.font);
        size.Add(a.size);
        face.Add(a.face);
        color.Add(a.color);
        // Translated to the language's numbers before it is compared, so the tally already holds
        // the value to be answered.
        justification.Add(LanguageJustification(a.justification));
    };
    if (defaults)
        add(AreaTextDefaults(*area));
    for (Handle text : texts)
        add(TextObjectAttributes(text));
    if (OnlyCommon(font.any, font.differs))
        PutShort(args, 2, font.value);
    if (OnlyCommon(size.any, size.differs))
        PutShort(args, 3, size.value);
    if (OnlyCommon(face.any, face.differs))
        PutShort(args, 4, face.value);
    if (OnlyCommon(color.any, color.differs))
        PutLong(args, 5, int32_t(SwappedColor(color.value)));
    if (OnlyCommon(justification.any, justification.differs))
        PutShort(args, 6, justification.value);
    // As the five are filled together, an empty font tally means that no text was found at all.
    if (!font.any)
        return kChartErrNoAttributes;
    return CommonResult({ { font.any, font.differs }, { size.any, size.differs }, { face.any, face.differs },
        { color.any, color.differs }, { justification.any, justification.differs } });
}

int16_t CmdSetTextAttributes(ChartArea* area, int32_t*, void** args)
{
    const int16_t font = ArgShort(args, 2);
    const int32_t size = ArgShort(args, 3);
    const int16_t face = ArgShort(args, 4);
    const int32_t color = ArgLong(args, 5);
    const int16_t justification = ArgShort(args, 6);
    // A value outside its range means "leave this one" and is no error: font 3 with size 2 changes
    // the font alone. The command is refused when none of the five is usable.
    const bool fontGiven = font >= 1;
    const bool sizeGiven = size >= 4;
    const bool faceGiven = face >= 0 && face <= 31;
    const bool colorGiven = color >= 0;
    const bool justificationGiven = justification >= 0 && justification <= 2;
    if (!fontGiven && !sizeGiven && !faceGiven && !colorGiven && !justificationGiven)
        return kChartErrNothingToChange;
    std::vector<Handle> texts;
    bool defaults = false;
    const int16_t err = TextReferenceObjects(*area, ArgLong(args, 1), &texts, &defaults);
    if (err != 0)
        return err;
    // Works on a copy and replaces the given attributes alone, so texts with mixed styles keep
    // what was not asked for. The same function serves the defaults and the objects.
    const auto change = [&](ChartTextAttributes a) {
        if (fontGiven)
            a.font = font;
        if (sizeGiven)
            a.size = int16_t(size);
        if (faceGiven)
            a.face = uint8_t(face);
        if (colorGiven)
            a.color = SwappedColor(uint32_t(color));
        if (justificationGiven)
            a.justification = int8_t(justification == 2 ? -1 : justification);
        return a;
    };
    if (defaults) {
        // New defaults affect texts made later: no existing text is touched, kept for undo or
        // drawn.
        SetAreaTextDefaults(*area, change(AreaTextDefaults(*area)));
        return 0;
    }
    // The attributes before the change are the step the area's undo brings back.
    const OSErr saved = SaveAttributesOfObjects(*area, kAttributeText, &GetObjectTextAttributes, texts.data(),
        int32_t(texts.size()));
    if (saved != 0)
        return saved;
    // A style change of the text being edited is its own kind of undo step. The kind is altered
    // only if the save above really left an attribute step.
    if (ArgLong(args, 1) == kEditedTextReference && area->undoKind == kUndoAttributes)
        area->undoKind = kUndoEditedTextStyle;
    for (Handle text : texts) {
        // The height is adjusted after the new attributes are in, because a larger font needs more
        // room.
        SetTextObjectAttributes(text, change(TextObjectAttributes(text)));
        ApplyAutoHeight(*area, text);
        ObjectOf(text)->flags = uint16_t(ObjectOf(text)->flags | kObjectChanged);
    }
    // The old and new attributes are not compared here: naming a text with a usable value marks
    // the document as changed even if it already had that style.
    if (!texts.empty()) {
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

int16_t CmdResizeObject(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    const double width = ArgReal(args, 2);
    const double height = ArgReal(args, 3);
    // A negative or non-finite side becomes -1, which leaves that direction as it is. Sides are
    // cut to 8000 points, or 8192000 units, before the final limits are applied.
    const int32_t w = std::isfinite(width) && width >= 0 ? ToUnits(std::min(width, 8000.0)) : -1;
    const int32_t h = std::isfinite(height) && height >= 0 ? ToUnits(std::min(height, 8000.0)) : -1;
    // The step keeps each object whole: its undo gives back the sizes as
    // well as the places (a text's height, a polygon's points).
    if (!KeepObjectsForResize(*area, objects.data(), int32_t(objects.size())))
        return kTbMemFullErr;
    bool changed = false;
    // The resize stands left of the "or" so that it runs for each object; the other way round, it
    // would stop after the first one that changed. Anchors 1 and 1 keep the left and top edges in
    // place.
    for (Handle object : objects)
        changed = ResizeObjectBounds(*area, object, /*absolute=*/true, 1, 1, w, h) || changed;
    // The undo step was made before it was known whether anything would change, so a step that
    // would bring back nothing is dropped.
    if (!changed)
        ForgetUndo(*area);
    if (changed) {
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

int16_t CmdGetTextSelection(ChartArea* area, int32_t*, void** args)
{
    // Both ends are set to no answer first, so the caller can tell "no text is being edited" from
    // a selection at 0.
    PutLong(args, 1, kNoAnswer32);
    PutLong(args, 2, kNoAnswer32);
    if (EditedTextObject(*area) == nullptr)
        return kChartErrNoTextEdited;
    const auto& text = *reinterpret_cast<ChartTextObject*>(*area->objectInEdit);
    PutLong(args, 1, text.selectionStart);
    PutLong(args, 2, text.selectionEnd);
    return 0;
}

int16_t CmdSetTextSelection(ChartArea* area, int32_t*, void** args)
{
    const int32_t start = ArgLong(args, 2);
    const int32_t end = ArgLong(args, 3);
    // The range is checked before the object is looked for, so a bad range is reported even when
    // the reference is wrong too.
    if (!RangeValid(start, end))
        return kChartErrBadRange;
    Handle object = nullptr;
    const int16_t err = EditableText(*area, ArgLong(args, 1), &object);
    if (err != 0)
        return err;
    // The text is opened before the selection is set, because the selection is that of the text
    // being edited: CmdGetTextSelection reads it from there.
    OpenForEditing(*area, object);
    SetTextObjectSelection(object, start, end);
    return 0;
}

int16_t CmdInsertFieldReference(ChartArea* area, int32_t*, void** args)
{
    const int32_t start = ArgLong(args, 2);
    const int32_t end = ArgLong(args, 3);
    if (!RangeValid(start, end))
        return kChartErrBadRange;
    const int16_t table = ArgShort(args, 4);
    const int16_t field = ArgShort(args, 5);
    // Tables and fields are numbered from 1. These tests come before the host is asked for the
    // field's type.
    if (table < 1)
        return kChartErrBadTable;
    if (field < 1)
        return kChartErrBadField;
    Handle object = nullptr;
    int16_t err = EditableText(*area, ArgLong(args, 1), &object);
    if (err != 0)
        return err;
    int16_t type = 0;
    err = HostFieldType(table, field, &type);
    if (err != 0)
        return err;
    // A reference is shown as text in the line, which a picture or blob field cannot supply.
    if (type == kPictureFieldType || type == kBlobFieldType)
        return kChartErrPictureField;
    // The record is made last, after all the checks, so the earlier errors have nothing to free.
    // InsertReference then takes it over.
    Handle run = nullptr;
    err = NewFieldReference(table, field, &run);
    if (err != 0)
        return err;
    return InsertReference(*area, object, start, end, run, ArgString(args, 6));
}

int16_t CmdInsertVariableReference(ChartArea* area, int32_t*, void** args)
{
    const int32_t start = ArgLong(args, 2);
    const int32_t end = ArgLong(args, 3);
    if (!RangeValid(start, end))
        return kChartErrBadRange;
    Handle object = nullptr;
    int16_t err = EditableText(*area, ArgLong(args, 1), &object);
    if (err != 0)
        return err;
    Handle run = nullptr;
    // The reference is given as text in argument 4 and parsed into a record; a text that cannot be
    // parsed returns the parser's error and leaves the object unchanged.
    err = ParseReferenceText(ArgString(args, 4), &run);
    if (err != 0)
        return err;
    // From here the path is the same as for a field: format from the last argument, display text,
    // replacement of the range, redraw.
    return InsertReference(*area, object, start, end, run, ArgString(args, 5));
}

} // namespace plotwell
