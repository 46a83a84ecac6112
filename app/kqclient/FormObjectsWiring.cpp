/*
 * Makes the form runtime answer the form object commands, and resets that delegate at shut-down.
 */
#include "app/kqclient/FormObjectsWiring.h"

#include "forms/runtime/FormObjectCommandAnswers.h"
#include "language/commands/FormObjectCommands.h"

void RegisterFormObjectsWiring()
{
    SetFormObjectDelegate(FormRuntimeFormObjects());
}

void UnregisterFormObjectsWiring()
{
    ResetFormObjectDelegate();
}
