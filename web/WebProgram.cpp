#include "web/WebProgram.h"

#include "web/WebContextSessions.h"
#include "web/WebLanguage.h"
#include "web/WebReplyCommands.h"
#include "web/WebServer.h"
#include "web/PublishedMethods.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/StandardMenuBars.h"
#include "app/shell/WebServerSettings.h"
#include "db/session/DatabaseOpening.h"
#include "framework/files/PseudoResHooks.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/WebProcessCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "net/ClientFolders.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void ToPascal(const std::string& text, unsigned char out[256])
{
    const size_t length = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

// The token of a user of the structure whose password passes, counted
// (the caller releases it); null for anybody else.
VSecurityToken* LoggedInToken(const std::string& user, const std::string& password)
{
    if (gSecurityManager == nullptr || user.empty())
        return nullptr;
    unsigned char name[256];
    unsigned char secret[256];
    ToPascal(user, name);
    ToPascal(password, secret);
    int16_t number = -1;
    if (!gSecurityManager->ProviderFindUserByName(name, &number))
        return nullptr;
    return gSecurityManager->FindUserToken(number, secret, /*alreadyScrambled=*/false);
}

// The statistics are the designer's and the administrator's: a user of the
// structure whose password passes and who is one of them.
class StructureWebAuthentication final : public WebAuthenticationDelegate {
public:
    bool MayReadStatistics(const std::string& user, const std::string& password) override
    {
        if (password.empty())
            return false;
        VSecurityToken* token = LoggedInToken(user, password);
        if (token == nullptr)
            return false;
        const bool allowed = token->IsDesigner() || token->IsPrivilegedUser();
        (void)token->Release();   // the manager keeps its own reference
        return allowed;
    }
    // A user of the structure whose password passes.
    bool LoginPasses(const std::string& user, const std::string& password) override
    {
        VSecurityToken* token = LoggedInToken(user, password);
        if (token == nullptr)
            return false;
        (void)token->Release();   // the manager keeps its own reference
        return true;
    }
};

StructureWebAuthentication sAuthentication;

// The resource notices of the structure reach the published methods.
class PublishedMethodResListeners final : public PseudoResListeners {
public:
    void NotifyResListeners(uint32_t type, int16_t id, int16_t kind) override
    {
        OnPrToResourceChanged(type, id, kind);
    }
};
PublishedMethodResListeners sResListeners;

// The forms a session's context process opens are served to the browser;
// every other process shows them on the screen.
class WebEntryForms final : public EntryFormDelegate {
public:
    EntryFormDelegate* screen = nullptr;

    int16_t RunInputForm(int16_t table, bool newRecord, bool scrollBars, bool* accepted) override
    {
        if (IsContextProcessRunning())
            return WebServeInputForm(table, newRecord, accepted);
        return screen->RunInputForm(table, newRecord, scrollBars, accepted);
    }
    bool EndEntry(bool accept) override { return screen->EndEntry(accept); }
    int16_t RunListForm(int16_t table, bool modifiable, bool alwaysList, bool enterableInList,
        bool* accepted) override
    {
        if (IsContextProcessRunning())
            return WebServeListForm(table, accepted);
        return screen->RunListForm(table, modifiable, alwaysList, enterableInList, accepted);
    }
    int16_t FormPosition(int16_t table, const unsigned char* name) override
    {
        return screen->FormPosition(table, name);
    }
    int16_t RunDialogForm(int16_t table, int16_t form, bool* accepted) override
    {
        if (IsContextProcessRunning())
            return WebServeDialogForm(table, form, accepted);
        return screen->RunDialogForm(table, form, accepted);
    }
    bool EndListRowEditing(bool validate) override { return screen->EndListRowEditing(validate); }
};

WebEntryForms sEntryForms;

WebServerStartOptions StartOptions()
{
    WebServerStartOptions options;
    char folder[4096] = {};
    GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, /*create=*/true);
    options.defaultFolder = folder;
    while (options.defaultFolder.size() > 1 && options.defaultFolder.back() == '/')
        options.defaultFolder.pop_back();
    options.portOverride = CurrentShellOptions().webPort;
    options.structureName = OpenDatabaseName();
    options.securePortOverride = CurrentShellOptions().webSecurePort;
    const std::string& certificate = CurrentShellOptions().webCertificate;
    const std::string& key = CurrentShellOptions().webKey;
    options.certificatePath = certificate.empty() ? options.defaultFolder + "/cert.pem" : certificate;
    options.keyPath = key.empty() ? options.defaultFolder + "/key.pem" : key;
    return options;
}

void ReportListening()
{
    if (WebUsesConnectionProvider()) {
        ReportLine("web server takes its connections from a plug-in, web folder " + WebFolderPath());
        return;
    }
    ReportLine("web server listens on port " + std::to_string(WebServerPort()) + ", web folder " + WebFolderPath());
    if (WebServerSecurePort() != 0)
        ReportLine("web server listens for TLS connections on port " + std::to_string(WebServerSecurePort()));
    else if (!WebSecureListenerError().empty())
        ReportLine("web server: secure connections are not served: " + WebSecureListenerError());
}

// The two menus that hold the web server's items: item 6 says what it
// will do (start or stop), item 7 opens the test page only while the
// server runs.
void UpdateWebServerMenu()
{
    const bool running = IsWebServerRunning();
    const std::string text =
        running ? WebListItem(401, 32, "Stop Web Server") : WebListItem(401, 31, "Start Web Server");
    unsigned char title[256];
    ToPascal(text, title);
    for (const int16_t menu : {kWebServerUserMenu, kWebServerDesignMenu}) {
        SetMenuCommandText(MakeMenuCommand(menu, kWebServerToggleItem), title);
        EnableMenuCommand(MakeMenuCommand(menu, kWebServerToggleItem), true);
        EnableMenuCommand(MakeMenuCommand(menu, kWebServerTestItem), running);
    }
}

// Start web server: OK 1 when the server runs (already running counts).
void CmdStartWebServer(CommandFrame*)
{
    if (!IsWebServerRunning()) {
        const bool started = WebServerStart(ReadWebSettings(), StartOptions(), /*atConnection=*/false);
        UpdateWebServerMenu();
        if (started)
            ReportListening();
    }
    SetOKStatus(IsWebServerRunning() ? 1 : 0);
}

// Stop web server: the sessions, the web processes and the listener end.
// Not from one of the server's own processes: the stop frees the records
// of the web processes, that one's among them, and of those waiting on a
// session.
void CmdStopWebServer(CommandFrame*)
{
    if (IsWebProcessRunning() || IsContextProcessRunning())
        return;
    StopWebServer();
    UpdateWebServerMenu();
    if (!IsWebServerRunning())
        ReportLine("web server stopped");
}

} // namespace

// The menu items: the toggle starts a stopped server (as the start
// command does) or stops a running one; the test item opens the root page.
void WebServerMenuItem(int16_t item)
{
    if (item == kWebServerTestItem) {
        if (!OpenWebServerTestPage())
            ReportLine("the web server's test page could not be opened");
        return;
    }
    if (IsWebServerRunning()) {
        CmdStopWebServer(nullptr);
        return;
    }
    CmdStartWebServer(nullptr);
    if (!IsWebServerRunning())
        ReportLine("the web server could not listen (error " + std::to_string(WebListenerError()) + ")");
}

WebAuthenticationDelegate& StructureUsersWebAuthentication()
{
    return sAuthentication;
}

EntryFormDelegate& WebServedEntryForms(EntryFormDelegate& screen)
{
    sEntryForms.screen = &screen;
    return sEntryForms;
}

PseudoResListeners& WebResourceListeners()
{
    return sResListeners;
}

void StartWebServerCommand(CommandFrame* frame)
{
    CmdStartWebServer(frame);
}

void StopWebServerCommand(CommandFrame* frame)
{
    CmdStopWebServer(frame);
}

void StartWebServerAtOpening()
{
    const WebServerSettings settings = ReadWebSettings();
    const WebServerStartOptions options = StartOptions();
    CreatePublishedMethodRegistry();
    UpdateWebServerMenu();
    if (!settings.startAtOpening && options.portOverride < 0)
        return;
    if (!WebServerStart(settings, options, /*atConnection=*/true)) {
        ReportLine("the web server could not listen (error " + std::to_string(WebListenerError()) + ")");
        return;
    }
    UpdateWebServerMenu();
    ReportListening();
}
