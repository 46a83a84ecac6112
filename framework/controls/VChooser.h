// VChooser: a scrolled view showing the elements of a list as a grid of
// equal cells, wrapped into as many columns as the view's width holds, with
// one selected element. Clicks and the arrow, tab and page keys change the
// selection; the parents hear of a change (the selection message, data: the
// new index) and of a double click or Return on a selection (the open
// message, data: the index). Subclasses draw the cells. The list is the
// caller's, kept alive while it is shown and handed again (SetList) when it
// changes. One thread.
#pragma once

#include "framework/controls/VScrolledView.h"

#include <cstdint>
#include <vector>

class VObject;
class VViewScroller;

class VChooser : public VScrolledView {
public:
    using ElementList = std::vector<VObject*>;

    // The view goes into the scroller, active, its content as wide as the
    // view; nothing selected, a click on no cell clears the selection.
    VChooser(VViewScroller* scroller, int16_t cellWidth, int16_t cellHeight, const ElementList* list,
        int32_t selectionMessage, int32_t openMessage);
    ~VChooser() override;
    VChooser(const VChooser&) = delete;
    VChooser& operator=(const VChooser&) = delete;

    // Back to the top, the selection cleared; without a list the content
    // is empty.
    void SetList(const ElementList* list);
    // The same, then the first element selected (with a list, while a click
    // on no cell clears the selection).
    void SetListAndSelectFirst(const ElementList* list);
    const ElementList* GetList() const { return fList; }
    // Columns: the view's width over the cell width, at least 1; rows: as
    // many as the elements fill (1 and 1 without a list).
    void GetGrid(int32_t* rows, int32_t* columns) const;
    void UpdateContentSize();
    void SetCellSize(int16_t width, int16_t height);
    void GetCellSize(int16_t* width, int16_t* height) const;
    // 1-based, 0 for none.
    int32_t GetSelection() const { return fSelection; }
    VObject* GetSelectedElement() const;
    // Index 0 clears; an index past the elements selects nothing. With
    // scroll, the view scrolls to show the cell; a shown view redraws the
    // two cells at once.
    void Select(int32_t index, bool scroll);
    void SelectElement(VObject* element, bool scroll);
    void SetEmptyClickClears(bool clears) { fEmptyClickClears = clears; }

    // --- VFrame ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;
    // A line is a cell's height, a page the cells the view shows whole or
    // in part.
    int32_t GetLineStepV(bool backward) override;
    int32_t GetPageStepV(bool backward) override;

protected:
    // Draws the element in the cell at the painter's origin.
    virtual void DrawCell(VPainter& painter, VObject* element, bool selected, int32_t flags) = 0;

private:
    int32_t Columns() const;
    int32_t Count() const;
    void DrawCellAt(VPainter& painter, int32_t index, bool selected);
    void Tell(int32_t message, int32_t index);

    int16_t fCellWidth;
    int16_t fCellHeight;
    int32_t fSelection = 0;
    bool fEmptyClickClears = true;
    const ElementList* fList = nullptr;
    int32_t fSelectionMessage;
    int32_t fOpenMessage;
};
