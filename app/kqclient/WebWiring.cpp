#include "app/kqclient/WebWiring.h"

#include "web/PublishedMethods.h"
#include "web/WebContextSessions.h"
#include "web/WebReplyCommands.h"
#include "web/WebServer.h"

#include "app/shell/StandardMenuBars.h"
#include "framework/files/PseudoResHooks.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/WebProcessCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "plugins/LanguageAnswers.h"

namespace {

// The forms shown on the screen, under those the web server serves.
EntryFormDelegate* sScreenForms = nullptr;

// The program's language errors, told which processes serve a web request.
class WebLanguageErrors final : public ProgramLanguageErrors {
public:
    bool ServingWebRequest() override { return IsWebProcessRunning() || IsContextProcessRunning(); }
};
WebLanguageErrors sWebLanguageErrors;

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
}

void UnregisterWebWiring()
{
    AbandonWebServer();
    if (sScreenForms != nullptr)
        SetEntryFormDelegate(*sScreenForms);
    RegisterWebProcessCommands();
    ResetWebAuthenticationDelegate();
    ResetPseudoResListeners();
    DisposePublishedMethodRegistry();
}
