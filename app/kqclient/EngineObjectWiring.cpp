#include "app/kqclient/EngineObjectWiring.h"

#include "db/engine/VEngineTasks.h"
#include "plugins/EngineObjectEditing.h"

void RegisterEngineObjectWiring()
{
    SetEngineObjectDialogHooks(EngineObjectDialogHooks());
}

void UnregisterEngineObjectWiring()
{
    SetEngineObjectDialogHooks(VEngineObjectDialogHooks{});
}
