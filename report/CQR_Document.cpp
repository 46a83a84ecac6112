/*
 * Holds a quick report as it is edited: its columns with their sources and break lines, the sort
 * order, the header and footer, and the output. Sort entries are column numbers from 1 that carry
 * a sign, so inserting or removing a column renumbers them. Break lines run the other way: in a
 * report of kind 0, level 0 belongs to the last sort entry, and one extra line at the end belongs
 * to no entry. Edits are counted and passed on to the owner by Changed.
 */
#include "report/CQR_Document.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/CQR_Printer_Output.h"

#include "language/runtime/CodeStructureHooks.h"
#include "db/engine/VEngine.h"

#include "framework/core/VValue.h"

#include <algorithm>
#include <cstdlib>

CQR_Column::CQR_Column() = default;
CQR_Column::~CQR_Column() = default;

void CQR_Column::DeleteValues()
{
    currentValue.reset();
    previousValue.reset();
}

CQR_Document::CQR_Document(CQR_DocumentOwner* owner, int16_t table)
    : fOwner(owner), fOutput(new CQR_Printer_Output(this, /*noPrintDialog=*/false)), fTableNumber(table)
{
    RefreshRecordCount();
    // The owner is already called from here, through SetReportKind and Changed, before the
    // constructor has returned; its ShowReportKind and DocumentChanged must not count on holding
    // the new document's pointer.
    Reset();
}

CQR_Document::~CQR_Document() = default;

void CQR_Document::RefreshRecordCount()
{
    fRecordCount = gEngine != nullptr && fTableNumber >= 1 ? gEngine->RecordsInSelection(fTableNumber) : 0;
}

void CQR_Document::Changed(bool structural)
{
    // A structural change raises both counters, so whoever watches fChanges alone misses nothing.
    // The owner is told last, when the counters and the flag are already set.
    ++fChanges;
    if (structural)
        ++fStructureChanges;
    fModified = true;
    if (fOwner != nullptr)
        fOwner->DocumentChanged();
}

void CQR_Document::Reset()
{
    fBusy = true;
    fColumns.clear();
    fSortOrder.clear();
    fWithFrame = true;
    fRunning = false;
    std::fill(std::begin(fMargins), std::end(fMargins), int16_t(0));
    for (CQR_HeaderFooter* part : {&fHeader, &fFooter}) {
        part->height = 25;
        for (std::string& text : part->texts)
            text.clear();
    }
    fBreakLevelCount = 1;
    const int32_t kind = fReportKind;
    // With -1 in place SetReportKind sees a change and sets the report up again although the kind
    // stays the same: kind 1 gets back its three columns with three break lines each.
    fReportKind = -1;
    SetReportKind(kind);
    fBusy = false;
    Changed();
    Changed(/*structural=*/true);
    // Cleared after the Changed calls, which set it: a document just reset counts as unmodified.
    fModified = false;
    fHeader.picture.clear();
    fFooter.picture.clear();
}

void CQR_Document::SetReportKind(int32_t kind)
{
    if (kind != fReportKind) {
        // Taken from the last down, so no remaining column shifts. Each removal also drops the
        // column's entry from the sort order, which would otherwise name columns that are gone.
        while (!fColumns.empty())
            RemoveColumn(int16_t(fColumns.size() - 1));
        if (kind == 1) {
            fBreakLevelCount = 3;
            for (int i = 0; i < 3; ++i) {
                CQR_Column* column = AppendColumn();
                column->breakLines.resize(3);
            }
        } else {
            fBreakLevelCount = 1;
        }
        fReportKind = kind;
    }
    if (fOwner != nullptr)
        fOwner->ShowReportKind(fReportKind);
}

void CQR_Document::SetTableNumber(int16_t table)
{
    if (table < 1 || table > StructureTableCount())
        return;
    fTableNumber = table;
    RefreshRecordCount();
    Changed();
}

void CQR_Document::SetOutput(CQR_Output* output)
{
    // Setting the held output again must do nothing: resetting the pointer to its own object would
    // delete the object and keep its address.
    if (output == fOutput.get())
        return;
    fOutput.reset(output);
    Changed();
}

// --- columns ---

CQR_Column* CQR_Document::ColumnAt(int16_t index) const
{
    if (index < 0 || size_t(index) >= fColumns.size())
        return nullptr;
    return fColumns[size_t(index)].get();
}

CQR_Column* CQR_Document::AppendColumn()
{
    fColumns.push_back(std::make_unique<CQR_Column>());
    return fColumns.back().get();
}

void CQR_Document::NewBreakLinesFromNeighbour(CQR_Column& column, int16_t index) const
{
    // This runs before the insert, so column 0 is still the old first one. A column inserted at 3
    // copies from 2, one inserted at 0 copies from the column it pushes right.
    const CQR_Column* neighbour = ColumnAt(index > 0 ? int16_t(index - 1) : int16_t(0));
    if (neighbour == nullptr) {
        column.breakLines.resize(1);
        return;
    }
    column.titleFont = neighbour->titleFont;
    column.dataFont = neighbour->dataFont;
    column.titleRowHeight = neighbour->titleRowHeight;
    column.format = neighbour->format;
    column.hidden = neighbour->hidden;
    column.hideTitleRow = neighbour->hideTitleRow;
    column.hideDetailRows = neighbour->hideDetailRows;
    // The count must match the neighbour's, because a level means the same row in all columns.
    // Only font, hidden state and spacing are copied; texts, operators and borders stay at their
    // defaults.
    column.breakLines.resize(neighbour->breakLines.size());
    for (size_t i = 0; i < neighbour->breakLines.size(); ++i) {
        column.breakLines[i].font = neighbour->breakLines[i].font;
        column.breakLines[i].hidden = neighbour->breakLines[i].hidden;
        column.breakLines[i].spacing = neighbour->breakLines[i].spacing;
    }
}

bool CQR_Document::InsertColumn(int16_t index, CQR_Data_Ref* source)
{
    if (source == nullptr)
        return false;
    index = std::clamp<int16_t>(index, 0, CountColumns());
    auto column = std::make_unique<CQR_Column>();
    NewBreakLinesFromNeighbour(*column, index);
    column->title = source->GetDefaultTitle();
    column->source.reset(source);
    column->autoWidth = true;
    fColumns.insert(fColumns.begin() + index, std::move(column));
    // Entries count from 1 and index from 0, so the columns that move right are those with a
    // number above index. Inserting at 1 turns 2 into 3 and -2 into -3 and leaves 1 alone.
    for (int16_t& entry : fSortOrder)
        if (std::abs(entry) > index)
            entry = int16_t(entry > 0 ? entry + 1 : entry - 1);
    Changed(/*structural=*/true);
    return true;
}

void CQR_Document::RemoveColumn(int16_t index)
{
    if (ColumnAt(index) == nullptr)
        return;
    fColumns.erase(fColumns.begin() + index);
    const int16_t number = int16_t(index + 1);
    const size_t countBefore = fSortOrder.size();
    std::vector<int16_t> kept;
    for (size_t p = 0; p < countBefore; ++p) {
        const int16_t entry = fSortOrder[p];
        if (std::abs(entry) == number) {
            const size_t level = countBefore - p - 1;
            for (auto& column : fColumns)
                if (level < column->breakLines.size())
                    column->breakLines.erase(column->breakLines.begin() + long(level));
            --fBreakLevelCount;
        } else {
            kept.push_back(std::abs(entry) > number ? int16_t(entry > 0 ? entry - 1 : entry + 1) : entry);
        }
    }
    fSortOrder = kept;
    Changed(/*structural=*/true);
}

void CQR_Document::MoveColumn(int16_t index, bool right)
{
    if (right ? (index < 0 || index >= CountColumns() - 1) : (index <= 0 || index >= CountColumns()))
        return;
    std::swap(fColumns[size_t(index)], fColumns[size_t(right ? index + 1 : index - 1)]);
    Changed(/*structural=*/true);
}

void CQR_Document::SetColumnSource(int16_t index, CQR_Data_Ref* source)
{
    CQR_Column* column = ColumnAt(index);
    // The source is owned from the call on, so one meant for a missing column is freed. A null
    // source leaves the column's present one in place.
    if (column == nullptr || source == nullptr) {
        delete source;
        return;
    }
    column->source.reset(source);
    column->DeleteValues();
    Changed();
}

void CQR_Document::SetColumnSourceFromText(int16_t index, const std::string& text)
{
    const CQR_Column* column = ColumnAt(index);
    if (column == nullptr)
        return;
    int16_t highest = fHighestFormulaNumber;
    // A column that already has a formula passes its number on, so the new text keeps the
    // variable's name; other sources answer 0, and MakeReference takes the next number.
    const int16_t number = column->source ? column->source->GetFormulaNumber() : int16_t(0);
    // A text that makes no source gives null, which SetColumnSource ignores; highest is then
    // unchanged as well.
    SetColumnSource(index, MakeReference(text, fTableNumber, number, &highest));
    fHighestFormulaNumber = highest;
}

CQR_Data_Ref* CQR_Document::GetColumnSource(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr ? column->source.get() : nullptr;
}

std::string CQR_Document::GetColumnSourceText(int16_t index, bool names) const
{
    const CQR_Data_Ref* source = GetColumnSource(index);
    return source != nullptr ? source->GetText(fTableNumber, names) : std::string();
}

std::string CQR_Document::GetColumnTitle(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr ? column->title : std::string();
}

std::string CQR_Document::GetColumnFormat(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr ? column->format : std::string();
}

bool CQR_Document::GetColumnAutoWidth(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr && column->autoWidth;
}

bool CQR_Document::GetColumnHidden(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr && column->hidden;
}

bool CQR_Document::GetColumnShowRepeated(int16_t index) const
{
    const CQR_Column* column = ColumnAt(index);
    return column != nullptr && column->showRepeatedValues;
}

// Row -1 is the title, -2 the data, -3 the last break line, and rows from 1 are the break lines in
// order, so row 1 is breakLines[0]. With three lines both 3 and -3 give the last. Row 0 and other
// codes give null.
CQR_BorderSet* CQR_Document::CellBordersAt(int16_t index, int16_t row) const
{
    CQR_Column* column = ColumnAt(index);
    if (column == nullptr)
        return nullptr;
    if (row == -1)
        return &column->titleBorders;
    if (row == -2)
        return &column->dataBorders;
    if (row == -3)
        return column->breakLines.empty() ? nullptr : &column->breakLines.back().borders;
    if (row >= 1 && size_t(row) <= column->breakLines.size())
        return &column->breakLines[size_t(row - 1)].borders;
    return nullptr;
}

bool CQR_Document::GetCellBorders(int16_t index, int16_t row, CQR_BorderSet* borders) const
{
    const CQR_BorderSet* cell = CellBordersAt(index, row);
    if (cell == nullptr)
        return false;
    *borders = *cell;
    return true;
}

void CQR_Document::SetCellBorders(int16_t index, int16_t row, const CQR_BorderSet& borders)
{
    CQR_BorderSet* cell = CellBordersAt(index, row);
    if (cell == nullptr)
        return;
    *cell = borders;
    Changed();
}

void CQR_Document::SetHeaderFooterHeight(bool header, int16_t points)
{
    HeaderFooter(header).height = points;
    Changed();
}

void CQR_Document::SetHeaderFooterText(bool header, int16_t position, const std::string& text)
{
    if (position < 0 || position > 2)
        return;
    HeaderFooter(header).texts[position] = text;
    Changed();
}

const std::vector<uint8_t>& CQR_Document::GetHeaderFooterPicture(bool header, int32_t* mode) const
{
    const CQR_HeaderFooter& band = HeaderFooter(header);
    if (mode != nullptr)
        *mode = band.pictureMode;
    return band.picture;
}

void CQR_Document::SetHeaderFooterPicture(bool header, int32_t mode, const std::vector<uint8_t>& picture)
{
    CQR_HeaderFooter& band = HeaderFooter(header);
    band.pictureMode = mode;
    band.picture = picture;
    Changed();
}

std::string CQR_Document::GetHeaderFooterText(bool header, int16_t position) const
{
    return position >= 0 && position <= 2 ? HeaderFooter(header).texts[position] : std::string();
}

int16_t CQR_Document::GetColumnValueType(int16_t index) const
{
    CQR_Column* column = ColumnAt(index);
    return column != nullptr && column->source ? column->source->GetValueType() : kRefTypeUnknown;
}

void CQR_Document::SetColumnTitle(int16_t index, const std::string& title)
{
    if (CQR_Column* column = ColumnAt(index)) {
        column->title = title;
        column->DeleteValues();
        Changed();
    }
}

void CQR_Document::SetColumnFormat(int16_t index, const std::string& format)
{
    CQR_Column* column = ColumnAt(index);
    if (column == nullptr)
        return;
    // The type decides what is accepted: for the coded types even an empty format is refused, as
    // its size is not 1. Asking may evaluate a formula whose type is not learned yet.
    const int16_t type = GetColumnValueType(index);
    const bool coded = type == 3 || type == 10 || type == 19 || type == 4 || type == 17 || type == 11;
    // Pictures, dates and times take only the one-character number of a
    // built-in format.
    if (coded && (format.size() != 1 || uint8_t(format[0]) < 1))
        return;
    column->format = format;
    column->DeleteValues();
    Changed();
}

void CQR_Document::SetColumnWidth(int16_t index, int16_t width)
{
    if (CQR_Column* column = ColumnAt(index)) {
        // A width below 1 means automatic. The number is stored as given all the same, so it is a
        // real width only while autoWidth is off.
        column->autoWidth = width < 1;
        column->fixedWidth = width;
        column->width = width;
        Changed();
    }
}

void CQR_Document::SetColumnHidden(int16_t index, bool hidden)
{
    if (CQR_Column* column = ColumnAt(index)) {
        column->hidden = hidden;
        Changed();
    }
}

void CQR_Document::SetColumnShowRepeated(int16_t index, bool show)
{
    if (CQR_Column* column = ColumnAt(index)) {
        column->showRepeatedValues = show;
        Changed();
    }
}

// --- sort order and break lines ---

void CQR_Document::SetSortOrder(const std::vector<int16_t>& order)
{
    if (fReportKind == 0 && !fColumns.empty()) {
        for (auto& column : fColumns) {
            column->savedBreakLines = std::move(column->breakLines);
            column->breakLines.clear();
        }
        std::vector<int16_t> remaining = fSortOrder;
        const size_t newCount = order.size();
        std::vector<std::vector<CQR_BreakLine>> lines(fColumns.size(), std::vector<CQR_BreakLine>(newCount));
        // Each new entry looks for its column in the old order, whatever the sign, and takes that
        // column's break line along to its new level; an entry new to the order gets a default
        // line.
        for (size_t q = newCount; q-- > 0;) {
            const int16_t wanted = int16_t(std::abs(order[q]));
            size_t e = 0;
            while (e < remaining.size() && std::abs(remaining[e]) != wanted)
                ++e;
            const size_t level = newCount - q - 1;
            if (e < remaining.size()) {
                const size_t savedIndex = remaining.size() - e - 1;
                for (size_t c = 0; c < fColumns.size(); ++c) {
                    auto& saved = fColumns[c]->savedBreakLines;
                    if (savedIndex < saved.size()) {
                        lines[c][level] = std::move(saved[savedIndex]);
                        saved.erase(saved.begin() + long(savedIndex));
                    }
                }
                remaining.erase(remaining.begin() + long(e));
            }
        }
        for (size_t c = 0; c < fColumns.size(); ++c) {
            auto& saved = fColumns[c]->savedBreakLines;
            CQR_BreakLine grand;
            // What is left in saved is the lines of dropped entries and then the last line, which
            // therefore sits at remaining.size(): index 1 in the example above. A column with
            // fewer lines gets a default one.
            if (remaining.size() < saved.size())
                grand = std::move(saved[remaining.size()]);
            lines[c].push_back(std::move(grand));
            fColumns[c]->breakLines = std::move(lines[c]);
            saved.clear();
        }
        fBreakLevelCount = int16_t(newCount + 1);
    }
    if (fReportKind == 1) {
        fSortOrder.clear();
        // Here the order may name only columns 1 and 2, with either sign; other entries are
        // dropped, and the break lines and their count stay as they are.
        for (int16_t entry : order)
            if (std::abs(entry) == 1 || std::abs(entry) == 2)
                fSortOrder.push_back(entry);
    } else {
        fSortOrder = order;
    }
    Changed(/*structural=*/true);
}

int16_t CQR_Document::LevelToSortIndex(int16_t level) const
{
    // Levels and sort entries run in opposite directions. With two entries, levels 0 and 1 give
    // indexes 1 and 0; level 2, the last line, gives -1, and level -1 gives 2, one past the end.
    const int16_t count = GetSortCount();
    if (level == -1)
        return count;
    if (level == count)
        return -1;
    return int16_t(count - level - 1);
}

// Levels count from 0 here, unlike the rows of CellBordersAt and GetRowHidden, which count from 1.
uint8_t CQR_Document::GetBreakOperators(int16_t index, int16_t level) const
{
    const CQR_Column* column = ColumnAt(index);
    if (column == nullptr || level < 0 || size_t(level) >= column->breakLines.size())
        return 0;
    return column->breakLines[size_t(level)].operators;
}

void CQR_Document::SetBreakOperators(int16_t index, int16_t level, uint8_t bits)
{
    CQR_Column* column = ColumnAt(index);
    if (column == nullptr || level < 0 || level >= fBreakLevelCount || size_t(level) >= column->breakLines.size())
        return;
    column->breakLines[size_t(level)].operators = bits;
    Changed();
}

std::string CQR_Document::GetBreakText(int16_t index, int16_t level) const
{
    const CQR_Column* column = ColumnAt(index);
    if (column == nullptr || level < 0 || size_t(level) >= column->breakLines.size())
        return {};
    return column->breakLines[size_t(level)].text;
}

void CQR_Document::SetBreakText(int16_t index, int16_t level, const std::string& text)
{
    CQR_Column* column = ColumnAt(index);
    if (column == nullptr || level < 0 || size_t(level) >= column->breakLines.size())
        return;
    column->breakLines[size_t(level)].text = text;
    Changed();
}

int16_t CQR_Document::GetBreakSpacing(int16_t level) const
{
    // Column 0 speaks for the whole row, since SetBreakSpacing writes the spacing to each column.
    const CQR_Column* column = ColumnAt(0);
    if (column == nullptr || level < 0 || size_t(level) >= column->breakLines.size())
        return 0;
    return column->breakLines[size_t(level)].spacing;
}

void CQR_Document::SetBreakSpacing(int16_t level, int16_t spacing)
{
    // Changed is called once at most, and only when some column had another spacing.
    bool changed = false;
    for (const auto& column : fColumns)
        if (level >= 0 && size_t(level) < column->breakLines.size()
            && column->breakLines[size_t(level)].spacing != spacing) {
            column->breakLines[size_t(level)].spacing = spacing;
            changed = true;
        }
    if (changed)
        Changed();
}

bool CQR_Document::GetRowHidden(int16_t level) const
{
    const CQR_Column* column = ColumnAt(0);
    if (column == nullptr)
        return false;
    if (level == -1)
        return column->hideTitleRow;
    if (level == -2)
        return column->hideDetailRows;
    if (level == -3)
        return !column->breakLines.empty() && column->breakLines.back().hidden;
    if (level >= 1 && level < fBreakLevelCount && size_t(level - 1) < column->breakLines.size())
        return column->breakLines[size_t(level - 1)].hidden;
    return false;
}

void CQR_Document::SetRowHidden(int16_t level, bool hidden)
{
    if (level != -1 && level != -2 && level != -3 && !(level >= 1 && level < fBreakLevelCount))
        return;
    // The state is written to each column, so that GetRowHidden can ask column 0 alone and a new
    // column can copy it from its neighbour.
    for (auto& column : fColumns) {
        if (level == -1)
            column->hideTitleRow = hidden;
        else if (level == -2)
            column->hideDetailRows = hidden;
        else if (level == -3 && !column->breakLines.empty())
            column->breakLines.back().hidden = hidden;
        else if (level >= 1 && size_t(level - 1) < column->breakLines.size())
            column->breakLines[size_t(level - 1)].hidden = hidden;
    }
    Changed();
}

void CQR_Document::SetWithFrame(bool on)
{
    fWithFrame = on;
    Changed();
}

void CQR_Document::SetUnits(int16_t units)
{
    if (units >= 0 && units <= 2)
        fUnits = units;
}
