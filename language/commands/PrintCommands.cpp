// The printing commands over the program's print record and print job.
#include "language/commands/PrintCommands.h"
#include "language/commands/PrintSpool.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/MenuCommands.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"

#include "framework/core/RealNumbers.h"
#include "framework/graphics/VPrintSession.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/HookRegistry.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

const char* const kVirtualPrinterName = "Korvana PDF";

namespace {

constexpr int16_t kCommandPrintFormArea = 5;
constexpr int16_t kCommandPageBreak = 6;
constexpr int16_t kCommandPrintSelection = 39;
constexpr int16_t kCommandSubtotal = 97;
constexpr int16_t kCommandAccumulate = 303;
constexpr int16_t kCommandBreakLevel = 101;
constexpr int16_t kCommandPrintSettings = 106;
constexpr int16_t kCommandPrintingPage = 275;
constexpr int16_t kCommandUseFormPrintSettings = 299;
constexpr int16_t kCommandSetBreakLevels = 302;
constexpr int16_t kCommandPrintPosition = 702;
constexpr int16_t kCommandPrintableArea = 703;
constexpr int16_t kCommandGetPrintMarker = 708;
constexpr int16_t kCommandSetPrintMarker = 709;
constexpr int16_t kCommandSetPrintMargins = 710;
constexpr int16_t kCommandGetPrintMargins = 711;
constexpr int16_t kCommandSetPrintOption = 733;
constexpr int16_t kCommandGetPrintOption = 734;
constexpr int16_t kCommandPrintOptionValues = 785;
constexpr int16_t kCommandSelectPrinter = 787;
constexpr int16_t kCommandCurrentPrinter = 788;
constexpr int16_t kCommandPrinterList = 789;

// Runtime error list message for print errors, and the language errors.
constexpr int16_t kMessagePrintError = 46;
constexpr int16_t kErrNotPrintingEvent = 71;
constexpr int16_t kErrNumericVariable = 7;
constexpr int16_t kErrTextVariable = 8;
constexpr int16_t kErrNoTableGiven = 5;
constexpr int16_t kErrBreakLevelOutsidePrinting = -4;
constexpr int16_t kErrPrintingAlready = 253;
constexpr int16_t kErrSubtotalOutsidePrinting = -7;
constexpr int16_t kErrNoField = 28;
constexpr int16_t kErrSubtotalNotNumeric = 2;
// Break levels 0 to 20.
constexpr int32_t kBreakLevels = 21;
// The print error of a job the user (or "*") cancelled.
constexpr int16_t kPrintCancelled = -128;
// The print error of a job whose document could not be opened.
constexpr int16_t kPrintNoDocument = -1;

// The operator codes of a bare "*" and ">" argument.
constexpr uint8_t kStarCode = 3;
constexpr uint8_t kGreaterCode = 5;

// Marker positions are pixels from the form's top, at most this far.
constexpr int32_t kMarkerLimit = 32000;
// The printer's own margins: 5 mm in points.
constexpr int32_t kPrinterMargin = 14;

struct Paper {
    const char* name;
    int16_t id;       // the paper code
    int32_t width;    // tenths of a millimetre
    int32_t height;
};
constexpr Paper kPapers[] = {
    {"A4", 9, 2100, 2970},
    {"Letter", 1, 2159, 2794},
    {"Legal", 5, 2159, 3556},
    {"A3", 8, 2970, 4200},
    {"A5", 11, 1480, 2100},
};

struct Source {
    const char* name;
    int16_t id;
};
constexpr int16_t kAutomaticSource = 15;
constexpr Source kSources[] = {
    {"Automatic", kAutomaticSource},
    {"Upper tray", 1},
    {"Lower tray", 2},
    {"Manual feed", 4},
};

// The current print record.
struct PrintRecord {
    std::string printer = kVirtualPrinterName;
    int16_t paperId = 9;
    int32_t paperWidth = 2100;
    int32_t paperHeight = 2970;
    int32_t orientation = 1;
    int32_t scale = 100;
    int32_t copies = 1;
    int16_t sourceId = kAutomaticSource;
    int32_t color = 1;            // option 6
    int32_t hideProgress = 0;     // option 7
    int32_t pageRange = 0;        // option 8
    int32_t destination = 1;      // option 9: 1 the spool folder, 2 a file
    std::string destinationFile;
    int32_t spooling = 1;         // option 11: 1, 2 or 3
    std::string documentName;     // option 12
};
PrintRecord sRecord;

// A field whose values the selection's printing adds up, per break level.
struct Accumulator {
    int16_t table = 0;
    int16_t field = 0;
    std::vector<uint8_t> reference;   // the field's argument record
    double levels[kBreakLevels] = {};
    // Over the whole printing: the sum of the squares and the records added.
    double sumOfSquares = 0;
    // The smallest and the largest value: a maximum starts at 0, as the
    // registers of a print run do, a minimum at 1e50.
    double minimum = 1e50;
    double maximum = 0;
    int32_t count = 0;
};

// What a process keeps of printing.
struct ProcessPrinting {
    std::vector<Accumulator> accumulators;
    bool settingsChosen = false;
    bool settingsFromForm = false;
    int16_t margins[4] = {-1, -1, -1, -1};   // top, left, bottom, right; -1 the printer's own
    uint8_t option14 = 0;
    bool printing = false;          // while the selection prints
    int16_t printTable = 0;         // the table printed, while it prints
    int32_t printedCount = 0;       // the records accumulated so far
    bool breakProcessing = false;
    int16_t breakLevel = 0;
    int16_t pageBreakLevel = 0;
};
std::map<uint32_t, ProcessPrinting> sProcesses;

ProcessPrinting& Process()
{
    const taskuser* context = CurrentLanguageContext();
    return sProcesses[context != nullptr ? context->creationSerial : 0];
}

// A print run of the table begins: its accumulators start again, no record
// counted yet.
void StartPrintRun(ProcessPrinting& process, int16_t table)
{
    for (Accumulator& accumulator : process.accumulators) {
        std::fill(std::begin(accumulator.levels), std::end(accumulator.levels), 0.0);
        accumulator.sumOfSquares = 0;
        accumulator.minimum = 1e50;
        accumulator.maximum = 0;
        accumulator.count = 0;
    }
    process.printedCount = 0;
    process.printTable = table;
    process.printing = true;
}

// The print job: one for the program, owned by the process that opened it.
struct PrintJob {
    bool open = false;
    int16_t process = 0;
    int32_t position = 0;       // the height used on the page
    int32_t page = 0;           // the page being printed, from 1
    std::string file;
};
PrintJob sJob;
int16_t sPrintError = 0;
int sSpoolSerial = 0;

// The form being printed, while its methods run and it is drawn: the
// context its methods run in, and its three markers (indexes: 0 the
// break marker 100, 1 the header marker 200, 2 the detail marker 0).
struct PrintingForm {
    void* formContext = nullptr;
    int16_t markers[3] = {0, 0, 0};
};
PrintingForm* sPrintingForm = nullptr;

NullPrintCommandDelegate sNullDelegate;
PrintCommandDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("PrintCommandDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

NullPrintJobDelegate sNullJobDelegate;
PrintJobDelegate* sJobDelegate = &sNullJobDelegate;
const bool kJobDelegateSlotListed = (RegisterDelegateSlot("PrintJobDelegate",
    [](const void*) { return sJobDelegate != &sNullJobDelegate; }, nullptr), true);

void Report(int16_t message, int16_t code)
{
    ReportRuntimeError(message, code);
    if (LastLanguageError == 0)
        LastLanguageError = code;
}

void PString(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

int16_t ProcessNumber()
{
    const taskuser* context = CurrentLanguageContext();
    return context != nullptr ? context->processNumber : CurrentProcessNumber();
}

bool JobOpen()
{
    return sJob.open;
}

bool InPrintingProcess()
{
    return JobOpen() && std::abs(sJob.process) == std::abs(ProcessNumber());
}

// The operator code of argument n when it is a bare operator (as the
// operator token, or the code the syntax passed for it), else 0.
uint8_t OperatorArg(const CommandFrame* frame, int16_t n)
{
    int32_t code = 0;
    return OperatorArgument(frame, n, &code) && code > 0 && code < 256 ? uint8_t(code) : 0;
}

bool IsTextArg(const CommandFrame* frame, int16_t n)
{
    const ValueCell* value = ArgValue(frame, n);
    if (value == nullptr)
        return false;
    const uint8_t type = CellType(value);
    return type == kCellString || type == kCellText || type == kCellFixedString;
}

// --- paper geometry, in points ---

int32_t ToPoints(int32_t tenths)
{
    return int32_t(std::lround(tenths * 72.0 / 254.0));
}

int32_t ToTenths(double points)
{
    return int32_t(points * 254.0 / 72.0);
}

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

const Paper* PaperById(int16_t id);

// The print record's paper, orientation and copies in a session's
// settings (the page margins 0: the commands keep their own).
void RecordIntoSession(VPrintSession_Root& session)
{
    VPrintSettings settings;
    session.ExportSettings(&settings);
    const bool landscape = sRecord.orientation == 2;
    settings.paperCode = PaperById(sRecord.paperId) != nullptr ? sRecord.paperId : int16_t(-1);
    settings.landscape = landscape ? 1 : 0;
    settings.paperWidth = (landscape ? sRecord.paperHeight : sRecord.paperWidth) * 10;
    settings.paperHeight = (landscape ? sRecord.paperWidth : sRecord.paperHeight) * 10;
    settings.scale = 100;
    settings.marginLeft = settings.marginRight = settings.marginTop = settings.marginBottom = 0;
    settings.deviceLeft = settings.deviceRight = settings.deviceTop = settings.deviceBottom = 0;
    session.ImportSettings(settings);
    session.SetCopies(std::max(1, sRecord.copies));
    session.SetPaperSource(sRecord.sourceId);
    session.SetColorMode(sRecord.color);
    session.SetStoredName(sRecord.documentName);
}

// The page setup as the forms keep it: the print record of the printer's
// settings, at the virtual printer's 72 dots per inch.
Handle sPageSetup = nullptr;

Rect PaperRect()
{
    if (sPageSetup == nullptr)
        sPageSetup = NewPrintRecord();
    VPrintSession_Root session;
    RecordIntoSession(session);
    std::string error;
    PrintRect paper;
    // The commands' papers are at most 200 inches a side: they always fit.
    if (WritePrintRecordRects(sPageSetup, session, 72, &error))
        GetPrintPaperRect(sPageSetup, &paper);
    return {0, 0, paper.right - paper.left, paper.bottom - paper.top};
}

Rect PageRect()
{
    const ProcessPrinting& process = Process();
    const auto margin = [&](int32_t i) {
        return process.margins[i] >= 0 ? int32_t(process.margins[i]) : kPrinterMargin;
    };
    const Rect paper = PaperRect();
    Rect page{margin(1), margin(0), paper.right - margin(3), paper.bottom - margin(2)};
    page.right = std::max(page.left, page.right);
    page.bottom = std::max(page.top, page.bottom);
    return page;
}

const Paper* PaperById(int16_t id)
{
    for (const Paper& paper : kPapers)
        if (paper.id == id)
            return &paper;
    return nullptr;
}

// The paper whose size is within one unit of the size.
const Paper* PaperOfSize(int32_t width, int32_t height)
{
    for (const Paper& paper : kPapers)
        if (std::abs(paper.width - width) <= 1 && std::abs(paper.height - height) <= 1)
            return &paper;
    return nullptr;
}

const Paper* PaperByName(const std::string& name)
{
    for (const Paper& paper : kPapers)
        if (name == paper.name)
            return &paper;
    return nullptr;
}

std::string CurrentPaperName()
{
    const Paper* paper = PaperById(sRecord.paperId);
    if (paper == nullptr)
        paper = PaperOfSize(sRecord.paperWidth, sRecord.paperHeight);
    return paper != nullptr ? paper->name : std::string();
}

void SetPaper(const Paper& paper)
{
    sRecord.paperId = paper.id;
    sRecord.paperWidth = paper.width;
    sRecord.paperHeight = paper.height;
}

// --- the print job ---

std::string SpoolFile()
{
    return PrintSpoolFile("print", &sSpoolSerial);
}

void CloseJob(bool cancelled);

// What a job of the print record is opened with (a new spool file unless
// the record names its destination file).
PrintJobRequest RequestOfRecord()
{
    PrintJobRequest request;
    request.paperName = CurrentPaperName();
    request.paperWidth = ToPoints(sRecord.paperWidth);
    request.paperHeight = ToPoints(sRecord.paperHeight);
    request.orientation = sRecord.orientation;
    request.copies = std::max(1, sRecord.copies);
    request.fileName =
        sRecord.destination == 2 && !sRecord.destinationFile.empty() ? sRecord.destinationFile : SpoolFile();
    request.jobName = sRecord.documentName.empty() ? request.fileName : sRecord.documentName;
    return request;
}

// Opens the job's document for the current process; false with the print
// error set when it cannot be written. The printer is one: while another
// process's job is open, this process waits for it (the job delegate's
// opening waits for the printer) and then opens its own.
bool OpenPrintDocument()
{
    if (InPrintingProcess())
        return true;
    // The job of a process that ended without closing it is given up.
    if (JobOpen() && !IsProcessInUse(int16_t(std::abs(sJob.process))))
        CloseJob(/*cancelled=*/true);
    const PrintJobRequest request = RequestOfRecord();
    std::string reason;
    if (!sJobDelegate->OpenJob(request, &reason) || JobOpen()) {
        // A job still open is another process's (the wait was given up):
        // it stays as it is.
        sPrintError = kPrintNoDocument;
        return false;
    }
    sPrintError = 0;
    sJob.open = true;
    sJob.process = ProcessNumber();
    sJob.position = 0;
    sJob.page = 1;
    sJob.file = request.fileName;
    return true;
}

// Ends the job: its pages written (cancelled: the file removed).
void CloseJob(bool cancelled)
{
    if (!sJob.open)
        return;
    if (!sJobDelegate->CloseJob(cancelled) && !cancelled)
        sPrintError = kPrintNoDocument;
    if (cancelled)
        std::remove(sJob.file.c_str());
    sJob = PrintJob{};
}

void NewPage()
{
    if (!JobOpen())
        return;
    if (!sJobDelegate->NextPage())
        sPrintError = kPrintNoDocument;
    ++sJob.page;
    sJob.position = 0;
}

PrintDialogSettings DialogSettingsOfRecord();
bool ApplyDialogSettings(const PrintDialogSettings& settings);

// --- the printing form's markers ---

// The index of a marker number; -1 for none.
int32_t MarkerIndex(int32_t number)
{
    switch (number) {
    case 0:
        return 2;
    case 100:
        return 0;
    case 200:
        return 1;
    default:
        return -1;
    }
}

// Top to bottom: header (1), detail (2), break (0).
int32_t PrecedingMarker(int32_t index)
{
    return index == 2 ? 1 : index == 0 ? 2 : -1;
}

int32_t FollowingMarker(int32_t index)
{
    return index == 1 ? 2 : index == 2 ? 0 : -1;
}

// The form being printed when the running method runs for it in a
// printing event; else error 71 and OK 0, null.
PrintingForm* PrintingFormOfMethod()
{
    const MethodFrame* frame = CurrentMethodFrame;
    const bool printingEvent = frame != nullptr
        && (frame->eventCode == kPrintEventHeader || frame->eventCode == kPrintEventDetail
            || frame->eventCode == kPrintEventBreak || frame->eventCode == kPrintEventFormArea);
    if (!printingEvent || sPrintingForm == nullptr || frame->formContext != sPrintingForm->formContext) {
        RaiseCommandError(kErrNotPrintingEvent);
        SetOKStatus(0);
        return nullptr;
    }
    return sPrintingForm;
}

void CmdGetPrintMarker(CommandFrame* frame)
{
    PrintingForm* form = PrintingFormOfMethod();
    if (form == nullptr)
        return;
    const int32_t index = MarkerIndex(GetArgLong(frame, 1));
    if (index < 0) {
        SetResultLong(frame, -1);
        SetOKStatus(0);
        return;
    }
    SetResultLong(frame, std::max<int32_t>(-1, form->markers[index]));
    SetOKStatus(1);
}

void CmdSetPrintMarker(CommandFrame* frame)
{
    PrintingForm* form = PrintingFormOfMethod();
    if (form == nullptr)
        return;
    const int32_t index = MarkerIndex(GetArgLong(frame, 1));
    if (index < 0) {
        SetOKStatus(0);
        return;
    }
    const int32_t preceding = PrecedingMarker(index);
    const int32_t floor = preceding >= 0 ? form->markers[preceding] : 0;
    const int32_t wanted = std::clamp(GetArgLong(frame, 2), 0, kMarkerLimit);
    if (frame->argumentCount >= 3) {
        // The marker and every one below it move together.
        const int32_t delta = std::max(wanted, floor) - form->markers[index];
        for (int32_t i = index; i >= 0; i = FollowingMarker(i))
            form->markers[i] = int16_t(std::clamp(form->markers[i] + delta, 0, kMarkerLimit));
    } else {
        const int32_t following = FollowingMarker(index);
        const int32_t ceiling = following >= 0 ? form->markers[following] : kMarkerLimit;
        form->markers[index] = int16_t(std::clamp(wanted, floor, std::max(floor, ceiling)));
    }
    SetOKStatus(1);
}

// --- form areas and pages ---

// Prints a band of the form onto the job's page at the print position,
// after the form's methods ran for the event (a new page first when the
// band does not fit below what the page holds); the band's height, or -1
// when printing was cancelled meanwhile. top < 0 asks for the band a
// marker (marker >= 0) or the detail area gives.
int32_t PrintFormBand(void* form, void* context, int32_t height, uint8_t event, int32_t top, int32_t bottom,
    int32_t marker)
{
    PrintingForm printing;
    printing.formContext = context;
    const int16_t formHeight = int16_t(std::clamp(height, 0, kMarkerLimit));
    printing.markers[0] = formHeight;
    printing.markers[1] = 0;
    printing.markers[2] = formHeight;
    if (top < 0) {
        top = printing.markers[1];
        bottom = printing.markers[2];
        if (const int32_t index = MarkerIndex(marker); marker >= 0 && index >= 0) {
            const int32_t preceding = PrecedingMarker(index);
            top = preceding >= 0 ? printing.markers[preceding] : 0;
            bottom = std::max<int32_t>(top, printing.markers[index]);
        }
    }

    PrintingForm* saved = sPrintingForm;
    sPrintingForm = &printing;
    sDelegate->SendPrintEvent(form, event, top, bottom);
    sPrintingForm = saved;
    if (sPrintError == kPrintCancelled || !JobOpen())
        return -1;

    const int32_t band = bottom - top;
    const Rect page = PageRect();
    if (sJob.position > 0 && sJob.position + band > page.bottom - page.top)
        NewPage();
    if (band > 0) {
        if (VPainter* painter = sJobDelegate->PagePainter(); painter != nullptr)
            sDelegate->DrawPrintBand(form, top, bottom, *painter, page.left, page.top + sJob.position);
    }
    sJob.position += band;
    // A job cancelled from the printer's progress ends as a cancelled one.
    if (!sJobDelegate->PagePrinted(page.top + sJob.position)) {
        (void)AbortPrintJobOfProcess(ProcessNumber());   // the job is this process's
        return -1;
    }
    return band;
}

// Print form area ({table;} form {; area {; area end}}).
void CmdFormByName(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    if (table == 0) {
        RaiseCommandError(kErrNoTableGiven);
        return;
    }
    const std::string formName = ArgPStringText(frame, next);
    int32_t width = 0;
    int32_t height = 0;
    void* context = nullptr;
    void* form = sDelegate->OpenPrintForm(table, formName, &width, &height, &context);
    if (form == nullptr) {
        SetOKStatus(0);
        return;
    }
    if (!OpenPrintDocument()) {
        sDelegate->ClosePrintForm(form);
        SetOKStatus(0);
        return;
    }
    // The band: two numbers, a marker, or the detail area.
    int32_t top = -1;
    int32_t bottom = -1;
    int32_t marker = -1;
    int32_t first = 0;
    int32_t second = 0;
    if (GetOptionalArgLong(frame, int16_t(next + 2), &second) && GetOptionalArgLong(frame, int16_t(next + 1), &first)) {
        top = std::clamp(first, 0, kMarkerLimit);
        bottom = std::clamp(second, 0, kMarkerLimit);
        if (bottom < top)
            top = bottom = 0;
    } else if (GetOptionalArgLong(frame, int16_t(next + 1), &first)) {
        marker = first;
    }
    const int32_t band = PrintFormBand(form, context, height, kPrintEventFormArea, top, bottom, marker);
    sDelegate->ClosePrintForm(form);
    if (band < 0) {
        SetOKStatus(0);
        return;
    }
    SetResultLong(frame, band);
    SetOKStatus(1);
}

// Adds the current record's values of the table's accumulated fields to
// every level from 0 to the break level.
void AddToAccumulators(ProcessPrinting& process, int16_t table)
{
    const int32_t highest = std::clamp<int32_t>(process.breakLevel, 0, kBreakLevels - 1);
    for (Accumulator& accumulator : process.accumulators) {
        if (accumulator.table != table)
            continue;
        ValueCell cell;
        ResetCell(&cell);
        ReadFieldArg(accumulator.reference.data(), &cell);
        double value = 0;
        switch (CellType(&cell)) {
        case kCellReal:
            value = CellReal(&cell, kCellValueOffset);
            break;
        case kCellLongint:
        case kCellTime:
            value = CellLong(&cell, kCellValueOffset);
            break;
        case kCellInteger:
            value = int16_t(CellLong(&cell, kCellValueOffset) & 0xFFFF);
            break;
        default:
            break;
        }
        ClearValue(&cell);
        for (int32_t level = 0; level <= highest; ++level)
            accumulator.levels[level] += value;
        accumulator.sumOfSquares += value * value;
        accumulator.minimum = std::min(accumulator.minimum, value);
        accumulator.maximum = std::max(accumulator.maximum, value);
        ++accumulator.count;
    }
    ++process.printedCount;
}

void PrintSelectionWithForm(int16_t table, const std::string& formName, bool star, bool keepOpen);

// Print selection ({table} {; form} {; *} {; >}): the detail area of the
// form once for every record of the table's selection. "*" prints without
// the dialogs, ">" as well and leaves the job open for more.
void CmdPrintSelection(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    if (table == 0) {
        RaiseCommandError(kErrNoTableGiven);
        return;
    }
    std::string formName;
    if (next <= frame->argumentCount && IsTextArg(frame, next))
        formName = ArgPStringText(frame, next++);
    bool star = false;
    bool keepOpen = false;
    for (int16_t n = next; n <= frame->argumentCount; ++n) {
        star = star || OperatorArg(frame, n) == kStarCode;
        keepOpen = keepOpen || OperatorArg(frame, n) == kGreaterCode;
    }
    // The process's menu bar is the same after the printing as before it,
    // whatever bar the form's method installed while it printed.
    const int16_t bar = CurrentProcessMenuBar();
    PrintSelectionWithForm(table, formName, star, keepOpen);
    RestoreProcessMenuBar(bar);
}

// The table's selection printed through the named form's detail area; OK
// tells whether it was.
void PrintSelectionWithForm(int16_t table, const std::string& formName, bool star, bool keepOpen)
{
    ProcessPrinting& process = Process();
    if (process.printing) {
        RaiseCommandError(kErrPrintingAlready);
        return;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr || formName.empty()) {
        SetOKStatus(0);
        return;
    }
    // A form with areas of its own prints them through the printing
    // layer's form printing, as a job of its own; one left open for more
    // (or still open) takes the form's detail a record at a time.
    if (JobOpen() && !IsProcessInUse(int16_t(std::abs(sJob.process))))
        CloseJob(/*cancelled=*/true);   // the job of a process that ended is given up
    if (!keepOpen && !JobOpen()) {
        const int serial = sSpoolSerial;
        bool ok = false;
        if (sJobDelegate->PrintSelectionThroughAreas(
                RequestOfRecord(), table, formName, /*noDialogs=*/star || process.settingsChosen, &ok)) {
            process.settingsChosen = false;
            SetOKStatus(ok ? 1 : 0);
            return;
        }
        sSpoolSerial = serial;   // the spool file named for it is not made
    }
    if (!star && !keepOpen && !process.settingsChosen) {
        PrintDialogSettings settings = DialogSettingsOfRecord();
        if (!sDelegate->RunPrintJobDialog(&settings) || !sDelegate->RunPageSetupDialog(&settings)
            || !ApplyDialogSettings(settings)) {
            SetOKStatus(0);
            return;
        }
    }
    if (!keepOpen)
        process.settingsChosen = false;
    if (!OpenPrintDocument()) {
        SetOKStatus(0);
        return;
    }
    const int32_t saved = state->selectionPosition;
    StartPrintRun(process, table);
    bool printed = true;
    for (int32_t i = 0; i < state->selectionSize && printed; ++i) {
        // A failed load is reported by the load.
        (void)MakeRecordCurrent(GetSelectedRecordNumber(i, table), table, false);
        state->selectionPosition = i;
        AddToAccumulators(process, table);
        int32_t width = 0;
        int32_t height = 0;
        void* context = nullptr;
        void* form = sDelegate->OpenPrintForm(table, formName, &width, &height, &context);
        if (form == nullptr) {
            printed = false;
            break;
        }
        printed = PrintFormBand(form, context, height, kPrintEventDetail, -1, -1, -1) >= 0;
        sDelegate->ClosePrintForm(form);
    }
    process.printing = false;
    process.printTable = 0;
    // The record that was current before comes back.
    if (saved >= 0 && saved < state->selectionSize)
        // A failed load is reported by the load.
        (void)MakeRecordCurrent(GetSelectedRecordNumber(saved, table), table, false);
    else
        (void)MakeRecordCurrent(kNoRecord, table, false);   // a failed load is reported by the load
    state->selectionPosition = saved;
    if (!keepOpen && JobOpen())
        CloseJob(/*cancelled=*/false);
    SetOKStatus(printed ? 1 : 0);
}

// Page break {* or >}.
void CmdPageBreak(CommandFrame* frame)
{
    if (!InPrintingProcess())
        return;
    const uint8_t code = frame->argumentCount >= 1 ? OperatorArg(frame, 1) : 0;
    if (code == kStarCode) {
        (void)AbortPrintJobOfProcess(ProcessNumber());   // the job is this process's
        return;
    }
    ServiceDebugWindowIfOpen();
    // ">" goes on to the next page; so does a page break of a method run
    // while the selection prints, whose job ends with the selection.
    if (code == kGreaterCode || frame->argumentCount >= 1 || Process().printing) {
        NewPage();
        return;
    }
    CloseJob(/*cancelled=*/false);
    if (sPrintError != 0 && sPrintError != kPrintCancelled)
        Report(kMessagePrintError, sPrintError);
}

void CmdPrintingPage(CommandFrame* frame)
{
    SetResultLong(frame, InPrintingProcess() ? sJob.page : 0);
}

void CmdPrintPosition(CommandFrame* frame)
{
    const bool printing = InPrintingProcess();
    SetResultLong(frame, printing ? std::max(0, sJob.position) : 0);
    SetOKStatus(printing ? 1 : 0);
}

// --- the settings ---

void CmdPrintableArea(CommandFrame* frame)
{
    const Rect page = PageRect();
    SetVarArgLong(frame, 1, page.right - page.left);
    if (LastLanguageError == 0 && frame->argumentCount >= 2)
        SetVarArgLong(frame, 2, page.bottom - page.top);
}

void CmdSetPrintMargins(CommandFrame* frame)
{
    int32_t values[4];
    for (int16_t i = 0; i < 4; ++i)
        values[i] = GetArgLong(frame, int16_t(i + 1));
    for (const int32_t value : values)
        if (value < -1 || value > kMarkerLimit) {
            SetOKStatus(0);
            return;
        }
    ProcessPrinting& process = Process();
    // Arguments: left, top, right, bottom; kept top, left, bottom, right.
    process.margins[0] = int16_t(values[1]);
    process.margins[1] = int16_t(values[0]);
    process.margins[2] = int16_t(values[3]);
    process.margins[3] = int16_t(values[2]);
    SetOKStatus(1);
}

void CmdGetPrintMargins(CommandFrame* frame)
{
    const Rect page = PageRect();
    const Rect paper = PaperRect();
    const int32_t values[4] = {page.left - paper.left, page.top - paper.top, paper.right - page.right,
        paper.bottom - page.bottom};
    for (int16_t i = 0; i < 4 && LastLanguageError == 0; ++i)
        SetVarArgLong(frame, int16_t(i + 1), values[i]);
}

PrintDialogSettings DialogSettingsOfRecord()
{
    PrintDialogSettings settings;
    settings.paperName = CurrentPaperName();
    settings.orientation = sRecord.orientation;
    settings.scale = sRecord.scale;
    settings.copies = sRecord.copies;
    settings.destination = sRecord.destination;
    settings.fileName = sRecord.destinationFile;
    return settings;
}

// The dialogs' settings into the print record; false (nothing changed)
// when one of them is not a value the record takes.
bool ApplyDialogSettings(const PrintDialogSettings& settings)
{
    const Paper* paper = PaperByName(settings.paperName);
    if (paper == nullptr || settings.orientation < 1 || settings.orientation > 2 || settings.scale < 1
        || settings.scale > 1000 || settings.copies < 1 || settings.copies > 9999 || settings.destination < 1
        || settings.destination > 2 || (settings.destination == 2 && settings.fileName.empty()))
        return false;
    SetPaper(*paper);
    sRecord.orientation = settings.orientation;
    sRecord.scale = settings.scale;
    sRecord.copies = settings.copies;
    sRecord.destination = settings.destination;
    sRecord.destinationFile = settings.fileName;
    return true;
}

void CmdPrintSettings(CommandFrame*)
{
    ServiceDebugWindowIfOpen();
    if (InPrintingProcess())
        CloseJob(/*cancelled=*/false);
    PrintDialogSettings settings = DialogSettingsOfRecord();
    const bool accepted = sDelegate->RunPrintJobDialog(&settings) && sDelegate->RunPageSetupDialog(&settings)
        && ApplyDialogSettings(settings);
    if (accepted)
        Process().settingsChosen = true;
    SetOKStatus(accepted ? 1 : 0);
}

// --- the printers and the options ---

void CmdSelectPrinter(CommandFrame* frame)
{
    const std::string name = ArgPStringText(frame, 1);
    const bool known = name == kVirtualPrinterName;
    if (known) {
        sRecord.printer = name;
        Process().settingsChosen = true;
    }
    SetOKStatus(known ? 1 : 0);
}

void CmdCurrentPrinter(CommandFrame* frame)
{
    SetResultStringText(frame, sRecord.printer);
    SetOKStatus(1);
}

// Fills text array n with the texts.
void StoreTexts(const CommandFrame* frame, int16_t n, const std::vector<std::string>& texts)
{
    PrepareStringArrayArg(frame, n, int32_t(texts.size()));
    if (LastLanguageError != 0)
        return;
    for (size_t i = 0; i < texts.size(); ++i) {
        unsigned char text[256];
        PString(texts[i], text);
        SetScratchArrayString(int32_t(i + 1), text);
    }
    StoreScratchArrayToVarArg(frame, n);
}

// Fills numeric array n with the numbers.
void StoreNumbers(const CommandFrame* frame, int16_t n, const std::vector<int32_t>& numbers)
{
    ValueCell cell;
    ResetCell(&cell);
    if (PrepareNumericArrayArg(frame, n, int32_t(numbers.size()), &cell)) {
        ClearValue(&cell);
        return;
    }
    for (size_t i = 0; i < numbers.size(); ++i)
        SetNumericArrayElement(&cell, int32_t(i + 1), numbers[i]);
    StoreArrayToVarArg(frame, n, &cell);
}

void CmdPrinterList(CommandFrame* frame)
{
    StoreTexts(frame, 1, {kVirtualPrinterName});
    if (LastLanguageError == 0 && frame->argumentCount >= 2)
        StoreTexts(frame, 2, {"PDF file"});
    if (LastLanguageError == 0 && frame->argumentCount >= 3)
        StoreTexts(frame, 3, {"Cairo PDF"});
    SetOKStatus(1);
}

void CmdPrintOptionValues(CommandFrame* frame)
{
    const int32_t option = GetArgLong(frame, 1);
    if (option == 1) {
        std::vector<std::string> names;
        std::vector<int32_t> heights;
        std::vector<int32_t> widths;
        for (const Paper& paper : kPapers) {
            names.emplace_back(paper.name);
            widths.push_back(ToPoints(paper.width));
            heights.push_back(ToPoints(paper.height));
        }
        StoreTexts(frame, 2, names);
        if (LastLanguageError == 0 && frame->argumentCount >= 3)
            StoreNumbers(frame, 3, heights);
        if (LastLanguageError == 0 && frame->argumentCount >= 4)
            StoreNumbers(frame, 4, widths);
        SetOKStatus(1);
        return;
    }
    if (option == 5) {
        std::vector<std::string> names;
        std::vector<int32_t> ids;
        for (const Source& source : kSources) {
            names.emplace_back(source.name);
            ids.push_back(source.id);
        }
        if (frame->argumentCount >= 3)
            StoreNumbers(frame, 3, ids);
        if (LastLanguageError == 0)
            StoreTexts(frame, 2, names);
        SetOKStatus(1);
        return;
    }
    SetOKStatus(0);
}

void CmdSetPrintOption(CommandFrame* frame)
{
    const int32_t option = GetArgLong(frame, 1);
    bool ok = true;
    switch (option) {
    case 1:
        if (IsTextArg(frame, 2)) {
            const Paper* paper = PaperByName(ArgPStringText(frame, 2));
            if (paper != nullptr)
                SetPaper(*paper);
            ok = paper != nullptr;
        } else if (frame->argumentCount >= 3) {
            const ValueCell* w = ArgValue(frame, 2);
            const ValueCell* h = ArgValue(frame, 3);
            const double width = w != nullptr && CellType(w) == kCellReal ? CellReal(w, kCellValueOffset) : GetArgLong(frame, 2);
            const double height = h != nullptr && CellType(h) == kCellReal ? CellReal(h, kCellValueOffset) : GetArgLong(frame, 3);
            const int32_t tenthsWide = ToTenths(width);
            const int32_t tenthsHigh = ToTenths(height);
            // A page the printer can make: up to 200 inches a side.
            if (tenthsWide < 10 || tenthsHigh < 10 || tenthsWide > 50800 || tenthsHigh > 50800) {
                ok = false;
            } else {
                const Paper* paper = PaperOfSize(tenthsWide, tenthsHigh);
                sRecord.paperId = paper != nullptr ? paper->id : int16_t(0);
                sRecord.paperWidth = tenthsWide;
                sRecord.paperHeight = tenthsHigh;
            }
        } else {
            ok = false;
        }
        break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8: {
        const int32_t value = GetArgLong(frame, 2);
        if (option == 2) {
            ok = value == 1 || value == 2;
            if (ok)
                sRecord.orientation = value;
        } else if (option == 3) {
            ok = value >= 1 && value <= 1000;
            if (ok)
                sRecord.scale = value;
        } else if (option == 4) {
            ok = value >= 1 && value <= 9999;
            if (ok)
                sRecord.copies = value;
        } else {
            (option == 6 ? sRecord.color : option == 7 ? sRecord.hideProgress : sRecord.pageRange) = value;
        }
        break;
    }
    case 5:
        if (IsTextArg(frame, 2)) {
            const std::string name = ArgPStringText(frame, 2);
            ok = false;
            for (const Source& source : kSources)
                if (name == source.name) {
                    sRecord.sourceId = source.id;
                    ok = true;
                }
        } else {
            const int32_t n = GetArgLong(frame, 2);
            ok = n >= 1 && n <= int32_t(std::size(kSources));
            if (ok)
                sRecord.sourceId = kSources[n - 1].id;
        }
        break;
    case 9: {
        const int32_t value = GetArgLong(frame, 2);
        ok = value == 1 || value == 2;
        if (ok) {
            sRecord.destination = value;
            sRecord.destinationFile = frame->argumentCount >= 3 ? ArgPStringText(frame, 3) : std::string();
        }
        break;
    }
    case 11: {
        const int32_t a = GetArgLong(frame, 2);
        int32_t b = 0;
        (void)GetOptionalArgLong(frame, 3, &b);   // absent: the default stays
        if (a == 0)
            sRecord.spooling = 1;
        else if (b == 0 || b == 1)
            sRecord.spooling = b == 0 ? 2 : 3;
        else
            ok = false;
        break;
    }
    case 12:
        sRecord.documentName = ArgPStringText(frame, 2);
        break;
    case 14:
        Process().option14 = uint8_t(GetArgLong(frame, 2));
        break;
    default:
        ok = false;
        break;
    }
    if (LastLanguageError != 0)
        return;
    if (ok)
        Process().settingsChosen = true;
    SetOKStatus(ok ? 1 : 0);
}

// The type of variable argument n (undefined when it has no value yet);
// 0xFF when it is not a variable.
uint8_t VarArgType(const CommandFrame* frame, int16_t n)
{
    if (GetVarArg(frame, n) == nullptr)
        return 0xFF;
    const uint8_t type = CellType(VariableValueCell());
    ReleaseVariableValue(/*written=*/false);
    return type;
}

bool CheckNumericVariable(const CommandFrame* frame, int16_t n)
{
    const uint8_t type = VarArgType(frame, n);
    if (LastLanguageError != 0)
        return false;
    if (type == kCellReal || type == kCellInteger || type == kCellLongint || type == kCellLong64
        || type == kCellUndefined || type == 27 || type == 28)
        return true;
    RaiseCommandError(kErrNumericVariable);
    return false;
}

bool CheckTextVariable(const CommandFrame* frame, int16_t n)
{
    const uint8_t type = VarArgType(frame, n);
    if (LastLanguageError != 0)
        return false;
    if (type == kCellString || type == kCellText || type == kCellFixedString || type == kCellUndefined)
        return true;
    RaiseCommandError(kErrTextVariable);
    return false;
}

void SetNumber(const CommandFrame* frame, int16_t n, int32_t value)
{
    if (CheckNumericVariable(frame, n))
        SetVarArgLong(frame, n, value);
}

void SetText(const CommandFrame* frame, int16_t n, const std::string& text)
{
    if (!CheckTextVariable(frame, n))
        return;
    unsigned char string[256];
    PString(text, string);
    SetVarArgString(frame, n, string);
}

void CmdGetPrintOption(CommandFrame* frame)
{
    const int32_t option = GetArgLong(frame, 1);
    bool ok = true;
    switch (option) {
    case 1:
        if (frame->argumentCount >= 3) {
            const Rect paper = PaperRect();
            SetNumber(frame, 2, paper.right);
            if (LastLanguageError == 0)
                SetNumber(frame, 3, paper.bottom);
        } else {
            SetText(frame, 2, CurrentPaperName());
        }
        break;
    case 2:
        SetNumber(frame, 2, sRecord.orientation);
        break;
    case 3:
        SetNumber(frame, 2, sRecord.scale);
        break;
    case 4:
        SetNumber(frame, 2, sRecord.copies);
        break;
    case 5: {
        int32_t position = 0;
        int32_t automatic = 0;
        for (int32_t i = 0; i < int32_t(std::size(kSources)); ++i) {
            if (kSources[i].id == sRecord.sourceId)
                position = i + 1;
            if (kSources[i].id == kAutomaticSource)
                automatic = i + 1;
        }
        SetNumber(frame, 2, position != 0 ? position : automatic);
        break;
    }
    case 6:
        SetNumber(frame, 2, sRecord.color);
        break;
    case 7:
        SetNumber(frame, 2, sRecord.hideProgress);
        break;
    case 8:
        SetNumber(frame, 2, sRecord.pageRange);
        break;
    case 9:
        SetNumber(frame, 2, sRecord.destination);
        if (LastLanguageError == 0 && frame->argumentCount >= 3)
            SetText(frame, 3, sRecord.destinationFile);
        break;
    case 11:
        SetNumber(frame, 2, sRecord.spooling == 1 ? 0 : 1);
        if (LastLanguageError == 0 && frame->argumentCount >= 3)
            SetNumber(frame, 3, sRecord.spooling == 3 ? 1 : 0);
        break;
    case 12:
        SetText(frame, 2, sRecord.documentName);
        break;
    case 14:
        SetNumber(frame, 2, Process().option14);
        break;
    default:
        ok = false;
        break;
    }
    if (LastLanguageError != 0)
        return;
    SetOKStatus(ok ? 1 : 0);
}

// --- forms' print settings ---

// Use form print settings ({table;} form): the form must exist; the
// settings it carries are the record's defaults (the structure's forms
// store none of their own), which the process's record then takes.
void CmdUseFormPrintSettings(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    if (table == 0) {
        RaiseCommandError(kErrNoTableGiven);
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    void* context = nullptr;
    void* form = sDelegate->OpenPrintForm(table, ArgPStringText(frame, next), &width, &height, &context);
    if (form == nullptr)
        return;
    sDelegate->ClosePrintForm(form);
    Process().settingsFromForm = true;
}

// --- break levels ---

void CmdBreakLevel(CommandFrame* frame)
{
    if (!InPrintingProcess() && !Process().printing) {
        RaiseCommandError(kErrBreakLevelOutsidePrinting);
        return;
    }
    SetResultLong(frame, Process().breakLevel);
}

void CmdSetBreakLevels(CommandFrame* frame)
{
    ProcessPrinting& process = Process();
    process.breakProcessing = true;
    process.pageBreakLevel = 0;
    process.breakLevel = int16_t(std::clamp(GetArgLong(frame, 1), 0, 20));
    int32_t pageBreak = 0;
    if (GetOptionalArgLong(frame, 2, &pageBreak))
        process.pageBreakLevel = int16_t(std::clamp(pageBreak, 0, 20));
}

// Accumulate (field {; field...}): the fields the next selection printed
// adds up, replacing those declared before.
void CmdAccumulate(CommandFrame* frame)
{
    ProcessPrinting& process = Process();
    process.accumulators.clear();
    for (int16_t n = 1; n <= frame->argumentCount; ++n) {
        Accumulator accumulator;
        if (!FieldArgument(frame, n, &accumulator.table, &accumulator.field))
            continue;
        const uint8_t* record = ArgRecord(frame, n);
        accumulator.reference.assign(record, record + kArgReferenceSize);
        process.accumulators.push_back(std::move(accumulator));
    }
}

// Subtotal (field {; page-break level}): the field's sum so far at the
// current break level, while the selection prints.
void CmdSubtotal(CommandFrame* frame)
{
    ProcessPrinting& process = Process();
    if (!process.printing) {
        RaiseCommandError(kErrSubtotalOutsidePrinting);
        return;
    }
    // A field whose token names no table is one of the printed table.
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldTokenArgument(frame, 1, &table, &field) || field <= 0) {
        RaiseCommandError(kErrNoField);
        return;
    }
    if (table <= 0)
        table = process.printTable;
    const uint8_t type = FieldTypeOf(table, field);
    if (type == 0xFF) {
        RaiseCommandError(kErrNoField);
        return;
    }
    if (type != kFieldReal && type != kFieldInteger && type != kFieldLongint && type != kFieldTime) {
        RaiseCommandError(kErrSubtotalNotNumeric);
        return;
    }
    double value = 0;
    const int32_t level = process.breakLevel;
    for (const Accumulator& accumulator : process.accumulators)
        if (accumulator.table == table && accumulator.field == field && level >= 0 && level < kBreakLevels) {
            value = accumulator.levels[level];
            break;
        }
    int32_t pageBreak = 0;
    if (GetOptionalArgLong(frame, 2, &pageBreak))
        process.pageBreakLevel = int16_t(std::clamp(pageBreak, 0, kBreakLevels - 1));
    if (frame->result == nullptr)
        return;
    // A longint result keeps its type, as every number result does.
    if (CellType(frame->result) == kCellLongint) {
        SetResultLong(frame, int32_t(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX)));
        return;
    }
    ClearValue(frame->result);
    if (type == kFieldTime && !CompiledCodeActive()) {
        ResetCell(frame->result);
        SetCellType(frame->result, kCellTime);
        SetCellLong(frame->result, kCellValueOffset, RealToLong(value));
        return;
    }
    SetCellType(frame->result, kCellReal);
    SetCellReal(frame->result, kCellValueOffset, value);
}

} // namespace

FormBreakSettings BeginFormBreaks(int16_t table)
{
    ProcessPrinting& process = Process();
    FormBreakSettings settings;
    settings.setByLanguage = process.breakProcessing;
    settings.levels = settings.setByLanguage ? process.breakLevel : int16_t(0);
    settings.pageBreakLevel = settings.setByLanguage ? process.pageBreakLevel : int16_t(0);
    if (!settings.setByLanguage)
        process.pageBreakLevel = 0;
    StartPrintRun(process, table);
    process.breakLevel = 0;
    return settings;
}

void SetCurrentBreakLevel(int16_t level)
{
    Process().breakLevel = int16_t(std::clamp<int32_t>(level, 0, kBreakLevels - 1));
}

int16_t CurrentPageBreakLevel()
{
    return Process().pageBreakLevel;
}

void AccumulateFormRecord(int16_t table, int16_t restartLevel)
{
    ProcessPrinting& process = Process();
    if (restartLevel >= 0)
        for (Accumulator& accumulator : process.accumulators)
            if (accumulator.table == table)
                std::fill(std::begin(accumulator.levels) + std::min<int32_t>(restartLevel, kBreakLevels),
                    std::end(accumulator.levels), 0.0);
    const int16_t current = process.breakLevel;
    process.breakLevel = kBreakLevels - 1;   // every level takes the record
    AddToAccumulators(process, table);
    process.breakLevel = current;
}

void EndFormBreaks()
{
    ProcessPrinting& process = Process();
    process.printing = false;
    process.printTable = 0;
    process.breakLevel = 0;
    process.breakProcessing = false;
    process.pageBreakLevel = 0;
}

void SetPrintCommandDelegate(PrintCommandDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetPrintCommandDelegate()
{
    sDelegate = &sNullDelegate;
}

void SetPrintJobDelegate(PrintJobDelegate& delegate)
{
    sJobDelegate = &delegate;
}

void ResetPrintJobDelegate()
{
    sJobDelegate = &sNullJobDelegate;
}

void FinishOpenPrintJob()
{
    CloseJob(/*cancelled=*/false);
}

bool AccumulatedMoments(int16_t table, int16_t field, double* sum, double* sumOfSquares, int32_t* count)
{
    for (const Accumulator& accumulator : Process().accumulators) {
        if (accumulator.table == table && accumulator.field == field) {
            *sum = accumulator.levels[0];
            *sumOfSquares = accumulator.sumOfSquares;
            *count = accumulator.count;
            return true;
        }
    }
    return false;
}

void ForgetChosenPrintSettings()
{
    Process().settingsChosen = false;
}

int16_t PrintingTable()
{
    const ProcessPrinting& process = Process();
    return process.printing ? process.printTable : int16_t(0);
}

bool AccumulatedField(int16_t table, int16_t field, AccumulatedValues* values)
{
    const ProcessPrinting& process = Process();
    *values = AccumulatedValues();
    values->count = process.printedCount;
    for (const Accumulator& accumulator : process.accumulators) {
        if (accumulator.table == table && accumulator.field == field) {
            values->sum = accumulator.levels[0];
            values->sumOfSquares = accumulator.sumOfSquares;
            values->minimum = accumulator.minimum;
            values->maximum = accumulator.maximum;
            return true;
        }
    }
    values->minimum = 0;
    values->maximum = 0;
    return false;
}

int16_t OpenPrintJobProcess()
{
    return JobOpen() ? int16_t(std::abs(sJob.process)) : int16_t(0);
}

bool AbortPrintJobOfProcess(int16_t process)
{
    if (!JobOpen() || std::abs(sJob.process) != std::abs(process))
        return false;
    sPrintError = kPrintCancelled;
    CloseJob(/*cancelled=*/true);
    return true;
}

void RegisterPrintCommands()
{
    static constexpr struct {
        int16_t command;
        CommandHandler handler;
    } kHandlers[] = {
        {kCommandPrintFormArea, CmdFormByName},
        {kCommandPageBreak, CmdPageBreak},
        {kCommandPrintSelection, CmdPrintSelection},
        {kCommandSubtotal, CmdSubtotal},
        {kCommandAccumulate, CmdAccumulate},
        {kCommandBreakLevel, CmdBreakLevel},
        {kCommandPrintSettings, CmdPrintSettings},
        {kCommandPrintingPage, CmdPrintingPage},
        {kCommandUseFormPrintSettings, CmdUseFormPrintSettings},
        {kCommandSetBreakLevels, CmdSetBreakLevels},
        {kCommandPrintPosition, CmdPrintPosition},
        {kCommandPrintableArea, CmdPrintableArea},
        {kCommandGetPrintMarker, CmdGetPrintMarker},
        {kCommandSetPrintMarker, CmdSetPrintMarker},
        {kCommandSetPrintMargins, CmdSetPrintMargins},
        {kCommandGetPrintMargins, CmdGetPrintMargins},
        {kCommandSetPrintOption, CmdSetPrintOption},
        {kCommandGetPrintOption, CmdGetPrintOption},
        {kCommandPrintOptionValues, CmdPrintOptionValues},
        {kCommandSelectPrinter, CmdSelectPrinter},
        {kCommandCurrentPrinter, CmdCurrentPrinter},
        {kCommandPrinterList, CmdPrinterList},
    };
    for (const auto& entry : kHandlers)
        RegisterCommand(entry.command, entry.handler);
}
