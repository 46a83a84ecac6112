// An array list object: an active object of display kind 6 that lists the
// elements of its array variable, one per row, with the array's selected
// element highlighted. A click chooses the element under it (the array's
// selected element, written back to the variable) and runs the object
// method's click (a double click on the element already chosen runs the
// double click); a click below the last element chooses none. The wheel
// and the object's vertical bar, when it shows one, scroll the rows. An object with drag options drags the row it was
// pressed on, and takes drops on its rows (the drop position is the
// element, -1 below the last one).
// The array lists read in one object group are linked, in the form's order,
// into one list of parallel arrays: they scroll together on the bar of the
// one that shows a vertical bar (the chain's head) and always show the same
// chosen element, so that the arrays read as the columns of one list. A
// list that names a stored choice list ("choices") takes its elements from
// it at each record.
// One thread: the fiber of the process whose form shows it.
#pragma once

#include "forms/runtime/VFormObject.h"

#include "platform/toolbox/TbEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VFormScroller;
class saisierec;

// The display kind of an active object shown as an array list. The stored
// forms keep 6 for the radio button (the loader's rule), so the list takes
// a kind no other object uses.
constexpr uint8_t kDisplayArrayList = 30;

class VFormObject_Array : public VFormObject {
public:
    VFormObject_Array(VFormContext* context, FormObject* description, int32_t page);

    // Its scroll bar stays whole; it keeps 10 pixels of height.
    int32_t GetMinWidth() const override;
    int32_t GetMinHeight() const override { return 10; }

    // The rows' height: the font's ascent, descent and leading, measured
    // at the first drawing (or the first time it is asked) and kept until
    // the style changes.
    int32_t GetRowHeight();
    // A style change: the row height is measured again.
    void ApplyTextStyle() { fRowHeight = -1; }
    // The element shown in the first row is FirstVisible() + 1.
    int32_t FirstVisible() const { return fFirstVisible; }
    // The rows that show, a part of one counted.
    int32_t VisibleRows();

    // The array's element count and its selected element (0: none); false
    // when the variable holds no array.
    bool ReadArray(int32_t* count, int32_t* selected) const;
    // Makes the element the array's selected one (0: none) and writes the
    // variable back; false when it holds no array or nothing changed.
    bool SetSelectedElement(int32_t element);

    // The element under the point (window coordinates), counted from the
    // rows shown: (v - top) / row height + first visible + 1; the row's
    // rectangle in *rowRect. The element may be past the last one.
    int32_t ElementAt(Point local, Rect* rowRect);
    // The rectangle of the line just below the last element shown.
    Rect LineBelowLast();

    // Scrolls the rows by lines (positive: towards the end), kept inside
    // the array; true when the first row moved.
    bool ScrollBy(int32_t lines);
    // Makes the scroll bar along the object's right edge, inside it, when
    // the object shows a vertical bar and has none yet.
    void CreateScrollBar();
    // The scroll bar (made when missing; null: the object shows none),
    // placed; its value is the first visible element, its maximum the
    // count less the rows shown whole.
    VFormScroller* ScrollBar();
    bool CarriesScrollBar() const;
    // A method shows the list's vertical bar (made at once, the list
    // carrying it) or takes it away; redrawn with its border.
    void SetScrollBars(bool vertical);
    // The rows' rectangle: the object's, less the scroll bar.
    Rect RowsArea();
    // A part of the scroll bar pressed: an arrow moves a row, the page
    // parts the rows that show (a part of one counted), the thumb goes to
    // thumbValue; kept inside the array. The lists linked after this one
    // move to the same first row. True when the first row moved.
    bool ScrollAction(int16_t part, int32_t thumbValue);
    // The first row kept where the bar can take it; with keepSelection the
    // chosen element is brought into the rows shown. The bar follows.
    void SyncScrollBar(bool keepSelection);

    // --- linked lists ---
    // The next and the previous array list of the object's group (null:
    // none, or the object is in no group).
    VFormObject_Array* NextLinked() const;
    VFormObject_Array* PreviousLinked() const;
    // The list that leads the chain: from this one back along the links to
    // the first that carries the scroll bar; this one when none does.
    VFormObject_Array* FindChainHead();
    // The chain from its head along the next links.
    std::vector<VFormObject_Array*> Chain();
    // Gives the list its first row and chosen element (written back to its
    // variable).
    void SetTopRowAndSelection(int32_t firstVisible, int32_t selected);
    // This list's first row and chosen element go to every other list of
    // its chain, except one whose own value moved meanwhile and that
    // carries the bar (it leads the next synchronisation).
    void SyncLinkedArrays(bool keepSelection);
    // A value set by a method shows, and the chain follows it.
    bool UpdateDisplay(bool marked) override;
    // Whether the array's size or chosen element moved since the list last
    // showed it (with update, it is noted as shown).
    bool ValueMoved(bool update);
    // Whether the texts of the rows in sight moved since the list last
    // showed them (with update, they are noted as shown).
    bool RowsMoved(bool update);
    // A press at the point (window coordinates) on the scroll bar moves
    // the rows by the part under it; false when the point is not on it.
    bool PressScrollBar(Point local);
    // Shows the element (negative: the selected one): without force only
    // when it is out of sight; it then becomes the first row.
    void ApplyListSetting(int32_t element, bool force);

    // The form opens: the list has its scroll bar, and a list of a stored
    // choice list takes its items.
    void Open();
    // A record shown in the list's input form starts the list at its top
    // with no element chosen.
    void PrepareForRecord();

    void DrawObject(VPainter& painter, int32_t mode) override;

private:
    void DrawRow(VPainter& painter, const ValueCell& array, int32_t element, const Rect& rowRect, bool selected);

    // The count less the rows shown whole, at least 0.
    int32_t LastFirstVisible(int32_t count);

    int32_t fRowHeight = -1;
    int32_t fFirstVisible = 0;
    int64_t fShownValue = -2;
    size_t fShownRows = 0;
    std::unique_ptr<VFormScroller> fBar;
};

// Fills the array variable of a list that names a stored choice list with
// the list's items (a text array, nothing chosen); false when it names none
// or the list cannot be read.
bool ReloadLinkedArray(VFormObject& object);

// The array list an object is, null for any other object.
VFormObject_Array* ArrayListOf(VFormObject* object);
bool IsArrayListDescription(const FormObject* description);

// Chooses the element (0: none) in every list of the array's chain, as a
// click on one of them does: a list the element is past chooses none. The
// lists whose choice changed, in chain order.
std::vector<VFormObject_Array*> ChooseInChain(VFormObject_Array& array, int32_t element);
// A wheel turn over the list (delta in wheel units, 120 a notch): the head
// of its chain moves its bar and every list of the chain follows; a chain
// without a bar scrolls the list alone. The list whose rows moved (the
// head, or the list), null when none moved.
VFormObject_Array* WheelChain(VFormObject_Array& array, int32_t delta);

// A press in the input form at the point (window coordinates): on an array
// list, its row is chosen, the row is dragged when the object drags and
// the mouse moves on, and the click (or double click) runs. False when the
// press is on no array list.
bool HandleArrayListPress(saisierec& context, Point local, const TbEventRecord& event);
// The wheel over an array list scrolls it a row per notch; false when the
// point is on none.
bool HandleArrayListWheel(saisierec& context, Point local, int32_t delta);
