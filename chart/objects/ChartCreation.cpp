/*
 * Turns chart data into a chart on an area's page, and lays out, draws and searches that page. A
 * new chart passes through three steps: NewChartFromData builds the record, MakeChartObject wraps
 * it in an object, and InsertNewChart sizes it, gives it an id and appends it to the area's object
 * list. Each step takes over the handles given to it and disposes of them when it fails. Drawing
 * and searching walk the same list and descend into groups. Positions on the page depend on the
 * pixel origin, which is set from the content rectangle before conversion or drawing.
 */
#include "chart/objects/ChartCreation.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartRulers.h"
#include "chart/module/ChartScrolling.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPictureObjects.h"
#include "chart/objects/ChartSelectionMarks.h"
#include "chart/objects/ChartShapeObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>

namespace plotwell {

namespace {

// Margin on each side of a new chart: a content 400 wide gives a chart 380 wide.
constexpr int16_t kPlacementInset = 10;
constexpr uint32_t kPageColor = 0xFFFFFFu;

// Moves all four sides in place without checking the size, so a small rectangle can come out
// inverted; InsertNewChart tests for that afterwards.
void InsetRect(Rect* rect, int16_t d)
{
    rect->top = int16_t(rect->top + d);
    rect->left = int16_t(rect->left + d);
    rect->bottom = int16_t(rect->bottom - d);
    rect->right = int16_t(rect->right - d);
}

// The page's origin at the content's top-left corner.
void PlacePage(ChartArea& area)
{
    // The content moves when rulers or bars are shown or hidden, so the origin is computed afresh
    // at each call instead of being kept.
    const Rect content = ComputeContentRect(area);
    SetPixelOrigin(area, content.left, content.top);
}

// Members of groups count too, at any depth, so that an id made from the result is not in use
// inside a group. An empty list gives 0, which makes the first id 1.
int32_t HighestId(Handle list)
{
    int32_t highest = 0;
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        highest = std::max(highest, ObjectOf(object)->id);
        if (ObjectOf(object)->kind == kObjectGroup)
            highest = std::max(highest, HighestId(reinterpret_cast<ChartGroupObject*>(*object)->members));
    }
    return highest;
}

// Depth first: a group's own id is tested before its members', and the first match ends the
// search.
Handle FindInList(Handle list, int32_t id)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        if (ObjectOf(object)->id == id)
            return object;
        if (ObjectOf(object)->kind == kObjectGroup) {
            if (Handle inner = FindInList(reinterpret_cast<ChartGroupObject*>(*object)->members, id))
                return inner;
        }
    }
    return nullptr;
}

// Document coordinates grow upwards, so top is the larger value. The comparisons are strict: a
// rectangle from 100 to 200 and one from 200 to 300 share an edge but do not touch.
bool Touches(const DocRect& a, const DocRect& b)
{
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The objects in list order, descending into groups; with a rectangle only
// those that touch it.
void DrawObjectList(ChartArea& area, Handle list, const DocRect* within = nullptr)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        // A hidden group is skipped here together with its members, whatever their own flags say.
        if (object == nullptr || (ObjectOf(object)->flags & kObjectHidden) != 0)
            continue;
        // A group is tested by its own bounds first; when these touch, each member is tested again
        // by its own.
        if (within != nullptr && !Touches(ObjectOf(object)->bounds, *within))
            continue;
        switch (ObjectOf(object)->kind) {
        case kObjectChart: {
            int16_t dh = 0;
            int16_t dv = 0;
            // The chart draws in its own layout coordinates, so the offset carries it to the
            // object's place on the page.
            ChartObjectOffset(area, object, &dh, &dv);
            (void)DrawChartAt(&area, dh, dv, 0, reinterpret_cast<ChartChartObject*>(*object)->chart);   // a chart that cannot draw shows nothing
            break;
        }
        case kObjectGroup: DrawObjectList(area, reinterpret_cast<ChartGroupObject*>(*object)->members, within); break;
        case kObjectText: DrawTextObject(area, object); break;
        case kObjectRectangle: DrawRectangleObject(area, object); break;
        case kObjectPicture: DrawPictureKind(area, object); break;
        case kObjectPolygon: DrawPolygon(area, object); break;
        case kObjectLine: DrawLine(area, object); break;
        case kObjectArc: DrawArc(area, object); break;
        default: break;   // the other kinds draw with their own procedures
        }
    }
}

} // namespace

// Takes over the series, categories and series names, also on failure: they are released one by
// one while no record exists, and after that only the record is disposed of. The chart handle
// stays null unless the whole call succeeds.
int16_t NewChartFromData(ChartArea& area, uint8_t type, int16_t placement, bool combineCategories, bool combineSeries,
    const ChartSource& source, Handle categories, Handle seriesNames, Handle series, Handle* chart)
{
    *chart = nullptr;
    Handle record = nullptr;
    const OSErr err = NewChartRecord(type, uint8_t(placement), series, categories, seriesNames, &record);
    if (err != 0) {
        DisposeSeriesTable(&series);
        DisposeValueArray(&categories);
        DisposeValueArray(&seriesNames);
        return err;
    }
    ChartRecord& r = *ChartOf(record);
    r.combineCategories = combineCategories ? 1 : 0;
    r.combineSeries = combineSeries ? 1 : 0;
    r.sourceTable = source.table;
    r.sourceCategoryField = source.categoryField;
    r.sourceSeriesField = source.seriesField;
    r.sourceValueField = source.valueField;
    // A source with a value field marks the record as a cross table: field 3 gives 1, field 0
    // gives 0.
    r.crossTable = source.valueField != 0 ? 1 : 0;
    r.legend.shown = 1;
    // Runs once the combine flags, source fields and legend are filled in, so the type's setup
    // sees the finished values.
    const int16_t typeErr = InitChartType(&area, record);
    if (typeErr != 0) {
        DisposeChart(&area, &record);
        return typeErr;
    }
    *chart = record;
    return 0;
}

// The object takes over the chart. On failure the chart is disposed of here, so the caller must
// not use or release it again.
int16_t MakeChartObject(ChartArea& area, Handle chart, Handle* object)
{
    *object = nullptr;
    const OSErr err = NewObject(area, kObjectChart, object);
    if (err != 0) {
        DisposeChart(&area, &chart);
        return err;
    }
    reinterpret_cast<ChartChartObject*>(**object)->chart = chart;
    return 0;
}

// Takes over the object, which must already hold its chart; every error path disposes of it. The
// page is placed first because the conversion to document coordinates depends on the origin.
int16_t InsertNewChart(ChartArea& area, Handle object, int16_t placement)
{
    if (area.objects == nullptr) {
        const OSErr err = NewObjectList(0, &area.objects);
        if (err != 0) {
            DisposeObject(area, &object);
            return err;
        }
    }
    PlacePage(area);
    Rect frame = ComputeContentRect(area);
    (void)placement;   // the area's stored chart frame is its visible part until frames are stored
    InsetRect(&frame, kPlacementInset);
    // When either side falls below 1, both are reset to 1. A content 15 wide from 0 is inset to
    // 10..5, a width of -5, and becomes 10..11.
    if (frame.right - frame.left < 1 || frame.bottom - frame.top < 1)
        frame = { frame.top, frame.left, int16_t(frame.top + 1), int16_t(frame.left + 1) };
    ChartObjectHeader& header = *ObjectOf(object);
    header.bounds = PortRectToDoc(area, frame);
    // Taken before the object joins the list. If the highest id is 7, even inside a group, the new
    // one is 8.
    header.id = HighestId(area.objects) + 1;
    header.flags = uint16_t(header.flags | kObjectSelected);
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    // Only the size goes to the chart, with its corner at 0,0; the place on the page stays in the
    // object's bounds.
    const Rect chartRect = { 0, 0, int16_t(frame.bottom - frame.top), int16_t(frame.right - frame.left) };
    // Laying out comes before appending, so a chart that fails here never enters the list.
    const int16_t err = SetChartRect(&area, chartRect, chart);
    if (err != 0) {
        DisposeObject(area, &object);
        return err;
    }
    const OSErr appended = AppendObject(area, object, area.objects);
    if (appended != 0) {
        DisposeObject(area, &object);
        return appended;
    }
    // Reached only after the append succeeded, so a failed insertion leaves both marks as they
    // were.
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
    return 0;
}

Rect ComputeContentRect(const ChartArea& area)
{
    // The rulers are cut from what the bars leave; a compact area gets that base unchanged.
    Rect content = AreaRulersBase(area);
    if (area.kind == kAreaCompact)
        return content;
    // The vertical ruler takes the left, the horizontal one the top.
    if (AreaShownPart(area, kShownVerticalRuler))
        content.left = int16_t(content.left + kVerticalRulerWidth);
    if (AreaShownPart(area, kShownHorizontalRuler))
        content.top = int16_t(content.top + kHorizontalRulerHeight);
    return content;
}

Rect AreaRulersBase(const ChartArea& area)
{
    Rect content = area.formRect;
    // One pixel in on each side keeps the page off the border that DrawAreaPage draws around the
    // form rectangle.
    InsetRect(&content, 1);
    // An area in a form keeps its menu bar above the page.
    if (AreaShowsMenuBar(area))
        content.top = std::max<int16_t>(content.top, MenuBarStrip(area).bottom);
    // An area in its own window keeps its tool bar above the page.
    if (AreaShowsToolBar(area))
        content.top = std::max<int16_t>(content.top, ToolBarStrip(area).bottom);
    // The shown scroll bars take the bottom and the right.
    if (HorizontalBarShown(area))
        content.bottom = std::min(content.bottom, ScrollFrameRect(area).bottom);
    if (VerticalBarShown(area))
        content.right = std::min(content.right, ScrollFrameRect(area).right);
    return content;
}

// The distance from the chart's layout corner to the object's corner in pixels: an object at left
// 40 with a layout starting at 5 gives dh 35. The object must be a chart object with a chart.
void ChartObjectOffset(ChartArea& area, Handle object, int16_t* dh, int16_t* dv)
{
    const Rect rect = DocRectToPort(area, ObjectOf(object)->bounds);
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    const Rect& extent = ChartOf(chart)->layoutRect;
    *dh = int16_t(rect.left - extent.left);
    *dv = int16_t(rect.top - extent.top);
}

// Fits the object to its chart's laid out size. The top left corner stays; only right and bottom
// move.
void ChartObjectBoundsFromChart(ChartArea& area, Handle object)
{
    if (ObjectOf(object)->kind != kObjectChart)
        return;
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    if (chart == nullptr)
        return;
    const Rect& extent = ChartOf(chart)->layoutRect;
    const int32_t width = std::max<int32_t>(0, extent.right - extent.left);
    const int32_t height = std::max<int32_t>(0, extent.bottom - extent.top);
    if (width == 0 || height == 0)
        return;   // a chart not laid out keeps its object's size
    DocRect& bounds = ObjectOf(object)->bounds;
    const Rect at = DocRectToPort(area, bounds);
    // The sum is made in 32 bits and capped at 32767, since a pixel rectangle holds 16-bit values
    // and a larger one would wrap.
    const Rect sized = { at.top, at.left, int16_t(std::min<int32_t>(32767, at.top + height)),
        int16_t(std::min<int32_t>(32767, at.left + width)) };
    const DocRect converted = PortRectToDoc(area, sized);
    // Only the converted width and height are used, so rounding on the way to pixels and back
    // cannot shift the corner. With top 900 and a converted height of 200, bottom becomes 700.
    bounds.right = bounds.left + (converted.right - converted.left);
    bounds.bottom = bounds.top - (converted.top - converted.bottom);
}

// The recompute must come before the bounds are fitted, because they are read from the layout it
// leaves.
void ChartDataChanged(ChartArea& area, Handle object)
{
    if (ObjectOf(object)->kind != kObjectChart)
        return;
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    // A chart that cannot be laid out keeps its old layout and draws as it can.
    (void)SendChartMessage(&area, kChartMsgRecompute, 0, nullptr, chart);
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    ChartObjectBoundsFromChart(area, object);
}

void DrawAreaPage(ChartArea& area)
{
    if (area.kind == kAreaOffscreen)
        return;   // nothing shows an offscreen area
    PlacePage(area);
    // The canvas covers the whole form rectangle, since bars and rulers are drawn through it as
    // well as the page.
    ChartCanvas canvas(&area, area.formRect);
    if (!canvas.Drawing())
        return;
    ChartPen border;
    border.fill = FullShadeFill();
    ChartFill page = FullShadeFill();
    // The color sits in the upper three bytes, so 0xFFFFFF is stored as 0xFFFFFF00.
    page.color = kPageColor << 8;
    FillRectWithSpec(area.formRect, page);
    Rect frame = area.formRect;
    frame.right = int16_t(frame.right - 1);
    frame.bottom = int16_t(frame.bottom - 1);
    FrameRectWithSpec(frame, border);
    DrawAreaMenuBar(area);
    const Rect content = ComputeContentRect(area);
    // Objects and selection marks may reach beyond the content, so they are clipped to it. The
    // clip must be restored before the rulers and bars, which lie outside.
    void* clip = SaveChartClip();
    ClipChartTo(content);
    DrawObjectList(area, area.objects);
    MarkSelectedObjects(area);
    RestoreChartClip(clip);
    // The rulers lie beside the content.
    DrawAreaRulers(area);
    DrawToolBar(area);
    DrawScrollBars(area);
}

// Sets no origin, canvas or clip of its own; it draws with those in force when it is called.
void DrawObjectsTouching(ChartArea& area, const DocRect& rect)
{
    DrawObjectList(area, area.objects, &rect);
}

// A group counts only through its visible members, not its own bounds, so a touch in the gap
// between members gives false.
bool AnyObjectTouches(Handle list, const DocRect& rect)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectHidden) != 0)
            continue;
        if (ObjectOf(object)->kind == kObjectGroup) {
            if (AnyObjectTouches(reinterpret_cast<ChartGroupObject*>(*object)->members, rect))
                return true;
        } else if (Touches(ObjectOf(object)->bounds, rect)) {
            return true;
        }
    }
    return false;
}

// Leaves the extent untouched and answers false when nothing visible is found, so the result must
// be tested before the extent is used.
bool ObjectsExtent(Handle list, DocRect* extent)
{
    bool any = false;
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectHidden) != 0)
            continue;
        DocRect bounds = ObjectOf(object)->bounds;
        // A group's stored bounds are replaced by the extent of its visible members; a group with
        // none adds nothing.
        if (ObjectOf(object)->kind == kObjectGroup
            && !ObjectsExtent(reinterpret_cast<ChartGroupObject*>(*object)->members, &bounds))
            continue;
        // The first bounds start the extent, so no made-up starting rectangle can widen it.
        if (!any) {
            *extent = bounds;
            any = true;
            continue;
        }
        extent->left = std::min(extent->left, bounds.left);
        extent->right = std::max(extent->right, bounds.right);
        // Up is larger, so top takes the maximum and bottom the minimum: 100..200 and 150..260
        // join to 100..260.
        extent->top = std::max(extent->top, bounds.top);
        extent->bottom = std::min(extent->bottom, bounds.bottom);
    }
    return any;
}

Handle FindObjectById(ChartArea& area, int32_t id)
{
    // Ids given out here start at 1, so zero and negative ids answer null without a search.
    return id > 0 ? FindInList(area.objects, id) : nullptr;
}

} // namespace plotwell
