// The chart module's printer: the program's printing layer. A job whose
// settings name no print file goes to the print spool folder
// (KQ_PRINT_SPOOL, else the user's runtime folder, else /tmp) in a file
// of its own, as the other printing roads do. The virtual printer writes one
// file a job: the module's print documents of a job are its pages.
#include "user/ChartPrinter.h"

#include "chart/dialogs/ChartPrinting.h"

#include "user/PrintJobs.h"
#include "language/commands/PrintSpool.h"

#include <string>

namespace {

class PrintJobsChartPrinter : public plotwell::ChartPrinter {
public:
    int16_t OpenPrinting() override
    {
        PrintSettings& settings = CurrentPrintSettings();
        if (settings.fileName.empty()) {
            settings.fileName = SpoolFile();
            fSpooled = true;
        }
        SetPrintJobName("chart");
        ::OpenPrinter();
        return GetPrintError();
    }
    void ClosePrinting() override
    {
        ClosePrintPort(&fPort);
        ClosePrintProgress();
        ::ClosePrinter();
        if (fSpooled)
            CurrentPrintSettings().fileName.clear();
        fSpooled = false;
    }
    plotwell::ChartPrintPage Page() override
    {
        const PrintSettings& settings = CurrentPrintSettings();
        PrintRectangle printable;
        GetPrintableRect(&printable);
        plotwell::ChartPrintPage page;
        page.left = printable.left;
        page.top = printable.top;
        page.width = printable.right - printable.left;
        page.height = printable.bottom - printable.top;
        page.firstPage = settings.firstPage;
        page.lastPage = settings.lastPage >= 9999 ? 0 : settings.lastPage;
        if (page.firstPage == 1 && page.lastPage == 0)
            page.firstPage = 0;
        page.copies = settings.copies;
        return page;
    }
    void OpenPage() override { OpenPrintDocument(&fPort); }
    void ClosePage() override
    {
        PollPrintProgress();
        FinishPrintJob(&fPort);
    }
    int16_t Error() override
    {
        if (PrintingCancelled())
            return plotwell::kPrintCancelledByUser;
        return GetPrintError();
    }
    bool PageSetup() override
    {
        ::OpenPrinter();
        const bool confirmed = RunPageSetupDialog();
        ::ClosePrinter();
        return confirmed;
    }
    bool JobDialog() override { return RunPrintJobDialog(false); }
    NativeDeviceContext* PageSurface() override { return fPort != nullptr ? fPort->DC() : nullptr; }

private:
    static std::string SpoolFile()
    {
        static int serial = 0;
        return PrintSpoolFile("chart", &serial);
    }

    PrintPort* fPort = nullptr;
    bool fSpooled = false;
};

PrintJobsChartPrinter sPrinter;

} // namespace

plotwell::ChartPrinter& PrintJobsChartPrinting()
{
    return sPrinter;
}
