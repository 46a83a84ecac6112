// The statement interpreter's variable access over the variable layer.
#include "language/runtime/VariableStatementHooks.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

namespace {

// A whole variable as a shallow copy the caller never releases.
bool ReadVariable(uint8_t kind, int32_t callLevel, const unsigned char* name, ValueCell* value, bool* fixedType,
    void*)
{
    bool found = GetVarRefValue(kind, name, value, callLevel);
    *fixedType = CurrentProcessVariables()->fixedTypeFlag != 0;
    return found;
}

// The variable takes over the cell's storage.
void WriteVariable(uint8_t kind, int32_t callLevel, const unsigned char* name, ValueCell* value, void*)
{
    // A local of a formula run outside any method call has no set to live
    // in: its value goes, as it does when no set holds the local of a key.
    if (kind == kLocalVariableKind && callLevel == 0 && CurrentLocalVariables() == nullptr) {
        ClearValue(value);
        return;
    }
    // With no variable of that name the cell is released; the statement has
    // no result to give.
    (void)SetVarRefValue(kind, name, value, callLevel);
}

void ReadElement(const ValueCell* array, int32_t index, int32_t element, ValueCell* value, void*)
{
    GetArrayElementValue(array, index, element, /*copy=*/true, value);
}

void AssignElement(ValueCell* array, int32_t index, int32_t element, const ValueCell* value, void*)
{
    ProcessVariables* variables = CurrentProcessVariables();
    SetVariableAccessState(variables->currentKind, index, element);
    // A failed store has raised its error, which stops the statement.
    (void)ArrayElementAssign(array, value);
}

bool ElementNames(void*)
{
    return ElementNameCompatibility;
}

// A method call's local set, made current; the previous one's key comes
// back to close it.
void* OpenLocalSet(void*)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(PushLocalVariables()));
}

void CloseLocalSet(void* opened, void*)
{
    PopLocalVariables(static_cast<int32_t>(reinterpret_cast<intptr_t>(opened)));
}

} // namespace

void InstallVariableStatementHooks(VariableAccessHooks* hooks)
{
    hooks->readVariable = ReadVariable;
    hooks->writeVariable = WriteVariable;
    hooks->readElement = ReadElement;
    hooks->assignElement = AssignElement;
    hooks->elementNameCompatibility = ElementNames;
    hooks->openLocalSet = OpenLocalSet;
    hooks->closeLocalSet = CloseLocalSet;
}

void RegisterVariableStatementHooks()
{
    VariableAccessHooks hooks = CurrentVariableAccessHooks();
    InstallVariableStatementHooks(&hooks);
    SetVariableAccessHooks(hooks);
}

bool VariableStatementHooksInstalled()
{
    const VariableAccessHooks& hooks = CurrentVariableAccessHooks();
    return hooks.readVariable == ReadVariable && hooks.writeVariable == WriteVariable
        && hooks.assignElement == AssignElement;
}
