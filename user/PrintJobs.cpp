// The printing layer: printer ownership, the print dialogs, the pages of a
// job on the virtual printer, and the progress of a job.
//
// The owner word, for a process n:
//   0 (free)  -> -n by OpenPrinter, or -> +n by the OpenPrintDocument of a
//                process that did not open the printer (it opens it on the way);
//   -n        -> +n by the first OpenPrintDocument; -> 0 by ClosePrinter;
//   +n        -> 0 by ClosePrinter or AbortPrinting.
// A process that finds the word taken by another waits (WaitForPrinter)
// until it is 0. The page is closed (fPageClosed) after FinishPrintJob or
// an abort, open after OpenPrintDocument opened a port; the process's
// printing field is set from the first page until ClosePrintPort or
// AbortPrinting.
#include "user/PrintJobs.h"

#include "user/PrintPreview.h"
#include "user/PrintProgress.h"

#include "app/dialogs/PrintDialogs.h"

#include "language/commands/DatabaseParameterCommands.h"
#include "language/runtime/LanguageErrors.h"

#include "app/dialogs/WindowKinds.h"
#include "app/shell/Diagnostics.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/StPortSetter.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/SchedulerHooks.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace {

// What each language process keeps of printing.
struct ProcessPrinting {
    bool printing = false;
    bool preview = false;
    int16_t margins[4] = {-1, -1, -1, -1};   // top, left, bottom, right
};

// The process-wide printing state.
struct PrintingState {
    int16_t owner = 0;
    int16_t dialogOwner = 0;
    PrintPort* port = nullptr;        // the open page (the current process's job)
    PrintPort* currentPort = nullptr; // the port drawn into now, when it is the print port
    bool pageClosed = true;
    bool cancelled = false;
    std::string jobName;
    // The driver.
    int16_t error = 0;
    std::string errorText;
    bool driverOpen = false;
    NativePrintDocument* document = nullptr;
    std::string documentFile;
    // Progress.
    int16_t position = 0;
    int16_t lastDrawn = 0;
    int16_t pageNumber = 0;
    int16_t progressNesting = 0;
    // The jobs begun now show their progress window.
    bool progressShown = false;
    // The job of a process that asked for the preview: its pages are shown,
    // not written.
    bool previewing = false;
    bool previewDocument = false;
};

PrintingState sState;
PrintSettings sSettings;
std::map<int16_t, ProcessPrinting> sProcesses;

// The scheduler's own fiber (process 0) prints as a process of its own
// number, so that the owner word can tell it from a free printer.
constexpr int16_t kSchedulerFiberOwner = 32767;

int16_t Current()
{
    const int16_t current = SchedulerCurrentProcess();
    return current != 0 ? current : kSchedulerFiberOwner;
}

// Whether the process of an owner word (either sign) still runs.
bool Alive(int16_t owner)
{
    const int16_t number = int16_t(owner < 0 ? -owner : owner);
    return number == kSchedulerFiberOwner || IsProcessInUse(number);
}

ProcessPrinting& Process()
{
    return sProcesses[Current()];
}

bool OwnedByCurrent()
{
    return sState.owner != 0 && (sState.owner == Current() || sState.owner == -Current());
}

struct PaperSize {
    const char* name;
    int32_t width;
    int32_t height;
};
constexpr PaperSize kPapers[] = {
    {"A4", 595, 842},
    {"Letter", 612, 792},
    {"Legal", 612, 1008},
    {"A3", 842, 1191},
    {"A5", 420, 595},
};

// --- the driver: the virtual printer ---

void DriverOpen()
{
    int32_t width = 0;
    int32_t height = 0;
    sState.error = PrintPaperSize(sSettings, &width, &height) ? kPrintNoError : kPrintErrPaper;
    sState.errorText = sState.error == kPrintNoError ? std::string() : "the printer has no paper " + sSettings.paperName;
    sState.driverOpen = sState.error == kPrintNoError;
}

void DriverClose()
{
    sState.driverOpen = false;
}

// Opens the document on the current settings; the error word says whether.
bool PrintSessionOpenDocument()
{
    int32_t width = 0;
    int32_t height = 0;
    if (!PrintPaperSize(sSettings, &width, &height)) {
        sState.error = kPrintErrPaper;
        return false;
    }
    if (sState.previewing) {
        sState.previewDocument = true;
        sState.error = kPrintNoError;
        sState.jobName.clear();
        return true;
    }
    if (sSettings.fileName.empty()) {
        sState.error = kPrintErrFile;
        sState.errorText = "no print file is named";
        return false;
    }
    std::string reason;
    const NativePrintFormat format
        = PrintFileKindOf(sSettings.fileName) == PrintFileKind::kPostScript ? NativePrintFormat::kPostScript
                                                                            : NativePrintFormat::kPdf;
    sState.document = NativePrintDocumentCreate(sSettings.fileName, format, width, height, &reason);
    sState.documentFile = sSettings.fileName;
    sState.error = sState.document != nullptr ? kPrintNoError : kPrintErrFile;
    sState.errorText = reason;
    sState.jobName.clear();
    return sState.document != nullptr;
}

// The page port kept for the next page (null when none).
std::unique_ptr<PrintPort> sSparePort;

PrintPort* PrintSessionOpenPage()
{
    int32_t width = 0;
    int32_t height = 0;
    if ((sState.document == nullptr && !sState.previewDocument) || !PrintPaperSize(sSettings, &width, &height))
        return nullptr;
    // The page written last lends its bitmap: a page's memory is not
    // taken from the system and given back for every page.
    std::unique_ptr<PrintPort> port = std::move(sSparePort);
    if (port == nullptr || port->Width() != width || port->Height() != height || !port->Reset())
        port = std::make_unique<PrintPort>(width, height);
    if (!port->IsValid())
        return nullptr;
    return port.release();
}

void PrintSessionClosePage(PrintPort* port)
{
    if (port == nullptr)
        return;
    if (sState.previewDocument) {
        // The preview keeps the page and shows it.
        RunPreviewPage(port);
        return;
    }
    if (sState.document != nullptr && sState.error == kPrintNoError
        && !AddPrintPortPage(sState.document, *port))
        sState.error = kPrintErrFile;
    sSparePort.reset(port);
}

void PrintSessionCloseDocument()
{
    sState.previewDocument = false;
    sSparePort.reset();
    if (sState.document == nullptr)
        return;
    std::string reason;
    if (!NativePrintDocumentClose(sState.document, &reason) && sState.error == kPrintNoError) {
        sState.error = kPrintErrFile;
        sState.errorText = reason;
    }
    sState.document = nullptr;
}

// Closes the document, then gives the other processes one turn.
void ClosePrintDocument()
{
    TellServerOfDialogWait(kModalDialogWait);
    PrintSessionCloseDocument();
    YieldNow();
}

} // namespace

// --- settings and geometry ---

PrintSettings& CurrentPrintSettings()
{
    return sSettings;
}

bool PrintPaperSize(const PrintSettings& settings, int32_t* width, int32_t* height)
{
    for (const PaperSize& paper : kPapers) {
        if (settings.paperName != paper.name)
            continue;
        const bool landscape = settings.orientation == 2;
        *width = landscape ? paper.height : paper.width;
        *height = landscape ? paper.width : paper.height;
        return true;
    }
    // A paper of its own size (no name): up to 200 inches a side.
    if (settings.paperName.empty() && settings.paperWidth > 0 && settings.paperHeight > 0
        && settings.paperWidth <= 14400 && settings.paperHeight <= 14400) {
        const bool landscape = settings.orientation == 2;
        *width = landscape ? settings.paperHeight : settings.paperWidth;
        *height = landscape ? settings.paperWidth : settings.paperHeight;
        return true;
    }
    return false;
}

PrintFileKind PrintFileKindOf(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "ps" ? PrintFileKind::kPostScript : PrintFileKind::kPdf;
}

void GetPrintableRect(PrintRectangle* out)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!PrintPaperSize(sSettings, &width, &height)) {
        *out = {};
        return;
    }
    const int16_t* margins = Process().margins;
    const int32_t m = sSettings.margin;
    out->top = margins[0] >= 0 ? margins[0] : m;
    out->left = margins[1] >= 0 ? margins[1] : m;
    out->bottom = height - (margins[2] >= 0 ? margins[2] : m);
    out->right = width - (margins[3] >= 0 ? margins[3] : m);
    out->bottom = std::max(out->top, out->bottom);
    out->right = std::max(out->left, out->right);
}

void SetPrintMargins(int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    int16_t* margins = Process().margins;
    margins[0] = top;
    margins[1] = left;
    margins[2] = bottom;
    margins[3] = right;
}

void ResetPrintMargins()
{
    SetPrintMargins(-1, -1, -1, -1);
}

// --- the print port ---

PrintPort::PrintPort(int32_t width, int32_t height) : fWidth(width), fHeight(height)
{
    fBitmap = NativeBitmapCreate(width, height);
    if (fBitmap == nullptr)
        return;
    NativeBitmapFill(fBitmap, 0xFFFFFFu);
    fPlacedTop = height;
    fPlacedBottom = 0;
    fDC = NativeDCCreateForBitmap(fBitmap);
    fText = new NativeTextCapture;
    NativeBitmapSetTextCapture(fBitmap, fText);
}

bool PrintPort::Reset()
{
    if (fBitmap == nullptr || fText == nullptr)
        return false;
    if (fDC != nullptr)
        NativeDCDelete(fDC);
    Whiten();
    fDC = NativeDCCreateForBitmap(fBitmap);
    fText->Clear();
    fOriginX = 0;
    fOriginY = 0;
    return fDC != nullptr;
}

void PrintPort::Whiten()
{
    if (fDrawnAnywhere) {
        NativeBitmapFill(fBitmap, 0xFFFFFFu);
    } else if (fPlacedTop < fPlacedBottom) {
        uint32_t* pixels = NativeBitmapPixels(fBitmap);
        std::fill(pixels + size_t(fPlacedTop) * size_t(fWidth), pixels + size_t(fPlacedBottom) * size_t(fWidth),
            0xFFFFFFu);
    }
    fDrawnAnywhere = false;
    fPlacedTop = fHeight;
    fPlacedBottom = 0;
}

NativeBitmap* PrintPort::PageBitmap(int32_t* top, int32_t* bottom) const
{
    *top = fDrawnAnywhere ? 0 : fPlacedTop;
    *bottom = fDrawnAnywhere ? fHeight : fPlacedBottom;
    return fBitmap;
}

bool AddPrintPortPage(NativePrintDocument* document, const PrintPort& port)
{
    int32_t top = 0;
    int32_t bottom = 0;
    NativeBitmap* bitmap = port.PageBitmap(&top, &bottom);
    return NativePrintDocumentAddPageRows(document, bitmap, &port.Text().Runs(), top, bottom);
}

PrintPort::~PrintPort()
{
    if (fBitmap != nullptr)
        NativeBitmapSetTextCapture(fBitmap, nullptr);
    if (fDC != nullptr)
        NativeDCDelete(fDC);
    if (fBitmap != nullptr)
        NativeBitmapDelete(fBitmap);
    delete fText;
}

void PrintPort::PlacePixels(const std::vector<uint32_t>& pixels, int32_t sourceWidth, int32_t top, int32_t bottom,
    int32_t x, int32_t y)
{
    if (sourceWidth <= 0)
        return;
    PlacePixels(pixels.data(), sourceWidth, sourceWidth, int32_t(pixels.size() / size_t(sourceWidth)), top, bottom, x,
        y);
}

namespace {

// Whether every pixel of the row is white, whatever its alpha byte. Most
// rows are white with the alpha of their first pixel: they are compared
// with such a row at once, the others pixel by pixel.
bool IsWhiteRow(const uint32_t* row, int32_t count)
{
    if (count <= 0)
        return true;
    if ((row[0] & 0xFFFFFFu) != 0xFFFFFFu)
        return false;
    static std::vector<uint32_t> white;
    if (white.size() < size_t(count) || white.front() != row[0])
        white.assign(std::max(white.size(), size_t(count)), row[0]);
    if (std::memcmp(row, white.data(), size_t(count) * sizeof(uint32_t)) == 0)
        return true;
    uint32_t all = 0xFFFFFFu;
    for (int32_t column = 0; column < count; ++column)
        all &= row[column];
    return (all & 0xFFFFFFu) == 0xFFFFFFu;
}

} // namespace

void PrintPort::PlacePixels(const uint32_t* pixels, int32_t stride, int32_t columns, int32_t sourceRows, int32_t top,
    int32_t bottom, int32_t x, int32_t y)
{
    if (fBitmap == nullptr || pixels == nullptr || columns <= 0 || stride < columns)
        return;
    uint32_t* page = NativeBitmapPixels(fBitmap);
    // The source columns that land on the page.
    const int32_t left = fOriginX + x;
    const int32_t firstColumn = std::max(0, -left);
    const int32_t endColumn = std::min(columns, fWidth - left);
    for (int32_t row = std::max(0, top); row < std::min(bottom, sourceRows); ++row) {
        const int32_t pageY = fOriginY + y + row - top;
        if (pageY < 0 || pageY >= fHeight)
            continue;
        const uint32_t* from = pixels + size_t(row) * size_t(stride);
        // A blank row (text is kept as text, not pixels) leaves the page as it is.
        if (IsWhiteRow(from + firstColumn, endColumn - firstColumn))
            continue;
        uint32_t* to = page + size_t(pageY) * size_t(fWidth);
        fPlacedTop = std::min(fPlacedTop, pageY);
        fPlacedBottom = std::max(fPlacedBottom, pageY + 1);
        // A select, not a branch, so that the row is copied many pixels a step.
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const uint32_t pixel = from[column] & 0xFFFFFFu;
            to[left + column] = pixel != 0xFFFFFFu ? pixel : to[left + column];
        }
    }
}

void PrintPort::PlaceRuns(const std::vector<NativeCapturedRun>& runs, int32_t top, int32_t bottom, int32_t x,
    int32_t y)
{
    std::vector<NativeCapturedRun> copies;
    for (const NativeCapturedRun& run : runs)
        if (!run.y.empty() && run.y.front() >= top && run.y.front() < bottom)
            copies.push_back(run);
    PlaceRuns(std::move(copies), top, bottom, x, y);
}

void PrintPort::PlaceRuns(std::vector<NativeCapturedRun>&& runs, int32_t top, int32_t bottom, int32_t x, int32_t y)
{
    if (fText == nullptr)
        return;
    const double dx = double(fOriginX + x);
    const double dy = double(fOriginY + y - top);
    for (NativeCapturedRun& run : runs) {
        if (run.y.empty() || run.y.front() < top || run.y.front() >= bottom)
            continue;
        for (double& value : run.x)
            value += dx;
        for (double& value : run.y)
            value += dy;
        // Clipped to the band as well as to where the run could be drawn.
        run.clipLeft = int32_t(run.clipLeft + dx);
        run.clipRight = int32_t(run.clipRight + dx);
        run.clipTop = int32_t(std::max(run.clipTop, top) + dy);
        run.clipBottom = int32_t(std::min(run.clipBottom, bottom) + dy);
        fText->Add(std::move(run));
    }
}

// --- printer ownership ---

namespace {

// The window a process waiting for the printer shows: its title, and the
// message (item 3, the waiting process's name, item 2, the owner's name).
constexpr int16_t kPrinterWaitTexts = 173;
constexpr int16_t kPrinterWaitTitleItem = 1;
constexpr int16_t kPrinterWaitOwnerItem = 2;
constexpr int16_t kPrinterWaitWaiterItem = 3;
constexpr int16_t kPrinterWaitWidth = 300;
// Two lines of the window's text, 10 pixels above the screen's bottom.
constexpr int16_t kPrinterWaitHeight = 36;
constexpr int16_t kPrinterWaitBottomGap = 10;
constexpr int16_t kPrinterWaitInset = 2;
constexpr int16_t kPlainWindowDefinition = 2;
constexpr int32_t kPlainWindowKind = 722;
// How long the waiting process sleeps between two looks at the owner word.
constexpr int32_t kPrinterWaitTicks = 300;

std::string ListText(int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, kPrinterWaitTexts, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string ProcessName(int16_t number)
{
    const taskuser* context = FindContextOfProcess(number);
    if (context == nullptr)
        return {};
    const uint8_t length = std::min<uint8_t>(context->name[0], 31);
    return std::string(reinterpret_cast<const char*>(context->name + 1), length);
}

WindowPtr OpenPrinterWaitWindow()
{
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    const int16_t left = int16_t((width - kPrinterWaitWidth) / 2);
    const int16_t bottom = int16_t(height - kPrinterWaitBottomGap);
    const Rect bounds{int16_t(bottom - kPrinterWaitHeight), left, bottom, int16_t(left + kPrinterWaitWidth)};
    const std::string title = ListText(kPrinterWaitTitleItem);
    unsigned char pascal[256] = {};
    pascal[0] = uint8_t(std::min<size_t>(title.size(), 255));
    std::memcpy(pascal + 1, title.data(), pascal[0]);
    return CreateWindowFromRect(bounds, /*keepOnScreen=*/false, pascal, /*visible=*/true, kPlainWindowDefinition,
        kPlainWindowKind, TbInFront(), /*goAway=*/false, 0);
}

// The message, left-justified in the window less 2 pixels on each side,
// in font 1, 12 points.
void DrawPrinterWait(WindowPtr window, int16_t owner)
{
    std::string message = ListText(kPrinterWaitWaiterItem) + ProcessName(CurrentProcessNumber())
        + ListText(kPrinterWaitOwnerItem);
    if (owner != 0)
        message += ProcessName(int16_t(owner < 0 ? -owner : owner));
    unsigned char pascal[256] = {};
    pascal[0] = uint8_t(std::min<size_t>(message.size(), 255));
    std::memcpy(pascal + 1, message.data(), pascal[0]);
    StPortSetter setter(TbGetWindowPort(window));
    TbTextFont(1);
    TbTextSize(12);
    NativeDCRef dc = setter.DeviceContext();
    if (dc == nullptr)
        return;
    const Rect area = TbGetWindowPort(window)->portRect;
    {
        VPainter painter(dc, /*prepare=*/true);
        painter.SetFontSize(12, /*absolute=*/true);
        painter.SetFontStyle(0);
        painter.SetTextColor(0x000000);
        painter.SetFillColor(0xFFFFFF);
        painter.FillRectXYWH(area.left, area.top, area.right - area.left, area.bottom - area.top);
        painter.SetTextMode(kTextTransparent);
        VStr<255> text;
        text.FromMacPString(pascal);
        painter.DrawTextInBox(text, 0, 0, area.left + kPrinterWaitInset, area.top + kPrinterWaitInset,
            area.right - area.left - 2 * kPrinterWaitInset, area.bottom - area.top - 2 * kPrinterWaitInset,
            /*truncate=*/false);
    }
    TbWindowDrawn(window);
}

bool WaitGivenUp()
{
    const taskuser* self = CurrentLanguageContext();
    return QuitRequested || (self != nullptr && self->abortRequested);
}

} // namespace

void WaitForPrinter(const int16_t* owner)
{
    // The word is looked at every 300 ticks; the wait ends as well when the
    // owner's process is gone (it can give nothing back then), when this
    // process is being stopped or when the program quits.
    if (*owner == 0 || !Alive(*owner) || WaitGivenUp())
        return;
    WindowPtr window = OpenPrinterWaitWindow();
    ReportOutputLine("print: " + ProcessName(CurrentProcessNumber()) + " waits for the printer "
        + ProcessName(int16_t(*owner < 0 ? -*owner : *owner)) + " holds");
    while (*owner != 0 && Alive(*owner) && !WaitGivenUp()) {
        if (window != nullptr)
            DrawPrinterWait(window, *owner);
        // The scheduler's own fiber has no delay of its own: it only yields.
        if (SchedulerCurrentProcess() != 0)
            DelayProcess(SchedulerCurrentProcess(), kPrinterWaitTicks);
        YieldNow();
    }
    if (window != nullptr)
        TbDisposeWindow(window);
}

int16_t PrinterOwner()
{
    return sState.owner;
}

bool PrinterOwnedByCurrentProcess()
{
    return OwnedByCurrent();
}

namespace {

// A printer left by a process that is gone is free again: nobody else can
// give it back.
void FreePrinterOfGoneOwner()
{
    if (sState.owner == 0 || OwnedByCurrent() || Alive(sState.owner))
        return;
    delete sState.port;
    sState.port = nullptr;
    sState.currentPort = nullptr;
    sState.pageClosed = true;
    PrintSessionCloseDocument();
    DriverClose();
    sState.owner = 0;
}

} // namespace

void OpenPrinter()
{
    const int16_t current = Current();
    if (PrinterOwner() != 0 && !OwnedByCurrent())
        WaitForPrinter(&sState.owner);
    FreePrinterOfGoneOwner();
    if (PrinterOwner() == 0)
        sState.owner = int16_t(-current);
    if (!sState.driverOpen)
        DriverOpen();
}

void ClosePrinter()
{
    if (!OwnedByCurrent())
        return;
    DriverClose();
    sState.owner = 0;
}

// --- the dialogs ---

namespace {

// The dialog owner for the time of one dialog: false when another process
// keeps it after the wait.
bool TakeDialogOwner()
{
    while (sState.dialogOwner != 0 && sState.dialogOwner != Current() && Alive(sState.dialogOwner))
        YieldNow();
    if (sState.dialogOwner != 0 && sState.dialogOwner != Current() && Alive(sState.dialogOwner))
        return false;
    sState.dialogOwner = Current();
    return true;
}

} // namespace

bool RunPrintJobDialog(bool offerPreview)
{
    if (!TakeDialogOwner())
        return false;
    ProcessPrinting& process = Process();
    if (!offerPreview)
        process.preview = false;
    int32_t copies = sSettings.copies;
    int32_t destination = 2;
    std::string fileName = sSettings.fileName;
    bool preview = process.preview;
    TellServerOfDialogWait(kModalDialogWait);
    const bool accepted = ::RunPrintJobDialog(&copies, &destination, &fileName, offerPreview ? &preview : nullptr);
    if (offerPreview)
        process.preview = preview;
    if (accepted) {
        sSettings.copies = std::max(1, copies);
        sSettings.fileName = fileName;
    }
    sState.dialogOwner = 0;
    return accepted;
}

bool RunPageSetupDialog()
{
    if (!TakeDialogOwner())
        return false;
    // The server is told first how long the client may stay in the dialog.
    TellServerOfDialogWait(kModalDialogWait);
    std::string paper = sSettings.paperName;
    int32_t orientation = sSettings.orientation;
    int32_t scale = sSettings.scale;
    const bool accepted = ::RunPageSetupDialog(&paper, &orientation, &scale);
    if (accepted) {
        PrintSettings wanted = sSettings;
        wanted.paperName = paper;
        wanted.orientation = orientation == 2 ? 2 : 1;
        wanted.scale = scale;
        int32_t width = 0;
        int32_t height = 0;
        // A paper the printer does not have leaves the settings as they were.
        if (PrintPaperSize(wanted, &width, &height))
            sSettings = wanted;
    }
    sState.dialogOwner = 0;
    return accepted;
}

// --- pages ---

void OpenPrintDocument(PrintPort** port)
{
    const int16_t current = Current();
    const bool newJob = sState.owner != current;
    if (PrinterOwner() != 0 && !OwnedByCurrent()) {
        WaitForPrinter(&sState.owner);
        FreePrinterOfGoneOwner();
        if (PrinterOwner() != 0 && !OwnedByCurrent())
            return;
    }
    if (PrinterOwner() == 0)
        OpenPrinter();
    if (newJob || sState.owner < 0) {
        OpenPrintProgress();
        sState.owner = current;
    }
    ProcessPrinting& process = Process();
    if (process.printing && (sState.document != nullptr || sState.previewDocument)) {
        *port = PrintSessionOpenPage();
    } else if (PrintSessionOpenDocument()) {
        *port = PrintSessionOpenPage();
        if (*port == nullptr) {
            ClosePrintDocument();
            sState.error = kPrintErrFile;
        }
    } else {
        *port = nullptr;
    }
    sState.port = *port;
    if (*port != nullptr) {
        sState.pageClosed = false;
        sState.currentPort = *port;
    }
    sState.position = kProgressPageBegun;
    PollPrintProgress();
    if (*port != nullptr) {
        sState.position = 0;
        process.printing = true;
    }
}

void FinishPrintJob(PrintPort** port)
{
    if (sState.pageClosed)
        return;
    PrintSessionClosePage(*port);
    *port = nullptr;
    sState.port = nullptr;
    sState.currentPort = nullptr;
    sState.pageClosed = true;
    sState.position = 0;
}

void ClosePrintPort(PrintPort** port)
{
    ProcessPrinting& process = Process();
    if (*port != nullptr) {
        // A page left open is ended first.
        FinishPrintJob(port);
    }
    if ((sState.document != nullptr || sState.previewDocument) && OwnedByCurrent())
        ClosePrintDocument();
    *port = nullptr;
    sState.currentPort = nullptr;
    process.printing = false;
}

void AbortPrinting()
{
    // A language error pending before the stop outlives it: what the stop
    // does on the way (closing the document yields) must not wipe it.
    const int16_t pendingError = LastLanguageError;
    if (OwnedByCurrent()) {
        if (!sState.pageClosed && sState.port != nullptr) {
            // The unfinished page is not written.
            delete sState.port;
            sState.port = nullptr;
            sState.pageClosed = true;
            sState.position = 0;
        }
        if (sState.document != nullptr || sState.previewDocument)
            ClosePrintDocument();
        sState.currentPort = nullptr;
        if (sState.progressNesting > 0)
            ClosePrintProgress();
        ClosePrinter();
    }
    Process().printing = false;
    if (LastLanguageError == 0)
        LastLanguageError = pendingError;
}

void CancelPrintingOfProcess()
{
    if (sState.owner != 0 && sState.owner == Current())
        AbortPrinting();
}

int16_t GetPrintError()
{
    return sState.error;
}

const std::string& GetPrintErrorText()
{
    return sState.errorText;
}

void SignalPrintAbort()
{
    sState.error = kPrintErrCancelled;
    sState.errorText = "the print job was cancelled";
}

bool CurrentPortIsPrintPort()
{
    return sState.currentPort != nullptr && sState.currentPort == sState.port;
}

bool IsDrawingToPrinter()
{
    return Process().printing && CurrentPortIsPrintPort();
}

PrintPort* CurrentPrintPort()
{
    return OwnedByCurrent() ? sState.port : nullptr;
}

void SetPrintJobName(const std::string& name)
{
    sState.jobName = name.substr(0, 255);
}

void SetPrintPreview(bool preview)
{
    Process().preview = preview;
}

bool PrintPreviewAsked()
{
    return Process().preview;
}

int16_t PrintPageNumber()
{
    return sState.pageNumber;
}

// --- progress ---

void OpenPrintProgress()
{
    ++sState.progressNesting;
    sState.pageNumber = 0;
    sState.previewing = Process().preview;
    if (sState.previewing) {
        OpenPreviewWindow();
    } else if (sState.progressNesting == 1 && sState.progressShown) {
        int32_t width = 0;
        int32_t height = 0;
        if (!PrintPaperSize(sSettings, &width, &height))
            height = 842;   // a paper the printer lacks fails the job; the window only needs a height
        OpenProgressWindow(height);
    }
    sState.cancelled = false;
    sState.lastDrawn = 0;
    sState.position = kProgressNotReady;
    PollPrintProgress();
    sState.position = 0;
}

void ClosePrintProgress()
{
    if (sState.progressNesting > 0)
        --sState.progressNesting;
    sState.pageNumber = 0;
    if (sState.progressNesting == 0) {
        CloseProgressWindow();
        ClosePreviewWindow();
        sState.previewing = false;
    }
}

void PollPrintProgress()
{
    if (sState.position == kProgressPageBegun) {
        ++sState.pageNumber;
        sState.position = 0;
    }
    // The user stopped the job in its progress window.
    if (ProgressWindowOpen() && PollProgressWindow(sState.position, sState.pageNumber))
        SetPrintingCancelled(true);
    // A process asked to stop (the program quits) cancels its job.
    if (const taskuser* context = CurrentLanguageContext(); context != nullptr && context->abortRequested)
        SetPrintingCancelled(true);
    // Other processes run between two polls.
    YieldNow();
    sState.lastDrawn = sState.position;
}

void ShowPrintProgressWindow(bool show)
{
    sState.progressShown = show;
}

void SetPrintProgressPosition(int16_t position)
{
    sState.position = position;
}

int16_t PrintProgressPosition()
{
    return sState.position;
}

bool PrintingCancelled()
{
    return sState.cancelled;
}

void SetPrintingCancelled(bool cancelled)
{
    sState.cancelled = cancelled;
    if (cancelled)
        SignalPrintAbort();
}

// --- a printing road's job ---

bool PageJob::Stopped()
{
    if (PrintingCancelled())
        cancelled = true;
    return cancelled;
}

bool PageJob::CheckError()
{
    if (const int16_t printerError = GetPrintError(); printerError != kPrintNoError) {
        if (error == 0)
            error = printerError;
        cancelled = true;
    }
    return !cancelled;
}

bool PageJob::BeginPage()
{
    OpenPrintDocument(&port);
    if (port == nullptr && GetPrintError() == kPrintNoError)
        cancelled = true;
    if (!CheckError())
        return false;
    ++pages;
    return true;
}
