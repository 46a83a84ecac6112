// The pop-up family of a form's active objects (pop-up menus, drop-down
// lists, combo boxes and pop-ups drawn like combo boxes) choosing an
// element of the array they show. A press opens either the drop-down list
// window that is drawn and tracked here (its rows, a scroll bar when not
// all items fit, the mouse, the wheel, the arrows and typed text), or the
// toolbox pop-up menu; keys sent to the object change its selection
// without opening anything. The chosen element becomes the array's
// current element (a combo box copies its text into element 0, the text
// it shows). One list is open at a time; the typed-text buffer is shared
// by the list and the keys for as long as the program runs. One thread:
// the fiber of the process that shows the form.
#pragma once

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>
#include <vector>

class VFormContext;
class VFormObject;
struct FormObject;
struct ValueCell;

// The list is at most this high; its scroll bar this wide.
constexpr int32_t kDropDownMostHeight = 120;
constexpr int32_t kDropDownScrollBarWidth = 16;
// The list window's kind, name and reference value.
constexpr int16_t kDropDownWindowKind = 34;
constexpr intptr_t kDropDownWindowRefCon = -1111;
// A key typed this many ticks or more after the one before starts a new
// text; a text holds at most this many characters.
constexpr uint32_t kTypeAheadPauseTicks = 46;
constexpr int32_t kTypeAheadMostCharacters = 10;
// The event bit (of the first word of the object's events) that lets the
// up and down arrows choose without opening the list.
constexpr uint32_t kPopupArrowKeysEventBit = 0x20000;

// The text typed at a pop-up, a character at a time.
class PopupTypeAhead {
public:
    // A character typed at the tick: after a pause of kTypeAheadPauseTicks
    // the text starts again with it; beyond the most characters it is
    // not added.
    void Add(uint8_t character, uint32_t now);
    // Pascal.
    const unsigned char* Text() const { return fText; }

private:
    bool fStarted = false;
    uint32_t fLast = 0;
    unsigned char fText[kTypeAheadMostCharacters + 1] = {};
};
PopupTypeAhead& SharedPopupTypeAhead();

// An item whose text is "-" separates the others: never highlighted,
// never chosen.
bool IsSeparatorItem(const std::string& text);
// The item (from 1) the typed text names: among the items that sort with
// it or after it by the structure's name comparison, the one that sorts
// first (the first of equal ones); 0 when none does.
int32_t FindItemByTypedText(const std::vector<std::string>& items, const unsigned char* typed);
// The selectable item before (direction -1) or after (+1) the item; 0 when
// there is none.
int32_t NextSelectableItem(const std::vector<std::string>& items, int32_t from, int32_t direction);

// The rows a list of count items of the row height shows (none when a row
// is higher than the list may be), and its scroll bar's range when not
// all fit.
struct DropDownLayout {
    int32_t rows = 0;
    bool scrollBar = false;
    int32_t barMaximum = 0;
};
DropDownLayout LayoutDropDown(int32_t rowHeight, int32_t count);

// Whether a value read from a pop-up's or a combo box's variable is an
// array they show: reals, integers, long integers, dates, texts or strings.
bool IsComboArrayValue(const ValueCell& value);

// Whether the object's variable is defined and such an array (a combo box
// over anything else takes no entry).
bool ComboHasArray(const VFormObject& object);

// Pop-up menus, drop-down lists, combo boxes and pop-ups drawn like combo
// boxes (their display kinds).
bool IsPopupKind(uint8_t kind);

// How a press on an object of the kind opens: the toolbox menu over the
// object, the drop-down list, or (combo boxes of the Platinum looks) the
// toolbox menu over the object's arrow part. look is the look's number
// (1 to 7), nativeLook whether the platform's own visual styles are in
// use, bang whether the object's format text is the single character "!".
enum class PopupOpener : uint8_t { kNone, kMenu, kList, kArrowMenu };
// Whether an object of the kind opens a drop-down list rather than a menu
// in the look: a drop-down list always, a pop-up drawn like a combo box
// unless the look is the Mac OS or a Platinum one (their menus stand in).
bool IsDropDownObject(uint8_t kind, int16_t look);
bool IsDropDownObject(const VFormObject& object);
PopupOpener ChoosePopupOpener(uint8_t kind, int16_t look, bool nativeLook, bool bang);

// A press on a pop-up-family object of the kind: opens what
// ChoosePopupOpener says. True when an element was chosen (the click
// event follows).
bool PressPopupObject(VFormContext& context, VFormObject& object, uint8_t kind);

// Opens the drop-down list under the object and follows the mouse and the
// keys until it closes (byPress: the list opens on a press, whose button
// may still be down). True when it ended with a choice.
bool TrackDropDown(VFormContext& context, VFormObject& object, uint8_t kind, bool byPress = true);

// The toolbox pop-up menu of the array's first 255 elements, over the
// area (the object's rectangle when null), the current element under the
// mouse. A chosen element becomes the current one (for a combo box also
// its element 0). True when one was chosen.
bool TrackPopupMenu(VFormObject& object, uint8_t kind, const Rect* area);
// Shows the menu (a record not in the menu list) as the object's pop-up
// at the point of the current port (the form's window), in the object's
// own font, the item current under the mouse; the choice as menu id and
// item (0: none).
int32_t PopUpMenuInFormObject(VFormObject& object, MenuHandle menu, Point where, int16_t current);
// The font the object's pop-up menu draws its items in: the object's own
// family, size and bold and italic style, the size in pixels as the form
// draws it at the resolution (dots per inch); no size is 12 points.
TbMenuFont PopupMenuFontOf(const FormObject& description, int32_t dpi);

// A key sent to a pop-up-family object that has the keys: the arrows move
// to the previous or next selectable item (up and down only with the
// object's arrow-key event, else they open the list), typed characters
// choose the item their text names (none when none does). True when the
// key was used; *changed (when given) becomes true when the array's
// current element moved (the click event follows).
bool HandlePopupKey(VFormContext& context, VFormObject& object, uint8_t kind, uint8_t character, uint32_t now,
    bool* changed = nullptr);
// An arrow key steps the array of a pop-up-family object of the kind to
// its previous (Left, Up) or next (Right, Down) selectable element (a
// combo box's element 0 takes its text). False, with nothing changed, at
// either end, for another key, or for an object that shows no array.
bool StepByKey(VFormObject& object, uint8_t character, uint8_t kind);

// The wheel over a pop-up drawn like a combo box: a positive delta selects
// the previous selectable item, any other the next. True when the
// selection changed (the click event follows).
bool StepByWheel(VFormObject& object, int32_t delta);
