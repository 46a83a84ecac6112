/*
 * Gives the formula editor command the user environment's text editor, and resets it at shut-down.
 */
#include "app/kqclient/FormulaCommandWiring.h"

#include "user/UserEnvironmentReach.h"

#include "language/commands/FormulaEditCommand.h"

void RegisterFormulaCommandWiring()
{
    SetFormulaTextEditor(UserFormulaTextEditorDelegate());
}

void UnregisterFormulaCommandWiring()
{
    ResetFormulaTextEditor();
}
