// Attribute lists: before an attribute of some objects changes, each
// object's id and current value of the attribute are saved in a list that
// the area's undo replays, swapping the saved values back in and the
// replaced ones into the list, so that a second replay redoes the change.
// The list: +0 a 32-bit entry count, +4 the 16-bit entry size, +6 the
// attribute code, then the entries (numbered from 1), each an object's id
// and the value. The area's undo command replays such a step. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

// Attribute codes of a recorded change.
constexpr int16_t kAttributeFill = 1;
constexpr int16_t kAttributeFillColor = 2;
constexpr int16_t kAttributePen = 3;
constexpr int16_t kAttributePenColor = 4;
constexpr int16_t kAttributePenWidth = 5;
constexpr int16_t kAttributeText = 6;
constexpr int16_t kAttributeCorner = 7;
constexpr int16_t kAttributeArrows = 8;
constexpr int16_t kAttributePosition = 9;
constexpr int16_t kAttributeRotation = 10;
// A whole pen (its fill and width) in an entry of 20 bytes.
constexpr int16_t kAttributeWholePen = 11;
// The object's id alone.
constexpr int16_t kAttributeIdOnly = 0;

// The undo kinds of the area's step.
constexpr uint8_t kUndoNone = 0;
constexpr uint8_t kUndoAdded = 1;
constexpr uint8_t kUndoDeleted = 2;
constexpr uint8_t kUndoCut = 3;
constexpr uint8_t kUndoMoved = 4;
constexpr uint8_t kUndoRotated = 5;
// The step keeps a copy of the one object as it was before.
constexpr uint8_t kUndoBounds = 6;
constexpr uint8_t kUndoLinePoint = 7;
constexpr uint8_t kUndoAttributes = 8;
constexpr uint8_t kUndoEditedTextStyle = 9;
// An edit of the text in edit; the first extra byte tells which (1 typing).
constexpr uint8_t kUndoTextEdit = 10;
constexpr uint8_t kTextEditTyping = 1;
constexpr uint8_t kTextEditCut = 2;
constexpr uint8_t kTextEditCopy = 3;
constexpr uint8_t kTextEditPaste = 4;
constexpr uint8_t kUndoToEnd = 11;
constexpr uint8_t kUndoOneStep = 12;
constexpr uint8_t kUndoGrouped = 13;
constexpr uint8_t kUndoUngrouped = 14;
constexpr uint8_t kUndoChartPart = 15;

constexpr int32_t kAttributeListHeader = 8;

int16_t AttributeEntrySize(int16_t kind);
[[nodiscard]] OSErr NewAttributeList(int16_t kind, int32_t count, Handle* out);
[[nodiscard]] OSErr SetAttributeListCount(Handle list, int32_t count);
int32_t AttributeListCount(Handle list);
int16_t AttributeListKind(Handle list);
// Entry n (from 1): the id and the value's bytes; null out of range.
uint8_t* AttributeEntry(Handle list, int32_t n);
void DisposeAttributeList(Handle* variable);

// The value of the attribute of an object, written into the bytes given
// (false when the object has no such attribute).
using AttributeGetter = bool (*)(ChartArea& area, Handle object, uint8_t* value);

// Saves the attribute of every object of the list that has it and keeps
// the list as the area's undo step of kind 8 (the step before is
// released); nothing is recorded when no object has the attribute.
[[nodiscard]] OSErr SaveAttributesForUndo(ChartArea& area, int16_t kind, AttributeGetter getter, Handle objects);
// Saves the listed objects instead of a whole object list.
[[nodiscard]] OSErr SaveAttributesOfObjects(ChartArea& area, int16_t kind, AttributeGetter getter,
    const Handle* objects, int32_t count);
// Releases the area's undo step (and the objects only it still holds).
void ForgetUndo(ChartArea& area);
// Records a step of the kind with its handle (kept by the step) and the
// selection each object of the page shows now.
void RecordUndo(ChartArea& area, uint8_t kind, Handle data);
// Typing into a text replaced the removed characters at start by typed
// ones (count of them): the open typing step of the same text grows when
// the typing goes on where it left off (a character more at its end, one
// of its own taken back, one more before it taken); otherwise a new step
// keeps the removed characters and the typed range. Its undo exchanges the
// typed range and the kept characters (so a second undo redoes). Typing
// into the text the pending step has just added records nothing: that
// step's undo takes the text away, typing and all.
// The reference runs that were over the removed characters (copies, their
// places counted from start; they stay the caller's) go into the step,
// which then grows no more.
void RecordTyping(ChartArea& area, Handle text, int32_t start, const std::string& removed, int32_t typed,
    const std::vector<Handle>& removedRuns = {});

// An edit of the text in edit through the clipboard, one step each: a cut
// took the characters kept from start (the range start..start stands for
// them), a paste put the characters start..end in place of the kept ones,
// a copy put start..end on the clipboard, whose text before it is kept
// (had: the clipboard held a text). The undo of a cut puts the characters
// back at start, selected, and its redo cuts them again; the undo of a
// paste exchanges the pasted range and the kept characters (so a second
// undo pastes again); the undo of a copy gives the clipboard its text
// back, and its redo copies again.
// The kept characters' reference runs (copies, their places counted from
// start; they stay the caller's) come back with them.
void RecordTextEdit(ChartArea& area, Handle text, uint8_t subKind, int32_t start, int32_t end,
    const std::string& kept, bool had = true, const std::vector<Handle>& keptRuns = {});
// The clipboard's text; false when it holds none.
bool ClipboardText(std::string* text);
// The clipboard holds the text alone.
void PutClipboardText(const std::string& text);

// A list of the page's entries as they stand (the objects stay the page's).
[[nodiscard]] OSErr CopyPageList(ChartArea& area, Handle* out);

// The pen bytes (fill and width) of lines, rectangles, polygons and arcs,
// and the fill bytes of rectangles, polygons and arcs; null for the others.
uint8_t* ObjectPenBytes(Handle object);
uint8_t* ObjectFillBytes(Handle object);

// The getters of the attributes the object commands change.
bool GetObjectFill(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectPen(ChartArea& area, Handle object, uint8_t* value);   // the whole pen
bool GetObjectPosition(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectFillColor(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectPenColor(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectPenWidth(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectCorner(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectArrows(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectRotation(ChartArea& area, Handle object, uint8_t* value);
// A text object's attributes in a block the entry owns, and its
// justification.
bool GetObjectTextAttributes(ChartArea& area, Handle object, uint8_t* value);
bool GetObjectId(ChartArea& area, Handle object, uint8_t* value);

// --- the undo of a recorded step ---

// Swaps the values of the change record with those of the objects of the
// list (searched inside groups); answers the change bits of what changed.
uint32_t ReplayAttributeChange(ChartArea& area, Handle record, Handle objects);
// Undoes the area's last step, or redoes it when it stands undone; the
// objects it changed are marked changed and the document changed. False
// when there is no step.
bool UndoLastAction(ChartArea& area);

} // namespace plotwell
