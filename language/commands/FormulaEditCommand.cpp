// The formula editor command over the user environment's editor.
#include "language/commands/FormulaEditCommand.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace {

NullFormulaTextEditor sNullEditor;
FormulaTextEditor* sEditor = &sNullEditor;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kEditorSlotListed = (RegisterDelegateSlot("FormulaTextEditor",
    [](const void*) { return sEditor != &sNullEditor; }, nullptr), true);

} // namespace

void SetFormulaTextEditor(FormulaTextEditor& editor)
{
    sEditor = &editor;
}

void ResetFormulaTextEditor()
{
    sEditor = &sNullEditor;
}

FormulaTextEditor& CurrentFormulaTextEditor()
{
    return *sEditor;
}

void CmdEditFormula(CommandFrame* frame)
{
    // A first table argument gives the table; else the editor takes the
    // process's default table.
    const int16_t table = TableReferenceArgument(frame, 1);
    const int16_t variable = table != 0 ? int16_t(2) : int16_t(1);
    if (GetVarArg(frame, variable) == nullptr)
        return;
    std::string formula;
    if (LastLanguageError == 0) {
        const OwnedHandle text = ValueToTextHandle(VariableValueCell());
        if (text && TbGetHandleSize(text.Get()) > 0)
            formula.assign(*text.Get(), size_t(TbGetHandleSize(text.Get())));
    }
    ReleaseVariableValue(/*written=*/false);
    if (LastLanguageError != 0)
        return;
    if (!sEditor->EditFormulaText(table, &formula)) {
        SetOKStatus(0);
        return;
    }
    SetVarArgBytes(frame, variable, formula.data(), int32_t(formula.size()));
    SetOKStatus(1);
}

void RegisterFormulaEditCommand()
{
    RegisterCommand(kCommandEditFormula, CmdEditFormula);
}
