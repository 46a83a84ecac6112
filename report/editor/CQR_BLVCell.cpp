/*
 * Measures, draws and edits the cells of the list builder and the cross-table builder, and lays
 * out the list builder's grid. CQR_BLVColumnArray::Update compares the document's change counts
 * with those it saw last, makes new cells when the structure differs and lays them out when
 * anything changed. Layout asks each cell for its own size, then gives a row its greatest height
 * and a column its greatest width; Draw relies on these stored sizes, so it comes after. Cells
 * read texts and fonts from the document at each call, and edits go back into the document.
 */
#include "report/editor/CQR_BLVCell.h"

#include "report/editor/CQR_BuilderXView.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VComputingPainter.h"
#include "framework/graphics/VPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int16_t kInterfaceFontKind = 6;
constexpr uint32_t kHiddenLight = 0xC0C0C0;
constexpr uint32_t kHiddenMid = 0x808080;
constexpr uint8_t kHiddenPattern[8] = {0x08, 0x14, 0x22, 0x41, 0x80, 0x41, 0x22, 0x14};
constexpr int16_t kPatternCopy = 8;
constexpr int16_t kCrossHatch = 12;

// Texts longer than 255 bytes are cut here. The painter measurer and the drawing code both pass
// through this function, so they see the same cut text.
VStr<255> Text(const std::string& bytes)
{
    VStr<255> text;
    text.FromChars(bytes.data(), 0, int32_t(std::min<size_t>(bytes.size(), 255)), kCharSetMacRoman);
    return text;
}

int32_t CountBits(uint8_t bits)
{
    int32_t n = 0;
    // Each pass clears the lowest bit that is set: 22 (10110) becomes 20, then 16, then 0, which
    // gives 3.
    for (; bits != 0; bits &= uint8_t(bits - 1))
        ++n;
    return n;
}

// The list grid's document column of grid column g.
int16_t DocumentColumn(int32_t column)
{
    // Grid column 0 holds the line headers, so grid column 1 is document column 0, and the header
    // column gives -1.
    return int16_t(column - 1);
}

// The font of a list cell by its cell code (0 title, 1 data, 2 + k break
// line k); null when the document has no such cell.
CQR_FontInfo* ListFont(const CQR_Document& document, int32_t column, int32_t row)
{
    // The pointer leads into the document itself: the SetStyle methods write through it, although
    // this function takes the document as const.
    CQR_Column* c = document.ColumnAt(DocumentColumn(column));
    if (c == nullptr || row < 1)
        return nullptr;
    if (row == 1)
        return &c->titleFont;
    if (row == 2)
        return &c->dataFont;
    // Rows from 3 on are break lines: row 5 takes breakLines[2]. The rows below 3 are dealt with
    // above, so the subtraction cannot go negative.
    return size_t(row - 3) < c->breakLines.size() ? &c->breakLines[size_t(row - 3)].font : nullptr;
}

// A list cell's texts: the cell's font and its colour.
void UseListFont(VPainter& painter, const CQR_FontInfo& font)
{
    ApplyCellFont(painter, font);
    painter.SetTextColor(font.textColour & 0xFFFFFF);
}

int32_t Clamped16(int32_t value)
{
    // 32000 fits an int16_t, which is what the cells store; a negative size becomes 0.
    return std::clamp(value, 0, 32000);
}

int16_t ListAlignment(const CQR_FontInfo& font)
{
    return font.justification == 11 ? 1 : font.justification == 9 ? 2 : 0;
}

// The operators of a break line, one band each from the top.
void DrawOperators(VPainter& painter, uint8_t bits, int16_t alignment, int32_t x, int32_t top, int32_t width,
    int32_t band)
{
    // The bit chooses the name and i the band, so unset operators leave no gap: with bits 17 the
    // sum takes band 0 and the count band 1.
    for (int32_t bit = 0, i = 0; bit < 6; ++bit)
        if ((bits & (1 << bit)) != 0) {
            painter.DrawTextInBox(Text(OperatorName(bit)), alignment, 1, x, top + i * band, width, band, true);
            ++i;
        }
}

CQR_BreakLine* CrossLine(const CQR_Document& document, int32_t column, int32_t line)
{
    CQR_Column* c = document.ColumnAt(int16_t(column));
    return c != nullptr && line >= 0 && size_t(line) < c->breakLines.size() ? &c->breakLines[size_t(line)] : nullptr;
}

bool CrossStyle(const CQR_Document& document, int32_t column, int32_t line, CQR_FontInfo* font)
{
    // On false the caller's font stays as it was; the Draw methods count on this to go on with a
    // default font.
    const CQR_BreakLine* breakLine = CrossLine(document, column, line);
    if (breakLine == nullptr)
        return false;
    *font = breakLine->font;
    return true;
}

void SetCrossStyle(CQR_Document& document, int32_t column, int32_t line, const CQR_FontInfo& font)
{
    // A line the document does not have is skipped silently. An equal font still counts as a
    // change, unlike in the list cells' SetStyle.
    if (CQR_BreakLine* breakLine = CrossLine(document, column, line)) {
        breakLine->font = font;
        document.Changed();
    }
}

std::string SourceTextOf(const CQR_Document& document, int32_t column)
{
    // A negative column stands for no column, as in the corner of the cross table, and has no
    // source text.
    return column < 0 ? std::string() : document.GetColumnSourceText(int16_t(column), /*names=*/true);
}

// A cross cell's measure: the text unwrapped in the cell's style, + 4 and
// + 3.
void MeasureCrossText(CQR_TextMeasurer& measurer, const CQR_FontInfo& font, const std::string& text,
    CQR_BLVCell* cell)
{
    int32_t width = 0;
    int32_t height = 0;
    MeasureWrappedText(measurer, font, text, &width, &height);
    cell->width = int16_t(std::min(width + 4, 32000));
    cell->height = int16_t(std::min(height + 3, 32000));
}

// A cross cell drawn inside its grid lines: the fill, then its text at
// the top.
void DrawCrossText(VPainter& painter, const CQR_FontInfo& font, bool selected, bool corner, const std::string& text,
    int32_t x, int32_t y, int32_t width, int32_t height)
{
    painter.SetFillColor(selected ? kBuilderSelectedFill : corner ? kBuilderHeaderFill : font.background & 0xFFFFFF);
    painter.FillRectXYWH(x, y, width, height);
    painter.SetTextColor(font.textColour & 0xFFFFFF);
    ApplyCellFont(painter, font);
    if (!text.empty())
        painter.DrawTextInBox(Text(text), int16_t(JustificationToAlignment(font.justification)), 0, x + 2, y + 2,
            width - 4, height - 3, true);
}

} // namespace

void ApplyCellFont(VPainter& painter, const CQR_FontInfo& font)
{
    // With an empty name the painter keeps the font name it already has.
    if (!font.name.empty())
        painter.SetFontName(Text(font.name));
    // A size of 0 becomes 6 and 100 becomes 72, in measuring and drawing alike.
    painter.SetFontSize(std::clamp<int32_t>(font.size, 6, 72), /*absolute=*/false);
    // Only the three low style bits are passed on: 9 becomes 1.
    painter.SetFontStyle(uint8_t(font.style & 7));
}

void UseInterfaceFont(VPainter& painter)
{
    // The interface font is the look's of kind 6 whatever look the painter
    // draws with, so the grid measures alike on every painter.
    const int16_t look = painter.SelectLook(0);
    painter.UseStandardFont(kInterfaceFontKind);
    (void)painter.SelectLook(look);   // the look the painter had
}

VPainter& GetSharedBuilderPainter()
{
    // One painter serves all callers, and a font set on it stays until another is set, so a user
    // has to set the font before measuring.
    static VComputingPainter* sPainter = new VComputingPainter;   // kept for the program's life
    return *sPainter;
}

int32_t CQR_PainterMeasurer::TextWidth(const std::string& text, const CQR_FontInfo& font)
{
    ApplyCellFont(fPainter, font);
    // Whole pixels up: a text drawn in its measured width is never cut.
    return int32_t(std::ceil(fPainter.GetTextWidth(Text(text))));
}

int32_t CQR_PainterMeasurer::LineHeight(const CQR_FontInfo& font)
{
    ApplyCellFont(fPainter, font);
    return fPainter.GetLineHeight();
}

int32_t CQR_PainterMeasurer::InterfaceTextWidth(const std::string& text)
{
    UseInterfaceFont(fPainter);
    return int32_t(std::ceil(fPainter.GetTextWidth(Text(text))));
}

int32_t CQR_PainterMeasurer::InterfaceLineHeight()
{
    UseInterfaceFont(fPainter);
    return fPainter.GetLineHeight();
}

int32_t BuilderColumnWidth(const CQR_Document& document, int16_t column, CQR_TextMeasurer& measurer)
{
    const CQR_Column* c = document.ColumnAt(column);
    if (c == nullptr)
        return 0;
    // A fixed width is taken as it is, without measuring; a fixed width of 0 falls through to the
    // measured one.
    if (!c->autoWidth && c->width > 0)
        return c->width;
    int32_t width = measurer.TextWidth(c->title, c->titleFont);
    width = std::max(width, measurer.TextWidth(document.GetColumnSourceText(column, /*names=*/true), c->dataFont));
    width = std::max(width, measurer.TextWidth(c->format, c->dataFont));
    // All six operator names count for each break line, set or not, so switching an operator on
    // does not change the width.
    for (const CQR_BreakLine& line : c->breakLines)
        for (int32_t bit = 0; bit < 6; ++bit)
            width = std::max(width, measurer.TextWidth(OperatorName(bit), line.font) + measurer.IconWidth());
    // The 4 leaves 2 pixels on either side, matching the left + 2 and width - 4 of the title and
    // break cells.
    return Clamped16(width + 4);
}

const char* OperatorName(int32_t bit)
{
    // The order follows the operator bits, 0 for the sum to 5 for the standard deviation;
    // DrawOperators and BuilderColumnWidth both index it by bit.
    static const char* kNames[] = {"Sum", "Average", "Min", "Max", "Count", "Std dev"};
    return bit >= 0 && bit < 6 ? kNames[bit] : "";
}

int32_t ListRowCode(int32_t row, int32_t rows)
{
    // With two break levels there are 5 rows, whose codes are -1, -1, -2, 1 and -3.
    if (row == 0 || row == 1)
        return -1;
    if (row == 2)
        return -2;
    // This comes after the test for row 2, because without break levels there are 3 rows and row
    // 2, though the last, stays the detail row. It comes before the general case, which would give
    // the last row a positive code.
    if (row == rows - 1)
        return -3;
    return row > 2 && row < rows ? row - 2 : 0;
}

// --- the base cell ---

void CQR_BLVCell::DrawBackground(VPainter& painter, int32_t x, int32_t y, uint32_t background, int32_t alternate) const
{
    painter.SetFillPattern(kPatternSolid);
    // A negative alternate means one colour for the whole cell; a selected cell has one colour
    // too.
    if (selected || alternate < 0) {
        painter.SetFillColor(selected ? kBuilderSelectedFill : background & 0xFFFFFF);
        painter.FillRectXYWH(x, y, width, height);
        return;
    }
    // A height of 20 gives 9 above and 11 below; the lower part takes what is left, so no row of
    // pixels stays unfilled.
    const int32_t top = (height - 1) / 2;
    painter.SetFillColor(background & 0xFFFFFF);
    painter.FillRectXYWH(x, y, width, top);
    painter.SetFillColor(uint32_t(alternate) & 0xFFFFFF);
    painter.FillRectXYWH(x, y + top, width, height - top);
}

void CQR_BLVCell::DrawHiddenMark(const CQR_Document& document, VPainter& painter, int32_t x, int32_t y,
    int32_t column, int32_t row) const
{
    const int32_t rows = document.GetBreakLevelCount() + 3;
    const bool hiddenColumn = column >= 1 && document.GetColumnHidden(DocumentColumn(column));
    const bool hiddenRow = row >= 1 && document.GetRowHidden(int16_t(ListRowCode(row, rows)));
    if (!hiddenColumn && !hiddenRow)
        return;
    // The mode is kept to be put back below, because this pattern mode must not reach the text
    // drawn next.
    const int16_t mode = painter.SetTransferMode(kPatternCopy);
    painter.SetFillPattern(kCrossHatch);
    painter.SetFillColor(kHiddenLight);
    painter.FillRectXYWH(x + 1, y + 1, width - 1, height - 1);
    painter.SetFillPatternBits(kHiddenPattern);
    painter.SetFillColor(kHiddenMid);
    painter.FillRectXYWH(x + 1, y + 1, width - 1, height - 1);
    // Fills that follow on this painter may set no pattern of their own, as in DrawCrossText, and
    // then need the solid one.
    painter.SetFillPattern(kPatternSolid);
    (void)painter.SetTransferMode(mode);   // the mode before the mark
}

void CQR_BLVCell::DrawHeader(VPainter& painter, int32_t x, int32_t y, const std::string& label) const
{
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillColor(selected ? kBuilderSelectedFill : kBuilderHeaderFill);
    painter.FillRectXYWH(x, y, width, height);
    UseInterfaceFont(painter);
    painter.SetTextColor(0);
    // A label exactly as wide as its room would be cut short by the text
    // drawer (it keeps a text only when narrower): the room takes the
    // pixel under the grid line too.
    painter.DrawTextInBox(Text(label), 0, 0, x + 2, y + 2, width - 3, height - 3, true);
}

// --- the list builder's cells ---

void CQR_BLVCellColReference::Measure(const CQR_Document& document, int32_t, int32_t column,
    CQR_TextMeasurer& measurer)
{
    height = int16_t(Clamped16(measurer.InterfaceLineHeight() + 3));
    width = int16_t(BuilderColumnWidth(document, DocumentColumn(column), measurer));
}

void CQR_BLVCellColReference::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top,
    int32_t column, int32_t) const
{
    DrawHeader(painter, left, top, SourceTextOf(document, DocumentColumn(column)));
}

void CQR_BLVCellColTitle::Measure(const CQR_Document& document, int32_t row, int32_t column,
    CQR_TextMeasurer& measurer)
{
    // The title unwrapped in the title font, + 3.
    width = int16_t(BuilderColumnWidth(document, DocumentColumn(column), measurer));
    const CQR_FontInfo* font = ListFont(document, column, row);
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    if (font != nullptr)
        MeasureWrappedText(measurer, *font, GetText(document, column, row), &textWidth, &textHeight);
    height = int16_t(Clamped16(textHeight + 3));
}

void CQR_BLVCellColTitle::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top,
    int32_t column, int32_t row) const
{
    const CQR_FontInfo* font = ListFont(document, column, row);
    if (font == nullptr)
        return;
    // The order matters: the mark of a hidden row or column goes over the background, and the text
    // goes last to lie on top of it.
    DrawBackground(painter, left, top, font->background, font->alternate);
    DrawHiddenMark(document, painter, left, top, column, row);
    UseListFont(painter, *font);
    painter.DrawTextInBox(Text(GetText(document, column, row)), ListAlignment(*font), 0, left + 2, top + 2,
        width - 4, height - 2, true);
    // The style goes back to plain, so it does not carry over to later text on this painter.
    painter.SetFontStyle(0);
}

std::string CQR_BLVCellColTitle::GetText(const CQR_Document& document, int32_t column, int32_t) const
{
    return document.GetColumnTitle(DocumentColumn(column));
}

bool CQR_BLVCellColTitle::SetText(CQR_Document& document, int32_t column, int32_t, const std::string& text)
{
    document.SetColumnTitle(DocumentColumn(column), text);
    return true;
}

bool CQR_BLVCellColTitle::GetStyle(const CQR_Document& document, int32_t column, int32_t row,
    CQR_FontInfo* font) const
{
    const CQR_FontInfo* own = ListFont(document, column, row);
    if (own != nullptr)
        *font = *own;
    return own != nullptr;
}

void CQR_BLVCellColTitle::SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font)
{
    // An equal font is not written and does not count as a change. A different one goes straight
    // into the document's own font, so Changed has to be called here.
    if (CQR_FontInfo* own = ListFont(document, column, row); own != nullptr && !(*own == font)) {
        *own = font;
        document.Changed();
    }
}

void CQR_BLVCellData::Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer)
{
    // The data font's line, + 3.
    width = int16_t(BuilderColumnWidth(document, DocumentColumn(column), measurer));
    const CQR_FontInfo* font = ListFont(document, column, row);
    // The height comes from the font alone, so an empty display format does not flatten the row.
    height = int16_t(Clamped16((font != nullptr ? measurer.LineHeight(*font) : 0) + 3));
}

void CQR_BLVCellData::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top,
    int32_t column, int32_t row) const
{
    const CQR_FontInfo* font = ListFont(document, column, row);
    if (font == nullptr)
        return;
    DrawBackground(painter, left, top, font->background, font->alternate);
    DrawHiddenMark(document, painter, left, top, column, row);
    UseListFont(painter, *font);
    painter.DrawTextInBox(Text(GetText(document, column, row)), ListAlignment(*font), 0, left + 4, top + 2,
        width - 4, height - 3, true);
    painter.SetFontStyle(0);
}

std::string CQR_BLVCellData::GetText(const CQR_Document& document, int32_t column, int32_t) const
{
    // The detail row shows and edits the column's display format, not a record's value.
    return document.GetColumnFormat(DocumentColumn(column));
}

bool CQR_BLVCellData::SetText(CQR_Document& document, int32_t column, int32_t, const std::string& text)
{
    document.SetColumnFormat(DocumentColumn(column), text);
    return true;
}

bool CQR_BLVCellData::GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const
{
    const CQR_FontInfo* own = ListFont(document, column, row);
    if (own != nullptr)
        *font = *own;
    return own != nullptr;
}

void CQR_BLVCellData::SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font)
{
    if (CQR_FontInfo* own = ListFont(document, column, row); own != nullptr && !(*own == font)) {
        *own = font;
        document.Changed();
    }
}

void CQR_BLVCellBreak::Measure(const CQR_Document& document, int32_t row, int32_t column, CQR_TextMeasurer& measurer)
{
    // A line for each line of the text, or one band a summary operator.
    width = int16_t(BuilderColumnWidth(document, DocumentColumn(column), measurer));
    height = int16_t(Clamped16(GetBreakRowHeight(measurer, document, DocumentColumn(column), int16_t(row - 3))));
}

void CQR_BLVCellBreak::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top,
    int32_t column, int32_t row) const
{
    const CQR_FontInfo* font = ListFont(document, column, row);
    if (font == nullptr)
        return;
    DrawBackground(painter, left, top, font->background, font->alternate);
    DrawHiddenMark(document, painter, left, top, column, row);
    UseListFont(painter, *font);
    const int16_t alignment = int16_t(JustificationToAlignment(font->justification));
    const std::string text = GetText(document, column, row);
    // A text takes the place of the operators: their names are drawn only when the text is empty.
    if (!text.empty()) {
        painter.DrawTextInBox(Text(text), alignment, 0, left + 2, top + 2, width - 4, height - 2, true);
    } else {
        const uint8_t bits = document.GetBreakOperators(DocumentColumn(column), int16_t(row - 3));
        const int32_t bands = CountBits(bits);
        // The test also keeps the division from a zero count. A height of 63 with three operators
        // gives bands of (63 - 3) / 3 = 20.
        if (bands > 0)
            DrawOperators(painter, bits, alignment, left + 2, top + 2, width - 4, (height - 3) / bands);
    }
    painter.SetFontStyle(0);
}

std::string CQR_BLVCellBreak::GetText(const CQR_Document& document, int32_t column, int32_t row) const
{
    return document.GetBreakText(DocumentColumn(column), int16_t(row - 3));
}

bool CQR_BLVCellBreak::SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text)
{
    document.SetBreakText(DocumentColumn(column), int16_t(row - 3), text);
    return true;
}

bool CQR_BLVCellBreak::GetStyle(const CQR_Document& document, int32_t column, int32_t row, CQR_FontInfo* font) const
{
    const CQR_FontInfo* own = ListFont(document, column, row);
    if (own != nullptr)
        *font = *own;
    return own != nullptr;
}

void CQR_BLVCellBreak::SetStyle(CQR_Document& document, int32_t column, int32_t row, const CQR_FontInfo& font)
{
    if (CQR_FontInfo* own = ListFont(document, column, row); own != nullptr && !(*own == font)) {
        *own = font;
        document.Changed();
    }
}

void CQR_BLVCellLineHeader::Measure(const CQR_Document& document, int32_t row, int32_t, CQR_TextMeasurer& measurer)
{
    height = int16_t(Clamped16(measurer.InterfaceLineHeight() + 3));
    width = int16_t(Clamped16(measurer.InterfaceTextWidth(Label(document, row)) + 4));
}

void CQR_BLVCellLineHeader::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top,
    int32_t, int32_t row) const
{
    DrawHeader(painter, left, top, Label(document, row));
}

std::string CQR_BLVCellLineHeader::Label(const CQR_Document& document, int32_t row)
{
    const int32_t rows = document.GetBreakLevelCount() + 3;
    if (row == 1)
        return "Title";
    if (row == 2)
        return "Detail";
    if (row == rows - 1)
        return "Grand total";
    if (row < 3 || row >= rows)
        return {};
    // Row r subtotals sort entry (break levels - r + 2): the innermost
    // (last) entry on row 3, the outermost (first) on row R - 2.
    const int32_t entry = document.GetBreakLevelCount() - row + 2;
    const auto& order = document.GetSortOrder();
    std::string name;
    // An entry is a column number from 1 whose sign does not matter here: -3 names document column
    // 2. When there is no such entry the name stays empty and the label ends after "Total of ".
    if (entry >= 1 && size_t(entry) <= order.size())
        name = document.GetColumnSourceText(int16_t(std::abs(order[size_t(entry - 1)]) - 1), /*names=*/true);
    return "Total of " + name;
}

// --- the list builder's grid ---

CQR_BLVCell* CQR_BLVColumnArray::CellAt(int32_t column, int32_t row) const
{
    const CQR_BLVColumn* c = ColumnAt(column);
    return c != nullptr && row >= 0 && size_t(row) < c->cells.size() ? c->cells[size_t(row)].get() : nullptr;
}

bool CQR_BLVColumnArray::Update(const CQR_Document& document, CQR_TextMeasurer& measurer)
{
    // The sizes are compared besides the count: one grid column more than the document's for the
    // headers, three rows more than the break levels.
    const bool rebuilt = document.GetStructureChangeCount() != fStructureChanges
        || int32_t(fColumns.size()) != document.CountColumns() + 1
        || CountRows() != document.GetBreakLevelCount() + 3;
    if (rebuilt)
        Rebuild(document);
    // Tested after Rebuild, which sets fChanges one short of the document's count so that new
    // cells are laid out at once.
    if (document.GetChangeCount() != fChanges)
        Layout(document, measurer);
    // True tells the caller that the earlier cells were destroyed, so pointers to them no longer
    // hold.
    return rebuilt;
}

void CQR_BLVColumnArray::Rebuild(const CQR_Document& document)
{
    fStructureChanges = document.GetStructureChangeCount();
    fColumns.clear();
    const int32_t rows = document.GetBreakLevelCount() + 3;
    // The bound is inclusive because column 0 holds the headers: 4 document columns make 5 grid
    // columns.
    for (int32_t g = 0; g <= document.CountColumns(); ++g) {
        auto column = std::make_unique<CQR_BLVColumn>();
        for (int32_t r = 0; r < rows; ++r) {
            std::unique_ptr<CQR_BLVCell> cell;
            if (g == 0)
                cell = std::make_unique<CQR_BLVCellLineHeader>();
            else if (r == 0)
                cell = std::make_unique<CQR_BLVCellColReference>();
            else if (r == 1)
                cell = std::make_unique<CQR_BLVCellColTitle>();
            else if (r == 2)
                cell = std::make_unique<CQR_BLVCellData>();
            else
                cell = std::make_unique<CQR_BLVCellBreak>();
            column->cells.push_back(std::move(cell));
        }
        fColumns.push_back(std::move(column));
    }
    // A layout follows.
    fChanges = document.GetChangeCount() - 1;
}

void CQR_BLVColumnArray::Layout(const CQR_Document& document, CQR_TextMeasurer& measurer)
{
    fChanges = document.GetChangeCount();
    fTotalHeight = 0;
    fTotalWidth = 0;
    const int32_t rows = CountRows();
    // The cells are all measured before the sizes are evened out, since Measure overwrites both
    // width and height.
    for (int32_t g = 0; g < CountColumns(); ++g)
        for (int32_t r = 0; r < rows; ++r)
            CellAt(g, r)->Measure(document, r, g, measurer);
    for (int32_t r = 0; r < rows; ++r) {
        int16_t height = 0;
        for (int32_t g = 0; g < CountColumns(); ++g)
            height = std::max(height, CellAt(g, r)->height);
        // Heights of 18, 21 and 18 all become 21.
        for (int32_t g = 0; g < CountColumns(); ++g)
            CellAt(g, r)->height = height;
        fTotalHeight += height;
    }
    for (const auto& column : fColumns) {
        int16_t width = 0;
        for (const auto& cell : column->cells)
            width = std::max(width, cell->width);
        for (const auto& cell : column->cells)
            cell->width = width;
        column->width = width;
        fTotalWidth += width;
    }
    // Added once to the total; no column gets wider by it.
    fTotalWidth += 15;
}

// --- the cross-table builder's cells ---

void CQR_XRefCell::Measure(const CQR_Document& document, int32_t, int32_t, CQR_TextMeasurer& measurer)
{
    CQR_FontInfo font;
    // The corner, or a cell whose break line is missing, takes no room. GetStyle gets zeros
    // because it ignores them and goes by the cell's own fGridColumn and fGridRow.
    if (fColumn < 0 || !GetStyle(document, 0, 0, &font)) {
        width = 0;
        height = 0;
        return;
    }
    MeasureCrossText(measurer, font, SourceTextOf(document, fColumn), this);
}

void CQR_XRefCell::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t,
    int32_t) const
{
    CQR_FontInfo font;
    (void)GetStyle(document, 0, 0, &font);   // a cell without a style draws in the default one
    DrawCrossText(painter, font, selected, fColumn < 0, SourceTextOf(document, fColumn), left, top, width - 1,
        height - 1);
}

std::string CQR_XRefCell::GetText(const CQR_Document& document, int32_t, int32_t) const
{
    // The cell draws the source of its column, but the text to edit is the column's display
    // format.
    return fColumn < 0 ? std::string() : document.GetColumnFormat(int16_t(fColumn));
}

bool CQR_XRefCell::SetText(CQR_Document& document, int32_t, int32_t, const std::string& text)
{
    if (fColumn < 0)
        return false;
    document.SetColumnFormat(int16_t(fColumn), text);
    return true;
}

bool CQR_XRefCell::GetStyle(const CQR_Document& document, int32_t, int32_t, CQR_FontInfo* font) const
{
    // The style comes from the break line at fGridColumn and fGridRow, which can belong to another
    // column than fColumn, the one whose source the cell shows.
    return CrossStyle(document, fGridColumn, fGridRow, font);
}

void CQR_XRefCell::SetStyle(CQR_Document& document, int32_t, int32_t, const CQR_FontInfo& font)
{
    SetCrossStyle(document, fGridColumn, fGridRow, font);
}

void CQR_XTitleCell::Measure(const CQR_Document& document, int32_t, int32_t, CQR_TextMeasurer& measurer)
{
    CQR_FontInfo font;
    if (!GetStyle(document, 0, 0, &font)) {
        width = 0;
        height = 0;
        return;
    }
    MeasureCrossText(measurer, font, GetText(document, 0, 0), this);
}

void CQR_XTitleCell::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t,
    int32_t) const
{
    CQR_FontInfo font;
    (void)GetStyle(document, 0, 0, &font);   // as above
    DrawCrossText(painter, font, selected, false, GetText(document, 0, 0), left, top, width - 1, height - 1);
}

std::string CQR_XTitleCell::GetText(const CQR_Document& document, int32_t, int32_t) const
{
    // The title is the break text of the cell's own column and line; the column and row passed in
    // are ignored, and SetText writes to the same place.
    return document.GetBreakText(int16_t(fColumn), int16_t(fLine));
}

bool CQR_XTitleCell::SetText(CQR_Document& document, int32_t, int32_t, const std::string& text)
{
    document.SetBreakText(int16_t(fColumn), int16_t(fLine), text);
    return true;
}

bool CQR_XTitleCell::GetStyle(const CQR_Document& document, int32_t, int32_t, CQR_FontInfo* font) const
{
    return CrossStyle(document, fColumn, fLine, font);
}

void CQR_XTitleCell::SetStyle(CQR_Document& document, int32_t, int32_t, const CQR_FontInfo& font)
{
    SetCrossStyle(document, fColumn, fLine, font);
}

bool CQR_XBreakCell::IsShown(const CQR_Document& document) const
{
    return fLine != 3 || document.GetBreakOperators(2, 1) != 0;
}

uint8_t CQR_XBreakCell::Operators(const CQR_Document& document) const
{
    return IsShown(document) ? document.GetBreakOperators(int16_t(fColumn), int16_t(BreakLine())) : uint8_t(0);
}

void CQR_XBreakCell::Measure(const CQR_Document& document, int32_t, int32_t, CQR_TextMeasurer& measurer)
{
    int32_t w = 0;
    int32_t h = 0;
    CQR_FontInfo font;
    // Otherwise w and h stay 0, without the padding, and the cell takes no room.
    if (GetStyle(document, 0, 0, &font) && IsShown(document)) {
        if (IsDataCell())
            MeasureWrappedText(measurer, font, SourceTextOf(document, 2), &w, &h);
        // Added, not compared: in the data cell the operators stand below the source text.
        h += GetBreakRowHeight(measurer, document, int16_t(fColumn), int16_t(BreakLine()));
        const CQR_Column* c = document.ColumnAt(int16_t(fColumn));
        // A fixed width is a lower limit here: a text of 80 with a fixed width of 60 gives 80 + 4
        // = 84.
        if (c != nullptr && !c->autoWidth)
            w = std::max(w, int32_t(c->width));
        w += 4;
        h += 3;
    }
    width = int16_t(std::min(w, 32000));
    height = int16_t(std::min(h, 32000));
}

void CQR_XBreakCell::Draw(const CQR_Document& document, VPainter& painter, int32_t left, int32_t top, int32_t,
    int32_t) const
{
    CQR_FontInfo font;
    (void)GetStyle(document, 0, 0, &font);   // as above
    const int32_t w = width - 1;
    const int32_t h = height - 1;
    // Called with no text for its other effects: it fills the cell and sets the text colour and
    // the font, which GetLineHeight and the drawing below depend on.
    DrawCrossText(painter, font, selected, false, std::string(), left, top, w, h);
    if (!IsShown(document))
        return;
    int32_t y = top + 2;
    if (IsDataCell()) {
        // The third column's source at the top, a line kept for it.
        const int32_t line = painter.GetLineHeight();
        painter.DrawTextInBox(Text(SourceTextOf(document, 2)), int16_t(JustificationToAlignment(font.justification)),
            0, left + 2, top + 4, w - 4, line, true);
        y = top + 4 + line;
    }
    const uint8_t bits = Operators(document);
    const int32_t count = CountBits(bits);
    if (count == 0)
        return;
    // With top 100, h 64 and a line of 14 in the data cell, y is 118 and 46 pixels remain, so two
    // operators get 23 each.
    const int32_t remaining = top + h - y;
    DrawOperators(painter, bits, 0, left + 6, y, w - 8, count < 2 ? remaining : remaining / count);
}

std::string CQR_XBreakCell::GetText(const CQR_Document& document, int32_t, int32_t) const
{
    // The data cell edits the display format of the third column, whose source it draws; other
    // cells have no text to edit.
    return IsDataCell() ? document.GetColumnFormat(2) : std::string();
}

bool CQR_XBreakCell::SetText(CQR_Document& document, int32_t column, int32_t row, const std::string& text)
{
    // Only the data cell addressed at column 1, row 1 takes a text; other calls change nothing and
    // return false.
    if (!IsDataCell() || column != 1 || row != 1)
        return false;
    document.SetColumnFormat(2, text);
    return true;
}

bool CQR_XBreakCell::GetStyle(const CQR_Document& document, int32_t, int32_t, CQR_FontInfo* font) const
{
    return CrossStyle(document, fColumn, BreakLine(), font);
}

void CQR_XBreakCell::SetStyle(CQR_Document& document, int32_t, int32_t, const CQR_FontInfo& font)
{
    // The cell's own break line gets the style first. A cell with fLine 0 or 1 stops there, while
    // 2 or 3 also writes to the line of the grand total.
    SetCrossStyle(document, fColumn, BreakLine(), font);
    // The grand total prints in the third column's break line 2: the
    // column totals' style goes there too.
    if (fLine == 2 || fLine == 3)
        SetCrossStyle(document, 2, 2, font);
}
