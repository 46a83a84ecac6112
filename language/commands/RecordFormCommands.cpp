// The current record in the table's input form.
#include "language/commands/RecordFormCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "db/TableState.h"
#include "structure/UserAccess.h"

#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include <cstring>

// The access alert (structure/UserTables.h, whose header cannot join
// db/TableState.h in one unit: both define the refusal code).
void ShowPasswordAlertA();

namespace {

// The form list entry's access group.
constexpr int32_t kFormEntryGroupOffset = 50;

// Whether the current user may use the table's input form (the form the
// process chose, else the table's first).
bool MayUseInputForm(const TableState& state)
{
    const VFormList* forms = state.definition != nullptr ? state.definition->Forms() : nullptr;
    const uint8_t* entry = forms != nullptr ? forms->EntryAt(state.inputForm.IndexInList() > 0 ? state.inputForm.IndexInList() : int16_t(1))
                                            : nullptr;
    if (entry == nullptr)
        return true;
    int16_t group = 0;
    std::memcpy(&group, entry + kFormEntryGroupOffset, sizeof group);
    return group == 0 || IsUserInGroup(group, CurrentSecurityToken());
}

} // namespace

void CmdEditRecordInForm(CommandFrame* frame)
{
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
