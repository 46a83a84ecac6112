/*
 * Turns a report run into a graph: the cells handed over during the run pile up in three lists,
 * names, labels and numbers, and closing the output passes them as arrays to a graph window.
 * Opening must come first, since it decides whether anything is collected and, for report kind 0,
 * which column gives the labels and which give the series. Other kinds use columns 0 and 1 as they
 * stand. The lists are emptied at both ends of a run, so nothing in them carries over to the next.
 */
#include "report/CQR_Graph_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/ReportText.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCells.h"
#include "db/GraphWindows.h"
#include "framework/core/VValue.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <memory>

namespace {

// Value types a label column may have: alphanumeric, text, date, time.
bool IsLabelType(int16_t type)
{
    return type == 0 || type == 2 || type == 4 || type == 11;
}

// A Pascal string of the text, cut to 255 characters.
void ToPString(const std::string& text, unsigned char* out)
{
    // The length has to fit in the leading byte, so 300 characters give a length of 255 and the
    // rest is dropped. The buffer must hold 256 bytes.
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::copy_n(text.data(), n, out + 1);
}

// Fills the cell with a text array of the texts (elements 1 to n); the
// cell is left undefined when memory runs short.
void MakeTextArray(const std::vector<std::string>& texts, ValueCell* cell)
{
    ResetCell(cell);
    if (!DeclareArrayVariable(cell, kCellTextArray, int32_t(texts.size()), /*silent=*/true, 0, /*force=*/true))
        return;
    for (size_t i = 0; i < texts.size(); ++i) {
        unsigned char pascal[256];
        ToPString(texts[i], pascal);
        ValueCell element;
        ResetCell(&element);
        PStringToTextValue(pascal, &element);
        const bool stored = StoreArrayElement(cell, int32_t(i + 1), &element);
        // Cleared before the result is tested, so that the element is cleared on both paths.
        ClearValue(&element);
        if (!stored) {
            // One element that cannot be stored drops the whole array, so a partly filled one is
            // not passed on.
            ClearValue(cell);
            return;
        }
    }
}

void MakeRealArray(const std::vector<double>& numbers, ValueCell* cell)
{
    ResetCell(cell);
    if (!DeclareArrayVariable(cell, kCellRealArray, int32_t(numbers.size()), /*silent=*/true, 0, /*force=*/true))
        return;
    for (size_t i = 0; i < numbers.size(); ++i) {
        ValueCell element;
        ResetCell(&element);
        SetCellType(&element, kCellReal);
        SetCellReal(&element, kCellValueOffset, numbers[i]);
        if (!StoreArrayElement(cell, int32_t(i + 1), &element)) {
            ClearValue(cell);
            return;
        }
    }
}

// The value's plain text (no display format), cut to the length.
std::string PlainText(const VValueSingle& value, size_t length)
{
    std::string text = ValueMacText(value, std::string());
    if (text.size() > length)
        text.resize(length);
    return text;
}

} // namespace

void ShowGraphWindow(const std::vector<std::string>& first, const std::vector<std::string>& second,
    const std::vector<double>& third, int16_t graphType)
{
    ValueCell cells[3];
    MakeTextArray(first, &cells[0]);
    MakeTextArray(second, &cells[1]);
    MakeRealArray(third, &cells[2]);
    GraphValues(&cells[0], &cells[1], &cells[2], graphType);
    for (ValueCell& cell : cells)
        ClearValue(&cell);
}

CQR_Graph_Output::CQR_Graph_Output(CQR_Document* document) : CQR_Output(document) {}

CQR_Graph_Output::~CQR_Graph_Output() = default;

int32_t CQR_Graph_Output::IndexOf(const CQR_Column* column) const
{
    // The position counts hidden columns too, which keeps it comparable with the indexes chosen
    // when the output opens.
    for (int16_t c = 0; c < Document()->CountColumns(); ++c)
        if (Document()->ColumnAt(c) == column)
            return c;
    return -1;
}

bool CQR_Graph_Output::IsSeriesColumn(int32_t index) const
{
    // Stored indexes start at 0, so the -1 of an unknown column matches none.
    for (int32_t s = 0; s < fSeriesCount; ++s)
        if (fSeriesColumns[s] == index)
            return true;
    return false;
}

void CQR_Graph_Output::Forget()
{
    fNames.clear();
    fLabels.clear();
    fValues.clear();
    fCollecting = false;
}

bool CQR_Graph_Output::Open()
{
    Forget();
    const CQR_Document& doc = *Document();
    if (doc.GetReportKind() != 0) {
        fCollecting = true;
        return true;
    }
    fLabelColumn = -1;
    fSeriesCount = 0;
    // Stopping at the maximum keeps the writes within the series list; columns further right are
    // then not looked at, not even for a label.
    for (int16_t c = 0; c < doc.CountColumns() && fSeriesCount < kGraphMaxSeries; ++c) {
        const CQR_Column& column = *doc.ColumnAt(c);
        if (column.hidden)
            continue;
        // Only the low six operator bits of the first break line count: 0x41 makes the column a
        // series, 0x40 does not. A summed column is a series even when its type could serve as a
        // label.
        const bool summed = !column.breakLines.empty() && (column.breakLines[0].operators & 0x3F) != 0;
        if (summed)
            fSeriesColumns[fSeriesCount++] = c;
        else if (fLabelColumn < 0 && IsLabelType(doc.GetColumnValueType(c)))
            fLabelColumn = c;
    }
    // The last break line is the grand total, so two levels are the least that leave a subtotal to
    // plot.
    if (fSeriesCount > 0 && fLabelColumn >= 0 && doc.GetBreakLevelCount() >= 2 && doc.GetSortCount() > 0) {
        fCollecting = true;
        return true;
    }
    // Only one alert is shown, for the first failing test below; a missing label is what remains
    // when the other three pass.
    int16_t item = kGraphAlertNoLabel;
    if (doc.GetBreakLevelCount() < 2)
        item = kGraphAlertNoBreak;
    else if (fSeriesCount == 0)
        item = kGraphAlertNoSeries;
    else if (doc.GetSortCount() == 0)
        item = kGraphAlertNoSort;
    unsigned char message[256] = {};
    TbGetIndString(message, kGraphAlertList, item);
    ShowAttentionAlert(message);
    SetOKStatus(0);
    return false;
}

void CQR_Graph_Output::PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t, bool, bool)
{
    // Takes ownership at once, so the value is deleted on every return.
    std::unique_ptr<VValueSingle> owned(value);
    if (!IsCollecting() || value == nullptr)
        return;
    const int32_t index = IndexOf(column);
    const bool counts = Document()->GetReportKind() != 0 ? index == 1 : index >= 0 && IsSeriesColumn(index);
    if (counts)
        fNames.push_back(PlainText(*value, 255));
}

void CQR_Graph_Output::PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool)
{
    std::unique_ptr<CGenValueArray> owned(values);
    if (!IsCollecting())
        return;
    const int32_t index = IndexOf(column);
    const VValueSingle* first = values != nullptr && values->CountValues() > 0 ? values->ValueAt(0) : nullptr;
    const bool firstIsNull = first == nullptr || first->IsNull();
    if (Document()->GetReportKind() != 0) {
        if (kind != 3)
            return;
        if (index == 0)
            fLabels.push_back(first != nullptr ? PlainText(*first, kGraphLabelLength) : std::string());
        else if (index == 1)
            fValues.push_back(firstIsNull ? 0.0 : first->GetReal());
        return;
    }
    // Kind 1 cells only remember the latest label, and the next kind 2 cell of that column stores
    // it: after "Paris" and "Rome", "Rome" is added. A null leaves the remembered label as it was.
    if (kind == 1) {
        if (index == fLabelColumn && values != nullptr && values->CountValues() == 1 && !firstIsNull)
            fLastLabel = PlainText(*first, 255);
    } else if (kind == 2) {
        if (IsSeriesColumn(index)) {
            if (!firstIsNull)
                fValues.push_back(first->GetReal());
        } else if (index == fLabelColumn) {
            fLabels.push_back(fLastLabel.substr(0, kGraphLabelLength));
        }
    }
}

void CQR_Graph_Output::Close()
{
    // After a refused opening, or on a second call, no window appears.
    if (!IsCollecting())
        return;
    // The first two lists change places between the report kinds: names lead here, labels lead for
    // kind 0.
    if (Document()->GetReportKind() != 0)
        ShowGraphWindow(fNames, fLabels, fValues, kGraphValuesQuickReport);
    else
        ShowGraphWindow(fLabels, fNames, fValues, kGraphValuesDefault);
    Forget();
}
