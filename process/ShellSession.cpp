// The session flags.
#include "process/ShellSession.h"

// Keeps one session's state in plain globals; the main process's permission to end has a setter
// because two variables carry it.
bool QuitInProgress = false;
bool QuitRequested = false;
bool QuitForGood = false;
bool ReopenRequested = false;
bool EndMainProcessRequested = false;
bool MainProcessEnded = false;
bool MainProcessMayEnd = false;
int16_t MainProcessEndHeld = 1;
int16_t LiveProcessCount = 0;
bool LogOffRequest = false;
int16_t DatabaseOpen = 0;
int32_t FormOperationsInProgress = 0;

void ResetSessionFlags()
{
    QuitInProgress = false;
    QuitRequested = false;
    QuitForGood = false;
    ReopenRequested = false;
    EndMainProcessRequested = false;
    MainProcessEnded = false;
    // Goes through the setter so that the wait flag returns to 1, its held state; zero would let
    // the main process end.
    SetMainProcessMayEnd(false);
    LiveProcessCount = 0;
    LogOffRequest = false;
    DatabaseOpen = 0;
    FormOperationsInProgress = 0;
}

void SetMainProcessMayEnd(bool mayEnd)
{
    MainProcessMayEnd = mayEnd;
    MainProcessEndHeld = mayEnd ? 0 : 1;
}
