// A dialog's variables and objects by name, between the passes of its loop
// (DialogLayer.h): numbers, reals, dates, texts and pictures in the
// dialog's own variables, and its form objects found by the variable they
// show or by their object name (every matching object on every page is
// changed). Names hold at most 31 characters; texts are Mac Roman. Texts of
// a dialog's text variables, its arrays and its hierarchical lists are in
// DialogLayer.h and DialogArrays.h. One thread: the fiber of the process
// that opened the dialog.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

struct DialogRecord;
struct DialogObjectExtras;

// --- values ---
// A long integer as it stands, a real truncated toward zero, an array's
// selected element; 0 for any other value.
int32_t GetDialogNumber(DialogRecord* record, const std::string& name);
// On an array the selected element becomes the value; otherwise the
// variable becomes a long integer.
void SetDialogNumber(DialogRecord* record, const std::string& name, int32_t value);
// A long integer converted, a real as it stands, an array's selected
// element; 0 otherwise.
double GetDialogReal(DialogRecord* record, const std::string& name);
// On an array the selected element becomes the value truncated;
// otherwise the variable becomes a real.
void SetDialogReal(DialogRecord* record, const std::string& name, double value);
// A date as day, month, year; reading anything but a date gives zeros.
void SetDialogDate(DialogRecord* record, const std::string& name, const int16_t date[3]);
void GetDialogDate(DialogRecord* record, const std::string& name, int16_t date[3]);
// The variable becomes a time (the second 32-bit kind) holding the value;
// reading gives 0 for any other kind.
void SetDialogLong11(DialogRecord* record, const std::string& name, int32_t value);
int32_t GetDialogLong11(DialogRecord* record, const std::string& name);
// The variable becomes a text that owns the handle's bytes (at most 32767
// of them; null: an empty text). The handle is the variable's afterwards,
// also when the store is refused (it is then disposed of).
void SetDialogTextHandle(DialogRecord* record, const std::string& name, Handle text);
// A new handle with the text of a text or string, or of the selected
// element of a text or string array; null for any other value and for an
// empty text. The caller disposes of it.
Handle GetDialogTextHandle(DialogRecord* record, const std::string& name);
// The variable becomes a picture that owns the handle (null: none).
void SetDialogHandleValue(DialogRecord* record, const std::string& name, Handle picture);

// --- names ---
// Whether the object name a pass ended with is the given name, under the
// names' comparison (CompareNameOrRef).
bool DialogItemIs(const unsigned char* objectName, const char* name);
bool PStrEqualsC(const unsigned char* pascal, const char* text);
// A zero-terminated text as a Pascal string (at most 255 characters) and
// back (the buffer holds the characters and a zero).
void CToPascalString(const char* text, unsigned char* pascal);
void PascalToCString(const unsigned char* pascal, char* text);

// --- objects ---
// Shows or hides the objects showing the variable, or those of that
// object name; the number of objects changed.
int32_t SetDialogObjectVisible(DialogRecord* record, const std::string& name, bool visible);
int32_t SetDialogObjectVisibleByName(DialogRecord* record, const std::string& name, bool visible);
// The objects showing the variable take entry or not (the typing leaves
// one that no longer does).
void SetDialogObjectEnterable(DialogRecord* record, const std::string& name, bool enterable);
// The objects of that object name (byVariable false) or showing the
// variable take the title (at most 80 characters); nothing on a dialog
// whose form is not open.
void SetDialogObjectTitle(DialogRecord* record, const std::string& name, bool byVariable, const std::string& title);
// The objects showing the variable take the text as their title (at most
// 80 characters).
void SetDialogObjectFormat(DialogRecord* record, const std::string& name, const std::string& text);
// Values the dialog's owner keeps in the objects showing the variable
// (none: in the objects of that object name): a display byte (the objects
// are drawn again), an extra text (at most 255 characters) and two
// settings of three 32-bit values (a kind and two values; the first or
// the second), the last two in plain variable objects only. The number of
// objects changed.
int32_t SetDialogObjectByteProperty(DialogRecord* record, const std::string& name, uint8_t value);
int32_t SetDialogObjectAttrText(DialogRecord* record, const std::string& name, const std::string& text);
int32_t SetDialogObjectSetting(DialogRecord* record, const std::string& name, const int32_t values[3], bool first);
// What the first such object keeps; false (zeros, empty, the kind 5)
// when no object shows the variable or has that name.
bool GetDialogObjectExtras(DialogRecord* record, const std::string& name, DialogObjectExtras* extras);
// A new handle with the text of the object that takes the typing (the
// caller disposes of it; a secret entry gives the bullets it shows); null
// when no object does.
Handle GetFocusedText(DialogRecord* record);
// Selects the characters start up to end (offsets from 0, held to the
// text: 0 to 32000 selects it all) of the text of the object that takes
// the typing: the next typed character replaces them, and the dialog is
// drawn with them selected (at the end of a bracket of changes when one is
// open). Nothing when no object takes the typing.
void SetFocusedTextSelection(DialogRecord* record, int32_t start, int32_t end);
// The selection there (the caret: start equals end); false, with 0 and 0,
// when no object takes the typing. Without a selection made the caret is
// at the end of the text.
bool GetFocusedTextSelection(DialogRecord* record, int32_t* start, int32_t* end);
// The bounds of the objects of that name (top, left, bottom, right in the
// window); the empty rectangle when none.
Rect GetDialogObjectRectByName(DialogRecord* record, const std::string& name);
// The same for the objects showing the variable.
Rect GetDialogObjectRect(DialogRecord* record, const std::string& name);
// The objects of that name are placed on the rectangle, and the dialog is
// drawn again.
void SetDialogObjectRect(DialogRecord* record, const std::string& name, const Rect& rect);
// The dialog's timer: each period (ticks) its form's method hears of it
// and its owner is told; 0 stops it. A start tick of 0 is now.
void SetDialogTimer(DialogRecord* record, int32_t period, uint32_t startTick);
