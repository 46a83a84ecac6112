/*
 * Gives the window commands, the external windows and the database parameters the delegates that
 * answer them. Unregistering resets all three, and only then drops the state kept for the window
 * commands.
 */
#include "app/kqclient/WindowsWiring.h"

#include "app/shell/PreferencePages.h"
#include "app/shell/WindowCommandAnswers.h"
#include "language/commands/DatabaseParameterCommands.h"
#include "language/commands/WindowCommands.h"
#include "plugins/ExternalWindowCommands.h"

void RegisterWindowsWiring()
{
    SetWindowCommandDelegate(ProgramWindowCommandsDelegate());
    SetExternalWindowDelegate(AreaWindowsOfCommands());
    SetDatabaseParameterDelegate(ShellDatabaseParameters());
}

void UnregisterWindowsWiring()
{
    ResetWindowCommandDelegate();
    ResetExternalWindowDelegate();
    ResetDatabaseParameterDelegate();
    ForgetWindowCommandsState();
}
