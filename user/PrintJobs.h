// The printing layer every printing road of the program goes through: one
// printer for the whole client, owned by one language process at a time
// (the owner word: 0 free, minus the process once it opened the printer,
// plus the process once its first page began), one print job at a time,
// its pages and its progress. The order every caller follows:
//   OpenPrinter; optionally RunPageSetupDialog and RunPrintJobDialog;
//   per page OpenPrintDocument, drawing into the print port,
//   PollPrintProgress, FinishPrintJob, GetPrintError (stop on an error or
//   once PrintingCancelled);
//   then ClosePrintPort, ClosePrintProgress, ClosePrinter.
// The printer is the virtual one: the job is written into the PDF or
// PostScript file the print job settings name, on the paper the page
// setup chose, each page a bitmap of one pixel a point with the text drawn
// into it kept as text (its rules and boxes go into the file as vectors). One thread; processes wait for the printer at
// yield points only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NativeBitmap;
struct NativeCapturedRun;
struct NativeDeviceContext;
struct NativePrintDocument;
class NativeTextCapture;

// The driver's errors (GetPrintError).
constexpr int16_t kPrintNoError = 0;
constexpr int16_t kPrintErrCancelled = -128;
// The print file cannot be made or was not completed.
constexpr int16_t kPrintErrFile = -36;
// The settings name no paper the printer has.
constexpr int16_t kPrintErrPaper = -50;

// The progress position's two marks.
constexpr int16_t kProgressNotReady = -1;
constexpr int16_t kProgressPageBegun = -2;

enum class PrintFileKind : uint8_t {
    kPdf,
    kPostScript,
};

// The current print record, as the virtual printer reads it: the paper,
// the orientation, the copies, the page range and where the job goes.
struct PrintSettings {
    std::string paperName = "A4";
    // With no paper name: the paper's own size in points, upright.
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    int32_t orientation = 1;      // 1 portrait, 2 landscape
    int32_t scale = 100;
    int32_t copies = 1;
    int32_t firstPage = 1;
    int32_t lastPage = 9999;      // the last page printed; reaching it ends the job
    std::string fileName;         // the print file (a name ending ".ps" is PostScript)
    // The page margins in points (the driver's page rectangle inside the paper).
    int32_t margin = 14;
};
PrintSettings& CurrentPrintSettings();
// The paper's size in points (orientation applied); false for a paper the
// printer does not know.
bool PrintPaperSize(const PrintSettings& settings, int32_t* width, int32_t* height);
// The kind of file the settings' file name asks for.
PrintFileKind PrintFileKindOf(const std::string& fileName);

// The rectangle drawn on: the paper less the margins, in points from the
// paper's corner; each side moved by the process's print margin when one is
// set (-1: not set).
struct PrintRectangle {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};
void GetPrintableRect(PrintRectangle* out);
void SetPrintMargins(int16_t top, int16_t left, int16_t bottom, int16_t right);
void ResetPrintMargins();

// The page of an open document: a bitmap of the paper's size, its device
// context, and the text drawn into it. Owned by the printing layer; valid
// from OpenPrintDocument to FinishPrintJob.
class PrintPort {
public:
    PrintPort(int32_t width, int32_t height);
    ~PrintPort();
    PrintPort(const PrintPort&) = delete;
    PrintPort& operator=(const PrintPort&) = delete;

    bool IsValid() const { return fDC != nullptr; }
    // Who takes the device context or the bitmap may draw anywhere on the
    // page.
    NativeDeviceContext* DC() const
    {
        fDrawnAnywhere = true;
        return fDC;
    }
    NativeBitmap* Bitmap() const
    {
        fDrawnAnywhere = true;
        return fBitmap;
    }
    // The page's bitmap to read, and the rows outside of which it is still
    // white (*top to *bottom, excluded).
    NativeBitmap* PageBitmap(int32_t* top, int32_t* bottom) const;
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    // The page origin (the structure's print offsets): added to what callers place.
    int32_t OriginX() const { return fOriginX; }
    int32_t OriginY() const { return fOriginY; }
    void SetOrigin(int32_t x, int32_t y) { fOriginX = x; fOriginY = y; }
    // Pixels drawn elsewhere placed at (x, y) from the origin, rows top to
    // bottom (excluded) of the source; white source pixels leave the page as it is.
    void PlacePixels(const std::vector<uint32_t>& pixels, int32_t sourceWidth, int32_t top, int32_t bottom,
        int32_t x, int32_t y);
    // The same from rows held elsewhere: sourceRows rows of stride pixels,
    // of which the first columns are placed.
    void PlacePixels(const uint32_t* pixels, int32_t stride, int32_t columns, int32_t sourceRows, int32_t top,
        int32_t bottom, int32_t x, int32_t y);
    // Text runs captured elsewhere: those whose baseline lies in the rows
    // top to bottom (excluded) of the source, moved to (x, y) from the origin.
    void PlaceRuns(const std::vector<NativeCapturedRun>& runs, int32_t top, int32_t bottom, int32_t x, int32_t y);
    // The same with runs no longer wanted: they are moved onto the page.
    void PlaceRuns(std::vector<NativeCapturedRun>&& runs, int32_t top, int32_t bottom, int32_t x, int32_t y);
    const NativeTextCapture& Text() const { return *fText; }
    // The port as a new page of its size: white, without text, its origin
    // and device context afresh; the bitmap's memory is kept.
    bool Reset();

private:
    NativeBitmap* fBitmap = nullptr;
    NativeDeviceContext* fDC = nullptr;
    NativeTextCapture* fText = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fOriginX = 0;
    int32_t fOriginY = 0;
    // The rows that placed pixels reached since the page was white, unless
    // it was drawn on through its context or bitmap.
    int32_t fPlacedTop = 0;
    int32_t fPlacedBottom = 0;
    mutable bool fDrawnAnywhere = false;
    // Makes the page white again, only where it was drawn on.
    void Whiten();
};

// Writes the port's page into the document, reading only its rows that
// are not known to be white; false when the page could not be written.
bool AddPrintPortPage(NativePrintDocument* document, const PrintPort& port);

// --- printer ownership ---
void OpenPrinter();
void ClosePrinter();
// Returns when *owner is 0, or earlier when the program quits; other
// processes run meanwhile.
void WaitForPrinter(const int16_t* owner);
int16_t PrinterOwner();
// Whether the owner word is the current process's (either sign).
bool PrinterOwnedByCurrentProcess();

// --- the print dialogs (the program's forms "PrintJob" and "PageSetup") ---
// The print job dialog on the current settings: copies and the print file.
// With offerPreview the dialog shows its preview box, whose state becomes
// the process's preview field.
bool RunPrintJobDialog(bool offerPreview);
// The page setup dialog: the paper, orientation and scale.
bool RunPageSetupDialog();

// --- pages ---
void OpenPrintDocument(PrintPort** port);
void FinishPrintJob(PrintPort** port);
void ClosePrintPort(PrintPort** port);
void AbortPrinting();
void CancelPrintingOfProcess();
int16_t GetPrintError();
// What the last error was about, in words.
const std::string& GetPrintErrorText();
void SignalPrintAbort();
bool IsDrawingToPrinter();
bool CurrentPortIsPrintPort();
// The page of the current process's open document (null when none).
PrintPort* CurrentPrintPort();
void SetPrintJobName(const std::string& name);
// The process asks for the preview instead of the printer.
void SetPrintPreview(bool preview);
bool PrintPreviewAsked();
// The number of the page begun last (1 for the first), for the caller and the progress.
int16_t PrintPageNumber();

// --- progress ---
void OpenPrintProgress();
void ClosePrintProgress();
void PollPrintProgress();
// Whether the jobs begun from now on show their progress window
// (PrintProgress.h); none does until asked.
void ShowPrintProgressWindow(bool show);
// The position drawn down to on the current page (or one of the marks).
void SetPrintProgressPosition(int16_t position);
int16_t PrintProgressPosition();
bool PrintingCancelled();
void SetPrintingCancelled(bool cancelled);

// What a printing road keeps of its job while it runs: the page open, the
// pages begun, the first printer error and whether the job stops.
struct PageJob {
    PrintPort* port = nullptr;
    int16_t error = 0;          // the first printer error, 0 when none
    int32_t pages = 0;
    bool cancelled = false;

    // Whether the job stops (a cancel from the progress or the preview).
    bool Stopped();
    // The printer's error after a page or an area: it stops the job.
    bool CheckError();
    // Begins the next page; false when the job stops.
    bool BeginPage();
};
