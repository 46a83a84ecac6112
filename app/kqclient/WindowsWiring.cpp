#include "app/kqclient/WindowsWiring.h"

#include "app/shell/WindowCommandAnswers.h"
#include "language/commands/WindowCommands.h"
#include "plugins/ExternalWindowCommands.h"

void RegisterWindowsWiring()
{
    SetWindowCommandDelegate(ProgramWindowCommandsDelegate());
    SetExternalWindowDelegate(AreaWindowsOfCommands());
}

void UnregisterWindowsWiring()
{
    ResetWindowCommandDelegate();
    ResetExternalWindowDelegate();
    ForgetWindowCommandsState();
}
