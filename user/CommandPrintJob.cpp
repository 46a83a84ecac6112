/*
 * Runs one print job at a time for the print commands by driving the shared printing layer.
 * OpenJob borrows the layer's current settings, opens the document and makes a painter; the caller
 * then draws through PagePainter, reports progress with PagePrinted, turns pages with NextPage and
 * ends with CloseJob, which puts the settings back. PrintSelectionThroughAreas is a separate path
 * that prints records with a form and needs no open job.
 */
#include "user/CommandPrintJob.h"

#include "user/FormPrinting.h"
#include "user/PrintJobs.h"

#include "language/commands/PrintCommands.h"

#include "framework/graphics/VPrinterPainter.h"

#include <algorithm>
#include <memory>

namespace {

// The settings take the request's paper, orientation, copies and file.
void TakeRequestPaper(const PrintJobRequest& request, PrintSettings* settings)
{
    settings->paperName = request.paperName;
    settings->paperWidth = request.paperWidth;
    settings->paperHeight = request.paperHeight;
    settings->orientation = request.orientation;
    settings->copies = request.copies;
    settings->fileName = request.fileName;
}

class CommandPrintJob : public PrintJobDelegate {
public:
    bool OpenJob(const PrintJobRequest& request, std::string* reason) override
    {
        // Another process's job ends first: the printer is one.
        OpenPrinter();
        if (!PrinterOwnedByCurrentProcess()) {
            *reason = "the printer is used by another process";
            return false;
        }
        // A job still open here is aborted first, which also restores its settings; otherwise the
        // copy taken below would hold that job's paper instead of the settings from before it.
        CloseJob(/*cancelled=*/true);
        PrintSettings& settings = CurrentPrintSettings();
        fSaved = settings;
        fSavedKept = true;
        TakeRequestPaper(request, &settings);
        // The commands keep their own margins and page range.
        settings.firstPage = 1;
        settings.lastPage = 9999;
        int32_t width = 0;
        int32_t height = 0;
        // The size itself is not used; the call only tests that the paper exists before any
        // document is opened.
        if (!PrintPaperSize(settings, &width, &height)) {
            *reason = "the printer has no such paper";
            RestoreSettings();
            return false;
        }
        SetPrintJobName(request.jobName);
        OpenPrinter();
        if (GetPrintError() == kPrintNoError)
            OpenPrintDocument(&fPort);
        if (fPort == nullptr || GetPrintError() != kPrintNoError) {
            *reason = GetPrintErrorText().empty() ? std::string("the print file cannot be written") : GetPrintErrorText();
            // fOpen is still false here, so a later CloseJob would return at once; the cleanup has
            // to happen on this path.
            AbortPrinting();
            fPort = nullptr;
            RestoreSettings();
            return false;
        }
        fOpen = true;
        MakePainter();
        return true;
    }

    VPainter* PagePainter() override { return fPainter.get(); }

    bool NextPage() override
    {
        if (!fOpen)
            return false;
        // The painter draws on the port's DC, so it goes before the page is finished and the port
        // changes.
        fPainter.reset();
        FinishPrintJob(&fPort);
        if (GetPrintError() == kPrintNoError)
            OpenPrintDocument(&fPort);
        // On failure fOpen stays true and there is no painter: CloseJob must still be called to
        // restore the settings.
        if (fPort == nullptr || GetPrintError() != kPrintNoError)
            return false;
        MakePainter();
        return true;
    }

    bool PagePrinted(int32_t bottom) override
    {
        if (!fOpen)
            return false;
        // The position is 16-bit: 40000 becomes 32767, where a bare cast would turn it negative.
        SetPrintProgressPosition(int16_t(std::clamp<int32_t>(bottom, 0, 32767)));
        PollPrintProgress();
        return !PrintingCancelled() && GetPrintError() != kPrintErrCancelled;
    }

    bool CloseJob(bool cancelled) override
    {
        if (!fOpen)
            return true;
        fPainter.reset();
        bool written = true;
        if (cancelled) {
            AbortPrinting();
            fPort = nullptr;
        } else {
            FinishPrintJob(&fPort);
            ClosePrintPort(&fPort);
            // Read before the closing calls, so the result reflects how finishing the document
            // went.
            written = GetPrintError() == kPrintNoError;
            ClosePrintProgress();
            ClosePrinter();
        }
        fOpen = false;
        RestoreSettings();
        return written;
    }

    // The print layer's settings take the request's paper and file for the
    // job and are put back after it.
    bool PrintSelectionThroughAreas(
        const PrintJobRequest& request, int16_t table, const std::string& form, bool noDialogs, bool* ok) override
    {
        FormAreas areas;
        // False means the form was not used and *ok is untouched; once true is returned, *ok tells
        // whether the printing succeeded.
        if (!ReadFormAreas(table, form, &areas) || areas.detail <= areas.header)
            return false;
        PrintSettings& settings = CurrentPrintSettings();
        const PrintSettings saved = settings;
        TakeRequestPaper(request, &settings);
        settings.firstPage = 1;
        settings.lastPage = 9999;
        int32_t width = 0;
        int32_t height = 0;
        *ok = false;
        if (PrintPaperSize(settings, &width, &height)) {
            const FormPrintResult result = PrintRecordsWithForm(table, form, noDialogs, /*currentRecordOnly=*/false);
            *ok = !result.cancelled && result.error == kPrintNoError;
        }
        CurrentPrintSettings() = saved;
        return true;
    }

private:
    void MakePainter()
    {
        // The page's origin (the print offsets) is where the paper's corner is drawn.
        fPainter = std::make_unique<VPrinterPainter>(fPort->DC());
    }

    void RestoreSettings()
    {
        // The flag makes a second call harmless: settings are put back once for each time they
        // were saved.
        if (fSavedKept)
            CurrentPrintSettings() = fSaved;
        fSavedKept = false;
    }

    PrintPort* fPort = nullptr;
    std::unique_ptr<VPrinterPainter> fPainter;
    bool fOpen = false;
    PrintSettings fSaved;
    bool fSavedKept = false;
};

} // namespace

PrintJobDelegate& PrintJobsOfCommands()
{
    static CommandPrintJob job;
    return job;
}
