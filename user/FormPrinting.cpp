// Form printing over the printing layer: header, details, break area and
// footer of a form placed on the pages of one print job.
#include "user/FormPrinting.h"

#include "user/PrintJobs.h"
#include "user/PrinterLookScope.h"

#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/VFormContext.h"

#include "language/commands/CommandFrame.h"

#include "framework/graphics/PaintingLayer.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kEventHeader = 5;
constexpr uint8_t kEventBreak = 6;
constexpr uint8_t kEventFooter = 7;
constexpr uint8_t kEventDetail = 23;
// The table's current selection position while the header prints first:
// no record yet.
constexpr int32_t kNoRecordYet = 17000000;

// Drawing goes straight into the window for the time of a scope, never
// through an offscreen world: the text it draws reaches the window's
// bitmap, where the capture keeps it.
class DirectDrawingScope {
public:
    DirectDrawingScope()
    {
        VOffscreenWorldHooks hooks = FormOffscreenWorldHooks();
        hooks.modeSetting = [](void*) { return kNoBuffering; };
        SetOffscreenWorldHooks(hooks);
    }
    ~DirectDrawingScope() { SetOffscreenWorldHooks(FormOffscreenWorldHooks()); }
    DirectDrawingScope(const DirectDrawingScope&) = delete;
    DirectDrawingScope& operator=(const DirectDrawingScope&) = delete;

private:
    static constexpr int16_t kNoBuffering = -3;
};

// The text drawn into a window's bitmap captured for the time of a scope.
class WindowTextCapture {
public:
    explicit WindowTextCapture(VFormWindow& window)
    {
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window.Window()));
        fBitmap = dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
        NativeBitmapSetTextCapture(fBitmap, &fCapture);
    }
    ~WindowTextCapture() { NativeBitmapSetTextCapture(fBitmap, nullptr); }
    WindowTextCapture(const WindowTextCapture&) = delete;
    WindowTextCapture& operator=(const WindowTextCapture&) = delete;
    const NativeTextCapture& Capture() const { return fCapture; }

private:
    NativeBitmapRef fBitmap = nullptr;
    NativeTextCapture fCapture;
};

int16_t Word(const uint8_t* entry, int32_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, entry + offset, 2);
    return value;
}

// One job's state: the form, its window, the page and the position.
struct FormJob : PageJob {
    int16_t table = 0;
    VFormWindow* window = nullptr;
    FormAreas areas;
    PrintRectangle printable;
    int32_t position = 0;      // from the top of the page body
    int32_t pageBottom = 0;
    FormPrintResult result;

    int32_t HeaderHeight() const { return areas.header; }
    int32_t DetailHeight() const { return areas.detail - areas.header; }
    int32_t BreakHeight() const { return areas.breakLine - areas.detail; }
    int32_t FooterHeight() const { return areas.footer - areas.breakLine; }
    // Room kept under a detail: the footer and the break area that ends a page.
    int32_t DetailReserve() const { return FooterHeight() + BreakHeight(); }

    // Sends the area's event, then draws the area's rows at the position.
    void PrintArea(uint8_t event, int32_t top, int32_t bottom)
    {
        if (bottom <= top || Stopped())
            return;
        VFormContext& context = window->Context();
        context.SendEventToObjectsInBand(event, top, bottom);
        context.RunFormMethod(event, -1, 0);
        if (port == nullptr)
            return;
        std::vector<uint32_t> pixels;
        std::vector<NativeCapturedRun> runs;
        {
            PrinterLookScope printerLook;
            DirectDrawingScope direct;
            WindowTextCapture capture(*window);
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(window->Window()));
            TbInvalRect(Rect{0, 0, int16_t(std::min(window->Height(), 32767)), int16_t(std::min(window->Width(), 32767))});
            TbSetPort(saved);
            context.UpdateForm();
            window->Draw();
            pixels = window->Pixels();
            runs = capture.Capture().Runs();
        }
        port->PlacePixels(pixels, window->Width(), top, bottom, printable.left, printable.top + position);
        port->PlaceRuns(runs, top, bottom, printable.left, printable.top + position);
        SetPrintProgressPosition(int16_t(std::min<int32_t>(position + bottom - top, 32767)));
        PollPrintProgress();
        CheckError();
    }

    void PrintHeader()
    {
        PrintArea(kEventHeader, 0, areas.header);
        position += HeaderHeight();
    }

    void PrintFooter()
    {
        if (FooterHeight() <= 0)
            return;
        position = pageBottom - FooterHeight();
        PrintArea(kEventFooter, areas.breakLine, areas.footer);
    }

    bool BeginPage()
    {
        if (!PageJob::BeginPage())
            return false;
        position = 0;
        return true;
    }

    // Ends the page with its break area and footer and begins the next
    // with its header; the last page of the range ends the job.
    void PageBreak()
    {
        if (Stopped())
            return;
        PrintArea(kEventBreak, areas.detail, areas.breakLine);
        PrintFooter();
        if (PrintPageNumber() >= CurrentPrintSettings().lastPage) {
            cancelled = true;
            return;
        }
        FinishPrintJob(&port);
        if (!CheckError())
            return;
        if (BeginPage())
            PrintHeader();
    }
};

// The entry keeps footer, header, detail and break in that order.
FormAreas AreasOfEntry(const uint8_t* entry)
{
    int16_t footer = Word(entry, kFormEntryListLines);
    int16_t header = Word(entry, kFormEntryListLines + 2);
    int16_t detail = Word(entry, kFormEntryListLines + 4);
    int16_t breakLine = Word(entry, kFormEntryListLines + 6);
    VFormContext::ClampRange(&footer, &header, &detail, &breakLine);
    FormAreas areas;
    areas.header = header;
    areas.detail = detail;
    areas.breakLine = std::max(detail, breakLine);
    areas.footer = std::max(areas.breakLine, footer);
    return areas;
}

std::string TableNameOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    unsigned char name[32] = {};
    if (structure != nullptr)
        structure->TableName(table, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

} // namespace

bool ReadFormAreas(int16_t table, const std::string& form, FormAreas* areas)
{
    VFormContext context(table);
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(form.size(), 255));
    std::copy_n(form.data(), name[0], name + 1);
    uint8_t entry[VFormContext::kFormEntryBytes] = {};
    if (!context.LoadFormByName(name) || !context.GetFormEntry(entry))
        return false;
    *areas = AreasOfEntry(entry);
    return true;
}

FormPrintResult PrintRecordsWithForm(int16_t table, const std::string& form, bool noDialogs, bool currentRecordOnly)
{
    FormJob job;
    job.table = table;
    SetPrintingCancelled(false);
    TableState* state = GetTableState(table);
    if (state == nullptr) {
        job.result.problem = "no such table";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    SetPrintJobName(TableNameOf(table));
    // A page left open by an earlier job is written out first.
    if (PrintPort* open = CurrentPrintPort(); open != nullptr) {
        FinishPrintJob(&open);
        ClosePrintPort(&open);
        ClosePrinter();
    }

    auto context = std::make_unique<VFormContext>(table);
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(form.size(), 255));
    std::copy_n(form.data(), name[0], name + 1);
    uint8_t entry[VFormContext::kFormEntryBytes] = {};
    if (!context->LoadFormByName(name) || !context->GetFormEntry(entry)) {
        job.result.problem = "the table has no form " + form;
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    job.areas = AreasOfEntry(entry);
    if (job.areas.detail <= job.areas.header) {
        job.result.problem = "the form " + form + " has no detail area";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    int16_t error = 0;
    std::unique_ptr<VFormWindow> window = VFormWindow::Show(std::move(context), "print: " + form, &error);
    if (window == nullptr) {
        job.result.problem = "the form " + form + " cannot be opened (error " + std::to_string(error) + ")";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    job.window = window.get();

    OpenPrinter();
    job.CheckError();
    const int32_t count = currentRecordOnly ? 1 : state->selectionSize;
    if (!job.cancelled && count == 0)
        job.result.problem = "the selection is empty";
    if (!job.cancelled && count > 0 && !noDialogs && (!RunPageSetupDialog() || !RunPrintJobDialog(/*offerPreview=*/true)))
        job.cancelled = true;
    if (!job.cancelled && count > 0) {
        GetPrintableRect(&job.printable);
        job.pageBottom = job.printable.bottom - job.printable.top;
        if (job.BeginPage()) {
            const int32_t saved = state->selectionPosition;
            state->selectionPosition = kNoRecordYet;
            job.PrintHeader();
            for (int32_t i = 0; i < count && !job.Stopped(); ++i) {
                PollPrintProgress();
                if (!currentRecordOnly) {
                    // A failed load is reported by the load.
                    (void)MakeRecordCurrent(GetSelectedRecordNumber(i, table), table, false);
                    state->selectionPosition = i;
                } else {
                    state->selectionPosition = saved;
                }
                // A detail that does not fit under what the page holds goes
                // to the next page (one that fits no page prints anyway).
                if (job.position + job.DetailHeight() > job.pageBottom - job.DetailReserve()
                    && job.position > job.HeaderHeight())
                    job.PageBreak();
                if (job.Stopped())
                    break;
                job.PrintArea(kEventDetail, job.areas.header, job.areas.detail);
                job.position += job.DetailHeight();
                ++job.result.records;
            }
            state->selectionPosition = currentRecordOnly ? saved : state->selectionSize;
            if (!job.Stopped()) {
                if (job.position + job.BreakHeight() > job.pageBottom - job.FooterHeight())
                    job.PageBreak();
                job.PrintArea(kEventBreak, job.areas.detail, job.areas.breakLine);
                job.position += job.BreakHeight();
                job.PrintFooter();
            }
        }
        FinishPrintJob(&job.port);
        job.CheckError();
        ClosePrintPort(&job.port);
        ClosePrintProgress();
    }
    ClosePrinter();
    job.result.error = job.error;
    job.result.pages = job.pages;
    if (GetPrintError() != kPrintNoError && job.result.error == 0)
        job.result.error = GetPrintError();
    job.result.cancelled = job.cancelled || count == 0;
    SetOKStatus(job.result.cancelled ? 0 : 1);
    SetPrintingCancelled(false);
    return job.result;
}
