/*
 * Passes start-up and shutdown on to the view registries, keeping no state.
 */
#include "app/kqclient/ToolWindowWiring.h"

#include "app/dialogs/AWindowDesc.h"

void RegisterToolWindowWiring()
{
    RegisterViewKinds();
}

void UnregisterToolWindowWiring()
{
    DisposeViewRegistries();
}
