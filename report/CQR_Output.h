// Where a quick report goes: the interface the run drives (open, pages,
// title rows, lines of cells, close) and that the document stores as its
// 'Outp' chunk (the kind, then the output's own settings). Every cell's
// values arrive in a CGenValueArray that the output deletes when done. The
// document owns exactly one output. Layer: the quick report.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

class CGenValueArray;
class CQR_Document;
class CReportPainter;
struct CQR_Column;
struct CQR_FontInfo;
class ReportChunkReader;
class ReportChunkWriter;
class VValueSingle;

constexpr int32_t kOutputPrinter = 2500;
constexpr int32_t kOutputTextFile = 2501;
constexpr int32_t kOutputGraph = 2502;
constexpr int32_t kOutputGridwell = 2503;
constexpr int32_t kOutputHTML = 2504;

// The reader's error for an output it cannot make or whose settings it
// cannot read.
constexpr int32_t kReportErrBadOutput = -9;

class CQR_Output {
public:
    explicit CQR_Output(CQR_Document* document) : fDocument(document) {}
    virtual ~CQR_Output() = default;
    CQR_Output(const CQR_Output&) = delete;
    CQR_Output& operator=(const CQR_Output&) = delete;

    virtual bool WouldOverflow(int16_t /*height*/) { return false; }
    virtual bool Open() = 0;
    virtual void Close() {}
    virtual bool StartPage()
    {
        fPageOpen = true;
        return true;
    }
    virtual void EndPage() { fPageOpen = false; }
    virtual bool IsPageOpen() const { return fPageOpen; }
    virtual void StartTitleRow() {}
    // Takes the value (may be null).
    virtual void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last);
    // Takes the value (may be null); the size its title would take.
    virtual void MeasureTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, int32_t* width,
        int32_t* height);
    virtual void EndTitleRow() {}
    virtual void StartLine(int16_t /*kind*/) {}
    // Takes the values.
    virtual void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated);
    virtual void MeasureCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated,
        int32_t* width, int32_t* height);
    virtual int16_t GetLineHeight() { return 0; }
    virtual void EndLine() {}
    virtual void AddSpace(int32_t /*points*/) {}
    virtual void SetTemplate(const std::string& /*text*/) {}
    virtual std::string GetTemplate() const { return {}; }
    virtual int32_t GetKind() const = 0;
    virtual bool CanSetUpPage() const { return false; }
    virtual bool CanHaveHeadersFooters() const { return false; }
    virtual bool SetUpPage() { return false; }
    virtual void GetDestination(std::string* text) const { text->clear(); }
    virtual int32_t ReadSettings(ReportChunkReader& /*reader*/) { return 0; }
    // The painter the run measures its automatic widths with; null when
    // the output does not measure.
    virtual CReportPainter* GetMeasuringPainter() const { return nullptr; }
    virtual Handle GetPrintRecord() const { return nullptr; }
    // Takes the record; the base releases it.
    virtual void SetPrintRecord(Handle record);
    virtual int16_t GetError() const { return 0; }
    virtual int32_t GetPageWidth() const { return 0; }
    virtual int32_t WriteSettings(ReportChunkWriter& /*writer*/) const { return 0; }

    int32_t WriteOutputChunk(ReportChunkWriter& writer) const;
    // A new output from the 'Outp' chunk (the reader is placed at its
    // data); null for an unknown kind or settings that do not read.
    static CQR_Output* ReadOutputChunk(CQR_Document* document, ReportChunkReader& reader);

protected:
    CQR_Document* Document() const { return fDocument; }
    // A destination as given, a bare name (no folder) placed in the
    // database's client-local folder.
    static std::string LocalDestination(const std::string& path);

private:
    CQR_Document* fDocument;
    bool fPageOpen = false;
};

// The font of a cell of the column by its kind: -1 the title font, 1 the
// detail font, 2 + b that of break line b (the detail font when the
// column has none); a default font without a column.
const CQR_FontInfo& CellFont(const CQR_Column* column, int16_t kind);
// The column's display format for a cell, a one-character built-in format
// written as its number.
std::string CellFormat(const CQR_Column& column, int16_t kind);
