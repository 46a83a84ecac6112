// The current record in the table's input form.
#include "language/commands/RecordFormCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "db/TableState.h"
#include "process/LanguageProcess.h"
#include "structure/UserAccess.h"

#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include <cstring>

// The access alert (structure/UserTables.h, whose header cannot join
// db/TableState.h in one unit: both define the refusal code).
void ShowPasswordAlertA();

namespace {

// Whether the current user may use the table's input form.
bool MayUseInputForm(const TableState& state)
{
    return MayUseTableForm(state, state.inputForm);
}

} // namespace

void CmdEditRecordInForm(CommandFrame* frame)
{
    // A web process has no window to show the form in.
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr && context->processKind == kWebProcessKind)
        return;
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    const TableState* state = GetTableState(table);
    if (state == nullptr || state->recordNumber < 0)
        return;
    if (!MayUseInputForm(*state)) {
        ShowPasswordAlertA();
        return;
    }
    bool accepted = false;
    // The form's own errors show in the form runtime; the command reports
    // nothing more, and OK stays as it was.
    (void)CurrentEntryFormDelegate().RunInputForm(table, false, /*scrollBars=*/true, &accepted);
}

void RegisterRecordFormCommands()
{
    RegisterCommand(kCommandEditRecordInForm, CmdEditRecordInForm);
}
