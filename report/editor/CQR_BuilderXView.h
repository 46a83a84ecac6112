// The cross-table builder: a cross-table report document shown as a grid
// of three columns by three rows, nine cells each standing for one item of
// the document (cell = row * 3 + column):
//   0 the corner (nothing)        1 the values across the top   2 the row-total title
//   3 the values down the left    4 the data cells              5 the row totals
//   6 the totals line's title     7 the column totals           8 the grand total
// Cells 1, 3 and 4 show the first, second and third column's source and
// take its display format as their text; 4, 5 and 7 hold the summary
// operators (the second column's break line 1, the third's break line 1,
// the second's break line 2; 8 shares 7's and shows only when the row
// totals have operators). The style of the cell at grid column g, row r is
// document column g's break line r (7 and 8 both the second column's
// break line 2). The view keeps the selection, lays the grid out from the
// measured texts, hit tests it, and runs the commands that change the
// document through the selection. Drawing is the editor window's. One
// thread. Layer: the quick report editor.
#pragma once

#include "report/CQR_Document.h"
#include "report/editor/CQR_BLVCell.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The width and height of a text: with a width of 0 the widest of its
// lines (split at carriage returns) and one line height per line; else the
// lines that BreakTextLines cuts at that width.
void MeasureWrappedText(CQR_TextMeasurer& measurer, const CQR_FontInfo& font, const std::string& text,
    int32_t* width, int32_t* height);
// The lines of a text cut to a width: pairs of start and end positions.
std::vector<std::pair<int32_t, int32_t>> BreakTextLines(CQR_TextMeasurer& measurer, const CQR_FontInfo& font,
    const std::string& text, int32_t width);
// Drawing alignment of a justification: 0 left, 1 centre, 2 right.
int32_t JustificationToAlignment(int16_t justification);
// The document's height of a break line: its text's lines, or one band
// per summary operator (each at least the icon's height), plus 3.
int32_t GetBreakRowHeight(CQR_TextMeasurer& measurer, const CQR_Document& document, int16_t column, int16_t line);

// Where a point of the cross grid falls.
struct CQR_XHit {
    int32_t cell = -1;
    int32_t part = 0;   // 0 outside, 1 inside a cell, 2 the grid's left edge, 4 a cell's right edge
};

struct CQR_XRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const CQR_XRect&) const = default;
};

class CQR_BuilderXView {
public:
    static constexpr int32_t kCells = 9;
    static constexpr int32_t kMinimumAutoWidth = 40;

    // The document stays the caller's; it is a cross-table document (three
    // columns of three break lines) when the view is shown.
    explicit CQR_BuilderXView(CQR_Document* document);
    ~CQR_BuilderXView();
    CQR_BuilderXView(const CQR_BuilderXView&) = delete;
    CQR_BuilderXView& operator=(const CQR_BuilderXView&) = delete;

    CQR_Document* Document() const { return fDocument; }
    // Whether the document has the cross-table shape this view edits.
    bool HasCrossShape() const;

    // Measures the cells and sizes the grid when the document changed since
    // the last layout (or always when forced).
    void Layout(CQR_TextMeasurer& measurer, bool force = false);
    int32_t GridWidth() const { return fGridWidth; }
    int32_t GridHeight() const { return fGridHeight; }
    int32_t ColumnWidth(int32_t column) const { return column >= 0 && column < 3 ? fWidths[column] : 0; }
    int32_t RowHeight(int32_t row) const { return row >= 0 && row < 3 ? fHeights[row] : 0; }
    CQR_XRect GetCellRect(int32_t cell) const;
    CQR_XHit HitTest(int32_t x, int32_t y) const;
    // The cell object (its size from the last layout, its selected flag
    // from the selection); null outside 0 to 8.
    CQR_BLVCell* Cell(int32_t cell) const;

    // The cells' items.
    std::string GetText(int32_t cell) const;
    // False when the cell takes no text.
    bool SetText(int32_t cell, const std::string& text);
    // The display text of a source cell (1, 3, 4); empty for the others.
    std::string SourceText(int32_t cell) const;
    bool GetStyle(int32_t cell, CQR_FontInfo* font) const;
    void SetStyle(int32_t cell, const CQR_FontInfo& font);
    // The operators a break cell shows (cell 8 those of 7, and none when
    // the row totals have none); 0 for the other cells.
    uint8_t CellOperators(int32_t cell) const;
    bool IsGrandTotalShown() const;
    // The document column whose source a cell edits (-1 for none).
    static int32_t SourceColumnOf(int32_t cell);
    // Whether a click on the selected cell starts editing its text.
    bool IsEditableCell(int32_t cell) const;

    // Selection: cells 7 and 8 go together; the corner takes all the others;
    // -1 none. True when nothing changed.
    bool SelectCell(int32_t cell);
    // The cells of grid columns left to right and rows top to bottom
    // (1 to 3 each); nothing for -1.
    void SelectRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool IsCellSelected(int32_t cell) const { return cell >= 0 && cell < kCells && fSelected[cell]; }
    bool HasNoSelection() const;
    int32_t FirstSelectedColumn() const;
    int32_t LastSelectedColumn() const;
    int32_t FirstSelectedRow() const;
    int32_t LastSelectedRow() const;

    bool GetSelectionStyle(CQR_FontInfo* font) const;
    // An empty name, a size of 0 or below, a justification below -999, a
    // text colour of 0x1000000 or more and background colours of -2 change
    // nothing. True when a style changed.
    bool ApplyStyle(const std::string& fontName, int16_t size, int16_t setStyle, int16_t clearStyle,
        int16_t justification, int64_t textColour, int64_t background, int64_t alternate);
    // The bits common to the selected operator cells; false when none of
    // them is selected.
    bool GetSelectionOperators(uint8_t* bits) const;
    void SetSelectionOperators(uint8_t set, uint8_t cleared);
    void SetSelectionAutoWidth(bool on);
    // A grid column's width: stored in the document as a fixed width.
    void SetColumnWidth(int32_t column, int32_t width);
    bool GetSelectionFlags(bool* verticalInner, bool* horizontalInner) const;
    // The borders the selection's rectangle shares (a differing entry
    // mixed); every entry that is not mixed goes to every cell of it.
    bool GetSelectionBorders(CQR_BorderSet* borders) const;
    void SetSelectionBorders(const CQR_BorderSet& borders);

    // Dragging a field: accepted over the source cells only; the drop
    // column is -1, -2, -3 for the first, second, third column (0 for
    // none), and a drop puts the source there (taken).
    bool AcceptsDrag(int32_t x, int32_t y);
    int32_t GetDropColumn();
    bool DropSource(int32_t dropColumn, CQR_Data_Ref* source);

    // In-place editing of one selected cell.
    bool BeginCellEdit(int32_t cell);
    bool IsEditing() const { return fEditing; }
    int32_t EditedCell() const { return fEditing ? fEditCell : -1; }
    const std::string& EditText() const { return fEditText; }
    void SetEditText(const std::string& text) { fEditText = text; }
    void CommitCellEdit();
    void CancelCellEdit() { fEditing = false; }

    // A command with its value (a check command's new state, a colour, the
    // size typed) and its text (a font name, a format). False when the
    // view does not handle it (the common builder commands).
    bool DoCommand(int32_t command, int64_t value = 1, const std::string& text = {});
    bool IsCommandEnabled(int32_t command) const;
    // Whether the last dialog command's dialog was accepted.
    bool LastDialogAccepted() const { return fDialogAccepted; }
    // The builder area's reference, given to the formatting form.
    void SetAreaReference(int32_t reference) { fAreaReference = reference; }

private:
    // The dialog commands: the selection's borders; the source of the
    // selected source cell in the formula editor.
    void EditBorders();
    void EditColumnSource();
    void MeasureCell(CQR_TextMeasurer& measurer, int32_t cell, int32_t* width, int32_t* height) const;
    int32_t ColumnLeft(int32_t column) const;
    int32_t RowTop(int32_t row) const;

    CQR_Document* fDocument;
    std::unique_ptr<CQR_BLVCell> fCells[kCells];
    bool fSelected[kCells] = {};
    int32_t fWidths[3] = {};
    int32_t fHeights[3] = {};
    int32_t fGridWidth = 0;
    int32_t fGridHeight = 0;
    int32_t fLaidOutChanges = -1;
    int32_t fDropTarget = 0;   // the cell's bitwise complement, 0 for none
    bool fEditing = false;
    int32_t fEditCell = -1;
    std::string fEditText;
    bool fDialogAccepted = false;
    int32_t fAreaReference = 0;
};
