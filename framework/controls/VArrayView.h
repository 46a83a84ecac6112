// VArrayView: array values shown as columns side by side, one row per
// element, inside a scroller. Boolean arrays draw as check boxes, the others
// as text. The selected row is the arrays' current element (1-based, 0 for
// none), shared by every column; clicks, the arrow keys, Return and Enter
// move or use it and tell the parent through the view's two messages (the
// clicked column's array as data). The view does not own the arrays.
//
// VCheckList: a two-column array view, a boolean column of boxes and a
// column of labels; a click on a box and the Space key switch the box of the
// row. One thread.
#pragma once

#include "framework/controls/VScrolledView.h"

#include <cstdint>
#include <vector>

class VArrayValue;
class VViewScroller;

class VArrayView : public VScrolledView {
public:
    // The view goes into the scroller; its content width follows its own
    // width when the scroller shows no horizontal bar. A message of 0 is
    // not sent.
    VArrayView(VViewScroller* scroller, int32_t selectionMessage, int32_t activationMessage);
    ~VArrayView() override;

    // --- the view's own ---
    virtual void SetRowHeight(int16_t height);
    // A click in a cell of the column's array: whether it changed something
    // (the array view's cells change nothing).
    virtual bool ClickCell(VArrayValue* column, int32_t row, VArrayValue* previousColumn, int32_t previousRow);

    // Appends a column; it becomes the clicked column when none is.
    void AddColumn(VArrayValue* array, int16_t width, bool stretch);
    // Removes the array's column; the clicked column then falls back on
    // the first column (or none).
    void RemoveColumn(VArrayValue* array);
    void ClearColumns();
    // The array of the column at a 1-based index, or null.
    VArrayValue* GetColumnArray(int32_t index) const;
    int32_t CountColumns() const { return int32_t(fColumns.size()); }
    // The width of the column at a 1-based index (0 for none).
    int16_t GetColumnWidth(int32_t index) const;
    // Every column's current element becomes the row; the row is brought
    // into view (scrolling) or redrawn at once where it is.
    void SelectRow(int32_t row);
    // The selected row (the first column's current element; 0 for none).
    int32_t GetSelectedRow() const;
    VArrayValue* GetClickedColumn() const { return fClicked; }
    int16_t GetRowHeight() const { return fRowHeight; }
    // Updates nest; the end of the outermost lays the view out.
    void BeginUpdate();
    void EndUpdate();

    // --- the frame's ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;

protected:
    // Sends the message with the array as data (nothing for message 0).
    void Notify(int32_t message, VArrayValue* array);
    int32_t GetSelectionMessage() const { return fSelectionMessage; }
    // The widths given to the stretching columns, the content size set
    // (skipped while an update is open).
    void Layout(int16_t redraw);

private:
    struct Column {
        VArrayValue* array;
        int16_t width;
        bool stretch;
    };

    std::vector<Column> fColumns;
    VArrayValue* fClicked = nullptr;
    int32_t fSelectionMessage;
    int32_t fActivationMessage;
    int16_t fUpdates = 0;
    int16_t fRowHeight = 14;
};

class VCheckList : public VArrayView {
public:
    VCheckList(VViewScroller* scroller, int32_t selectionMessage, int32_t activationMessage);
    ~VCheckList() override;

    // The boxes (a boolean array) and their labels: the box column 20
    // pixels wide, the label column taking the rest of the view's width.
    void SetArrays(VArrayValue* checks, VArrayValue* labels);

    bool ClickCell(VArrayValue* column, int32_t row, VArrayValue* previousColumn, int32_t previousRow) override;
    int16_t DoKey(const VKeySwitch& key) override;
};
