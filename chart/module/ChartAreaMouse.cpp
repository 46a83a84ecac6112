#include "chart/module/ChartAreaMouse.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartRulers.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPictures.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plotwell {

namespace {

constexpr uint16_t kCommandKey = 0x0100;
constexpr uint16_t kControlKey = 0x1000;

constexpr uint32_t kPictType = 0x50494354;   // 'PICT'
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
            *part = HitTestChartAt(&area, dh, dv, point, reinterpret_cast<ChartChartObject*>(*object)->chart);
            if (*part != 0)
                return object;
            continue;
        }
        if (Inside(DocRectToPort(area, ObjectOf(object)->bounds), point))
            return object;
    }
    return nullptr;
}

void Redraw(ChartArea& area)
{
    // The event's caller puts its port back.
    if (area.ownWindow != nullptr)
        TbSetPort(TbGetWindowPort(area.ownWindow));
    else if (area.hostWindowPort != nullptr)
        TbSetPort(area.hostWindowPort);
    DrawAreaPage(area);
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
    const DocPoint mouse = SnapPointToGrid(area, PortPointToDoc(area, PortPoint(area, where)));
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
        const DocPoint point = SnapPointToGrid(area, PortPointToDoc(area, PortPoint(area, where)));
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

} // namespace

void AreaMouseDown(ChartArea& area, Point where)
{
    sDrag = Drag{};
    const Point point = PortPoint(area, where);
    if (StartReshape(area, point, where))
        return;
    int32_t part = 0;
    Handle hit = ObjectAt(area, point, &part);
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        const bool selected = HandleListAt(area.objects, i) == hit;
        header.flags = uint16_t(selected ? header.flags | kObjectSelected : header.flags & ~kObjectSelected);
    }
    if (hit != nullptr && ObjectOf(hit)->kind == kObjectChart) {
        ChartRecord& record = *ChartOf(reinterpret_cast<ChartChartObject*>(*hit)->chart);
        record.selectedKind = int16_t(part >> 16);
        record.selectedIndex = int16_t(part & 0xFFFF);
    }
    area.selectionChanged = 1;
    if (hit != nullptr) {
        sDrag = { &area, hit, where, false };
        sDrag.start = where;
    }
}

void AreaMouseMoved(ChartArea& area, Point where)
{
    if (sDrag.area != &area)
        return;
    // The object must still be on the page (a command may have removed it).
    bool onPage = false;
    for (int16_t i = 1; i <= HandleListCount(area.objects) && !onPage; ++i)
        onPage = HandleListAt(area.objects, i) == sDrag.object;
    if (!onPage || !TbIsButtonHeld(kTbLeftButton)) {
        sDrag = Drag{};   // released (or gone): the drag is over
        ClearRulerMarks(area);
        return;
    }
    if (where.h == sDrag.last.h && where.v == sDrag.last.v)
        return;
    if (sDrag.mode != DragMode::kMove) {
        ReshapeStep(area, where);
        sDrag.last = where;
        area.documentDirty = 1;
        Redraw(area);
        UpdateRulerMarks(area, PortPoint(area, where));
        return;
    }
    // The offset from the press, a multiple of the grid step when the area
    // snaps to its grid.
    int32_t dx = PixelLengthToDoc(area, where.h - sDrag.start.h);
    int32_t dy = -PixelLengthToDoc(area, where.v - sDrag.start.v);
    SnapOffsetToGrid(area, &dx, &dy);
    sDrag.last = where;
    if (dx == sDrag.movedX && dy == sDrag.movedY)
        return;
    if (!sDrag.recorded) {
        // The place before the drag is the step the undo brings back.
        (void)SaveAttributesOfObjects(area, kAttributePosition, &GetObjectPosition, &sDrag.object, 1);   // no undo when memory is short
        sDrag.recorded = true;
    }
    OffsetObject(area, dx - sDrag.movedX, dy - sDrag.movedY, sDrag.object);
    sDrag.movedX = dx;
    sDrag.movedY = dy;
    ObjectOf(sDrag.object)->flags = uint16_t(ObjectOf(sDrag.object)->flags | kObjectChanged);
    area.documentDirty = 1;
    Redraw(area);
    UpdateRulerMarks(area, PortPoint(area, where));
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
    if (moved.empty())
        return;
    sDrag = Drag{};
    (void)SaveAttributesOfObjects(area, kAttributePosition, &GetObjectPosition, moved.data(),
        int32_t(moved.size()));   // no undo when memory is short
    for (Handle object : moved) {
        OffsetObject(area, dx, dy, object);
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    }
    area.documentDirty = 1;
    area.lastAction = 8;
    Redraw(area);
}

// Backspace deletes the selection, an arrow moves it; true when used.
bool ObjectKey(ChartArea& area, uint8_t character, bool command)
{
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

bool AreaKeyDown(ChartArea& area, uint8_t character, uint16_t modifiers)
{
    if (character == kDelete)
        character = kBackspace;
    const bool command = (modifiers & (kCommandKey | kControlKey)) != 0;
    if (!command)
        return ObjectKey(area, character, false);
    if (character >= kLeftArrow && character <= kDownArrow)
        return ObjectKey(area, character, true);
    // With Ctrl a letter may come as its control character.
    const uint8_t letter = character >= 1 && character <= 26 ? uint8_t('a' + character - 1)
        : character >= 'A' && character <= 'Z'              ? uint8_t(character - 'A' + 'a')
                                                            : character;
    switch (letter) {
    case 'z': AreaUndo(area); return true;
    case 'x': AreaCut(area); return true;
    case 'c': AreaCopy(area); return true;
    case 'v': AreaPaste(area); return true;
    default: return AreaMenuKey(area, letter);
    }
}

void AreaUndo(ChartArea& area)
{
    sDrag = Drag{};
    if (UndoLastAction(area))
        Redraw(area);
}

namespace {

// The selected objects of the page in a new list block (the entries the
// page's); null when none is selected.
Handle SelectedObjects(ChartArea& area)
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

void AreaCopy(ChartArea& area)
{
    Handle list = SelectedObjects(area);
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

void AreaCut(ChartArea& area)
{
    Handle list = SelectedObjects(area);
    if (list == nullptr)
        return;
    ChartDisposeHandle(list);
    AreaCopy(area);
    AreaDeleteSelection(area);
}

void AreaDeleteSelection(ChartArea& area)
{
    Handle list = SelectedObjects(area);
    if (list == nullptr)
        return;
    ChartDisposeHandle(list);   // the entries are the page's
    sDrag = Drag{};
    // The step keeps the objects that leave until it is forgotten.
    if (DeleteSelection(area, /*cut=*/true))
        Redraw(area);
}

void AreaClear(ChartArea& area)
{
    sDrag = Drag{};
    if (DeleteSelection(area))
        Redraw(area);
}

void AreaPaste(ChartArea& area)
{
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
    if (AddObjectsAsStep(area, data.objects) == 0) {
        ChartDisposeHandle(data.objects);   // the objects are the page's now
        data.objects = nullptr;
        Redraw(area);
    }
    ReleaseEmbeddedChartData(area, &data);
}

} // namespace plotwell
