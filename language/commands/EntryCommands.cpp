// The record-entry commands.
#include "language/commands/EntryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

namespace {

NullEntryFormDelegate sNullDelegate;
EntryFormDelegate* sDelegate = &sNullDelegate;

void RunEntry(CommandFrame* frame, bool newRecord)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    bool accepted = false;
    // A form that cannot run enters nothing: OK tells the method.
    (void)sDelegate->RunInputForm(table, newRecord, &accepted);
    SetOKStatus(accepted ? 1 : 0);
}

// "*" among the arguments after the table.
bool HasStarArgument(const CommandFrame* frame, int16_t from)
{
    constexpr int32_t kStarOperator = 3;
    for (int16_t n = from; n <= frame->argumentCount; ++n) {
        int32_t code = 0;
        if (OperatorArgument(frame, n, &code) && code == kStarOperator)
            return true;
    }
    return false;
}

void RunList(CommandFrame* frame, bool modifiable)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    bool accepted = false;
    // A list that cannot run shows nothing: OK tells the method.
    (void)sDelegate->RunListForm(table, modifiable, HasStarArgument(frame, next), &accepted);
    SetOKStatus(accepted ? 1 : 0);
}

} // namespace

void SetEntryFormDelegate(EntryFormDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetEntryFormDelegate()
{
    sDelegate = &sNullDelegate;
}

void CmdAddRecord(CommandFrame* frame)
{
    RunEntry(frame, true);
}

void CmdModifyRecord(CommandFrame* frame)
{
    RunEntry(frame, false);
}

void CmdAcceptEntry(CommandFrame*)
{
    (void)sDelegate->EndEntry(true);
}

void CmdCancelEntry(CommandFrame*)
{
    (void)sDelegate->EndEntry(false);
}

void CmdDisplaySelection(CommandFrame* frame)
{
    RunList(frame, false);
}

void CmdModifySelection(CommandFrame* frame)
{
    RunList(frame, true);
}

void RegisterEntryCommands()
{
    // The command numbers are constants within range: registration cannot fail.
    (void)RegisterCommandHandler(kCommandAddRecord, CmdAddRecord);
    (void)RegisterCommandHandler(kCommandModifyRecord, CmdModifyRecord);
    (void)RegisterCommandHandler(kCommandAcceptEntry, CmdAcceptEntry);
    (void)RegisterCommandHandler(kCommandCancelEntry, CmdCancelEntry);
    (void)RegisterCommandHandler(kCommandDisplaySelection, CmdDisplaySelection);
    (void)RegisterCommandHandler(kCommandModifySelection, CmdModifySelection);
}
