#include "report/AreaReports.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/CQR_GridwellOutput.h"

#include <memory>


struct AreaReport {
    explicit AreaReport(int16_t table) : document(&owner, table) {}
    CQR_DocumentOwner owner;
    // Where the Gridwell output of a run leaves its SYLK text: it lives as
    // long as the document that holds the output.
    std::string sylk;
    CQR_Document document;
};

namespace {

constexpr uint32_t kShow = 0x53484F57;    // 'SHOW'
constexpr uint32_t kHide = 0x48494445;    // 'HIDE'
constexpr uint32_t kRepeat = 0x52455054;  // 'REPT'
constexpr uint32_t kStatistic = 0x53544154;   // 'STAT'
constexpr uint32_t kTitle = 0x5449544C;   // 'TITL'

// The rows of a list report: 1 the titles, 2 the detail lines, 3 on the
// break levels, -3 the grand total.
bool RowInRange(const CQR_Document& doc, int32_t row)
{
    return row != 0 && row >= -3 && row <= doc.GetBreakLevelCount() + 1;
}

// The break level of a row from 3 (or -3), -1 for the others.
int16_t BreakLevelOfRow(const CQR_Document& doc, int32_t row)
{
    const int32_t rows = doc.GetBreakLevelCount() + 1;
    if (row == -3)
        row = rows + 1;
    return row < 3 || row > rows + 1 ? int16_t(-1) : int16_t(row - 3);
}


} // namespace

AreaReport* NewAreaReport(int16_t table, const std::vector<uint8_t>* document)
{
    auto report = std::make_unique<AreaReport>(table);
    if (document != nullptr) {
        if (report->document.ReadFromBytes(*document) != 0)
            return nullptr;
        report->document.SetTableNumber(table);
    }
    return report.release();
}

void DeleteAreaReport(AreaReport* report)
{
    delete report;
}

void AddAreaReportFieldColumn(AreaReport* report, int16_t table, int16_t field)
{
    CQR_Document& doc = report->document;
    (void)doc.InsertColumn(doc.CountColumns(), new CQR_Data_Field_Ref(table, field));   // never refuses a source
}

bool RunAreaReportToText(AreaReport* report, int16_t table, std::string* text)
{
    CQR_Document& doc = report->document;
    if (doc.IsRunning())
        return false;
    if (table != doc.GetTableNumber())
        doc.SetTableNumber(table);
    report->sylk.clear();
    doc.SetOutput(new CQR_GridwellOutput(&doc, &report->sylk));
    const bool ran = doc.Run();
    *text = report->sylk;
    return ran;
}

bool ChangeAreaReportSetting(
    AreaReport* report, uint32_t what, int32_t first, int32_t second, int32_t bit, const std::string& title)
{
    CQR_Document& doc = report->document;
    const bool column = first >= 1 && first <= doc.CountColumns();
    const auto index = int16_t(first - 1);
    switch (what) {
    case kShow:
    case kHide:
        if (!RowInRange(doc, first))
            return false;
        doc.SetRowHidden(int16_t(first), what == kHide);
        return true;
    case kRepeat:
        if (!column)
            return false;
        doc.SetColumnShowRepeated(index, second != 0);
        return true;
    case kStatistic: {
        // The statistics of a cell are the bits of one byte: bits 8 to
        // 31 name none and are out of range.
        const int16_t level = BreakLevelOfRow(doc, second);
        if (!column || level < 0 || bit < 0 || bit > 7)
            return false;
        doc.SetBreakOperators(index, level, uint8_t(doc.GetBreakOperators(index, level) | (1u << bit)));
        return true;
    }
    case kTitle:
        // The whole report's title is the centre text of its header.
        if (second == -2) {
            doc.HeaderFooter(true).texts[1] = title;
            doc.Changed();
            return true;
        }
        if (!column)
            return false;
        if (second == -1 || second == 1) {
            doc.SetColumnTitle(index, title);
            return true;
        }
        if (BreakLevelOfRow(doc, second) < 0)
            return false;
        doc.SetBreakText(index, BreakLevelOfRow(doc, second), title);
        return true;
    default:
        return false;
    }
}
