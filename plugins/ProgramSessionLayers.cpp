/*
 * Passes the session's questions and quit steps on to the code that holds the answers: start-up
 * and log-in state, the exit method, the backup objects and structure, and the plug-ins with their
 * windows. The class adds no state of its own.
 */
#include "plugins/ProgramSessionLayers.h"

#include "app/shell/DatabaseBackup.h"
#include "app/shell/SessionDatabase.h"
#include "app/shell/SessionLogIn.h"

#include "db/session/DatabaseOpening.h"
#include "process/LanguageProcess.h"

#include "plugins/ExternalWindows.h"
#include "plugins/LanguageAnswers.h"
#include "plugins/Plugins.h"

bool ProgramSessionLayers::StartupMethodsRan()
{
    return SessionStartupRan();
}

void ProgramSessionLayers::CloseDatabase(bool forGood)
{
    DeleteBackupObjects(forGood);
    CloseStructureAndLogin();
}

void ProgramSessionLayers::UnloadPlugins()
{
    UnloadAllPlugins();
}

void ProgramSessionLayers::PrepareQuit()
{
    CloseAllExternalWindows();
}

void ProgramSessionLayers::ReleaseProcessContext(taskuser* language)
{
    // A context numbered 0 or below closes no windows. The pointer is read unchecked, so it must
    // not be null.
    if (language->processNumber > 0)
        CloseProcessExternalWindows(language->processNumber);
}

int32_t ProgramSessionLayers::ExitMethodId()
{
    return DatabaseExitMethodId();
}

ProcessEntry ProgramSessionLayers::ExitMethodBody()
{
    return ExitMethodProcessBody();
}

std::string ProgramSessionLayers::DescribeError(int16_t error)
{
    return DescribeSessionLogInFailure(error);
}

int16_t ProgramSessionLayers::StartMode()
{
    return SessionStartMode();
}

bool ProgramSessionLayers::HasApplicationMenuBar()
{
    // An empty list, or one holding only -1, answers false.
    for (int16_t bar : OpenDatabaseMenuBars())
        if (bar != -1)
            return true;
    return false;
}
