#include "user/ReportPrinter.h"

#include "report/ReportPrintHost.h"

#include "user/PrintJobs.h"
#include "language/commands/PrintSpool.h"

#include <algorithm>
#include <string>

namespace {

// The quick report's printed runs on the program's printing layer. A job
// whose settings name no print file goes to the print spool folder
// (KQ_PRINT_SPOOL, else the user's runtime folder, else /tmp), as the
// language's print jobs do, in a file of its own.
class PrintJobsReportHost : public ReportPrintHost {
public:
    bool HasPrinter() override { return true; }
    void OpenPrinter() override
    {
        PrintSettings& settings = CurrentPrintSettings();
        if (settings.fileName.empty()) {
            settings.fileName = SpoolFile();
            fSpooled = true;
        }
        ::OpenPrinter();
    }
    void ClosePrinter() override
    {
        if (fPort != nullptr)
            CloseDocument();
        ::ClosePrinter();
        if (fSpooled)
            CurrentPrintSettings().fileName.clear();
        fSpooled = false;
    }
    bool RunPrintDialog() override { return ::RunPrintJobDialog(/*offerPreview=*/true); }
    bool RunPageSetupDialog() override { return ::RunPageSetupDialog(); }
    ReportPaper Paper() override
    {
        ReportPaper paper;
        (void)PrintPaperSize(CurrentPrintSettings(), &paper.width, &paper.height);   // an unknown paper gives 0 by 0
        PrintRectangle printable;
        GetPrintableRect(&printable);
        paper.left = printable.left;
        paper.top = printable.top;
        paper.right = printable.right;
        paper.bottom = printable.bottom;
        return paper;
    }
    void SetJobName(const std::string& name) override { SetPrintJobName(name); }
    NativeDCRef OpenPage() override
    {
        OpenPrintDocument(&fPort);
        return fPort != nullptr ? fPort->DC() : nullptr;
    }
    void FinishPage() override { FinishPrintJob(&fPort); }
    void CloseDocument() override
    {
        ClosePrintPort(&fPort);
        ClosePrintProgress();
    }
    int16_t PrintError() override { return GetPrintError(); }
    bool Cancelled() override { return PrintingCancelled(); }
    int32_t LastPage() override { return CurrentPrintSettings().lastPage; }
    void SetProgressPosition(int32_t position) override
    {
        SetPrintProgressPosition(int16_t(std::clamp<int32_t>(position, 0, 32767)));
    }
    bool SetPreview(bool on) override
    {
        const bool before = PrintPreviewAsked();
        SetPrintPreview(on);
        return before;
    }

private:
    static std::string SpoolFile()
    {
        static int serial = 0;
        return PrintSpoolFile("report", &serial);
    }

    PrintPort* fPort = nullptr;
    bool fSpooled = false;
};

PrintJobsReportHost sPrintHost;

} // namespace

ReportPrintHost& PrintJobsReportPrinting()
{
    return sPrintHost;
}
