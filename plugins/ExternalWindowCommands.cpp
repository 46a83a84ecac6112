#include "plugins/ExternalWindowCommands.h"

#include "language/commands/WindowCommands.h"
#include "plugins/ExternalWindows.h"

namespace {

// The plug-in areas' windows for the window commands. Close window with
// the reference of one: the method closes it, so the area is told the
// program closes it.
class AreaWindows final : public ExternalWindowDelegate {
public:
    bool IsExternal(WindowPtr window) override { return FindExternalWindowIndex(window) != 0; }
    bool CloseIfExternal(WindowPtr window) override
    {
        if (FindExternalWindowIndex(window) == 0)
            return false;
        (void)CloseExternalWindow(window, /*byProgram=*/true);   // a refusal keeps it open
        return true;
    }
};

AreaWindows sAreaWindows;

} // namespace

ExternalWindowDelegate& AreaWindowsOfCommands()
{
    return sAreaWindows;
}
