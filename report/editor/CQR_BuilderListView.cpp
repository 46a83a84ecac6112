/*
 * Turns points, selections and command numbers into changes of a list report document. The view
 * holds no report content: sizes and cells come from a cached grid that Grid() brings up to date
 * on each access, and column and row counts are read from the document. DoCommand is the entry for
 * commands; it takes the selection as Expanded() spells it out and works through it, either on the
 * document directly or through the cells' own setters. The selection and the pending in-place text
 * are shared state: EndCellEdit writes to the selected cell, so it has to run before a command
 * replaces the selection or the document.
 */
#include "report/editor/CQR_BuilderListView.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/editor/ReportFormatDialogs.h"

#include "language/commands/FormulaEditCommand.h"
#include "platform/toolbox/TbFontNames.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Pixels on either side of a cell boundary that count as the boundary in HitTest.
constexpr int32_t kEdge = 3;
// Pixels at each side of a column where a drop inserts; the rest of the column replaces its
// source.
constexpr int32_t kDropEdge = 10;
constexpr int32_t kMinimumWidth = 10;

} // namespace

CQR_BuilderListView::CQR_BuilderListView(CQR_Document* document, ReportDocumentFile* file,
    CQR_TextMeasurer* measurer)
    : fDocument(document), fFile(file), fMeasurer(measurer)
{
}

// Every reader of the grid comes through here, so a change to the document shows at the next
// access without any notice being sent. The grid is a mutable member because const readers also
// have to refresh it. Cell pointers should not be kept across a document change, since the next
// call may rebuild the cells.
const CQR_BLVColumnArray& CQR_BuilderListView::Grid() const
{
    // Stands in when the caller gave no measurer; it lives only for this call, while fMeasurer is
    // kept for the life of the view.
    CQR_PainterMeasurer shared(GetSharedBuilderPainter());
    (void)fGrid.Update(*fDocument, fMeasurer != nullptr ? *fMeasurer : shared);   // a rebuilt grid's selection is clamped by the callers that change it
    return fGrid;
}

// Refreshes the selected mark of every cell before handing one out, so the cost grows with the
// whole grid on each call. Methods here that only need a cell's text, style or size use
// Grid().CellAt instead and do not rely on the marks.
CQR_BLVCell* CQR_BuilderListView::CellAt(int32_t column, int32_t row) const
{
    const CQR_BLVColumnArray& grid = Grid();
    for (int32_t g = 0; g < grid.CountColumns(); ++g)
        for (int32_t r = 0; r < grid.CountRows(); ++r)
            grid.CellAt(g, r)->selected = IsSelected(g, r);
    return grid.CellAt(column, row);
}

// A column outside the grid has width 0, which lets the summing and hit loops go without a null
// check.
int32_t CQR_BuilderListView::GetColumnWidth(int32_t column) const
{
    const CQR_BLVColumn* c = Grid().ColumnAt(column);
    return c != nullptr ? c->width : 0;
}

// Column 0 holds the row labels and has no document column, so it is refused. The upper limit
// keeps the value inside int16_t, and the lower one also keeps out -1, which kCmdAutoWidth stores
// for an automatic width.
void CQR_BuilderListView::SetColumnWidth(int32_t column, int32_t width)
{
    if (column < 1 || column >= ColumnCount())
        return;
    fDocument->SetColumnWidth(int16_t(column - 1), int16_t(std::clamp(width, kMinimumWidth, 32000)));
}

// The label cell in column 0 stands for the height of its whole row.
int32_t CQR_BuilderListView::RowHeight(int32_t row) const
{
    const CQR_BLVCell* cell = Grid().CellAt(0, row);
    return cell != nullptr ? cell->height : 0;
}

// Stops at the last column, so a column of ColumnCount() or more gives the total width; TotalWidth
// relies on this.
int32_t CQR_BuilderListView::ColumnLeft(int32_t column) const
{
    int32_t x = 0;
    for (int32_t g = 0; g < column && g < ColumnCount(); ++g)
        x += GetColumnWidth(g);
    return x;
}

int32_t CQR_BuilderListView::RowTop(int32_t row) const
{
    int32_t y = 0;
    for (int32_t r = 0; r < row && r < RowCount(); ++r)
        y += RowHeight(r);
    return y;
}

// Finds the column first, then the row, and a column edge wins over a row edge. A point outside
// the columns gives an empty hit; a point below the rows keeps its column, and its column edge if
// it is on one, with row -1.
CQR_GridHit CQR_BuilderListView::HitTest(int32_t x, int32_t y) const
{
    CQR_GridHit hit;
    int32_t left = 0;
    for (int32_t g = 0; g < ColumnCount(); ++g) {
        const int32_t right = left + GetColumnWidth(g);
        // With widths 50, 100 and 80, column 1 covers x 50 to 149. Its right edge is 147 to 149
        // (150 - 147 = 3), and column 2's left edge is 150 to 152. The line between columns 0 and
        // 1 is no edge from either side, because column 0 is excluded and the left edge needs g >
        // 1.
        if (x >= left && x < right) {
            hit.column = g;
            if (g > 1 && x - left < kEdge)
                hit.part = kHitLeftEdge;
            else if (g != 0 && right - x <= kEdge)
                hit.part = kHitRightEdge;
            break;
        }
        left = right;
    }
    if (hit.column < 0)
        return {};
    int32_t top = 0;
    for (int32_t r = 0; r < RowCount(); ++r) {
        const int32_t bottom = top + RowHeight(r);
        if (y >= top && y < bottom) {
            hit.row = r;
            break;
        }
        top = bottom;
    }
    // Past this point the row exists and top is still its upper side, because the loop left before
    // advancing it.
    if (hit.row < 0 || hit.part != kHitNone)
        return hit;
    // Rows follow the same pattern as columns: row 0 has no edges and row 1 has no top edge, so
    // the line under row 0 cannot be grabbed.
    if (hit.row > 1 && y - top < kEdge)
        hit.part = kHitTopEdge;
    else if (hit.row != 0 && top + RowHeight(hit.row) - y <= kEdge)
        hit.part = kHitBottomEdge;
    else
        hit.part = kHitCell;
    return hit;
}

// The sign of the result carries the kind of drop, and DropSource reads it the same way. For a
// column 1 covering x 50 to 149, x = 55 gives 1 (insert before it), x = 100 gives -1 (replace it)
// and x = 145 gives 2 (insert after it). A column of 20 pixels or less is all margin and can only
// be inserted beside.
int32_t CQR_BuilderListView::FindDropPosition(int32_t x) const
{
    int32_t left = 0;
    int32_t position = ColumnCount();   // beyond the last column: N + 1
    for (int32_t g = 0; g < ColumnCount(); ++g) {
        const int32_t width = GetColumnWidth(g);
        if (x >= left && x < left + width) {
            if (x - left < kDropEdge || left + width - x <= kDropEdge)
                position = g + (x > left + width / 2 ? 1 : 0);
            else
                position = -g;
            break;
        }
        left += width;
    }
    // Zero comes from the label column, from its left margin or its middle. Nothing can go before
    // or onto that column, so it becomes an insertion before column 1.
    return position == 0 ? 1 : position;
}

// The caller gives the source away even when the result is false: a replacement aimed outside the
// grid deletes it here. After this call the caller must not use or delete it.
bool CQR_BuilderListView::DropSource(int32_t position, CQR_Data_Ref* source)
{
    if (source == nullptr)
        return false;
    if (position < 0) {
        if (-position >= ColumnCount() || position == 0) {
            delete source;
            return false;
        }
        fDocument->SetColumnSource(int16_t(-position - 1), source);
        return true;
    }
    // Position p becomes document index p - 1. With three document columns ColumnCount() is 4, so
    // position 4 gives index 3, behind the last column, and larger positions are cut back to that.
    const int32_t before = std::clamp(position, 1, ColumnCount()) - 1;
    const bool inserted = fDocument->InsertColumn(int16_t(before), source);
    Clamp();
    return inserted;
}

// Column 0 gives an empty text here; the row labels come from RowLabel.
std::string CQR_BuilderListView::GetText(int32_t column, int32_t row) const
{
    const CQR_BLVCell* cell = column >= 1 ? Grid().CellAt(column, row) : nullptr;
    return cell != nullptr ? cell->GetText(*fDocument, column, row) : std::string();
}

bool CQR_BuilderListView::SetText(int32_t column, int32_t row, const std::string& text)
{
    CQR_BLVCell* cell = column >= 1 ? Grid().CellAt(column, row) : nullptr;
    return cell != nullptr && cell->SetText(*fDocument, column, row, text);
}

std::string CQR_BuilderListView::RowLabel(int32_t row) const
{
    return CQR_BLVCellLineHeader::Label(*fDocument, row);
}

bool CQR_BuilderListView::GetCellStyle(int32_t column, int32_t row, CQR_FontInfo* font) const
{
    const CQR_BLVCell* cell = column >= 1 ? Grid().CellAt(column, row) : nullptr;
    return cell != nullptr && cell->GetStyle(*fDocument, column, row, font);
}

// Four negative values clear the selection. A rectangle that is partly negative, reversed or
// beyond the grid is ignored and the old selection stays, so fSelection is either empty or was
// inside the grid when it was set.
void CQR_BuilderListView::SetSelection(const CQR_Selection& s)
{
    if (s.firstColumn < 0 && s.lastColumn < 0 && s.firstRow < 0 && s.lastRow < 0) {
        fSelection = {};
        return;
    }
    if (s.firstColumn < 0 || s.firstRow < 0 || s.lastColumn < s.firstColumn || s.lastRow < s.firstRow
        || s.lastColumn >= ColumnCount() || s.lastRow >= RowCount())
        return;
    fSelection = s;
}

void CQR_BuilderListView::SelectCell(int32_t column, int32_t row)
{
    SetSelection({column, column, row, row});
}

// Works on a copy; fSelection keeps the short form in which 0 marks whole rows or columns. With 4
// grid columns, {0, 0, 3, 3} becomes {0, 3, 3, 3}. The 0 stays as the first index, which is why
// the loops over the result start at max(1, first).
CQR_Selection CQR_BuilderListView::Expanded() const
{
    CQR_Selection s = fSelection;
    if (s.Empty())
        return s;
    if (s.firstColumn == 0)
        s.lastColumn = ColumnCount() - 1;
    if (s.firstRow == 0)
        s.lastRow = RowCount() - 1;
    return s;
}

bool CQR_BuilderListView::IsSelected(int32_t column, int32_t row) const
{
    const CQR_Selection s = Expanded();
    return !s.Empty() && column >= s.firstColumn && column <= s.lastColumn && row >= s.firstRow && row <= s.lastRow;
}

// To be called after a change in the number of columns or rows. A selection that no longer fits is
// dropped whole, not trimmed, and an edit whose cell has gone ends without being committed.
void CQR_BuilderListView::Clamp()
{
    const CQR_Selection s = fSelection;
    if (!s.Empty() && (s.lastColumn >= ColumnCount() || s.lastRow >= RowCount()))
        fSelection = {};
    if (fEditing && (fEditColumn >= ColumnCount() || fEditRow >= RowCount()))
        fEditing = false;
}

// Looks at fSelection as stored, so one cell in row 0 or column 0, which stands for a whole column
// or row, cannot be edited. The text is copied to fEditText, and the document stays unchanged
// until EndCellEdit.
bool CQR_BuilderListView::BeginCellEdit()
{
    if (!fSelection.IsOneCell() || fSelection.firstColumn < 1 || fSelection.firstRow < 1)
        return false;
    fEditing = true;
    fEditColumn = fSelection.firstColumn;
    fEditRow = fSelection.firstRow;
    fEditText = GetText(fEditColumn, fEditRow);
    return true;
}

// Does nothing when no edit is open, so commands may call it freely. With an empty selection the
// text is discarded, and a cell that refuses the text is not reported.
void CQR_BuilderListView::EndCellEdit()
{
    if (!fEditing)
        return;
    // Cleared before the text is written, so one edit is committed only once.
    fEditing = false;
    // The text goes to the selection's first cell.
    if (!fSelection.Empty())
        (void)SetText(fSelection.firstColumn, fSelection.firstRow, fEditText);
}

// Changes only the attributes the arguments ask for and keeps each cell's others. Values that
// leave an attribute alone are size 0 or less, justification below -999, an empty font name, a
// text colour outside 0 to 0xFFFFFF, and -2 for background and alternate. Returns whether at least
// one cell was written.
bool CQR_BuilderListView::ApplyStyle(int16_t size, int16_t setStyle, int16_t clearStyle, int16_t justification,
    const std::string& fontName, int64_t colour, int64_t background, int64_t alternate)
{
    const CQR_Selection s = Expanded();
    if (s.Empty())
        return false;
    bool changed = false;
    for (int32_t g = std::max(1, s.firstColumn); g <= s.lastColumn && g < ColumnCount(); ++g)
        for (int32_t r = std::max(1, s.firstRow); r <= s.lastRow && r < RowCount(); ++r) {
            // Fetched anew for each cell, since a SetStyle in an earlier turn changed the document
            // and the grid may have been rebuilt.
            CQR_BLVCell* cell = Grid().CellAt(g, r);
            CQR_FontInfo font;
            if (cell == nullptr || !cell->GetStyle(*fDocument, g, r, &font))
                continue;
            // The new style is built on a copy so that it can be compared with the old one; a cell
            // that already looks right is not written.
            CQR_FontInfo next = font;
            // Clearing comes before setting, so a bit in both masks ends up set. Style 3 with
            // clearStyle 1 and setStyle 0 becomes 2.
            if (setStyle != 0 || clearStyle != 0)
                next.style = int16_t((next.style & ~clearStyle) | setStyle);
            if (size > 0)
                next.size = size;
            if (justification >= -999)
                next.justification = justification;
            // The Toolbox takes a Pascal string, a length byte followed by up to 255 characters,
            // so a longer name is cut for the lookup while next.name keeps it whole. family starts
            // at 0 and is stored even if the lookup leaves it alone.
            if (!fontName.empty()) {
                unsigned char name[256] = {uint8_t(std::min<size_t>(fontName.size(), 255))};
                std::copy_n(fontName.data(), name[0], name + 1);
                int16_t family = 0;
                TbGetFontNumber(name, &family);
                next.familyId = family;
                next.name = fontName;
            }
            if (colour >= 0 && colour < 0x1000000)
                next.textColour = uint32_t(colour);
            if (background != -2)
                next.background = uint32_t(background) & 0xFFFFFF;
            // The mask turns -1 into 0xFFFFFF, while anything below -2 is stored as -1.
            if (alternate != -2)
                next.alternate = alternate < -1 ? -1 : int32_t(alternate & 0xFFFFFF);
            if (!(next == font)) {
                cell->SetStyle(*fDocument, g, r, next);
                changed = true;
            }
        }
    return changed;
}

// The first cell with a style is copied and each later one is compared with it; an attribute that
// differs gets a marker value. Returns false, with *style untouched, when no selected cell has a
// style.
bool CQR_BuilderListView::GetSelectionStyle(CQR_FontInfo* style) const
{
    const CQR_Selection s = Expanded();
    bool any = false;
    for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn && g < ColumnCount(); ++g)
        for (int32_t r = std::max(1, s.firstRow); r <= s.lastRow && r < RowCount(); ++r) {
            const CQR_BLVCell* cell = Grid().CellAt(g, r);
            CQR_FontInfo font;
            if (cell == nullptr || !cell->GetStyle(*fDocument, g, r, &font))
                continue;
            if (!any) {
                *style = font;
                any = true;
                continue;
            }
            // Only style bits present in all cells survive: 3 in one cell and 1 in another give 1.
            style->style = int16_t(style->style & font.style);
            // The marker stays once set, because a later real size differs from -1 too. Both -1
            // here and -1000 for the justification mean "leave alone" when passed to ApplyStyle.
            if (style->size != font.size)
                style->size = -1;
            if (style->name != font.name) {
                style->name.clear();
                style->familyId = -1000;
            }
            if (style->justification != font.justification)
                style->justification = -1000;
            if (style->textColour != font.textColour)
                style->textColour = uint32_t(-1);
            if (style->background != font.background)
                style->background = 0x8FFFFFFF;
            if (style->alternate != font.alternate)
                style->alternate = int32_t(0x8FFFFFFF);
        }
    return any;
}

// Returns true for a selection that is not empty, even if it holds no break row and nothing was
// changed.
bool CQR_BuilderListView::SetOperators(uint8_t set, uint8_t cleared)
{
    const CQR_Selection s = Expanded();
    if (s.Empty())
        return false;
    // Starts at row 3, the first break row, and includes the grand total, which is the last level.
    // With two break levels there are 5 rows, and rows 3 and 4 are levels 0 and 1.
    for (int32_t g = std::max(1, s.firstColumn); g <= s.lastColumn && g < ColumnCount(); ++g)
        for (int32_t r = std::max(3, s.firstRow); r <= s.lastRow && r < RowCount(); ++r) {
            const int16_t index = int16_t(g - 1);
            const int16_t level = int16_t(r - 3);
            // Operators named in neither mask are kept: old 5 with cleared 4 and set 2 gives (5 &
            // ~4) | 2 = 3.
            const uint8_t old = fDocument->GetBreakOperators(index, level);
            fDocument->SetBreakOperators(index, level, uint8_t(set | (old & ~cleared)));
        }
    return true;
}

// The horizontal test asks whether the selection overlaps rows 2 to R - 2. With 5 rows, the title
// alone (row 1) fails on lastRow and the grand total alone (row 4) fails on firstRow.
bool CQR_BuilderListView::GetSelectionFlags(bool* verticalInner, bool* horizontalInner) const
{
    const CQR_Selection s = Expanded();
    *verticalInner = false;
    *horizontalInner = !s.Empty() && s.firstRow <= RowCount() - 2 && s.lastRow >= 2;
    return !s.Empty();
}

// The first cell that has borders is copied and the rest are merged into it. *borders is left
// untouched when the result is false, so callers must check it.
bool CQR_BuilderListView::GetSelectionBorders(CQR_BorderSet* borders) const
{
    const CQR_Selection s = Expanded();
    bool any = false;
    for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
        for (int32_t r = std::max(1, s.firstRow); r <= s.lastRow; ++r) {
            CQR_BorderSet cell;
            if (!fDocument->GetCellBorders(int16_t(g - 1), int16_t(RowCode(r)), &cell))
                continue;
            if (!any)
                *borders = cell;
            else
                BorderSetMerge(borders, cell);
            any = true;
        }
    return any;
}

// Counterpart of GetSelectionBorders: an entry that came back mixed and was left so in the dialog
// is skipped, and the cells keep their differing lines. A cell is written only when one of its six
// entries really changes.
void CQR_BuilderListView::SetSelectionBorders(const CQR_BorderSet& borders)
{
    const CQR_Selection s = Expanded();
    for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
        for (int32_t r = std::max(1, s.firstRow); r <= s.lastRow; ++r) {
            const int16_t column = int16_t(g - 1);
            const int16_t row = int16_t(RowCode(r));
            CQR_BorderSet cell;
            if (!fDocument->GetCellBorders(column, row, &cell))
                continue;
            bool changed = false;
            for (int32_t e = 0; e < 6; ++e)
                if (borders.entries[e].line != kLineMixed && !(cell.entries[e] == borders.entries[e])) {
                    cell.entries[e] = borders.entries[e];
                    changed = true;
                }
            if (changed)
                fDocument->SetCellBorders(column, row, cell);
        }
}

// DoCommand asks here only for preview, run, headers and footers, borders and break spacing; its
// other commands do not depend on this answer. A command without a case counts as enabled.
bool CQR_BuilderListView::IsCommandEnabled(int32_t command) const
{
    const bool something = !fSelection.Empty();
    const bool columns = ColumnCount() > 1;
    // Uses the stored selection, where whole rows begin at column 0 and so never count as one
    // column.
    const bool oneColumn = fSelection.firstColumn >= 1 && fSelection.firstColumn == fSelection.lastColumn;
    switch (command) {
    case kCmdRemoveColumns:
        return oneColumn;
    case kCmdMoveColumnLeft:
        return oneColumn && fSelection.firstColumn != 1;
    case kCmdMoveColumnRight:
        return oneColumn && fSelection.firstColumn != ColumnCount() - 1;
    case kCmdSaveReport:
        return fDocument->IsModified();
    case kCmdRevertReport:
        return fDocument->IsModified() && fFile != nullptr && !fFile->Path().empty();
    case kCmdRunReport:
        return fDocument->CanRun();
    case kCmdPrintPreview:
        return fDocument->CanRun() && fDocument->GetOutput()->GetKind() == kOutputPrinter;
    case kCmdHeadersFooters:
        return fDocument->GetOutput() != nullptr && fDocument->GetOutput()->CanHaveHeadersFooters();
    case kCmdCellBorders:
        return something;
    case kCmdBreakSpacing:
        // Subtotal rows only, taken whole.
        return something && fSelection.firstColumn == 0 && fSelection.firstRow >= 3
            && fSelection.lastRow < RowCount() - 1;
    case kCmdSum: case kCmdAverage: case kCmdMinimum: case kCmdMaximum: case kCmdCount:
    case kCmdStandardDeviation: {
        // Needs the expanded form: a whole column may be stored with lastRow 0 and reaches the
        // break rows only once it is spelt out.
        const CQR_Selection s = Expanded();
        return something && columns && s.lastRow >= 3 && s.lastColumn >= 1;
    }
    case kCmdBold: case kCmdItalic: case kCmdUnderline: case kCmdPlain: case kCmdJustifyLeft:
    case kCmdJustifyCentre: case kCmdJustifyRight: case kCmdJustifyDefault: case kCmdFontName:
    case kCmdTextColour: case kCmdBackgroundColour: case kCmdAlternateColour:
        return something;
    default:
        return true;
    }
}

void CQR_BuilderListView::EditBorders()
{
    // The text is committed before the borders are read, and the accepted flag is reset before the
    // checks, so an early return also reads as not accepted.
    EndCellEdit();
    fDialogAccepted = false;
    CQR_BorderSet borders;
    bool vertical = false;
    bool horizontal = false;
    if (!IsCommandEnabled(kCmdCellBorders) || !GetSelectionFlags(&vertical, &horizontal)
        || !GetSelectionBorders(&borders))
        return;
    CQRCellBorderDialog dialog(borders, vertical, horizontal);
    fDialogAccepted = dialog.DoModal();
    if (fDialogAccepted)
        SetSelectionBorders(dialog.Result());
}

void CQR_BuilderListView::EditColumnSource()
{
    const CQR_Selection s = Expanded();
    EndCellEdit();
    fDialogAccepted = false;
    if (s.Empty() || s.firstColumn < 1)
        return;
    // A null result leaves the old source in place, even when the dialog was accepted but its text
    // made no source.
    CQR_Data_Ref* source = EditSourceInFormulaEditor(fDocument, int16_t(s.firstColumn - 1), &fDialogAccepted);
    if (source != nullptr)
        fDocument->SetColumnSource(int16_t(s.firstColumn - 1), source);   // the document takes it
}

void CQR_BuilderListView::InsertFormulaColumn(bool append)
{
    const CQR_Selection s = Expanded();
    EndCellEdit();
    fDialogAccepted = false;
    if (!append && s.Empty())
        return;
    CQR_Data_Ref* source = EditSourceInFormulaEditor(fDocument, -1, &fDialogAccepted);
    if (source == nullptr)
        return;
    // Document index for the new column. With grid column 3 selected it is 2, so the new column
    // takes grid place 3 and the old one moves to 4. Whole rows start at column 0, which gives
    // index 0.
    const int32_t before = append ? fDocument->CountColumns() : std::max(0, s.firstColumn - 1);
    const int32_t column = before + 1;
    if (fDocument->InsertColumn(int16_t(before), source)) {
        // Old selection and edit are checked against the new counts first, then the new column is
        // selected as a whole.
        Clamp();
        fSelection = {column, column, 0, RowCount() - 1};
    }
}

void CQR_BuilderListView::EditBreakSpacing()
{
    const CQR_Selection s = Expanded();
    EndCellEdit();
    fDialogAccepted = false;
    if (!IsCommandEnabled(kCmdBreakSpacing))
        return;
    // Only the first selected row's level is edited, even if the selection covers several subtotal
    // rows.
    const int16_t level = int16_t(s.firstRow - 3);
    CQRBreakSpacingDialog dialog(fDocument->GetBreakSpacing(level));
    fDialogAccepted = dialog.DoModal();
    if (fDialogAccepted)
        fDocument->SetBreakSpacing(level, dialog.Result());
}

// Most commands return true once recognised, even if there was nothing to do. Preview and run
// differ: they return false when disabled or when the document reports failure. Results of file
// and dialog commands are read through LastFileError and LastDialogAccepted.
bool CQR_BuilderListView::DoCommand(int32_t command, int32_t value, const std::string& text)
{
    const CQR_Selection s = Expanded();
    const bool on = value != 0;
    switch (command) {
    case kCmdBold:
    case kCmdItalic:
    case kCmdUnderline: {
        // The three numbers are consecutive, so 500, 501 and 502 give the bits 1, 2 and 4;
        // renumbering them would change the bits.
        const int16_t bit = int16_t(1 << (command - kCmdBold));
        (void)ApplyStyle(-1, on ? bit : 0, on ? 0 : bit, -1000);   // unchanged cells are no error
        return true;
    }
    case kCmdJustifyLeft:
    case kCmdJustifyCentre:
    case kCmdJustifyRight:
    case kCmdJustifyDefault: {
        // Indexed by distance from kCmdJustifyLeft, so the order must match the left, centre and
        // right constants. kCmdJustifyDefault is numbered apart and is handled before the lookup.
        static const int16_t kJustification[] = {10, 11, 9};
        const int16_t justification = command == kCmdJustifyDefault ? 0 : kJustification[command - kCmdJustifyLeft];
        (void)ApplyStyle(-1, 0, 0, justification);   // as above
        return true;
    }
    case kCmdFontName:
        (void)ApplyStyle(-1, 0, 0, -1000, text);   // as above
        return true;
    case kCmdTextColour:
        (void)ApplyStyle(-1, 0, 0, -1000, {}, value);   // as above
        return true;
    case kCmdBackgroundColour:
        (void)ApplyStyle(-1, 0, 0, -1000, {}, -1, value);   // as above
        return true;
    case kCmdAlternateColour:
        (void)ApplyStyle(-1, 0, 0, -1000, {}, -1, -2, value);   // as above
        return true;
    case kCmdPlain:
        (void)ApplyStyle(-1, 0, int16_t(0x7F), -1000);   // as above
        return true;
    case kCmdSum:
    case kCmdAverage:
    case kCmdMaximum:
    case kCmdMinimum:
    case kCmdCount:
    // The deviation needs its own branch because its number does not follow the others: 513 - 506
    // = 7 would shift to 128, not 32.
    case kCmdStandardDeviation: {
        // 506 sum 1, 507 average 2, 508 minimum 4, 509 maximum 8, 510 count 16, 513 deviation 32.
        const uint8_t bit = command == kCmdStandardDeviation ? 32 : uint8_t(1 << (command - kCmdSum));
        (void)SetOperators(on ? bit : 0, on ? 0 : bit);   // no selection changes nothing
        return true;
    }
    case kCmdNewReport:
        // The pending text is committed while its cell still exists; after Reset the selection
        // would point into a different report.
        EndCellEdit();
        fDocument->Reset();
        if (fFile != nullptr)
            fFile->ForgetFile();
        ClearSelection();
        return true;
    case kCmdOpenReport:
        EndCellEdit();
        fFileError = fFile != nullptr ? fFile->Open() : kReportFileNotChosen;
        if (fFile != nullptr)
            ShowReportFileReadError(fFileError, fFile->LastRead());
        // The selection goes even when opening failed or was cancelled.
        ClearSelection();
        return true;
    case kCmdSaveReport:
        EndCellEdit();
        fFileError = fFile != nullptr ? fFile->Save() : kReportFileNotChosen;
        return true;
    case kCmdSaveReportAs:
        EndCellEdit();
        fFileError = fFile != nullptr ? fFile->SaveAs() : kReportFileNotChosen;
        return true;
    case kCmdRevertReport:
        EndCellEdit();
        fFileError = fFile != nullptr ? fFile->Revert() : kReportFileNotRead;
        if (fFile != nullptr)
            ShowReportFileReadError(fFileError, fFile->LastRead());
        ClearSelection();
        return true;
    case kCmdPrintPreview:
        EndCellEdit();
        return IsCommandEnabled(kCmdPrintPreview) && fDocument->Preview();
    case kCmdRunReport:
        EndCellEdit();
        return IsCommandEnabled(kCmdRunReport) && fDocument->Run();
    case kCmdHeadersFooters: {
        EndCellEdit();
        fDialogAccepted = false;
        if (!IsCommandEnabled(kCmdHeadersFooters))
            return true;
        CQR_DialHeadersFooters dialog(fDocument);
        fDialogAccepted = dialog.DoModal();
        return true;
    }
    case kCmdCellBorders:
        EditBorders();
        return true;
    case kCmdEditSource:
        EditColumnSource();
        return true;
    case kCmdInsertFormula:
    case kCmdAppendFormula:
        InsertFormulaColumn(command == kCmdAppendFormula);
        return true;
    case kCmdAutoFormat:
        EndCellEdit();
        fDialogAccepted = RunAutoFormatDialog(fAreaReference);
        return true;
    case kCmdBreakSpacing:
        EditBreakSpacing();
        return true;
    case kCmdRemoveColumns: {
        if (s.Empty() || s.firstRow != 0)
            return true;
        // Runs from right to left so that a removal does not shift the columns still to be
        // removed: grid columns 2 to 4 remove document columns 3, 2 and 1 in that order. The test
        // above lets only whole columns through.
        for (int32_t g = std::min(s.lastColumn, ColumnCount() - 1); g >= std::max(1, s.firstColumn); --g)
            fDocument->RemoveColumn(int16_t(g - 1));
        ClearSelection();
        return true;
    }
    case kCmdHideColumns:
        // A selection of whole rows covers every column, so the command is taken to mean the rows.
        if (!s.Empty() && s.firstColumn == 0)
            return DoCommand(kCmdHideRows, value, text);
        for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
            fDocument->SetColumnHidden(int16_t(g - 1), on);
        return true;
    case kCmdHideRows:
        // Row 0 shows the sources and is skipped, so hiding starts with the title row.
        for (int32_t r = std::max(1, s.firstRow); !s.Empty() && r <= s.lastRow; ++r)
            fDocument->SetRowHidden(int16_t(RowCode(r)), on);
        return true;
    case kCmdShowRepeated:
        for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
            fDocument->SetColumnShowRepeated(int16_t(g - 1), on);
        return true;
    case kCmdAutoWidth:
    case kCmdFixedWidth: {
        // The two commands are opposites: switching one off equals switching the other on.
        // Automatic stores -1; fixed stores the width the column has in the grid now, which
        // freezes its present look.
        const bool automatic = command == kCmdAutoWidth ? on : !on;
        for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
            fDocument->SetColumnWidth(int16_t(g - 1), int16_t(automatic ? -1 : GetColumnWidth(g)));
        return true;
    }
    case kCmdColumnFormat:
        for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
            fDocument->SetColumnFormat(int16_t(g - 1), text);
        return true;
    case kCmdCommitEdit:
        EndCellEdit();
        return true;
    case kCmdMoveColumnLeft:
    case kCmdMoveColumnRight: {
        // One column moves by one place: the first of the selection. Whole rows, column 1 going
        // left and a selection reaching the last column going right are all left as they are.
        const int32_t first = fSelection.firstColumn;
        if (s.Empty() || first <= 0 || (command == kCmdMoveColumnLeft && first == 1)
            || (command == kCmdMoveColumnRight && s.lastColumn >= ColumnCount() - 1))
            return true;
        fDocument->MoveColumn(int16_t(first - 1), command == kCmdMoveColumnRight);
        // The selection follows the moved column: grid column 2 moved right is document column 1,
        // and column 3 is selected afterwards.
        const int32_t moved = command == kCmdMoveColumnRight ? first + 1 : first - 1;
        fSelection = {moved, moved, 0, RowCount() - 1};
        return true;
    }
    default:
        // The size is part of the command number: 2312 sets 12, and the range ends at 99. The
        // first number, 2300, would mean size 0; it counts as handled but changes nothing.
        if (command >= kCmdFontSizeFirst && command <= kCmdFontSizeLast) {
            if (command > kCmdFontSizeFirst)
                (void)ApplyStyle(int16_t(command - kCmdFontSizeFirst), 0, 0, -1000);   // as above
            return true;
        }
        return false;
    }
}

bool RunAutoFormatDialog(int32_t areaReference)
{
    CQR_AutoFormatDialog dialog(areaReference);
    return dialog.DoModal();
}

// The caller owns the returned source and has to pass it on or delete it. Null with *accepted true
// means that the text was accepted but made no source.
CQR_Data_Ref* EditSourceInFormulaEditor(CQR_Document* document, int16_t column, bool* accepted)
{
    *accepted = false;
    const int16_t table = document->GetTableNumber();
    // Edited in place by the formula editor; a refusal returns before the document's formula
    // number is touched.
    std::string text = document->GetColumnSourceText(column, /*names=*/true);
    if (!CurrentFormulaTextEditor().EditFormulaText(table, &text))
        return nullptr;
    *accepted = true;
    // Passed in and out: new formulas are numbered on from the document's highest number, and the
    // updated value is stored back even if no source was made.
    int16_t highest = document->HighestFormulaNumber();
    CQR_Data_Ref* source = MakeReference(text, table, 0, &highest);
    document->SetHighestFormulaNumber(highest);
    return source;
}
