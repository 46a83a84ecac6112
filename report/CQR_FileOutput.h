// The text file destination: every title row, detail line and break line
// as one line of the file, cells separated by the field delimiter, each
// line ended by the record delimiter (a carriage return is followed by a
// line feed). Cells are the values' texts in the Windows ANSI set, neither
// quoted nor escaped. The delimiters are the language's export delimiters
// when the output is made, and are stored with the document.
// Layer: the quick report.
#pragma once

#include "report/CQR_Output.h"
#include "report/ReportText.h"

#include <cstdio>
#include <string>

class CQR_FileOutput : public CQR_Output {
public:
    // path: the file; a bare name (no folder) lies in the database's
    // folder; empty: the file is asked for when the run opens.
    CQR_FileOutput(CQR_Document* document, const std::string& path);
    ~CQR_FileOutput() override;

    bool Open() override;
    void Close() override;
    void StartTitleRow() override { fCellWritten = false; }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last) override;
    void EndTitleRow() override { EndOfLine(); }
    void StartLine(int16_t) override { fCellWritten = false; }
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override;
    void EndLine() override { EndOfLine(); }
    int32_t GetKind() const override { return kOutputTextFile; }
    void GetDestination(std::string* text) const override { *text = fPath; }
    int32_t WriteSettings(ReportChunkWriter& writer) const override;
    int32_t ReadSettings(ReportChunkReader& reader) override;

    uint8_t FieldDelimiter() const { return fFieldDelimiter; }
    uint8_t RecordDelimiter() const { return fRecordDelimiter; }
    void SetDelimiters(uint8_t field, uint8_t record)
    {
        fFieldDelimiter = field;
        fRecordDelimiter = record;
    }

private:
    void WriteCell(const std::string& text);
    void EndOfLine();

    std::string fPath;
    std::FILE* fFile = nullptr;
    uint8_t fFieldDelimiter = 9;
    uint8_t fRecordDelimiter = 13;
    bool fCellWritten = false;
    ReportNumberTexts fNumbers{/*ansi=*/true};
};
