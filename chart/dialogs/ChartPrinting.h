// The printing of an area's document: the document is cut into a grid of
// pages of the printer's page size, and each page that holds at least one
// object is printed, once per copy, and once per record of a table's
// selection when printing merges. The printer is reached through a device
// the caller hands in (the print document and print page brackets of the
// printing layer); the objects a page holds and their drawing are the
// caller's too. Lengths in 1/1024 point, the document's y axis pointing up.
// Layer: chart.
#pragma once

#include <cstdint>
#include <string>

namespace plotwell {

// The most pages one print document takes before it is closed and a new
// one opened.
constexpr int32_t kPagesPerPrintDocument = 128;
// The printing layer's error when the user cancelled, and the module's.
constexpr int16_t kPrintCancelledByUser = 128;
constexpr int16_t kPrintCancelledError = 20;

// Print directions (the area's preference).
constexpr uint8_t kPrintPagesDown = 0;
constexpr uint8_t kPrintPagesAcross = 1;

// A rectangle of the document: left, top, right, bottom (top above bottom).
struct DocumentRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The number of pages across and down: each side's quotient rounded up.
void CountPages(int32_t pageWidth, int32_t documentWidth, int32_t pageHeight, int32_t documentHeight,
    int32_t* across, int32_t* down);

// The page grid of one document.
struct PageGrid {
    uint8_t direction = kPrintPagesDown;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    DocumentRect document;
    int32_t across = 1;
    int32_t down = 1;
};
PageGrid MakePageGrid(uint8_t direction, int32_t pageWidth, int32_t pageHeight, const DocumentRect& document);

// The document rectangle page n (from 1) prints, and the margins in pixels
// that centre a document smaller than the page on it (0 on a side the
// document covers).
void PrintPageRect(int32_t page, const PageGrid& grid, DocumentRect* rect, int32_t* marginLeft, int32_t* marginTop);

// The page range of a print record against T pages: both 0 all pages; a
// first page of 0 is 1; each end limited to 1..T.
void PrintPageRange(int32_t first, int32_t last, int32_t total, int32_t* from, int32_t* to);

// The printing layer as the print loop drives it; every step's error is
// read back with Error (0 none).
class ChartPrintDevice {
public:
    virtual ~ChartPrintDevice() = default;
    virtual void OpenDocument() {}
    // Closes the print document; spooled printing prints its spool file
    // when asked.
    virtual void CloseDocument(bool printSpool) { (void)printSpool; }
    virtual void OpenPage() {}
    virtual void ClosePage() {}
    virtual int16_t Error() { return 0; }
};

// The job's caller: its document's objects, its drawing, and the records
// of a merge.
class ChartPrintSource {
public:
    virtual ~ChartPrintSource() = default;
    // Whether any object (in groups too) touches the page's rectangle.
    virtual bool PageHasObjects(const DocumentRect& rect) = 0;
    // Draws the objects that touch the page, the view set to its rectangle
    // and margins (after the line that keeps the page from being empty).
    virtual void DrawPage(const DocumentRect& rect, int32_t marginLeft, int32_t marginTop) = 0;
    // The pass of record `record` (from 1) of `records` begins (one pass,
    // 1 of 1, without a merge): the progress and the links refreshed.
    virtual void BeginPass(int32_t record, int32_t records) { (void)record, (void)records; }
    // The merge: the records of the selection (saving the current one),
    // the first and the next record, and the saved position restored.
    virtual int32_t MergeRecordCount() { return 0; }
    virtual void LoadFirstRecord() {}
    virtual void LoadNextRecord() {}
    virtual void RestoreRecord() {}
};

struct PrintJobPlan {
    PageGrid grid;
    int32_t firstPage = 0;   // from the print record
    int32_t lastPage = 0;
    int32_t copies = 1;
    bool spooled = false;    // copies are the spooler's then
    bool merge = false;
};

// What the job did: the pages printed and the print documents opened.
struct PrintJobCount {
    int32_t pages = 0;
    int32_t documents = 0;
};

// Runs the job's passes, copies and pages; the first error of the device
// ends it and is the answer, the user's cancel answered as 20.
int16_t RunPrintJob(const PrintJobPlan& plan, ChartPrintDevice& device, ChartPrintSource& source,
    PrintJobCount* count = nullptr);

} // namespace plotwell

struct NativeDeviceContext;

namespace plotwell {

struct ChartArea;

// The printer error when no printer was handed to the module.
constexpr int16_t kNoChartPrinter = -1;
// A print command's error when the area has no print record.
constexpr int16_t kErrNoPrintRecord = 59;
constexpr int16_t kErrNoMergeTable = 6;

// The page of the printer the module draws on.
struct ChartPrintPage {
    int32_t width = 0;            // the printable rectangle's size in points
    int32_t height = 0;
    int32_t left = 0;             // its corner on the page surface, in pixels
    int32_t top = 0;
    int32_t firstPage = 0;
    int32_t lastPage = 0;
    int32_t copies = 1;
    bool spooled = false;
};

// The client's printing layer, handed to the module by the program; the
// null printer has none and answers kNoChartPrinter.
class ChartPrinter : public ChartPrintDevice {
public:
    // Makes the current process the printing one; 0 or the error.
    virtual int16_t OpenPrinting() { return kNoChartPrinter; }
    virtual void ClosePrinting() {}
    // The printer's page and the print record's range and copies.
    virtual ChartPrintPage Page() { return {}; }
    // The open page's surface (null when no page is open).
    virtual NativeDeviceContext* PageSurface() { return nullptr; }
    // The job's progress text.
    virtual void ShowProgress(const std::string& text) { (void)text; }
    // The printing layer's page setup and print job dialogs; true on OK.
    virtual bool PageSetup() { return false; }
    virtual bool JobDialog() { return false; }
};
void SetChartPrinter(ChartPrinter* printer);   // null: the null printer
ChartPrinter& CurrentChartPrinter();

// Prints the area's document on the printer's pages, once per record of
// the merge table's selection when one is given (0 none); 20 when the user
// cancelled. With the job dialog, the printing layer's print job dialog
// asks first (20 when it is cancelled).
int16_t PrintArea(ChartArea& area, bool showProgress, int16_t mergeTable, bool jobDialog = false);

// The language's commands: print the area (area, progress flag, job
// dialog flag) and print it per record (area, table, progress, job dialog).
int16_t CmdPrintArea(ChartArea* area, int32_t* result, void** args);
int16_t CmdPrintMerge(ChartArea* area, int32_t* result, void** args);

// The merge dialog: the table, the given one proposed; true when one was
// chosen and confirmed.
bool ChooseMergeTable(ChartArea& area, int16_t* table);
// Whether to save the changed document: 1 save, 2 cancel, 3 discard, 0
// when the question cannot be asked.
int16_t AskSaveChanges(ChartArea& area, bool cancelAllowed);

} // namespace plotwell
