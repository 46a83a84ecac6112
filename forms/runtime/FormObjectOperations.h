// What the object-property commands do to the objects of a form: the walk
// over the objects a reference matches, and the operations on one object.
// An object keeps what they change in its description (rectangle, font,
// colours, title, display format, hidden and enterable state), so that it
// lasts while the form is loaded; each change marks the object for redraw.
// One thread: the fiber of the process that shows the form.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <functional>
#include <string>

class VFormContext;
class VFormObject;
class VPainter;
struct FormObject;
class VFormObjectRef;

// Calls the action for every object of every page of the context's form
// that the reference matches, page 0 first; the number of objects.
int32_t ForEachFormObject(VFormContext& context, const VFormObjectRef& reference,
    const std::function<void(VFormObject&)>& action);

// Moves the object: with absolute the rectangle is its new place;
// otherwise the rectangle holds four deltas (top: vertical move, left:
// horizontal move, bottom: height change, right: width change). The result
// is normalised; a line keeps its drawing direction when moved or grown,
// and placed on a rectangle whose right lies left of its left or whose
// bottom lies above its top (not both) it runs from bottom left to top
// right. True when it moved or turned.
bool MoveObject(VFormObject& object, const Rect& values, bool absolute);
// MoveObject for every object the reference matches; true when one
// moved.
bool MoveMatchingObjects(VFormContext& context, const VFormObjectRef& reference, const Rect& values, bool absolute);
// The union of the rectangles of the objects the reference matches; all
// four sides 0 when none matches.
Rect GetMatchingObjectsBounds(VFormContext& context, const VFormObjectRef& reference);
// Widens the rectangle to take in the object's (an empty one is replaced).
void UnionObjectRect(const VFormObject& object, Rect* rect, bool* empty);

void SetObjectFont(VFormObject& object, int16_t font);
void SetObjectFontSize(VFormObject& object, int16_t size);
void SetObjectFontStyle(VFormObject& object, uint8_t style);
// Colours as 0x00RRGGBB.
void SetObjectColors(VFormObject& object, int32_t fore, int32_t back);
// The title of buttons, check boxes and texts.
void SetObjectTitle(VFormObject& object, const std::string& title);
void SetObjectDisplayFormat(VFormObject& object, const unsigned char* format);
// Fields and active objects: whether the object takes entry.
void SetObjectEnterable(VFormObject& object, bool enterable);
bool IsObjectEnterableFlag(const VFormObject& object);
// The language's alignment codes: 1 default, 2 left, 3 centre, 4 right
// (others ignored); the getter leaves *code as it is for an alignment that
// is none of them.
void SetObjectAlignmentCode(VFormObject& object, int32_t code);
void GetObjectAlignment(const VFormObject& object, int32_t* code);
// The display format (Pascal, empty when none).
void GetObjectFormat(const VFormObject& object, unsigned char format[256]);
// Marks the object for redraw at the next refresh and invalidates it.
void MarkObjectDirty(VFormObject& object);
// With the flag, the object is invalidated unless the process is drawing.
void InvalidateObjectUnlessDrawing(bool invalidate, VFormObject* object);
// The selection (1-based, the end past the last character) of the text
// typed into the object: only for the first object matched (first set,
// nothing once *done is), and only while the object is being typed into.
// Sets *done then.
void GetObjectSelection(const VFormObject& object, bool first, int32_t* start, int32_t* end, bool* done);
// Selects from start to end (0-based; an end before the start selects
// nothing past it) in the text typed into the object; false (nothing done)
// when the object is not being typed into.
bool SelectObjectText(VFormObject& object, int32_t start, int32_t end);
// Check boxes and radio buttons (display kinds 3 and 4; 0 and 1 flip their
// variable too): the variable's value flips between 0 and 1.
bool ToggleObjectButton(VFormObject& object);

// The object's font on the painter, as the form's drawing gives it: its
// family (else the standard font), its size (12 points where it names
// none) and its style.
void UseObjectFont(VPainter& painter, const FormObject& o);

// The size the object's content asks for: a static text's text in its
// font (one line height per line; wider than maxWidth, when above 0, it
// wraps there), an active object's or field's displayed value in its font
// with the margins of its display kind (check boxes, radio buttons and
// pop-ups at least 15 high), any other object its rectangle's size. A
// maxWidth above 0 caps the width.
void BestObjectSize(VFormObject& object, VPainter& painter, int32_t maxWidth, int32_t* width, int32_t* height);
// The marker of the variable an active object shows (the variable flag
// that counts as a change when it moves); false when the object shows no
// variable.
bool SetObjectVariableMarker(VFormObject& object, bool marker);
