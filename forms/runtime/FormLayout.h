// How the objects of a form follow the window's size. Each object's resize
// flags (kResizeMoveH, kResizeGrowH, kResizeMoveV, kResizeGrowV) say
// whether it moves or grows when an edge of the form moves; a window
// resize is the form's right edge and bottom edge moving by the size
// change. Splitters (active objects shown as splitters) stand between the
// objects: an object behind a splitter that spans it does not follow an
// edge on the splitter's other side. Rectangles are 16-bit form
// coordinates; -32000 and 32000 stand for unbounded edges. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VFormContext;
class VFormObject;
struct FormObject;

// Active objects of display kind 29, and of kinds 2, 7, 8, 18, 27 and 28
// with style 16, are splitters; *vertical tells a splitter narrower than it
// is tall (it moves horizontally).
bool IsSplitterObject(const FormObject* description, bool* vertical);

// Whether a splitter of the orientation (vertical: true) other than the
// excluded object blocks the probe rectangle on the context's current
// chain: one that reaches beyond the probe's span along its own direction
// blocks it (strictly beyond, with strict).
bool IsBlockedBySplitter(const VFormContext& context, const Rect& probe, bool vertical, bool strict,
    const VFormObject* excluded);

// Applies the move of a vertical edge (the line rectangle) by the distance
// to one object (MoveEdgeV: a horizontal edge); near: objects left of (above)
// the line follow, far: objects right of (below) it; pusher: the edge
// pushes (a window edge). The object moves with redraw; true when it moved.
bool MoveEdgeH(VFormObject& object, const VFormContext& context, const VFormObject* excluded, const Rect& line,
    int32_t distance, bool pusher, bool nearSide, bool farSide);
bool MoveEdgeV(VFormObject& object, const VFormContext& context, const VFormObject* excluded, const Rect& line,
    int32_t distance, bool pusher, bool nearSide, bool farSide);

// The window's content grew by (dh, dv) from (oldWidth, oldHeight): every
// object of every page follows the form's right and bottom edges, as its
// flags say. The content size is measured again.
void ResizeFormObjects(VFormContext& context, int32_t oldWidth, int32_t oldHeight, int32_t dh, int32_t dv);
