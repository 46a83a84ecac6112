// The record-entry commands.
#include "language/commands/EntryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/MenuCommands.h"
#include "language/commands/PrintCommands.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/WindowCommands.h"

#include "db/TableState.h"
#include "structure/UserAccess.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include "process/ProcessScheduler.h"

#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/MethodExecution.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

// The access alert (structure/UserTables.h, whose header cannot join
// db/TableState.h in one unit: both define the refusal code).
void ShowPasswordAlertA();

namespace {

// The form list entry's access group.
constexpr int32_t kFormEntryGroupOffset = 50;

// The stack a list form needs below a method that shows it, and the
// runtime error's message when less is left.
constexpr int32_t kListStackNeed = 12000;
constexpr int16_t kMessageListStackExhausted = 43;

NullEntryFormDelegate sNullDelegate;
EntryFormDelegate* sDelegate = &sNullDelegate;

constexpr int32_t kStarOperator = 3;
constexpr int32_t kGreaterOperator = 5;

// The operator ("*" or ">") among the arguments after the table.
bool HasOperatorArgument(const CommandFrame* frame, int16_t from, int32_t wanted)
{
    for (int16_t n = from; n <= frame->argumentCount; ++n) {
        int32_t code = 0;
        if (OperatorArgument(frame, n, &code) && code == wanted)
            return true;
    }
    return false;
}

bool HasStarArgument(const CommandFrame* frame, int16_t from)
{
    return HasOperatorArgument(frame, from, kStarOperator);
}

void RunEntry(CommandFrame* frame, bool newRecord)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    int16_t next = 1;
    int16_t table = 0;
    if (newRecord) {
        table = RequireTableArgument(frame, &next);
        if (table == 0)
            return;
    } else {
        // Modifying names a table or does nothing: OK says no record was
        // modified.
        SetOKStatus(0);
        table = OptionalTableArgument(frame, &next);
        if (table == 0 || GetTableState(table) == nullptr)
            return;
    }
    // A process that prints shows no input form. (An entry from within an
    // entry is the form runtime's nested entry, which it runs itself.)
    if (PrintingTable() != 0)
        return;
    if (!newRecord) {
        // A position outside the selection has no record to modify.
        const TableState* state = GetTableState(table);
        if (state->selectionPosition < 0 || state->selectionPosition >= state->selectionSize)
            return;
    }
    bool accepted = false;
    // The process's menu bar is the same after the form as before it,
    // whatever bar the form's methods installed while it showed.
    const int16_t bar = CurrentProcessMenuBar();
    // "*": the window shows no scroll bars, whatever part of the form it
    // cuts off.
    const bool scrollBars = !HasStarArgument(frame, next);
    // A form that cannot run enters nothing: OK tells the method.
    (void)RunRecordInputForm(table, newRecord, scrollBars, &accepted);
    RestoreProcessMenuBar(bar);
    SetOKStatus(accepted ? 1 : 0);
}

void RunList(CommandFrame* frame, bool modifiable)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    // Not while the process prints.
    if (PrintingTable() != 0) {
        RaiseCommandError(kErrListWhilePrinting);
        return;
    }
    // Modifying the selection starts from a current record; without one
    // nothing is shown.
    const TableState* state = GetTableState(table);
    if (modifiable && state->loaded == 0)
        return;
    if (!MayUseTableForm(*state, state->outputForm)) {
        ShowPasswordAlertA();
        return;
    }
    // The list runs its methods on this stack: an interpreted method with
    // too little left reports the exhausted stack and shows nothing.
    if (!CompiledCodeActive() && ProcessStackLeft() < kListStackNeed) {
        ReportRuntimeError(kMessageListStackExhausted, kLanguageStackExhausted);
        return;
    }
    ServiceDebugWindowIfOpen();
    bool accepted = false;
    const int16_t bar = CurrentProcessMenuBar();
    // The current position is that of before the list of modified records.
    const int32_t position = GetTableState(table)->selectionPosition;
    // A list that cannot run shows nothing: OK tells the method.
    (void)DisplaySelectionInListForm(table, modifiable, HasStarArgument(frame, next), &accepted);
    // The print settings chosen before serve the list's printing only;
    // ">" keeps them for what follows.
    if (!HasOperatorArgument(frame, next, kGreaterOperator))
        ForgetChosenPrintSettings();
    if (modifiable)
        if (TableState* state = GetTableState(table); state != nullptr && position < state->selectionSize)
            state->selectionPosition = position;
    RestoreProcessMenuBar(bar);
    SetOKStatus(accepted ? 1 : 0);
}

// The table of an optional first table argument (else the method's) and
// the form named after it; 0 for the position when the table has no such
// form. False (language error 5 raised) without a table.
bool TableAndForm(CommandFrame* frame, int16_t* table, int16_t* position, int16_t* formArgument = nullptr,
    std::string* formName = nullptr)
{
    int16_t next = 1;
    *table = RequireTableArgument(frame, &next);
    if (*table == 0)
        return false;
    unsigned char name[256] = {};
    GetArgPString(frame, next, name);
    *position = name[0] != 0 ? sDelegate->FormPosition(*table, name) : int16_t(0);
    if (formArgument != nullptr)
        *formArgument = next;
    if (formName != nullptr)
        formName->assign(reinterpret_cast<const char*>(name + 1), name[0]);
    return true;
}

// The longest name a chosen input or output form is known by.
constexpr int32_t kChosenFormNameMax = 31;

// The processes that show a dialog form.
std::set<int16_t> sDialogFormProcesses;

} // namespace

bool MayUseTableForm(const TableState& state, const FormRef& form)
{
    const VFormList* forms = state.definition != nullptr ? state.definition->Forms() : nullptr;
    const uint8_t* entry = forms != nullptr ? forms->EntryAt(form.IndexInList() > 0 ? form.IndexInList() : int16_t(1))
                                            : nullptr;
    if (entry == nullptr)
        return true;
    int16_t group = 0;
    std::memcpy(&group, entry + kFormEntryGroupOffset, sizeof group);
    return group == 0 || IsUserInGroup(group, CurrentSecurityToken());
}

void SetEntryFormDelegate(EntryFormDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetEntryFormDelegate()
{
    sDelegate = &sNullDelegate;
}

EntryFormDelegate& CurrentEntryFormDelegate()
{
    return *sDelegate;
}

void CmdEnterNewRecord(CommandFrame* frame)
{
    RunEntry(frame, true);
}

void CmdEditCurrentRecord(CommandFrame* frame)
{
    RunEntry(frame, false);
}

void CmdAcceptForm(CommandFrame*)
{
    // Without an entry under way there is nothing to end.
    (void)sDelegate->EndEntry(true);
}

void CmdCancelEntry(CommandFrame*)
{
    // Without an entry under way there is nothing to end.
    (void)sDelegate->EndEntry(false);
}

int16_t RunRecordInputForm(int16_t table, bool newRecord, bool scrollBars, bool* accepted)
{
    return sDelegate->RunInputForm(table, newRecord, scrollBars, accepted);
}

int16_t DisplaySelectionInListForm(int16_t table, bool modifiable, bool alwaysList, bool* accepted)
{
    return sDelegate->RunListForm(table, modifiable, alwaysList, /*enterableInList=*/false, accepted);
}

void CmdShowSelectionInListForm(CommandFrame* frame)
{
    RunList(frame, frame->commandNumber == kCommandModifySelection);
}

void CmdPresentSelection(CommandFrame* frame)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    int16_t next = 1;
    int16_t table = OptionalTableArgument(frame, &next);
    constexpr int16_t kMostArguments = 5;
    if (frame->argumentCount > kMostArguments) {
        RaiseCommandError(kErrPresentSelectionArguments);
        return;
    }
    int32_t mode = 2;
    if (next <= frame->argumentCount && !IsArgOmitted(frame, next))
        mode = GetArgLong(frame, next);
    if (mode < 0 || mode > 2) {
        RaiseCommandError(kErrPresentSelectionArguments);
        return;
    }
    const bool marker = frame->argumentCount >= next + 2;
    if (table == 0 && marker)
        table = 1;
    if (table == 0) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    if (GetTableState(table) == nullptr) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    // As for the other lists: too little stack left for the list's methods
    // reports the exhausted stack and shows nothing.
    if (!CompiledCodeActive() && ProcessStackLeft() < kListStackNeed) {
        ReportRuntimeError(kMessageListStackExhausted, kLanguageStackExhausted);
        return;
    }
    bool accepted = false;
    // A list that cannot run shows nothing: OK tells the method.
    // The boolean option after the mode: the rows are typed into where
    // they show (in a list whose records may be modified).
    int32_t star = 0;
    const bool enterableInList = next + 1 <= frame->argumentCount && !IsArgOmitted(frame, next + 1)
        && !OperatorArgument(frame, next + 1, &star) && GetArgBoolean(frame, next + 1);
    // What the list answers reaches the method through OK.
    (void)sDelegate->RunListForm(table, frame->commandNumber == kCommandPresentSelectionEnterable,
        /*alwaysList=*/true, enterableInList, &accepted);
    SetOKStatus(accepted ? 1 : 0);
}

void CmdSetEntryForm(CommandFrame* frame)
{
    int16_t table = 0;
    int16_t position = 0;
    int16_t formArgument = 0;
    std::string formName;
    if (!TableAndForm(frame, &table, &position, &formArgument, &formName) || position == 0)
        return;
    // ({table;} form {; name} {; *}): the name the choice is known by (at
    // most 31 characters), and with the asterisk the form's size and title
    // kept for the next window the process opens.
    int16_t next = int16_t(formArgument + 1);
    unsigned char chosenName[256] = {};
    const bool named = next <= frame->argumentCount && !IsAsteriskArg(frame, next);
    if (named) {
        GetArgPString(frame, next, chosenName);
        chosenName[0] = std::min<uint8_t>(chosenName[0], uint8_t(kChosenFormNameMax));
        ++next;
    }
    if (TableState* state = GetTableState(table)) {
        // The serial each choice gives is for holders of the reference.
        if (frame->commandNumber == kCommandSetInputForm)
            (void)state->inputForm.SelectByIndex(position, named ? chosenName : nullptr);
        else
            (void)state->outputForm.SelectByIndex(position, named ? chosenName : nullptr);
    }
    if (next <= frame->argumentCount && IsAsteriskArg(frame, next))
        RememberFormWindow(table, formName);
}

void CmdShowFormAsDialog(CommandFrame* frame)
{
    const int16_t process = CurrentProcessNumber();
    if (sDialogFormProcesses.count(process) != 0) {
        RaiseCommandError(kErrDialogFormRunning);
        SetOKStatus(0);
        return;
    }
    int16_t table = 0;
    int16_t position = 0;
    if (!TableAndForm(frame, &table, &position))
        return;
    bool accepted = false;
    if (position != 0) {
        sDialogFormProcesses.insert(process);
        // OK is set from what the dialog answered.
        (void)sDelegate->RunDialogForm(table, position, &accepted);
        sDialogFormProcesses.erase(process);
    }
    SetOKStatus(accepted ? 1 : 0);
}

void RegisterEntryCommands()
{
    RegisterCommand(kCommandSetInputForm, CmdSetEntryForm);
    RegisterCommand(kCommandSetOutputForm, CmdSetEntryForm);
    RegisterCommand(kCommandShowFormAsDialog, CmdShowFormAsDialog);
    RegisterCommand(kCommandAddRecord, CmdEnterNewRecord);
    RegisterCommand(kCommandModifyRecord, CmdEditCurrentRecord);
    RegisterCommand(kCommandAcceptEntry, CmdAcceptForm);
    RegisterCommand(kCommandCancelEntry, CmdCancelEntry);
    RegisterCommand(kCommandDisplaySelection, CmdShowSelectionInListForm);
    RegisterCommand(kCommandModifySelection, CmdShowSelectionInListForm);
    RegisterCommand(kCommandPresentSelection, CmdPresentSelection);
    RegisterCommand(kCommandPresentSelectionEnterable, CmdPresentSelection);
}
