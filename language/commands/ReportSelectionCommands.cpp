// The report selection check and the database folder scope.
#include "language/commands/ReportSelectionCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/VariableSets.h"

#include "db/TableState.h"

// Registers two commands: the first sets OK to 0 and raises error 51 when the table argument's
// selection size is above 0, while table 0 skips the state lookup and goes straight to the OK
// update; the second has an empty body.
void CmdCheckReportSelection(CommandFrame* frame)
{
    SetOKStatus(0);
    const int16_t table = RequireTableArgument(frame);
    if (table != 0 && GetTableState(table)->selectionSize > 0)
        RaiseCommandError(kErrReportSelectionNotEmpty);
    UpdateOKVariable();
}

void CmdUseDatabaseFolder(CommandFrame* /*frame*/)
{
}

void RegisterReportSelectionCommands()
{
    RegisterCommand(kCommandCheckReportSelection, CmdCheckReportSelection);
    RegisterCommand(kCommandUseDatabaseFolder, CmdUseDatabaseFolder);
}
