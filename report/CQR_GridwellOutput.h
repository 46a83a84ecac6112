// The Gridwell destination: the report as a SYLK spreadsheet text
// (SylkReport.h), a spreadsheet row per title row, detail line and break
// line and a cell per report cell with its display format, font and
// alignment. Column n (1-based among all columns, hidden ones counted)
// registers its picture format under n, its title font under -n and its
// data font under 100 n. The finished text goes to the destination given,
// or, without one, to a window of the Gridwell plug-in, which shows
// nothing when that plug-in is not loaded. Layer: the quick report.
#pragma once

#include "report/CQR_Output.h"
#include "report/SylkReport.h"

#include <memory>
#include <string>

class CQR_GridwellOutput : public CQR_Output {
public:
    // destination: receives the text when the run closes (Mac bytes);
    // null: the plug-in's window shows it. Not owned.
    CQR_GridwellOutput(CQR_Document* document, std::string* destination = nullptr);

    bool Open() override;
    void Close() override;
    void StartTitleRow() override { NextRow(); }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last) override;
    void StartLine(int16_t) override { NextRow(); }
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override;
    int32_t GetKind() const override { return kOutputGridwell; }

private:
    void NextRow();
    int32_t ColumnNumber(const CQR_Column* column) const;

    std::unique_ptr<SylkReport> fReport;
    std::string* fDestination;
    int32_t fRow = 0;
    int32_t fColumn = 0;
};

// 'R' for the justifications -1 and 9, 'C' for 1 and 11, else 'L'.
char SylkAlignmentLetter(int16_t justification);
