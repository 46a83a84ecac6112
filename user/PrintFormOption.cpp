/*
 * Prints what a command line value names to a file, as labels, as a table's records through a list
 * form, or as a single form drawn once, and reports the outcome as a line of text.
 * PrintFormFromOption takes the value apart, puts the paper and file name into the shared print
 * settings and then picks the route. The settings must be in place before a route starts, because
 * the printing layer works from them and not from parameters. The result tells the caller whether
 * the request succeeded.
 */
#include "user/PrintFormOption.h"

#include "user/FormPrinting.h"
#include "user/LabelEditor.h"
#include "user/LabelPrinting.h"
#include "user/PrintJobs.h"
#include "user/PrinterLookScope.h"

#include "app/shell/AskedActions.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormWindow.h"
#include "framework/graphics/VPrintSession.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "platform/native/NativeImageCodec.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// False when encoding, opening, writing or closing fails. The image is encoded before the file is
// opened, so a failed encoding leaves an existing file as it was.
bool WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    NativeImage image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    std::vector<uint8_t> bytes;
    if (NativeImageEncode(NativeImageFormat::kPng, image, 0, &bytes) != kNativeImageNoErr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the expression so that it happens even after a short write. Its
    // result counts because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// The form drawn once in the printer look onto one page at the margins.
bool PrintFormOnce(const std::string& tableAndForm, const std::string& table, const std::string& form)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    {
        // Declared before the window, so it is destroyed after it: the form opens, draws and
        // closes in the printer look. The block ends both before printing begins, and only the
        // copied pixels and sizes go on.
        PrinterLookScope printerLook;
        int16_t error = 0;
        std::unique_ptr<VFormWindow> window = VFormWindow::Open(table, form, &error);
        if (window == nullptr) {
            ReportAskedLine("form not printed: " + tableAndForm + " (error " + std::to_string(error) + ")");
            return false;
        }
        window->Draw();
        width = window->Width();
        height = window->Height();
        pixels = window->Pixels();
    }
    // The pixels are placed by rows of the given width, so their number must match width times
    // height.
    if (pixels.size() != size_t(width) * size_t(height)) {
        ReportAskedLine("form not printed: " + tableAndForm + " (no pixels)");
        return false;
    }
    // When this environment variable names a path, the drawn form is also saved there as a PNG. A
    // failure is only reported and the printing goes on.
    if (const char* capture = std::getenv("KQ_FORM_CAPTURE"); capture != nullptr && capture[0] != 0) {
        if (!WritePng(capture, width, height, pixels))
            ReportAskedLine("form capture not written: " + std::string(capture));
    }
    SetPrintJobName(tableAndForm);
    OpenPrinter();
    PrintPort* port = nullptr;
    PrintRectangle printable;
    GetPrintableRect(&printable);
    // After an error the port stays null: the page is skipped, but the closing calls below still
    // run.
    if (GetPrintError() == kPrintNoError)
        OpenPrintDocument(&port);
    if (port != nullptr) {
        const int32_t shown = std::min(height, printable.bottom);
        port->PlacePixels(pixels, width, 0, shown, printable.left, printable.top);
        // Capped before the cast, as the position is 16 bits wide: 40000 is passed as 32767 and
        // does not wrap to a negative number.
        SetPrintProgressPosition(int16_t(std::min(shown, 32767)));
        PollPrintProgress();
        FinishPrintJob(&port);
    }
    // The error and its text are read before the closing calls, which could change them. The test
    // below asks once more, so that an error while closing also counts as a failure.
    const int16_t error = GetPrintError();
    const std::string reason = GetPrintErrorText();
    ClosePrintPort(&port);
    ClosePrintProgress();
    ClosePrinter();
    if (error != kPrintNoError || GetPrintError() != kPrintNoError) {
        ReportAskedLine("form not printed: " + tableAndForm + " ("
            + (!reason.empty() ? reason : GetPrintErrorText()) + ")");
        return false;
    }
    // Asked only for the report; the page is already printed.
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    PrintPaperSize(CurrentPrintSettings(), &pageWidth, &pageHeight);
    ReportAskedLine("form printed: " + tableAndForm + " to " + CurrentPrintSettings().fileName + " ("
        + std::to_string(pageWidth) + " x " + std::to_string(pageHeight) + " pt, the form at "
        + std::to_string(printable.left) + ", " + std::to_string(printable.top) + ")");
    return true;
}

// A label document is named by its file: a name ending ".kqet".
bool IsLabelDocumentName(const std::string& name)
{
    constexpr const char kExtension[] = ".kqet";
    constexpr size_t kLength = sizeof kExtension - 1;
    // Something must stand before the extension: ".kqet" alone is refused, "a.kqet" is accepted.
    if (name.size() <= kLength)
        return false;
    // Compares the last five characters regardless of case, so "A.KQET" matches too. The cast is
    // needed because tolower is undefined for negative char values.
    for (size_t i = 0; i < kLength; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - kLength + i])) != kExtension[i])
            return false;
    return true;
}

// The table's selection (every record when none is selected) printed on
// the labels the document lays out.
bool PrintLabelsFromOption(const std::string& tableAndForm, int16_t table, const std::string& document,
    const std::string& pdfPath, int32_t pageWidth, int32_t pageHeight)
{
    if (table == 0) {
        ReportAskedLine("labels not printed: " + tableAndForm + " (no such table)");
        return false;
    }
    // This changes the table's selection itself, and it stays changed after the printing.
    if (TableState* state = GetTableState(table); state != nullptr && state->selectionSize == 0)
        (void)SelectAllRecords(table);   // a refused request leaves the selection empty: nothing prints
    const LabelPrintResult result = PrintLabels(table, /*noDialogs=*/true, document);
    // A job stopped partway counts as printed: cancelled after 12 labels it reports them with ",
    // stopped" and returns true, cancelled with none it is a failure.
    if (result.error != 0 || (result.cancelled && result.labels == 0)) {
        // The most specific reason wins: the result's own problem, then the printer's error text,
        // then the bare error number.
        std::string why = !result.problem.empty() ? result.problem : GetPrintErrorText();
        if (why.empty())
            why = "error " + std::to_string(result.error);
        ReportAskedLine("labels not printed: " + tableAndForm + " (" + why + ")");
        return false;
    }
    ReportAskedLine("labels printed: " + tableAndForm + " to " + pdfPath + " (" + std::to_string(result.labels)
        + " labels of " + std::to_string(result.records) + " records on " + std::to_string(result.pages)
        + " pages of " + std::to_string(pageWidth) + " x " + std::to_string(pageHeight) + " pt"
        + (result.cancelled ? ", stopped" : "") + ")");
    return true;
}

} // namespace

// The value reads table;form;paper;preview, with all after the table optional. "T;F;A5;preview"
// gives table T, then form "F;A5;preview", which is cut to F and paper "A5;preview", which is cut
// to A5 with the preview on. "T" alone gives an empty form name and A4.
bool PrintFormFromOption(const std::string& tableAndForm, const std::string& pdfPath)
{
    const size_t semicolon = tableAndForm.find(';');
    const std::string table = tableAndForm.substr(0, semicolon);
    std::string form = semicolon != std::string::npos ? tableAndForm.substr(semicolon + 1) : std::string();
    std::string paper = "A4";
    if (const size_t second = form.find(';'); second != std::string::npos) {
        paper = form.substr(second + 1);
        form = form.substr(0, second);
    }
    // "preview" after the paper shows the pages in the preview.
    bool preview = false;
    if (const size_t third = paper.find(';'); third != std::string::npos) {
        // Only exactly "preview" counts; any other text there is ignored.
        preview = paper.substr(third + 1) == "preview";
        paper = paper.substr(0, third);
    }
    // A reference to the shared settings: the paper and file name stay set after the return.
    PrintSettings& settings = CurrentPrintSettings();
    settings.paperName = paper;
    settings.fileName = pdfPath;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    // An unknown paper ends the request before any form is opened or record selected.
    if (!PrintPaperSize(settings, &pageWidth, &pageHeight)) {
        ReportAskedLine("form not printed: " + tableAndForm + " (the printer has no paper " + paper + ")");
        return false;
    }
    const int16_t number = FindTableByName(table);
    // Tested before the form's areas are read, since such a name is no form of the table. An
    // unknown table, number 0, is reported by the label route itself.
    if (IsLabelDocumentName(form) || form == kDesignLabelsName)
        return PrintLabelsFromOption(tableAndForm, number, form, pdfPath, pageWidth, pageHeight);
    FormAreas areas;
    // Records need a detail area below the header: header 40 and detail 60 print records, header
    // 40 and detail 40 draw the form once. An unknown table or unreadable areas also take the
    // single drawing, which reports the error if the form does not open.
    if (number == 0 || !ReadFormAreas(number, form, &areas) || areas.detail <= areas.header)
        return PrintFormOnce(tableAndForm, table, form);

    // A list form prints the records; with none selected, every record.
    if (TableState* state = GetTableState(number); state != nullptr && state->selectionSize == 0)
        (void)SelectAllRecords(number);   // a refused request leaves the selection empty: nothing prints
    // The preview setting outlives the call, so it is switched off right after, or later jobs
    // would be previewed as well.
    SetPrintPreview(preview);
    const FormPrintResult result = PrintRecordsWithForm(number, form, /*noDialogs=*/true, /*currentRecordOnly=*/false);
    SetPrintPreview(false);
    if (preview) {
        ReportAskedLine("records previewed: " + tableAndForm + " (" + std::to_string(result.records) + " records on "
            + std::to_string(result.pages) + " pages" + (result.cancelled ? ", stopped" : "") + ")");
        // Stopping the preview is the user's choice, not a failure.
        return result.error == kPrintNoError || result.error == kPrintErrCancelled;
    }
    // As with labels, a cancelled job fails only when no record was printed.
    if (result.error != 0 || (result.cancelled && result.records == 0)) {
        std::string why = !result.problem.empty() ? result.problem : GetPrintErrorText();
        if (why.empty())
            why = "error " + std::to_string(result.error);
        ReportAskedLine("records not printed: " + tableAndForm + " (" + why + ")");
        return false;
    }
    ReportAskedLine("records printed: " + tableAndForm + " to " + pdfPath + " (" + std::to_string(result.records)
        + " records on " + std::to_string(result.pages) + " pages of " + std::to_string(pageWidth) + " x "
        + std::to_string(pageHeight) + " pt)");
    return true;
}
