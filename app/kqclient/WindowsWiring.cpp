#include "app/kqclient/WindowsWiring.h"

#include "app/shell/WindowCommandAnswers.h"
#include "language/commands/WindowCommands.h"
#include "plugins/ExternalWindows.h"

namespace {

// Close window with the reference of a plug-in area's window: the method
// closes it, so the area is told the program closes it.
class AreaWindowCloser final : public ExternalWindowCloser {
public:
    bool CloseIfExternal(WindowPtr window) override
    {
        if (FindExternalWindowIndex(window) == 0)
            return false;
        (void)CloseExternalWindow(window, /*byProgram=*/true);   // a refusal keeps it open
        return true;
    }
};

AreaWindowCloser sAreaWindowCloser;

} // namespace

void RegisterWindowsWiring()
{
    SetWindowCommandDelegate(ProgramWindowCommandsDelegate());
    SetExternalWindowCloser(sAreaWindowCloser);
}

void UnregisterWindowsWiring()
{
    ResetWindowCommandDelegate();
    ResetExternalWindowCloser();
    ForgetWindowCommandsState();
}
