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
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/HostPrinterCalls.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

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
