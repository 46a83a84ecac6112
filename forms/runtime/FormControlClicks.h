// A press on one of a form's standard controls: the look's tracker follows
// the mouse for buttons, check boxes, radio buttons, bevel buttons, button
// grids and tab controls, and the result becomes the object's value (a
// radio button switches the other members of its group off); thermometers,
// rulers and dials take the value under the mouse while the button is
// held; pop-up menus, drop-down lists and combo boxes show their array in
// a drop-down list or a menu (FormDropDownList.h), whose choice becomes
// the array's current element (a combo box's element 0 takes its text);
// picture buttons and picture menus choose their cell, and a picture shown
// on its background is dragged in its frame (FormPictureControls.h).
// The caller sends the events the press gives. One thread: the fiber of
// the process that shows the form.
#pragma once

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <functional>
#include <string>

namespace hier {
struct HListRecord;
}
class VFormContext;
class VFormObject;
struct FormObject;
class VIObj;
class VPainter;
struct ValueCell;
struct VI_GaugeSettings;

// Whether the point (window coordinates) lies on one of the text object's
// own scroll bars; *vertical (when given) tells that it is the vertical
// one.
bool HitsOwnScrollBar(VFormObject& object, Point point, bool* vertical = nullptr);

// What a press gave.
struct ControlPress {
    bool taken = false;     // the object is a control handled here
    bool accepted = false;  // released inside (a button's action may run)
    bool click = false;     // the click event (4) follows
    bool arrowClick = false;   // a bevel button's arrow part was pressed (38)
    bool longClick = false;    // the press was held (39)
};

// The display kind the object is tracked as (radio buttons stored as
// their own type come back as the radio kind), or 0 when a press on it is
// not handled here.
uint8_t TrackedControlKind(const VFormObject& object);

// Follows a press at the point (window coordinates of the context's
// window) on the object until the release. dataChanged runs for every
// step of a gauge whose format asks for the event (20) on each step; it
// answers false when the object is gone (its window closed), which ends
// the press at once, the object and the context untouched. when
// is the press's time in ticks (0: now), for a picture's double click.
ControlPress PressFormControl(VFormContext& context, VFormObject& object, Point point,
    const std::function<bool(VFormObject&)>& dataChanged = nullptr, uint32_t when = 0);

// The presses PressFormControl hands on by the object's kind: the look's
// tracker follows a push or default button, a radio button, a check box,
// a bevel button, a button grid or a tab control, and the Click functions
// below turn its answer into the value; a thermometer, ruler or dial
// (TrackIndicator) takes the value under the mouse while the button is
// held, dataChanged as for PressFormControl. A disabled object, or one of
// another kind, takes no press.
ControlPress TrackButton(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackRadioButton(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackCheckBox(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackBevelButton(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackButtonGrid(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackTabControl(VFormContext& context, VFormObject& object, Point point);
ControlPress TrackIndicator(VFormContext& context, VFormObject& object,
    const std::function<bool(VFormObject&)>& dataChanged);

// What a press the look tracked gives each kind of control (the tracked
// description holds the tracker's answer); each answers whether the click
// event (4) follows. A button released inside becomes 1. A radio button
// released inside becomes 1 and switches its group's others off; every
// press on it is a click. A check box takes the tracker's new value when
// it changed. A bevel button's plain click (released inside, not held,
// not on its arrow) makes it 1, a toggle bevel the opposite of its old
// value, a radio bevel 1 with its group's others off. A button grid takes
// the cell chosen when it differs from its old value. A tab control keeps
// the first tab its row shows, and a tab chosen becomes its value (the
// tab's number from 1, the array's current element, or the hierarchical
// list's selected item).
bool ClickButton(VFormObject& object, bool accepted);
bool ClickRadioButton(VFormContext& context, VFormObject& object, bool accepted);
bool ClickCheckBox(VFormObject& object, const VIObj& tracked);
bool ClickBevelButton(VFormContext& context, VFormObject& object, uint8_t kind, bool plainClick, double old);
bool ClickButtonGrid(VFormObject& object, const VIObj& tracked, double old);
bool ClickTabControl(VFormObject& object, const VIObj& tracked);
// Highlight buttons (display kinds 8 and 9), tracked without the looks:
// the rectangle is inverted while the mouse is over it (from the
// keyboard, a moment). Released inside, a highlight button (8) becomes 1;
// a highlight radio button (9) the opposite of its old value, its
// group's others 0 (it shows inverted while it is on).
ControlPress TrackKind8Object(VFormContext& context, VFormObject& object, VPainter& painter, Point start,
    bool fromKeyboard = false);
ControlPress TrackKind9Object(VFormContext& context, VFormObject& object, VPainter& painter, Point start,
    bool fromKeyboard = false);
// A press on a boolean field: the look follows it on the field's two radio
// buttons (its format "Yes;No" names them) or its check box, and on a
// release inside, store takes the value chosen (the caller puts it into
// the record's field). Whether the value changed: the click event (4)
// follows. False, with nothing stored, for an object that shows no
// boolean field or without the looks.
// Whether a button's standard action runs after its method (the
// subforms' and the lists' own ones) rather than before it
// (saisierec::RunClick).
bool MethodRunsBeforeAction(int16_t action);
bool IsBooleanField(const VFormObject& object);
bool ClickBooleanPair(VFormContext& context, VFormObject& object, Point point,
    const std::function<bool(bool)>& store);
// A key on a boolean field that has the keyboard focus, as the press on
// its buttons: Space toggles its check box (on its two radio buttons it
// chooses the one with the focus again, which changes nothing); an arrow
// moves the choice to the pair's other button (two buttons: forward and
// back both wrap around to it), the check box takes none. used: the key
// was the field's; store takes the new value as for a click, and changed
// tells that it differs from the old one (the click event follows).
struct BooleanKey {
    bool used = false;
    bool changed = false;
};
BooleanKey TrackBooleanField(VFormObject& object, uint8_t character,
    const std::function<bool(bool)>& store);
// Whether the boolean field shows two radio buttons (its format names
// them) rather than a check box.
bool IsBooleanPair(const VFormObject& object);

// The object's value as a number (false, 0, when it shows none); stores
// a number into the variable the object shows (a long integer or integer
// variable keeps its kind, the number rounded; any other becomes a real),
// false when it shows no variable. The object is drawn again.
bool ReadControlValue(const VFormObject& object, double* value);
bool StoreControlValue(VFormObject& object, double value);

// A button-like object's variable as a record is prepared (push, check,
// radio, invisible, highlight, bevel, picture and default buttons, the
// gauges, tab controls, button grids and splitters): without reset a
// number stays, a Boolean stays for the buttons that show one, and any
// other value (none yet, a text, a date) becomes the long integer 0; with
// reset the variable becomes 0 (a number keeps its kind). An array keeps
// its content. True when the variable was written.
bool ResetButtonVariable(VFormObject& object, bool reset);

// The members of the object's radio group (VFormObject::IsDragCompatible):
// every other member that is on becomes 0 and is redrawn.
void ClearRadioSiblings(VFormContext& context, VFormObject& object);

// Whether radio buttons read in the same group of a form make one radio
// group (the structure's setting; on until the program sets it).
void SetNumberedRadioGroups(bool numbered);
bool NumberedRadioGroups();

// The value of a thermometer, ruler or dial (its display kind) for the
// mouse at the point, with the object's rectangle, its track (the gauge
// rectangle less the room of its scale) and its settings: dials by the
// angle around their centre (0 to the left, the maximum to the right and
// below), the others by the position along the track; rounded to the
// label step when there is one, never above the maximum.
double GaugeValueAt(const Rect& bounds, const Rect& track, uint8_t kind, const VI_GaugeSettings& settings,
    Point point);
// Stores a thermometer's, ruler's or dial's value in its variable: a long
// integer variable takes it rounded, a 64-bit integer one 0 (gauges hold
// no such values), any other becomes a real. False when the object shows
// no variable.
bool StoreGaugeValue(VFormObject& object, double value);

// The hierarchical list whose top-level items are a tab control's tabs:
// the live list its variable refers to (a long integer or a real), null
// when the variable holds none.
hier::HListRecord* TabListOfObject(const VFormObject& object);

// The labels and states of a tab control's tabs. IsTabLabelArray reads
// the object's value into *value (the caller releases it as *owned says)
// and tells whether it is an array whose elements name the tabs (reals,
// integers, long integers, dates, texts, strings). GetTabStateArray reads
// the Boolean array named as the object's variable with "_" after it
// (names of at most 34 characters), false when there is none;
// IsTabEnabled tells whether tab n (from 1) is enabled by it: a tab beyond
// its size, or without an array (null), is.
bool IsTabLabelArray(const VFormObject& object, ValueCell* value, bool* owned);
bool GetTabStateArray(const VFormObject& object, ValueCell* flags);
bool IsTabEnabled(const ValueCell* flags, int32_t tab);
// The tab of a tab control whose row lies under the point (window
// coordinates of the context's window): its number from 0, and its
// rectangle in *tab; -1 off the tab row, between tabs or for another
// object.
int32_t TabAtPoint(VFormContext& context, VFormObject& object, Point point, Rect* tab);

// The lines of a multi-line text object (a field or a variable shown as
// text, not being typed into, in a rectangle higher than one and a half
// lines), measured in its font as its drawing wraps them: the first line
// shown, the line height, the lines of the text and the lines the
// rectangle shows. False for other objects.
struct TextLineInfo {
    int32_t firstLine = 0;
    int32_t lineHeight = 0;
    int32_t lineCount = 0;
    int32_t visibleLines = 0;
};
bool GetTextLineInfo(VFormContext& context, VFormObject& object, TextLineInfo* info);
// The number of lines the text takes wrapped in the rectangle in the
// object's font, size and style; *lineHeight the height of one (0 when the
// font gives none, and then no lines).
int32_t TextLineCount(VPainter& painter, const std::string& text, const Rect& rect, const FormObject& o,
    int16_t* lineHeight);

// A press on a part of a multi-line text object's vertical scroll bar (the
// scroll parts: the arrows a line, the page areas the lines shown, the
// thumb the line thumbLine), kept between its first line and the last
// page; the object is drawn again. True when the text moved.
bool ScrollBarActionProc(VFormContext& context, VFormObject& object, int16_t part, int32_t thumbLine);

// Moves a multi-line text object's text to show the line first at its top
// (already kept between its first line and the last page; info as
// GetTextLineInfo gave it): the edit box being typed into scrolls, else
// the object keeps the offset and is drawn again. True when it moved.
bool ScrollTextLines(VFormContext& context, VFormObject& object, int32_t first, const TextLineInfo& info);
// Sets a multi-line text object's vertical bar from its text: its range
// the lines beyond those shown, its value the first line shown (none for
// another object).
void SyncTextScrollBar(VFormContext& context, VFormObject& object);
// Follows a press on a multi-line text object's vertical scroll bar until
// the release: an arrow or a page area steps at once and repeats while the
// button is held over it (the first repeat after kTextBarFirstRepeatTicks,
// then every kTextBarRepeatTicks); the thumb follows the mouse from where
// it was taken. The object is drawn at each move.
// held answers whether the button is still down and where the mouse is
// (at the release: where it was released); ticks is the clock.
constexpr uint32_t kTextBarFirstRepeatTicks = 18;
constexpr uint32_t kTextBarRepeatTicks = 6;
struct TextBarInput {
    std::function<bool(Point* mouse)> held;
    std::function<uint32_t()> ticks;
};
void TrackObjectScrollBar(VFormContext& context, VFormObject& object, Point point, const TextBarInput& input);

// The wheel over a multi-line text object: its text moves by the notches
// in lines (positive, away from the user, towards its first line), kept
// between its first line and the last page; the object is drawn again
// when it moved. False when the object shows no multi-line text.
bool ScrollControlBy(VFormContext& context, VFormObject& object, int32_t notches);

// --- the keyboard ---
// Whether an active object acts as a button for the form's keys: push
// buttons and default buttons, invisible (7) and highlight buttons, bevel
// buttons (18), picture buttons that switch back at their release, and
// splitters (29).
bool IsButtonLike(const VFormObject& object);
// The click code of a press on a control at the time (ticks): the double
// click (13) for a second press on the same object within the system's
// double-click time, the click (4) otherwise; a double click starts the
// count again.
uint8_t ControlClickCode(const VFormObject& object, uint32_t when);
// Whether the object takes the keyboard focus as a control (push buttons,
// default buttons, check boxes, radio buttons, the other objects that act
// as buttons but splitters, and boolean fields, drawn as their check box
// or two radio buttons): nothing is typed into it; its keys go to
// KeyFormControl (a boolean field's to TrackBooleanField), and the look's
// controls are drawn with their focus frame.
bool IsKeyControl(const VFormObject& object);
// The radio button after the object (before it, backwards) in the form's
// object order, wrapping around, of the object's radio group; null when
// the group has no other member or the object is no radio button.
VFormObject* FindRadioSibling(VFormContext& context, VFormObject& object, bool backwards);
// Presses the control from the keyboard: a push button shows pressed a
// moment and becomes 1, a check box toggles, a radio button becomes 1 and
// its group's others 0, bevel buttons as their kind says, highlight
// buttons through their inversion, a picture button one step. The press
// is a click whenever it is taken.
ControlPress PressControlByKey(VFormContext& context, VFormObject& object);
// A press from the keyboard shows a moment (3 ticks); the input that
// comes meanwhile is left for after it.
void PauseForKeyPress();
// A key while the control has the focus: Space presses it, Return a
// button-like one; the arrows move a radio button's focus to its group's
// next (Right, Down) or previous (Left, Up) member, which is pressed.
// focus is then the object that takes the focus.
struct ControlKey {
    bool used = false;
    ControlPress press;
    VFormObject* focus = nullptr;
};
ControlKey KeyFormControl(VFormContext& context, VFormObject& object, uint8_t character);

// --- shortcuts ---
// Whether a key-down or auto-key event is the shortcut given as a word
// (the character in its low byte, a function key's key code in its high
// byte) and a modifiers word: the characters equal, case folded (0
// matches nothing); for a function key (character 16) the key codes too;
// and the Command, Shift and Option bits of both modifiers equal
// (Control is ignored on both sides).
bool KeyMatchesShortcut(const TbEventRecord& event, uint16_t shortcut, uint16_t modifiers);
// The active object of the context's current page whose keyboard shortcut
// the key-down or auto-key event is, in the form's order: its character
// equal, case folded, the event's Command, Shift and Option bits those of
// the shortcut's modifiers, which must not hold Control (a shortcut with
// Control matches no key); for a function key its key code too. A
// disabled match is passed over. With defaultButton the first default
// button is the answer. Null when none.
VFormObject* FindShortcutObject(VFormContext& context, const TbEventRecord& event, bool defaultButton);

// Whether the mouse button is still held. Once it is up, the release is
// taken from the queue and *release is where it happened (local): input
// read ahead may have moved the mouse since.
bool MouseStillDown(Point* release);

// --- combo boxes ---
// Whether the point lies on the arrow part of a pop-up or combo box: its
// rightmost 16 pixels (25 for a combo box in the Platinum looks); never
// for a hidden object.
bool ComboHitsArrow(const VFormObject& object, Point point);
// The text area of a combo box: inside its frame, left of its arrow part.
Rect ComboTextArea(const VFormObject& object);
// The typed text a combo box keeps: with an entry filter only the
// characters one of its positions takes, at most 255.
std::string FilterComboText(const std::string& text, const std::string& entryFilter);
// Typed text into a combo box: with an entry filter only the characters
// of its ranges stay (at most 255); element 0 of the array becomes the
// text read as the array's element kind (numbers and dates through their
// parsing, strings cut to the array's width); the object is marked
// modified when the element changed, and drawn again. False when the
// object shows no array a combo box takes or the text is no value of it.
bool ComboAddEnteredText(VFormObject& object, const std::string& text, const std::string& entryFilter);
