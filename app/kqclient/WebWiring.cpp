#include "app/kqclient/WebWiring.h"

#include "web/WebServer.h"
#include "web/PublishedMethods.h"

#include "app/shell/Diagnostics.h"
#include "framework/files/PseudoResHooks.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/WebServerSettings.h"
#include "db/session/DatabaseOpening.h"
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

// The statistics are the designer's and the administrator's: a user of the
// structure whose password passes and who is one of them.
class StructureWebAuthentication final : public WebAuthenticationDelegate {
public:
    bool MayReadStatistics(const std::string& user, const std::string& password) override
    {
        if (gSecurityManager == nullptr || user.empty() || password.empty())
            return false;
        unsigned char name[256];
        unsigned char secret[256];
        ToPascal(user, name);
        ToPascal(password, secret);
        int16_t number = -1;
        if (!gSecurityManager->ProviderFindUserByName(name, &number))
            return false;
        VSecurityToken* token = gSecurityManager->FindUserToken(number, secret, /*alreadyScrambled=*/false);
        if (token == nullptr)
            return false;
        const bool allowed = token->IsDesigner() || token->IsPrivilegedUser();
        (void)token->Release();   // the manager keeps its own reference
        return allowed;
    }
};

StructureWebAuthentication sAuthentication;

// The resource notices of the structure reach the published methods.
void NotifyResourceListeners(uint32_t type, int16_t id, int16_t kind, void*)
{
    OnPrToResourceChanged(type, id, kind);
}

} // namespace

void RegisterWebWiring()
{
    SetWebAuthenticationDelegate(sAuthentication);
    SetPseudoResHooks({&NotifyResourceListeners, nullptr});
}

void UnregisterWebWiring()
{
    AbandonWebServer();
    ResetWebAuthenticationDelegate();
    SetPseudoResHooks({nullptr, nullptr});
    DisposePublishedMethodRegistry();
}

void StartWebServerAtOpening()
{
    const WebServerSettings settings = ReadWebServerSettings();
    WebServerStartOptions options;
    char folder[4096] = {};
    GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, /*create=*/true);
    options.defaultFolder = folder;
    while (options.defaultFolder.size() > 1 && options.defaultFolder.back() == '/')
        options.defaultFolder.pop_back();
    options.portOverride = CurrentShellOptions().webPort;
    options.structureName = OpenDatabaseName();
    CreatePublishedMethodRegistry();
    if (!settings.startAtOpening && options.portOverride < 0)
        return;
    if (!WebServerStart(settings, options, /*atConnection=*/true)) {
        ReportLine("the web server could not listen (error " + std::to_string(WebListenerError()) + ")");
        return;
    }
    ReportLine("web server listens on port " + std::to_string(WebServerPort()) + ", web folder " + WebFolderPath());
}
