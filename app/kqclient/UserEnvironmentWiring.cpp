#include "app/kqclient/UserEnvironmentWiring.h"

#include "user/AboutCommand.h"
#include "user/OrderByEditor.h"
#include "user/QueryEditor.h"
#include "user/UserMode.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ShellProgram.h"

#include "language/commands/QueryCommands.h"
#include "language/commands/UserNameLookup.h"

#include "plugins/ProgramMenus.h"

#include "db/session/DatabaseOpening.h"
#include "db/session/StartupMethods.h"

#include "net/ClientFolders.h"

#include "structure/OpenStructure.h"
#include "structure/VSecurityManager.h"

#include "db/OrderBy.h"

#include <string>

namespace {

// The About command's reach: the session whose shortcut it writes (the
// server as the program connected to it, the user logged in), the about
// method a method declared, and the output for those who follow it.
class AboutReach final : public AboutDelegate {
public:
    bool Fills(Slot) const override { return true; }
    bool SessionShortcut(Shortcut* out) override
    {
        const ShellOptions& options = CurrentShellOptions();
        if (OpenStructure() == nullptr || options.serverHost.empty())
            return false;
        out->structurePath = OpenDatabaseName();
        char folder[1024] = {};
        // The client-local folder of the server: the program's own folder
        // is no place a user may write on this system.
        GetClientFolderPath(kClientFolderLocal, folder, int32_t(sizeof folder), /*create=*/true);
        out->folder = folder;
        out->serverAddress = options.serverHost + ":" + std::to_string(options.serverPort);
        unsigned char name[256] = {};
        if (gSecurityManager != nullptr)
            UserNameOfNumber(gSecurityManager->CurrentUserNumber(), name);
        out->userName = name[0] != 0 ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : options.user;
        out->connectionValue = 0;
        return true;
    }
    bool RunAboutMethod() override
    {
        const unsigned char* name = AboutMethodName();
        if (name == nullptr || name[0] == 0)
            return false;
        const int16_t id = FindDatabaseMethodId(name);
        if (id == 0)
            return false;
        (void)RunStartupMethod(id, name);   // the method shows its own errors
        return true;
    }
    void Shown(const std::string& what) override { ReportOutputLine("about: " + what); }
};

AboutReach sAbout;

} // namespace

void RegisterUserEnvironmentWiring()
{
    SetUserModeDelegate(UserModeReachDelegate());
    SetAboutDelegate(sAbout);
    SetQueryEditorDelegate(UserQueryEditorsDelegate());
    SetOrderByDelegate(UserOrderByDelegate());
}

void UnregisterUserEnvironmentWiring()
{
    ResetUserModeDelegate();
    ResetAboutDelegate();
    ResetOrderByDelegate();
    ResetQueryEditorDelegate();
}
