/*
 * Makes the form runtime answer the form context commands, and resets that delegate at shut-down.
 */
#include "app/kqclient/FormContextWiring.h"

#include "forms/runtime/FormContextCommandAnswers.h"
#include "language/commands/FormContextCommands.h"

void RegisterFormContextWiring()
{
    SetFormContextDelegate(FormRuntimeFormContexts());
}

void UnregisterFormContextWiring()
{
    ResetFormContextDelegate();
}
