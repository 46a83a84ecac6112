// The per-process state of the parameter access and its variables.
#include "language/commands/CommandProcess.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

// Passes variable access and process state through one replaceable delegate. The slot starts with
// the null delegate and is set from a reference, so the calls through it need no null test.
// CurrentCommandProcess asks the delegate anew on each call, so the cells and the status follow
// the running process; a null answer falls back to one static state.
NullCommandProcessDelegate sNullDelegate;
CommandProcessDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("CommandProcessDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

CommandProcessState& SingleProcessState()
{
    static CommandProcessState state;
    return state;
}

} // namespace

CommandProcessState::CommandProcessState()
{
    ResetCell(&scratchCell);
    ResetCell(&variableValueCell);
}

CommandProcessState::~CommandProcessState()
{
    ClearValue(&scratchCell);
    ClearValue(&variableValueCell);
}

void SetCommandProcessDelegate(CommandProcessDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetCommandProcessDelegate()
{
    sDelegate = &sNullDelegate;
}

CommandProcessState* CurrentCommandProcess()
{
    CommandProcessState* state = sDelegate->ProcessState();
    return state != nullptr ? state : &SingleProcessState();
}

ValueCell* ScratchCell()
{
    return &CurrentCommandProcess()->scratchCell;
}

ValueCell* VariableValueCell()
{
    return &CurrentCommandProcess()->variableValueCell;
}

void ReadVariableOfArg(const VariableAccess& access, ValueCell* cell)
{
    // The delegate expects a cell that holds nothing, and the null one writes nothing, which then
    // reads as undefined. Storage the cell still owned is not released here.
    ResetCell(cell);
    sDelegate->ReadVariable(access, cell);
}

void WriteVariableOfArg(const VariableAccess& access, ValueCell* cell)
{
    sDelegate->WriteVariable(access, cell);
}

void CopyOKStatusToVariable(int16_t ok)
{
    sDelegate->UpdateOKVariable(ok);
}
