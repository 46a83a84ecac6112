#include "app/shell/SessionDatabase.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/EventLog.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/PreferencePages.h"
#include "app/shell/ProcessVariablesReport.h"
#include "app/shell/QuitSequence.h"
#include "app/shell/SessionLogIn.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/StructureLooks.h"
#include "app/shell/WindowServices.h"
#include "app/shell/DatabaseBackup.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/SelectionReset.h"

#include "language/commands/ResourceCommands.h"
#include "language/commands/UnsetSeamsReport.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ProgramMethodTable.h"
#include "language/runtime/StructureDefinitions.h"

#include "db/session/DatabaseListing.h"
#include "db/session/DatabaseOpening.h"
#include "db/session/StartupMethods.h"

#include "process/ShellSession.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityToken.h"
#include "net/ConnectionSequence.h"
#include "net/RequestChannel.h"
#include "transport/NetParamBlock.h"

#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <string>

namespace {

struct SessionStartup {
    bool ran = false;
    int16_t mode = 0;
};
SessionStartup sStartup;

std::string ListItem(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

} // namespace

bool ShellDatabaseSession::Fills(Slot slot) const
{
    return slot == Slot::kAlert || slot == Slot::kRuntimeError || slot == Slot::kMethodTableLoaded
        || slot == Slot::kDatabaseOpened || slot == Slot::kDatabaseClosed
        || slot == Slot::kQuitApplication || slot == Slot::kRunCode;
}

void ShellDatabaseSession::Alert(int16_t list, int16_t item)
{
    ReportLine("alert " + std::to_string(list) + "/" + std::to_string(item) + ": " + ListItem(list, item));
}

void ShellDatabaseSession::RuntimeError(int16_t item, int16_t code)
{
    ReportLine("the database cannot be opened (step " + std::to_string(item) + ", error "
        + std::to_string(code) + ")");
}

void ShellDatabaseSession::MethodTableLoaded(const uint8_t* entries, int32_t count)
{
    StoreMethodTable(entries, count);
}

void ShellDatabaseSession::DatabaseClosed()
{
    // The resource files the methods left open are written and closed.
    CloseLanguageResourceFiles();
    ReleaseMethodTable();
    ReleaseStructureDefinitions();
}

void ShellDatabaseSession::DatabaseOpened()
{
    // The scheduler runs with the structure's time slices.
    ApplyDatabaseSchedulerSettings();
    // The Help menu lists the help files found for this database.
    RebuildHelpMenu(OpenDatabaseName());
    // The forms group their radio buttons as the structure says.
    SetNumberedRadioGroups(OpenDatabasePreferences().numberedRadioGroups);
    // The stored settings the shell applies, read as the Database Properties read them.
    LoadStoredSettingsAtOpening();
    // The frame takes the structure's right-to-left layout, or leaves it.
    (void)SetWindowsRightToLeft(true);   // the state before does not matter here
}

void ShellDatabaseSession::QuitApplication()
{
    PostQuitEvent();
}

void ShellDatabaseSession::RunCode(Handle code, int16_t count, int16_t methodId, const unsigned char* name)
{
    LastLanguageError = 0;
    // The opening layer pushed the method's call-chain entry; the frame the
    // method runs in is bound to it.
    NoteCallAwaitingFrame();
    RunMethodOrFormula(code, count, 0, nullptr, methodId);
    CurrentProcessState()->callAwaitingFrame = 0;   // an empty method installs no frame
    // After the start-up, a method runs because a user or a process asked.
    const char* kind = ExitMethodRunning ? "exit method " : sStartup.ran ? "method " : "start-up method ";
    ReportLine(std::string(kind) + Text(name) + " ran (error "
        + std::to_string(LastLanguageError) + ")");
    LastLanguageError = 0;
}

int16_t OpenSessionServerDatabase()
{
    const ShellOptions& options = CurrentShellOptions();
    ServerRecord record;
    const std::string address = options.serverHost + ":" + std::to_string(options.serverPort);
    record.address[0] = uint8_t(address.size() > 255 ? 255 : address.size());
    std::memcpy(record.address + 1, address.data(), record.address[0]);
    record.kind = kNetKindTcp;
    record.addressRecord = ServerAddress();
    ResetSessionPasswordTries();
    const int16_t err = OpenServerDatabase(record);
    if (err != 0)
        return err;
    DatabaseOpen = 1;
    LoadBackupSettingsAtOpen();
    VSecurityToken* token = CurrentSecurityToken();
    ReportLine("database " + OpenDatabaseName() + " opened as user "
        + std::to_string(token != nullptr ? token->UserNumber() : 0));
    LogEvent(kEventDatabaseOpened, {OpenDatabaseName()});
    // The structure's forms draw in the look its 'Look' resource chose.
    const int16_t look = ReadStructureLooks();
    ReportLine("forms draw in look " + std::to_string(look) + " (" + LookName(look) + ")");
    return 0;
}

void RunSessionStartup()
{
    // The session starts with no table's selection or current record.
    ResetSelectionsAtProcessStart();
    const int16_t mode = RunStartupMethods();
    sStartup.ran = true;
    sStartup.mode = mode;
    ReportLine("start-up methods done (mode " + std::to_string(mode) + ")");
    // The start-up is complete: what it left unset is what the program lacks.
    WriteUnsetSeamsReportIfAsked();
    ReportProcessVariables();
    if (CurrentShellOptions().show) {
        for (const std::string& line : DescribeOpenDatabase(/*countRecords=*/true))
            ReportOutputLine(line);
        // The session ends once the database is shown.
        QuitRequested = true;
    }
}

bool SessionStartupRan()
{
    return sStartup.ran;
}

int16_t SessionStartMode()
{
    return sStartup.mode;
}
