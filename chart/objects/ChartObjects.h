// Drawing objects and object lists. Every object is one locked block whose
// first byte is its kind; its common header is followed by the kind's fixed
// part, and a file link record may follow that. The page, the selection,
// the clipboard and every group keep their objects in a handle list (at
// most 32700 entries) in drawing order; a list owns its objects, a group its
// member list, an object the handles of its kind's part. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"
#include "chart/objects/ChartPixelImages.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// Kinds.
constexpr uint8_t kObjectText = 1;
constexpr uint8_t kObjectPicture = 2;
constexpr uint8_t kObjectChart = 3;
constexpr uint8_t kObjectImage = 4;
constexpr uint8_t kObjectRectangle = 5;
constexpr uint8_t kObjectPolygon = 6;
constexpr uint8_t kObjectArc = 7;
constexpr uint8_t kObjectLine = 8;
constexpr uint8_t kObjectGroup = 9;

// Flags.
constexpr uint16_t kObjectHidden = 1 << 0;
constexpr uint16_t kObjectSelected = 1 << 1;
constexpr uint16_t kObjectChanged = 1 << 2;
constexpr uint16_t kObjectClosedPolygon = 1 << 3;
constexpr uint16_t kObjectToRemove = 1 << 15;
// What survives reading an object from a document or the clipboard.
constexpr uint16_t kObjectStoredFlags = 0x1FED;

constexpr int16_t kChartErrTooManyObjects = 26;
// The copy of a text, picture, chart or image object is its kind's own.
constexpr int16_t kChartErrKindNotCopied = -50;

struct ChartObjectHeader {
    uint8_t kind;
    uint8_t linkLength;   // bytes of the file link record after the fixed part
    uint16_t flags;
    int32_t id;
    int32_t value;
    DocRect bounds;
    int16_t angle;        // whole degrees, 0 not rotated
};

// The pen attributes of a drawn shape: a fill (14 bytes) and a width in
// document units.
struct ChartPenSpec {
    uint8_t fill[14];
    int16_t width;
};

struct ChartShapeObject {   // rectangles, polygons, arcs and lines share the pen
    ChartObjectHeader header;
    ChartPenSpec pen;
};
struct ChartRectangleObject {
    ChartObjectHeader header;
    ChartPenSpec pen;
    uint8_t fill[14];
    int32_t cornerRounding;
};
struct ChartPolygonObject {
    ChartObjectHeader header;
    ChartPenSpec pen;
    uint8_t fill[14];
    Handle points;
};
struct ChartArcObject {
    ChartObjectHeader header;
    ChartPenSpec pen;
    uint8_t fill[14];
    int32_t verticalRadius;
    int32_t horizontalRadius;
    int32_t centreY;
    int32_t centreX;
    int16_t startAngle;
    int16_t arcAngle;
};
struct ChartLineObject {
    ChartObjectHeader header;
    ChartPenSpec pen;
    uint8_t created;
    uint8_t arrowheads;
    DocPoint start;
    DocPoint end;
};
struct ChartGroupObject {
    ChartObjectHeader header;
    Handle members;
};
struct ChartTextObject {
    ChartObjectHeader header;
    uint8_t imageCache[22];
    Handle text;          // the characters
    Handle references;    // the reference runs, in text order (null when none)
    int16_t framePenWidth;
    // One style for the whole text, its justification (0 left, 1 centre,
    // -1 right), the selection while it is edited (offsets from 0), and
    // the fixed-height flag (clear: the height follows the text).
    int16_t font;
    int16_t size;
    uint8_t face;
    int8_t justification;
    uint8_t fixedHeight;
    uint32_t color;
    int32_t selectionStart;
    int32_t selectionEnd;
};
struct ChartPictureObject {
    ChartObjectHeader header;
    PixelBuffer imageCache;   // the rotated image as last drawn (empty when none)
    uint8_t sizeToPicture;
    uint8_t placement;
    Handle picture;
    int16_t table;
    int16_t field;
};
struct ChartChartObject {
    ChartObjectHeader header;
    Handle chart;
};
struct ChartImageObject {
    ChartObjectHeader header;
    uint8_t imageCache[22];
    uint8_t image[22];
    DocPoint corners[2];
    uint8_t created;
    uint32_t color;
    int16_t shade;
};

inline ChartObjectHeader* ObjectOf(Handle object)
{
    return reinterpret_cast<ChartObjectHeader*>(*object);
}

// The fixed size of a kind; 0 for an unknown kind.
int32_t ObjectSize(uint8_t kind);
[[nodiscard]] OSErr NewObject(ChartArea& area, uint8_t kind, Handle* out);
// Keeps the member list (the caller's on failure).
[[nodiscard]] OSErr NewGroup(ChartArea& area, Handle members, Handle* out);
[[nodiscard]] OSErr DuplicateObject(ChartArea& area, Handle object, Handle* out);
void DisposeObject(ChartArea& area, Handle* variable);
// A group's list and block, not its members; any other kind: nothing freed.
void DisposeGroupShell(ChartArea& area, Handle* variable);

[[nodiscard]] OSErr NewObjectList(int16_t count, Handle* out);
[[nodiscard]] OSErr DuplicateObjectList(ChartArea& area, Handle list, Handle* out);
void DisposeObjectList(ChartArea& area, Handle* variable);
[[nodiscard]] OSErr SetObjectListCount(ChartArea& area, int32_t count, Handle list);
[[nodiscard]] OSErr CompactObjectList(ChartArea& area, Handle list);
[[nodiscard]] OSErr AppendObject(ChartArea& area, Handle object, Handle list);
// The source keeps its entries (the caller frees its block alone).
[[nodiscard]] OSErr AppendObjectList(ChartArea& area, Handle source, Handle destination);

// Bounds: false when nothing was written (an empty group or list).
bool GetObjectBounds(ChartArea& area, Handle object, DocRect* out);
bool GetListBounds(ChartArea& area, Handle list, DocRect* out);
void RecomputeBounds(ChartArea& area, Handle object);
bool BoundsIntersect(const DocRect& a, const DocRect& b);
bool ObjectTouchesRect(ChartArea& area, const DocRect& rect, Handle object);
// A rectangle object (kind 5) of the bounds with the corner radius
// (document units, 0 square corners): no pen and no fill but a pen width
// of 256; null in *out when it could not be made.
[[nodiscard]] OSErr NewRectangleObject(ChartArea& area, const DocRect& bounds, int32_t corner, Handle* out);
// Draws a rectangle object: its fill, then its frame with its pen; a
// rotated one as a polygon turned about its centre; corner radii at most
// half the width and half the height.
void DrawRectangleObject(ChartArea& area, Handle object);
// The fill and pen of an object's stored bytes (kind, colour at +2, shade
// at +6 or the pattern from +6; a pen's width at +14).
struct ChartFill;
struct ChartPen;
ChartFill FillOfBytes(const uint8_t* bytes);
ChartPen PenOfBytes(const uint8_t* bytes);

// Installs the object's rotation about its centre in the area's transform.
void ApplyObjectRotation(ChartArea& area, Handle object);

void OffsetObject(ChartArea& area, int32_t dx, int32_t dy, Handle object);
void OffsetObjectList(ChartArea& area, int32_t dx, int32_t dy, Handle list);
void ScaleRect(int32_t ox, int32_t oy, int32_t sx, int32_t sy, DocRect* rect);

} // namespace plotwell
