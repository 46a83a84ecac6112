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

} // namespace

void RegisterWebWiring()
{
    SetWebAuthenticationDelegate(StructureUsersWebAuthentication());
    // The reply commands answer in the web processes.
    RegisterWebReplyCommands();
    RegisterCommand(kCommandStartWebServer, &StartWebServerCommand);
    RegisterCommand(kCommandStopWebServer, &StopWebServerCommand);
    SetWebServerMenuHandler(&WebServerMenuItem);
    // A request's language errors go into its page, never into an alert.
    LanguageErrorHooks errors = ProgramLanguageErrorHooks();
    errors.servingWebRequest = [](void*) { return IsWebProcessRunning() || IsContextProcessRunning(); };
    SetLanguageErrorHooks(errors);
    SetPseudoResHooks({&NotifyWebResourceListeners, nullptr});
    sScreenForms = &CurrentEntryFormDelegate();
    SetEntryFormDelegate(WebServedEntryForms(*sScreenForms));
}

void UnregisterWebWiring()
{
    SetWebServerMenuHandler(nullptr);
    AbandonWebServer();
    if (sScreenForms != nullptr)
        SetEntryFormDelegate(*sScreenForms);
    RegisterWebProcessCommands();
    ResetWebAuthenticationDelegate();
    SetPseudoResHooks({nullptr, nullptr});
    DisposePublishedMethodRegistry();
}
