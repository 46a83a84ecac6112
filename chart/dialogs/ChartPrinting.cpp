/*
 * Cuts a document into a grid of printer pages and sends those that hold objects to a print
 * device, repeated per copy and per record of a merge table. Control runs from a command through
 * PrintArea, which builds a plan and an AreaPrintSource, to RunPrintJob, which knows only the
 * abstract device and source. The area is borrowed as the drawing view during a job, so its kind
 * and viewport are saved before and put back after it. One shared printer pointer serves all jobs,
 * and the null printer stands in until another is set. The merge table and save question dialogs
 * are here too.
 */
#include "chart/dialogs/ChartPrinting.h"

#include "chart/charts/ChartPens.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/dialogs/ChartDialogScreen.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr int32_t kUnitsPerPoint = 1024;

// A quotient in 16.16, its fraction rounded up; at least one page.
int32_t PagesFor(int32_t page, int32_t document)
{
    // An empty or inverted side still counts as one page, which also keeps the division below from
    // meeting a zero page.
    if (page <= 0 || document <= 0)
        return 1;
    // Widened to 64 bits because the shift would overflow 32. A document of 1200 on pages of 500
    // gives 157286 (about 2.4), and adding 0xFFFF before the shift makes that 3. The division
    // truncates, so an excess under 1/65536 of a page adds no page.
    const int64_t quotient = (int64_t(document) << 16) / page;
    return int32_t(std::max<int64_t>(1, (quotient + 0xFFFF) >> 16));
}

} // namespace

void CountPages(int32_t pageWidth, int32_t documentWidth, int32_t pageHeight, int32_t documentHeight,
    int32_t* across, int32_t* down)
{
    *across = PagesFor(pageWidth, documentWidth);
    *down = PagesFor(pageHeight, documentHeight);
}

PageGrid MakePageGrid(uint8_t direction, int32_t pageWidth, int32_t pageHeight, const DocumentRect& document)
{
    PageGrid grid;
    grid.direction = direction;
    grid.pageWidth = pageWidth;
    grid.pageHeight = pageHeight;
    grid.document = document;
    // The y axis points up, so the height is top minus bottom; the other way round it would be
    // negative and count as one page.
    CountPages(pageWidth, document.right - document.left, pageHeight, document.top - document.bottom, &grid.across,
        &grid.down);
    return grid;
}

void PrintPageRect(int32_t page, const PageGrid& grid, DocumentRect* rect, int32_t* marginLeft, int32_t* marginTop)
{
    // Pages count from 1 but the grid from 0; a page below 1 is taken as the first.
    const int32_t k = std::max(0, page - 1);
    int32_t row = 0;
    int32_t column = 0;
    // With 3 pages across and 2 down, page 5 (k = 4) is row 1, column 1 when pages run across, and
    // row 0, column 2 when they run down. The divisors are held at 1 or more so that an unfilled
    // grid cannot divide by zero.
    if (grid.direction == kPrintPagesAcross) {
        row = k / std::max(1, grid.across);
        column = k % std::max(1, grid.across);
    } else {
        row = k % std::max(1, grid.down);
        column = k / std::max(1, grid.down);
    }
    const DocumentRect& document = grid.document;
    const int32_t width = document.right - document.left;
    const int32_t height = document.top - document.bottom;
    *marginLeft = 0;
    *marginTop = 0;
    // Neighbouring pages overlap by a point.
    if (grid.pageWidth < width) {
        rect->left = int32_t(int64_t(document.left) + int64_t(grid.pageWidth) * column - kUnitsPerPoint);
        rect->right = rect->left + grid.pageWidth;
    } else {
        // A document no wider than the page goes whole into one column. One of 400 points on a
        // page of 600 gets a left margin of 100; an exact fit gets 0.
        rect->left = document.left;
        rect->right = document.right;
        *marginLeft = (grid.pageWidth - width) / 2 / kUnitsPerPoint;
    }
    if (grid.pageHeight < height) {
        rect->top = int32_t(int64_t(document.top) - int64_t(grid.pageHeight) * row + kUnitsPerPoint);
        rect->bottom = rect->top - grid.pageHeight;
    } else {
        rect->top = document.top;
        rect->bottom = document.bottom;
        *marginTop = (grid.pageHeight - height) / 2 / kUnitsPerPoint;
    }
}

void PrintPageRange(int32_t first, int32_t last, int32_t total, int32_t* from, int32_t* to)
{
    total = std::max(1, total);
    // Only both ends at 0 mean the whole document. Otherwise the ends are limited separately and
    // not sorted: against 4 pages, 2 to 9 becomes 2 to 4, while 4 to 2 stays as it is and
    // RunPrintJob prints it backwards.
    if (first == 0 && last == 0) {
        *from = 1;
        *to = total;
        return;
    }
    if (first == 0)
        first = 1;
    *from = std::clamp(first, 1, total);
    *to = std::clamp(last, 1, total);
}

int16_t RunPrintJob(const PrintJobPlan& plan, ChartPrintDevice& device, ChartPrintSource& source,
    PrintJobCount* count)
{
    PrintJobCount done;
    int32_t from = 1;
    int32_t to = 1;
    PrintPageRange(plan.firstPage, plan.lastPage, plan.grid.across * plan.grid.down, &from, &to);
    const int32_t step = from <= to ? 1 : -1;
    // A spooled job makes one pass over the pages per record, as its copies are left to the
    // spooler; otherwise the loop below repeats the pages itself.
    const int32_t copies = plan.spooled ? 1 : std::max(1, plan.copies);

    // The document opens before it is known whether any page holds objects, so a job can end with
    // one document and no pages.
    device.OpenDocument();
    ++done.documents;
    int16_t error = device.Error();
    // Pages in the open print document. It runs on through copies and records, so the limit
    // applies to the document and not to a single pass.
    int32_t inDocument = 0;

    int32_t passes = 1;
    if (plan.merge) {
        // The count comes before the first load because the source also notes the current record
        // there, for RestoreRecord. With no records there are no passes and nothing is drawn.
        passes = std::max(0, source.MergeRecordCount());
        if (passes > 0)
            source.LoadFirstRecord();
    }
    for (int32_t pass = 1; pass <= passes && error == 0; ++pass) {
        source.BeginPass(pass, passes);
        for (int32_t copy = 0; copy < copies && error == 0; ++copy) {
            // The end is tested by equality at the bottom of the body, since the step may be 1 or
            // -1; a less-than test would fail for a backward range.
            for (int32_t page = from; error == 0; page += step) {
                DocumentRect rect;
                int32_t marginLeft = 0;
                int32_t marginTop = 0;
                PrintPageRect(page, plan.grid, &rect, &marginLeft, &marginTop);
                // Pages without objects are skipped before anything is opened, so they leave no
                // blank sheet and count neither towards the limit nor in the result.
                if (source.PageHasObjects(rect)) {
                    // Tested just before a page is opened, so page 129 starts the second document,
                    // and a job of exactly 128 pages does not leave an empty one behind.
                    if (inDocument == kPagesPerPrintDocument) {
                        device.CloseDocument(plan.spooled);
                        error = device.Error();
                        if (error != 0)
                            break;
                        device.OpenDocument();
                        ++done.documents;
                        inDocument = 0;
                        error = device.Error();
                        if (error != 0)
                            break;
                    }
                    device.OpenPage();
                    ++inDocument;
                    error = device.Error();
                    // A page that failed to open is neither drawn, closed nor counted as printed.
                    if (error == 0) {
                        source.DrawPage(rect, marginLeft, marginTop);
                        device.ClosePage();
                        ++done.pages;
                        error = device.Error();
                    }
                }
                if (page == to)
                    break;
            }
        }
        // Not after the last pass, which would step past the end of the selection.
        if (plan.merge && error == 0 && pass < passes)
            source.LoadNextRecord();
    }
    if (plan.merge)
        source.RestoreRecord();
    // After an error the spool file is not printed. RestoreRecord above runs in either case, so a
    // failed merge still tries to return to the user's record.
    device.CloseDocument(plan.spooled && error == 0);
    // The first error wins; an error from closing is reported only when nothing failed earlier.
    if (error == 0)
        error = device.Error();
    if (count != nullptr)
        *count = done;
    // The user's cancel is recognised as 128 or -128, and both become the module's own 20.
    if (error == kPrintCancelledByUser || error == -kPrintCancelledByUser)
        return kPrintCancelledError;
    return error;
}

namespace {

// Its OpenPrinting answers kNoChartPrinter, so PrintArea stops at its first step when no printer
// was set, and callers need no null test.
ChartPrinter sNullPrinter;
ChartPrinter* sPrinter = &sNullPrinter;

// The comma expression registers the slot while the constant is initialised and then yields true.
// The function handed over reports whether a real printer has replaced the null one.
const bool kPrinterSlotListed = (RegisterDelegateSlot("ChartPrinter",
                                     [](const void*) { return sPrinter != &sNullPrinter; }, nullptr),
    true);

constexpr int16_t kProgressItem = 9;
constexpr int32_t kFixedOne = 0x10000;

// The text with "^0" and "^1" replaced.
std::string WithNumbers(std::string text, int32_t first, int32_t second)
{
    // Each mark is replaced once, at its first place: "^0 of ^1" with 3 and 12 becomes "3 of 12".
    // A text without a mark stays unchanged.
    for (const auto& [mark, value] : { std::pair<const char*, int32_t>{ "^0", first }, { "^1", second } }) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(value));
    }
    return text;
}

// The area's document on the printer: its objects, drawn page by page,
// and the records of the merge table.
class AreaPrintSource : public ChartPrintSource {
public:
    AreaPrintSource(ChartArea& area, ChartPrinter& printer, int16_t table, bool progress)
        : fArea(area), fPrinter(printer), fTable(table), fProgress(progress)
    {
        // The progress window, titled with the document's name; the job
        // prints without it when it cannot be shown.
        // It stands on the screen the area's dialogs appear on.
        if (fProgress
            && fWindow.DlgOpen("ct_PrintProgress", std::string(reinterpret_cast<const char*>(area.name + 1), area.name[0])))
            fWindow.PlaceOnScreen(DialogScreen(area));
    }

    bool PageHasObjects(const DocumentRect& rect) override
    {
        return AnyObjectTouches(fArea.objects, DocOf(rect));
    }
    void DrawPage(const DocumentRect& rect, int32_t marginLeft, int32_t marginTop) override
    {
        NativeDeviceContext* surface = fPrinter.PageSurface();
        if (surface == nullptr)
            return;
        // The job has already opened the page. The document's top-left corner of this page is
        // mapped to the printable corner plus the centring margins, at a zoom of 1.
        const ChartPrintPage page = fPrinter.Page();
        SetZoom(fArea, kFixedOne);
        SetDocOrigin(fArea, rect.left, rect.top);
        SetPixelOrigin(fArea, int16_t(page.left + marginLeft), int16_t(page.top + marginTop));
        // Rect holds 16-bit values, so the far edges are capped at 32000; a larger sum would turn
        // negative in the conversion.
        const Rect clip = { int16_t(page.top), int16_t(page.left), int16_t(std::min<int32_t>(page.top + page.height, 32000)),
            int16_t(std::min<int32_t>(page.left + page.width, 32000)) };
        ChartCanvas canvas(&fArea, clip, surface);
        if (!canvas.Drawing())
            return;
        DrawObjectsTouching(fArea, DocOf(rect));
    }
    void BeginPass(int32_t record, int32_t records) override
    {
        // The references of the page show the record's values.
        if (fTable > 0 && RefreshReferencesInList(fArea, fArea.objects))
            fArea.documentDirty = 1;
            fArea.saveToFieldPending = 1;
        if (!fProgress)
            return;
        const std::string text = WithNumbers(ModuleText(kDialogMessages, kProgressItem), record, records);
        if (fWindow.IsOpen()) {
            fWindow.DlgSetText("vMessage", text);
            fWindow.DlgRedrawObject("vMessage");
        }
        // The printer gets the text even when the progress window could not be opened.
        fPrinter.ShowProgress(text);
    }
    int32_t MergeRecordCount() override
    {
        // Selection positions count from 0.
        fHadRecord = HostSelectedRecordNumber(fTable, &fSaved) == 0 && fSaved >= 0;
        int32_t count = 0;
        // A count that fails is taken as no records, so the merge prints nothing.
        return HostRecordsInSelection(fTable, &count) == 0 ? count : 0;
    }
    void LoadFirstRecord() override
    {
        fRecord = 0;
        (void)HostGoToSelectedRecord(fTable, fRecord);   // a record that cannot load prints as the last one did
    }
    // Raised before use: the first record is position 0, so the second pass loads position 1.
    void LoadNextRecord() override { (void)HostGoToSelectedRecord(fTable, ++fRecord); }   // as above
    void RestoreRecord() override
    {
        if (fHadRecord)
            (void)HostGoToSelectedRecord(fTable, fSaved);   // the position is only restored when it can be
    }

private:
    // The two rectangle types list their sides in different orders, so the values are rearranged
    // here and not copied straight across.
    static DocRect DocOf(const DocumentRect& rect) { return { rect.top, rect.left, rect.bottom, rect.right }; }

    // Both references are borrowed and must outlive the source; PrintArea keeps it as a local.
    ChartArea& fArea;
    ChartPrinter& fPrinter;
    int16_t fTable;
    bool fProgress;
    ChartDialog fWindow;
    int32_t fSaved = 0;
    int32_t fRecord = 0;
    bool fHadRecord = false;
};

} // namespace

void SetChartPrinter(ChartPrinter* printer)
{
    (void)kPrinterSlotListed;
    // The pointer is kept, not owned: the printer must live until another one or null is set.
    sPrinter = printer != nullptr ? printer : &sNullPrinter;
}

ChartPrinter& CurrentChartPrinter()
{
    return *sPrinter;
}

int16_t PrintArea(ChartArea& area, bool showProgress, int16_t mergeTable, bool jobDialog)
{
    ChartPrinter& printer = CurrentChartPrinter();
    const int16_t opened = printer.OpenPrinting();
    if (opened != 0)
        return opened;
    // From here on each way out must call ClosePrinting, as OpenPrinting has succeeded.
    if (jobDialog && !printer.JobDialog()) {
        printer.ClosePrinting();
        return kPrintCancelledError;
    }
    // The area's page is the printer's: the document is cut into pages of
    // its printable rectangle.
    const ChartPrintPage page = printer.Page();
    // At least one point, so the page size stays positive; 595 points become 609280 units.
    const int32_t pageWidth = std::max(1, page.width) * kUnitsPerPoint;
    const int32_t pageHeight = std::max(1, page.height) * kUnitsPerPoint;
    // The new page size stays with the area after the job, unlike its kind and viewport.
    SetAreaPageSize(area, pageWidth, pageHeight);
    DocRect extent = GetDocumentBounds(area);
    if (!HasDocumentBounds(area)) {
        // A document stored without bounds prints its objects (an empty one
        // nothing), at most the largest document from their top-left.
        (void)ObjectsExtent(area.objects, &extent);   // none: an empty extent
        // The sums are made in 64 bits so that an extent near the end of the 32-bit range cannot
        // overflow. The bottom takes the larger value because it lies below the top on an upward
        // axis.
        extent.right = int32_t(std::min<int64_t>(extent.right, int64_t(extent.left) + kMostDocumentBounds));
        extent.bottom = int32_t(std::max<int64_t>(extent.bottom, int64_t(extent.top) - kMostDocumentBounds));
    }
    DocumentRect document;
    document.left = extent.left;
    document.top = extent.top;
    document.right = extent.right;
    document.bottom = extent.bottom;

    PrintJobPlan plan;
    plan.grid = MakePageGrid(area.printDirection != 0 ? kPrintPagesAcross : kPrintPagesDown, pageWidth, pageHeight,
        document);
    plan.firstPage = page.firstPage;
    plan.lastPage = page.lastPage;
    plan.copies = page.copies;
    plan.spooled = page.spooled;
    plan.merge = mergeTable > 0;

    const uint8_t kind = area.kind;
    const ChartViewport view = area.viewport;
    area.kind = kAreaPrint;
    AreaPrintSource source(area, printer, mergeTable, showProgress);
    // A merged print shows each record's values in the references.
    const bool showedValues = AreaShowsValues(area);
    if (plan.merge)
        SetAreaShowsValues(area, true);
    // The error is held back, not returned at once, so that the restoring steps below also run
    // after a failed job.
    const int16_t err = RunPrintJob(plan, printer, source);
    if (plan.merge) {
        SetAreaShowsValues(area, showedValues);
        (void)RefreshReferencesInList(area, area.objects);   // the names again, unless the area shows values
    }
    area.kind = kind;
    area.viewport = view;
    printer.ClosePrinting();
    return err;
}

namespace {

// The area's print record, the host's when it has none yet; false when
// none can be had.
bool HasPrintRecord(ChartArea& area)
{
    if (area.printRecord == nullptr)
        (void)HostPrintRecord(&area.printRecord);   // no record: the command's error below
    return area.printRecord != nullptr;
}

} // namespace

int16_t CmdPrintArea(ChartArea* area, int32_t* result, void** args)
{
    if (!HasPrintRecord(*area))
        return kErrNoPrintRecord;
    // The flags are tested differently: any value but 0 shows the progress, while the job dialog
    // needs one above 0, so -1 turns on only the first.
    const int16_t err = PrintArea(*area, ArgShort(args, 1) != 0, 0, ArgShort(args, 2) > 0);
    if (result != nullptr)
        *result = err;
    return err;
}

int16_t CmdPrintMerge(ChartArea* area, int32_t* result, void** args)
{
    if (!HasPrintRecord(*area))
        return kErrNoPrintRecord;
    int16_t table = ArgShort(args, 1);
    // Table 0 asks the user. A dialog that cannot open is answered like a cancel, and a negative
    // number goes on to the missing table error.
    if (table == 0 && !ChooseMergeTable(*area, &table))
        return kPrintCancelledError;
    if (table < 1)
        return kErrNoMergeTable;
    const int16_t err = PrintArea(*area, ArgShort(args, 2) != 0, table, ArgShort(args, 3) > 0);
    if (result != nullptr)
        *result = err;
    return err;
}

namespace {

constexpr int16_t kTitleMerge = 29;
constexpr int16_t kMergeMessageItem = 13;
constexpr int16_t kSaveQuestionItem = 12;
constexpr char kQuotation = '"';

// The visible tables of the file, by number and name.
void VisibleTables(std::vector<int16_t>* numbers, std::vector<std::string>* names)
{
    int16_t count = 0;
    (void)HostTableCount(&count);   // none: an empty list
    // Both lists grow together, so a row stands for the same table in each. Hidden or unreadable
    // tables leave gaps in the numbers: with only 1 and 3 visible, row 2 is table 3.
    for (int16_t t = 1; t <= count; ++t) {
        bool visible = false;
        unsigned char name[256] = {};
        if (HostTableName(t, &visible, name) != 0 || !visible)
            continue;
        numbers->push_back(t);
        names->push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
}

} // namespace

bool ChooseMergeTable(ChartArea&, int16_t* table)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_MergeSelection", ModuleText(kDialogTitles, kTitleMerge)))
        return false;
    std::vector<int16_t> numbers;
    std::vector<std::string> names;
    VisibleTables(&numbers, &names);
    dialog.SetLines("vList", names);
    const auto at = std::find(numbers.begin(), numbers.end(), *table);
    // List rows count from 1; row 0 selects nothing when the proposed table is not among the
    // visible ones.
    dialog.DlgSetNumber("vList", at != numbers.end() ? int32_t(at - numbers.begin()) + 1 : 0);
    const auto chosen = [&]() -> int16_t {
        const int32_t row = dialog.DlgGetNumber("vList");
        return row >= 1 && row <= int32_t(numbers.size()) ? numbers[size_t(row - 1)] : 0;
    };
    const auto renew = [&]() {
        const int16_t t = chosen();
        int32_t records = 0;
        // A failed count shows as 0 records but does not block the choice; only a missing
        // selection disables OK.
        if (t > 0 && HostRecordsInSelection(t, &records) != 0)
            records = 0;
        dialog.DlgSetText("vMessage", WithNumbers(ModuleText(kDialogMessages, kMergeMessageItem), records, 0));
        dialog.DlgEnable("vOK", t > 0);
        // The query editor and the sort are the host's, not offered to the module yet.
        dialog.DlgEnable("vSearch", false);
        dialog.DlgEnable("vSort", false);
    };
    // Run once before the dialog starts, so that the message and buttons fit the proposed table,
    // and again on the hits RunUntilDone passes on.
    renew();
    if (!RunUntilDone(dialog, {}, {}, [&](const std::string&) { renew(); }))
        return false;
    // The caller's table is written only after a confirmed, valid choice, so a cancel leaves it as
    // it was.
    const int16_t t = chosen();
    if (t <= 0)
        return false;
    *table = t;
    return true;
}

int16_t AskSaveChanges(ChartArea& area, bool cancelAllowed)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_SaveChanges", ""))
        return 0;
    const std::string name(reinterpret_cast<const char*>(area.name + 1), area.name[0]);
    dialog.DlgSetText("vMessage",
        ModuleText(kDialogMessages, kSaveQuestionItem) + " " + kQuotation + name + kQuotation + "?");
    dialog.DlgEnable("vCancel", cancelAllowed);
    for (;;) {
        std::string hit;
        bool accepted = false;
        const bool done = dialog.DlgRun(&hit, &accepted);
        // The buttons are tested before the done flag, so a button that also ends the dialog still
        // gives its own answer. An end by other means gives 0, and any other hit keeps the dialog
        // running.
        if (DlgItemIs(hit, "vOk"))
            return 1;
        if (DlgItemIs(hit, "vCancel"))
            return 2;
        if (DlgItemIs(hit, "vDiscard"))
            return 3;
        if (done)
            return 0;
    }
}

} // namespace plotwell
