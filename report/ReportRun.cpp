// The run of a list report over the current selection of the report's
// table: the selection is kept aside under a name of its own for the run
// and comes back at every end; the records are sorted by the sort entries,
// and each record's line goes to the output after the break lines of the
// levels that end before it. Level k (k < s sort entries) belongs to sort
// entry s - k - 1, so level 0 is the innermost group; level s is the grand
// total. The cross-table report is not run here (its computation is not
// built): CanRun refuses it. Layer: the quick report.
#include "report/CQR_Document.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/CReportPainter.h"
#include "report/ReportText.h"

#include "language/commands/CommandFrame.h"
#include "process/ProcessScheduler.h"
#include "db/engine/VEngine.h"
#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/UserSets.h"

#include "framework/core/VValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

const unsigned char kRunSelectionName[] = "\x0E" "_%__QR_SEL__%_";

VValueSingle* CloneSingle(const VValueSingle* value)
{
    return value != nullptr ? static_cast<VValueSingle*>(value->Clone()) : nullptr;
}

bool ValuesDiffer(const VValueSingle* a, const VValueSingle* b)
{
    if (a != nullptr && b != nullptr)
        return a->CompareTo(*b) != 0;
    return a != nullptr || b != nullptr;
}

double NumberOf(const VValueSingle* value)
{
    if (value == nullptr)
        return UndefinedReal();
    if (value->GetValueKind() == kValueTime)
        return double(value->GetLong());
    if (value->IsNumeric())
        return value->GetReal();
    return UndefinedReal();
}

// The output of the measuring pass: the run's calls as for printing, each
// cell measured by the run's own output, the widest cell of a column with
// automatic width its width, the tallest title the title row's height. No
// page starts and nothing is drawn.
class MeasuringOutput : public CQR_Output {
public:
    MeasuringOutput(CQR_Document& document, CQR_Output& real) : CQR_Output(&document), fReal(real) {}
    bool Open() override { return true; }
    int32_t GetKind() const override { return fReal.GetKind(); }
    int16_t GetError() const override { return fReal.GetError(); }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool, bool) override
    {
        int32_t width = 0;
        int32_t height = 0;
        fReal.MeasureTitleCell(value, column, kind, &width, &height);
        Grow(column, width);
        if (column != nullptr)
            column->titleRowHeight = int16_t(std::clamp<int32_t>(height, column->titleRowHeight, 32000));
    }
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override
    {
        int32_t width = 0;
        int32_t height = 0;
        fReal.MeasureCell(values, column, kind, repeated, &width, &height);
        Grow(column, width);
    }

private:
    static void Grow(CQR_Column* column, int32_t width)
    {
        if (column != nullptr && column->autoWidth && width > column->width)
            column->width = int16_t(std::min(width, 32000));
    }
    CQR_Output& fReal;
};

} // namespace

class ReportRun {
public:
    explicit ReportRun(CQR_Document& document) : fDoc(document) {}
    ~ReportRun();

    bool Start();

private:
    CQR_Output& Out() { return *fOut; }
    int16_t SortCount() const { return fDoc.GetSortCount(); }
    CQR_Column* SortColumn(size_t position) const
    {
        return fDoc.ColumnAt(int16_t(std::abs(fDoc.fSortOrder[position]) - 1));
    }
    void Sort();
    bool PrintTitleRow();
    void LoadRecordValues(bool first);
    bool ProcessBreaks(bool endOfReport);
    bool LevelHasContent(int16_t level);
    CGenValueArray* GetBreakCellValues(CQR_BreakLine& line, int16_t index, const std::string& breakValue);
    void PrintList(int32_t count);
    void ResetWidths();
    void MeasurePass(int32_t count);

    CQR_Document& fDoc;
    CQR_Output* fOut = nullptr;
    bool fSelectionTaken = false;
};

ReportRun::~ReportRun()
{
    if (fSelectionTaken) {
        (void)UseNamedSelection(kRunSelectionName);   // a selection that went missing leaves the current one
        (void)ClearNamedSelection(kRunSelectionName);   // a missing one has nothing to clear
    }
    fDoc.fRunning = false;
}

bool CQR_Document::CanRun()
{
    if (!fOutput || fRecordCount == 0)
        return false;
    if (fOwner != nullptr && !fOwner->AcceptsOutputKind(fOutput->GetKind()))
        return false;
    if (fReportKind != 0)
        return false;
    const CQR_Column* first = ColumnAt(0);
    if (first == nullptr)
        return false;
    bool rowShown = !first->hideTitleRow || !first->hideDetailRows;
    for (const CQR_BreakLine& line : first->breakLines)
        rowShown = rowShown || !line.hidden;
    bool columnShown = false;
    for (const auto& column : fColumns)
        columnShown = columnShown || !column->hidden;
    return rowShown && columnShown;
}

bool CQR_Document::Run()
{
    SetOKStatus(1);
    RefreshRecordCount();
    if (fRunning || !CanRun()) {
        SetOKStatus(0);
        return false;
    }
    ReportRun run(*this);
    return run.Start();
}

void ReportRun::ResetWidths()
{
    for (auto& column : fDoc.fColumns) {
        column->width = column->autoWidth ? int16_t(-1) : column->fixedWidth;
        column->titleRowHeight = 0;
        column->DeleteValues();
    }
}

void ReportRun::MeasurePass(int32_t count)
{
    // Only an output that lays cells out on a page measures them.
    if (!Out().HasMeasuringPainter())
        return;
    bool automatic = false;
    for (auto& column : fDoc.fColumns)
        automatic = automatic || column->autoWidth;
    if (automatic && Out().GetError() == 0) {
        CQR_Output* real = fOut;
        MeasuringOutput measuring(fDoc, *real);
        fOut = &measuring;
        PrintList(count);
        fOut = real;
        int16_t titleHeight = 0;
        for (auto& column : fDoc.fColumns)
            titleHeight = std::max(titleHeight, column->titleRowHeight);
        for (auto& column : fDoc.fColumns)
            column->titleRowHeight = titleHeight;
    }
    // Each column starts where the visible ones before it end.
    int32_t left = 0;
    for (auto& column : fDoc.fColumns) {
        column->left = left;
        if (!column->hidden)
            left += ComputeColumnWidth(*column);
    }
}

void ReportRun::Sort()
{
    const int16_t table = fDoc.fTableNumber;
    ReleaseTableEntryHandles(table);
    bool any = false;
    for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
        const int16_t entry = fDoc.fSortOrder[p];
        CQR_Column* column = entry != 0 ? SortColumn(p) : nullptr;
        if (column == nullptr || !column->source)
            continue;   // an entry of a damaged document names no column
        column->source->AddSortCriterion(table, entry > 0);
        any = true;
    }
    if (any)
        (void)OrderBy(table, /*refuse=*/false, /*forceDialog=*/false);   // a refusal leaves the order as it was
}

bool ReportRun::Start()
{
    fDoc.fRunning = true;
    const int16_t table = fDoc.fTableNumber;
    fSelectionTaken = CopyNamedSelection(kRunSelectionName, table) == 0;
    const int32_t count = gEngine != nullptr ? gEngine->RecordsInSelection(table) : 0;
    if (count == 0)
        return true;
    Sort();
    ResetWidths();
    fOut = fDoc.fOutput.get();
    if (!Out().Open())
        return false;
    MeasurePass(count);
    fDoc.fCurrentRecord = 0;
    if (Out().GetError() == 0)
        PrintList(count);
    if (Out().IsPageOpen())
        Out().EndPage();
    Out().Close();
    ResetWidths();
    fDoc.Changed();
    return true;
}

bool ReportRun::PrintTitleRow()
{
    if (!Out().StartPage())
        return false;
    CQR_Column* first = fDoc.ColumnAt(0);
    if (first != nullptr && first->hideTitleRow)
        return true;
    Out().StartTitleRow();
    for (auto& column : fDoc.fColumns)
        if (!column->hidden)
            Out().PutTitleCell(NewTextValue(column->title), column.get(), -1, true, true);
    Out().EndTitleRow();
    return true;
}

void ReportRun::LoadRecordValues(bool first)
{
    for (auto& column : fDoc.fColumns) {
        if (!column->source)
            continue;
        column->previousValue = std::move(column->currentValue);
        column->currentValue.reset(column->source->GetValue());
        column->valueChanged = ValuesDiffer(column->currentValue.get(), column->previousValue.get());
    }
    bool cascade = false;
    for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
        CQR_Column* column = fDoc.fSortOrder[p] != 0 ? SortColumn(p) : nullptr;
        if (column == nullptr)
            continue;
        if (first)
            column->valueChanged = false;
        else if (cascade)
            column->valueChanged = true;
        else if (column->valueChanged)
            cascade = true;
    }
}

bool ReportRun::LevelHasContent(int16_t level)
{
    if (fDoc.fColumns.empty())
        return false;
    const CQR_Column& last = *fDoc.fColumns.back();
    if (size_t(level) < last.breakLines.size() && last.breakLines[size_t(level)].hidden)
        return false;
    for (auto& column : fDoc.fColumns)
        if (size_t(level) < column->breakLines.size()) {
            const CQR_BreakLine& line = column->breakLines[size_t(level)];
            if (line.operators != 0 || !line.text.empty())
                return true;
        }
    return false;
}

CGenValueArray* ReportRun::GetBreakCellValues(CQR_BreakLine& line, int16_t index, const std::string& breakValue)
{
    const int16_t type = fDoc.GetColumnValueType(index);
    if (line.text.empty())
        return MakeOperatorValues(line.accumulator, line.operators, type);
    const CQR_Column& self = *fDoc.ColumnAt(index);
    const std::string& text = line.text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '#') {
            out += text[i++];
            continue;
        }
        // A lone number sign, or one with fewer than two characters after
        // it, stands for the value that ended the group.
        if (i + 2 >= text.size() || text[i + 1] != '#') {
            out += breakValue;
            ++i;
            continue;
        }
        const char code = text[i + 2];
        if (code >= '1' && code <= '9') {
            size_t end = i + 2;
            int32_t n = 0;
            while (end < text.size() && std::isdigit(uint8_t(text[end])) && n < 100000)
                n = n * 10 + (text[end++] - '0');
            const CQR_Column* other = fDoc.ColumnAt(int16_t(n - 1));
            if (other == nullptr) {
                out += text.substr(i, end - i);
            } else if (other->previousValue) {
                out += ValueMacText(*other->previousValue, other->format);
            }
            i = end;
            continue;
        }
        uint8_t bit = 0;
        switch (std::toupper(uint8_t(code))) {
        case 'S': bit = kSummarySum; break;
        case 'A': bit = kSummaryAverage; break;
        case 'N': bit = kSummaryMinimum; break;
        case 'X': bit = kSummaryMaximum; break;
        case 'C': bit = kSummaryCount; break;
        case 'D': bit = kSummaryDeviation; break;
        default: break;
        }
        if (bit == 0) {
            out += "##";
            i += 2;
            continue;
        }
        CGenValueArray* summary = MakeOperatorValues(line.accumulator, bit, type);
        if (const VValueSingle* value = summary->ValueAt(0))
            out += ValueMacText(*value, bit == kSummaryCount ? std::string() : self.format);
        delete summary;
        i += 3;
    }
    auto* values = new CGenValueArray;
    values->AppendValue(NewTextValue(out));
    return values;
}

bool ReportRun::ProcessBreaks(bool endOfReport)
{
    const int32_t savedRecord = fDoc.fCurrentRecord;
    fDoc.fCurrentRecord = 0;
    const int16_t s = SortCount();
    int16_t highest = -1;
    if (endOfReport) {
        highest = s;
    } else {
        for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
            CQR_Column* column = fDoc.fSortOrder[p] != 0 ? SortColumn(p) : nullptr;
            if (column != nullptr && column->valueChanged) {
                highest = int16_t(s - int16_t(p) - 1);
                break;
            }
        }
    }
    bool printed = false;
    const int16_t footer = fDoc.fFooter.height;
    for (int16_t b = 0; b <= s; ++b) {
        if (b <= highest) {
            if (LevelHasContent(b)) {
                std::string breakValue;
                if (b < s) {
                    CQR_Column* column = SortColumn(size_t(s - b - 1));
                    if (column != nullptr && column->previousValue)
                        breakValue = ValueMacText(*column->previousValue, column->format);
                }
                Out().StartLine(int16_t(b + 2));
                for (int16_t c = 0; c < fDoc.CountColumns(); ++c) {
                    CQR_Column& column = *fDoc.fColumns[size_t(c)];
                    if (column.hidden)
                        continue;
                    CGenValueArray* values = size_t(b) < column.breakLines.size()
                        ? GetBreakCellValues(column.breakLines[size_t(b)], c, breakValue)
                        : nullptr;
                    Out().PutCell(values, &column, int16_t(b + 2), false);
                }
                printed = true;
                if (Out().WouldOverflow(int16_t(Out().GetLineHeight() + footer))) {
                    Out().EndPage();
                    if (!PrintTitleRow()) {
                        fDoc.fCurrentRecord = savedRecord;
                        return true;
                    }
                }
                Out().EndLine();
                for (auto& column : fDoc.fColumns)
                    if (size_t(b) < column->breakLines.size())
                        column->breakLines[size_t(b)].accumulator.Reset();
            } else {
                for (size_t c = fDoc.fColumns.size(); c-- > 0;) {
                    const auto& lines = fDoc.fColumns[c]->breakLines;
                    if (size_t(b) < lines.size() && lines[size_t(b)].spacing > 0) {
                        Out().AddSpace(lines[size_t(b)].spacing);
                        break;
                    }
                }
            }
        }
        for (auto& column : fDoc.fColumns)
            if (column->source && !column->source->HasSubrecords() && size_t(b) < column->breakLines.size())
                column->breakLines[size_t(b)].accumulator.Add(NumberOf(column->currentValue.get()));
    }
    fDoc.fCurrentRecord = savedRecord;
    return printed;
}

void ReportRun::PrintList(int32_t count)
{
    for (auto& column : fDoc.fColumns) {
        column->DeleteValues();
        for (CQR_BreakLine& line : column->breakLines)
            line.accumulator.Reset();
        column->sorted = false;
        for (int16_t entry : fDoc.fSortOrder)
            column->sorted = column->sorted
                || (entry != 0 && fDoc.ColumnAt(int16_t(std::abs(entry) - 1)) == column.get());
    }
    if (!PrintTitleRow())
        return;
    std::vector<std::unique_ptr<VValueSingle>> lastPrinted(fDoc.fColumns.size());
    const int16_t table = fDoc.fTableNumber;
    const CQR_Column* first = fDoc.ColumnAt(0);
    bool firstLine = true;
    for (int32_t g = 1; g <= count && Out().GetError() == 0; ++g) {
        fDoc.fCurrentRecord = g;
        CheckTimeSlice();
        const int32_t record = GetSelectedRecordNumber(g - 1, table);
        if (record < 0 || !MakeRecordCurrent(record, table, false, /*manyToOne=*/true))
            break;   // the load reports its own failure
        LoadRecordValues(g == 1);
        (void)ProcessBreaks(false);   // whether a break row was printed matters to no one here
        if (!Out().IsPageOpen())
            return;
        int32_t subrecords = 1;
        for (auto& column : fDoc.fColumns)
            if (column->source && column->source->HasSubrecords())
                subrecords = std::max(subrecords, column->source->GetSubrecordCount());
        for (int32_t e = 1; e <= subrecords && Out().GetError() == 0; ++e) {
            fDoc.fCurrentSubrecord = e;
            for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
                CQR_Column& column = *fDoc.fColumns[c];
                if (!column.source || !column.source->HasSubrecords())
                    continue;
                if (VValueSingle* value = column.source->GetSubrecordValue(e)) {
                    column.previousValue = std::move(column.currentValue);
                    column.currentValue.reset(value);
                    column.valueChanged = column.previousValue && ValuesDiffer(value, column.previousValue.get());
                }
                if (column.currentValue)
                    for (CQR_BreakLine& line : column.breakLines)
                        line.accumulator.Add(NumberOf(column.currentValue.get()));
            }
            if (e > 1)
                for (auto& column : fDoc.fColumns)
                    if (!column->source || !column->source->HasSubrecords())
                        column->valueChanged = false;
            if (first != nullptr && first->hideDetailRows)
                continue;
            Out().StartLine(1);
            for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
                CQR_Column& column = *fDoc.fColumns[c];
                if (column.hidden)
                    continue;
                auto* values = new CGenValueArray;
                const bool blank = e > 1 && (!column.source || !column.source->HasSubrecords());
                bool repeated = false;
                if (!blank && column.currentValue) {
                    values->AppendValue(CloneSingle(column.currentValue.get()));
                    if (!column.showRepeatedValues) {
                        if (!lastPrinted[c] || ValuesDiffer(lastPrinted[c].get(), column.currentValue.get())
                            || column.valueChanged)
                            lastPrinted[c].reset(CloneSingle(column.currentValue.get()));
                        else
                            repeated = true;
                    }
                }
                Out().PutCell(values, &column, 1, repeated && !firstLine && column.sorted);
            }
            if (g > 1 && Out().WouldOverflow(int16_t(Out().GetLineHeight() + fDoc.fFooter.height))) {
                Out().EndPage();
                if (!PrintTitleRow())
                    return;
            }
            Out().EndLine();
            firstLine = false;
        }
    }
    if (Out().IsPageOpen()) {
        LoadRecordValues(false);
        (void)ProcessBreaks(true);   // as above
    }
}
