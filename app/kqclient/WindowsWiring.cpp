#include "app/kqclient/WindowsWiring.h"

#include "app/shell/WindowCommandAnswers.h"
#include "language/commands/WindowCommands.h"

void RegisterWindowsWiring()
{
    SetWindowCommandDelegate(ProgramWindowCommandsDelegate());
}

void UnregisterWindowsWiring()
{
    ResetWindowCommandDelegate();
    ForgetWindowCommandsState();
}
