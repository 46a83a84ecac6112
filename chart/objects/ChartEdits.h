// The edits the menus, the tool palette and the object commands apply to
// the drawing objects of an area, each recorded as the area's one undo step:
// attribute changes of the selected objects (fill and pen colours, pen
// width, arrows, corner rounding, text attributes, rotation), or of the
// text in edit, or, with nothing selected, of the area's defaults; the
// selection's order on the page (to the front or back, one place forward
// or back), grouping and ungrouping, deleting and duplicating the
// selection, moving and rotating it. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;
struct ChartTextAttributes;
struct ChartFill;

// The change bits an edit answers (and adds to the area's pending changes).
constexpr uint32_t kChangeFill = 0x800;
constexpr uint32_t kChangeFillColor = 0x1000;
constexpr uint32_t kChangePen = 0x2000;
constexpr uint32_t kChangePenColor = 0x4000;
constexpr uint32_t kChangePenWidth = 0x8000;
constexpr uint32_t kChangeArrows = 0x30000;
constexpr uint32_t kChangeTextFont = 0x40000;
constexpr uint32_t kChangeTextSize = 0x80000;
constexpr uint32_t kChangeTextStyle = 0x100000;
constexpr uint32_t kChangeJustification = 0x200000;
constexpr uint32_t kChangeCorner = 0x800000;
constexpr uint32_t kChangePosition = 0x3C0;
constexpr uint32_t kChangeRotation = 0x400;
constexpr uint32_t kChangeBounds = 0x30003F0;
constexpr uint32_t kChangeText = 0x3C0000;

// The selected objects of the page, in page order (the page's entries).
std::vector<Handle> SelectedPageObjects(ChartArea& area);

// --- attribute setters: the selection, else the text in edit, else the
// area's defaults; the change bits (0: nothing changed, no step) ---
uint32_t SetFillColor(ChartArea& area, uint32_t color);
uint32_t SetPenColor(ChartArea& area, uint32_t color);
uint32_t SetSelectionPenWidth(ChartArea& area, int16_t width);
uint32_t SetArrows(ChartArea& area, int16_t code);
uint32_t SetCornerRadius(ChartArea& area, int32_t radius);
// Font, size and colour below 0 leave them; a face with toggle flips its
// bits, without it replaces the face; a justification of -128 leaves it.
struct TextChange {
    int16_t font = -1;
    int16_t size = -1;
    int16_t face = -1;
    bool toggle = false;
    int64_t color = -1;   // as a text object stores it
    int16_t justification = -128;
};
uint32_t SetTextAttributes(ChartArea& area, const TextChange& change);

// --- the selected part of a chart ---
// When the one selected object is a chart with a part selected: the part's
// fill (or pen) takes the fill's bits named by the changes (the chart's
// part-change bits), recorded as a step of kind 15; false otherwise.
bool ChartPartSelected(ChartArea& area);
bool SetSelectedPartFill(ChartArea& area, bool pen, const ChartFill& fill, uint16_t changes);
// The step of kind 15 after a change of a chart's part (its attributes,
// the legend dragged, a wedge dragged out of the pie): the chart keeps the
// change in its own undo record, the step the chart's object.
void RecordChartPartStep(ChartArea& area, Handle object);
// The undo (and the redo) of that step: the chart's type undoes its last
// part change (message 29); the object is marked changed and, when the
// chart was laid out again, takes its size from the chart.
void UndoSelectedChartChange(ChartArea& area);

// --- arrangement and grouping ---
// Undo kind 11: the selected objects, in their order, to the front (the
// end of the page) or the back; false when they are already there.
bool MoveSelectionToEnd(ChartArea& area, bool front);
// Undo kind 12: each selected object one place past an unselected one.
bool MoveSelectionOneStep(ChartArea& area, bool forward);
// Undo kind 13: two selected objects or more become one group in place of
// the first; the group alone is selected.
bool GroupSelection(ChartArea& area);
// Undo kind 14: each selected group gives way to its members.
bool UngroupSelection(ChartArea& area);
// Undo kind 2 (3 for a cut): the selected objects leave the page; the step
// keeps them until it is forgotten.
bool DeleteSelection(ChartArea& area, bool cut = false);
// Undo kind 1: copies of the selected objects, moved by 10 points right
// and down, are added to the page and selected in place of them.
[[nodiscard]] OSErr DuplicateSelection(ChartArea& area);
// Adds the list's objects (taken over; the list block stays the caller's)
// to the page as a step of kind 1.
[[nodiscard]] OSErr AddObjectsAsStep(ChartArea& area, Handle list);

// --- geometry ---
// The rotation normalised to 0..359; a centre other than the object's own
// (null: its own) moves the object's centre about it; a group's members
// turn about the same centre.
void RotateObject(ChartArea& area, Handle object, int32_t angle, bool relative, const DocPoint* centre);
// With absolute set the angle replaces each selected object's rotation
// (undo kind 8, attribute code 10), else it is added (undo kind 5).
bool RotateSelection(ChartArea& area, bool absolute, int32_t angle);
// Moves the selected objects by the offsets in document units (undo kind 4).
bool MoveSelection(ChartArea& area, int32_t dx, int32_t dy);
// Moves each selected object so that the top left corner of its bounds
// lies on the nearest lines of the area's grid (its step, anchored at the
// rulers' zero point), whether or not the area snaps while drawing; one
// step of kind 8 (attribute code 9) keeps their places. False, and no
// step, when no selected object moves.
bool SnapSelectionToGrid(ChartArea& area);

// --- reshaping ---
// Scales the object's shape about (ox, oy) by the 16.16 ratios: its bounds,
// a polygon's points, a line's ends, an arc, a group's members; a text
// takes its height again, a chart lays out in its new frame.
void ScaleObjectAbout(ChartArea& area, Handle object, int32_t ox, int32_t oy, int32_t sx, int32_t sy);
// The object takes the rectangle without an undo step (each side clamped
// to 1024 to 0x798000 units), its shape scaled from its old bounds; false
// when the rectangle is its bounds already.
bool ReshapeObject(ChartArea& area, Handle object, const DocRect& rect);
// Undo kind 6: the object takes the rectangle (each side clamped to 1024
// to 0x798000 units), its shape scaled from its old bounds; the step keeps
// the object as it was, and the area's last action is a resize (9). False,
// and no step, when the rectangle is the object's bounds already.
bool CommitResize(ChartArea& area, Handle object, const DocRect& rect);
// Undo kind 7: end 1 (the start) or 2 of a line moves to the point; when
// the new line would be shorter than a point both ways, each extent the
// line had becomes a point in the drag's direction. The area's last action
// is 13. False, and no step, when the end stays where it was.
bool MoveLineEnd(ChartArea& area, Handle line, int16_t end, DocPoint point);
// The undo and redo of kinds 6 and 7: each object on the page and the copy
// the step keeps of it exchange their contents (same both ways).
void SwapKeptObject(ChartArea& area);
// Records a step of kind 6 that keeps each of the objects as it is now, so
// that a resize of several at once (sizes and positions) is undone whole;
// false, and no step, when they cannot be kept.
[[nodiscard]] bool KeepObjectsForResize(ChartArea& area, const Handle* objects, int32_t count);
// Frees the data of such a step (the copy is never the page's).
void ForgetKeptObject(ChartArea& area, Handle* data);

} // namespace plotwell
