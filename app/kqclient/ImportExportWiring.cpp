/*
 * Connects the import, export and ODBC commands to their engine, dialogs and character maps.
 * Registration sets the dialogs and maps before it registers the commands that go with them.
 */
#include "app/kqclient/ImportExportWiring.h"

#include "app/shell/StandardMenuBars.h"

#include "importexport/IE.h"
#include "importexport/odbc/ODBCCommands.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/ImportExportCommands.h"

void RegisterImportExportWiring()
{
    SetIEDialogDelegate(ProgramImportExportDialogsDelegate());
    SetIECharacterMaps(ProcessCharacterMapsDelegate());
    SetODBCDialogDelegate(ProgramODBCDialogsDelegate());
    RegisterImportExportCommands();
    SetImportExportDelegate(EngineImportExportDelegate());
    RegisterODBCCommands();
}

void UnregisterImportExportWiring()
{
    ResetIEDialogDelegate();
    ResetIECharacterMaps();
    ResetODBCDialogDelegate();
    ResetImportExportDelegate();
    UnregisterODBCCommands();
    // One call unregisters the ODBC commands, but these eight get a null handler one at a time.
    for (int16_t command : {kCommandExportText, kCommandExportDIF, kCommandExportSYLK, kCommandImportText,
             kCommandImportDIF, kCommandImportSYLK, kCommandImportData, kCommandExportData})
        RegisterCommand(command, nullptr);
}
