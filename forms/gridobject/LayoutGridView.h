// The list box as the form editor shows it: a grid view that holds the
// whole design of a list box (columns, headers, formats, fonts, colours,
// array names) and lets the designer select columns (clicks in the cells)
// and headers (clicks in the header row) with Shift ranges and Control
// toggles, resize a column at its header border (also one that cannot be
// resized at run time), move a column by dragging its header, open a
// column's method (Alt-click), and insert, duplicate and delete columns or
// show the hidden ones through the context menu (menu 100 of the program's
// resources, a right-button click). The cells show the array names, the
// selected columns in the selection colours.
//
// Every change of the design goes through the list-box object of the form
// editor that owns the view (VLayoutGrid): it records the undo steps and
// keeps its column and header sub-objects in step. VLayoutGrid is the
// form editor's to fill; its defaults change the view alone.
//
// This client has no form editor: nothing in the running program makes
// this view, so its clicks, menu commands and drawing are reached by its
// tests alone, waiting for the editor that will own it.
//
// One thread.
#pragma once

#include "forms/grid/GridView.h"

#include <memory>
#include <vector>

class VCommand;
class VTextMenu;
class VLayoutGridView;

// The context menu and its commands.
constexpr int32_t kLayoutGridMenu = 100;
constexpr int32_t kLayoutGridInsertColumn = 101;
constexpr int32_t kLayoutGridDuplicateColumn = 102;
constexpr int32_t kLayoutGridDeleteColumn = 103;
constexpr int32_t kLayoutGridShowHidden = 104;
// The undo step the menu's column commands are named by.
constexpr int16_t kLayoutGridUndoMessage = 200;
// The deferred full redraw the idle hook does.
constexpr uint32_t kLayoutGridPendingRedraw = 0x10;

// Selection modes: replace, add, remove.
constexpr int32_t kLayoutSelectReplace = 0;
constexpr int32_t kLayoutSelectAdd = 1;
constexpr int32_t kLayoutSelectRemove = 2;

// The form editor's list-box object, as far as its view needs it.
class VLayoutGrid {
public:
    virtual ~VLayoutGrid() = default;
    // Selects (mode above) count headers or columns from first (count 0:
    // from first to the last column).
    virtual void SelectHeaders(VLayoutGridView& view, int32_t first, int32_t count, int32_t mode);
    virtual void SelectColumns(VLayoutGridView& view, int32_t first, int32_t count, int32_t mode);
    // Opens the column's method in the method editor.
    virtual void EditColumnMethod(VLayoutGridView& view, int32_t column) {}
    // The form editor's property palette shows the selection again.
    virtual void RefreshPropertyPalette() {}
    // A column's width changed at its border.
    virtual void ColumnSizeChanged(int32_t column) {}
    // A column moved: the sub-objects follow it.
    virtual void MoveColumn(int32_t from, int32_t to) {}
    // The list box changed (columns added, duplicated, removed, moved).
    virtual void ListBoxChanged() {}
    // The next change is one undo step named by the message.
    virtual void NameUndoStep(int16_t message) {}
    // Adds count columns before position, made as new columns when asked.
    virtual void AddColumns(VLayoutGridView& view, int32_t position, int32_t count, bool initialise);
    virtual void RemoveColumns(VLayoutGridView& view, int32_t position, int32_t count);
    // A copy of a column's method under a new id (0: none made).
    virtual int16_t DuplicateColumnMethod(int16_t method) { return 0; }
    // The rectangle of the form (the view's coordinates moved by its place)
    // needs drawing; the view must be drawn again now.
    virtual void InvalidateArea(int32_t x, int32_t y, int32_t width, int32_t height) {}
    virtual void RedrawNow() {}
    // Pops the context menu up at a global point; the chosen command goes
    // to the view (SendMessage). The default tracks it with the toolbox.
    virtual void TrackContextMenu(VLayoutGridView& view, VTextMenu& menu, int32_t x, int32_t y);
};

class VLayoutGridView : public VGridView {
public:
    VLayoutGridView(VView* parent, VLayoutGrid* layout);
    ~VLayoutGridView() override;
    VLayoutGridView(const VLayoutGridView&) = delete;
    VLayoutGridView& operator=(const VLayoutGridView&) = delete;

    VLayoutGrid* LayoutObject() const { return fLayout; }

    // --- selection (columns numbered from 1) ---
    bool IsHeaderSelected(int32_t column) const;
    bool IsColumnSelected(int32_t column) const;
    // Mode: replace, add or remove; count 0 from first to the last column;
    // first 0 with count 0: every column.
    void SetHeaderFlags(int32_t first, int32_t count, int32_t mode);
    void SetColumnFlags(int32_t first, int32_t count, int32_t mode);
    int32_t CountSelectedHeaders() const;
    int32_t CountSelectedColumns() const;
    std::vector<bool> columnFlags;
    // The column of the last click: the anchor of Shift ranges and the
    // column the menu's commands act on.
    int32_t anchorColumn = 1;
    bool showHiddenColumns = true;

    // --- the designer's input ---
    // A press in the view: in the header row ClickInColumnHeader, else
    // ClickInCells, with the column under it (0: right of the last one).
    void Click(const VClic& click);
    void ClickInCells(int32_t column, int32_t row, const VClic& click);
    void ClickInColumnHeader(int32_t column, const VClic& click);
    // The context menu at a point of the view, the column commands enabled
    // or not.
    void ShowContextMenu(int32_t x, int32_t y, bool columnCommands);
    // No value toggles; with one, the hidden columns are shown or not.
    void SetShowHiddenColumns();
    void SetShowHiddenColumns(bool value);

    // The view as the form shows it: the header and the rows that fit.
    void DrawDesign(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height);

    // --- the frame's hooks ---
    VCommand* FindCommand(int32_t number) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    void Idle() override;
    void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode) override;
    void DrawCell(VPainter& painter, int32_t column, int32_t row, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer) override;
    // A column whose visible property is off: shown only while the hidden
    // columns are.
    bool IsColumnShownInDesign(int32_t column) const;
    void SetColumnVisibleProperty(int32_t column, bool visible);

    // The menu's commands as made (null until the menu was first shown).
    VCommand* Command(int32_t number) const;

private:
    void MakeMenu();
    void ApplyShownFlags();
    void SyncDesignGeometry(int32_t height);
    // The header's drag along the header row: the column it lands on (0:
    // no move), or a resize at a border (true when it was one).
    int32_t TrackHeaderDrag(const VClic& click, int32_t column);
    bool ResizeAtBorder(const VClic& click);
    void Redraw();
    void CopyColumnAttributes(int32_t from, int32_t to);

    VLayoutGrid* fLayout;
    std::unique_ptr<VLayoutGrid> fOwnLayout;
    std::unique_ptr<VTextMenu> fMenu;
    std::unique_ptr<VCommand> fCommands[5];   // 100 to 104
    int32_t fDesignRows = 0;
};
