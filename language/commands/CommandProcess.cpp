// The per-process state of the parameter access and the variable hooks.
#include "language/commands/CommandProcess.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

CommandProcessHooks sProcessHooks{};
CommandVariableHooks sVariableHooks{};

const HookTableRegistration kCommandProcessHooksRegistration("CommandProcessHooks",
    [] { return AnyHookSet(sProcessHooks.processState); });
const HookTableRegistration kCommandVariableHooksRegistration("CommandVariableHooks", [] {
    return AnyHookSet(sVariableHooks.readVariable, sVariableHooks.writeVariable, sVariableHooks.updateOKVariable);
});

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

void SetCommandProcessHooks(const CommandProcessHooks& hooks)
{
    sProcessHooks = hooks;
}

void SetCommandVariableHooks(const CommandVariableHooks& hooks)
{
    sVariableHooks = hooks;
}

CommandProcessState* CurrentCommandProcess()
{
    if (sProcessHooks.processState != nullptr) {
        CommandProcessState* state = sProcessHooks.processState(sProcessHooks.context);
        if (state != nullptr)
            return state;
    }
    return &SingleProcessState();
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
    ResetCell(cell);
    if (sVariableHooks.readVariable != nullptr)
        sVariableHooks.readVariable(access, cell, sVariableHooks.context);
}

void WriteVariableOfArg(const VariableAccess& access, ValueCell* cell)
{
    if (sVariableHooks.writeVariable != nullptr)
        sVariableHooks.writeVariable(access, cell, sVariableHooks.context);
    else
        ClearValue(cell);
}

void CopyOKStatusToVariable(int16_t ok)
{
    if (sVariableHooks.updateOKVariable != nullptr)
        sVariableHooks.updateOKVariable(ok, sVariableHooks.context);
}
