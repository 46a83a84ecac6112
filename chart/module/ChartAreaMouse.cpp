#include "chart/module/ChartAreaMouse.h"

#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/dialogs/ChartDialogs.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartRulers.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/module/ChartScrolling.h"
#include "chart/objects/ChartPictures.h"
#include "chart/objects/ChartSelectionMarks.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr uint16_t kCommandKey = 0x0100;
constexpr uint16_t kControlKey = 0x1000;

constexpr uint32_t kPictType = 0x50494354;   // 'PICT'
constexpr uint32_t kStyleScrapType = 0x7374796C;   // 'styl'
// A pasted text's frame: 216 points wide about the middle of the view.
constexpr int32_t kPastedTextSide = 0x36000;
constexpr int16_t kPasteBeep = 2;
// A double click on an object: its action, the bit of the area's action
// mask by which its event method asks for it, and the Chart menu's item
// that opens a chart.
constexpr uint16_t kActionDoubleClick = 12;
constexpr uint32_t kDoubleClickActionBit = 1u << 11;
constexpr int32_t kChartTypeItem = 1;
// The Object menu and its item that inserts a field; the reference of the
// text being typed.
constexpr int16_t kObjectMenuIndex = 7;
constexpr int16_t kInsertFieldItem = 1;
constexpr int32_t kTextInEdit = -3;
// What a paste moves its objects by: 10 points right and down.
constexpr int32_t kPasteStep = 10 * kDocUnitsPerPoint;

// What a drag does with its object.
enum class DragMode : uint8_t { kMove, kResize, kLineEnd };

// The drag under way: one at a time, as there is one mouse.
struct Drag {
    const ChartArea* area = nullptr;
    Handle object = nullptr;
    Point last{};
    bool recorded = false;
    DragMode mode = DragMode::kMove;
    Point start{};
    // A move: the offset made so far (document units). A resize: the
    // object's bounds at the press, the edges that follow the mouse (2 the
    // left, 8 the right; 1 the top, 4 the bottom) and whether the shape
    // keeps its proportions. A line end: its number.
    int32_t movedX = 0;
    int32_t movedY = 0;
    DocRect bounds{};
    int16_t hEdge = 0;
    int16_t vEdge = 0;
    bool keepRatio = false;
    int16_t end = 0;
};
Drag sDrag;

Point PortPoint(const ChartArea& area, Point where)
{
    return { int16_t(where.v + area.formRect.top), int16_t(where.h + area.formRect.left) };
}

bool Inside(const Rect& r, Point p)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

// The object under the point, the frontmost first; a chart's part in *part.
Handle ObjectAt(ChartArea& area, Point point, int32_t* part)
{
    *part = 0;
    for (int16_t i = HandleListCount(area.objects); i >= 1; --i) {
        Handle object = HandleListAt(area.objects, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectHidden) != 0)
            continue;
        if (ObjectOf(object)->kind == kObjectChart) {
            int16_t dh = 0;
            int16_t dv = 0;
            ChartObjectOffset(area, object, &dh, &dv);
            *part = HitTestChart(&area, dh, dv, point, reinterpret_cast<ChartChartObject*>(*object)->chart);
            if (*part != 0)
                return object;
            continue;
        }
        if (Inside(DocRectToPort(area, ObjectOf(object)->bounds), point))
            return object;
    }
    return nullptr;
}

// The area's port current: its own window's, else its form's window's.
void SetAreaPort(const ChartArea& area)
{
    if (area.ownWindow != nullptr)
        TbSetPort(TbGetWindowPort(area.ownWindow));
    else if (area.hostWindowPort != nullptr)
        TbSetPort(area.hostWindowPort);
}

void Redraw(ChartArea& area)
{
    // The event's caller puts its port back.
    SetAreaPort(area);
    DrawAreaPage(area);
}

// The objects of the page whose selected bit is set.
std::vector<Handle> SelectedOnPage(const ChartArea& area)
{
    std::vector<Handle> selected;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if (object != nullptr && (ObjectOf(object)->flags & kObjectSelected) != 0)
            selected.push_back(object);
    }
    return selected;
}

constexpr uint16_t kDragOptionKey = 0x0800;

// Where the outlines of a drag may draw: the content, less the rulers
// (they are drawn again with their marks while the mouse moves).
Rect GhostClip(const ChartArea& area)
{
    Rect clip = ComputeContentRect(area);
    const Rect horizontal = HorizontalRulerRect(area);
    const Rect vertical = VerticalRulerRect(area);
    if (horizontal.bottom > horizontal.top)
        clip.top = std::max(clip.top, horizontal.bottom);
    if (vertical.right > vertical.left)
        clip.left = std::max(clip.left, vertical.right);
    return clip;
}

void DrawGhosts(ChartArea& area, const std::vector<Handle>& objects, Point offset, bool ownOutlines)
{
    const Rect clip = GhostClip(area);
    ChartCanvas canvas(&area, clip);
    if (!canvas.Drawing())
        return;
    void* saved = SaveChartClip();
    ClipChartTo(clip);
    for (Handle object : objects)
        DrawObjectGhost(area, object, offset.h, offset.v, ownOutlines);
    RestoreChartClip(saved);
}

// The mouse in the area's port.
Point MouseInPort(const ChartArea& area)
{
    SetAreaPort(area);
    Point mouse{};
    TbGetMouse(&mouse);
    return mouse;
}

// Until the mouse leaves the press's point (true) or the button comes up
// there (false).
bool WaitForDrag(const ChartArea& area, Point start, Point* mouse)
{
    while (TbMouseStillDown()) {
        *mouse = MouseInPort(area);
        if (mouse->h != start.h || mouse->v != start.v)
            return true;
        TbPumpInput(1);   // lets the moves and the release arrive
    }
    *mouse = MouseInPort(area);
    return mouse->h != start.h || mouse->v != start.v;
}

constexpr uint16_t kShiftKey = 0x0200;

// While a drag's mouse lies past the content's edge of an area that
// autoscrolls, the view scrolls towards it (32 pixels a round, less at a
// scroll bar's end): the drag's outline is taken away first (erase) and
// drawn again after the page (draw), the drag bringing its anchor to its
// new place. True when the view scrolled.
template <typename Erase, typename Draw>
bool AutoScrollDrag(ChartArea& area, Point mouse, Erase&& erase, Draw&& draw)
{
    int32_t dh = 0;
    int32_t dv = 0;
    if (!AreaDisplayFlag(area, kDisplayAutoscroll) || !AutoScrollAmount(area, mouse, &dh, &dv))
        return false;
    erase();
    ScrollByPixels(area, dh, dv);
    draw();
    return true;
}

// The point with Shift held, as seen from the anchor: on the horizontal,
// the vertical or a 45-degree line through it. When the two extents
// differ by less than 0.6 of the larger, both become the larger (signs
// kept); otherwise the smaller becomes 0.
Point ConstrainDiagonal(Point anchor, Point point)
{
    const int32_t dh = point.h - anchor.h;
    const int32_t dv = point.v - anchor.v;
    const int32_t width = std::abs(dh);
    const int32_t height = std::abs(dv);
    const int32_t larger = std::max(width, height);
    if (std::abs(width - height) * 10 < larger * 6) {
        return { int16_t(anchor.v + (dv < 0 ? -larger : larger)), int16_t(anchor.h + (dh < 0 ? -larger : larger)) };
    }
    if (width < height)
        return { point.v, anchor.h };
    return { anchor.v, point.h };
}

bool ShiftDown()
{
    return (TbCurrentModifiers() & kShiftKey) != 0;
}

// How far a drag has moved the selection (port pixels): with Shift held,
// along the horizontal, the vertical or a 45-degree line.
Point DragOffset(Point start, Point mouse)
{
    const Point at = ShiftDown() ? ConstrainDiagonal(start, mouse) : mouse;
    return { int16_t(at.v - start.v), int16_t(at.h - start.h) };
}

// Moves the objects by (dx, dy) document units as one step the undo takes
// back (their places before it are the step's), and draws the area again.
void MoveObjectsAsStep(ChartArea& area, const std::vector<Handle>& objects, int32_t dx, int32_t dy)
{
    (void)SaveAttributesOfObjects(area, kAttributePosition, &GetObjectPosition, objects.data(),
        int32_t(objects.size()));   // no undo when memory is short
    for (Handle object : objects) {
        OffsetObject(area, dx, dy, object);
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    }
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    area.lastAction = 8;
    Redraw(area);
}

// Moves the selected objects with the mouse: their outlines follow it
// while the button is down (the rulers mark its place), and at the release
// the objects move once by the whole offset, a step the undo takes back.
// A press released where it began moves nothing.
void DragSelection(ChartArea& area, Point start)
{
    Point mouse = start;
    if (!WaitForDrag(area, start, &mouse)) {
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        return;
    }
    const std::vector<Handle> objects = SelectedOnPage(area);
    if (objects.empty())
        return;
    Point offset = DragOffset(start, mouse);
    // With Option held the objects' own outlines follow the mouse.
    const auto option = [] { return (TbCurrentModifiers() & kDragOptionKey) != 0; };
    bool own = option();
    UpdateRulerMarks(area, mouse);
    DrawGhosts(area, objects, offset, own);
    // The press is kept as a document point: a scroll brings it to its new
    // place in the port, and the offset grows by what the view scrolled.
    const DocPoint anchor = PortPointToDoc(area, start);
    // Each round takes what input came (the release too) before it waits,
    // so that what the mouse did is drawn before the next wait.
    while (TbMouseStillDown()) {
        const Point now = MouseInPort(area);
        if (AutoScrollDrag(
                area, now, [&] { DrawGhosts(area, objects, offset, own); },
                [&] {
                    start = DocPointToPort(area, anchor);
                    mouse = now;
                    UpdateRulerMarks(area, mouse);
                    offset = DragOffset(start, mouse);
                    DrawGhosts(area, objects, offset, own);
                }))
            continue;
        const bool nowOwn = option();
        if (now.h == mouse.h && now.v == mouse.v && nowOwn == own) {
            TbPumpInput(1);
            continue;
        }
        mouse = now;
        DrawGhosts(area, objects, offset, own);   // the old outlines go
        own = nowOwn;
        UpdateRulerMarks(area, mouse);
        offset = DragOffset(start, mouse);
        DrawGhosts(area, objects, offset, own);
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    mouse = MouseInPort(area);
    DrawGhosts(area, objects, offset, own);
    ClearRulerMarks(area);
    offset = DragOffset(start, mouse);
    if (offset.h == 0 && offset.v == 0)
        return;
    // The offset is a multiple of the grid step when the area snaps to its grid.
    int32_t dx = PixelLengthToDoc(area, offset.h);
    int32_t dy = -PixelLengthToDoc(area, offset.v);
    SnapOffsetToGrid(area, &dx, &dy);
    if (dx == 0 && dy == 0) {
        Redraw(area);
        return;
    }
    MoveObjectsAsStep(area, objects, dx, dy);
}

// The rectangle from the anchor to the mouse (port pixels, right and
// bottom inside it), square with the shift key down.
Rect SpannedRect(Point anchor, Point mouse, bool square)
{
    int32_t dh = mouse.h - anchor.h;
    int32_t dv = mouse.v - anchor.v;
    if (square) {
        const int32_t side = std::max(std::abs(dh), std::abs(dv));
        dh = dh < 0 ? -side : side;
        dv = dv < 0 ? -side : side;
    }
    const int32_t h = anchor.h + dh;
    const int32_t v = anchor.v + dv;
    return { int16_t(std::min<int32_t>(anchor.v, v)), int16_t(std::min<int32_t>(anchor.h, h)),
        int16_t(std::max<int32_t>(anchor.v, v)), int16_t(std::max<int32_t>(anchor.h, h)) };
}


void InvertOutline(ChartArea& area, bool line, Point anchor, Point mouse, bool square)
{
    const Rect clip = GhostClip(area);
    ChartCanvas canvas(&area, clip);
    if (!canvas.Drawing())
        return;
    void* saved = SaveChartClip();
    ClipChartTo(clip);
    if (line) {
        InvertLine(anchor, mouse);
    } else {
        Rect r = SpannedRect(anchor, mouse, square);
        r.right = int16_t(r.right + 1);
        r.bottom = int16_t(r.bottom + 1);
        InvertFrame(r);
    }
    RestoreChartClip(saved);
}

// The polygon tool's events: mouse-downs, mouse-ups and keys.
constexpr int32_t kPolygonEvents = 62;
constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kBackspaceKey = 8;
constexpr uint8_t kDeleteKey = 127;
constexpr int16_t kAutoKeyEvent = 5;
constexpr uint16_t kOptionKey = 0x0800;
// A click this close to the first point (3 points at 100 %) closes it.
constexpr int32_t kCloseTolerance = 3 * kDocUnitsPerPoint;

void InvertSegment(ChartArea& area, Point from, Point to)
{
    InvertOutline(area, /*line=*/true, from, to, false);
}

// Adds the polygon through the points to the page, selected (a step the
// undo takes away); fewer than 3 points make nothing.
void AddPolygon(ChartArea& area, const std::vector<Point>& points, bool closed)
{
    std::vector<DocPoint> document;
    for (const Point& p : points)
        document.push_back(PortPointToDoc(area, p));
    Handle object = nullptr;
    if (NewToolPolygon(area, document.data(), int32_t(document.size()), closed, &object) != 0)
        return;
    Handle list = nullptr;
    if (NewObjectList(1, &list) == 0) {
        SetHandleListAt(list, 1, object);
        if (AddObjectsAsStep(area, list) == 0) {
            object = nullptr;   // the page's now
            area.documentDirty = 1;
            area.saveToFieldPending = 1;
            area.lastAction = 5;
        }
        ChartDisposeHandle(list);
    }
    if (object != nullptr)
        DisposeObject(area, &object);
}

// The polygon tool: a drag gives the first side, a click its first point;
// then each click adds a point, a segment from the last point following
// the mouse. A click near the first point ends the polygon closed, a click
// on the last point again ends it open; Enter ends it (closed with Option);
// Backspace takes the last point back (with one point left it ends the
// polygon). Shapes of fewer than 3 points are not made.
void DragNewPolygon(ChartArea& area, Point start)
{
    std::vector<Point> points = { start };
    Point mouse = start;
    if (WaitForDrag(area, start, &mouse)) {
        InvertSegment(area, start, mouse);
        const DocPoint anchor = PortPointToDoc(area, start);
        while (TbMouseStillDown()) {
            const Point now = MouseInPort(area);
            if (AutoScrollDrag(
                    area, now, [&] { InvertSegment(area, start, mouse); },
                    [&] {
                        start = DocPointToPort(area, anchor);
                        points.front() = start;
                        mouse = now;
                        InvertSegment(area, start, mouse);
                    }))
                continue;
            if (now.h == mouse.h && now.v == mouse.v) {
                TbPumpInput(1);
                continue;
            }
            InvertSegment(area, start, mouse);
            mouse = now;
            InvertSegment(area, start, mouse);
        }
        InvertSegment(area, start, mouse);
        if (mouse.h == start.h && mouse.v == start.v)
            return;   // a side of no length makes nothing
        points.push_back(mouse);
        InvertSegment(area, start, mouse);
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    const int32_t tolerance = std::max(1, int32_t(int64_t(kCloseTolerance) * 0x10000 / std::max(1, area.viewport.zoom)));
    const int32_t pixels = std::max(1, int32_t(DocLengthToPixels(area, tolerance)));
    bool closed = false;
    bool done = false;
    mouse = MouseInPort(area);
    InvertSegment(area, points.back(), mouse);   // the segment that follows the mouse
    // The points on the document, where a scroll of the view finds them.
    std::vector<DocPoint> anchors;
    for (const Point& p : points)
        anchors.push_back(PortPointToDoc(area, p));
    const auto invertAll = [&] {
        for (size_t i = 1; i < points.size(); ++i)
            InvertSegment(area, points[i - 1], points[i]);
        InvertSegment(area, points.back(), mouse);
    };
    bool scrolling = false;
    while (!done) {
        TbEventRecord event{};
        bool taken = false;
        // While the view scrolls the next round comes without a rest.
        if (HostWaitEvent(kPolygonEvents, &event, scrolling ? 0 : 2, false, &taken) != 0)
            break;
        const Point now = MouseInPort(area);
        if (now.h != mouse.h || now.v != mouse.v) {
            InvertSegment(area, points.back(), mouse);
            mouse = now;
            InvertSegment(area, points.back(), mouse);
        }
        // The mouse past the content's edge between the clicks scrolls the
        // view as a drag does; the sides follow their points.
        scrolling = !taken && AutoScrollDrag(area, now, invertAll, [&] {
            for (size_t i = 0; i < points.size(); ++i)
                points[i] = DocPointToPort(area, anchors[i]);
            invertAll();
        });
        if (scrolling)
            continue;
        if (!taken)
            continue;
        if (event.what == kTbMouseDownEvent) {
            Point at = event.where;
            SetAreaPort(area);
            TbGlobalToLocal(&at);
            if ((event.modifiers & kShiftKey) != 0)
                at = ConstrainDiagonal(points.back(), at);   // the side at 45 degrees
            InvertSegment(area, points.back(), mouse);
            if (points.size() >= 3 && std::abs(at.h - points.front().h) <= pixels
                && std::abs(at.v - points.front().v) <= pixels) {
                closed = true;
                done = true;
            } else if (at.h == points.back().h && at.v == points.back().v) {
                done = true;
            } else {
                InvertSegment(area, points.back(), at);
                points.push_back(at);
                anchors.push_back(PortPointToDoc(area, at));
            }
            if (!done)
                InvertSegment(area, points.back(), mouse);
        } else if (event.what == kTbKeyDownEvent || event.what == kAutoKeyEvent) {
            const uint8_t key = uint8_t(event.message & 0xFF);
            if (key == kEnterKey) {
                InvertSegment(area, points.back(), mouse);
                closed = (event.modifiers & kOptionKey) != 0;
                done = true;
            } else if (key == kBackspaceKey || key == kDeleteKey) {
                InvertSegment(area, points.back(), mouse);
                if (points.size() >= 2) {
                    InvertSegment(area, points[points.size() - 2], points.back());
                    points.pop_back();
                    anchors.pop_back();
                    InvertSegment(area, points.back(), mouse);
                } else {
                    done = true;
                }
            }
        }
    }
    // The fixed sides go; the page draws the polygon.
    for (size_t i = 1; i < points.size(); ++i)
        InvertSegment(area, points[i - 1], points[i]);
    if (!done)
        InvertSegment(area, points.back(), mouse);
    AddPolygon(area, points, closed);
}

// A tool that makes objects: after the mouse left the press, an outline of
// the shape follows it (the rectangle of the rectangle-shaped tools, square
// with Shift; the line of the line tool) and the rulers mark its place; at
// the release the new shape, of the area's default pen and fill, is put on
// the page selected (a step the undo takes away). A press released where
// it began, or an empty shape, makes nothing. The arrow is chosen again
// unless the tool sticks.
void ToolCreateObject(ChartArea& area, Point start)
{
    uint8_t shape = 0;
    const int16_t makes = ToolMakes(area.currentTool, &shape);
    const bool line = shape == kObjectLine;
    if (shape == kObjectPolygon) {
        DragNewPolygon(area, start);
        if (area.stickyTool == 0)
            SetCurrentTool(area, kArrowTool);
        Redraw(area);
        return;
    }
    Point mouse = start;
    if ((makes == 1 || line) && WaitForDrag(area, start, &mouse)) {
        // Shift squares a rectangle and keeps a line to 45 degrees; while
        // the button is down, H locks the horizontal place of the mouse (it
        // moves the outline up and down only) and V the vertical one, each
        // key again freeing it.
        bool lockH = false;
        bool lockV = false;
        Point locked = mouse;
        const auto place = [&](Point now, bool shift) {
            Point p = { lockV ? locked.v : now.v, lockH ? locked.h : now.h };
            return line && shift ? ConstrainDiagonal(start, p) : p;
        };
        bool squared = ShiftDown();
        mouse = place(mouse, squared);
        UpdateRulerMarks(area, mouse);
        InvertOutline(area, line, start, mouse, squared && !line);
        // The press is kept as a document point for the scrolls.
        const DocPoint anchor = PortPointToDoc(area, start);
        while (TbMouseStillDown()) {
            const Point past = MouseInPort(area);
            if (AutoScrollDrag(
                    area, past, [&] { InvertOutline(area, line, start, mouse, squared && !line); },
                    [&] {
                        const Point moved = DocPointToPort(area, anchor);
                        // A locked place moves with the page.
                        locked.h = int16_t(locked.h + moved.h - start.h);
                        locked.v = int16_t(locked.v + moved.v - start.v);
                        start = moved;
                        mouse = place(past, squared);
                        UpdateRulerMarks(area, mouse);
                        InvertOutline(area, line, start, mouse, squared && !line);
                    }))
                continue;
            TbEventRecord key{};
            while (TbGetNextEvent(TbEventMaskOf(kTbKeyDownEvent), &key)) {
                const uint8_t c = uint8_t(key.message & 0xFF);
                if (c == 'h' || c == 'H') {
                    lockH = !lockH;
                    locked.h = mouse.h;
                } else if (c == 'v' || c == 'V') {
                    lockV = !lockV;
                    locked.v = mouse.v;
                }
            }
            const bool nowSquared = ShiftDown();
            const Point now = place(MouseInPort(area), nowSquared);
            if (now.h == mouse.h && now.v == mouse.v && nowSquared == squared) {
                TbPumpInput(1);
                continue;
            }
            InvertOutline(area, line, start, mouse, squared && !line);
            mouse = now;
            squared = nowSquared;
            UpdateRulerMarks(area, mouse);
            InvertOutline(area, line, start, mouse, squared && !line);
        }
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        InvertOutline(area, line, start, mouse, squared && !line);
        ClearRulerMarks(area);
        const Rect r = SpannedRect(start, mouse, squared);
        Handle object = nullptr;
        int16_t err = 1;
        if (line && (mouse.h != start.h || mouse.v != start.v)) {
            const DocPoint ends[2] = { PortPointToDoc(area, start), PortPointToDoc(area, mouse) };
            err = NewToolShape(area, kObjectLine, {}, 0, ends, &object);
        } else if (!line && r.right > r.left && r.bottom > r.top) {
            const int32_t rounding = area.currentTool == kRoundRectangleTool ? AreaCornerRounding(area) : 0;
            err = NewToolShape(area, shape, PortRectToDoc(area, r), rounding, nullptr, &object);
        }
        Handle list = nullptr;
        if (err == 0 && NewObjectList(1, &list) == 0) {
            SetHandleListAt(list, 1, object);
            if (AddObjectsAsStep(area, list) == 0) {
                object = nullptr;   // the page's now
                area.documentDirty = 1;
                area.saveToFieldPending = 1;
                area.lastAction = 5;
            }
            ChartDisposeHandle(list);   // the entries are the page's (or the object's, freed below)
        }
        if (object != nullptr)
            DisposeObject(area, &object);
    } else {
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    }
    if (area.stickyTool == 0)
        SetCurrentTool(area, kArrowTool);
    Redraw(area);   // made or not, the page and the tool bar are drawn again
}

// How far round a text object a click still finds it: 6 points.
constexpr int32_t kTextHitMargin = 6 * kDocUnitsPerPoint;
// A text placed by a click: 200 by 200 points from the click down.
constexpr int32_t kDefaultTextSide = 200 * kDocUnitsPerPoint;
constexpr int32_t kFullZoom = 0x10000;

// The text object to type into at the point: the one in edit when the
// point lies in its bounds grown by the margin, else the topmost visible,
// unturned text object that holds it so.
Handle FindTextObjectAt(ChartArea& area, const DocPoint& point)
{
    const auto holds = [&](Handle object) {
        const DocRect& b = ObjectOf(object)->bounds;
        return point.x >= b.left - kTextHitMargin && point.x <= b.right + kTextHitMargin
            && point.y <= b.top + kTextHitMargin && point.y >= b.bottom - kTextHitMargin;
    };
    Handle edited = EditedTextObject(area);
    if (edited != nullptr && holds(edited))
        return edited;
    for (int16_t i = HandleListCount(area.objects); i >= 1; --i) {
        Handle object = HandleListAt(area.objects, i);
        const ChartObjectHeader& header = *ObjectOf(object);
        if (header.kind == kObjectText && (header.flags & kObjectHidden) == 0 && header.angle == 0 && holds(object))
            return object;
    }
    return nullptr;
}

// An object left out of the selection; a chart loses its selected part.
void Deselect(Handle object)
{
    ChartObjectHeader& header = *ObjectOf(object);
    header.flags = uint16_t(header.flags & ~kObjectSelected);
    if (header.kind == kObjectChart && reinterpret_cast<ChartChartObject*>(*object)->chart != nullptr) {
        ChartRecord& record = *ChartOf(reinterpret_cast<ChartChartObject*>(*object)->chart);
        record.selectedKind = 0;
        record.selectedIndex = 0;
    }
}

void DeselectAll(ChartArea& area)
{
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        Deselect(HandleListAt(area.objects, i));
    area.selectionChanged = 1;
}

// The text tool (at 100 % only): a click on a text object opens it for
// typing, selected, the caret after its last character; a click elsewhere
// puts a new empty text there (200 by 200 points, its top the line's
// ascent above the click), selected and open for typing, a step the undo
// takes away.
// The pop-up of the fields of the area's table at the point, or with
// allTables of every table with its fields (when the Object menu's field
// item may be chosen); the field chosen is inserted into the text in edit
// as a reference, replacing its selection.
void FieldReferencePopUp(ChartArea& area, Point point, bool allTables)
{
    if ((area.menuStates[kObjectMenuIndex].enabled & (1u << kInsertFieldItem)) == 0)
        return;
    if (!allTables && area.tableNumber < 1)
        return;
    Handle edited = EditedTextObject(area);
    if (edited == nullptr)
        return;
    Point global = point;
    SetAreaPort(area);
    TbLocalToGlobal(&global);
    int16_t table = area.tableNumber;
    int16_t field = allTables ? int16_t(0) : int16_t(1);
    if (HostPopUpFields(&table, global, &field) != 0 || table < 1 || field < 1)
        return;
    const auto& t = *reinterpret_cast<const ChartTextObject*>(*edited);
    int32_t reference = area.reference;
    int32_t object = kTextInEdit;
    int32_t start = t.selectionStart;
    int32_t end = t.selectionEnd;
    unsigned char format[1] = { 0 };
    void* args[] = { &reference, &object, &start, &end, &table, &field, format };
    if (CmdInsertFieldReference(&area, nullptr, args) == 0) {   // a field it refuses inserts nothing
        area.documentDirty = 1;
        area.saveToFieldPending = 1;
        Redraw(area);
    }
}

// A frame narrower than this (18 points) is no dragged frame: the text
// gets the default one.
constexpr int32_t kLeastTextFrameWidth = 18 * kDocUnitsPerPoint;

void InvertTextFrame(ChartArea& area, const DocRect& frame)
{
    const Rect clip = GhostClip(area);
    ChartCanvas canvas(&area, clip);
    if (!canvas.Drawing())
        return;
    void* saved = SaveChartClip();
    ClipChartTo(clip);
    Rect r = DocRectToPort(area, frame);
    r.right = int16_t(r.right + 1);
    r.bottom = int16_t(r.bottom + 1);
    InvertFrame(r);
    RestoreChartClip(saved);
}

// The frame spanned by the two document points: top the higher, left the
// one further left.
DocRect SpannedFrame(DocPoint a, DocPoint b)
{
    return { std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) };
}

// A press of the text tool dragged: the frame from the (snapped) press to
// the snapped mouse follows it while the button is down, and is erased at
// the release. True, with the frame, when it was dragged wider than 18
// points; false when the press was released where it began or narrower.
bool TextFrameDrag(ChartArea& area, Point start, DocRect* out)
{
    Point mouse = start;
    if (!WaitForDrag(area, start, &mouse))
        return false;
    const DocPoint anchor = SnapPointToGrid(area, PortPointToDoc(area, start));
    DocRect frame = SpannedFrame(anchor, SnapPointToGrid(area, PortPointToDoc(area, mouse)));
    UpdateRulerMarks(area, mouse);
    InvertTextFrame(area, frame);
    while (TbMouseStillDown()) {
        const Point now = MouseInPort(area);
        // The frame is kept in document units: it stays on the page as the
        // view scrolls.
        if (AutoScrollDrag(
                area, now, [&] { InvertTextFrame(area, frame); },
                [&] {
                    frame = SpannedFrame(anchor, SnapPointToGrid(area, PortPointToDoc(area, now)));
                    UpdateRulerMarks(area, now);
                    InvertTextFrame(area, frame);
                }))
            continue;
        const DocRect next = SpannedFrame(anchor, SnapPointToGrid(area, PortPointToDoc(area, now)));
        if (next.top == frame.top && next.left == frame.left && next.bottom == frame.bottom
            && next.right == frame.right) {
            TbPumpInput(1);
            continue;
        }
        InvertTextFrame(area, frame);
        frame = next;
        UpdateRulerMarks(area, now);
        InvertTextFrame(area, frame);
    }
    InvertTextFrame(area, frame);
    ClearRulerMarks(area);
    if (int64_t(frame.right) - frame.left <= kLeastTextFrameWidth)
        return false;
    *out = frame;
    return true;
}

void TextToolClick(ChartArea& area, Point point)
{
    // A press on no text may drag the new text's frame.
    DocRect dragged{};
    const bool wide = area.viewport.zoom == kFullZoom && FindTextObjectAt(area, PortPointToDoc(area, point)) == nullptr
        && TextFrameDrag(area, point, &dragged);
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    if (area.viewport.zoom != kFullZoom)
        return;
    const DocPoint at = SnapPointToGrid(area, PortPointToDoc(area, point));
    Handle text = FindTextObjectAt(area, at);
    // Option in the text being typed: the area's table's fields pop up, and
    // the one chosen goes into the text as a reference at the caret.
    if (text != nullptr && text == EditedTextObject(area) && (TbCurrentModifiers() & kOptionKey) != 0) {
        FieldReferencePopUp(area, point, /*allTables=*/ShiftDown());
        return;
    }
    if (text != nullptr) {
        DeselectAll(area);
        ObjectOf(text)->flags = uint16_t(ObjectOf(text)->flags | kObjectSelected);
        area.objectInEdit = text;
        const int32_t end = TextObjectLength(text);
        SetTextObjectSelection(text, end, end);
        Redraw(area);
        return;
    }
    area.objectInEdit = nullptr;
    DeselectAll(area);
    const ChartTextAttributes defaults = AreaTextDefaults(area);
    ChartTextStyle style;
    style.font = defaults.font;
    style.size = defaults.size;
    style.face = defaults.face;
    ChartFontMetrics metrics{};
    {
        ChartCanvas canvas(&area, area.formRect);
        ApplyTextStyle(style);
        metrics = CurrentFontMetrics();
    }
    const int32_t ascent = PixelLengthToDoc(area, metrics.ascent);
    const DocRect frame = wide ? dragged
                               : DocRect{ at.y + ascent, at.x, at.y + ascent - kDefaultTextSide, at.x + kDefaultTextSide };
    Handle object = nullptr;
    Handle list = nullptr;
    if (NewTextObject(area, "", 0, frame, &object) != 0)
        return;
    if (wide)
        ApplyAutoHeight(area, object);   // the dragged width; the height its lines'
    if (NewObjectList(1, &list) != 0) {
        DisposeObject(area, &object);
        return;
    }
    SetHandleListAt(list, 1, object);
    if (AddObjectsAsStep(area, list) != 0) {
        ChartDisposeHandle(list);
        DisposeObject(area, &object);
        return;
    }
    ChartDisposeHandle(list);   // the entry is the page's
    area.objectInEdit = object;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    area.lastAction = 5;
    Redraw(area);
}

// The marquee's stripes move on after 4 ticks.
constexpr uint32_t kMarqueeTicks = 4;
constexpr uint8_t kPreferenceTouching = 0x80;

void InvertMarquee(ChartArea& area, Point anchor, Point mouse, int32_t pattern)
{
    const Rect clip = GhostClip(area);
    ChartCanvas canvas(&area, clip);
    if (!canvas.Drawing())
        return;
    void* saved = SaveChartClip();
    ClipChartTo(clip);
    Rect r = SpannedRect(anchor, mouse, false);
    r.right = int16_t(r.right + 1);
    r.bottom = int16_t(r.bottom + 1);
    InvertPatternFrame(r, MarqueePattern(pattern));
    RestoreChartClip(saved);
}

// A press of the arrow on no object: the marquee (its stripes marching)
// follows the mouse with the marquee's cursor; at the release the objects
// wholly inside it are selected (with Shift they change their state and
// the others keep theirs; touching ones count too with the command key,
// or, when the preferences say so, unless the control key is down). A
// press released where it began clears the selection (not with Shift).
void MarqueeSelect(ChartArea& area, Point start)
{
    const bool shift = (TbCurrentModifiers() & kShiftKey) != 0;
    Point mouse = start;
    if (!WaitForDrag(area, start, &mouse)) {
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        if (!shift)
            DeselectAll(area);
        Redraw(area);
        return;
    }
    EndBusy(kCursorMarquee);
    int32_t pattern = 0;
    uint32_t drawnAt = TbTickCount();
    UpdateRulerMarks(area, mouse);
    InvertMarquee(area, start, mouse, pattern);
    // The start is kept as a document point: a scroll brings it to its new
    // place in the port.
    const DocPoint anchor = PortPointToDoc(area, start);
    while (TbMouseStillDown()) {
        const Point now = MouseInPort(area);
        int32_t dh = 0;
        int32_t dv = 0;
        if (AreaDisplayFlag(area, kDisplayAutoscroll) && AutoScrollAmount(area, now, &dh, &dv)) {
            // Past the content's edge the view scrolls towards the mouse
            // (the page drawn again), and the frame follows.
            InvertMarquee(area, start, mouse, pattern);
            ScrollByPixels(area, dh, dv);
            start = DocPointToPort(area, anchor);
            mouse = now;
            UpdateRulerMarks(area, mouse);
            InvertMarquee(area, start, mouse, pattern);
            drawnAt = TbTickCount();
            continue;
        }
        const bool moved = now.h != mouse.h || now.v != mouse.v;
        if (!moved && TbTickCount() - drawnAt <= kMarqueeTicks) {
            TbPumpInput(1);
            continue;
        }
        InvertMarquee(area, start, mouse, pattern);
        if (!moved)
            pattern = (pattern + 1) & 7;
        mouse = now;
        UpdateRulerMarks(area, mouse);
        InvertMarquee(area, start, mouse, pattern);
        drawnAt = TbTickCount();
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    InvertMarquee(area, start, mouse, pattern);
    ClearRulerMarks(area);
    EndBusy(kCursorArrow);
    const Rect r = SpannedRect(start, mouse, false);
    if (r.right <= r.left || r.bottom <= r.top) {
        if (!shift)
            DeselectAll(area);
        Redraw(area);
        return;
    }
    const uint16_t keys = TbCurrentModifiers();
    const bool touching = (gChart->preferences[0] & kPreferenceTouching) == 0
        ? (keys & kCommandKey) != 0
        : (keys & kControlKey) == 0;
    const DocRect frame = PortRectToDoc(area, r);
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        if ((header.flags & kObjectHidden) != 0)
            continue;
        const DocRect& b = header.bounds;
        const bool inside = b.left >= frame.left && b.right <= frame.right && b.top <= frame.top && b.bottom >= frame.bottom;
        const bool touches = b.left <= frame.right && b.right >= frame.left && b.bottom <= frame.top && b.top >= frame.bottom;
        const bool taken = inside || (touching && touches);
        if (shift) {
            if (taken)
                header.flags = uint16_t(header.flags ^ kObjectSelected);
        } else {
            header.flags = uint16_t(taken ? header.flags | kObjectSelected : header.flags & ~kObjectSelected);
        }
    }
    area.selectionChanged = 1;
    Redraw(area);
}

// A handle is hit within 2 pixels both ways.
constexpr int16_t kHandleTolerance = 2;
// The edges a handle moves, top-left first round the frame.
struct HandleEdges {
    int16_t h;   // 2 the left edge, 8 the right, 0 none
    int16_t v;   // 1 the top edge, 4 the bottom, 0 none
};
constexpr HandleEdges kHandleEdges[8] = { { 2, 1 }, { 0, 1 }, { 8, 1 }, { 8, 0 }, { 8, 4 }, { 0, 4 }, { 2, 4 },
    { 2, 0 } };

bool Near(Point a, Point b)
{
    return std::abs(a.h - b.h) <= kHandleTolerance && std::abs(a.v - b.v) <= kHandleTolerance;
}

// Whether a member of the group, through nested groups, is turned.
bool HasTurnedMember(Handle group)
{
    Handle members = reinterpret_cast<ChartGroupObject*>(*group)->members;
    for (int16_t i = 1; i <= HandleListCount(members); ++i) {
        Handle member = HandleListAt(members, i);
        if (member == nullptr)
            continue;
        if (ObjectOf(member)->angle != 0)
            return true;
        if (ObjectOf(member)->kind == kObjectGroup && HasTurnedMember(member))
            return true;
    }
    return false;
}

// A press on a handle of the one selected object starts a resize (a line:
// the drag of one of its ends); false when the press is on none.
bool StartReshape(ChartArea& area, Point point, Point where)
{
    sDrag = Drag{};
    Handle only = nullptr;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if ((ObjectOf(object)->flags & kObjectSelected) == 0)
            continue;
        if (only != nullptr)
            return false;   // several selected: they move together
        only = object;
    }
    // A turned object has its handles on its turned frame, not reshaped here.
    if (only == nullptr || ObjectOf(only)->angle != 0 || (ObjectOf(only)->flags & kObjectHidden) != 0)
        return false;
    Drag drag{ &area, only, where, false };
    drag.start = where;
    if (ObjectOf(only)->kind == kObjectLine) {
        const auto& line = *reinterpret_cast<ChartLineObject*>(*only);
        drag.end = Near(DocPointToPort(area, line.start), point) ? 1 : Near(DocPointToPort(area, line.end), point) ? 2 : 0;
        if (drag.end == 0)
            return false;
        drag.mode = DragMode::kLineEnd;
        sDrag = drag;
        return true;
    }
    const Rect frame = DocRectToPort(area, ObjectOf(only)->bounds);
    const int16_t midH = int16_t((frame.left + frame.right) / 2);
    const int16_t midV = int16_t((frame.top + frame.bottom) / 2);
    const Point handles[8] = { { frame.top, frame.left }, { frame.top, midH }, { frame.top, frame.right },
        { midV, frame.right }, { frame.bottom, frame.right }, { frame.bottom, midH }, { frame.bottom, frame.left },
        { midV, frame.left } };
    // From the left middle back to the top-left: the first one near wins.
    for (int n = 7; n >= 0; --n) {
        if (!Near(handles[n], point))
            continue;
        drag.mode = DragMode::kResize;
        drag.bounds = ObjectOf(only)->bounds;
        drag.hEdge = kHandleEdges[n].h;
        drag.vEdge = kHandleEdges[n].v;
        // A group with turned members can only be scaled, from a corner.
        drag.keepRatio = ObjectOf(only)->kind == kObjectGroup && HasTurnedMember(only);
        if (drag.keepRatio && (drag.hEdge == 0 || drag.vEdge == 0))
            return true;   // its side handles do nothing
        sDrag = drag;
        return true;
    }
    return false;
}

// The rectangle the resize gives at the mouse (document units): the moving
// edges at the mouse's place, snapped to the grid; the others stay.
DocRect ResizedRect(const ChartArea& area, Point where)
{
    DocRect rect = sDrag.bounds;
    const DocPoint mouse = SnapPointToGrid(area, PortPointToDoc(area, where));
    if (sDrag.hEdge == 2)
        rect.left = mouse.x;
    else if (sDrag.hEdge == 8)
        rect.right = mouse.x;
    if (sDrag.vEdge == 1)
        rect.top = mouse.y;
    else if (sDrag.vEdge == 4)
        rect.bottom = mouse.y;
    if (sDrag.keepRatio) {
        // The edge that moved less follows the other through the ratio.
        const DocRect& was = sDrag.bounds;
        const int64_t oldWidth = int64_t(was.right) - was.left;
        const int64_t oldHeight = int64_t(was.top) - was.bottom;
        const int64_t width = int64_t(rect.right) - rect.left;
        const int64_t height = int64_t(rect.top) - rect.bottom;
        if (oldWidth > 0 && oldHeight > 0) {
            if (std::llabs(width - oldWidth) * oldHeight >= std::llabs(height - oldHeight) * oldWidth) {
                const int64_t h = width * oldHeight / oldWidth;
                if (sDrag.vEdge == 1)
                    rect.top = int32_t(std::clamp<int64_t>(rect.bottom + h, INT32_MIN, INT32_MAX));
                else
                    rect.bottom = int32_t(std::clamp<int64_t>(rect.top - h, INT32_MIN, INT32_MAX));
            } else {
                const int64_t w = height * oldWidth / oldHeight;
                if (sDrag.hEdge == 2)
                    rect.left = int32_t(std::clamp<int64_t>(rect.right - w, INT32_MIN, INT32_MAX));
                else
                    rect.right = int32_t(std::clamp<int64_t>(rect.left + w, INT32_MIN, INT32_MAX));
            }
        }
    }
    return rect;
}

// One step of a resize or a line end's drag; the first that changes the
// object records the undo step, the later ones reshape it further.
void ReshapeStep(ChartArea& area, Point where)
{
    if (sDrag.mode == DragMode::kLineEnd) {
        const DocPoint point = SnapPointToGrid(area, PortPointToDoc(area, where));
        if (!sDrag.recorded) {
            sDrag.recorded = MoveLineEnd(area, sDrag.object, sDrag.end, point);
            return;
        }
        // The step holds the line as it was; the later moves reshape it.
        auto& line = *reinterpret_cast<ChartLineObject*>(*sDrag.object);
        (sDrag.end == 1 ? line.start : line.end) = point;
        RecomputeBounds(area, sDrag.object);
        ObjectOf(sDrag.object)->flags = uint16_t(ObjectOf(sDrag.object)->flags | kObjectChanged);
        return;
    }
    const DocRect rect = ResizedRect(area, where);
    if (!sDrag.recorded) {
        sDrag.recorded = CommitResize(area, sDrag.object, rect);
        return;
    }
    ReshapeObject(area, sDrag.object, rect);
}

// Resizes the one selected object by the handle pressed (a line: moves the
// end pressed) while the button is down: the object takes its new shape at
// each move (the rulers mark the mouse), the first change recording the
// step the undo takes back. A press released where it began changes nothing.
void DragResize(ChartArea& area, Point start)
{
    Point mouse = start;
    const bool moved = WaitForDrag(area, start, &mouse);
    if (moved && sDrag.object != nullptr) {
        for (;;) {
            ReshapeStep(area, mouse);
            if (sDrag.recorded)
                area.documentDirty = 1;
                area.saveToFieldPending = 1;
            Redraw(area);
            UpdateRulerMarks(area, mouse);
            Point now = MouseInPort(area);
            // Past the content's edge the view scrolls and the shape follows
            // the mouse's new place on the page (the page is drawn at each
            // step: nothing to take away first).
            bool scrolled = false;
            while (TbMouseStillDown() && !scrolled) {
                scrolled = AutoScrollDrag(area, now, [] {}, [] {});
                if (scrolled || now.h != mouse.h || now.v != mouse.v)
                    break;
                TbPumpInput(1);
                now = MouseInPort(area);
            }
            if (!scrolled && now.h == mouse.h && now.v == mouse.v)
                break;   // released where it last was
            mouse = now;
        }
        ClearRulerMarks(area);
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    sDrag = Drag{};
    Redraw(area);
}

// The display flag that keeps the rulers' origin where it is.
constexpr int32_t kDisplayRulerLock = 3;

// A press in the corner where the rulers meet: the rulers mark the mouse
// while the button is down, and the (snapped) release point becomes the
// place where the rulers count 0, on each ruler whose range holds it; a
// release in the corner again puts the zero back on the page's top-left
// corner. False when the press is not the corner's (or the origin is
// locked).
bool RulerCornerClick(ChartArea& area, Point point)
{
    const Rect corner = RulerCornerRect(area);
    if (!Inside(corner, point) || AreaDisplayFlag(area, kDisplayRulerLock))
        return false;
    Point mouse = point;
    UpdateRulerMarks(area, mouse);
    while (TbMouseStillDown()) {
        const Point now = MouseInPort(area);
        if (now.h == mouse.h && now.v == mouse.v) {
            TbPumpInput(1);
            continue;
        }
        mouse = now;
        UpdateRulerMarks(area, mouse);
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    mouse = MouseInPort(area);
    ClearRulerMarks(area);
    if (Inside(corner, mouse)) {
        SetRulerOrigin(area, 0, 0);
    } else {
        const DocPoint at = SnapPointToGrid(area, PortPointToDoc(area, mouse));
        const Rect content = ComputeContentRect(area);
        const DocRect bounds = GetDocumentBounds(area);
        int32_t h = 0;
        int32_t v = 0;
        AreaRulerOrigin(area, &h, &v);
        const bool inH = mouse.h > content.left && mouse.h < content.right;
        const bool inV = mouse.v > content.top && mouse.v < content.bottom;
        if (!inH && !inV)
            return true;
        if (inH)
            h = int32_t(std::clamp<int64_t>(int64_t(at.x) - bounds.left, INT32_MIN, INT32_MAX));
        if (inV)
            v = int32_t(std::clamp<int64_t>(int64_t(bounds.top) - at.y, INT32_MIN, INT32_MAX));
        SetRulerOrigin(area, h, v);
    }
    Redraw(area);   // the rulers count from their new zero
    return true;
}

} // namespace

void AreaMouseDown(ChartArea& area, Point where)
{
    const Point point = PortPoint(area, where);
    // In a form the area's own menu bar and tool bar lie above the page.
    if (area.ownWindow == nullptr && AreaShowsMenuBar(area) && Inside(MenuBarStrip(area), point)) {
        // The menu chosen there runs as in the area's own window.
        SetAreaPort(area);
        const int32_t choice = TrackAreaMenuBar(area);
        const auto menu = int16_t(choice >> 16);
        const auto item = int16_t(choice & 0xFFFF);
        if (menu > 0 && item > 0) {
            gChart->actionSource = kChartActionFrameClick;
            (void)RunAreaMenuCommand(area, menu, item);   // a failing command reported its own alert
            area.menusStale = 1;
            Redraw(area);
        }
        return;
    }
    if (area.ownWindow == nullptr && AreaShowsToolBar(area) && Inside(ToolBarStrip(area), point)) {
        ComputeToolRects(area);
        if (AreaShownPart(area, kShownChartButton) && Inside(ChartButtonBox(area), point))
            (void)ChartButtonClick(area, point);   // a press beside the button does nothing
        else if (AreaShownPart(area, kShownToolButtons) && Inside(ToolButtonsRect(area), point))
            ToolBarClick(area, point, gChart->doubleClickFlag != 0);
        Redraw(area);
        return;
    }
    if (RulerCornerClick(area, point))
        return;
    uint8_t shape = 0;
    if (ToolMakes(area.currentTool, &shape) != 0) {
        // A tool that makes objects starts with nothing selected.
        for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
            ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
            header.flags = uint16_t(header.flags & ~kObjectSelected);
        }
        area.selectionChanged = 1;
        ToolCreateObject(area, point);
        return;
    }
    if (area.currentTool == kTextTool) {
        TextToolClick(area, point);
        return;
    }
    area.objectInEdit = nullptr;   // a click with the arrow ends the typing
    if (StartReshape(area, point, where)) {
        DragResize(area, point);
        return;
    }
    int32_t part = 0;
    Handle hit = ObjectAt(area, point, &part);
    if (hit == nullptr) {
        MarqueeSelect(area, point);
        return;
    }
    if ((TbCurrentModifiers() & kShiftKey) != 0) {
        // Shift adds the object to the selection or takes it out; no drag.
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        for (Handle object : SelectedOnPage(area)) {
            // The selected charts are taken whole.
            if (ObjectOf(object)->kind == kObjectChart) {
                ChartRecord& record = *ChartOf(reinterpret_cast<ChartChartObject*>(*object)->chart);
                record.selectedKind = 0;
                record.selectedIndex = 0;
            }
        }
        ObjectOf(hit)->flags = uint16_t(ObjectOf(hit)->flags ^ kObjectSelected);
        area.selectionChanged = 1;
        Redraw(area);
        return;
    }
    bool aloneSelected = (ObjectOf(hit)->flags & kObjectSelected) != 0;
    for (int16_t i = 1; i <= HandleListCount(area.objects) && aloneSelected; ++i) {
        Handle other = HandleListAt(area.objects, i);
        aloneSelected = other == hit || (ObjectOf(other)->flags & kObjectSelected) == 0;
    }
    // A press on an object of the selection keeps the selection (the drag
    // moves it whole); on another one it selects that one alone.
    if ((ObjectOf(hit)->flags & kObjectSelected) == 0 || ObjectOf(hit)->kind == kObjectChart) {
        for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
            Handle object = HandleListAt(area.objects, i);
            if (object == hit)
                ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectSelected);
            else
                Deselect(object);
        }
    }
    // Control on the one selected chart pops its type menu up there.
    const bool chart = ObjectOf(hit)->kind == kObjectChart;
    if (chart && aloneSelected && (TbCurrentModifiers() & kControlKey) != 0) {
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        Point global = point;
        SetAreaPort(area);
        TbLocalToGlobal(&global);
        ChartTypePopUp(area, hit, global);
        Redraw(area);
        return;
    }
    if (chart) {
        Handle chartHandle = reinterpret_cast<ChartChartObject*>(*hit)->chart;
        ChartRecord& record = *ChartOf(chartHandle);
        if (!aloneSelected) {
            // A chart newly selected is selected whole.
            record.selectedKind = 0;
            record.selectedIndex = 0;
        } else {
            // On the one selected chart a press takes the part under the
            // mouse (here the Ctrl key is Command and Control at once, and
            // a Control-click pops the type menu up, so the press needs no
            // key). A press on the part already selected lets the chart
            // edit it with the mouse (the legend dragged to a place of its
            // own, a pie's wedge out of the pie); when the chart does not
            // edit that part, the drag moves the chart.
            const int32_t selectedPart = (int32_t(record.selectedKind) << 16) | uint16_t(record.selectedIndex);
            if (part != 0 && part == selectedPart && gChart->doubleClickFlag == 0) {
                int16_t dh = 0;
                int16_t dv = 0;
                ChartObjectOffset(area, hit, &dh, &dv);
                if (EditChartAt(&area, dh, dv, point, chartHandle)) {
                    // The chart kept the change in its undo record: an
                    // undo step of the area (kind 15) puts it back.
                    record.changed = 1;
                    ChartDataChanged(area, hit);
                    RecordChartPartStep(area, hit);
                    area.documentDirty = 1;
                    area.saveToFieldPending = 1;
                    Redraw(area);
                    return;
                }
            }
            record.selectedKind = int16_t(part >> 16);
            record.selectedIndex = int16_t(part & 0xFFFF);
        }
    }
    area.selectionChanged = 1;
    Redraw(area);   // the marks of the new selection
    // A double click opens a chart: its type dialog; the area's event
    // method takes the double click instead when it asks for it.
    if (gChart->doubleClickFlag != 0) {
        TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
        area.lastAction = kActionDoubleClick;
        if (chart && (area.actionMask & kDoubleClickActionBit) == 0) {
            gChart->actionSource = kChartActionObjectClick;
            (void)ChartMenuCommand(area, kChartTypeItem);   // a cancel leaves the chart as it was
            Redraw(area);
        }
        return;
    }
    DragSelection(area, point);
}

void AreaMouseMoved(ChartArea& area, Point where)
{
    // A press tracks its own drag; a move with the button up leaves marks
    // of a drag nowhere.
    if (!TbIsButtonHeld(kTbLeftButton))
        ClearRulerMarks(area);
    (void)where;   // the drag reads the mouse itself
}

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kLeftArrow = 28;
constexpr uint8_t kRightArrow = 29;
constexpr uint8_t kUpArrow = 30;
constexpr uint8_t kDownArrow = 31;

bool AnySelected(const ChartArea& area)
{
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        if ((ObjectOf(HandleListAt(area.objects, i))->flags & kObjectSelected) != 0)
            return true;
    return false;
}

// The selected objects moved by an arrow's step, as a drag moves them (the
// undo takes the move back); nothing moves when one of them would leave
// the page.
void NudgeSelection(ChartArea& area, uint8_t arrow)
{
    const int32_t step = AreaNudgeStep(area);
    const int32_t dx = arrow == kLeftArrow ? -step : arrow == kRightArrow ? step : 0;
    const int32_t dy = arrow == kUpArrow ? step : arrow == kDownArrow ? -step : 0;
    std::vector<Handle> moved;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if ((ObjectOf(object)->flags & kObjectSelected) == 0)
            continue;
        if (HasDocumentBounds(area)) {
            DocRect bounds = ObjectOf(object)->bounds;
            bounds = { bounds.top + dy, bounds.left + dx, bounds.bottom + dy, bounds.right + dx };
            if (!BoundsIntersect(bounds, GetDocumentBounds(area)))
                return;
        }
        moved.push_back(object);
    }
    if (!moved.empty())
        MoveObjectsAsStep(area, moved, dx, dy);
}

constexpr uint8_t kEnter = 3;
constexpr uint8_t kTab = 9;
constexpr uint8_t kReturn = 13;

// The characters start..end of the text in edit replaced by the typed
// text, the caret after it, as a step of the typing's undo; the text's
// height follows its lines.
void TypeIntoText(ChartArea& area, Handle text, const std::string& typed, bool before)
{
    const auto& t = *reinterpret_cast<const ChartTextObject*>(*text);
    int32_t start = t.selectionStart;
    const int32_t end = t.selectionEnd;
    if (before && start == end && start > 0)
        --start;   // backspace at the caret takes the character before it
    if (typed.empty() && start == end)
        return;   // nothing to take
    // A reference is taken whole, and the step keeps it.
    int32_t end2 = end;
    SnapRangeToRuns(t.references, &start, &end2);
    const std::string removed = TextObjectText(text).substr(size_t(start), size_t(end2 - start));
    const std::vector<Handle> runs = CopyRunsInRange(text, start, end2);
    if (!ReplaceTextRange(area, text, start, end2, typed, nullptr)) {
        for (Handle run : runs)
            ChartDisposeHandle(run);
        return;
    }
    RecordTyping(area, text, start, removed, int32_t(typed.size()), runs);
    for (Handle run : runs)
        ChartDisposeHandle(run);
    const int32_t caret = start + int32_t(typed.size());
    SetTextObjectSelection(text, caret, caret);
    ApplyAutoHeight(area, text);
    ObjectOf(text)->flags = uint16_t(ObjectOf(text)->flags | kObjectChanged);
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    Redraw(area);
}

// Enter ends the typing into a text; backspace deletes the text's
// selection or the character before the caret while a text is typed into,
// else the selected objects; an arrow moves the caret of the text in edit
// or the selected objects; true when used.
bool ObjectKey(ChartArea& area, uint8_t character, bool command)
{
    Handle edited = EditedTextObject(area);
    if (character == kEnter && edited != nullptr) {
        area.objectInEdit = nullptr;
        Redraw(area);
        return true;
    }
    if (edited != nullptr && character == kBackspace && !command) {
        TypeIntoText(area, edited, std::string(), /*before=*/true);
        return true;
    }
    if (edited != nullptr && character >= kLeftArrow && character <= kDownArrow) {
        const auto& t = *reinterpret_cast<const ChartTextObject*>(*edited);
        int32_t caret = character == kLeftArrow || character == kUpArrow ? t.selectionStart - 1 : t.selectionEnd + 1;
        caret = std::clamp<int32_t>(caret, 0, TextObjectLength(edited));
        SetTextObjectSelection(edited, caret, caret);
        return true;
    }
    if (character == kBackspace && !command) {
        AreaDeleteSelection(area);
        return true;
    }
    if (character >= kLeftArrow && character <= kDownArrow && AnySelected(area)) {
        NudgeSelection(area, character);
        return true;
    }
    return false;
}

} // namespace

namespace {

// The character the function keys and the help key give; their key codes
// tell them apart.
constexpr uint8_t kFunctionCharacter = 16;
constexpr uint8_t kF1 = 122;
constexpr uint8_t kF2 = 120;
constexpr uint8_t kF3 = 99;
constexpr uint8_t kF4 = 118;
// F5 to F15: taken, and nothing done.
constexpr uint8_t kOtherFunctionKeys[] = { 96, 97, 98, 100, 101, 103, 105, 107, 109, 111, 113 };
constexpr uint32_t kHelpType = 0x4B484C50;   // 'KHLP'
constexpr int16_t kHelpId = 14500;

bool IsFunctionKeyCode(uint8_t code)
{
    if (code == kF1 || code == kF2 || code == kF3 || code == kF4)
        return true;
    for (uint8_t other : kOtherFunctionKeys)
        if (code == other)
            return true;
    return false;
}

// F1 undoes, F2 cuts, F3 copies, F4 pastes; the other function keys are
// taken without effect. False for any other key.
bool FunctionKeyCommand(ChartArea& area, uint8_t keyCode)
{
    switch (keyCode) {
    case kF1: AreaUndo(area); return true;
    case kF2: CutCommand(area); return true;
    case kF3: CopyCommand(area); return true;
    case kF4: PasteCommand(area); return true;
    default: return IsFunctionKeyCode(keyCode);
    }
}

} // namespace

bool AreaKeyDown(ChartArea& area, uint8_t character, uint16_t modifiers, uint8_t keyCode)
{
    if (character == kFunctionCharacter && !IsFunctionKeyCode(keyCode)) {
        // The help key: the module's help text, when it has one.
        Handle help = TbGetResource(kHelpType, kHelpId);
        if (help == nullptr) {
            TbSysBeep(1);
            return false;
        }
        TbReleaseResource(help);
        return true;
    }
    if (character == kDelete)
        character = kBackspace;
    const bool command = (modifiers & (kCommandKey | kControlKey)) != 0;
    if (!command && ((character > 31 && character != kDelete) || character == kReturn || character == kTab)) {
        // A character typed: into the text in edit, else not the area's.
        Handle edited = EditedTextObject(area);
        if (edited == nullptr)
            return false;
        TypeIntoText(area, edited, std::string(1, char(character == kReturn ? '\r' : character)), false);
        return true;
    }
    if (!command)
        return ScrollKey(area, character) || ObjectKey(area, character, false) || FunctionKeyCommand(area, keyCode);
    if (character >= kLeftArrow && character <= kDownArrow)
        return ObjectKey(area, character, true);
    if (character == kFunctionCharacter)
        return FunctionKeyCommand(area, keyCode);
    // With Ctrl a letter may come as its control character.
    const uint8_t letter = character >= 1 && character <= 26 ? uint8_t('a' + character - 1)
        : character >= 'A' && character <= 'Z'              ? uint8_t(character - 'A' + 'a')
                                                            : character;
    switch (letter) {
    case 'z': AreaUndo(area); return true;
    case 'x': CutCommand(area); return true;
    case 'c': CopyCommand(area); return true;
    case 'v': PasteCommand(area); return true;
    default: return AreaMenuKey(area, letter);
    }
}

void AreaUndo(ChartArea& area)
{
    if (UndoLastAction(area))
        Redraw(area);
}

namespace {

// The selected objects of the page in a new list block (the entries the
// page's); null when none is selected.
Handle SelectedList(ChartArea& area)
{
    int16_t count = 0;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        count = int16_t(count + ((ObjectOf(HandleListAt(area.objects, i))->flags & kObjectSelected) != 0 ? 1 : 0));
    Handle list = nullptr;
    if (count == 0 || NewHandleList(count, &list) != 0)
        return nullptr;
    int16_t n = 0;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        if ((ObjectOf(HandleListAt(area.objects, i))->flags & kObjectSelected) != 0)
            SetHandleListAt(list, ++n, HandleListAt(area.objects, i));
    return list;
}

} // namespace

namespace {

// The module knows the clipboard as it left it.
void NoteScrapCount()
{
    if (gChart != nullptr)
        gChart->scrapCount = int16_t(TbInfoScrap());
}

// The range selected in the text in edit.
void EditedRange(Handle text, int32_t* start, int32_t* end)
{
    const auto& t = *reinterpret_cast<const ChartTextObject*>(*text);
    const int32_t length = TextObjectLength(text);
    *start = std::clamp<int32_t>(t.selectionStart, 0, length);
    *end = std::clamp<int32_t>(t.selectionEnd, *start, length);
}

// The text in edit changed: its height follows its lines, it is drawn
// again and the document is changed.
void EditedTextChanged(ChartArea& area, Handle text)
{
    ApplyAutoHeight(area, text);
    ObjectOf(text)->flags = uint16_t(ObjectOf(text)->flags | kObjectChanged);
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    Redraw(area);
}

// Copy of the selected characters of the text in edit onto the clipboard
// (the clipboard's text before it kept by the step); false when none is
// selected.
bool CopyTextCommand(ChartArea& area, Handle text)
{
    int32_t start = 0;
    int32_t end = 0;
    EditedRange(text, &start, &end);
    if (start == end)
        return false;
    std::string before;
    const bool had = ClipboardText(&before);
    PutClipboardText(TextObjectText(text).substr(size_t(start), size_t(end - start)));
    NoteScrapCount();
    RecordTextEdit(area, text, kTextEditCopy, start, end, before, had);
    return true;
}

// The selected characters of the text in edit cut onto the clipboard.
void CutTextCommand(ChartArea& area, Handle text)
{
    int32_t start = 0;
    int32_t end = 0;
    EditedRange(text, &start, &end);
    if (start == end)
        return;
    // A range that cuts into a reference takes the whole reference.
    SnapRangeToRuns(reinterpret_cast<const ChartTextObject*>(*text)->references, &start, &end);
    const std::string cut = TextObjectText(text).substr(size_t(start), size_t(end - start));
    const std::vector<Handle> runs = CopyRunsInRange(text, start, end);
    const auto release = [&runs]() {
        for (Handle run : runs)
            ChartDisposeHandle(run);
    };
    if (!ReplaceTextRange(area, text, start, end, std::string(), nullptr)) {
        release();
        return;
    }
    PutClipboardText(cut);
    NoteScrapCount();
    RecordTextEdit(area, text, kTextEditCut, start, start, cut, true, runs);
    release();
    SetTextObjectSelection(text, start, start);
    EditedTextChanged(area, text);
}

// The clipboard's text in place of the selected characters of the text in
// edit, the caret after it.
void PasteTextCommand(ChartArea& area, Handle text)
{
    std::string pasted;
    if (!ClipboardText(&pasted) || pasted.empty())
        return;
    int32_t start = 0;
    int32_t end = 0;
    EditedRange(text, &start, &end);
    SnapRangeToRuns(reinterpret_cast<const ChartTextObject*>(*text)->references, &start, &end);
    const std::string removed = TextObjectText(text).substr(size_t(start), size_t(end - start));
    const std::vector<Handle> runs = CopyRunsInRange(text, start, end);
    const auto release = [&runs]() {
        for (Handle run : runs)
            ChartDisposeHandle(run);
    };
    if (!ReplaceTextRange(area, text, start, end, pasted, nullptr)) {
        release();
        return;
    }
    const int32_t caret = start + int32_t(pasted.size());
    RecordTextEdit(area, text, kTextEditPaste, start, caret, removed, true, runs);
    release();
    SetTextObjectSelection(text, caret, caret);
    EditedTextChanged(area, text);
}

} // namespace

void CopyCommand(ChartArea& area)
{
    if (Handle text = EditedTextObject(area)) {
        (void)CopyTextCommand(area, text);   // nothing selected: the clipboard stays
        return;
    }
    Handle list = SelectedList(area);
    if (list == nullptr)
        return;
    Handle picture = nullptr;
    int16_t err = PictureOfObjects(area, list, &picture, /*trimToInk=*/true);
    if (err == 0)
        err = AppendChartDataBlock(area, /*settings=*/false, list, picture);
    ChartDisposeHandle(list);   // the entries are the page's
    if (err == 0) {
        (void)TbZeroScrap();   // emptying the scrap cannot fail
        ChartLockHandle(picture);
        (void)TbPutScrap(TbGetHandleSize(picture), kPictType, *picture);   // a scrap that refuses keeps what it had
        ChartUnlockHandle(picture);
        gChart->scrapCount = int16_t(TbInfoScrap());
    }
    ChartDisposeHandle(picture);
}

void CutCommand(ChartArea& area)
{
    if (Handle text = EditedTextObject(area)) {
        CutTextCommand(area, text);
        return;
    }
    Handle list = SelectedList(area);
    if (list == nullptr)
        return;
    ChartDisposeHandle(list);
    CopyCommand(area);
    AreaDeleteSelection(area);
}

void AreaDeleteSelection(ChartArea& area)
{
    Handle list = SelectedList(area);
    if (list == nullptr)
        return;
    ChartDisposeHandle(list);   // the entries are the page's
    // The step keeps the objects that leave until it is forgotten.
    if (DeleteSelection(area, /*cut=*/true))
        Redraw(area);
}

void AreaClear(ChartArea& area)
{
    if (DeleteSelection(area))
        Redraw(area);
}

// The clipboard's text as a new text object about the middle of the view,
// in the style of its first run when the clipboard keeps the text's
// styles, its height fitted to the text; selected, a step the undo takes
// away. False when the clipboard holds no text (or one too long, with a
// beep).
bool PasteTextAsObject(ChartArea& area)
{
    std::string pasted;
    if (!ClipboardText(&pasted) || pasted.empty())
        return false;
    if (pasted.size() > size_t(kMostTextCharacters)) {
        TbSysBeep(kPasteBeep);
        return true;   // the clipboard's text stays where it is
    }
    const DocRect view = PortRectToDoc(area, ComputeContentRect(area));
    const int32_t x = int32_t((int64_t(view.left) + view.right) / 2);
    const int32_t y = int32_t((int64_t(view.top) + view.bottom) / 2);
    const int32_t half = kPastedTextSide / 2;
    Handle object = nullptr;
    if (NewTextObject(area, pasted.data(), int32_t(pasted.size()), { y + half, x - half, y - half, x + half }, &object)
        != 0)
        return true;
    if (Handle styles = TbNewHandle(0)) {
        const int32_t size = TbGetScrap(styles, kStyleScrapType);
        ChartTextAttributes style = TextObjectAttributes(object);
        TbLockHandle(styles);
        const bool styled = size > 0 && ReadPastedTextStyle(reinterpret_cast<const uint8_t*>(*styles), size, &style);
        TbUnlockHandle(styles);
        TbDisposeHandle(styles);
        if (styled) {
            SetTextObjectAttributes(object, style);
            ApplyAutoHeight(area, object);
        }
    }
    Handle list = nullptr;
    if (NewObjectList(1, &list) != 0) {
        DisposeObject(area, &object);
        return true;
    }
    SetHandleListAt(list, 1, object);
    if (area.objects == nullptr && NewObjectList(0, &area.objects) != 0) {
        DisposeObjectList(area, &list);
        return true;
    }
    area.selectionChanged = 1;
    if (AddObjectsAsStep(area, list) != 0) {
        DisposeObjectList(area, &list);
        return true;
    }
    ChartDisposeHandle(list);   // the object is the page's now
    Redraw(area);
    return true;
}

void PasteCommand(ChartArea& area)
{
    if (Handle text = EditedTextObject(area)) {
        PasteTextCommand(area, text);
        return;
    }
    // A handle the scrap may grow.
    Handle scrap = TbNewHandle(0);
    if (scrap == nullptr)
        return;
    const int32_t size = TbGetScrap(scrap, kPictType);
    EmbeddedChartData data;
    if (size > 0) {
        TbLockHandle(scrap);
        (void)ReadEmbeddedChartData(area, reinterpret_cast<const uint8_t*>(*scrap), size, &data);   // damaged data pastes nothing
        TbUnlockHandle(scrap);
    }
    TbDisposeHandle(scrap);
    if (data.objects == nullptr) {
        ReleaseEmbeddedChartData(area, &data);
        // Without objects of the module's, the clipboard's text.
        (void)PasteTextAsObject(area);   // no text: nothing to paste
        return;
    }
    OffsetObjectList(area, kPasteStep, -kPasteStep, data.objects);
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        header.flags = uint16_t(header.flags & ~kObjectSelected);
    }
    if (area.objects == nullptr && NewObjectList(0, &area.objects) != 0) {
        ReleaseEmbeddedChartData(area, &data);
        return;
    }
    // The pasted objects, selected, are a step the undo takes away again.
    area.selectionChanged = 1;
    if (AddObjectsAsStep(area, data.objects) == 0) {
        ChartDisposeHandle(data.objects);   // the objects are the page's now
        data.objects = nullptr;
        Redraw(area);
    }
    ReleaseEmbeddedChartData(area, &data);
}

Point TrackOutlineDrag(ChartArea* area, Point start, const std::function<void(Point offset)>& invert)
{
    const auto invertAt = [&](Point mouse) {
        const Rect clip = GhostClip(*area);
        ChartCanvas canvas(area, clip);
        if (!canvas.Drawing())
            return;
        void* saved = SaveChartClip();
        ClipChartTo(clip);
        invert({ int16_t(mouse.v - start.v), int16_t(mouse.h - start.h) });
        RestoreChartClip(saved);
    };
    Point mouse = start;
    invertAt(mouse);
    while (TbMouseStillDown()) {
        const Point now = MouseInPort(*area);
        if (now.h == mouse.h && now.v == mouse.v) {
            TbPumpInput(1);
            continue;
        }
        invertAt(mouse);   // the old outline goes
        mouse = now;
        invertAt(mouse);
    }
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    invertAt(mouse);
    return { int16_t(mouse.v - start.v), int16_t(mouse.h - start.h) };
}

bool DragLegend(ChartArea* area, Point start, ChartRecord& chart)
{
    if (area == nullptr || chart.legend.shown == 0)
        return false;
    const Rect frame = LegendRectInChart(chart);
    const Point moved = TrackOutlineDrag(area, start, [&](Point offset) {
        InvertFrame({ int16_t(frame.top + offset.v), int16_t(frame.left + offset.h), int16_t(frame.bottom + offset.v),
            int16_t(frame.right + offset.h) });
    });
    const int16_t dh = moved.h;
    const int16_t dv = moved.v;
    if (dh == 0 && dv == 0)
        return false;
    chart.placement = 1;
    chart.chartRect = {};
    ChartUndoRecord& undo = chart.undo;
    undo.kind = kChartUndoLegendPlace;
    undo.flags = 0;
    undo.partKind = kPartLegend;
    undo.partIndex = 0;
    undo.previous[0] = chart.legend.horizontalCode;
    undo.previous[1] = chart.legend.verticalCode;
    std::memcpy(undo.previous + 2, &chart.legend.rect, sizeof chart.legend.rect);
    Rect& r = chart.legend.rect;
    r = { int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh) };
    chart.legend.horizontalCode = 0;
    chart.legend.verticalCode = 0;
    return true;
}

bool DragLegendOfPart(ChartArea* area, intptr_t parameter, ChartRecord& chart)
{
    if (chart.selectedKind != kPartLegend)
        return false;
    const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
    return DragLegend(area, point, chart);
}

} // namespace plotwell
