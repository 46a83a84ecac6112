// The form printed by --print-form: drawn in the printer look, then placed
// on the virtual printer's page.
#include "plugins/PrintCommandAnswers.h"

#include "app/dialogs/PrintDialogs.h"
#include "app/shell/NativeDialogs.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/VFormContext.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPrintSession.h"
#include "language/commands/PrintCommands.h"
#include "language/runtime/SubformForms.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/HostPrinterCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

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
    return std::fclose(file) == 0 && written;
}

// The application's look for as long as it lives.
class ApplicationLookScope {
public:
    explicit ApplicationLookScope(int16_t look)
    {
        if (VI_Manager* manager = LookManager(); manager != nullptr) {
            fSaved = manager->applicationLook;
            manager->applicationLook = look;
        }
    }
    ~ApplicationLookScope()
    {
        if (VI_Manager* manager = LookManager(); manager != nullptr && fSaved >= 0)
            manager->applicationLook = fSaved;
    }
    ApplicationLookScope(const ApplicationLookScope&) = delete;
    ApplicationLookScope& operator=(const ApplicationLookScope&) = delete;

private:
    int16_t fSaved = -1;
};

// The forms and dialogs of the printing commands: a form prints from a
// window of its own (never shown on a screen that is not there), its
// band drawn in the printer look onto the job's page.
class ProgramPrintCommands final : public PrintCommandDelegate {
public:
    void* OpenPrintForm(int16_t table, const std::string& form, int32_t* width, int32_t* height,
        void** formContext) override
    {
        auto context = std::make_unique<VFormContext>(table);
        unsigned char name[256];
        name[0] = uint8_t(std::min<size_t>(form.size(), 255));
        std::copy_n(form.data(), name[0], name + 1);
        if (!context->LoadFormByName(name))
            return nullptr;
        // The related tables print afterwards with the forms the form's
        // subforms show.
        SelectSubformForms(context->FormRecord());
        int16_t error = 0;
        std::unique_ptr<VFormWindow> window = VFormWindow::Show(std::move(context), "print: " + form, &error);
        if (window == nullptr)
            return nullptr;
        *width = window->Width();
        *height = window->Height();
        *formContext = &window->Context();
        // The form's plug-in areas are initialised for printing.
        InitPluginAreasForPrinting(window->Context());
        return window.release();
    }
    void SendPrintEvent(void* form, uint8_t event, int32_t top, int32_t bottom) override
    {
        VFormContext& context = static_cast<VFormWindow*>(form)->Context();
        if (event == kPrintEventFormArea)
            context.SendEventToObjectsInBand(event, top, bottom);
        context.RunFormMethod(event, -1, 0);
    }
    void DrawPrintBand(void* form, int32_t top, int32_t bottom, VPainter& page, int32_t x, int32_t y) override
    {
        auto* window = static_cast<VFormWindow*>(form);
        std::vector<uint32_t> pixels;
        const int32_t width = window->Width();
        const int32_t height = window->Height();
        {
            // The whole form is drawn again, whatever was drawn before.
            ApplicationLookScope printerLook(kLookPrinter);
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(window->Window()));
            TbInvalRect(Rect{0, 0, int16_t(std::min(height, 32767)), int16_t(std::min(width, 32767))});
            TbSetPort(saved);
            // The plug-in areas print (28, 29) instead of drawing.
            SetPluginAreasPrinting(window->Context(), true);
            window->Draw();
            SetPluginAreasPrinting(window->Context(), false);
            pixels = window->Pixels();
        }
        if (pixels.size() != size_t(width) * size_t(height))
            return;
        for (int32_t row = std::max(0, top); row < std::min(bottom, height); ++row)
            for (int32_t column = 0; column < width; ++column)
                page.SetPixel(x + column, y + row - top,
                    NativePixelToColor(pixels[size_t(row) * size_t(width) + size_t(column)]));
    }
    void ClosePrintForm(void* form) override
    {
        auto* window = static_cast<VFormWindow*>(form);
        window->Context().ReleasePluginAreas(0);
        delete window;
    }
    bool RunPrintJobDialog(PrintDialogSettings* settings) override
    {
        // The form printing of the user environment asks for the preview box.
        ConfigurePrintDialogHook(/*installing=*/true, settings);
        const bool accepted = ::RunPrintJobDialog(&settings->copies, &settings->destination, &settings->fileName,
            settings->previewBox ? &settings->preview : nullptr);
        ConfigurePrintDialogHook(/*installing=*/false, settings);
        return accepted;
    }
    bool RunPageSetupDialog(PrintDialogSettings* settings) override
    {
        return ::RunPageSetupDialog(&settings->paperName, &settings->orientation, &settings->scale);
    }
};

ProgramPrintCommands sPrintCommands;

} // namespace

namespace {

// The print sessions share the printer with the plug-ins: one process at
// a time holds it.
class ProcessPrinterAccess : public VPrinterAccess {
public:
    bool Take(bool wait, bool* heldAlready) override
    {
        HostParamBlock block{};
        if (wait)
            HostTakePrinterCall(block);
        else
            HostTryPrinterCall(block);
        // The holder before the call: none, this process, or another.
        const int32_t current = SchedulerCurrentProcess();
        *heldAlready = block.param1 == current;
        return wait || block.param1 == 0 || block.param1 == current;
    }
    void Give() override
    {
        HostParamBlock block{};
        HostReleasePrinterCall(block);
    }
};
ProcessPrinterAccess sPrinterAccessOfProcesses;

} // namespace

PrintCommandDelegate& PrintCommandsOfForms()
{
    return sPrintCommands;
}

VPrinterAccess& PrintersOfProcesses()
{
    return sPrinterAccessOfProcesses;
}

bool PrintFormFromOption(const std::string& tableAndForm, const std::string& pdfPath,
    void (*report)(const std::string& line))
{
    const size_t semicolon = tableAndForm.find(';');
    const std::string table = tableAndForm.substr(0, semicolon);
    const std::string form = semicolon != std::string::npos ? tableAndForm.substr(semicolon + 1) : std::string();
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    {
        // The form's controls draw in the printer look while it is drawn.
        ApplicationLookScope printerLook(kLookPrinter);
        int16_t error = 0;
        std::unique_ptr<VFormWindow> window = VFormWindow::Open(table, form, &error);
        if (window == nullptr) {
            report("form not printed: " + tableAndForm + " (error " + std::to_string(error) + ")");
            return false;
        }
        window->Draw();
        width = window->Width();
        height = window->Height();
        pixels = window->Pixels();
    }
    if (pixels.size() != size_t(width) * size_t(height)) {
        report("form not printed: " + tableAndForm + " (no pixels)");
        return false;
    }
    if (const char* capture = std::getenv("KQ_FORM_CAPTURE"); capture != nullptr && capture[0] != 0) {
        if (!WritePng(capture, width, height, pixels))
            report("form capture not written: " + std::string(capture));
    }
    VPdfPrintSession session;
    session.SetOutput(kPrintOutputFile, pdfPath);
    VPainter* page = session.StartDocument(tableAndForm);
    if (page == nullptr) {
        report("form not printed: " + tableAndForm + " (" + session.LastError() + ")");
        return false;
    }
    // The form at the page margins (hundredths of a millimetre to points),
    // cut at the paper's edge.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    session.GetScaledMargins(&left, &top, &right, &bottom);
    const int32_t x0 = int32_t(std::lround(left / 2540.0 * 72.0));
    const int32_t y0 = int32_t(std::lround(top / 2540.0 * 72.0));
    const int32_t w = std::min(width, session.PageWidth() - x0);
    const int32_t h = std::min(height, session.PageHeight() - y0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            page->SetPixel(x0 + x, y0 + y, NativePixelToColor(pixels[size_t(y) * size_t(width) + size_t(x)]));
    session.EndDocument();
    if (!session.LastError().empty()) {
        report("form not printed: " + tableAndForm + " (" + session.LastError() + ")");
        return false;
    }
    report("form printed: " + tableAndForm + " to " + pdfPath + " (" + std::to_string(session.PageWidth()) + " x "
        + std::to_string(session.PageHeight()) + " pt, the form at " + std::to_string(x0) + ", "
        + std::to_string(y0) + ")");
    return true;
}
