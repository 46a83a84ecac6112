// The list report builder: the grid over a list report document (grid
// column 0 labels the rows, grid column g >= 1 is document column g - 1;
// row 0 the source, 1 the title, 2 the display format, 3 to R - 2 the
// subtotals innermost first, R - 1 the grand total, R = break levels + 3),
// its selection, hit testing, column resizing, drop positions, in-place
// texts and the commands that change the document through the selection.
// The grid's cells (CQR_BLVCell.h) measure and draw themselves and give
// and take their texts and styles; the editor window (ReportEditorWindow)
// draws them. This class holds what the window and the language both use.
// One thread. Layer: the quick report editor.
#pragma once

#include "report/CQR_Document.h"
#include "report/editor/CQR_BLVCell.h"

#include <cstdint>
#include <string>

class CQR_Data_Ref;

// The commands of the list builder.
enum : int32_t {
    kCmdBold = 500,
    kCmdItalic = 501,
    kCmdUnderline = 502,
    kCmdJustifyLeft = 503,
    kCmdJustifyCentre = 504,
    kCmdJustifyRight = 505,
    kCmdSum = 506,
    kCmdAverage = 507,
    kCmdMinimum = 508,
    kCmdMaximum = 509,
    kCmdCount = 510,
    kCmdPlain = 511,
    kCmdJustifyDefault = 512,
    kCmdStandardDeviation = 513,
    kCmdNewReport = 2000,
    kCmdOpenReport = 2001,
    kCmdSaveReport = 2002,
    kCmdSaveReportAs = 2003,
    kCmdRevertReport = 2004,
    kCmdHeadersFooters = 2005,
    kCmdPrintPreview = 2007,
    kCmdRunReport = 2008,
    kCmdInsertFormula = 2600,
    kCmdRemoveColumns = 2601,
    kCmdEditSource = 2603,
    kCmdHideColumns = 2602,
    kCmdShowRepeated = 2604,
    kCmdAutoWidth = 2605,
    kCmdColumnFormat = 2606,
    kCmdHideRows = 2607,
    kCmdAppendFormula = 2608,
    kCmdCellBorders = 2609,
    kCmdBreakSpacing = 2610,
    kCmdAutoFormat = 2611,
    kCmdCommitEdit = 3001,
    kCmdMoveColumnLeft = 3002,
    kCmdMoveColumnRight = 3003,
    kCmdFixedWidth = 3006,
    kCmdFontSizeFirst = 2300,
    kCmdFontSizeLast = 2399,
};

// First and last grid column and row; all -1 when nothing is selected. A
// first column of 0 is whole rows, a first row of 0 whole columns.
struct CQR_Selection {
    int32_t firstColumn = -1;
    int32_t lastColumn = -1;
    int32_t firstRow = -1;
    int32_t lastRow = -1;
    bool Empty() const { return firstColumn < 0 || firstRow < 0; }
    bool IsOneCell() const { return !Empty() && firstColumn == lastColumn && firstRow == lastRow; }
};

// Where a point of the grid falls.
enum : int32_t {
    kHitNone = 0,
    kHitCell = 1,
    kHitLeftEdge = 2,
    kHitRightEdge = 4,
    kHitTopEdge = 8,
    kHitBottomEdge = 16,
};
struct CQR_GridHit {
    int32_t part = kHitNone;
    int32_t column = -1;
    int32_t row = -1;
};

class ReportDocumentFile;

class CQR_BuilderListView {
public:
    // The document stays the caller's; the file side may be null (the
    // file commands then do nothing).
    // measurer: what the grid measures its cells with (kept, the caller's);
    // null: the cells' fonts on the builders' shared measuring painter.
    CQR_BuilderListView(CQR_Document* document, ReportDocumentFile* file, CQR_TextMeasurer* measurer = nullptr);

    CQR_Document* Document() const { return fDocument; }

    int32_t ColumnCount() const { return fDocument->CountColumns() + 1; }   // N + 1 grid columns
    int32_t RowCount() const { return fDocument->GetBreakLevelCount() + 3; }

    // Geometry, in pixels from the grid's top left (below the ruler).
    int32_t GetColumnWidth(int32_t column) const;
    // Grid column >= 1: a fixed width, never below 10.
    void SetColumnWidth(int32_t column, int32_t width);
    int32_t RowHeight(int32_t row) const;
    int32_t ColumnLeft(int32_t column) const;
    int32_t RowTop(int32_t row) const;
    int32_t TotalWidth() const { return ColumnLeft(ColumnCount()); }
    int32_t TotalHeight() const { return RowTop(RowCount()); }

    CQR_GridHit HitTest(int32_t x, int32_t y) const;
    // Negative: drop onto that grid column; positive: insert before it.
    int32_t FindDropPosition(int32_t x) const;
    // A field dropped at the position: inserted before grid column p, or
    // replacing the source of grid column -p. The view takes the source.
    bool DropSource(int32_t position, CQR_Data_Ref* source);

    // Texts and labels of the cells.
    std::string GetText(int32_t column, int32_t row) const;
    // False when the cell holds no editable text.
    bool SetText(int32_t column, int32_t row, const std::string& text);
    std::string RowLabel(int32_t row) const;
    // The row code of the document's row operations (-1 title, -2 detail,
    // -3 grand total, else the subtotal level); 0 for none.
    int32_t RowCode(int32_t row) const { return ListRowCode(row, RowCount()); }
    // The grid's cell, the grid rebuilt and laid out for the document as
    // it stands and the cells marked from the selection; null outside.
    CQR_BLVCell* CellAt(int32_t column, int32_t row) const;
    // The document's cell code: 0 title, 1 data, r - 1 a break row.
    int32_t CellCode(int32_t row) const { return row == 1 ? 0 : row == 2 ? 1 : row - 1; }
    bool GetCellStyle(int32_t column, int32_t row, CQR_FontInfo* font) const;
    bool IsBreakRow(int32_t row) const { return row >= 3 && row < RowCount(); }

    const CQR_Selection& Selection() const { return fSelection; }
    // Ignored when outside the grid.
    void SetSelection(const CQR_Selection& selection);
    void SelectCell(int32_t column, int32_t row);
    void ClearSelection() { fSelection = {}; }
    // The rectangle with whole rows and columns spelt out.
    CQR_Selection Expanded() const;
    bool IsSelected(int32_t column, int32_t row) const;

    // In-place editing of the single selected cell.
    bool BeginCellEdit();
    bool IsEditing() const { return fEditing; }
    const std::string& EditText() const { return fEditText; }
    void SetEditText(const std::string& text) { fEditText = text; }
    void EndCellEdit();   // commits

    // Whether the selection's cells have inner lines: vertical ones never
    // in a list, horizontal ones when it takes in the detail row or a
    // subtotal row. False when nothing is selected.
    bool GetSelectionFlags(bool* verticalInner, bool* horizontalInner) const;
    // The borders the selected cells share (an entry where they differ is
    // mixed); false when no selected cell has borders.
    bool GetSelectionBorders(CQR_BorderSet* borders) const;
    // Every entry that is not mixed goes to every selected cell.
    void SetSelectionBorders(const CQR_BorderSet& borders);

    // A command with its value (a check command's new state, a colour) and
    // its text (a format, a font name). False when not handled.
    bool DoCommand(int32_t command, int32_t value = 1, const std::string& text = {});
    bool IsCommandEnabled(int32_t command) const;
    // The last file command's result (0 or an error).
    int32_t LastFileError() const { return fFileError; }
    // Whether the last dialog command's dialog was accepted.
    bool LastDialogAccepted() const { return fDialogAccepted; }
    // The builder area's reference, given to the formatting form.
    void SetAreaReference(int32_t reference) { fAreaReference = reference; }
    int32_t AreaReference() const { return fAreaReference; }

private:
    // The builder's dialog commands on the selection: the cell borders,
    // the spacing after the selected break row, the source of the first
    // selected column (in the formula editor), and a new formula column
    // before the selection or after the last column.
    void EditBorders();
    void EditBreakSpacing();
    void EditColumnSource();
    void InsertFormulaColumn(bool append);
    void Clamp();
    bool ApplyStyle(int16_t size, int16_t setStyle, int16_t clearStyle, int16_t justification);
    bool SetOperators(uint8_t set, uint8_t cleared);

    // The grid made current for the document.
    const CQR_BLVColumnArray& Grid() const;

    CQR_Document* fDocument;
    ReportDocumentFile* fFile;
    CQR_TextMeasurer* fMeasurer;
    mutable CQR_BLVColumnArray fGrid;
    CQR_Selection fSelection;
    bool fEditing = false;
    int32_t fEditColumn = -1;
    int32_t fEditRow = -1;
    std::string fEditText;
    int32_t fFileError = 0;
    bool fDialogAccepted = false;
    int32_t fAreaReference = 0;
};

// The formatting form on the builder area; whether it was accepted.
bool RunAutoFormatDialog(int32_t areaReference);

// The document column's source (a new empty formula for a column below 0)
// edited in the formula editor. Accepted, *accepted is set and the result
// is the source the edited text makes (formulas numbered as the
// document's next); null when refused or when the text makes no source.
CQR_Data_Ref* EditSourceInFormulaEditor(CQR_Document* document, int16_t column, bool* accepted);
