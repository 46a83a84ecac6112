/*
 * Turns a cross-table document into a grid of nine cells and turns clicks, drags, typed text and
 * commands back into changes to that document. Layout stores column widths and row heights, and
 * the hit test, the cell rectangles and the freezing of automatic widths read them, so it has to
 * run first. SelectCell and SelectRect fill fSelected, and the style, operator, width and border
 * methods act on whatever it holds; DoCommand maps command numbers onto those methods. A drag
 * passes through AcceptsDrag, GetDropColumn and DropSource in that order, and an edit runs from
 * BeginCellEdit to CommitCellEdit. The free functions measure and wrap text without touching the
 * view.
 */
#include "report/editor/CQR_BuilderXView.h"

#include "report/CQR_Data_Ref.h"
#include "report/editor/CQR_BuilderListView.h"
#include "report/editor/ReportFormatDialogs.h"

#include <algorithm>

namespace {

constexpr int32_t kEdge = 3;
constexpr uint8_t kCarriageReturn = 13;
// The font, the colours (kCmdFontName, kCmdTextColour, kCmdAlternateColour)
// and the other commands are the list builder's numbers.
constexpr int32_t kCmdFontSizeBox = 1001;
constexpr int32_t kCmdBackColour = 1003;

int32_t CountBits(uint8_t bits)
{
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x05 becomes 0x04,
    // then 0, giving 2.
    int32_t n = 0;
    for (; bits != 0; bits &= uint8_t(bits - 1))
        ++n;
    return n;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Starting with one empty part means an empty text still counts as one line, and a text ending
    // in a carriage return gets an empty last line. BreakTextLines keeps the same rule.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (uint8_t(c) == kCarriageReturn)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool IsWordBreak(char c)
{
    return c == ' ' || c == '\t' || c == '-' || c == ',' || c == ';' || c == '/';
}

// The operator bit of a summary command.
uint8_t OperatorBit(int32_t command)
{
    // The other summary commands get their bit from their distance to kCmdSum, so their numbers
    // must stay in the order of the bits. Standard deviation has its bit, 32, given outright.
    return command == kCmdStandardDeviation ? uint8_t(32) : uint8_t(1 << (command - kCmdSum));
}

// Folds one more cell's style into the common one.
void MergeCommon(CQR_FontInfo* common, const CQR_FontInfo& other)
{
    // Only style bits that both cells have survive. The fields below have no such intersection, so
    // a difference replaces them with a marker value, which stays in place when further cells are
    // merged in.
    common->style = int16_t(common->style & other.style);
    if (common->size != other.size)
        common->size = -1;
    if (common->name != other.name) {
        common->familyId = -1000;
        common->name.clear();
    }
    if (common->textColour != other.textColour)
        common->textColour = uint32_t(-1);
    if (common->background != other.background)
        common->background = 0x8FFFFFFF;
    if (common->alternate != other.alternate)
        common->alternate = int32_t(0x8FFFFFFF);
}

} // namespace

void MeasureWrappedText(CQR_TextMeasurer& measurer, const CQR_FontInfo& font, const std::string& text,
    int32_t* width, int32_t* height)
{
    // The width is both input and output. Zero asks for the natural width and is replaced by the
    // widest line; any other value is a limit that is left as it was, and only the height is
    // computed.
    const int32_t line = measurer.LineHeight(font);
    if (*width == 0) {
        const std::vector<std::string> parts = Lines(text);
        for (const std::string& part : parts)
            *width = std::max(*width, measurer.TextWidth(part, font));
        *height = line * int32_t(parts.size());
        return;
    }
    *height = line * int32_t(BreakTextLines(measurer, font, text, *width).size());
}

std::vector<std::pair<int32_t, int32_t>> BreakTextLines(CQR_TextMeasurer& measurer, const CQR_FontInfo& font,
    const std::string& text, int32_t width)
{
    // The pairs hold a start and an exclusive end, as positions in the whole text and not in the
    // carriage-return part they come from.
    std::vector<std::pair<int32_t, int32_t>> lines;
    int32_t partStart = 0;
    const int32_t length = int32_t(text.size());
    // The test includes the length itself so that an empty part at the very end is still seen. For
    // "a" followed by a carriage return the pairs are (0, 1) and (2, 2); an empty text gives (0,
    // 0).
    while (partStart <= length) {
        int32_t partEnd = partStart;
        while (partEnd < length && uint8_t(text[size_t(partEnd)]) != kCarriageReturn)
            ++partEnd;
        if (partEnd == partStart)
            lines.emplace_back(partStart, partStart);
        for (int32_t start = partStart; start < partEnd;) {
            const std::string rest = text.substr(size_t(start), size_t(partEnd - start));
            // A single remaining character is accepted whatever its width. Together with k
            // starting at 1 below, this makes each pass consume something, so the loop ends even
            // when the width is smaller than one character.
            if (partEnd - start == 1 || measurer.TextWidth(rest, font) <= width) {
                lines.emplace_back(start, partEnd);
                break;
            }
            // k grows to the number of characters that fit, measuring the whole prefix again each
            // time instead of adding up single widths.
            int32_t k = 1;
            while (start + k < partEnd
                && measurer.TextWidth(text.substr(size_t(start), size_t(k + 1)), font) <= width)
                ++k;
            int32_t cut = -1;
            // Looks backwards for the last break character among those that fit. With room for
            // four characters, "ab cd" gives k = 4 and a break at 2, so the lines are (0, 2) and
            // (3, 5). The search stops short of start, which keeps a leading break character from
            // producing an empty line.
            for (int32_t i = start + k - 1; i > start; --i)
                if (IsWordBreak(text[size_t(i)])) {
                    cut = i;
                    break;
                }
            if (cut > start) {
                lines.emplace_back(start, cut);
                // The break character belongs to neither line, so the next one starts just after
                // it.
                start = cut + 1;
            } else {
                // A word longer than the width is cut in the middle, and no character is dropped.
                lines.emplace_back(start, start + k);
                start += k;
            }
        }
        // Steps over the carriage return. After the last part this gives length + 1, which ends
        // the outer loop.
        partStart = partEnd + 1;
    }
    return lines;
}

int32_t JustificationToAlignment(int16_t justification)
{
    // 9 and 11 are the codes the justify commands store for right and centre. Their left code, 10,
    // and the default 0 both fall through to left.
    switch (justification) {
    case -1: case 9: return 2;
    case 1: case 11: return 1;
    default: return 0;
    }
}

int32_t GetBreakRowHeight(CQR_TextMeasurer& measurer, const CQR_Document& document, int16_t column, int16_t line)
{
    const CQR_Column* c = document.ColumnAt(column);
    // A missing column or break line has no height at all, whereas an existing but empty one still
    // gets a line and the 3 extra below.
    if (c == nullptr || line < 0 || size_t(line) >= c->breakLines.size())
        return 0;
    const CQR_BreakLine& breakLine = c->breakLines[size_t(line)];
    const int32_t lineHeight = measurer.LineHeight(breakLine.font);
    // Text takes precedence: a line with both text and operators is measured by its text alone.
    // Two lines of text at a line height of 12 give 27.
    if (!breakLine.text.empty())
        return lineHeight * int32_t(Lines(breakLine.text).size()) + 3;
    if (breakLine.operators == 0)
        return lineHeight + 3;
    // With a line height of 12, an icon height of 16 and operators 0x05, the two bands give 16 * 2
    // + 3 = 35.
    return std::max(lineHeight, measurer.IconHeight()) * CountBits(breakLine.operators) + 3;
}

// --- the cells ---

CQR_BuilderXView::CQR_BuilderXView(CQR_Document* document) : fDocument(document)
{
    // The index is row * 3 + column, and the rest of the class depends on it. The first argument
    // of the reference cells agrees with SourceColumnOf for the same index: -1, 0 and 1 for cells
    // 0, 1 and 3.
    fCells[0] = std::make_unique<CQR_XRefCell>(-1, 0, 0);
    fCells[1] = std::make_unique<CQR_XRefCell>(0, 1, 0);
    fCells[2] = std::make_unique<CQR_XTitleCell>(2, 0);
    fCells[3] = std::make_unique<CQR_XRefCell>(1, 0, 1);
    fCells[4] = std::make_unique<CQR_XBreakCell>(1, 1);
    fCells[5] = std::make_unique<CQR_XBreakCell>(2, 1);
    fCells[6] = std::make_unique<CQR_XTitleCell>(0, 2);
    fCells[7] = std::make_unique<CQR_XBreakCell>(1, 2);
    fCells[8] = std::make_unique<CQR_XBreakCell>(1, 3);
}

CQR_BuilderXView::~CQR_BuilderXView()
{
    // Last to first.
    for (int32_t cell = kCells - 1; cell >= 0; --cell)
        fCells[cell].reset();
}

CQR_BLVCell* CQR_BuilderXView::Cell(int32_t cell) const
{
    if (cell < 0 || cell >= kCells)
        return nullptr;
    // fSelected is the authority on the selection. The flag in the cell object is only a copy,
    // refreshed on each access through here, so a pointer kept across a selection change shows the
    // old state. The view keeps ownership of the object.
    fCells[cell]->selected = fSelected[cell];
    return fCells[cell].get();
}

int32_t CQR_BuilderXView::SourceColumnOf(int32_t cell)
{
    return cell == 1 ? 0 : cell == 3 ? 1 : cell == 4 ? 2 : -1;
}

bool CQR_BuilderXView::HasCrossShape() const
{
    // The methods that write text, sources or operators check this first, because they address
    // fixed columns and break lines that a document of another shape may not have.
    if (fDocument->GetReportKind() != 1 || fDocument->CountColumns() != 3)
        return false;
    for (int16_t c = 0; c < 3; ++c)
        if (fDocument->ColumnAt(c)->breakLines.size() < 3)
            return false;
    return true;
}

std::string CQR_BuilderXView::SourceText(int32_t cell) const
{
    return fDocument->GetColumnSourceText(int16_t(SourceColumnOf(cell)), /*names=*/true);
}

std::string CQR_BuilderXView::GetText(int32_t cell) const
{
    const CQR_BLVCell* c = Cell(cell);
    return c != nullptr ? c->GetText(*fDocument, cell % 3, cell / 3) : std::string();
}

bool CQR_BuilderXView::SetText(int32_t cell, const std::string& text)
{
    CQR_BLVCell* c = Cell(cell);
    return HasCrossShape() && c != nullptr && c->SetText(*fDocument, cell % 3, cell / 3, text);
}

bool CQR_BuilderXView::GetStyle(int32_t cell, CQR_FontInfo* font) const
{
    const CQR_BLVCell* c = Cell(cell);
    return c != nullptr && c->GetStyle(*fDocument, cell % 3, cell / 3, font);
}

void CQR_BuilderXView::SetStyle(int32_t cell, const CQR_FontInfo& font)
{
    if (CQR_BLVCell* c = Cell(cell))
        c->SetStyle(*fDocument, cell % 3, cell / 3, font);
}

bool CQR_BuilderXView::IsGrandTotalShown() const
{
    return fDocument->GetBreakOperators(2, 1) != 0;
}

uint8_t CQR_BuilderXView::CellOperators(int32_t cell) const
{
    // The cast below is valid only because the constructor puts a CQR_XBreakCell at exactly these
    // four indexes. Changing the cell types there means changing this list too.
    if (cell != 4 && cell != 5 && cell != 7 && cell != 8)
        return 0;
    return static_cast<const CQR_XBreakCell*>(fCells[cell].get())->Operators(*fDocument);
}

bool CQR_BuilderXView::IsEditableCell(int32_t cell) const
{
    // The two titles can be edited at any time. A source cell can be edited only when its column
    // has a source of a textual type.
    if (cell == 2 || cell == 6)
        return true;
    if (SourceColumnOf(cell) < 0)
        return false;
    const CQR_Column* c = fDocument->ColumnAt(int16_t(SourceColumnOf(cell)));
    return c != nullptr && c->source && c->source->IsTextualType();
}

// --- layout ---

void CQR_BuilderXView::MeasureCell(CQR_TextMeasurer& measurer, int32_t cell, int32_t* width, int32_t* height) const
{
    // Measuring leaves its result in the cell object, and Layout later overwrites those fields
    // with the grid's sizes, so the measured values are copied out here.
    CQR_BLVCell* c = fCells[cell].get();
    c->Measure(*fDocument, cell / 3, cell % 3, measurer);
    *width = c->width;
    *height = c->height;
}

void CQR_BuilderXView::Layout(CQR_TextMeasurer& measurer, bool force)
{
    // The change count stands in for comparing the document itself. A change that does not come
    // from the document, such as different text metrics, needs the forced form.
    if (!force && fDocument->GetChangeCount() == fLaidOutChanges)
        return;
    fLaidOutChanges = fDocument->GetChangeCount();
    int32_t widths[kCells] = {};
    int32_t heights[kCells] = {};
    for (int32_t cell = kCells - 1; cell >= 0; --cell)
        MeasureCell(measurer, cell, &widths[cell], &heights[cell]);
    fGridWidth = 0;
    fGridHeight = 0;
    for (int32_t g = 0; g < 3; ++g) {
        const CQR_Column* c = fDocument->ColumnAt(int16_t(g));
        int32_t width = 0;
        // An automatic column is as wide as the widest of its three cells but at least
        // kMinimumAutoWidth: measures of 25, 38 and 31 give 40. A fixed column uses its stored
        // width without that minimum.
        if (c == nullptr || c->autoWidth) {
            for (int32_t r = 0; r < 3; ++r)
                width = std::max(width, widths[r * 3 + g]);
            width = std::max(width, kMinimumAutoWidth);
        } else {
            width = c->width;
        }
        fWidths[g] = width;
        fGridWidth += width;
    }
    for (int32_t r = 0; r < 3; ++r) {
        int32_t height = 0;
        for (int32_t g = 0; g < 3; ++g)
            height = std::max(height, std::max(0, heights[r * 3 + g]));
        fHeights[r] = height;
        fGridHeight += height;
    }
    // Each cell takes its column's width and its row's height.
    for (int32_t cell = 0; cell < kCells; ++cell) {
        // The cell's fields are 16 bits wide, hence the cap. The grid's own widths and heights
        // keep the full value.
        fCells[cell]->width = int16_t(std::min(fWidths[cell % 3], 32000));
        fCells[cell]->height = int16_t(std::min(fHeights[cell / 3], 32000));
    }
}

int32_t CQR_BuilderXView::ColumnLeft(int32_t column) const
{
    // Passing 3 gives the grid's right edge, which HitTest relies on for the last column. With
    // widths 50, 40 and 60, column 2 starts at 90 and column 3 stands for 150.
    int32_t x = 0;
    for (int32_t g = 0; g < column && g < 3; ++g)
        x += fWidths[g];
    return x;
}

int32_t CQR_BuilderXView::RowTop(int32_t row) const
{
    int32_t y = 0;
    for (int32_t r = 0; r < row && r < 3; ++r)
        y += fHeights[r];
    return y;
}

CQR_XRect CQR_BuilderXView::GetCellRect(int32_t cell) const
{
    if (cell < 0 || cell >= kCells)
        return {};
    // Inside the grid lines at the right and bottom edges.
    return {ColumnLeft(cell % 3), RowTop(cell / 3), std::max(0, fWidths[cell % 3] - 1),
        std::max(0, fHeights[cell / 3] - 1)};
}

CQR_XHit CQR_BuilderXView::HitTest(int32_t x, int32_t y) const
{
    // The strip of kEdge past the right side still counts, so that the last column's edge can be
    // grabbed from outside it.
    if (x < 0 || x >= fGridWidth + kEdge || y < 0 || y > fGridHeight)
        return {};
    // A point exactly on a boundary belongs to the row above it. What the first two rows do not
    // claim falls to the last.
    int32_t row = 2;
    for (int32_t r = 0; r < 2; ++r)
        if (RowTop(r + 1) >= y) {
            row = r;
            break;
        }
    int32_t column = 2;
    // Each column reaches kEdge past its right side, so a point just beyond an edge still means
    // the column to the left of it. With widths 50, 40 and 60, x = 52 gives column 0 and part 4,
    // while x = 55 gives column 1 and part 1.
    for (int32_t g = 0; g < 3; ++g)
        if (ColumnLeft(g + 1) + kEdge >= x) {
            column = g;
            break;
        }
    const int32_t left = ColumnLeft(column);
    const int32_t right = ColumnLeft(column + 1);
    // Part 2 can occur only in the first column, because the points just right of any later
    // column's left side were already given to the column before it.
    const int32_t part = x <= left + kEdge ? 2 : x >= right - kEdge ? 4 : 1;
    return {row * 3 + column, part};
}

// --- selection ---

bool CQR_BuilderXView::SelectCell(int32_t cell)
{
    // The new selection is built apart from the old one so that the two can be compared before the
    // copy. A cell number outside the grid leaves it empty, which is how -1 clears the selection.
    bool next[kCells] = {};
    if (cell == 0)
        std::fill(next + 1, next + kCells, true);
    else if (cell == 7 || cell == 8)
        next[7] = next[8] = true;
    else if (cell > 0 && cell < kCells)
        next[cell] = true;
    const bool same = std::equal(next, next + kCells, fSelected);
    std::copy(next, next + kCells, fSelected);
    return same;
}

void CQR_BuilderXView::SelectRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Every flag is overwritten, so nothing of the previous selection remains. Columns and rows
    // count from 1 here, which is why bounds of -1 match no cell.
    for (int32_t cell = 0; cell < kCells; ++cell) {
        const int32_t column = cell % 3 + 1;
        const int32_t row = cell / 3 + 1;
        fSelected[cell] = column >= left && column <= right && row >= top && row <= bottom;
    }
}

bool CQR_BuilderXView::HasNoSelection() const
{
    return std::none_of(fSelected, fSelected + kCells, [](bool on) { return on; });
}

int32_t CQR_BuilderXView::FirstSelectedColumn() const
{
    // This and the three methods below give the selection's bounding rectangle, which may take in
    // cells that are not selected. After a click on the corner, cells 3 and 1 put the first column
    // and row at 0, so the corner lies inside.
    for (int32_t g = 0; g < 3; ++g)
        for (int32_t r = 0; r < 3; ++r)
            if (fSelected[r * 3 + g])
                return g;
    return -1;
}

int32_t CQR_BuilderXView::LastSelectedColumn() const
{
    for (int32_t g = 2; g >= 0; --g)
        for (int32_t r = 0; r < 3; ++r)
            if (fSelected[r * 3 + g])
                return g;
    return -1;
}

int32_t CQR_BuilderXView::FirstSelectedRow() const
{
    // Cells are numbered row by row, so the first selected one also lies in the first selected
    // row.
    for (int32_t cell = 0; cell < kCells; ++cell)
        if (fSelected[cell])
            return cell / 3;
    return -1;
}

int32_t CQR_BuilderXView::LastSelectedRow() const
{
    for (int32_t cell = kCells - 1; cell >= 0; --cell)
        if (fSelected[cell])
            return cell / 3;
    return -1;
}

// --- the selection's styles, operators, widths and borders ---

bool CQR_BuilderXView::GetSelectionStyle(CQR_FontInfo* font) const
{
    // Tells the first style, which is copied whole, from later ones, which are merged. When no
    // selected cell has a style, the caller's font is left untouched.
    bool any = false;
    for (int32_t cell = kCells - 1; cell >= 0; --cell) {
        CQR_FontInfo style;
        if (!fSelected[cell] || !GetStyle(cell, &style))
            continue;
        if (!any)
            *font = style;
        else
            MergeCommon(font, style);
        any = true;
    }
    return any;
}

bool CQR_BuilderXView::ApplyStyle(const std::string& fontName, int16_t size, int16_t setStyle, int16_t clearStyle,
    int16_t justification, int64_t textColour, int64_t background, int64_t alternate)
{
    bool changed = false;
    for (int32_t cell = kCells - 1; cell >= 0; --cell) {
        CQR_FontInfo font;
        if (!fSelected[cell] || !GetStyle(cell, &font))
            continue;
        CQR_FontInfo next = font;
        // Clearing comes before setting, so a bit present in both masks ends up set.
        next.style = int16_t((next.style & ~clearStyle) | setStyle);
        if (!fontName.empty())
            next.name = fontName.substr(0, 63);
        if (size > 0)
            next.size = size;
        // Negative justifications are real values, -1 among them, so DoCommand passes -1000 to
        // leave this field alone.
        if (justification >= -999)
            next.justification = justification;
        if (textColour >= 0 && textColour < 0x1000000)
            next.textColour = uint32_t(textColour);
        if (background != -2)
            next.background = uint32_t(background);
        // For the alternate colour -1 is a value to store and -2 means no change. Anything lower
        // is stored as -1.
        if (alternate != -2)
            next.alternate = alternate < -1 ? -1 : int32_t(alternate);
        // Only a real difference is written, so applying a style the cells already have leaves the
        // document alone and returns false.
        if (!(next == font)) {
            SetStyle(cell, next);
            changed = true;
        }
    }
    return changed;
}

bool CQR_BuilderXView::GetSelectionOperators(uint8_t* bits) const
{
    bool any = false;
    *bits = 0;
    // Cell 8 is left out because it has no operators of its own: it repeats those of cell 7 or
    // shows none, and showing none would wipe out the common bits.
    for (const int32_t cell : {4, 5, 7})
        if (fSelected[cell]) {
            *bits = any ? uint8_t(*bits & CellOperators(cell)) : CellOperators(cell);
            any = true;
        }
    return any;
}

void CQR_BuilderXView::SetSelectionOperators(uint8_t set, uint8_t cleared)
{
    if (!HasCrossShape())
        return;
    for (const int32_t cell : {4, 5, 7}) {
        if (!fSelected[cell])
            continue;
        const int16_t column = cell == 5 ? 2 : 1;
        const int16_t line = cell == 7 ? 2 : 1;
        const uint8_t old = fDocument->GetBreakOperators(column, line);
        // Bits named in neither mask keep their state in each cell, so switching one operator on a
        // mixed selection does not level the others. Old bits 0x05 with 0x02 set and 0x01 cleared
        // give 0x06.
        fDocument->SetBreakOperators(column, line, uint8_t(set | (old & ~cleared)));
    }
}

void CQR_BuilderXView::SetSelectionAutoWidth(bool on)
{
    for (int32_t cell = 0; cell <= 6; ++cell) {
        if (!fSelected[cell])
            continue;
        const int16_t column = int16_t(cell % 3);
        const CQR_Column* c = fDocument->ColumnAt(column);
        if (c == nullptr)
            continue;
        // A width of -1 makes the column automatic. Switching off freezes the width from the last
        // layout, and only for a column that is still automatic, so an existing fixed width is not
        // replaced.
        if (on)
            fDocument->SetColumnWidth(column, -1);
        else if (c->autoWidth)
            fDocument->SetColumnWidth(column, int16_t(std::max(1, fWidths[column])));
    }
}

void CQR_BuilderXView::SetColumnWidth(int32_t column, int32_t width)
{
    if (column < 0 || column >= 3 || fDocument->ColumnAt(int16_t(column)) == nullptr)
        return;
    const int32_t w = std::clamp(width, 10, 32000);
    // The grid is adjusted at once, so hit tests follow a dragged edge before the next layout.
    // Widening a column from 50 to 80 takes a grid of 150 to 180. The difference must be taken
    // before the old width is overwritten.
    fGridWidth += w - fWidths[column];
    fWidths[column] = w;
    fDocument->SetColumnWidth(int16_t(column), int16_t(w));
}

bool CQR_BuilderXView::GetSelectionFlags(bool* verticalInner, bool* horizontalInner) const
{
    *verticalInner = !HasNoSelection() && LastSelectedColumn() != 0 && FirstSelectedColumn() != 2;
    *horizontalInner = !HasNoSelection() && LastSelectedRow() != 0 && FirstSelectedRow() != 2;
    return *horizontalInner;
}

bool CQR_BuilderXView::GetSelectionBorders(CQR_BorderSet* borders) const
{
    if (HasNoSelection())
        return false;
    bool any = false;
    // Works on the whole bounding rectangle, including cells inside it that are not selected.
    // SetSelectionBorders covers the same area, so what was read is what gets written.
    for (int32_t r = FirstSelectedRow(); r <= LastSelectedRow(); ++r)
        for (int32_t g = FirstSelectedColumn(); g <= LastSelectedColumn(); ++g) {
            // Break line r of column g is the document's row r + 1.
            CQR_BorderSet cell;
            if (!fDocument->GetCellBorders(int16_t(g), int16_t(r + 1), &cell))
                continue;
            if (!any)
                *borders = cell;
            else
                BorderSetMerge(borders, cell);
            any = true;
        }
    return any;
}

void CQR_BuilderXView::SetSelectionBorders(const CQR_BorderSet& borders)
{
    if (HasNoSelection())
        return;
    for (int32_t r = FirstSelectedRow(); r <= LastSelectedRow(); ++r)
        for (int32_t g = FirstSelectedColumn(); g <= LastSelectedColumn(); ++g) {
            CQR_BorderSet cell;
            if (!fDocument->GetCellBorders(int16_t(g), int16_t(r + 1), &cell))
                continue;
            bool changed = false;
            // Each cell starts from its own borders and takes over only the entries that are not
            // mixed, so a side on which the cells differed stays as it was in each of them.
            for (int32_t e = 0; e < 6; ++e)
                if (borders.entries[e].line != kLineMixed && !(cell.entries[e] == borders.entries[e])) {
                    cell.entries[e] = borders.entries[e];
                    changed = true;
                }
            if (changed)
                fDocument->SetCellBorders(int16_t(g), int16_t(r + 1), cell);
        }
}

// --- dragging fields ---

bool CQR_BuilderXView::AcceptsDrag(int32_t x, int32_t y)
{
    const CQR_XHit hit = HitTest(x, y);
    const bool accepted = hit.part != 0 && SourceColumnOf(hit.cell) >= 0;
    // The complement of a cell number is never 0, which leaves 0 free to mean no target: cell 4 is
    // kept as -5.
    fDropTarget = accepted ? ~hit.cell : 0;
    return accepted;
}

int32_t CQR_BuilderXView::GetDropColumn()
{
    const int32_t cell = fDropTarget != 0 ? ~fDropTarget : -1;
    // The target is used up by this call, so asking a second time without another accepted drag
    // gives 0.
    fDropTarget = 0;
    return cell == 1 ? -1 : cell == 3 ? -2 : cell == 4 ? -3 : 0;
}

bool CQR_BuilderXView::DropSource(int32_t dropColumn, CQR_Data_Ref* source)
{
    if (source == nullptr)
        return false;
    // The source belongs to this method from the call on, so it is deleted when refused. The
    // caller must not use it afterwards, whatever the result.
    if (dropColumn > -1 || dropColumn < -3 || !HasCrossShape()) {
        delete source;
        return false;
    }
    // Turns -1, -2 and -3 into document columns 0, 1 and 2.
    fDocument->SetColumnSource(int16_t(-dropColumn - 1), source);
    return true;
}

// --- in-place editing ---

bool CQR_BuilderXView::BeginCellEdit(int32_t cell)
{
    if (!IsEditableCell(cell))
        return false;
    (void)SelectCell(cell);   // the edited cell alone
    // The editable cells exclude the corner and the 7 and 8 pair, so the selection made above is
    // exactly one cell.
    fEditing = true;
    fEditCell = cell;
    fEditText = GetText(cell);
    return true;
}

void CQR_BuilderXView::CommitCellEdit()
{
    if (!fEditing)
        return;
    // Cleared before the text is written, so a nested call returns at once. Calling this with no
    // edit open does nothing, which lets the dialog commands call it unconditionally.
    fEditing = false;
    // The text goes to the first selected cell and not to fEditCell, so an edit has to be
    // committed or cancelled before the selection moves.
    for (int32_t cell = 0; cell <= 6; ++cell)
        if (fSelected[cell]) {
            if (cell >= 1 && cell != 5)
                (void)SetText(cell, fEditText);   // the corner takes nothing
            return;
        }
}

// --- commands ---

bool CQR_BuilderXView::IsCommandEnabled(int32_t command) const
{
    const bool something = !HasNoSelection();
    switch (command) {
    case kCmdSum: case kCmdAverage: case kCmdMinimum: case kCmdMaximum: case kCmdCount:
    case kCmdStandardDeviation:
        return fSelected[4] || fSelected[5] || fSelected[7];
    case kCmdBold: case kCmdItalic: case kCmdUnderline: case kCmdPlain: case kCmdJustifyLeft:
    case kCmdJustifyCentre: case kCmdJustifyRight: case kCmdJustifyDefault: case kCmdFontName:
    case kCmdFontSizeBox: case kCmdTextColour: case kCmdBackColour: case kCmdAlternateColour:
    case kCmdCellBorders: case kCmdAutoWidth:
        return something;
    case kCmdEditSource: {
        // The last selected cell decides: with 1 and 3 selected the command is enabled, but after
        // a click on the corner the last is 8, which has no source.
        int32_t last = -1;
        for (int32_t cell = 0; cell < kCells; ++cell)
            if (fSelected[cell])
                last = cell;
        return SourceColumnOf(last) >= 0;
    }
    case kCmdBreakSpacing: case kCmdRemoveColumns: case kCmdHideColumns: case kCmdShowRepeated:
    case kCmdMoveColumnLeft: case kCmdMoveColumnRight: case kCmdInsertFormula:
        return false;
    case kCmdAutoFormat:
        return true;
    default:
        return true;
    }
}

void CQR_BuilderXView::EditBorders()
{
    // An open edit is written first, so its text is in the document before the dialog appears. The
    // flag is reset next, so returning early reports no accepted dialog.
    CommitCellEdit();
    fDialogAccepted = false;
    CQR_BorderSet borders;
    bool vertical = false;
    bool horizontal = false;
    (void)GetSelectionFlags(&vertical, &horizontal);   // both flags are read
    if (!GetSelectionBorders(&borders))
        return;
    CQRCellBorderDialog dialog(borders, vertical, horizontal);
    fDialogAccepted = dialog.DoModal();
    if (fDialogAccepted)
        SetSelectionBorders(dialog.Result());
}

void CQR_BuilderXView::EditColumnSource()
{
    CommitCellEdit();
    fDialogAccepted = false;
    // With several source cells selected the first in this order is edited.
    const int32_t cell = fSelected[1] ? 1 : fSelected[3] ? 3 : fSelected[4] ? 4 : -1;
    if (cell < 0 || !HasCrossShape())
        return;
    const int16_t column = int16_t(SourceColumnOf(cell));
    // A null result leaves the column's source as it is, while fDialogAccepted is set by the
    // editor either way it reports. A returned source is handed over to the document.
    if (CQR_Data_Ref* source = EditSourceInFormulaEditor(fDocument, column, &fDialogAccepted))
        fDocument->SetColumnSource(column, source);
}

bool CQR_BuilderXView::DoCommand(int32_t command, int64_t value, const std::string& text)
{
    const bool on = value != 0;
    switch (command) {
    case kCmdBold:
    case kCmdItalic:
    case kCmdUnderline: {
        // The bit comes from the distance to kCmdBold, so these command numbers must follow the
        // order of the style bits.
        const int16_t bit = int16_t(1 << (command - kCmdBold));
        (void)ApplyStyle({}, 0, on ? bit : 0, on ? 0 : bit, -1000, -1, -2, -2);   // nothing selected: no change
        return true;
    }
    case kCmdPlain:
        (void)ApplyStyle({}, 0, 0, int16_t(0x7F), -1000, -1, -2, -2);   // as above
        return true;
    case kCmdJustifyLeft:
    case kCmdJustifyCentre:
    case kCmdJustifyRight:
    case kCmdJustifyDefault: {
        // Indexed by the distance from kCmdJustifyLeft, so the left, centre and right commands
        // must have consecutive numbers. The default is handled apart and stores 0.
        static const int16_t kJustification[] = {10, 11, 9};
        const int16_t justification = command == kCmdJustifyDefault ? 0 : kJustification[command - kCmdJustifyLeft];
        (void)ApplyStyle({}, 0, 0, 0, justification, -1, -2, -2);   // as above
        return true;
    }
    case kCmdSum:
    case kCmdAverage:
    case kCmdMinimum:
    case kCmdMaximum:
    case kCmdCount:
    case kCmdStandardDeviation: {
        const uint8_t bit = OperatorBit(command);
        SetSelectionOperators(on ? bit : 0, on ? 0 : bit);
        return true;
    }
    case kCmdFontName:
        (void)ApplyStyle(text, 0, 0, 0, -1000, -1, -2, -2);   // as above
        return true;
    case kCmdFontSizeBox:
        // The number typed: 1 to 99 a size, 100 or more 99, 0 nothing;
        // a negative one is no size command.
        if (value < 0)
            return false;
        // A typed 12 becomes kCmdFontSizeFirst + 12 and comes back through the default branch,
        // which subtracts the base again. A typed 0 is accepted there without changing a size.
        return DoCommand(value >= 100 ? kCmdFontSizeLast : int32_t(kCmdFontSizeFirst + value));
    case kCmdTextColour:
        (void)ApplyStyle({}, 0, 0, 0, -1000, value, -2, -2);   // as above
        return true;
    case kCmdBackColour:
        (void)ApplyStyle({}, 0, 0, 0, -1000, -1, value, -2);   // as above
        return true;
    case kCmdAlternateColour:
        (void)ApplyStyle({}, 0, 0, 0, -1000, -1, -2, value);   // as above
        return true;
    case kCmdAutoWidth:
        SetSelectionAutoWidth(on);
        return true;
    case kCmdFixedWidth:
        SetSelectionAutoWidth(on);
        return true;
    case kCmdColumnFormat:
        // Cell 1 sets the first column's format and cell 3 the second's; any other selected cell
        // sets the third's. A click on the corner therefore sets all three.
        for (int32_t cell = 0; cell < kCells; ++cell)
            if (fSelected[cell])
                fDocument->SetColumnFormat(int16_t(cell == 1 ? 0 : cell == 3 ? 1 : 2), text);
        return true;
    case kCmdCellBorders:
        EditBorders();
        return true;
    case kCmdEditSource:
        EditColumnSource();
        return true;
    case kCmdAutoFormat:
        CommitCellEdit();
        fDialogAccepted = RunAutoFormatDialog(fAreaReference);
        return true;
    case kCmdCommitEdit:
        CommitCellEdit();
        return true;
    // Reported as handled although nothing happens, so the caller does not go on to try them as
    // common builder commands.
    case kCmdInsertFormula: case kCmdRemoveColumns: case kCmdHideColumns: case kCmdShowRepeated:
    case kCmdHideRows: case kCmdAppendFormula: case kCmdMoveColumnLeft: case kCmdMoveColumnRight:
        return true;   // no columns to insert, remove, hide or move in a cross table
    default:
        if (command >= kCmdFontSizeFirst && command <= kCmdFontSizeLast) {
            if (command > kCmdFontSizeFirst)
                (void)ApplyStyle({}, int16_t(command - kCmdFontSizeFirst), 0, 0, -1000, -1, -2, -2);   // as above
            return true;
        }
        return false;
    }
}
