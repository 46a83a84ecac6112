// How the objects of a form follow the window's size. Each object's resize
// flags (kResizeMoveH, kResizeGrowH, kResizeMoveV, kResizeGrowV) say
// whether it moves or grows when an edge of the form moves; a window
// resize is the form's right edge and bottom edge moving by the size
// change. Splitters (active objects shown as splitters) stand between the
// objects: an object behind a splitter that spans it does not follow an
// edge on the splitter's other side. Rectangles are 16-bit form
// coordinates; -32000 and 32000 stand for unbounded edges. A splitter
// moves by a drag (TrackSplitter): the objects on either side follow as their flags say, within the limits
// that the panes (the parts of the form its splitters cut out) and the
// objects' minimum sizes set. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The window's content grew by the difference from the old width
// (height): every object of every page follows the form's right (bottom)
// edge, as its flags say.
void MoveObjectsForWidth(VFormContext& context, int32_t oldWidth, int32_t difference);
void MoveObjectsForHeight(VFormContext& context, int32_t oldHeight, int32_t difference);
// The window's content grew by (dh, dv) from (oldWidth, oldHeight): the
// width's change first, then the height's. The content size is measured
// again.
void ResizeFormObjects(VFormContext& context, int32_t oldWidth, int32_t oldHeight, int32_t dh, int32_t dv);

// The keys of the form's own edges in the panes.
constexpr int16_t kPaneKeyLeft = 1000;
constexpr int16_t kPaneKeyTop = 1001;
constexpr int16_t kPaneKeyRight = 1002;
constexpr int16_t kPaneKeyBottom = 1003;

// One part of the form between splitters: its rectangle and the keys of
// its edges (a splitter's key, or a key of the form's edges).
struct FormPane {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    int16_t topKey = 0;
    int16_t leftKey = 0;
    int16_t bottomKey = 0;
    int16_t rightKey = 0;
};

// The panes of a page for one orientation of splitters.
class VPanesArray {
public:
    void Clear() { fPanes.clear(); }
    void Add(const FormPane& pane) { fPanes.push_back(pane); }
    int32_t CountPanes() const { return int32_t(fPanes.size()); }
    const FormPane& PaneAt(int32_t index) const { return fPanes[size_t(index)]; }
    FormPane& PaneAt(int32_t index) { return fPanes[size_t(index)]; }
    void RemovePaneAt(int32_t index) { fPanes.erase(fPanes.begin() + index); }
    // How far the edge with the key may go: up to the far edge of the panes
    // it starts (*maximum), down to the near edge of those it ends
    // (*minimum); -32767 and 32767 when none.
    void GetKeyLimits(int16_t key, int32_t* minimum, int32_t* maximum) const;
    // Every pane edge that carries the key moves by the distance.
    void ShiftKeyEdges(int16_t key, int32_t distance);

private:
    std::vector<FormPane> fPanes;
};

// Cuts the page's form into panes by its shown splitters of one
// orientation: the splitter's (or, without one, vertical), keyed 1, 2, ...
// in chain order; *splitterKey gets the given splitter's key (0 when it
// splits nothing). The first pane is the form's area. The page is current
// again afterwards.
void BuildPanes(VFormContext& context, int32_t page, VPanesArray& panes, const FormObject* splitter,
    int16_t* splitterKey, bool vertical);

// Narrows the range of the line (a splitter's rectangle) by the objects of
// the page: an object before the line keeps its minimum size (or its
// place, when it neither moves nor grows), one after it likewise.
// *minimum limits the line's near edge, *maximum its far edge.
void ComputeSplitterRange(VFormContext& context, int32_t page, bool horizontal, const Rect& line, bool pusher,
    int32_t* minimum, int32_t* maximum);

// The range of the splitter's near edge (*minimum) and far edge (*maximum)
// on the current page; false when it has none (an empty rectangle, or a
// splitter that splits nothing).
bool GetSplitterLimits(VFormContext& context, VFormObject& splitter, bool pusher, int32_t* minimum,
    int32_t* maximum);

// Moves the splitter by the distance (horizontally for a vertical
// splitter): the objects of the side it moves to first, then the objects
// inside it, then those of the other side. The content size is measured
// again.
void MoveSplitter(VFormContext& context, int32_t distance, VFormObject& splitter, bool horizontal, bool pusher);

// Moves the splitter by a distance a method asked for, kept within its
// limits (a horizontal splitter of a list form does not move); the
// distance it moved.
int32_t SetSplitterOffset(VFormContext& context, VFormObject& splitter, bool pusher, int32_t distance);

// The splitter's offset from its place in the form as its variable holds
// it: false when the variable holds no number.
bool GetSplitterVariable(VFormObject& splitter, int32_t* offset);
// Stores the offset in the splitter's variable.
void SetSplitterVariable(VFormObject& splitter, int32_t offset);

// The size-giving object's rectangle after the form's edge with the key
// (kPaneKeyRight, kPaneKeyBottom) moved by the distance, as the panes that
// carry that key and the object's resize flags say: within a pane that
// holds it whole every edge may follow; one that holds it only in part
// bars the edge outside it. Each edge moves once. *out gets the rectangle;
// true when it differs from the stored one and is still well formed.
bool AdjustByPaneEdges(const FormObject* description, const VPanesArray& panes, Rect* out, int16_t key,
    int32_t distance);

// How far the form's right (bottom) edge, at the area's far side less the
// margin, may come in on the page before an object would pass its
// minimum size: the lower limit of that edge pushed as a line.
int32_t MinWidthFromPanes(VFormContext& context, int32_t page, int32_t margin);
int32_t MinHeightFromPanes(VFormContext& context, int32_t page, int32_t margin);
// The smallest width (height) of the form's area on the page, as the
// form's size settings ask: with a size-giving object, the margin setting
// plus that object's far edge once the form's edge came in as far as the
// objects allow (the objects before it kept whole, the growing ones at
// their minimum size, within the pane the splitters leave at that edge);
// else that edge plus a margin setting; a size of 1 or more itself, or
// the computed one less a negative margin. Within the form's stored limits
// unless it has none that way.
int32_t MinFormWidthForPage(VFormContext& context, int32_t page);
int32_t MinFormHeightForPage(VFormContext& context, int32_t page);
// The largest of the pages' (0 without a form): a window is not made
// smaller than that.
int32_t MinFormWidth(VFormContext& context);
int32_t MinFormHeight(VFormContext& context);

// What a drag tells its caller after each move of the splitter (its
// variable already holds the new offset). The null one hears nothing.
class SplitterMoveObserver {
public:
    virtual ~SplitterMoveObserver() = default;
    virtual void Moved(VFormObject& splitter, int32_t distance) = 0;
};
class NullSplitterMoveObserver final : public SplitterMoveObserver {
public:
    void Moved(VFormObject&, int32_t) override {}
};

// Drags the splitter while the mouse button stays down, from the global
// point where it was pressed: each move is kept within the limits, moves
// the objects, adds the distance to the splitter's variable, tells the
// observer and draws the form. The whole distance moved.
int32_t TrackSplitter(VFormContext& context, VFormObject& splitter, bool pusher, Point start,
    SplitterMoveObserver& observer);
