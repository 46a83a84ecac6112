// The graph destination: instead of printing, the run's subtotals become a
// chart. A list report gives one category per group of its innermost sort
// level (the label column's text on the group's last detail line) and one
// series per column with a summary on that break line (at most eight); a
// cross table gives one category per cross column and one series per row.
// The three arrays (first, second: texts; third: reals) are language
// value cells handed to the graph window when the run closes, then
// cleared. A list report without a sort order, a summed column or a text,
// date or time column shows an alert and produces nothing (OK 0).
// Layer: the quick report.
#pragma once

#include "report/CQR_Output.h"

#include "framework/util/ValueCell.h"

#include <string>
#include <vector>

// The longest category label the chart gets.
constexpr size_t kGraphLabelLength = 80;
// The most series a list report charts.
constexpr int32_t kGraphMaxSeries = 8;
// The alerts of the graph destination (string list 138).
constexpr int16_t kGraphAlertList = 138;
constexpr int16_t kGraphAlertNoLabel = 9;
constexpr int16_t kGraphAlertNoSeries = 10;
constexpr int16_t kGraphAlertNoSort = 11;
constexpr int16_t kGraphAlertNoBreak = 12;

class CQR_Graph_Output : public CQR_Output {
public:
    explicit CQR_Graph_Output(CQR_Document* document);
    ~CQR_Graph_Output() override;

    bool Open() override;
    void Close() override;
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last) override;
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override;
    int32_t GetKind() const override { return kOutputGraph; }

    // What the run gathered so far (for the chart and for checks).
    const std::vector<std::string>& Names() const { return fNames; }
    const std::vector<std::string>& Labels() const { return fLabels; }
    const std::vector<double>& Values() const { return fValues; }
    int32_t SeriesCount() const { return fSeriesCount; }
    int32_t LabelColumn() const { return fLabelColumn; }

private:
    int32_t IndexOf(const CQR_Column* column) const;
    bool IsSeriesColumn(int32_t index) const;
    bool IsCollecting() const { return fCollecting; }
    void Forget();

    int32_t fSeriesCount = 0;
    int32_t fSeriesColumns[kGraphMaxSeries] = {};
    int32_t fLabelColumn = -1;
    // The arrays, gathered as the run hands the cells; they become value
    // cells for the chart only when the run closes.
    std::vector<std::string> fNames;
    std::vector<std::string> fLabels;
    std::vector<double> fValues;
    std::string fLastLabel;
    bool fCollecting = false;
};

// The graph window of the arrays (first and second text arrays, third a
// real array, graph type 1 for a list report, 100 for a cross table):
// builds the language's arrays and hands them to the chart module's graph
// window; the cells are cleared afterwards.
void ShowGraphWindow(const std::vector<std::string>& first, const std::vector<std::string>& second,
    const std::vector<double>& third, int16_t graphType);
