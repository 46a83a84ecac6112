// The mouse and the keys in an area that takes input. With the arrow, a
// press selects the object under it (a chart also its part; Shift adds or
// takes out the object; a press on the selection keeps it), and moving
// with the button held drags the selection's outline, the objects moving
// once at the release (one step that the area's undo takes back); a press
// on no object drags a marquee that selects the objects inside it. The
// tools of the own window's tool bar make rectangles, rounded rectangles,
// ovals, lines, polygons and texts; keys type into the text in edit.
// Ctrl+Z (Cmd+Z) undoes the last step or redoes it. Points are in the
// area's own pixels (its top-left corner 0, 0). Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

void AreaMouseDown(ChartArea& area, Point where);
void AreaMouseMoved(ChartArea& area, Point where);
// True when the key is the area's: Ctrl+Z (Cmd+Z) undo, Ctrl+X cut,
// Ctrl+C copy, Ctrl+V paste, Ctrl or Cmd with another item's key that
// item; backspace (or delete) deletes the selected objects, an arrow moves
// them by a point (not when one would leave the page). The function keys
// (told by their key code) F1 undo, F2 cut, F3 copy and F4 paste, the
// others are taken without effect; the help key beeps (not used) while the
// module has no help text.
bool AreaKeyDown(ChartArea& area, uint8_t character, uint16_t modifiers, uint8_t keyCode);

// The Edit commands. Copy puts a picture of the selected objects on the
// clipboard with their chart data; paste puts the objects of chart data
// found on the clipboard on the page, moved by the paste step, selected
// (a picture without chart data is refused).
void AreaUndo(ChartArea& area);
void CopyCommand(ChartArea& area);
void CutCommand(ChartArea& area);
// Edit > Clear: the selected objects leave the page (undoable).
void AreaClear(ChartArea& area);
// The selected objects taken off the page and freed.
void AreaDeleteSelection(ChartArea& area);
void PasteCommand(ChartArea& area);

} // namespace plotwell
