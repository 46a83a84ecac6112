#include "app/kqclient/WebWiring.h"

#include "web/PublishedMethods.h"
#include "web/WebContextSessions.h"
#include "web/WebLanguage.h"
#include "web/WebPictures.h"
#include "web/WebReplyCommands.h"
#include "web/WebServer.h"
#include "web/wizard/SoapWizardWindow.h"

#include "app/dialogs/DialogLayer.h"
#include "app/shell/StandardMenuBars.h"
#include "framework/files/PseudoResHooks.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/WebProcessCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "plugins/ChartPackage.h"
#include "plugins/LanguageAnswers.h"
#include "user/ExecuteMethod.h"
#include "user/OpeningWindowOptions.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// The forms shown on the screen, under those the web server serves.
EntryFormDelegate* sScreenForms = nullptr;

// The program's language errors, told which processes serve a web request.
class WebLanguageErrors final : public ProgramLanguageErrors {
public:
    bool ServingWebRequest() override { return IsWebProcessRunning() || IsContextProcessRunning(); }
    // What a process serving the web does not show is kept for its browser.
    void KeepWebMessage(const unsigned char* message) override
    {
        WebKeepMessage(std::string(reinterpret_cast<const char*>(message + 1), message[0]));
    }
};
WebLanguageErrors sWebLanguageErrors;

// A chart area's picture from the chart module: its command that makes a
// picture of the area's objects, without the chart's data appended (scope
// -3); the result cell takes the new picture's handle.
class WebCharts final : public WebChartDelegate {
public:
    bool ChartPicture(int32_t area, std::string* pict) override
    {
        constexpr int16_t kChartPictureSelector = 9;
        int32_t reference = area;
        int32_t scope = -3;
        void* arguments[] = {&reference, &scope};
        Handle picture = nullptr;
        RunChartModuleCommand(kChartPictureSelector, arguments, reinterpret_cast<int32_t*>(&picture));
        if (picture == nullptr)
            return false;
        if (*picture != nullptr)
            pict->assign(reinterpret_cast<const char*>(*picture), size_t(TbGetHandleSize(picture)));
        TbDisposeHandle(picture);
        return !pict->empty();
    }
};
WebCharts sWebCharts;

// The settings the properties dialog stored: the page cache takes its size.
class WebSettingsApplied final : public WebSettingsDelegate {
public:
    void SettingsConfirmed() override { CacheApplySettings(); }
};
WebSettingsApplied sWebSettingsApplied;

// --show-dialog "SoapWizard": the web server's SOAP wizard.
class WebOpeningDialogs final : public OpeningDialogsDelegate {
public:
    bool Fills(Slot) const override { return true; }
    bool ShowDialogFromOption(const std::string& value) override { return ShowSoapWizardFromOption(value); }
};
WebOpeningDialogs sWebOpeningDialogs;

} // namespace

void RegisterWebWiring()
{
    SetWebAuthenticationDelegate(StructureUsersWebAuthentication());
    // The reply commands answer in the web processes.
    RegisterWebReplyCommands();
    RegisterCommand(kCommandStartWebServer, &StartWebServerCommand);
    RegisterCommand(kCommandStopWebServer, &StopWebServerCommand);
    // A request's language errors go into its page, never into an alert.
    SetLanguageErrorDelegate(sWebLanguageErrors);
    SetPseudoResListeners(WebResourceListeners());
    sScreenForms = &CurrentEntryFormDelegate();
    SetEntryFormDelegate(WebServedEntryForms(*sScreenForms));
    SetWebChartDelegate(sWebCharts);
    SetWebSettingsDelegate(sWebSettingsApplied);
    SetOpeningDialogsDelegate(sWebOpeningDialogs);
    // The dialogs a session's process opens go to its browser, and the
    // processes it starts serve windows of their own.
    SetDialogWebDelegate(WebServedDialogs());
    SetMethodProcessDelegate(WebMethodProcesses(MethodProcessesOfUserEnvironment()));
}

void UnregisterWebWiring()
{
    AbandonWebServer();
    if (sScreenForms != nullptr)
        SetEntryFormDelegate(*sScreenForms);
    RegisterWebProcessCommands();
    ResetWebAuthenticationDelegate();
    ResetWebChartDelegate();
    ResetWebSettingsDelegate();
    ResetOpeningDialogsDelegate();
    ResetDialogWebDelegate();
    SetMethodProcessDelegate(MethodProcessesOfUserEnvironment());
    ResetPseudoResListeners();
    DisposePublishedMethodRegistry();
}
