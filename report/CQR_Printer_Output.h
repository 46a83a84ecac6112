// The printer destination: the report laid out on printed pages through
// the program's printing layer (ReportPrintHost.h). The printable area
// comes from the document's margins and the printer's paper; every page
// carries the header band at its top and the footer band at its bottom
// (texts left, centre and right, "#p" the page number, "#d" the date, "#h"
// the time) and the column titles; each line's cells are kept until the
// line ends, when its height is known, then drawn with their backgrounds
// (the alternate colour on every other line of a page) and borders; a
// group's lines share their separators and get one bottom border. Break
// lines are followed by their spacing (points, a negative percentage of
// the line's height, 30000 or more a new page).
// Layer: the quick report.
#pragma once

#include "report/CQR_Output.h"
#include "report/CReportPainter.h"
#include "report/ReportText.h"

#include <memory>
#include <string>
#include <vector>

// The printer's side of one printed run: the printer taken from
// construction to destruction, the paper in hundredths of a millimetre,
// the print document and its painter.
class CReportPrintSession {
public:
    CReportPrintSession();
    ~CReportPrintSession();
    CReportPrintSession(const CReportPrintSession&) = delete;
    CReportPrintSession& operator=(const CReportPrintSession&) = delete;

    // Opens the document and its first page; the painter, or null.
    CReportPainter* StartDocument(const std::string& jobName);
    void EndDocument();
    bool NextPage();
    bool PageOpen() const { return fPageOpen; }
    bool SetUpPage();
    bool RunPrintDialog();
    CReportPainter* GetPainter() const { return fPainter.get(); }
    // Left, top, right, bottom.
    void GetMargins(int32_t out[4]) const;
    void GetMinimumMargins(int32_t out[4]) const { GetMargins(out); }
    void GetPrintableSize(int32_t* width, int32_t* height) const;
    void GetPaperSize(int32_t* width, int32_t* height) const;
    bool Landscape() const { return fLandscape; }

private:
    void ComputeMetrics();

    std::unique_ptr<CReportPainter> fPainter;
    int32_t fPaperWidth = 0;
    int32_t fPaperHeight = 0;
    int32_t fMargins[4] = {};
    bool fLandscape = false;
    bool fPageOpen = false;
};

// Points to hundredths of a millimetre and back, on a page of one pixel a
// point.
int32_t PointsToHundredthsMM(int32_t points);
int32_t HundredthsMMToPoints(int32_t hundredths);

class CQR_Printer_Output : public CQR_Output {
public:
    CQR_Printer_Output(CQR_Document* document, bool noPrintDialog);
    ~CQR_Printer_Output() override;

    bool WouldOverflow(int16_t height) override;
    bool Open() override;
    void Close() override;
    bool StartPage() override;
    void EndPage() override;
    void StartTitleRow() override { fTitleHeight = 0; }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last) override;
    void MeasureTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, int32_t* width,
        int32_t* height) override;
    void EndTitleRow() override;
    void StartLine(int16_t kind) override;
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override;
    void MeasureCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated, int32_t* width,
        int32_t* height) override;
    int16_t GetLineHeight() override { return fLineHeight; }
    void EndLine() override;
    void AddSpace(int32_t points) override;
    int32_t GetKind() const override { return kOutputPrinter; }
    bool CanSetUpPage() const override { return true; }
    bool CanHaveHeadersFooters() const override { return true; }
    bool SetUpPage() override;
    void GetDestination(std::string* text) const override { *text = fNoPrintDialog ? "*" : ""; }
    CReportPainter* GetMeasuringPainter() const override { return &GetSharedComputingPainter(); }
    Handle GetPrintRecord() const override { return fPrintRecord; }
    void SetPrintRecord(Handle record) override;
    int16_t GetError() const override;
    int32_t GetPageWidth() const override;

    CReportPrintSession* GetPrintSession();
    const ReportRect& PrintableArea() const { return fArea; }
    int32_t PageCount() const { return fPageCount; }

private:
    // One cell of the line being built, drawn when the line ends.
    struct CQR_CellBuffer {
        std::unique_ptr<CGenValueArray> values;
        CQR_Column* column = nullptr;
        int16_t kind = 0;
        int32_t left = 0;
        int32_t width = 0;
        bool repeated = false;
        CQR_BorderSet borders;
    };
    // A column's run of cells on the page: its rectangle and the borders
    // of its last cell.
    struct ColumnRun {
        ReportRect rect;
        CQR_BorderSet borders;
    };
    // The page's column runs, for the borders.
    using RectArray = std::vector<ColumnRun>;

    void DrawBand(bool header);
    void DrawCell(CQR_CellBuffer& cell, bool draw, int32_t* width, int32_t* height);
    // A picture value of a cell: drawn by its display format into the
    // rectangle, or measured into the widest value and the total height.
    void DrawPictureValue(const VValueSingle& value, const std::string& format, bool draw, int32_t callerWidth,
        const ReportRect& rect, int32_t* widest, int32_t* total);
    void DrawCellBorders(const CQR_CellBuffer& cell, const ReportRect& rect, bool valueDrawn);
    void Progress(int32_t position);

    std::unique_ptr<CReportPrintSession> fSession;
    Handle fPrintRecord = nullptr;
    CReportPainter* fPainter = nullptr;
    std::unique_ptr<std::vector<CQR_CellBuffer>> fLineCells;
    RectArray fLineMemory;
    ReportNumberTexts fNumbers{/*ansi=*/false};
    ReportRect fArea;
    int32_t fPosition = 0;
    int32_t fLineCounter = 0;
    int32_t fSpacing = 0;
    int32_t fLineKind = -1000;
    int32_t fPageCount = 0;
    int16_t fLineHeight = 0;
    int16_t fTitleHeight = 0;
    bool fSameKind = false;
    bool fNoPrintDialog;
};

// The printer output drawing into the on-screen preview: while it lives,
// the process prints in preview mode; the print settings are a copy of
// those of the document's output it stands in for.
class CQR_PrinterPreviewOutput : public CQR_Printer_Output {
public:
    CQR_PrinterPreviewOutput(CQR_Document* document, const CQR_Output* standsFor);
    ~CQR_PrinterPreviewOutput() override;

private:
    bool fPreviewBefore;
};

