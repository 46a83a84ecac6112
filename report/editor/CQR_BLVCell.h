// The cells of the two report builders' grids. A cell knows what it shows
// of the document and how: its measure, its drawing, the text typed into
// it in place and the style the formatting commands change. The list
// builder's grid (CQR_BLVColumnArray) holds one column of cells per grid
// column: row labels in grid column 0; the source, the title, the display
// format and the break lines in the others. The cross-table builder holds
// nine cells of its own kinds (CQR_XRefCell, CQR_XTitleCell,
// CQR_XBreakCell). The document stays the caller's. One thread. Layer:
// the quick report editor.
#pragma once

#include "report/CQR_Document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VPainter;

// Measures text for the builders: the width of one line and the height of
// a line in a font, the summary icon's size, and the same in the interface
// font the grid's headers use (by default the default cell font's).
class CQR_TextMeasurer {
public:
    virtual ~CQR_TextMeasurer() = default;
    virtual int32_t TextWidth(const std::string& text, const CQR_FontInfo& font) = 0;
    virtual int32_t LineHeight(const CQR_FontInfo& font) = 0;
    virtual int32_t IconHeight() { return 12; }
    virtual int32_t IconWidth() { return 12; }
    virtual int32_t InterfaceTextWidth(const std::string& text) { return TextWidth(text, CQR_FontInfo()); }
    virtual int32_t InterfaceLineHeight() { return LineHeight(CQR_FontInfo()); }
};

// The builders' measures on a painter: a cell's texts in the cell's font
// (ApplyCellFont), the headers' in the interface font (UseInterfaceFont),
// in the painter's pixels. The painter stays the caller's.
class CQR_PainterMeasurer final : public CQR_TextMeasurer {
public:
    explicit CQR_PainterMeasurer(VPainter& painter) : fPainter(painter) {}
    int32_t TextWidth(const std::string& text, const CQR_FontInfo& font) override;
    int32_t LineHeight(const CQR_FontInfo& font) override;
    int32_t InterfaceTextWidth(const std::string& text) override;
    int32_t InterfaceLineHeight() override;

private:
    VPainter& fPainter;
};

// The builders' painter that only measures, made on first use and kept
// for the program's life: the list grid is laid out outside drawing too
// (a click, a command), alike on it and on the window's painter.
VPainter& GetSharedBuilderPainter();

// The painter takes the cell's font: its family by name, its size and
// style (bold, italic, underline).
void ApplyCellFont(VPainter& painter, const CQR_FontInfo& font);
// The painter takes the interface font of kind 6 (the look's, plain
// "MS Sans Serif" 8 points without one), which the grid's source and row
// label cells use.
void UseInterfaceFont(VPainter& painter);
// A list column's width in the grid: its fixed width, or with automatic
// width the widest of its title in the title font, its source's name and
// its display format in the data font, and each break line's summary names
// in the line's font beside the summary icon, plus 4.
int32_t BuilderColumnWidth(const CQR_Document& document, int16_t column, CQR_TextMeasurer& measurer);
// The name of a summary operator by its bit number (0 sum to 5 standard
// deviation); empty for any other.
const char* OperatorName(int32_t bit);

// The builders' colours (0x00BBGGRR).
constexpr uint32_t kBuilderHeaderFill = 0xE0E0E0;
constexpr uint32_t kBuilderSelectedFill = 0xF0C8A0;   // a light blue

class CQR_BLVCell {
public:
    virtual ~CQR_BLVCell() = default;

    // The cell's own size (height and width of what it shows); the grid
    // then gives every cell of a row the row's height and every cell of a
    // column the column's width.
    virtual void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) = 0;
    // Draws the cell at its size with its top left at (left, top).
    virtual void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const = 0;
    // The text typed in place; empty for a cell that takes none.
    virtual std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const = 0;
    // False when the cell takes no text.
    virtual bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) = 0;
    // False for a cell without a style of its own.
    virtual bool GetStyle(const CQR_Document&, int32_t, int32_t, CQR_FontInfo*) const { return false; }
    virtual void SetStyle(CQR_Document&, int32_t, int32_t, const CQR_FontInfo&) {}

    int16_t height = 0;
    int16_t width = 0;
    bool selected = false;

protected:
    // The cell filled with its background colour, or its top half with it
    // and the rest with the alternate colour (when that is not negative);
    // a selected cell in the selection's colour.
    void DrawBackground(VPainter& painter, int32_t x, int32_t y, uint32_t background, int32_t alternate) const;
    // A cell of a hidden column or a hidden row covered with a grey hatch.
    void DrawHiddenMark(const CQR_Document& document, VPainter& painter, int32_t x, int32_t y, int32_t column,
        int32_t row) const;
    // A header cell: its fill and its label at the left, in black, in the
    // interface font.
    void DrawHeader(VPainter& painter, int32_t x, int32_t y, const std::string& label) const;
};

// --- the list builder's cells (grid column g >= 1 is document column g - 1) ---

// Row code of the document's row operations for a grid row of a grid of
// the rows: -1 the title (rows 0 and 1), -2 the detail, -3 the grand
// total, else the subtotal level; 0 for none.
int32_t ListRowCode(int32_t row, int32_t rows);

// Row 0: the column's source.
class CQR_BLVCellColReference final : public CQR_BLVCell {
public:
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document&, int32_t, int32_t) const override { return {}; }
    bool SetText(CQR_Document&, int32_t, int32_t, const std::string&) override { return false; }
};

// Row 1: the column's title, in the title font.
class CQR_BLVCellColTitle final : public CQR_BLVCell {
public:
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;
};

// Row 2: the column's display format, in the data font.
class CQR_BLVCellData final : public CQR_BLVCell {
public:
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;
};

// Rows 3 and below: break line row - 3, its text or, without one, its
// summary operators one band each.
class CQR_BLVCellBreak final : public CQR_BLVCell {
public:
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;
};

// Grid column 0: the row's label.
class CQR_BLVCellLineHeader final : public CQR_BLVCell {
public:
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document&, int32_t, int32_t) const override { return {}; }
    bool SetText(CQR_Document&, int32_t, int32_t, const std::string&) override { return false; }
    // "Title", "Detail", "Grand total", or "Total of" and the source of the
    // sort entry the subtotal row breaks on; empty for row 0.
    static std::string Label(const CQR_Document& document, int32_t row);
};

// A grid column's cells, one a row, owned.
using CQR_BLVCellArray = std::vector<std::unique_ptr<CQR_BLVCell>>;

// One grid column: its cells by row and its width.
class CQR_BLVColumn {
public:
    CQR_BLVCellArray cells;
    int16_t width = 0;
};

// The list builder's grid: rebuilt when the document's structure changed,
// laid out again when the document changed.
class CQR_BLVColumnArray {
public:
    // Rebuilds and lays out as needed; true when the grid was rebuilt.
    bool Update(const CQR_Document& document, CQR_TextMeasurer& measurer);
    int32_t CountColumns() const { return int32_t(fColumns.size()); }
    int32_t CountRows() const { return fColumns.empty() ? 0 : int32_t(fColumns[0]->cells.size()); }
    CQR_BLVColumn* ColumnAt(int32_t column) const
    {
        return column >= 0 && size_t(column) < fColumns.size() ? fColumns[size_t(column)].get() : nullptr;
    }
    CQR_BLVCell* CellAt(int32_t column, int32_t row) const;
    int32_t TotalHeight() const { return fTotalHeight; }
    int32_t TotalWidth() const { return fTotalWidth; }

private:
    void Rebuild(const CQR_Document& document);
    void Layout(const CQR_Document& document, CQR_TextMeasurer& measurer);

    std::vector<std::unique_ptr<CQR_BLVColumn>> fColumns;
    int32_t fStructureChanges = int32_t(0xAA55AA55);   // the first use always rebuilds
    int32_t fChanges = 0;
    int32_t fTotalHeight = 0;
    int32_t fTotalWidth = 0;
};

// --- the cross-table builder's cells (cell = grid row * 3 + grid column) ---

// A source cell (1 the first column's, 3 the second's) or the corner
// (document column -1): the source's display text; the column's display
// format as its text.
class CQR_XRefCell final : public CQR_BLVCell {
public:
    CQR_XRefCell(int32_t documentColumn, int32_t gridColumn, int32_t gridRow)
        : fColumn(documentColumn), fGridColumn(gridColumn), fGridRow(gridRow)
    {
    }
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;
    int32_t DocumentColumn() const { return fColumn; }

private:
    int32_t fColumn;
    int32_t fGridColumn;
    int32_t fGridRow;
};

// A title (2 the row totals' of the third column's break line 0, 6 the
// totals line's of the first column's break line 2): the break text.
class CQR_XTitleCell final : public CQR_BLVCell {
public:
    CQR_XTitleCell(int32_t documentColumn, int32_t line) : fColumn(documentColumn), fLine(line) {}
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;

private:
    int32_t fColumn;
    int32_t fLine;
};

// An operator cell: line 1 the data row (4 the data cells of the second
// column's break line 1, which also show the third column's source; 5 the
// row totals of the third column's), 2 the totals line (7 the second
// column's break line 2), 3 the grand total (8, the second column's break
// line 2, shown only when the row totals have operators).
class CQR_XBreakCell final : public CQR_BLVCell {
public:
    CQR_XBreakCell(int32_t documentColumn, int32_t line) : fColumn(documentColumn), fLine(line) {}
    void Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer) override;
    void Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t column,
        int32_t row) const override;
    std::string GetText(const CQR_Document& document, int32_t column, int32_t row) const override;
    // Only the data cells (grid column and row 1) take a text: the third
    // column's display format.
    bool SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text) override;
    bool GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const override;
    void SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font) override;
    // The operators the cell shows (none for a grand total without row
    // totals).
    uint8_t Operators(const CQR_Document& document) const;
    bool IsDataCell() const { return fColumn == 1 && fLine == 1; }

private:
    int32_t BreakLine() const { return fLine == 3 ? 2 : fLine; }
    bool IsShown(const CQR_Document& document) const;

    int32_t fColumn;
    int32_t fLine;
};
