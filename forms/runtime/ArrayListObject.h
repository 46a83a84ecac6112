// An array list object: an active object of display kind 6 that lists the
// elements of its array variable, one per row, with the array's selected
// element highlighted. A click chooses the element under it (the array's
// selected element, written back to the variable) and runs the object
// method's click (a double click on the element already chosen runs the
// double click); a click below the last element chooses none. The wheel
// and the object's vertical bar, when it shows one, scroll the rows. An object with drag options drags the row it was
// pressed on, and takes drops on its rows (the drop position is the
// element, -1 below the last one).
// One thread: the fiber of the process whose form shows it.
#pragma once

#include "forms/runtime/VFormObject.h"

#include "platform/toolbox/TbEvents.h"

#include <cstdint>
#include <memory>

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
    void ForgetRowHeight() { fRowHeight = -1; }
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
    // The scroll bar along the object's right edge, inside it, when the
    // object shows a vertical bar (null: none); its value is the first
    // visible element, its maximum the count less the rows shown whole.
    VFormScroller* ScrollBar();
    // The rows' rectangle: the object's, less the scroll bar.
    Rect RowsArea();
    // A part of the scroll bar pressed: an arrow moves a row, the page
    // parts the rows that show (a part of one counted), the thumb goes to
    // thumbValue; kept inside the array. True when the first row moved.
    bool ScrollByPart(int16_t part, int32_t thumbValue);
    // A press at the point (window coordinates) on the scroll bar moves
    // the rows by the part under it; false when the point is not on it.
    bool PressScrollBar(Point local);
    // Shows the element (negative: the selected one): without force only
    // when it is out of sight; it then becomes the first row.
    void ApplyListSetting(int32_t element, bool force);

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
    std::unique_ptr<VFormScroller> fBar;
};

// The array list an object is, null for any other object.
VFormObject_Array* ArrayListOf(VFormObject* object);
bool IsArrayListDescription(const FormObject* description);

// A press in the input form at the point (window coordinates): on an array
// list, its row is chosen, the row is dragged when the object drags and
// the mouse moves on, and the click (or double click) runs. False when the
// press is on no array list.
bool HandleArrayListPress(saisierec& context, Point local, const TbEventRecord& event);
// The wheel over an array list scrolls it a row per notch; false when the
// point is on none.
bool HandleArrayListWheel(saisierec& context, Point local, int32_t delta);
