// The printing commands: the current print record (printer, paper,
// orientation, scale, copies, paper source, destination and the other
// options), the print job of the program (one at a time, owned by the
// process that opened it), form areas printed onto its pages, page
// breaks, the vertical print position, margins and the printable area,
// the area markers of a form while it prints, the print dialogs, and the
// break levels and accumulators of a print run.
//
// The program's printer is the virtual one of the printing layer, handed
// in as a PrintJobDelegate: it writes each job into a PDF file. Lengths the commands take and give are
// in points (1/72 inch); the print record keeps paper sizes in tenths of a
// millimetre.
//
// Forms are drawn and the dialogs shown by the layers above, through a
// PrintCommandDelegate the program's composition root hands in
// (SetPrintCommandDelegate). Without one, NullPrintCommandDelegate stands
// in: no form can be printed and every dialog is cancelled. One thread.
#pragma once

#include <cstdint>
#include <string>

class VPainter;

// What the print job and page setup dialogs show and change.
struct PrintDialogSettings {
    std::string paperName;         // one of the printer's papers
    int32_t orientation = 1;       // 1 portrait, 2 landscape
    int32_t scale = 100;           // percent
    int32_t copies = 1;
    int32_t destination = 1;       // 1 the printer's spool folder, 2 a file
    std::string fileName;          // the file of destination 2
    // The print preview's check box in the print job dialog: shown when
    // previewBox is set (the form printing of the user environment asks
    // for it), ticked as preview says and left there by the user.
    bool previewBox = false;
    bool preview = false;
};

class PrintCommandDelegate {
public:
    virtual ~PrintCommandDelegate() = default;

    // Loads the table's form (its name Mac Roman) for printing: an opaque
    // form, null when the table has no such form. *width and *height are
    // the form's size in points, *formContext the context its methods run
    // in while it prints.
    virtual void* OpenPrintForm(int16_t table, const std::string& form, int32_t* width, int32_t* height,
        void** formContext) = 0;
    // Runs the form's methods for a printing event: for a band printed by
    // the print-form command (form pixels top to bottom) the
    // objects that lie in the band hear it before the form method.
    virtual void SendPrintEvent(void* form, uint8_t event, int32_t top, int32_t bottom) = 0;
    // Draws the form's rows top to bottom (excluded) onto the page, the
    // band's top at (x, y).
    virtual void DrawPrintBand(void* form, int32_t top, int32_t bottom, VPainter& page, int32_t x, int32_t y) = 0;
    virtual void ClosePrintForm(void* form) = 0;
    // The print job dialog and the page setup dialog, with the settings
    // preset: true when accepted, the settings then changed.
    virtual bool RunPrintJobDialog(PrintDialogSettings* settings) = 0;
    virtual bool RunPageSetupDialog(PrintDialogSettings* settings) = 0;
};

// No forms, no dialogs.
class NullPrintCommandDelegate : public PrintCommandDelegate {
public:
    void* OpenPrintForm(int16_t, const std::string&, int32_t*, int32_t*, void**) override { return nullptr; }
    void SendPrintEvent(void*, uint8_t, int32_t, int32_t) override {}
    void DrawPrintBand(void*, int32_t, int32_t, VPainter&, int32_t, int32_t) override {}
    void ClosePrintForm(void*) override {}
    bool RunPrintJobDialog(PrintDialogSettings*) override { return false; }
    bool RunPageSetupDialog(PrintDialogSettings*) override { return false; }
};

// The object stays the caller's and must outlive its use.
void SetPrintCommandDelegate(PrintCommandDelegate& delegate);
void ResetPrintCommandDelegate();

// What a print job is opened with: the paper (its name, one of the
// printer's, or its size, and the orientation), the copies, the file the pages go into
// and the name the job carries.
struct PrintJobRequest {
    std::string paperName;         // empty for a paper of its own size
    int32_t paperWidth = 0;        // the paper upright, in points
    int32_t paperHeight = 0;
    int32_t orientation = 1;       // 1 portrait, 2 landscape
    int32_t copies = 1;
    std::string fileName;
    std::string jobName;
};

// The printer the commands' job prints on, handed in by the program's
// composition root (SetPrintJobDelegate): the program's printing layer.
// Without one, NullPrintJobDelegate stands in and no job can be opened.
class PrintJobDelegate {
public:
    virtual ~PrintJobDelegate() = default;

    // Opens the job and its first page: false, with the reason, when the
    // printer refuses it or the file cannot be written.
    virtual bool OpenJob(const PrintJobRequest& request, std::string* reason) = 0;
    // What draws on the page begun last (null when no page is open): the
    // paper's corner at (0, 0), one pixel a point.
    virtual VPainter* PagePainter() = 0;
    // Ends the page and begins the next one; false when the printer fails.
    virtual bool NextPage() = 0;
    // The page is drawn down to bottom (points from the paper's top): the
    // printer's progress shows it and takes its turn. False once the job
    // was cancelled there (or the process was asked to stop).
    virtual bool PagePrinted(int32_t bottom) = 0;
    // Ends the job: its pages written, or (cancelled) dropped. False when
    // the file was not completed.
    virtual bool CloseJob(bool cancelled) = 0;
    // Prints the table's selection through the areas of the form (its
    // header, break headers, details, break areas and footer) as a job of
    // its own on the request's paper and file, without the dialogs when
    // noDialogs. False, with nothing done, when the form has no detail
    // area of its own; else *ok tells whether the job ran to its end.
    virtual bool PrintSelectionThroughAreas(const PrintJobRequest&, int16_t, const std::string&, bool, bool*)
    {
        return false;
    }
};

class NullPrintJobDelegate : public PrintJobDelegate {
public:
    bool OpenJob(const PrintJobRequest&, std::string* reason) override
    {
        *reason = "no printer";
        return false;
    }
    VPainter* PagePainter() override { return nullptr; }
    bool NextPage() override { return false; }
    bool PagePrinted(int32_t) override { return true; }
    bool CloseJob(bool) override { return true; }
};

void SetPrintJobDelegate(PrintJobDelegate& delegate);
void ResetPrintJobDelegate();

// The printing events a form's methods receive while it prints.
constexpr uint8_t kPrintEventHeader = 5;
constexpr uint8_t kPrintEventDetail = 6;
constexpr uint8_t kPrintEventBreak = 7;
constexpr uint8_t kPrintEventFormArea = 23;

// The program's printer.
extern const char* const kVirtualPrinterName;   // "Korvana PDF"

// Ends a job still open (its pages written), as the program does when it
// quits.
void FinishOpenPrintJob();
// The process whose print job is open (its number as that process knows
// it, positive); 0 when no job is open.
int16_t OpenPrintJobProcess();
// Cancels the open print job when the process (its number, either sign)
// owns it: the job ends as a cancelled one, nothing of it written, and the
// print error is that of a cancel; a pending language error stays. Nothing
// when no job is open or another process owns it. True when a job ended.
bool AbortPrintJobOfProcess(int16_t process);

// What the last printing added up of an accumulated field of the table:
// the sum, the sum of the squares and the number of records; false when
// the field is not accumulated.
bool AccumulatedMoments(int16_t table, int16_t field, double* sum, double* sumOfSquares, int32_t* count);

// What the process's printing has accumulated of a field: the sum, the sum
// of the squares, the smallest and the largest value (1e50 and 0 before
// any record) and the number of records printed so far.
struct AccumulatedValues {
    double sum = 0;
    double sumOfSquares = 0;
    double minimum = 1e50;
    double maximum = 0;
    int32_t count = 0;
};
// Forgets that the process chose its print settings: the next printing
// asks for them again.
void ForgetChosenPrintSettings();
// The table of the selection the process is printing record by record, 0
// when it prints none.
int16_t PrintingTable();
// The values of the table's field; a field that is not accumulated gives
// 0 for every value and the records printed so far, and false.
bool AccumulatedField(int16_t table, int16_t field, AccumulatedValues* values);

// The break state of a selection printed through an output form by the
// user environment's form printing, kept per process. BeginFormBreaks
// starts a run for the table: the accumulators declared by Accumulate are
// emptied, Subtotal and Break level answer while it lasts, and it gives
// what the language set before (Set break levels: its levels and page
// break level; else setByLanguage false).
struct FormBreakSettings {
    bool setByLanguage = false;
    int16_t levels = 0;
    int16_t pageBreakLevel = 0;
};
FormBreakSettings BeginFormBreaks(int16_t table);
// The level whose break area or break header prints (0 outside), which
// Break level answers and Subtotal reads.
void SetCurrentBreakLevel(int16_t level);
// The page break level as it stands now (Subtotal may change it).
int16_t CurrentPageBreakLevel();
// Adds the table's current record to the accumulators, after the subtotals
// of restartLevel and every deeper one start again (restartLevel < 0: none
// do). Level 0 holds the whole run's total.
void AccumulateFormRecord(int16_t table, int16_t restartLevel);
// Ends the run: the current break level 0, the levels the language set
// forgotten.
void EndFormBreaks();

void RegisterPrintCommands();
